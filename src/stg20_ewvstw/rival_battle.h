// The exec of the rival battle stages (19, 20 and 29): on its first play frame it pushes the boss
// point camera on screen 0 with the exec task's data1 position as the point, and from then on
// keeps that point above player 2 (10 up on stage 19, 18 on the walker stages).
#pragma once
#include "src/BossCommon/boss_title.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

#include <cstddef>

struct KZS_TEXTURE_LIST;
struct PlayerWork;
struct Task;
struct TaskData1;

void RivalBattleExec(Task* task);
// The battle's boss-point camera of screen 0 aimed at a point (distance 50 unless given, height
// 50, aim 0.5, target height 20 unless given, adjust 10).
void RivalBattlePointPush(const KZS_VECTOR* point, f32 distance = 50.0f, f32 targetHeight = 20.0f);
// The height of the camera point above player 2 on the running stage.
f32 RivalBattlePointHeight();
// The end of a rival battle's introduction: the hint (by RivalHintIndex(extra)) is shown once at
// `at` (`*shown` is set the first time), then player 1's pad is on and play runs again.
void RivalIntroEnd(u8* shown, bool extra, const f32 at[3]);

// The rival's name card: the archive loaded when player 2 is of this kind, its list and the
// destructor that frees it again.
struct RivalTitle {
    s32 kind; // player 2's base character (character id where the rules say so)
    const char* archive;
    KZS_TEXTURE_LIST* list;
    void (*release)(Task*);
};
// What the rival battles' controllers differ in at creation.
struct RivalControlRules {
    const char* name = nullptr;
    void (*exec)(Task*) = nullptr;
    void (*disp)(Task*) = nullptr; // null: none
    u32 workSize = 0;
    const char* file = nullptr; // the work's allocation record
    s32 line = 0;
    f32 life = 0.0f;    // above 0: player 2's life set to it and shown by the gauge; 0: the gauge
    size_t gaugeAt = 0; // shows a copy of half his life kept in the work at this offset
    bool byCharId = false; // the title picked by player 2's character id, else by his base character
    RivalTitle titles[2] = {};
};
// The controller task (level 0) with its zeroed work (none: released on its next frame), player
// 2's gauge and his title archive.
Task* RivalControlCreate(const RivalControlRules& rules);
// The rivals' title card: the letters of the list, held 360 frames, twice the size, white, in the
// middle of the screen.
BossTitleDesc RivalTitleCard(BossTitleLetter* text, s16 count, KZS_TEXTURE_LIST* list);
// Both players' records for a controller's frame.
struct RivalPlayers {
    TaskData1* p1;
    TaskData1* p2;
    PlayerWork* pw1;
    PlayerWork* pw2;
};
// False while the controllers rest (a mini event runs, time is stopped for player 2, the stage is
// cleared) or a player's records are missing; else true with the records.
bool RivalFrameGate(RivalPlayers* out);
// Player 2 as the stage has just made it to be player 1's rival, when it exists: put at its start,
// marked a rival (kind 3), its pad off, and the stage's controller made for it.
void RivalOpponentSetUp(Task* (*control)());
// One damaged-walker smoke watcher ("BrokenDownSmokeExec") for each player present that has none
// (the walker stages 15, 20 and 29).
void WalkerSmokeWatchersCreate();
