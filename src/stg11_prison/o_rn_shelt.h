// Shutters of the prison stage ("SHELTH" slides sideways, "SHELTV" up and down): open until a
// player comes near, then close in two steps, become a wall and push out four lock-on targets;
// all four shot, the shutter breaks. The shutter manager "ShutManTask" keeps which groups have
// broken a shutter (one voice line each) and which alarm zones sound.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

// Bits of the manager's flag word.
enum : s32 {
    SHUTMAN_OPENING_VOICE = 0, // the opening voice line played (or was passed over)
    SHUTMAN_GROUP_BROKEN = 1,  // + g: group g (0-4) has broken a shutter
    SHUTMAN_ALARM_B_ON = 28,   // groups 2-4
    SHUTMAN_ALARM_B_STOP = 29,
    SHUTMAN_ALARM_A_ON = 30, // groups 0-1
    SHUTMAN_ALARM_A_STOP = 31,
};

enum : s32 {
    SHUTTER_OPEN = 0,
    SHUTTER_STEP1 = 1,
    SHUTTER_STEP2 = 2,
    SHUTTER_CLOSED = 3,
    SHUTTER_BROKEN = 4,
    SHUTTER_TARGETS = 4,
    SE_SHUTTER_START = 8,
    SE_SHUTTER_STEP = 9,
    SE_SHUTTER_SLIDE = 11,
    SE_SHUTTER_CRASH = 4130,
    SE_SHUTTER_CRASH2 = 4113,
    VOICE_SHUTTER_OPENING = 1909,
    VOICE_SHUTTER_GROUP = 1910, // + group
};

// The shutter's record (in its 64-byte record slot).
struct ShutterWork {
    f32 slide;    // panel offset: 50 open, 25 half closed, 0 closed
    f32 slideVel; // bounce velocity after closing
    u8 made;      // bit k: target k was created (a failed creation is tried again next frame)
    u8 pad[3];
};
static_assert(sizeof(ShutterWork) == 12);
static_assert(offsetof(ShutterWork, made) == 8);

// The manager task (null when none) and its flag word (the task's last record word).
extern Task* ShutManTask;
void ShutManCreate();
void ShutManDestroy(Task* task);
// 1 when the bit is set, also when no manager could be made.
s32 ShutManFlagTest(s32 bit);
void ShutManFlagSet(s32 bit);
// The flag word (0 when no manager could be made).
u32 ShutManFlags();

// Shared by the shutters and the last shutters, on their slide and bounce speed:
// the panel's offset in shutter space (sideways: along x, upright: along y; direction bit 8);
KZS_VECTOR ShutterPanelOffset(const TaskData1* d, bool vertical, f32 slide);
// the first step's hold at half closed: after the hold (rotation z frames) the step sound and the
// second step;
void ShutterHalfHold(TaskData1* d, f32* slide);
// the landing of the closed panel: dust along its edge and a bounce;
void ShutterLand(TaskData1* d, bool vertical, f32* slideVel);
// the closed panel's bounce;
void ShutterBounce(f32* slide, f32* slideVel);
// the panel's collision box moved with the slide.
void ShutterPanelShape(TaskData1* d, bool vertical, f32 slide);

// Group (rotation x low byte mod 5) and alarm code (rotation x >> 12, signed, mod 3) of a shutter.
s32 ShutterGroup(const TaskData1* d);
s32 ShutterAlarmCode(const TaskData1* d);

// Object-list routines.
void ShelthCreate(Task* task);
void SheltvCreate(Task* task);
void ShutterExec(Task* task);
void ShutterDisplay(Task* task);
void ShutterDestroy(Task* task);
ShutterWork* ShutterWorkOf(const Task* task);

// The lock-on targets (children of a closed shutter; byte 3 the target number 0-3).
void ShutterTargetInit(Task* task);
void ShutterTargetExec(Task* task);
void ShutterTargetDisplay(Task* task);
// Pop-out offset of a target (kept in its 56-byte record slot as a value).
f32 ShutterTargetOffset(const Task* task);
