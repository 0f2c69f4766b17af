// The second final boss's weak point (see last2.h): a glowing growth that opens at one of eight
// mounts on the side facing the active player, can be hit only by a dashing or homing player,
// shakes for 90 frames after a hit and closes again; the particle bursts of a hit and of the
// defeat, the defeat's sparks, and the warning object that grows beside the boss in the fourth
// minute of the fight.
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/random.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/utility.h"
#include "src/uvanim.h"

// clang-format off
const WeakMount WeakMounts[2][8] = {
    {{0, {-0x5C71, -0x2D8, 0x8000}, {20, -15, 24}},   {1, {-0x2AAA, -0x5B0, 0x8000}, {18, 27, 35}},
     {2, {-0x65B0, -0xAAA, -0x7777}, {68, -36, 43}},  {3, {-0x27D2, -0xE38, 0x7C71}, {153, 48, 72}},
     {3, {-0x6D82, -0x160B, 0x7E93}, {117, -60, 85}}, {3, {-0x3DDD, -0xC16, 0x8000}, {72, -12, 134}},
     {3, {-0x638E, -0x444, -0x8AAA}, {10, -39, 115}}, {3, {-0x20B6, -0xCCC, 0x8000}, {29, 48, 109}}},
    {{0, {0x5111, 0x444, 0x8000}, {25, -8, -20}},     {1, {0x4B60, 0x888, 0x838E}, {23, -12, -31}},
     {2, {0x1B05, 0x7D2, -0x8CCC}, {64, 47, -32}},    {3, {0x67D2, 0xB60, 0x893E}, {125, -42, -76}},
     {3, {0x2AAA, 0x71C, -0x8CCC}, {100, 49, -90}},   {3, {0x4B60, 0, -0x8E38}, {40, -4, -114}},
     {3, {0x238E, 0x2D8, 0x8000}, {14, 63, -90}},     {4, {0x5C71, -0x888, -0xB60}, {38, 14, -33}}},
};
// clang-format on

