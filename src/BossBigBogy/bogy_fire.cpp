// The ghost boss's fire: the bowls it throws from its hand, the rings of fire a bowl leaves where
// it lands (a column of rings, each 5 % smaller), the fire breath with its sweeping sparks and the
// chains of fire pillars the breath sends racing half a turn around the arena. All of them burn
// player 0 on contact, except while the boss is dying.
#include <cmath>
#include <cstring>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// A held bowl grows by 0.02 a frame and stops at 0.5, so it is full size after about 25 frames.
constexpr f32 kBowlSize = 0.5f;
constexpr f32 kBowlGrowth = 0.02f;
constexpr f32 kBowlRaise = 30.0f;
constexpr f32 kSparkTarget = 100.0f;
constexpr f32 kChainOffset = 80.0f;
constexpr f32 kBowlSpeed = 10.0f;
constexpr f32 kBurn = 15.0f;
constexpr f32 kPillarBurn = 50.0f;

// The private record of a fire object (its 64-byte slot).
struct FireWork {
    // Kept as a pointer and read again on each held frame, so the point must stay valid until the
    // bowl is thrown or dropped.
    const KZS_VECTOR* hand; // bowl: the hand point it is held at
    KZS_VECTOR target;
    KZS_VECTOR velocity;
    // The thrown bowl's blend between flying outward (0) and flying at its target (1), and the
    // amount added to it per frame.
    f32 t, step;
    f32 rate;    // growth or fade per frame
    s32 counter; // sprite counter
    s32 angle;   // breath: sweep angle; pillar: its angle along the chain
    s32 sweep;   // breath: sweep rate
    f32 maxSize; // pillar
    u32 spare[2];
};
// The record is laid over the task's 64-byte work slot, so a field added here must still fit in
// it.
static_assert(sizeof(FireWork) <= sizeof(TaskWork64));

// Valid just for tasks spawned with TASK_WORK64. The rings are spawned without it and keep their
// state in TaskData1.
FireWork* Work(Task* t) {
    return reinterpret_cast<FireWork*>(t->work64);
}
bool Held() {
    return TimeStopMask || GameHoldFlag;
}
// Angle 0 points along +z and a quarter turn (0x4000) along +x; the height is kept.
KZS_VECTOR Along(const KZS_VECTOR& p, s32 a, f32 d) {
    return {p.x + d * kzSin(a), p.y, p.z + d * kzCos(a)};
}
f32 FromCentre(const KZS_VECTOR& p) {
    return ArenaOffset(p, nullptr);
}

// Cells are numbered through 4 x 4 grids of 64-pixel squares, sixteen to a picture. Cell 26 is
// column 2, row 2 of picture 1, so its corner is at 128, 128.
void Sprite(const TaskData1* d, s32 cell, u32 flags, f32 alpha) {
    if (!BogyEffectTex.entries) return;
    const KZS_SPRITE_FRAME frame = {64, 64, 32, 32, (s16)((cell % 4) * 64), (s16)(((cell / 4) % 4) * 64),
                                    (s16)((cell % 4) * 64 + 64), (s16)(((cell / 4) % 4) * 64 + 64),
                                    (s16)(cell / 16), 0};
    KZS_SPRITE s = {d->pos, d->scale.x, d->scale.x, 0, &BogyEffectTex, &frame};
    kzSetBlend(8, 0);
    kzSetBlend(10, 1);
    ConstMaterialColour = {alpha, alpha, alpha, alpha};
    kzDrawSprite3D(0, &s, flags);
    // The colour and blend settings outlast this call, so they are put back for whatever draws
    // next.
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
}

void BowlDisplay(Task* t) {
    Sprite(t->data1, Work(t)->counter % 10, 50, 1.0f);
}
// The ring has no sprite counter: its exec leaves the cell in byte3 and the opacity in scale.z.
void WallDisplay(Task* t) {
    const TaskData1* d = t->data1;
    Sprite(d, (s32)d->byte3, 50, d->scale.z);
}
void SparkDisplay(Task* t) {
    Sprite(t->data1, Work(t)->counter % 10, 50, 1.0f);
}
// Runs through cells 26 to 31, each shown for four frames.
void PillarDisplay(Task* t) {
    Sprite(t->data1, 26 + (Work(t)->counter / 4) % 6, 48, 1.0f);
}

