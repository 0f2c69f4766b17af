// The hovering mech bosses through the program's own path: stage 61 played by the villain's
// walker against Varkel until it is destroyed (the energy gun and its 3D cursor on the way),
// stage 62 against Skavver with its plan after every hit, and Varkel's damage rule on a boss of
// its own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/BossCommon/boss.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossGuardRobo/Skavver/skavver.h"
#include "src/BossGuardRobo/Varkel/varkel.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/motionctrl.h"
#include "src/module_table.h"
#include "src/stage_clear.h"
#include "src/stagelight.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {
class VarkelScenario : public walker_test::Walker {
  protected:
    void Prepare() override {
        Walker::Prepare();
        stage.stage = 61;
        stage.objectList = &VarkelObjects;
        stage.setFirst = "SET_B_VARKEL_S.BIN";
        stage.setSecond = "SET_B_VARKEL_U.BIN";
        stage.setObjects = {};
        stage.lightFile = false;
    }
    Task* Gauge() {
        for (Task* t : TaskRingLive(TaskLevelHeads[3]))
            if (t->exec == BossPowerGuageExec) return t;
        return nullptr;
    }
    // A walker shot from player 1 at the cockpit, 20 short of it.
    void ShootAt(const KZS_VECTOR& to) {
        KZS_VECTOR dir = {to.x - d->pos.x, to.y - (d->pos.y + 15.0f), to.z - d->pos.z};
        const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = {dir.x / len, dir.y / len, dir.z / len};
        const KZS_VECTOR muzzle = {to.x - dir.x * 20.0f, to.y - dir.y * 20.0f, to.z - dir.z * 20.0f};
        const KZS_VECTOR vel = {dir.x * 8.0f, dir.y * 8.0f, dir.z * 8.0f};
        WalkerBulletSpawn(nullptr, &vel, &muzzle);
    }
};

