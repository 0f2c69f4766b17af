// Object motion controller: plays an object's key-frame motions from a table of entries (motion,
// frame range, speed, what happens at the end, blend length), blends from one entry into another
// and draws the object's model tree posed by the current motion or by the blend of the two.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct KZS_MOTION;
struct KZS_OBJECT;

// One playable motion of an object's table.
struct MotionEntry {
    KZS_MOTION* motion;
    u16 playMode;    // MOTION_PLAY_*: what happens at the end of the range
    u16 mode;        // copied into the controller for the owner
    s32 next;        // entry of play modes 4-6 (-1 none)
    s32 blendFrames; // steps of a blend into this entry; negative: 15 (or see MotionCtrlBlendToNext)
    f32 start;
    f32 end;
    f32 speed; // frames per step; negative plays backward
};
static_assert(sizeof(MotionEntry) == 28);
static_assert(offsetof(MotionEntry, next) == 8 && offsetof(MotionEntry, start) == 16);

enum : u16 {
    MOTION_PLAY_LOOP = 0,
    MOTION_PLAY_LOOP1 = 1,  // loop over one more frame
    MOTION_PLAY_SMOOTH = 2, // loop by blending the end pose into the start pose
    MOTION_PLAY_STOP = 3,
    MOTION_PLAY_BLENDNEXT = 4,
    MOTION_PLAY_SETNEXT = 5,
    MOTION_PLAY_CARRYNEXT = 6,
    MOTION_PLAY_PINGPONG = 7,
};

enum : u16 {
    MOTION_CTRL_END = 0x01, // end reached this step
    MOTION_CTRL_BLEND = 0x02,
    MOTION_CTRL_BOTHRUN = 0x04, // both motions run during the blend
    MOTION_CTRL_STOPPED = 0x08,
    MOTION_CTRL_LOOPBLEND = 0x10,
};

struct MotionCtrl {
    u16 flags; // MOTION_CTRL_*
    u16 mode;  // the entry's mode
    s32 entry;
    s32 next;      // next or target entry (-1 none)
    f32 stepScale; // multiplies this step's advance; back to 1 after every step
    f32 blendRate;
    f32 blend; // 0..1, weight of the target
    s16 playMode;
    f32 frame, start, end, speed;
    KZS_MOTION* motion;
    s16 targetPlayMode;
    f32 targetFrame, targetStart, targetEnd, targetSpeed;
    KZS_MOTION* targetMotion;
    MotionEntry* table;
};
static_assert(sizeof(MotionCtrl) == 76);
static_assert(offsetof(MotionCtrl, playMode) == 24 && offsetof(MotionCtrl, frame) == 28);
static_assert(offsetof(MotionCtrl, motion) == 44 && offsetof(MotionCtrl, targetPlayMode) == 48);
static_assert(offsetof(MotionCtrl, targetMotion) == 68 && offsetof(MotionCtrl, table) == 72);

void MotionCtrlInit(MotionCtrl* ctrl, MotionEntry* table);
void MotionCtrlSet(MotionCtrl* ctrl, s32 n);
s32 MotionCtrlBlendTo(MotionCtrl* ctrl, s32 n);
void MotionCtrlBlendToFrames(MotionCtrl* ctrl, s32 n, u16 frames);
void MotionCtrlBlendToSync(MotionCtrl* ctrl, s32 n);
void MotionCtrlBlendToNext(MotionCtrl* ctrl);
void MotionCtrlSwitchCarry(MotionCtrl* ctrl, s32 n);
void MotionCtrlFinishBlend(MotionCtrl* ctrl, s32 n);
void MotionCtrlStep(MotionCtrl* ctrl);
s32 MotionCtrlEndReached(const MotionCtrl* ctrl);
s32 MotionCtrlIsStopped(const MotionCtrl* ctrl);
void MotionCtrlSetFrame(MotionCtrl* ctrl, f32 f);
// Draws a chunk-model tree posed by the current motion or the blend.
void MotionCtrlDraw(const MotionCtrl* ctrl, KZS_OBJECT* objectTree);
// The walk of MotionCtrlDraw without its draws: the tree is posed by the current motion or the
// blend and the node hook called at every node as in the draw, and no model is drawn. For a body
// whose draw records the node points others follow and that has nothing to draw with.
void MotionCtrlPose(const MotionCtrl* ctrl, KZS_OBJECT* objectTree);
// The same for mesh-model trees.
void MotionCtrlDrawB(const MotionCtrl* ctrl, KZS_OBJECT* objectTree);
