// The first final boss's small body objects (see last1.h): the weak point on its back, the perch
// of the last bubble rain, the splash watchers at the front limbs, the tail's sound watcher, and
// the defend effect shown where the player bumps into the body (a controller, an expanding ring
// and sparkles; the second final boss uses it too). Also the effect sprite the boss's effects
// share.
#include <cmath>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_splash.h"
#include "src/Pemu/al_math.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/vibration.h"

Task* DefendRingTask = nullptr;

namespace {
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// Each child's pointers live in its 16-byte slot.
struct WatchRec {
    KZS_VECTOR* point;
    KZS_VECTOR* base;
    f32 offset;
    s32 lastAngle;
};
static_assert(sizeof(WatchRec) == 16);
WatchRec* Watch(Task* t) {
    return t->work16 ? reinterpret_cast<WatchRec*>(t->work16) : nullptr;
}
// A watcher under the boss with its record.
Task* WatchCreate(Task* boss, TaskRoutine exec, const WatchRec& rec) {
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK16, exec, boss);
    if (t) *Watch(t) = rec;
    return t;
}
// A watcher's frame start: its data record placed on the watched point, or null when it does not
// run this frame (no records, the time stop, or the game hold where the hold stops it).
TaskData1* WatchPlace(Task* t, bool holdStops) {
    TaskData1* d = t->data1;
    const WatchRec* w = Watch(t);
    if (!d || !w || TimeStopMask || (holdStops && GameHoldFlag)) return nullptr;
    d->pos = *w->point;
    return d;
}

// The weak point's pointers: its boss and the followed point.
struct WeakRec {
    Task* boss;
    KZS_VECTOR* point;
    u32 spare[2];
};
static_assert(sizeof(WeakRec) == 16);
WeakRec* Weak(Task* t) {
    return t->work16 ? reinterpret_cast<WeakRec*>(t->work16) : nullptr;
}

enum : u8 { kWeakAttack = 1 };

// The defend effect's list "efftex2_bosslast1": the first final boss's own, or the second one's
// copy of it in that fight.
KZS_TEXTURE_LIST* DefendTex() {
    return LastBoss1Eff2Tex.entries ? &LastBoss1Eff2Tex : &LastBoss2Eff2Tex;
}

void ShapeLevels(Task* t, s32 attack, s32 defence) {
    ColliInfo* ci = t->data1 ? t->data1->colli : nullptr;
    if (!ci || ci->shapeCount < 1) return;
    u8& st = ci->shapes[0].state;
    st = (u8)((st & ~0x0F) | (attack & 3) | ((defence & 3) << 2));
}
s32 ShapeAttack(Task* t) {
    ColliInfo* ci = t->data1 ? t->data1->colli : nullptr;
    return ci && ci->shapeCount ? ci->shapes[0].state & 3 : 0;
}

} // namespace

// ---- Shared effect sprite ----
// A camera-facing square sprite of the list at p, frame entry `frame`, half size `size`, drawn
// additively with the constant colour `alpha` (in all four channels with alphaEverywhere) and
// the fog off.
void LastBoss1SpriteDraw(KZS_TEXTURE_LIST* list, s32 frame, const KZS_VECTOR* p, f32 size, f32 alpha, s16 cell,
                         bool alphaEverywhere) {
    if (!list || !list->entries || frame < 0 || (u32)frame >= list->count) return;
    static KZS_SPRITE_FRAME f = {32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
    f.width = f.height = cell;
    f.centreX = f.centreY = (s16)(cell / 2);
    f.textureIndex = (s16)frame;
    KZS_SPRITE s = {*p, size, size, 0, list, &f};
    const s32 a = kzFloatToInt(alpha * 255.0f);
    const f32 k = (f32)(a < 0 ? 0 : a > 255 ? 255 : a) / 255.0f;
    const f32 rgb = alphaEverywhere ? k : 1.0f;
    GroboEffectBeginColour({k, rgb, rgb, rgb});
    kzDrawSprite3D(0, &s, SPRITE_TINT | SPRITE_BLEND);
    GroboEffectEnd();
}

LastBoss1Fade LastBoss1FadeBegin() {
    return RenderWordsAdd(0x820, 0x800);
}

void LastBoss1FadeEnd(const LastBoss1Fade& kept) {
    RenderWordsRestore(kept);
}

// ---- Weak point ----
Task* LastBoss1WeakPointCreate(Task* boss, KZS_VECTOR* point) {
    if (!boss || !point) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK16, LastBoss1WeakPointExec, boss);
    if (!t) return nullptr;
    *Weak(t) = {boss, point, {0, 0}};
    t->data1->pos = *point;
    if (!ColliAttachOne(t,
                        {.form = COLLI_FORM_SPHERE,
                         .state = kWeakAttack,
                         .attr = COLLI_ATTR_VULNERABLE | COLLI_ATTR_UNROTATED,
                         .centre = {0.0f, -10.0f, 0.0f},
                         .a = 25.0f},
                        3)) {
        TaskRetire(t);
        return nullptr;
    }
    ColliSetRadius(t, nullptr, 200.0f);
    t->disp = LastBoss1WeakPointDisplay;
    t->dest = NullRoutine;
    return t;
}

