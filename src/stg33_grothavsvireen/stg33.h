// Stage 33, the treasure hunters' pit battle: player 1 plays one treasure hunter, the other is
// player 2 driven by "ControlVireen" (control_vireen.h), and a periodic updraft lifts both
// (o_updraft.h). The stage exec is empty: the controller does the per-frame work and its display
// draws the pit's vents.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct KZS_TEXTURE_LIST;

extern SetObjList Stage33Objects;
extern void* Stage33SetBlock;
// "stg33_objtex": the rising sprites' frames.
extern KZS_TEXTURE_LIST Stage33ObjTex;

// One row of the data module's "uvcinfo_stg33" (count in "uvcCount_stg33").
struct KZS_OBJECT;
struct UvAnim;
struct Stg33UvEntry {
    u32 mode;           // 0 scroll the UVs, other: pulse the vertex colours
    KZS_OBJECT* object; // its first model is the target
    const UvAnim* keys; // the UV key set
    s16 speedA;
    u8 padA[2];
    s16 speedB;
    u8 padB[2];
};
static_assert(sizeof(Stg33UvEntry) == 20);

void Stage33Prolog();
void Stage33Init();
void Stage33Free();
// "BgExec": the land's UV scroll and the 13-step texture timer.
void Stg33UvScroll(Task* task);
void Stg33BgDraw(Task* task);