TEST_F(VarkelScenario, FourCockpitHitsThroughTheEnergyGunDestroyItAndClearTheStage) {
    ASSERT_TRUE(StartAndPlay(61, PLBASE_VILLAIN_WALKER));
    EXPECT_EQ(CurrentMode->init, BossVarkelInit);
    Task* boss = VarkelTask;
    ASSERT_NE(boss, nullptr);
    GroboBody* w = GroboBodyOf(boss);
    BossWork* b = BossWorkOf(boss);
    TaskData1* bd = boss->data1;
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    EXPECT_EQ(bd->action, VARKEL_INTRO);
    EXPECT_EQ(bd->pos.x, 170.0f);
    EXPECT_EQ(b->health, 4.0f);
    EXPECT_EQ(d->pos.x, 0.0f);
    EXPECT_EQ(d->pos.z, 0.0f);
    EXPECT_EQ(PlayerPadOn[0], 0);

    // The level under the intro camera gets an adjust of its own; the intro's end takes it off.
    ASSERT_GE(Until(100, [] { return CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_BOSSINIT; }), 0);
    s32 below = CameraGetLevel(0) - 1;
    while (below > 0 && CameraScreens[0].modes[below].id == 0)
        below--;
    ASSERT_EQ(CameraSetAdjust(0, below, CAMERA_ADJ_HALF), 1);
    int intro = 0;
    while (PlayerPadOn[0] == 0 && intro < 600) {
        Frame();
        intro++;
    }
    EXPECT_NEAR(intro, 450, 100); // counted from the end of the fade-in
    EXPECT_EQ(CameraScreens[0].adjusts[below].id, CAMERA_ADJ_NONE);
    EXPECT_EQ(CameraGetModeAt(0, CameraGetLevel(0)), CAMERA_BOSSPOINT);
    Task* gauge = Gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->data1->pos.x, 128.0f); // 4 units
    EXPECT_EQ(bd->action, VARKEL_TAKEOFF);

    // Player 1 held near the centre; shots at the cockpit whenever it is lockable and the boss
    // is not recovering or taking off.
    int hits = 0, frames = 0, energy = 0, bombs = 0;
    bool cursorSeen = false;
    std::vector<u8> after;
    f32 health = b->health;
    u8 last = bd->action;
    while (b->health > 0.0f && frames < 9000) {
        ww->head.life = 100.0f; // the walker outlives the fight
        if (std::fabs(d->pos.x) > 40.0f || std::fabs(d->pos.z) > 40.0f) d->pos = {0.0f, d->pos.y, 0.0f};
        // Held while it takes off or flies back after a hit (a hit there only starts that over),
        // and in an energy attack until its bomb has burst.
        const u8 a = bd->action;
        const bool fight = (a >= VARKEL_PASS && a <= VARKEL_VOLLEY) || (a == VARKEL_ENERGY && bombs > hits - 1);
        const bool open = w->pit && (w->pit->data1->status & 0x100) && !(bd->status & VARKEL_HIT) && fight;
        if (open && frames % 6 == 0) ShootAt(w->pitPoint);
        Frame();
        frames++;
        if (bd->action != last) {
            if (hits > 0 && last == VARKEL_TAKEOFF) after.push_back(bd->action);
            last = bd->action;
        }
        if (bd->action == VARKEL_ENERGY) {
            energy++;
            if (Grobo3DCursorLive) cursorSeen = true;
        }
        if (bd->action == VARKEL_ENERGY && TaskCountByName("BossGroboEBombExec") > 0 && bombs < hits) bombs = hits;
        if (b->health < health) {
            hits++;
            EXPECT_EQ(b->health, health - 1.0f);
            health = b->health;
        }
    }
    ASSERT_EQ(hits, 4) << frames;
    EXPECT_GT(energy, 300);
    EXPECT_TRUE(cursorSeen);
    EXPECT_EQ(bombs, 3); // one energy attack after each of the first three hits
    // Every take-off after a hit leads to the energy gun.
    for (u8 a : after)
        EXPECT_EQ(a, VARKEL_ENERGY);
    Frame();
    EXPECT_TRUE(bd->action == VARKEL_DIE_AIR || bd->action == VARKEL_DIE_GROUND);
    const bool air = bd->action == VARKEL_DIE_AIR;
    EXPECT_EQ(Grobo3DCursorLive, nullptr);
    EXPECT_EQ(w->pit, nullptr);
    int clearAt = 0;
    while (!StageCleared && clearAt < 400) {
        Frame();
        clearAt++;
    }
    EXPECT_NEAR(clearAt, air ? 241 : 91 + 241, 2);
    EXPECT_EQ(PlayerPadOn[0], 0);
    ASSERT_GE(Until(200, [&] { return Gauge() == nullptr || Gauge()->data1->action == BOSS_GAUGE_CLOSE; }), 0);
    EXPECT_EQ(TaskCountByName("BossVarkelExec"), 1); // the wreck stays
    EXPECT_EQ(StageLightPlayer[0], 0);

    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(VarkelTask, nullptr);
}
TEST_F(VarkelScenario, AtFullHealthAPlainPassAGunPassThenTwelveMissilesAStompAndTakeOff) {
    ASSERT_TRUE(StartAndPlay(61, PLBASE_VILLAIN_WALKER));
    Task* boss = VarkelTask;
    ASSERT_NE(boss, nullptr);
    BossWork* b = BossWorkOf(boss);
    GroboBody* w = GroboBodyOf(boss);
    TaskData1* bd = boss->data1;
    ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    std::vector<std::pair<u8, bool>> states; // (state, gun pass) in order of entry
    auto run = [&](int limit, u8 state) {
        for (int f = 0; f < limit; f++) {
            if (bd->action == state) return f;
            ww->head.life = 100.0f;
            Frame();
            if (states.empty() || states.back().first != bd->action)
                states.push_back({bd->action, (bd->status & VARKEL_GUN_PASS) != 0});
        }
        return -1;
    };
    ASSERT_GE(run(3000, VARKEL_VOLLEY), 0);
    std::vector<u8> order;
    std::vector<bool> gunPasses;
    for (const auto& [state, gun] : states) {
        order.push_back(state);
        if (state == VARKEL_PASS) gunPasses.push_back(gun);
    }
    EXPECT_EQ(order, std::vector<u8>({VARKEL_INTRO, VARKEL_TAKEOFF, VARKEL_PASS, VARKEL_TURN, VARKEL_PASS, VARKEL_TURN,
                                      VARKEL_LAND, VARKEL_VOLLEY}));
    EXPECT_EQ(gunPasses, std::vector<bool>({false, true}));
    EXPECT_TRUE(bd->status & VARKEL_LANDED);
    EXPECT_EQ((b->user0 >> 8) & 0xFF, 12u);
    std::vector<Task*> loaded(w->missiles, w->missiles + 12);
    // Slot 11 first, then down to 0: 12 frames apart, 36 after each group of four.
    std::vector<int> gaps, slots;
    int last = 0, f = 0;
    u32 left = 12;
    while (left > 0 && f < 600) {
        Frame();
        f++;
        const u32 now = (b->user0 >> 8) & 0xFF;
        if (now < left) {
            gaps.push_back(f - last);
            last = f;
            left = now;
            slots.push_back((int)now);
            EXPECT_EQ(w->missiles[now], nullptr);
            if (loaded[now] && loaded[now]->exec != TaskRelease) {
                EXPECT_EQ(loaded[now]->data1->action, GROBO_MISSILE_FLYING);
            }
        }
    }
    ASSERT_EQ(gaps.size(), 12u);
    EXPECT_EQ(slots, std::vector<int>({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(std::vector<int>(gaps.begin() + 1, gaps.end()),
              std::vector<int>({12, 12, 12, 36, 12, 12, 12, 36, 12, 12, 12}));
    const int stomp = run(200, VARKEL_STOMP);
    ASSERT_GE(stomp, 0);
    int stomping = 0;
    while (bd->action == VARKEL_STOMP && stomping < 400) {
        Frame();
        stomping++;
    }
    EXPECT_EQ(bd->action, VARKEL_TAKEOFF);
    EXPECT_GE(stomping, 1 + 1 + 120 + 40);
    EXPECT_EQ(b->health, 4.0f);
}

// The damage rule on a boss of its own (no stage): which state a cockpit hit leads to.
class VarkelDamage : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        PlayerData1Tbl[0] = nullptr;
        PlayerPadOn[0] = 0;
        Grobo3DCursorLive = nullptr;
    }
    TaskData1 player{};
};

TEST_F(VarkelDamage, TheLastHitHighUpOrLowDownAndAHitInTheAirLeadsToTheEnergyGun) {
    PlayerData1Tbl[0] = &player;
    const struct {
        u8 state;
        bool landed;
        f32 y, health;
        u8 next;
        f32 after;
    } cases[] = {
        {VARKEL_PASS, false, 5.0f, 1.0f, VARKEL_DIE_AIR, 0.0f},
        {VARKEL_PASS, false, 4.9f, 1.0f, VARKEL_DIE_GROUND, 0.0f},
        {VARKEL_STOMP, true, 0.0f, 1.0f, VARKEL_DIE_GROUND, 0.0f},
        {VARKEL_PASS, false, 10.0f, 3.0f, VARKEL_HIT_AIR, 2.0f},
        {VARKEL_ENERGY, false, 10.0f, 3.0f, VARKEL_HIT_AIR, 2.0f},
        {VARKEL_VOLLEY, true, 0.0f, 3.0f, VARKEL_HIT_GROUND, 2.0f},
        {VARKEL_HIT_GROUND, true, 0.0f, 3.0f, VARKEL_HIT_GROUND, 3.0f}, // thrown back, no cost
    };
    for (const auto& c : cases) {
        const KZS_VECTOR at = {0.0f, c.y, 0.0f};
        Task* boss = VarkelCreate(&at);
        ASSERT_NE(boss, nullptr);
        GroboBody* w = GroboBodyOf(boss);
        BossWork* b = BossWorkOf(boss);
        boss->data1->action = c.state;
        boss->data1->index = 1;
        boss->data1->timer = 100;
        boss->data1->status = c.landed ? VARKEL_LANDED : 0;
        b->health = c.health;
        w->pit->data1->colli->flags |= 0x20;
        BossVarkelExec(boss);
        EXPECT_EQ(boss->data1->action, c.next) << (int)c.state << " " << c.y;
        EXPECT_EQ(b->health, c.after) << (int)c.state << " " << c.y;
        EXPECT_EQ(boss->data1->index, 0);
        if (c.after == 0.0f) {
            // Every shape harmless and unbeatable, the hit bit clear.
            EXPECT_FALSE(boss->data1->status & VARKEL_HIT);
            for (u32 i = 0; i < boss->data1->colli->shapeCount; i++)
                EXPECT_EQ(boss->data1->colli->shapes[i].state & 0x0F, 0x0C) << i;
        }
        TaskRelease(boss);
    }
    // A hit in the air goes on to the energy gun even at health 3.
    const KZS_VECTOR high = {0.0f, 10.0f, 0.0f};
    Task* boss = VarkelCreate(&high);
    ASSERT_NE(boss, nullptr);
    boss->data1->action = VARKEL_HIT_AIR;
    boss->data1->status = VARKEL_HIT;
    BossWorkOf(boss)->health = 3.0f;
    int f = 0;
    while (boss->data1->action == VARKEL_HIT_AIR && f < 3000) {
        BossVarkelExec(boss);
        f++;
    }
    EXPECT_EQ(boss->data1->action, VARKEL_ENERGY);
    EXPECT_EQ((BossWorkOf(boss)->user0 >> 8) & 0xFF, 1u); // one shot above health 1
    TaskRelease(boss);
}

// Without a data module the body model is missing: the first creation names it in one line, a
// second creation in the same module's life says nothing more, and the display draws nothing.
TEST_F(VarkelDamage, WithoutTheDataModuleTheBodyModelIsNamedOnceAndNothingDraws) {
    PlayerData1Tbl[0] = &player;
    DataLibraryUnload(); // a new module life: no model known yet
    plat::DebugCaptureStart();
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    for (int i = 0; i < 2; i++) {
        Task* boss = VarkelCreate(&at);
        ASSERT_NE(boss, nullptr);
        EXPECT_FALSE(GroboBodyModelDrawn(boss));
        kzInitMatrixStack();
        boss->disp(boss);
        TaskRelease(boss);
    }
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "\"meshobject_varkel\""), 1u);
}

