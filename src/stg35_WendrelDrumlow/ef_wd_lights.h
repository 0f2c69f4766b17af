// The computed lights of the Wendrel set pieces (stages 35 and 36): colour ring arrays (a fan of
// segments around which light pulses run, each segment glowing in the mean rainbow colour of the
// pulses over it), mirrored chase lights (six lamps a group lit in pairs from both ends) and
// running lights (a row of lamps lit one after another). All are functions of GameFrameCount,
// drawn at the current matrix.
#pragma once
#include "src/gametypes.h"

struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;

enum : s32 {
    HUE_WHEEL_ENTRIES = 90,
    RING_SEGMENTS_MAX = 18,
    CHASE_LAMPS = 6,
    CHASE_GROUPS = 4,
};

// The 90 wheel colours (5 bits a channel: red 0-4, green 5-9, blue 10-14), one every 4 degrees.
extern const u16 HueWheel[HUE_WHEEL_ENTRIES];

// ARGB of the wheel at hue h degrees (|h| truncated, mod 360; between entries the next one is
// blended in, entry 89 toward entry 0) at brightness d (0-1, alpha 255 d).
u32 HueWheelColour(f32 d, f32 h);

// Segments of a ring array of sweep x degrees: trunc(|x|) / 10, at most 18.
s32 ColourRingSegments(f32 x);

// One frame's sums of a ring array: per segment the brightness sum, the colour sums (0-1 a
// channel) and the sample count.
struct ColourRingSums {
    f32 bright[RING_SEGMENTS_MAX];
    f32 r[RING_SEGMENTS_MAX], g[RING_SEGMENTS_MAX], b[RING_SEGMENTS_MAX];
    s32 count[RING_SEGMENTS_MAX];
};
// The pulses' samples at frame `frame` of a ring of sweep x with a pulses whose motion has n
// frames (n taken as at least 1, a as at least 1); the segment count (0: nothing sampled).
s32 ColourRingSample(f32 x, s32 a, s32 n, u32 frame, ColourRingSums* out);
// A segment's base colour from its sums (ARGB, g = min(0.1 x brightness sum, 1) as alpha), and
// its overlay colour (each channel min(2 c + 0.2, 1), the alpha kept).
u32 ColourRingBaseColour(const ColourRingSums& s, s32 segment);
u32 ColourRingOverlayColour(const ColourRingSums& s, s32 segment);

// The ring array's models and their texture lists (stage data; a null model is not drawn, a
// null list leaves the current one). Each stage's display fills them before its rings.
struct ColourRingModels {
    KZS_OBJECT* pulse;
    const KZS_MOTION* pulseMotion;
    const KZS_MOTION* pulseShape;
    KZS_CHUNK_MODEL* base;
    KZS_CHUNK_MODEL* overlay;
    KZS_TEXTURE_LIST* pulseList;
    KZS_TEXTURE_LIST* baseList;
    KZS_TEXTURE_LIST* overlayList;
};
extern ColourRingModels WendrelRingModels;
// WendrelRingModels from the data module's exports of stage 35 or 36 (any other stage: 36's):
// the pulse object, its motion and shape motion, the base and the overlay, then their three
// texture lists (one table of names for both stages, looked up once per loaded module).
void WendrelRingModelsSet(s32 stage);
// Draws one ring array of sweep x with a pulses at the current matrix; the pulses only while
// areaMask shares a bit with LandAreaMask.
void ColourRingArrayDraw(f32 x, s32 a, u32 areaMask);

// Brightness (0-255) of a lamp m frames into its 60-frame window: up over 14 frames, down over 44.
s32 ChaseLampLevel(s32 m);
// The colour of the mirrored chase lamps (alpha v, red v, green and blue 0.3 v) and of the running
// lights (alpha v, red v, green 0, blue 0.25 v).
u32 ChaseLampColour(s32 v);
u32 RunLampColour(s32 v);

// A lamp set: four groups of six lamp nodes (stage data).
struct ChaseLampSet {
    KZS_OBJECT* lamp[CHASE_GROUPS][CHASE_LAMPS];
};
// The stage's lamp model (each stage's display sets it before its lamps).
extern KZS_CHUNK_MODEL* WendrelLampModel;
// Draws one lamp set at the current matrix; returns the lamps lit this frame.
s32 MirrorChaseLightsDraw(const ChaseLampSet* set);
// Draws a row of n lamps (each its own model at its own node); returns the lamps lit.
s32 RunLightsDraw(KZS_OBJECT* const* row, s32 n);
// The lamp model in the colour at the node's transform (nothing without node or model).
void LampDrawAt(const KZS_OBJECT* node, u32 colour);
