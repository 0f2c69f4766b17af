// The computed lights of the Wendrel set pieces (see ef_wd_lights.h).
#include "src/stg35_WendrelDrumlow/ef_wd_lights.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"

// Turns the game frame counter into coloured light for ring arrays and lamp rows, so no animation
// state is kept between frames. For a ring, ColourRingSample adds the passing pulses into
// per-segment sums, the base and overlay colour functions turn those sums into ARGB, and
// ColourRingArrayDraw poses and draws the parts. For lamps, a frame offset inside a 60-frame
// window becomes a level, then a colour, then a drawn model. The models come from the shared
// WendrelRingModels and WendrelLampModel, which have to be filled before the draw calls; while
// WendrelLampModel is null, LampDrawAt draws nothing.
const u16 HueWheel[HUE_WHEEL_ENTRIES] = {
    0xFE14, 0xFE16, 0xFDD6, 0xFDD8, 0xFDDA, 0xFD9C, 0xFD9C, 0xFD9E, 0xFD9F, 0xFD5F, 0xFD5F, 0xFD5F, 0xFD5F, 0xFD5F, 0xFD1F,
    0xFD1F, 0xFD1F, 0xF11F, 0xF11F, 0xE91F, 0xE11F, 0xD91F, 0xD91F, 0xD15F, 0xC95F, 0xC15F, 0xC15F, 0xB95F, 0xB19F, 0xB19F,
    0xA99F, 0xA1DF, 0xA1DF, 0x99DF, 0x921F, 0x921F, 0x8A1F, 0x8A5F, 0x8A5F, 0x829E, 0x829C, 0x829A, 0x82DA, 0x82D8, 0x8316,
    0x8314, 0x8314, 0x8352, 0x8350, 0x834E, 0x838E, 0x838C, 0x838A, 0x8BCA, 0x8BC8, 0x93E6, 0x93E6, 0x9BE4, 0x9BE4, 0xA3E2,
    0xA3E2, 0xABE0, 0xB3E0, 0xB3E0, 0xBBE0, 0xC3E0, 0xCBE0, 0xCBE0, 0xD3E0, 0xDBE0, 0xE3E0, 0xE3E0, 0xEBC0, 0xF3C0, 0xFB80,
    0xFF82, 0xFF82, 0xFF42, 0xFF44, 0xFF44, 0xFF06, 0xFF06, 0xFEC8, 0xFECA, 0xFECA, 0xFE8C, 0xFE8E, 0xFE50, 0xFE50, 0xFE52,
};

ColourRingModels WendrelRingModels = {};

namespace {
// The rings' exports of stages 35 and 36: pulse, its motion and shape motion, base, overlay, then
// the pulse's, base's and overlay's texture lists.
enum : s32 { RING_EXPORTS = 8 };
// The order is fixed by WendrelRingModelsSet, which reads these by index 0 to 7; the caches in
// g_ringCache pair with the names by the same index.
const char* const kRingNames[2][RING_EXPORTS] = {
    {"object_stg35_ring_pulse", "motion_stg35_ring_pulse", "shape_stg35_ring_pulse", "object_stg35_ring_base",
     "object_stg35_ring_overlay", "texlist_stg35_ring_pulse", "texlist_stg35_ring_base",
     "texlist_stg35_ring_overlay"},
    {"object_stg36_ring_pulse", "motion_stg36_ring_pulse", "shape_stg36_ring_pulse", "object_stg36_ring_base",
     "object_stg36_ring_overlay", "texlist_stg36_ring_pulse", "texlist_stg36_ring_base",
     "texlist_stg36_ring_overlay"}};
DataExportCache g_ringCache[2][RING_EXPORTS] = {};
const SetPieceExports kRingEx[2] = {{kRingNames[0], g_ringCache[0], "stage 35 set pieces"},
                                    {kRingNames[1], g_ringCache[1], "stage 36 set pieces"}};
} // namespace

