// The CPU opponent of the stage-19 rival battle: "ControlDravik_stg19" writes player 2's input
// records every frame (stick, jump pressed and held), so the opponent runs, jumps and attacks
// through the ordinary player code. It also runs the battle's introduction (both pads off, the
// title card, the introduction camera, a voice line and, after a restart, a hint), keeps the
// opponent on the arena and owns its power gauge (a child task that follows player 2's life).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_TEXTURE_LIST;

struct CpuControlWork {
    u8 state;    // CPU_* below
    u8 msgShown; // 1 once the introduction's hint was handled
    s16 counter; // frames in the current state
    s16 limit;   // length of the current timed state
    u8 pad[2];
    KZS_VECTOR point; // point of the introduction camera
};
static_assert(sizeof(CpuControlWork) == 20);

enum : u8 {
    CPU_WAIT = 0,    // until play starts
    CPU_INTRO = 1,   // the title and introduction camera
    CPU_CHASE = 2,   // run at player 1 while it is in the air
    CPU_JUMP = 3,    // first jump, held
    CPU_AIR = 4,     // in the air, waiting for the top of the jump
    CPU_CIRCLE = 5,  // circle player 1
    CPU_PRESSED = 6, // after the second press in the air
    CPU_RECOVER = 7, // after landing
    CPU_CHASE2 = 8,  // chase after a landing
    CPU_IDLE = 9,    // after a miss
};

// Arena: centre (0, -45, 0), radius test 130, put back at 129.
constexpr f32 kArena19CentreY = -45.0f;
constexpr f32 kArena19Radius = 130.0f;
constexpr f32 kArena19PutBack = 129.0f;

extern KZS_TEXTURE_LIST TitleListTarvo;  // "TITLETEX_TARVO" (list A)
extern KZS_TEXTURE_LIST TitleListDravik; // "TITLETEX_DRAVIK" (list B)

// The title card of the rival battles for the opponent's base character (the hero's name or the
// rival's), held 360 frames; and the destructors that release each card's texture list.
struct BossTitleDesc;
BossTitleDesc RivalTitleDesc(s32 opponent);
void RivalTitleReleaseTarvo(Task* task);
void RivalTitleReleaseDravik(Task* task);

// Player 2 of a rival battle: the character player 1 does not play (the rival for the hero, the
// hero for the rival), put at its start, marked kind 3 and without a controller; false when there
// is none (another character, or its creation failed).
bool RivalPlayer2Create();

// The controller task (level 0). Player 2's life := 3.0 and its gauge is made.
Task* ControlDravik_stg19Create();
void BattleCpuControl19(Task* task);
// The controller's record (null without one).
CpuControlWork* CpuControlWorkOf(const Task* task);

// The 16-bit direction from a to b: 0x4000 minus the nearest integer of atan2(dx, dz) in 16-bit
// units.
KZS_ANGLE DirectionTo(const KZS_VECTOR& a, const KZS_VECTOR& b);
// Whether a heading faces a direction: their signed 16-bit difference lies within 0x5000.
s32 HeadingFaces(KZS_ANGLE heading, KZS_ANGLE direction);
// 0 when the attacker's action is above 68; else whether the opponent faces the attacker.
s32 OpponentFacesAttack(const TaskData1* attacker, const TaskData1* opponent);
// The player dodges: action 13 with the opponent facing it, or action 3, 4 or 6 with the opponent
// facing it within 20.
s32 RivalDodgeCheck19(const TaskData1* player, const TaskData1* opponent);
// The hint of a rival battle's introduction by the stage's restarts: none (-1) on the first try,
// 0 after the first restart, 1 after the second, 2 after more; 3 more with extra.
s32 RivalHintIndex(bool extra);
// Puts the opponent back on the arena: 1 when it was outside the radius, else 0 (a fall below the
// arena floor is lifted back in either case).
s32 ArenaClamp19(TaskData1* opponent);
