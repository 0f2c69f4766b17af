// The kindergarten through the game-mode machine (a check-up, a name and a fruit), and its rules
// on their own: message chains, labels, buttons, door selection, staff
// figures, ailments and the profile, name entry, the principal's topics, the shop's catalogue,
// stock and restock, and the classroom's lessons and seats.
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_kinder/kinder_class.h"
#include "src/Pemu/stg_kinder/kinder_health.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_naming.h"
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/Pemu/stg_kinder/kinder_principal.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/card.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/task.h"
#include "port/achievements.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu_main.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/stg_stadium/ring_counter.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/menu/menu.h"
#include "src/Pemu/al_msg.h"
#include "src/player.h"
#include "src/player_local.h"
#include "src/stage_loop.h"
#include "tests/support/game_scenario.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/message_writer.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"

namespace {
// 1 when message n is among the last sixteen queued in the rooms' windows.
s32 KinderMsgWasShown(s32 n) {
    for (s32 i = 0; i < KinderMsgShownCount; i++)
        if (KinderMsgShown[i] == n) return 1;
    return 0;
}
// The corridor's record (its 64-byte slot) while the corridor is the room running, else null.
KinderCorridorWork* KinderCorridorWorkOf() {
    Task* t = KinderRoomTask;
    return t && t->exec == KinderCorridorExec ? reinterpret_cast<KinderCorridorWork*>(t->work64) : nullptr;
}

std::vector<int> Entries(s32 n) {
    s16 e[16];
    const s32 c = KinderMsgEntries(n, e, 16);
    return std::vector<int>(e, e + c);
}

TEST(KinderMessages, ChainsJoinContinuedEntries) {
    KinderMsgChainPtr = KinderMsgChain;
    const struct {
        s32 n;
        std::vector<int> entries;
    } cases[] = {
        {9, {9, 10}},     {10, {10}},    {22, {50}},         {29, {56}},   {54, {47}},   {99, {210}},
        {100, {209}},     {121, {177, 178}}, {133, {239, 240}}, {141, {277, 278}}, {146, {282}}, {115, {214}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entries(c.n), c.entries) << c.n;
    EXPECT_TRUE(Entries(-1).empty());
    EXPECT_TRUE(Entries(147).empty());
    KinderMsgChainPtr = nullptr;
    EXPECT_EQ(KinderMsgText(9, 0), nullptr); // no table: no text
    EXPECT_EQ(KinderMsgJoin(9, 0), nullptr);
}

TEST(KinderMessages, PlaceholdersAreFilled) {
    char* out = nullptr;
    ASSERT_EQ(KinderMsgInsert("Learned <X today", "Song", &out), 1);
    EXPECT_STREQ(out, "Learned Song today");
    MEM_FREE(out);
    EXPECT_EQ(KinderMsgInsert("No mark", "Song", &out), 0);
    EXPECT_EQ(out, nullptr);
    char buf[16];
    EXPECT_EQ(KinderMsgFill(buf, sizeof buf, "Pay %d rings", "500"), 1);
    EXPECT_STREQ(buf, "Pay 500 rings");
    KinderMsgFill(buf, 8, "%s and %s", "abcdef");
    EXPECT_STREQ(buf, "abcdef "); // cut to the buffer, the second mark left as it is
    EXPECT_EQ(KinderMsgFill(buf, sizeof buf, nullptr, "x"), 0);
    EXPECT_STREQ(buf, "");
}

TEST(KinderMessages, LabelsFitAndCentre) {
    const struct {
        u8 flags;
        f32 scale, maxWidth, width, expected;
    } cases[] = {
        {KINDER_LABEL_FIT, 1.0f, 200.0f, 100.0f, 1.0f},  {KINDER_LABEL_FIT, 0.5f, 200.0f, 100.0f, 0.5f},
        {KINDER_LABEL_FIT, 1.0f, 100.0f, 400.0f, 0.25f}, {KINDER_LABEL_FIT, 2.0f, 100.0f, 400.0f, 0.5f},
        {0, 0.75f, 100.0f, 400.0f, 0.75f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(KinderLabelScale(c.flags, c.scale, c.maxWidth, c.width), c.expected) << c.maxWidth << " " << c.width;
    f32 x = 0, y = 0;
    KinderLabelPlace(KINDER_LABEL_CENTRED, 300.0f, 100.0f, 80.0f, 24.0f, 0.5f, &x, &y);
    EXPECT_FLOAT_EQ(x, 280.0f);
    EXPECT_FLOAT_EQ(y, 96.0f);
    KinderLabelPlace(0, 300.0f, 100.0f, 80.0f, 24.0f, 0.5f, &x, &y);
    EXPECT_FLOAT_EQ(x, 300.0f);
}

TEST(KinderMessages, GlyphCells) {
    const struct {
        s32 code;
        s16 rect[4];
    } cases[] = {
        {1, {4, 172, 8, 344}}, {23, {3876, 4044, 8, 344}}, {24, {4, 172, 360, 696}},
        {96, {356, 524, 1416, 1752}}, {95, {0, 0, 0, 0}}, {0, {0, 0, 0, 0}}, {255, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        s16 r[4] = {9, 9, 9, 9};
        EXPECT_EQ(KinderGlyphCell(c.code, r), c.rect[1] ? 1 : 0) << c.code;
        EXPECT_EQ(std::vector<s16>(r, r + 4), std::vector<s16>(c.rect, c.rect + 4)) << c.code;
    }
}

class KinderTasks : public ::testing::Test {
  protected:
    void TearDown() override { TaskReleaseAll(); }
};

TEST_F(KinderTasks, ButtonsSharingOneByteLightOneAtATime) {
    Task* room = TaskSpawn(0, 2, nullptr, "room");
    ASSERT_NE(room, nullptr);
    u8 sel = 255;
    const KinderPanel p = {0, 0, -1, 0xFFFFFFFFu, 100, 30, KINDER_PANEL_SELECTABLE, {}, {}};
    Task* a = KinderButtonCreate(room, 0, &p, 0xFF00FF00u, &sel);
    Task* b = KinderButtonCreate(room, 1, &p, 0xFF00FF00u, &sel);
    ASSERT_TRUE(a && b);
    KinderButtonExec(a);
    KinderButtonExec(b);
    EXPECT_EQ(KinderPieceOf(a)->flags & KINDER_BUTTON_LIT, 0u); // 255 lights nothing
    EXPECT_EQ(KinderPieceOf(b)->flags & KINDER_BUTTON_LIT, 0u);
    sel = 0;
    KinderButtonExec(a);
    EXPECT_NE(KinderPieceOf(a)->flags & KINDER_BUTTON_LIT, 0u);
    EXPECT_FLOAT_EQ(KinderPieceOf(a)->amplitude, 0.1f);
    EXPECT_FLOAT_EQ(KinderPieceOf(a)->scale, 1.0f); // the pulse runs from the next frame
    KinderButtonExec(a);
    EXPECT_NEAR(KinderPieceOf(a)->scale, 1.0f + 0.70710678f * 0.1f, 1e-4);
    sel = 1;
    KinderButtonExec(a);
    KinderButtonExec(b);
    EXPECT_EQ(KinderPieceOf(a)->flags & KINDER_BUTTON_LIT, 0u);
    EXPECT_FLOAT_EQ(KinderPieceOf(a)->scale, 1.0f);
    EXPECT_NE(KinderPieceOf(b)->flags & KINDER_BUTTON_LIT, 0u);
    EXPECT_FLOAT_EQ(KinderPieceOf(b)->amplitude, 0.1f);
    // A button made on the selected index starts lit.
    Task* c = KinderButtonCreate(room, 1, &p, 0, &sel);
    EXPECT_NE(KinderPieceOf(c)->flags & KINDER_BUTTON_LIT, 0u);
}

// Player yaw, as the player core moves it: 0 faces +x, 0x4000 faces +z, 0xC000 faces -z.
TEST(KinderCorridor, DoorsAreSelectedWithinReachAndFacing) {
    const struct {
        f32 x, z;
        s32 yaw;
        s32 spot;
    } cases[] = {
        {0.0f, 70.0f, 0x4000, 0},     // the principal's door ahead
        {0.0f, 68.3f, 0x4000, -1},    // exactly 20 away: not in reach
        {0.0f, 70.0f, 0xC000, -1},    // turned away
        {0.0f, 70.0f, 0x0001, 0},     // just inside the quarter turn
        {0.0f, 70.0f, 0x0000, -1},    // a quarter turn away
        {-50.0f, 60.0f, 0x6000, 1},   // the health centre
        {81.9f, -4.94f, 0xC000, 3},   // shop door and board both in reach: the door is the earlier
        {81.9f, -4.94f, 0x4000, 6},   // turned to the board: no door, the board is tested
        {85.6f, 0.0f, 0x4000, 6},
        {0.0f, 0.0f, 0xC000, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KinderSpotSelect(c.x, c.z, c.yaw), c.spot) << c.x << ", " << c.z << " yaw " << c.yaw;
}

// Each door is selected by a player 15 before it looking at it, whichever way the door is
// approached: the player's facing is the player core's own forward (its local x turned by the
// heading); with its back to the door nothing is selected.
TEST(KinderCorridor, ADoorAheadOfThePlayerIsSelected) {
    for (s32 door = 0; door < KINDER_DOORS; door++) {
        for (s32 yaw : {0x0000, 0x3000, 0x4000, 0x8000, 0xC000, 0xE000}) {
            TaskData1 d{};
            d.ang[1] = yaw;
            KZS_VECTOR ahead = {1.0f, 0.0f, 0.0f};
            VecLocalToWorld(&ahead, &d);
            const KinderDoor& k = KinderDoors[door];
            EXPECT_EQ(KinderSpotSelect(k.x - 15.0f * ahead.x, k.z - 15.0f * ahead.z, yaw), door)
                << "door " << door << " yaw " << yaw;
            EXPECT_EQ(KinderSpotSelect(k.x - 15.0f * ahead.x, k.z - 15.0f * ahead.z, (yaw + 0x8000) & 0xFFFF), -1)
                << "door " << door << " turned from yaw " << yaw;
        }
    }
}

TEST(KinderCorridor, RoomNumbersAndCameras) {
    for (s32 r : {0, 1, 2, 3, 4, 6, 8})
        EXPECT_EQ(KinderRoomValid(r), 1) << r;
    for (s32 r : {-1, 5, 7, 9, 200})
        EXPECT_EQ(KinderRoomValid(r), 0) << r;
    EXPECT_FLOAT_EQ(KinderHallCameraZ(240.0f, 200.0f), 240.0f);
    EXPECT_FLOAT_EQ(KinderHallCameraZ(240.0f, 100.0f), 230.0f);
    EXPECT_FLOAT_EQ(KinderHallCameraZ(140.0f, -5.0f), 130.0f); // toward 40 at z <= 0
}

TEST(KinderFigures, MotionsAreDrawnByThresholds) {
    const struct {
        s32 kind;
        f32 r;
        s32 motion;
    } cases[] = {
        {KINDER_FIGURE_BUYER, 0.04f, 1},     {KINDER_FIGURE_BUYER, 0.05f, 2},     {KINDER_FIGURE_BUYER, 0.5f, 0},
        {KINDER_FIGURE_KEEPER, 0.39f, 0},    {KINDER_FIGURE_KEEPER, 0.79f, 1},    {KINDER_FIGURE_KEEPER, 0.8f, 2},
        {KINDER_FIGURE_PRINCIPAL, 0.29f, 0}, {KINDER_FIGURE_PRINCIPAL, 0.6f, 2},  {KINDER_FIGURE_DOCTOR, 0.95f, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KinderFigureChoose(c.kind, c.r), c.motion) << c.kind << " " << c.r;
    // The keeper repeats its motion: past the end the frame restarts without a new draw.
    KinderFigureWork keeper = {KINDER_FIGURE_KEEPER, 1, 7.9f, 0, 0};
    EXPECT_EQ(KinderFigureStep(&keeper), 0);
    EXPECT_FLOAT_EQ(keeper.frame, 0.0f);
    EXPECT_EQ(keeper.motion, 1);
    // The doctor's sequence: three rises to 7 and falls to 0, a fourth rise, then on past 16.
    KinderFigureWork doc = {KINDER_FIGURE_DOCTOR, 3, 0.0f, 0, 0};
    int frames = 0;
    while (!KinderFigureStep(&doc) && frames < 2000)
        frames++;
    EXPECT_NEAR(frames, 3 * 140 + 160, 10); // 0.1 steps in floats
    // Drawn: a sequence plays the second motion; the keeper's third motion is moved on by
    // (0.2, 0, 0.5) and turned by 0xEE38, its others and the other figures stay where they are.
    TaskData1 at{};
    at.pos = {1.0f, 2.0f, 3.0f};
    at.ang[1] = 0x1000;
    const struct {
        s32 kind, motion, shown;
        f32 x, z;
        s32 yaw;
    } poses[] = {{KINDER_FIGURE_PRINCIPAL, 3, 1, 1.0f, 3.0f, 0x1000}, {KINDER_FIGURE_DOCTOR, 3, 1, 1.0f, 3.0f, 0x1000},
                 {KINDER_FIGURE_KEEPER, 2, 2, 1.2f, 3.5f, 0x1000 + 0xEE38}, {KINDER_FIGURE_KEEPER, 1, 1, 1.0f, 3.0f, 0x1000},
                 {KINDER_FIGURE_BUYER, 2, 2, 1.0f, 3.0f, 0x1000}};
    for (const auto& p : poses) {
        const KinderFigureWork w = {p.kind, p.motion, 0.0f, 0, 0};
        TaskData1 out{};
        EXPECT_EQ(KinderFigurePose(&w, &at, &out), p.shown) << p.kind << " " << p.motion;
        EXPECT_FLOAT_EQ(out.pos.x, p.x) << p.kind << " " << p.motion;
        EXPECT_FLOAT_EQ(out.pos.y, 2.0f) << p.kind << " " << p.motion;
        EXPECT_FLOAT_EQ(out.pos.z, p.z) << p.kind << " " << p.motion;
        EXPECT_EQ(out.ang[1], p.yaw) << p.kind << " " << p.motion;
    }
    // The swinging figure: 8 frames up, 8 down, then a rest of 240..719 frames.
    KinderSwayWork sway = {};
    for (int i = 0; i < 16; i++)
        KinderSwayStep(&sway);
    EXPECT_EQ(sway.angle, 0);
    EXPECT_EQ(sway.phase, 2);
    EXPECT_GE(sway.rest, 240);
    EXPECT_LT(sway.rest, 720);
}

TEST(KinderHealth, ACheckUpHealsTheFirstAilmentOnly) {
    const struct {
        s8 ailments[6];
        s32 code;
        s8 after[6];
    } cases[] = {
        {{0, 5, 0, 0, 0, 0}, -1, {0, 5, 0, 0, 0, 0}},
        {{0, 0, 0, -100, 0, 0}, 2, {0, 0, 0, 100, 0, 0}},
        {{0, -1, -50, 0, 0, -3}, 0, {0, 100, -50, 0, 0, -3}},
        {{-1, 0, 0, 0, 0, 0}, 3, {100, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, -128}, 1, {0, 0, 0, 0, 0, 100}},
    };
    for (const auto& c : cases) {
        PemuSlot slot = {};
        std::memcpy(slot.ailments, c.ailments, 6);
        PemuWork work = {};
        work.slot = &slot;
        Task t = {};
        t.data1 = &work.common;
        EXPECT_EQ(PemuAilmentFind(&slot), c.code);
        EXPECT_EQ(KinderProfileDiagnosisMsg(&slot), c.code < 0 ? 134 : 120 + 2 * c.code);
        EXPECT_EQ(std::memcmp(slot.ailments, c.ailments, 6), 0); // looking up heals nothing
        EXPECT_EQ(PemuDiagnose(&t), c.code);
        EXPECT_EQ(std::memcmp(slot.ailments, c.after, 6), 0) << c.code;
    }
}

// The profile's numbered texts: the age in seconds of its ticks / 60, the u16 at 142, the three
// u16 at 272-276, the rank number of byte 266 only in the text that byte chooses; the medal icons
// by bit.
TEST(KinderHealth, ProfileTextsCarryTheirNumbersAndMedalsTheirIcons) {
    PemuSlot slot = {};
    u8* b = reinterpret_cast<u8*>(&slot);
    const u16 words[][2] = {{134, 600}, {142, 7}, {272, 1}, {274, 20}, {276, 300}};
    for (const auto& w : words)
        std::memcpy(b + w[0], &w[1], 2);
    b[266] = 13;
    const struct {
        s32 message;
        const char* text;
        const char* shown;
    } rows[] = {
        {65, "age %d", "age 10"},         {66, "count %d!", "count 7!"},  {67, "%d / %d / %d", "1 / 20 / 300"},
        {69, "place %d", "place 3"},      {68, "place %d", "place %d"}, // byte 266 chooses 69
        {12, "He 12 %d", "He 12 %d"},     {65, "no placeholder", "no placeholder"},
    };
    for (const auto& r : rows) {
        char out[64];
        KinderProfileTextFill(r.message, &slot, r.text, out, sizeof out);
        EXPECT_STREQ(out, r.shown) << r.message;
    }
    b[266] = 4;
    char out[8];
    KinderProfileTextFill(68, &slot, "place %d of ten", out, sizeof out);
    EXPECT_STREQ(out, "place 7"); // 11 - 4, cut to the buffer
    const s32 icons[10] = {14, 18, 15, 11, 10, 19, 17, 13, 16, 12};
    for (s32 i = 0; i < 10; i++)
        EXPECT_EQ(KinderMedalIcon(i), icons[i]) << i;
    EXPECT_EQ(KinderMedalIcon(10), -1);
}

TEST(KinderHealth, ProfilePagesBandsAndBounce) {
    EXPECT_EQ(KinderProfileTurn(0, -1), 2);
    EXPECT_EQ(KinderProfileTurn(2, 1), 0);
    EXPECT_EQ(KinderProfileTurn(1, 1), 2);
    PemuSlot slot = {};
    const struct {
        u8 band;
        s32 msg;
    } bands[] = {{0, 43}, {1, 43}, {2, 45}, {3, 45}, {5, 47}, {6, -1}, {200, -1}};
    for (const auto& b : bands) {
        reinterpret_cast<u8*>(&slot)[343] = b.band;
        EXPECT_EQ(PemuGradeBand(&slot), b.msg) << int(b.band);
    }
    EXPECT_EQ(KinderMoodMsg(0), 26);
    EXPECT_EQ(KinderMoodMsg(16), 40);
    EXPECT_EQ(KinderMoodMsg(-1), -1);
    EXPECT_EQ(PemuMoodCode(&slot), -1); // no condition holds
    slot.personality[2] = 50;           // byte 332 above 45 only
    EXPECT_EQ(PemuMoodCode(&slot), 2);
    s32 number = 0;
    EXPECT_EQ(KinderProfileRankMsg(20, &number), 71);
    EXPECT_EQ(KinderProfileRankMsg(13, &number), 69);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(KinderProfileRankMsg(1, &number), 68);
    EXPECT_EQ(number, 10);
    EXPECT_EQ(KinderProfileRankMsg(0, &number), -1);
    // Page 1's diagnosis line only looks the ailment up.
    slot.ailments[2] = -5; // code 4
    reinterpret_cast<u8*>(&slot)[343] = 0;
    slot.kind = 2;
    s32 msgs[12];
    const s32 n = KinderProfileMessages(1, &slot, 2, 1, msgs, 12);
    EXPECT_EQ(std::vector<s32>(msgs, msgs + n), (std::vector<s32>{5, 6, 8, 7, 12, 28, 43, 65, 66, 128}));
    EXPECT_EQ(slot.ailments[2], -5);
    EXPECT_EQ(KinderProfileMessages(0, &slot, 2, 1, msgs, 12), 6);
    EXPECT_EQ(msgs[4], 16); // side 0
    EXPECT_EQ(msgs[5], 19); // display row 1
    // Each bounce peaks lower: the upward speed is half the landing speed.
    f32 h = 1.0f, v = 0.0f;
    std::vector<f32> landings;
    for (int i = 0; i < 200 && landings.size() < 2; i++) {
        const f32 before = v;
        KinderItemBounce(&h, &v);
        if (v > 0.0f && before < 0.0f) landings.push_back(v / -before);
    }
    ASSERT_EQ(landings.size(), 2u);
    EXPECT_NEAR(landings[0], 0.5f, 0.1f);
    // Only an animal (category 2, index below 21) plays its motion on the table.
    GardenItemRecord item = {};
    const struct {
        s32 category, index, animated;
    } items[] = {{2, 0, 1}, {2, 20, 1}, {2, 21, 0}, {2, 40, 0}, {3, 5, 0}, {9, 3, 0}};
    for (const auto& c : items) {
        item.kind = static_cast<s16>(c.index);
        EXPECT_EQ(KinderItemAnimated(c.category, &item), c.animated) << c.category << "/" << c.index;
    }
    EXPECT_EQ(KinderItemAnimated(2, nullptr), 0);
}

TEST(KinderNaming, NameEntryMovesAroundTheGridAndSideButtons) {
    NameEntry e;
    NameEntryOpen(&e, nullptr);
    const struct {
        s16 row, column, buttonRow;
        u32 press;
        s16 toRow, toColumn, toButtonRow;
    } moves[] = {
        {1, 0, 1, KINDER_PAD_LEFT, 1, 17, 1},   // left from column 0 lands on 17
        {1, 17, 1, KINDER_PAD_RIGHT, 1, 0, 1},  // right from 17 lands on 0
        {1, 17, 1, KINDER_PAD_LEFT, 1, 15, 1},  // column 16 is a button of row 0 only
        {1, 15, 2, KINDER_PAD_RIGHT, 1, 17, 2},
        {0, 17, 0, KINDER_PAD_LEFT, 0, 16, 0},
        {0, 3, 0, KINDER_PAD_UP, 14, 3, 0},     // the grid wraps
        {14, 3, 0, KINDER_PAD_DOWN, 0, 3, 0},
        {0, 17, 0, KINDER_PAD_UP, 0, 17, 2},    // the side buttons go the other way
        {0, 17, 2, KINDER_PAD_DOWN, 0, 17, 0},
    };
    for (const auto& m : moves) {
        e.row = m.row;
        e.column = m.column;
        e.buttonRow = m.buttonRow;
        NameEntryStep(&e, m.press);
        EXPECT_EQ(e.row, m.toRow) << m.row << "," << m.column << " " << m.press;
        EXPECT_EQ(e.column, m.toColumn) << m.row << "," << m.column << " " << m.press;
        EXPECT_EQ(e.buttonRow, m.toButtonRow) << m.row << "," << m.column << " " << m.press;
        EXPECT_EQ(e.blink, 0);
    }
}

// Types the codes at grid cells; each cell is (row, column).
void Type(NameEntry* e, s16 row, s16 column) {
    e->row = row;
    e->column = column;
    NameEntryStep(e, KINDER_PAD_CONFIRM);
}

TEST(KinderNaming, NameEntryTypesMarksAndEdits) {
    EXPECT_EQ(NameGrid[0][0], 0xA1);
    EXPECT_EQ(NameGrid[5][0], 0x5F);
    EXPECT_EQ(NameGrid[5][15], 0x0F);
    EXPECT_EQ(NameGrid[6][0], 0x10);
    EXPECT_EQ(NameGrid[14][15], 0x9F);
    NameEntry e;
    NameEntryOpen(&e, nullptr);
    Type(&e, 4, 10); // the voiced mark at cursor 0: nothing
    EXPECT_EQ(e.length, 0);
    Type(&e, 2, 0); // 0xA5
    Type(&e, 4, 10);
    EXPECT_EQ(e.name[0], 0xFE);
    Type(&e, 0, 5); // 0xCE
    Type(&e, 3, 10); // semi-voiced: +2
    EXPECT_EQ(e.name[1], 0xD0);
    Type(&e, 0, 0); // 0xA1 takes no mark
    Type(&e, 3, 10);
    EXPECT_EQ(e.name[2], 0xA1);
    for (int i = 0; i < 6; i++)
        Type(&e, 7, 1); // 0x21
    EXPECT_EQ(e.length, 7);
    EXPECT_EQ(e.cursor, 7);
    Type(&e, 7, 2); // at cursor 7 nothing changes
    EXPECT_EQ(e.name[6], 0x21);
    EXPECT_EQ(e.name[7], 0);
    // Backspace at cursor 0 with a name still removes the first character.
    e.cursor = 0;
    NameEntryStep(&e, KINDER_PAD_CANCEL);
    EXPECT_EQ(e.length, 6);
    EXPECT_EQ(e.name[0], 0xD0);
    // The finish button drops trailing blanks; only blanks is empty.
    const struct {
        u8 name[8];
        u8 result;
        s8 length;
    } finishes[] = {{{0x21, 0x5F, 0x22, 0x5F, 0x5F, 0}, 1, 3}, {{0x5F, 0x5F, 0}, 2, 0}, {{0}, 2, 0}};
    for (const auto& f : finishes) {
        NameEntryOpen(&e, f.name);
        e.column = 17;
        e.buttonRow = 1;
        NameEntryStep(&e, KINDER_PAD_CONFIRM);
        EXPECT_EQ(e.active, 0);
        EXPECT_EQ(e.result, f.result);
        EXPECT_EQ(e.length, f.length);
        EXPECT_EQ(e.name[f.length], 0);
    }
    // The cursor-right button pads the name with blanks.
    NameEntryOpen(&e, nullptr);
    e.column = 17;
    e.buttonRow = 0;
    NameEntryStep(&e, KINDER_PAD_CONFIRM);
    NameEntryStep(&e, KINDER_PAD_CONFIRM);
    EXPECT_EQ(e.cursor, 2);
    EXPECT_EQ(e.length, 2);
    EXPECT_EQ(e.name[1], NAME_BLANK);
}

TEST(KinderNaming, CameraAndFortuneTeller) {
    f32 z = 18.0f, step = 0.0f;
    KinderNamingCameraStep(&z, &step, 5); // toward 14: the step may change by 0.01 a frame
    EXPECT_FLOAT_EQ(step, -0.01f);
    for (int i = 0; i < 600; i++)
        KinderNamingCameraStep(&z, &step, 6);
    EXPECT_NEAR(z, 10.0f, 0.05f);
    KinderNamingRecord r = {};
    r.state = 6;
    KinderFortuneTellerAnim(&r); // blends from motion 0 to 3 at frame 12
    EXPECT_EQ(r.motion, 3);
    EXPECT_FLOAT_EQ(r.frame, 12.0f);
    int frames = 0;
    while (r.blending && frames < 100) {
        KinderFortuneTellerAnim(&r);
        frames++;
    }
    EXPECT_EQ(frames, 15); // 0 -> 3 has no rate of its own: it ends in 15 frames
    r.state = 0;
    KinderFortuneTellerAnim(&r); // motion 3 goes on to 19 and then blends back to 0
    EXPECT_EQ(r.motion, 3);
}

TEST(KinderPrincipal, TopicsPagesAndTheList) {
    const struct {
        s32 topic, first, last;
    } pages[] = {{0, 1, 3}, {19, 85, 86}, {20, 88, 89}, {21, 141, 146}, {26, 174, 181}};
    for (const auto& p : pages) {
        s32 first = 0, last = 0;
        ASSERT_EQ(PrincipalPages(p.topic, &first, &last), 1);
        EXPECT_EQ(first, p.first) << p.topic;
        EXPECT_EQ(last, p.last) << p.topic;
    }
    s32 f = 0, l = 0;
    EXPECT_EQ(PrincipalPages(27, &f, &l), 0);
    KinderTopicList list = {};
    list.cursor = 2;
    list.scroll = 10;
    KinderTopicListStep(&list, KINDER_PAD_CANCEL); // to the return entry
    EXPECT_EQ(list.scroll, 23);
    EXPECT_EQ(list.cursor, 4);
    EXPECT_EQ(list.finished, 0);
    KinderTopicListStep(&list, KINDER_PAD_CANCEL);
    EXPECT_EQ(list.finished, 1);
    list = {};
    for (int i = 0; i < 40; i++)
        KinderTopicListStep(&list, KINDER_PAD_DOWN);
    EXPECT_EQ(list.scroll + list.cursor, 27);
    KinderTopicListStep(&list, KINDER_PAD_UP);
    EXPECT_EQ(list.cursor, 3);
    list = {};
    KinderTopicListStep(&list, KINDER_PAD_UP);
    EXPECT_EQ(list.cursor + list.scroll, 0);
}

class KinderShopRules : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(GardenRecords, 0, sizeof GardenRecords);
        std::memset(&Progress, 0, sizeof Progress);
        GameRandomSeed(77);
    }
    ShopBlock block{};
};

TEST_F(KinderShopRules, TheCatalogueIsRangeChecked) {
    const struct {
        u8 category;
        s8 index;
        s32 price;
    } cases[] = {{1, 1, 500}, {1, 40, 20000}, {3, 12, 400}, {7, 0, 500}, {9, 14, 20000}, {16, 2, 30000}, {3, 0, 0}};
    for (const auto& c : cases) {
        const ItemRecord* r = ItemCatalogGet({c.category, c.index});
        ASSERT_NE(r, nullptr) << int(c.category) << "/" << int(c.index);
        EXPECT_EQ(r->price, c.price);
    }
    for (ItemRef bad : {ItemRef{1, 69}, ItemRef{1, -1}, ItemRef{0, 0}, ItemRef{17, 0}, ItemRef{16, 3}})
        EXPECT_EQ(ItemCatalogGet(bad), nullptr) << int(bad.category) << "/" << int(bad.index);
    EXPECT_EQ(ItemCatalogGet({9, 5})->sell, 1000);
    // A saved block with bad rows is cleaned before it indexes anything.
    block.stockCount = 3;
    const u8 rows[3][2] = {{1, 2}, {4, 0}, {9, 90}};
    std::memcpy(block.stock, rows, sizeof rows);
    block.carriedCount = 9;
    ShopBlockCheck(&block);
    EXPECT_EQ(block.stockCount, 1);
    EXPECT_EQ(block.stock[0][1], 2);
    EXPECT_EQ(block.carriedCount, 0);
}

TEST_F(KinderShopRules, StockFollowsEmblemsAndTheGarden) {
    for (int round = 0; round < 20; round++) {
        block = {};
        KinderShopStockBuild(&block, 0);
        for (s32 i = 0; i < block.stockCount; i++) {
            EXPECT_NE(block.stock[i][0], 1) << "an egg with no emblems";
            EXPECT_NE(block.stock[i][0], 16);
        }
        EXPECT_LE(block.stockCount, SHOP_STOCK_MAX);
    }
    // Id words summing to a multiple of 3 choose the first candidate of each row.
    GardenRecords[0].id[0] = 4;
    GardenRecords[0].id[1] = 5;
    EXPECT_EQ(ShopEggChoice(GardenRecords[0].id), 0);
    GardenRecords[0].id[1] = 0x80000001u; // the sign bit is dropped: 5 % 3
    EXPECT_EQ(ShopEggChoice(GardenRecords[0].id), 2);
    GardenRecords[0].id[1] = 5;
    for (int round = 0; round < 20; round++) {
        block = {};
        KinderShopStockBuild(&block, 39); // rows 0..4, none bright yet
        std::vector<int> eggs;
        for (s32 i = 0; i < block.stockCount; i++)
            if (block.stock[i][0] == 1) eggs.push_back(block.stock[i][1]);
        ASSERT_GE(eggs.size(), 1u);
        ASSERT_LE(eggs.size(), 5u);
        const std::vector<int> firsts = {2, 6, 12, 8, 7};
        int at = 0;
        for (int egg : eggs) { // in row order
            while (at < 5 && firsts[at] != egg)
                at++;
            EXPECT_LT(at, 5) << egg;
        }
    }
}

TEST_F(KinderShopRules, RestockKeepsOrReplacesItsTime) {
    const u32 now = 100000;
    const struct {
        u32 restock;
        bool rebuilt, kept;
    } cases[] = {
        {now, true, false}, {now - 5, true, false}, {now + 1, false, true}, {now + 25200, false, true},
        {now + 25201, false, false}, {now + 900000, false, false},
    };
    for (const auto& c : cases) {
        block = {};
        block.restock = c.restock;
        block.stockCount = 1;
        block.stock[0][0] = 7;
        EXPECT_EQ(KinderShopRestock(&block, now, 0), c.rebuilt ? 1 : 0) << c.restock - now;
        if (c.kept) {
            EXPECT_EQ(block.restock, c.restock);
        } else {
            EXPECT_GE(block.restock, now + 10800);
            EXPECT_LT(block.restock, now + 10800 + 14400);
        }
        if (!c.rebuilt) {
            EXPECT_EQ(block.stockCount, 1); // the stock stays until the time passes
        }
    }
}

TEST(KinderClassroom, LessonsDaysAndSeats) {
    EXPECT_EQ(LessonOfTheDayAt(0), 20);
    EXPECT_EQ(LessonOfTheDayAt(107999), 20);
    EXPECT_EQ(LessonOfTheDayAt(108000), 0);
    EXPECT_EQ(LessonOfTheDayAt(108000u * 6), 1);
    EXPECT_EQ(LessonOfTheDayAt(108000u * 7 + 5), 12);
    EXPECT_EQ(LessonOfTheDayAt(108000u * 21), 20); // repeats after 21 changes
    EXPECT_EQ(LessonOfTheDayAt(108000u * 22), 0);
    ClassroomRecord r = {};
    r.count = 3;
    r.start[0] = 1000;
    r.start[1] = 5000;
    r.start[2] = 90000;
    EXPECT_EQ(ClassroomSeatFinished(&r, 0, 1000 + 36000), 0); // exactly 36000 is not enough
    EXPECT_EQ(ClassroomSeatFinished(&r, 0, 1000 + 36001), 1);
    EXPECT_EQ(r.finished[0], 1);
    EXPECT_EQ(ClassroomSeatFinished(&r, 2, 500), 0); // a start in the future is reset
    EXPECT_EQ(r.start[2], 500u);
    const u8 codes[4] = {3, 22, 31, 0};
    std::memcpy(r.lessons, codes, 4);
    ClassroomSeatRemove(&r, 0);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.lessons[0], 22);
    EXPECT_EQ(r.lessons[1], 31);
    EXPECT_EQ(r.lessons[3], 255);
    EXPECT_EQ(r.start[0], 5000u);
    EXPECT_EQ(r.finished[0], 0);
    // A damaged record from the save.
    r.count = 9;
    ClassroomRecordCheck(&r);
    EXPECT_EQ(r.count, 0);
    r.count = 2;
    r.lessons[1] = 17;
    ClassroomRecordCheck(&r);
    EXPECT_EQ(r.lessons[1], 0);
}

TEST(KinderClassroom, LearnedLessonBits) {
    PemuSlot s = {};
    s32 v = -1;
    EXPECT_EQ(LessonLearnedTestSlot(&s, 30, &v), 0);
    EXPECT_EQ(v, 0);
    for (s32 i = 0; i < 5; i++)
        LessonLearnedSetSlot(&s, 30, i);
    EXPECT_EQ(s.lessons[0], 0x1F);
    EXPECT_EQ(LessonLearnedTestSlot(&s, 30, &v), 1); // all five: refused on a group-30 day
    LessonLearnedSetSlot(&s, 20, 0);
    LessonLearnedSetSlot(&s, 20, 1);
    EXPECT_EQ(LessonLearnedTestSlot(&s, 20, &v), 0);
    EXPECT_EQ(v, 2);
    LessonLearnedSetSlot(&s, 3, 0);
    LessonLearnedSetSlot(&s, 12, 0);
    LessonLearnedSetSlot(&s, -1, 0);
    EXPECT_EQ(s.lessons[1], 0x08);
    EXPECT_EQ(s.lessons[3], 0x80);
    EXPECT_EQ(LessonLearnedTestSlot(&s, 12, nullptr), 1);
    EXPECT_EQ(LessonLearnedTestSlot(&s, 5, nullptr), 0);
}
} // namespace

namespace {
class Kindergarten : public GameScenario {
  protected:
    void Tap(const char* key) {
        pads.Key(key, true);
        Frame();
        pads.Key(key, false);
        Frame();
    }
    // A message file of the given entries in place of the written one, for every language.
    void MessagesPut(const std::string& file, const std::vector<std::optional<std::string>>& entries) {
        const std::string bytes = MessageTablePrs(entries);
        for (const char* letter : {"j", "e", "f", "s", "g", "i"})
            for (const char* folder : {"Message/", "MessageK/"})
                res.Put(std::string(folder) + file + "_" + letter + ".prs", bytes);
    }
    // One press of a key (a frame down, a frame up); true when done() held after either frame.
    bool Press(const char* key, const std::function<bool()>& done) {
        pads.Key(key, true);
        Frame();
        pads.Key(key, false);
        const bool first = done();
        Frame();
        return first || done();
    }
    bool PressUntil(const char* key, int presses, const std::function<bool()>& done) {
        for (int i = 0; i < presses; ++i)
            if (Press(key, done)) return true;
        return done();
    }
    // The message files and the garden save with the record (kindergarten open), the lobby,
    // player 1 holding a creature of slot 0 walks into the kindergarten gate: the hall.
    bool EnterHolding(GardenRecord r, const std::vector<std::string>& names = {"TOMO", "RIKA", "SORA"}) {
        for (const auto& f : KinderMessageFiles(names))
            res.Put(f.first, f.second);
        r.openAreas = 0x04;
        GardenSaveFileWrite(res, r);
        stage.stage = 90;
        Start();
        GardenPlayStart(0);
        GameModeState = NextGameModeState;
        if (Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }) < 0) return false;
        RingStoreSet(500);
        const f32 at[3] = {-90.0f, 0.0f, -90.0f};
        Task* pemu = CreatePemu(&GardenRecordCurrent()->slots[0], 0, nullptr, at, 0); // picked up
        if (!pemu) return false;
        PlayerWorkTbl[0]->held = pemu;
        PlayerData1Tbl[0]->status |= PLST_HOLDING;
        pemu->data1->status |= 0x8000;
        PlayerData1Tbl[0]->pos = {-104.0f, 0.03f, -104.0f};
        if (Until(150, [] { return StageLoopState == 16 && GardenArea == 6 && KinderRoom == 0; }) < 0) return false;
        return Until(10, [] { return KinderMaster && KinderMaster->data1->action == 4; }) >= 0 && KinderHeldPemu;
    }
    // From the classroom's menu back to the corridor by its third entry.
    bool ClassLeave() {
        if (!PressUntil("X", 40, [] { return KinderClass->state == 1 && KinderClass->wait == 0; })) return false;
        Tap("DOWN");
        Tap("DOWN");
        if (!Press("X", [] { return KinderClass->state == 7; })) return false;
        if (!Press("X", [] { return KinderClass->state == 8; })) return false;
        return Until(60, [] { return KinderRoom == 1; }) >= 0;
    }
    // Player 1 put before a door of the corridor, facing it, and confirm pressed: the room.
    bool Door(f32 x, f32 z, s32 yaw, s32 room) {
        if (!PlayerData1Tbl[0]) return false;
        PlayerData1Tbl[0]->pos = {x, 0.0f, z};
        PlayerData1Tbl[0]->ang[1] = yaw;
        Frame();
        const KinderCorridorWork* c = KinderCorridorWorkOf();
        if (!c || c->spot < 0) {
            ADD_FAILURE() << "no door at " << PlayerData1Tbl[0]->pos.x << ", " << PlayerData1Tbl[0]->pos.z << " yaw "
                          << PlayerData1Tbl[0]->ang[1] << (c ? " state " + std::to_string(c->state) : " no corridor");
            return false;
        }
        Tap("X");
        const bool in = Until(120, [room] { return KinderRoom == room && KinderFadeLevel == 0; }) >= 0;
        if (!in) ADD_FAILURE() << "room " << KinderRoom << " fade " << KinderFadeLevel << " flags " << int(KinderRoomFlags);
        return in;
    }
};

// The kindergarten through the game-mode machine: the child carried in from the lobby, the hall
// skipped, the health centre's check-up heals its ailment, the naming room writes the first
// suggested name, the shop sells a fruit for ring money into the carried-items list.
TEST_F(Kindergarten, ACheckUpANameAndAFruit) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    std::memset(r.slots[0].name, 0, sizeof r.slots[0].name);
    r.slots[0].ailments[3] = -100; // diagnosis code 2
    ASSERT_TRUE(EnterHolding(r));
    PemuSlot* slot = &GardenRecordCurrent()->slots[0];
    EXPECT_EQ(PemuSlotOf(KinderHeldPemu), slot);
    EXPECT_EQ(PlayerWorkTbl[0]->held, KinderHeldPemu);
    ASSERT_NE(KinderWholeMsg, nullptr);
    EXPECT_STREQ(KinderMsgText(9, 0), "K 9");

    // A press during the walk-in goes straight to the corridor at entry 0.
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    EXPECT_EQ(KinderRoomValue, 0);
    Frame();
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 0.0f, 1.5f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 0.0f, 1.5f);

