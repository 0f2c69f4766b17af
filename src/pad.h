// Controller reading: turns the library's four pad records into the per-player input records,
// stick angles and magnitudes, menu direction bits with key repeat and the jump and action
// button flags that the game logic reads, once per logic step (and once per frame outside play).
#pragma once
#include "src/Kzutil/kzpad.h"

struct PlayerStickRecord {
    u32 angle;     // 16-bit angle in the low 16 bits
    f32 magnitude; // 0..1
};
static_assert(sizeof(PlayerStickRecord) == 8);

// Support bits that all must be set for a port to count as connected.
constexpr u32 PAD_SUPPORT_CONNECTED = 0xF060E;

extern KZS_PAD* PortPad[4]; // record used for port n this update, or &EmptyPad
extern KZS_PAD EmptyPad;
extern s32 PlayerPort[4]; // n when port n has a controller, -1 otherwise
extern KZS_PAD PlayerPad[8];
extern u32 PadHeld[4];  // held bits plus stick direction bits
extern u32 PadPress[4]; // pressed bits plus pushed and repeated directions (also called MenuPressBits)
extern s32 PadRepeatCount[4];
extern PlayerStickRecord PlayerStick[8];
extern u8 StickPushed[8];
extern u8 PadJumpHeld[2], PadJumpPressed[2], PadJumpReleased[2];
extern u8 PadActionHeld[2], PadActionPressed[2], PadActionReleased[2];
extern s32 PadInputOn; // the controllers drive the players
extern s32 PlayerPadOn[2];
extern s32 StickCameraRelative;

// One demo record as the controller reading copies it (44 bytes, host order).
struct PadDemoFrame {
    u32 held[2]; // players 0 and 1
    u32 pressed[2];
    s16 stickX[2];
    s16 stickY[2];
    u8 stickPushed[2];
    u8 unused[2];
    PlayerStickRecord stick[2];
};
static_assert(sizeof(PadDemoFrame) == 44);
static_assert(offsetof(PadDemoFrame, stickPushed) == 24);
static_assert(offsetof(PadDemoFrame, stick) == 28);

// The demo buffer: the top PAD_DEMO_BUFFER_BYTES of the module area, one record per logic step
// (record n belongs to GameFrameCount n).
enum : u32 { PAD_DEMO_BUFFER_BYTES = 917504, PAD_DEMO_RECORDS = 20852 };
PadDemoFrame* PadDemoBuffer();

// Hooks of the modules around the controller reading; null means "none". Each starts as the
// game's own routine below; tests may put others in.
// The demo kind (0 live, 1 playback, 2 recording) and, in *frame, the record of the current
// logic step (null when there is none).
extern s32 (*PadDemoSource)(PadDemoFrame** frame);
// The camera heading (y angle) that stick angles of a player are made relative to.
extern s32 (*PadCameraYaw)(s32 player);
// Non-zero when two-player play or a front-end state word is set.
extern s32 (*PadTwoPlayerState)();

void PadReadAll();
void PadReadBasic();
void PadStickUpdate();
void PadDemoSync();
void PadButtonFlags();
// Player p's (0 or 1) stick record and button flags derived again from its pad record, as the
// read makes them (after a module has replaced that record).
void PadPlayerDerive(s32 p);
void PadDirUpdate(s32 n);
// Every per-player input record idle, as a read with the controllers off leaves it (the stick at
// rest, no button flag): what the previous play or a CPU controller wrote is not kept.
void PadPlayerRecordsIdle();
void PadControlOn(s32 n);
void PadControlOff(s32 n);
s32 PadOnePlayerOnly();
// The game's hook routines: DemoKind with the demo buffer's record of the current
// GameFrameCount (null outside the buffer or while no demo plays or records); the yaw of the
// player's camera view (of screen 0 for a player beyond the screen count); two-player play or
// the front end's first state word.
s32 PadDemoFromBuffer(PadDemoFrame** frame);
s32 PadCameraViewYaw(s32 player);
s32 PadTwoPlayerStateGame();
s32 ResetIfRequested();
