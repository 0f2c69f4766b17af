// E AI: initialisation, the sentries' watch and attack, the walkers' patrol, the hidden drop,
// the shield's deflection, the weapons, the hit check and the display.
#include "src/Enemy/Ai/e_ai.h"

#include <cmath>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Capt/e_capt.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
KZS_TEXTURE_NAME g_texNames[4];

// The key pointers start as null. The MotionTable constructor fills in these records at start-up,
// and AiInit has the keys set from g_motionKeys before it steps a robot's motion for the first
// time.
KZS_MOTION g_motionData[17];
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[17] = {"motion_enemy_ai_0",  "motion_enemy_ai_1",  "motion_enemy_ai_2",
                                          "motion_enemy_ai_3",  "motion_enemy_ai_4",  "motion_enemy_ai_5",
                                          "motion_enemy_ai_6",  "motion_enemy_ai_7",  "motion_enemy_ai_8",
                                          "motion_enemy_ai_9",  "motion_enemy_ai_10", "motion_enemy_ai_11",
                                          "motion_enemy_ai_12", "motion_enemy_ai_13", "motion_enemy_ai_14",
                                          "motion_enemy_ai_15", "motion_enemy_ai_16"};
DataExportTable<17> g_motionKeys = {kMotionKeysNames, "E AI"};
struct MotionTable {
    EnemyMotionEntry e[17];
    MotionTable() {
        struct Row {
            u8 mode;
            s8 following;
            f32 blend, speed;
        };
        // Rows stand in the order of the AI_MOT_ values, so a row moved here plays under the wrong
        // name. The second column is the entry that follows: landing (row 0) leads to idle (3),
        // which Dropping waits for, and shield opening (11) leads to held (12), which LaserFire
        // waits for.
        const Row rows[17] = {{EMOT_ONCE_NEXT, 3, 1.0f, 0.15f},    {EMOT_OWNER_FRAME, 1, 0.125f, 0.17f},
                              {EMOT_ONCE_NEXT, 3, 0.125f, 0.17f},  {EMOT_LOOP, 3, 0.125f, 0.1f},
                              {EMOT_OWNER_FRAME, 4, 0.125f, 0.1f}, {EMOT_ONCE_NEXT, 3, 1.0f, 0.15f},
                              {EMOT_LOOP, 6, 0.125f, 0.08f},       {EMOT_ONCE_NEXT, 6, 0.125f, 0.16f},
                              {EMOT_LOOP, 8, 0.125f, 0.08f},       {EMOT_OWNER_FRAME, 9, 0.125f, 0.16f},
                              {EMOT_ONCE_NEXT, 8, 1.0f, 0.16f},    {EMOT_ONCE_NEXT, 12, 0.125f, 0.08f},
                              {EMOT_OWNER_FRAME, 12, 1.0f, 0.08f}, {EMOT_ONCE_NEXT, 15, 1.0f, 0.15f},
                              {EMOT_ONCE_NEXT, 15, 0.5f, 0.2f},    {EMOT_LOOP, 15, 0.125f, 0.08f},
                              {EMOT_LOOP, 16, 0.125f, 0.16f}};
        for (s32 i = 0; i < 17; i++) {
            g_motionData[i] = {nullptr, 10, 0, 0};
            e[i] = {&g_motionData[i], rows[i].mode, 0, rows[i].following, 0, rows[i].blend, rows[i].speed};
        }
    }
};
// Shared by the robots through motion.table. The firing windows and the footstep marks also read
// the speeds from here, so changing a speed moves the moment a shot or step is taken.
const MotionTable g_table;

// Model trees from the data module: bullet, capture and plain types; laser types; the shielded
// type. The break-up throws the type's body and a leg.
const char* const kModelNames[7] = {
    "object_enemy_ai",      "object_enemy_ai_laser",      "object_enemy_ai_shield",
    "object_enemy_ai_body", "object_enemy_ai_laser_body", "object_enemy_ai_shield_body",
    "object_enemy_ai_leg"};
DataExportTable<7> g_models = {kModelNames, "E AI"};
// Offsets into kModelNames. The body is kBody plus ModelOf, so the shielded type takes 3 + 2 = 5,
// and the one leg entry serves all three model variants.
constexpr s32 kBody = 3, kLeg = 6;

