// The first final boss's body (see last1.h): its records, creation and end, the frame step, phase
// changes, the attack pattern table, the walk's side choice, the contact reaction with the player,
// the collision anchors and the arena geometry helpers. The phases one by one: boss_l1_phase.cpp.
#include <cmath>
#include <cstring>

#include "src/BossCommon/boss.h"
#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzmotion.h"
#include "src/BossCommon/boss_title.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_math.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

Task* LastBoss1Task = nullptr;
s32 LastBoss1StunRequest = 0;
KZS_VECTOR LastBoss1Points[LAST1_POINTS] = {};
const KZS_VECTOR LastBoss1Centre = {0.0f, -3.0f, 0.0f};

// A negative code ends a row; the row index is (integer health) - 1.
const s8 LastBoss1PatternRows[6][4] = {
    {7, 5, -1, -1}, {1, 5, 6, -1}, {1, 5, 6, -1}, {1, 4, 2, -1}, {1, 3, 2, -1}, {0, 2, -1, -1},
};

namespace {
constexpr f32 kTwoPi = 6.2831853f;
// Attack 1, guard 0; the head also damages the players' bodies (kinds 5 and 7), the rest of the
// body only pushes.
constexpr u8 kBodyState = 0x01;
constexpr u8 kBiteState = 0xA1;

LastBoss1ShapeAnchor Row(s32 anchor, f32 y, f32 radius) {
    return {anchor, {0.0f, y, 0.0f}, radius, {0.0f, 0.0f, 0.0f}};
}

// Each body shape's anchor point (-1: none), height above it and reach: the five shapes of the
// body itself, the legs and neck at 15, the head's ring at 20, and the two wide guard shapes.
struct AnchorRow {
    s8 anchor;
    f32 y, radius;
};
constexpr AnchorRow kAnchorRows[LAST1_SHAPES] = {
    {-1, 0.0f, 55.0f},  {-1, 0.0f, 40.0f},  {-1, 0.0f, 40.0f},  {-1, 0.0f, 30.0f},  {-1, 0.0f, 30.0f},
    {3, -50.0f, 15.0f}, {3, -8.0f, 15.0f},  {4, -50.0f, 15.0f}, {4, -8.0f, 15.0f},  {6, 7.0f, 15.0f},
    {7, 7.0f, 15.0f},   {8, 7.0f, 15.0f},   {9, 5.0f, 15.0f},   {10, 5.0f, 15.0f},  {11, 5.0f, 15.0f},
    {12, 10.0f, 15.0f}, {13, 0.0f, 15.0f},  {14, 7.0f, 15.0f},  {15, 7.0f, 15.0f},  {16, 7.0f, 15.0f},
    {17, 7.0f, 15.0f},  {18, 13.0f, 15.0f}, {19, 13.0f, 15.0f}, {1, 13.0f, 15.0f},  {21, 8.0f, 15.0f},
    {22, 8.0f, 15.0f},  {23, 13.0f, 15.0f}, {24, 0.0f, 15.0f},  {25, 0.0f, 15.0f},  {26, 5.0f, 15.0f},
    {27, 0.0f, 15.0f},  {28, 0.0f, 15.0f},  {29, 0.0f, 15.0f},  {30, 0.0f, 15.0f},  {31, 0.0f, 15.0f},
    {9, 5.0f, 20.0f},   {10, 5.0f, 20.0f},  {11, 5.0f, 20.0f},  {12, 10.0f, 20.0f}, {13, 0.0f, 20.0f},
    {14, 7.0f, 20.0f},  {15, 7.0f, 20.0f},  {16, 7.0f, 20.0f},  {17, 7.0f, 20.0f},  {6, 7.0f, 20.0f},
    {7, 7.0f, 20.0f},   {24, 0.0f, 20.0f},  {25, 0.0f, 20.0f},  {18, 0.0f, 20.0f},  {19, 0.0f, 20.0f},
    {1, 0.0f, 20.0f},   {21, 0.0f, 20.0f},  {22, 0.0f, 20.0f},  {23, 0.0f, 20.0f},  {27, 0.0f, 20.0f},
    {28, 0.0f, 20.0f},  {-1, 0.0f, 70.0f},  {-1, 0.0f, 70.0f},
};

struct AnchorTable {
    LastBoss1ShapeAnchor rows[LAST1_SHAPES];
    AnchorTable() {
        for (s32 i = 0; i < LAST1_SHAPES; i++)
            rows[i] = Row(kAnchorRows[i].anchor, kAnchorRows[i].y, kAnchorRows[i].radius);
    }
};
const AnchorTable kAnchors;

// The shapes without an anchor sit in the body's own space: the body mass, two flanks, two boxes
// on top (off during the last rain) and two large spheres of the legs under the water.
const KZS_VECTOR kBodyCentres[7] = {{0.0f, 35.0f, 0.0f},   {0.0f, 30.0f, 40.0f},  {0.0f, 30.0f, -40.0f},
                                    {0.0f, 95.0f, 40.0f},  {0.0f, 95.0f, -40.0f}, {60.0f, -40.0f, 0.0f},
                                    {-60.0f, -40.0f, 0.0f}};

// The boss's own motion table (its 26 entries' play modes, frame ranges, speeds and blends), used
// when the data module has no "BossLast1MotionTable": the entries carry no motion, so the fight
// keeps its timing and the body is drawn unposed.
constexpr MotionEntry E(u16 mode, s32 next, f32 start, f32 end, f32 speed, s32 blend) {
    return {nullptr, mode, 0, next, blend, start, end, speed};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP1, STOP = MOTION_PLAY_STOP, NEXT = MOTION_PLAY_CARRYNEXT;
MotionEntry g_plainTable[LAST1_MOTION_COUNT] = {
    E(STOP, -1, 0, 269, 0.55f, 15),    E(LOOP, -1, 0, 31, 0.34f, 60),     E(LOOP, -1, 0, 31, 0.34f, 60),
    E(LOOP, -1, 0, 63, 1.0f, 60),      E(LOOP, -1, 63, 0, -1.0f, 60),     E(LOOP, -1, 0, 63, 1.0f, 60),
    E(LOOP, -1, 63, 0, -1.0f, 60),     E(STOP, -1, 0, 31, 0.08f, 60),     E(STOP, -1, 0, 31, 0.08f, 60),
    E(LOOP, -1, 0, 63, 0.6f, 60),      E(LOOP, -1, 0, 63, 0.6f, 60),      E(STOP, -1, 0, 31, 0.8f, 60),
    E(STOP, -1, 0, 31, 0.8f, 60),      E(NEXT, 14, 0, 70, 0.42f, 60),     E(STOP, -1, 70, 89, 0.42f, 60),
    E(LOOP, -1, 0, 31, 0.3f, 10),      E(STOP, -1, 0, 63, 0.26f, 60),     E(STOP, -1, 0, 64, 0.4f, 60),
    E(STOP, -1, 0, 64, 0.4f, 60),      E(STOP, -1, 0, 159, 0.35f, 20),    E(STOP, -1, 0, 9, 0.4f, 60),
    E(STOP, -1, 9, 17, 0.4f, 60),      E(STOP, -1, 17, 31.99f, 0.4f, 60), E(STOP, -1, 0, 9, 0.4f, 60),
    E(STOP, -1, 9, 17, 0.4f, 60),      E(STOP, -1, 17, 31.99f, 0.4f, 60),
};
MotionEntry* g_motions = g_plainTable;

s32 AngleOf(const KZS_VECTOR* p) {
    return kzFloatToInt(std::atan2(p->x - LastBoss1Centre.x, p->z - LastBoss1Centre.z) * 65536.0f / kTwoPi);
}

const TaskData1* Player1() {
    return PlayerData1Tbl[0];
}
s32 PlayerMotionNow() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    return pw ? pw->motion.cur : -1;
}

void Shapes(Task* t) {
    ColliShape shapes[LAST1_SHAPES] = {};
    for (s32 i = 0; i < LAST1_SHAPES; i++) {
        ColliShape& s = shapes[i];
        s.form = COLLI_FORM_SPHERE;
        s.state = i >= 9 && i <= 11 ? kBiteState : kBodyState;
        s.a = kAnchors.rows[i].radius;
        if (kAnchors.rows[i].anchor >= 0) {
            s.attr = COLLI_ATTR_WORLD;
        } else {
            const s32 k = i < 5 ? i : i - 51; // 56, 57 -> 5, 6
            s.centre = kBodyCentres[k];
        }
        if (i == 3 || i == 4) {
            s.form = COLLI_FORM_BOX;
            s.a = 30.0f;
            s.b = 8.0f;
            s.c = 30.0f;
        }
        if (i >= 35 && i <= 55) s.pushMask = 0xF0; // the surface spheres ignore the players' bodies
    }
    ColliAttach(t, shapes, LAST1_SHAPES, 3);
    if (t->data1->colli) {
        t->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
        ColliSetRadius(t, nullptr, 400.0f);
    }
}

void ShapeCentres(Task* t) {
    ColliInfo* ci = t->data1->colli;
    for (s32 n = 0; n < LAST1_SHAPES; n++) {
        LastBoss1ShapeAnchor& r = LastBoss1ShapeAnchors[n];
        if (r.anchor < 0 || r.anchor >= LAST1_POINTS) continue;
        const KZS_VECTOR& p = LastBoss1Points[r.anchor];
        r.result = {p.x + r.offset.x, p.y + r.offset.y, p.z + r.offset.z};
        if (ci && n < ci->shapeCount) ci->shapes[n].centre = r.result;
    }
}

KZS_VECTOR Unit(const KZS_VECTOR& v) {
    KZS_VECTOR u;
    kzNormalizeVector(&u, &v);
    return u;
}

// The push direction of a contact (see LastBoss1Contact).
KZS_VECTOR PushDir(s32 shape, const KZS_VECTOR& p, const KZS_VECTOR& d) {
    if (p.y > 60.0f) return {p.x - LastBoss1Centre.x, 1.0f, p.z - LastBoss1Centre.z};
    if (PlayerMotionNow() == 202) {
        KZS_VECTOR v = Unit({d.x, 0.0f, d.z});
        v.y = 2.0f;
        return v;
    }
    if ((shape >= 21 && shape <= 26) || (shape == 10 && p.y < 60.0f)) {
        const LastBoss1Work* w = LastBoss1WorkOf(LastBoss1Task);
        const s32 head = w ? w->headAngle : 0;
        const TaskData1* pl = Player1();
        const s32 h = head + (pl && LastBoss1AngleDiff(&LastBoss1Points[5], &pl->pos) < 0 ? 0xC000 : 0x4000);
        return {kzSin(h), 0.5f, kzCos(h)};
    }
    return Unit(d);
}

void PushPlayer(const KZS_VECTOR& v, f32 strength) {
    KZS_VECTOR w = {v.x, 0.0f, v.z};
    VecScaleTo(&w, &w, strength);
    PlayerSetVelocity(0, w.x, v.y, w.z);
}
} // namespace

