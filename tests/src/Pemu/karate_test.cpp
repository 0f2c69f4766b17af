// Creature karate: fighter values from the skills, the hit test, damage, spirit, the ring edge,
// the decision, what a bout writes back, the actions, the clock's blink, the name plates, the
// judge's signal and the drum roll.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/stream_player_table.h"
#include "platform/audio.h"
#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/Pemu/al_joyinput.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/card.h"
#include "src/menu/emblemget.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/stage_play.h"
#include "src/move.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/temp_folder.h"

namespace {
// The judge's motion in use (-1 none): the first word of its 56-byte record.
s32 KarateJudgeMotion(Task* judge) {
    const s32* motion = judge ? reinterpret_cast<const s32*>(judge->work56) : nullptr;
    return motion ? *motion : -1;
}

class KarateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = GARDEN_AREA_KARATE;
        PemuUpdateEnabled = 1;
        work = {};
        KarateWorkPtr = &work;
        main = TaskSpawn(TASK_DATA1, 2, NullRoutine, "KarateMainExec");
        KarateMainTask = main;
        main->data1->action = KARATE_FLOW_FIGHT;
        KarateShown = {};
    }
    void TearDown() override {
        KarateWorkPtr = nullptr;
        TaskReleaseAll();
        KarateMainTask = nullptr;
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
    }
    // A fighter from a creature record with the seven skills (kind 2 unless given).
    Task* Fighter(s32 side, std::vector<u16> skills, u8 kind = 5, KZS_VECTOR at = {0, 8, 19}) {
        PemuSlot& s = slots[side];
        GardenChildSlot(&s, 1);
        s.kind = kind;
        for (s32 i = 0; i < 7; ++i)
            s.statPoints[i] = skills[i];
        Task* t = KaratePemuCreate(&s, &at, side == 0 ? 16384 : -16384, side, 1);
        EXPECT_NE(t, nullptr);
        work.fighter[side] = t;
        return t;
    }
    KarateWork work{};
    Task* main = nullptr;
    PemuSlot slots[2]{};
};

// Guard skill 1 + 1000, defence skill 2 + 1000, speed (skill 3 x 1.5 + 1000) / 1000, strength
// skill 4 + 1200, hit value skill 3 / 2 + 1000 - skill 4 / 3, health skill 5 + 1000; skills are
// read as stored in the karate hall.
TEST_F(KarateTest, FighterValuesComeFromTheStoredSkills) {
    struct Case {
        std::vector<u16> skills;
        f32 guard, defence, speed, strength, hitValue, health, endurance, nerve;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 1000, 1000, 1.0f, 1200, 1000, 1000, 0, 0},
        {{300, 450, 1000, 900, 2500, 700, 1200}, 1300, 1450, 2.5f, 2100, 1200, 3500, 1200, 700},
    };
    for (const Case& c : cases) {
        Task* t = Fighter(0, c.skills);
        ASSERT_NE(t, nullptr);
        const KarateFighter* f = KarateFighterOf(t);
        EXPECT_FLOAT_EQ(f->guard, c.guard);
        EXPECT_FLOAT_EQ(f->defence, c.defence);
        EXPECT_FLOAT_EQ(f->speed, c.speed);
        EXPECT_FLOAT_EQ(f->strength, c.strength);
        EXPECT_FLOAT_EQ(f->hitValue, c.hitValue);
        EXPECT_FLOAT_EQ(f->health, c.health);
        EXPECT_FLOAT_EQ(f->healthMax, c.health);
        EXPECT_FLOAT_EQ(f->endurance, c.endurance);
        EXPECT_FLOAT_EQ(f->nerve, c.nerve);
        EXPECT_FLOAT_EQ(f->spirit, 1000.0f);
        // Script mode, no behaviour, no own movement, no life timer.
        const u32 flags = PemuWorkOf(f->pemu)->flags;
        EXPECT_TRUE(flags & PEMU_FLAG_SCRIPT);
        EXPECT_FALSE(flags & (PEMU_FLAG_AI | PEMU_FLAG_MOVE | PEMU_FLAG_LIFE));
        TaskRelease(t);
    }
}

// An opponent row: its skill row scaled by 0.95..1.05 (the seventh kept), a computer fighter with
// the row's style; a child with a third skill below 150 is weak and starts seated.
TEST_F(KarateTest, OpponentRowsScaleTheirSkillsAndWeakChildrenSit) {
    const KZS_VECTOR at = {5, 8, 19};
    Task* t = KaratePemuCreate(&KarateOpponents[3], &at, -16384, 1, 0); // skill row 4, look 4 (a child)
    ASSERT_NE(t, nullptr);
    const KarateFighter* f = KarateFighterOf(t);
    EXPECT_GE(f->guard, 1095.0f);
    EXPECT_LE(f->guard, 1105.0f);
    EXPECT_FLOAT_EQ(f->endurance, 10.0f);
    EXPECT_TRUE(f->flags & KARATE_COMPUTER);
    EXPECT_TRUE(f->flags & KARATE_WEAK);
    EXPECT_EQ(f->style, -1);
    const KZS_VECTOR at2 = {5, 8, 19};
    Task* styled = KaratePemuCreate(&KarateOpponents[19], &at2, -16384, 1, 0);
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(KarateFighterOf(styled)->style, 6);
    EXPECT_FALSE(KarateFighterOf(styled)->flags & KARATE_WEAK);
    // Bad table indexes are clamped: classes 0..3 (4 fights as 3), opponents 0..4.
    EXPECT_EQ(KarateOpponentRow(-2, 0), 2);
    EXPECT_EQ(KarateOpponentRow(7, 9), 21);
    EXPECT_EQ(KarateOpponentRow(1, 5), 11);
}

