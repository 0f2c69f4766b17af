// Collision records, frame lists, the pass and the hit queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"

namespace {

// Fixture for tests that give tasks collision records, put them on the kind lists with
// ColliEnlist, run ColliFrameRun and then ask the hit queries. Some tests skip the pass and write
// hits straight into a record with ColliInjectHit. The frame lists, the hit cursor and
// PlayerData1Tbl are global, so they are reset before each test, or one test's tasks would show up
// in the next.
class ColliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        ColliSystemReset();
        std::memset(PlayerData1Tbl, 0, sizeof(PlayerData1Tbl));
    }
    void TearDown() override {
        // The lists hold task pointers, so they are emptied before the tasks go. The player table
        // follows for the same reason: some tests point it at the data1 of tasks released here.
        ColliListsClear();
        TaskReleaseAll();
        std::memset(PlayerData1Tbl, 0, sizeof(PlayerData1Tbl));
    }
    // Makes a task with a one-sphere record at the given position. The shape is a local, so this
    // relies on the record owning a copy; the enlist test sees COLLI_OWNS_SHAPES on such a record.
    // The tag belongs to the shape, not to the task.
    Task* Sphere(s32 kind, KZS_VECTOR pos, f32 r = 1.0f, u8 tag = 0) {
        ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, r);
        s.tag = tag;
        return ColliTestObject(kind, &s, 1, pos);
    }
    MemoryProbe probe;
};

TEST_F(ColliTest, AttachCopiesOrSharesShapesAndSetsTheNearListBitByKind) {
    ColliShape shapes[2] = {ColliTestShape(COLLI_FORM_SPHERE, 2.0f), ColliTestShape(COLLI_FORM_BOX, 1, 1, 1)};
    for (s32 kind = 0; kind < COLLI_KIND_COUNT; kind++) {
        Task* t = TaskSpawn(TASK_DATA1, 3, nullptr, "t");
        ASSERT_EQ(ColliAttach(t, shapes, 2, kind), 1);
        ColliInfo* info = t->data1->colli;
        EXPECT_NE(info->shapes, shapes);
        EXPECT_EQ(info->shapes[1].form, COLLI_FORM_BOX);
        EXPECT_EQ(info->owner, t);
        EXPECT_EQ(info->kind, kind);
        EXPECT_EQ(info->shapeCount, 2);
        EXPECT_EQ(info->lastOwnShape, -1);
        // 255 as a shape number marks an unused hit entry. Looking at entry 15, the last one,
        // shows that the whole array was set up and not just its first entry.
        EXPECT_EQ(info->hits[15].otherShape, 255);
        // Kind 3 is the odd one: it gets the near-list bit when its shapes are copied, but not
        // when they are shared, as the second half of the loop expects. The near-list test below
        // builds on that difference.
        const bool nearOwned = kind == 2 || kind == 3 || kind == 7;
        EXPECT_EQ((info->flags & COLLI_NEAR_LIST) != 0, nearOwned) << kind;
        EXPECT_EQ(info->flags & COLLI_OWNS_SHAPES, COLLI_OWNS_SHAPES);

        Task* u = TaskSpawn(TASK_DATA1, 3, nullptr, "u");
        ASSERT_EQ(ColliAttachShared(kind, u, shapes, 2), 1);
        EXPECT_EQ(u->data1->colli->shapes, shapes);
        EXPECT_EQ(u->data1->colli->flags & COLLI_OWNS_SHAPES, 0);
        EXPECT_EQ((u->data1->colli->flags & COLLI_NEAR_LIST) != 0, kind == 2 || kind == 7) << kind;
    }
}

// A refused attach returns 0 and leaves the task without a record. The kind must lie in 0 to 9,
// and shape counts of 0 and 256 are both turned down, as are a null shape array and a task spawned
// without TaskData1.
TEST_F(ColliTest, AttachRefusesBadInputAndFailedMemory) {
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    Task* bare = TaskSpawn(0, 3, nullptr, "bare");
    EXPECT_EQ(ColliAttach(bare, &s, 1, 0), 0); // no TaskData1
    Task* t = TaskSpawn(TASK_DATA1, 3, nullptr, "t");
    EXPECT_EQ(ColliAttach(t, &s, 1, 10), 0);
    EXPECT_EQ(ColliAttach(t, &s, 1, -1), 0);
    EXPECT_EQ(ColliAttach(t, &s, 0, 0), 0);
    EXPECT_EQ(ColliAttach(t, &s, 256, 0), 0);
    EXPECT_EQ(ColliAttach(t, nullptr, 1, 0), 0);
    EXPECT_EQ(t->data1->colli, nullptr);

    const int live = MemLiveBlockCount();
    probe.failAfter(1); // the record is made, the shape block fails
    EXPECT_EQ(ColliAttach(t, &s, 1, 0), 0);
    EXPECT_EQ(t->data1->colli, nullptr);
    // The record allocated before the failure has to be given back too, so the count of live
    // blocks is the same as before the call.
    EXPECT_EQ(MemLiveBlockCount(), live);
    probe.failAfter(0);
    EXPECT_EQ(ColliAttach(t, &s, 1, 0), 0);
    // Raises the allowance far above what the rest of the test allocates, so the attaches below
    // can succeed.
    probe.failAfter(1000);

    ASSERT_EQ(ColliAttach(t, &s, 1, 0), 1);
    ASSERT_EQ(ColliAttach(t, &s, 1, 4), 1); // a second attach replaces the record
    // One attach costs two blocks, the record and its shape copy. After two attaches there are
    // still two more than at the start, not four, so replacing a record frees both blocks of the
    // old one.
    EXPECT_EQ(MemLiveBlockCount(), live + 2);
    ColliDetach(t);
    EXPECT_EQ(t->data1->colli, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), live);
}

