// Boxes, the Pemu container and freed animals through the program's own path: the direct start
// plays the synthetic stage 12 with them placed from its SET file (and the stage's five animal
// files written), and the test character breaks, walks to and frees them in the stage frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_skull.h"
#include "src/animal_counter.h"
#include "src/c_colli.h"
#include "src/minimal/minimal.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/animal_file.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

constexpr f32 G = kObjectGround;
constexpr f32 Z = 60.0f;

int Count(const ParticleKind& k) {
    int n = 0;
    for (const Particle* p = k.first; p; p = p->next)
        n++;
    return n;
}

// Live spawned animals (level 3).
int Animals() {
    return (int)TaskRingLive(TaskLevelHeads[3], "Minimal_Exec").size();
}

class Containers : public ObjectStage {
  protected:
    void StartWith(const std::vector<StageFixtureSetObject>& objects) {
        AnimalFilesWriteForStage(res, 12);
        Start(objects);
    }
    static u16 Type(const char* name) {
        const u16 t = StageFixtureObjectType(name);
        EXPECT_NE(t, 0xFFFF) << name;
        return t;
    }
    // The test character spins into the box from its -x side.
    void SpinAt(const TaskData1* box) {
        Put(0, {box->pos.x - 14.0f, G, box->pos.z});
        TestCharacterSpin(0);
    }
};