// AiInit copies these and lowers the box centre to 10 for types 0, 2 and 4. Attack lifts it back
// towards 25 in steps of 0.4 during the alert motion, about 38 steps for the 15 units.
const ColliShape kShapes[2] = {
    {0, COLLI_FORM_BOX, 0, 0, 0x400, {0.0f, 25.0f, 0.0f}, 3.0f, 6.0f, 7.0f, 0, {0, 0, 0}},
    {0,
     COLLI_FORM_CYLINDER,
     0,
     0,
     0x400 | COLLI_ATTR_UNROTATED,
     {0.0f, 10.0f, 0.0f},
     4.0f,
     10.0f,
     0.0f,
     0,
     {0, 0, 0}},
};
const ColliShape kShieldBox = {0,    COLLI_FORM_BOX, 0,     0, 0x400,    {0.0f, 22.0f, 0.0f},
                               5.0f, 8.0f,           11.0f, 0, {0, 0, 0}};

enum : s32 { SHIELDED = 5 };
constexpr u8 kClosedKind = 8; // TaskData1 kind of the closed shield

// Reads index, so it gives the right model only after AiInit has stored the type. The change of
// type on landing (6 to 0, 7 to 2, 8 to 4) keeps the same result, so the model set at the start
// stays valid.
s32 ModelOf(const TaskData1* d) {
    const s32 t = d->index;
    return t == SHIELDED ? 2 : (t == 2 || t == 3 || t == 7) ? 1 : 0;
}
// The shielded type also fires lasers but is not counted here. Callers that mean both test for
// SHIELDED as well.
bool LaserType(s32 t) {
    return t == 2 || t == 3 || t == 7;
}
bool CaptureType(s32 t) {
    return t == 4 || t == 8;
}

// The stored range is squared, hence the root. The walkers' patrol limit is therefore the same
// distance as their near range.
f32 Leash(const EnemyWork* w) {
    return std::sqrt(w->nearRangeSq);
}

bool MotionIn(const EnemyWork* w, std::initializer_list<s8> entries) {
    for (s8 e : entries)
        if (w->motion.cur == e) return true;
    return false;
}

// The bit is written anew on each call, both ways, so it never outlasts the test. A locked-on
// shielded turret counts as having seen a player even when nobody is in range.
void Seen(TaskData1* d, EnemyWork* w, bool zone) {
    bool seen = zone ? EnemyPlayerNearZone(w) != 0 : EnemyPlayerNearHome(w) != 0;
    if (d->index == SHIELDED && w->lockOn) seen = true;
    if (seen)
        d->status |= AI_SEEN;
    else
        d->status &= (u16)~AI_SEEN;
}

// Getting back inside the patrol limit comes first, then facing a seen player, and wandering last,
// for types 1 and 3. word0 counts down the frames left on the present wander heading. Nothing
// turns during a time stop.
void Turn(EnemyWork* w, TaskData1* d, Task* task) {
    if (TimeStopMask) return;
    if (d->status & AI_OUTSIDE) {
        if (w->word0 >= 0) {
            w->word0--;
            d->ang[1] = AngleApproach(d->ang[1], w->wantAngle, w->turnStep);
        }
    } else if (d->status & AI_SEEN) {
        const s32 p = NearestPlayer(&d->pos);
        if ((p == 0 || p == 1) && PlayerData1Tbl[p]) EnemyTurnToPlayer(d, p, w);
    } else if (d->index == 1 || d->index == 3) {
        w->word0--;
        // A walker in contact with something keeps its heading for that frame, though its
        // countdown still runs.
        if (!ColliWasHit(task)) d->ang[1] = AngleApproach(d->ang[1], w->wantAngle, w->turnStep);
    }
    if (w->word0 < 0) {
        EmiPickWanderTarget(w, d);
        // The new countdown is at least 60 frames for a draw of zero or more; a draw of 0.5 gives
        // 0.5 * 3 * 60 + 60 = 150.
        w->word0 = (s32)(EffectRandom() * 3.0f * 60.0f + 60.0f);
    }
}

