// The hint box ("HINTBOX"): a floating monitor that turns to a near player, lights up and, when
// the player takes the offered read action (50), shows one line of the stage's hint table in the
// message window for 180 frames a page with the reader's controller off, then rests 30 frames
// out of contact before it can be read again.
#pragma once
#include <cstddef>

#include "src/c_colli.h"
#include "src/task.h"

struct HintBoxWork {
    f32 fade;             // model opacity, 1.0 opaque
    f32 glow;             // 0 to 1: nearness of a player and brightness of the screen
    s32 yaw;              // direction the box faces (KZS_ANGLE)
    KZS_VECTOR groundPos; // the placement, then the ground point under the box once found
    s32 word0;
    s32 bobAngle;     // KZS_ANGLE
    f32 bob;          // height offset, sin(bobAngle) x 0.7
    Task* windowSlot; // the message window of the current hint
    s32 lastWord;     // -1
};
static_assert(sizeof(HintBoxWork) == 44);
static_assert(offsetof(HintBoxWork, groundPos) == 12);
static_assert(offsetof(HintBoxWork, windowSlot) == 36);

enum : s32 {
    HINTBOX_READ_ACTION = 50, // the offered action
    HINTBOX_RANGE = 50,
    HINTBOX_REST = 30,
};
extern const char HintBoxNoText[];
// The sphere of radius 8 at the centre, shared with the search boxes.
extern const ColliShape HintBoxShape;

// The yaw one turn step (at most 512) from `from` toward `to`.
s32 HintBoxTurn(s32 from, s32 to);
// Every fourth frame while groundPos still holds the placement: the ground point under the box.
void HintBoxGroundFind(const TaskData1* d, KZS_VECTOR* groundPos);

void HintBoxCreate(Task* task);
void HintBoxExec(Task* task);
void HintBoxDisplay(Task* task);
void HintBoxDestroy(Task* task);
// The stage init's hint step: the table "bh" + the four-digit stage number unless one is loaded.
void HintTableLoadForStage(s32 stage);
