// The shutter door "SHUTTER" of stages 22 and 34: it blocks the way until its opening condition
// holds (mode 0 a switch is on, 1 all enemies of a kind are gone, 2 all dynamite of a group has
// gone off, 3 a player stands in front of it), opens in stages (lamp, light, slide), its parts
// wobble on springs at the end, and a proximity door closes again when nobody is near. Each stage
// selects its differences through a ShutterStyle.
// SET: rotation x low byte N = switch number, enemy kind or dynamite group; rotation y = facing;
// rotation z low byte mod 4 = mode; parameter 1 = (stage 22) the reach that a mode-1 door needs.
// The door's models and texture lists are stage data (empty models draw nothing).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : u8 {
    WDSHUT_CLOSED = 0,
    WDSHUT_LAMP = 1,
    WDSHUT_LIGHT = 2,
    WDSHUT_SLIDE = 3,
    WDSHUT_OPEN = 4,
    WDSHUT_CLOSING = 5,
    WDSHUT_SETTLING = 6,
};
enum : s32 { WDSHUT_MODE_SWITCH = 0, WDSHUT_MODE_ENEMIES = 1, WDSHUT_MODE_DYNAMITE = 2, WDSHUT_MODE_NEAR = 3 };

// The door's record (its 64-byte slot).
struct WdShutterWork {
    f32 closedLamp, openLamp;
    f32 open;  // 0 closed .. 1 open
    f32 light; // 0 .. 1
    f32 wobble[3];
    f32 wobbleSpeed[3];
};
static_assert(sizeof(WdShutterWork) == 40);

struct ShutterLook;
// What a stage's door does its own way.
struct ShutterStyle {
    u8 stage22;    // three turned leaf shapes and no child wall; the opening sounds at any
                   // distance and a silent close; the proximity box reaches -80 < z < 150; a
                   // mode-1 door also needs a player within parameter 1 + 100; every door is
                   // see-through between camera and player; a far view
    u8 pad[3];
    ShutterLook* look; // the stage's own door models and texture lists, by name
};
extern const ShutterStyle ShutterStyle22;
extern const ShutterStyle ShutterStyle34;

namespace stg34 {
// The shared door with a stage's style.
void ShutterSetup(Task* task, const ShutterStyle* style, TaskRoutine exec, TaskRoutine draw);
bool ShutterCanOpen(Task* task, const ShutterStyle* style);
void ShutterStep(Task* task, const ShutterStyle* style);
void ShutterDrawStyled(Task* task, const ShutterStyle* style);
void ShutterDestroy(Task* task);
// Stage 34's own routines over the shared door.
void ShutterCreate(Task* task);
void ShutterExec(Task* task);
void ShutterDraw(Task* task);
} // namespace stg34

WdShutterWork* WdShutterWorkOf(const Task* task);
s32 WdShutterMode(const TaskData1* d);
// Whether a point lies in a proximity door's local box (the stage's reach).
bool WdShutterNearBox(const TaskData1* d, const KZS_VECTOR* p, const ShutterStyle* style);