// Without the data module's motion table the boss is named without it in one line and runs on
// entries that pose nothing: their motions still come to their end, so no state waits for ever.
TEST_F(VarkelDamage, WithoutTheMotionTableTheEntriesPoseNothingAndStillEnd) {
    PlayerData1Tbl[0] = &player;
    DataLibraryUnload();
    plat::DebugCaptureStart();
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    Task* boss = VarkelCreate(&at);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "BossVarkelMotionTable"), 1u);
    MotionCtrl* m = BossWorkOf(boss)->motion;
    ASSERT_NE(m->table, nullptr);
    for (s32 e = 0; e < 17; e++) EXPECT_EQ(m->table[e].motion, nullptr) << e;
    for (s32 e : {0, 5, 7, 12}) { // entries that play once
        GroboMotion(boss, e);
        int steps = 0;
        while (!GroboMotionEnded(boss) && steps < 1000) {
            MotionCtrlStep(m);
            steps++;
        }
        EXPECT_LT(steps, 1000) << e;
    }
    TaskRelease(boss);
}

class SkavverScenario : public VarkelScenario {
  protected:
    void Prepare() override {
        Walker::Prepare();
        stage.stage = 62;
        stage.objectList = &SkavverObjects;
        stage.setFirst = "set_b_skavver_s.bin";
        stage.setSecond = "set_b_skavver_u.bin";
        stage.setObjects = {};
    }
};

