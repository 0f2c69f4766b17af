// Trails: a ribbon drawn behind a moving point. Each draw also records the point's position
// (once a logic frame) into a ring of recent positions; the ribbon narrows and changes colour
// from head to tail along an easing curve.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct TrailRec {
    KZS_VECTOR* trailPoints; // ring of recorded points, in the coordinates of the draw's matrix
    s32 trailCapacity;
    s32 trailHead;      // ring index of the oldest point
    s32 trailCount;     // points held
    s32 trailLastFrame; // GameFrameCount when points were last recorded
};
static_assert(sizeof(TrailRec) == 20);

enum : u32 {
    TRAIL_TEXTURED = 0x1,
    TRAIL_EASE_MASK = 0x6, // 2 square, 4 sine, 0 or 6 linear
    TRAIL_ODD_FRAMES = 0x8,
};

struct TrailStyle {
    u32 flags;
    f32 headWidth, tailWidth; // half-widths at the newest and the oldest end
    u32 headColour, tailColour;
};
static_assert(sizeof(TrailStyle) == 20);

TrailRec* TrailBufAlloc(void* unused, s32 capacity);
void TrailBufFree(void* unused, TrailRec* trail);
void TrailDraw(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail);
void TrailDrawPlain(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail);
void TrailDrawTextured(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail);
s32 TrailPopOldest(TrailRec* trail);

// The stage's trail routines: slots 1-3 of the stage callbacks (GardenHooks), which stage inits
// fill with TrailBufAlloc, TrailDraw and TrailBufFree; an object finding them empty goes without
// trails.
typedef TrailRec* (*TrailAllocFn)(void* unused, s32 capacity);
typedef void (*TrailDrawFn)(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail);
typedef void (*TrailFreeFn)(void* unused, TrailRec* trail);
enum : s32 { TRAIL_HOOK_ALLOC_SLOT = 1, TRAIL_HOOK_DRAW_SLOT = 2, TRAIL_HOOK_FREE_SLOT = 3 };
TrailAllocFn TrailHookAlloc();
TrailDrawFn TrailHookDraw();
TrailFreeFn TrailHookFree();
