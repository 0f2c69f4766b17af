// Trails: the ring of recent positions and the ribbon drawn over it.
#include "src/OBJECT/comobj_trail.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"

namespace {
const char kFile[] = "comobj";
const s32 kPaused = 17; // the stage loop's pause state

// Here t is 1 at the newest point and falls towards 0 at the oldest. Halfway, the square gives
// 0.25 and the sine about 0.71, since t = 1 maps to a quarter turn of 16384 angle units.
f32 Ease(u32 flags, f32 t) {
    switch (flags & TRAIL_EASE_MASK) {
    case 2:
        return t * t;
    case 4:
        return kzSin(kzFloatToInt(t * 90.0f * 182.04445f));
    default:
        return t;
    }
}

// Appends P to the ring for every logic frame since the last recording (at most 4).
void Record(const TrailStyle* style, const KZS_VECTOR& p, TrailRec* trail) {
    // The last frame is left alone while paused, so the first recording afterwards sees the whole
    // gap, cut to 4.
    if (StageLoopState == kPaused) return;
    s32 k = GameFrameCount - trail->trailLastFrame;
    if (k < 0) k = -k;
    if (k > 4) k = 4;
    if (k == 0) {
        // A second call within one frame adds no point, and while TimeStopMask is non-zero it
        // empties the ring.
        if (TimeStopMask) trail->trailCount = trail->trailHead = 0;
        trail->trailLastFrame = GameFrameCount;
        return;
    }
    // The same position fills every missed frame. From frame 10 to 13, e takes 10, 11 and 12, so
    // TRAIL_ODD_FRAMES stores one point, for 11.
    for (s32 i = 0, e = trail->trailLastFrame; i < k; i++, e++) {
        if ((style->flags & TRAIL_ODD_FRAMES) && (e & 1) == 0) continue;
        // In a full ring this slot is the oldest point: capacity 8, count 8 and head 3 give slot
        // 3, after which the head moves to 4.
        trail->trailPoints[(trail->trailCount + trail->trailHead) % trail->trailCapacity] = p;
        if (trail->trailCount < trail->trailCapacity)
            trail->trailCount++;
        else
            trail->trailHead = (trail->trailHead + 1) % trail->trailCapacity;
    }
    trail->trailLastFrame = GameFrameCount;
}

// Builds the ribbon's vertices in MaterialScratch; returns their count.
s32 Ribbon(const TrailStyle* style, const KZS_VECTOR& p, const TrailRec* trail, bool textured) {
    const s32 stride = textured ? 6 : 4;
    // 682 textured or 1024 plain vertices. Both are even, so the cut-off in emit never splits a
    // left and right pair.
    const s32 room = (s32)MATERIAL_SCRATCH_WORDS / stride;
    s32 count = 0;
    auto emit = [&](const KZS_VECTOR& v, u32 colour, f32 u, f32 along) {
        if (count >= room) return;
        u32* w = &MaterialScratch[count * stride];
        std::memcpy(&w[0], &v, 12);
        w[3] = colour;
        if (textured) {
            std::memcpy(&w[4], &u, 4);
            std::memcpy(&w[5], &along, 4);
        }
        count++;
    };
    // With fewer than two points the loop does not run, so n is never a zero divisor.
    const s32 n = trail->trailCount - 1;
    bool first = true;
    for (s32 i = n; i >= 1; i--) {
        f32 t = (f32)i / (f32)n;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        const f32 g = Ease(style->flags, t);
        const u32 colour = ArgbLerp(style->headColour, style->tailColour, 1.0f - g);
        const KZS_VECTOR& a = trail->trailPoints[(trail->trailHead + i - 1) % trail->trailCapacity];
        const KZS_VECTOR& b = trail->trailPoints[(trail->trailHead + i) % trail->trailCapacity];
        // The segment turned by 90 degrees in x and y, which gives the ribbon its sideways
        // direction.
        KZS_VECTOR d = {a.y - b.y, b.x - a.x, 0.0f};
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y);
        // Skips the repeated points Record can store, whose zero length would otherwise be divided
        // by below.
        if (!(len > 1.0f)) continue;
        // The width applies to each side of the centre line, so a width of 2 makes a ribbon 4
        // across.
        const f32 w = (style->tailWidth + (style->headWidth - style->tailWidth) * g) / len;
        d = {d.x * w, d.y * w, 0.0f};
        const f32 along = 0.5f + 0.5f * (1.0f - g);
        // The ribbon starts at the live position, which is not in the ring yet; later pairs sit on
        // segment midpoints, which softens corners.
        if (first) {
            emit({p.x - d.x, p.y - d.y, p.z}, style->headColour, 0.0f, along);
            emit({p.x + d.x, p.y + d.y, p.z}, style->headColour, 1.0f, along);
            first = false;
        }
        const KZS_VECTOR m = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
        emit({m.x - d.x, m.y - d.y, m.z}, colour, 0.0f, along);
        emit({m.x + d.x, m.y + d.y, m.z}, colour, 1.0f, along);
    }
    return count;
}

