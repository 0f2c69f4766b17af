// The fade and the player's shields in the real stage frame loop: the direct start plays the
// synthetic stage through the game-mode machine; the fade-in from alpha 3 lands on 0 and play
// starts one frame later; a shield given by the item routine follows its player in the display
// pass (13/6 larger for a walker) and goes with its particles the frame after its bit clears;
// invincibility clears its own bit at the end of its time; a pose early in the stage or without
// its motion ends at once, and the look-at task turns the head as the player's child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Kzutil/kzmodel.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_item.h"
#include "src/playersub.h"
#include "src/screen_fade.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/module_table.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

class PlayerServices : public StageSessionTest {};

TEST_F(PlayerServices, FadeInFromThreeLandsThenPlayStarts) {
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(70, [] { return StageLoopState == 7; }), 0);
    ScreenFadeAlpha = 3;
    Frame();
    EXPECT_EQ(ScreenFadeAlpha, 0);
    EXPECT_EQ(StageLoopState, 7); // landing on 0 is not yet the end
    Frame();
    EXPECT_EQ(StageLoopState, 16);
}

TEST_F(PlayerServices, ShieldFollowsItsPlayerAndEndsAfterItsBit) {
    ASSERT_TRUE(StartAndPlay());
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(d, nullptr);
    d->scale.x = 1.0f;
    pw->nodePos[4] = {1.0f, 2.0f, 3.0f};
    pw->nodePos[6] = {4.0f, 5.0f, 6.0f};
    PlayerBarrierNGive(0);
    EXPECT_TRUE(pw->status & PLWS_NBARRIER);
    Task* shield = TaskFindByName("NBarrier");
    ASSERT_NE(shield, nullptr);
    ASSERT_GE(Until(120, [&] { return shield->child != nullptr; }), 0); // a ripple
    Frame();
    // The display pass placed the anchor: 6 times the player's scale (x 0.2 for the children),
    // at the player's effect point.
    EXPECT_FLOAT_EQ(shield->data1->scale.x, d->scale.x * 6.0f * 0.2f);
    EXPECT_FLOAT_EQ(shield->data1->pos.y, pw->nodePos[6].y);
    pw->baseChar = PLBASE_VILLAIN_WALKER;
    Frame();
    EXPECT_FLOAT_EQ(shield->data1->scale.x, d->scale.x * 13.0f * 0.2f);
    EXPECT_FLOAT_EQ(shield->data1->pos.y, pw->nodePos[4].y);

    pw->status &= (u16)~PLWS_NBARRIER;
    Frame();
    EXPECT_EQ(shield->exec, TaskRelease);
    Frame();
    EXPECT_EQ(TaskFindByName("NBarrier"), nullptr);
}

// On a stage of its own module (stage 12, whose object textures hold "efftex_common"), the
// shield's ripples draw with the common effect pictures of that archive.
class PlayerServicesOnStage12 : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.objectList = &Stage12Objects;
        stage.commonArchive = false; // this archive is the only one that names the pictures
        const std::vector<u8> archive = PrsEncode(TextureArchiveNamed({"barria_n01", "barria_n08", "other"}));
        res.Put("efftex_common.PRS", std::string(archive.begin(), archive.end()));
    }
    FakeTextureSlots slots; // the archive's textures get slots and surfaces of their own
};

TEST_F(PlayerServicesOnStage12, ShieldRipplesDrawWithTheStagesCommonEffectPictures) {
    ASSERT_TRUE(StartAndPlay());
    ASSERT_EQ(CurrentMode->init, Stage12Init);
    PlayerBarrierNGive(0);
    Task* shield = TaskFindByName("NBarrier");
    ASSERT_NE(shield, nullptr);
    ASSERT_GE(Until(120, [&] { return shield->child != nullptr; }), 0); // a ripple
    Frame();
    EXPECT_NE(PlayerEffTexList.entries[0].slot, nullptr); // "barria_n01"
    EXPECT_NE(PlayerEffTexList.entries[7].slot, nullptr); // "barria_n08"
    EXPECT_EQ(PlayerEffTexList.entries[8].slot, nullptr); // "barria_t01" is not in the archive
}

