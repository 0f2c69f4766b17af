// Controller vibration (see vibration.h).
#include "src/vibration.h"

#include <cstdint>

#include "port/controller_manager.h"
#include "src/Pemu/pemu_main.h"
#include "src/card.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/stage_loop.h"

// Turns game requests into timed motor runs, with at most one listed task per pad. VibStart and
// VibStartRamp check the player, find the pad and bound the numbers; VibRequest then reuses the
// pad's live task or spawns one, and stores the request with the frame counter at zero. The task
// counts up to the stored length and retires, and its teardown stops the motors and clears the
// pad's entry.
u8 VibrationOn = 1;
Task* VibTasks[VIB_PAD_COUNT] = {};

namespace {
const char* const kVibFile = "..\\..\\src\\vibration.c";

VibRecord* RecordOf(Task* task) {
    return task && task->work16 ? SlotAs<VibRecord*>(task->work16->word[VIB_WORK_RECORD]) : nullptr;
}

// The pad of a player whose requests qualify, or -1.
s32 RequestPad(s32 player) {
    if (DemoKind != 0 || VibrationOn == 0 || CardBusy == 1) return -1;
    if (player < 0 || player >= VIB_PAD_COUNT) return -1;
    if (!TwoPlayerMode && player != 0 && StageNumber != VIB_GARDEN_STAGE) return -1;
    const s32 port = PlayerPort[player];
    return (port >= 0 && port < VIB_PAD_COUNT) ? port : -1;
}

s32 Clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

s32 StrengthLimit(s32 strength) {
    strength = Clamp(strength, -7, 7);
    if (strength == 1) return 2;
    if (strength == -1) return -2;
    return strength;
}

void ControllerStop(s32 pad) {
    if (!PadVibrationAllowed(pad)) return;
    if (QELController* c = PadVibrateController(pad)) c->StopVibration();
}
} // namespace

s32 VibMotorValue(s32 strength) {
    //! a negative strength runs the motors by its magnitude: the port takes 0..32767 only
    const s32 s = strength < 0 ? -strength : strength;
    // Strength 7 gives the full 32767, and 2, the lowest VibStart passes on besides 0, about 9362.
    return (s32)((f32)s / 7.0f * 32767.0f);
}

void VibStart(s32 player, s32 duration, s32 length, s32 strength) {
    const s32 pad = RequestPad(player);
    if (pad < 0) return;
    strength = StrengthLimit(strength);
    duration = Clamp(duration, 15, 59);
    s32 mode = VIB_MODE_LENGTH;
    if (length > 255) {
        length = 255;
    } else if (length <= 0) {
        // Strength 4 gives 3 frames. Strength 0 gives -1, which VibRequest stores as 0, so the
        // task sends a motor value of 0 and retires in the same step.
        length = (strength < 0 ? -strength : strength) - 1;
        mode = VIB_MODE_STRENGTH;
    }
    VibRequest(pad, mode, strength, duration, 0, length);
}

void VibStartRamp(s32 player, s32 strength, s32 duration, s32 factor) {
    const s32 pad = RequestPad(player);
    if (pad < 0) return;
    strength = StrengthLimit(strength);
    duration = Clamp(duration, 15, 59);
    //! strength 0 has no ramp: the shortest length is taken instead of dividing by zero
    int64_t d = strength != 0 ? (int64_t)duration * factor / ((int64_t)strength * 4) : 1;
    // Duration 30, factor 8 and strength 5 give 240 / 20 = 12, with a step of 255 / 12 = 21. The
    // 64-bit product cannot overflow, and a strength and factor of opposite signs end up at this
    // lower bound.
    if (d < 1) d = 1;
    if (d > INT32_MAX - 1) d = INT32_MAX - 1;
    VibRequest(pad, VIB_MODE_RAMP, strength, duration, 255 / (s32)d, (s32)d);
}

void VibRequest(s32 pad, s32 mode, s32 strength, s32 duration, s32 step, s32 length) {
    if (pad < 0 || pad >= VIB_PAD_COUNT) return;
    Task* task = TaskManagerLive(&VibTasks[pad]);
    if (!task) {
        task = TaskSpawn(TASK_WORK16, 0, VibTaskExec, "VibTask");
        if (!task) return;
        task->dest = VibTaskDestroy;
        VibRecord* rec = static_cast<VibRecord*>(MemCallocG(1, sizeof(VibRecord), kVibFile, 92));
        if (!rec) {
            TaskRelease(task);
            return;
        }
        SlotSet(task->work16->word[VIB_WORK_RECORD], rec);
        // The pad's entry is set only once the record exists, so a task listed here can take a
        // request.
        VibTasks[pad] = task;
    }
    VibRecord* rec = RecordOf(task);
    if (!rec) return;
    rec->pad = (u8)pad;
    rec->mode = (u8)mode;
    rec->strength = (s8)Clamp(strength, -7, 7);
    rec->duration = (u8)Clamp(duration, 0, 255);
    rec->step = step;
    rec->length = length < INT32_MAX ? length + 1 : length;
    // Restarting the count makes a reused task pass count 1 again, where it sends the new strength
    // to the motors.
    task->work16->word[VIB_WORK_COUNTER] = 0;
}

void VibTaskExec(Task* task) {
    VibRecord* rec = RecordOf(task);
    if (!rec || CardBusy == 1) {
        TaskRelease(task);
        return;
    }
    if (StageNumber == VIB_GARDEN_STAGE && GardenArea != -1 && GardenArea != GardenAreaRequested) {
        TaskRelease(task);
        return;
    }
    u32& counter = task->work16->word[VIB_WORK_COUNTER];
    if (counter == 1) {
        const s32 v = VibMotorValue(rec->strength);
        PadVibrate(rec->pad, 1, v, v);
    }
    // With a stored length of 4 the motors start at count 1 and the task retires at count 5.
    if ((s32)counter > rec->length) {
        TaskRetire(task);
    } else {
        ++counter;
    }
}

void VibTaskDestroy(Task* task) {
    VibRecord* rec = RecordOf(task);
    if (!rec) return;
    const s32 pad = rec->pad;
    // Only the task listed for the pad stops its motors; one that is no longer listed must not cut
    // off its successor.
    if (pad < VIB_PAD_COUNT && VibTasks[pad] == task) {
        VibTasks[pad] = nullptr;
        if (rec->mode == VIB_MODE_RAMP) {
            PadVibrate(pad, 0, 0, 0);
        } else {
            ControllerStop(pad);
        }
    }
    SlotSet(task->work16->word[VIB_WORK_RECORD], (VibRecord*)nullptr);
    MemFreeG(rec, kVibFile, 150);
}

void VibStopAll() {
    // A task that has yet to run its step at count 1 still starts its motors after this.
    for (s32 player = 0; player < 2; ++player) {
        const s32 port = PlayerPort[player];
        if (port >= 0 && port < VIB_PAD_COUNT) ControllerStop(port);
    }
}
