// Draw and screen helpers of common objects: tinted and single-colour model draws through a
// recoloured copy of a model's coloured vertex list, clock-driven blink factors, projection and
// view-depth tests, a full-screen colour quad, angles of the current matrix and bounding-sphere
// tools for land models.
#pragma once
#include "src/Kzutil/kzmodel.h"

struct LandTable;

enum : u32 { MATERIAL_SCRATCH_WORDS = 4096, MATERIAL_CHUNK_TYPE = 35, MATERIAL_END_WORD = 0xFF };
// The format byte of a mesh colour list (kind 3) that the tint routines recolour.
enum : u32 { MESH_TINT_COLOUR_FORMAT = 0xA8 };
// The shared buffer the tint routines write into; holds one list at a time.
extern u32 MaterialScratch[MATERIAL_SCRATCH_WORDS];

// Whether a coloured vertex list of one chunk (header, count word, the entries of per words each,
// then the end word) lies within its chunk's size and within its file image or data module
// segment; its entry count in *count. Refused lists are logged naming who, at most once a second.
bool MaterialListFits(const u32* chunk, u32 per, u32* count, const char* who);
// Each returns the number of words written to MaterialScratch, or 0 (nothing written, logged)
// when the list is not of the expected type, lacks its end word or does not fit.
u32 MaterialChunkTint(u32 tint, const u32* chunk);
u32 MaterialChunkSolid(const u32* chunk, u32 colour);
// The colour of every entry of a model's own material list (type 35, four words an entry) set in
// place; the entries changed, or 0 when the list is not one.
u32 MaterialChunkColourSet(u32* chunk, u32 colour);
// MaterialChunkColourSet on a model's first vertex list, when the model may name it
// (kzChunkModelListHeld); 0 for a null model or a list it may not name.
u32 MaterialModelColourSet(KZS_CHUNK_MODEL* model, u32 colour);
// Whether a chunk model's first vertex list may be read (kzChunkModelListHeld: a model of the data
// module names lists only within it), its header lies within its room and it opens with a material
// list (type 35): what a draw must know before it reads or copies that list's colours.
bool MaterialModelHead(const KZS_CHUNK_MODEL* model);
u32 ColourListTint(s32 count, u32 tint, const u32* colours);

void ModelDrawTinted(u32 tint, KZS_CHUNK_MODEL* model);
void ModelDrawSolid(u32 colour, KZS_CHUNK_MODEL* model);
// The mesh model through the late list, once per vertex colour list that can be tinted, with that
// list tinted; a model with none is not drawn. Returns whether it drew.
bool MeshModelDrawTinted(u32 tint, KZS_MESH_MODEL* model);
// An object tree drawn with every material colour replaced by argb (translucent below alpha 255);
// nothing for a null tree.
void ObjectDrawColour(KZS_OBJECT* object, u32 argb);
// A tree drawn as it is at opacity 1, else in the constant colour white at the opacity.
void ObjectDrawOpacity(KZS_OBJECT* object, f32 opacity);
// The opaque grey of level level x 255 (0 to 255), its alpha at the opacity.
u32 GreyAtOpacity(f32 level, f32 opacity);

// The library's global translucency for the draws between the pair: an alpha below 1 offsets the
// alpha of every material colour sent (the additive material rule), so an opaque model shows at
// that alpha with its own colours; 1 or more changes nothing. The end puts back the material rule
// and colour found at the begin.
struct MaterialAlphaKeep {
    u32 flags;
    f32 colour[4];
    bool set;
};
MaterialAlphaKeep MaterialAlphaBegin(f32 alpha);
void MaterialAlphaEnd(const MaterialAlphaKeep& kept);

f32 FrameBlinkFactor(s32 hold, s32 period, s32 ramp);
u32 FrameBlinkGrey();

// Screen x, y and 1 / depth of a world point under the current matrix; 0 (out untouched) when
// the point is not in front of the eye.
s32 WorldToScreen(const KZS_VECTOR* point, KZS_VECTOR* out);
s32 ViewDepthGet(const KZS_VECTOR* point, f32 margin, f32* depth);
// Whether the point's view depth (its distance in front of the eye) lies in [-nearLimit,
// farLimit]: the near limit is how far behind the eye the point may lie.
s32 ViewDepthInRange(const KZS_VECTOR* point, f32 nearLimit, f32 farLimit);
s32 CameraNearSq(const KZS_VECTOR* point, f32 limit);
void ScreenQuadFill(u32 colour);
void MatrixToAngles(KZS_ANGLE* out);

// A model's bounding sphere from its vertices: the centre of their box, the largest distance from
// it plus 0.5. A chunk model's vertices are those of its first vertex chunk, a mesh model's its
// position attribute; what the draw would not read (a chunk past its image, a count past the
// data) is not read here either, and leaves the sphere as it was.
void ChunkModelBoundsCalc(KZS_CHUNK_MODEL* model);
void MeshModelBoundsCalc(KZS_MESH_MODEL* model);
// The float positions of a mesh model (its first vertex attribute), as many as lie within the
// model's image: the first position, the count and the floats from one position to the next
// (the attribute's element size). Null (count 0) when the model has no such positions; positions
// of another size are logged, naming who.
const f32* MeshModelPositions(const KZS_MESH_MODEL* model, u32* count, u32* stride, const char* who);
void LandTableBoundsCalc(LandTable* table);
void LandTableBoundsCalcMesh(LandTable* table);

// The shared round shadow under an object ("kyotu32_marukage"), drawn flattened under the
// current matrix scaled by (0.2, 1, 0.2).
void FixedModelDrawScaled();
