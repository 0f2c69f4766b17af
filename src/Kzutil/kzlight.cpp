// Lights, fog and colour scale: light records and their setters, the stage light set-up,
// the fog upload and the colour-scale regions evaluated once per frame.
#include "src/Kzutil/kzlight.h"

#include "engine/shader_manager.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzmath.h"
#include "src/gamelog.h"
#include "src/stagelight.h"

// Light setters only write into per-slot records; the shader sees a light when kzApplyLight hands
// its record to ShaderLightSet, so colour and direction must be set first. The stage light path
// does this for slot 0: ambient, then colour, then direction, which also applies the light. Fog
// values sit in shared state until kzUpdateFog uploads them. The colour-scale functions pick a
// region list by key, blend a colour from the current time and upload it through the installed
// hook, or upload white when the key has no entry.
const s32 KzLightKindTable[KZ_LIGHT_COUNT] = {1, 2, 4, 8, 16};
u32 KzLightMask;
f32 KzLightDistance = 100000000.0f;
s32 KzLightModel;
KZS_VECTOR KzDefaultLightVectors[2];

// These references alias the fields of ShaderLibFog, so a write through either name changes the
// same state; nothing is uploaded until kzUpdateFog runs.
s32& KzFogMode = ShaderLibFog.mode;
u32& KzFogColour = ShaderLibFog.colour;
f32& KzFogNear = ShaderLibFog.nearZ;
f32& KzFogFar = ShaderLibFog.farZ;
u8& KzFogEnable = ShaderLibFog.enable;
s32& KzFogLock = FogLock;

// The library's own light records; the port's light table points at them after kzLightInit
// (and at records of its own after a device reset).
static LightRecord KzLights[KZ_LIGHT_COUNT];

void kzLightInit() {
    for (s32 i = 0; i < KZ_LIGHT_COUNT; i++) {
        ShaderLightTable[i].type = KzLightKindTable[i];
        ShaderLightTable[i].record = &KzLights[i];
    }
}

LightRecord* kzLightRecord(s32 n) {
    if (n < 0 || n >= KZ_LIGHT_COUNT) return nullptr;
    // A slot whose table entry has no record yet falls back to the library's own, so a valid slot
    // number never yields null.
    return ShaderLightTable[n].record ? ShaderLightTable[n].record : &KzLights[n];
}

// 0..1 to a colour byte, truncated (out-of-range values clamp).
static u32 ColourByte(f32 v) {
    s32 i = kzFloatToInt(v * 255.0f);
    return (u32)(i < 0 ? 0 : i > 255 ? 255 : i);
}

void kzSetAmbient(f32 red, f32 green, f32 blue) {
    // Red goes in the lowest byte and alpha is fixed at 255: (1, 0.5, 0) packs to 0xFF007FFF.
    ShaderAmbientSet(ColourByte(red) | ColourByte(green) << 8 | ColourByte(blue) << 16 | 0xFFu << 24);
}

void kzSetLightColor(s32 n, f32 red, f32 green, f32 blue) {
    LightRecord* l = kzLightRecord(n);
    if (!l) return;
    // The colour is cut to steps of 1/255, so 0.5 is stored as 127/255. Unlike the ambient colour
    // it is not clamped: 2.0 stays 2.0.
    l->f[6] = (f32)kzFloatToInt(red * 255.0f) / 255.0f;
    l->f[7] = (f32)kzFloatToInt(green * 255.0f) / 255.0f;
    l->f[8] = (f32)kzFloatToInt(blue * 255.0f) / 255.0f;
    l->f[9] = 1.0f;
}

void kzSetLightVector(s32 n, f32 x, f32 y, f32 z) {
    LightRecord* l = kzLightRecord(n);
    if (!l) return;
    // Slot 0 is kept as a position far back along the direction: with the default distance, (0, 0,
    // 1) gives z = -100000000. The other slots keep the direction itself in a different part of
    // the record.
    if (n == 0) {
        l->f[0] = -x * KzLightDistance;
        l->f[1] = -y * KzLightDistance;
        l->f[2] = -z * KzLightDistance;
    } else {
        l->f[3] = x;
        l->f[4] = y;
        l->f[5] = z;
    }
}

void kzApplyLight(s32 n) {
    LightRecord* l = kzLightRecord(n);
    if (!l) return;
    s32 k;
    // Turns the kind bit into an index 0 to 3; slot 4, of kind 16, takes the default and passes
    // 255.
    switch (KzLightKindTable[n]) {
    case 1:
        k = 0;
        break;
    case 2:
        k = 1;
        break;
    case 4:
        k = 2;
        break;
    case 8:
        k = 3;
        break;
    default:
        k = 255;
        break;
    }
    ShaderLightSet(l, k);
}

void kzUpdateFog() {
    // While the lock is set, changed fog values stay in the shared state and go up with the first
    // call after it clears.
    if (KzFogLock) return;
    // Disabled fog is sent as mode 0, leaving the stored mode untouched for when it is enabled
    // again.
    ShaderFogSet(KzFogEnable ? KzFogMode : 0, KzFogNear, KzFogFar, KzFogColour);
}

