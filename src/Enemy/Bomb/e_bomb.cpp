// Enemy bomb: creation by kind and mode, flight, fuse, blast and fire column, and the displays.
#include "src/Enemy/Bomb/e_bomb.h"

#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Spark/e_spark.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_ring.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/land.h"
#include "src/land_bounce.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/random.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
KZS_TEXTURE_NAME g_texNames[3] = {{"enemy2", 0, nullptr}, {"enemy3", 0, nullptr}, {"weapon03", 0, nullptr}};

// Each shape is centred on the bomb, so a set states only its tag, form, attributes and two
// dimensions.
constexpr ColliShape Shape(u8 tag, u8 form, u8 b2, u8 b3, u32 attr, f32 a, f32 b) {
    return ColliShape{tag, form, b2, b3, attr, {0.0f, 0.0f, 0.0f}, a, b, 0.0f, 0, {0, 0, 0}};
}
// Kinds 0 and 1 use this set. The order in all three sets must match the SHAPE_ indices below,
// because Explode and ShapeAt pick shapes by position.
const ColliShape kSetA[3] = {Shape(0, 1, 0x70, 0x2c, 0x38a000, 7.2f, 3.0f),
                             Shape(19, 0, 0x70, 0xe2, 0x8010, 5.0f, 0),
                             Shape(0, 1, 0x07, 0x60, 0x808400, 2.0f, 3.0f)};
// Kind 2. The core starts with both dimensions 0 and is grown by EnemyBombExec toward 9 and 10.
const ColliShape kSetB[3] = {Shape(0, 1, 0x70, 0x2c, 0x38a010, 22.0f, 15.0f),
                             Shape(19, 0, 0x70, 0xe2, 0x8010, 5.0f, 0),
                             Shape(0, 1, 0x07, 0x60, 0x808400, 0, 0)};
// Kind 3, the only set with a fourth shape, the second blast sphere that goes with the fire
// column.
const ColliShape kSetC[4] = {
    Shape(0, 1, 0x70, 0x2c, 0xa010, 7.2f, 3.0f), Shape(19, 0, 0x70, 0xe2, 0x8010, 5.0f, 0),
    Shape(0, 1, 0x07, 0x60, 0x808400, 3.0f, 3.0f), Shape(0, 0, 0x70, 0xe2, 0x8010, 5.0f, 0)};

enum : s32 { SHAPE_BODY = 0, SHAPE_BLAST = 1, SHAPE_CORE = 2, SHAPE_BLAST2 = 3 };

// The size factor lives in the last float of the owner block before leash (kind 2 grows it).
constexpr EnemyOwnerField<&EnemyWork::float148> SizeFactor{};

// Null when the task has no collision record or its set is too short, as with SHAPE_BLAST2 outside
// kind 3; callers test for it.
ColliShape* ShapeAt(TaskData1* d, s32 i) {
    return d->colli && d->colli->shapes && i < d->colli->shapeCount ? &d->colli->shapes[i] : nullptr;
}

// Velocity changes before position, so a bomb thrown at 2.0 upward rises 1.94 in its first step.
// The acceleration is used up by each step and has to be set again to act on the next one.
void GravityMove(TaskData1* d, EnemyWork* w) {
    w->vel.y += w->accel.y - 0.06f;
    d->pos.x += w->vel.x;
    d->pos.y += w->vel.y;
    d->pos.z += w->vel.z;
    w->accel = {0.0f, 0.0f, 0.0f};
}

// Starts the blast: the blast sphere on, the body off, the effects; kind 3 in flight makes the
// fire column.
void Explode(Task* task, TaskData1* d, bool fire) {
    // From here scale.x is the blast size rather than the model's scale. 5 matches the blast
    // spheres' size in the shape sets, and BlastGrow carries on from it.
    d->scale.x = 5.0f;
    d->scale.y = 0.0f;
    ColliShapeEnable(task, SHAPE_BLAST);
    ColliShapeDisable(task, SHAPE_BODY);
    const EnemyWork* w = EnemyWorkOf(task);
    BombBlast(d, w && (w->flags & ENEMY_ON_FLOOR));
    if (fire) {
        // Needs kSetC, so fire may be true only for kind 3; the callers pass kind == 3, or false
        // from the fuse.
        ColliShapeEnable(task, SHAPE_BLAST2);
        d->action = BOMB_FIRE;
    } else {
        d->action = BOMB_BLAST;
    }
    d->timer = 0;
}