LastBoss1ShapeAnchor LastBoss1ShapeAnchors[LAST1_SHAPES];

LastBoss1State* LastBoss1StateOf(const Task* task) {
    const BossWork* b = task ? BossWorkOf(task) : nullptr;
    return b ? static_cast<LastBoss1State*>(b->extra) : nullptr;
}

LastBoss1Work* LastBoss1WorkOf(const Task* task) {
    return task ? reinterpret_cast<LastBoss1Work*>(task->work64) : nullptr;
}

// ---- Geometry ----
f32 LastBoss1CentreDist(const KZS_VECTOR* point, KZS_VECTOR* out) {
    if (!point) return 0.0f;
    const f32 dx = point->x - LastBoss1Centre.x, dy = point->y - LastBoss1Centre.y, dz = point->z - LastBoss1Centre.z;
    if (out) *out = {dx, dy, dz};
    return std::sqrt(dx * dx + dz * dz);
}

void LastBoss1CentrePoint(const KZS_VECTOR* direction, KZS_VECTOR* out, f32 distance) {
    if (!direction || !out) return;
    const KZS_VECTOR u = Unit(*direction);
    *out = {LastBoss1Centre.x + u.x * distance, LastBoss1Centre.y + u.y * distance, LastBoss1Centre.z + u.z * distance};
}

