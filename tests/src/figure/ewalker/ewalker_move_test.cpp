// Walker upgrades, hover, requests, indicators and gauge in the stage frame loop: the save's
// upgrades kept or replaced by play and stage; the hover's lift of 0.85 x gravity while jump is
// held and the climb of 120 units on stages 43 and 53 only; request 36 taken by the exec while
// drowned or knocked out, request arguments checked against the variant's table; the villain
// walker's cannon indicator unfolding by the shared cannon motion, and staying folded when that
// motion is missing; the life gauge drawn for a human walker and not for the computer walker,
// its bars and frame placed by play and window shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "src/card.h"
#include "src/score.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "src/Kzutil/kzscreen.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"

namespace {

using walker_test::Walker;

TEST_F(Walker, HoverLiftAndClimbByStage) {
    Play();
    ww->head.upgrades = 0x100000;
    const s16 stageWas = StageNumber;
    for (const s16 stage : {12, 53}) {
        SCOPED_TRACE(stage);
        StageNumber = stage;
        ASSERT_GE(Until(200, [&] { return d->action == 0 && (d->status & PLST_GROUND); }), 0);
        JumpAndHover();
        ASSERT_EQ(d->action, WALKER_ACT_HOVER);
        const f32 base = ww->hoverBaseY;
        f32 top = d->pos.y;
        std::vector<f32> speeds;
        for (int f = 0; f < 200 && d->action == WALKER_ACT_HOVER; f++) {
            Frame();
            speeds.push_back(ww->head.spd.y);
            top = std::max(top, d->pos.y);
        }
        if (stage == 12) {
            // Gravity 0.2 less the lift of 0.17: where the air's drag is nil (at a standstill) the
            // upward speed falls by 0.03 a frame, down to the sink limit.
            size_t i = 1;
            while (i < speeds.size() && speeds[i - 1] > 0.02f)
                i++;
            ASSERT_LT(i, speeds.size());
            EXPECT_NEAR(speeds[i] - speeds[i - 1], -0.03f, 0.003f) << speeds[i - 1];
            EXPECT_FLOAT_EQ(*std::min_element(speeds.begin(), speeds.end()), -0.35f);
            EXPECT_NE(ww->hoverBaseY, -1000000.0f); // never climbed past its start
        } else {
            ASSERT_EQ(d->action, WALKER_ACT_HOVER);
            EXPECT_EQ(ww->hoverBaseY, -1000000.0f);
            EXPECT_GT(top - base, 120.0f);
        }
        Hold(plat::PAD_SLOT_A, false);
        Frame();
        ASSERT_GE(Until(400, [&] { return d->action == 0 && (d->status & PLST_GROUND); }), 0);
    }
    StageNumber = stageWas;
}

// In the drowning and knocked-out actions the exec itself takes request 36: the gauge full again
// and the walker standing.
TEST_F(Walker, RequestThirtySixWhileDrownedOrKnockedOut) {
    Play();
    for (const u8 action : {55, 57}) {
        d->action = action;
        ww->head.life = 2.0f;
        ww->head.status |= PLWS_INVINCIBLE;
        PlayerRequest(0, PLREQ_STOP, 0);
        Frame();
        EXPECT_EQ(d->action, 0) << (int)action;
        EXPECT_FLOAT_EQ(ww->head.life, 10.0f) << (int)action;
        EXPECT_EQ(ww->head.status & PLWS_INVINCIBLE, 0) << (int)action;
    }
}

// The free move: the stick moves the walker 5 a frame along the ground; with pad bit 0x400 held
// the stick's y moves it down or up, and a stick pushed only sideways moves it not at all.
TEST_F(Walker, FreeMoveByStickAndButtons) {
    Play();
    struct Case {
        int x, y;
        bool vertical; // pad bit 0x400 held
        f32 dx, dy;
    };
    const Case cases[] = {{100, 0, false, 5.0f, 0.0f},
                          {14, -14, false, 0.0f, 0.0f},
                          {0, -100, true, 0.0f, 5.0f},
                          {0, 100, true, 0.0f, -5.0f},
                          {-100, 0, true, 0.0f, 0.0f}};
    const auto yaw = PadCameraYaw;
    PadCameraYaw = [](s32) { return 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.vertical);
        PlayerPad[0] = {};
        PlayerPad[0].x1 = (s16)c.x;
        PlayerPad[0].y1 = (s16)c.y;
        PlayerPad[0].on = c.vertical ? 0x400u : 0u;
        const KZS_VECTOR at = d->pos;
        WalkerFreeMove(d);
        EXPECT_NEAR(d->pos.x - at.x, c.dx, 1e-4f);
        EXPECT_NEAR(d->pos.y - at.y, c.dy, 1e-4f);
        EXPECT_NEAR(d->pos.z - at.z, 0.0f, 1e-4f);
    }
    PadCameraYaw = yaw;
    PlayerPad[0] = {};
}