// The hit test of flight and fuse.
bool HitExplodes(const TaskData1* d) {
    const s32 kind = d->index;
    // A carried bomb that struck an enemy goes off in the carrier's hands.
    if ((d->status & 0x8000) && (d->status & 0x8) && d->colli && d->colli->lastOther &&
        (d->colli->lastOther->kind == 2 || d->colli->lastOther->kind == 3))
        return true;
    // Kinds 1 and 3 react to any of the bits 0x1, 0x4 and 0x8, the others to 0x4 alone. A status
    // of 0x8 without the carried bit therefore sets off kind 1 but leaves kind 0 whole.
    if (kind == 1 || kind == 3) return (d->status & 0xd) != 0;
    return (d->status & 0x4) != 0;
}

// The mark goes on the bomb and on its parent, so the thrower can see that its blast touched a
// player. It is only ever set here; creation clears the bomb's own copy.
void BlastMarkPlayer(Task* task) {
    if (!ColliHitByPlayerTask(task)) return;
    task->spare |= BOMB_TOUCHED_PLAYER;
    if (task->parent && task->parent->data1) task->parent->data1->status |= BOMB_TOUCHED_PLAYER;
}

// Growth of the blast (and of the fire column's second sphere); true while it lasts.
// The blast spheres start at the blast size (5) and grow with it.
void BlastGrow(TaskData1* d, f32 limit, bool fire) {
    // The end of the blast is reported through the action: both callers compare it after this call
    // and retire the task once it has become BOMB_OVER.
    if (EnemyBurstStep(d, limit, 1.0f, ShapeAt(d, SHAPE_BLAST))) d->action = BOMB_OVER;
    if (fire)
        if (ColliShape* s = ShapeAt(d, SHAPE_BLAST2)) s->a = d->scale.x;
}

// The large bomb's surface animation at the bomb's clock (the EnemyWork timer).
void LargeBombUv(const EnemyWork* w) {
    static DataExportCache cache = {};
    KZS_CHUNK_MODEL* model = BombModel(1);
    if (!w || !model) return;
    if (const auto* uv =
            static_cast<const UvAnim*>(DataExportOnce(&cache, "enemy_bomb_large_uvcinfo", "enemy bomb")))
        UvAnimApply(uv, model, (u32)w->timer);
}

// Draws without rotation. Only the large bomb passes sized, which brings in the surface animation
// and the size factor; without an EnemyWork the factor is 1.
void DrawBody(TaskData1* d, EnemyWork* w, KZS_CHUNK_MODEL* model, bool sized) {
    if (sized) LargeBombUv(w);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    const f32 k = sized && w ? SizeFactor(w) : 1.0f;
    // The z axis takes scale.x as well, since scale.z is not a size here: flight and fuse count it
    // down by 0.003 a frame.
    const KZS_VECTOR s = {d->scale.x * k, d->scale.y * k, d->scale.x * k};
    DrawModelScaled(&s, model);
    kzPopMatrix();
}

void FlightDispA(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !EnemyTexReady(&BombTexList)) return;
    StageLightSet(8);
    kzSetTextureList(&BombTexList);
    DrawBody(d, EnemyWorkOf(task), d->index == 2 ? BombModel(1) : BombModel(0), d->index == 2);
    StageLightSet(StageLightObjIndex);
}

// For kinds 1 and 3, which have no growing size, so no EnemyWork is handed on.
void FlightDispB(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !EnemyTexReady(&BombTexList)) return;
    StageLightSet(8);
    kzSetTextureList(&BombTexList);
    DrawBody(d, nullptr, BombModel(2), false);
    StageLightSet(StageLightObjIndex);
}

void FuseDisp(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !EnemyTexReady(&BombTexList)) return;
    kzSetTextureList(&BombTexList);
    // These are globals shared with other drawing, so they are saved here and put back after the
    // body.
    const u32 flags = DrawCtrlFlags, orMask = StripFlagOrMask;
    const u8 fog = KzFogEnable; // the flash leaves the fog as it found it
    // The timer restarts with each fuse round, so the flash comes at the start of every round, and
    // more often as the rounds shorten.
    const bool flash = d->timer < 3;
    if (flash) {
        ConstMaterialSet(1.0f, 2.0f, -2.0f, -2.0f);
        DrawCtrlFlags = (DrawCtrlFlags | 0x810u) & ~0x204u;
        StripFlagOrMask |= 0x300u;
    }
    DrawBody(d, w, d->index == 2 ? BombModel(1) : BombModel(0), d->index == 2);
    DrawCtrlFlags = flags;
    StripFlagOrMask = orMask;
    if (flash) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
    // Done whether or not the bomb flashed, so that no constant colour stays on for what is drawn
    // next.
    ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
}

void FireDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + 5.0f, d->pos.z);
    // The width follows the growing blast size while the height factor stays at 10.
    kzScale(d->scale.x, 10.0f, d->scale.x);
    if (KZS_OBJECT* column = EnemyEffectBlock()) kzDrawObjectCallback(column, kzChunkNodeDraw);
    kzPopMatrix();
}

// A held kind-4 bomb shows the common ring model.
void RingDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // EnemyBombExec grows this scale from 0 to 1 while the ring is held.
    kzScale(d->scale.x, d->scale.y, d->scale.x);
    RingModelDraw();
    kzPopMatrix();
}
} // namespace

KZS_TEXTURE_LIST BombTexList = {g_texNames, 3};
Task* BombTexHolder = nullptr;
// Model 0 serves kind 0, model 1 kind 2 and model 2 kinds 1 and 3: the argument is a model number,
// not a bomb kind. Out of range gives null.
KZS_CHUNK_MODEL* BombModel(s32 kind) {
    static const char* const kNames[3] = {"object_enemy_bomb", "object_enemy_bomb_large",
                                          "object_enemy_bomb_second"};
    static DataExportTable<3> models = {kNames, "enemy bomb"};
    return kind >= 0 && kind < 3 ? models.RootModel(kind) : nullptr;
}

// A kind-4 request outside the held mode: a scattered ring 10 below, facing the nearest player.
Task* EnemyBombRing(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, TobitiriExec, "Tobitiri");
    if (!t) return nullptr;
    if (!t->data1 || !t->work16) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = {position->x, position->y - 10.0f, position->z};
    const s32 p = NearestPlayer(position);
    if (PlayerData1Tbl[p]) {
        const KZS_VECTOR& pp = PlayerData1Tbl[p]->pos;
        // Heading 0 points along +z, which is why x comes first in the arctangent; the throw in
        // EnemyBombCreate uses the same convention.
        t->data1->ang[1] = kzAngleFromRadians(std::atan2(pp.x - position->x, pp.z - position->z));
    }
    // The extra ring is added to the stage's count and, when there is a HUD record, to its count
    // too, so both stay in step.
    RingTotal++;
    if (HudRecord) HudRecord->ringTotal++;
    return t;
}

void BombTexturesLoad() {
    EnemyTexLoad(&BombTexHolder, "E_BOMTEX", &BombTexList);
    ExplosionTexLoad();
}

