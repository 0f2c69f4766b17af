// The race HUD "layoutExec" (times, best time, laps, rank, the story course's time limit and
// splits), the time-extension sign "timeExtExec", the boost label of the two kart action windows
// and the result sprites of the two-player choice.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct ActionWindowWork;

struct KartHudPos {
    s32 x, y, z;
};
static_assert(sizeof(KartHudPos) == 12);

enum : s32 { KART_HUD_FRAMES = 31, KART_RESULT_FRAMES = 8, KART_HUD_LOG = 64 };

// The HUD sprites drawn by the last HUD pass, in order (frame, top-left corner without the margin).
struct KartHudLogEntry {
    s16 frame;
    s16 x, y;
};
extern KartHudLogEntry KartHudLog[KART_HUD_LOG];
extern s32 KartHudLogCount;

extern ActionWindowWork KartWindows[2]; // the kart action windows of player 1 and player 2
extern s8 KartBestTime[3];              // best time shown, fixed when the HUD is made

void KartHudCreate();
void layoutExec(Task* task);
void KartHudDraw(Task* task);
void KartHudSpriteDraw(const KartHudPos& at, s32 frame);
void KartHudTimeDraw(const KartHudPos& at, const s8 time[3]);
void KartHudLimitDraw(const KartHudPos& at, s32 seconds);
void KartHudRankDraw(const KartHudPos& at, s32 rank);
void KartHudLapDraw(const KartHudPos& at, s32 lap);
void KartTimeExtShow();
void timeExtExec(Task* task);
void KartTimeExtDraw(Task* task);
void KartBoostTextsMake();
void KartBoostTextsFree();
void KartResultSpritesLoad();
void KartResultSpritesRelease();
void KartResultSprite(s32 frame, const KZS_VECTOR& at, f32 scale);