// Velocity is kept in the robot's own frame, x forward and z sideways, and is turned by the
// heading when applied. Touching a player throws the walker into reverse at full speed, after
// which it gathers forward speed again.
void WalkMove(EnemyWork* w, TaskData1* d, Task* task) {
    if (TimeStopMask) return;
    // Recovery from a knock-back is slow at first: from -1 the speed needs about 50 frames at 0.01
    // to reach -0.5, then climbs by 0.1 a frame to its limit of 1.
    w->accel.x = w->vel.x < -0.5f ? 0.01f : 0.1f;
    ColliHitCursorReset();
    if (ColliHitByPlayer(task)) {
        w->vel.x = -1.0f;
    } else {
        const f32 before = w->vel.x;
        w->vel.x += w->accel.x;
        if (before > 0.0f && w->vel.x < 0.0f) w->vel.x = 0.0f;
        w->vel.z += w->accel.z;
        w->vel.x = w->vel.x < -1.0f ? -1.0f : w->vel.x > 1.0f ? 1.0f : w->vel.x;
    }
    const f32 h = kzAngleToRadians(d->ang[1]);
    // At heading zero forward is +x. After a quarter turn the cosine is 0 and the sine 1, so a
    // forward speed of 1 moves the robot by -1 in z.
    d->pos.x += std::cos(h) * w->vel.x + std::sin(h) * w->vel.z;
    d->pos.z += -std::sin(h) * w->vel.x + std::cos(h) * w->vel.z;
    d->pos.y += w->vel.y;
    // The hover bob is taken off before the landing steps and put back afterwards with the
    // advanced phase. The floor is thus tested at the true height, and the sine never adds up in
    // the position.
    d->pos.y -= std::sin(kzAngleToRadians(w->word452));
    w->word452 += 768;
    EnemyLandSteps(w, d);
    d->pos.y += std::sin(kzAngleToRadians(w->word452));
    // In the air the fall gains 0.05 a frame down to -2. On the floor what is left of the vertical
    // speed fades by 5 percent a frame and is cut to zero below 0.1, so the robot comes to rest.
    if (!(w->flags & ENEMY_ON_FLOOR)) {
        w->vel.y = w->vel.y - 0.05f < -2.0f ? -2.0f : w->vel.y - 0.05f;
    } else {
        w->vel.y *= 0.95f;
        if (std::fabs(w->vel.y) < 0.1f) w->vel.y = 0.0f;
    }
    EnemyLeashSphere(w, d, Leash(w));
}

void Jets(TaskData1* d) {
    if (TimeStopMask) return;
    static const KZS_VECTOR kAt[3] = {{-7.0f, 25.0f, 0.0f}, {-6.5f, 23.0f, -5.0f}, {-6.5f, 23.0f, 5.0f}};
    static const KZS_VECTOR kDir[3] = {{-1.2f, -0.3f, 0.0f}, {-1.0f, -0.7f, -0.5f}, {-1.0f, -0.7f, 0.5f}};
    for (s32 i = 0; i < 3; i++) {
        // Working copies, because the conversions write their result over their argument and the
        // tables must stay in the robot's own frame.
        KZS_VECTOR at = kAt[i], dir = kDir[i];
        EnemyLocalToWorld(d, &at);
        EnemyLocalVectorToWorld(&dir, d);
        EnemyJetCreate(nullptr, &at, 1, &dir);
    }
}

// weapon is 1 for the laser, 2 for the capture shot and anything else for a bullet. The walkers,
// types 1 and 3, have muzzle points of their own.
void Fire(Task* task, TaskData1* d, EnemyWork* w, s32 weapon) {
    const s32 t = d->index;
    KZS_VECTOR muzzle;
    if (weapon == 1)
        muzzle = t == 3 ? KZS_VECTOR{20.4f, 20.4f, 3.6f} : KZS_VECTOR{20.4f, 22.4f, 4.8f};
    else if (weapon == 2)
        muzzle = {20.0f, 26.5f, 4.7f};
    else
        muzzle = t == 1 ? KZS_VECTOR{22.6f, 23.1f, 3.0f} : KZS_VECTOR{20.0f, 26.5f, 4.7f};
    const EnemyGunShot shot = weapon == 1   ? ENEMY_GUN_LASER
                              : weapon == 2 ? ENEMY_GUN_CAPTURE
                                            : ENEMY_GUN_BULLET;
    EnemyGunFire(task, d, w, muzzle, shot, 1, EnemyAimAtPlayer);
}

// Lets a capture type fall back to bullets while its nearest player is already held, instead of
// sending a second bubble.
bool NearestCaught(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[NearestPlayer(&d->pos)];
    return p && p->action == CAPT_PLAYER_ACTION;
}

// A type 9 robot also marks its set entry, and AiExec retires any robot whose entry bears that
// mark before running its state.
void Leave(Task* task) {
    TaskData1* d = task->data1;
    if (d && d->index == 9 && task->setStatus) task->setStatus->flags |= AI_SET_GONE;
    SetObjectRetireNoRespawn(task);
}

