// Stage 5's ghost train (see o_pp_gstrain.h).
#include "src/stg05_pumpkin/o_pp_gstrain.h"

#include <cmath>
#include <cstdint>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lnspark.h"
#include "src/OBJECT/o_emerald.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/land_node.h"
#include "src/memmgr.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stage_paths.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/texture.h"

Task* TrainTable[TRAIN_TABLE_SIZE] = {};

namespace {
const char kFile[] = "o_pp_gstrain";
constexpr f32 kDeg = 182.04445f;

// The rails: closed loops of plain points (form 0) with their point counts and lengths (rails 0
// and 2 are one rail). Their points are stage data: the data module's "pathlist_stg05_gstrain"
// holds rails 0, 1, 3 and 4, taken when a train is made (the stage's free puts the empty records
// back). Without them a train on a rail stays where it is.
PathData g_rails[4] = {{0, 40, 380.0f, nullptr, nullptr},
                       {0, 27, 654.4f, nullptr, nullptr},
                       {0, 70, 971.7f, nullptr, nullptr},
                       {0, 80, 1055.7f, nullptr, nullptr}};
DataExportCache g_railData;

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[] = {TEX("zud128_loco001"), TEX("zud128_loco002"), TEX("zud128_loco003"),
                              TEX("zud128_loco004"), TEX("zud128_loco005"), TEX("zud128_loco006"),
                              TEX("zud64_loco002"),  TEX("zud64_loco003"),  TEX("zud64_loco004"),
                              TEX("zud64_loco005")};
#undef TEX
KZS_TEXTURE_LIST g_tex = {g_names, 10};
// The cars' models and the trailing car's land node template come from the data module.
DataExportCache g_front, g_trail, g_spin, g_bobPart, g_trailLand;
void TrainDrawCars(const TrainWork* w);
void DrawPart(DataExportCache* cache, const char* name) {
    if (void* m = StageObjectModel(cache, name, "GSTRAIN")) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(m));
}

