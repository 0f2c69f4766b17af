// Golem E's arena (stage 67) through the program's own path: a smoke task (the damaged-walker
// smoke, the foot smoke of both golem arenas) that ends itself is not released again by the
// stage's end, and a destroyed plate throws its dust
// within an eighth of a turn of the plate's own facing, whatever way the golem is turned.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/system.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolemE/golem_e.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"

namespace {
class GolemEArena : public GameScenario {
  protected:
    void Play() {
        stage.stage = 67;
        stage.objectList = &GolemEObjects;
        stage.setFirst = "set_b_Golem_e_s.bin";
        stage.setSecond = "set_b_Golem_e_u.bin";
        stage.setObjects = {};
        PlayDirect({0.0f, 200.0f, 210.0f});
        ASSERT_EQ(CurrentMode->init, GolemEStageInit);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(GolemEArena, ASmokeTaskThatEndedItselfIsNotReleasedAgainAtTheStageEnd) {
    Play();
    // The damaged-walker smoke of this arena and the foot smoke that both golem arenas make.
    const struct {
        s32 kind;
        const char* name;
    } kSmokes[] = {{FOOTSTEP_BLACKSMOKE, "BrokenDownSmokeExec"}, {FOOTSTEP_SMOKE, "SmokeExec"}};
    for (const auto& k : kSmokes) {
        Task* smoke = FootstepTasks[k.kind][0];
        ASSERT_NE(smoke, nullptr) << k.name;
        EXPECT_STREQ(smoke->name, k.name);
        // For one step the smoke finds no player: it ends itself, and its destructor empties the slot.
        PlayerWork* pw = PlayerWorkTbl[0];
        PlayerWorkTbl[0] = nullptr;
        smoke->exec(smoke);
        PlayerWorkTbl[0] = pw;
        EXPECT_EQ(smoke->exec, TaskRelease) << k.name;
    }
    Frame();
    for (const auto& k : kSmokes)
        EXPECT_EQ(FootstepTasks[k.kind][0], nullptr) << k.name;
    plat::DebugCaptureStart();
    ModuleEnd(); // the stage's end, as the program leaves it
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "already released"), 0u) << log;
    for (const auto& k : kSmokes)
        EXPECT_EQ(FootstepTasks[k.kind][0], nullptr) << k.name;
}

TEST_F(GolemEArena, ADestroyedPlatesDustFliesWithinAnEighthTurnOfThePlatesFacing) {
    Play();
    GolemWork* w = GolemWorkPtr;
    ASSERT_NE(w, nullptr);
    Task* plate = GolemWeakTable[0];
    ASSERT_NE(plate, nullptr);
    GolemWeakWorkOf(plate)->nextState = GOLEM_WEAK_DESTROYED;
    s32 samples = 0;
    for (int f = 0; f < 400 && samples < 4; f++) {
        std::set<const Particle*> before;
        for (const Particle* p = DustKindF.first; p; p = p->next)
            before.insert(p);
        w->yaw = 0x4000; // the golem turned a quarter to the side
        Frame();
        const KZS_VECTOR at = plate->data1->pos;
        const s32 facing = plate->data1->ang[1];
        for (const Particle* p = DustKindF.first; p; p = p->next) {
            if (before.count(p)) continue;
            const f32 dx = p->pos.x - at.x, dy = p->pos.y - at.y, dz = p->pos.z - at.z;
            if (dx * dx + dy * dy + dz * dz > 25.0f) continue; // dust of something else
            const KZS_VECTOR v = ParticleVelocity(p);
            const s32 heading = (s32)std::lround(std::atan2(v.x, v.z) * 10430.378f);
            EXPECT_LE(std::abs((s32)(s16)(heading - facing)), 4096 + 64) << "facing " << facing;
            samples++;
        }
    }
    EXPECT_GE(samples, 1);
}
} // namespace