s32 LastBoss1Heading(const KZS_VECTOR* point) {
    if (!point) return 0;
    s32 h = (0x4000 + AngleOf(point)) & 0xFFFF;
    if (LastBoss1Task && LastBoss1Task->data1 && (LastBoss1Task->data1->status & L1_ST_RIGHT)) h = (h + 0x8000) & 0xFFFF;
    return h;
}

s32 LastBoss1AngleDiff(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    if (!a || !b) return 0;
    return (s16)(AngleOf(b) - AngleOf(a));
}

s32 LastBoss1AngleGap(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    const s32 d = LastBoss1AngleDiff(a, b);
    return d < 0 ? -d : d;
}

void LastBoss1RotateAboutCentre(const KZS_VECTOR* point, s32 angle, KZS_VECTOR* out) {
    if (!point || !out) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, angle);
    const KZS_VECTOR off = {point->x - LastBoss1Centre.x, point->y - LastBoss1Centre.y, point->z - LastBoss1Centre.z};
    KZS_VECTOR r;
    kzCalcVector(&off, &r, &m);
    *out = {LastBoss1Centre.x + r.x, LastBoss1Centre.y + r.y, LastBoss1Centre.z + r.z};
}

void LastBoss1ApplyMatrix(const TaskData1* d) {
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZOpt(d->ang[2], nullptr);
    kzRotateXOpt(d->ang[0], nullptr);
    kzRotateYOpt(d->ang[1], nullptr);
    kzRotateYOpt(0x4000, nullptr);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
}

