// Stage 21, the villain's desert ruins: a sea of flowing sand with ruins, pillars toppled by
// dynamite, crate stacks, moving and turning platforms, fires and torches. Its module on the
// stage frame (mode record, init and free, the 89-row object list, the area task "BgClip", the
// background task "BgExec", the smoke tasks, the explosion textures) and the small routines that
// its objects and other stages use: RotateXZ, ExplosionQuake, MaterialChunkTintCopy.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_LIST;
struct UvAnim;

namespace stg21 {
// Row indexes of the stage's own objects in its object list.
enum : u16 {
    TYPE_DYNAMITE = 18,
    TYPE_PILLAR = 63,
    TYPE_FENCE = 64,
    TYPE_CORNER = 65,
    TYPE_ASHIBA = 66,
    TYPE_KAITEN = 67,
    TYPE_DAI = 76,
    TYPE_COUNT = 89,
};
} // namespace stg21

// One sheet of animated scenery (sand flows, machinery), drawn while the area code shares a bit
// with its areas: its texture list made current, its first texture number stepped with the frame
// when asked ((frame >> 1) & 31, the number's two top bits kept), its UV animation (a slot of the
// stage data that may hold null) applied at frame >> uvShift, and the model drawn at its place
// turned by turnY about Y, or at the current matrix.
struct AreaSheet {
    u32 areas;
    KZS_CHUNK_MODEL* model;
    const UvAnim* const* uv;
    KZS_TEXTURE_LIST* tex;
    bool placed;
    KZS_VECTOR at;
    KZS_ANGLE turnY;
    u8 uvShift;
    bool textureStep;
};
void AreaSheetsDraw(const AreaSheet* rows, s32 count, u32 area, u32 frame);

// The sand-flow sheets of the desert (seven flows, then six smoke edges): the models come from
// the data module ("object_stg21_sandflow0" to 6, "object_stg21_sandedge0" to 5; a missing one is
// left out); their UV animations are stage data (a null animation animates nothing).
enum : s32 { STG21_SAND_SHEETS = 13 };
extern const UvAnim* Stage21SandUv[STG21_SAND_SHEETS];

extern SetObjList Stage21Objects;
// The stage's set-up record.
extern const StageFrame* const Stage21Frame;
// The flame animation's texture list ("stg21_fire": texture k is flame frame k): the running
// stage's row of that archive. Stage 21's init names its own row; a stage that plays these fires
// with the archive in its own table (stage 45) names that row in its init.
KZS_TEXTURE_LIST* Stage21FireTextures();
void Stage21FireTexturesUse(KZS_TEXTURE_LIST* list);
extern void* Stage21SetBlock;

void Stage21Prolog();
void Stage21Init();
void Stage21Free();

// The area code of a camera at (x, z): one of 0x2 ... 0x100 by the stage's rules.
s32 Stg21AreaOf(f32 x, f32 z);
// Exec of "BgClip": LandAreaMask[0] from the current screen's camera.
void Stg21BgClip(Task* task);
// Exec and display of "BgExec": the desert's wind sound; the sky, the far piece and the sand flows.
void Stg21BgSound(Task* task);
void Stg21BgDraw(Task* task);
// The seven stage models given the stage's tint in place.
void Stage21ModelsTint();

// (x cos a + z sin a, z cos a - x sin a).
void RotateXZ(KZS_ANGLE angle, f32 x, f32 z, f32* outX, f32* outZ);
// The camera shake and player 1's vibration of an explosion of the power at the point, falling
// off with player 1's distance d: strength 18 within 10, else 18 / (d / 10); magnitude power / d
// beyond 1, else power. A running shake of a larger magnitude is kept.
void ExplosionQuake(const KZS_VECTOR* point, f32 power);
// The strength of player 1's vibration at distance d.
s32 ExplosionQuakeStrength(f32 d);
enum : u32 { MATERIAL_CHUNK_COPY_MAX = 768 };
// Copies a model's material chunk list into dest (MATERIAL_CHUNK_COPY_MAX bytes) with each
// entry's colour multiplied by argb. False (logged, dest untouched) when the list's size word
// plus 4 is above 768, its end word is missing or it runs past its image.
bool MaterialChunkTintCopy(const u32* source, u32* dest, u32 argb);