    // The health centre: a check-up finds ailment code 2 and heals it.
    KinderMsgShownCount = 0;
    ASSERT_TRUE(Door(-50.0f, 60.0f, 0x6000, KINDER_HEALTH));
    ASSERT_NE(KinderHealth, nullptr);
    EXPECT_EQ(KinderHealth->pemu, KinderHeldPemu);
    ASSERT_TRUE(PressUntil("X", 40, [] { return KinderHealth->state == 2; }));
    EXPECT_TRUE(KinderMsgWasShown(107) && KinderMsgWasShown(108));
    int frames = 0;
    bool diagnosed = false;
    while (frames < 3000 && !(diagnosed && KinderHealth->state == 2)) {
        Press("X", [&] { return diagnosed = diagnosed || KinderHealth->state == 7, diagnosed && KinderHealth->state == 2; });
        frames += 2;
    }
    EXPECT_LT(frames, 3000);
    EXPECT_EQ(slot->ailments[3], 100);
    EXPECT_TRUE(KinderMsgWasShown(124));
    EXPECT_TRUE(KinderMsgWasShown(125));
    EXPECT_FALSE(KinderMsgWasShown(134));
    // The profile: its pages turn both ways round, cancel closes it.
    Tap("DOWN");
    Tap("X");
    ASSERT_GE(Until(200, [] { return KinderHealth->profileShown == 1; }), 0);
    Frame();
    EXPECT_EQ(KinderHealth->shownPage, 0);
    ASSERT_NE(KinderHealth->profileCopy, nullptr);
    for (const auto& turn : {std::pair<const char*, int>{"LEFT", 2}, {"RIGHT", 0}, {"RIGHT", 1}}) {
        Tap(turn.first);
        EXPECT_EQ(KinderHealth->page, turn.second) << turn.first;
    }
    EXPECT_EQ(KinderHealth->shownPage, 1);
    EXPECT_EQ(slot->ailments[3], 100);
    ASSERT_TRUE(Press("Z", [] { return KinderHealth->profileShown == 0; }));
    EXPECT_EQ(KinderHealth->profileCopy, nullptr);
    ASSERT_GE(Until(20, [] { return KinderHealth->state == 2; }), 0);
    Tap("DOWN");
    Tap("DOWN");
    Tap("X");
    ASSERT_GE(Until(200, [] { return KinderRoom == 1 && KinderFadeLevel == 0; }), 0);
    EXPECT_EQ(KinderRoomValue, 5);
    // Back at entry 5, before the health centre's door and facing it: that door is selected.
    EXPECT_EQ(KinderCorridorWorkOf()->spot, 1);

