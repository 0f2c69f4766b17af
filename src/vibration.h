// Controller vibration: game events shake a player's controller. One "VibTask" per pad runs a
// request: it starts the pad's motors in its second frame and stops them when it ends. A later
// request for the same pad replaces the running one. The motors are driven through the port's
// controller manager (PadVibrate).
#pragma once
#include <cstddef>

#include "src/task.h"

enum : s32 { VIB_PAD_COUNT = 4, VIB_GARDEN_STAGE = 90 };

// Request modes.
enum : u8 {
    VIB_MODE_STRENGTH = 1, // length taken from the strength
    VIB_MODE_LENGTH = 2,   // length given
    VIB_MODE_RAMP = 3,     // ramp request
};

// The request a "VibTask" runs.
struct VibRecord {
    u8 pad;      // pad index 0-3
    u8 mode;     // VIB_MODE_*
    s8 strength; // -7..7, never -1 or 1
    u8 duration; // 15..59 frames; kept, not used by the task
    s32 step;    // 255 / length for ramp requests, else 0; kept, not used by the task
    s32 length;  // frames the vibration lasts, plus 1
};
static_assert(sizeof(VibRecord) == 12);
static_assert(offsetof(VibRecord, step) == 4);
static_assert(offsetof(VibRecord, length) == 8);

// Word of the task's TaskWork16 record that counts the frames since the last request.
enum : s32 { VIB_WORK_RECORD = 0, VIB_WORK_COUNTER = 1 };

extern u8 VibrationOn;                // the option: 0 no vibration at all
extern Task* VibTasks[VIB_PAD_COUNT]; // running "VibTask" per pad, or null

// A request for a player: refused during a demo, with the option off, while a save runs, for any
// player but 0 in one-player play (except in the garden) and for a player without a port.
// Strength -7..7 (1 becomes 2, -1 becomes -2), duration 15..59; a length of 0 or less is
// |strength| - 1 frames, above 255 is 255.
void VibStart(s32 player, s32 duration, s32 length, s32 strength);
// A ramp request: length duration x factor / (strength x 4), at least 1.
void VibStartRamp(s32 player, s32 strength, s32 duration, s32 factor);
// Starts or replaces the vibration of a pad (0-3).
void VibRequest(s32 pad, s32 mode, s32 strength, s32 duration, s32 step, s32 length);
void VibTaskExec(Task* task);
void VibTaskDestroy(Task* task);
// Stops the controllers of players 0 and 1 at once; the tasks go on.
void VibStopAll();
// Motor value of a strength: |strength| / 7 of full speed (0..32767).
s32 VibMotorValue(s32 strength);
