// The race referee "startGoalExec" (clock, time limit, laps, positions, the decision), the start
// signal, the start/goal gate GATE and the path-line crossing test.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

extern s32 KartMaxLap;
extern s32 KartGateVoiceCount;
extern s32 KartRefereeKill;
extern s32 KartCameraFrame; // frames player 1's race camera has run since the race tasks were made

void KartRefereeCreate();
void startGoalExec(Task* task);
void KartRaceStartCreate();
s32 KartPathCross(s32 n, Task* kart);
void KartRankSort(const s32* scores, s32 n, s32* order);
void KartTimeDiff(const s8 a[3], const s8 b[3], s8 out[3]);
s32 KartGateMaxLap();
void KartGateExec(Task* task);
void KartGateDraw(Task* task);
extern s32 KartGateSignLink; // the start gate links its sign models at its first step
// How the start gate looks for a lamp and step count: the sign shown (0 start, 1 check, 2 goal),
// the texture of the sign's material 73 and of the gate's materials 73, 72 and 41 (-1 unchanged).
struct KartGateLookOut {
    s32 sign;
    s16 signMaterial, material73, material72, material41;
};
void KartGateLook(s32 lamp, s32 steps, KartGateLookOut* out);
// The gate nodes the shown sign hangs at: *parent has it as its child, *before as its sibling
// (null: none). signs are the start, check and goal signs; the check and goal signs get the start
// sign's sibling.
struct KZS_OBJECT;
void KartGateSignsLink(KZS_OBJECT* gate, KZS_OBJECT* const signs[3], KZS_OBJECT** parent, KZS_OBJECT** before);
// Time gates of the story course: passing one adds its seconds (parameter 1) to the limit,
// counts as a lap and says the course's next gate line.
extern const s32 KartGateVoices[6][2];
void KartTimeGateExec(Task* task);
void KartTimeGateDraw(Task* task);
void KartGateVoice();
// 1 when the segment p0-p1 meets triangle a, b, c (the point in *at when not null).
s32 SegmentHitsTriangle(const KZS_VECTOR& p0, const KZS_VECTOR& p1, const KZS_VECTOR& a, const KZS_VECTOR& b,
                        const KZS_VECTOR& c, KZS_VECTOR* at);