    // The naming room: the first suggestion is taken.
    ASSERT_TRUE(Door(-75.0f, 15.3f, 0x8000, KINDER_NAMING));
    ASSERT_NE(KinderNaming, nullptr);
    ASSERT_TRUE(PressUntil("X", 200, [] { return KinderNaming->state == 8 && KinderNaming->yesNo[0]; }))
        << KinderNaming->state << " " << KinderNaming->window->itemCount << " type " << KinderNaming->window->items[0].type << " scroll " << KinderNaming->window->scroll << " lines " << KinderNaming->window->lineCount << " nextY " << KinderNaming->window->nextY;
    // The room's window is the text area the room gives, and its newest line fits inside it.
    {
        const AlMsgWindow* w = KinderNaming->window;
        EXPECT_FLOAT_EQ(w->x, 64.0f);
        EXPECT_FLOAT_EQ(w->y, 373.0f);
        EXPECT_FLOAT_EQ(w->width, 512.0f);
        EXPECT_FLOAT_EQ(w->height, 52.0f);
        ASSERT_GT(w->lineCount, 0);
        const f32 top = w->lines[w->lineCount - 1].y - w->scroll;
        EXPECT_GE(top, 0.0f);
        EXPECT_LE(top + 24.0f, w->height);
    }
    const std::string suggested(reinterpret_cast<const char*>(KinderNaming->entry.name));
    EXPECT_TRUE(suggested == "TOMO" || suggested == "RIKA" || suggested == "SORA") << suggested;
    QELWAchievement::InstanceReset();
    ASSERT_TRUE(Press("X", [] { return KinderNaming->state == 16; }));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->name)), suggested);
    ASSERT_EQ(QELWAchievement::Instance()->queue.size(), 1u); // the naming achievement
    EXPECT_EQ(QELWAchievement::Instance()->queue[0].index, 1);
    QELWAchievement::InstanceReset();
    ASSERT_TRUE(PressUntil("X", 200, [] { return KinderRoom == 1; }));
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 0; }), 0);
    EXPECT_EQ(KinderRoomValue, 6);

    // The shop: a fruit of the trio 7..9 (80 rings) bought into the carried-items list.
    ASSERT_TRUE(Door(78.2f, -10.0f, 0xC000, KINDER_SHOP));
    ASSERT_NE(KinderShop, nullptr);
    ASSERT_TRUE(PressUntil("X", 100, [] { return KinderShop->state == 5; }));
    const ShopBlock* b = ShopBlockCurrent();
    int fruit = -1;
    for (int i = 0; i < b->stockCount && fruit < 0; ++i)
        if (b->stock[i][0] == 3 && b->stock[i][1] >= 7 && b->stock[i][1] <= 9) fruit = i;
    ASSERT_GE(fruit, 0);
    const u8 kind = b->stock[fruit][1];
    Tap("X");
    ASSERT_EQ(KinderShop->state, 7u) << int(KinderShop->menu.finished) << " " << int(KinderShop->menu.open) << " " << int(KinderShop->menu.cursor) << " items " << KinderShop->window->itemCount;
    for (int i = 0; i < 4; ++i) // the list lays its rows' names out
        EXPECT_EQ(KinderShop->rowText[i] != nullptr, i < b->stockCount) << i;
    // The preview shows its item's description; with Y (0x200) held the list takes no input, the
    // stick turns the preview and the triggers zoom it, kept within 1..3.
    ASSERT_NE(KinderShop->describe, nullptr);
    EXPECT_GT(KinderShop->describe->itemCount, 0);
    pads.Key("A", true);
    Frame();
    pads.Key("W", true);
    pads.Key("DOWN", true);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(KinderShop->cursor, 0);
    EXPECT_GT(KinderShop->zoom, 1.2f);
    EXPECT_LT(KinderShop->zoom, 3.0f);
    EXPECT_NE(KinderShop->previewTurn[1], 0);
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_FLOAT_EQ(KinderShop->zoom, 3.0f);
    pads.Key("DOWN", false);
    pads.Key("W", false);
    Frame();
    pads.Key("A", false);
    Frame();
    EXPECT_EQ(KinderShop->cursor, 0);
    for (int i = 0; i < fruit; ++i)
        Tap("DOWN");
    EXPECT_EQ(KinderShop->cursor, fruit);
    ASSERT_TRUE(PressUntil("X", 10, [] { return KinderShop->buyState == 1; }));
    ASSERT_TRUE(Press("X", [] { return KinderShop->buyState == 3; }));
    EXPECT_EQ(RingStore, 420u);
    EXPECT_EQ(b->carriedCount, 1);
    EXPECT_EQ(b->carried[0][0], 3);
    EXPECT_EQ(b->carried[0][1], kind);
    EXPECT_EQ(b->stock[fruit][1], kind); // fruit below 20 stays on sale
}

