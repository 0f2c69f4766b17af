// Walker drawing through drawn frames of play: the launch point taken at the launcher part's
// muzzle, the lock numbers beside the marks the sight placed, and the cut-scene pose drawn at the
// pose frame.
#include <gtest/gtest.h>

#include <cmath>

#include "src/Event/event_mode.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzmath.h"
#include "src/player_action.h"
#include "src/score.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/texture_archive.h"

namespace {

using walker_test::Walker;

// The launcher part is drawn from its mount (3 behind the eye's x, 22 up) pushed 3 back (2.7 with
// the laser-blast part); the launch point is its muzzle node: 5 (8 with the blast part) forward.
TEST_F(Walker, LaunchPointAtTheLauncherPartsMuzzle) {
    Play();
    struct Case {
        u32 upgrades;
        f32 ahead; // along the facing from the position
    };
    for (const Case c : {Case{0, -1.0f}, Case{0x400000, 2.3f}}) {
        ww->head.upgrades = c.upgrades;
        Frame();
        const KZS_VECTOR p = ww->head.nodePos[WALKER_LAUNCHER];
        EXPECT_NEAR(p.y, d->pos.y + 22.0f, 0.01f) << c.upgrades;
        const f32 dx = p.x - d->pos.x, dz = p.z - d->pos.z;
        EXPECT_NEAR(dx * kzCos(d->ang[1]) + dz * kzSin(d->ang[1]), c.ahead, 0.01f) << c.upgrades;
    }
}

// Lock numbers of the marks the sight placed: counting marks only, in chain order; a target whose
// first shape is marked 0x800000 gets no number and does not move the later ones.
TEST_F(Walker, LockNumbersCountOnlyCountingMarks) {
    Play();
    Task* enemies[4];
    Enemies(enemies);
    enemies[1]->data1->colli->shapes[0].attr |= 0x800000;
    Sight(26); // four marks
    ASSERT_EQ(ww->lockCount, 4);
    std::vector<s32> numbers;
    std::vector<Task*> targets;
    for (Task* t = ww->markChain; t && numbers.size() < 8; t = SlotAs<WalkerMark*>(t->work16)->next) {
        numbers.push_back(WalkerLockNumber(t));
        targets.push_back(SlotAs<WalkerMark*>(t->work16)->target);
    }
    EXPECT_EQ(targets, (std::vector<Task*>{enemies[0], enemies[1], enemies[2], enemies[3]}));
    EXPECT_EQ(numbers, (std::vector<s32>{1, 0, 2, 3}));
    EXPECT_EQ(WalkerLockNumber(nullptr), 0);
}

// Each mark drawn at the screen centre (its point straight ahead at view depth 100): the sight,
// then for a counting mark the number frame 32 right of it (32 wide) and the digit 16 right: no
// size for the first counting mark, twice the font's 16 for the later ones; a mark that does not
// count draws the sight alone.
TEST_F(Walker, LockNumberDigitsDoubledAfterTheFirstCountingMark) {
    Play();
    Task* enemies[4];
    Enemies(enemies);
    enemies[1]->data1->colli->shapes[0].attr |= 0x800000;
    Sight(26);
    ASSERT_EQ(ww->lockCount, 4);
    ASSERT_NE(HudTexListGet(), nullptr);
    KZS_TEXTURE_LIST walkTex{};
    const walker_test::TexListRestore restore{ww->walkTex};
    ww->walkTex = &walkTex;
    struct Want {
        size_t quads;
        f32 digitWidth;
    };
    const Want want[4] = {{3, 0.0f}, {1, 0.0f}, {3, 32.0f}, {3, 32.0f}};
    int i = 0;
    for (Task* t = ww->markChain; t && i < 4; t = SlotAs<WalkerMark*>(t->work16)->next, i++) {
        SCOPED_TRACE(i);
        WalkerMark* m = SlotAs<WalkerMark*>(t->work16);
        m->point = {0.0f, 0.0f, -100.0f};
        m->age = 7; // the sight at its own size
        raster::DrawHarness harness;
        kzInitMatrixStack();
        HudShown = 1;
        t->disp(t);
        const std::vector<ScreenQuad> quads = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(quads.size(), want[i].quads);
        EXPECT_NEAR(quads[0].x1 - quads[0].x0, 32.0f, 0.01f); // the sight
        if (want[i].quads == 1) continue;
        EXPECT_NEAR(quads[1].x0, 336.0f, 0.01f); // the frame: centre 320 + 32, 32 wide
        EXPECT_NEAR(quads[1].x1, 368.0f, 0.01f);
        EXPECT_NEAR(quads[2].x1 - quads[2].x0, want[i].digitWidth, 0.01f);
        EXPECT_NEAR(quads[2].y1 - quads[2].y0, want[i].digitWidth, 0.01f);
        EXPECT_NEAR((quads[2].x0 + quads[2].x1) * 0.5f, 336.0f, 0.01f);
    }
    EXPECT_EQ(i, 4);
}

// The translucent pass runs after the other objects' displays: each variant's glow binds the
// walker's own texture list before its parts, whatever list an earlier display left current.
class WalkerTextured : public Walker {
  protected:
    void Prepare() override {
        Walker::Prepare();
        const std::vector<uint8_t> archive = PrsEncode(TextureArchiveImage(2));
        res.Put("EWALKTEX.PRS", std::string(archive.begin(), archive.end()));
    }
    FakeTextureSlots slots;
};

TEST_F(WalkerTextured, TheGlowPassesBindTheWalkersOwnTextureList) {
    Play();
    ASSERT_NE(ww->texList, nullptr);
    Task* task = PlayerTaskTbl[0];
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const s32 kept = ww->head.motion.cur;
    // Each variant with its own motion table, in its hover entry (where its flames are drawn).
    const struct {
        TaskRoutine glow;
        s8 id;
        s32 entry;
    } cases[] = {{WalkerGlowE, DRU_WALKER_ID, 127},
                 {WalkerGlowT, CORVIN_WALKER_ID, 179},
                 {WalkerGlowC, C_WALKER_ID, 179},
                 {WalkerGlowD, D_WALKER_ID, 127}};
    for (const auto& c : cases) {
        walker_test::BecomeVariant(&ww->head, c.id);
        ww->head.motion.cur = c.entry;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        c.glow(task);
        EXPECT_EQ(kzCurrentTexState->texList, ww->texList) << (int)c.id;
    }
    walker_test::BecomeVariant(&ww->head, DRU_WALKER_ID);
    ww->head.motion.cur = kept;
}

// Taken over by a cut-scene (action 54 with a parts record), the body is posed by the record's
// first group's motion at the cut-scene's pose frame, not at the motion controller's frame.
TEST_F(Walker, CutScenePoseDrawnAtThePoseFrame) {
    Play();
    // The root moves along x by the frame number (0 at frame 0, 100 at frame 100); the other
    // nodes keep their own places.
    const KZS_KEY_VECTOR keys[2] = {{0, 0.0f, 0.0f, 0.0f}, {100, 100.0f, 0.0f, 0.0f}};
    uintptr_t table[16][2] = {};
    table[0][0] = (uintptr_t)keys;
    table[0][1] = 2;
    KZS_MOTION motion{table, 101, KZMOT_POSITION, 1};
    PlayerEventParts record{};
    record.group[0].motion = &motion;
    ASSERT_EQ(PlayerEventTakeOver(PLBASE_VILLAIN_WALKER, &record), &ww->head);
    ww->head.motion.frame = 40.0f; // the controller's frame, which the pose must not take

    const float poseWas = PoseFrame;
    KZS_VECTOR eyeAt0{};
    for (const float poseFrame : {0.0f, 7.0f, 25.0f}) {
        PoseFrame = poseFrame;
        Frame();
        ASSERT_EQ(d->action, PLACT_SPECIAL_POSE);
        const KZS_VECTOR eye = ww->head.nodePos[WALKER_EYE];
        if (poseFrame == 0.0f) eyeAt0 = eye;
        const f32 moved =
            std::sqrt((eye.x - eyeAt0.x) * (eye.x - eyeAt0.x) + (eye.y - eyeAt0.y) * (eye.y - eyeAt0.y) +
                      (eye.z - eyeAt0.z) * (eye.z - eyeAt0.z));
        EXPECT_NEAR(moved, poseFrame, 0.01f) << poseFrame;
    }
    PoseFrame = poseWas;
    ww->head.parts = nullptr;
}

} // namespace
