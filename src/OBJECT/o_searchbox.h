// Search boxes ("SCHBOX", and "SG_SEARCHBOX" that only players with the sight move see and use)
// and the pause hint. A search box floats like the hint box and, when read, shows the next hint
// of the treasure hunt for the piece being looked for; then it rises, spins and goes, and all
// other boxes are dimmed and unreadable for 301 frames. The hints read are kept in
// PauseHintTexts and shown again, one after the other, on the pause screen.
#pragma once
#include <cstddef>

#include "src/task.h"

struct SearchBoxWork {
    f32 fade; // 1.0 opaque; drawn translucent below 1
    f32 glow; // 0 to 1: brightness of the screen part
    s32 yaw;  // direction the box faces (KZS_ANGLE)
    KZS_VECTOR groundPos;
    s32 spin;     // GameFrameCount x 512
    s32 bobAngle; // KZS_ANGLE
    f32 bob;      // height offset, sin(bobAngle) x 0.7
    Task* windowSlot;
};
static_assert(sizeof(SearchBoxWork) == 40);
static_assert(offsetof(SearchBoxWork, groundPos) == 12);
static_assert(offsetof(SearchBoxWork, windowSlot) == 36);

enum : s32 {
    SEARCHBOX_READ_ACTION = 50,
    SEARCHBOX_RANGE = 50,
    SEARCHBOX_SIGHT_INDEX = 6, // index byte of "SG_SEARCHBOX"
    SEARCHBOX_BUSY_END = 302,  // the manager's counter at which it goes
    SEARCHBOX_RISE_FRAMES = 60,
    SEARCHBOX_SIGHT_RADIUS = 12, // sight-move players are kept this far from an "SG_SEARCHBOX"
    PAUSEHINT_PERIOD = 180,      // frames a pause hint stays before the next
};

extern const char* PauseHintTexts[3]; // hints read, by the hint level before the read
extern s32 LastHintFlag;              // 1 when the last read was made at level 2 or more
extern Task* SearchBoxManCurrent;     // "SearchBoxManExec" while it counts
extern Task* PauseHintCurrent;        // "PauseHintExec"

void SearchBoxCreate(Task* task);
void SearchBoxCreateSg(Task* task);
void SearchBoxStep(Task* task);
void SearchBoxDisplay(Task* task);
void SearchBoxDisplayFaded(Task* task);
void SearchBoxDestroy(Task* task);

// Makes the manager when missing and starts its count at 1; its data1 record, or null.
TaskData1* SearchBoxManCreate();
// Non-zero while the boxes are dimmed and unreadable.
s32 SearchBoxBusy();

void PauseHintCreate();
void PauseHintStep(Task* task);
void PauseHintDisplay(Task* task);
void PauseHintDestroy(Task* task);