void LastBoss1WeakPointReset(Task* weak) {
    if (!weak || !weak->data1) return;
    ShapeLevels(weak, 1, 0);
    weak->data1->status &= (u16)~L1_ST_HIT;
    weak->data1->action = L1_WEAK_ARMED;
    weak->data1->index = 0;
}

void LastBoss1WeakPointExec(Task* t) {
    TaskData1* d = t->data1;
    WeakRec* w = Weak(t);
    if (!d || !w || TimeStopMask) return;
    Task* boss = w->boss;
    const TaskData1* bd = boss ? boss->data1 : nullptr;
    if (d->action == L1_WEAK_ARMED) {
        if (d->colli && (d->colli->flags & COLLI_DAMAGED)) {
            ColliHit* hit = ColliHitByPlayer(t);
            if (hit && hit->other) {
                ShapeLevels(t, 0, 3);
                d->status |= L1_ST_HIT;
                d->action = L1_WEAK_STRUCK;
                d->index = 0;
            } else {
                d->status &= (u16)~L1_ST_HIT;
            }
        }
        const LastBoss1State* s = LastBoss1StateOf(boss);
        const s32 want = s && s->code == 7 ? 0 : 1;
        if (d->colli && ShapeAttack(t) != want) ShapeLevels(t, want, (d->colli->shapes[0].state >> 2) & 3);
        d->ang[0] = (d->ang[0] + 0x200) & 0xFFFF;
        d->scale.x = kzSin(d->ang[0]);
    } else {
        if (!bd || (bd->action != L1_HURT && bd->action != L1_DEFEAT)) {
            LastBoss1WeakPointReset(t);
        } else {
            if (d->scale.x > -0.2f) {
                d->ang[0] = (d->ang[0] + 0x200) & 0xFFFF;
                d->scale.x = kzSin(d->ang[0]);
            }
            if (GameFrameCount % 5 != 0) {
                const KZS_VECTOR at = {d->pos.x + 30.0f - Rand() * 60.0f, d->pos.y + 10.0f - Rand() * 15.0f,
                                       d->pos.z + 30.0f - Rand() * 60.0f};
                const KZS_VECTOR up = {0.0f, 0.2f, 0.0f};
                SparkSpawn(&at, &up, 8.0f);
            }
        }
    }
    if (w->point) d->pos = *w->point;
    d->scale.z += 2.0f;
    if (d->scale.z > 6.0f) d->scale.z -= 6.0f;
    ColliEnlist(t);
}

void LastBoss1WeakPointDisplay(Task* t) {
    const TaskData1* d = t->data1;
    WeakRec* w = Weak(t);
    KZS_OBJECT* base = LastBoss1Exports.weakBase;
    KZS_OBJECT* glow = LastBoss1Exports.weakGlow;
    KZS_MOTION* glowMotion = LastBoss1Exports.weakGlowMotion;
    if (!d || !w || (!base && !glow) || !TexListSetIfLoaded(&LastBoss1EffTex))
        return; // only with its pictures
    ConstMaterialColour = {d->scale.x, d->scale.x, d->scale.x, d->scale.x};
    const LastBoss1Fade kept = LastBoss1FadeBegin();
    StageLightSet(6);
    if (kzPushMatrix()) {
        kzTranslateOpt(nullptr, d->pos.x, d->pos.y - 11.0f, d->pos.z);
        if (w->boss && w->boss->data1) kzRotateYOpt(w->boss->data1->ang[1], nullptr);
        kzSetDrawMatrices();
        if (base) kzDrawObjectCallback(base, kzNodeDrawModel);
        if (glow && glowMotion) {
            kzDrawMotion(glowMotion, glow, d->scale.z); // its own motion state and node routine
        }
        kzPopMatrix();
    }
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    LastBoss1FadeEnd(kept);
    StageLightSet(StageLightObjIndex);
}

