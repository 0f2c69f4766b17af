// Enemy motion player: the EnemyMotion record at the end of every EnemyWork steps through a
// static table of entries of its enemy type (loops, single plays that hold or chain, backward
// plays, scaled plays, frames set by the owner) and blends from one entry into the next.
#pragma once
#include <cstddef>

#include "src/Enemy/enemy.h"
#include "src/datalib.h"

struct KZS_MOTION;
struct Task;
struct TaskData1;
struct KZS_TEXTURE_LIST;

// One row of an enemy type's motion table.
struct EnemyMotionEntry {
    KZS_MOTION* motion; // its frameCount is the entry's length
    u8 mode;            // play mode 3-10
    u8 zero;
    s8 following; // entry that runs after a single play
    u8 spare;
    f32 blendStep; // blend progress per frame into this entry; 1.0 switches at once
    f32 speed;     // frames per frame
};
static_assert(sizeof(EnemyMotionEntry) == 16);
static_assert(offsetof(EnemyMotionEntry, blendStep) == 8);

// Play modes of an entry (and the player's own modes 0-2).
enum : u8 {
    EMOT_INIT = 0,         // before the first step
    EMOT_SWITCH = 1,       // a switch is pending
    EMOT_BLEND = 2,        // blending into cur
    EMOT_LOOP = 3,         // loop
    EMOT_ONCE_NEXT = 4,    // once, then the following entry
    EMOT_ONCE_HOLD = 5,    // once and hold the last frame
    EMOT_BACK_NEXT = 6,    // backwards once, then the following entry
    EMOT_BACK_HOLD = 7,    // backwards once and hold the first frame
    EMOT_LOOP_SCALED = 8,  // loop at speed x speedScale
    EMOT_ONCE_SCALED = 9,  // once at speedScale frames a frame, then the following entry
    EMOT_OWNER_FRAME = 10, // frame set by the owner
};

// Bits of EnemyMotion::events.
enum : u8 {
    EMOT_EVENT_END = 0x1,  // the entry ended or chained this frame
    EMOT_EVENT_LAST = 0x2, // the next frame reaches the end
};

// An enemy type's motion keys from the data module by name: record i takes the keys and channels
// of the module's motion names[i] and keeps its own length (the type's table is timed by its
// records' lengths); a name the module lacks leaves the record without keys, and the tree is
// drawn in its own pose. Called at the type's set-up, so that another module's motions replace
// the last one's.
template <u32 N> void EnemyMotionKeysFromData(KZS_MOTION* records, DataExportTable<N>* names) {
    for (u32 i = 0; i < N; i++)
        EnemyMotionKeysTake(&records[i], names->template As<const KZS_MOTION>(i));
}
// One record's keys and channels from a motion of the module (none: no keys).
void EnemyMotionKeysTake(KZS_MOTION* record, const KZS_MOTION* from);

// Advances the motion one frame; called once at initialisation and once per frame.
void EnemyMotionStep(EnemyMotion* m);
// True when a request made now starts its entry at this frame's step (EnemyFrameEnd's): the
// motion is not blending into its entry and no time stop holds it. A shot fired together with
// the request of its pose fires only then; a request that waits is made again each frame, and
// its shot with it.
bool EnemyMotionTakesRequest(const EnemyMotion* m);
// Draws the object tree with the running entry, or the blend while one runs.
void EnemyMotionDraw(const EnemyMotion* m);
// The walk of EnemyMotionDraw without its draws: the object posed and the node hook called at
// every node, no model drawn (a body whose draw records the points its attack aims with).
void EnemyMotionPose(const EnemyMotion* m);
// The end of an enemy's frame: unless a time stop, its position saved and its motion stepped;
// then, when enlist is set, it enlists for collision.
void EnemyFrameEnd(Task* task, TaskData1* data1, EnemyWork* work, bool enlist);
// The usual robot draw under stage light 8: at the point, turned about y by the heading + 0x4000
// and then about x by pitch, with the texture list; the stage's light again afterwards.
void EnemyMotionDrawAt(const KZS_VECTOR* point, KZS_ANGLE heading, KZS_ANGLE pitch, const EnemyMotion* m,
                       KZS_TEXTURE_LIST* texList);
// The same draw for an enemy turned on all three axes: at data1's position, turned about z, then
// x, then y by its heading + 0x4000. With no motion (an enemy not shown yet) only the lights are
// set.
void EnemyMotionDrawTurned(const TaskData1* data1, const EnemyMotion* m, KZS_TEXTURE_LIST* texList);
