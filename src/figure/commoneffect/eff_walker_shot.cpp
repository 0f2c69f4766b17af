// Walker shots ("WalkerBulletExecutor", "WalkerBazookaExecutor"), the aim line, smoke puffs,
// jet flames ("WalkerJetExecutor") and explosion sparks. The shots are player attacks: a sphere
// in the player-attack collision list and a data1 kind that counts as an attack; they fly with
// the enemies' land-contact steps and explode at walls and floors. The rest is visual only.
#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/land.h"
#include "src/land_bounce.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/texture.h"

namespace {
const char* const kShotFile = "..\\..\\src\\figure\\commoneffect\\ef_walker.c";
// This is 410 squared, the cull distance for shots whose task has no set record to supply one.
constexpr f32 kCullSq = 168100.0f;

enum : u8 { SHOT_FLYING = 0, SHOT_HIT = 1 };
// Each shot starts with this bit set, and ShotStep clears it on the third flying step, so the shot
// gets clear of the muzzle first.
constexpr u32 kShotAttrIgnoreBodies = 0x40000;

const ColliShape kShotShape = {
    0, COLLI_FORM_SPHERE, 7, 0xE1, 0x800400 | kShotAttrIgnoreBodies, {0, 0, 0}, 2.0f, 0.0f, 0.0f,
    0, {0, 0, 0}};

using kzvec::Len;

// The shooter of a shot: its parent's player, 0 without one.
s32 Shooter(const Task* task) {
    // A player number outside 0 to PLAYER_MAX - 1 also becomes 0, so the result can always be used
    // as a player index.
    const s32 p = task->parent ? TaskPlayerNumber(task->parent) : 0;
    return p >= 0 && p < PLAYER_MAX ? p : 0;
}

// The stage is lost, or play has only just begun.
bool Ending() {
    return StageLost || GameFrameCount <= 1;
}

Task* ShotNew(Task* parent, TaskRoutine exec, const char* name, const KZS_VECTOR* vel,
              const KZS_VECTOR* muzzle) {
    // The name and the list number 3 apply only to a shot without a parent; otherwise the shot
    // becomes a child of its shooter.
    Task* task = parent ? TaskSpawnChild(TASK_DATA1, exec, parent) : TaskSpawn(TASK_DATA1, 3, exec, name);
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->kind = 6;
    d->index = (u8)Shooter(task);
    d->pos = *muzzle;
    // scale holds the movement per step, not a size; ShotStep adds it to pos while the shot flies.
    d->scale = *vel;
    if (!ColliAttach(task, &kShotShape, 1, 1)) {
        TaskRelease(task);
        return nullptr;
    }
    d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    // The radius grows with speed so that the sphere spans the distance covered in one step and a
    // fast shot can't skip over a target. A speed of 5 gives a radius of 7, replacing the 2 in
    // kShotShape.
    ColliSetRadius(task, nullptr, Len(*vel) + 2.0f);
    const f32 len = Len(*vel);
    // Pitch comes from the vertical share of the velocity, and a zero velocity gives 0 instead of
    // a division by zero. With 0x4000 as a quarter turn, a shot straight up gets -0x4000.
    d->ang[0] = len > 0.0f ? kzAngleFromRadians(std::asin(-vel->y / len)) : 0;
    // With almost no z movement the yaw is a quarter turn chosen by the sign of x. A purely
    // vertical shot, where x is 0 too, gets 0x4000.
    if (std::fabs(vel->z) < 0.00001f)
        d->ang[1] = vel->x < 0.0f ? -0x4000 : 0x4000;
    else
        d->ang[1] = kzAngleFromRadians(std::atan2(vel->x, vel->z));
    // The land checks in ShotStep work on this record, so a shot can't fly without one.
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return nullptr; // the task has retired itself
    w->vel = *vel;
    w->float172[3] = 2.0f;
    EnemyProbeSet(w, {0.0f, 0.0f, 0.0f}, 3.0f, 3.0f, -3.0f);
    LandBounceSet(w, 0.8f, 0.8f, 1.0f);
    w->float228 = 0.8f;
    w->wallTurn = 0;
    task->dest = NullRoutine;
    return task;
}

// The common step of both shots; bazooka adds its exhaust and blast.
void ShotStep(Task* task, bool bazooka) {
    TaskData1* d = task->data1;
    if (SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kCullSq)) return;
    if (Ending()) {
        EffEnd(task);
        return;
    }
    EnemyWork* w = EnemyWorkOf(task);
    if (!w) {
        EffEnd(task);
        return;
    }
    ColliInfo* ci = d->colli;
    // Contacts are read before the shot moves, because they belong to the position enlisted in the
    // previous step.
    if (d->action == SHOT_FLYING) {
        const ColliHit* tagged = ColliHitByTag(task, 8);
        // A tag 8 hit counts only when the other party isn't the shot itself.
        if ((d->status & 0xC) || (ci && (ci->flags & COLLI_PUSHED)) || (tagged && tagged->other != task)) {
            d->action = SHOT_HIT;
            if (ci) ci->shapes[0].attr |= COLLI_ATTR_DISABLED;
        } else {
            // Move first, then probe: the ceiling, floor and wall checks must see the new
            // position, and the flags tested below are their result.
            d->pos.x += d->scale.x;
            d->pos.y += d->scale.y;
            d->pos.z += d->scale.z;
            if (bazooka) GunfireSpawnSmall(&d->scale, &d->pos);
            EnemyLandProbe(w, d);
            EnemyCeilingCheck(w, d);
            EnemyFloorCheck(w, d);
            EnemyWallCheck(w, d);
            if (w->flags & (ENEMY_ON_FLOOR | ENEMY_WALL)) {
                d->action = SHOT_HIT;
            } else {
                // timer counts completed flying steps from 0, so the test holds on the third one.
                // From then on the shape no longer ignores bodies.
                if (d->timer++ == 2 && ci) ci->shapes[0].attr &= ~kShotAttrIgnoreBodies;
                // Only a shot still in flight is enlisted again; one that has hit falls through
                // and ends in this same call.
                ColliEnlist(task);
                return;
            }
        }
    }
    // This is a separate test rather than an else, so a hit found above bursts at once instead of
    // one step later.
    if (d->action == SHOT_HIT) {
        // The powder keeps part of the shot's velocity: at speed 10 it drifts at 4 for a bazooka
        // shot and 2 for a bullet.
        const f32 k = bazooka ? 0.4f : 0.2f;
        const KZS_VECTOR v = {w->vel.x * k, w->vel.y * k, w->vel.z * k};
        const s32 shooter = Shooter(task);
        PowderSpawn(&v, 16, &d->pos, shooter);
        if (bazooka)
            WalkerSparkSpawn(&d->pos, shooter);
        else
            GunfireSpawnBurst(&d->pos);
        SeStartAt(8203, &d->pos, nullptr, 0, 0);
    }
    EffEnd(task);
}

