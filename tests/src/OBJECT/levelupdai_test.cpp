// The upgrade stand through the program's own path: the direct start plays the synthetic stage 12
// with stands placed from its SET file, and the test characters touch them in the stage frame
// loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/card.h"
#include "src/particlecore.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/Text.h"
#include "tests/support/message_writer.h"
#include "tests/support/object_stage.h"

namespace {

class UpgradeStand : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        std::fill(std::begin(Progress.upgrades), std::end(Progress.upgrades), 0);
    }
};

TEST_F(UpgradeStand, TouchGivesTheUpgradeForGoodAndPlayResumesAtOnceWithoutItsText) {
    const u16 stand = StageFixtureObjectType("LEVUPDAI");
    ASSERT_NE(stand, 0xFFFF);
    std::fill(std::begin(Progress.upgrades), std::end(Progress.upgrades), 0);
    Progress.upgrades[7] = 1; // row 6 (the hyper cannon) was taken on an earlier visit
    // Row 30 wraps to 2 (the flame ring, upgrade 3); row 6; row 13 (the gloves, upgrade 12).
    Start({{stand, {0, 0x1000, 0}, {0.0f, kObjectGround, 60.0f}, {30.0f, 10.0f, 0}},
           {stand, {0, 0, 0}, {60.0f, kObjectGround, 60.0f}, {6.0f, 0, 0}},
           {stand, {0, 0, 0}, {-60.0f, kObjectGround, 60.0f}, {13.0f, 0, 0}}},
          true);
    Task* s[3] = {Placed(0), Placed(1), Placed(2)};
    for (Task* t : s)
        ASSERT_NE(t, nullptr);
    EXPECT_EQ(UpgradeStandWorkOf(s[0])->row, 2);
    EXPECT_EQ(s[1]->data1->action, UPGRADE_TAKEN);
    EXPECT_EQ(s[1]->data1->timer, 1000);

    // Player 1 (index 0) takes the flame ring: its bit, the progress flag, moved onto the stand,
    // play stopped under the circling camera. Without the system text no window opens and play
    // resumes on the next frame.
    PlayerWorkTbl[0]->upgrades = 0;
    Sounds(SE_UPGRADE);
    int took = -1;
    for (int f = 0; f < 5 && took < 0; f++) {
        Put(0, {0.0f, kObjectGround, 60.0f});
        Frame();
        if (s[0]->data1->action != UPGRADE_OFFERED) took = f;
    }
    ASSERT_GE(took, 0);
    EXPECT_EQ(PlayerWorkTbl[0]->upgrades, 1u << 3);
    EXPECT_EQ(Progress.upgrades[3], 1);
    EXPECT_EQ(Sounds(SE_UPGRADE), 1);
    EXPECT_EQ(s[0]->data1->action, UPGRADE_MESSAGE);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(ClockStopped, 1);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_EQ(CameraGetModeAt(0, CameraGetLevel(0)), CAMERA_EASYSET);
    EXPECT_EQ(PlayerData1Tbl[0]->index, PLREQ_POSE);
    Frame();
    EXPECT_EQ(s[0]->data1->action, UPGRADE_TAKEN);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(ClockStopped, 0);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_NE(CameraGetModeAt(0, CameraGetLevel(0)), CAMERA_EASYSET);

    // Player 2 takes the gloves: the bit goes into its own record, player 1 is the one moved.
    PlayerWorkTbl[1]->upgrades = 0;
    Put(0, {0.0f, kObjectGround, -100.0f});
    for (int f = 0; f < 5 && s[2]->data1->action == UPGRADE_OFFERED; f++) {
        Put(1, {-60.0f, kObjectGround, 60.0f});
        Frame();
    }
    EXPECT_EQ(PlayerWorkTbl[1]->upgrades, 1u << 12);
    EXPECT_EQ(Progress.upgrades[12], 1);
    EXPECT_EQ(PlayerData1Tbl[0]->pos.x, -60.0f);
}

// A damaged second parameter (not a number) does not reach the circling camera: it keeps the
// nearest circle of 20, and the view it films, during the window and after it, stays a place.
TEST_F(UpgradeStand, DamagedCameraDistanceCirclesAtTwenty) {
    std::fill(std::begin(Progress.upgrades), std::end(Progress.upgrades), 0);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    Start({{StageFixtureObjectType("LEVUPDAI"), {0, 0, 0}, {0.0f, kObjectGround, 60.0f}, {1.0f, nan, 0}}});
    Task* s = Placed(0);
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 5 && s->data1->action == UPGRADE_OFFERED; f++) {
        Put(0, {0.0f, kObjectGround, 60.0f});
        Frame();
    }
    ASSERT_EQ(s->data1->action, UPGRADE_MESSAGE);
    EXPECT_EQ(CameraEasySet[0].dist, 20.0f);
    for (int f = 0; f < 10; f++) {
        Frame();
        const KZS_VECTOR& v = CameraScreens[0].view.pos;
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << f;
    }
}