// The classroom enrols the brought child in the lesson of the day; once more than 36000 steps of
// play time have passed it graduates and learns the lesson. The principal's first topic has no
// BACK button; the list's cancels lead out. The information board shows its texts and gives the
// pad back; a request for a room number without a room comes back to the corridor.
TEST_F(Kindergarten, ClassroomPrincipalBoardAndABadRoom) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    PemuSlot* slot = &GardenRecordCurrent()->slots[0];
    const ShopBlock* block = ShopBlockCurrent();
    SaveImageBuf.playFramesTotal = 5000; // day 0: lesson group 20
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();

    ASSERT_TRUE(Door(50.0f, 60.0f, 0x2000, KINDER_CLASSROOM));
    ASSERT_NE(KinderClass, nullptr);
    EXPECT_EQ(KinderClass->brought, KinderHeldPemu);
    EXPECT_EQ(KinderClass->day, 20);
    EXPECT_EQ(TaskCountByName("PEMU"), 5); // the child and four classmates
    ASSERT_GE(Until(40, [] { return KinderClass->state == 1 && KinderClass->wait == 0; }), 0);
    // The heading stands on its blue panel, the lesson of the day on a light plate.
    int headingPanels = 0, plates = 0;
    for (Task* t : TaskRingLive(KinderClass->room->child)) {
        if (!t->work64 || !t->disp || t->exec == KinderLabelExec || t->exec == KinderButtonExec) continue;
        const KinderPanel& p = KinderPieceOf(t)->panel;
        headingPanels += p.colour == 0x3252C4FFu && p.y == 32.0f ? 1 : 0;
        plates += p.colour == 0xFFFFFFE0u && p.y == 70.0f ? 1 : 0;
    }
    EXPECT_EQ(headingPanels, 1);
    EXPECT_EQ(plates, 1);
    slot->kind = 1; // an ziv is refused before any box
    Tap("X");
    EXPECT_EQ(KinderClass->state, 1);
    EXPECT_EQ(KinderClass->box, nullptr);
    ASSERT_NE(KinderBar, nullptr);
    EXPECT_EQ(KinderBar->items[0], 121);
    slot->kind = 2;
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 3; })); // enrol: the yes/no box
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 5; }));
    EXPECT_EQ(block->classroom.count, 1);
    EXPECT_EQ(block->classroom.lessons[0], 20);
    EXPECT_EQ(block->classroom.start[0], KinderClass->playTime); // the play time at entry
    EXPECT_GE(KinderClass->playTime, 5000u);
    EXPECT_EQ(slot->kinderChoice, 0);
    EXPECT_EQ(KinderHeldPemu, nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->held, nullptr);
    ASSERT_TRUE(ClassLeave());
    EXPECT_EQ(KinderRoomValue, 3);
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 0; }), 0);

    // After more than 36000 steps of play time the lesson is over when the room opens again.
    SaveImageBuf.playFramesTotal = block->classroom.start[0] + 40000u;
    ASSERT_TRUE(Door(50.0f, 60.0f, 0x2000, KINDER_CLASSROOM));
    EXPECT_EQ(KinderClass->students, 1);
    EXPECT_EQ(KinderClass->seats[0].finished, 1);
    EXPECT_EQ(block->classroom.finished[0], 1);
    ASSERT_GE(Until(40, [] { return KinderClass->state == 1 && KinderClass->wait == 0; }), 0);
    Tap("DOWN");
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 3; })); // take home
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 4; }));
    ASSERT_GE(Until(30, [] { return KinderClass->wait == 0; }), 0);
    Tap("DOWN");
    EXPECT_EQ(KinderClass->listCursor, 0);
    // The list shows the student's row, lit under the cursor, with the name of its lesson (group
    // 20) and its own name.
    ASSERT_NE(KinderClass->list, nullptr);
    const std::vector<Task*> rows = TaskRingLive(KinderClass->list->child);
    int buttons = 0, litRows = 0, lessonLabels = 0, nameRows = 0;
    for (Task* t : rows) {
        if (t->exec == KinderButtonExec) {
            buttons++;
            litRows += (KinderPieceOf(t)->flags & KINDER_BUTTON_LIT) ? 1 : 0;
            EXPECT_EQ(KinderPieceOf(t)->selection, &KinderClass->listCursor);
        } else if (t->exec == KinderLabelExec) {
            lessonLabels++;
        } else if (t->disp) {
            nameRows++;
        }
    }
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(litRows, 1);
    EXPECT_EQ(lessonLabels, 1);
    EXPECT_EQ(nameRows, 1);
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 2; }));
    EXPECT_EQ(slot->lessons[2], 0x01); // group 20, variant 0
    EXPECT_EQ(slot->kinderChoice, 255);
    EXPECT_EQ(block->classroom.count, 0);
    ASSERT_NE(KinderClass->brought, nullptr);
    EXPECT_EQ(PemuSlotOf(KinderClass->brought), slot);
    ASSERT_TRUE(ClassLeave());
    ASSERT_NE(KinderHeldPemu, nullptr); // the graduate goes home with the player
    EXPECT_EQ(PemuSlotOf(KinderHeldPemu), slot);
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 0; }), 0);

    // The principal: topic 0 without BACK; EXIT, then two cancels and "leave".
    ASSERT_TRUE(Door(0.0f, 75.0f, 0x4000, KINDER_PRINCIPAL));
    ASSERT_NE(KinderPrincipal, nullptr);
    ASSERT_TRUE(PressUntil("X", 40, [] { return KinderPrincipal->state == 3; }));
    ASSERT_TRUE(PressUntil("X", 40, [] { return KinderPrincipal->state == 6 && KinderPrincipal->explainState >= 1; }));
    EXPECT_EQ(KinderPrincipal->shown[PRINCIPAL_BACK], 0);
    EXPECT_EQ(KinderPrincipal->shown[PRINCIPAL_NEXT], 1);
    EXPECT_EQ(KinderPrincipal->buttons[PRINCIPAL_BACK], nullptr);
    // The heading: 418 x 22 at x 166, the label at 5/6; the pages: 418 x 168 at (166, 112).
    ASSERT_GE(Until(60, [] { return KinderPrincipal->explainState >= 2; }), 0);
    const AlMsgWindow* heading = KinderPrincipal->heading;
    ASSERT_NE(heading, nullptr);
    EXPECT_FLOAT_EQ(heading->x, 166.0f);
    EXPECT_FLOAT_EQ(heading->width, 418.0f);
    EXPECT_FLOAT_EQ(heading->height, 22.0f);
    ASSERT_GT(heading->lineCount, 0);
    EXPECT_FLOAT_EQ(heading->lines[0].scaleX, 5.0f / 6.0f);
    const AlMsgWindow* page = KinderPrincipal->page;
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->x, 166.0f);
    EXPECT_FLOAT_EQ(page->y, 112.0f);
    EXPECT_FLOAT_EQ(page->width, 418.0f);
    EXPECT_FLOAT_EQ(page->height, 168.0f);
    // The pages wait for the buttons 0x402; on EXIT cancel leaves the explanation.
    ASSERT_TRUE(PressUntil("Z", 60, [] { return KinderPrincipal->state == 5; }));
    Tap("Z");
    EXPECT_EQ(KinderPrincipal->list.scroll, 23);
    EXPECT_EQ(KinderPrincipal->list.cursor, 4);
    ASSERT_TRUE(Press("Z", [] { return KinderPrincipal->state == 3; })); // back to the question
    Tap("DOWN");
    ASSERT_TRUE(PressUntil("X", 40, [] { return KinderRoom == 1; }));
    EXPECT_EQ(KinderRoomValue, 4);
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 0; }), 0);

    // The information board.
    PlayerData1Tbl[0]->pos = {85.6f, 0.0f, 0.0f};
    PlayerData1Tbl[0]->ang[1] = 0x4000;
    Frame();
    ASSERT_EQ(KinderCorridorWorkOf()->spot, KINDER_SPOT_BOARD);
    KinderMsgShownCount = 0;
    ASSERT_TRUE(Press("X", [] { return KinderCorridorWorkOf()->state == 3; }));
    EXPECT_EQ(PadInputOn, 0);
    ASSERT_TRUE(PressUntil("X", 60, [] { return KinderCorridorWorkOf()->state == 1; }));
    EXPECT_EQ(PadInputOn, 1);
    EXPECT_TRUE(KinderMsgWasShown(7) && KinderMsgWasShown(8) && KinderMsgWasShown(9));

    // Room 7 does not exist: the corridor comes back at entry 0.
    KinderRoomRequest(7, 3);
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 255; }), 0);
    EXPECT_EQ(KinderRoom, 1);
    EXPECT_EQ(KinderRoomValue, 0);
    ASSERT_NE(KinderRoomTask, nullptr);
}

