// Collision entries through the program's own path: the stage start runs the task levels once
// more before the first play step's collision pass, and frozen frames run the player without a
// pass; a task enlisted in both runs keeps one entry, so it never touches itself and no hit is
// counted twice. The pass's broad phase leaves every hit, push and near-list entry as walking
// all pairs does, over a busy stage played by a running player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/system.h"
#include "platform/window.h"
#include "port/shell/winmain.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/busy_stage.h"
#include "tests/support/colli_inject.h"
#include "tests/support/resource_folder.h"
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

// ---- The broad phase against every pair walked ----

// The tasks of a ring and their children, depth first.
void Walk(Task* first, std::vector<Task*>* out) {
    if (!first) return;
    Task* t = first;
    do {
        out->push_back(t);
        Walk(t->child, out);
        t = t->next;
    } while (t && t != first);
}

u32 Bits(f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
}

// What one pass left: every collision record in task order (position, flags, contact direction,
// hit entries with the other object named by its place in that order) and player 0's near lists.
std::vector<u32> PassDigest() {
    std::vector<Task*> tasks;
    for (s32 level = 0; level < TASK_LEVEL_COUNT; level++)
        Walk(TaskLevelHeads[level], &tasks);
    std::map<const void*, u32> place;
    for (u32 i = 0; i < tasks.size(); i++) {
        place[tasks[i]] = i;
        if (tasks[i]->data1) place[tasks[i]->data1] = i;
    }
    auto of = [&](const void* p) { return p ? (place.count(p) ? place[p] : 0xFFFFFFFEu) : 0xFFFFFFFFu; };
    std::vector<u32> d;
    for (u32 i = 0; i < tasks.size(); i++) {
        const TaskData1* data = tasks[i]->data1;
        if (!data || !data->colli) continue;
        const ColliInfo* c = data->colli;
        d.insert(d.end(), {i, Bits(data->pos.x), Bits(data->pos.y), Bits(data->pos.z), c->flags, (u32)c->hitCount,
                           Bits(c->contactDir.x), Bits(c->contactDir.y), Bits(c->contactDir.z)});
        for (const ColliHit& h : c->hits) {
            if (h.otherShape == 255) break;
            d.insert(d.end(), {h.ownShape, h.otherShape, h.flags, of(h.other)});
        }
    }
    d.push_back(0xABCD);
    for (u32 i = 0; i < NearTargetCount[0]; i++)
        d.insert(d.end(), {of(NearTargets[0][i].data1), Bits(NearTargets[0][i].distSq)});
    for (u32 i = 0; i < NearRingCount[0]; i++)
        d.insert(d.end(), {of(NearRings[0][i].data1), Bits(NearRings[0][i].distSq)});
    return d;
}

// The real program started directly on the busy stage, its window closed after `frames` frames,
// pad 0's stick held forward; every frame that ends in play leaves its digest.
struct Played {
    std::vector<std::vector<u32>> passes; // one digest per play frame
    u32 pairTests = 0;
    s32 rings = 0;     // rings player 0 held at the end
    f32 run = 0.0f;    // distance player 0 came in play
};
Played* g_played;
plat::ScriptedInput* g_input;
KZS_VECTOR g_playStart;

void DigestTick() {
    if (StageLoopState == 16 && PlayerData1Tbl[0]) {
        // The stick goes forward once play runs: how many frames the loading takes is the
        // loading job's, so the run starts from the first play frame in every run.
        if (g_played->passes.empty()) g_playStart = PlayerData1Tbl[0]->pos, BusyStageRun(*g_input);
        g_played->passes.push_back(PassDigest());
        g_played->rings = Rings[0];
        const KZS_VECTOR& at = PlayerData1Tbl[0]->pos;
        g_played->run = std::sqrt((at.x - g_playStart.x) * (at.x - g_playStart.x) +
                                  (at.z - g_playStart.z) * (at.z - g_playStart.z));
    }
    FrameSvcDefault.deferredFreeTick();
}

Played PlayProgram(const ResourceFolder& res, s32 broad, int frames) {
    Played played;
    g_played = &played;
    plat::ScriptedInput input;
    input.SetPadConnected(0, true);
    g_input = &input;
    plat::InputSet(&input);
    ColliBroadPhase = broad;
    // The program's own stick mode (scripted pads of earlier tests leave it off): the stick
    // steers relative to the camera, behind a player facing +x.
    const s32 relative = StickCameraRelative;
    StickCameraRelative = 1;
    FrameSvc.deferredFreeTick = DigestTick;
    plat::HeadlessReset();
    plat::InstanceLockFolderSet(res.Folder().Path());
    plat::WindowCloseAfterFrames(frames);
    const u32 pairs0 = ColliPairTests;
    EXPECT_EQ(WinMain(plat::ProgramInstance(), 0, "", 1), 0);
    played.pairTests = ColliPairTests - pairs0;
    FrameSvc = FrameSvcDefault;
    ColliBroadPhase = 1;
    StickCameraRelative = relative;
    plat::InputSet(nullptr);
    plat::HeadlessReset();
    plat::InstanceLockFolderSet("");
    g_played = nullptr;
    return played;
}

TEST(BusyStage, BroadPhaseLeavesEveryHitPushAndNearEntryAsAllPairsDo) {
    ResourceFolder res;
    StageFixture stage;
    stage.setObjects = BusyStageObjects();
    StageFixtureStandInFor(stage);
    StageFixtureWrite(res, stage);
    setenv("ZELVARO2_STAGE", "12:0:0", 1);
    const Played all = PlayProgram(res, 0, 400);
    const Played broad = PlayProgram(res, 1, 400);
    unsetenv("ZELVARO2_STAGE");
    StageFixtureReset();
    // Play starts when the loading job is done: the runs may differ by a frame or two in length.
    ASSERT_GE(all.passes.size(), 250u);
    ASSERT_GE(broad.passes.size(), 250u);
    for (size_t f = 0; f < std::min(all.passes.size(), broad.passes.size()); f++) {
        ASSERT_EQ(broad.passes[f], all.passes[f]) << "play frame " << f;
    }
    // The stage was busy: the player ran through it collecting rings, and far fewer pairs were
    // looked at.
    EXPECT_GT(all.run, 1000.0f);
    EXPECT_GT(all.rings, 10);
    EXPECT_LT(broad.pairTests * 4, all.pairTests);
}

} // namespace