namespace {
const char* const kFile = "bossl2_weak";
constexpr f32 kWeakRadius = 15.0f;

WeakPointRec* Rec(const Task* t) {
    return t && t->work16 ? reinterpret_cast<WeakPointRec*>(t->work16) : nullptr;
}

// Packs attack into bits 0-1 and defence into bits 2-3 of the state and keeps the upper four bits.
// Levels(t, 0, 3) gives 0x0C, a guard that no attack of 0 to 3 exceeds in HitTest; Levels(t, 1, 0)
// gives 0x01, which an attack of 1 already gets through.
void Levels(Task* t, s32 attack, s32 defence) {
    ColliInfo* ci = t && t->data1 ? t->data1->colli : nullptr;
    if (!ci || !ci->shapeCount) return;
    ci->shapes[0].state = (u8)((ci->shapes[0].state & ~0x0F) | (attack & 3) | ((defence & 3) << 2));
}

void ShapeOn(Task* t, bool on) {
    ColliInfo* ci = t && t->data1 ? t->data1->colli : nullptr;
    if (!ci || !ci->shapeCount) return;
    if (on)
        ci->shapes[0].attr &= ~COLLI_ATTR_DISABLED;
    else
        ci->shapes[0].attr |= COLLI_ATTR_DISABLED;
}

s32 Wobble() {
    return (s32)(BossRandom() * 65536.0f);
}

// Carries the mount's offset through its boss node's matrix, so position and collision centre
// follow the boss's pose. An index out of range falls back to 0 instead of reading past a table.
void Place(Task* t, WeakPointRec* r) {
    const s32 side = r->side & 1, mount = r->mount < 8 ? r->mount : 0;
    const WeakMount& m = WeakMounts[side][mount];
    const s32 node = m.node >= 0 && m.node < L2_NODE_MATRICES ? m.node : 0;
    kzCalcPoint(&LastBoss2NodeMatrices[node], &r->world, &m.offset, 0);
    t->data1->pos = r->world;
    if (t->data1->colli && t->data1->colli->shapeCount) t->data1->colli->shapes[0].centre = r->world;
}

// Volume follows the glow, from 0 at -1 to 70 at 0, clamped to limit. With the closing's limit of
// 60 it holds level until the glow drops below about -0.14.
void Sound(Task* t, WeakPointRec* r, s32 limit) {
    s32 v = kzFloatToInt((r->glow + 1.0f) * 70.0f);
    v = v < 0 ? 0 : v > limit ? limit : v;
    SeKeepOwned(5, t, &r->world, 1, 0, 5);
    SeSetVolume(t, 5, (s8)v);
}

// The glow uses the angle drawn on the last call, the scales the new ones. All three angles are
// redrawn at random each time, so the result is a jitter and not a smooth swing.
void Shake(TaskData1* d, WeakPointRec* r, f32 glowAmp, f32 xzAmp) {
    r->glow = glowAmp * kzSin(r->wobble[0]);
    d->ang[0] = (d->ang[0] + 0x400) & 0xFFFF;
    for (s32& w : r->wobble)
        w = Wobble();
    d->scale.x = 1.0f + xzAmp * kzSin(r->wobble[1]);
    d->scale.z = 1.0f + xzAmp * kzCos(r->wobble[2]);
}

// The next hit by a dashing or homing body (its attack above the weak point's guard).
void HitTest(Task* t, WeakPointRec* r) {
    TaskData1* d = t->data1;
    // Bit 0x4 marks a growth already hit; no further hit counts until an open, close, reset or
    // finished closing clears it.
    if (d->status & 0x4) return;
    ColliHit* hit = ColliHitByPlayer(t);
    if (!hit || !hit->other || !hit->other->data1 || !d->colli) return;
    const ColliInfo* other = hit->other->data1->colli;
    if (!other || hit->otherShape >= other->shapeCount || !d->colli->shapeCount) return;
    const s32 guard = (d->colli->shapes[0].state >> 2) & 3;
    const s32 attack = other->shapes[hit->otherShape].state & 3;
    if (guard >= attack) return;
    const KZS_VECTOR& p = hit->other->data1->pos;
    const KZS_VECTOR away = {p.x - r->world.x, 0.0f, p.z - r->world.z};
    LastBoss2PushPlayer(&away, 10.0f);
    // Attack 0 and guard 3 while the growth shakes, until a finished closing or one of the calls
    // below sets them back.
    Levels(t, 0, 3);
    WeakHitBurst(&r->world);
    d->status |= 0x4;
    d->timer = 90;
    SeStartAt(0, &r->world, t, 0, 0);
    SeSetVolume(t, 0, 127);
    d->action = L2W_HIT;
}

// ---- Particles ----
struct Emitter {
    const KZS_VECTOR* follow; // null: stays at its position
    u8 mode;                  // 0 hit burst, 1 defeat burst
};
static_assert(sizeof(Emitter) <= sizeof(TaskWork16));

void PtclDisplay(Task* t) {
    const TaskData1* d = t->data1;
    LastBoss1SpriteDraw(&LastBoss2EffTex, 6 + (d->byte3 & 1), &d->pos, d->scale.x * 0.15625f, d->scale.z, 32, true);
}

// Starts a particle within 15 units on each axis for kind 0, or 25 for kind 1; kind 0 can be
// faster, up to about 1.5 a frame against 0.5. The scale fields are not three axes here: x is the
// size, y its growth per frame and z a value that BL2WeakPtclExec counts down from 1.
void Ptcl(const KZS_VECTOR* at, s32 kind) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 3, BL2WeakPtclExec, "BL2WeakPtclExec");
    if (!t) return;
    TaskData1* d = t->data1;
    const f32 spread = kind == 0 ? 15.0f : 25.0f;
    d->pos = {at->x + spread * (2.0f * BossRandom() - 1.0f), at->y + spread * (2.0f * BossRandom() - 1.0f),
              at->z + spread * (2.0f * BossRandom() - 1.0f)};
    const f32 speed = kind == 0 ? 1.5f * BossRandom() + 0.04f : 0.3f * BossRandom() + 0.2f;
    KZS_VECTOR v = {2.0f * BossRandom() - 1.0f, 2.0f * BossRandom() - 1.0f, 2.0f * BossRandom() - 1.0f};
    // A zero draw has no direction, so straight up takes its place.
    if (kzUnitVector(&v) == 0.0f) v = {0.0f, 1.0f, 0.0f};
    *reinterpret_cast<KZS_VECTOR*>(t->work64) = {v.x * speed, v.y * speed, v.z * speed};
    d->scale = {0.02f * (1.0f + BossRandom()), 0.1f * BossRandom() + 0.2f, 1.0f};
    d->byte3 = (u8)(GameRandom() & 1);
    d->index = (u8)kind;
    d->timer = 3;
    t->disp3 = PtclDisplay;
}