// Without a name to suggest (an empty name list) the naming room offers the typing at once: the
// creature's own name is never replaced by an empty suggestion.
TEST_F(Kindergarten, NoSuggestedNameKeepsTheCreaturesName) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    std::memcpy(r.slots[0].name, "ABC", 4);
    ASSERT_TRUE(EnterHolding(r, {}));
    PemuSlot* slot = &GardenRecordCurrent()->slots[0];
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    ASSERT_TRUE(Door(-75.0f, 15.3f, 0x8000, KINDER_NAMING));
    ASSERT_NE(KinderNaming, nullptr);
    ASSERT_TRUE(PressUntil("X", 200, [] { return KinderNaming->state == 8 || KinderNaming->state == 14; }));
    EXPECT_EQ(KinderNaming->state, 14u); // the name entry, not a yes to an empty name
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->name)), "ABC");
}

// Leaving the shop after a restock on this visit says messages 12 and 14, and 13 between them
// only when it has a text.
TEST_F(Kindergarten, LeavingTheShopSkipsAnEmptyMessage) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    std::vector<std::optional<std::string>> shop;
    for (int i = 0; i < 30; ++i)
        shop.emplace_back(i == 13 ? std::string() : "Bl " + std::to_string(i));
    MessagesPut("MsgAlKinderBl", shop);
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    *ShopBlockCurrent() = {}; // restock time 0: rebuilt on entry
    SaveImageBuf.emblemCount = 0;
    ASSERT_TRUE(Door(78.2f, -10.0f, 0xC000, KINDER_SHOP));
    ASSERT_TRUE(PressUntil("X", 100, [] { return KinderShop->state == 5; }));
    EXPECT_EQ(KinderShop->restocked, 1);
    KinderMsgShownCount = 0;
    Tap("DOWN");
    Tap("DOWN");
    ASSERT_TRUE(Press("X", [] { return KinderShop->state >= 14; }));
    EXPECT_TRUE(KinderMsgWasShown(12));
    EXPECT_FALSE(KinderMsgWasShown(13));
    EXPECT_TRUE(KinderMsgWasShown(14));
}