// The walker record whose textures a shot is drawn with: the shooter's own (null for a player
// that is not a walker, which draws nothing).
WalkerWork* ShotOwner(const Task* task) {
    return WalkerWorkOf(task->data1->index);
}

void ShotDraw(const Task* task, s32 model) {
    const WalkerWork* ww = ShotOwner(task);
    const TaskData1* d = task->data1;
    // The walker's own models: nothing without its list's textures (its archive did not load),
    // where they drew with whatever list was current.
    if (!ww || !TexListHoldsTexture(ww->texList) || !kzPushMatrix()) return;
    // The matrix push comes last in the condition above, so none of the early returns leaves a
    // matrix that needs popping.
    kzSetTextureList(ww->texList);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // The models need a quarter turn on top of the yaw. Flying along +x, 0x4000 becomes 0x8000;
    // along -x, -0x4000 becomes 0 and the rotation is skipped.
    const KZS_ANGLE heading = (d->ang[1] + 0x4000) & 0xFFFF;
    if (heading) kzRotateY(kzMatrixStack.current, heading);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    EffDrawModel(EffModel(model));
    kzPopMatrix();
}

// ---- Puffs and sparks ----
struct PuffRecord {
    u8 mode; // first texture frame of the animation
    s8 pl;
    // Steps taken so far; it sets both the texture frame and the end of the effect.
    s16 count;
    KZS_VECTOR vel; // a spark keeps its roll angle in the first word
    KZS_VECTOR pos;
    f32 size;
    u32 spare;
};
static_assert(sizeof(PuffRecord) == 36);

// Valid only for tasks made by PuffNew, whose work16 points to a PuffRecord instead of a
// TaskWork16.
PuffRecord* Puff(Task* task) {
    return reinterpret_cast<PuffRecord*>(task->work16);
}

