// Bubbles: the air-bubble vent, the small-bubble column, the burst and the surface rings.
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_splash.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/texture.h"

// Makes bubbles rise through water and ends them at a surface, at a player's touch or by age. A
// vent looks for a surface above it, then spawns air bubbles as child tasks that keep reading the
// vent's position and record through their parent. A touched air bubble asks for the breath and
// leaves a burst; one that reaches the surface leaves a ring. The column runs apart from this,
// with its small bubbles moving between a free list and an active list inside one allocated pool.
// This hook may be null, and the callers test it first.
f32 (*WaterHeightHook)(const KZS_VECTOR* point) = nullptr;

namespace {
const char kFile[] = "o_bubble";
const s32 kAirLife = 1200;
const u8 kBreatheRequest = 25;

KZS_TEXTURE_NAME g_bubbleNames[3] = {
    {"bubble01", 0, nullptr}, {"bubble02", 0, nullptr}, {"bubble03", 0, nullptr}};
KZS_TEXTURE_LIST g_bubbleList = {g_bubbleNames, 3};

template <class T> T* Record(const Task* task) {
    return task ? SlotAs<T*>(task->work64) : nullptr;
}

// One small bubble or burst drop: position and size, in the colour, with the fog off.
void Sprite(const KZS_VECTOR& at, f32 width, f32 height, u32 colour) {
    if (!TexListSetIfLoaded(&g_bubbleList)) return;
    // The fog setting is global: it is saved, switched off for this sprite and put back, with
    // kzUpdateFog after each change.
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();

    BillboardDrawIndexed(2, &at, width / 2.0f, height / 2.0f, 0, colour, 1, 0.0f);
    KzFogEnable = fog;
    kzUpdateFog();
}

u32 Argb(f32 a, f32 r, f32 g, f32 b) {
    auto byte = [](f32 v) { return (u32)(v <= 0.0f ? 0 : v >= 1.0f ? 255 : (s32)(v * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The surface the air bubbles of a vent rise to: the vent's, lowered to the hook's when lower.
f32 VentSurface(const Task* vent) {
    const BubbleVentWork* w = Record<BubbleVentWork>(vent);
    f32 surface = w ? w->surface : LAND_NO_CEILING;
    if (WaterHeightHook && vent->data1) {
        const f32 h = WaterHeightHook(&vent->data1->pos);
        if (h < surface) surface = h;
    }
    return surface;
}

// The player (0 or 1) whose task hit this one in the last collision pass, or -1.
s32 HitByPlayer(const Task* task) {
    const ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    if (!c) return -1;
    for (const ColliHit& h : c->hits) {
        if (h.otherShape == 255 || !h.other) continue;
        for (s32 i = 0; i < 2; i++)
            if (PlayerTaskTbl[i] && h.other == PlayerTaskTbl[i]) return i;
    }
    return -1;
}

// Request 25 (argument 0): the player core refills the player's air.
void BubbleBreathe(s32 player) {
    PlayerRequest(player, kBreatheRequest, 0);
}

// The bubble circles the upright axis through (cx, cz) at a radius and rises.
void BubbleSway(KZS_VECTOR* pos, s32* phase, f32 cx, f32 cz, f32 radius, f32 rise, s32 jitter) {
    *phase += kzFloatToInt((EffectRandom() * 2.0f - 1.0f) * (f32)jitter);
    // The phase has just taken a random step of up to jitter either way (182 is about one degree,
    // 1456 about eight, at 65536 to a turn), so the bubble wanders on its circle. x and z are set
    // outright, whatever they were before.
    pos->x = cx + kzSin(*phase) * radius;
    pos->z = cz + kzCos(*phase) * radius;
    pos->y += rise;
}
} // namespace

s32 BubbleSurfaceFind(const KZS_VECTOR* point, f32* above, f32* below) {
    f32 up = LAND_NO_CEILING, down = LAND_NO_FLOOR;
    s32 bits = 0;
    if (point) {
        const s32 n = LandObjGather(point->x, point->y, point->z, 1.0f);
        for (s32 i = 0; i < n && LandNearList; i++) {
            // A fresh query for each entry keeps one entry's hit from counting for the next.
            LandUpDownQuery q{};
            q.pos = *point;
            // A moving entry only within its reach across, raised by its lift of this step.
            if (!LandNearUpDown(LandNearList[i], &q)) continue;
            if (q.ceiling.hit && q.ceiling.height < up) {
                up = q.ceiling.height;
                bits |= BUBBLE_SURFACE_ABOVE;
            }
            if (q.floor.hit && q.floor.height > down) {
                down = q.floor.height;
                bits |= BUBBLE_SURFACE_BELOW;
            }
        }
    }
    // The water hook stands in only when no land surface was found above; it never replaces a land
    // hit, even a farther one.
    if (!(bits & BUBBLE_SURFACE_ABOVE) && WaterHeightHook && point) {
        const f32 h = WaterHeightHook(point);
        if (h > -100000.0f) {
            up = h;
            bits |= BUBBLE_SURFACE_ABOVE;
        }
    }
    if (above) *above = up;
    if (below) *below = down;
    return bits;
}

// ---------------------------------------------------------------------------------------------
// The vent and its air bubbles

void BubbleVentCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    BubbleVentWork* w = static_cast<BubbleVentWork*>(MemCallocG(1, sizeof(BubbleVentWork), kFile, 622));
    if (!w) return;
    const KZS_VECTOR probe = {d->pos.x, d->pos.y + d->scale.y, d->pos.z};
    if (!(BubbleSurfaceFind(&probe, &w->surface, nullptr) & BUBBLE_SURFACE_ABOVE)) {
        // Without a surface above, the task keeps its old exec and slot and does not become a
        // spawner.
        MemFreeG(w, kFile, 622);
        return;
    }
    if (task->work64) MemFreeG(task->work64, kFile, 622);
    SlotSet(task->work64, w);
    // Starting at 600 makes the spawner's first run that is not culled count to 601 and release a
    // bubble at once.
    d->timer = 600;
    task->exec = BubbleSpawnerExec;
    task->dest = AirBubbleFree;
}

void BubbleSpawnerExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (++d->timer <= 600) return;
    TaskSpawnChild(TASK_DATA1, AirBubbleInit, task);
    d->timer = 0;
}

void AirBubbleInit(Task* task) {
    AirBubbleWork* w = static_cast<AirBubbleWork*>(MemCallocG(1, sizeof(AirBubbleWork), kFile, 737));
    if (!w) {
        task->exec = TaskRelease;
        return;
    }
    SlotSet(task->work64, w);
    const f32 r = EffectRandom();
    w->size = 2.0f + 2.0f * r;
    // One random number sets both values: r = 0 gives size 2 and rise 0.1, r = 1 gives size 4 and
    // rise 0.08, so larger bubbles climb more slowly.
    const f32 c = (1.0f - r * r) * 0.02f + 0.08f;
    w->shapeRise = c * 0.5f;
    w->riseSpeed = c;
    w->life = kAirLife;
    w->pulse = 1.0f;
    const ColliShape shape = {0, COLLI_FORM_SPHERE, 0, 0xE0, COLLI_ATTR_UNROTATED, {0, 0, 0}, 1.0f, 0, 0,
                              0, {0, 0, 0}};
    ColliAttach(task, &shape, 1, 4);
    task->exec = AirBubbleRise;
    task->disp2 = AirBubbleDraw;
    task->dest = AirBubbleFree;
}

// Runs while the bubble emerges: it lifts the shape above the bubble's position, then lets
// AirBubbleExec do the ordinary step. The offset grows half as fast as the position, so a bubble
// that starts at the vent's height has an offset of about 5 when it is 10 above the vent, and
// keeps it from then on.
void AirBubbleRise(Task* task) {
    AirBubbleWork* w = Record<AirBubbleWork>(task);
    TaskData1* d = task->data1;
    const TaskData1* vent = task->parent ? task->parent->data1 : nullptr;
    if (!w || !vent) return;
    w->offset += w->shapeRise;
    const KZS_VECTOR at = {vent->pos.x, vent->pos.y + w->offset, vent->pos.z};
    if (WaterHeightHook && WaterHeightHook(&at) <= at.y) {
        task->exec = TaskRelease;
        return;
    }
    if (d->colli && d->colli->shapes) {
        // The centre moves by the same offset that AirBubbleDraw adds, so touch and picture agree;
        // the overall radius grows with it.
        d->colli->shapes[0].centre.y = w->offset;
        ColliSetRadius(task, nullptr, w->offset + 8.0f);
    }
    AirBubbleExec(task);
    // AirBubbleExec may just have asked for the release; the test keeps that from being
    // overwritten.
    if (task->exec == AirBubbleRise && d->pos.y - vent->pos.y > 10.0f) task->exec = AirBubbleExec;
}

void AirBubbleExec(Task* task) {
    AirBubbleWork* w = Record<AirBubbleWork>(task);
    TaskData1* d = task->data1;
    Task* vent = task->parent;
    if (!w || !vent || !vent->data1) return;
    const f32 surface = VentSurface(vent);
    w->pulsePhase += 910;
    // Moves between 0.85 and 1; at 910 a frame one pulse takes about 72 frames.
    w->pulse = (kzSin(w->pulsePhase) * 0.5f + 0.5f) * 0.15f + 0.85f;
    BubbleSway(&d->pos, &w->circlePhase, vent->data1->pos.x, vent->data1->pos.z, w->size, w->riseSpeed, 182);
    const s32 player = HitByPlayer(task);
    // A touch is handled before the surface test, so a bubble touched at the surface still gives
    // breath.
    if (player >= 0) {
        BubbleBreathe(player);
        BubbleCrush(&d->pos, surface);
        task->exec = TaskRelease;
        return;
    }
    // The raised shape counts for 60% of its offset: at an offset of 5 the bubble ends 3 below the
    // surface, then is set onto it so that the ring lies level with the water.
    if (surface <= d->pos.y + 0.6f * w->offset) {
        d->pos.y = surface;
        BubbleRipple(&d->pos, 0.05f, 0.5f, 0.2f * w->size);
        task->exec = TaskRelease;
        return;
    }
    // Starting from 1200, the 1201st run that gets here releases the bubble; until then the shape
    // is enlisted again.
    if (--w->life >= 0)
        ColliEnlist(task);
    else
        task->exec = TaskRelease;
}

void AirBubbleDraw(Task* task) {
    const AirBubbleWork* w = Record<AirBubbleWork>(task);
    if (!w || !task->data1) return;
    const KZS_VECTOR at = {task->data1->pos.x, task->data1->pos.y + w->offset, task->data1->pos.z};
    AdditiveBlendBegin();
    BubbleSprite(nullptr, &at, w->size, w->size * w->pulse);
    AdditiveBlendEnd();
}

// Serves the vent and its air bubbles alike, since each keeps one allocation in this slot.
void AirBubbleFree(Task* task) {
    if (task->work64) MemFreeG(task->work64, kFile, 622);
    task->work64 = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The small-bubble column

s32 BubblePoolInit(Task* task, f32 count) {
    BubblesWork* w = Record<BubblesWork>(task);
    if (!w || !task->data1) return 0;
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(count >= 1.0f && count <= (f32)BUBBLES_POOL_MAX)) {
        GameLogWarn("o_bubble: a bubble pool of %d is refused", SetParamInt(count));
        return 0;
    }
    const s32 n = SetParamInt(count);
    w->pool = static_cast<SmallBubble*>(MemCallocG((u32)n, sizeof(SmallBubble), kFile, 1106));
    if (!w->pool) return 0;
    for (s32 i = 0; i < n; i++)
        w->pool[i].next = i + 1 < n ? &w->pool[i + 1] : nullptr;
    w->firstFree = w->pool;
    w->firstActive = nullptr;
    task->data1->timer = 0;
    return 1;
}

void BubblesCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    BubblesWork* w = TaskWorkReplace<BubblesWork>(task->work64, kFile, 657, 657);
    if (!w) return;
    d->timer = -1;
    // scale.z carries a pool size. The self-comparison lets a NaN through to BubblePoolInit, which
    // refuses it with a warning. With no size given, BubblesExec does nothing until a pool has
    // been made.
    if (d->scale.z > 0.99f || d->scale.z != d->scale.z) {
        BubblePoolInit(task, d->scale.z);
        d->scale.z = 0.0f;
    }
    task->exec = BubblesExec;
    task->disp2 = BubblesDraw;
    task->dest = BubblesFree;
}

namespace {
// Exec and draw share this squared distance, so they cull alike: a spread of 90 gives 500 squared,
// 250000.
f32 BubblesCull(const TaskData1* d) {
    const f32 r = d->scale.x + 410.0f;
    return r * r;
}

void BubbleEmit(Task* task, BubblesWork* w) {
    SmallBubble* b = w->firstFree;
    if (!b) return;
    TaskData1* d = task->data1;
    f32 above, below;
    // A bubble needs a floor to start from and a surface to end at. The test comes before the
    // lists are touched, so a refusal leaves the bubble free.
    if ((BubbleSurfaceFind(&d->pos, &above, &below) & (BUBBLE_SURFACE_ABOVE | BUBBLE_SURFACE_BELOW)) !=
        (BUBBLE_SURFACE_ABOVE | BUBBLE_SURFACE_BELOW))
        return;
    w->firstFree = b->next;
    b->next = w->firstActive;
    w->firstActive = b;
    d->timer++;
    const f32 spread = d->scale.x;
    // This x and z do not last: unless the new bubble ends at once, BubblesExec sways it onto its
    // own circle in the same frame.
    b->pos = {d->pos.x, below, d->pos.z};
    b->surface = above;
    b->centreX = d->pos.x + (2.0f * EffectRandom() - 1.0f) * spread;
    b->centreZ = d->pos.z + (2.0f * EffectRandom() - 1.0f) * spread;
    b->life = kAirLife;
    b->size = 0.2f + 0.4f * EffectRandom();
    b->radius = 1.0f + EffectRandom();
    const f32 r = EffectRandom();
    b->rise = (1.0f - r * r) * 0.4f + 0.4f;
    b->circlePhase = 0;
}

bool BubbleDone(SmallBubble* b) {
    // Ages the bubble as a side effect, so it must be called once per bubble and frame.
    if (b->pos.y >= b->surface || --b->life < 0) return true;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const f32 dx = p->pos.x - b->pos.x, dy = p->pos.y - b->pos.y, dz = p->pos.z - b->pos.z;
        const f32 reach = b->size + 2.0f;
        if (dx * dx + dy * dy + dz * dz < reach * reach) return true;
    }
    return false;
}
} // namespace

