// Stage 33, the treasure hunters' pit battle: player 1 plays one treasure hunter, the other is
// player 2 driven by "ControlVireen" (control_vireen.h), and a periodic updraft lifts both
// (o_updraft.h). The stage exec is empty: the controller does the per-frame work and its display
// draws the pit's vents.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct StageFrame;
struct Task;
struct KZS_TEXTURE_LIST;

extern SetObjList Stage33Objects;
extern void* Stage33SetBlock;
// "stg33_objtex": the rising sprites' frames.
extern KZS_TEXTURE_LIST Stage33ObjTex;


void Stage33Prolog();
void Stage33Init();
void Stage33Free();
// "BgExec": the land's texture animation ("uvcinfo_stg33", "uvcCount_stg33") and the 13-step
// texture timer.
void Stg33UvScroll(Task* task);
// The background's display: the sky 3000 up with its three turning models, the placed UV models
// of "objLandTable0033_uv" with their list, and the pit.
void Stg33BgDraw(Task* task);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage33Frame;