TEST_F(Containers, PemuBoxesDropTheKeyThenFreeUncountedAnimals) {
    StartWith({{Type("CONTPEMU"), {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}},
               {Type("CONTWOOD"), {0, 0, 0}, {0.0f, G + 20.0f, Z}, {0, 0, 0}},
               {Type("MINIMAL"), {0x100, 0, 0}, {30.0f, G, Z}, {0, 0, 0}},
               {Type("CONTPEMU"), {0, 0, 0}, {60.0f, G, Z}, {0, 0, 0}}});
    Task* box1 = Placed(0);
    Task* crate = Placed(1);
    Task* animal = Placed(2);
    ASSERT_NE(box1, nullptr);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(animal, nullptr);
    ASSERT_NE(MinimalCounterTasks[0], nullptr);
    EXPECT_EQ(MinimalCounterTasks[0]->data1->ang[1], 20); // the hero type's limit
    for (s32 slot = 0; slot < MINIMAL_SLOT_COUNT; slot++)
        EXPECT_NE(MinimalSlots[slot].model, nullptr) << slot;
    EXPECT_EQ(PemuKeyTaken, 0);

    // Box 1: 20 points on the hit, the crate on it drops 20 and lands on the ground with dust,
    // the box flies into its nine pieces and drops the key.
    const s32 score = Score;
    SpinAt(box1->data1);
    ASSERT_GE(Until(30, [&] { return box1->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, score + 20);
    ASSERT_GE(Until(10, [&] { return crate->data1->scale.y > 0.0f; }), 0);
    EXPECT_EQ(crate->data1->pos.y - crate->data1->scale.y, G); // its landing place
    const int dust = Count(DustKindD);
    ASSERT_GE(Until(60, [&] { return crate->data1->scale.y == 0.0f && crate->data1->scale.z == 0.0f; }), 0);
    EXPECT_NEAR(crate->data1->pos.y, G, 0.001f);
    EXPECT_GT(Count(DustKindD), dust);
    EXPECT_EQ(crate->data1->index, CONT_INTACT);
    EXPECT_EQ(CrashPieceCount(), 9);
    ASSERT_GE(Until(10, [] { return TaskFindByName("ObjectPemuKeyExec") != nullptr; }), 0);
    Task* key = TaskFindByName("ObjectPemuKeyExec");

    // The key bounces to rest; touched then, it flies to the corner and the stage has it.
    ASSERT_GE(Until(300, [&] { return key->data1->index == 2; }), 0);
    Put(0, {key->data1->pos.x, G, key->data1->pos.z});
    ASSERT_GE(Until(60, [] { return PemuKeyTaken == 1; }), 0);
    EXPECT_EQ(GardenVisitPending, 1);

    // The placed animal: walked to, freed and counted.
    ASSERT_GE(Until(60,
                    [&] {
                        Put(0, {30.0f, G, Z});
                        return MinimalCounterTasks[0]->data1->ang[0] == 1;
                    }),
              0);
    EXPECT_EQ(MinimalCounterTasks[0]->data1->action, ANIMAL_COUNTER_SHOW);
    EXPECT_EQ(SetStatusTbl[2].flags & MINIMAL_FREED, MINIMAL_FREED);

    // Box 2: four uncounted animals around it and bit 8 of the key flags.
    Task* box2 = Placed(3);
    ASSERT_NE(box2, nullptr);
    SpinAt(box2->data1);
    ASSERT_GE(Until(40, [] { return Animals() == 4; }), 0);
    EXPECT_NE(KdKeyFlags & (1u << KDKEY_SEARCH_BOX_A), 0u);
    EXPECT_EQ(KdKeyFlags & (1u << KDKEY_SEARCH_BOX_B), 0u);
    Task* freed = TaskFindByName("Minimal_Exec");
    EXPECT_EQ(freed->data1->status & MINIMAL_UNCOUNTED, MINIMAL_UNCOUNTED);
    // Freed (after their 60 steps of blinking) they leave the count as it was.
    ASSERT_GE(Until(200,
                    [&] {
                        Put(0, {60.0f, G, Z});
                        return Animals() == 0;
                    }),
              0);
    EXPECT_EQ(MinimalCounterTasks[0]->data1->ang[0], 1);
}

// A restart that keeps the player's progress (end code 7) keeps the box opened and the key: a key
// dropped and not yet taken comes back with the box when it is broken again, and a key taken
// stays taken; a box broken after such a restart stays broken.
TEST_F(Containers, APemuKeyOutlastsARestartThatKeepsProgress) {
    StartWith({{Type("CONTPEMU"), {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}}});
    auto restartKeepingProgress = [&] {
        StageEndCode = 7;
        ASSERT_GE(Until(200, [] { return StageLoopState == 15; }), 0);
        ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
        Put(0, {0.0f, G, 0.0f});
    };
    auto breakBox = [&] {
        Task* box = nullptr;
        ASSERT_GE(Until(10, [&] { return (box = Placed(0)) != nullptr; }), 0);
        SpinAt(box->data1);
        ASSERT_GE(Until(30, [&] { return Placed(0) == nullptr; }), 0);
    };
    breakBox();
    ASSERT_GE(Until(10, [] { return TaskFindByName("ObjectPemuKeyExec") != nullptr; }), 0);

    restartKeepingProgress();
    EXPECT_EQ(TaskFindByName("ObjectPemuKeyExec"), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & CONT_CONTENTS_DECIDED, CONT_CONTENTS_DECIDED);
    breakBox();
    ASSERT_GE(Until(10, [] { return TaskFindByName("ObjectPemuKeyExec") != nullptr; }), 0);
    Task* key = TaskFindByName("ObjectPemuKeyExec");
    ASSERT_GE(Until(300, [&] { return key->data1->index == 2; }), 0);
    Put(0, {key->data1->pos.x, G, key->data1->pos.z});
    ASSERT_GE(Until(60, [] { return PemuKeyTaken == 1; }), 0);
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(0), nullptr); // broken for good

    restartKeepingProgress();
    EXPECT_EQ(PemuKeyTaken, 1);
    EXPECT_EQ(GardenVisitPending, 1);
    breakBox();
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(TaskFindByName("ObjectPemuKeyExec"), nullptr);
    EXPECT_EQ(Placed(0), nullptr);
}

TEST_F(Containers, StackedCratesBreakInStepsAndIronNeedsTheUpgrade) {
    // Three crates stacked, an iron container and a solid box beside them.
    StartWith({{Type("CONTWOOD"), {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}},
               {Type("CONTWOOD"), {0, 0, 0}, {0.0f, G + 20.0f, Z}, {0, 0, 0}},
               {Type("CONTWOOD"), {0, 0, 0}, {0.0f, G + 40.0f, Z}, {0, 0, 0}},
               {Type("CONTIRON"), {0, 0, 0x00C0}, {80.0f, G, Z}, {0, 0, 0}},
               {Type("SOLIDBOX"), {0, 0, 0}, {-80.0f, G, Z}, {0, 0, 0}}});
    Task* crate[3] = {Placed(0), Placed(1), Placed(2)};
    for (Task* t : crate)
        ASSERT_NE(t, nullptr);
    Task* iron = Placed(3);
    ASSERT_NE(iron, nullptr);
    EXPECT_EQ(iron->data1->byte3, 0xC0);

    // The hit step: 20 points at once; two steps later both crates above drop; the pieces fly
    // on the fourth step after the hit; the crate retires for good.
    const s32 score = Score;
    SpinAt(crate[0]->data1);
    ASSERT_GE(Until(30, [&] { return crate[0]->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, score + 20);
    Put(0, {-100.0f, G, Z}); // away, before its spin breaks the crates above too
    EXPECT_EQ(crate[1]->data1->scale.y, 0.0f);
    Frame();
    EXPECT_EQ(crate[1]->data1->scale.y, 0.0f);
    Frame();
    EXPECT_EQ(crate[1]->data1->scale.y, 20.0f);
    EXPECT_EQ(crate[2]->data1->scale.y, 20.0f);
    EXPECT_EQ(CrashPieceCount(), 0);
    Frame();
    EXPECT_EQ(CrashPieceCount(), 0);
    Frame();
    EXPECT_EQ(CrashPieceCount(), 24);
    Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    ASSERT_GE(Until(60, [&] { return crate[2]->data1->scale.z == 0.0f && crate[2]->data1->scale.y == 0.0f; }),
              0);
    EXPECT_NEAR(crate[1]->data1->pos.y, G, 0.001f);
    EXPECT_NEAR(crate[2]->data1->pos.y, G + 20.0f, 0.001f);

    // Iron: the same attack without the upgrade leaves it whole; with it, it breaks for 20 and
    // its contents (nibble 12) always free an animal.
    for (int i = 0; i < 3; i++) {
        SpinAt(iron->data1);
        for (int f = 0; f < 20; f++)
            Frame();
        EXPECT_EQ(iron->data1->index, CONT_INTACT) << i;
    }
    PlayerWorkTbl[0]->upgrades |= 0x8; // the hero type's breaking upgrade
    const s32 before = Score;
    SpinAt(iron->data1);
    ASSERT_GE(Until(30, [&] { return iron->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, before + 20);
    Put(0, {-100.0f, G, Z});
    ASSERT_GE(Until(10, [] { return TaskFindByName("Minimal_Exec") != nullptr; }), 0);
    EXPECT_EQ(SetStatusTbl[3].flags & CONT_CONTENTS_DECIDED, CONT_CONTENTS_DECIDED);
}

// A crate broken just before every player is beyond its clip distance still breaks for good: it
// is not culled while it breaks, so it neither comes back whole nor scores again.
TEST_F(Containers, ACrateBrokenWhileThePlayerLeavesAtOnceStaysBroken) {
    StartWith({{Type("CONTWOOD"), {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}}});
    Task* crate = Placed(0);
    ASSERT_NE(crate, nullptr);
    const s32 score = Score;
    SpinAt(crate->data1);
    ASSERT_GE(Until(30, [&] { return crate->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, score + 20);
    Put(0, {5000.0f, G, 5000.0f});
    ASSERT_GE(Until(10, [] { return Placed(0) == nullptr; }), 0);
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    EXPECT_EQ(CrashPieceCount(), 24);
    Put(0, {0.0f, G, 0.0f});
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(Score, score + 20);
}

// The same for a cage opened by the blast of its key's missile: it waits out its delay and
// flies apart although the player has gone beyond its clip distance meanwhile.
TEST_F(Containers, ACageOpenedWhileThePlayerLeavesStaysOpen) {
    StartWith({{Type("ORI"), {0, 0, 5}, {0.0f, G, Z}, {0, 0, 0}}});
    Task* cage = Placed(0);
    ASSERT_NE(cage, nullptr);
    ObjLink* link = nullptr;
    for (ObjLink& l : ObjLinkTable)
        if (l.key == 5 && l.out) link = &l;
    ASSERT_NE(link, nullptr);
    static KZS_VECTOR blast;
    blast = {0.0f, G, Z + 50.0f};
    *link->out = &blast;
    const s32 score = Score;
    Frame();
    ASSERT_EQ(cage->data1->index, CONT_BREAKING);
    Put(0, {5000.0f, G, 5000.0f});
    ASSERT_GE(Until(60, [] { return Placed(0) == nullptr; }), 0);
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    EXPECT_EQ(CrashPieceCount(), 24);
    Put(0, {0.0f, G, 0.0f});
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(Score, score + 20);
}

TEST_F(Containers, ContentsChanceIsDecidedOnceByTheHighNibble) {
    StartWith({});
    // A bare box task with a SET entry of its own, broken state, contents byte as given.
    SetStatus entry{};
    Task* box = TaskSpawn(TASK_DATA1, 2, nullptr, "box");
    ASSERT_NE(box, nullptr);
    box->setStatus = &entry;
    struct Case {
        u8 contents;
        s32 random; // the random value drawn
        bool decidedBefore;
        int animals;
    } cases[] = {
        {0x30, 983, false, 1},   // 983 / 32768 < 0.03
        {0x30, 984, false, 0},   // just above 3 in 100
        {0xA0, 32767, false, 1}, // 10 and more: always
        {0xC1, 32767, true, 0},  // decided before: never again
        {0x00, 0, false, 0},     // no chance at all
    };
    for (const Case& c : cases) {
        entry.flags = c.decidedBefore ? CONT_CONTENTS_DECIDED : 0;
        const int before = Animals();
        {
            ScriptedRandom random({c.random});
            ContAnimalRelease(box, c.contents);
        }
        EXPECT_EQ(Animals() - before, c.animals) << std::hex << (int)c.contents;
        EXPECT_EQ(entry.flags & CONT_CONTENTS_DECIDED, c.contents >> 4 ? CONT_CONTENTS_DECIDED : 0)
            << std::hex << (int)c.contents;
    }
    box->setStatus = nullptr;
    TaskRelease(box);
}

} // namespace

namespace {

TEST_F(Containers, CageOpensAfterTheBlastOfItsKeyOrAMissileHit) {
    StartWith({{Type("ORI"), {0, 0, 5}, {0.0f, G, Z}, {0, 0, 0}},
               {Type("ORI"), {2, 0, 6}, {80.0f, G, Z}, {0, 0, 0}}});
    Task* cage = Placed(0);
    ASSERT_NE(cage, nullptr);
    // A missile of key 5 blows up 50 away: the cage opens at once for 20 points, waits 32 steps
    // and flies apart on the fourth step after that.
    ObjLink* link = nullptr;
    for (ObjLink& l : ObjLinkTable)
        if (l.key == 5 && l.out) link = &l;
    ASSERT_NE(link, nullptr);
    static KZS_VECTOR blast;
    blast = {0.0f, G, Z + 50.0f};
    *link->out = &blast;
    const s32 score = Score;
    Frame();
    EXPECT_EQ(cage->data1->index, CONT_BREAKING);
    EXPECT_EQ(Score, score + 20);
    EXPECT_EQ(cage->userWord, 32u);
    EXPECT_EQ(Until(60, [] { return CrashPieceCount() > 0; }), 36);
    EXPECT_EQ(CrashPieceCount(), 24);
    ASSERT_GE(Until(5, [&] { return Placed(0) == nullptr; }), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    // The second cage (piece mode 2) opened by nothing stays; without pieces it only bursts.
    EXPECT_EQ(Placed(1)->data1->index, CONT_INTACT);
}

// A blast beyond any step count from the cage (damaged placement data far off, or a position of
// no number) opens it with no wait: it flies apart on the fourth step, as one blown up beside it.
TEST_F(Containers, ACageBlastBeyondAnyStepCountOpensItAtOnce) {
    static KZS_VECTOR blasts[3];
    blasts[0] = {0.0f, G, 3.0e9f};
    blasts[1] = {0.0f, G, std::numeric_limits<f32>::infinity()};
    blasts[2] = {std::numeric_limits<f32>::quiet_NaN(), G, Z};
    StartWith({{Type("ORI"), {0, 0, 5}, {-40.0f, G, Z}, {0, 0, 0}},
               {Type("ORI"), {0, 0, 6}, {0.0f, G, Z}, {0, 0, 0}},
               {Type("ORI"), {0, 0, 7}, {40.0f, G, Z}, {0, 0, 0}}});
    for (s32 i = 0; i < 3; i++) {
        ASSERT_NE(Placed(i), nullptr) << i;
        for (ObjLink& l : ObjLinkTable)
            if (l.key == 5 + i && l.out) *l.out = &blasts[i];
    }
    Frame();
    for (s32 i = 0; i < 3; i++) {
        EXPECT_EQ(Placed(i)->data1->index, CONT_BREAKING) << i;
        EXPECT_EQ(Placed(i)->userWord, 0u) << i;
    }
    EXPECT_EQ(Until(10, [] { return CrashPieceCount() > 0; }), 4);
    EXPECT_EQ(CrashPieceCount(), 3 * 24);
}

TEST_F(Containers, SkullWaitsJumpsWhenTouchedAndFadesWhenLeftAlone) {
    StartWith({{Type("KSKULL"), {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}},
               {Type("SKULL"), {0, 0, 0}, {40.0f, G, Z}, {1.0f, 0, 0}}});
    Task* skull = Placed(0);
    ASSERT_NE(skull, nullptr);
    EXPECT_EQ(skull->data1->index, SKULL_WAITING);
    EXPECT_EQ(Placed(1)->data1->colli, nullptr); // parameter 1 of 1 or more: no collision
    // Touched, it jumps up at 2.0 and becomes liftable at the top of its jump.
    ASSERT_GE(Until(30,
                    [&] {
                        Put(0, {0.0f, G, Z - 4.0f});
                        return skull->data1->index == SKULL_POPPING;
                    }),
              0);
    Put(0, {0.0f, G, Z - 200.0f});
    ASSERT_GE(Until(40, [&] { return skull->data1->index == SKULL_RESTING; }), 0);
    // Left alone with nobody within 50 after its 48 seconds, it fades over 60 steps and is gone.
    skull->data1->timer = SKULL_IDLE_STEPS;
    const int frames = Until(100, [] { return Placed(0) == nullptr; });
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 62);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
}

// A resting skull whose physics block could not be made stays on the collision lists while it
// lies free (so that it can still be touched and lifted) and leaves them while it is carried.
TEST_F(Containers, SkullWithoutItsPhysicsBlockStaysOnTheCollisionListsWhileFree) {
    StartWith({{Type("PSKULL"), {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}}});
    Task* skull = Placed(0);
    ASSERT_NE(skull, nullptr);
    ASSERT_EQ(skull->data1->index, SKULL_RESTING);
    ASSERT_NE(skull->data1->colli, nullptr);
    ComObjPhysFree(skull); // as after a failed allocation
    const KZS_VECTOR at = skull->data1->pos;
    const u32 kind = skull->data1->colli->kind;
    auto listed = [&] {
        const ColliFrameList& list = ColliFrameLists[kind];
        for (u32 i = 0; i < list.count; i++)
            if (list.tasks[i] == skull) return true;
        return false;
    };
    struct Case {
        bool carried;
        bool enlisted;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        Frame(); // the frame's pass empties the lists
        ASSERT_EQ(Placed(0), skull);
        ASSERT_FALSE(listed());
        if (c.carried)
            skull->data1->status |= 0x8000;
        else
            skull->data1->status &= (u16)~0x8000;
        skull->exec(skull);
        EXPECT_EQ(listed(), c.enlisted) << "carried " << c.carried;
        EXPECT_EQ(skull->data1->pos.y, at.y) << "no physics: it does not move";
    }
}

} // namespace
