// Enemies whose defeat spends their SET entry, destroyed by a blast while the test character runs
// beyond their clip distance at once: the far cull of the frames after does not hand the entry
// back, and none of them is placed again when the character returns.
#include <gtest/gtest.h>

#include <string>

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Batabata/e_batabata.h"
#include "src/Enemy/Beeton/e_beeton.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Enemy/enemy.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/enemy_stage.h"
#include "tests/support/stage_fixture.h"

namespace {

struct SpentCase {
    const char* name;
    // The low byte of the y angle is the enemy's radar kind, and 0xff stands for kind 255, so the
    // 0x00ff used in the table below means heading 0 with that kind.
    s16 rot[3];
    f32 param[3];
    u8 defeated; // the action a defeat leads to
};

class EnemySpentScenario : public EnemyStageScenario, public ::testing::WithParamInterface<SpentCase> {
  protected:
    void TearDown() override {
        // The hook is a global, and a failed ASSERT leaves the test body before its own reset, so
        // it is cleared here too, before the stage is torn down.
        EnemyHitHook = nullptr;
        EnemyStageScenario::TearDown();
    }
    static void HeroAt(f32 x, f32 z) {
        PlayerData1Tbl[0]->pos = {x, kGround, z};
        PlayerData1Tbl[0]->timer = 100;
    }
};

// At namespace scope the blast lambda can read this without a capture; with a capture it would no
// longer convert to the plain function pointer EnemyHitHook holds.
const f32 kAt = 100.0f;

TEST_P(EnemySpentScenario, ADefeatFarFromEveryPlayerStaysSpent) {
    const SpentCase& c = GetParam();
    const u16 type = StageFixtureObjectType(c.name);
    ASSERT_NE(type, 0xFFFF);
    // The stage holds this one SET entry, so index 0 is the enemy throughout. The character starts
    // 40 units from it.
    Play(nullptr,
         {{type, {c.rot[0], c.rot[1], c.rot[2]}, {kAt, kGround, 0.0f}, {c.param[0], c.param[1], c.param[2]}}},
         {kAt - 40.0f, kGround, 0.0f});
    Task* e = SetStatusTask(0);
    ASSERT_NE(e, nullptr);
    // A blast that every point near the enemy lies in.
    EnemyHitHook = [](const KZS_VECTOR* p) -> s32 { return p->x > kAt - 40.0f && p->x < kAt + 40.0f; };
    // The task comparison comes first, so e->data1 is read only while entry 0 still holds that
    // task.
    ASSERT_GE(Guarded(240, [&] { return SetStatusTask(0) == e && e->data1->action == c.defeated; }), 0);
    EnemyHitHook = nullptr;
    HeroAt(5000.0f, 5000.0f);
    // From here e is only compared as a pointer and never read through, because its task may
    // already be released.
    ASSERT_GE(Guarded(150, [&] { return SetStatusTask(0) != e; }), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    HeroAt(kAt - 40.0f, 0.0f);
    // The predicate never holds, so the wait is not cut short and the entry gets its 20 frames to
    // place an enemy again.
    Guarded(20, [] { return false; });
    EXPECT_EQ(SetStatusTask(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Enemies, EnemySpentScenario,
    ::testing::Values(SpentCase{"E KYOKO", {0, 0x00ff, 0}, {0, 0, 0}, KYOKO_DESTROYED},
                      SpentCase{"E NAMIE", {0, 0x00ff, 0}, {0, 0, 0}, NAMIE_DESTROYED},
                      SpentCase{"E EMI", {0, 0x00ff, 0}, {0, 0, 0}, EMI_DESTROYED},
                      SpentCase{"E AI", {0, 0x00ff, 0}, {0, 0, 0}, AI_DESTROYED},
                      SpentCase{"E GHOST", {0, 0x00ff, 0}, {2, 100, 0}, GHOST_FADE_AWAY},
                      SpentCase{"E VENDRA", {0, 0x00ff, 0}, {0, 0, 0}, VENDRA_DESTROYED},
                      SpentCase{"E 1000", {0, 0x00ff, 0}, {0, 0, 0}, E1000_DESTROYED},
                      SpentCase{"E SARU", {0, 0x00ff, 0}, {0, 0, 0}, SARU_DESTROYED},
                      SpentCase{"E UNI", {0, 0x00ff, 0}, {0, 0, 0}, UNI_DESTROYED},
                      SpentCase{"E BATABATA", {0, 0x00ff, 0}, {50, 20, 100}, BATA_DESTROYED},
                      SpentCase{"E BEETON", {0, 0x00ff, 0}, {0, 0, 0}, BEETON_DESTROYED}),
    [](const ::testing::TestParamInfo<SpentCase>& info) {
        // Skips the leading "E ", so "E KYOKO" becomes "KYOKO". GoogleTest accepts only letters,
        // digits and underscores in these names, so a new case needs the same prefix and no
        // further space.
        std::string n = info.param.name + 2;
        return n;
    });

} // namespace
