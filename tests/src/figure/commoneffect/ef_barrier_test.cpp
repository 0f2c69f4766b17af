// Player shields and stars: invincibility owns its bit for 1261 frames (or until the clear), the
// shield particles' lives and the thunder spark's fade, the six hit stars flying apart, the
// confusion stars circling until the counter runs out, and the prominence on its sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

// Live tasks of a ring (those about to be freed excluded), by name when one is given.
std::vector<Task*> Live(Task* head, const char* name = nullptr) {
    std::vector<Task*> out;
    if (!head) return out;
    Task* t = head;
    do {
        if (t->exec != TaskRelease && (!name || (t->name && std::string(t->name) == name))) out.push_back(t);
        t = t->next;
    } while (t != head);
    return out;
}

class Barrier : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        PlayerTablesReset();
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        pw = PlayerWorkTbl[0];
        d = PlayerData1Tbl[0];
        d->pos = {10.0f, 0.0f, 0.0f};
        d->scale.x = 1.0f;
        StageCleared = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        StageCleared = 0;
    }
    void Frame() { TaskRunLevel(3); }
    PlayerWork* pw = nullptr;
    TaskData1* d = nullptr;
};

TEST_F(Barrier, InvincibilityOwnsItsBitFor1261Frames) {
    Task* muteki = MutekiCreate(0);
    ASSERT_NE(muteki, nullptr);
    EXPECT_STREQ(muteki->name, "Muteki");
    int frames = 0;
    Frame();
    while ((pw->status & PLWS_INVINCIBLE) && frames < 2000) {
        frames++;
        Frame();
    }
    EXPECT_EQ(frames, 1261);
    EXPECT_EQ(muteki->exec, TaskRelease);
    // Sparkles: one or two a frame, each living 16 frames.
    EXPECT_LE(Live(muteki->child).size(), 32u);
    EXPECT_GE(Live(muteki->child).size(), 16u);

    // A stage clear ends it at once.
    muteki = MutekiCreate(0);
    Frame();
    EXPECT_TRUE(pw->status & PLWS_INVINCIBLE);
    StageCleared = 1;
    Frame();
    EXPECT_FALSE(pw->status & PLWS_INVINCIBLE);
    EXPECT_EQ(muteki->exec, TaskRelease);
}

TEST_F(Barrier, ShieldParticlesLiveAndFade) {
    pw->status |= PLWS_NBARRIER | PLWS_TBARRIER;
    // Draws: ripple chance (above 0.8), then its two angles; a spark the same; then the
    // spark's picture frame and kind in each of its first 11 frames.
    std::vector<s32> values = {26215, 16384, 8192, 26215, 16384, 8192};
    for (int i = 0; i < 400; i++)
        values.push_back(i % 2 ? 16383 : 26214); // no more particles (26214 / 32768 = 0.79998)
    ScriptedRandom random(values);
    Task* n = NBarrierCreate(0);
    Task* t = TBarrierCreate(0);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(t, nullptr);
    Frame(); // a particle's first exec runs in the frame that makes it
    std::vector<Task*> ripples = Live(n->child), sparks = Live(t->child);
    ASSERT_EQ(ripples.size(), 1u);
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(ripples[0]->data1->ang[0], 32768);
    EXPECT_EQ(ripples[0]->data1->ang[1], 16384);
    EXPECT_EQ(sparks[0]->data1->scale.z, 1.0f);
    int rippleEnd = 0, sparkEnd = 0;
    f32 sparkAlpha12 = 0.0f;
    for (int frame = 2; frame <= 40; frame++) {
        Frame();
        if (frame == 12) sparkAlpha12 = sparks[0]->data1->scale.z;
        if (!rippleEnd && ripples[0]->exec == TaskRelease) rippleEnd = frame;
        if (!sparkEnd && sparks[0]->exec == TaskRelease) sparkEnd = frame;
    }
    EXPECT_EQ(rippleEnd, 30);
    EXPECT_FLOAT_EQ(sparkAlpha12, 0.475f); // 11 frames of pictures, then 0.5 less 0.025 a frame
    EXPECT_NEAR(sparkEnd, 31, 1);

    // Losing the shield: the task retires in the next frame.
    pw->status &= (u16)~PLWS_NBARRIER;
    Frame();
    EXPECT_EQ(n->exec, TaskRelease);
    EXPECT_NE(t->exec, TaskRelease);
}