TEST_F(SkavverScenario, FiveHitsEachFollowedByThePlanOfItsHealth) {
    ASSERT_TRUE(StartAndPlay(62, PLBASE_VILLAIN_WALKER));
    Task* boss = SkavverTask;
    ASSERT_NE(boss, nullptr);
    GroboBody* w = GroboBodyOf(boss);
    BossWork* b = BossWorkOf(boss);
    TaskData1* bd = boss->data1;
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    EXPECT_EQ(b->health, 5.0f);
    EXPECT_EQ(bd->pos.y, 50.0f);
    ASSERT_GE(Until(600, [] { return PlayerPadOn[0] != 0; }), 0);
    Task* gauge = Gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->data1->pos.x, 160.0f); // 5 units
    // (health, passes, shots) of the first plan after each hit.
    struct Plan {
        f32 health;
        u32 passes, shots;
        bool operator==(const Plan&) const = default;
    };
    std::vector<Plan> plans;
    int hits = 0, frames = 0;
    f32 health = b->health, lowest = bd->pos.y;
    bool planned = true, bombSeen = false;
    u8 last = bd->action;
    while (b->health > 0.0f && frames < 20000) {
        ww->head.life = 100.0f;
        if (std::fabs(d->pos.x) > 40.0f || std::fabs(d->pos.z) > 40.0f) d->pos = {0.0f, d->pos.y, 0.0f};
        const u8 a = bd->action;
        if (a == SKAVVER_ENERGY && TaskCountByName("BossGroboEBombExec") > 0) bombSeen = true;
        const bool fight = (a >= SKAVVER_PASS && a <= SKAVVER_VOLLEY) || (a == SKAVVER_ENERGY && bombSeen);
        const bool open = w->pit && (w->pit->data1->status & 0x100) && !(bd->status & SKAVVER_HIT_BIT) && fight;
        if (open && frames % 6 == 0) ShootAt(w->pitPoint);
        Frame();
        frames++;
        lowest = bd->pos.y < lowest ? bd->pos.y : lowest;
        if (last == SKAVVER_PLAN && bd->action != SKAVVER_PLAN && !planned) {
            plans.push_back({b->health, GroboPasses(b), GroboLoaded(b)});
            planned = true;
        }
        last = bd->action;
        if (b->health < health) {
            hits++;
            health = b->health;
            planned = false;
            bombSeen = false;
        }
    }
    ASSERT_EQ(hits, 5) << frames;
    EXPECT_EQ(plans, std::vector<Plan>({{4.0f, 3, 0}, {3.0f, 4, 1}, {2.0f, 4, 1}, {1.0f, 5, 3}}));
    EXPECT_GE(lowest, 8.5f);
    Frame();
    EXPECT_EQ(bd->action, SKAVVER_DESTROYED);
    EXPECT_EQ(Grobo3DCursorLive, nullptr);
    int clearAt = 0;
    while (!StageCleared && clearAt < 400) {
        Frame();
        clearAt++;
    }
    EXPECT_NEAR(clearAt, 240, 2);
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(SkavverTask, nullptr);
}

TEST(SkavverPlan, PassesAndShotsByHealth) {
    const struct {
        f32 health;
        bool shortened;
        s32 passes, shots;
    } cases[] = {{5.0f, false, 4, 0}, {5.0f, true, 3, 0}, {4.0f, true, 3, 0}, {3.0f, true, 4, 1},
                 {2.0f, false, 4, 1}, {1.0f, false, 5, 3}, {1.5f, false, 5, 3}};
    for (const auto& c : cases) {
        s32 p = -1, s = -1;
        SkavverPlan(c.health, c.shortened, &p, &s);
        EXPECT_EQ(p, c.passes) << c.health;
        EXPECT_EQ(s, c.shots) << c.health;
    }
}
} // namespace