// Turning from the idle or turn motions: the turn motion while it moved 32 or more.
void AttackTurn(Task* task, TaskData1* d, EnemyWork* w) {
    const bool shielded = d->index == SHIELDED;
    // The heading is held in other motions, such as firing, posing or opening the shield. Attack
    // calls this before the weapon code, so a firing request made in the same frame replaces the
    // idle or turn request made here.
    const bool ready = shielded ? MotionIn(w, {AI_MOT_SHIELD_CLOSE, AI_MOT_SHIELD_IDLE, AI_MOT_SHIELD_TURN})
                                : MotionIn(w, {AI_MOT_IDLE, AI_MOT_TURN});
    if (!ready) return;
    const KZS_ANGLE before = d->ang[1];
    Turn(w, d, task);
    const bool turned = AngleDistance(before, d->ang[1]) >= 32;
    if (shielded)
        w->motion.req = turned ? AI_MOT_SHIELD_TURN : AI_MOT_SHIELD_IDLE;
    else
        w->motion.req = turned ? AI_MOT_TURN : AI_MOT_IDLE;
}

// timer is the wait between bursts and byte3 the shots already fired. The timer is cleared only
// after the last shot, so within a burst the fire motion is requested again as soon as the robot
// is back in idle. Losing sight of the player drops the burst.
void BurstFire(Task* task, TaskData1* d, EnemyWork* w) {
    if (d->status & AI_FIRE_RESTART) {
        d->status &= (u16)~AI_FIRE_RESTART;
        d->timer = 0;
    }
    if (!(d->status & AI_SEEN)) {
        d->timer = 0;
        d->byte3 = 0;
        return;
    }
    if (d->timer <= w->short72) return;
    if (MotionIn(w, {AI_MOT_IDLE, AI_MOT_TURN})) w->motion.req = AI_MOT_FIRE;
    const f32 f = w->motion.frame;
    // The fire motion advances by 0.15 a frame. A step landing on 1.05 came from 0.90 and fires;
    // the next lands on 1.20, outside the window.
    if (w->motion.cur != AI_MOT_FIRE || f < 1.0f || f > 1.15f) return;
    //! Only the first step into the window fires: one shot a run of the fire motion. A time stop
    //! holds the motion on that step: the shot waits for its end.
    if (TimeStopMask || f - g_table.e[AI_MOT_FIRE].speed >= 1.0f) return;
    // One capture shot ends the attack whatever the burst size, and the full wait starts again.
    if (CaptureType(d->index) && !NearestCaught(d)) {
        Fire(task, d, w, 2);
        d->byte3 = 0;
        d->timer = 0;
        return;
    }
    Fire(task, d, w, 0);
    // The count is raised before the test, so a burst size of 0 or 1 both give a single shot. With
    // 3, the third shot clears the count and the timer.
    if (++d->byte3 >= w->byte71) {
        d->byte3 = 0;
        d->timer = 0;
    }
}

// A sequence driven by the current motion. A plain sentry poses and fires in the same frame, then
// plays the fire motion. The shielded one opens, fires on the last frame of opening, then closes
// from the held motion. The timer stays past its limit until the final step clears it, which lets
// the later steps run.
void LaserFire(Task* task, TaskData1* d, EnemyWork* w) {
    if (!(d->status & AI_SEEN)) {
        d->timer = 0;
        return;
    }
    // The bit is used up here, so the sequence stands still for as long as it is set again between
    // frames.
    if (d->status & AI_LASER_SKIP) {
        d->status &= (u16)~AI_LASER_SKIP;
        return;
    }
    if (d->timer <= w->short72) return;
    if (MotionIn(w, {AI_MOT_IDLE, AI_MOT_TURN})) {
        w->motion.req = AI_MOT_LASER_POSE;
        Fire(task, d, w, 1);
    } else if (MotionIn(w, {AI_MOT_SHIELD_IDLE, AI_MOT_SHIELD_TURN})) {
        w->motion.req = AI_MOT_SHIELD_OPEN;
    } else if (w->motion.cur == AI_MOT_SHIELD_OPEN && (w->motion.events & EMOT_EVENT_LAST)) {
        Fire(task, d, w, 1);
    } else if (w->motion.cur == AI_MOT_SHIELD_HELD) {
        w->motion.req = AI_MOT_SHIELD_CLOSE;
        d->timer = 0;
    } else if (w->motion.cur == AI_MOT_LASER_POSE) {
        w->motion.req = AI_MOT_FIRE;
        d->timer = 0;
    }
}