// The caller must set disp2 itself, since puffs and sparks share this set-up but draw differently.
Task* PuffNew(TaskRoutine exec, u8 mode, s32 player, const KZS_VECTOR& pos, const KZS_VECTOR& vel, f32 size) {
    Task* task = EffTaskWithRecord(5, exec, "exec", sizeof(PuffRecord));
    if (!task) return nullptr;
    PuffRecord* r = Puff(task);
    r->mode = mode;
    r->pl = (s8)player;
    r->pos = pos;
    r->vel = vel;
    r->size = size;
    return task;
}

// A puff moves 32 times, losing 5% of its speed after each move but the last, so it drifts about
// 16 times its starting velocity in total.
void PuffStep(Task* task) {
    PuffRecord* r = Puff(task);
    if (!StageLost) {
        r->pos.x += r->vel.x;
        r->pos.y += r->vel.y;
        r->pos.z += r->vel.z;
        if (++r->count < 32) {
            r->vel.x *= 0.95f;
            r->vel.y *= 0.95f;
            r->vel.z *= 0.95f;
            return;
        }
    }
    EffEnd(task);
}

void PuffDisplay(Task* task) {
    const PuffRecord* r = Puff(task);
    EffBlendNormal();
    // Each frame lasts four counts, so counts 0 to 31 cover eight frames: mode 5 uses 5 to 12,
    // mode 13 uses 13 to 20 and mode 21 uses 21 to 28.
    WalkerEffectQuad(r->pl, r->count / 4 + r->mode, &r->pos, r->size, 0, 0x30, true);
}

void SparkStep(Task* task) {
    PuffRecord* r = Puff(task);
    // The spark ends when count reaches 16, which keeps the drawn frame at 48 or below.
    if (StageLost || ++r->count > 15) EffEnd(task);
}

void SparkDisplay(Task* task) {
    const PuffRecord* r = Puff(task);
    EffBlendAdd();
    // The roll is read back from the bits of vel.x, which is harmless because SparkStep never
    // moves the spark.
    WalkerEffectQuad(r->pl, 33 + r->count, &r->pos, r->size * 0.5f, SlotAs<KZS_ANGLE>(r->vel.x), 0x31, true);
    EffBlendNormal();
}

void PuffSpawn(u8 mode, s32 player, const KZS_VECTOR& pos, const KZS_VECTOR& vel, f32 size) {
    if (Task* t = PuffNew(PuffStep, mode, player, pos, vel, size)) t->disp2 = PuffDisplay;
}

KZS_VECTOR Scaled(const KZS_VECTOR& v, f32 k) {
    return {v.x * k, v.y * k, v.z * k};
}
// ---- Aim line ----
struct AimLineRecord {
    s32 life;
    KZS_VECTOR start;
    KZS_VECTOR end;
    u32 colour[2];
    u32 spare;
};
static_assert(sizeof(AimLineRecord) == 40);

void AimLineStep(Task* task) {
    AimLineRecord* r = reinterpret_cast<AimLineRecord*>(task->work16);
    // life is tested before it is decremented, so a line spawned with 5 fades on five steps and
    // ends on the sixth.
    if (Ending() || r->life-- <= 0) {
        EffEnd(task);
        return;
    }
    // Each colour byte drops to 90%, rounded down, while the top byte is kept. A channel of 0x40
    // goes 64, 57, 51.
    for (u32& c : r->colour) {
        u32 out = c & 0xFF000000u;
        for (s32 shift = 0; shift < 24; shift += 8)
            out |= (u32)((f32)((c >> shift) & 0xFF) * 0.9f) << shift;
        c = out;
    }
}

void AimLineDisplay(Task* task) {
    AimLineRecord* r = reinterpret_cast<AimLineRecord*>(task->work16);
    const KZS_VECTOR points[2] = {r->start, r->end};
    DrawLine3D(points, &r->colour[0], 2);
}

// ---- Jet flames ----
const EffJetKind kWalkerJets[4] = {
    {0.17f, 0.12f, 0.03f}, {0.12f, 0.27f, 0.05f}, {0.25f, 0.12f, 0.03f}, {0.1f, 0.15f, 0.04f}};

void JetStep(Task* task) {
    // A false result means the flame is finished, so its data must not be touched afterwards.
    if (!EffJetFade(task)) return;
    TaskData1* d = task->data1;
    // The angle slots hold the bits of three floats, the velocity stored by WalkerJetSpawn;
    // reading them as angles would give nonsense.
    const KZS_VECTOR v = {SlotAs<f32>(d->ang[0]), SlotAs<f32>(d->ang[1]), SlotAs<f32>(d->ang[2])};
    d->pos.x += v.x;
    d->pos.y += v.y;
    d->pos.z += v.z;
}

void JetDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Brightness is cut to whole 255ths, so 0.5 becomes 127/255, about 0.498.
    const f32 a = (f32)(u8)(s32)(d->scale.x * 255.0f) / 255.0f;
    // The material colour is global, so it is put back after the quad to keep the fade out of
    // later drawing.
    const KzColourF saved = ConstMaterialColour;
    ConstMaterialColour = {a, a, a, a};
    EffBlendAdd();
    WalkerEffectQuad(d->index, d->byte3 + 29, &d->pos, d->scale.z, 0, 0x32, true);
    EffBlendNormal();
    ConstMaterialColour = saved;
}

// The direction (1, 0, 0) turned about Y by a, then about Z and X by the given angles.
KZS_VECTOR TurnedOut(KZS_ANGLE a, KZS_ANGLE az, KZS_ANGLE ax) {
    // The vector starts level, then tilts with the surface. For example, a = 0x4000 gives (0, 0,
    // 1), and ax = 0x4000 then turns it to (0, -1, 0).
    KZS_VECTOR v = {kzCos(a), 0.0f, kzSin(a)};
    const f32 cz = kzCos(az), sz = kzSin(az), cx = kzCos(ax), sx = kzSin(ax);
    v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
    return {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
}
} // namespace

void WalkerBulletSpawn(Task* parent, const KZS_VECTOR* vel, const KZS_VECTOR* muzzle) {
    if (Task* t = ShotNew(parent, WalkerBulletExec, "WalkerBulletExecutor", vel, muzzle))
        t->disp2 = WalkerBulletDisplay;
    // The muzzle flash appears even when the shot itself could not be created.
    GunfireSpawn(vel, muzzle);
}

// muzzle comes before vel here, the reverse of WalkerBulletSpawn. Both have the same type, so the
// compiler won't catch a swap.
void WalkerBazookaSpawn(Task* parent, const KZS_VECTOR* muzzle, const KZS_VECTOR* vel) {
    if (Task* t = ShotNew(parent, WalkerBazookaExec, "WalkerBazookaExecutor", vel, muzzle))
        t->disp = WalkerBazookaDisplay;
}

void WalkerBulletExec(Task* task) {
    ShotStep(task, false);
}

void WalkerBazookaExec(Task* task) {
    ShotStep(task, true);
}

void WalkerBulletDisplay(Task* task) {
    ShotDraw(task, 267);
}

void WalkerBazookaDisplay(Task* task) {
    const WalkerWork* ww = ShotOwner(task);
    // The base character is read before ShotDraw makes its own null check, so the test is needed
    // here too. Other base characters draw nothing.
    if (!ww) return;
    if (ww->head.baseChar == PLBASE_VILLAIN_WALKER) ShotDraw(task, 272);
    if (ww->head.baseChar == PLBASE_FOX_WALKER) ShotDraw(task, 327);
}

void WalkerAimLineSpawn(Task* walker, const KZS_VECTOR* start, const KZS_VECTOR* end) {
    const PlayerWork* pw = walker ? PlayerWorkOfTask(walker) : nullptr;
    // This check must precede the cast below, because only these two characters' work may be read
    // as a WalkerWork.
    if (!pw || (pw->baseChar != PLBASE_FOX_WALKER && pw->baseChar != PLBASE_VILLAIN_WALKER)) return;
    const s16 c = reinterpret_cast<const WalkerWork*>(pw)->sightTime;
    // The longer the sight time, the brighter the line: 45 falls in the 31 to 60 step and gives
    // 0xFF080418.
    const u32 colour = c >= 121  ? 0xFF401010
                       : c >= 61 ? 0xFF180818
                       : c >= 31 ? 0xFF080418
                       : c >= 16 ? 0xFF040414
                                 : 0xFF020210;
    Task* task = TaskSpawnChild(0, AimLineStep, walker);
    if (!task) return;
    AimLineRecord* r = static_cast<AimLineRecord*>(MemCallocG(1, sizeof(AimLineRecord), kShotFile, 1160));
    if (!r) {
        TaskRelease(task);
        return;
    }
    task->work16 = reinterpret_cast<TaskWork16*>(r);
    task->disp2 = AimLineDisplay;
    task->dest = NullRoutine;
    r->life = 5;
    r->start = *start;
    r->end = *end;
    r->colour[0] = r->colour[1] = colour;
}