const ColliShape kFrontShapes[2] = {
    {0, COLLI_FORM_SEGMENT, 0x77, 0, 0, {0.0f, 30.0f, 0.0f}, 17.0f, 35.0f, 0.0f, 0, {0, 0x4000, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0xea, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 5.0f, 34.0f, 0, {0, 0, 0}}};
const ColliShape kTrailShapes[1] = {
    {0, COLLI_FORM_BOX, 0x77, 0xea, 0, {0.0f, 3.0f, 2.8f}, 8.0f, 5.0f, 12.0f, 0, {0, 0, 0}}};

f32 Rnd() {
    return (f32)GameRandom() / 32768.0f;
}

bool OnRail(const TaskData1* d) {
    return (d->ang[0] & 15) != 0;
}

const PathData* RailOf(const TaskData1* d) {
    const PathData* p = TrainRails[((d->ang[0] & 15) % 5)];
    return p && p->count >= 2 && p->points ? p : nullptr;
}

KZS_VECTOR RailPoint(const PathData* p, s32 i) {
    const s32 n = p->count;
    i = ((i % n) + n) % n;
    return static_cast<const PathPoint0*>(p->points)[i].pos;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The length of a straight track (parameter 3 + 1, times 100).
f32 StraightTrackLength(const TaskData1* d) {
    return (SetParamFloat(d->scale.z) + 1.0f) * 100.0f;
}
bool StraightTrackUsable(f32 c) {
    return c > 0.0f && std::isfinite(c);
}

// A bogie at distance along the train's track from (segment, fraction); the crossed flag.
s32 Follow(const TaskData1* d, s32* seg, f32* frac, f32 distance, KZS_VECTOR* out, s32* heading) {
    s32 crossed;
    if (OnRail(d)) {
        RailFollow(d, seg, frac, distance, out, heading);
        crossed = 0;
    } else {
        crossed = LineFollow(out, frac, seg, SetParamFloat(d->scale.z) + 1.0f, distance, heading);
    }
    TrainToWorld(d, out, heading);
    return crossed;
}

KZS_ANGLE Deg(f32 v) {
    return (KZS_ANGLE)(v * kDeg);
}

// The children follow the cars, every frame (a parked train's too: its hunt piece is hidden).
void TrainChildrenPlace(Task* task, const TaskData1* d, const TrainWork* w) {
    if (Task* first = task->child) {
        Task* c = first;
        do {
            TaskData1* cd = c->data1;
            if (cd) {
                if (cd->byte3 == 0) {
                    cd->pos = w->centre;
                    cd->ang[1] = w->frontHeading;
                } else if (cd->byte3 == 1) {
                    cd->pos = {w->node.pos[0], w->centre.y, w->node.pos[2]};
                    cd->ang[1] = w->node.ang[1];
                } else if (cd->byte3 == 2) {
                    cd->pos = {w->node.pos[0], w->node.pos[1] + 15.0f, w->node.pos[2]};
                    cd->scale.y = 10.0f;
                    cd->action = d->action == TRAIN_PARKED ? 5 : 4;
                    if (cd->index == 3) cd->index = 1;
                }
            }
            c = c->next;
        } while (c && c != first);
    }
}

// The target speed (parameter 1 + 2; its sign the direction), at least 0.01 either way: a target
// of nothing would stand the train for ever, never crossing an end; it runs forward.
f32 TargetSpeed(const TaskData1* d) {
    const f32 t = SetParamFloat(d->scale.x) + 2.0f;
    if (t < 0.0f) return t <= -0.01f ? t : -0.01f;
    return t >= 0.01f ? t : 0.01f;
}
} // namespace

PathData* TrainRails[TRAIN_RAIL_COUNT] = {&g_rails[0], &g_rails[1], &g_rails[0], &g_rails[2], &g_rails[3]};

bool TrainRailsTake() {
    if (g_rails[0].points) return true;
    // A missing export is named once per loaded data module.
    if (!DataExportOnce(&g_railData, "pathlist_stg05_gstrain", "GSTRAIN rails")) return false;
    return StagePathsTake("pathlist_stg05_gstrain", g_rails, 4, 0) == 4;
}

s32 RailHeading(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    const f32 dx = b->x - a->x, dz = b->z - a->z;
    const f32 y = -dx, x = -dz;
    const f32 t = (f32)std::atan2(y, x);
    return kzDoubleToInt((double)t * 10430.38043493439);
}

s32 LineFollow(KZS_VECTOR* out, f32* fraction, s32* segment, f32 lengthFactor, f32 distance, s32* heading) {
    const f32 c = lengthFactor * 100.0f;
    s32 flag = 0;
    // No length to run on (none, or one beyond the float range): the point stays at the middle.
    if (!StraightTrackUsable(c)) {
        *out = {0.0f, 0.0f, 0.0f};
        if (heading) *heading = 0;
        return 0;
    }
    f32 dd = distance + *fraction * c;
    s64 seg = *segment;
    // A track far shorter than the distance (a SET length just above -1) is crossed many times:
    // all but the last lap are counted at once, in double precision (one by one they would take
    // millions of steps, and none at all once a track length is below the distance's float step).
    const double laps = std::floor(std::fabs((double)dd) / (double)c) - 1.0;
    if (laps > 64.0 && ((distance > 0.0f && dd > c) || (!(distance > 0.0f) && dd < 0.0f))) {
        const double sign = dd > 0.0f ? 1.0 : -1.0;
        dd = (f32)((double)dd - sign * laps * (double)c);
        seg += (s64)(sign * laps);
        flag = 1;
    }
    if (distance > 0.0f) {
        while (dd > c) {
            dd -= c;
            seg++;
            flag = 1;
        }
    } else {
        while (dd < 0.0f) {
            dd += c;
            seg--;
            flag = 1;
        }
    }
    *segment = seg > INT32_MAX ? INT32_MAX : seg < INT32_MIN ? INT32_MIN : (s32)seg;
    *fraction = dd / c;
    *out = {0.0f, 0.0f, dd - c / 2.0f + c * (f32)*segment};
    if (heading) *heading = 0;
    return flag;
}

s32 RailFollow(const TaskData1* d, s32* segment, f32* fraction, f32 x, KZS_VECTOR* out, s32* heading) {
    const PathData* p = RailOf(d);
    if (!p) {
        *out = {0.0f, 0.0f, 0.0f};
        if (heading) *heading = 0;
        return 0;
    }
    const s32 n = p->count;
    s32 s = ((*segment % n) + n) % n;
    f32 f = *fraction;
    s32 flag = 0;
    // A distance of more than a lap (a SET speed far beyond the rail) goes round the whole laps at
    // once: step by step they would outlast the walk below and leave the point off the rail.
    if (std::fabs(x) > p->length) {
        double lap = 0.0;
        for (s32 i = 0; i < n; i++)
            lap += Dist(RailPoint(p, i), RailPoint(p, i + 1));
        if (lap > 0.0 && std::fabs((double)x) >= lap) {
            x = (f32)std::fmod((double)x, lap);
            flag = 1;
        }
    }
    f32 m;
    if (x > 0.0f) {
        for (s32 guard = 0; guard < 4 * n + 4; guard++) {
            const f32 L = Dist(RailPoint(p, s), RailPoint(p, s + 1));
            f32 rest = L - L * f;
            if (rest < 0.0f) rest = 0.0f;
            if (!(rest < x)) break;
            x -= rest;
            if (++s >= n) {
                s = 0;
                flag = 1;
            }
            f = 0.0f;
        }
        const f32 L = Dist(RailPoint(p, s), RailPoint(p, s + 1));
        f32 rest = L - L * f;
        if (rest < 0.0f) rest = 0.0f;
        m = L > 0.0f ? 1.0f - (rest - x) / L : 0.0f;
        if (m < 0.0f) m = 0.0f;
        if (m > 1.0f) m = 1.0f;
    } else {
        for (s32 guard = 0; guard < 4 * n + 4; guard++) {
            const f32 L = Dist(RailPoint(p, s), RailPoint(p, s + 1));
            f32 part = L * f;
            if (part > L) part = L;
            if (!(part < -x)) break;
            x += part;
            if (--s < 0) {
                s = n - 1;
                flag = 1;
            }
            f = 1.0f;
        }
        const f32 L = Dist(RailPoint(p, s), RailPoint(p, s + 1));
        f32 part = L * f;
        if (part > L) part = L;
        m = L > 0.0f ? (part + x) / L : 0.0f;
        if (m > 1.0f) m = 1.0f;
        if (m < 0.0f) m = 0.0f;
    }
    const KZS_VECTOR a = RailPoint(p, s), b = RailPoint(p, s + 1), c = RailPoint(p, s + 2);
    *out = {a.x + (b.x - a.x) * m, a.y + (b.y - a.y) * m, a.z + (b.z - a.z) * m};
    if (heading) {
        const s32 h0 = RailHeading(&b, &a), h1 = RailHeading(&c, &b);
        *heading = (s32)(s16)(h0 + (s32)((f32)(s16)(h1 - h0) * m));
    }
    *segment = s;
    *fraction = m;
    return flag;
}

f32 RailProgress(const TaskData1* d, s32 segment, f32 fraction) {
    const PathData* p = RailOf(d);
    if (!p || p->count < 2) return 0.0f;
    f32 v = ((f32)segment + fraction) / (f32)(p->count - 1);
    if (v > 1.0f) v = 1.0f;
    return v * 100.0f;
}

void TrainToWorld(const TaskData1* d, KZS_VECTOR* point, s32* heading) {
    if (d->ang[0] & 0x10) return;
    if (point) {
        KZS_MATRIX m = ComObjIdentity;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(&m, d->ang[1]);
        const KZS_VECTOR local = *point;
        kzCalcPoint(&m, point, &local, 0);
    }
    if (heading) *heading += d->ang[1];
}

TrainWork* TrainWorkOf(const Task* task) {
    return task ? SlotAs<TrainWork*>(task->work64) : nullptr;
}

Task* TrainFindByTag(s32 tag) {
    for (Task* t : TrainTable)
        if (t && t->data1 && (t->data1->ang[2] & 0xFF) == tag) return t;
    return nullptr;
}

Task* TrainNearest(const KZS_VECTOR* point, KZS_VECTOR* centre) {
    Task* best = nullptr;
    f32 bestDist = 0.0f;
    for (Task* t : TrainTable) {
        const TrainWork* w = TrainWorkOf(t);
        if (!w || !t->data1 || t->data1->action == TRAIN_PARKED) continue;
        const f32 dist = kzDistance(point, &w->centre);
        if (!best || dist < bestDist) {
            best = t;
            bestDist = dist;
        }
    }
    if (best && centre) *centre = TrainWorkOf(best)->centre;
    return best;
}

void TrainCouplingPoints(const Task* train, KZS_VECTOR* origin, KZS_VECTOR* coupling) {
    const TrainWork* w = TrainWorkOf(train);
    if (!w) return;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, w->centre.x, w->centre.y, w->centre.z);
    if (w->frontHeading) kzRotateY(&m, w->frontHeading);
    kzTranslate(&m, 0.0f, 4.5f, -41.0f);
    const KZS_VECTOR zero = {0, 0, 0}, trail = {0.0f, 4.598f, -16.5f};
    if (coupling) kzCalcPoint(&m, coupling, &zero, 0);
    if (w->trailHeading != w->frontHeading) kzRotateY(&m, (KZS_ANGLE)(w->trailHeading - w->frontHeading));
    if (origin) kzCalcPoint(&m, origin, &trail, 0);
}

