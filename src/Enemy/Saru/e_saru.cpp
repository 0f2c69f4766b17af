// E SARU: initialisation from its SET record, the hops in circles, the throws, the watch over
// the last bomb thrown, the hit with its points and the display.
#include "src/Enemy/Saru/e_saru.h"

#include <cmath>
#include <cstdint>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Runs a robot monkey as a per-frame task: ESaruExec picks a handler by d->action, from Init on
// the first frame through circling (Idle) and throwing (Throw) to retirement. The handlers do not
// switch animations themselves. They write motion.req, EnemyMotionStep acts on it later in the
// same frame, and the next frame's handlers read back cur, prev, frame and events. A held bomb is
// the monkey's first child and is marked by SARU_HOLDING, while the task's spare word remembers
// the latest bomb for WatchThrown. Circle sets x and z and Hop sets y, both measured from w->home.
KZS_TEXTURE_NAME g_texNames[3] = {
    {"saru_all", 0, nullptr}, {"saru_eye", 0, nullptr}, {"saru_body", 0, nullptr}};

// Motions: hop, throw, turn, hold, throw the large bomb, blow up.
KZS_MOTION g_motionData[6] = {{nullptr, 4, 0, 0}, {nullptr, 6, 0, 0}, {nullptr, 4, 0, 0},
                              {nullptr, 4, 0, 0}, {nullptr, 8, 0, 0}, {nullptr, 6, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[6] = {"motion_enemy_saru_hop",         "motion_enemy_saru_throw",
                                         "motion_enemy_saru_turn",        "motion_enemy_saru_hold",
                                         "motion_enemy_saru_throw_large", "motion_enemy_saru_blow_up"};
// Handed to EnemyMotionKeysFromData together with g_motionData, so the names must stay in the
// order of those six records.
DataExportTable<6> g_motionKeys = {kMotionKeysNames, "E SARU"};
// Row order is the SARU_MOT_ numbering, and the fourth value is the entry that follows.
// SARU_MOT_PICK_UP, the last row, plays the hop keys once and leads into SARU_MOT_THROW, which
// ThrowSmall relies on. The two turns share one record and differ in playing it forward or back.
const EnemyMotionEntry kMotions[9] = {
    {&g_motionData[0], EMOT_LOOP, 0, SARU_MOT_HOP_A, 0, 0.25f, 0.14f},
    {&g_motionData[0], EMOT_LOOP, 0, SARU_MOT_HOP_B, 0, 0.25f, 0.14f},
    {&g_motionData[1], EMOT_ONCE_NEXT, 0, SARU_MOT_HOP_A, 0, 0.25f, 0.13f},
    {&g_motionData[2], EMOT_ONCE_NEXT, 0, SARU_MOT_HOP_A, 0, 1.0f, 0.1f},
    {&g_motionData[2], EMOT_BACK_NEXT, 0, SARU_MOT_HOP_B, 0, 1.0f, 0.1f},
    {&g_motionData[3], EMOT_LOOP, 0, SARU_MOT_HOLD, 0, 0.25f, 0.08f},
    {&g_motionData[4], EMOT_ONCE_NEXT, 0, SARU_MOT_HOP_A, 0, 1.0f, 0.14f},
    {&g_motionData[5], EMOT_ONCE_HOLD, 0, SARU_MOT_BLOW_UP, 0, 1.0f, 0.14f},
    {&g_motionData[0], EMOT_ONCE_NEXT, 0, SARU_MOT_THROW, 0, 0.25f, 0.13f},
};

// The model tree from the data module: the body, its root placed where the hands hold a bomb;
// head and tail nodes. The break-up throws all three.
DataExportCache g_model;
const char* const kPartNames[3] = {"object_enemy_saru_part0", "object_enemy_saru_part1",
                                   "object_enemy_saru_part2"};
DataExportTable<3> g_parts = {kPartNames, "E SARU"};
KZS_OBJECT* Model() {
    return EnemyModelTree(&g_model, "object_enemy_saru", "E SARU");
}

// The two spheres differ only in their third value, 0x77 against 0x71. Variant 2 takes the second,
// the other variants the first.
const ColliShape kSpheres[2] = {
    {0, COLLI_FORM_SPHERE, 0x77, 0x21, 0x400, {0.0f, 3.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x71, 0x21, 0x400, {0.0f, 3.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// Units a frame along the circle, as an angle per frame for a radius: 0.18 x 65536.
constexpr f32 kCircleStep = 11796.48f;
constexpr f32 kTwoPi = 6.28318548f;

// EnemyWork use: dust flag, bomb kind and throw interval; the circle angle and the circling
// speed; turnStep holds the wanted circling speed while circling.
constexpr EnemyOwnerField<&EnemyWork::byte70> DustFlag{};
constexpr EnemyOwnerField<&EnemyWork::byte71> BombKind{};
constexpr EnemyOwnerField<&EnemyWork::short72> Interval{};
constexpr EnemyOwnerField<&EnemyWork::word1> CircleAngle{};
constexpr EnemyOwnerField<&EnemyWork::word4> CircleSpeed{};

// The record's scale.y widens or narrows a base radius of 40, so 20 gives a circle of 60 and -40
// gives none.
f32 Radius(const TaskData1* d) {
    return d->scale.y + 40.0f;
}

f32 Random() {
    return EffectRandom();
}

// The bomb last thrown, kept in the task's spare word.
Task* Thrown(const Task* task) {
    return reinterpret_cast<Task*>((uintptr_t)task->spare);
}
void ThrownSet(Task* task, Task* bomb) {
    task->spare = (u32)(uintptr_t)bomb;
}

// True when t is still linked in level 2 or 3 (a thrown bomb, or the ring made instead).
bool StillLinked(const Task* t) {
    // Only addresses are compared and t itself is not read, because the bomb may already have been
    // freed. The inner loop ends on a null link as well as on a return to the head.
    for (s32 level = 2; level <= 3; level++) {
        Task* head = TaskLevelHeads[level];
        if (!head) continue;
        Task* x = head;
        do {
            if (x == t) return true;
            x = x->next;
        } while (x && x != head);
    }
    return false;
}

// The wanted circling speed for a direction sign; a circle of radius 0 has none.
s32 WantedSpeed(const TaskData1* d, f32 sign) {
    // With scale.y 0 the radius is 40 and the circumference about 251.3, so the step is 11796.48 /
    // 251.3, about 46.9 angle units a frame. That is 0.18 units of ground, whatever the radius.
    const f32 circumference = kTwoPi * Radius(d);
    if (circumference == 0.0f) return 0;
    return SetParamInt(sign * kCircleStep / circumference);
}

void Init(Task* task, TaskData1* d) {
    s32 variant = SetParamInt(d->scale.x);
    // An unknown variant becomes 0, the bomb thrower.
    if (variant < 0 || variant > 2) variant = 0;
    d->index = (u8)variant;
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    if (!ColliAttach(task, &kSpheres[variant == 2 ? 1 : 0], 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    d->colli->radius = 8.0f;
    // ang[0] packs three settings: the low byte is the bomb kind, bits 8 to 11 turn the dust on,
    // and bits 12 to 15 ask for placement on the ground. 0x1102 means kind 2, dust, and set on the
    // ground. All three must be read before ang[0] is cleared below.
    DustFlag(w) = (d->ang[0] & 0xf00) != 0;
    if (variant == 0) {
        const s32 kind = d->ang[0] & 0xff;
        BombKind(w) = (u8)(kind <= 4 ? kind : 0);
        Interval(w) = EnemyIntervalFit((u16)d->ang[2]);
    }
    d->timer = 0;
    d->action = variant == 0 ? SARU_CIRCLE_THROWER : SARU_CIRCLE_HOPPER;
    w->flags |= ENEMY_DEFEAT_ANIMAL | ENEMY_DEFEAT_SPARK;
    const f32 range = EnemyReachParam(d) + 80.0f;
    EnemyRangeSet(w, range, range);
    w->vel.x = w->vel.z = 0.0f;
    // This has to come before home is stored, since Hop measures its height from home.y. A ground
    // height of -1000000 means none was found, and the record's own height stays.
    if (d->ang[0] & 0xf000) {
        const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, nullptr);
        if (ground != -1000000.0f) d->pos.y = ground;
    }
    // From here on the angles describe the monkey's pose, so the settings they carried are wiped.
    // ang[1] is kept as its facing.
    d->ang[0] = d->ang[2] = 0;
    w->home = d->pos;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = Model();
    w->motion.req = SARU_MOT_HOP_A;
    if (variant == 0) BombTexturesLoad();
    EnemyMotionStep(&w->motion);
    ThrownSet(task, nullptr);
    // One texture holder serves all monkeys, and only the first to find it empty loads it.
    if (!SaruTexHolder) {
        EnemyTexLoad(&SaruTexHolder, "E_SARUTEX", &SaruTexList);
        if (SaruTexHolder) SaruTexHolder->dest = SaruTexRelease;
    }
    task->dest = EnemyTaskDestructor;
    task->disp = ESaruDraw;
}

// Walks the monkey round its circle. About every 300 frames it draws a new direction into
// turnStep, the real speed eases toward that value, and the position is worked out afresh from the
// angle.
void Circle(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    EnemyMotion& m = w->motion;
    // Direction changes wait for the motion's last-frame event, so a hop is not cut off midway. If
    // the timer runs out earlier it rests at 0 until that event comes.
    const bool endsNext = (m.events & EMOT_EVENT_LAST) != 0;
    if (w->timer <= 0 && endsNext) {
        w->timer = (s16)(300.0f + 10.0f * Random());
        // A draw below 1/3 circles with a growing angle and wants hop A, one from 1/3 up to 2/3
        // circles the other way with hop B, and a higher one brings the monkey to a stop.
        switch ((s32)(3.0f * Random())) {
        case 0:
            w->turnStep = WantedSpeed(d, 1.0f);
            if (m.cur == SARU_MOT_HOP_B) m.req = SARU_MOT_TURN_A;
            break;
        case 1:
            w->turnStep = WantedSpeed(d, -1.0f);
            if (m.cur == SARU_MOT_HOP_A) m.req = SARU_MOT_TURN_B;
            break;
        default:
            w->turnStep = 0;
            m.req = Random() > 0.5f ? SARU_MOT_TURN_A : SARU_MOT_TURN_B;
            break;
        }
    } else if (w->timer > 0) {
        w->timer--;
        // Turns the monkey's animation over now and then at the end of a hop, on a draw above 0.9.
        // The circling speed is left alone.
        if (endsNext && (m.cur == SARU_MOT_HOP_A || m.cur == SARU_MOT_HOP_B) && Random() > 0.9f)
            m.req = m.cur == SARU_MOT_HOP_B ? SARU_MOT_TURN_A : SARU_MOT_TURN_B;
    }
    CircleSpeed(w) = AngleApproach((KZS_ANGLE)CircleSpeed(w), (KZS_ANGLE)w->turnStep, 0x40);
    // A yaw y points along (cos y, -sin y), the same form as the position below. A quarter turn
    // ahead of the circle angle is therefore the tangent for a growing angle, 0xc000 the tangent
    // for a shrinking one, and 0x8000 faces the centre.
    const s32 facing = w->turnStep > 0 ? 0x4000 : w->turnStep < 0 ? 0xc000 : 0x8000;
    d->ang[1] = AngleApproach(d->ang[1], (KZS_ANGLE)(CircleAngle(w) + facing), 0x400);
    CircleAngle(w) += CircleSpeed(w);
    const f32 a = kzAngleToRadians((KZS_ANGLE)CircleAngle(w)), r = Radius(d);
    // Set from home and the angle instead of adding steps, so no error builds up. Throw leaves
    // CircleAngle alone, so the monkey goes on from the same spot afterwards.
    d->pos.x = w->home.x + std::cos(a) * r;
    d->pos.z = w->home.z - std::sin(a) * r;
}

void SetNear(TaskData1* d, const EnemyWork* w) {
    if (EnemyPlayerNearFlat(w, d))
        d->status |= SARU_NEAR;
    else
        d->status &= (u16)~SARU_NEAR;
}

// On a hit, hands the break-up the action SARU_DESTROYED and 100 points. The task itself is
// retired by the default case of ESaruExec on its next run.
void Defeat(Task* task, TaskData1* d, EnemyWork* w) {
    if (!EnemyCheckHit(d, w)) return;
    KZS_OBJECT* model = Model();
    const EnemyPartList parts =
        EnemyPartsListed({g_parts.RootModel(0), g_parts.RootModel(1), g_parts.RootModel(2)});
    const EnemyBreakUp breakUp = {
        parts.parts, &SaruTexList, model, {0.55f, 0.55f, 0.55f}, {0.0f, -3.0f, 0.0f}};
    EnemyDestroyedBreakUp(task, d, w, SARU_DESTROYED, 100, &breakUp);
}

void Idle(Task* task, TaskData1* d, EnemyWork* w) {
    Circle(d, w);
    SetNear(d, w);
    // Only variant 0 goes over to throwing; the hoppers get SARU_NEAR too but do not act on it.
    if ((d->status & SARU_NEAR) && d->index == 0) {
        d->action = SARU_THROW;
        d->timer = 0;
    }
    if (!TimeStopMask) d->timer++;
    Defeat(task, d, w);
}

// Lets the held bomb (the monkey's first child) go: it is discarded and its kind and position
// are handed back. False without one.
bool DropHeld(Task* task, s32* kind, KZS_VECTOR* at) {
    Task* held = task->child;
    // On this path the outputs are not written, so callers fill kind and position with fallbacks
    // first.
    if (!held || !held->data1) return false;
    held->data1->status &= (u16)~0x8000;
    // The bomb is released only when its task next runs, so its data can still be read in the
    // lines below.
    held->exec = TaskRelease;
    *kind = held->data1->index;
    *at = held->data1->pos;
    return true;
}

// The bomb is created as a child, which is how DropHeld and PlaceHeld find it and why ESaruExec
// does not cull the monkey meanwhile. The flag check keeps repeated calls from making a second
// bomb.
void Hold(Task* task, TaskData1* d, s32 kind) {
    if (d->status & SARU_HOLDING) return;
    ThrownSet(task, EnemyBombCreate(task, &d->pos, kind, BOMB_HOLD));
    d->status |= SARU_HOLDING;
}

// Called each frame once the interval has passed, and steps by the current motion: first it
// requests the large throw, then at the release point either lets the bomb go or requests the
// blow-up, whose end sets off the explosion.
void ThrowLarge(Task* task, TaskData1* d, EnemyWork* w) {
    EnemyMotion& m = w->motion;
    s32 kind = 2;
    KZS_VECTOR at = d->pos;
    if (m.cur == SARU_MOT_BLOW_UP) {
        if (!(m.events & EMOT_EVENT_END)) return;
        DropHeld(task, &kind, &at);
        EnemyBombCreate(nullptr, &at, 2, BOMB_EXPLODE);
        d->timer = 0;
        d->status = (u16)((d->status & ~SARU_HOLDING) | 0x4); // its own hit check destroys it
    } else if (m.cur == SARU_MOT_THROW_LARGE) {
        // The window is 0.14 wide, like the last value of this motion's row in kMotions. If that
        // value changes, the window must change with it, or the release could be missed or happen
        // twice.
        if (!(m.frame > 5.86f && m.frame < 6.0f)) return;
        if (Random() <= 0.5f) {
            DropHeld(task, &kind, &at);
            // Created without a parent, so the flying bomb is no longer the monkey's child.
            ThrownSet(task, EnemyBombCreate(nullptr, &at, kind, BOMB_THROW));
            d->status &= (u16)~SARU_HOLDING;
            d->timer = 0;
        } else {
            m.req = SARU_MOT_BLOW_UP;
        }
    } else {
        m.req = SARU_MOT_THROW_LARGE;
    }
}

void ThrowSmall(Task* task, TaskData1* d, EnemyWork* w) {
    EnemyMotion& m = w->motion;
    // While prev still reads SARU_MOT_PICK_UP the release further down is not reached, so the bomb
    // is in the hands before it can be thrown.
    if (m.cur == SARU_MOT_THROW && m.prev == SARU_MOT_PICK_UP) {
        Hold(task, d, BombKind(w)); // just picked up
        return;
    }
    if (m.cur != SARU_MOT_THROW && m.cur != SARU_MOT_PICK_UP) {
        m.req = SARU_MOT_PICK_UP;
        return;
    }
    if (!(m.frame >= 3.87f && m.frame < 4.0f)) return;
    s32 kind = BombKind(w);
    KZS_VECTOR at = d->pos;
    const bool held = DropHeld(task, &kind, &at);
    // When a ring is made, the spare word still names the held bomb. Its exec is now TaskRelease,
    // so WatchThrown drops it.
    Task* ring = held && kind == 4 ? EnemyBombRing(&at) : nullptr;
    if (!ring) ThrownSet(task, EnemyBombCreate(nullptr, &at, kind, BOMB_THROW));
    d->status &= (u16)~SARU_HOLDING;
    d->timer = 0;
}

// The held bomb in the monkey's hands: the hold pose's root point, turned and placed.
void PlaceHeld(Task* task, TaskData1* d, EnemyWork* w) {
    Task* held = task->child;
    const s8 cur = w->motion.cur;
    if (!(d->status & SARU_HOLDING) || !held || !held->data1) return;
    if (cur != SARU_MOT_THROW && cur != SARU_MOT_HOLD && cur != SARU_MOT_THROW_LARGE &&
        cur != SARU_MOT_BLOW_UP)
        return;
    // The motion state has to be selected before kzSetMotion. The pose is taken from the hold
    // motion at the current frame, even while another motion is playing.
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(kMotions[SARU_MOT_HOLD].motion, w->motion.frame);
    f32 pos[3] = {0, 0, 0}, quat[4] = {1, 0, 0, 0}, scale[3] = {1, 1, 1};
    KZS_ANGLE ang[3] = {0, 0, 0};
    kzGetNodeTransform(w->motion.object, pos, ang, quat, scale); // no model: the robot's origin
    const f32 k = BombKind(w) == 2 ? 5.0f : 1.0f;
    // Swaps the model's axes for the monkey's own, z to x and x to -z, and lifts the bomb by its
    // scale, five times as far for kind 2. A root at (1, 2, 3) with scale.y 1 and a small bomb
    // gives (3, 3, -1).
    KZS_VECTOR at = {pos[2], pos[1] + k * held->data1->scale.y, -pos[0]};
    EnemyLocalToWorld(d, &at);
    held->data1->pos = at;
}

void Throw(Task* task, TaskData1* d, EnemyWork* w) {
    SetNear(d, w);
    w->turnStep = 0x300;
    const s32 p = NearestPlayer(&d->pos);
    if (p == 0 || p == 1) EnemyTurnToPlayer(d, p, w);
    const s8 cur = w->motion.cur;
    // Once the interval has passed, the throw is carried through even if the player walks away.
    // The two throw routines set the timer back to 0 when they finish.
    if (d->timer > Interval(w)) {
        if (BombKind(w) == 2)
            ThrowLarge(task, d, w);
        else
            ThrowSmall(task, d, w);
    } else if (!(d->status & SARU_NEAR) && cur != SARU_MOT_HOLD) {
        // Not reached while the hold motion plays, so a monkey with the large bomb up throws it
        // before it goes back to circling.
        d->action = SARU_CIRCLE_THROWER;
    } else if (BombKind(w) == 2 && cur != SARU_MOT_HOLD && cur != SARU_MOT_THROW_LARGE &&
               cur != SARU_MOT_BLOW_UP) {
        w->motion.req = SARU_MOT_HOLD;
        Hold(task, d, 2);
    }
    // Runs after the branches above so that a bomb created this frame is placed at once.
    PlaceHeld(task, d, w);
    Defeat(task, d, w);
}

void Hop(TaskData1* d, const EnemyWork* w) {
    const EnemyMotion& m = w->motion;
    f32 h = 0.0f;
    if (m.cur == SARU_MOT_HOP_A || m.cur == SARU_MOT_HOP_B) {
        const f32 f = m.frame;
        // Height over the hop's frames: nothing up to 0.5, rising to 1.5 at frame 2, then the
        // falling formula. Frame 1.5 gives 1.0, frame 2.2 gives 0.45, and frame 3 gives -0.75,
        // which is cut to 0.
        h = f > 2.0f ? (2.5f - f) * 1.5f : f - 0.5f;
        if (h < 0.0f) h = 0.0f;
    }
    d->pos.y = w->home.y + h;
}

// The last bomb thrown: forgotten once it goes; the monkey laughs when its blast caught a player.
void WatchThrown(Task* task, const TaskData1* d) {
    Task* bomb = Thrown(task);
    if (!bomb) return;
    // The link test must come first: a freed bomb's exec and spare may not be read.
    if (!StillLinked(bomb) || bomb->exec == TaskRelease) {
        ThrownSet(task, nullptr);
    } else if (bomb->spare & BOMB_TOUCHED_PLAYER) {
        // Forgetting the bomb here makes the laugh play once per bomb.
        ThrownSet(task, nullptr);
        SeStartAt(0x400a, &d->pos, nullptr, 0, 60);
    }
}
} // namespace

KZS_TEXTURE_LIST SaruTexList = {g_texNames, 3};
Task* SaruTexHolder = nullptr;

void ESaruExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == SARU_INIT) {
        Init(task, d);
        return;
    }
    // A monkey holding a bomb is not culled, nor one defeated last frame (it retires for good
    // below, whatever its distance).
    if (!task->child && d->action != SARU_DESTROYED && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    if (!w) return;
    switch (d->action) {
    case SARU_CIRCLE_THROWER:
    case SARU_CIRCLE_HOPPER:
        Idle(task, d, w);
        break;
    case SARU_THROW:
        Throw(task, d, w);
        break;
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    // Throw compares this count with the interval.
    d->timer++;
    if (!TimeStopMask) {
        // Stepping after the handlers lets this frame's motion requests take effect before Hop and
        // the dust read the frame.
        EnemyMotionStep(&w->motion);
        Hop(d, w);
        const s8 cur = w->motion.cur;
        if (DustFlag(w) && (cur == SARU_MOT_HOP_A || cur == SARU_MOT_HOP_B) && w->motion.frame < 0.14f) {
            // A fifth of this frame's movement. lastPos must still hold the previous position, so
            // EnemyPositionSave comes after it.
            const KZS_VECTOR v = {0.2f * (d->pos.x - w->lastPos.x), 0.2f * (d->pos.y - w->lastPos.y),
                                  0.2f * (d->pos.z - w->lastPos.z)};
            DustSpawn(&d->pos, &v, 1.0f);
        }
        EnemyPositionSave(w, d);
        WatchThrown(task, d);
    }
    ColliEnlist(task);
}

void ESaruDraw(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    EnemyMotionDrawAt(&d->pos, d->ang[1], 0, &w->motion, &SaruTexList);
}

void SaruTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