void Attack(Task* task, TaskData1* d, EnemyWork* w) {
    Seen(d, w, true);
    if (w->motion.cur == AI_MOT_ALERT && d->colli && d->colli->shapes)
        d->colli->shapes[0].centre.y = FloatApproach(d->colli->shapes[0].centre.y, 25.0f, 0.4f);
    AttackTurn(task, d, w);
    AiHitCheck(w, d, task);
    // The hit check may have moved the robot to recoil or destroyed. Going on would let it fire in
    // that state.
    if (d->action != AI_ATTACK) return;
    if (!TimeStopMask) d->timer++;
    if (d->index == SHIELDED) {
        // The shield counts as open while it closes or while the laser bit is set. This must stand
        // before LaserFire, which clears that bit, and after the hit check, which therefore judges
        // by the kind of the frame before.
        if (w->motion.cur == AI_MOT_SHIELD_CLOSE || (d->status & AI_LASER_SKIP)) {
            d->kind = 0;
            w->flags |= ENEMY_OWNER_0800;
        } else {
            d->kind = kClosedKind;
            w->flags &= (u16)~ENEMY_OWNER_0800;
        }
    }
    // A type 0 robot with a burst size of zero never shoots. Type 4 needs no such test, since its
    // capture shot does not use the size.
    if ((d->index == 0 && w->byte71 > 0) || d->index == 4)
        BurstFire(task, d, w);
    else if (d->index == 2 || d->index == SHIELDED)
        LaserFire(task, d, w);
}

void Patrol(Task* task, TaskData1* d, EnemyWork* w, bool firing) {
    const f32 dx = d->pos.x - w->home.x, dz = d->pos.z - w->home.z;
    // Measured flat, without height, and done before Turn, which gives this bit priority over a
    // seen player.
    if (std::sqrt(dx * dx + dz * dz) > Leash(w))
        d->status |= AI_OUTSIDE;
    else
        d->status &= (u16)~AI_OUTSIDE;
    Seen(d, w, false);
    Turn(w, d, task);
    // The laser walker stands still while its laser bit is set. The bit is cleared further down,
    // so it must be tested here first.
    if (!(firing && d->index == 3 && (d->status & AI_LASER_SKIP))) WalkMove(w, d, task);
    Jets(d);
    AiHitCheck(w, d, task);
    if (d->action != AI_PATROL && d->action != AI_PATROL_FIRE) return;
    if (!TimeStopMask) d->timer++;
    if (!firing) {
        // Timer and shot count start from zero on sighting, so the first shot waits out the whole
        // interval.
        if (d->status & AI_SEEN) {
            d->timer = 0;
            d->byte3 = 0;
            d->action = AI_PATROL_FIRE;
        }
        return;
    }
    if (d->index == 3 && (d->status & AI_LASER_SKIP)) {
        d->status &= (u16)~AI_LASER_SKIP;
        return;
    }
    if (!(d->status & AI_SEEN)) {
        d->action = AI_PATROL;
        return;
    }
    if (d->timer <= w->short72) return;
    if (d->index == 1 && w->byte71 > 0) {
        if (w->motion.cur == AI_MOT_WALK) w->motion.req = AI_MOT_WALK_FIRE;
        const f32 f = w->motion.frame;
        // The same one-shot test as in BurstFire, with the window widened to this motion's speed
        // of 0.16.
        if (w->motion.cur == AI_MOT_WALK_FIRE && f >= 1.0f && f <= 1.16f && !TimeStopMask &&
            f - g_table.e[AI_MOT_WALK_FIRE].speed < 1.0f) {
            Fire(task, d, w, 0);
            if (++d->byte3 >= w->byte71) {
                d->byte3 = 0;
                d->timer = 0;
            }
        }
    } else if (d->index == 3) {
        // The pose and the laser start together. Leaving the pose clears the timer, so the next
        // laser waits for the full interval.
        if (w->motion.cur == AI_MOT_WALK) {
            w->motion.req = AI_MOT_WALK_POSE;
            Fire(task, d, w, 1);
        } else if (w->motion.cur == AI_MOT_WALK_POSE) {
            w->motion.req = AI_MOT_WALK_FIRE;
            d->timer = 0;
        }
    }
}