TEST_F(Barrier, HitStarsFlyApartForTenFrames) {
    // R = 8704: heading 8 x 2048 (a quarter turn), tilt 65536 - 3264, variant 17 mod 2.
    ScriptedRandom random({8704, 0, 0, 0, 0, 0});
    CrashStarSpawn(0);
    std::vector<Task*> stars = Live(TaskLevelHeads[3], "CrashStar");
    ASSERT_EQ(stars.size(), 6u);
    KZS_VECTOR centre = d->pos;
    PlayerBodyCentre(0, &centre);
    EXPECT_GT(centre.y, d->pos.y); // the body shape's centre, not the feet
    const TaskData1* s = stars[0]->data1;
    EXPECT_EQ(s->ang[1], 16384);
    EXPECT_EQ(s->ang[0], 65536 - 3264);
    EXPECT_EQ(s->byte3, 1);
    EXPECT_EQ(stars[1]->data1->ang[1], 0);
    EXPECT_EQ(stars[1]->data1->byte3, 0);
    const KZS_VECTOR v = s->scale; // the velocity: (2, 0, 0) turned sideways, then tilted
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-5f);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v.y), 2.0f * kzSin(3264), 1e-5f);
    for (Task* star : stars)
        EXPECT_EQ(star->data1->pos.x, centre.x);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_NEAR(s->pos.x, centre.x + 10.0f * v.x, 1e-3f);
    EXPECT_NEAR(s->pos.y, centre.y + 10.0f * v.y, 1e-3f);
    EXPECT_EQ(Live(TaskLevelHeads[3], "CrashStar").size(), 6u);
    Frame();
    EXPECT_TRUE(Live(TaskLevelHeads[3], "CrashStar").empty());
}

TEST_F(Barrier, ConfusionStarsCircleUntilTheCounterRunsOut) {
    pw->timer2 = 100;
    pw->nodePos[4] = {0.0f, 20.0f, 0.0f};
    ScriptedRandom random({0, 8192, 16384});
    ConfuStarSpawn(0);
    std::vector<Task*> stars = Live(TaskLevelHeads[3], "ConfuStar");
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_EQ(stars[1]->data1->ang[1], 8 * 2048);
    EXPECT_EQ(stars[1]->data1->ang[2], 3072);
    EXPECT_EQ(stars[0]->disp, nullptr); // no display before its first frame
    Frame();
    EXPECT_NE(stars[0]->disp, nullptr);
    const TaskData1* s = stars[0]->data1;
    EXPECT_NEAR(s->pos.x, 3.0f, 1e-5f); // heading 0: 3 out along x, 3 up
    EXPECT_NEAR(s->pos.y, 23.0f, 1e-5f);
    EXPECT_EQ(s->ang[1], 2048);
    for (int i = 0; i < 31; i++)
        Frame();
    EXPECT_NEAR(s->pos.x, 3.0f * kzCos(31 * 2048), 1e-4f); // one turn in 32 frames
    pw->timer2 = 0;
    Frame();
    EXPECT_TRUE(Live(TaskLevelHeads[3], "ConfuStar").empty());
}

// The confusion stars are the data module's star models; without the module they draw nothing.
TEST_F(Barrier, StarsAreTheDataModulesModels) {
    GpuFixture harness;
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    pw->timer2 = 100;
    pw->nodePos[4] = {0.0f, 0.0f, -40.0f}; // in front of the default view
    for (const bool module : {true, false}) {
        SCOPED_TRACE(module);
        if (module)
            ASSERT_EQ(LoadDataLibrary(), 1);
        else
            DataLibraryUnload();
        ConfuStarSpawn(0);
        Frame();
        const std::vector<Task*> stars = Live(TaskLevelHeads[3], "ConfuStar");
        ASSERT_EQ(stars.size(), 3u);
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        for (Task* t : stars)
            t->disp(t);
        EXPECT_EQ(harness.gpu.draws.size() - first, module ? 3u : 0u);
        for (Task* t : stars)
            TaskRelease(t);
    }
}

TEST_F(Barrier, ProminenceOnItsSphere) {
    struct Case {
        s32 rx, ry;
        KZS_ANGLE ax;
    } cases[] = {{8192, 0, 7168}, {24576, 16384, -21504}};
    const KZS_VECTOR centre = {1.0f, 2.0f, 3.0f};
    for (const Case& c : cases) {
        ScriptedRandom random({c.rx, c.ry});
        Task* p = TProminenceCreate(nullptr, &centre, 10.0f);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->name, "TProminence");
        EXPECT_EQ(p->data1->ang[0], c.ax);
        const f32 cx = kzCos(c.ax);
        EXPECT_NEAR(p->data1->pos.x, 1.0f + 10.0f * cx * kzSin(c.ry * 2), 1e-4f);
        EXPECT_NEAR(p->data1->pos.y, 2.0f - 10.0f * kzSin(c.ax), 1e-4f);
        EXPECT_NEAR(p->data1->pos.z, 3.0f + 10.0f * cx * kzCos(c.ry * 2), 1e-4f);
        EXPECT_EQ(p->data1->scale.z, 1.0f);
    }
    Task* parent = TaskSpawn(TASK_DATA1, 2, NullRoutine, "Emitter");
    ScriptedRandom random({0, 0});
    Task* child = TProminenceCreate(parent, &centre, 1.0f);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
}