void BowlRings(const KZS_VECTOR& at) {
    SeStartAt(12, &at, nullptr, 0, 120);
    FireWallCreate(nullptr, &at, 8, 1.2f);
}

void BreathExec(Task* t);
void SparkExec(Task* t);
} // namespace

// ---- Burning ----
void FireBurnPlayer(Task* fire) {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    p->status |= 0x4;
    const s32 a = ArenaBearing(fire->data1->pos);
    PlayerSetVelocity(0, 5.0f * kzSin(a), 1.0f, 5.0f * kzCos(a));
}

// A hit has already burned the player when 1 is returned; callers use the result just to end the
// fire or leave rings. The BOGY_DEATH test here and in FireHitCylinder is what makes the fires
// harmless while the boss dies.
s32 FireHitSphere(Task* fire, f32 radius) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (BogyStateGet() == BOGY_DEATH || !p) return 0;
    const KZS_VECTOR& f = fire->data1->pos;
    const f32 dx = p->pos.x - f.x, dy = p->pos.y - f.y, dz = p->pos.z - f.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= radius) return 0;
    FireBurnPlayer(fire);
    return 1;
}

// The height is measured to both sides of the fire's position, so a halfHeight of 100 covers a
// band 200 tall.
s32 FireHitCylinder(Task* fire, f32 radius, f32 halfHeight) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (BogyStateGet() == BOGY_DEATH || !p) return 0;
    const KZS_VECTOR& f = fire->data1->pos;
    if (BogyFlat(f, p->pos) >= radius || std::fabs(p->pos.y - f.y) >= halfHeight) return 0;
    FireBurnPlayer(fire);
    return 1;
}

void FireRumble() {
    VibStart(0, 7, 1, 2);
}

s32 BogyBreathing() {
    return BogyStateGet() == BOGY_BREATH;
}

// ---- Bowls ----
Task* FireBowlCreate(Task* boss, const KZS_VECTOR* hand) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 3, BogyFireBowlExec, "BogyFireBowlExec");
    if (!t) return nullptr;
    t->disp = BowlDisplay;
    t->data1->scale.x = 0.0f;
    t->userWord = reinterpret_cast<u32>(boss);
    Work(t)->hand = hand;
    if (hand) t->data1->pos = {hand->x, hand->y + kBowlRaise, hand->z};
    return t;
}

void FireBowlThrow(Task* bowl) {
    // The exec test refuses a task that is not running the bowl routine, whose work slot would
    // hold something else.
    if (!bowl || bowl->exec != BogyFireBowlExec) return;
    TaskData1* d = bowl->data1;
    FireWork* w = Work(bowl);
    const TaskData1* p = PlayerData1Tbl[0];
    // The bowl first flies out along its arena bearing, so it aims at the player when he lies
    // within about 120 degrees of that heading (65536 units are a full turn). Otherwise the target
    // is the bowl's own position turned a third of the way around the arena.
    if (p && AngleDistance(BogyDir(d->pos, p->pos), ArenaBearing(d->pos)) <= 21844)
        w->target = p->pos;
    else
        ArenaRotatePoint(&w->target, d->pos, -21845);
    SeStartAt(11, &d->pos, nullptr, 0, 120);
    d->action = 1;
    // Index 0 makes the exec work out the flight anew from the target, which therefore has to be
    // stored before its next run.
    d->index = 0;
}

void FireBowlDrop(Task* bowl) {
    if (!bowl || bowl->exec != BogyFireBowlExec) return;
    bowl->data1->action = 2;
    bowl->data1->index = 0;
}