// The save's upgrades (here every walker upgrade) stay in one-player play; two-player play and
// demos give only the hover, and the battle stages' computer walker (player 2) its own set.
TEST_F(Walker, SavedUpgradesByPlayAndStage) {
    Play();
    u8 saved[sizeof(Progress.upgrades)];
    std::memcpy(saved, Progress.upgrades, sizeof(saved));
    for (int i = 6; i < 10; i++)
        Progress.upgrades[i] = 1; // the fox walker's four
    for (int i = 20; i < 25; i++)
        Progress.upgrades[i] = 1; // the villain walker's five
    struct Case {
        u8 twoPlayer, demo;
        s16 stage;
        s32 player;
        WalkerWork* (*create)(s32);
        u32 upgrades;
    };
    const Case cases[] = {
        {0, 0, 12, 0, CreateDruWalker, 0x1F00000},   {0, 0, 12, 0, CreateCorvinWalker, 0x3C0},
        {1, 0, 12, 0, CreateDruWalker, 0x100000},    {0, 1, 12, 0, CreateCorvinWalker, 0x40},
        {0, 0, 29, 1, CreateDruWalker, 0x900000},    {0, 0, 29, 1, CreateCorvinWalker, 0x140},
        {0, 0, 20, 1, CreateCorvinWalker, 0},        {0, 0, 20, 0, CreateDruWalker, 0x1F00000},
    };
    const s16 stageWas = StageNumber;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " player " << c.player << " two-player "
                                        << (int)c.twoPlayer << " demo " << (int)c.demo);
        TwoPlayerMode = c.twoPlayer;
        DemoKind = c.demo;
        StageNumber = c.stage;
        if (PlayerTaskTbl[c.player]) TaskRelease(PlayerTaskTbl[c.player]);
        WalkerWork* w = c.create(c.player);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->head.upgrades, c.upgrades);
        TaskRelease(PlayerTaskTbl[c.player]);
    }
    StageNumber = stageWas;
    TwoPlayerMode = 0;
    DemoKind = 0;
    std::memcpy(Progress.upgrades, saved, sizeof(saved));
}

// A request's argument names a motion entry of the variant's own table: the last entry is taken,
// one past it is refused (entry 0 instead).
TEST_F(Walker, RequestEntriesCheckedAgainstTheVariantsTable) {
    Play();
    PlayerWork* pw = &ww->head;
    const std::pair<s8, s16> lasts[] = {
        {DRU_WALKER_ID, 138}, {CORVIN_WALKER_ID, 189}, {C_WALKER_ID, 197}, {D_WALKER_ID, 201}};
    for (auto [id, last] : lasts) {
        walker_test::BecomeVariant(pw, id);
        for (const s16 arg : {last, (s16)(last + 1)}) {
            d->status |= PLST_REQUEST;
            d->index = 20;
            pw->requestArg = arg;
            EXPECT_EQ(WalkerRequest(d, ww, PlayerWork64Tbl[0]), 1);
            EXPECT_EQ(d->action, 51);
            EXPECT_EQ(pw->motion.request, arg == last ? last : 0) << (int)id << " " << arg;
        }
    }
    d->status &= (u16)~PLST_REQUEST;
    pw->charId = DRU_WALKER_ID;
    PlayerRequest(0, PLREQ_STOP, 0);
    Frame();
}

// The third level readied in two-player play: the villain walker's cannon unfolds 0.1 a frame.
class WalkerCannon : public Walker {
  protected:
    // Frames of cannonFrame with the third level ready.
    std::vector<f32> Unfold(int frames) {
        TwoPlayerMode = 1;
        SpecialAttackTimer[0] = 1; // no offer taken meanwhile
        SpecialAttackLevel[0][2] = 1;
        std::vector<f32> out;
        for (int f = 0; f < frames; f++) {
            Frame();
            out.push_back(ww->cannonFrame);
        }
        SpecialAttackLevel[0][2] = 0;
        SpecialAttackTimer[0] = 0;
        TwoPlayerMode = 0;
        return out;
    }
};

class WalkerCannonMotion : public WalkerCannon {
  protected:
    void Prepare() override {
        WalkerCannon::Prepare();
        PlayerFileEntry cannon{130};
        cannon.frames = 3;
        res.Put("PLCOMMTN.PRS", PlayerMotionFileBytes({cannon}));
    }
};

TEST_F(WalkerCannonMotion, UnfoldsToTheLastFrameOfTheSharedMotion) {
    Play();
    const std::vector<f32> frames = Unfold(25);
    EXPECT_NEAR(frames[0], 0.1f, 1e-4f);
    EXPECT_NEAR(frames[9], 1.0f, 1e-4f);
    EXPECT_NEAR(frames.back(), 2.0f, 1e-4f); // three frames: it stops at the last, 2
}