// Two fruits of one price side by side: moving the cursor from one to the other, the preview
// names the one under the cursor, not the one it showed before.
TEST_F(Kindergarten, ThePreviewNamesTheGoodUnderTheCursor) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    std::vector<std::optional<std::string>> items;
    for (int i = 0; i < 190; ++i)
        items.emplace_back("It " + std::to_string(i));
    items[76] = "W";                  // fruit 7, 80 rings
    items[77] = "A much longer name"; // fruit 8, 80 rings
    MessagesPut("MsgAlItem", items);
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    ShopBlock* b = ShopBlockCurrent();
    *b = {};
    const u8 stock[2][2] = {{3, 7}, {3, 8}};
    std::memcpy(b->stock, stock, sizeof stock);
    b->stockCount = 2;
    b->restock = RealFrameCount + 25000; // kept: no restock on entry
    ASSERT_TRUE(Door(78.2f, -10.0f, 0xC000, KINDER_SHOP));
    ASSERT_TRUE(PressUntil("X", 100, [] { return KinderShop->state == 5; }));
    ASSERT_TRUE(Press("X", [] { return KinderShop->state == 7; }));
    Frame();
    ASSERT_NE(KinderShop->previewName, nullptr);
    const u16 shortName = KinderShop->previewName->width;
    Tap("DOWN");
    ASSERT_EQ(KinderShop->cursor, 1);
    ASSERT_NE(KinderShop->previewName, nullptr);
    EXPECT_GT(KinderShop->previewName->width, shortName);
    Tap("UP");
    ASSERT_EQ(KinderShop->cursor, 0);
    ASSERT_NE(KinderShop->previewName, nullptr);
    EXPECT_EQ(KinderShop->previewName->width, shortName);
}

