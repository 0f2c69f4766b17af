// Menu help texts: a cached text is rebuilt once per 120 frames with one task per canvas; each
// text takes a cache slot of its own; with every slot taken a text is drawn once and freed; a
// language outside the table shows nothing.
#include <gtest/gtest.h>

#include <string>

#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "port/launch_config.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/task.h"
#include "tests/support/task_find.h"

namespace {

const f32 kPoint[2] = {40.0f, 400.0f};

class MenuMessage : public ::testing::Test {
  protected:
    void SetUp() override {
        GameModeInit();
        MenuMessageCacheReset();
    }
    void TearDown() override {
        TaskReleaseAll();
        MenuMessageCacheReset();
        TextLanguage = 1;
        GameShutdown();
    }
    static int KeepTasks() {
        int n = 0;
        for (Task* t = TaskLevelHeads[2]; t;) {
            n += t->name && std::string(t->name) == "keepMessage";
            t = t->next;
            if (t == TaskLevelHeads[2]) break;
        }
        return n;
    }
    static int UsedSlots() {
        int n = 0;
        for (const MenuMessageSlot& s : MenuMessageCache)
            n += s.index >= 0;
        return n;
    }
};

TEST_F(MenuMessage, ACachedTextIsRebuiltOncePerHundredTwentyFrames) {
    int creations = 0;
    for (int frame = 0; frame < 240; frame++) {
        KeepMessageShow(0, kPoint, 1.0f);
        Task* t = TaskFindByName("keepMessage");
        ASSERT_NE(t, nullptr) << frame;
        if (t->data1->action == 120) creations++;
        EXPECT_EQ(KeepTasks(), 1);
        EXPECT_EQ(UsedSlots(), 1);
        TaskRunLevel(2);
    }
    EXPECT_EQ(creations, 2);
    // Two texts in one frame: two slots and two tasks.
    KeepMessageShow(0, kPoint, 1.0f);
    KeepMessageShow(13, kPoint, 1.0f);
    EXPECT_EQ(UsedSlots(), 2);
    EXPECT_EQ(KeepTasks(), 2);
}

TEST_F(MenuMessage, WithEverySlotTakenATextIsDrawnOnceAndFreed) {
    for (int i = 0; i < MENU_MESSAGE_CACHE; i++)
        KeepMessageShow(100 + i, kPoint, 1.0f);
    ASSERT_EQ(UsedSlots(), MENU_MESSAGE_CACHE);
    ASSERT_EQ(KeepTasks(), MENU_MESSAGE_CACHE);
    KeepMessageShow(7, kPoint, 1.0f);
    EXPECT_EQ(KeepTasks(), MENU_MESSAGE_CACHE + 1);
    for (int i = 0; i < 2; i++)
        TaskRunLevel(2);
    EXPECT_EQ(KeepTasks(), MENU_MESSAGE_CACHE); // the one-shot task freed its canvas
    for (const MenuMessageSlot& s : MenuMessageCache)
        EXPECT_NE(s.index, 7);
    // The text-texture slots of the one-shot canvases come back: 40 more draws (more than the
    // 32 slots the cached texts leave) each still make a canvas and its task.
    for (int i = 0; i < 40; i++) {
        KeepMessageShow(7, kPoint, 1.0f);
        EXPECT_EQ(KeepTasks(), MENU_MESSAGE_CACHE + 1) << i;
        TaskRunLevel(2);
        TaskRunLevel(2);
    }
}

TEST_F(MenuMessage, OneShotTextsLiveTwoFrames) {
    MenuTextShow("\tHello.", nullptr, kPoint, 1.0f);
    MenuMessageShow(77, kPoint, 1.0f);
    EXPECT_NE(MenuMessageLast, nullptr);
    MenuTextShowOffset("\tHi.", kPoint, 1.0f);
    MenuMissionPrompt(kPoint, 1.0f);
    EXPECT_EQ(KeepTasks(), 4);
    EXPECT_EQ(UsedSlots(), 0);
    TaskRunLevel(2);
    EXPECT_EQ(KeepTasks(), 4);
    TaskRunLevel(2);
    EXPECT_EQ(KeepTasks(), 0);
}

TEST_F(MenuMessage, TextsByLanguageAndWording) {
    EXPECT_STREQ(MenuMessageText(0), "\tSingle player mode.");
    EXPECT_EQ(MenuMessageLines(0), 0);
    PlayerInputWay[0] = 0;
    EXPECT_STREQ(MenuMessageText(80), "\tSelect a group using the Movement Keys.");
    PlayerInputWay[0] = 1;
    EXPECT_STREQ(MenuMessageText(80), "\tSelect a group using the + Control Pad.");
    EXPECT_EQ(MenuMessageText(MENU_MESSAGE_COUNT), nullptr);
    TextLanguage = 6;
    EXPECT_EQ(MenuMessageText(0), nullptr);
    EXPECT_EQ(HintColumn(1), 250.0f); // the English columns
    KeepMessageShow(0, kPoint, 1.0f);
    MenuMessageShow(0, kPoint, 1.0f);
    EXPECT_EQ(MenuMessageLast, nullptr);
    EXPECT_EQ(KeepTasks(), 0);
    EXPECT_EQ(UsedSlots(), 0);
}

} // namespace