// The walk motion stands for falling here. Floor contact requests the landing motion, and the
// change from landing to idle hands the robot over to the attack state. Sight of a player is set
// but not cleared on the way down.
void Dropping(Task* task, TaskData1* d, EnemyWork* w) {
    if (EnemyPlayerNearFlat(w, d)) d->status |= AI_SEEN;
    Turn(w, d, task);
    if (!TimeStopMask) {
        d->pos.y += w->vel.y;
        EnemyLandSteps(w, d);
        if (w->motion.cur == AI_MOT_WALK) {
            w->vel.y -= 0.1f;
            // The fall is kept between 1 and 3 units a frame. From rest, the first step gives
            // -0.1, which is raised to -1 at once; some 20 frames later it reaches -3.
            w->vel.y = w->vel.y < -3.0f ? -3.0f : w->vel.y > -1.0f ? -1.0f : w->vel.y;
        } else {
            w->vel.y = 0.0f;
        }
        d->timer++;
    }
    if (w->motion.cur == AI_MOT_IDLE && w->motion.prev == AI_MOT_LAND) {
        d->action = AI_ATTACK;
        // Attack picks its weapon by types 0, 2, 4 and 5, so the dropping types 6, 7 and 8 must
        // take on their standing counterparts or they would never fire.
        d->index = (u8)(d->index == 6 ? 0 : d->index == 7 ? 2 : 4);
        // Leaves about a second before the first attack. With an interval of 100 the timer starts
        // at 40 and passes 100 on its 61st count. Short intervals give a negative start, which the
        // signed type holds.
        d->timer = (s16)(w->short72 - 60);
    } else if (w->motion.cur == AI_MOT_WALK && (w->flags & ENEMY_ON_FLOOR)) {
        w->motion.req = AI_MOT_LAND;
        DustRingD(&d->pos, 8.0f, 4.0f, 8);
        SeStartAt(0x400B, &d->pos, nullptr, 0, 100);
    }
}
} // namespace

KZS_TEXTURE_LIST AiTexList = {g_texNames, 4};
Task* AiTexHolder = nullptr;

// Runs one state a frame, then the shared end of frame, footsteps and eye light. Initialisation,
// recoil and the leaving states return early and skip the last two.
void AiExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != AI_INIT && d->action != AI_DESTROYED && SetObjectCullFarSet(task)) return;
    if (task->setStatus && (task->setStatus->flags & AI_SET_GONE)) {
        TaskRetire(task);
        return;
    }
    EnemyWork* w = EnemyWorkOf(task);
    switch (d->action) {
    // If no work record could be had, the action is still AI_INIT and the set-up is tried again on
    // the next run.
    case AI_INIT:
        AiInit(task, d);
        return;
    case AI_WATCH:
        Seen(d, w, true);
        // The hit check follows the change of state, so a robot struck in the very frame it
        // notices a player is still destroyed.
        if (d->status & AI_SEEN) {
            w->motion.req = AI_MOT_ALERT;
            d->action = AI_ATTACK;
            d->timer = (s16)(w->short72 - 60);
            SeStartAt(0x400C, &d->pos, nullptr, 0, 110);
        }
        if (!TimeStopMask) d->timer++;
        AiHitCheck(w, d, task);
        break;
    case AI_ATTACK:
        Attack(task, d, w);
        break;
    case AI_PATROL:
        Patrol(task, d, w, false);
        break;
    case AI_PATROL_FIRE:
        Patrol(task, d, w, true);
        break;
    case AI_HIDDEN:
        if (EnemyPlayerNearFlat(w, d)) {
            d->status |= AI_SEEN;
            d->action = AI_DROPPING;
        }
        if (!TimeStopMask) d->timer++;
        AiHitCheck(w, d, task);
        break;
    case AI_DROPPING:
        Dropping(task, d, w);
        break;
    case AI_RECOIL:
        Seen(d, w, true);
        Turn(w, d, task);
        // Deflection zeroes the timer, so the turret returns to attack on the seventh frame that
        // is not stopped.
        if (!TimeStopMask && ++d->timer > 6) d->action = AI_ATTACK;
        // The recoil ends the frame before the collision entry: the turret that has just thrown a
        // player back is not in the lists again until it attacks.
        EnemyFrameEnd(task, d, w, false);
        return;
    case AI_STAND:
        AiHitCheck(w, d, task);
        if (d->action == AI_STAND && !TimeStopMask) d->timer++;
        break;
    case AI_DESTROYED:
        d->action = AI_LEAVE;
        Leave(task);
        return;
    default:
        Leave(task);
        return;
    }
    // Hidden and destroyed robots are kept out of the collision lists.
    EnemyFrameEnd(task, d, w, d->action != AI_HIDDEN && d->action != AI_DESTROYED);
    if (!TimeStopMask) {
        const s8 e = w->motion.cur;
        const f32 f = w->motion.frame, step = g_table.e[e >= 0 && e < 17 ? e : 3].speed;
        // True in the one frame that crosses the mark. In the turn motion, at 0.08 a frame, 1.04
        // came from 0.96 and sounds a step, while 1.12 does not.
        auto passed = [&](f32 mark) { return f >= mark && f - step < mark; };
        if (w->motion.mode != EMOT_BLEND &&
            (((e == AI_MOT_WALK_START || e == AI_MOT_SHIELD_TURN) && (passed(2.0f) || passed(6.0f))) ||
             (e == AI_MOT_TURN && (passed(1.0f) || passed(3.0f)))))
            SeStartAt(0x400B, &d->pos, nullptr, 0, -10);
        if (d->status & AI_SEEN) {
            const bool big = d->action == AI_DROPPING || e == AI_MOT_ALERT;
            // This point is worked out by AiDisp, so the light uses the head position of the
            // latest display.
            KZS_VECTOR eye = w->vec136;
            EnemyLightCreate(nullptr, &eye, big ? 4 : 3);
        }
    }
}