// Mode 0 starts two particles a frame, the first of kind 0 four times in ten, which makes 120 over
// a hit's 60 frames. Mode 1 starts one of each kind for draws 0-1, two of kind 1 for 2-5 and a
// single one for 6-9, about 48 over 30 frames.
void EmitterExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask || GameHoldFlag) return;
    const Emitter& e = *reinterpret_cast<const Emitter*>(t->work16);
    if (e.follow) d->pos = *e.follow;
    if (e.mode == 0) {
        Ptcl(&d->pos, BossRandom() < 0.4f ? 0 : 1);
        Ptcl(&d->pos, 1);
    } else {
        const s32 r = GameRandom() % 10;
        if (r < 2) {
            Ptcl(&d->pos, 0);
            Ptcl(&d->pos, 1);
        } else if (r <= 5) {
            Ptcl(&d->pos, 1);
            Ptcl(&d->pos, 1);
        } else {
            Ptcl(&d->pos, 1);
        }
    }
    if (--d->timer <= 0) TaskRetire(t);
}

Task* Emit(const KZS_VECTOR* at, const KZS_VECTOR* follow, u8 mode, s16 frames) {
    if (!at) return nullptr;
    Task* t = LastBoss2Task ? TaskSpawnChild(TASK_DATA1 | TASK_WORK16, EmitterExec, LastBoss2Task)
                            : TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, EmitterExec, "BL2WeakEmitter");
    if (!t) return nullptr;
    *reinterpret_cast<Emitter*>(t->work16) = {follow, mode};
    t->data1->pos = *at;
    t->data1->timer = frames;
    return t;
}

// A mount of a random side (0-4), as the defeat's effects take it.
KZS_VECTOR RandomMount() {
    // Draws from the first five mounts and uses node without the range check that Place makes, so
    // those rows must name nodes that have a matrix.
    const WeakMount& m = WeakMounts[GameRandom() & 1][GameRandom() % 5];
    KZS_VECTOR out;
    kzCalcPoint(&LastBoss2NodeMatrices[m.node], &out, &m.offset, 0);
    return out;
}

void WeakPointExec(Task* t);
void WeakPointDisplay(Task* t);

// ---- Warning object ----
KZS_OBJECT* g_warning = nullptr;
KZS_OBJECT* g_weakModel = nullptr;

void WarningDisplay(Task* t) {
    const TaskData1* d = t->data1;
    static DataExportCache uvCache;
    // WarningLevels gives a zero scale before minute 3, so until then the object exists but is not
    // drawn.
    if (!d || d->scale.z <= 0.0f || !g_warning) return;
    // The sign draws only with the fight's effects archive, which its pictures come from.
    if (!TexListSetIfLoaded(&LastBoss2EffTex)) return;
    const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&uvCache, "bosslast2_warning_uvcinfo", "Warning"));
    if (uv && g_warning->model)
        UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(g_warning->model), (u32)GameFrameCount & 0xFFFu);
    if (!kzPushMatrix()) return;
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZOpt((d->ang[2] - 0x3000) & 0xFFFF, nullptr);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    kzSetDrawMatrices();
    kzDrawObjectCallback(g_warning, kzNodeDrawModel);
    kzPopMatrix();
}
} // namespace

WeakPointRec* WeakPointRecOf(const Task* weak) {
    return Rec(weak);
}

// Picks one of the seven mounts other than current by stepping over it: with current 3, a draw of
// 2 stays 2, 3 becomes 4 and 6 becomes 7. A current outside 0-7, such as the 255 of a new growth,
// allows all eight.
s32 WeakMountPick(s32 current) {
    if (current < 0 || current > 7) return GameRandom() % 8;
    const s32 r = GameRandom() % 7;
    return r >= current ? r + 1 : r;
}