TEST_F(PlayerServices, InvincibilityClearsItsBitAtTheEnd) {
    ASSERT_TRUE(StartAndPlay());
    PlayerWork* pw = PlayerWorkTbl[0];
    PlayerInvincibleGive(0);
    Task* muteki = TaskFindByName("Muteki");
    ASSERT_NE(muteki, nullptr);
    Frame();
    EXPECT_TRUE(pw->status & PLWS_INVINCIBLE);
    muteki->data1->timer = 1255; // near the end of its 1261 frames
    const int kept = Until(20, [&] { return !(pw->status & PLWS_INVINCIBLE); });
    EXPECT_EQ(kept, 7); // timers 1255 to 1260 keep it, the next frame clears it
    Frame();
    EXPECT_EQ(TaskFindByName("Muteki"), nullptr);
}

std::vector<f32> g_splashSizes;
void RecordSplash(const KZS_VECTOR*, f32 size, f32) {
    g_splashSizes.push_back(size);
}

// The ground probe's water effects reach the player core's ripple and splash during a session.
TEST_F(PlayerServices, GroundProbeWaterEffectsAreThePlayerCores) {
    ASSERT_TRUE(StartAndPlay());
    EXPECT_EQ(WaterRippleHook, &PlayerRippleSpawn);
    ASSERT_NE(SplashHook, nullptr);
    g_splashSizes.clear();
    PlayerSplashHook = RecordSplash;
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    pw->spd = {2.0f, 0.0f, 0.0f};
    pw->probe.floorHeight = PlayerData1Tbl[0]->pos.y - 50.0f; // well above the ground: size 1
    const KZS_VECTOR at = PlayerData1Tbl[0]->pos;
    SplashHook(0, &at);
    PlayerSplashHook = nullptr;
    ASSERT_EQ(g_splashSizes.size(), 1u);
    EXPECT_EQ(g_splashSizes[0], 1.0f);
}

TEST_F(PlayerServices, LookAndPoseRunUnderThePlayFrame) {
    ASSERT_TRUE(StartAndPlay());
    ASSERT_LT(GameFrameCount, 60);
    Task* pose = PoseEffectManCreate(0, 2);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(FrozenPlayer, 1);
    Frame(); // early in the stage: the pose ends at once and play goes on
    EXPECT_EQ(FrozenPlayer, 0);
    EXPECT_EQ(SplitDrawSingle, 0);
    EXPECT_EQ(TaskFindByName("PoseEffectMan"), nullptr);

    KZS_OBJECT head{}, eye1{}, eye2{};
    ASSERT_EQ(PlayerLookCreate(0, &head, &eye1, &eye2), 1);
    PlayerWork* pw = PlayerWorkTbl[0];
    pw->lookMode = 3;
    pw->lookTime = -1;
    pw->lookAng[0] = -12000;
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(head.ang[0], 8192); // run as the player's child task
    EXPECT_EQ(eye1.ang[1], -512);
    EXPECT_EQ(pw->lookTime, -1);
}

// A special-move pose whose motion is not loaded ends at its first frame under the play frame:
// play goes on for everyone and the player is sent back to standing.
TEST_F(PlayerServices, APoseWithoutItsMotionEndsAndPlayGoesOn) {
    ASSERT_TRUE(StartAndPlay());
    ASSERT_GE(Until(90, [] { return GameFrameCount >= 60; }), 0); // earlier poses end at once anyway
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    ASSERT_NE(pw->motion.entries, nullptr);
    const s32 slot = pw->motion.entries[0].motion;
    ASSERT_TRUE(slot >= 0 && slot < PLAYER_MOTION_MAX);
    KZS_MOTION* kept = PlayerMotionTbl[slot].motion;
    PlayerMotionTbl[slot].motion = nullptr; // entry 0's motion is not loaded
    Task* pose = PoseEffectManCreate(0, 0);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(FrozenPlayer, 1);
    Frame();
    PlayerMotionTbl[slot].motion = kept;
    EXPECT_EQ(FrozenPlayer, 0);
    EXPECT_EQ(SplitDrawSingle, 0);
    EXPECT_EQ(TaskFindByName("PoseEffectMan"), nullptr);
    Frame(); // the module takes the request to stand
    EXPECT_NE(PlayerData1Tbl[0]->action, 54);
}

} // namespace