// ---- Perch ----
void PerchExec(Task* t) {
    if (TimeStopMask || GameHoldFlag) return;
    ColliEnlist(t);
}

Task* PerchCreate(Task* boss) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, PerchExec, boss);
    if (!t) return nullptr;
    t->data1->pos = {0.0f, 147.0f, 0.0f};
    if (!ColliAttachOne(t, {.form = COLLI_FORM_CYLINDER, .state = 3 << 2, .a = 65.0f, .b = 8.0f}, 4)) {
        TaskRetire(t);
        return nullptr;
    }
    t->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
    ColliSetRadius(t, nullptr, 200.0f);
    return t;
}

// ---- Splash watcher ----
Task* SplashWatchCreate(Task* boss, KZS_VECTOR* point, f32 offset) {
    if (!boss || !point) return nullptr;
    return WatchCreate(boss, SplashWatchExec, {point, nullptr, offset, 0});
}

void SplashWatchExec(Task* t) {
    TaskData1* d = WatchPlace(t, true);
    if (!d) return;
    d->pos.y += Watch(t)->offset;
    if (!(d->status & 1)) {
        if (d->pos.y < 1.0f) {
            SplashBurstCreate(&d->pos, nullptr, 5.8f, 1.2f);
            SeStartAt(4, &d->pos, nullptr, 0, 25);
            SeStartAt(5, &d->pos, nullptr, 0, 30);
            if (const TaskData1* p = PlayerData1Tbl[0]) {
                const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
                const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (dist < 150.0f) VibStart(0, 5, 1, 3);
                if (dist < 250.0f) VibStart(0, 5, 0, 1);
            }
            d->status |= 1;
        }
    } else if (d->pos.y > 4.0f) {
        d->status &= (u16)~1;
    }
}

// ---- Tail watcher ----
Task* TailWatchCreate(Task* boss, KZS_VECTOR* base, KZS_VECTOR* watched) {
    if (!boss || !base || !watched) return nullptr;
    return WatchCreate(boss, TailWatchExec, {watched, base, 0.0f, 0});
}

void TailWatchExec(Task* t) {
    TaskData1* d = WatchPlace(t, false);
    if (!d) return;
    WatchRec* w = Watch(t);
    const s32 a = LastBoss1AngleDiff(w->base, w->point);
    if ((a >= 0) != (w->lastAngle >= 0)) d->status |= 0x100;
    if ((d->status & 0x100) && (a > 512 || a < -512)) {
        SeStartAt(6, &d->pos, nullptr, 0, 60);
        d->status &= (u16)~0x100;
    }
    w->lastAngle = a;
    const f32 dy = w->point->y - w->base->y;
    if (dy > 100.0f) d->status |= 0x200;
    if ((d->status & 0x200) && dy < 5.0f) {
        SeStartAt(6, &d->pos, nullptr, 0, 60);
        d->status &= (u16)~0x200;
    }
}

// ---- Defend effect ----
namespace {
void AnglesOf(const KZS_VECTOR& dir, TaskData1* d) {
    s32 x = 0, z = 0;
    DirToAnglesB(&x, dir.x, dir.y, dir.z, &z);
    d->ang[0] = x;
    d->ang[1] = 0;
    d->ang[2] = z;
}

// A task of the defend effect (level 3) at `position` with its first timer; null when none could
// be made.
Task* DefendSpawn(TaskRoutine exec, const char* name, const KZS_VECTOR* position, s16 timer) {
    Task* t = TaskSpawn(TASK_DATA1, 3, exec, name);
    if (!t) return nullptr;
    t->data1->pos = *position;
    t->data1->timer = timer;
    return t;
}
} // namespace

Task* BL1DefendCtlCreate(const KZS_VECTOR* position, const KZS_VECTOR* direction) {
    if (DefendRingTask || !position) return nullptr;
    Task* t = DefendSpawn(BL1DefendCtlExec, "BL1DefendCtlExec", position, 40);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->scale = direction ? *direction : KZS_VECTOR{0.0f, 1.0f, 0.0f};
    AnglesOf(d->scale, d);
    t->dest = BL1DefendCtlFree;
    return t;
}

