// The hint box through the program's own path: the direct start plays the synthetic stage 12 in
// English with the message fonts, its hint table "bh0012e.prs" and one HINTBOX (hint 1) placed
// from its SET file beside the test character. The box offers the read action while the
// character is near; pressed, the hint opens in a type 1 window with the reader's pad off, turns
// its page after 180 frames at full alpha, closes, and the box rests while the character touches
// it. The stage's fog file and object lights are in force meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/fog_writer.h"
#include "tests/support/object_stage.h"
#include "tests/support/message_writer.h"
#include "tests/support/test_character.h"

namespace {
class HintBoxScenario : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        TextLanguage = 1;
    }
    // Stage 12 with the texts, fonts and fog, the box 20 from the character.
    void Play() {
        res.Put("efmsgfont_kanji24.bin", FontFileBytes(8, FontBarTexel));
        res.Put("efmsgfont_ascii24S.bin", FontFileBytes(96, FontBarTexel));
        res.Put("efmsgfont_ascii24E.bin", FontFileBytes(96, FontBarTexel));
        res.Put("bh0012e.prs", MessageTablePrs({"zero", "A\f B"}));
        for (const char* folder : {"Message/", "MessageK/"}) {
            res.Put(std::string(folder) + "mh0012e.prs", MessageTablePrs({"stage line"}));
            res.Put(std::string(folder) + "mhsyse.prs", MessageTablePrs({"sys 0", "sys 1"}));
        }
        res.Put("stg12_fog.bin", FogFileBytes(0x00030002, 0x336699, 3000.0f, 200.0f));
        const u16 type = StageFixtureObjectType("HINTBOX");
        ASSERT_NE(type, 0xFFFF);
        pads.input.SetPadConnected(0, true);
        TextLanguage = 1;
        Start({{type, {0, 0, 0}, {20.0f, kObjectGround + 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}});
    }
    void Press() {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    }
};
} // namespace

TEST_F(HintBoxScenario, ReadingTheHintShowsItsPagesWithThePadOffThenRests) {
    Play();
    // The stage init loaded the texts and put the window opener into the hook table.
    ASSERT_NE(HintTable, nullptr);
    EXPECT_EQ(HintCount, 2);
    EXPECT_EQ(MessengerStageCount, 1);
    EXPECT_EQ(MessengerSysCount, 2);
    EXPECT_EQ(MsgWinOpenHook(), &MsgWinOpen);
    // Its fog manager keeps the stage's fog in force, and the object lights' task runs.
    ASSERT_NE(FogManCurrent, nullptr);
    EXPECT_NE(FogTaskCurrent, nullptr);
    EXPECT_EQ(KzFogFar, 3000.0f);
    EXPECT_EQ(KzFogNear, 200.0f);
    EXPECT_EQ(KzFogMode, 5);
    EXPECT_EQ(KzFogEnable, 1);
    EXPECT_NE(ObjLightCurrent, nullptr);
    Task* box = SetStatusTbl[0].task;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->exec, HintBoxExec);

    // While near, the read action is offered every frame; pressed, the box lights up and opens
    // the hint.
    for (int i = 0; i < 9; i++) {
        Frame();
        EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, HINTBOX_READ_ACTION) << i;
    }
    Sounds((SeId)0x8013);
    Press();
    EXPECT_EQ(PlayerData1Tbl[0]->action, HINTBOX_READ_ACTION);
    ASSERT_GE(Until(60, [] { return MsgWinCurrent != nullptr; }), 0);
    EXPECT_EQ(box->data1->action, 3);
    MsgWindow* w = MsgWinRecord(MsgWinCurrent);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowType, 1);
    EXPECT_EQ(w->canvas.texSlot, MSG_WINDOW_TEX_SLOT);
    EXPECT_GE(kzFindTextureByIndex(MSG_WINDOW_TEX_SLOT), 0);
    for (int y = 0; y < 24; y++) // the page's top-left glyph is the 'A' of the font
        for (int x = 0; x < 24; x++)
            ASSERT_EQ(w->canvas.pixels[y * w->canvas.texWidth + x], FontBarTexel('A' - 32, x, y))
                << x << "," << y;
    EXPECT_EQ(Sounds((SeId)0x8013), 1);
    EXPECT_EQ(PlayerPadOn[0], 0);

    // The window's first exec ran in the frame that opened it: the second page at exec 188, the
    // release at exec 380.
    int exec = 1;
    while (exec < 187) {
        Frame();
        exec++;
    }
    EXPECT_NE(MsgWinRecord(MsgWinCurrent)->nextPage, nullptr);
    Frame();
    exec++;
    w = MsgWinRecord(MsgWinCurrent);
    EXPECT_EQ(w->nextPage, nullptr);
    EXPECT_EQ(w->canvas.pixels[0], FontBarTexel('B' - 32, 0, 0));
    while (exec < 379) {
        Frame();
        exec++;
    }
    EXPECT_NE(MsgWinCurrent, nullptr);
    Frame();
    EXPECT_EQ(MsgWinCurrent, nullptr);
    EXPECT_EQ(PlayerPadOn[0], 0);
    Frame();
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(box->data1->action, 0);

    // The character keeps its read action: still touching the box, no new read comes.
    PlayerData1Tbl[0]->pos = {box->data1->pos.x - 4.0f, box->data1->pos.y - 6.0f, 0.0f};
    for (int i = 0; i < 40; i++) {
        Frame();
        ASSERT_EQ(MsgWinCurrent, nullptr) << i;
    }
    // Two frames of the rest were counted before the character stepped onto the box; none since.
    EXPECT_EQ(box->data1->timer, HINTBOX_REST - 2);
    EXPECT_EQ(box->data1->action, 1);
}

// A box that goes while its hint is open (the reader carried beyond its clip distance) closes
// the hint and gives the reader the pad back.
TEST_F(HintBoxScenario, ABoxCulledWhileItsHintIsOpenGivesThePadBack) {
    Play();
    Task* box = SetStatusTbl[0].task;
    ASSERT_NE(box, nullptr);
    Frame();
    Press();
    ASSERT_GE(Until(60, [] { return MsgWinCurrent != nullptr; }), 0);
    ASSERT_EQ(box->data1->action, 3);
    EXPECT_EQ(PlayerPadOn[0], 0);
    Put(0, {5000.0f, kObjectGround, 5000.0f});
    ASSERT_GE(Until(5, [] { return SetStatusTask(0) == nullptr; }), 0);
    Frame();
    EXPECT_EQ(MsgWinCurrent, nullptr);
    EXPECT_EQ(PlayerPadOn[0], 1);
}
