// Lights, fog and colour scale of the graphics library: an ambient colour and up to four
// lights uploaded to the shader manager, one linear fog, the stage light set-up that lights a
// screen from the stage's light tables, and the per-frame colour-scale regions.
#pragma once
#include "src/Kzutil/kztypes.h"

struct StageLightRecord;
struct LightRecord; // 17 floats: position, direction, colour (r, g, b, a), further parameters

enum { KZ_LIGHT_COUNT = 5 };
// Kind of light n for the shader: 1, 2, 4, 8, 16.
extern const s32 KzLightKindTable[KZ_LIGHT_COUNT];
// Enabled lights (bit 0 = light 0).
extern u32 KzLightMask;
// Turns a light direction into a far position.
extern f32 KzLightDistance;
// 0, 1 or 2: the lighting set-up passes 0, 0.5 or 1.0 for it.
extern s32 KzLightModel;
// The two default light directions, (0, 0, 1) and (0.3, 0.1, 1) after every module exit.
extern KZS_VECTOR KzDefaultLightVectors[2];

// Fog state; the fields live in the port's view of the library fog and lock.
extern s32& KzFogMode;
extern u32& KzFogColour;
extern f32& KzFogNear;
extern f32& KzFogFar;
extern u8& KzFogEnable;
extern s32& KzFogLock;

// Points the light slots at the library's light records with their kinds (game start-up).
void kzLightInit();
// The light record of slot n (0-4), null for other n.
LightRecord* kzLightRecord(s32 n);

void kzSetAmbient(f32 red, f32 green, f32 blue);
void kzSetLightColor(s32 n, f32 red, f32 green, f32 blue);
void kzSetLightVector(s32 n, f32 x, f32 y, f32 z);
void kzApplyLight(s32 n);
void kzUpdateFog();
void kzGenerateFogTable3();
void kzSetFogTable();

// Stage lights (tables held with the stage light selection state).
void StageLightSet(s32 n);
// Light 0 from a record of the caller's own, as StageLightSet lights from a record of the
// table; the stage's tables are neither read nor changed.
void StageLightSetRecord(const StageLightRecord* record);
void StageLightSetForPlayer(s32 player);

// Shader constant upload of the library (kind 0 vertex, 1 pixel; count floats from the
// register on). Goes to KzShaderConstantsHook, which the port's render glue installs (a
// render device's constant upload); tests install a recorder.
typedef void (*KzShaderConstantsFn)(s32 kind, s32 reg, const f32* values, s32 count);
extern KzShaderConstantsFn KzShaderConstantsHook;
void kzShaderConstantsSet(s32 kind, s32 reg, const f32* values, s32 count);

// ---- Colour scale ----
struct KzColourRegion {
    f32 start, end;
    f32 red, green, blue;
};
static_assert(sizeof(KzColourRegion) == 20);
struct KzColourScaleEntry {
    s32 key;
    s32 count;
    const KzColourRegion* regions;
};
struct KzColourScaleStageEntry {
    s32 stage;
    s32 keyA, keyB;
    s32 count;
    const KzColourRegion* regions;
};
enum { KZ_COLOURSCALE_STAGE_MAX = 99, KZ_COLOURSCALE_THIRD_MAX = 100 };
extern KzColourScaleStageEntry KzColourScaleStageTable[KZ_COLOURSCALE_STAGE_MAX];
extern s32 KzColourScaleStageCount;
extern KzColourScaleEntry KzColourScaleThirdTable[KZ_COLOURSCALE_THIRD_MAX];
extern s32 KzColourScaleThirdCount;
// Keys and times the per-frame look-ups read (set by the frame step and the modes).
extern s32 KzColourScaleEventNo;
extern f32 KzColourScaleEventFrame;
extern s32 KzColourScaleStageNo;
extern s32 KzColourScaleStageKeyA, KzColourScaleStageKeyB;
extern u32 KzColourScaleStageFrame; // increased after each use
extern s32 KzColourScaleThirdKey;
extern f32 KzColourScaleThirdTime;
extern f32 KzColourScaleMovieFrame;

void kzColourScaleEvent();
void kzColourScaleStage();
void kzColourScaleThird();
void kzColourScaleMovie(s32 movie);
// Pixel constant 70 := (red, green, blue, 1) of the regions at time x; writes the colour to
// out when it is not null.
void kzColourScaleRegions(const KzColourRegion* regions, s32 count, f32 x, f32* out = nullptr);