// Starts the growth fully closed: glow -1, height 0, no mount (255), shape disabled and guard 3.
// It can't be seen or hit until WeakPointOpen gives it a mount and WeakPointExec has run the
// opening.
Task* WeakPointCreate(Task* boss, s32 side) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, WeakPointExec, boss);
    if (!t) return nullptr;
    auto* r = static_cast<WeakPointRec*>(MemCallocG(1, sizeof(WeakPointRec), kFile, 250));
    if (!r) {
        TaskRetire(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(r);
    t->dest = NullRoutine;
    r->side = (u8)(side & 1);
    r->mount = 255;
    r->nextSide = r->nextMount = 255;
    r->glow = -1.0f;
    TaskData1* d = t->data1;
    d->scale = {1.0f, 0.0f, 1.0f};
    d->action = L2W_HIDDEN0;
    if (!ColliAttachOne(t,
                        {.form = COLLI_FORM_SPHERE,
                         .state = 3 << 2,
                         .attr = COLLI_ATTR_WORLD | COLLI_ATTR_DISABLED,
                         .a = kWeakRadius},
                        3)) {
        TaskRetire(t);
        return nullptr;
    }
    ColliSetRadius(t, nullptr, 200.0f);
    g_weakModel = static_cast<KZS_OBJECT*>(StageExportNamed("object_bosslast2_weak"));
    t->disp = WeakPointDisplay;
    return t;
}

// An open growth is not moved at once: the new mount is queued and the growth closes first, then
// opens there. From a hidden state it takes the mount directly and starts opening.
void WeakPointOpen(Task* weak, s32 side) {
    WeakPointRec* r = Rec(weak);
    if (!r || !weak->data1) return;
    TaskData1* d = weak->data1;
    Levels(weak, 1, 0);
    d->status &= (u16)~0x4;
    side &= 1;
    // The current mount is ruled out only when the side stays the same; for the other side, -1
    // lets in all eight.
    const s32 mount = WeakMountPick(side == r->side ? r->mount : -1);
    if (d->action == L2W_OPEN) {
        r->nextSide = (u8)side;
        r->nextMount = (u8)mount;
        d->action = L2W_CLOSING;
    } else if (d->action == L2W_CLOSING) {
        r->side = (u8)side;
        r->mount = (u8)mount;
    } else {
        r->side = (u8)side;
        r->mount = (u8)mount;
        d->scale.x = d->scale.z = 1.0f;
        ShapeOn(weak, true);
        CameraSetAdjust(0, CameraGetLevel(0), 0);
        d->action = L2W_OPENING;
        d->index = 0;
    }
    // Guard 3 stands until WeakPointExec lowers it, at the end of a closing under way or else of
    // the opening, unless WeakPointClose or WeakPointReset does so first.
    Levels(weak, 0, 3);
}

void WeakPointClose(Task* weak) {
    WeakPointRec* r = Rec(weak);
    if (!r || !weak->data1) return;
    // With 255 in the queue the closing ends hidden; a mount left there would open the growth
    // again.
    r->nextSide = r->nextMount = 255;
    Levels(weak, 1, 0);
    weak->data1->status &= (u16)~0x4;
    weak->data1->action = L2W_CLOSING;
}

// Clears the hit mark and lowers the guard, but leaves the state, the mount and whether the shape
// is enabled as they are.
void WeakPointReset(Task* weak) {
    if (!Rec(weak) || !weak->data1) return;
    Levels(weak, 1, 0);
    weak->data1->status &= (u16)~0x4;
}

namespace {
// Place comes first so that the sound, the hit test and the enlisting use this frame's position.
// HitTest comes after the switch, so a hit starts its L2W_HIT frames on the next call. Glow and
// height carry the progress: both rise by 0.02 a frame in opening and fall by 0.02 in closing, but
// the glow alone decides when either ends.
void WeakPointExec(Task* t) {
    TaskData1* d = t->data1;
    WeakPointRec* r = Rec(t);
    if (!d || !r || TimeStopMask) return;
    if (r->mount < 8) Place(t, r);
    switch (d->action) {
    case L2W_OPENING:
        Sound(t, r, 70);
        r->glow += 0.02f;
        d->scale.y = d->scale.y + 0.02f > 1.0f ? 1.0f : d->scale.y + 0.02f;
        if (r->glow >= -0.001f) { // (the 50th step, whatever the rounding)
            r->glow = 0.0f;
            d->scale = {1.0f, 1.0f, 1.0f};
            r->wobble[0] = r->wobble[1] = r->wobble[2] = 0;
            Levels(t, 1, 0);
            d->action = L2W_OPEN;
        }
        break;
    case L2W_OPEN: {
        Sound(t, r, 70);
        Shake(d, r, 0.1f, 0.01f);
        r->amplitude = 0.075f + 0.025f * kzSin(r->wobble[1]);
        d->scale.y = 1.0f + r->amplitude * kzSin(r->wobble[0]);
        const TaskData1* p = PlayerData1Tbl[LastBoss2Active()];
        bool near = false;
        if (p) {
            const f32 dx = p->pos.x - r->world.x, dy = p->pos.y - r->world.y, dz = p->pos.z - r->world.z;
            near = std::sqrt(dx * dx + dy * dy + dz * dz) < 300.0f;
        }
        // Sounds only as the active player comes within 300 units of the open growth; r->near
        // holds the last result, so staying close does not start it again.
        if (near && !r->near && LastBoss2Task) {
            SeKeepOwned(17, LastBoss2Task, &LastBoss2Nodes[18], 1, 0, 120);
            SeSetVolume(LastBoss2Task, 17, 70);
            SeSetPan(LastBoss2Task, 17, (s8)(kzSin(Wobble()) * 0x3F));
        }
        r->near = near ? 1 : 0;
        break;
    }
    case L2W_CLOSING:
        Sound(t, r, 60);
        r->glow -= 0.02f;
        d->scale.y = d->scale.y - 0.02f < 0.0f ? 0.0f : d->scale.y - 0.02f;
        // The margin absorbs rounding over the steps of 0.02, and the exact end values are then
        // set.
        if (r->glow <= -0.999f) {
            r->glow = -1.0f;
            d->scale.y = 0.0f;
            if (r->nextMount > 7) {
                ShapeOn(t, false);
                d->action = L2W_HIDDEN;
            } else {
                // The height is 0 here, so the jump to the queued mount is not seen; Place applies
                // it on the next frame. Emptying the queue keeps the growth from moving again
                // after its next closing.
                ShapeOn(t, true);
                r->side = r->nextSide & 1;
                r->mount = r->nextMount;
                r->nextSide = r->nextMount = 255;
                CameraSetAdjust(0, CameraGetLevel(0), 0);
                d->action = L2W_OPENING;
            }
            Levels(t, 1, 0);
            d->status &= (u16)~0x4;
        }
        break;
    case L2W_HIT:
        Sound(t, r, 70);
        if (d->timer > 0) {
            Shake(d, r, 0.15f, 0.1f);
            // Shrinks from 1 at timer 90 to about 0.31 at timer 1.
            d->scale.y = 1.0f - (f32)(90 - d->timer) * 0.00777f;
            d->timer--;
        } else if ((r->glow -= 0.02f) < 0.05f) {
            // Reached once the glow left from the shake, at most 0.15, has sunk below 0.05. The
            // closing then lasts over 40 frames, as it waits for the glow, though the height is
            // gone after about 16.
            d->action = L2W_CLOSING;
        }
        break;
    default:
        break;
    }
    HitTest(t, r);
    ColliEnlist(t);
}

void WeakPointDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const WeakPointRec* r = Rec(t);
    KZS_OBJECT* model = g_weakModel;
    if (!d || !r || !model || r->mount > 7 || d->scale.y <= 0.0f) return;
    // The growth draws only with the boss's model archive ("modeltex_bosslast2").
    if (!TexListSetIfLoaded(&LastBoss2ModelTex)) return;
    const WeakMount& m = WeakMounts[r->side & 1][r->mount];
    ConstMaterialColour = {r->glow, 1.0f, 1.0f, 1.0f};
    // Set and cleared outside the push test, so a failed push doesn't leave these bits on for
    // later drawing.
    DrawCtrlSet(0x820 | 0x800 | 1);
    if (kzPushMatrixFrom(&LastBoss2NodeMatrices[m.node >= 0 && m.node < L2_NODE_MATRICES ? m.node : 0])) {
        kzTranslateOpt(nullptr, m.offset.x, m.offset.y, m.offset.z);
        if (m.ang[2]) kzRotateZOpt(m.ang[2] & 0xFFFF, nullptr);
        if (m.ang[1]) kzRotateYOpt(m.ang[1] & 0xFFFF, nullptr);
        if (m.ang[0]) kzRotateXOpt(m.ang[0] & 0xFFFF, nullptr);
        kzScale(d->scale.x, d->scale.y, d->scale.z);
        kzSetDrawMatrices();
        kzDrawObjectCallback(model, kzNodeDrawModel);
        kzPopMatrix();
    }
    DrawCtrlClear(0x820 | 0x800 | 1);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
}

} // namespace

