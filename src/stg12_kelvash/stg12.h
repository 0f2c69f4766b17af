// Stage 12, the weapons base on the sea: a walker shooting stage of the dark story. Its module on
// the stage frame: mode record, init and free, the background task "BgExec" (the sky around the
// camera in the main pass, the sea in the third), the stage motion, the "BrokenDownSmokeExec"
// task and the 86-entry object list. The background exec and the sea are shared with stages 15,
// 20 and 51.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct KZS_TEXTURE_LIST;

extern SetObjList Stage12Objects;
extern void* Stage12SetBlock;

void Stage12Prolog();
void Stage12Init();
void Stage12Free();
void Stage12MotionsRegister();
void Stage12MotionsRelease();
void Stg12BgExec(Task* task);
void Stg12BgDisplay(Task* task);
// The named list Stg12BgDisplay draws the sky with (null-ended), for a stage's archive binding.
extern KZS_TEXTURE_LIST* Stage12SkyTextureLists[];
// The named lists of the sea and of the objects the arenas on this harbour place (stages 15 and
// 20), as texture groups of their tables: bound there by name to their archives.
extern KZS_TEXTURE_LIST** Stage12HarbourTextureGroups[];
// The stage's set-up record.
extern const StageFrame* const Stage12Frame;
// The harbour sky around the camera's (x, 0, z) with the given texture list, fog off while it draws
// (the main display draws it with the stage's own sky list).
void Stg12SkyDraw(KZS_TEXTURE_LIST* list);
// The sea pass: fog off, the sea around the camera's (x, 0, z) moved by the sea node's position,
// fog back on.
void Stg12SeaDisplay(Task* task);
// The same pass moved by a fixed offset instead of the node's position (the harbour arenas lower
// the sea by 329.058).
void Stg12SeaDrawAt(const KZS_VECTOR* offset);
