// Bubbles: "BUBBLE", a water vent that releases an air bubble every 601 frames which a player
// touches to breathe, and "BUBBLES", a decorative column of small bubbles; the burst of a touched
// bubble ("bubble_crush_exec") and the rings a bubble leaves at the surface ("bbl_ripple_exec").
#pragma once
#include "src/task.h"

// Installed by stages with water: the height of the water surface under a point (-100000 when no
// surface lies under it; null: no water).
extern f32 (*WaterHeightHook)(const KZS_VECTOR* point);

enum : s32 { BUBBLE_SURFACE_ABOVE = 0x2, BUBBLE_SURFACE_BELOW = 0x4 };
// The nearest land surface above and below a point (1000000 and -1000000 when none); returns
// BUBBLE_SURFACE_* bits.
s32 BubbleSurfaceFind(const KZS_VECTOR* point, f32* above, f32* below);

// The vent record (in the 64-byte slot).
struct BubbleVentWork {
    f32 surface; // the water surface above the vent
};

// An air bubble (in its 64-byte slot).
struct AirBubbleWork {
    f32 shapeRise;   // rise of the shape per frame while it emerges
    f32 size;        // 2 to 4
    s32 pulsePhase;  // phase of the pulse
    s32 circlePhase; // phase on its circle round the vent
    s32 life;        // frames
    f32 offset;      // height of the shape above the bubble's position
    f32 pulse;       // pulse scale
    f32 riseSpeed;   // rise per frame
};
static_assert(sizeof(AirBubbleWork) == 32);

// One small bubble of a "BUBBLES" column.
struct SmallBubble {
    s32 circlePhase;
    KZS_VECTOR pos;
    f32 size;    // 0.2 to 0.6
    f32 surface; // the water surface above
    s32 life;    // frames
    f32 centreX, centreZ;
    f32 radius; // of its circle, 1 to 2
    f32 rise;   // per frame, 0.4 to 0.8
    SmallBubble* next;
};

// The list header of a "BUBBLES" column (in its 64-byte slot); the active count stands in the
// common record's timer (-1 without a pool).
struct BubblesWork {
    SmallBubble* pool;
    SmallBubble* firstFree;
    SmallBubble* firstActive;
};

enum : s32 { BUBBLES_POOL_MAX = 1024 };

void BubbleVentCreate(Task* task); // "BUBBLE"
void BubbleSpawnerExec(Task* task);
void AirBubbleInit(Task* task);
void AirBubbleRise(Task* task);
void AirBubbleExec(Task* task);
void AirBubbleDraw(Task* task);
void AirBubbleFree(Task* task);
void BubblesCreate(Task* task); // "BUBBLES"
void BubblesExec(Task* task);
void BubblesDraw(Task* task);
void BubblesFree(Task* task);
// 1 when the pool was made; counts that are not finite, below 1 or above 1024 make none.
s32 BubblePoolInit(Task* task, f32 count);

Task* BubbleCrush(const KZS_VECTOR* point, f32 surface);
Task* BubbleRipple(const KZS_VECTOR* point, f32 growth, f32 start, f32 size);
void BubbleSprite(const f32* colour, const KZS_VECTOR* position, f32 width, f32 height);
