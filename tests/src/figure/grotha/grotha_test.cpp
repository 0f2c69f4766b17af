// The treasure-hunter module: the stage start makes the hunter for character 4 and the heroine
// for character 5 with their records, motion tables and shapes; the variants made by the
// two-player flags, costumes, demo and stage; no player after a failed allocation; the motion
// tables; the attack sphere sizes by variant; and, in the real frame loop on a stage with a wall,
// the glide from a double jump into the wall, the climb up it and over its top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/screen_fade.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "src/player_file.h"
#include "src/score.h"
#include "src/stage_session.h"
#include "tests/support/carry_object.h"
#include "tests/support/land_builder.h"
#include "tests/support/memory_probe.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/stage_session_fixture.h"

namespace {

// Mission 2 keeps the hunt off: a hunt on a stage without pieces would end the stage at once.
constexpr s32 kMission = 2;

class Grotha : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("GROTHMTN.PRS", PlayerMotionFileForTable(GrothaMotionTable, GROTHA_MOTION_COUNT));
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        DemoKind = 0;
        std::memset(PlayerAltCharacter, 0, sizeof(PlayerAltCharacter));
        std::memset(PlayerAltCostume, 0, sizeof(PlayerAltCostume));
        StageSessionTest::TearDown();
    }
    // Releases player 0 and makes it again with create().
    void Remake(void (*create)(s32)) {
        TaskRelease(PlayerTaskTbl[0]);
        ASSERT_EQ(PlayerTaskTbl[0], nullptr);
        create(0);
    }
};

TEST_F(Grotha, StageStartMakesTheHunterAndTheHeroine) {
    struct Case {
        s32 character;
        s8 charId;
        const PlayerMotionEntry* table;
    };
    for (const Case& c : {Case{4, GROTHA_ID, GrothaMotionTable}, Case{5, VIREEN_ID, VireenMotionTable}}) {
        SCOPED_TRACE(c.character);
        ASSERT_TRUE(StartAndPlay(12, c.character, kMission));
        Task* t = PlayerTaskTbl[0];
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "GrothaTheTessik");
        EXPECT_EQ(t->exec, GrothaExec);
        EXPECT_EQ(t->dest, GrothaDestroy);
        GrothaWork* gw = GrothaWorkOf(0);
        ASSERT_NE(gw, nullptr);
        EXPECT_EQ(gw->head.charId, c.charId);
        EXPECT_EQ(gw->head.baseChar, c.character);
        EXPECT_EQ(gw->head.motion.entries, c.table);
        EXPECT_EQ(gw->faceState, c.charId == VIREEN_ID ? 3 : 0);
        EXPECT_EQ(gw->faceMotion, c.charId == VIREEN_ID ? 207 : 0);
        ASSERT_NE(t->data1->colli, nullptr);
        ASSERT_EQ(t->data1->colli->shapeCount, 5);
        const ColliShape* s = t->data1->colli->shapes;
        EXPECT_EQ(s[0].form, COLLI_FORM_BODY);
        EXPECT_FLOAT_EQ(s[0].a, gw->head.phys.radius);
        // Standing, every attack sphere is off and the body sits at the body centre.
        TaskData1* d = PlayerData1Tbl[0];
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0; }), 0);
        Frame();
        EXPECT_EQ(d->action, 0);
        for (int i = 1; i < 5; i++)
            EXPECT_TRUE(s[i].attr & COLLI_ATTR_DISABLED) << i;
        EXPECT_FLOAT_EQ(s[0].centre.y, d->pos.y + gw->head.phys.centerHeight);
        StageSessionTest::TearDown();
        StageSessionTest::SetUp();
    }
}

TEST_F(Grotha, VariantsByTwoPlayerFlagsCostumesDemoAndStage) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    const s16 stage = StageNumber;
    struct Case {
        u8 twoPlayer, alt, costume, demo;
        s16 stage;
        void (*create)(s32);
        s8 charId, costumeOut;
        u32 upgrades;
        const PlayerMotionEntry* table;
    };
    const Case cases[] = {
        {1, 1, 2, 0, 12, CreateGrotha, ORESSA_ID, 0, 0x400, OressaMotionTable}, // no costume for Oressa
        {1, 1, 0, 0, 12, CreateVireen, VENDRA0_ID, 0, 0x2000000, Vendra0MotionTable},
        {1, 0, 3, 0, 12, CreateGrotha, GROTHA_ID, 3, 0x400, GrothaMotionTable},
        {1, 0, 7, 0, 12, CreateVireen, VIREEN_ID, 3, 0x2000000, VireenMotionTable}, // above 2: X
        {1, 0, 1, 0, 44, CreateGrotha, GROTHA_ID, 1, 0x400 | 0x1000, GrothaMotionTable},
        {1, 0, 2, 0, 44, CreateVireen, VIREEN_ID, 2, 0x2000000 | 0x8000000, VireenMotionTable},
        {0, 1, 1, 1, 12, CreateGrotha, GROTHA_ID, 0, 0x400, GrothaMotionTable}, // flags only in 2P play
        {0, 0, 0, 1, 12, CreateVireen, VIREEN_ID, 0, 0x2000000, VireenMotionTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "char " << (int)c.charId << " costume " << (int)c.costume << " stage " << c.stage);
        TwoPlayerMode = c.twoPlayer;
        PlayerAltCharacter[0] = c.alt;
        PlayerAltCostume[0] = c.costume;
        DemoKind = c.demo;
        StageNumber = c.stage;
        Remake(c.create);
        StageNumber = stage;
        GrothaWork* gw = GrothaWorkOf(0);
        ASSERT_NE(gw, nullptr);
        EXPECT_STREQ(PlayerTaskTbl[0]->name, "GrothaTheTessik");
        EXPECT_EQ(PlayerTaskTbl[0]->exec, GrothaExec);
        EXPECT_EQ(gw->head.charId, c.charId);
        EXPECT_EQ(gw->head.costume, c.costumeOut);
        EXPECT_EQ(gw->head.upgrades, c.upgrades);
        EXPECT_EQ(gw->head.motion.entries, c.table);
        EXPECT_EQ(PlayerData1Tbl[0]->colli->shapeCount, 5);
        EXPECT_EQ(gw->faceMotion, c.charId == VIREEN_ID ? (c.costumeOut == 1 ? 209 : 207) : 0);
        EXPECT_EQ(gw->digOutPos.x, 0.0f);
    }
}