void WalkerBlastSmoke(s32 player, const KZS_VECTOR* dir, const KZS_VECTOR* pos) {
    // The rear puff uses the unit direction, so its offset of 15 and speed of 0.7 don't depend on
    // the length of dir; the forward puff does scale with it.
    const KZS_VECTOR u = EffUnit(*dir);
    const KZS_VECTOR p = {pos->x - 15.0f * u.x, pos->y - 15.0f * u.y, pos->z - 15.0f * u.z};
    const KZS_VECTOR v = Scaled(u, -0.7f);
    PuffSpawn(21, player, p, v, 0.3f);
    PowderSpawn(&v, 8, &p, player);
    PuffSpawn(13, player, *pos, Scaled(*dir, 0.2f), 0.2f);
}

void WalkerShotSmoke(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* dir) {
    const KZS_VECTOR v = Scaled(*dir, 0.2f);
    PuffSpawn(21, player, *pos, v, 0.2f);
    PowderSpawn(&v, 8, pos, player);
    // Two puffs share a slow forward drift and separate along gravity, one against it and one with
    // it.
    const KZS_VECTOR a = Scaled(*dir, 0.05f), g = Scaled(GravityDir, 0.08f);
    PuffSpawn(13, player, *pos, {a.x - g.x, a.y - g.y, a.z - g.z}, 0.3f);
    PuffSpawn(13, player, *pos, {a.x + g.x, a.y + g.y, a.z + g.z}, 0.3f);
}

void WalkerSmokePuff(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* vel) {
    // Subtracting gravity makes the puff rise relative to the given velocity.
    const KZS_VECTOR g = Scaled(GravityDir, 0.08f);
    PuffSpawn(5, player, *pos, {vel->x - g.x, vel->y - g.y, vel->z - g.z}, 0.15f);
}

void WalkerLandingDust(const TaskData1* walker, s32 player, const KZS_VECTOR* point) {
    if (!walker) return;
    const f32 h = std::fabs(point->y - walker->pos.y);
    // Dust depends on the height gap between point and walker: above 40 gives none, above 30 one
    // small puff, otherwise two larger ones. A gap of 35 gives one of size 0.2.
    if (h > 40.0f) return;
    const s32 n = h > 30.0f ? 1 : 2;
    const f32 size = h > 30.0f ? 0.2f : 0.3f;
    for (s32 i = 0; i < n; i++) {
        // A random heading, tilted by the walker's own roll and pitch, spreads the dust along the
        // surface it stands on.
        const KZS_VECTOR u = TurnedOut((KZS_ANGLE)(EffRandom() * 65536.0f), walker->ang[2], walker->ang[0]);
        // The puff starts 6 units out from the point but at the walker's height, and u is also its
        // velocity, so it keeps moving outwards.
        const KZS_VECTOR p = {point->x + 6.0f * u.x, walker->pos.y + 6.0f * u.y, point->z + 6.0f * u.z};
        PuffSpawn(5, player, p, u, size);
    }
}

void WalkerHoverSmoke(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* dir) {
    // Each puff draws its own speed factor, from 0.35 upwards, so the two drift apart.
    for (s32 i = 0; i < 2; i++)
        PuffSpawn(5, player, *pos, Scaled(*dir, EffRandom() * 0.15f + 0.35f), 0.2f);
}

void WalkerJetSpawn(const KZS_VECTOR* pos, s32 player, s32 kind, const KZS_VECTOR* vel, f32 size) {
    Task* task = EffJetNew(player, JetStep, JetDisplay, "WalkerJetExecutor", kind, size, kWalkerJets);
    if (!task) return;
    TaskData1* d = task->data1;
    // With a random value below 1 this gives 0 to 3, one of the four flame frames 29 to 32, kept
    // for the flame's whole life.
    d->byte3 = (u8)(s32)(EffRandom() * 4.0f);
    SlotSet(d->ang[0], vel->x);
    SlotSet(d->ang[1], vel->y);
    SlotSet(d->ang[2], vel->z);
    d->pos = *pos;
}

void WalkerSparkSpawn(const KZS_VECTOR* pos, s32 player) {
    Task* task = PuffNew(SparkStep, 33, player, *pos, {0.0f, 0.0f, 0.0f}, 0.25f);
    if (!task) return;
    // The angle overwrites the zero velocity set just above, so it has to be stored after PuffNew
    // has filled the record.
    SlotSet(Puff(task)->vel.x, (KZS_ANGLE)(EffRandom() * 65536.0f));
    task->disp2 = SparkDisplay;
}