s32 LastBoss1HeadAngle() {
    const LastBoss1Work* w = LastBoss1WorkOf(LastBoss1Task);
    return w ? w->headAngle : 0;
}

// ---- Pattern ----
s32 LastBoss1CodePhase(s32 code) {
    switch (code) {
    case 0:
    case 1: return L1_WALK_NEW;
    case 3:
    case 4:
    case 5: return L1_ENERGY;
    case 2: return L1_INHALE;
    case 6:
    case 7: return L1_BUBBLE;
    default: return 255;
    }
}

s32 LastBoss1PatternRow(f32 health) {
    const s32 h = kzFloatToInt(health) - 1;
    return h < 0 ? 0 : h > 5 ? 5 : h;
}

s32 LastBoss1CodeSet(s32 code) {
    LastBoss1State* s = LastBoss1StateOf(LastBoss1Task);
    if (!s) return 255;
    s->code = (u8)code;
    s->patternIndex = 255;
    return LastBoss1CodePhase(code);
}

s32 LastBoss1PatternFirst(Task* task) {
    LastBoss1State* s = LastBoss1StateOf(task);
    BossWork* b = BossWorkOf(task);
    if (!s || !b) return 255;
    const s8* row = LastBoss1PatternRows[LastBoss1PatternRow(b->health)];
    s->patternIndex = 0;
    s->code = (u8)row[0];
    return LastBoss1CodePhase(row[0]);
}

s32 LastBoss1PatternNext(Task* task) {
    LastBoss1State* s = LastBoss1StateOf(task);
    BossWork* b = BossWorkOf(task);
    if (!s || !b) return 255;
    const s8* row = LastBoss1PatternRows[LastBoss1PatternRow(b->health)];
    s32 i = s->patternIndex + 1;
    if (i >= 4 || row[i] < 0) i = 0;
    s->patternIndex = (u8)i;
    s->code = (u8)row[i];
    return LastBoss1CodePhase(row[i]);
}