TEST_F(Grotha, PunchSphereBySize) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TwoPlayerMode = 1;
    struct Case {
        u8 alt;
        void (*create)(s32);
        f32 radius;
    };
    for (const Case& c :
         {Case{0, CreateGrotha, 8.0f}, Case{1, CreateGrotha, 5.2f}, Case{1, CreateVireen, 12.8f}}) {
        SCOPED_TRACE(c.radius);
        PlayerAltCharacter[0] = c.alt;
        Remake(c.create);
        GrothaWork* gw = GrothaWorkOf(0);
        TaskData1* d = PlayerData1Tbl[0];
        gw->head.motion.request = 109;
        GrothaAttackShapes(gw, d);
        const ColliShape* s = d->colli->shapes;
        EXPECT_FALSE(s[1].attr & COLLI_ATTR_DISABLED);
        EXPECT_NEAR(s[1].a, c.radius, 1e-5f);
        EXPECT_TRUE(s[4].attr & COLLI_ATTR_DISABLED);
        // Any other request turns the spheres off again.
        gw->head.motion.request = 15;
        GrothaAttackShapes(gw, d);
        EXPECT_TRUE(s[1].attr & COLLI_ATTR_DISABLED);
    }
}

TEST_F(Grotha, FailedAllocationLeavesNoPlayer) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    for (int ok : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(ok);
        TaskRelease(PlayerTaskTbl[0]);
        {
            MemoryProbe probe;
            probe.failAfter(ok); // the task, its three records, then the work record
            CreateGrotha(0);
            EXPECT_EQ(PlayerTaskTbl[0], nullptr);
            EXPECT_EQ(PlayerWorkTbl[0], nullptr);
        }
        CreateGrotha(0);
        ASSERT_NE(PlayerTaskTbl[0], nullptr);
    }
}