void TrainCreate(Task* task) {
    TaskData1* d = task->data1;
    TrainWork* w = TaskWorkReplace<TrainWork>(task->work64, kFile, 300, 301);
    if (!w) return; // runs again next frame
    TrainRailsTake();
    w->alpha = 1.0f;
    StageObjectStart(task, TrainExec, TrainDisplay, TrainDestroy);
    d->action = TRAIN_RUNNING;
    // A train starts with its back bogie at the back end of its track. One placed to run backward
    // crosses that end on its first move: it takes no reversal lock, so it turns there and stays
    // on its track (with the lock it ran on, a track's length behind where it was laid).
    d->timer = TargetSpeed(d) > 0.0f ? 2 : 0;
    if (d->index) {
        d->action = TRAIN_FADE_IN;
        w->alpha = 0.0f;
    } else if (d->ang[2] & 0xFF) {
        d->action = TRAIN_PARKED;
        w->alpha = 0.0f;
    }
    s32 seg = 0, hf = 0, hb = 0;
    f32 frac = 0.0f;
    KZS_VECTOR front, back;
    Follow(d, &seg, &frac, 50.0f, &front, &hf);
    seg = 0;
    frac = 0.0f;
    Follow(d, &seg, &frac, 0.0f, &back, &hb);
    w->centre = {(front.x + back.x) / 2.0f, (front.y + back.y) / 2.0f, (front.z + back.z) / 2.0f};
    w->frontHeading = hb + (s16)(hf - hb) / 2;
    w->trailHeading = w->frontHeading;
    const auto* tmpl =
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_trailLand, "object_stg05_cl_gstrain_trail", "GSTRAIN"));
    if (tmpl) LandNodeCopy(&w->node, tmpl); // without it the car runs without land
    // Level and unturned whatever the template holds: the exec turns it about y alone.
    LandNodePlace(&w->node, d->pos, 0);
    const f32 r = LandTemplateRadius(&w->node) + 5.0f;
    const u32 cls = r > 20.0f ? 0x8000001u : r > 10.0f ? 0x28000001u : r > 3.0f ? 0x48000001u : 0x68000001u;
    w->registered = w->node.model && Stage05LandAdd(cls, &w->node, task) ? 1 : 0;
    if (!OnRail(d) && !StraightTrackUsable(StraightTrackLength(d)))
        GameLogWarn("GSTRAIN: straight track of length %g cannot be run; the train stands at its place",
                    (double)StraightTrackLength(d));
    d->ang[2] &= 0x1f;
    d->status &= (u16)~0x100u;
    for (Task*& slot : TrainTable)
        if (!slot) {
            slot = task;
            break;
        }
    for (u8 k = 0; k < 2; k++) {
        if (Task* c = TaskSpawnChild(TASK_DATA1, TrainChildCreate, task)) {
            c->data1->pos = w->centre;
            c->data1->ang[0] = c->data1->ang[2] = 0;
            c->data1->byte3 = k;
        }
    }
    const s32 piece = SetParamInt(d->scale.y) & 0xFF;
    if (piece) {
        if (Task* e = EmeraldSpawnChild(task, &w->centre, piece - 1))
            if (e->data1) e->data1->byte3 = 2;
    }
}

