// Freed small animals through the program's own path: the stage start loads the stage's five
// animal files and makes the counter, placed and released animals are freed by the test
// character in the stage frame loop, the counter grants lives at the limit; bad animal files
// leave their slot empty.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/system.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/animal_counter.h"
#include "src/minimal/minimal.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/animal_file.h"
#include "tests/support/log_count.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

constexpr f32 G = kObjectGround;

int Animals() {
    return (int)TaskRingLive(TaskLevelHeads[3], "Minimal_Exec").size();
}

class Animals_ : public ObjectStage {
  protected:
    static u16 Type(const char* name) {
        const u16 t = StageFixtureObjectType(name);
        EXPECT_NE(t, 0xFFFF) << name;
        return t;
    }
    void Press() {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    }
};

TEST_F(Animals_, AnimalFilesFillTheSlotsAndBadOnesLeaveThemEmpty) {
    // Stage 12's kinds: 1 2 4 13 20. GOMA is good, RAKO names an archive past its end, CHIT a
    // motion past its end, SHEP's node is cut short, PHEN is good without a motion.
    AnimalFileWrite(res, "GOMA");
    AnimalFileSpec farArchive;
    farArchive.archiveOffset = 100000;
    AnimalFileWrite(res, "RAKO", farArchive);
    AnimalFileSpec farMotion;
    farMotion.motionOffset = 0x7FFFFFFF;
    AnimalFileWrite(res, "CHIT", farMotion);
    AnimalFileSpec cut;
    cut.nodeBytes = 20;
    AnimalFileWrite(res, "SHEP", cut);
    AnimalFileSpec still;
    still.motionFrames = 0;
    AnimalFileWrite(res, "PHEN", still);
    Start({});
    EXPECT_NE(MinimalSlots[0].model, nullptr);
    ASSERT_NE(MinimalSlots[0].motion, nullptr);
    EXPECT_EQ(MinimalSlots[0].motion->frameCount, 12u);
    EXPECT_EQ(MinimalSlots[0].texList->count, 2u);
    EXPECT_EQ(MinimalSlots[0].motionSpeed, 0.45f);
    EXPECT_EQ(MinimalSlots[1].model, nullptr);
    EXPECT_EQ(MinimalSlots[2].model, nullptr);
    EXPECT_EQ(MinimalSlots[3].model, nullptr);
    EXPECT_NE(MinimalSlots[4].model, nullptr);
    EXPECT_EQ(MinimalSlots[4].motion, nullptr);
    // An animal of an empty slot lives and is freed, drawing nothing.
    Task* t = MinimalCreate(0.0f, G, 40.0f, 1, MINIMAL_STANDING);
    ASSERT_NE(t, nullptr);
    for (int f = 0; f < 3; f++)
        Frame();
    ASSERT_GE(Until(30,
                    [&] {
                        Put(0, {0.0f, G, 40.0f});
                        return MinimalCounterTasks[0]->data1->ang[0] == 1;
                    }),
              0);
}

TEST_F(Animals_, AMissingFileOfSeveralSlotsIsTriedAndReportedOnce) {
    // Stage 19 gives all five slots the first kind, whose file is missing.
    playStage = 19;
    plat::DebugCaptureStart();
    Start({});
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "Can not Read file: MINIMAL_PEN.PRS"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "minimal: MINIMAL_PEN.PRS could not be loaded"), 1u) << log;
    for (const MinimalSlot& s : MinimalSlots)
        EXPECT_EQ(s.model, nullptr);
}

TEST_F(Animals_, CatchReachAndTheCounterLimit) {
    AnimalFilesWriteForStage(res, 12);
    Start({});
    Task* counter = MinimalCounterTasks[0];
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->data1->ang[1], 20);
    // Standing animals around a still player: inside 7 horizontally and -5..10 in y they are
    // freed, outside not.
    Put(0, {0.0f, G, 0.0f});
    struct Case {
        KZS_VECTOR at;
        bool freed;
    } cases[] = {
        {{6.9f, G, 0.0f}, true},          {{0.0f, G, 7.1f}, false},       {{0.0f, G + 9.9f, 0.0f}, true},
        {{0.0f, G + 10.1f, 0.0f}, false}, {{0.0f, G - 4.9f, 0.0f}, true}, {{0.0f, G - 5.1f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        Task* t = MinimalCreate(c.at.x, c.at.y, c.at.z, 0, MINIMAL_STANDING);
        ASSERT_NE(t, nullptr);
        const s16 before = counter->data1->ang[0];
        Put(0, {0.0f, G, 0.0f});
        Frame();
        Put(0, {0.0f, G, 0.0f});
        Frame();
        EXPECT_EQ(counter->data1->ang[0] - before, c.freed ? 1 : 0)
            << c.at.x << " " << c.at.y << " " << c.at.z;
        if (!c.freed) TaskRelease(t);
    }
    // A released animal waits 60 steps before it can be freed.
    Put(0, {0.0f, G, 0.0f});
    Task* spawned = MinimalSpawn(1, 3.0f, G + 1.0f, 0.0f);
    ASSERT_NE(spawned, nullptr);
    const s16 before = counter->data1->ang[0];
    int frames = Until(100, [&] {
        Put(0, {0.0f, G, 0.0f});
        return counter->data1->ang[0] != before;
    });
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 62);

    // At the limit a life, and one for every further counted animal.
    counter->data1->ang[0] = 19;
    const s16 lives = Lives[0];
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(MinimalCreate(2.0f, G, 0.0f, 0, MINIMAL_STANDING), nullptr);
        ASSERT_GE(Until(60, [&] { return counter->data1->action == 7; }), 0) << i;
        EXPECT_EQ(Lives[0], lives + 1 + i);
        EXPECT_EQ(counter->data1->ang[0], 20);
        ASSERT_GE(Until(400, [&] { return counter->data1->action == 0; }), 0);
    }
}