TEST(GrothaMotionTables, EntriesOfTheFourVariants) {
    struct Case {
        const PlayerMotionEntry* table;
        int entry;
        PlayerMotionEntry want;
    };
    const Case cases[] = {
        {GrothaMotionTable, 0, {128, 142, 3, 0, 0, 0.0625f, 0.1f}},
        {GrothaMotionTable, 105, {105, 142, 3, 105, 0, 0.25f, 0.5f}},
        {GrothaMotionTable, 141, {141, 171, 3, 141, 0, 0.03125f, 0.1f}},
        {GrothaMotionTable, 196, {123, 142, 4, 124, 0, 0.25f, 0.5f}},
        {GrothaMotionTable, 207, {207, 190, 3, 207, 0, 0.25f, 0.5f}},
        {GrothaMotionTable, 216, {216, 171, 3, 216, 0, 0.25f, 0.2f}},
        {VireenMotionTable, 0, {168, 171, 3, 0, 0, 0.0625f, 0.1f}},
        {VireenMotionTable, 17, {173, 171, 4, 0, 0, 1.0f, 0.2f}},
        {VireenMotionTable, 134, {134, 171, 6, 134, 0, 0.0625f, 0.5f}},
        {VireenMotionTable, 208, {208, 190, 3, 208, 0, 0.25f, 0.5f}},
        {OressaMotionTable, 54, {221, 483, 6, 54, 0, 1.0f, 1.0f}},
        {OressaMotionTable, 125, {125, 483, 4, 0, 0, 0.25f, 0.1f}},
        {OressaMotionTable, 150, {150, 171, 11, 6, 0, 0.25f, 0.3f}},
        {OressaMotionTable, 259, {259, 483, 4, 0, 0, 0.25f, 0.1f}},
        {Vendra0MotionTable, 0, {260, 507, 3, 0, 0, 0.0625f, 0.1f}},
        {Vendra0MotionTable, 164, {164, 507, 4, 0, 0, 0.25f, 0.4f}},
        {Vendra0MotionTable, 176, {271, 507, 6, 176, 0, 1.0f, 1.0f}},
        {Vendra0MotionTable, 271, {271, 507, 4, 0, 0, 0.25f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const PlayerMotionEntry& e = c.table[c.entry];
        EXPECT_EQ(e.motion, c.want.motion);
        EXPECT_EQ(e.model, c.want.model);
        EXPECT_EQ(e.mode, c.want.mode);
        EXPECT_EQ(e.next, c.want.next);
        EXPECT_EQ(e.pad, 0);
        EXPECT_FLOAT_EQ(e.blendSpeed, c.want.blendSpeed);
        EXPECT_FLOAT_EQ(e.speed, c.want.speed);
    }
    EXPECT_EQ(GrothaMotionCount(GROTHA_ID), 217);
    EXPECT_EQ(GrothaMotionCount(VIREEN_ID), 217);
    EXPECT_EQ(GrothaMotionCount(ORESSA_ID), 260);
    EXPECT_EQ(GrothaMotionCount(VENDRA0_ID), 272);
    EXPECT_EQ(GrothaMotionCount(0), 0);
}

// The frame counter of a special move's record.
int MoveFrames(Task* t) {
    u16 f = 0;
    std::memcpy(&f, reinterpret_cast<u8*>(t->work16) + 2, sizeof(f));
    return f;
}

void PlayerSetStandFor(s32 p) {
    PlayerSetStand(PlayerData1Tbl[p], PlayerWorkTbl[p]);
}

s32 YawZero(s32) {
    return 0;
}

// A floor at y 0, an upright wall 60 high across x = 60 facing the origin, and a flat top behind it.
class GrothaWallScenario : public Grotha {
  protected:
    void Prepare() override {
        Grotha::Prepare();
        floorM.Quad({-400, 0, -400}, {-400, 0, 400}, {60, 0, -400}, {60, 0, 400});
        floorO = MakeObject(floorM.Finish({-170, 0, 0}, 600.0f), {0, 0, 0});
        wallM.Quad({60, 0, 400}, {60, 60, 400}, {60, 0, -400}, {60, 60, -400});
        wallO = MakeObject(wallM.Finish({60, 30, 0}, 450.0f), {0, 0, 0});
        topM.Quad({60, 60, -400}, {60, 60, 400}, {300, 60, -400}, {300, 60, 400});
        topO = MakeObject(topM.Finish({180, 60, 0}, 500.0f), {0, 0, 0});
        entries = {MakeEntry(&floorO, {-170, 0, 0}, 600.0f, 1), MakeEntry(&wallO, {60, 30, 0}, 450.0f, 1),
                   MakeEntry(&topO, {180, 60, 0}, 500.0f, 1)};
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    void SetUp() override {
        Grotha::SetUp();
        savedYaw = PadCameraYaw;
        PadCameraYaw = YawZero;
    }
    void TearDown() override {
        PadCameraYaw = savedYaw;
        Grotha::TearDown();
    }
    // The stick toward +x (x) and up (y).
    void Stick(int x, int y) {
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, x);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, y);
    }
    void Jump(bool down) { pads.input.SetPadButton(0, plat::PAD_SLOT_A, down); }

    TestColliModel floorM, wallM, topM;
    KZS_OBJECT floorO{}, wallO{}, topO{};
    std::vector<LandEntry> entries;
    LandTable table{};
    s32 (*savedYaw)(s32) = nullptr;
};

TEST_F(GrothaWallScenario, GlidesIntoTheWallClimbsItAndStandsOnTop) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_NE(gw, nullptr);
    PlayerWork* pw = &gw->head;
    const PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
    d->pos = {0.0f, 0.0f, 0.0f};
    d->ang[1] = 0;
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Jump(true);
    Frame();
    Jump(false);
    EXPECT_EQ(d->action, 6);
    for (int i = 0; i < 9; i++)
        Frame();
    // The second press, held, with the stick forward: the glide starts in that frame.
    Jump(true);
    Stick(32767, 0);
    Frame();
    EXPECT_EQ(d->action, GRACT_GLIDE);
    EXPECT_EQ(pw->motion.request, 105);
    f32 lowest = 0.0f, fastest = 0.0f;
    const int glided = Until(200, [&] {
        if (d->action == GRACT_GLIDE) {
            lowest = std::fmin(lowest, mv->velocity.y);
            fastest = std::fmax(fastest, pw->spd.x);
        }
        return d->action != GRACT_GLIDE;
    });
    ASSERT_GE(glided, 20);
    EXPECT_GE(lowest, -0.8f);
    EXPECT_LE(fastest, 3.5f);
    // It meets the wall above the floor and latches on, facing up the wall.
    ASSERT_EQ(d->action, GRACT_CLIMB);
    EXPECT_NEAR(d->pos.x, 60.0f, 0.5f);
    EXPECT_GT(d->pos.y, 1.0f);
    EXPECT_NEAR(pw->up.x, -1.0f, 1e-4f);
    Stick(0, 0);
    Jump(false);
    ASSERT_GE(Until(60, [&] { return pw->motion.cur == 103; }), 0); // motion 106 has ended
    const f32 y0 = d->pos.y;
    EXPECT_NEAR(d->pos.x, 60.0f, 0.5f);
    // Full stick up climbs 0.8 a frame.
    Stick(0, 32767);
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_NEAR(d->pos.y, y0 + 4.0f, 1e-3f);
    EXPECT_EQ(d->action, GRACT_CLIMB);
    // Centred, it stays where it is.
    Stick(0, 0);
    const f32 y1 = d->pos.y;
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(d->action, GRACT_CLIMB);
    EXPECT_NEAR(d->pos.y, y1, 1e-4f);
    // Up again: over the top (action 70), then standing on top of the wall.
    Stick(0, 32767);
    ASSERT_GE(Until(80, [&] { return d->action == GRACT_CLIMB_OVER; }), 0);
    Stick(0, 0);
    ASSERT_GE(Until(120, [&] { return (d->action == 0 || d->action == 1) && (d->status & PLST_GROUND); }), 0);
    EXPECT_NEAR(d->pos.y, 60.0f, 0.01f);
    EXPECT_GT(d->pos.x, 60.0f);
}

