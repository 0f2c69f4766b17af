// Search boxes and the pause hint through the program's own path: the direct start plays the
// synthetic stage 12 with SCHBOX and SG_SEARCHBOX objects placed from its SET file, the test
// character reads them with the action button, the hunt manager of the player core gives the
// hints from a hint file of the stage, and the pause menu of the stage loop shows the hints
// read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/figure/grotha/grotha.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/OBJECT/comobj.h"
#include "tests/support/message_writer.h"
#include "tests/support/object_stage.h"
#include "tests/support/test_character.h"

namespace {
const HuntHintEntry kHintIndex[] = {{HUNT_C_NORMAL, 1, {0, 1, 2}}, {-1, 0, {0, 0, 0}}};
const char* const kHints[3] = {"near the tower", "under the bridge", "in the old well"};

class SearchBoxScenario : public ObjectStage {
  protected:
    void SetUp() override {
        for (const char*& t : PauseHintTexts)
            t = nullptr;
        LastHintFlag = 0;
        SunglassesMask = 0;
    }
    void TearDown() override {
        ObjectStage::TearDown();
        for (const char*& t : PauseHintTexts)
            t = nullptr;
        LastHintFlag = 0;
        SunglassesMask = 0;
        HuntHintIndex = nullptr;
        HuntHintTexts = nullptr;
    }
    void Play(const std::vector<StageFixtureSetObject>& objects) {
        for (const char* folder : {"Message/", "MessageK/"})
            res.Put(std::string(folder) + "hunte.prs", MessageTablePrs({kHints[0], kHints[1], kHints[2]}));
        pads.input.SetPadConnected(0, true);
        TextLanguage = 1;
        Start(objects);
    }
    static StageFixtureSetObject Box(const char* name, f32 z) {
        return {StageFixtureObjectType(name), {0, 0, 0}, {20.0f, kObjectGround + 10.0f, z}, {0, 0, 0}};
    }
    // The hunt of a treasure hunter: its manager, with one hiding place far away as the target.
    void HuntStart() {
        HuntHintIndex = kHintIndex;
        ASSERT_NE(LoadStageMessageFile("hunt"), nullptr);
        SearchEmeraldsGameCreate();
        ASSERT_NE(HuntManager, nullptr);
        Frame();
        const KZS_VECTOR far = {0.0f, 0.0f, 3000.0f};
        HuntCandidateAdd(HUNT_C_NORMAL, 1, &far);
        ASSERT_GE(Until(5, [] { return HuntManager->state == 4; }), 0);
        ASSERT_EQ(HuntManager->piece[0].kind, HUNT_C_NORMAL);
    }
    // Player 0 beside box i (the box ahead of it), in its read action once offered.
    void Read(s32 i) {
        ASSERT_NE(Placed(i), nullptr);
        Put(0, {0.0f, kObjectGround, Placed(i)->data1->pos.z});
        ASSERT_GE(Until(60, [] { return PlayerWorkTbl[0]->offerExtra == 50; }), 0);
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        ASSERT_EQ(PlayerData1Tbl[0]->action, 50);
    }
    static std::string WindowText() {
        const MsgWindow* w = MsgWinRecord(MsgWinCurrent);
        return w && w->textCopy ? w->textCopy : "";
    }
    static SearchBoxWork* Work(Task* task) { return SlotAs<SearchBoxWork*>(task->work64); }
    void Trigger(plat::PadSlotAxis axis) {
        pads.input.SetPadAxis(0, axis, 255);
        Frame();
        pads.input.SetPadAxis(0, axis, 0);
    }
};
} // namespace