void BubblesExec(Task* task) {
    TaskData1* d = task->data1;
    if (SetObjectCullFar(task, BubblesCull(d))) return;
    BubblesWork* w = Record<BubblesWork>(task);
    if (!w || !w->pool) return;
    // No frame emits more bubbles than a pool can hold: a larger rate is tried as that many.
    const f32 rate = d->scale.y < (f32)BUBBLES_POOL_MAX ? d->scale.y : (f32)BUBBLES_POOL_MAX;
    // The whole part of the rate is certain and the rest is a chance: 2.3 tries two bubbles and a
    // third in 30% of frames.
    for (f32 c = rate; c > 0.0f; c -= 1.0f)
        if (c > EffectRandom()) BubbleEmit(task, w);
    // link points at the pointer that leads to the current bubble, so the head and later entries
    // unlink the same way; after an unlink it already leads to the next bubble and must not
    // advance.
    SmallBubble** link = &w->firstActive;
    while (SmallBubble* b = *link) {
        if (BubbleDone(b)) {
            *link = b->next;
            b->next = w->firstFree;
            w->firstFree = b;
            d->timer--;
            continue;
        }
        BubbleSway(&b->pos, &b->circlePhase, b->centreX, b->centreZ, b->radius, b->rise, 1456);
        link = &b->next;
    }
}