s32 LastBoss1MoveSpeedSet(Task* task) {
    LastBoss1State* s = LastBoss1StateOf(task);
    LastBoss1Work* w = LastBoss1WorkOf(task);
    if (!s || !w) return L1_WALK;
    s->stepScale = s->code == 1 ? 1.3f : 1.0f;
    w->turnStep = 2 * kzFloatToInt(s->stepScale * 1820.0f / (f32)(63 + 1));
    return L1_WALK;
}

void LastBoss1SetPhase(Task* task, s32 phase) {
    TaskData1* d = task ? task->data1 : nullptr;
    LastBoss1State* s = LastBoss1StateOf(task);
    BossWork* b = BossWorkOf(task);
    if (!d || !s || !b) return;
    const u8 left = d->action;
    // Left from a bump pause for anything but its return, the boss leaves the paused phase too:
    // a strike in the pause of the last rain still ends the rain, takes the perch and frees the
    // top of the body.
    const u8 from = left == L1_BUMP && phase != s->returnPhase ? s->returnPhase : left;
    d->status &= (u16)~L1_ST_HOLD;
    s->flags |= L1_FL_CHANGED;
    if (phase == L1_BUMP) {
        s->returnPhase = left;
        d->action = L1_BUMP;
        s->stunTimer = 120;
        if (left == L1_WALK || left == L1_BITE) s->returnPhase = L1_WALK_RESUME;
        if (left == L1_ENERGY)
            MotionCtrlBlendToFrames(b->motion, (d->status & L1_ST_RIGHT) ? MTN_STAND_R : MTN_STAND_L, 30);
        return;
    }
    bool skip = false;
    if (phase == L1_HURT) {
        if (from == L1_BUBBLE) {
            if (s->attackTask && s->attackTask->data1) {
                s->attackTask->data1->action = 5;
                s->attackTask->data1->index = 0;
            }
            s->attackTask = nullptr;
        } else {
            skip = true;
        }
    } else {
        LastBoss1StunRequest = 0;
    }
    if (!skip) {
        if (from == L1_BUBBLE) {
            if (s->perch) TaskRetire(s->perch);
            s->perch = nullptr; // retired: the next change must not retire it again
            if (ColliInfo* ci = d->colli)
                for (s32 i = 3; i <= 4; i++)
                    ci->shapes[i].attr &= ~COLLI_ATTR_DISABLED;
        }
        if (phase == L1_WALK_NEW) {
            phase = LastBoss1MoveSpeedSet(task);
            d->timer = 900;
        } else if (phase == L1_WALK_RESUME) {
            phase = LastBoss1MoveSpeedSet(task);
        }
    }
    s->returnPhase = left;
    d->action = (u8)phase;
    d->index = 0;
}

// ---- Side choice and walking ----
s32 LastBoss1ChooseSide(Task* task, u8* out, s32 first) {
    LastBoss1State* s = LastBoss1StateOf(task);
    const TaskData1* p = Player1();
    if (!s || !p || !out) return 0;
    const KZS_VECTOR* pp = &p->pos;
    const s32 a = LastBoss1AngleDiff(&LastBoss1Points[5], pp);
    const s32 limit = first ? 0x5000 : 0x4000;
    u8 c;
    if (a >= -limit && a < 0)
        c = 2;
    else if (a >= 0 && a <= limit)
        c = 0;
    else
        c = LastBoss1AngleDiff(&LastBoss1Points[1], pp) >= 0 ? 3 : 1;
    auto front = [](u8 x) { return x == 0 || x == 2; };
    if (first) {
        *out = c;
        return 2;
    }
    const u8 side = s->side;
    if (c == side) {
        if (front(side)) {
            *out = c;
            return 0;
        }
        if (LastBoss1AngleGap(&LastBoss1Points[1], pp) > 0x3800) {
            *out = side == 3 ? 2 : 0;
            return 1;
        }
        *out = c;
        return 0;
    }
    if (front(side) && front(c)) {
        *out = c;
        return LastBoss1AngleGap(&LastBoss1Points[5], pp) <= 0x1800 ? 0 : 2;
    }
    if (front(side)) {
        if (LastBoss1AngleGap(&LastBoss1Points[0], pp) < 0x3800) {
            *out = side;
            return 0;
        }
        *out = c;
        return 1;
    }
    if (!front(c)) {
        *out = c;
        return LastBoss1AngleGap(&LastBoss1Points[1], pp) <= 0x1800 ? 0 : 2;
    }
    *out = c;
    return 1;
}