void BL1DefendCtlFree(Task*) {
    DefendRingTask = nullptr;
}

void BL1DefendCtlExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d) return;
    if (d->timer == 0) {
        TaskRetire(t);
        return;
    }
    if (d->timer == 40) BL1DefendCreate(&d->pos, &d->scale);
    if (d->timer > 10 && GameFrameCount % 3 == 0) {
        KZS_VECTOR base;
        VecScaleTo(&base, &d->scale, 2.0f);
        base = {d->pos.x + base.x, d->pos.y + base.y, d->pos.z + base.z};
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateZ(&m, d->ang[2]);
        kzRotateX(&m, d->ang[0]);
        kzRotateY(&m, kzFloatToInt(Rand() * 65536.0f));
        const KZS_VECTOR v0 = {4.0f + Rand(), 0.0f, 0.0f};
        KZS_VECTOR v;
        kzCalcVector(&v0, &v, &m);
        const KZS_VECTOR at = {base.x + v.x, base.y + v.y, base.z + v.z};
        BL1DefendPikaCreate(&at);
    }
    d->timer--;
}

Task* BL1DefendCreate(const KZS_VECTOR* position, const KZS_VECTOR* direction) {
    if (DefendRingTask || !position) return nullptr;
    Task* t = DefendSpawn(BL1DefendExec, "BL1DefendExec", position, 2);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->index = 0;
    d->scale = {0.3f, 0.0f, 0.8f};
    AnglesOf(direction ? *direction : KZS_VECTOR{0.0f, 1.0f, 0.0f}, d);
    t->disp = BL1DefendDisplay;
    DefendRingTask = t;
    return t;
}

void BL1DefendExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask) return;
    if (d->index == 7) {
        d->scale.z -= 0.1f;
        if (d->scale.z < 0.1f) TaskRetire(t);
        return;
    }
    if (d->timer == 0) {
        d->index++;
        d->timer = 2;
    } else {
        d->timer--;
    }
    d->scale.x += 0.02f;
    d->scale.y += 0.66f;
    if (d->scale.y >= 5.0f) d->scale.y -= 5.0f;
}

// The ring's tree posed by its node motion and morphed by its shape motion at the ring's time.
// Both final bosses show it: its tree is looked up here, not taken from the first one's stage.
void BL1DefendDisplay(Task* t) {
    static DataExportCache ringCache, motionCache, shapeCache;
    const TaskData1* d = t->data1;
    auto* ring = static_cast<KZS_OBJECT*>(DataExportOnce(&ringCache, "object_bl1_defend_ring", "BL1DefendDisplay"));
    auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&motionCache, "motion_bl1_defend_ring", "BL1DefendDisplay"));
    auto* shape = static_cast<KZS_MOTION*>(DataExportOnce(&shapeCache, "shape_bl1_defend_ring", "BL1DefendDisplay"));
    if (!d || !ring || !motion || !shape || !TexListHoldsTexture(DefendTex()))
        return; // only with its pictures
    if (auto* model = static_cast<KZS_CHUNK_MODEL*>(ring->model)) ModelTextureNumberSet(model, d->index);
    StageLightSet(9);
    if (kzPushMatrix()) {
        kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
        kzRotateZOpt(d->ang[2], nullptr);
        kzRotateXOpt(d->ang[0], nullptr);
        kzScale(0.8f * d->scale.x, 0.8f * d->scale.x, 1.2f * d->scale.x);
        kzSetTextureList(DefendTex());
        kzDrawShapeMotion(motion, shape, ring, d->scale.y, kzNodeDrawModel, 0);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

Task* BL1DefendPikaCreate(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    Task* t = DefendSpawn(BL1DefendPikaExec, "BL1DefendPikaExec", position, 2);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->index = 8;
    d->scale = {0.25f + Rand() * 0.5f, 0.0f, 1.0f};
    t->disp = BL1DefendPikaDisplay;
    return t;
}

void BL1DefendPikaExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask || GameHoldFlag) return;
    if (d->index < 13) {
        if (d->timer == 0) {
            d->index++;
            d->timer = 2;
        } else {
            d->timer--;
        }
    }
    d->scale.z -= 0.06f;
    if (d->scale.z < 0.05f) TaskRetire(t);
}

void BL1DefendPikaDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (d) LastBoss1SpriteDraw(DefendTex(), d->index, &d->pos, d->scale.x * 0.109f, d->scale.z, 32, true);
}
