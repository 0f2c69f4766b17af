// The boss attack screen over the running menu mode: the modes on offer, the frames of locked
// modes and the help text once the screen has faded in.
#include <gtest/gtest.h>

#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/score.h"
#include "src/task.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

class BossAttackScreen : public MenuModeTest {
  protected:
    void Enter() {
        AdvertiseProlog();
        CurrentMode->init();
        started = true;
        BossAttackEnter();
        MenuId = MENU_BOSS_ATTACK;
    }
    static bool HelpShown() {
        for (const MenuMessageSlot& s : MenuMessageCache)
            if (s.index == 79 && s.canvas) return true;
        return false;
    }
};

TEST_F(BossAttackScreen, TwoModesWhileTheThirdIsLockedAndHelpOnceFadedIn) {
    SaveImageBuf[13459] = 1; // story 0 cleared: mode 0 open, modes 1 and 2 locked
    Enter();
    EXPECT_EQ(BossAttackEntries(), 2);
    // The help text shows from the first frame on which the fade exceeds 0.98.
    int frames = 0;
    while (BossAttackFade < 1.0f && frames < 60) {
        Frame();
        frames++;
        EXPECT_EQ(HelpShown(), BossAttackFade > 0.98f) << frames;
    }
    EXPECT_EQ(frames, 31); // the flow opens the screen after the screens' first step
    EXPECT_TRUE(HelpShown());

    Press("DOWN", 3);
    EXPECT_EQ(BossAttackRec.storyCursor, 1);
    struct Item {
        s32 mode, selected, frame;
    } items[] = {{0, 1, 7}, {0, 0, 4}, {1, 1, 5}, {1, 0, 5}, {2, 1, 10}};
    for (const Item& i : items)
        EXPECT_EQ(BossAttackItemFrame(i.mode, i.selected), i.frame) << i.mode;
    Press("X"); // mode 1 is locked
    EXPECT_EQ(MenuSeLast, 0x800A);
    EXPECT_EQ(MenuStep, 2);

    // All three stories cleared: the third mode is listed and reached.
    SaveImageBuf[13460] = SaveImageBuf[13461] = 1;
    EXPECT_EQ(BossAttackEntries(), 3);
    EXPECT_EQ(BossAttackItemFrame(2, 1), 9);
    Press("DOWN", 2);
    EXPECT_EQ(BossAttackRec.storyCursor, 2);

    // Another file is loaded, where the last story is not cleared: boss attack opens again on the
    // first course, not on the locked one.
    SaveImageBuf[13461] = 0;
    BossAttackEnter();
    EXPECT_EQ(BossAttackRec.storyCursor, 0);
}

// The screen's sprites: the title frames 1-3 as a row from x 120 on a 4:3 window, the modes as a
// list from (150, 150) 40 apart with overlay 11 one unit nearer on the cursor's row and 12 on the
// others; the locked mode under the cursor keeps its normal frame.
TEST_F(BossAttackScreen, TitleRowAndModeListWithTheirOverlays) {
    WindowWidth = 640.0f; // a 4:3 window (the fixture's reset restores the program's 853)
    SaveImageBuf[13459] = 1; // modes 0 open, 1 and 2 locked
    Enter();
    ASSERT_GE(Until(60, [] { return BossAttackFade >= 1.0f; }), 0);
    Press("DOWN", 2); // the cursor stops at the last of the two modes listed
    ASSERT_EQ(BossAttackRec.storyCursor, 1);
    MenuSpriteCount = 0;
    BossAttackDisplay(nullptr);
    struct Queued {
        int frame;
        f32 x, y, depth;
        bool operator==(const Queued&) const = default;
    };
    std::vector<Queued> sprites;
    for (s32 i = 0; const KZS_SPRITE* q = MenuSpriteQueued(i); i++)
        if (q->frames->textureIndex != 0) // not the times plate, frame 0
            sprites.push_back({q->frames->textureIndex, q->pos.x, q->pos.y, q->pos.z});
    MenuSpriteCount = 0;
    const std::vector<Queued> expect = {
        {1, 120, 50, -100},  {2, 249, 50, -100},  {3, 378, 50, -100}, // 128 wide: 64 + 64 + 1 apart
        {4, 150, 150, -100}, {12, 150, 150, -99}, {5, 150, 190, -100}, {11, 150, 190, -99},
    };
    EXPECT_EQ(sprites, expect);
}

// The second course's battles are recorded from entry 8 on, where its total screen reads them;
// the first starts from entry 0. Back returns to the emblem results when they opened the screen,
// once.
TEST_F(BossAttackScreen, ACourseStartsItsTimesAtItsOwnEntriesAndBackReturnsWhereItCameFrom) {
    SaveImageBuf[13459] = SaveImageBuf[13460] = 1;
    Enter();
    for (s32 course : {1, 0}) {
        BossAttackEnter();
        MenuId = MENU_BOSS_ATTACK;
        ASSERT_GE(Until(60, [] { return MenuStep == 2 && !BossAttackRec.h.busy; }), 0);
        BossTimeList.count = 5; // an earlier run
        BossTimeList.entries[8].minutes = 3;
        Press("DOWN", course);
        ASSERT_EQ(BossAttackRec.storyCursor, course);
        Press("X");
        EXPECT_EQ(MenuReturnReason, 5);
        EXPECT_EQ(BossTimeList.count, course == 1 ? 8 : 0) << course;
        EXPECT_EQ(BossTimeList.entries[8].minutes, 0);
        MenuReturnReason = 0;
        BossAttackRec.storyCursor = 0;
    }

    BossAttackEnter();
    MenuId = MENU_BOSS_ATTACK;
    BossAttackRec.fromEmblems = 1;
    ASSERT_GE(Until(60, [] { return MenuStep == 2 && !BossAttackRec.h.busy; }), 0);
    Press("Z");
    ASSERT_GE(Until(60, [] { return MenuId != MENU_BOSS_ATTACK; }), 0);
    EXPECT_EQ(MenuId, MENU_EMBLEMS);
    // The mark is spent: opened again from the main menu, back returns to the main menu.
    BossAttackEnter();
    MenuId = MENU_BOSS_ATTACK;
    ASSERT_GE(Until(60, [] { return MenuStep == 2 && !BossAttackRec.h.busy; }), 0);
    Press("Z");
    ASSERT_GE(Until(60, [] { return MenuId != MENU_BOSS_ATTACK; }), 0);
    EXPECT_EQ(MenuId, MENU_MAIN);
    BossAttackRec.fromEmblems = 0;
}

} // namespace