// A shape asked for by a number the record does not have changes nothing, and the line that says
// so is not repeated by an object that asks every frame.
TEST_F(ColliTest, AShapeNumberPastTheRecordIsRefusedAndSaidOnce) {
    Task* t = Sphere(4, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    const u32 attr = t->data1->colli->shapes[0].attr;
    plat::DebugCaptureStart();
    // Twenty frames with two bad numbers each make forty refusals. One log line is expected for
    // the lot, so the second bad number does not earn a line of its own.
    for (s32 frame = 0; frame < 20; frame++) {
        ColliShapeDisable(t, 3);
        ColliShapeDisable(t, -1);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(t->data1->colli->shapes[0].attr, attr);
    EXPECT_EQ(Occurrences(log, "disable on shape"), 1u) << log;
}

// The bounding radius must cover the shape from the object's origin, so the centre's offset
// counts: the sphere at (3, 4, 0) is 5 away and reaches 5 + 1 = 6. Cylinder and segment use sqrt(9
// + 16) = 5, the capsule 3 + 4 = 7, box and body sqrt(4 + 9 + 36) = 7. The 9s are sizes that must
// not count. A tiny reach, such as 0 or 0.09, gives a radius of 25 instead.
TEST_F(ColliTest, RadiusIsTheLargestShapeReachTimesOneOhOne) {
    struct Case {
        ColliShape shape;
        f32 radius;
    } cases[] = {
        {ColliTestShape(COLLI_FORM_SPHERE, 1.0f, 9.0f, 9.0f, {3, 4, 0}), 6.0f * 1.01f},
        {ColliTestShape(COLLI_FORM_CYLINDER, 3.0f, 4.0f, 9.0f), 5.0f * 1.01f},
        {ColliTestShape(COLLI_FORM_SEGMENT, 3.0f, 4.0f, 9.0f), 5.0f * 1.01f},
        {ColliTestShape(COLLI_FORM_CAPSULE, 3.0f, 4.0f, 9.0f), 7.0f * 1.01f},
        {ColliTestShape(COLLI_FORM_BOX, 2.0f, 3.0f, 6.0f), 7.0f * 1.01f},
        {ColliTestShape(COLLI_FORM_BODY, 2.0f, 3.0f, 6.0f), 7.0f * 1.01f},
        {ColliTestShape(COLLI_FORM_SPHERE, 0.0f), 25.0f},
        {ColliTestShape(COLLI_FORM_SPHERE, 0.09f), 25.0f},
    };
    for (const Case& c : cases) {
        Task* t = ColliTestObject(0, &c.shape, 1);
        EXPECT_FLOAT_EQ(t->data1->colli->radius, c.radius) << (int)c.shape.form;
    }
    Task* t = Sphere(0, {0, 0, 0});
    // The record can be named by its task or directly, with null for the other argument. The value
    // is stored as given, without the 1.01 factor that attaching applies.
    EXPECT_EQ(ColliSetRadius(t, nullptr, 9.0f)->radius, 9.0f);
    EXPECT_EQ(ColliSetRadius(nullptr, t->data1->colli, 8.0f)->radius, 8.0f);
}

TEST_F(ColliTest, ListsHoldTheirCapacityAndRefuseMore) {
    const s32 capacity[COLLI_KIND_COUNT] = {16, 128, 128, 128, 511, 128, 128, 128, 256, 16};
    std::vector<Task*> tasks;
    // The longest list takes 511 tasks, and one more is needed to see it refuse.
    for (int i = 0; i < 512; i++)
        tasks.push_back(Sphere(0, {0, 0, 0}));
    for (s32 kind = 0; kind < COLLI_KIND_COUNT; kind++) {
        // Kinds are written straight into the records so that the same tasks can fill one list
        // after another. The loop includes index capacity[kind], the task that must be refused.
        for (s32 i = 0; i <= capacity[kind]; i++)
            tasks[i]->data1->colli->kind = (u16)kind;
        for (s32 i = 0; i < capacity[kind]; i++)
            ASSERT_EQ(ColliEnlist(tasks[i]), 1) << kind << " " << i;
        EXPECT_EQ(ColliEnlist(tasks[capacity[kind]]), 0) << kind;
        EXPECT_EQ(ColliFrameLists[kind].count, capacity[kind]);
    }
    Task* t = tasks[0];
    t->data1->colli->kind = 10;
    ColliInjectHit(t, 0, t, 0);
    // The hit state is reset before the kind is checked, so an enlist refused for its kind still
    // drops the injected hit. A retiring task differs: its hits survive the refusal, as a later
    // test shows.
    EXPECT_EQ(ColliEnlist(t), 0);
    EXPECT_EQ(t->data1->colli->hitCount, 0); // still reset
    ColliListsClear();
    // The index here is not a kind. Kind 0 held 16 tasks, yet index 0 reports 128; the system
    // reset test finds the count of kind 2 under it. Two lists have their counts kept, so index 2
    // gives -1.
    EXPECT_EQ(ColliPrevListCount(0), 128);
    EXPECT_EQ(ColliPrevListCount(1), 128);
    EXPECT_EQ(ColliPrevListCount(2), -1);
    for (const ColliFrameList& list : ColliFrameLists)
        EXPECT_EQ(list.count, 0);
}

TEST_F(ColliTest, ATaskEnlistedAgainBeforeThePassKeepsOneEntryAndNeverHitsItself) {
    Task* t = Sphere(0, {0, 0, 0});
    Task* o = Sphere(4, {0, 0, 0});
    ASSERT_EQ(ColliEnlist(o), 1);
    for (int run = 0; run < 3; run++) {
        ColliInjectHit(t, 0, o, 0);
        EXPECT_EQ(ColliEnlist(t), 1) << run;
        EXPECT_EQ(t->data1->colli->hitCount, 0) << run; // each enlist still resets
    }
    EXPECT_EQ(ColliFrameLists[0].count, 1);
    // The task now sits in lists 0 and 4, and kind 0 is tested against kind 4. The pass therefore
    // meets the task paired with itself and has to skip that pair.
    t->data1->colli->kind = 4; // a kind changed within the step: one entry in each list
    ASSERT_EQ(ColliEnlist(t), 1);
    ColliFrameRun();
    ASSERT_GE(ColliHitCount(t), 1); // the other sphere, met through the kind-0 entry
    for (int i = 0; i < ColliHitCount(t); i++)
        EXPECT_EQ(t->data1->colli->hits[i].other, o) << i;
}

TEST_F(ColliTest, EnlistResetsHitStateButNotForARetiringTask) {
    Task* t = Sphere(4, {0, 0, 0});
    Task* o = Sphere(0, {0, 0, 0});
    ColliInfo* info = t->data1->colli;
    // Gives the record one bit that an enlist must clear, COLLI_SIDE, and two that it must keep,
    // COLLI_NEAR_LIST and 0x100. Kind 4 has no near-list bit of its own, so the one seen
    // afterwards comes from here.
    ColliInjectHit(t, 0, o, 0, 3, COLLI_SIDE | COLLI_NEAR_LIST | 0x100);
    info->shapes[0].state = 0x1F;
    info->lastOwnShape = 0;
    TaskRetire(t);
    EXPECT_EQ(ColliEnlist(t), 0);
    EXPECT_EQ(info->hitCount, 1);
    EXPECT_EQ(ColliFrameLists[4].count, 0);

    // Changing exec is enough to make the task enlist again, so the refusal rests on the routine
    // that TaskRetire installed.
    t->exec = NullRoutine;
    EXPECT_EQ(ColliEnlist(t), 1);
    EXPECT_EQ(info->hitCount, 0);
    EXPECT_EQ(info->flags, COLLI_OWNS_SHAPES | COLLI_NEAR_LIST | 0x100);
    // Bit 0x10 of the shape state belongs to a single step and is cleared. The low four bits,
    // which hold the mode and defence settings, must survive each enlist.
    EXPECT_EQ(info->shapes[0].state, 0x0F);
    EXPECT_EQ(info->lastOwnShape, -1);
    EXPECT_EQ(info->hits[0].ownShape, 255);
    EXPECT_EQ(info->hits[0].other, nullptr);
    EXPECT_EQ(info->hits[0].flags, 0);
    EXPECT_EQ(ColliFrameLists[4].tasks[0], t);
    Task* none = TaskSpawn(TASK_DATA1, 3, nullptr, "none");
    EXPECT_EQ(ColliEnlist(none), 0);
}

TEST_F(ColliTest, SimpleQueriesAndShapeEdits) {
    Task* t = Sphere(3, {0, 0, 0});
    Task* none = TaskSpawn(TASK_DATA1, 3, nullptr, "none");
    EXPECT_EQ(ColliGetKind(t), 3);
    EXPECT_EQ(ColliGetKind(none), -1);
    EXPECT_EQ(ColliHitCount(none), 0);
    EXPECT_EQ(ColliWasHit(t), 0);
    // The task is named as its own partner merely to raise the record's flags; the pass would not
    // record such a hit.
    ColliInjectHit(t, 0, t, 0, 0, COLLI_DAMAGED);
    EXPECT_EQ(ColliHitCount(t), 1);
    EXPECT_EQ(ColliWasHit(t), 1);
    EXPECT_EQ(ColliCheckFlag20(t), 1);
    KZS_VECTOR dir = {9, 9, 9};
    t->data1->colli->contactDir = {1, 2, 3};
    // Without COLLI_SIDE the stored direction does not count: the query returns 0 and leaves the
    // caller's vector alone, so dir still holds its 9s. Callers have to look at the result before
    // using it.
    EXPECT_EQ(ColliGetContactDir(t->data1, &dir), 0);
    EXPECT_EQ(dir.x, 9);
    t->data1->colli->flags |= COLLI_SIDE;
    EXPECT_EQ(ColliGetContactDir(t->data1, &dir), 1);
    EXPECT_EQ(dir.z, 3);

    ColliShapeSetMode(t, 0, 2);
    ColliShapeSetDefence(t, 0, 3);
    // Mode and defence share one byte: mode 2 fills the low two bits and defence 3 the next two,
    // so 3 * 4 + 2 = 14, or 0x0E. Setting one must not disturb the other.
    EXPECT_EQ(t->data1->colli->shapes[0].state, 0x0E);
    ColliShapeDisable(t, 0);
    EXPECT_EQ(t->data1->colli->shapes[0].attr, COLLI_ATTR_DISABLED);
    ColliShapeEnable(t, 0);
    EXPECT_EQ(t->data1->colli->shapes[0].attr, 0u);
    const KZS_VECTOR c = {4, 5, 6};
    ColliShapeSetCenter(t, 0, &c);
    EXPECT_EQ(t->data1->colli->shapes[0].centre.y, 5);
    // An index past the shapes, or a task without a collision record: nothing changes.
    const ColliInfo info = *t->data1->colli;
    const ColliShape shape = t->data1->colli->shapes[0];
    ColliShapeDisable(t, 1);
    EXPECT_EQ(std::memcmp(&info, t->data1->colli, sizeof info), 0);
    EXPECT_EQ(std::memcmp(&shape, &t->data1->colli->shapes[0], sizeof shape), 0);
    ColliShapeSetMode(none, 0, 1);
    ColliShapeSetCenter(none, 0, &c);
    EXPECT_EQ(none->data1->colli, nullptr);
    EXPECT_EQ(std::memcmp(&shape, &t->data1->colli->shapes[0], sizeof shape), 0);
}

// The cursor remembers the task, the query and the last entry returned. Repeating a query walks on
// through the hits, while changing the query or the task starts again at entry 0. The injected
// order is player, enemy, player, so player queries should yield entries 0 and 2, then null.
TEST_F(ColliTest, IteratingQueriesShareOneCursor) {
    Task* t = Sphere(4, {0, 0, 0});
    Task* p1 = Sphere(0, {0, 0, 0}, 1, 7);
    Task* e = Sphere(3, {0, 0, 0}, 1, 9);
    Task* p2 = Sphere(0, {0, 0, 0}, 1, 7);
    ColliInjectHit(t, 0, p1, 0);
    ColliInjectHit(t, 1, e, 0, 2, COLLI_UNDER);
    ColliInjectHit(t, 0, p2, 0, 1);
    ColliInfo* info = t->data1->colli;

    ColliHitCursorReset();
    EXPECT_EQ(ColliHitByPlayer(t), &info->hits[0]);
    EXPECT_EQ(ColliHitByPlayer(t), &info->hits[2]);
    EXPECT_EQ(ColliHitByPlayer(t), nullptr);
    // The form that returns a task and the form that returns a hit count as the same query, so
    // this call carries on where ColliHitByPlayer ran out instead of finding p1 again.
    EXPECT_EQ(ColliHitByPlayerTask(t), nullptr); // continues past the end
    EXPECT_EQ(ColliHitByEnemyTask(t), e);
    EXPECT_EQ(ColliHitByPlayerTask(t), p1); // another query in between: from the start again
    EXPECT_EQ(ColliHitByAttack(t), nullptr);
    EXPECT_EQ(ColliHitByObject(t), nullptr);

    EXPECT_EQ(ColliHitOnShapeByPlayer(t, 0), &info->hits[0]);
    EXPECT_EQ(ColliHitOnShapeByPlayer(t, 0), &info->hits[2]);
    EXPECT_EQ(ColliHitOnShapeByTag(t, 1, 9), &info->hits[1]);
    EXPECT_EQ(ColliHitOnShapeByTag(t, 1, 7), nullptr);

    EXPECT_EQ(ColliHitByTag(t, 7), &info->hits[0]);
    EXPECT_EQ(ColliHitByTag(t, 7), &info->hits[0]); // never iterates
    // The tag query starts from the first entry each time but still writes the shared cursor, so
    // it disturbs a walk that is in progress.
    EXPECT_EQ(ColliHitCursor.index, 0);

    EXPECT_EQ(ColliHitStandOn(t), nullptr); // record flag bit 3 not set
    info->flags |= COLLI_ON_TOP;
    // Two conditions apply: the record's flag, then the hit's own flags. Entry 2 was injected with
    // 1 and is the one stood on; entry 1 was injected with 2, and COLLI_UNDER came with it.
    EXPECT_EQ(ColliHitStandOn(t), &info->hits[2]);
    EXPECT_EQ(ColliHitStoodOn(t), &info->hits[1]);

    EXPECT_EQ(ColliHitAt(t, 2), &info->hits[2]);
    // The bound is the number of recorded hits, here three, and not the size of the array: entry 3
    // exists but is unused.
    EXPECT_EQ(ColliHitAt(t, 3), nullptr);
    EXPECT_EQ(ColliHitAt(t, 16), nullptr);
    EXPECT_EQ(ColliHitAt(t, -1), nullptr);

    // Queries on a task without record, and a switch of task, restart the cursor.
    Task* none = TaskSpawn(TASK_DATA1, 3, nullptr, "none");
    EXPECT_EQ(ColliHitByPlayer(none), nullptr);
    EXPECT_EQ(ColliHitByPlayer(nullptr), nullptr);
    EXPECT_EQ(ColliHitByPlayer(t), &info->hits[0]);
    // With the record's hit flag down, the queries find nothing even though the three entries are
    // still there.
    info->flags &= (u16)~COLLI_HIT;
    EXPECT_EQ(ColliHitByTag(t, 7), nullptr);
}

// Angles take 0x10000 for a full turn, with 0 along +z and 0x4000 along +x, and a hit qualifies
// within 45 degrees of the asked direction. For direction 0, the task at (5, 0, 20) is about 14
// degrees off and 20.6 away, so it beats the one 50 away. The actor query looks at kind 9; the
// tagged one goes by tag 146 and accepts other kinds too.
TEST_F(ColliTest, NearestInDirectionPicksTheClosestWithinAnEighthTurn) {
    Task* t = Sphere(0, {0, 0, 0});
    struct Other {
        KZS_VECTOR pos;
        s32 kind;
        u8 tag;
    } others[] = {
        {{0, 0, 50}, 9, 0},   // straight ahead (angle 0), far
        {{5, 0, 20}, 9, 0},   // ahead, within 45 degrees, nearer
        {{10, 0, 1}, 9, 146}, // nearly 90 degrees off
        {{0, 0, 5}, 4, 146},  // nearest, but not kind 9
    };
    std::vector<Task*> tasks;
    for (const Other& o : others) {
        tasks.push_back(Sphere(o.kind, o.pos, 1.0f, o.tag));
        ColliInjectHit(t, 0, tasks.back(), 0);
    }
    EXPECT_EQ(ColliNearestActorInDir(t, 0), tasks[1]);
    EXPECT_EQ(ColliNearestActorInDir(t, 0x4000), tasks[2]);
    EXPECT_EQ(ColliNearestActorInDir(t, 0x8000), nullptr);
    EXPECT_EQ(ColliNearestTaggedInDir(t, 0), tasks[3]);
    EXPECT_EQ(ColliNearestTaggedInDir(t, 0x4000), tasks[2]);
}

// ---- The pass ----

TEST_F(ColliTest, PassTestsOnlyThePairsOfItsTable) {
    // Which kind pairs meet (either order). Everything else never does.
    auto meets = [](s32 a, s32 b) {
        // Puts the smaller kind first, so each pair needs to be listed once.
        if (a > b) std::swap(a, b);
        if (a == 0) return true; // 0 meets every kind, 1 included (1 against 0)
        if (a == 1) return b == 2 || b == 3 || b == 4 || b == 5 || b == 9;
        if (b == 9) return (a >= 2 && a <= 7) || a == 9;
        if (a == 3) return b == 3 || b == 4 || b == 5;
        if (a == 4) return b == 5;
        if (a == 5) return b == 5;
        return false;
    };
    for (s32 ka = 0; ka < COLLI_KIND_COUNT; ka++) {
        // Starts at ka so that a kind is also tried against itself: kinds 0, 3, 5 and 9 meet their
        // own kind, the others do not. The spheres are 0.5 apart and each has radius 1, so a
        // missing hit can come from the table alone.
        for (s32 kb = ka; kb < COLLI_KIND_COUNT; kb++) {
            Task* a = Sphere(ka, {0, 0, 0});
            Task* b = Sphere(kb, {0.5f, 0, 0});
            ASSERT_EQ(ColliEnlist(a), 1);
            ASSERT_EQ(ColliEnlist(b), 1);
            ColliFrameRun();
            const bool expected = meets(ka, kb);
            EXPECT_EQ(ColliWasHit(a) == 1, expected) << ka << " " << kb;
            EXPECT_EQ(ColliWasHit(b) == 1, expected) << ka << " " << kb;
            TaskRelease(a);
            TaskRelease(b);
        }
    }
    for (const ColliFrameList& list : ColliFrameLists)
        EXPECT_EQ(list.count, 0);
}

ColliInfo* Info(Task* t) {
    return t->data1->colli;
}

// Objects keep their hits until they enlist again; one that met a task released since keeps no
// entry naming it (it would read the freed task), and the entries after it move up. A task
// released after it enlisted leaves the step's list.
TEST_F(ColliTest, AReleasedTaskLeavesTheHitsThatNameItAndTheFrameLists) {
    Task* object = Sphere(4, {0, 0, 0});
    Task* enemy = Sphere(3, {0.5f, 0, 0});
    Task* other = Sphere(5, {-0.5f, 0, 0});
    ASSERT_EQ(ColliEnlist(object), 1);
    ASSERT_EQ(ColliEnlist(enemy), 1);
    ASSERT_EQ(ColliEnlist(other), 1);
    ColliFrameRun();
    ASSERT_EQ(ColliHitCount(object), 2);
    ASSERT_EQ(ColliHitByEnemyTask(object), enemy);
    // A record attached again takes the old one's place as the last other; a released one leaves it.
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    // lastOther points at a collision record, not at a task. Attaching again replaces that record,
    // so pointers held by other records must be moved to the new one or they would name freed
    // memory.
    Info(object)->lastOther = Info(other);
    ASSERT_EQ(ColliAttach(other, &s, 1, 5), 1);
    EXPECT_EQ(Info(object)->lastOther, Info(other));
    Info(object)->lastOther = Info(enemy);
    TaskRelease(enemy);
    EXPECT_EQ(Info(object)->lastOther, nullptr);
    EXPECT_EQ(ColliHitCount(object), 1);
    EXPECT_EQ(ColliHitByEnemyTask(object), nullptr);
    EXPECT_EQ(ColliHitByObjectTask(object), other); // the entry after it moved up
    // ColliWasHit reads the record's flag and not the count, so it stays true when the entry that
    // raised it is taken out.
    EXPECT_TRUE(ColliWasHit(object)); // it was still touched this step

    Task* gone = Sphere(3, {0.5f, 0, 0});
    ASSERT_EQ(ColliEnlist(object), 1);
    ASSERT_EQ(ColliEnlist(gone), 1);
    TaskRelease(gone);
    ColliFrameRun();
    EXPECT_EQ(ColliHitCount(object), 0);
}

// An object that stops enlisting keeps the hits of its last pass; when the task they name goes
// steps later, they name it no more.
TEST_F(ColliTest, AReleasedTaskLeavesTheHitsOfAnObjectThatStoppedEnlisting) {
    Task* object = Sphere(4, {0, 0, 0});
    Task* enemy = Sphere(3, {0.5f, 0, 0});
    ASSERT_EQ(ColliEnlist(object), 1);
    ASSERT_EQ(ColliEnlist(enemy), 1);
    ColliFrameRun();
    ASSERT_EQ(Info(object)->hits[0].other, enemy);
    // The object is in no list during these steps, so nothing resets its hits. Releasing the enemy
    // must therefore also reach records outside the current lists.
    for (s32 step = 0; step < 3; step++) { // the enemy goes on alone
        ASSERT_EQ(ColliEnlist(enemy), 1);
        ColliFrameRun();
    }
    EXPECT_EQ(ColliHitCount(object), 1); // still its last pass's hits
    TaskRelease(enemy);
    EXPECT_EQ(ColliHitCount(object), 0);
    EXPECT_EQ(Info(object)->hits[0].other, nullptr);
    EXPECT_EQ(Info(object)->lastOther, nullptr);
}

TEST_F(ColliTest, PassPreTestAndIgnoreRules) {
    struct Case {
        f32 distance;
        u32 attrA, attrB;
        s32 kindB;
        bool hit;
    } cases[] = {
        {1.99f, 0, 0, 4, true},
        {2.0f, 0, 0, 4, false}, // radii just touching: not tested
        {1.5f, COLLI_ATTR_DISABLED, 0, 4, false},
        {1.5f, 0, COLLI_ATTR_DISABLED, 4, false},
        {1.5f, 0x100000, 0, 4, false}, // A ignores kinds 4 and 5
        {1.5f, 0x100000, 0, 3, true},
        {1.5f, 0, 0x40000, 5, false}, // B ignores kind 0
        {1.5f, 0, 0x80000, 5, true},
    };
    for (const Case& c : cases) {
        Task* a = Sphere(0, {0, 0, 0}, 1.0f);
        Task* b = Sphere(c.kindB, {0, c.distance, 0}, 1.0f);
        a->data1->colli->shapes[0].attr = c.attrA;
        b->data1->colli->shapes[0].attr = c.attrB;
        // Attaching would give 1.01 for each sphere, and at distance 2.0 the sum of 2.02 would let
        // the pair through. With exactly 1.0 each, the limit is 2.0 and the comparison is seen to
        // be strict.
        ColliSetRadius(a, nullptr, 1.0f);
        ColliSetRadius(b, nullptr, 1.0f);
        ColliEnlist(a);
        ColliEnlist(b);
        ColliFrameRun();
        EXPECT_EQ(ColliWasHit(a) == 1, c.hit) << c.distance << " " << c.attrA << " " << c.attrB;
        TaskRelease(a);
        TaskRelease(b);
    }
}

// Each bounding radius is 10.1, so two objects reach 20.2. E2 at 26 is 21 from O before the push
// and 13.65 after it; at 34 it is still 21.65 away. A broad phase that relied on positions from
// before the push would lose the first hit. With radius -40 the sum is -29.9, which squares to a
// reach of 29.9.
TEST_F(ColliTest, BroadPhaseTestsWhatAllPairsTest) {
    // Kind 3 against kind 4 with a dozen far kind-4 objects, so that list 4 is sorted. Enemy E1
    // at x = 0 pushes object O (x = 5) away to x = 12.35 early in the pass; enemy E2 at x = 26 was
    // out of O's reach before the push and touches it after. A negative radius reaches as far as
    // its size (the bounding test squares the sum).
    struct Case {
        const char* what;
        f32 e2x;       // E2's x
        f32 oRadius;   // O's bounding radius (0: from its shape)
        bool e2HitsO;  // expected in both ways
    } cases[] = {
        {"pushed into reach", 26.0f, 0.0f, true},
        {"out of reach after the push too", 34.0f, 0.0f, false},
        {"negative radius", 26.0f, -40.0f, true},
    };
    for (const Case& c : cases) {
        std::vector<u32> ways[2];
        for (s32 broad = 0; broad < 2; broad++) {
            ColliShape pusher = ColliTestShape(COLLI_FORM_SPHERE, 10.0f, 0, 0, {0, 0, 0}, 0, 0x04);
            ColliShape plain = ColliTestShape(COLLI_FORM_SPHERE, 10.0f);
            std::vector<Task*> all = {ColliTestObject(3, &pusher, 1, {0, 0, 0}),
                                      ColliTestObject(3, &pusher, 1, {c.e2x, 0, 0}),
                                      ColliTestObject(4, &plain, 1, {5.0f, 0, 0})};
            for (int i = 0; i < 12; i++)
                all.push_back(ColliTestObject(4, &plain, 1, {1000.0f + 50.0f * (f32)i, 0, 0}));
            if (c.oRadius != 0.0f) ColliSetRadius(all[2], nullptr, c.oRadius);
            for (Task* t : all)
                ASSERT_EQ(ColliEnlist(t), 1);
            ColliBroadPhase = broad;
            ColliFrameRun();
            ColliBroadPhase = 1;
            for (Task* t : all) {
                const ColliInfo* info = t->data1->colli;
                f32 x = t->data1->pos.x;
                u32 bits;
                // Positions are compared by their bits: both ways must do the same arithmetic in
                // the same order, not just come close.
                std::memcpy(&bits, &x, 4);
                ways[broad].push_back(bits);
                for (const ColliHit& h : info->hits) {
                    if (h.otherShape == 255) break;
                    // Partners are noted by their index, because each run spawns new tasks and
                    // pointers could not be compared. The 0xFFFF after each object keeps hits from
                    // sliding over to its neighbour unnoticed.
                    ways[broad].push_back((u32)(std::find(all.begin(), all.end(), h.other) - all.begin()));
                }
                ways[broad].push_back(0xFFFF);
            }
            bool e2HitO = false;
            for (const ColliHit& h : all[1]->data1->colli->hits)
                e2HitO = e2HitO || (h.otherShape != 255 && h.other == all[2]);
            EXPECT_EQ(e2HitO, c.e2HitsO) << c.what << " broad " << broad;
            for (Task* t : all)
                TaskRelease(t);
        }
        EXPECT_EQ(ways[1], ways[0]) << c.what;
    }
}

// An entry needs a player in slot 0 or 1, the record's near-list bit and a distance below 100.
// Each extra object misses one of these: enemyAt100 is exactly 100 away, shared lacks the bit, and
// strangerNear is close only to a kind-0 object that is not in the player table.
TEST_F(ColliTest, PassFillsTheNearListsOfPlayersZeroAndOne) {
    Task* p0 = Sphere(0, {0, 0, 0});
    Task* p1 = Sphere(0, {1000, 0, 0});
    Task* stranger = Sphere(0, {2000, 0, 0});
    PlayerData1Tbl[0] = p0->data1;
    PlayerData1Tbl[1] = p1->data1;
    Task* enemyNear = Sphere(3, {99.9f, 0, 0});
    Task* enemyAt100 = Sphere(3, {0, 0, 100});
    Task* ring = Sphere(7, {1000, 50, 0});
    ring->data1->kind = NEAR_RING_KIND;
    Task* shared = TaskSpawn(TASK_DATA1, 3, nullptr, "shared3");
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    ColliAttachShared(3, shared, &s, 1); // no near-list bit
    shared->data1->pos = {10, 0, 0};
    Task* strangerNear = Sphere(2, {2010, 0, 0});
    for (Task* t : {p0, p1, stranger, enemyNear, enemyAt100, ring, shared, strangerNear})
        ColliEnlist(t);
    ColliFrameRun();
    ASSERT_EQ(NearTargetCount[0], 1);
    EXPECT_EQ(NearTargets[0][0].data1, enemyNear->data1);
    EXPECT_NEAR(NearTargets[0][0].distSq, 99.9f * 99.9f, 0.01f);
    EXPECT_EQ(NearTargets[0][1].data1, nullptr);
    EXPECT_EQ(NearRingCount[0], 0);
    EXPECT_EQ(NearTargetCount[1], 0);
    ASSERT_EQ(NearRingCount[1], 1);
    EXPECT_EQ(NearRings[1][0].data1, ring->data1);
    // The next pass starts with empty lists.
    ColliFrameRun();
    EXPECT_EQ(NearTargetCount[0], 0);
    EXPECT_EQ(NearTargets[0][0].data1, nullptr);
}

// The near lists are read by the players' execs of the next frame: a task released before then
// (by a manager or a player running first) leaves them, the entries behind it moving up.
TEST_F(ColliTest, AReleasedTaskLeavesTheNearLists) {
    Task* p0 = Sphere(0, {0, 0, 0});
    PlayerData1Tbl[0] = p0->data1;
    Task* first = Sphere(3, {10, 0, 0});
    Task* second = Sphere(3, {20, 0, 0});
    Task* third = Sphere(3, {30, 0, 0});
    Task* ring = Sphere(7, {5, 0, 0});
    ring->data1->kind = NEAR_RING_KIND;
    for (Task* t : {p0, first, second, third, ring})
        ColliEnlist(t);
    ColliFrameRun();
    ASSERT_EQ(NearTargetCount[0], 3);
    ASSERT_EQ(NearRingCount[0], 1);
    const TaskData1* kept[2] = {first->data1, third->data1};
    TaskRelease(second);
    TaskRelease(ring);
    ASSERT_EQ(NearTargetCount[0], 2);
    EXPECT_EQ(NearTargets[0][0].data1, kept[0]);
    EXPECT_EQ(NearTargets[0][1].data1, kept[1]);
    // The squared distance has to move up together with its task: 30 * 30 = 900 belongs to the
    // third enemy, now in slot 1. The slot left free at the end is nulled.
    EXPECT_NEAR(NearTargets[0][1].distSq, 900.0f, 0.01f);
    EXPECT_EQ(NearTargets[0][2].data1, nullptr);
    EXPECT_EQ(NearRingCount[0], 0);
    EXPECT_EQ(NearRings[0][0].data1, nullptr);
}

TEST_F(ColliTest, SystemResetClearsCursorListsAndGravity) {
    Task* t = Sphere(2, {0, 0, 0});
    ColliEnlist(t);
    ColliHitByPlayer(t);
    GravityAxis = 1;
    ColliSystemReset();
    EXPECT_EQ(ColliHitCursor.task, nullptr);
    EXPECT_EQ(ColliHitCursor.index, -1);
    EXPECT_EQ(ColliFrameLists[2].count, 0);
    // The reset hands the list counts over as a normal clear does, so the one task of kind 2 is
    // reported as the previous count.
    EXPECT_EQ(ColliPrevListCount(0), 1);
    EXPECT_EQ(GravityAxis, 3);
}

} // namespace
