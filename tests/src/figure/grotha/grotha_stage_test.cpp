// The treasure hunter and what a stage and its objects give it: the dig offers by floor and
// upgrade, the stage's item, dig, particle and hit routines, the glide areas that turn a glider
// back and put a walker back inside, requests whose argument names a motion entry, the climb from a falling jump, the throw at
// the nearest target, the battle stage's knock-back, the two-player moves' strengths by variant,
// Oressa as the second player's alternate, and the sunglasses outliving their wearer.
#include "tests/src/figure/grotha/grotha_fixture.h"

#include "src/player_local.h"
#include "tests/support/colli_inject.h"
#include "src/player_request.h"

namespace {

// What the recording stage routines received.
struct StageCalls {
    std::vector<std::pair<int, int>> items; // player, item code
    std::vector<KZS_VECTOR> digA, digB;
    std::vector<f32> digASize;
    int particles = 0;
};
StageCalls Calls;

void RecordItem(s32 player, s32 item) {
    Calls.items.push_back({player, item});
}
void RecordDigA(const KZS_VECTOR* p, f32 size) {
    Calls.digA.push_back(*p);
    Calls.digASize.push_back(size);
}
void RecordDigB(const KZS_VECTOR* p) {
    Calls.digB.push_back(*p);
}
void RecordParticle(const KZS_VECTOR*, const KZS_VECTOR*, f32) {
    Calls.particles++;
}
struct HitCall {
    KZS_VECTOR point;
    f32 a;
    s32 b;
    f32 c;
};
std::vector<HitCall> HitCalls;
void RecordHit(const KZS_VECTOR* point, f32 a, s32 b, f32 c) {
    HitCalls.push_back({*point, a, b, c});
}

// The wall stage with its floor diggable (surface flag 0x20); the wall's top is hard ground.
class GrothaDigStage : public GrothaWallScenario {
  protected:
    void Prepare() override {
        GrothaWallScenario::Prepare();
        entries[0].flags |= 0x20;
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    void TearDown() override {
        Calls = {};
        GrothaWallScenario::TearDown();
    }
};

// Standing still, the dig is offered by the floor with the dig upgrade: 61 on a diggable floor,
// 64 (refused) on hard ground, nothing without the upgrade or when running faster than 2.
TEST_F(GrothaDigStage, DigOfferByFloorAndUpgrade) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    struct Case {
        const char* name;
        KZS_VECTOR at;
        u32 upgrades;
        int offer; // 0: no dig offer
    };
    const Case cases[] = {
        {"dig floor", {-100, 0, 0}, 0x400, 61},
        {"wall top", {150, 60, 0}, 0x400, 64},
        {"no upgrade", {-100, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pw->upgrades = c.upgrades;
        d->pos = c.at;
        Frame(); // the floor under the new place is met in this frame
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        Frame();
        EXPECT_EQ(Offered(pw, 61), c.offer == 61);
        EXPECT_EQ(Offered(pw, 64), c.offer == 64);
    }
    // Running faster than 2 over the dig floor: no dig offer.
    pw->upgrades = 0x400;
    d->pos = {-100, 0, 0};
    Stick(-32767, 0);
    ASSERT_GE(Until(120, [&] { return pw->spd.x > 2.2f; }), 0);
    Frame();
    EXPECT_FALSE(Offered(pw, 61));
    Stick(0, 0);
}

// A dig in the frame loop scatters a ring of 32 dirt particles and one more through the stage's
// particle routine every 8th frame, sinking and coming out (2 a frame) alike; without the routine
// none are made.
TEST_F(GrothaDigStage, DigScattersDirtThroughTheStagesRoutine) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    d->pos = {-100, 0, 0};
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    gw->digOutPos = {500.0f, 0.0f, 0.0f};
    StageParticleHook = RecordParticle;
    GrothaDigGroundStart(d, PlayerWork64Tbl[0], gw);
    int rings = 0;
    while ((d->action == GRACT_DIG || d->action == GRACT_DUG_OUT) && rings < 100) {
        Calls.particles = 0;
        const f32 depth = gw->digDepth;
        const bool out = d->action == GRACT_DUG_OUT;
        Frame();
        if (out && d->action == GRACT_DUG_OUT) {
            EXPECT_NEAR(gw->digDepth, depth + 2.0f, 1e-4f);
        }
        if (Calls.particles == 0) continue;
        EXPECT_EQ(Calls.particles, 33) << "digCount " << gw->digCount;
        EXPECT_EQ(gw->digCount % 8, 0);
        rings++;
    }
    EXPECT_EQ(d->action, PLACT_FREE_AIR);
    EXPECT_GE(rings, 8);
    StageParticleHook = nullptr;
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action <= 1; }), 0);
    gw->digOutPos = {500.0f, 0.0f, 0.0f};
    GrothaDigGroundStart(d, PlayerWork64Tbl[0], gw);
    ASSERT_GE(Until(120, [&] { return d->action == PLACT_FREE_AIR; }), 0);
}

