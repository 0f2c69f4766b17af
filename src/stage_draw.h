// Small drawing and query helpers that the objects and modules of several stages share: models
// drawn under a scale with their culling radius scaled to match, the camera-under-surface test
// of the water stages, and "did this player touch me this frame". None keeps state of its own.
// The drawing routines leave their scale on the current matrix: callers push before, pop after.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct ColliInfo;

// The mesh model scaled by s on all three axes (culling radius x s while it is drawn).
void DrawMeshModelUniform(KZS_MESH_MODEL* model, f32 s);
// The mesh model scaled per axis (culling radius x the largest component).
void DrawMeshModelScaled(KZS_MESH_MODEL* model, f32 x, f32 y, f32 z);
// The chunk model scaled per axis, its vertex colours modulated by tint (0xFFFFFFFF: none; a
// model whose vertex list does not start with a coloured-vertex chunk is drawn untinted).
void ModelDrawScaledTinted(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, u32 tint);
// 1 when the current screen's camera hangs at most 3 above the height h (and not below it) and
// the lower edge of its view at unit depth dips below h; else 0.
s32 CameraViewBottomCheck(f32 h);
// 1 when one of this frame's hit entries (up to the first empty one) is the body (first shape,
// collision list 0) of that player.
s32 ColliHitHasPlayer(const ColliInfo* colli, s32 player);
// The matrix's turn and scale replaced by the identity, its translation kept: what is drawn
// after it faces the screen.
void MatrixFaceScreen(KZS_MATRIX* m);

struct LandTable;
struct KZS_TEXTURE_LIST;
// Draws a land table directly, without the land manager (the backgrounds of several stages):
// the table's texture list becomes current (a table without one draws nothing, named once, and so
// does one whose list holds no texture);
// every entry whose mask word is 0 or shares a bit with the current screen's land mask
// is drawn when its centre lies in front of the view by more than minus its radius and nearer
// than the table's far distance (at any distance when its flags share a bit with anyDistance,
// 0x800000 unless a caller says otherwise): at its node's position, turned Z, Y, X by the node's
// angles. Only the entries inside the table's image are read (LandEntryCount). A null table
// draws nothing.
void ModelListDraw(const LandTable* table, u32 anyDistance = 0x800000u);
// ModelListDraw of a table with the caller's texture list and far distance in place of the
// table's own; without a list (the data module lacks it), or with one that holds no texture (its
// archive did not load), nothing is drawn. The entries are read through the table itself, so a
// table of the data module reads only entries within the module: a caller never draws a copy of
// such a table.
void ModelListDrawWith(const LandTable* table, KZS_TEXTURE_LIST* texList, f32 drawDistance,
                       u32 anyDistance = 0x800000u);
// 1 when ModelListDraw would draw the entry at view depth depth on a screen of land mask mask.
s32 ModelListEntryShown(const LandTable* table, s32 entry, u32 mask, f32 depth, u32 anyDistance = 0x800000u);
// One frame of a stage's land texture animation from the data module's table info (20-byte
// entries: mode word, model holder, UV key set, first rate s16, second rate s16, each rate in a
// 4-byte slot) with count entries: mode 0 scrolls the key set by (second rate x a, first rate x
// a) mod 512 with a = 35 x the frame count as a 16-bit value; another mode writes the pulse
// colour (0xFF101010 to white and back every 128 frames) into the model's materials. Nothing
// when either export is missing or the count is below 1.
void UvcTableAnimate(const char* info, const char* count);
// The same over count entries at entries; only those inside the entries' image (file image or data
// module segment) are read, at most 4096; a table of the data reads an entry's holder, model and
// key set only where they lie within the data (DataRowModel, DataRecordWithin).
void UvcEntriesAnimate(const void* entries, s32 count);
// The 16-bit angle k x the game's frame count, wrapping as the angle does (no overflow however
// long the stage runs).
KZS_ANGLE FrameTurn(s32 k);
// (k x the frame count) mod 512, in 0..511: the texture scroll offsets of the stage objects.
u16 FrameScroll(s32 k);
// A texture scroll offset of the data's rates: step x rate mod 512, in 0..511 also where the
// product is negative (its low nine bits).
s32 ScrollOffset(s32 step, s32 rate);
// Draw-pass marker: stage 30's background sets it to 1 while its sky draws and to 3 after.
extern s32 DrawPassWord;