// With the system texts the window explains the upgrade while play stands still with player 1's
// controller off; player 1's A closes it (the window waits on the controller itself, not on the
// switched-off per-player record) and play resumes.
TEST_F(UpgradeStand, PlayerOnesButtonClosesTheExplanationAndPlayResumes) {
    res.Put("efmsgfont_kanji24.bin", FontFileBytes(8, FontBarTexel));
    res.Put("efmsgfont_ascii24S.bin", FontFileBytes(96, FontBarTexel));
    res.Put("efmsgfont_ascii24E.bin", FontFileBytes(96, FontBarTexel));
    const std::vector<std::optional<std::string>> lines(120, std::string("item"));
    for (const char* folder : {"Message/", "MessageK/"}) {
        res.Put(std::string(folder) + "mh0012e.prs", MessageTablePrs({"stage line"}));
        res.Put(std::string(folder) + "mhsyse.prs", MessageTablePrs(lines));
    }
    TextLanguage = 1; // English: the "e" files
    pads.input.SetPadConnected(0, true);
    std::fill(std::begin(Progress.upgrades), std::end(Progress.upgrades), 0);
    Start({{StageFixtureObjectType("LEVUPDAI"), {0, 0, 0}, {0.0f, kObjectGround, 60.0f}, {30.0f, 0, 0}}});
    Task* s = Placed(0);
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 5 && s->data1->action == UPGRADE_OFFERED; f++) {
        Put(0, {0.0f, kObjectGround, 60.0f});
        Frame();
    }
    ASSERT_EQ(s->data1->action, UPGRADE_MESSAGE);
    ASSERT_NE(UpgradeStandWorkOf(s)->window, nullptr);
    EXPECT_EQ(PlayerPadOn[0], 0);
    for (int f = 0; f < 30; f++)
        Frame();
    EXPECT_EQ(s->data1->action, UPGRADE_MESSAGE); // it waits for the button
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    ASSERT_GE(Until(30, [s] { return s->data1->action == UPGRADE_TAKEN; }), 0);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(PlayEnded, 0);
}

// A melody stand sends notes up from above itself while its upgrade is offered: the first kind
// every 15 frames, the second every 40, a coloured one (alpha 0.7 to 1) every 50.
TEST_F(UpgradeStand, MelodyStandSendsItsNotesWhileOffered) {
    std::fill(std::begin(Progress.upgrades), std::end(Progress.upgrades), 0);
    Start({{StageFixtureObjectType("LEVUPDAI"), {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {18.0f, 0, 0}}});
    ASSERT_NE(Placed(0), nullptr);
    int seen[UPGRADE_NOTE_KINDS] = {}, live[UPGRADE_NOTE_KINDS] = {};
    for (int f = 0; f < 110; f++) {
        Frame();
        for (s32 k = 0; k < UPGRADE_NOTE_KINDS; k++) {
            int n = 0;
            for (const Particle* p = UpgradeNoteKinds[k].first; p; p = p->next) {
                n++;
                EXPECT_NEAR(p->pos.x, 0.0f, 8.0f);
                EXPECT_GT(p->pos.y, kObjectGround + 15.0f);
            }
            // A note sent this frame heads its kind's list; a coloured one starts at alpha 0.7 to 1.
            if (n > live[k]) {
                seen[k]++;
                if (k >= 2) {
                    EXPECT_GE(UpgradeNoteKinds[k].first->colour >> 24, 178u);
                }
            }
            live[k] = n;
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2] + seen[3], 0);
}

// Without the stand's pictures (the archive that fills the data module's lists not written) the
// melody stand sends no notes, which would draw untextured; its upgrade is offered all the same.
TEST_F(UpgradeStand, MelodyStandSendsNoNotesWithoutItsPictures) {
    std::fill(std::begin(Progress.upgrades), std::end(Progress.upgrades), 0);
    stage.dataListArchives = false;
    Start({{StageFixtureObjectType("LEVUPDAI"), {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {18.0f, 0, 0}}});
    ASSERT_NE(Placed(0), nullptr);
    for (int f = 0; f < 110; f++) {
        Frame();
        for (s32 k = 0; k < UPGRADE_NOTE_KINDS; k++)
            EXPECT_EQ(UpgradeNoteKinds[k].first, nullptr) << k << " frame " << f;
    }
    EXPECT_EQ(Placed(0)->data1->action, UPGRADE_OFFERED);
}

} // namespace
