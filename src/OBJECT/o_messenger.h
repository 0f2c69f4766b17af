// The messenger's texts and spoken lines: the stage table ("mh" and the four-digit stage number)
// and the system table "mhsys", the line that bosses, events and objects have spoken
// (MessengerShow) with its speaker task, and the system lines of the flying messenger.
#pragma once
#include <cstddef>

#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/rendertex.h"
#include "src/task.h"

extern MsgTableEntry* MessengerStageTable;
extern s32 MessengerStageCount; // -1 when there is no table
extern MsgTableEntry* MessengerSysTable;
extern s32 MessengerSysCount; // -1 when there is no table

// Shown for an index outside a table, and for a missing stage text.
extern const char MessengerOutOfRangeText[];
extern const char MessengerNoText[];

// -1 when a table is loaded already or either table is missing (nothing stays loaded); else
// the sum of both counts.
s32 MessengerLoad(const char* stageTableName);
void MessengerFree();
// Stage text i, or null outside the table.
const char* MessengerText(s32 index);
// Kind 0: a speaker with a text-only window; kind 1: the same with a drawn window (600 frames a
// page); kind 2: a flying messenger at the position that speaks the stage text once and flies
// away (value: the player it follows); other kinds: null. The speaker task, or null.
Task* MessengerShow(s32 kind, Task* parent, const f32* position, s32 value, s32 index);
// A text-only window with system line index (120 frames a page).
Task* MessengerSysShow(s32 index, Task** ownerSlot);
// System line index plus a random 0-3; null while another window is open and the owner slot is
// null or empty.
Task* MessengerSysShowRandom(Task** ownerSlot, s32 index);
void MsgerDmyTaskExec(Task* task);
void MsgerDmyDestroy(Task* task);

// ---- The flying messenger ----
// The last object event per player for the messenger to comment on: 1 a spring was used, 2 the
// goal was touched, 3 a save point was passed; the messenger clears it.
extern s32 MessengerEvent[2];
// Forgets the events of both players: a play that starts (a stage, or a restart) holds none of
// the previous play's, so a messenger picked up at once does not comment on them.
void MessengerEventsClear();

struct MsgerWork {
    KZS_VECTOR flyTo;
    f32 boost;         // steering pull, x 0.96 a frame
    KZS_VECTOR anchor; // the followed player's predicted point the fly-to point was taken from
    s32 part[4];       // rotor, wings and body sway (KZS_ANGLE)
    s32 sway;          // sway angle
    f32 visibility;    // 0 to 1
    s32 stateTimer;
    s32 speakWait;
    Task* windowSlot; // the messenger's own message window
    KZS_VECTOR home;
    s32 word76;          // -1
    s32 owner;           // the player who touched it, or the value given at spawning
    s32 reacting;        // the holder
    s32 swayTarget;      // the sway angle eases halfway toward it each frame
    f32 struck;          // 1.0 once struck; a talk starts it afresh
    s32 chatter;         // chatter lines said while carried, 0 to 3
    s32 farCount;        // frames far from home, weighted
    f32 swaySpeed;       // x 0.985 a frame
    s32 noWindow;        // frames without any window, up to 600
    s32 heldFrames;      // up to 1000
    TrailRec* trails[4]; // the wing-tip trails, two per screen
    RenderTexRec tex;
};
static_assert(offsetof(MsgerWork, windowSlot) == 60);
static_assert(offsetof(MsgerWork, home) == 64);
static_assert(offsetof(MsgerWork, trails) == 116);
static_assert(offsetof(MsgerWork, tex) == 132);

// The body transform of a messenger: its position, turned by the holder's z and x rotations while
// a player holds it, raised by its bob, turned about y, x and z by its own rotations.
struct KZS_MATRIX;
void MsgerBodyMatrix(const Task* task, const MsgerWork* w, KZS_MATRIX* m);

void MsgerCreate(Task* task);
void MsgerExec(Task* task);
void MsgerDisplay(Task* task);
void MsgerTrailDisplay(Task* task);
void MsgerScreenDisplay(Task* task);
void MsgerDestroy(Task* task);
void MsgerChildExec(Task* task);
// The followed player's predicted velocity and point from its position history (zeros without
// the player).
void MsgerPredict(s32 player, KZS_VECTOR* velocity, KZS_VECTOR* point);
// A new fly-to point beside the point, a further 191.25 degrees about it each time.
void MsgerFollowPoint(Task* task, const KZS_VECTOR* point);
// Moves the angles toward the targets by a third (x, y) or an eighth (z), clamped a frame.
void MsgerTurn(Task* task, const s32 target[3]);
// A spawned messenger in its rise to speak stage text `index`; the task or null.
Task* MessengerSpawn(Task* parent, const f32* position, s32 value, s32 index);