void BubblesDraw(Task* task) {
    const BubblesWork* w = Record<BubblesWork>(task);
    if (!w || !task->data1 || SetObjectCullFar(task, BubblesCull(task->data1))) return;
    AdditiveBlendBegin();
    for (const SmallBubble* b = w->firstActive; b; b = b->next)
        Sprite(b->pos, b->size, b->size, 0xFFFFFFFFu);
    AdditiveBlendEnd();
}

void BubblesFree(Task* task) {
    BubblesWork* w = Record<BubblesWork>(task);
    if (w && w->pool) MemFreeG(w->pool, kFile, 1220);
    if (w) MemFreeG(w, kFile, 1220);
    task->work64 = nullptr;
}

void BubbleSprite(const f32* colour, const KZS_VECTOR* position, f32 width, f32 height) {
    if (!position) return;
    const u32 argb = colour ? Argb(colour[0], colour[1], colour[2], colour[3]) : 0xFFFFFFFFu;
    Sprite(*position, width, height, argb);
}

// ---------------------------------------------------------------------------------------------
// The burst of a touched air bubble

namespace {
struct CrushDrop {
    KZS_VECTOR pos, vel;
    f32 size;
    s32 alive;
};
struct CrushDrops {
    CrushDrop drops[4];
};
struct CrushState {
    f32 surface;
    f32 alpha;
    s32 frames; // frames run: alpha = 1 - frames / 30
};

void BubbleCrushExec(Task* task) {
    CrushDrops* drops = SlotAs<CrushDrops*>(task->work64);
    CrushState* s = SlotAs<CrushState*>(task->work56);
    if (!drops || !s) return;
    s->frames++;
    // Frame 15 gives 0.5 and frame 30 gives 0, when the burst ends even with drops left.
    s->alpha = 1.0f - (f32)s->frames / 30.0f;
    s32 live = 0;
    if (s->alpha > 0.0f) {
        for (CrushDrop& b : drops->drops) {
            if (!b.alive) continue;
            b.pos.x += b.vel.x;
            b.pos.y += b.vel.y + 0.15f;
            b.pos.z += b.vel.z;
            if (b.pos.y > s->surface)
                b.alive = 0;
            else
                live++;
        }
    }
    if (s->alpha <= 0.0f || live == 0) task->exec = TaskRelease;
}

void BubbleCrushDraw(Task* task) {
    const CrushDrops* drops = SlotAs<CrushDrops*>(task->work64);
    const CrushState* s = SlotAs<CrushState*>(task->work56);
    if (!drops || !s) return;
    // Alpha stays at 1 and the colour darkens instead, which is what fades a sprite under additive
    // blending.
    const u32 colour = Argb(1.0f, s->alpha, s->alpha, s->alpha);
    AdditiveBlendBegin();
    for (const CrushDrop& b : drops->drops)
        if (b.alive) Sprite(b.pos, b.size, b.size, colour);
    AdditiveBlendEnd();
}

void FreeCrush(Task* task) {
    if (task->work64) MemFreeG(task->work64, kFile, 1481);
    if (task->work56) MemFreeG(task->work56, kFile, 1482);
    task->work64 = nullptr;
    task->work56 = nullptr;
}
} // namespace