// Each dig reward calls the stage's routines it names: the item routine with the reward's item
// code, dig routine A with the place and 3 for reward 1, dig routine B with the place for reward 6;
// leaving the stage keeps them (they are not the stage's defaults).
TEST_F(GrothaDigStage, DigRewardsCallTheStagesRoutines) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ItemGetHook = RecordItem;
    StageDigHookA = RecordDigA;
    StageDigHookB = RecordDigB;
    struct Case {
        s32 draw; // r = draw / 32768 against the one-player row
        int reward;
        int item; // -1: none
    };
    const Case cases[] = {
        {20000, 0, -1}, {14746, 1, -1}, {10000, 2, 0}, {8192, 3, 1}, {6000, 4, 2},
        {2785, 5, 3},   {1966, 6, 4},   {1311, 7, 6},  {655, 8, 8},  {0, 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward);
        Calls = {};
        gw->digOutPos = {d->pos.x + 50.0f, d->pos.y, d->pos.z};
        {
            ScriptedRandom random({c.draw});
            GrothaDigReward(d, gw);
        }
        if (c.item < 0) {
            EXPECT_TRUE(Calls.items.empty());
        } else {
            EXPECT_EQ(Calls.items, (std::vector<std::pair<int, int>>{{0, c.item}}));
        }
        ASSERT_EQ(Calls.digA.size(), c.reward == 1 ? 1u : 0u);
        if (c.reward == 1) {
            EXPECT_FLOAT_EQ(Calls.digA[0].x, d->pos.x);
            EXPECT_FLOAT_EQ(Calls.digASize[0], 3.0f);
        }
        ASSERT_EQ(Calls.digB.size(), c.reward == 6 ? 1u : 0u);
        if (c.reward == 6) {
            EXPECT_FLOAT_EQ(Calls.digB[0].z, d->pos.z);
        }
    }
    // Leaving the stage, as the stage loop does at its end, forgets the glide list; routines
    // that were not the stage's defaults stay in their hook slots (a stage's free clears only
    // its own defaults).
    const GlideArea none[1] = {{0, nullptr}};
    GlideAreaList = none;
    StageHitHook = [](const KZS_VECTOR*, f32, s32, f32) {};
    StageParticleHook = RecordParticle;
    StageLeave();
    EXPECT_EQ(ItemGetHook, RecordItem);
    EXPECT_EQ(StageParticleHook, RecordParticle);
    EXPECT_NE(StageHitHook, nullptr);
    ItemGetHook = nullptr;
    StageDigHookA = nullptr;
    StageDigHookB = nullptr;
    StageHitHook = nullptr;
    StageParticleHook = nullptr;
    EXPECT_EQ(GlideAreaList, nullptr);
}

