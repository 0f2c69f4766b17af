// Item effects, the air counter and a cut-scene's parts: the speed-up shoe (three physics
// parameters doubled for 601 frames), the two shields and invincibility (status bits with their
// effect tasks), a walker's life, the air counter that drowns a player held under water, and the
// props a cut-scene hangs on a player.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct PlayerWork;

// The speed-up task's record: the index; the timer counts in the halfword after it; then the
// player's work the factors were put into.
struct SpeedUpWork {
    u8 player;
    u8 pad;
    u16 count;
    PlayerWork* work;
    f32 spare[2];
};
static_assert(sizeof(SpeedUpWork) == 16);

// The player's work a speed-up put its factors into while the player table still holds it, else
// null: a record made anew meanwhile (another character) never had them.
PlayerWork* SpeedUpPlayer(const SpeedUpWork* w);

// The air counter's record.
struct BreathWork {
    u8 player;
    u8 musicPaused;
    u8 pad[2];
    u32 count;
};
static_assert(sizeof(BreathWork) == 8);

enum : s32 {
    SPEEDUP_FRAMES = 600, // the timer frees the task on the frame it reads this count
    BREATH_DIGITS = 360,  // the countdown digits start
    BREATH_DROWN = 720,   // out of air
    BREATH_END = 900,     // the miss is declared
    WALKER_LIFE_MAX = 10,
    WALKER_LIFE_MAX_UP = 12, // with the villain walker's upgrade bit 0x800000
};

void PlayerSpeedUpGive(s32 player);
void SpeedUp2PExec(Task* task);
void PlayerBarrierTGive(s32 player);
void PlayerBarrierNGive(s32 player);
void PlayerInvincibleGive(s32 player);
void WalkerLifeAdd(s32 player, f32 amount);
void PlayerPartsHide(s32 player);
void PlayerPartsDraw(s32 player);
