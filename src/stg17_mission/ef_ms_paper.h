// Flying paper sheets: the sheets that a road object full of paper throws when it breaks. All
// sheets live in one list moved and drawn by one manager task "EfMsPaper3DExec" (level 3), made by
// the first sheet and freed when its list is empty. A sheet flies, flutters, bounces on its floor
// height and fades: 80 to 84 frames, then 15 frames of fading (sooner when it settles).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct KZS_CHUNK_MODEL;

enum : u16 {
    PAPER_DUST = 0x001,    // trail dust while airborne
    PAPER_SPARKS = 0x002,  // sparks on the first landing
    PAPER_VANISH = 0x004,  // gone on landing
    PAPER_SMALL = 0x040,   // smaller dust and sparks
    PAPER_NOBOUNCE = 0x080,
    PAPER_TINT = 0x200,    // fades through the material alpha
    PAPER_FLUTTER = 0x400,
    PAPER_NEW = 0x601,
};

struct PaperSheet {
    KZS_VECTOR pos; // the model centre in the world
    KZS_VECTOR vel;
    KZS_ANGLE ang[3];
    f32 spin[3]; // degrees per frame
    KZS_TEXTURE_LIST* texList;
    KZS_CHUNK_MODEL* model;
    f32 floor;
    s16 timer; // frames before the fade
    u16 flags;
    f32 alpha;
    PaperSheet* next;
};
static_assert(sizeof(PaperSheet) == 72);

extern Task* PaperManagerTask;   // the manager, or null
extern PaperSheet* PaperSheetList; // its sheets, newest first

// A new sheet at the head of the list (the manager made when there is none). spin: three whole
// degrees per frame, or null for a small random spin. The sheet, or null when nothing could be
// made.
PaperSheet* PaperSheetSpawn(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 floor, const KZS_VECTOR* velocity,
                            const s32* spin, KZS_TEXTURE_LIST* texList, KZS_CHUNK_MODEL* model);
void EfMsPaper3DExec(Task* task);
void EfMsPaper3DDisplay(Task* task);
void EfMsPaper3DFree(Task* task);