// The prominence's flame is a quad of its picture: drawn with the texture read, under its place;
// without its picture of the common player-effect list, nothing.
TEST_F(Barrier, TheProminenceFlameShowsItsPicture) {
    GpuFixture fx;
    const KZS_VECTOR centre = {0.0f, 0.0f, -40.0f};
    ScriptedRandom random({0, 0});
    Task* p = TProminenceCreate(nullptr, &centre, 1.0f);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->disp2, nullptr);
    kzInitMatrixStack();
    const size_t bare = fx.gpu.draws.size();
    p->disp2(p);
    EXPECT_EQ(fx.gpu.draws.size(), bare);
    PlayerEffectPicturesLoaded pictures;
    const size_t first = fx.gpu.draws.size();
    p->disp2(p);
    ASSERT_EQ(fx.gpu.draws.size(), first + 1);
    EXPECT_EQ(fx.gpu.draws[first].vertexCount, 4u);
    EXPECT_FLOAT_EQ(fx.gpu.draws[first].layerCodes[0], 0.0f); // the pixel program reads stage 0
    EXPECT_NEAR(fx.gpu.extras[first].world[11], p->data1->pos.z, 1e-4f);
}

// The invincibility ball faces the camera of its player's screen: its own with two screens,
// screen 0's otherwise, whichever player it belongs to: in one-player play and with two players
// on one screen (the second screen's view is not set up then).
TEST_F(Barrier, TheInvincibilityBallFacesItsPlayersScreen) {
    GpuFixture harness;
    PlayerEffectPicturesLoaded pictures;
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_NE(TestCharacterCreate(1, 0, 0), nullptr);
    for (s32 p = 0; p < 2; p++) {
        PlayerData1Tbl[p]->scale.x = 1.0f;
        PlayerWorkTbl[p]->nodePos[6] = {0.0f, 0.0f, -40.0f};
    }
    CameraView turned{}, straight{};
    turned.ang[1] = 16384; // a quarter turn round
    CameraView* const saved[2] = {CameraViewPtr[0], CameraViewPtr[1]};
    const u8 savedMode = TwoPlayerMode, savedSplit = SplitScreen;
    // The vertices of the ball of player p with the views v0 and v1 of screens 0 and 1.
    auto ball = [&](s32 p, CameraView* v0, CameraView* v1) {
        CameraViewPtr[0] = v0;
        CameraViewPtr[1] = v1;
        Task* muteki = MutekiCreate(p);
        EXPECT_NE(muteki, nullptr);
        std::vector<uint8_t> out;
        if (!muteki) return out;
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        muteki->disp2(muteki);
        EXPECT_EQ(harness.gpu.draws.size(), first + 1);
        if (harness.gpu.draws.size() > first) out = harness.gpu.draws[first].vertices;
        TaskRelease(muteki);
        return out;
    };
    TwoPlayerMode = 0;
    SplitScreen = 0;
    const std::vector<uint8_t> facing = ball(0, &turned, nullptr);
    EXPECT_FALSE(facing.empty());
    EXPECT_NE(facing, ball(0, &straight, nullptr)); // the view turns the ball
    struct Case {
        u8 twoPlayer, split;
        CameraView* second; // screen 1's view
    } cases[] = {{0, 0, nullptr}, {1, 0, nullptr}, {1, 1, &straight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two players " << (int)c.twoPlayer << ", split " << (int)c.split);
        TwoPlayerMode = c.twoPlayer;
        SplitScreen = c.split;
        EXPECT_EQ(ball(0, &turned, c.second), facing);
        // Player 2 on its own screen faces that screen's view, else screen 0's.
        EXPECT_EQ(ball(1, &turned, c.second), c.second ? ball(0, c.second, nullptr) : facing);
    }
    TwoPlayerMode = savedMode;
    SplitScreen = savedSplit;
    CameraViewPtr[0] = saved[0];
    CameraViewPtr[1] = saved[1];
    DataLibraryUnload();
}

} // namespace