// Two treasure hunters standing on the stage: player 0 made by the stage start, player 1 made
// here, both grounded.
class GrothaPair : public Grotha {
  protected:
    void Both() {
        ASSERT_TRUE(StartAndPlay(12, 4, kMission));
        CreateGrotha(1);
        ASSERT_NE(PlayerData1Tbl[1], nullptr);
        PlayerData1Tbl[1]->pos.x += 30.0f;
        ASSERT_GE(Until(60,
                        [] {
                            return (PlayerData1Tbl[0]->status & PLST_GROUND) &&
                                   (PlayerData1Tbl[1]->status & PLST_GROUND) &&
                                   PlayerData1Tbl[1]->action == 0;
                        }),
                  0);
    }
};

TEST_F(GrothaPair, EarthquakeDownsAGroundedVictimWhenItEnds) {
    Both();
    struct Case {
        s32 frameCount; // GameFrameCount when the quake starts
        bool downed;
    };
    for (const Case& c : {Case{-10, false}, Case{100, true}}) {
        SCOPED_TRACE(c.frameCount);
        GameFrameCount = c.frameCount;
        PlayerWorkTbl[1]->noCtrl = 0;
        SpecialAttackLevel[0][0] = 1;
        EarthquakeMoveStart(PlayerData1Tbl[0], nullptr, GrothaWorkOf(0));
        EXPECT_EQ(SpecialAttackLevel[0][0], 0);
        EXPECT_EQ(PlayerData1Tbl[0]->action, GRACT_DIG_FAIL); // the user poses on the ground
        EXPECT_EQ(PlayerWorkTbl[0]->motion.request, 138);
        ASSERT_NE(TaskFindByName("Grotha2PEarthquakeMan"), nullptr);
        for (int i = 0; i < 59; i++)
            Frame();
        EXPECT_EQ(PlayerData1Tbl[1]->action, 0);
        Frame();
        EXPECT_EQ(TaskFindByName("Grotha2PEarthquakeMan"), nullptr);
        Frame(); // the retired task is released: the quake strikes
        Frame(); // the request is taken up in the victim's next exec
        EXPECT_EQ(PlayerData1Tbl[1]->action, c.downed ? 16 : 0);
        EXPECT_EQ(PlayerWorkTbl[1]->noCtrl > 100, c.downed);
        ASSERT_GE(Until(200, [] { return PlayerData1Tbl[1]->action == 0 && PlayerData1Tbl[0]->action <= 1; }),
                  0);
    }
}

TEST_F(GrothaPair, EarthFlameConfusesAtFrame25UnlessDigging) {
    Both();
    TwoPlayerMode = 1;
    for (bool digging : {true, false}) {
        SCOPED_TRACE(digging);
        GameFrameCount = 100;
        PlayerWorkTbl[1]->timer2 = 0;
        EarthFlameMoveStart(PlayerData1Tbl[0], GrothaWorkOf(0));
        Task* t = TaskFindByName("Grotha2PEarthflameMan");
        ASSERT_NE(t, nullptr);
        ASSERT_GE(Until(400, [&] { return MoveFrames(t) == 24; }), 0);
        EXPECT_EQ(PlayerWorkTbl[1]->timer2, 0);
        if (digging) GrothaDigGroundStart(PlayerData1Tbl[1], PlayerWork64Tbl[1], GrothaWorkOf(1));
        Frame();
        EXPECT_EQ(PlayerWorkTbl[1]->timer2 > 590, !digging);
        TaskRelease(t);
        EXPECT_EQ(PlayerWorkTbl[1]->timer2, 0); // the confusion ends with the move
        PlayerSetStandFor(1);
    }
}