// Requests whose argument names a motion entry take it only inside the variant's table (217
// entries for the hunter, 260 for Oressa, 272 for Vendra0); outside it the stand motion is used.
TEST_F(GrothaWallScenario, RequestMotionArgumentsAreCheckedAgainstTheTable) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    struct Case {
        u8 alt;
        void (*create)(s32);
        s32 code, arg;
        u8 action;
        s16 motion;
    };
    const Case cases[] = {
        {0, CreateGrotha, 20, 216, 51, 216}, {0, CreateGrotha, 20, 217, 51, 0},
        {0, CreateGrotha, 20, -1, 51, 0},    {0, CreateGrotha, 33, 150, 53, 150},
        {0, CreateGrotha, 33, 5000, 53, 0},  {0, CreateGrotha, 9, 100, PLACT_POSE, 100},
        {0, CreateGrotha, 9, 300, PLACT_POSE, 0}, {1, CreateGrotha, 20, 259, 51, 259},
        {1, CreateGrotha, 20, 260, 51, 0},   {1, CreateVireen, 20, 271, 51, 271},
        {1, CreateVireen, 20, 272, 51, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.alt << " code " << c.code << " arg " << c.arg);
        TwoPlayerMode = 1;
        PlayerAltCharacter[0] = c.alt;
        Remake(c.create);
        TwoPlayerMode = 0;
        TaskData1* d = PlayerData1Tbl[0];
        PlayerWork* pw = PlayerWorkTbl[0];
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        PlayerRequest(0, c.code, c.arg);
        Frame();
        EXPECT_EQ(d->action, c.action);
        EXPECT_EQ(pw->motion.request, c.motion);
        PlayerSetStand(d, pw);
    }
}

// A jump into the wall latches onto it on the way down, without a glide.
TEST_F(GrothaWallScenario, FallingJumpIntoTheWallLatches) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    d->pos = {45.0f, 0.0f, 0.0f};
    d->ang[1] = 0;
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Stick(32767, 0);
    Jump(true);
    Frame();
    Jump(false);
    ASSERT_EQ(d->action, PLACT_FREE_AIR);
    bool glided = false, fell = false;
    ASSERT_GE(Until(60,
                    [&] {
                        glided = glided || d->action == GRACT_GLIDE;
                        fell = fell || PlayerMove(PlayerWork64Tbl[0])->velocity.y <= 0.0f;
                        return d->action != PLACT_FREE_AIR;
                    }),
              0);
    EXPECT_EQ(d->action, GRACT_CLIMB);
    EXPECT_FALSE(glided);
    EXPECT_TRUE(fell);
    EXPECT_GT(d->pos.y, 1.0f);
    EXPECT_NEAR(pw->up.x, -1.0f, 1e-4f);
    // Against the upright wall it faces straight up it.
    KZS_VECTOR forward = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&forward, d);
    EXPECT_NEAR(forward.y, 1.0f, 1e-3f);
    Stick(0, 0);
}

// A stage with a glide area over the floor west of x = -100: a glide that leaves it turns back
// (1024 a frame while outside), and 30 frames after it is back inside it glides on.
class GrothaGlideArea : public GrothaWallScenario {
  protected:
    void Prepare() override {
        GrothaWallScenario::Prepare();
        areaM.Quad({-400, 0, -400}, {-400, 0, 400}, {-100, 0, -400}, {-100, 0, 400});
        areaO = MakeObject(areaM.Finish({-250, 0, 0}, 500.0f), {0, 0, 0});
        areas[0] = {1u << PLBASE_HUNTER, &areaO};
        areas[1] = {0, nullptr};
    }
    void TearDown() override {
        GlideAreaList = nullptr;
        GrothaWallScenario::TearDown();
    }
    TestColliModel areaM;
    KZS_OBJECT areaO{};
    GlideArea areas[2]{};
};

TEST_F(GrothaGlideArea, GlideLeavingTheAreaTurnsBack) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    GlideAreaList = areas;
    d->pos = {-120.0f, 0.0f, 0.0f};
    d->ang[1] = 0; // facing +x, out of the area
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Jump(true);
    Frame();
    Jump(false);
    Frame();
    d->pos.y = 100.0f;
    Jump(true);
    Frame();
    ASSERT_EQ(d->action, GRACT_GLIDE);
    ASSERT_GE(Until(60, [&] { return d->action != GRACT_GLIDE; }), 0);
    EXPECT_EQ(d->action, GRACT_GLIDE_TURN);
    EXPECT_GT(d->pos.x, -100.0f);
    EXPECT_EQ(gw->actTimer2, 30);
    const s32 facing = d->ang[1];
    Frame();
    EXPECT_EQ((d->ang[1] - facing) & 0xFFFF, 1024);
    // Back over the area it counts 30 frames down and glides on.
    ASSERT_GE(Until(80, [&] { return d->pos.x < -100.0f; }), 0);
    const int back = Until(40, [&] { return d->action != GRACT_GLIDE_TURN; });
    EXPECT_GE(back, 29);
    EXPECT_LE(back, 31);
    EXPECT_EQ(d->action, GRACT_GLIDE);
    EXPECT_EQ(gw->modeFlag, 0);
    // An area of the heroine's only counts nothing for the hunter: outside everywhere.
    areas[0].mask = 1u << PLBASE_HEROINE;
    EXPECT_EQ(GrothaOutsideArea(d, gw), 1);
    areas[0].mask = 1u << PLBASE_HUNTER;
    EXPECT_EQ(GrothaOutsideArea(d, gw), 0);
}