Task* BubbleCrush(const KZS_VECTOR* point, f32 surface) {
    if (!point) return nullptr;
    Task* task = TaskNewLinked(3, BubbleCrushExec, "bubble_crush_exec");
    if (!task) return nullptr;
    CrushDrops* drops = static_cast<CrushDrops*>(MemCallocG(1, sizeof(CrushDrops), kFile, 1481));
    CrushState* s = static_cast<CrushState*>(MemCallocG(1, sizeof(CrushState), kFile, 1482));
    SlotSet(task->work64, drops);
    SlotSet(task->work56, s);
    // Both slots and the release routine are set before the check, so a release after one failed
    // allocation finds the other.
    task->dest = FreeCrush;
    if (!drops || !s) {
        TaskRelease(task);
        return nullptr;
    }
    s->surface = surface;
    s->alpha = 1.0f;
    for (CrushDrop& b : drops->drops) {
        b.pos = *point;
        b.size = 0.2f + 1.3f * EffectRandom();
        const KZS_ANGLE heading = kzFloatToInt(EffectRandom() * 65536.0f);
        const KZS_ANGLE pitch = kzFloatToInt(EffectRandom() * 32768.0f) - 16384;
        // A unit vector, whatever the angles: each drop moves 1 per frame, besides the 0.15 upward
        // drift added in the exec.
        b.vel = {kzCos(pitch) * kzSin(heading), kzSin(pitch), kzCos(pitch) * kzCos(heading)};
        b.alive = 1;
    }
    task->disp = BubbleCrushDraw;
    return task;
}