void TrainChildCreate(Task* task) {
    if (task->data1->byte3 == 0)
        ColliAttach(task, kFrontShapes, 2, 4);
    else
        ColliAttach(task, kTrailShapes, 1, 4);
    task->exec = TrainChildExec;
    TrainChildExec(task);
}

void TrainChildExec(Task* task) {
    if (task->parent && task->parent->data1 && task->parent->data1->action == TRAIN_PARKED) return;
    ColliEnlist(task);
}

void TrainExec(Task* task) {
    TaskData1* d = task->data1;
    TrainWork* w = TrainWorkOf(task);
    if (!w) return;
    switch (d->action) {
    case TRAIN_PARKED:
        d->status &= (u16)~0x100u;
        TrainChildrenPlace(task, d, w);
        return;
    case TRAIN_FADE_OUT:
        SeKeepOwned(0, d, &w->centre, 1, 10, 10);
        if (w->alpha > 0.0f) w->alpha -= 1.0f / 72.0f;
        // An alpha that steps onto 0 exactly (a recall early in a fade-in) parks as well.
        if (w->alpha <= 0.0f) {
            w->alpha = 0.0f;
            d->action = TRAIN_PARKED;
        }
        break;
    case TRAIN_FADE_IN:
        SeKeepOwned(0, d, &w->centre, 1, 10, 10);
        if (w->alpha >= 1.0f) {
            d->action = TRAIN_RUNNING;
        } else {
            w->alpha += 1.0f / 180.0f;
            if (w->alpha > 1.0f) w->alpha = 1.0f;
        }
        break;
    default:
        SeKeepOwned(0, task, &w->centre, 1, 10, 10);
        SeKeepOwned(1, d, &w->centre, 1, 10, 10);
        break;
    }
    const bool near = PlayerInSphere(&w->centre, 400.0f) != 0;
    // Trailing heading from the track point 60 behind the back bogie to last frame's coupling.
    const s32 oldTrail = w->trailHeading;
    {
        s32 seg = w->refSegment, h = 0;
        f32 frac = w->refFraction;
        KZS_VECTOR p;
        Follow(d, &seg, &frac, -60.0f, &p, &h);
        KZS_VECTOR c;
        TrainCouplingPoints(task, nullptr, &c);
        w->trailHeading = RailHeading(&c, &p);
    }
    KZS_VECTOR couplingBefore;
    TrainCouplingPoints(task, nullptr, &couplingBefore);
    const f32 progress0 = RailProgress(d, w->refSegment, w->refFraction);
    // Move.
    const f32 step = d->action == TRAIN_RUNNING ? w->speed : 0.0f;
    s32 fs = w->refSegment, bs = w->refSegment, fh = 0, bh = 0;
    f32 ff = w->refFraction, bf = w->refFraction;
    KZS_VECTOR front, back;
    const s32 frontCrossed = Follow(d, &fs, &ff, step + 50.0f, &front, &fh);
    const s32 backCrossed = Follow(d, &bs, &bf, step, &back, &bh);
    // Reversal at the ends of a straight track.
    if (d->timer != 0 && !frontCrossed && !backCrossed) d->timer--;
    const f32 target = TargetSpeed(d);
    if (((target > 0.0f && frontCrossed) || (!(target > 0.0f) && backCrossed)) && d->timer == 0) {
        w->speed = 0.0f;
        d->timer = 2;
        d->scale.x = -target - 2.0f;
        if (d->index == 2) d->action = TRAIN_FADE_OUT;
    }
    w->centre = {(front.x + back.x) / 2.0f, (front.y + back.y) / 2.0f, (front.z + back.z) / 2.0f};
    w->frontHeading = (s32)(s16)(bh + (s16)(fh - bh) / 2);
    w->refSegment = bs;
    w->refFraction = bf;
    const f32 progress1 = RailProgress(d, bs, bf);
    // Sway.
    const s32 f = GameFrameCount;
    const s32 oldPitch = w->trailPitch;
    w->trailPitch = Deg(kzSin(FrameAngle(f, 4864)) * 0.6f);
    w->trailRoll = w->lean + Deg(kzCos(FrameAngle(f, 12048)) * 0.6f + kzSin(FrameAngle(f, 7680)) * 0.7f +
                                 kzSin(FrameAngle(f, 2048)) * 0.8f);
    w->frontPitch = Deg(kzSin(FrameAngle(f, 2816)) * 0.5f);
    w->frontRoll = w->lean + Deg(kzCos(FrameAngle(f, 13328)) * 0.2f + kzSin(FrameAngle(f, 3840)) * 0.25f +
                                 kzSin(FrameAngle(f, 1024)) * 0.5f);
    w->bob = kzSin(FrameAngle(f, 4368)) * 2.5f;
    if (task->work56 && w->node.model) {
        // Whistle mark.
        if (OnRail(d) && d->byte3 == 0) {
            const f32 mark = SetParamFloat(d->scale.z);
            bool hit;
            if (w->speed > 0.0f)
                hit = progress0 <= progress1 ? (progress0 <= mark && mark < progress1) : (mark < progress1);
            else
                hit = progress1 <= progress0 ? (progress1 < mark && mark <= progress0) : (mark > progress1);
            if (hit) d->byte3 = 50;
        }
        // The trailing car and its land node.
        KZS_VECTOR origin, coupling;
        TrainCouplingPoints(task, &origin, &coupling);
        w->node.pos[0] = origin.x;
        w->node.pos[1] = origin.y;
        w->node.pos[2] = origin.z;
        w->node.ang[1] = w->trailHeading;
        const s32 q = (s32)(s16)(w->trailHeading - oldTrail);
        // The speed is the SET's: the lean is bounded before it becomes a whole number, as the
        // product may lie far beyond an s32.
        const f32 leanWanted =
            0.97f * (f32)w->lean - 0.5f * w->speed * (f32)q * std::fabs(kzCos((KZS_ANGLE)(2 * w->lean)));
        w->lean = leanWanted >= 3640.0f ? 3640 : !(leanWanted > -3640.0f) ? -3640 : (s32)leanWanted;
        const KZS_VECTOR moved = {coupling.x - couplingBefore.x, coupling.y - couplingBefore.y,
                                  coupling.z - couplingBefore.z};
        if (near && d->action == TRAIN_RUNNING) {
            if (d->byte3) SeKeepOwned(2, &d->pos, &w->centre, 1, 5, 10);
            if (Rnd() < 0.3f || d->byte3) {
                KZS_MATRIX m = ComObjIdentity;
                kzTranslate(&m, w->centre.x, w->centre.y, w->centre.z);
                kzRotateY(&m, w->frontHeading);
                kzRotateX(&m, w->frontPitch);
                kzRotateZ(&m, w->frontRoll);
                kzTranslate(&m, 0.0f, w->bob + 3.0f, 0.0f);
                const KZS_VECTOR sp = {-2.0f, 45.0f, 17.0f}, up = {0.0f, 1.0f, 0.0f};
                KZS_VECTOR at, v;
                kzCalcPoint(&m, &at, &sp, 0);
                kzCalcVector(&up, &v, &m);
                if (d->byte3) {
                    d->byte3--;
                    v = {v.x * 4.0f, v.y * 4.0f, v.z * 4.0f};
                }
                v = {v.x + 0.7f * moved.x, v.y + 0.7f * moved.y, v.z + 0.7f * moved.z};
                if (Particle* p = SnowSpawn(&at, &v, 2.0f + 3.0f * Rnd())) p->colour = 0xffc090ffu;
            }
            if (!TwoPlayerMode) {
                KZS_MATRIX m = ComObjIdentity;
                kzTranslate(&m, w->centre.x, w->centre.y, w->centre.z);
                kzRotateY(&m, w->frontHeading);
                kzRotateX(&m, w->frontPitch);
                kzRotateZ(&m, w->frontRoll);
                static const KZS_VECTOR kWheels[4] = {{8, 1, 35}, {-8, 1, 35}, {8, 1, -35}, {-8, 1, -35}};
                for (const KZS_VECTOR& wp : kWheels) {
                    const KZS_VECTOR local = {0.5f * (wp.x > 0 ? 1.0f : -1.0f), 1.0f, w->speed - 1.0f};
                    KZS_VECTOR v, at;
                    kzCalcVector(&local, &v, &m);
                    kzCalcPoint(&m, &at, &wp, 0);
                    if (Rnd() < 0.3f) LnSparkAdd(&v, &at, 0.08f, w->centre.y - 5.0f);
                }
            }
        }
        // Carry player 1 (player 2 is not carried).
        if (PlayerData1Tbl[0]) {
            const KZS_VECTOR& pp = PlayerData1Tbl[0]->pos;
            const KZS_VECTOR v = {pp.x - coupling.x, pp.y - coupling.y, pp.z - coupling.z};
            KZS_MATRIX r = ComObjIdentity;
            if (q) kzRotateY(&r, q);
            if (w->trailPitch != oldPitch) kzRotateX(&r, (KZS_ANGLE)(w->trailPitch - oldPitch));
            KZS_VECTOR rv;
            kzCalcVector(&v, &rv, &r);
            PlayerCarryRecord* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56);
            carry[0].angleDelta[0] = 0;
            carry[0].angleDelta[1] = -q;
            carry[0].angleDelta[2] = 0;
            carry[0].move = {rv.x - v.x + moved.x, rv.y - v.y + moved.y, rv.z - v.z + moved.z};
        }
        const KZS_VECTOR np = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
        ComObjNearBit(d, &np, LandTemplateRadius(&w->node) + 32.0f);
        // Speed toward the target.
        const f32 t = TargetSpeed(d);
        if (t > 0.0f)
            w->speed = w->speed < t ? w->speed + 0.1f : t;
        else
            w->speed = w->speed > t ? w->speed - 0.1f : t;
        // Never beyond the target (0.1 steps in floats may overshoot it by a hair).
        if ((t > 0.0f && w->speed > t) || (t <= 0.0f && w->speed < t)) w->speed = t;
    }
    TrainChildrenPlace(task, d, w);
}

void TrainDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const TrainWork* w = TrainWorkOf(task);
    if (!w || !(w->alpha > 0.0f)) return;
    // From 100 behind the eye to 2000 (800 with two screens) in front of it.
    if (!ViewDepthInRange(&w->centre, 100.0f, TwoPlayerMode ? 800.0f : 2000.0f)) return;
    (void)d;
    // The train draws with its archive's list, and not without it.
    if (!TexListHoldsTexture(&g_tex)) return;
    // A fading train draws in its alpha, its colour washed toward red as it goes.
    const bool fading = w->alpha < 1.0f;
    const u32 savedFlags = DrawCtrlFlags, savedAnd = StripFlagAndMask, savedOr = StripFlagOrMask;
    if (fading) {
        DrawCtrlFlags = (savedFlags & ~0x220u) | 0x810u;
        StripFlagAndMask = 0xff;
        StripFlagOrMask = 0x800;
        const f32 gb = 0.3f + 0.7f * w->alpha;
        ConstMaterialColour = {w->alpha, 1.0f, gb, gb};
    }
    kzSetTextureList(&g_tex);
    if (kzPushMatrix()) {
        TrainDrawCars(w);
        kzPopMatrix();
    }
    if (fading) {
        DrawCtrlFlags = savedFlags;
        StripFlagAndMask = savedAnd;
        StripFlagOrMask = savedOr;
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

namespace {
void TrainDrawCars(const TrainWork* w) {
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, w->centre.x, w->centre.y, w->centre.z);
    kzRotateY(m, w->frontHeading);
    DrawCtrlFlags |= 0x2400u;
    if (kzPushMatrix()) {
        KZS_MATRIX* t = kzMatrixStack.current;
        kzTranslate(t, 0.0f, 4.5f, -41.0f);
        kzRotateY(t, (KZS_ANGLE)(w->trailHeading - w->frontHeading));
        kzRotateX(t, w->trailPitch);
        kzRotateZ(t, w->trailRoll);
        DrawPart(&g_trail, "object_stg05_gstrain_trail");
        kzPopMatrix();
    }
    DrawCtrlFlags &= ~0x2400u;
    kzRotateX(m, w->frontPitch);
    kzRotateZ(m, w->frontRoll);
    DrawPart(&g_front, "object_stg05_gstrain_front");
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, 20.0f, -2.25f);
        kzRotateZ(kzMatrixStack.current, FrameAngle(GameFrameCount, 512));
        DrawPart(&g_spin, "object_stg05_gstrain_spin");
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, 37.0f + w->bob, 17.0f);
        DrawPart(&g_bobPart, "object_stg05_gstrain_bob");
        kzPopMatrix();
    }
}
} // namespace

void TrainDestroy(Task* task) {
    TaskReleaseChildren(task);
    TrainWork* w = TrainWorkOf(task);
    if (w && w->registered) DynColliRemove(task, &w->node);
    for (Task*& slot : TrainTable)
        if (slot == task) slot = nullptr;
    if (w) MemFreeG(w, kFile, 700);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* GhostTrainTextureLists[] = {&g_tex, nullptr};