void kzGenerateFogTable3() {
    DebugPrintf("kzGenerateFogTable3 is not implemented.\n");
}
void kzSetFogTable() {
    DebugPrintf("kzSetFogTable is not implemented.\n");
}

// Light 0 shining along v, its colour and the ambient already set.
static void StageLightDirectionApply(const KZS_VECTOR& v) {
    LightRecord* l = kzLightRecord(0);
    static const f32 params[7] = {0.0f, 0.0f, 1.0f, 90.0f, 4.0f, 0.0f, -3.0f};
    for (int i = 0; i < 7; i++)
        l->f[10 + i] = params[i];
    ShaderMaterialColorSet(1, 0xFFFFFFFFu);
    // The bit is only added, so lights already enabled in the mask stay enabled.
    KzLightMask |= (u32)KzLightKindTable[0];
    // The distance here is a fixed 100000, independent of KzLightDistance.
    KZS_VECTOR far = {-100000.0f * v.x, -100000.0f * v.y, -100000.0f * v.z};
    // Starting as a copy keeps the untransformed point when there is no current matrix. Otherwise
    // the result depends on the matrix current at the time of the call.
    KZS_VECTOR p = far;
    if (kzMatrixStack.current) kzCalcPointCurrent(&far, &p);
    l->f[0] = p.x;
    l->f[1] = p.y;
    l->f[2] = p.z;
    // Must come last, since it passes on the record with the colour, parameters and position
    // written before it.
    kzApplyLight(0);
}

static void StageLightRecordApply(const StageLightRecord& r) {
    kzSetAmbient(r.colour[0] * r.ambient, r.colour[1] * r.ambient, r.colour[2] * r.ambient);
    kzSetLightColor(0, r.colour[0] * r.intensity, r.colour[1] * r.intensity, r.colour[2] * r.intensity);
    StageLightDirectionApply({r.direction[0], r.direction[1], r.direction[2]});
}

void StageLightSet(s32 n) {
    if (n < 0 || n >= STAGE_LIGHT_COUNT) {
        GameLogRefuse("stage lights", "StageLightSet: stage light %d out of range", n);
        return;
    }
    const StageLightEntry& e = StageLightEntries[n];
    // Flag bit 0 selects the entry's own ambient, diffuse and direction; without it the record of
    // the same index is used.
    if (!(e.flags & 1)) {
        StageLightRecordApply(StageLightRecords[n]);
        return;
    }
    kzSetAmbient(e.ambient[0], e.ambient[1], e.ambient[2]);
    kzSetLightColor(0, e.diffuse[0], e.diffuse[1], e.diffuse[2]);
    StageLightDirectionApply({e.direction[0], e.direction[1], e.direction[2]});
}

void StageLightSetRecord(const StageLightRecord* record) {
    if (record) StageLightRecordApply(*record);
}

void StageLightSetForPlayer(s32 player) {
    // Only the low bit counts, so the index is always 0 or 1.
    StageLightSet(StageLightPlayer[player & 1]);
}

// ---------------------------------------------------------------------------------------
// Colour scale
// ---------------------------------------------------------------------------------------
static const KzColourRegion RegionWhite178 = {178.0f, 600000.0f, 1.0f, 1.0f, 1.0f};
static const KzColourRegion RegionWhite25 = {25.0f, 385.0f, 1.0f, 1.0f, 1.0f};
static const KzColourRegion RegionWhite3100 = {3100.0f, 600000.0f, 1.0f, 1.0f, 1.0f};
static const KzColourRegion RegionWhite1770 = {1770.0f, 1840.0f, 1.0f, 1.0f, 1.0f};
static const KzColourRegion RegionWhite1 = {1.0f, 600000.0f, 1.0f, 1.0f, 1.0f};
static const KzColourRegion RegionWhite270 = {270.0f, 960.0f, 1.0f, 1.0f, 1.0f};
static const KzColourRegion RegionWhite180 = {180.0f, 240.0f, 1.0f, 1.0f, 1.0f};

// Each row holds a key, a region count and the regions; the count must match what the pointer
// refers to, here a single region.
static const KzColourScaleEntry KzColourScaleEventTable[8] = {
    {360, 1, &RegionWhite178},  {361, 1, &RegionWhite178}, {100, 1, &RegionWhite25},
    {101, 1, &RegionWhite3100}, {3, 1, &RegionWhite1770},  {206, 1, &RegionWhite1},
    {207, 1, &RegionWhite1},    {208, 1, &RegionWhite270},
};
static const KzColourScaleEntry KzColourScaleMovieTable[2] = {
    {420, 1, &RegionWhite1},
    {401, 1, &RegionWhite180},
};

KzColourScaleStageEntry KzColourScaleStageTable[KZ_COLOURSCALE_STAGE_MAX];
s32 KzColourScaleStageCount;
KzColourScaleEntry KzColourScaleThirdTable[KZ_COLOURSCALE_THIRD_MAX];
s32 KzColourScaleThirdCount;
s32 KzColourScaleEventNo;
f32 KzColourScaleEventFrame;
s32 KzColourScaleStageNo;
s32 KzColourScaleStageKeyA, KzColourScaleStageKeyB;
u32 KzColourScaleStageFrame;
s32 KzColourScaleThirdKey;
f32 KzColourScaleThirdTime;
f32 KzColourScaleMovieFrame;

