// Ring patterns: the count and the two layouts by table, and through the program's own path
// (the direct start plays the synthetic stage 12 with patterns placed from its SET file): a
// plain line keeps its uncollected rings across culling, the switch rings appear in a wave from
// the nearest player, the key rings wait for their key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_switch.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/module_table.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

TEST(RingPatternLayout, CountLineAndCircle) {
    const struct {
        f32 param;
        s32 count;
    } counts[] = {{0.0f, 1}, {-3.0f, 1}, {1.0f, 1}, {4.7f, 4}, {8.0f, 8}, {12.0f, 8}, {NAN, 1}};
    for (const auto& c : counts)
        EXPECT_EQ(RingPatternCount(c.param), c.count) << c.param;

    // Four rings rising 40, 20 apart: the sines of 0, 22.5, 45 and 67.5 degrees.
    const KZS_VECTOR origin = {5.0f, 1.0f, 2.0f};
    KZS_VECTOR line[4];
    RingLineLayout(&origin, 0, 0, 0, 40.0f, line, 4, 20.0f);
    const f32 rise[4] = {0.0f, 15.307337f, 28.284271f, 36.955181f};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(line[i].x, 5.0f, 1e-4f) << i;
        EXPECT_NEAR(line[i].y, 1.0f + rise[i], 2e-3f) << i;
        EXPECT_NEAR(line[i].z, 2.0f - 20.0f * i, 1e-4f) << i;
    }
    // Turned a quarter about y, the line runs along -x.
    RingLineLayout(&origin, 0, 0x4000, 0, 0.0f, line, 2, 20.0f);
    EXPECT_NEAR(line[1].x, 5.0f - 20.0f, 1e-3f);
    EXPECT_NEAR(line[1].z, 2.0f, 1e-3f);

    // A full circle of eight is 45 degrees apart, half a circle 22.5.
    const struct {
        f32 param;
        f32 degrees;
    } circles[] = {{0.0f, 45.0f}, {-0.5f, 22.5f}};
    for (const auto& c : circles) {
        KZS_VECTOR ring[8];
        RingCircleLayout(&origin, 0, 0, 0, RingCircleArc(c.param), 10.0f, 8, ring);
        for (int i = 0; i < 8; i++) {
            const f32 a = c.degrees * i * 3.14159265f / 180.0f;
            EXPECT_NEAR(ring[i].y, 1.0f + 10.0f * std::sin(a), 2e-3f) << c.param << " " << i;
            EXPECT_NEAR(ring[i].z, 2.0f + 10.0f * std::cos(a), 2e-3f) << c.param << " " << i;
        }
    }
}

class RingPatterns : public ObjectStage {
  protected:
    static StageFixtureSetObject Pattern(const char* name, KZS_VECTOR at, s16 rotZ, f32 p1, f32 p2, f32 p3) {
        return {StageFixtureObjectType(name), {0, 0x4000, rotZ}, {at.x, at.y, at.z}, {p1, p2, p3}};
    }
    static int Live(Task* pattern) {
        const RingPatternWork* w = RingPatternWorkOf(pattern);
        int n = 0;
        for (const RingPatternSlot& s : w->slots)
            n += s.task != nullptr;
        return n;
    }
    // Player 0 walks under ring i of the pattern until it is taken.
    void Collect(Task* pattern, int i) {
        const KZS_VECTOR at = RingPatternWorkOf(pattern)->pos[i];
        Put(0, {at.x, kObjectGround, at.z});
        ASSERT_GE(Until(5, [pattern, i] { return (RingPatternWorkOf(pattern)->slots[i].flags & 2) != 0; }), 0)
            << i;
    }
};