TEST_F(GrothaPair, PowerFlashSwitchesTheVictimsPadOffAndWithholdsLevel3) {
    Both();
    TwoPlayerMode = 1;
    PlayerPadOn[1] = 1;
    SpecialAttackLevel[0][2] = 1;
    PowerFlashMoveStart(PlayerData1Tbl[0], GrothaWorkOf(0));
    EXPECT_EQ(SpecialAttackLevel[0][2], 0);
    Task* t = TaskFindByName("Grotha2PPowerFlashMan");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(PowerFlashTask[0], t);
    u16 duration = 0;
    std::memcpy(&duration, reinterpret_cast<u8*>(t->work16) + 4, 2);
    EXPECT_EQ(duration, 600);
    // The move counts once the user's pose has ended; the pad goes off in its 21st frame.
    ASSERT_GE(Until(400, [&] { return MoveFrames(t) == 20; }), 0);
    EXPECT_EQ(PlayerPadOn[1], 1);
    Frame();
    EXPECT_EQ(PlayerPadOn[1], 0);
    // While it runs no level-3 offer is made.
    SpecialAttackLevel[0][2] = 1;
    PlayerWork* pw = PlayerWorkTbl[0];
    pw->offerCount = 0;
    PlayerData1Tbl[0]->action = 0;
    EXPECT_EQ(GrothaSpecialMoveOffer(GrothaWorkOf(0), PlayerData1Tbl[0]), 1);
    EXPECT_EQ(pw->offerCount, 0);
    TaskRelease(t);
    EXPECT_EQ(PowerFlashTask[0], nullptr);
    EXPECT_EQ(PlayerPadOn[1], 1);
    SpecialAttackLevel[0][2] = 0;
}

TEST_F(GrothaPair, PowerFlashVeilsTheVictimsScreenWithTheSecondsLeft) {
    Both();
    TwoPlayerMode = 1;
    HudShown = 0; // a frame that draws a number draws the veil's
    auto veiled = [&] {
        DigitsDrawLast = {};
        Frame();
        return DigitsDrawLast.colour == 0xFF8080FFu && DigitsDrawLast.y == 224.0f;
    };
    // Player 2 flashes player 1, whose screen is drawn: veiled from the move's frame 20 on.
    PowerFlashMoveStart(PlayerData1Tbl[1], GrothaWorkOf(1));
    Task* t = TaskFindByName("Grotha2PPowerFlashMan");
    ASSERT_NE(t, nullptr);
    ASSERT_GE(Until(400, [&] { return MoveFrames(t) == 19; }), 0);
    EXPECT_FALSE(veiled());
    struct Case {
        u16 frames;
        u32 seconds;
        f32 x;
    };
    for (const Case c : {Case{20, 10, 128.0f}, Case{590, 1, 96.0f}}) {
        SCOPED_TRACE(c.frames);
        reinterpret_cast<u16*>(t->work16)[1] = c.frames;
        ASSERT_TRUE(veiled());
        EXPECT_EQ(DigitsDrawLast.value, c.seconds);
        EXPECT_FLOAT_EQ(DigitsDrawLast.x, c.x);
        EXPECT_FLOAT_EQ(DigitsDrawLast.scale, 2.0f);
    }
    TaskRelease(t);
    HudShown = 1;
}

// The sunglasses move: the glasses start to come down in the task's 32nd frame, 0x400 a frame, and
// the wearer's mask bit is set in its 39th; a jump ends the move and raises them again.
TEST_F(Grotha, SunglassesComeDownAndSetTheMask) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    gw->shadesAngle = 0;
    GrothaSunglassesStart(d, gw);
    EXPECT_EQ(d->action, 53);
    EXPECT_EQ(gw->head.motion.request, 135);
    Task* t = TaskFindByName("GrothaSunglassesMan");
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 31; i++)
        Frame();
    EXPECT_EQ(gw->shadesAngle, 0);
    Frame();
    EXPECT_EQ(gw->shadesAngle, 0x400);
    for (int i = 0; i < 6; i++)
        Frame();
    EXPECT_EQ(gw->shadesAngle, 0x1C00);
    EXPECT_EQ(SunglassesMask & 1, 0);
    Frame();
    EXPECT_EQ(gw->shadesAngle, 0x2000);
    EXPECT_EQ(SunglassesMask & 1, 1);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(TaskFindByName("GrothaSunglassesMan"), nullptr);
    EXPECT_EQ(SunglassesMask & 1, 0);
    EXPECT_EQ(gw->shadesAngle, 0);
}