// Walking out of the glide areas, the hunter is put back inside along the way it came, every
// frame.
TEST_F(GrothaGlideArea, WalkerIsPutBackIntoTheArea) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GlideAreaList = areas;
    d->pos = {-130.0f, 0.0f, 0.0f};
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Stick(32767, 0);
    f32 farthest = -1000.0f;
    for (int i = 0; i < 60; i++) {
        Frame();
        ASSERT_LE(d->pos.x, -100.0f) << "frame " << i;
        farthest = std::fmax(farthest, d->pos.x);
    }
    EXPECT_GT(farthest, -105.0f); // it did walk up to the edge
    Stick(0, 0);
}

// The two-player moves are stronger from Vendra0: the earthquake holds its victim 300 frames
// instead of 120, the earth flame confuses it 720 instead of 600, and the power flash lasts 1800
// instead of 600 (300 for the heroine in the alternate costume).
class GrothaPairVariants : public GrothaPair {
  protected:
    void Prepare() override {
        GrothaPair::Prepare();
        res.Put("VIREENMTN.PRS", PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT));
        res.Put("VENDRA0MTN.PRS", PlayerMotionFileForTable(Vendra0MotionTable, VENDRA0_MOTION_COUNT));
    }
};

TEST_F(GrothaPairVariants, MovesByVariant) {
    Both();
    struct Case {
        const char* name;
        u8 alt, costume;
        void (*create)(s32);
        s16 noCtrl, timer2;
        u16 duration;
    };
    const Case cases[] = {
        {"Grotha", 0, 0, CreateGrotha, 120, 600, 600},
        {"Vendra0", 1, 0, CreateVireen, 300, 720, 1800},
        {"Vireen, costume B", 0, 1, CreateVireen, 120, 600, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPlayerMode = 1;
        PlayerAltCharacter[0] = c.alt;
        PlayerAltCostume[0] = c.costume;
        Remake(c.create);
        TaskData1* user = PlayerData1Tbl[0];
        TaskData1* victim = PlayerData1Tbl[1];
        PlayerWork* vw = PlayerWorkTbl[1];
        ASSERT_GE(Until(60, [&] { return (user->status & PLST_GROUND) && user->action == 0; }), 0);
        vw->life = 100.0f; // the hits of two-player play take life; the victim is not to miss
        GameFrameCount = 100;
        // The earthquake: the victim's hold when it strikes.
        vw->noCtrl = 0;
        EarthquakeMoveStart(user, nullptr, GrothaWorkOf(0));
        ASSERT_GE(Until(200, [] { return !TaskFindByName("Grotha2PEarthquakeMan"); }), 0);
        Frame();
        Frame();
        EXPECT_EQ(victim->action, 16);
        EXPECT_LE(vw->noCtrl, c.noCtrl);
        EXPECT_GT(vw->noCtrl, c.noCtrl - 5);
        ASSERT_GE(Until(400, [&] { return victim->action == 0 && user->action <= 1; }), 0);
        // The earth flame: the confusion set in its 25th frame.
        vw->timer2 = 0;
        EarthFlameMoveStart(user, GrothaWorkOf(0));
        Task* t = TaskFindByName("Grotha2PEarthflameMan");
        ASSERT_NE(t, nullptr);
        ASSERT_GE(Until(400, [&] { return MoveFrames(t) == 25; }), 0);
        EXPECT_EQ(vw->timer2, c.timer2);
        TaskRelease(t);
        PlayerSetStand(victim, vw);
        ASSERT_GE(Until(200, [&] { return user->action <= 1; }), 0);
        // The power flash's length.
        PowerFlashMoveStart(user, GrothaWorkOf(0));
        t = TaskFindByName("Grotha2PPowerFlashMan");
        ASSERT_NE(t, nullptr);
        u16 duration = 0;
        std::memcpy(&duration, reinterpret_cast<u8*>(t->work16) + 4, 2);
        EXPECT_EQ(duration, c.duration);
        TaskRelease(t);
        ASSERT_GE(Until(200, [&] { return user->action <= 1; }), 0);
    }
}

// In two-player play the second player's alternate flag makes CreateGrotha build Oressa, with the
// hunter's collision shapes.
TEST_F(GrothaPair, SecondPlayersAlternateIsOressaWithTheHuntersShapes) {
    Both();
    TaskRelease(PlayerTaskTbl[1]);
    TwoPlayerMode = 1;
    PlayerAltCharacter[1] = 1;
    CreateGrotha(1);
    GrothaWork* gw = GrothaWorkOf(1);
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(gw->head.charId, ORESSA_ID);
    EXPECT_EQ(gw->head.baseChar, PLBASE_HUNTER);
    EXPECT_EQ(gw->head.motion.entries, OressaMotionTable);
    const ColliInfo* mine = PlayerData1Tbl[1]->colli;
    const ColliInfo* his = PlayerData1Tbl[0]->colli;
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->shapeCount, his->shapeCount);
    for (int i = 1; i < mine->shapeCount; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mine->shapes[i].form, his->shapes[i].form);
        EXPECT_EQ(mine->shapes[i].attr & ~COLLI_ATTR_DISABLED, his->shapes[i].attr & ~COLLI_ATTR_DISABLED);
    }
    EXPECT_EQ(mine->shapes[0].form, COLLI_FORM_BODY);
    EXPECT_FLOAT_EQ(mine->shapes[0].a, gw->head.phys.radius);
}