void BL2WeakPtclExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || !t->work64 || TimeStopMask || GameHoldFlag) return;
    KZS_VECTOR& v = *reinterpret_cast<KZS_VECTOR*>(t->work64);
    d->pos = {d->pos.x + v.x, d->pos.y + v.y, d->pos.z + v.z};
    v = {v.x * 0.4f, v.y * 0.4f, v.z * 0.4f};
    d->scale.x = d->scale.x + d->scale.y > 2.5f ? 2.5f : d->scale.x + d->scale.y;
    if (d->timer > 0) {
        d->timer--;
        return;
    }
    d->scale.z -= 0.02f;
    if (d->scale.z < 0.05f) TaskRetire(t);
}

// The position is also kept as the pointer to follow, so it must stay valid for the emitter's 60
// frames. HitTest passes the growth's own world position, and the burst moves with it.
Task* WeakHitBurst(const KZS_VECTOR* position) {
    return Emit(position, position, 0, 60);
}

Task* BossDefeatBurst(Task* boss) {
    if (!boss) return nullptr;
    KZS_VECTOR at = RandomMount();
    at.y += 1.0f;
    // Nothing to follow, because at is a local that is gone once this returns; Emit copies its
    // value.
    return Emit(&at, nullptr, 1, 30);
}