// More than 5 apart nothing is hit or marked; a defender that attacks or is dizzy is always hit
// in reach.
TEST_F(KarateTest, HitTestReachAndCertainHits) {
    Task* a = Fighter(0, {0, 0, 0, 0, 0, 0, 0}, 5, {-3, 8, 19});
    Task* d = Fighter(1, {0, 4000, 0, 0, 0, 0, 0}, 5, {3, 8, 19});
    ASSERT_TRUE(a && d);
    struct Case {
        f32 defenderX;
        u8 state;
        bool hit;
        bool marked;
    } cases[] = {{2.01f, KARATE_FS_ATTACK, false, false}, {1.0f, KARATE_FS_ATTACK, true, true},
                 {1.0f, KARATE_FS_DIZZY, true, true}};
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) {
            d->data1->pos.x = c.defenderX;
            d->data1->action = c.state;
            d->data1->status = 0;
            EXPECT_EQ(KarateHitTest(a, d) != 0, c.hit) << c.defenderX;
            EXPECT_EQ((d->data1->status & KARATE_ST_ATTACKED) != 0, c.marked);
            EXPECT_EQ((d->data1->status & KARATE_ST_CONNECTS) != 0, c.hit);
        }
    }
}

// Damage = strength x (1.1 - 0.2 r), or x 1.3 for the rare blow, less the guard, and never below
// 5 % of the defender's maximum health, except for style 6, whose guard may stop it.
TEST_F(KarateTest, DamageFloorAndTheRareBlow) {
    KarateFighter att{}, def{};
    att.strength = 2000.0f;
    def.healthMax = 3000.0f;
    struct Case {
        f32 guard;
        s16 style;
        f32 r1, r2, r3;
        f32 damage;
    } cases[] = {
        {1000, 0, 0.5f, 0.5f, 0.5f, 1000},   // 2000 x 1.0 - 1000
        {1000, 0, 0.05f, 0.95f, 0.5f, 1600}, // 2000 x 1.3 - 1000
        {1000, 0, 0.05f, 0.5f, 0.0f, 1200},  // one draw alone is not the rare blow: x 1.1
        {5000, 0, 0.5f, 0.5f, 0.5f, 150},    // the floor: 5 % of 3000
        {5000, 6, 0.5f, 0.5f, 0.5f, 0},      // style 6 stops it
    };
    for (const Case& c : cases) {
        def.guard = c.guard;
        def.style = c.style;
        EXPECT_NEAR(KarateDamage(&att, &def, c.r1, c.r2, c.r3), c.damage, 0.01f) << c.guard << " " << c.style;
    }
}

// With endurance 0 full spirit lasts 1800 frames (3600 with endurance 1000); a miss costs
// 100 + nerve / 20 at once, a hit adds 50 up to 1000; spirit below 0 becomes 0 and tires.
TEST_F(KarateTest, SpiritDrainsInEighteenHundredFramesAndExchangesMoveIt) {
    Task* t = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_NE(t, nullptr);
    KarateFighter* f = KarateFighterOf(t);
    t->data1->action = KARATE_FS_APPROACH; // no tiring draw outside the watch state
    for (int i = 0; i < 1790; ++i)
        KarateSpiritStep(t);
    EXPECT_NEAR(f->spirit, 1000.0f * 10 / 1800, 0.1f);
    EXPECT_FALSE(t->data1->status & KARATE_ST_TIRED);
    for (int i = 0; i < 11; ++i)
        KarateSpiritStep(t);
    EXPECT_EQ(f->spirit, 0.0f);
    EXPECT_TRUE(t->data1->status & KARATE_ST_TIRED);

    f->endurance = 1000.0f;
    f->spirit = 1000.0f;
    for (int i = 0; i < 1800; ++i)
        KarateSpiritStep(t);
    EXPECT_NEAR(f->spirit, 500.0f, 0.5f);

    struct Case {
        f32 spirit, nerve;
        s32 connected;
        f32 after;
    } cases[] = {{1000, 400, 0, 880}, {50, 400, 0, 0}, {980, 0, 1, 1000}, {500, 0, 1, 550}, {500, -4000, 0, 500}};
    for (const Case& c : cases) {
        f->spirit = c.spirit;
        f->nerve = c.nerve;
        KarateExchangeSpirit(f, c.connected);
        EXPECT_FLOAT_EQ(f->spirit, c.after) << c.spirit << " " << c.nerve;
    }
}

// A floored fighter beyond 15.8 from the centre line is pushed opposite to its facing and is out
// below height 7 while the bout runs; a standing one is never pushed.
TEST_F(KarateTest, RingEdgePushesOnlyFlooredFightersAndRingsOut) {
    Task* t = Fighter(0, {0, 0, 0, 0, 0, 0, 0}, 5, {16.5f, 8.0f, 19.0f});
    ASSERT_NE(t, nullptr);
    KarateFighter* f = KarateFighterOf(t);
    MoveWork* mw = MoveWorkOf(t);
    ASSERT_NE(mw, nullptr);
    work.boutState = 2;
    t->data1->ang[1] = -16384; // facing -x: pushed toward +x
    KarateRingStep(t);
    EXPECT_EQ(mw->push.x, 0.0f) << "standing";
    f->flags |= KARATE_FLOORED;
    KarateRingStep(t);
    KarateRingStep(t);
    EXPECT_NEAR(mw->push.x, 0.08f, 1e-4f);
    EXPECT_NEAR(mw->push.z, 0.0f, 1e-4f);
    EXPECT_FALSE(t->data1->status & KARATE_ST_DOWN);
    t->data1->pos.y = 6.9f;
    KarateRingStep(t);
    EXPECT_TRUE(t->data1->status & KARATE_ST_DOWN);
    EXPECT_EQ(work.busy, 2);
    // On the floor below: velocities above 0.05 halve, down to 0; others are left.
    t->data1->pos.y = 0.0f;
    mw->velocity = {0.3f, -0.2f, 0.08f};
    KarateRingStep(t);
    EXPECT_FLOAT_EQ(mw->velocity.x, 0.15f);
    EXPECT_FLOAT_EQ(mw->velocity.y, -0.2f);
    EXPECT_FLOAT_EQ(mw->velocity.z, 0.0f);
}