// Builds the task in a fixed order: shapes, EnemyWork, velocity, then scale and action, and last
// an immediate blast if the mode asks for one. Returns null for a null position, a kind outside 0
// to 4 or a failed allocation.
Task* EnemyBombCreate(Task* parent, const KZS_VECTOR* position, s32 kind, s32 mode) {
    if (!position || kind < 0 || kind > 4) return nullptr;
    if (kind == 4) {
        // Kind 4 turns into a plain kind 0 bomb about 95 times in 100. Otherwise it stays kind 4
        // only when held; in the other modes the task returned is a ring running TobitiriExec, not
        // a bomb.
        if (EffectRandom() < 0.95f)
            kind = 0;
        else if (mode != BOMB_HOLD)
            return EnemyBombRing(position);
    }
    Task* task = EnemyShotTask(parent, EnemyBombExec, "EnemyBombExecutor");
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->index = (u8)kind;
    d->pos = *position;
    bool ok = true;
    if (kind == 2)
        ok = ColliAttach(task, kSetB, 3, 3) != 0;
    else if (kind == 3)
        ok = ColliAttach(task, kSetC, 4, 3) != 0;
    else if (kind != 4)
        ok = ColliAttach(task, kSetA, 3, 3) != 0;
    if (!ok) {
        TaskRelease(task);
        return nullptr;
    }
    if (d->colli) {
        // Just above the widest blast, the 37.5 that kind 2 reaches in EnemyBombExec.
        d->colli->radius = 40.0f;
        d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    }
    EnemyWork* w = nullptr;
    // Kind 4 goes on with neither shapes nor an EnemyWork, hence the tests of w and d->colli in
    // the rest of this function.
    if (kind != 4 && !(w = EnemyWorkNew(task))) return nullptr;
    if (w && mode == BOMB_THROW) {
        f32 f = 1.2f;
        const s32 p = NearestPlayer(position);
        if (PlayerData1Tbl[p]) {
            const KZS_VECTOR& pp = PlayerData1Tbl[p]->pos;
            const f32 dx = pp.x - position->x, dy = pp.y - position->y, dz = pp.z - position->z;
            d->ang[1] = kzAngleFromRadians(std::atan2(dx, dz));
            const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Forward speed grows with the distance and is capped at 1.2: a player 50 away gives
            // 0.65, one 100 away would give 1.3 and gets 1.2. With no player record the cap is
            // used along the present heading.
            f = 0.013f * dist < 1.2f ? 0.013f * dist : 1.2f;
        }
        // The local vector (0, 2, f) turned by the heading.
        const f32 a = kzAngleToRadians(d->ang[1]);
        w->vel = {f * std::sin(a), 2.0f, f * std::cos(a)};
    } else if (w) {
        w->vel = {0.0f, 0.0f, 0.0f};
        SeStartAt(0x4004, &d->pos, nullptr, 0, 0);
    }
    if (kind == 0 || kind == 2) {
        ColliSetAttrKind(d, kind == 0 ? 10 : 12);
        // Must come before the hold branch below, which sets this bit again for a held bomb.
        d->status &= (u16)~0x8000;
    }
    d->timer = 0;
    task->spare = 0;
    // The large bomb starts at half size and is grown toward 2 by EnemyBombExec.
    if (w) SizeFactor(w) = kind == 2 ? 0.5f : 1.0f;
    // These random angles do not turn the drawn body; BombBlast hands them to the debris.
    d->ang[0] = (KZS_ANGLE)GameRandom();
    d->ang[2] = (KZS_ANGLE)GameRandom();
    if (w) {
        EnemyShotProbe(w, kind == 2 ? 10.0f : 3.0f);
        if (kind == 2) w->ceilingHeight = 12.0f;
        LandBounceSet(w, 0.7f, 0.5f, 0.5f);
    }
    d->scale = {1.0f, 1.0f, 1.0f};
    if (mode == BOMB_HOLD) {
        d->scale.x = d->scale.y = 0.0f;
        // The thrower lets go by clearing this bit; EnemyBombExec then switches the bomb to
        // flight.
        d->status |= 0x8000;
        d->action = BOMB_HELD;
    } else {
        d->action = BOMB_FLYING;
    }
    if (kind == 4) {
        task->disp = RingDisp;
    } else {
        task->dest = EnemyTaskDestructor;
        task->disp = (kind == 0 || kind == 2) ? FlightDispA : FlightDispB;
    }
    if (mode == BOMB_EXPLODE && w) {
        // Has to follow the scale and action set above, since Explode overwrites both. The display
        // is chosen here because the exec has not run yet.
        Explode(task, d, kind == 3);
        task->disp = kind == 3 ? FireDisp : nullptr;
    }
    BombTexturesLoad();
    return task;
}

void EnemyBombExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    // A bomb whose parent is gone disappears without a blast.
    if (EnemyParentGone(task)) {
        TaskRetire(task);
        return;
    }
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d) return;
    const bool stop = TimeStopMask != 0;
    const s32 kind = d->index;
    // Handled before the test of w, because a held kind 4 ring has no EnemyWork. On the frame of
    // release it still only grows; flight starts with the next one.
    if (d->action == BOMB_HELD) {
        if (!(d->status & 0x8000)) d->action = BOMB_FLYING;
        if (w && kind == 2) SizeFactor(w) = FloatApproach(SizeFactor(w), 2.0f, 0.2f);
        d->scale.x = FloatApproach(d->scale.x, 1.0f, 0.1f);
        d->scale.y = FloatApproach(d->scale.y, 1.0f, 0.1f);
        return; // nothing else while the thrower holds it: no hit test, no collision, no clock
    }
    if (!w) return;
    switch (d->action) {
    case BOMB_FLYING:
        // Hits count only after 20 frames of the timer, which keeps a fresh bomb from going off
        // where it was thrown. The floor sets off kinds 1 and 3 at any time.
        if (d->timer > 20 && HitExplodes(d)) {
            Explode(task, d, kind == 3);
            break;
        }
        if (!stop) GravityMove(d, w);
        EnemyLandSteps(w, d);
        EnemySquashSpring(w, d);
        if (w->flags & ENEMY_ON_FLOOR) {
            if (kind == 1 || kind == 3) {
                Explode(task, d, kind == 3);
                break;
            }
            if (std::fabs(w->vel.y) > 0.3f) w->squashVel = 0.4f;
        }
        if (kind == 0 || kind == 2) {
            if (!stop) d->scale.z = d->scale.z - 0.003f > 0.0f ? d->scale.z - 0.003f : 0.0f;
            // Kinds 0 and 2 bounce until their vertical speed on the floor is 0.1 or less, then
            // light the fuse with a first round of 15.
            if (std::fabs(w->vel.y) <= 0.1f && (w->flags & ENEMY_ON_FLOOR)) {
                d->action = BOMB_FUSE;
                d->timer = 0;
                d->byte3 = 15;
            }
        }
        break;
    case BOMB_FUSE:
        if (HitExplodes(d)) {
            Explode(task, d, false);
            break;
        }
        // A carried bomb is not moved here, nor is one that lies almost still on the floor; one
        // knocked loose falls and bounces again with the fuse still running.
        if (!(d->status & 0x8000) && !(EnemyVecLength(&w->vel) < 0.05f && (w->flags & ENEMY_ON_FLOOR))) {
            if (!stop) GravityMove(d, w);
            EnemyLandSteps(w, d);
        }
        // Each round is one frame shorter than the last. The timer is 1 on a round's first frame,
        // so the round of 15 lasts 16 frames and the round of 1 lasts 2: 135 frames in all, unless
        // the bomb is carried or time stands still.
        if (d->timer > d->byte3) {
            d->timer = 0;
            if (!stop && d->byte3 > 0) d->byte3--;
        }
        if (!stop) d->scale.z = d->scale.z - 0.003f > 0.0f ? d->scale.z - 0.003f : 0.0f;
        if (d->byte3 == 0) Explode(task, d, false);
        break;
    case BOMB_BLAST:
        if (!stop) BlastGrow(d, kind == 2 ? 37.5f : 25.0f, false);
        // Runs in a time stop too, when the blast keeps its size but can still touch a player.
        BlastMarkPlayer(task);
        if (d->action != BOMB_BLAST) TaskRetire(task);
        break;
    case BOMB_FIRE:
        if (!stop) BlastGrow(d, 25.0f, true);
        BlastMarkPlayer(task);
        if (d->action != BOMB_FIRE) TaskRetire(task);
        break;
    default:
        TaskRetire(task);
        return;
    }
    // The main display follows the action.
    if (d->action == BOMB_FUSE)
        task->disp = FuseDisp;
    else if (d->action == BOMB_BLAST)
        task->disp = nullptr;
    else if (d->action == BOMB_FIRE)
        task->disp = FireDisp;
    if (kind == 2 && !stop) {
        // This clock drives the surface animation in LargeBombUv; it stands still in a time stop,
        // and so does the animation.
        w->timer++;
        SizeFactor(w) = FloatApproach(SizeFactor(w), 2.0f, 0.2f);
        if (ColliShape* core = ShapeAt(d, SHAPE_CORE)) {
            // Both steps are a twentieth of their targets, so the core's two dimensions grow in
            // proportion.
            core->a = FloatApproach(core->a, 9.0f, 0.45f);
            core->b = FloatApproach(core->b, 10.0f, 0.5f);
        }
    }
    // While the bomb is carried its timer stands still, so the fuse pauses and resumes when it is
    // put down.
    if (!(d->status & 0x8000)) {
        ColliEnlist(task);
        if (!stop) d->timer++;
    }
}

// The effects only; shapes and action are left to Explode. The explosion type depends on size and
// on floor or air: 0 and 1 for the ordinary bombs, 2 and 3 for the large one.
void BombBlast(TaskData1* d, bool onFloor) {
    if (!d) return;
    const bool big = d->index == 2;
    if (big) {
        // The large bomb's probe is 10, so on the floor its explosion is lowered by as much.
        const KZS_VECTOR below = {d->pos.x, d->pos.y - 10.0f, d->pos.z};
        CreateExplosion(onFloor ? &below : &d->pos, onFloor ? 2 : 3);
    } else {
        CreateExplosion(&d->pos, onFloor ? 0 : 1);
    }
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    SparkSpawn(&d->pos, &zero, big ? 25.0f : 15.0f);
    SparkBurst(big ? 80 : 48, &d->pos, nullptr);
    EnemyDebrisSpawn(big ? 48 : 16, d->ang, &d->pos);
    if (big) {
        SeStartAt(0x401a, &d->pos, nullptr, 0, 127);
    } else {
        SeStartAt(0x4019, &d->pos, nullptr, 0, 90);
        if (d->index == 3) SeStartAt(0x401b, &d->pos, nullptr, 0, 10);
    }
    // The controller shakes only in one-player mode, harder for the large bomb.
    if (!TwoPlayerMode) VibStart(0, big ? 15 : 7, 0, big ? 5 : 3);
}