// The sunglasses' task ends on its own when its wearer is gone: the mask bit is cleared and the
// gone wearer's record is not touched; so also when the session ends with the glasses on.
TEST_F(Grotha, SunglassesEndWithTheirWearerGone) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    gw->shadesAngle = 0;
    GrothaSunglassesStart(d, gw);
    ASSERT_GE(Until(60, [] { return (SunglassesMask & 1) != 0; }), 0);
    TaskRelease(PlayerTaskTbl[0]);
    ASSERT_EQ(PlayerWorkTbl[0], nullptr);
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("GrothaSunglassesMan"), nullptr);
    EXPECT_EQ(SunglassesMask & 1, 0);
    // Again, the glasses still on when the session ends (the players are freed first).
    CreateGrotha(0);
    d = PlayerData1Tbl[0];
    gw = GrothaWorkOf(0);
    ASSERT_NE(gw, nullptr);
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    GrothaSunglassesStart(d, gw);
    ASSERT_GE(Until(60, [] { return (SunglassesMask & 1) != 0; }), 0);
}

// On the battle stage a player hit by the other is knocked back (action 6, motion 23, local speed
// -3 back and 2.8 up) and the stage's hit routine gets the first fist's place, 11, 4 and 8; not
// when the other is hurt (15), out (57) or itself hit this frame, and never on another stage.
TEST_F(GrothaPair, BattleKnockBackOnlyOnTheBattleStage) {
    Both();
    const s16 stage = StageNumber;
    StageHitHook = RecordHit;
    TaskData1* d = PlayerData1Tbl[0];
    TaskData1* other = PlayerData1Tbl[1];
    GrothaWork* gw = GrothaWorkOf(0);
    struct Case {
        const char* name;
        s16 stage;
        u8 otherAction;
        u16 otherStatus;
        bool knocked;
    };
    const Case cases[] = {
        {"battle stage", 33, 0, 0, true},          {"other stage", 12, 0, 0, false},
        {"other hurt", 33, PLACT_HURT, 0, false},  {"other out", 33, PLACT_KNOCKED_OUT, 0, false},
        {"other hit", 33, 0, PLST_HIT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitCalls.clear();
        StageNumber = c.stage;
        d->action = PLACT_FREE_AIR;
        gw->head.motion.request = 65;
        gw->head.nodePos[0] = {1.0f, 2.0f, 3.0f};
        other->action = c.otherAction;
        other->status = (u16)((other->status & ~PLST_HIT) | c.otherStatus);
        d->colli->hitCount = 0;
        ASSERT_EQ(ColliInjectHit(PlayerTaskTbl[0], 0, PlayerTaskTbl[1], 0), 1);
        EXPECT_EQ(GrothaBattleHitCheck(d, PlayerTaskTbl[0]->work64, gw), c.knocked ? 1 : 0);
        EXPECT_EQ(gw->head.motion.request, c.knocked ? 23 : 65);
        ASSERT_EQ(HitCalls.size(), c.knocked ? 1u : 0u);
        if (c.knocked) {
            EXPECT_NEAR(gw->head.spd.x, -3.0f, 1e-5f);
            EXPECT_NEAR(gw->head.spd.y, 2.8f, 1e-5f);
            EXPECT_FLOAT_EQ(HitCalls[0].point.y, 2.0f);
            EXPECT_FLOAT_EQ(HitCalls[0].a, 11.0f);
            EXPECT_EQ(HitCalls[0].b, 4);
            EXPECT_FLOAT_EQ(HitCalls[0].c, 8.0f);
        }
    }
    StageNumber = stage;
    d->colli->hitCount = 0;
    other->action = 0;
    other->status &= (u16)~PLST_HIT;
    PlayerSetStand(d, &gw->head);
    StageHitHook = nullptr;
}

// A held object thrown in motion 49 flies at the nearest target of the player's near list (kind 2
// or 3): along the player's facing, rising toward the target, at speed 3; with no target in the
// list it stays in the hands.
TEST_F(Grotha, ThrowsAtTheNearestTarget) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    PlayerWork* pw = &gw->head;
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    d->ang[1] = 0;
    Task* obj = CarryObjectCreate(10, {d->pos.x + 5.0f, d->pos.y, d->pos.z});
    ASSERT_NE(obj, nullptr);
    auto hold = [&] {
        pw->held = obj;
        obj->data1->status |= 0x8000;
        d->status |= PLST_HOLDING;
        d->action = 20;
        pw->motion.cur = 49;
        pw->motion.frame = 3.0f;
        PlayerMove(obj->work64)->velocity = {0.0f, 0.0f, 0.0f};
    };
    // No target near: nothing happens.
    Frame();
    ASSERT_EQ(NearTargetCount[0], 0);
    hold();
    GrothaThrow(d, gw);
    EXPECT_EQ(pw->held, obj);
    EXPECT_TRUE(d->status & PLST_HOLDING);
    // Two targets, the nearer 40 ahead and 30 up, the other farther and aside.
    Task* far = ColliTestTarget(2, {d->pos.x + 50.0f, d->pos.y + 5.0f, d->pos.z + 45.0f}, 3.0f);
    Task* near = ColliTestTarget(3, {d->pos.x + 40.0f, d->pos.y + 30.0f, d->pos.z}, 3.0f);
    ASSERT_TRUE(far && near);
    d->status &= (u16)~PLST_HOLDING;
    pw->held = nullptr;
    PlayerSetStand(d, pw);
    Frame();
    ASSERT_EQ(NearTargetCount[0], 2);
    hold();
    GrothaThrow(d, gw);
    EXPECT_EQ(pw->held, nullptr);
    EXPECT_FALSE(d->status & PLST_HOLDING);
    EXPECT_FALSE(obj->data1->status & 0x8000);
    const KZS_VECTOR& v = PlayerMove(obj->work64)->velocity;
    EXPECT_NEAR(v.x, 2.4f, 1e-4f); // 3 along (40, 30) / 50
    EXPECT_NEAR(v.y, 1.8f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    TaskRelease(far);
    TaskRelease(near);
    TaskRelease(obj);
    PlayerSetStand(d, pw);
}

} // namespace
