// UV animation of chunk models (key sets interpolated over time, scrolling, stepping texture
// numbers in the polygon chunk list), scaled model draws with a corrected culling radius, an
// in-place material tint, and the character voice line of the menus.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct KZS_CHUNK_MODEL;
struct KZS_MESH_MODEL;

// UV key sets (s16 words): meshCount, keyCount; per mesh firstIndex, uvCount and keyCount x
// uvCount pairs {u, v}. Index animation (s16 words): count, then count x {index, base, length}.
struct UvAnim {
    u32 flags;           // UVANIM_* bits
    u32 period;          // ticks per cycle; scroll mode: u step << 16 | v step
    u32 tickLength;      // time units per tick
    const f32* keyTimes; // interval lengths between keys, or null (even spacing)
    const s16* keySets;
    const s16* scrollSets; // read only for their key count in scroll mode
    const s16* indexAnim;
};
static_assert(sizeof(UvAnim) == 28);
static_assert(offsetof(UvAnim, keyTimes) == 12 && offsetof(UvAnim, indexAnim) == 24);

enum : u32 { UVANIM_PINGPONG = 0x1, UVANIM_SCROLL = 0x2, UVANIM_STEPPED = 0x4 };

enum : s32 { VOICE_LINE_COUNT = 28, VOICE_CHARACTER_COUNT = 11 };

void UvAnimApply(const UvAnim* anim, KZS_CHUNK_MODEL* model, u32 time);
void UvKeyLerp(const UvAnim* anim, KZS_CHUNK_MODEL* model, f32 position);
void UvKeyLerpTimed(const UvAnim* anim, KZS_CHUNK_MODEL* model, f32 position);
void UvOffsetApply(const UvAnim* anim, KZS_CHUNK_MODEL* model, s32 du, s32 dv);
void UvIndexAnim(KZS_CHUNK_MODEL* model, const UvAnim* anim, u32 tick);
// The texture number of the model's first texture chunk := number (its two top flag bits kept);
// 0 when the model has no texture chunk.
s32 ModelTextureNumberSet(KZS_CHUNK_MODEL* model, s32 number);
// The same for a mesh model: the entry of its first texture parameter (type 8; the opaque meshes
// first, then the translucent ones) := number, the parameter's stage and address bits kept; 0
// when no mesh has a texture parameter.
s32 MeshModelTextureNumberSet(KZS_MESH_MODEL* model, s32 number);
void DrawModelUniform(KZS_CHUNK_MODEL* model, f32 s);
void DrawModelScaled(const KZS_VECTOR* scale, KZS_CHUNK_MODEL* model);
void MaterialChunkTintInPlace(KZS_CHUNK_MODEL* model);
// Plays the menu voice line for the character of MenuOptionByte: its channel, or a negative value.
s32 VoiceByCharacter(s32 line);