// ---- Tracking ----
void LastBoss1Track(Task* task) {
    TaskData1* d = task->data1;
    LastBoss1State* s = LastBoss1StateOf(task);
    LastBoss1Work* w = LastBoss1WorkOf(task);
    BossWork* b = BossWorkOf(task);
    if (!d || !s || !w || !b) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(&m, d->ang[2]);
    kzRotateX(&m, d->ang[0]);
    kzRotateY(&m, d->ang[1]);
    kzRotateY(&m, 0x4000);
    kzScaleOpt(&m, d->scale.x, d->scale.y, d->scale.z);
    const KZS_VECTOR front = {-300.0f, 0.0f, 0.0f};
    kzCalcPoint(&m, &LastBoss1Points[5], &front, 0);
    w->headAngle = AngleOf(&LastBoss1Points[5]);
    Task* weak = s->weakPoint;
    if (weak && weak->data1 && (weak->data1->status & L1_ST_HIT) && d->action != L1_HURT && d->action != L1_DEFEAT) {
        d->status |= L1_ST_HIT;
        LastBoss1SetPhase(task, b->health > 1.0f ? L1_HURT : L1_DEFEAT);
    }
    const TaskData1* p = Player1();
    if (p) {
        if (LastBoss1AngleDiff(&LastBoss1Points[5], &p->pos) < 0)
            s->flags |= L1_FL_NEGSIDE;
        else
            s->flags &= (u8)~L1_FL_NEGSIDE;
    }
    if (s->flags & L1_FL_CHANGED) {
        if (s->flags & L1_FL_NEGSIDE) {
            d->status |= L1_ST_RIGHT;
            s->flags |= L1_FL_RIGHT;
        } else {
            d->status &= (u16)~L1_ST_RIGHT;
            s->flags &= (u8)~L1_FL_RIGHT;
        }
        s->flags &= (u8)~L1_FL_CHANGED;
    }
    if (!(d->status & L1_ST_HOLD) && p) {
        const f32 dist = LastBoss1CentreDist(&p->pos, nullptr);
        const f32 target = dist < 200.0f ? 0.0f : dist > 400.0f ? 1.0f : (dist - 200.0f) * 0.005f;
        const f32 e = target - s->distFactor;
        s->distFactor = (e <= 0.02f && e >= -0.02f) ? target : s->distFactor + (e > 0.0f ? 0.02f : -0.02f);
    }
}

// ---- Contact ----
s32 LastBoss1GuardBlocks(const ColliHit* hit, Task* task) {
    if (!hit || !task || !task->data1 || !task->data1->colli || !hit->other || !hit->other->data1) return 0;
    const ColliInfo* own = task->data1->colli;
    const ColliInfo* other = hit->other->data1->colli;
    if (!other || hit->ownShape >= own->shapeCount || hit->otherShape >= other->shapeCount) return 0;
    const s32 defence = (other->shapes[hit->otherShape].state >> 2) & 3;
    const s32 attack = own->shapes[hit->ownShape].state & 3;
    return defence < attack ? 1 : 0;
}