// A freed animal's strip entry calls its sound at the player at volume 120.
TEST_F(Animals_, AFreedAnimalCallsItsSoundAtVolume120) {
    AnimalFilesWriteForStage(res, 12);
    Start({});
    ASSERT_NE(MinimalCreate(2.0f, G, 0.0f, 0, MINIMAL_STANDING), nullptr);
    const SeSlot* call = nullptr;
    ASSERT_GE(Until(10,
                    [&] {
                        Put(0, {0.0f, G, 0.0f});
                        for (const SeSlot& slot : SeTable->slots)
                            if (slot.id == 0x800F) call = &slot;
                        return call != nullptr;
                    }),
              0);
    EXPECT_EQ(call->volume, 120);
    EXPECT_EQ(call->owner, nullptr);
}

// An offer zone whose sizes are no number or infinite has the plain box of 10 each way: it offers
// only within it (an infinite one offered everywhere).
TEST_F(Animals_, AnOfferZoneOfDamagedSizeOffersOnlyWithinThePlainBox) {
    AnimalFilesWriteForStage(res, 12);
    Start({{Type("WSMMLS"), {0, 0, 0x21}, {100.0f, G, 60.0f}, {INFINITY, INFINITY, INFINITY}},
           {Type("WSMMLS"), {0, 0, 0x21}, {-100.0f, G, 60.0f}, {-INFINITY, std::nanf(""), -INFINITY}}});
    for (const f32 x : {100.0f, -100.0f}) {
        Put(0, {x, G, 60.0f + 11.0f});
        PlayerWorkTbl[0]->offerExtra = 0;
        Frame();
        EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, 0) << x;
        Put(0, {x, G + 1.0f, 60.0f + 9.0f});
        Frame();
        EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, 42) << x;
    }
}

TEST_F(Animals_, PipeZoneSkullAndPlaceholder) {
    AnimalFilesWriteForStage(res, 12);
    pads.input.SetPadConnected(0, true);
    Start({{Type("PEMUPIPE"), {0, 0, 0}, {0.0f, G, 60.0f}, {1.0f, 0, 0}},
           {Type("WSMMLS"), {0, 0, 0x21}, {100.0f, G, 60.0f}, {0, 0, 0}},
           {Type("PSKULL"), {0, 0, 0x90}, {-100.0f, G, 60.0f}, {0, 0, 0}},
           {Type("DMYOBJ"), {0, 0, 0}, {0.0f, G, -60.0f}, {0, 0, 0}},
           {Type("DMYOBJ"), {0, 0, 0}, {10.0f, G, -60.0f}, {0, 0, 0}}});
    Task* pipe = Placed(0);
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(DmyObjCount, 2);

    // Nobody near the pipe: nothing offered, nothing read.
    Put(0, {0.0f, G, 0.0f});
    Frame();
    EXPECT_EQ(pipe->data1->timer, 0);
    // Next to it the action is offered; taken, the animal pops out 30 steps later, once.
    Put(0, {0.0f, G, 50.0f});
    Frame();
    EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, 42);
    Press();
    EXPECT_EQ(PlayerData1Tbl[0]->action, 42);
    ASSERT_GE(Until(5, [&] { return pipe->data1->timer == PEMUPIPE_START - 1; }), 0);
    EXPECT_EQ(Until(40, [] { return Animals() == 1; }), 30);
    EXPECT_EQ(SetStatusTbl[0].userByte, 1);
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(pipe->data1->timer, PEMUPIPE_POP - 1); // not counted down further
    PlayerData1Tbl[0]->action = 0;

    // The zone (a box of 10 each way) offers to the nearest player only while inside.
    Put(0, {100.0f, G, 60.0f + 11.0f});
    PlayerWorkTbl[0]->offerExtra = 0;
    Frame();
    EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, 0);
    Put(0, {100.0f, G + 1.0f, 60.0f + 9.0f});
    Frame();
    EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, 42);
    const int before = Animals();
    PlayerData1Tbl[0]->action = 42;
    Frame();
    EXPECT_EQ(Animals(), before + 1);
    EXPECT_EQ(Placed(1), nullptr);
    EXPECT_NE(SetStatusTbl[1].flags & 0x20, 0);
    PlayerData1Tbl[0]->action = 0;

    // The skull (nibble 9): an animal on its first lift when the draw is below 0.95, never again.
    Task* skull = Placed(2);
    ASSERT_NE(skull, nullptr);
    ScriptedRandom random({31129}); // 31129 / 32768 < 0.95
    for (int lift = 0; lift < 2; lift++) {
        const int n = Animals();
        PlayerWorkTbl[0]->held = skull;
        skull->data1->status |= 0x8000;
        Frame();
        EXPECT_EQ(Animals(), n + (lift == 0 ? 1 : 0)) << lift;
        PlayerWorkTbl[0]->held = nullptr;
        skull->data1->status &= (u16)~0x8000;
        Frame();
    }
    EXPECT_EQ(SetStatusTbl[2].userByte, 1);
}

} // namespace