TEST_F(RingPatterns, LineKeepsItsCollectedRingsAcrossCullingAndRetiresWhenAllAreTaken) {
    // Four rings 20 apart along -x from x = 100 (turned a quarter about y), 8 above the floor.
    Start({Pattern("RING_LINEAR", {100.0f, kObjectGround + 8.0f, 0.0f}, 0, 10.0f, 0.0f, 4.0f)});
    Task* pattern = Placed(0);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(RingTotal, 4);
    Frame();
    EXPECT_EQ(Live(pattern), 4);
    Rings[0] = 0;
    Collect(pattern, 0);
    Collect(pattern, 2);
    Frame();
    EXPECT_EQ(Rings[0], 2);
    EXPECT_EQ(Live(pattern), 2);

    // Far away the pattern is culled, handing the collected rings to its SET entry.
    Put(0, {2000.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(60, [] { return Placed(0) == nullptr; }), 0);
    EXPECT_EQ(SetStatusTbl[0].userByte, 0xA0);
    EXPECT_NE(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(60, [] { return Placed(0) != nullptr; }), 0);
    pattern = Placed(0);
    Frame();
    EXPECT_EQ(Live(pattern), 2);
    EXPECT_EQ(RingPatternWorkOf(pattern)->slots[0].task, nullptr);
    EXPECT_EQ(RingPatternWorkOf(pattern)->slots[2].task, nullptr);
    Collect(pattern, 1);
    Collect(pattern, 3);
    Frame();
    Frame();
    EXPECT_EQ(Rings[0], 4);
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

// A line reaching beyond the rings' own cull distance: the far rings are culled on their first
// step, and the pattern holds no freed ring and the rings free no slot of the pattern's record.
TEST_F(RingPatterns, RingsCulledOnTheirFirstStepLeaveTheirSlots) {
    // Eight rings 100 apart along -x from x = -300: from -300 to -1000.
    Start({Pattern("RING_LINEAR", {-300.0f, kObjectGround + 8.0f, 0.0f}, 0, 90.0f, 0.0f, 8.0f)});
    plat::DebugCaptureStart();
    Task* pattern = Placed(0);
    ASSERT_NE(pattern, nullptr);
    Frame();
    const Task* nearRings[2] = {RingPatternWorkOf(pattern)->slots[0].task, RingPatternWorkOf(pattern)->slots[1].task};
    for (int f = 0; f < 4; f++) {
        Frame();
        const std::vector<Task*> live = TaskRingLive(TaskLevelHeads[1], "Ring");
        for (const RingPatternSlot& s : RingPatternWorkOf(pattern)->slots)
            if (s.task) {
                EXPECT_NE(std::find(live.begin(), live.end(), s.task), live.end()) << "frame " << f;
            }
        // The rings at -300 and -400 stay.
        EXPECT_NE(nearRings[0], nullptr);
        EXPECT_EQ(RingPatternWorkOf(pattern)->slots[0].task, nearRings[0]) << "frame " << f;
        EXPECT_EQ(RingPatternWorkOf(pattern)->slots[1].task, nearRings[1]) << "frame " << f;
    }
    Put(0, {2000.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(60, [] { return Placed(0) == nullptr; }), 0);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "not allocated"), 0u);
}

// A pattern's ring whose own record cannot be allocated on its first step frees itself: it
// leaves its slot at once, so that the pattern holds no freed ring and makes it anew.
TEST_F(RingPatterns, RingWithoutItsRecordLeavesItsSlot) {
    Start({Pattern("RING_LINEAR", {100.0f, kObjectGround + 8.0f, 0.0f}, 0, 10.0f, 0.0f, 1.0f)});
    Task* pattern = Placed(0);
    ASSERT_NE(pattern, nullptr);
    RingPatternSlot& slot = RingPatternWorkOf(pattern)->slots[0];
    // The ring the start made lets go of its slot (as the pattern's destructor lets its rings go),
    // and the pattern makes a new one, which has not run yet.
    if (Task* first = slot.task) {
        SlotSet(first->work56, (RingPatternSlot*)nullptr);
        first->exec = TaskRelease;
        slot.task = nullptr;
    }
    RingPatternExec(pattern);
    Task* ring = slot.task;
    ASSERT_NE(ring, nullptr);
    {
        MemoryProbe probe;
        probe.failAfter(0);
        Ring(ring);
        probe.failAfter(-1);
    }
    EXPECT_EQ(ring->exec, TaskRelease);
    EXPECT_EQ(slot.task, nullptr);
    EXPECT_EQ(RingPatternSlotOf(ring), nullptr);
    Frame();
    Frame();
    const std::vector<Task*> live = TaskRingLive(TaskLevelHeads[1], "Ring");
    ASSERT_NE(slot.task, nullptr);
    EXPECT_NE(std::find(live.begin(), live.end(), slot.task), live.end());
}

TEST_F(RingPatterns, SwitchRingsAppearInAWaveFromTheNearestPlayer) {
    // A line of two along -x from x = 100 on switch 3; the player stands at the origin.
    Start({Pattern("SWDRNGL", {100.0f, kObjectGround + 8.0f, 0.0f}, 3, 0.0f, 0.0f, 2.0f)});
    Task* pattern = Placed(0);
    ASSERT_NE(pattern, nullptr);
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(Live(pattern), 0);
    EXPECT_EQ(pattern->data1->action, RING_WAVE_WAITING);
    SwitchFlags[3] = SWITCH_ON;
    // Ring 0 is 100 from the player (20 frames), ring 1 90 from it (18 frames).
    const int first = Until(40, [pattern] { return RingPatternWorkOf(pattern)->slots[1].task != nullptr; });
    EXPECT_GE(first, 17);
    EXPECT_LE(first, 18);
    EXPECT_EQ(RingPatternWorkOf(pattern)->slots[0].task, nullptr);
    EXPECT_EQ(Until(5, [pattern] { return RingPatternWorkOf(pattern)->slots[0].task != nullptr; }), 2);
    Frame();
    EXPECT_EQ(pattern->data1->action, RING_WAVE_SHOWN);
    EXPECT_EQ(pattern->disp, KdRingDisplay);
}

TEST_F(RingPatterns, KeyRingsWaitForTheirKeyThenAppearByDistance) {
    // An arc of 12 (8 rings) round x = 0, z = 80 on key 5 (its bits 0-2), and a line on key 4.
    Start({Pattern("KDDRNGC", {0.0f, kObjectGround + 8.0f, 80.0f}, 13, 10.0f, 0.0f, 12.0f),
           Pattern("KDDRNGL", {0.0f, kObjectGround + 8.0f, -80.0f}, 4, 0.0f, 0.0f, 0.0f)});
    Task* arc = Placed(0);
    Task* line = Placed(1);
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(arc->data1->byte3, 8);
    EXPECT_EQ(line->data1->byte3, 1);
    EXPECT_EQ(RingTotal, 9);
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(Live(arc), 0);
    // The flag puts the wave's origin at the world origin: ring i appears when the steps since
    // reach 0.8 x its distance from there.
    KdKeyFlags |= 1u << 5;
    int shown = 0;
    for (int f = 1; f <= 120 && shown < 8; f++) {
        Frame();
        const RingPatternWork* w = RingPatternWorkOf(arc);
        for (int i = 0; i < 8; i++) {
            const bool live = w->slots[i].task != nullptr;
            const f32 d =
                std::sqrt(w->pos[i].x * w->pos[i].x + w->pos[i].y * w->pos[i].y + w->pos[i].z * w->pos[i].z);
            const int due = (int)(0.8f * d);
            EXPECT_EQ(live, f >= due) << i << " at " << f;
        }
        shown = Live(arc);
    }
    EXPECT_EQ(shown, 8);
    EXPECT_EQ(arc->data1->action, RING_WAVE_SHOWN);
    EXPECT_EQ(Live(line), 0);
    EXPECT_EQ(line->data1->action, RING_WAVE_WAITING);
}

TEST_F(RingPatterns, KeyRingsBeyondAnyDistanceAppearWithTheWave) {
    // Three rings spaced near the largest float: the third lies past it, where no distance can be
    // measured; the wave still ends, at the latest when the far second ring is due.
    Start({Pattern("KDDRNGL", {0.0f, kObjectGround + 8.0f, 40.0f}, 2, 3.0e38f, 0.0f, 3.0f)});
    Task* line = Placed(0);
    ASSERT_NE(line, nullptr);
    const KZS_VECTOR far = RingPatternWorkOf(line)->pos[2];
    EXPECT_FALSE(std::isfinite(far.x) && std::isfinite(far.y) && std::isfinite(far.z));
    KdKeyFlags |= 1u << 2;
    const int shown = Until(170, [line] { return line->data1->action == RING_WAVE_SHOWN; });
    EXPECT_GE(shown, 0);
    EXPECT_LE(shown, 161);
    EXPECT_NE(RingPatternWorkOf(line)->slots[0].task, nullptr);
}

// A pattern's rings share the draw batch's level: the ones it makes again once the player comes
// near are linked after the batch, which the session's end releases before them. The batch's
// release frees every draw record; those rings then leave their freed records alone (before, each
// hid its record and cleared its model in the freed block, and marked records for a release that
// no batch would do).
TEST_F(RingPatterns, RingsMadeAfterTheBatchLeaveTheFreedRecordsAloneAtTheSessionsEnd) {
    // Eight rings 100 apart from x = -300 to -1000: the far ones are culled on their first step
    // and made again once player 1 walks to -650, while the near ones keep the batch.
    Start({Pattern("RING_LINEAR", {-300.0f, kObjectGround + 8.0f, 0.0f}, 0, 90.0f, 0.0f, 8.0f)});
    ASSERT_NE(Placed(0), nullptr);
    Frame();
    Frame();
    Put(0, {-650.0f, kObjectGround, 0.0f});
    for (int f = 0; f < 5; f++)
        Frame();
    ASSERT_NE(RingModelTask, nullptr);
    std::vector<const RingDrawRec*> after;
    bool batchSeen = false;
    Task* head = TaskLevelHeads[1];
    for (Task* t = head; t; t = t->next == head ? nullptr : t->next) {
        if (t == RingModelTask) batchSeen = true;
        if (batchSeen && t->name && std::string(t->name) == "Ring" && RingDrawRecOf(t)) after.push_back(RingDrawRecOf(t));
    }
    ASSERT_FALSE(after.empty());

    StageEndCode = 8; // the session ends through the stage frame loop
    ASSERT_GE(Until(400, [] { return ModuleRunning == 0; }), 0);
    EXPECT_EQ(RingModelTask, nullptr);
    EXPECT_EQ(RingDrawReleasePending, 0);
    // The freed blocks stay readable until the deferred release: the rings did not write them.
    for (const RingDrawRec* r : after) {
        EXPECT_NE(r->node.model, nullptr);
        EXPECT_EQ(r->node.evalFlags & KZOBJ_HIDE, 0u);
    }
}

} // namespace