TEST_F(SearchBoxScenario, ThreeReadsGiveTheThreeHintsAndThePauseScreenShowsThem) {
    Play({Box("SCHBOX", 0.0f), Box("SCHBOX", 200.0f), Box("SCHBOX", 400.0f)});
    HuntStart();
    Task* box = Placed(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->exec, SearchBoxStep);
    ASSERT_NE(box->data1->colli, nullptr);
    EXPECT_EQ(box->data1->colli->kind, 4);
    ASSERT_NE(PauseHintCurrent, nullptr);

    // The first read by the button; each later one by the reader waiting at the next box in its
    // read action, which the dimmed boxes refuse for 301 frames after a read.
    Read(0);
    for (s32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ASSERT_GE(Until(40, [] { return MsgWinCurrent != nullptr; }), 0);
        EXPECT_EQ(MsgWinRecord(MsgWinCurrent)->windowType, 1);
        EXPECT_EQ(WindowText(), kHints[i]);
        EXPECT_EQ(HuntManager->hintLevel, i + 1);
        EXPECT_STREQ(PauseHintTexts[i], kHints[i]);
        EXPECT_EQ(Sounds((SeId)0x8013), 1);
        ASSERT_GE(Until(200, [] { return MsgWinCurrent == nullptr; }), 0);
        Frame();
        ASSERT_NE(SearchBoxManCurrent, nullptr);
        const f32 y0 = box->data1->pos.y;
        if (i == 2) break;
        Task* next = Placed(i + 1);
        ASSERT_NE(next, nullptr);
        Put(0, {0.0f, kObjectGround, next->data1->pos.z});
        PlayerData1Tbl[0]->action = 50;
        for (int f = 1; f <= 300; f++) {
            Frame();
            ASSERT_EQ(next->data1->action, 1) << f;
            // The box that was read rises and takes its leave for good.
            if (f == 58) {
                EXPECT_EQ(box->data1->pos.y, y0 + 58.0f);
            }
            if (f == 59) {
                EXPECT_EQ(Placed(i), nullptr);
                EXPECT_EQ(SetStatusTbl[i].flags & SET_STATUS_MAYSPAWN, 0);
            }
        }
        EXPECT_FLOAT_EQ(Work(next)->fade, 0.4f);
        Frame();
        EXPECT_EQ(next->data1->action, 2);
        EXPECT_EQ(SearchBoxManCurrent, nullptr);
        box = next;
    }
    // Read at level 2: the boxes stay dimmed while the hunt keeps its level.
    EXPECT_EQ(LastHintFlag, 1);
    ASSERT_GE(Until(310, [] { return SearchBoxManCurrent == nullptr; }), 0);
    EXPECT_EQ(SearchBoxBusy(), 1);

    // Paused, the hints read take turns every 180 frames; the triggers flip through them, the
    // left one from the first hint to the last.
    pads.input.SetPadButton(0, plat::PAD_SLOT_START, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_START, false);
    ASSERT_EQ(StageLoopState, 17);
    Frame();
    EXPECT_EQ(WindowText(), kHints[0]);
    EXPECT_EQ(MsgWinRecord(MsgWinCurrent)->windowType, 0);
    for (int f = 0; f < 179; f++)
        Frame();
    EXPECT_EQ(WindowText(), kHints[0]);
    Frame();
    EXPECT_EQ(WindowText(), kHints[1]);
    const struct {
        plat::PadSlotAxis trigger;
        const char* shown;
    } kFlips[] = {{plat::PadSlotAxis::RightTrigger, kHints[2]},
                  {plat::PadSlotAxis::LeftTrigger, kHints[1]},
                  {plat::PadSlotAxis::LeftTrigger, kHints[0]},
                  {plat::PadSlotAxis::LeftTrigger, kHints[2]}};
    for (const auto& flip : kFlips) {
        Trigger(flip.trigger);
        Frame();
        EXPECT_EQ(WindowText(), flip.shown);
    }
    // Play goes on: no pause hint stays.
    pads.input.SetPadButton(0, plat::PAD_SLOT_START, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_START, false);
    ASSERT_EQ(StageLoopState, 16);
    Frame();
    EXPECT_EQ(MsgWinCurrent, nullptr);
}

TEST_F(SearchBoxScenario, WithoutAHuntTheHintIsNoTextAndSightBoxesServeOnlyTheSight) {
    Play({Box("SCHBOX", 0.0f), Box("SG_SEARCHBOX", 200.0f)});
    Task* sight = Placed(1);
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->data1->index, 6);
    EXPECT_EQ(sight->data1->colli, nullptr);

    // Without the sight move the sight box neither offers nor pushes.
    Put(0, {14.0f, kObjectGround, sight->data1->pos.z});
    for (int f = 0; f < 30; f++) {
        Frame();
        ASSERT_NE(PlayerWorkTbl[0]->offerExtra, 50) << f;
    }
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, 14.0f);
    // With it, the player is kept 12 from the box and the read is offered.
    SunglassesMask = 1;
    Frame();
    const KZS_VECTOR p = PlayerData1Tbl[0]->pos, b = sight->data1->pos;
    EXPECT_NEAR(std::sqrt((p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y) + (p.z - b.z) * (p.z - b.z)),
                12.0f, 0.3f);
    SunglassesMask = 0;

    Read(0);
    ASSERT_GE(Until(40, [] { return MsgWinCurrent != nullptr; }), 0);
    EXPECT_EQ(WindowText(), "NoText");
    EXPECT_STREQ(PauseHintTexts[2], "NoText");
    EXPECT_EQ(PauseHintTexts[0], nullptr);
    EXPECT_EQ(PauseHintTexts[1], nullptr);
    EXPECT_EQ(LastHintFlag, 0);
}