// Knock-downs: the side that is down loses, both down is a draw; time-up compares truncated
// health percentages (50.9 % against 50.2 % is a draw); a missing fighter decides a draw.
TEST_F(KarateTest, DecisionByKnockDownAndByHealthPercentages) {
    Task* a = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
    Task* b = Fighter(1, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(a && b);
    struct Down {
        bool a, b;
        s32 result;
    } downs[] = {{true, false, 1}, {false, true, 0}, {true, true, 2}};
    work.boutState = 3;
    for (const Down& d : downs) {
        a->data1->status = d.a ? KARATE_ST_DOWN : 0;
        b->data1->status = d.b ? KARATE_ST_DOWN : 0;
        EXPECT_EQ(KarateDecide(), d.result) << d.a << d.b;
    }
    struct Time {
        f32 ha, hb;
        s32 compare;
    } times[] = {{509, 502, 2}, {600, 599.9f, 0}, {100, 1000, 1}, {0, 0, 2}};
    work.boutState = 4;
    for (const Time& t : times) {
        KarateFighterOf(a)->health = t.ha;
        KarateFighterOf(b)->health = t.hb;
        EXPECT_EQ(KarateHealthCompare(), t.compare) << t.ha << " " << t.hb;
        EXPECT_EQ(KarateDecide(), t.compare);
    }
    work.fighter[1] = nullptr;
    EXPECT_EQ(KarateHealthCompare(), -1);
    EXPECT_EQ(KarateDecide(), 2);
}

// Scaling to a length keeps the direction; a zero vector or a length of 0 leaves the vector as it
// is; the output may be the input.
TEST(KarateVectors, ScaleToKeepsTheVectorWithoutADirectionOrALength) {
    const struct {
        KZS_VECTOR in;
        f32 length;
        KZS_VECTOR out;
    } cases[] = {{{3.0f, 0.0f, 4.0f}, 10.0f, {6.0f, 0.0f, 8.0f}},
                 {{3.0f, 0.0f, 4.0f}, 0.0f, {3.0f, 0.0f, 4.0f}},
                 {{0.0f, 0.0f, 0.0f}, 2.0f, {0.0f, 0.0f, 0.0f}},
                 {{0.0f, -2.0f, 0.0f}, -1.0f, {0.0f, 1.0f, 0.0f}}};
    for (const auto& c : cases) {
        KZS_VECTOR v = c.in;
        VecScaleTo(&v, &v, c.length);
        EXPECT_FLOAT_EQ(v.x, c.out.x) << c.length;
        EXPECT_FLOAT_EQ(v.y, c.out.y) << c.length;
        EXPECT_FLOAT_EQ(v.z, c.out.z) << c.length;
    }
}

// What a bout writes into the creature record: counters stop at 9999, class wins count only in
// the creature's own class, the fifth lifts the class (to 4 from 3, where they stay at 5), and
// progress keeps the furthest class x 5 + opponent.
TEST_F(KarateTest, ResultsCountClassWinsAndProgress) {
    struct Case {
        KarateSlotFields before;
        u8 twoPlayer;
        s8 cls, opponent, entryClass;
        u8 result;
        KarateSlotFields after;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0, {1, 0, 1, 0, 1, 1, 0, 0}},
        {{4, 0, 4, 0, 4, 4, 0, 0}, 0, 0, 5, 0, 0, {5, 1, 0, 0, 5, 5, 0, 0}},
        {{19, 3, 4, 0, 9, 9, 0, 0}, 0, 3, 5, 3, 0, {20, 4, 5, 0, 10, 10, 0, 0}},
        {{20, 1, 2, 0, 3, 3, 0, 0}, 0, 0, 2, 1, 0, {20, 1, 2, 0, 4, 4, 0, 0}}, // off class: no class win
        {{7, 1, 2, 0, 9999, 9999, 0, 0}, 0, 1, 3, 1, 0, {8, 1, 3, 0, 9999, 9999, 0, 0}},
        {{7, 1, 2, 0, 3, 3, 0, 0}, 0, 1, 0, 1, 1, {7, 1, 2, 0, 4, 3, 1, 0}},
        {{7, 1, 2, 0, 3, 3, 0, 0}, 0, 1, 0, 1, 2, {7, 1, 2, 0, 4, 3, 0, 1}},
        {{7, 4, 5, 0, 3, 3, 0, 0}, 0, 3, 5, 4, 0, {20, 4, 5, 0, 4, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        PemuSlot s{};
        KarateSlotWrite(&s, c.before);
        work = {};
        work.slot[0] = &s;
        work.cls = c.cls;
        work.opponent = c.opponent;
        work.entryClass = static_cast<u8>(c.entryClass);
        work.result = c.result;
        KarateResultRecord(&work);
        const KarateSlotFields f = KarateSlotRead(&s);
        EXPECT_EQ(f.progress, c.after.progress);
        EXPECT_EQ(f.cls, c.after.cls);
        EXPECT_EQ(f.classWins, c.after.classWins);
        EXPECT_EQ(f.bouts, c.after.bouts);
        EXPECT_EQ(f.wins, c.after.wins);
        EXPECT_EQ(f.losses, c.after.losses);
        EXPECT_EQ(f.draws, c.after.draws);
        // The fields sit at bytes 266..277 of the record.
        EXPECT_EQ(reinterpret_cast<const u8*>(&s)[268], f.classWins);
        u16 bouts;
        std::memcpy(&bouts, reinterpret_cast<const u8*>(&s) + 270, 2);
        EXPECT_EQ(bouts, f.bouts);
    }
    // Two players: both sides count the bout, the winner a win and the other a loss.
    PemuSlot s0{}, s1{};
    work = {};
    work.twoPlayer = 1;
    work.slot[0] = &s0;
    work.slot[1] = &s1;
    work.result = 1;
    KarateResultRecord(&work);
    EXPECT_EQ(KarateSlotRead(&s0).losses, 1);
    EXPECT_EQ(KarateSlotRead(&s1).wins, 1);
    EXPECT_EQ(KarateSlotRead(&s0).bouts + KarateSlotRead(&s1).bouts, 2);
}

// Requesting the same action again starts it over; a face-fixed creature (kind 20) keeps its
// eyes and mouth through the actions.
TEST_F(KarateTest, ActionsRestartAndFaceFixedCreaturesKeepTheirFace) {
    Task* t = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_NE(t, nullptr);
    KarateFighter* f = KarateFighterOf(t);
    KarateActionSet(t, 9);
    for (int i = 0; i < 4; ++i)
        KarateActionStep(t);
    EXPECT_GT(f->action->step, 0);
    KarateActionSet(t, 9);
    EXPECT_EQ(f->action->step, 0);
    EXPECT_EQ(f->action->action, 9);
    EXPECT_FALSE(f->action->flags & KARATE_ACT_FACE_FIXED);

    Task* fixed = Fighter(1, {0, 0, 0, 0, 0, 0, 0}, 20);
    ASSERT_NE(fixed, nullptr);
    KarateFighter* g = KarateFighterOf(fixed);
    EXPECT_TRUE(g->action->flags & KARATE_ACT_FACE_FIXED);
    const PemuFace before = *PemuFaceOf(g->pemu);
    for (s32 action : {9, 11, 20, 44}) {
        KarateActionSet(fixed, action);
        for (int i = 0; i < 40; ++i)
            KarateActionStep(fixed);
    }
    EXPECT_EQ(PemuFaceOf(g->pemu)->eyeIndex, before.eyeIndex);
    EXPECT_EQ(PemuFaceOf(g->pemu)->eyeTimer, before.eyeTimer);
    EXPECT_EQ(PemuFaceOf(g->pemu)->mouthTimer, before.mouthTimer);
    EXPECT_EQ(g->action->eye, -1);
}

// The clock shows 90 steadily during the announcement and blinks (hidden for the first 10 of 20
// frames) only while the fight runs with 5 seconds or less; a creature without a name has no plate.
TEST_F(KarateTest, ClockBlinksOnlyWhileFightingAndNamelessCreaturesHaveNoPlate) {
    Task* a = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
    Task* b = Fighter(1, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(a && b);
    std::memset(PemuSlotOf(KarateFighterOf(a)->pemu)->name, 0, 8);
    std::memcpy(PemuSlotOf(KarateFighterOf(b)->pemu)->name, "KOTA", 5);
    KarateBoutDisplaysCreate(main, 1);
    EXPECT_EQ(KarateShown.namePlates, 1);
    Task* clock = nullptr;
    for (Task* c = main->child; c; c = c->next == main->child ? nullptr : c->next)
        if (c->data1 && c->data1->pos.x == 296.0f) clock = c;
    ASSERT_NE(clock, nullptr);
    struct Case {
        u8 flow, boutState;
        s16 timeLeft, timer;
        s32 shown;
    } cases[] = {{KARATE_FLOW_ANNOUNCE, 0, 90, 3, 1}, {KARATE_FLOW_ANNOUNCE, 0, 5, 3, 1}, {KARATE_FLOW_FIGHT, 2, 6, 3, 1},
                 {KARATE_FLOW_FIGHT, 2, 5, 3, 0},     {KARATE_FLOW_FIGHT, 2, 5, 13, 1},    {KARATE_FLOW_FIGHT, 3, 2, 3, 1}};
    for (const Case& c : cases) {
        main->data1->action = c.flow;
        work.boutState = c.boutState;
        work.timeLeft = c.timeLeft;
        clock->data1->timer = c.timer;
        EXPECT_EQ(KarateClockShown(clock), c.shown) << int(c.flow) << " " << c.timeLeft << " " << c.timer;
    }
}

// The judge signals side 1's win only when side 1 wins; a draw by time replays the start signal
// frozen at frame 10.9. The drummers roll once per bout set-up (two beats of each one-motion
// drummer), not during the menus.
TEST_F(KarateTest, JudgeSignalAndDrumRoll) {
    Task* a = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
    Task* b = Fighter(1, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(a && b);
    Task* judge = KarateJudgeCreate(main);
    ASSERT_NE(judge, nullptr);
    struct Case {
        u8 boutState;
        u16 downA, downB;
        f32 ha, hb;
        s32 motion;
    } cases[] = {{3, KARATE_ST_DOWN, 0, 1, 1, 4}, {3, 0, KARATE_ST_DOWN, 1, 1, 3}, {3, KARATE_ST_DOWN, KARATE_ST_DOWN, 1, 1, 3},
                 {4, 0, 0, 900, 100, 5},          {4, 0, 0, 100, 900, 6},          {4, 0, 0, 500, 500, 1}};
    for (const Case& c : cases) {
        judge->data1->action = 4;
        work.boutState = c.boutState;
        a->data1->status = c.downA;
        b->data1->status = c.downB;
        KarateFighterOf(a)->health = c.ha;
        KarateFighterOf(b)->health = c.hb;
        judge->exec(judge);
        EXPECT_EQ(KarateJudgeMotion(judge), c.motion) << int(c.boutState) << " " << c.downA << " " << c.ha;
    }
    EXPECT_EQ(KarateShown.judgeSignal[4], 1);

    Task* mgr = KarateDrummerMgrCreate();
    ASSERT_NE(mgr, nullptr);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            for (Task* c = mgr->child; c; c = c->next == mgr->child ? nullptr : c->next)
                c->exec(c);
    };
    main->data1->action = KARATE_FLOW_MODE;
    frames(300);
    EXPECT_EQ(KarateShown.drumRolls, 0);
    work.phase = 3;
    frames(1);
    work.phase = 0;
    frames(60);
    main->data1->action = KARATE_FLOW_SETUP;
    frames(400);
    EXPECT_EQ(KarateShown.drumRolls, 4);
    frames(400);
    EXPECT_EQ(KarateShown.drumRolls, 4);
}
} // namespace

namespace {
// The introduction's close-ups: each fighter's fixed framing is held one level above the karate
// camera, blended in over 20 frames, while the karate camera moves on beneath it; the level goes
// when the introduction ends.
TEST_F(KarateTest, IntroductionCloseUpsHoldTheirFraming) {
    CameraNoInit = 1; // the hall's camera stack as in play, without the start-up camera on top
    CameraCreate(1);
    ASSERT_NE(CameraTask, nullptr);
    CameraTask->exec(CameraTask);
    Task* cam = KarateCameraCreate();
    ASSERT_NE(cam, nullptr);
    main->data1->action = KARATE_FLOW_SETUP;
    const auto frame = [cam] {
        cam->exec(cam);
        CameraTask->exec(CameraTask);
    };
    frame();
    const s32 base = CameraGetLevel(0);
    const CameraView& view = CameraScreens[0].view;
    const auto until = [&](s32 level) {
        int n = 0;
        while (n < 400 && CameraGetLevel(0) != level) {
            frame();
            ++n;
        }
        return n;
    };
    ASSERT_LT(until(base + 1), 400); // 170 frames after the set-up, and 106 into the introduction
    struct Shot {
        f32 x, z, tx;
    } shots[2] = {{-24.0f, 12.0f, 4.0f}, {24.0f, 12.0f, -3.8f}};
    for (int side = 0; side < 2; ++side) {
        ASSERT_EQ(CameraGetLevel(0), base + 1) << side;
        for (int i = 0; i < 19; ++i)
            frame();
        EXPECT_GT(std::fabs(view.pos.x - shots[side].x), 0.1f) << side; // still blending
        // Held from the 20th frame of the close-up until the next one, or the introduction's
        // end: 97 frames from the close-up.
        for (int i = 19; i < (side == 0 ? 97 : 96); ++i) {
            frame();
            ASSERT_NEAR(view.pos.x, shots[side].x, 0.001f) << side << " " << i;
            ASSERT_NEAR(view.pos.z, shots[side].z, 0.001f) << side << " " << i;
            ASSERT_NEAR(view.target.x, shots[side].tx, 0.001f) << side << " " << i;
        }
    }
    frame();
    EXPECT_EQ(CameraGetLevel(0), base); // the introduction ended: the karate camera shows
    EXPECT_NEAR(view.pos.z, 35.0f, 0.01f);
}

// One flow step from a state, step and timer (the flow clears phase and busy every frame).
void FlowFrom(Task* main, u8 state, u8 step, s16 timer) {
    main->data1->action = state;
    main->data1->index = step;
    main->data1->timer = timer;
    KarateFlowStep(main);
}

// After the result: a loss, a draw or a two-player bout fades back to the menus; a win goes on to
// the next opponent, the fifth to the champion state (class 3 also the achievement); the fade
// returns to the menus only when asked, and the closing of the menus restarts at opponent 0.
TEST_F(KarateTest, FlowAfterTheResultAndTheNextTournament) {
    struct Case {
        u8 twoPlayer, result;
        s8 opponent;
        u16 status;
        u8 next;
        bool toMenu;
    } cases[] = {
        {0, 1, 2, 0, KARATE_FLOW_FADE, true},        {0, 2, 2, 0, KARATE_FLOW_FADE, true},
        {0, 0, 2, 0, KARATE_FLOW_FADE, false},       {0, 0, 5, 0, KARATE_FLOW_CHAMPION, false},
        {1, 0, 0, 0, KARATE_FLOW_FADE, true},        {1, 1, 0, KARATE_TWO_ONLY, KARATE_FLOW_FADE, false},
    };
    for (const Case& c : cases) {
        work = {};
        work.twoPlayer = c.twoPlayer;
        work.result = c.result;
        work.opponent = c.opponent;
        main->data1->status = c.status;
        FlowFrom(main, KARATE_FLOW_RESULT, 2, 600);
        EXPECT_EQ(main->data1->action, c.next) << int(c.result) << " " << int(c.opponent);
        EXPECT_EQ((main->data1->status & KARATE_TO_MENU) != 0, c.toMenu);
    }
    for (u16 status : {u16(0), u16(KARATE_TO_MENU), u16(KARATE_TWO_ONLY)}) {
        main->data1->status = status;
        FlowFrom(main, KARATE_FLOW_FADE, 1, 10);
        EXPECT_EQ(main->data1->action, status ? KARATE_FLOW_OPEN : KARATE_FLOW_SETUP);
    }
    work = {};
    work.opponent = 3;
    FlowFrom(main, KARATE_FLOW_CLOSE, 0, 5);
    EXPECT_EQ(main->data1->action, KARATE_FLOW_SETUP);
    EXPECT_EQ(work.opponent, 0);
}

// The class menu's cursor stops at class 2, or at class 3 when it is offered (and only then does
// the list show class 3's plate); the emblem of a class is given once, a second championship goes
// straight to leaving.
TEST_F(KarateTest, ClassThreeOfferAndTheEmblemOnce) {
    for (bool offered : {false, true}) {
        work = {};
        main->data1->status = offered ? KARATE_CLASS3 : 0;
        PadPress[0] = 0;
        FlowFrom(main, KARATE_FLOW_CLASS, 0, 0);
        for (int i = 0; i < 5; ++i) {
            PadPress[0] = MENU_DOWN;
            KarateFlowStep(main);
        }
        PadPress[0] = MENU_CONFIRM;
        KarateFlowStep(main);
        PadPress[0] = 0;
        EXPECT_EQ(work.cls, offered ? 3 : 2);
        EXPECT_EQ(main->data1->action, KARATE_FLOW_CONFIRM);
        Task* list = KarateItemListCreate(main, 1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->data1->ang[0], offered ? 5 : 4);
    }
    const u8 kept = SaveImageBuf.gardenEmblemsB[2];
    SaveImageBuf.gardenEmblemsB[2] = 0;
    work = {};
    work.cls = 2;
    FlowFrom(main, KARATE_FLOW_CHAMPION, 2, 600);
    EXPECT_EQ(SaveImageBuf.gardenEmblemsB[2], 1);
    EXPECT_EQ(main->data1->index, 3); // the emblem display runs
    EXPECT_EQ(PlayEnded, 1);
    PlayEnded = 0;
    FlowFrom(main, KARATE_FLOW_CHAMPION, 2, 600);
    EXPECT_EQ(main->data1->action, KARATE_FLOW_LEAVE);
    SaveImageBuf.gardenEmblemsB[2] = kept;
}
} // namespace

namespace {
// Dizzy recovery: a press of decide marks the mash and, at frame 5 of the cycle, adds
// min(200, nerve / 1000 x 300 + 100) spirit; in two-player bouts each side reads its own
// controller from the pad history; a computer side recovers at frame 30 by itself.
TEST_F(KarateTest, DizzyRecoveryByMashingOwnControllerOrByItself) {
    struct Case {
        u8 twoPlayer;
        s32 side;
        u32 press0, history0, history1;
        f32 nerve;
        f32 gain;
    } cases[] = {
        {0, 0, MENU_CONFIRM, 0, 0, 500, 200}, // 250, at most 200
        {0, 0, MENU_CONFIRM, 0, 0, 200, 160},
        {0, 0, 0, 0, 0, 200, 0},
        {1, 1, 0, 0, 0x4, 200, 160},
        {1, 1, MENU_CONFIRM, 0x4, 0, 200, 0}, // the other controller's press
        {1, 0, 0, 0x4, 0, 0, 100},
    };
    for (const Case& c : cases) {
        work = {};
        work.twoPlayer = c.twoPlayer;
        Task* t = Fighter(c.side, {0, 0, 0, 0, 0, 0, 0});
        ASSERT_NE(t, nullptr);
        KarateFighter* f = KarateFighterOf(t);
        f->nerve = c.nerve;
        f->spirit = 500.0f;
        t->data1->action = KARATE_FS_DIZZY;
        f->action->flags |= KARATE_ACT_RECOVER;
        t->data1->byte3 = 4;
        PadPress[0] = c.press0;
        PadHistory[0].press = c.history0;
        PadHistory[1].press = c.history1;
        KarateSpiritStep(t);
        PadPress[0] = 0;
        PadHistory[0].press = PadHistory[1].press = 0;
        t->data1->byte3 = 5;
        KarateSpiritStep(t);
        EXPECT_NEAR(f->spirit, 500.0f - 2000.0f / 1800.0f + c.gain, 0.01f) << int(c.twoPlayer) << " " << c.side;
        EXPECT_FALSE(t->data1->status & KARATE_ST_MASHED);
        TaskRelease(t);
    }
    // A computer opponent: at frame 30, 0.6..1 of the gain, at most 200.
    const KZS_VECTOR at = {5, 8, 19};
    Task* cpu = KaratePemuCreate(&KarateOpponents[2], &at, -16384, 1, 0);
    ASSERT_NE(cpu, nullptr);
    KarateFighter* f = KarateFighterOf(cpu);
    f->nerve = 0.0f;
    f->spirit = 500.0f;
    cpu->data1->action = KARATE_FS_DIZZY;
    f->action->flags |= KARATE_ACT_RECOVER;
    cpu->data1->byte3 = 30;
    KarateSpiritStep(cpu);
    const f32 gained = f->spirit - (500.0f - 1000.0f / 1800.0f);
    EXPECT_GE(gained, 60.0f - 0.01f);
    EXPECT_LE(gained, 100.0f + 0.01f);
}

// In the garden (one-player play: player 2's controller switch off) the pad history still carries
// player 2's own controller, so a dizzy side 1 of a two-player bout recovers by mashing. Before,
// player 2's entry stayed empty and side 1 never recovered.
TEST_F(KarateTest, PlayerTwosControllerReachesTheHistoryAndRecoversSideOne) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    ASSERT_TRUE(pads.Start());
    const s32 keptInput = PadInputOn, keptOne = PlayerPadOn[0], keptTwo = PlayerPadOn[1];
    PadInputOn = 1;
    PlayerPadOn[0] = 1;
    PlayerPadOn[1] = 0;
    Task* history = PadHistoryCreate();
    ASSERT_NE(history, nullptr);
    work.twoPlayer = 1;
    Task* t = Fighter(1, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_NE(t, nullptr);
    KarateFighter* f = KarateFighterOf(t);
    f->nerve = 200.0f;
    f->spirit = 500.0f;
    t->data1->action = KARATE_FS_DIZZY;
    f->action->flags |= KARATE_ACT_RECOVER;
    pads.input.SetPadButton(1, plat::PAD_SLOT_A, true);
    pads.Step();
    history->exec(history);
    EXPECT_NE(PadHistoryPress(1) & 0x4u, 0u);
    t->data1->byte3 = 4;
    KarateSpiritStep(t);
    t->data1->byte3 = 5;
    KarateSpiritStep(t);
    EXPECT_NEAR(f->spirit, 500.0f - 2000.0f / 1800.0f + 160.0f, 0.01f);
    pads.input.SetPadButton(1, plat::PAD_SLOT_A, false);
    TaskRelease(history);
    PadInputOn = keptInput;
    PlayerPadOn[0] = keptOne;
    PlayerPadOn[1] = keptTwo;
}
} // namespace

namespace {
// The main task's camera is a task of its own: freeing the main task takes it along. The master's
// set-up starts the four link ports once; its teardown marks them stopped, so that the next visit
// starts them afresh.
// Karate as the visit's first area (two players from the front end) after a stage whose land was
// drawn as chunk models: the set-up makes the arena's land mesh land all the same.
TEST_F(KarateTest, TheArenaIsMeshLandWhateverCameBefore) {
    TaskReleaseAll();
    KarateWorkPtr = nullptr;
    LinkManagerCreate();
    const s32 keptMode = LandMeshMode;
    LandMeshMode = 0;
    PemuStgKarateProlog();
    ASSERT_NE(KarateMasterTask, nullptr);
    Task* master = KarateMasterTask;
    master->exec(master); // the set-up
    EXPECT_EQ(LandMeshMode, 1);
    TaskRelease(master);
    LinkManagerRelease();
    LandMeshMode = keptMode;
}

TEST_F(KarateTest, TheMainTaskTakesItsCameraAndTheMasterStopsTheLinkPorts) {
    TaskReleaseAll();
    KarateWorkPtr = nullptr;
    Task* m = KarateMainCreate();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(KarateWorkPtr, nullptr);
    EXPECT_EQ(TaskCountByName("KarateCameraExec"), 1);
    TaskRelease(m);
    EXPECT_EQ(KarateWorkPtr, nullptr);
    TaskRunLevels();
    EXPECT_EQ(TaskCountByName("KarateCameraExec"), 0);

    LinkManagerCreate();
    ASSERT_NE(LinkManager, nullptr);
    LinkManager->portsOpened = 0;
    PemuStgKarateProlog();
    ASSERT_NE(KarateMasterTask, nullptr);
    Task* master = KarateMasterTask;
    master->exec(master); // the set-up
    EXPECT_EQ(LinkManager->portsOpened, 1);
    TaskRelease(master);
    EXPECT_EQ(LinkManager->portsOpened, 0);
    EXPECT_EQ(KarateMasterTask, nullptr);
    LinkManagerRelease();
}
} // namespace

namespace {
// A blow that takes the defender's health to exactly 0 knocks it down during a running bout, the
// same as one that would take it below 0; a blow that leaves 1 does not.
TEST_F(KarateTest, ABlowToExactlyZeroHealthKnocksDown) {
    struct Case {
        f32 health;
        bool down;
    } cases[] = {{1000.0f, true}, {900.0f, true}, {1001.0f, false}};
    for (const Case& c : cases) {
        Task* a = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
        Task* b = Fighter(1, {0, 0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(a && b);
        KarateFighter* att = KarateFighterOf(a);
        KarateFighter* def = KarateFighterOf(b);
        att->strength = 2000.0f; // x (1.1 - 0.2 x 0.5) = 2000, less the guard: 1000
        def->guard = 1000.0f;
        def->healthMax = 3000.0f;
        def->health = c.health;
        work.boutState = 2;
        work.busy = 0;
        b->data1->action = KARATE_FS_HIT;
        b->data1->index = 0;
        b->data1->status = 0;
        {
            ScriptedRandom r(std::vector<s32>(16, 16384));
            KaratePemuExec(b);
        }
        EXPECT_EQ((b->data1->status & KARATE_ST_DOWN) != 0, c.down) << c.health;
        EXPECT_EQ(work.busy, c.down ? 2 : 0) << c.health;
        EXPECT_FLOAT_EQ(def->health, c.down ? 0.0f : 1.0f) << c.health;
        TaskRelease(a);
        TaskRelease(b);
    }
}
} // namespace

namespace {
// Each frame the fighter's two hand shapes are put at the creature's two hand points.
TEST_F(KarateTest, HandShapesFollowTheHandPoints) {
    Task* a = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
    ASSERT_NE(a, nullptr);
    KarateFighter* f = KarateFighterOf(a);
    ASSERT_TRUE(f->pemu && a->data1->colli && a->data1->colli->shapeCount == 2);
    PemuWork* pw = PemuWorkOf(f->pemu);
    pw->handPoint[0] = {1.5f, 9.0f, 18.0f};
    pw->handPoint[1] = {-2.5f, 10.0f, 20.0f};
    a->data1->action = KARATE_FS_DEFEATED; // a state with no step of its own
    KaratePemuExec(a);
    const ColliShape* s = a->data1->colli->shapes;
    EXPECT_FLOAT_EQ(s[0].centre.x, 1.5f);
    EXPECT_FLOAT_EQ(s[0].centre.y, 9.0f);
    EXPECT_FLOAT_EQ(s[0].centre.z, 18.0f);
    EXPECT_FLOAT_EQ(s[1].centre.x, -2.5f);
    EXPECT_FLOAT_EQ(s[1].centre.y, 10.0f);
    EXPECT_FLOAT_EQ(s[1].centre.z, 20.0f);
}
} // namespace

namespace {
// The strikes without a motion controller (30-frame motions, one frame a step): the strike's hit
// opens when its row has blended in and ends at its row's first event (frame 4) with the recovery
// until the second (6); the strong strike's hit waits for the first event (0), the recovery runs
// from the second (6.3) to the third (9). Both finish once their motion has ended.
TEST_F(KarateTest, StrikesOpenAndCloseTheirHitAtTheirRowsEvents) {
    struct Case {
        s32 action, steps;
        u8 step;
        bool hit, recover, finished;
    } cases[] = {
        {4, 1, 1, false, false, false}, {4, 2, 2, true, false, false},   {4, 4, 2, true, false, false},
        {4, 5, 3, false, true, false},  {4, 6, 3, false, true, false},   {4, 7, 4, false, false, false},
        {4, 30, 4, false, false, false}, {4, 31, 5, false, false, true}, {4, 40, 5, false, false, true},
        {5, 2, 2, false, false, false}, {5, 3, 3, true, false, false},   {5, 7, 3, true, false, false},
        {5, 8, 4, false, true, false},  {5, 9, 4, false, true, false},   {5, 10, 5, false, false, false},
        {5, 30, 5, false, false, false}, {5, 31, 6, false, false, true}, {5, 40, 6, false, false, true},
    };
    for (const Case& c : cases) {
        Task* t = Fighter(0, {0, 0, 0, 0, 0, 0, 0});
        ASSERT_NE(t, nullptr);
        KarateFighter* f = KarateFighterOf(t);
        KarateActionSet(t, c.action);
        for (int i = 0; i < c.steps; ++i)
            KarateActionStep(t);
        EXPECT_EQ(f->action->step, c.step) << c.action << " after " << c.steps;
        EXPECT_EQ((f->action->flags & KARATE_ACT_HIT) != 0, c.hit) << c.action << " after " << c.steps;
        EXPECT_EQ((f->action->flags & KARATE_ACT_RECOVER) != 0, c.recover) << c.action << " after " << c.steps;
        EXPECT_EQ((t->data1->status & KARATE_ST_FINISHED) != 0, c.finished) << c.action << " after " << c.steps;
        TaskRelease(t);
    }
}

// When a hit reaction's motion is done: a fighter that is down stays in the reaction's pose, a
// weak child falls (action 40), any other fighter blends to the recovery row of the reaction.
TEST_F(KarateTest, AReactionEndsInThePoseTheFighterIsIn) {
    struct Case {
        s32 action;
        bool down;
        u8 kind;
        u16 skill3;
        s32 nextAction, nextRow;
    } cases[] = {
        {10, true, 5, 0, 10, 10},     // down: stays
        {9, false, 2, 100, 40, 40},   // weak child: falls
        {9, false, 5, 0, 9, 1},       // light: back to stance 1
        {11, false, 5, 0, 11, 35},    // heavy: its recovery row
        {29, false, 5, 0, 29, 19},    // light while tired or floored
    };
    for (const Case& c : cases) {
        Task* t = Fighter(0, {0, 0, c.skill3, 0, 0, 0, 0}, c.kind);
        ASSERT_NE(t, nullptr);
        KarateFighter* f = KarateFighterOf(t);
        if (c.down) t->data1->status |= KARATE_ST_DOWN;
        KarateActionSet(t, c.action);
        // A body without a motion controller plays each motion for 30 frames; one frame more
        // lets the next request blend in.
        for (int i = 0; i < 32; ++i)
            KarateActionStep(t);
        EXPECT_EQ(f->action->action, c.nextAction) << c.action << " " << c.down;
        EXPECT_EQ(f->action->row, c.nextRow) << c.action << " " << c.down;
        TaskRelease(t);
    }
}
} // namespace

namespace {
// The bout's result over the music streams of the headless kit: the result waits while the
// jingle it started plays, and goes on once the jingle has ended.
class KarateMusic : public KarateTest {
  protected:
    void SetUp() override {
        KarateTest::SetUp();
        oldDir_ = plat::CurrentDirectory();
        plat::CurrentDirectorySet(folder_.Path());
        // Half a second of jingle (30 frames).
        folder_.Write("resource/gd_PC/ADX/c_btl_wn.adx", plat::StreamHeaderImage({48000, 2, 24000}));
        StreamPlayerTable::InstanceSet(&table_);
        table_.Init(0, 0);
        MusicOn = 1;
        ASSERT_NE(AdxTaskCreate(), nullptr);
    }
    void TearDown() override {
        KarateTest::TearDown();
        table_.Shutdown();
        StreamPlayerTable::InstanceSet(nullptr);
        plat::CurrentDirectorySet(oldDir_);
    }
    // One logic step of the tasks and the stream system, then the flow.
    void Frame() {
        TaskRunLevels();
        table_.adx->Update();
        KarateFlowStep(main);
    }
    TempFolder folder_;
    std::string oldDir_;
    StreamPlayerTable table_;
};

TEST_F(KarateMusic, TheResultWaitsForItsJingleToEnd) {
    work.result = 0; // a win against opponent 2 goes on to the fade
    work.opponent = 2;
    FlowFrom(main, KARATE_FLOW_RESULT, 0, 0); // the win jingle starts
    int frames = 0;
    while (main->data1->action == KARATE_FLOW_RESULT && frames < 200) {
        Frame();
        ++frames;
        if (frames == 20) {
            EXPECT_EQ(MusicBusy(), 1); // the jingle plays: the result still shows
        }
    }
    EXPECT_EQ(main->data1->action, KARATE_FLOW_FADE);
    EXPECT_GE(frames, 30);
    EXPECT_LT(frames, 100);
}
} // namespace
