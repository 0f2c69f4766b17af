// Stage 4's jungle props. Each culls at creation and every frame (its SET status distance, 410
// without an entry, or a fixed distance for the far kinds) and returns at once when deleted.
// - JP, JP_FAR (o_fg_jp): plants, variant = whole part of P1, low four bits (16 variants); only
//   variant 0 collides (a sphere of 15). JP_FAR culls at 1450.
// - JO, JO_FAR, JO2, JO2_FAR (o_fg_jo): solid rocks and roots joined to the level's land; variant
//   = whole part of P1, at most 2 (JO and JO_FAR take P1 as 0), kept in byte 3; the model's world
//   centre is kept over P1..P3 for the near test (margin 15, far kinds 5); the far kinds cull at
//   1450. Variants 1 and 2 draw with the 0x2400 draw flags.
// - SLGATE (o_fg_slgate): a solid gate (dynamic land flags 0x800001), near margin 5.
// - SHOUKOU, SHOUKOUK, BOXSHOUKOU (o_fg_shoukou): stage 3's lifts, except that a lift without
//   speed (rotation z 0) has no move at all: its phase is 0 and it only waits.
// - TAIMATU (o_fg_taimatu): a torch with a pole and flame collision, an endless crackle, a red
//   flickering point light for each player and a 16-frame flame billboard.
// - TAKI (o_fg_taki): a waterfall whose water scrolls by P1 x the frame count (512 steps).
// - PIC (o_fg_pic): a liftable object.
// - TOBOKU, TOBOKU_FAR (o_fg_toboku): stage 3's trunks (src/stg03_Jungle/o_jo.h) in stage 4's
//   textures, drawn with the 0x2400 draw flags.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { FG_JP_VARIANTS = 16, FG_JO_VARIANTS = 3 };

void FgJpCreate(Task* task);    // "JP "
void FgJpFarCreate(Task* task); // "JP_FAR"
// The plant variant of a parameter: the low four bits of its whole part.
s32 FgJpVariant(f32 p1);
void FgJoCreate(Task* task);     // "JO "
void FgJoFarCreate(Task* task);  // "JO_FAR"
void FgJo2Create(Task* task);    // "JO2 "
void FgJo2FarCreate(Task* task); // "JO2_FAR"
void FgSlGateCreate(Task* task); // "SLGATE "
void FgTobokuCreate(Task* task);    // "TOBOKU "
void FgTobokuFarCreate(Task* task); // "TOBOKU_FAR"
void FgShoukouLiftCreate(Task* task);    // "SHOUKOU "
void FgShoukouLiftKCreate(Task* task);   // "SHOUKOUK "
void FgShoukouLiftBoxCreate(Task* task); // "BOXSHOUKOU"
void FgTaimatuCreate(Task* task); // "TAIMATU"
void FgTakiCreate(Task* task);    // "TAKI"
void FgPicCreate(Task* task);     // "PIC"

// The named texture lists of these props (null-terminated), bound by the stage to its archives.
struct KZS_TEXTURE_LIST;
extern KZS_TEXTURE_LIST* FgJoTextureLists[];
extern KZS_TEXTURE_LIST* FgJpTextureLists[];
extern KZS_TEXTURE_LIST* FgPicTextureLists[];
extern KZS_TEXTURE_LIST* FgShoukouTextureLists[];
extern KZS_TEXTURE_LIST* FgSlGateTextureLists[];
extern KZS_TEXTURE_LIST* FgTaimatuTextureLists[];
extern KZS_TEXTURE_LIST* FgTakiTextureLists[];
extern KZS_TEXTURE_LIST* FgTobokuTextureLists[];
