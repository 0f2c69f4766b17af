// TERMINAL, stage 5's ghost-train turntable with three exits that switches 1-3 choose (it recalls
// the line trains, turns its deck to the new exit and sends a train of its own along the exit's
// track; players on the deck turn with it), and GSGATE, an invisible gate that throws coloured
// sparkles while a ghost train passes through it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

struct TerminalWork {
    KZS_OBJECT node;
    s32 heading; // the deck's current heading
    u8 registered;
    u8 pad[3];
};

enum : s32 { TERMINAL_WAITING = 0, TERMINAL_RECALLING = 1, TERMINAL_READY = 2, TERMINAL_TURN_STEP = 273 };

s32 TerminalExitHeading(const TaskData1* d);
void TerminalTrackEnds(const TaskData1* d, KZS_VECTOR* a, KZS_VECTOR* b, s32 exit);
TerminalWork* TerminalWorkOf(const Task* task);
void TerminalCreate(Task* task);
void TerminalExec(Task* task);
void TerminalDisplay(Task* task);
void TerminalDestroy(Task* task);
void GateCreate(Task* task);
void GateExec(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* TerminalTextureLists[];