// Three students sit in seats 0-2, all finished; the player brings a child of its own, so the
// graduate of seat 0 walks home. The two behind move down a seat, their creatures with them: at
// the next visit seats 0 and 1 hold them, and no student is left behind in class.
TEST_F(Kindergarten, StudentsBehindAGraduateMoveDownWithTheirCreatures) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    auto* block = reinterpret_cast<ShopBlock*>(r.shopBlock);
    block->classroom.count = 3;
    for (u8 seat = 0; seat < 3; seat++) {
        GardenChildSlot(&r.slots[1 + seat], 1);
        r.slots[1 + seat].kinderChoice = seat;
        block->classroom.lessons[seat] = seat; // lessons 0, 1 and 2
        block->classroom.finished[seat] = 1;
    }
    ASSERT_TRUE(EnterHolding(r));
    GardenRecord* g = GardenRecordCurrent();
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    ASSERT_TRUE(Door(50.0f, 60.0f, 0x2000, KINDER_CLASSROOM));
    ASSERT_EQ(KinderClass->students, 3);
    ASSERT_GE(Until(40, [] { return KinderClass->state == 1 && KinderClass->wait == 0; }), 0);
    Tap("DOWN");
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 3; })); // take home
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 4; }));
    ASSERT_GE(Until(30, [] { return KinderClass->wait == 0; }), 0);
    Tap("DOWN");
    ASSERT_EQ(KinderClass->listCursor, 0);
    ASSERT_TRUE(Press("X", [] { return KinderClass->state == 2; }));
    EXPECT_EQ(g->slots[1].kinderChoice, 255); // the graduate is out of class
    EXPECT_EQ(g->slots[2].kinderChoice, 0);
    EXPECT_EQ(g->slots[3].kinderChoice, 1);
    const ShopBlock* now = ShopBlockCurrent();
    EXPECT_EQ(now->classroom.count, 2);
    EXPECT_EQ(now->classroom.lessons[0], 1);
    EXPECT_EQ(now->classroom.lessons[1], 2);
    ASSERT_TRUE(ClassLeave());
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 0; }), 0);

    ASSERT_TRUE(Door(50.0f, 60.0f, 0x2000, KINDER_CLASSROOM));
    ASSERT_EQ(KinderClass->students, 2);
    for (s32 seat = 0; seat < 2; seat++) {
        ASSERT_NE(KinderClass->seats[seat].pemu, nullptr) << seat;
        EXPECT_EQ(PemuSlotOf(KinderClass->seats[seat].pemu), &g->slots[2 + seat]) << seat;
        EXPECT_EQ(KinderClass->seats[seat].group, 1 + seat) << seat;
    }
}