void BossDefeatSpark(Task* boss) {
    if (!boss) return;
    const KZS_VECTOR at = RandomMount();
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    SparkSpawn(&at, &up, 5.0f);
}

// Before minute 2 there is no sound (-1) and no size; minute 2 adds sound alone, from 0 to 19.
// Minute 3 starts at volume 60, x 2.5 and yz 0.5 and reaches 79, about 3.97 and 0.99 at 59
// seconds; from minute 4 on they stay at 80, 4 and 1. The factor 0.00833 is about 1/120, so a
// minute adds half. Null outputs are skipped.
void WarningLevels(s32 minutes, s32 seconds, f32* xScale, f32* yzScale, s32* volume) {
    f32 x = 0.0f, yz = 0.0f;
    s32 v = -1;
    if (minutes == 2) {
        v = (s32)((f32)seconds * 0.00833f * 40.0f);
    } else if (minutes == 3) {
        yz = (f32)seconds * 0.00833f + 0.5f;
        x = 3.0f * yz + 1.0f;
        v = (s32)(yz * 40.0f + 40.0f);
    } else if (minutes >= 4) {
        yz = 1.0f;
        x = 4.0f;
        v = 80;
    }
    if (xScale) *xScale = x;
    if (yzScale) *yzScale = yz;
    if (volume) *volume = v;
}

Task* WarningCreate(Task* boss) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, WarningExec, boss);
    if (!t) return nullptr;
    t->data1->pos = {-300.0f, -120.0f, 0.0f};
    t->data1->scale = {0.0f, 0.0f, 0.0f};
    g_warning = static_cast<KZS_OBJECT*>(StageExportNamed("object_bosslast2_warning"));
    t->disp = WarningDisplay;
    return t;
}

void WarningExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask) return;
    f32 x, yz;
    s32 v;
    WarningLevels(TimeMinutes, TimeSeconds, &x, &yz, &v);
    d->scale = {x, yz, yz};
    if (v < 0) return;
    // The byte offset gives sound 13 a different owner value in minute 2, minute 3 and later. It
    // is an identity and not a usable Task pointer, and both calls below must get the same one.
    void* owner = reinterpret_cast<char*>(t) + (TimeMinutes == 2 ? 0 : TimeMinutes == 3 ? 1 : 2);
    SeKeepOwned(13, owner, &d->pos, 1, 0, 2);
    SeSetVolume(owner, 13, (s8)v);
}