// The placement fields carry settings until they are read: scale.x the type, scale.y the shot
// speed, scale.z the range, the low byte of ang[0] the burst size and ang[2] the interval. Each
// must be read before the field is given its normal value below. A type outside 0 to 9 becomes 0.
void AiInit(Task* task, TaskData1* d) {
    s32 type = SetParamInt(d->scale.x);
    if (type < 0 || type > 9) type = 0;
    EnemyWork* w;
    if (type == 9) {
        // Counted for the radar but never a hunt candidate.
        w = EnemyWorkNew(task);
        if (!w) return;
        // For type 9 the heading's low byte is the radar kind and the high byte the angle: 0x4003
        // gives kind 3 and heading 0x4000.
        w->radarKind = (u8)(d->ang[1] & 0xff);
        d->ang[1] &= 0xff00;
        EnemyKindCount[w->radarKind]++;
        w->flags |= ENEMY_COUNTED;
    } else {
        w = EnemyInit(task);
        if (!w) return;
    }
    // Must come before the model choice below, because ModelOf reads it.
    d->index = (u8)type;
    ColliShape shapes[2] = {type == SHIELDED ? kShieldBox : kShapes[0], kShapes[1]};
    if (type == 0 || type == 2 || type == 4) shapes[0].centre.y = 10.0f;
    if (!ColliAttach(task, shapes, 2, 3)) {
        Leave(task);
        return;
    }
    w->byte71 = (u8)(d->ang[0] & 0xff);
    w->short72 = EnemyIntervalFit((u16)d->ang[2], !LaserType(type) && type != SHIELDED ? 60 : 0);
    w->float148 = SetParamFloat(d->scale.y); // the shot speed: a damaged one flew its shots to no place
    d->scale.y = 2.0f;
    if (LaserType(type) || type == SHIELDED)
        LaserTexturesLoad();
    else if (CaptureType(type))
        CaptureTexturesLoad();
    else
        BulletTexturesLoad();
    EnemyZoneOffset(d, w);
    EnemyRangeSet(w, 80.0f, d->scale.z + 60.0f);
    w->viewHalfAngle = 29127;
    w->turnStep = 2048;
    w->vel.x = 1.0f;
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    w->spotSize = 6.0f;
    w->spotStretch = 1.5f;
    d->ang[0] = d->ang[2] = 0;
    w->home = d->pos;
    w->motion.table = g_table.e;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = g_models.Object(ModelOf(d));
    w->floorOffset = -6.0f;
    switch (type) {
    case 1:
    case 3:
        d->action = AI_PATROL;
        w->motion.req = AI_MOT_WALK;
        w->floorOffset = -12.0f;
        w->floorFriction = 0.9999f;
        SeOnTaskLoop(task, 0x401C, -15);
        break;
    case SHIELDED:
        // The shielded turret skips the watch state and starts with its shield closed, so it can
        // deflect from the start.
        d->action = AI_ATTACK;
        w->motion.req = AI_MOT_SHIELD_IDLE;
        d->kind = kClosedKind;
        break;
    case 6:
    case 7:
    case 8:
        d->action = AI_HIDDEN;
        // Dropping lets the robot fall only in this motion; any other would leave it hanging in
        // the air.
        w->motion.req = AI_MOT_WALK;
        w->floorBounce = 0.0f;
        break;
    case 9:
        d->action = AI_STAND;
        w->motion.req = AI_MOT_IDLE;
        w->floorBounce = 0.0f;
        break;
    default:
        d->action = AI_WATCH;
        w->motion.req = AI_MOT_STAND;
        break;
    }
    EnemyMotionStep(&w->motion);
    if (task->setStatus && (task->setStatus->flags & AI_SET_GONE))
        d->action = AI_LEAVE;
    else
        task->disp = AiDisp;
    task->dest = NamieDestroy;
    LightTexturesLoad();
    JetTexturesLoad();
    // One holder serves every robot of this kind. If loading leaves it null, the next robot to
    // initialise tries again.
    if (!AiTexHolder) {
        EnemyTexLoad(&AiTexHolder, "E_AITEX", &AiTexList);
        if (AiTexHolder) AiTexHolder->dest = AiTexRelease;
    }
}

