// Collision entries through the program's own path: the stage start runs the task levels once
// more before the first play step's collision pass, and frozen frames run the player without a
// pass; a task enlisted in both runs keeps one entry, so it never touches itself and no hit is
// counted twice.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/c_colli.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"

namespace {

struct ProbeLog {
    int execs = 0;      // runs of the probe's exec
    int maxEntries = 0; // most entries of the probe in its list right after it enlisted
    int selfHits = 0;   // hit entries of the probe that name the probe itself
    int otherHits = 0;  // hit entries that name the partner object
};
ProbeLog g_probe;
Task* g_partner;

int EntriesOf(const Task* task, s32 kind) {
    int n = 0;
    const ColliFrameList& list = ColliFrameLists[kind];
    for (u32 i = 0; i < list.count; i++)
        n += list.tasks[i] == task;
    return n;
}

// Kind 5 meets its own kind in the pass: two spheres placed on one spot touch each other.
ColliShape g_sphere = ColliTestShape(COLLI_FORM_SPHERE, 10.0f);

void Attach(Task* task) {
    if (!task->data1->colli) ColliAttach(task, &g_sphere, 1, 5);
}

// The probe reads the hits of the last pass, then enlists.
void ProbeExec(Task* task) {
    Attach(task);
    g_probe.execs++;
    const ColliInfo* info = task->data1->colli;
    for (const ColliHit& hit : info->hits) {
        if (hit.otherShape == 255) break;
        g_probe.selfHits += hit.other == task;
        g_probe.otherHits += hit.other != nullptr && hit.other == g_partner;
    }
    ColliEnlist(task);
    g_probe.maxEntries = std::max(g_probe.maxEntries, EntriesOf(task, 5));
}

void PartnerExec(Task* task) {
    Attach(task);
    g_partner = task;
    ColliEnlist(task);
}

SetObjListEntry g_entries[2] = {{TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, ProbeExec, "PROBE"},
                                {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, PartnerExec, "PARTNER"}};
SetObjList g_list = {2, g_entries};

class ColliEnlistScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, 500.0f, 300.0f}, {0, 0, 0}},
                            {1, {0, 0, 0}, {0.0f, 500.0f, 300.0f}, {0, 0, 0}}};
        StageFixtureObjects(&g_list);
        g_probe = {};
        g_partner = nullptr;
    }
};

TEST_F(ColliEnlistScenario, StageStartKeepsOneEntryAndNoSelfHit) {
    // The start after the name card runs the levels, then the fade-in's first play step runs
    // them again before its pass.
    ASSERT_TRUE(StartAndPlay());
    ASSERT_NE(g_partner, nullptr);
    const int execs = g_probe.execs;
    Until(3, [] { return false; });
    EXPECT_EQ(g_probe.execs, execs + 3);
    EXPECT_EQ(g_probe.maxEntries, 1);
    EXPECT_EQ(g_probe.selfHits, 0);
    // One hit entry on the partner per pass, as many as the passes the probe read.
    EXPECT_EQ(g_probe.otherHits, g_probe.execs - 2);
}

TEST_F(ColliEnlistScenario, FrozenFramesKeepThePlayersOneEntry) {
    ASSERT_TRUE(StartAndPlay());
    Task* player = PlayerTaskTbl[0];
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->data1->colli, nullptr);
    const s32 kind = player->data1->colli->kind;
    FrozenPlayer = 1; // a pose effect lets only player 1 move: no collision pass
    Until(4, [] { return false; });
    EXPECT_EQ(EntriesOf(player, kind), 1);
    FrozenPlayer = 0;
    Until(1, [] { return false; });
    for (const ColliHit& hit : player->data1->colli->hits) {
        if (hit.otherShape == 255) break;
        EXPECT_NE(hit.other, player);
    }
}

} // namespace