TEST_F(Grotha, DigRewardByRowAndDistance) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    struct Case {
        u8 twoPlayer, mission;
        s32 draw;  // the random draw (r = draw / 32768)
        bool near; // within 10 of the last dig place
        s32 rings; // rings gained
        s32 lives; // lives gained
    };
    const Case cases[] = {
        {0, 0, 8192, false, 20, 0},  // r 0.25: reward 3
        {0, 0, 6000, false, 5, 0},   // r 0.18: reward 4
        {0, 0, 10000, false, 10, 0}, // r 0.31: reward 2
        {0, 0, 0, false, 0, 1},      // reward 9: an extra life
        {1, 0, 0, false, 0, 0},      // two-player play: weight 0, no extra life
        {0, 1, 8192, false, 0, 0},   // mission 1: no ring rewards (r 0.25 gives reward 1)
        {0, 0, 8192, true, 0, 0},    // near the last dig: reward 0
    };
    const u8 mission = Mission;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twoPlayer << " " << (int)c.mission << " " << c.draw);
        TwoPlayerMode = c.twoPlayer;
        Mission = c.mission;
        gw->digOutPos =
            c.near ? KZS_VECTOR{d->pos.x + 5.0f, d->pos.y, d->pos.z} : KZS_VECTOR{d->pos.x + 50.0f, 0, 0};
        Rings[0] = 0;
        Lives[0] = 3;
        {
            ScriptedRandom random({c.draw});
            GrothaDigReward(d, gw);
            EXPECT_EQ(random.used(), c.near ? 0 : 1);
        }
        EXPECT_EQ(Rings[0], c.rings);
        EXPECT_EQ(Lives[0], 3 + c.lives);
    }
    Mission = mission;
    TwoPlayerMode = 0;
}

TEST_F(Grotha, DigSinksAfterSixFramesAndComesOutWithAReward) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    GrothaDigGroundStart(d, PlayerWork64Tbl[0], gw);
    EXPECT_EQ(d->action, GRACT_DIG);
    EXPECT_EQ(gw->head.motion.request, 90);
    // The first frame still plays the stand and sinks once; then motion 90 (8 steps of blend-in,
    // then 0.5 a frame) leaves the depth alone up to its frame 6; then the body sinks 0.4 a frame.
    Frame();
    EXPECT_NEAR(gw->digDepth, -0.4f, 1e-5f);
    int still = 0;
    while (gw->digDepth > -0.5f && still < 40) {
        Frame();
        still++;
    }
    EXPECT_GE(still, 19);
    EXPECT_LE(still, 21);
    const f32 depth = gw->digDepth;
    EXPECT_NEAR(depth, -0.8f, 1e-5f);
    Frame();
    EXPECT_NEAR(gw->digDepth, depth - 0.4f, 1e-5f);
    ASSERT_GE(Until(60, [&] { return d->action == GRACT_DUG_OUT; }), 40);
    EXPECT_LT(gw->digDepth, -19.0f);
    ASSERT_GE(Until(30, [&] { return d->action == PLACT_FREE_AIR; }), 0);
    EXPECT_EQ(gw->head.motion.request, 92);
    EXPECT_EQ(gw->digOutPos.x, d->pos.x);
}

TEST_F(Grotha, PunchComboEndsInTheUppercut) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    PlayerWork* pw = &gw->head;
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Frame();
    // Standing slowly, the window offers the punch.
    bool offered = false;
    for (int i = 0; i < 8; i++)
        offered = offered || pw->offer[i] == 71;
    EXPECT_TRUE(offered);
    auto press = [&] {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    };
    press();
    EXPECT_EQ(d->action, GRACT_PUNCH1);
    EXPECT_EQ(pw->motion.request, 109);
    Frame();
    press(); // the next blow is asked for during the first
    ASSERT_GE(Until(40, [&] { return d->action == GRACT_PUNCH2; }), 0);
    press();
    ASSERT_GE(Until(40, [&] { return d->action == GRACT_PUNCH3; }), 0);
    EXPECT_GT(pw->spd.y, 1.5f); // 2.4 less a frame of gravity and drag
    ASSERT_GE(Until(60, [&] { return d->action != GRACT_PUNCH3; }), 0);
    EXPECT_TRUE(d->action == PLACT_FALL || d->action == PLACT_RUN);
}

TEST_F(Grotha, RailHangFollowsTheRailAndLetsGoOnJump) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    PathPoint2 points[2] = {{{0.0f, 1.0f, 0.0f}, 100.0f, {0.0f, 30.0f, 0.0f}},
                            {{0.0f, 1.0f, 0.0f}, 0.0f, {100.0f, 30.0f, 0.0f}}};
    PathData rail = {2, 2, 100.0f, points, nullptr};
    pw->path = &rail;
    pw->pathDist = 10.0f;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    d->status |= PLST_PATH;
    d->action = 37;
    Frame();
    // Hanging still: on the rail point, the body a height below it.
    EXPECT_EQ(d->action, 37);
    EXPECT_NEAR(d->pos.x, 10.0f, 1e-3f);
    EXPECT_NEAR(d->pos.y, 30.0f - pw->phys.height, 1e-3f);
    // Shimmying with the stick along the rail moves the hanging point.
    d->action = 36;
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(d->action, 36);
    EXPECT_NEAR(std::fabs(pw->pathDist - 10.0f), 3.75f, 1e-3f);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    // A jump lets go of the rail.
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(d->status & PLST_PATH, 0);
    EXPECT_TRUE(d->action == PLACT_FREE_AIR || d->action == PLACT_FALL);
    pw->path = nullptr;
}

