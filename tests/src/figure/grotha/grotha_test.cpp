// The treasure-hunter module: the stage start makes the hunter for character 4 and the heroine
// for character 5 with their records, motion tables and shapes; the variants made by the
// two-player flags, costumes, demo and stage; no player after a failed allocation; the motion
// tables; the attack sphere sizes by variant; in the real frame loop on a stage with a wall, the
// glide from a double jump into the wall, the climb up it and over its top (the wall taking the
// climb-over's push into it); and the climb-over's floor clip and contact rules.
#include "tests/src/figure/grotha/grotha_fixture.h"

#include "src/set.h"

namespace {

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

void PlayerSetStandFor(s32 p) {
    PlayerSetStand(PlayerData1Tbl[p], PlayerWorkTbl[p]);
}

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
    // Its first step swept the body sphere up and into the wall: the wall took the inward part
    // (the sweep slid up along it) and became the wall normal.
    EXPECT_NEAR(d->pos.x, 60.0f, 1e-3f);
    EXPECT_NEAR(pw->wallNormal.x, -1.0f, 1e-4f);
    EXPECT_GT(mv->velocity.x, 0.1f);
    // Above the wall's edge nothing is in the way: the body moves in over the top.
    const f32 xOver = d->pos.x;
    Frame();
    ASSERT_EQ(d->action, GRACT_CLIMB_OVER);
    EXPECT_NEAR(d->pos.x, xOver + mv->velocity.x, 1e-4f);
    Stick(0, 0);
    ASSERT_GE(Until(120, [&] { return (d->action == 0 || d->action == 1) && (d->status & PLST_GROUND); }), 0);
    EXPECT_NEAR(d->pos.y, 60.0f, 0.01f);
    EXPECT_GT(d->pos.x, 60.0f);
}