void LastBoss1Contact(Task* task) {
    TaskData1* d = task->data1;
    LastBoss1State* s = LastBoss1StateOf(task);
    ColliHit* hit = ColliHitByPlayer(task);
    const TaskData1* p = Player1();
    if (!hit || !s || !p || !d->colli) return;
    if (p->action == 57 || p->action == 15) return;
    if (s->bumpTimer > 0) {
        s->bumpTimer--;
        return;
    }
    const s32 shape = hit->ownShape < d->colli->shapeCount ? hit->ownShape : 0;
    KZS_VECTOR c;
    ColliShapeWorldCenter(d, &d->colli->shapes[shape], &c);
    const KZS_VECTOR toP = {p->pos.x - c.x, p->pos.y - c.y, p->pos.z - c.z};
    const f32 dist = std::sqrt(toP.x * toP.x + toP.y * toP.y + toP.z * toP.z);
    const KZS_VECTOR u = Unit(toP);
    const KZS_VECTOR at = {c.x + u.x * (dist + 10.0f), c.y + u.y * (dist + 10.0f), c.z + u.z * (dist + 10.0f)};
    const KZS_VECTOR dir = {at.x - c.x, at.y - c.y, at.z - c.z};
    KZS_VECTOR v = PushDir(shape, at, dir);
    BL1DefendCtlCreate(&at, &dir);
    SeKeep(9, task, 1, 0, 30);
    SeSetVolume(task, 9, 30);
    f32 strength;
    if (PlayerMotionNow() == 202) {
        PlayerData1Tbl[0]->status &= (u16)~PLST_PATH;
        strength = 7.0f;
    } else if (shape >= 21 && shape <= 26) {
        strength = 10.0f;
    } else if (shape == 9 || shape == 10 || (shape >= 14 && shape <= 20)) {
        strength = 7.0f;
    } else {
        strength = 5.0f;
    }
    if (p->pos.y < 12.0f) v.y += 2.0f;
    PushPlayer(v, strength);
    VibStart(0, 7, 1, 1);
    if (LastBoss1GuardBlocks(hit, task) == 1) LastBoss1StunRequest = 1;
    s->bumpTimer = 7;
}

// ---- Creation and end ----
namespace {
// The title card: the name in white at scale 1.5, closed by the boss (no hold), over a second
// line of the glyphs the title list holds after the name's eight letters.
BossTitleLetter g_title[8] = {};
BossTitleLetter g_titleSub[16] = {};
BossTitleDesc g_titleDesc = {g_title, 8, 0, 25, g_titleSub, 0, BOSS_TITLE_SCALE, 0, nullptr, 320.0f, 240.0f, 1.5f,
                             0xFFFFFF};
} // namespace

void LastBoss1TitleShow(Task* task) {
    BossTitleFromList(task, &g_titleDesc, &LastBoss1TitleTex, 25);
}