// Action 0 is held, 1 thrown and 2 fading out; index 0 marks the first frame of an action, where
// its values are set up.
void BogyFireBowlExec(Task* t) {
    if (TimeStopMask) return;
    TaskData1* d = t->data1;
    FireWork* w = Work(t);
    w->counter = (w->counter + 1) % 10;
    switch (d->action) {
    case 0:
        if (d->index == 0) {
            w->rate = kBowlGrowth;
            d->index = 1;
        }
        d->scale.x = d->scale.x + w->rate < kBowlSize ? d->scale.x + w->rate : kBowlSize;
        if (w->hand) d->pos = {w->hand->x, w->hand->y + kBowlRaise, w->hand->z};
        break;
    case 1: {
        if (d->index == 0) {
            const f32 dx = w->target.x - d->pos.x, dy = w->target.y - d->pos.y, dz = w->target.z - d->pos.z;
            const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            w->t = 0.0f;
            // The step makes the turn last about as long as the direct flight: a target 200 away
            // gives 10 / 200 = 0.05, some twenty frames. A distance of zero takes 1 to avoid the
            // division.
            w->step = dist > 0.0f ? kBowlSpeed / dist : 1.0f;
            d->index = 1;
        }
        if (d->index == 1) {
            const f32 dx = w->target.x - d->pos.x, dy = w->target.y - d->pos.y, dz = w->target.z - d->pos.z;
            const f32 len = std::sqrt(dx * dx + dy * dy + dz * dz);
            const KZS_VECTOR u = len > 0.0f ? KZS_VECTOR{dx / len, dy / len, dz / len} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
            const s32 e = ArenaBearing(d->pos);
            // The heading swings from outward to the target as t grows: at t = 0.25 the speed is
            // 7.5 outward and 2.5 towards the target. Height changes through the target part
            // alone, so the throw starts level.
            w->velocity = {kBowlSpeed * (w->t * u.x + (1.0f - w->t) * kzSin(e)), kBowlSpeed * w->t * u.y,
                           kBowlSpeed * (w->t * u.z + (1.0f - w->t) * kzCos(e))};
            w->t += w->step;
            // From here the last velocity is kept, so a bowl that misses flies on straight until
            // one of the tests below ends it.
            if (w->t > 1.0f) d->index = 2;
        }
        d->pos = {d->pos.x + w->velocity.x, d->pos.y + w->velocity.y, d->pos.z + w->velocity.z};
        const f32 r = FromCentre(d->pos);
        // Landing on the floor or coming within 120 of the centre leaves rings and shakes the pad;
        // leaving the arena past 400 leaves rings without the shake. The player is tested last, so
        // a bowl that ends on a boundary does not burn him itself.
        if (d->pos.y < BOGY_FLOOR || r < 120.0f) {
            BowlRings(d->pos);
            FireRumble();
            TaskRetire(t);
        } else if (r > 400.0f) {
            BowlRings(d->pos);
            TaskRetire(t);
        } else if (FireHitSphere(t, kBurn)) {
            BowlRings(d->pos);
            FireRumble();
            TaskRetire(t);
        }
        break;
    }
    case 2:
        if (d->index == 0) {
            w->rate = 0.05f;
            d->index = 1;
        }
        d->scale.x -= w->rate;
        // From full size this takes about ten frames.
        if (d->scale.x < 0.05f) TaskRetire(t);
        break;
    default:
        break;
    }
}

// ---- Rings ----
Task* FireWallCreate(Task* parent, const KZS_VECTOR* point, s32 rings, f32 size) {
    // This also ends a column: the last ring has index 0 and asks for 0 more.
    if (rings < 1 || !point) return nullptr;
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, BogyFireWallExec, parent)
                     : TaskSpawn(TASK_DATA1, 3, BogyFireWallExec, "BogyFireWallExec");
    if (!t) return nullptr;
    t->disp = WallDisplay;
    TaskData1* d = t->data1;
    d->pos = *point;
    // Holds how many rings are still to come above this one, in a byte.
    d->index = (u8)(rings - 1);
    d->timer = 0;
    d->scale.x = size;
    d->scale.z = 1.0f;
    d->byte3 = 10;
    // Tall columns sound at their start: of eight rings the first two (index 7 and 6) pass this
    // test, while a spark's column of three is silent.
    if (d->index >= 6) SeStartAt(12, point, nullptr, 0, 120);
    return t;
}

