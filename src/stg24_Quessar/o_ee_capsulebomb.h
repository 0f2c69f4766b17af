// Capsule bombs (CAPSULEBOMB, CAPSULEBOMB_FAR): a bomb capsule travelling endlessly up or down a
// shaft. A shot breaks its shell; 22 frames later it explodes with a growing damage sphere, screen
// shakes and controller pulses; in the 182nd frame after the blast a new capsule starts at the
// bottom end. Solid (list kind 4) while travelling. Any stage may place it: the object keeps its
// state in its own records and its SET status only.
//   position: the start (its y is the base height b); yaw: facing of the model and the shell;
//   angle x: low byte the wait at each end, bit 8 the two end caps;
//   param 1: speed (<= 0 down, > 0 up); param 2: half the visible travel a (absolute value).
// Byte 3 of its common record is 1 while a capsule that came back exploded waits to rearm: its
// blast was long before, so its after-shake, its light and its fading halves are not replayed.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { CAPSULE_TRAVEL = 0, CAPSULE_BREAKING = 1, CAPSULE_EXPLODED = 2 };
enum : s32 {
    CAPSULE_FUSE = 20,     // the blast comes when the timer was above this (the 22nd frame)
    CAPSULE_REARM = 180,   // the restart comes when the timer was above this (the 182nd frame)
    CAPSULE_MARGIN = 20,   // the wrap margin beyond each end of the visible travel
    CAPSULE_SHELL_PIECES = 40,
};

// What each stage's capsule does its own way.
struct CapsuleRules {
    u8 shapeCount;   // 1: the capsule shape only; 3: also the spheres at the range ends
    u8 vibrate;      // controller pulses at the blast
    u8 darkBase;     // feeds the stage light at the blast (0.3) and its second shake (3.0)
    u8 endRelease;   // 1: the hit part goes only while the capsule waits at an end and comes back
                     // when the armed capsule has none and its timer is 0 (enlisted in every state);
                     // 0: it goes within 20 of the end and comes back after the move (enlisted
                     // only while armed)
    s32 hitSound;    // -1: none
    s32 blastSound;
    s8 blastVolume;
    u32 pieceFlags;  // the crash pieces' flags
};
extern const CapsuleRules CapsuleRules24;
extern const CapsuleRules CapsuleRules27;
extern const CapsuleRules CapsuleRules34;
void CapsuleBombSetup(Task* task, const CapsuleRules* rules, TaskRoutine exec);
void CapsuleBombStep(Task* task, const CapsuleRules* rules);

void CapsuleBombCreate(Task* task);
void CapsuleBombExec(Task* task);
void CapsuleBombDraw(Task* task);
void CapsuleBombFree(Task* task);
void CapsuleCoreDraw(Task* task);