void WendrelRingModelsSet(s32 stage) {
    const SetPieceExports& e = kRingEx[stage == 35 ? 0 : 1];
    WendrelRingModels = {SetPieceObject(e, 0),
                         SetPieceMotion(e, 1),
                         SetPieceMotion(e, 2),
                         SetPieceModel(e, 3),
                         SetPieceModel(e, 4),
                         static_cast<KZS_TEXTURE_LIST*>(SetPieceExport(e, 5)),
                         static_cast<KZS_TEXTURE_LIST*>(SetPieceExport(e, 6)),
                         static_cast<KZS_TEXTURE_LIST*>(SetPieceExport(e, 7))};
}
KZS_CHUNK_MODEL* WendrelLampModel = nullptr;

namespace {
// Channel c (0 red, 1 green, 2 blue) of a wheel entry, 0-124.
s32 Channel(u16 entry, s32 c) {
    return (s32)((entry >> (5 * c)) & 31) * 4;
}

// Each channel is masked, not clamped, so 256 would wrap to 0. Callers have to keep values within
// 0 to 255.
u32 Argb(s32 a, s32 r, s32 g, s32 b) {
    return ((u32)(a & 255) << 24) | ((u32)(r & 255) << 16) | ((u32)(g & 255) << 8) | (u32)(b & 255);
}

u32 ArgbF(f32 a, f32 r, f32 g, f32 b) {
    return Argb((s32)(a * 255.0f), (s32)(r * 255.0f), (s32)(g * 255.0f), (s32)(b * 255.0f));
}

f32 Min1(f32 v) {
    return v < 1.0f ? v : 1.0f;
}

constexpr f32 kDegree = 182.04445f; // KZS_ANGLE units a degree
} // namespace

// With h = 358, deg / 4 gives entry 89 and f = 0.5, so the result lies halfway between entries 89
// and 0. Channels peak at 124 x d because the wheel is scaled by 4, while alpha reaches 255 x d.
u32 HueWheelColour(f32 d, f32 h) {
    const s32 deg = (s32)std::fabs(h) % 360;
    const s32 i = deg / 4;
    const f32 f = (f32)deg / 4.0f - (f32)i;
    const s32 alpha = (s32)(255.0f * d);
    s32 ch[3];
    for (s32 c = 0; c < 3; c++) {
        const s32 p = (s32)(d * (f32)Channel(HueWheel[i], c));
        // On an exact multiple of 4 degrees the entry is used as it is, and the neighbour is not
        // read.
        if (f == 0.0f) {
            ch[c] = p;
            continue;
        }
        const s32 q = (s32)(d * (f32)Channel(HueWheel[(i + 1) % HUE_WHEEL_ENTRIES], c));
        ch[c] = (s32)(f * (f32)(q & 255)) + (s32)((1.0f - f) * (f32)(p & 255));
    }
    return Argb(alpha, ch[0], ch[1], ch[2]);
}

s32 ColourRingSegments(f32 x) {
    const s32 s = (s32)std::fabs(x) / 10;
    return s > RING_SEGMENTS_MAX ? RING_SEGMENTS_MAX : s;
}

// The whole run lasts s x n frames, n on each segment, and the a pulses start evenly spread over
// it. Each pulse is sampled 8 times, 5 frames apart, which gives it a tail. With x = 180, n = 30
// and a = 3, s is 18 and the spacing 180; at frame 0, pulse 1's first sample has t = 180, so
// segment 6, phase 0.
s32 ColourRingSample(f32 x, s32 a, s32 n, u32 frame, ColourRingSums* out) {
    *out = {};
    const s32 s = ColourRingSegments(x);
    if (s == 0) return 0;
    // Both are divisors below, so zero must not get through.
    if (n < 1) n = 1;
    if (a < 1) a = 1;
    const s32 spacing = s * n / a;
    for (s32 k = 0; k < a; k++) {
        for (s32 j = 0; j < 8; j++) {
            const u32 t = (u32)(k * spacing + 5 * j) + frame;
            const s32 seg = (s32)((t / (u32)n) % (u32)s);
            const f32 q = (f32)(t % (u32)n) / (f32)n;
            // The angle runs from minus half a turn to plus half a turn over the segment, so
            // brightness is 0.5 at either end and 1.0 in the middle.
            const f32 b = 0.5f + 0.5f * (kzCos((KZS_ANGLE)(s32)(q * 65536.0f - 32768.0f)) + 1.0f) * 0.5f;
            // The hue moves 4 degrees a frame, so the rainbow repeats every 90 frames.
            const u32 c = HueWheelColour(b, (f32)((4 * t) % 360));
            out->bright[seg] += b;
            out->r[seg] += (f32)((c >> 16) & 255) / 255.0f;
            out->g[seg] += (f32)((c >> 8) & 255) / 255.0f;
            out->b[seg] += (f32)(c & 255) / 255.0f;
            out->count[seg]++;
        }
    }
    return s;
}