// Points enter the ring already transformed by the matrix current at that time, so the strip is
// drawn under the identity matrix. Drawing comes before recording, and recording happens even when
// too few vertices exist to draw. The vertices live in the shared MaterialScratch, so nothing may
// write there between Ribbon and the strip draw.
void DrawAndRecord(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail, bool textured) {
    if (!style || !position || !trail || !trail->trailPoints || trail->trailCapacity <= 0) return;
    KZS_VECTOR p = *position;
    if (kzMatrixStack.current) kzCalcPoint(kzMatrixStack.current, &p, position, 0);
    const s32 count = Ribbon(style, p, trail, textured);
    if (count > 2 && kzPushMatrix()) {
        *kzMatrixStack.current = ComObjIdentity;
        if (textured) {
            // translucent, with the texture the caller made current
            kzBeginTexturedPolygon3D(1);
            kzDrawTexturedStrip3D(reinterpret_cast<const KzWorldTexVertex*>(MaterialScratch), count);
        } else {
            kzBeginPolygon3D(1);
            kzDrawColorStrip3D(reinterpret_cast<const KzWorldColVertex*>(MaterialScratch), count);
        }
        kzPopMatrix();
    }
    Record(style, p, trail);
}
} // namespace

// Returns either a record with its points or null, never half of one. The caller releases it with
// TrailBufFree.
TrailRec* TrailBufAlloc(void*, s32 capacity) {
    if (capacity <= 0) return nullptr;
    TrailRec* t = static_cast<TrailRec*>(MemCallocG(1, sizeof(TrailRec), kFile, 3268));
    if (!t) return nullptr;
    t->trailPoints = static_cast<KZS_VECTOR*>(MemCallocG((u32)capacity, sizeof(KZS_VECTOR), kFile, 3273));
    if (!t->trailPoints) {
        MemFreeG(t, kFile, 3280);
        return nullptr;
    }
    t->trailCapacity = capacity;
    return t;
}

void TrailBufFree(void*, TrailRec* trail) {
    if (!trail) return;
    // The points go first, because their pointer is read from the record.
    if (trail->trailPoints) MemFreeG(trail->trailPoints, kFile, 3675);
    MemFreeG(trail, kFile, 3676);
}

void TrailDraw(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail) {
    if (!trail) return;
    // A null style draws nothing and restarts the trail; the head may stay where it is, as an
    // empty ring can begin at any slot.
    if (!style) {
        trail->trailCount = 0;
        return;
    }
    DrawAndRecord(style, position, trail, (style->flags & TRAIL_TEXTURED) != 0);
}

// Ignores TRAIL_TEXTURED, and a null style leaves the ring as it is, unlike in TrailDraw.
void TrailDrawPlain(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail) {
    DrawAndRecord(style, position, trail, false);
}

void TrailDrawTextured(const TrailStyle* style, const KZS_VECTOR* position, TrailRec* trail) {
    DrawAndRecord(style, position, trail, true);
}

// Shortens the trail from its tail without recording; returns 0 once it is empty, so a caller can
// loop on it.
s32 TrailPopOldest(TrailRec* trail) {
    if (!trail || trail->trailCount <= 0) return 0;
    trail->trailCount--;
    trail->trailHead = (trail->trailHead + 1) % trail->trailCapacity;
    return 1;
}

// The slot is read anew on each call, and its content must match the cast signature; the two
// getters below work alike.
TrailAllocFn TrailHookAlloc() {
    return SlotAs<TrailAllocFn>(GardenHooks[TRAIL_HOOK_ALLOC_SLOT]);
}
TrailDrawFn TrailHookDraw() {
    return SlotAs<TrailDrawFn>(GardenHooks[TRAIL_HOOK_DRAW_SLOT]);
}
TrailFreeFn TrailHookFree() {
    return SlotAs<TrailFreeFn>(GardenHooks[TRAIL_HOOK_FREE_SLOT]);
}
