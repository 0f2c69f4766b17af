// The story course's traffic: obstacle karts "jamaExecuter" that replay a recorded drive along
// the course; a player kart that touches one is knocked back while it tumbles away.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct KartJamaWork {
    s32 index;
    f32 fade;
    KZS_VECTOR vel;
    s32 spin[3];
    s32 start;
    s32 variant;
    const KZS_VECTOR* path;
    s32 size;
};
static_assert(sizeof(KartJamaWork) == 48);

struct KartJamaArgs {
    s32 start;
    s32 variant;
    const KZS_VECTOR* path;
    s32 size;
};

enum : s32 { KART_JAMA_TABLES = 8, KART_JAMA_POINTS_MAX = 13209 };

extern s32 KartJamaKill;
// Points of each trajectory: {kind 0, kind 1} x {not mission 4, mission 4} x {even, odd}.
extern const s32 KartJamaPathSizes[KART_JAMA_TABLES];

// The trajectory table of course kind, mission and parity (filled from the course path once
// the course is built; null for another kind), its size in *size.
const KZS_VECTOR* KartJamaPath(s32 kind, s32 mission4, s32 odd, s32* size);
void KartJamaSpawnAll();
Task* KartJamaCreate(const KartJamaArgs& args);
void jamaExecuter(Task* task);
void KartJamaDraw(Task* task);
void KartJamaDestroy(Task* task);
void KartJamaOrient(Task* task, KZS_VECTOR* out);
KartJamaWork* KartJamaWorkOf(const Task* task);
s32 KartIsRacer(const Task* task);
s32 KartFarFromScreen(const KZS_VECTOR& p);
s32 KartFarFromAllScreens(const KZS_VECTOR& p);