// The shop with a saved stock whose restock time lies ahead: a price equal to the ring money is
// paid and the egg leaves the stock; too little money, a full carried-items list and a special
// good (no list entry, its progress byte set); nothing held to sell.
TEST_F(Kindergarten, ShopRefusalsAndGoodsThatVanish) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    ShopBlock* b = ShopBlockCurrent();
    *b = {};
    const u8 stock[3][2] = {{1, 2}, {3, 7}, {16, 0}}; // 400, 80 and 10000 rings
    std::memcpy(b->stock, stock, sizeof stock);
    b->stockCount = 3;
    b->restock = RealFrameCount + 25000;
    RingStoreSet(400);
    std::memset(&Progress, 0, sizeof Progress);
    ASSERT_TRUE(Door(78.2f, -10.0f, 0xC000, KINDER_SHOP));
    ASSERT_TRUE(PressUntil("X", 100, [] { return KinderShop->state == 5; }));
    EXPECT_EQ(b->stockCount, 3); // kept: the restock time lies ahead
    // The money counter (188 wide) stands on the 640-wide screen, its right edge at 640.
    ASSERT_NE(RingCounterTask, nullptr);
    EXPECT_EQ(RingCounter.x, 640.0f - 188.0f);
    EXPECT_EQ(RingCounter.y, 68.0f);
    ASSERT_TRUE(Press("X", [] { return KinderShop->state == 7; }));
    const auto buy = [this] {
        KinderMsgShownCount = 0;
        if (!PressUntil("X", 10, [] { return KinderShop->buyState != 0; })) return false;
        if (KinderShop->buyState == 1) Press("X", [] { return KinderShop->buyState != 1; });
        return PressUntil("X", 40, [] { return KinderShop->buyState == 0 || KinderShop->state != 7; });
    };
    ASSERT_TRUE(buy()); // the egg: 400 of 400 rings
    EXPECT_EQ(RingStore, 0u);
    EXPECT_EQ(b->carriedCount, 1);
    EXPECT_EQ(b->carried[0][0], 1);
    ASSERT_EQ(b->stockCount, 2); // an egg is sold once
    EXPECT_EQ(b->stock[0][0], 3);
    ASSERT_TRUE(buy()); // the fruit with no money
    EXPECT_TRUE(KinderMsgWasShown(19));
    EXPECT_EQ(b->carriedCount, 1);
    RingStoreSet(100000);
    b->carriedCount = 5;
    ASSERT_TRUE(buy()); // five goods waiting
    EXPECT_TRUE(KinderMsgWasShown(20));
    EXPECT_EQ(RingStore, 100000u);
    Tap("DOWN");
    ASSERT_EQ(KinderShop->cursor, 1);
    ASSERT_TRUE(buy()); // the special good: no list entry, gone from the stock
    EXPECT_EQ(RingStore, 90000u);
    EXPECT_EQ(Progress.word100[3], 1);
    EXPECT_EQ(b->carriedCount, 5);
    EXPECT_EQ(b->stockCount, 1);
    ASSERT_TRUE(Press("Z", [] { return KinderShop->state == 3 || KinderShop->state == 5; }));
    ASSERT_GE(Until(10, [] { return KinderShop->state == 5; }), 0);
    Tap("DOWN");
    KinderMsgShownCount = 0;
    ASSERT_TRUE(Press("X", [] { return KinderShop->state == 3 || KinderShop->state == 5; })); // sell, nothing held
    EXPECT_TRUE(KinderMsgWasShown(28));
    // A held fruit without a buying-back price is refused (23); one with a price is sold.
    GardenItemRecord* fruit = GardenItemRecordFree(3);
    ASSERT_NE(fruit, nullptr);
    *fruit = {0, 1, 1, 0, {0.0f, 0.0f, 0.0f}};
    GardenCarriedCategory = 3;
    GardenCarriedData = fruit;
    ASSERT_TRUE(PressUntil("X", 40, [] { return KinderShop->state == 5; })); // past message 29
    ASSERT_EQ(KinderShop->menu.cursor, 0);
    Tap("DOWN");
    KinderMsgShownCount = 0;
    Tap("X");
    ASSERT_GE(Until(5, [] { return KinderShop->state == 13; }), 0);
    EXPECT_TRUE(KinderMsgWasShown(23));
    fruit->kind = 5; // sold back for 40
    ASSERT_GE(Until(60, [] { return KinderShop->state == 5; }), 0);
    Tap("DOWN");
    Tap("X");
    ASSERT_GE(Until(5, [] { return KinderShop->state == 11; }), 0);
    EXPECT_EQ(KinderShop->yesNo, 1); // the pair starts on "no"
    Tap("UP");
    ASSERT_TRUE(Press("X", [] { return KinderShop->state == 3 || KinderShop->state == 5; }));
    EXPECT_EQ(RingStore, 90040u);
    EXPECT_TRUE(KinderMsgWasShown(25));
    EXPECT_EQ(fruit->kind, -1); // the record is given up
    EXPECT_EQ(GardenCarriedCategory, -1);
}

// Goods already bought and waiting in the carried-items list count against the garden's room:
// a fruit that would find no record when it is brought in is not sold.
TEST_F(Kindergarten, CarriedGoodsCountAgainstTheGardensRoom) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    ShopBlock* b = ShopBlockCurrent();
    *b = {};
    b->stock[0][0] = 3;
    b->stock[0][1] = 7; // 80 rings, sold again and again
    b->stockCount = 1;
    b->restock = RealFrameCount + 25000;
    b->carried[0][0] = 3; // one fruit bought before, not brought in yet
    b->carried[0][1] = 7;
    b->carriedCount = 1;
    for (s32 i = 0; i < 39; i++) { // the garden holds 39 of its 40 fruit
        GardenItemRecord* f = GardenItemRecordFree(3);
        ASSERT_NE(f, nullptr) << i;
        f->kind = 5;
    }
    EXPECT_EQ(GardenItemCount(3), 40);
    RingStoreSet(1000);
    ASSERT_TRUE(Door(78.2f, -10.0f, 0xC000, KINDER_SHOP));
    ASSERT_TRUE(PressUntil("X", 100, [] { return KinderShop->state == 5; }));
    ASSERT_TRUE(Press("X", [] { return KinderShop->state == 7; }));
    KinderMsgShownCount = 0;
    ASSERT_TRUE(PressUntil("X", 10, [] { return KinderShop->buyState != 0; }));
    ASSERT_EQ(KinderShop->buyState, 1);
    ASSERT_TRUE(Press("X", [] { return KinderShop->buyState != 1; }));
    EXPECT_TRUE(KinderMsgWasShown(21));
    EXPECT_EQ(b->carriedCount, 1);
    EXPECT_EQ(RingStore, 1000u);
}

// The port's direct start into the kindergarten (its gate still closed in the record) brings
// the garden's first creature in player 1's hands, as the rooms need one.
TEST_F(Kindergarten, ADirectStartBringsTheGardensFirstCreature) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[3], 1);
    for (const auto& f : KinderMessageFiles({"TOMO"}))
        res.Put(f.first, f.second);
    GardenSaveFileWrite(res, r);
    stage.stage = 90;
    Start();
    GardenDirectArea = GARDEN_AREA_KINDER;
    GardenPlayStart(0);
    GameModeState = NextGameModeState;
    ASSERT_GE(Until(200, [] { return GardenArea == 6 && KinderMaster && KinderMaster->data1->action == 4; }), 0);
    EXPECT_EQ(GardenDirectArea, 0);
    ASSERT_NE(KinderHeldPemu, nullptr);
    EXPECT_EQ(PemuSlotOf(KinderHeldPemu), &GardenRecordCurrent()->slots[3]);
    EXPECT_EQ(PlayerWorkTbl[0]->held, KinderHeldPemu);
}

// The hall walks player 1 in along -z (the door opens below z 50) to the corridor, and out again
// from the corridor's hall door along +z to the lobby; the placeholder canvas lives as long as
// the kindergarten.
TEST_F(Kindergarten, TheHallWalksInAndOut) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    EXPECT_NE(KinderDummyCanvas, nullptr); // the placeholder canvas is kept while the kindergarten runs
    EXPECT_LT(PlayerData1Tbl[0]->pos.z, 200.0f); // on the way in from z 200
    EXPECT_GT(PlayerData1Tbl[0]->pos.z, 50.0f);
    const int in = Until(400, [] { return KinderRoom == 1; });
    ASSERT_GE(in, 0) << PlayerData1Tbl[0]->pos.z;
    EXPECT_GT(in, 150); // about 210 units at one a frame, then the fade
    EXPECT_EQ(KinderRoomValue, 0);
    ASSERT_GE(Until(40, [] { return KinderFadeLevel == 0; }), 0);
    ASSERT_TRUE(Door(0.0f, -10.0f, 0xC000, KINDER_HALL));
    EXPECT_EQ(KinderRoomValue, 1);
    EXPECT_EQ(PlayerWorkTbl[0]->held, KinderHeldPemu);
    ASSERT_GE(Until(400, [] { return GardenArea == 7 && StageLoopState == 16; }), 0) << PlayerData1Tbl[0]->pos.z;
    EXPECT_EQ(KinderMaster, nullptr);
    EXPECT_EQ(KinderDummyCanvas, nullptr);
}

// The kindergarten ended while the brought child stands in the classroom (the garden moves to
// the lobby): the kindergarten's held creature is forgotten with it, not named after its task is
// released.
TEST_F(Kindergarten, EndedInTheClassroomItForgetsTheBroughtChild) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    ASSERT_TRUE(EnterHolding(r));
    Tap("X");
    ASSERT_GE(Until(40, [] { return KinderRoom == 1; }), 0);
    Frame();
    ASSERT_TRUE(Door(50.0f, 60.0f, 0x2000, KINDER_CLASSROOM));
    ASSERT_NE(KinderClass, nullptr);
    ASSERT_NE(KinderClass->brought, nullptr);
    GardenAreaChangeRequest(GARDEN_AREA_LOBBY);
    ASSERT_GE(Until(400, [] { return GardenArea == 7 && StageLoopState == 16; }), 0);
    EXPECT_EQ(KinderMaster, nullptr);
    EXPECT_EQ(KinderClass, nullptr);
    EXPECT_EQ(KinderHeldPemu, nullptr);
}
} // namespace