// The climb-over's floor clip over the contacts of one sphere test: a contact near the sphere's
// up, or facing up more than that up, is floor; the sweep is cut to the nearest floor's distance
// from the centre.
TEST(GrothaClimbOver, FloorClipCutsTheSweepAtTheNearestFloor) {
    const KZS_VECTOR gravity = GravityDir;
    GravityDir = {0.0f, -1.0f, 0.0f};
    const KZS_VECTOR upright = {0.0f, 1.0f, 0.0f}, climber = {-1.0f, 0.0f, 0.0f};
    const KZS_VECTOR wall = {-1.0f, 0.0f, 0.0f}, top = {0.0f, 1.0f, 0.0f}, ceiling = {0.0f, -1.0f, 0.0f};
    const KZS_VECTOR slope60 = {0.8660254f, 0.5f, 0.0f}, slope65 = {0.9063078f, 0.4226183f, 0.0f};
    struct Contact {
        KZS_VECTOR normal;
        f32 distance; // of the centre from the contact's plane
    };
    struct Case {
        const char* name;
        KZS_VECTOR up, move;
        std::vector<Contact> contacts;
        s32 clipped;
        f32 length; // of the sweep afterwards
    };
    const Case cases[] = {
        {"climber on its wall", climber, {0.114f, 0.35625f, 0.0f}, {{wall, 5.7f}}, 0, 0.37404f},
        {"climber by a top", climber, {0.114f, 0.35625f, 0.0f}, {{wall, 5.7f}, {top, 0.2f}}, 1, 0.2f},
        {"upright against a wall", upright, {1.0f, 0.0f, 0.0f}, {{wall, 0.1f}}, 0, 1.0f},
        {"upright under a ceiling", upright, {0.0f, 1.0f, 0.0f}, {{ceiling, 0.1f}}, 0, 1.0f},
        {"nearest of two floors", upright, {0.0f, -1.0f, 0.0f}, {{top, 0.3f}, {top, 0.2f}}, 1, 0.2f},
        {"floor farther than the sweep", upright, {0.0f, -0.1f, 0.0f}, {{top, 0.2f}}, 0, 0.1f},
        {"no sweep", upright, {0.0f, 0.0f, 0.0f}, {{top, 0.2f}}, 0, 0.0f},
        {"slope of 60 degrees", upright, {0.0f, -1.0f, 0.0f}, {{slope60, 0.5f}}, 1, 0.5f},
        {"slope of 65 degrees", upright, {0.0f, -1.0f, 0.0f}, {{slope65, 0.5f}}, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LandSphereQuery q{};
        q.radius = 5.7f;
        q.pos = {10.0f, 20.0f, 30.0f};
        q.up = c.up;
        q.move = c.move;
        q.contactCount = (s16)c.contacts.size();
        for (size_t i = 0; i < c.contacts.size(); i++) {
            const Contact& k = c.contacts[i];
            LandContacts[i] = {};
            LandContacts[i].normal = LandContacts[i].orientedNormal = k.normal;
            LandContacts[i].planePoint = {q.pos.x - k.normal.x * k.distance,
                                          q.pos.y - k.normal.y * k.distance,
                                          q.pos.z - k.normal.z * k.distance};
        }
        EXPECT_EQ(GrothaClimbOverFloorClip(&q), c.clipped);
        const f32 len = std::sqrt(q.move.x * q.move.x + q.move.y * q.move.y + q.move.z * q.move.z);
        EXPECT_NEAR(len, c.length, 1e-4f);
        if (len > 0.0f) { // the direction is kept
            const f32 before = std::sqrt(c.move.x * c.move.x + c.move.y * c.move.y + c.move.z * c.move.z);
            EXPECT_NEAR(q.move.x * before, c.move.x * len, 1e-4f);
            EXPECT_NEAR(q.move.y * before, c.move.y * len, 1e-4f);
        }
    }
    GravityDir = gravity;
}

// One contact of the climb-over: its normal becomes the wall normal; a sweep into it puts the
// centre on the pushed centre, the body below it and the sweep along the slide, a sweep along or
// away from it changes nothing.
TEST(GrothaClimbOver, ContactSlidesASweepIntoIt) {
    TaskData1 d{};
    PlayerWork pw{};
    const KZS_VECTOR offset = {-5.7f, 0.0f, 0.0f};
    for (const bool into : {true, false}) {
        SCOPED_TRACE(into);
        d.pos = {60.0f, 59.0f, 0.0f};
        pw.wallNormal = {0.0f, 0.0f, 0.0f};
        LandSphereQuery q{};
        q.pos = {54.3f, 59.0f, 0.0f};
        q.move = into ? KZS_VECTOR{0.114f, 0.35625f, 0.0f} : KZS_VECTOR{-0.114f, 0.35625f, 0.0f};
        q.orientedNormal = {-1.0f, 0.0f, 0.0f};
        q.pushedCentre = {54.3f, 59.2f, 0.0f};
        q.tangentMove = {0.0f, 0.35625f, 0.0f};
        const KZS_VECTOR move = q.move;
        EXPECT_EQ(GrothaClimbOverContact(&d, &pw, &q, &offset, 7), into ? 1 : 7);
        EXPECT_FLOAT_EQ(pw.wallNormal.x, -1.0f);
        EXPECT_FLOAT_EQ(d.pos.x, 60.0f);
        EXPECT_FLOAT_EQ(d.pos.y, into ? 59.2f : 59.0f);
        EXPECT_FLOAT_EQ(q.pos.y, into ? 59.2f : 59.0f);
        EXPECT_FLOAT_EQ(q.move.x, into ? 0.0f : move.x);
        EXPECT_FLOAT_EQ(q.move.y, move.y);
    }
}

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

// The victim's pad is off while the flash holds it, yet its presses still shorten the flash: a
// press every other frame counts 5 + 2 per 2 frames run against the 600 frames left.
class GrothaFlashPads : public GrothaPair {
  protected:
    void Prepare() override {
        GrothaPair::Prepare();
        pads.input.SetPadConnected(1, true);
    }
};

TEST_F(GrothaFlashPads, PowerFlashIsShortenedByTheVictimsPressesWhileItsPadIsOff) {
    Both();
    TwoPlayerMode = 1;
    PlayerPadOn[1] = 1;
    PowerFlashMoveStart(PlayerData1Tbl[0], GrothaWorkOf(0));
    Task* t = TaskFindByName("Grotha2PPowerFlashMan");
    ASSERT_NE(t, nullptr);
    ASSERT_GE(Until(400, [&] { return MoveFrames(t) == 21; }), 0);
    ASSERT_EQ(PlayerPadOn[1], 0);
    int frames = 0;
    while (PowerFlashTask[0] && frames < 700) {
        pads.input.SetPadButton(1, plat::PAD_SLOT_A, frames % 2 == 0);
        Frame();
        frames++;
    }
    pads.input.SetPadButton(1, plat::PAD_SLOT_A, false);
    EXPECT_EQ(PowerFlashTask[0], nullptr);
    EXPECT_GT(frames, 160);
    EXPECT_LT(frames, 185);
    EXPECT_EQ(PlayerPadOn[1], 1);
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
        const s32 total = RingTotal;
        {
            ScriptedRandom random({c.draw});
            GrothaDigReward(d, gw);
            EXPECT_EQ(random.used(), c.near ? 0 : 1);
        }
        EXPECT_EQ(Rings[0], c.rings);
        EXPECT_EQ(Lives[0], 3 + c.lives);
        // The rings dug up count in the stage's tally and in the HUD's copy of it.
        EXPECT_EQ(RingTotal, total + c.rings);
        ASSERT_NE(HudRecord, nullptr);
        EXPECT_EQ(HudRecord->ringTotal, (s16)RingTotal);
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
    EXPECT_EQ(d->action, PLACT_FREE_AIR); // the jump itself, not a drop
    pw->path = nullptr;
}

} // namespace