void BogyFireWallExec(Task* t) {
    if (Held()) return;
    TaskData1* d = t->data1;
    d->timer++;
    // Each ring makes the next one on its second frame, so the column builds upwards; the status
    // bit keeps a ring from making two.
    if (d->timer == 2 && !(d->status & 0x100)) {
        d->status |= 0x100;
        // The gap shrinks with the rings: one of size 1.2 puts the next 14.4 higher, with size
        // 1.14.
        const KZS_VECTOR up = {d->pos.x, d->pos.y + 12.0f * d->scale.x, d->pos.z};
        FireWallCreate(t, &up, d->index, d->scale.x * 0.95f);
    }
    if (d->timer < 32) {
        const s32 c = d->timer / 2;
        // Frames 1 to 31 run through cells 10 to 25, two frames each, while the opacity falls
        // evenly; at frame 16 it is 0.5.
        d->byte3 = (u8)((c > 15 ? 15 : c) + 10);
        d->scale.z = 1.0f - (f32)d->timer / 32.0f;
        if (FireHitSphere(t, kBurn)) TaskRetire(t);
    } else {
        TaskRetire(t);
    }
}

// ---- Breath, sparks and pillars ----
Task* FireBreathCreate(Task* boss, const KZS_VECTOR* mouth) {
    if (!boss || !mouth) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, BreathExec, boss);
    if (!t) return nullptr;
    t->data1->pos = Along(*mouth, ArenaBearing(*mouth), 20.0f);
    // The sweep starts 45 degrees to one side and crosses to the other in 64 frames.
    Work(t)->angle = -0x2000;
    Work(t)->sweep = 256;
    return t;
}

// The velocity covers the way to the target in 20 frames. SparkExec judges landing by the height
// alone, so the target is meant to lie below the emitter.
Task* FireSparkCreate(Task* emitter, const KZS_VECTOR* target) {
    if (!emitter || !target) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, SparkExec, emitter);
    if (!t) return nullptr;
    t->disp = SparkDisplay;
    FireWork* w = Work(t);
    const KZS_VECTOR& s = emitter->data1->pos;
    t->data1->pos = s;
    w->target = *target;
    w->velocity = {(target->x - s.x) / 20.0f, (target->y - s.y) / 20.0f, (target->z - s.z) / 20.0f};
    t->data1->scale.x = 0.3f;
    t->data1->index = 1;
    return t;
}

// The point is the previous pillar's position, not the start of the chain, except at angle 0,
// where the pillar stands on the point itself. Steps of 2048 from 0 up to the limit 0x8000 give at
// most 16 pillars.
Task* FireBreathBCreate(const KZS_VECTOR* point, s32 angle) {
    if (!point || angle >= 0x8000) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 3, BogyFireBreathBExec, "BogyFireBreathBExec");
    if (!t) return nullptr;
    t->disp = PillarDisplay;
    TaskData1* d = t->data1;
    FireWork* w = Work(t);
    if (angle == 0) {
        d->pos = *point;
    } else {
        const KZS_VECTOR c = {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z};
        // The direction is read anew for each pillar, so a chain follows the boss's orbit
        // direction if that changes on the way.
        const s32 turn = BogyOrbitReversedGet() == 1 ? -2048 : 2048;
        d->pos = ArenaRingPointAt(BogyDir(c, *point) + turn, FromCentre(*point));
        d->pos.y = -30.0f;
    }
    w->angle = angle;
    d->scale.x = 0.2f;
    w->maxSize = 3.0f - 0.5f * BogyRandom();
    // Growth from 0.2 to the full size takes ten frames whatever size was drawn.
    w->rate = (w->maxSize - 0.2f) * 0.1f;
    d->index = 1;
    // The owner key is the routine's address plus the chain angle, so successive pillars of a
    // chain have different keys, while pillars at the same step of different chains share one.
    SeKeepOwned(15, reinterpret_cast<void*>(reinterpret_cast<u32>(BogyFireBreathBExec) + (u32)angle), &d->pos, 1,
                120, 15);
    return t;
}