// ---------------------------------------------------------------------------------------------
// Rings at the surface

namespace {
// size keeps the starting scale for the follow-up ring, while scale is the one that grows.
struct RippleWork {
    KZS_VECTOR pos;
    s32 frames;
    f32 fadeStep;
    f32 fade;
    f32 growth;
    f32 size;
    f32 scale;
};
static_assert(sizeof(RippleWork) == 36);

void BubbleRippleExec(Task* task) {
    RippleWork* r = SlotAs<RippleWork*>(task->work64);
    if (!r) return;
    r->scale += r->growth;
    const f32 v = r->fade - r->fadeStep;
    if (v < -0.9f) {
        task->exec = TaskRelease;
        return;
    }
    // The 15th step leaves a second ring that starts from the present fade. From a start of 0.5
    // the starts run 0.5, -0.25, -0.625 and -0.8125; the fourth ring passes -0.9 before its 15th
    // frame is counted, so the chain ends.
    if (++r->frames == 15) BubbleRipple(&r->pos, r->growth, v, r->size);
    r->fade = v;
}

// The water ripple's ring at the point, widened to the scale, brightened as it fades, fog off.
void BubbleRippleDraw(Task* task) {
    const RippleWork* r = SlotAs<RippleWork*>(task->work64);
    KZS_OBJECT* ring = WaterRippleObject();
    // Drawn only with the splash archive's list, as the splash's own ripples are.
    if (!r || !ring || !SplashTexList || !kzPushMatrix()) return;
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    // The fade runs down towards -0.9, so the brightness goes from 1.5 at a start of 0.5 to about
    // 0.1.
    const f32 v = r->fade + 1.0f;
    ConstMaterialColour = {1.0f, v, v, v};
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    kzSetTextureList(SplashTexList);
    kzTranslate(kzMatrixStack.current, r->pos.x, r->pos.y, r->pos.z);
    kzScale(r->scale, 1.0f, r->scale);
    kzDrawObject(ring);
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
    KzFogEnable = fog;
    kzUpdateFog();
    kzPopMatrix();
}
} // namespace

Task* BubbleRipple(const KZS_VECTOR* point, f32 growth, f32 start, f32 size) {
    if (!point) return nullptr;
    Task* task = TaskNewLinked(3, BubbleRippleExec, "bbl_ripple_exec");
    if (!task) return nullptr;
    RippleWork* r = static_cast<RippleWork*>(MemCallocG(1, sizeof(RippleWork), kFile, 1624));
    if (!r) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->work64, r);
    r->pos = *point;
    r->fadeStep = (start + 1.0f) / 30.0f;
    r->fade = start;
    r->growth = growth;
    r->size = size;
    r->scale = size;
    task->disp2 = BubbleRippleDraw;
    task->dest = NullRoutine;
    return task;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonBubbleTextureLists[] = {&g_bubbleList, nullptr};