TEST_F(WalkerCannon, StaysFoldedWithoutTheSharedMotion) {
    Play();
    const std::vector<f32> frames = Unfold(25);
    EXPECT_EQ(frames.back(), 0.0f);
}

// The gauge is drawn for a human walker (the fraction strip and the bar) and not at all for the
// computer walker of the battle stages.
TEST_F(Walker, GaugeOnlyForAHumanWalker) {
    Play();
    ww->head.life = 7.5f;
    struct Case {
        u8 kind;
        size_t draws;
    };
    for (const Case c : {Case{1, 2}, Case{3, 0}}) {
        d->kind = c.kind;
        raster::DrawHarness harness;
        HudShown = 1;
        PlayerTaskTbl[0]->disp5(PlayerTaskTbl[0]);
        EXPECT_EQ(harness.gpu.draws.size(), c.draws) << (int)c.kind;
    }
    d->kind = 1;
}

// The bars in the 640 x 480 screen: the fraction strip (y 419-424) and the main bar (y 426-436)
// from x 244 in one-player play; in two-player play from x 100 (player 1) or 388 (player 2), 30
// nearer the middle when the window is narrower than 16:10. Armour makes 12 the full bar. Under
// them the frame's two textured groups, x 96-256 and 384-544 at y 418-440 with the picture's lower
// part (v 0.3125-1, u 0-1 across each), also 30 nearer the middle in a narrower window, in one- and
// two-player play alike.
TEST_F(Walker, GaugeBarsByPlayAndWindow) {
    Play();
    const f32 widthWas = KzWindowWidth, heightWas = KzWindowHeight;
    const s8 plWas = ww->head.pl;
    KZS_TEXTURE_NAME names[4] = {};
    KZS_TEXTURE_LIST walkTex = {names, 4};
    const walker_test::TexListRestore restore{ww->walkTex};
    ww->walkTex = &walkTex;
    struct Case {
        u8 twoPlayer;
        s8 pl;
        f32 width, height;
        f32 x0;
        f32 frameInward;
    };
    const Case cases[] = {{0, 0, 640, 480, 244, 30}, {0, 0, 1280, 720, 244, 0}, {1, 0, 1280, 720, 100, 0},
                          {1, 1, 1280, 720, 388, 0}, {1, 0, 640, 480, 130, 30}, {1, 1, 640, 480, 358, 30},
                          {1, 1, 1600, 1000, 388, 0}};
    ww->head.life = 9.25f;
    ww->head.upgrades = 0x800000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two-player " << (int)c.twoPlayer << " player " << (int)c.pl << " "
                                        << c.width << "x" << c.height);
        TwoPlayerMode = c.twoPlayer;
        ww->head.pl = c.pl;
        KzWindowWidth = c.width;
        KzWindowHeight = c.height;
        raster::DrawHarness harness;
        HudShown = 1;
        PlayerTaskTbl[0]->disp5(PlayerTaskTbl[0]);
        const std::vector<ScreenQuad> quads = ScreenColourQuads(harness.gpu.draws);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_NEAR(quads[0].x0, c.x0, 0.01f);
        EXPECT_NEAR(quads[0].x1, c.x0 + 0.25f * 152.0f, 0.01f);
        EXPECT_NEAR(quads[0].y0, 419.0f, 0.01f);
        EXPECT_NEAR(quads[1].x0, c.x0, 0.01f);
        EXPECT_NEAR(quads[1].x1, c.x0 + 9.25f / 12.0f * 152.0f, 0.01f);
        EXPECT_NEAR(quads[1].y1, 436.0f, 0.01f);
        EXPECT_EQ(quads[1].colour, 0xFF00FFFFu);
        EXPECT_GT(quads[1].depth, 0.0f); // a finite screen depth: the bars are seen
        EXPECT_LT(quads[1].depth, 1.0f);
        const std::vector<ScreenQuad> frame = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(frame.size(), 2u);
        const f32 left[2] = {96.0f + c.frameInward, 384.0f - c.frameInward};
        for (int g = 0; g < 2; g++) {
            SCOPED_TRACE(g);
            EXPECT_NEAR(frame[g].x0, left[g], 0.01f);
            EXPECT_NEAR(frame[g].x1, left[g] + 160.0f, 0.01f);
            EXPECT_NEAR(frame[g].y0, 418.0f, 0.01f);
            EXPECT_NEAR(frame[g].y1, 440.0f, 0.01f);
            EXPECT_NEAR(frame[g].u0, 0.0f, 1e-5f);
            EXPECT_NEAR(frame[g].v0, 0.3125f, 1e-5f);
            EXPECT_NEAR(frame[g].u1, 1.0f, 1e-5f);
            EXPECT_NEAR(frame[g].v1, 1.0f, 1e-5f);
        }
    }
    TwoPlayerMode = 0;
    ww->head.pl = plWas;
    KzWindowWidth = widthWas;
    KzWindowHeight = heightWas;
}

} // namespace