u32 ColourRingBaseColour(const ColourRingSums& s, s32 i) {
    // A segment without samples returns 0, which also keeps the mean below from dividing by zero.
    if (i < 0 || i >= RING_SEGMENTS_MAX || s.count[i] == 0) return 0;
    const f32 g = Min1(s.bright[i] * 0.1f);
    const f32 n = (f32)s.count[i];
    return ArgbF(g, g * s.r[i] / n, g * s.g[i] / n, g * s.b[i] / n);
}

// The same mean as the base, doubled and lifted by 0.2. With g = 0.5 and a mean red of 0.4, the
// base red is 0.2 and the overlay red about 0.6. Min1 is needed here because the doubled sum can
// pass 1 and would wrap in Argb.
u32 ColourRingOverlayColour(const ColourRingSums& s, s32 i) {
    if (i < 0 || i >= RING_SEGMENTS_MAX || s.count[i] == 0) return 0;
    const f32 g = Min1(s.bright[i] * 0.1f);
    const f32 n = (f32)s.count[i];
    return ArgbF(g, Min1(2.0f * g * s.r[i] / n + 0.2f), Min1(2.0f * g * s.g[i] / n + 0.2f),
                 Min1(2.0f * g * s.b[i] / n + 0.2f));
}

void ColourRingArrayDraw(f32 x, s32 a, u32 areaMask) {
    const ColourRingModels& m = WendrelRingModels;
    // At least 1 even without a motion, so the divisions and remainders by n below hold.
    const s32 n = SetPieceMotionFrames(m.pulseMotion);
    ColourRingSums sums;
    const s32 s = ColourRingSample(x, a, n, (u32)GameFrameCount, &sums);
    if (s == 0 || !kzPushMatrix()) return;
    // About 10 degrees, one segment. A sweep of 30 thus places its segments at 10, 20 and 30
    // degrees, while -30 places them at 0, -10 and -20.
    if (x > 0.0f) kzRotateY(kzMatrixStack.current, 1820);
    const s32 step = x >= 0.0f ? 10 : -10;
    // The pulses, posed by their motion at each sample's phase.
    // Each part draws only with its own list holding its textures: without it the part would take
    // whatever list an earlier display left current, or come out untextured.
    if ((areaMask & (u32)LandAreaMask[0]) && m.pulse && m.pulseMotion &&
        DataTextureListSetIfLoaded(m.pulseList, "colour rings")) {
        // The sample positions, brightness and hue repeat the formulas of ColourRingSample, and
        // have to change together with them, or the pulses part from the glow on their segments.
        // The clamp of a is repeated because the sampler clamps only its own copy.
        const s32 spacing = s * n / (a < 1 ? 1 : a);
        for (s32 k = 0; k < (a < 1 ? 1 : a); k++) {
            for (s32 j = 0; j < 8; j++) {
                const u32 t = (u32)(k * spacing + 5 * j) + (u32)GameFrameCount;
                const s32 seg = (s32)((t / (u32)n) % (u32)s);
                const s32 phase = (s32)(t % (u32)n);
                const f32 b = 0.5f + 0.5f * (kzCos((KZS_ANGLE)(s32)((f32)phase / (f32)n * 65536.0f - 32768.0f)) + 1.0f) * 0.5f;
                const u32 c = HueWheelColour(b, (f32)((4 * t) % 360));
                if (!kzPushMatrix()) continue;
                const KZS_ANGLE turn = (KZS_ANGLE)(s32)((f32)(seg * step) * kDegree);
                if (turn) kzRotateY(kzMatrixStack.current, turn);
                // A positive sweep plays the motion backwards, from frame n - 1 down to 0.
                SetPieceGlowMotionDraw(m.pulse, m.pulseMotion, m.pulseShape, (f32)(step > 0 ? n - 1 - phase : phase), c);
                kzPopMatrix();
            }
        }
    }
    // This part does not depend on areaMask, so the segments still glow when the pulses are
    // skipped.
    for (s32 i = 0; i < s; i++) {
        if (sums.count[i] == 0) continue;
        if (!kzPushMatrix()) continue;
        const KZS_ANGLE turn = (KZS_ANGLE)(s32)((f32)(i * step) * kDegree);
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        // Set again for each segment, because the overlay switches to its own list in between.
        if (DataTextureListSetIfLoaded(m.baseList, "colour rings")) {
            DrawModelConstColour(ColourRingBaseColour(sums, i), m.base);
        }
        if (m.overlay && DataTextureListSetIfLoaded(m.overlayList, "colour rings")) {
            const u32 c = ColourRingOverlayColour(sums, i);
            // Full white would leave the model's colours unchanged, so it is drawn without a tint.
            if (c == 0xFFFFFFFFu)
                kzDrawModel(m.overlay);
            else
                ModelDrawTinted(c, m.overlay);
        }
        kzPopMatrix();
    }
    kzPopMatrix();
}