// A liftable object touched in front goes into the hands: a kind-10 object by the lift of action
// 19 from motion frame 2, a kind-14 one by the seated pick-up of action 49 in motion 79, which
// makes it kind 10. Then, in the frame loop, action 44 tosses it forward.
TEST_F(Grotha, PicksUpObjectsAndTossesThem) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    PlayerWork* pw = &gw->head;
    TaskWork64* w = PlayerTaskTbl[0]->work64;
    struct Case {
        u8 kind, action;
        s16 motion;
        f32 frame;
        bool grips;
        u16 objBits;
    };
    const Case cases[] = {
        {10, 19, 31, 1.9f, false, 0}, {10, 19, 31, 2.0f, true, 0x8000}, {14, 49, 79, 0.0f, true, 0x8200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.kind << " " << c.frame);
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        d->ang[1] = 0;
        Task* obj = CarryObjectCreate(c.kind, {d->pos.x + 5.0f, d->pos.y, d->pos.z});
        ASSERT_NE(obj, nullptr);
        pw->contact = obj;
        d->colli->flags |= COLLI_HIT | COLLI_SIDE;
        d->action = c.action;
        pw->motion.cur = c.motion;
        pw->motion.frame = c.frame;
        if (c.action == 19)
            GrothaOrbitIdle(d, w, gw);
        else
            GrothaOrbitPickUp(d, w, gw);
        EXPECT_EQ(d->action, c.grips ? 21 : c.action);
        EXPECT_EQ(pw->held, c.grips ? obj : nullptr);
        if (!c.grips) {
            pw->contact = nullptr;
            PlayerSetStand(d, pw);
            TaskRelease(obj);
            continue;
        }
        EXPECT_EQ(obj->data1->status & c.objBits, c.objBits);
        EXPECT_EQ(obj->data1->kind, 10);
        Frame();
        ASSERT_EQ(pw->held, obj); // it stays in the hands
        // Action 44 tosses it forward with (2, 0.8, 0) of the player's frame from motion frame 7.
        d->action = 44; // as the action window starts it: the motion already taken up
        pw->motion.request = pw->motion.cur = 73;
        pw->motion.frame = 0.0f;
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_HOLDING) == 0; }), 7);
        EXPECT_EQ(pw->held, nullptr);
        const KZS_VECTOR& v = PlayerMove(obj->work64)->velocity;
        EXPECT_NEAR(v.y, 0.8f, 1e-4f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 2.0f, 1e-4f);
        EXPECT_FALSE(obj->data1->status & 0x8000);
        TaskRelease(obj);
        pw->contact = nullptr;
        Frame();
    }
}

// On the stages with two gravities the second player runs its frame in the second set; the
// world's set is in place after every frame.
class GrothaGravity : public Grotha {
  protected:
    void Prepare() override {
        Grotha::Prepare();
        stage.stage = 44;
    }
    void TearDown() override {
        GravityDir2 = {0.0f, -1.0f, 0.0f};
        Grotha::TearDown();
    }
};

TEST_F(GrothaGravity, SecondPlayerFallsByTheSecondSet) {
    ASSERT_TRUE(StartAndPlay(44, 4, kMission));
    CreateGrotha(1);
    TaskData1* one = PlayerData1Tbl[0];
    TaskData1* two = PlayerData1Tbl[1];
    ASSERT_NE(two, nullptr);
    GravityDir2 = {0.0f, 1.0f, 0.0f}; // the second player falls upward
    for (TaskData1* d : {one, two}) {
        d->pos = {d == one ? 0.0f : 100.0f, 100.0f, 0.0f};
        d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
        d->action = 10;
    }
    for (int i = 0; i < 10; i++) {
        Frame();
        EXPECT_FLOAT_EQ(GravityDir.y, -1.0f);
    }
    EXPECT_LT(one->pos.y, 100.0f);
    EXPECT_GT(two->pos.y, 100.0f);
}