Task* LastBoss1Create() {
    Task* t = TaskSpawn(TASK_DATA1, 2, LastBoss1Exec, "LastBoss1Exec");
    if (!t) return nullptr;
    std::memcpy(LastBoss1ShapeAnchors, kAnchors.rows, sizeof(LastBoss1ShapeAnchors));
    BossWork* b = BossWorkCreate(t, 0);
    LastBoss1State* s = b ? static_cast<LastBoss1State*>(BossWorkExtraAlloc(b, sizeof(LastBoss1State))) : nullptr;
    LastBoss1Work* w = s ? static_cast<LastBoss1Work*>(MemCallocG(1, sizeof(LastBoss1Work), "boss_l1", 1116)) : nullptr;
    if (w) t->work64 = reinterpret_cast<TaskWork64*>(w);
    if (w) {
        LastBoss1ModelBind();
        if (LastBoss1Model) {
            LastBoss1NodeCounter = 0;
            LastBoss1MarkNodes(LastBoss1Model);
            s->bodyTree = BodyTreeCopy(LastBoss1Model);
        }
    }
    if (!w || (LastBoss1Model && !s->bodyTree)) {
        if (b) t->dest = LastBoss1Destroy;
        TaskRetire(t);
        return nullptr;
    }
    auto* motions = static_cast<MotionEntry*>(BossTableExport("BossLast1MotionTable", LAST1_MOTION_COUNT, sizeof(MotionEntry)));
    g_motions = motions ? motions : g_plainTable;
    TaskData1* d = t->data1;
    d->pos = LastBoss1Centre;
    d->scale = {1.0f, 1.0f, 1.0f};
    d->ang[1] = 0;
    d->action = L1_APPEAR;
    b->health = 6.0f;
    MotionCtrlInit(b->motion, g_motions);
    Shapes(t);
    const s32 h = (d->ang[1] + 0x4000) & 0xFFFF;
    PlayerSetPosition(0, 265.0f * kzSin(h), 10.0f, 265.0f * kzCos(h));
    LastBoss1Task = t;
    t->dest = LastBoss1Destroy;
    s->camera = LastBoss1CameraCreate(t, &b->point, &d->action);
    s->weakPoint = LastBoss1WeakPointCreate(t, &LastBoss1Points[2]);
    SplashWatchCreate(t, &LastBoss1Points[3], -56.0f);
    SplashWatchCreate(t, &LastBoss1Points[4], -56.0f);
    TailWatchCreate(t, &LastBoss1Points[1], &LastBoss1Points[23]);
    d->status &= (u16)~L1_ST_RIGHT;
    LastBoss1StunRequest = 0;
    t->disp = LastBoss1Display;
    return t;
}

void LastBoss1Destroy(Task* task) {
    if (LastBoss1State* s = LastBoss1StateOf(task)) {
        if (s->glideChain) TaskRetire(s->glideChain);
        if (s->camera) TaskRetire(s->camera);
        s->glideChain = s->camera = nullptr;
        BodyTreeFree(s->bodyTree);
        s->bodyTree = nullptr;
    }
    BossWorkFree(task);
    if (task->work64) MemFreeG(task->work64, "boss_l1", 1216);
    task->work64 = nullptr;
    if (LastBoss1Task == task) LastBoss1Task = nullptr;
}

void LastBoss1PhaseRun(Task* task); // boss_l1_phase.cpp

void LastBoss1Exec(Task* task) {
    TaskData1* d = task->data1;
    LastBoss1State* s = LastBoss1StateOf(task);
    BossWork* b = BossWorkOf(task);
    if (!d || !s || !b) return;
    s->phaseCopy = d->action;
    if (TimeStopMask) return;
    if (MiniEventActive) {
        MotionCtrlStep(b->motion);
        return;
    }
    LastBoss1PhaseRun(task);
    MotionCtrlStep(b->motion);
    LastBoss1Track(task);
    LastBoss1Contact(task);
    ShapeCentres(task);
    if (d->action != L1_APPEAR) ColliEnlist(task);
}

void LastBoss1Display(Task* task) {
    const TaskData1* d = task->data1;
    LastBoss1State* s = LastBoss1StateOf(task);
    BossWork* b = BossWorkOf(task);
    if (!d || !s || !b) return;
    if (!kzPushMatrix()) return;
    KZS_MATRIX view;
    kzGetMatrix(&view);
    kzInvertMatrix(&view, &LastBoss1InverseView);
    LastBoss1ApplyMatrix(d);
    // Without the model archive's textures the body is posed and not drawn: the body points the
    // collision, the weak point, the watchers and the attacks follow still come from the pose.
    const bool drawn = TexListSetIfLoaded(&LastBoss1ModelTex);
    if (drawn) StageLightSet(8);
    LastBoss1DrawBody(b->motion, s->distFactor, s->bodyTree, drawn);
    if (drawn) StageLightSet(StageLightObjIndex);
    kzPopMatrix();
}

void LastBoss1HoldOnWater() {
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    if (!p || p->pos.y > 2.0f) return;
    if (p->index != 9) {
        p->status |= PLST_REQUEST;
        p->index = 9;
    }
    if (pw) pw->spd = {0.0f, 0.0f, 0.0f};
    p->pos.y = 2.0f;
}