// Frames 14 and 15 are both at 255, and frames 0 and 59 at 0; m = 37 gives 255 x 22 / 44, cut to
// 127.
s32 ChaseLampLevel(s32 m) {
    if (m < 0 || m >= 60) return 0;
    if (m < 15) return (s32)(255.0f * (f32)m / 14.0f);
    return (s32)(255.0f * (f32)(59 - m) / 44.0f);
}

u32 ChaseLampColour(s32 v) {
    return Argb(v, v, (s32)(0.3f * (f32)v), (s32)(0.3f * (f32)v));
}

u32 RunLampColour(s32 v) {
    return Argb(v, v, 0, (s32)(0.25f * (f32)v));
}

void LampDrawAt(const KZS_OBJECT* node, u32 colour) {
    if (!node || !WendrelLampModel || !kzPushMatrix()) return;
    NodeTransform(node);
    DrawModelConstColour(colour, WendrelLampModel);
    kzPopMatrix();
}

// Step k starts 12 frames after step k - 1, and the last one (k = 5) runs from frame 60 to 119,
// just filling the 120-frame cycle. Step k lights lamps k and 5 - k, so each lamp is lit by two
// steps, and the middle pair is drawn twice while steps 2 and 3 overlap. At frame 30, steps 0 to 2
// are active and the result is 3 x 4 x 2 = 24, counted even when set is null.
s32 MirrorChaseLightsDraw(const ChaseLampSet* set) {
    const s32 c = (s32)((u32)GameFrameCount % 120u);
    s32 lit = 0;
    for (s32 k = 0; k < CHASE_LAMPS; k++) {
        const s32 m = c - 12 * k;
        if (m < 0 || m >= 60) continue;
        const u32 colour = ChaseLampColour(ChaseLampLevel(m));
        for (s32 g = 0; g < CHASE_GROUPS; g++) {
            if (set) {
                LampDrawAt(set->lamp[g][k], colour);
                LampDrawAt(set->lamp[g][CHASE_LAMPS - 1 - k], colour);
            }
            lit += 2;
        }
    }
    return lit;
}

s32 RunLightsDraw(KZS_OBJECT* const* row, s32 n) {
    if (n < 1) return 0;
    // The last lamp starts at 12 (n - 1) and lasts 60 frames, which gives 12 n + 48; four lamps
    // take 96 frames.
    const s32 c = (s32)((u32)GameFrameCount % (u32)(12 * n + 48));
    s32 lit = 0;
    for (s32 k = 0; k < n; k++) {
        const s32 m = c - 12 * k;
        if (m < 0 || m >= 60) continue;
        // Counted before the node is tested, so the result depends only on the frame and n, not on
        // the stage data.
        lit++;
        const KZS_OBJECT* node = row ? row[k] : nullptr;
        if (!node || !node->model || !kzPushMatrix()) continue;
        NodeTransform(node);
        DrawModelConstColour(RunLampColour(ChaseLampLevel(m)), static_cast<KZS_CHUNK_MODEL*>(node->model));
        kzPopMatrix();
    }
    return lit;
}