// The hunter's worn items drawn by his display at the node matrices the body leaves: each item is a
// probe model whose one vertex lands in the work buffer at its own index, at the point where it
// was drawn.
class GrothaItems : public Grotha {
  protected:
    void TearDown() override {
        std::memcpy(PlayerModelTbl, saved_, sizeof(saved_));
        Grotha::TearDown();
    }
    void FakeModels() {
        std::memcpy(saved_, PlayerModelTbl, sizeof(saved_));
        for (auto& n : nodes_)
            n = {}, n.scale[0] = n.scale[1] = n.scale[2] = 1.0f;
        // The body: a root with four marked children.
        const s16 marks[4] = {152, 153, 160, 167};
        const f32 at[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, 3, 0}};
        for (int i = 0; i < 4; i++) {
            KZS_OBJECT& n = nodes_[1 + i];
            std::memcpy(n.pos, at[i], sizeof(at[i]));
            n.sibling = i < 3 ? &nodes_[2 + i] : nullptr;
            PlayerModelTbl[marks[i]].model = &n;
        }
        nodes_[0].child = &nodes_[1];
        PlayerModelTbl[142].model = &nodes_[0];
        // The items: 162-165 and 168 drawn in place; 161 a root whose child is the glasses, half a
        // unit above it.
        const s16 items[6] = {162, 163, 164, 165, 168, 161};
        for (int i = 0; i < 6; i++) {
            probes_[i] = {(5u << 16) | 35, (1u << 16) | (u32)items[i], 0, 0, 0, 0xFFFFFFFFu, 0xFF};
            if (items[i] == 161) { // the glasses' point one unit along their x axis
                const f32 one = 1.0f;
                std::memcpy(&probes_[i][2], &one, sizeof(one));
            }
            models_[i] = {probes_[i].data(), nullptr, {0, 0, 0}, 0.0f};
            KZS_OBJECT& n = nodes_[5 + i];
            n.evalFlags = 7;
            n.model = &models_[i];
            PlayerModelTbl[items[i]].model = &n;
        }
        KZS_OBJECT& shades = nodes_[10];
        nodes_[11] = {};
        nodes_[11].child = &shades;
        shades.evalFlags = 0;
        shades.pos[1] = 0.5f;
        PlayerModelTbl[161].model = &nodes_[11];
    }
    // Draws the hunter; which items were drawn (by model number) and where.
    std::vector<int> Draw(u32 upgrades, s16 motion, KZS_VECTOR* shadesAt = nullptr,
                          KZS_VECTOR* slot1 = nullptr) {
        if (!KzVertexWork) kzChunkWorkInit();
        const int items[6] = {161, 162, 163, 164, 165, 168};
        for (int i : items)
            KzVertexWork[i].pos[0] = 1e9f;
        PlayerWork* pw = PlayerWorkTbl[0];
        pw->upgrades = upgrades;
        pw->motion.cur = motion;
        PlayerData1Tbl[0]->timer = 0;
        kzInitMatrixStack();
        GrothaDisplay(PlayerTaskTbl[0]);
        std::vector<int> drawn;
        for (int i : items)
            if (KzVertexWork[i].pos[0] != 1e9f) drawn.push_back(i);
        auto at = [](int i) {
            return KZS_VECTOR{KzVertexWork[i].pos[0], KzVertexWork[i].pos[1], KzVertexWork[i].pos[2]};
        };
        if (shadesAt) *shadesAt = at(161);
        if (slot1) *slot1 = at(162);
        return drawn;
    }

    PlayerModelSlot saved_[PLAYER_MODEL_MAX];
    KZS_OBJECT nodes_[12];
    KZS_CHUNK_MODEL models_[6];
    std::vector<u32> probes_[6];
};

TEST_F(GrothaItems, UpgradeItemsAtTheBodysNodes) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    FakeModels();
    struct Case {
        u32 upgrades;
        s16 motion;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {0, 0, {}},
        {0x400, 0, {162, 163}},
        {0x1000, 0, {164, 165}},
        {0x2000, 0, {168}},
        {0x800, 0, {161}},
        {0x400 | 0x1000 | 0x2000 | 0x800, 0, {161, 162, 163, 164, 165, 168}},
        {0x400 | 0x800, 30, {}}, // no items in motion 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.upgrades << " " << std::dec << c.motion);
        EXPECT_EQ(Draw(c.upgrades, c.motion), c.drawn);
    }
    // The first glove sits at the first fist (slot 1 is the node of nodePos[0]); the raised
    // glasses are turned 45 degrees about their own point from the lowered ones.
    GrothaWork* gw = GrothaWorkOf(0);
    KZS_VECTOR shades, glove;
    gw->shadesAngle = 0x2000;
    Draw(0x400 | 0x800, 0, &shades, &glove);
    const KZS_VECTOR& fist = gw->head.nodePos[0];
    EXPECT_NEAR(glove.x, fist.x, 1e-3f);
    EXPECT_NEAR(glove.y, fist.y, 1e-3f);
    EXPECT_NEAR(glove.z, fist.z, 1e-3f);
    const KZS_VECTOR lowered = shades;
    gw->shadesAngle = 0;
    Draw(0x800, 0, &shades);
    const f32 dx = lowered.x - shades.x, dy = lowered.y - shades.y, dz = lowered.z - shades.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f * std::sin(3.14159265f / 8.0f), 1e-3f);
    gw->shadesAngle = 0x2000;
    // On the other player's half of a split screen a body behind the camera or more than 1000
    // in front of it is not drawn; on its own half it is.
    TaskData1* d = PlayerData1Tbl[0];
    const KZS_VECTOR at = d->pos;
    SplitScreen = 1;
    for (f32 z : {50.0f, -1500.0f}) {
        SCOPED_TRACE(z);
        d->pos = {0.0f, 0.0f, z};
        CameraCurScreen = 1;
        EXPECT_EQ(Draw(0x400, 0), (std::vector<int>{}));
        CameraCurScreen = 0;
        EXPECT_EQ(Draw(0x400, 0), (std::vector<int>{162, 163}));
    }
    SplitScreen = 0;
    d->pos = at;
    // A missing item model is not drawn.
    PlayerModelTbl[162].model = nullptr;
    EXPECT_EQ(Draw(0x400, 0), (std::vector<int>{163}));
}

} // namespace