void AiHitCheck(EnemyWork* w, TaskData1* d, Task* task) {
    // The hit test stands before the time stop test, so it runs during a stop too, but nothing is
    // done with its result then.
    if (!w || !d || !EnemyCheckHit(d, w) || TimeStopMask) return;
    if (!(w->flags & ENEMY_BALL) && d->index == SHIELDED && d->kind == kClosedKind) {
        bool deflect = false, body = false;
        s32 p = -1;
        // A lock-on hit without a collision always bounces off the closed shield. With contact, it
        // bounces when the player touched the turret outside an attack move; an attack move goes
        // through and destroys it.
        if (w->lockOn && !ColliWasHit(task)) {
            deflect = true;
        } else {
            ColliHitCursorReset();
            const ColliHit* hit = ColliHitByPlayer(task);
            p = hit ? TaskPlayerNumber(hit->other) : -1;
            if ((p == 0 || p == 1) && !PlayerHitByAttackMove(task)) {
                deflect = true;
                body = hit->other == PlayerTaskTbl[p];
            }
        }
        if (deflect) {
            w->motion.req = AI_MOT_DEFLECT;
            d->status &= (u16)~0x4;
            d->timer = 0;
            d->byte3 = 0;
            d->action = AI_RECOIL;
            // The hit mark and the collision results are cleared so that the deflected hit is not
            // counted again when the turret leaves recoil.
            w->flags &= (u16)~ENEMY_WAS_HIT;
            ColliReset(task);
            // Only the player's own body is thrown back; for a lock-on or another of the player's
            // tasks the shield just recoils. body is set only with p at 0 or 1, so the launch has
            // a real player number.
            if (body) {
                const KZS_VECTOR speed = {-2.5f, 1.0f, 0.0f};
                const KZS_ANGLE angles[3] = {0, d->ang[1] + 0xC000, 0};
                PlayerLaunchLocal(p, &speed, angles, 0);
                SeStartAt(0x401F, &d->pos, nullptr, 0, 10);
                VibStart(p, 7, 0, 3);
            }
            return;
        }
    }
    if (w->flags & ENEMY_BALL) {
        const KZS_VECTOR scale = {0.12f, 0.12f, 0.12f}, offset = {0.0f, -17.0f, -5.0f};
        EnemyBallCreate(w->holder, g_models.Object(ModelOf(d)), &AiTexList, &scale, &offset);
    }
    const EnemyPartList parts =
        EnemyPartsListed({g_models.RootModel(kBody + ModelOf(d)), g_models.RootModel(kLeg)});
    // The grabbed robot's ball is made above, before the break-up.
    const EnemyBreakUp b = {parts.parts, &AiTexList, nullptr, {}, {}, false};
    EnemyDestroyedBreakUp(task, d, w, AI_DESTROYED, d->index == SHIELDED ? 200 : 100, &b);
}

void AiDisp(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    // The eye point: the head in front of the body, turned into the world.
    w->vec136 = {4.0f, 27.0f, 0.0f};
    EnemyLocalToWorld(d, &w->vec136);
    EnemyMotionDrawAt(&d->pos, d->ang[1], 0, &w->motion, &AiTexList);
}

void AiTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