KzShaderConstantsFn KzShaderConstantsHook;

void kzShaderConstantsSet(s32 kind, s32 reg, const f32* values, s32 count) {
    // Without a hook the upload is silently dropped.
    if (KzShaderConstantsHook) KzShaderConstantsHook(kind, reg, values, count);
}

static void ColourScaleUpload(f32 r, f32 g, f32 b) {
    const f32 v[4] = {r, g, b, 1.0f};
    kzShaderConstantsSet(1, 70, v, 4);
}

static void ColourScaleNeutral() {
    ColourScaleUpload(1.0f, 1.0f, 1.0f);
}

static f32 Fade(f32 f, f32 c) {
    return f + (1.0f - f) * c;
}

// Finds the region containing x, or its neighbours prev and next, and fades to white over 30 time
// units outside a region. The search stops at the first region starting after x, so regions must
// be in ascending order without overlap. A null or empty list gives white.
void kzColourScaleRegions(const KzColourRegion* regions, s32 count, f32 x, f32* out) {
    f32 col[3] = {1.0f, 1.0f, 1.0f};
    if (regions && count > 0) {
        const KzColourRegion* prev = nullptr;
        const KzColourRegion* next = nullptr;
        bool inside = false;
        for (s32 i = 0; i < count; i++) {
            const KzColourRegion* r = &regions[i];
            if (r->start > x) {
                next = r;
                break;
            }
            if (x <= r->end) {
                next = r;
                inside = true;
                break;
            }
            prev = r;
        }
        const KzColourRegion* src = nullptr;
        f32 f = 1.0f;
        if (inside) {
            src = next;
            f = 0.0f;
        } else if (!next) {
            // prev is set here, because the list is not empty and every region in it ended before
            // x. With an end of 100, x = 115 gives f = 0.5.
            f = (x - prev->end) / 30.0f;
            if (f > 1.0f) f = 1.0f;
            src = prev;
        } else if (prev) {
            // In a gap shorter than 60 the two 30-unit fades would overlap, so neither is used:
            // src stays null and the colour is white throughout the gap.
            if (next->start - prev->end < 60.0f) {
            } else if (x - prev->end < 30.0f) {
                f = (x - prev->end) / 30.0f;
                src = prev;
            } else if (next->start - x < 30.0f) {
                f = (next->start - x) / 30.0f;
                src = next;
            }
        } else if (next->start - x < 30.0f) {
            // Ahead of the first region f falls from 1 to 0: with a start of 178, x = 163 gives 15
            // / 30 = 0.5.
            f = (next->start - x) / 30.0f;
            src = next;
        }
        if (src) {
            col[0] = Fade(f, src->red);
            col[1] = Fade(f, src->green);
            col[2] = Fade(f, src->blue);
        }
    }
    if (out) {
        out[0] = col[0];
        out[1] = col[1];
        out[2] = col[2];
    }
    ColourScaleUpload(col[0], col[1], col[2]);
}

// The first row with the key wins. A miss still uploads white, so the colour of an earlier call
// does not linger.
static void ScaleLookup(const KzColourScaleEntry* table, s32 count, s32 key, f32 time) {
    for (s32 i = 0; i < count; i++) {
        if (table[i].key == key) {
            kzColourScaleRegions(table[i].regions, table[i].count, time);
            return;
        }
    }
    ColourScaleNeutral();
}

void kzColourScaleEvent() {
    ScaleLookup(KzColourScaleEventTable, 8, KzColourScaleEventNo, KzColourScaleEventFrame);
}

void kzColourScaleStage() {
    // The counter advances even when no entry matches, and this call uses the value from before
    // the increase.
    f32 time = (f32)KzColourScaleStageFrame++;
    for (s32 i = 0; i < KzColourScaleStageCount && i < KZ_COLOURSCALE_STAGE_MAX; i++) {
        const KzColourScaleStageEntry& e = KzColourScaleStageTable[i];
        if (e.stage == KzColourScaleStageNo && e.keyA == KzColourScaleStageKeyA &&
            e.keyB == KzColourScaleStageKeyB) {
            kzColourScaleRegions(e.regions, e.count, time);
            return;
        }
    }
    ColourScaleNeutral();
}

void kzColourScaleThird() {
    // Limits the count to the array size, so a larger value cannot read past the table.
    s32 count = KzColourScaleThirdCount < KZ_COLOURSCALE_THIRD_MAX ? KzColourScaleThirdCount
                                                                   : KZ_COLOURSCALE_THIRD_MAX;
    ScaleLookup(KzColourScaleThirdTable, count, KzColourScaleThirdKey, KzColourScaleThirdTime);
}

void kzColourScaleMovie(s32 movie) {
    ScaleLookup(KzColourScaleMovieTable, 2, movie, KzColourScaleMovieFrame);
}