namespace {
void BreathExec(Task* t) {
    if (Held()) return;
    TaskData1* d = t->data1;
    FireWork* w = Work(t);
    d->timer++;
    const s32 bearing = ArenaBearing(d->pos);
    // Six chains start in two groups two frames apart: at radii 130, 180 and 230, then between and
    // beyond them at 155, 205 and 255.
    if (d->timer == 84 || d->timer == 86) {
        const KZS_VECTOR p = Along(d->pos, bearing, kChainOffset);
        KZS_VECTOR o;
        ArenaOffset(p, &o);
        const f32 first = d->timer == 84 ? 130.0f : 155.0f;
        for (s32 i = 0; i < 3; i++) {
            KZS_VECTOR at = ArenaRingPoint(o, first + 50.0f * (f32)i);
            at.y = 0.0f;
            FireBreathBCreate(&at, 0);
        }
    }
    w->angle += w->sweep;
    if (w->angle > 0x2000) {
        w->angle = 0x2000;
        w->sweep = -256;
    } else if (w->angle < -0x2000) {
        // Once the sweep is back at its starting side it stops, and a zero sweep also ends the
        // sparks.
        w->sweep = 0;
    }
    // The sweep reaches its far side and returns by frame 130, so a full breath throws twelve
    // sparks, on frames 10 to 120.
    if (d->timer % 10 == 0 && d->timer < 180 && w->sweep != 0) {
        KZS_VECTOR at = Along(d->pos, bearing + w->angle, kSparkTarget);
        at.y = -15.0f;
        FireSparkCreate(t, &at);
    }
    if (BogyStateGet() != BOGY_BREATH) TaskRetire(t);
}

void SparkExec(Task* t) {
    if (Held()) return;
    TaskData1* d = t->data1;
    FireWork* w = Work(t);
    w->counter = (w->counter + 1) % 10;
    if (d->index == 1) {
        d->scale.x = d->scale.x + 0.02f < 1.0f ? d->scale.x + 0.02f : 1.0f;
        d->pos = {d->pos.x + w->velocity.x, d->pos.y + w->velocity.y, d->pos.z + w->velocity.z};
        // On landing the spark is set on the target height and swells to size 2, then burns down
        // over about 95 frames, during which it can still hit.
        if (d->pos.y < w->target.y) {
            d->pos.y = w->target.y;
            d->scale.x = 2.0f;
            d->index = 3;
        }
    } else if (d->index == 3) {
        d->scale.x -= 0.02f;
        if (d->scale.x < 0.1f) {
            TaskRetire(t);
            return;
        }
    }
    if (FireHitSphere(t, kBurn)) {
        // The rings are made without a parent, as the spark itself is retired next.
        FireWallCreate(nullptr, &d->pos, 3, 1.0f);
        TaskRetire(t);
    }
}
} // namespace

// A pillar grows (1), stands for a frame (2), shrinks and hands on to the next pillar (3), then
// dies away (4). Each link takes about 21 frames.
void BogyFireBreathBExec(Task* t) {
    if (Held()) return;
    TaskData1* d = t->data1;
    FireWork* w = Work(t);
    w->counter++;
    switch (d->index) {
    case 1:
        d->scale.x += w->rate;
        if (d->scale.x >= w->maxSize) {
            d->timer = 1;
            d->index = 2;
        }
        break;
    case 2:
        if (--d->timer <= 0) d->index = 3;
        break;
    case 3:
        d->scale.x -= w->rate;
        if (d->scale.x < 0.4f) {
            // The chain goes on just while the boss is still breathing, so leaving that state
            // stops every chain at its present pillar. Moving to index 4 keeps a pillar from
            // making a second successor.
            if (BogyBreathing()) FireBreathBCreate(&d->pos, w->angle + 2048);
            d->index = 4;
        }
        break;
    case 4:
        d->scale.x -= w->rate;
        if (d->scale.x < 0.1f) {
            TaskRetire(t);
            return;
        }
        break;
    default:
        break;
    }
    // The pillar rises with the square of its size: about -29.7 at 0.2 and 42 at 3.
    d->pos.y = d->scale.x * d->scale.x * 8.0f - 30.0f;
    // The results are ignored because a pillar goes on burning after a hit. The cylinder catches a
    // player well above or below the sphere of 50.
    FireHitSphere(t, kPillarBurn);
    FireHitCylinder(t, 30.0f, 100.0f);
}
