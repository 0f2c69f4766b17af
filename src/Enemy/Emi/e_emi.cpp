// E EMI: initialisation, wandering and watching, the wind-up, charge and brake, the mortar, the
// bumper's throws, the movement on treads, the hit check and the display.
#include "src/Enemy/Emi/e_emi.h"

#include <cmath>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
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
#include "src/datalib.h"
#include "src/land.h"
#include "src/move.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
// Each array backs one of the texture lists defined further down. TexOf() gives type 1 the second
// list and the other types the first.
KZS_TEXTURE_NAME g_texNames[4];
KZS_TEXTURE_NAME g_secondNames[4];

constexpr f32 kSteepY = 0.9238795f; // cos 0x1000: floors steeper than 22.5 degrees

// Motions: idle, fast idle, mortar idle, mortar fire, mortar alert, bumper idle, bumper alert,
// second look idle, second look alert.
KZS_MOTION g_motionData[9] = {{nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0},
                              {nullptr, 20, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0},
                              {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[9] = {"motion_enemy_emi_0", "motion_enemy_emi_1", "motion_enemy_emi_2",
                                         "motion_enemy_emi_3", "motion_enemy_emi_4", "motion_enemy_emi_5",
                                         "motion_enemy_emi_6", "motion_enemy_emi_7", "motion_enemy_emi_8"};
DataExportTable<9> g_motionKeys = {kMotionKeysNames, "E EMI"};
// The fourth value repeats the entry's own index except in entry 3, the play-once shot, where it
// is 2, the mortar idle. Mortar() also names entry 3 by number, so reordering this table touches
// that code and the two lookup tables below.
const EnemyMotionEntry kMotions[9] = {
    {&g_motionData[0], EMOT_LOOP, 0, 0, 0, 1.0f, 0.33f},
    {&g_motionData[1], EMOT_LOOP, 0, 1, 0, 1.0f, 0.75f},
    {&g_motionData[2], EMOT_LOOP, 0, 2, 0, 1.0f, 0.16f},
    {&g_motionData[3], EMOT_ONCE_NEXT, 0, 2, 0, 1.0f, 0.14f},
    {&g_motionData[4], EMOT_LOOP, 0, 4, 0, 1.0f, 0.45f},
    {&g_motionData[5], EMOT_LOOP, 0, 5, 0, 1.0f, 0.16f},
    {&g_motionData[6], EMOT_LOOP, 0, 6, 0, 1.0f, 0.45f},
    {&g_motionData[7], EMOT_LOOP, 0, 7, 0, 1.0f, 0.16f},
    {&g_motionData[8], EMOT_LOOP, 0, 8, 0, 1.0f, 0.45f},
};
// Both tables are indexed by robot type and hold indices into kMotions: type 1 idles in entry 7
// and is alerted in entry 8.
const s8 kIdleEntry[5] = {0, 7, 0, 2, 5};
const s8 kAlertEntry[5] = {1, 8, 1, 4, 6};

// From the data module: one model tree per type (types 0 and 2 share one), and the body and tread
// parts the break-up throws.
const char* const kModelNames[9] = {
    "object_enemy_emi_type0",      "object_enemy_emi_type1",      "object_enemy_emi_type3",
    "object_enemy_emi_type4",      "object_enemy_emi_tread",      "object_enemy_emi_type0_body",
    "object_enemy_emi_type1_body", "object_enemy_emi_type3_body", "object_enemy_emi_type4_body"};
DataExportTable<9> g_models = {kModelNames, "E EMI"};
// Maps a robot type to its slot among the first four models; adding kBody gives the matching body
// part. Type 3 maps to 2, so its model is entry 2 and its body is entry 5 + 2 = 7.
const s32 kModelOf[5] = {0, 1, 0, 2, 3};
constexpr s32 kTread = 4, kBody = 5;

constexpr ColliShape Cylinder(u32 attr) {
    return ColliShape{0,        COLLI_FORM_CYLINDER, 0, 0, attr, {0.0f, 6.5f, 0.0f}, 12.0f, 6.5f, 0.0f, 0,
                      {0, 0, 0}};
}
const ColliShape kNose = {0, COLLI_FORM_SPHERE, 0, 0, 0x400, {14.0f, 6.5f, 0.0f}, 2.5f, 0.0f, 0.0f,
                          0, {0, 0, 0}};
// The body cylinder has to stay at index 0 in each shape set: EmiExec() changes the push mask of
// shapes[0], and Bump() arms and disarms shapes[0].
const ColliShape kShapesPlain[2] = {Cylinder(0x400), kNose};
const ColliShape kShapesSecond[3] = {
    Cylinder(0x400),
    kNose,
    {0, COLLI_FORM_BOX, 0, 0, 0x400, {0.0f, 17.0f, 0.0f}, 12.0f, 7.0f, 12.0f, 0, {0, 0, 0}}};
const ColliShape kShapeBumper = Cylinder(0x400 | COLLI_ATTR_UNROTATED);

// An index above 4 counts as type 0, which keeps lookups in the five-entry tables within range.
s32 Type(const TaskData1* d) {
    return d->index <= 4 ? d->index : 0;
}

KZS_TEXTURE_LIST* TexOf(const TaskData1* d) {
    return Type(d) == 1 ? &EmiSecondTexList : &EmiTexList;
}

bool Falling(const EnemyWork* w) {
    return (w->flags & ENEMY_FALLING) != 0;
}

// Compares squared distances, so no root is needed. Height counts too, measured from the placement
// height kept in home.
bool NearHome3D(const TaskData1* d, const EnemyWork* w) {
    const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
    return dx * dx + dy * dy + dz * dz < w->nearRangeSq;
}

// Leaves the heading as it is when no valid player number comes back or that player has no data.
void TurnToNearest(TaskData1* d, EnemyWork* w) {
    const s32 p = NearestPlayer(&d->pos);
    if ((p == 0 || p == 1) && PlayerData1Tbl[p]) EnemyTurnToPlayer(d, p, w);
}

// The normal is judged only while the robot is on a floor. A smaller y means a steeper floor, so a
// level one with y = 1 is never steep.
bool SteepFloor(const EnemyWork* w) {
    return (w->flags & ENEMY_ON_FLOOR) && w->floorNormal.y < kSteepY;
}

// Outside wandering, turning and being knocked the falling flag is cleared, except for a bumper
// standing on a steep floor.
void FallingRule(const TaskData1* d, EnemyWork* w) {
    if (d->action != EMI_WANDER && d->action != EMI_TURN && d->action != EMI_KNOCKED &&
        !(Type(d) == 4 && SteepFloor(w)))
        w->flags &= (u16)~ENEMY_FALLING;
}

// Advances the robot by one frame, or not at all during a time stop. vel.x is the speed along the
// heading, vel.z the acceleration added to it, and vel.y the vertical speed.
void Move(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    if (!(w->flags & ENEMY_ON_FLOOR) || (Type(d) == 4 && SteepFloor(w))) {
        // Slides downhill along the floor, or drops straight down without one.
        const KZS_VECTOR n = w->floorNormal;
        // This is straight down projected onto the floor plane, then scaled to length 2. A normal
        // of (0.6, 0.8, 0) gives (0.48, -0.36, 0) with length 0.6, hence a step of (1.6, -1.2, 0).
        // A level normal leaves length zero, and the check below turns that into a plain drop of
        // 2.
        KZS_VECTOR down = {n.x * n.y, n.y * n.y - 1.0f, n.z * n.y};
        const f32 len = std::sqrt(down.x * down.x + down.y * down.y + down.z * down.z);
        if (len > 0.0001f)
            down = {2.0f * down.x / len, 2.0f * down.y / len, 2.0f * down.z / len};
        else
            down = {0.0f, -2.0f, 0.0f};
        d->pos.x += down.x;
        d->pos.y += down.y;
        d->pos.z += down.z;
        // Replaces whatever action the caller chose earlier in the frame, which is why callers
        // test the action again after moving.
        d->action = EMI_FALL;
        w->flags &= (u16)~ENEMY_CLIFF_GUARD;
    }
    // Callers brake with a negative acceleration whichever way the robot rolls. When it is already
    // rolling backwards the sign is flipped, so -0.15 slows it instead of speeding it up.
    if (w->vel.x < 0.0f && w->vel.z < 0.0f) w->vel.z = -w->vel.z;
    const f32 before = w->vel.x;
    w->vel.x += w->vel.z;
    // Braking from forward motion stops at zero and does not run on into reverse: 0.1 with -0.15
    // gives 0, not -0.05.
    if (before > 0.0f && w->vel.x < 0.0f) w->vel.x = 0.0f;
    // The limit also applies to the bumper's knock: the -8 set by Bump() is cut to -3.4 at the
    // next move.
    w->vel.x = w->vel.x < -3.4f ? -3.4f : w->vel.x > 3.4f ? 3.4f : w->vel.x;
    // Gravity with a little drag. The two terms cancel at -40, so a long fall levels off there.
    w->vel.y -= w->vel.y * 0.01f + 0.4f;
    // Heading 0 points along +x and a quarter turn, 0x4000, along -z; hence the minus sign on the
    // z step.
    const f32 h = kzAngleToRadians(d->ang[1]);
    d->pos.x += std::cos(h) * w->vel.x;
    d->pos.y += w->vel.y;
    d->pos.z -= std::sin(h) * w->vel.x;
}

// The order matters: the landing steps work on the moved position, and the hit check comes last so
// that a defeat or a knock overrides the action Move() may have set.
void MoveLand(EnemyWork* w, TaskData1* d, Task* task) {
    Move(d, w);
    EnemyLandSteps(w, d);
    EmiHitCheck(w, task, d);
}

// Brakes by 0.15 a frame and snaps speeds within 0.5 of zero to exactly zero. The brake and knock
// actions rely on that, since they compare vel.x with 0.0f.
void Stop(EnemyWork* w) {
    w->turnStep = 0;
    w->vel.z = -0.15f;
    if (w->vel.x > -0.5f && w->vel.x < 0.5f) {
        w->vel.x = 0.0f;
        w->vel.z = 0.0f;
    }
}

void Jets(TaskData1* d) {
    struct JetSet {
        s32 kind;
        KZS_VECTOR at, dir;
    };
    // One row per type. Kind -1 means no jets, as for types 2 and 3. The position is used twice
    // with z mirrored, while both flames share one direction.
    static const JetSet kJets[5] = {{0, {-17.0f, 12.0f, 8.0f}, {-1.2f, 0.5f, 0.0f}},
                                    {2, {-14.9f, 7.1f, 8.6f}, {-0.5f, 0.0f, 0.0f}},
                                    {-1, {}, {}},
                                    {-1, {}, {}},
                                    {2, {-15.0f, 7.5f, 8.8f}, {-0.5f, 0.0f, 0.0f}}};
    const JetSet& j = kJets[Type(d)];
    if (j.kind < 0) return;
    KZS_VECTOR dir = j.dir;
    EnemyLocalVectorToWorldFull(&dir, d);
    for (const f32 side : {-1.0f, 1.0f}) {
        KZS_VECTOR at = {j.at.x, j.at.y, j.at.z * side};
        EnemyLocalToWorldFull(d, &at);
        EnemyJetCreate(nullptr, &at, j.kind, &dir);
    }
}

// Raises the alarm when the robot is not falling, is near home, and the nearest player is close to
// home and within the far range in height. It then checks the heading whether or not there was an
// alarm.
void Watch(TaskData1* d, EnemyWork* w) {
    if (!Falling(w) && NearHome3D(d, w)) {
        const s32 p = NearestPlayer(&d->pos);
        const TaskData1* pd = (p == 0 || p == 1) ? PlayerData1Tbl[p] : nullptr;
        const f32 dy = pd ? pd->pos.y - d->pos.y : 0.0f;
        if (pd && dy * dy < w->farRangeSq && EnemyPlayerNearHome(w)) {
            d->action = EMI_WINDUP;
            d->timer = 0;
            w->motion.req = kAlertEntry[Type(d)];
            if (EnemyOnScreen(&pd->pos))
                w->target = pd->pos;
            else
                EnemyTargetNearPlayer(p, w, (s32)(EffectRandom() * 4.0f));
            SeStartAt(0x401D, &d->pos, nullptr, 0, -10);
        }
    }
    // Alerted or not, the robot faces its target first: one that sees a player behind it turns in
    // place and winds up when it looks again.
    FallingRule(d, w);
    EnemyTurnToTarget(d, w);
    // 2048 is 11.25 degrees. This may replace the wind-up chosen above. EMI_TURN ends at the same
    // limit, so a finished turn does not start another one for the same target.
    if (AngleDistance(d->ang[1], w->wantAngle) > 2048) d->action = EMI_TURN;
}

// Turns to the nearest player and fires once the timer has passed the interval in short72. The
// shot is tied to a frame of the firing motion, so the bomb leaves in step with the animation.
void Mortar(Task* task, TaskData1* d, EnemyWork* w) {
    w->turnStep = 768;
    TurnToNearest(d, w);
    if (d->timer > w->short72) {
        if (w->motion.cur != 3) w->motion.req = 3;
        const f32 f = w->motion.frame;
        // The window is 0.14 wide, the same as the last value of motion entry 3. Resetting the
        // timer at the shot closes this branch for the next short72 frames, so one pass gives one
        // bomb.
        if (w->motion.cur == 3 && f >= 3.0f && f <= 3.14f) {
            KZS_VECTOR at = {8.7f, 25.1f, 0.0f};
            EnemyLocalToWorld(d, &at);
            EnemyBombCreate(nullptr, &at, w->byte71, BOMB_THROW);
            d->timer = 0;
            SeStartAt(0x4003, &d->pos, nullptr, 0, 90);
        }
    }
    EmiHitCheck(w, task, d);
}

// The charge roar lives only while the robot charges: a frame that began in the charge, or began
// the charge (the wind-up's last), stops it when it ends in another action, so a robot that leaves
// its floor or is knocked away in the frame its charge begins keeps no roar.
void RoarEnd(Task* task, const TaskData1* d, u8 began) {
    // The caller passes the action as it stood before MoveLand(), because moving or being hit can
    // change it within the frame.
    if (began == EMI_CHARGE && d->action != EMI_CHARGE) SeStopOwner(task);
}

// The bumper's body is armed again (mode 1) the frame after its cooldown has run out.
bool Armed(const TaskData1* d) {
    return d->colli && d->colli->shapes && (d->colli->shapes[0].state & 0x3) == 1;
}

// The bumper: a spin knocks it away; otherwise a player standing against it is thrown back.
void Bump(EnemyWork* w, Task* task, TaskData1* d) {
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitByPlayer(task);
    const s32 p = hit ? TaskPlayerNumber(hit->other) : -1;
    if (p >= 0 && p < PLAYER_MAX && PlayerData1Tbl[p] && PlayerWorkTbl[p]) {
        const TaskData1* pd = PlayerData1Tbl[p];
        const s32 base = PlayerWorkTbl[p]->baseChar;
        // Which action numbers count as a spin depends on the player's base character.
        const bool spin =
            ((base == PLBASE_HERO || base == PLBASE_RIVAL) && pd->action >= 61 && pd->action <= 68) ||
            (base == PLBASE_HUNTER && pd->action >= 71 && pd->action <= 76);
        if (spin) {
            // The speed is negative because the heading set below faces the player, so the robot
            // rolls straight away from them. A player on the +x side gives 0x4000 - 0x4000 = 0,
            // which faces +x.
            w->vel.x = -8.0f;
            d->action = EMI_KNOCKED;
            d->ang[1] = kzAngleFromRadians(std::atan2(pd->pos.x - d->pos.x, pd->pos.z - d->pos.z)) - 0x4000;
        } else if ((p == 0 || p == 1) && (pd->status & 0x3) && d->byte3 == 0 && Armed(d)) {
            // The throw is built from the bumper's heading alone; where the player stands around
            // it makes no difference.
            const KZS_VECTOR speed = {-2.5f, 1.8f, 0.0f};
            const KZS_ANGLE angles[3] = {0, d->ang[1] + 0xC000, 0};
            PlayerLaunchLocal(p, &speed, angles, 0);
            d->byte3 = 5;
            SeStartAt(0x401F, &d->pos, nullptr, 0, 10);
            VibStart(p, 7, 0, 3);
        }
    }
    ColliShape* body = d->colli && d->colli->shapes ? &d->colli->shapes[0] : nullptr;
    // After a throw byte3 goes from 5 to 4 in the same frame and reaches 0 four frames later, with
    // the body disarmed throughout. The next frame arms it, and the one after that is the earliest
    // that can throw again.
    if (d->byte3 > 0) {
        d->byte3--;
        if (body) body->state &= (u8)~0x3;
    } else if (body) {
        body->state = (u8)((body->state & ~0x2) | 0x1);
    }
}
} // namespace

KZS_TEXTURE_LIST EmiTexList = {g_texNames, 4};
KZS_TEXTURE_LIST EmiSecondTexList = {g_secondNames, 4};
Task* EmiTexHolder = nullptr;
Task* EmiSecondTexHolder = nullptr;

// Runs one frame: culling by distance, the current action, then the shared tail with the timer,
// push bits and frame end. Initialisation and destruction return before the tail.
void EmiExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    EnemyWork* w = EnemyWorkOf(task);
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != EMI_INIT && d->action != EMI_DESTROYED && w) {
        // Kept while a player stands within the clip distance of home, however far it drove.
        const f32 clip = task->setStatus ? task->setStatus->clip : 168100.0f;
        // The clip value is compared with squared distances; the default 168100 is 410 squared.
        bool near = false;
        for (s32 i = 0; i < 2; i++) {
            const TaskData1* p = PlayerData1Tbl[i];
            if (!p) continue;
            const f32 dx = p->pos.x - w->home.x, dy = p->pos.y - w->home.y, dz = p->pos.z - w->home.z;
            near = near || dx * dx + dy * dy + dz * dz <= clip;
        }
        if (!near && SetObjectCullFarSet(task)) return;
    }
    // A time stop holds speeds, turns and state changes in the moving actions, while their landing
    // steps and hit checks still run.
    const bool stop = TimeStopMask != 0;
    switch (d->action) {
    case EMI_INIT:
        EmiInit(task);
        return;
    case EMI_WANDER:
        if (!stop) {
            // The cap is applied before Move() adds the acceleration, so wandering steps at up to
            // 0.32.
            w->vel.z = 0.02f;
            if (w->vel.x > 0.3f) w->vel.x = 0.3f;
        }
        w->turnStep = 0;
        if (d->colli && d->colli->lastOther && d->colli->lastOther->kind == 4 &&
            (d->colli->flags & COLLI_HIT)) {
            // After bumping into such an object the robot goes back to its last x and z and picks
            // a new target, skipping the lookout for this frame. Height is left to the landing
            // steps.
            d->pos.x = w->lastPos.x;
            d->pos.z = w->lastPos.z;
            EmiPickWanderTarget(w, d);
            d->action = EMI_TURN;
        } else {
            Watch(d, w);
        }
        MoveLand(w, d, task);
        break;
    case EMI_TURN:
        if (!stop) {
            w->vel.x = 0.0f;
            // 240 units are about 1.3 degrees a frame, so a half turn takes (32768 - 2048) / 240 =
            // 128 frames before wandering resumes.
            d->ang[1] = AngleApproach(d->ang[1], w->wantAngle, 240);
            w->turnStep = 240;
            if (AngleDistance(d->ang[1], w->wantAngle) <= 2048) {
                d->action = EMI_WANDER;
                d->timer = 0;
            }
        }
        MoveLand(w, d, task);
        // The action is tested again because MoveLand() may have knocked or destroyed the bumper
        // in the meantime.
        if (Type(d) == 4 && Falling(w) && d->action == EMI_TURN) {
            d->action = EMI_FALL;
            w->flags &= (u16)~ENEMY_CLIFF_GUARD;
        }
        break;
    case EMI_WINDUP: {
        if (!stop) {
            if (!NearHome3D(d, w)) {
                w->vel.x = 0.0f;
                w->vel.z = 0.0f;
            } else {
                // A rolling robot is braked to a stop. From rest, Move() gives -0.5 in one frame
                // and, with the sign flipped, 0 in the next, so it rocks backwards while it winds
                // up.
                w->vel.z = -0.5f;
            }
            w->turnStep = 768;
            TurnToNearest(d, w);
            if (d->timer >= 100) {
                d->action = EMI_CHARGE;
                d->timer = 0;
                SeOnTaskLoop(task, 0x401E, -10);
            }
        }
        const u8 began = d->action; // the charge, when the wind-up ended in this frame
        MoveLand(w, d, task);
        RoarEnd(task, d, began);
        if (!stop) Jets(d);
        break;
    }
    case EMI_CHARGE: {
        if (!stop) {
            // Only about 0.35 degrees a frame, so the charge bends slightly and can overshoot. At
            // 0.1 a frame, top speed takes 34 frames from rest.
            w->turnStep = 64;
            EnemyTurnToTarget(d, w);
            w->vel.z = 0.1f;
            const TaskData1* p0 = PlayerData1Tbl[0];
            const f32 h = kzAngleToRadians(d->ang[1]);
            // Projects the offset to player 0 onto the heading; a negative result means the robot
            // has driven past. Without player 0 only the time limit of 180 frames ends the charge.
            const bool behind =
                p0 && (p0->pos.x - d->pos.x) * std::cos(h) - (p0->pos.z - d->pos.z) * std::sin(h) < 0.0f;
            if (behind || d->timer > 180) {
                d->action = EMI_BRAKE;
                d->timer = 0;
                w->motion.req = kIdleEntry[Type(d)];
            }
        }
        MoveLand(w, d, task);
        RoarEnd(task, d, EMI_CHARGE);
        if (!stop) Jets(d);
        break;
    }
    case EMI_BRAKE:
    case EMI_KNOCKED:
        if (!stop) {
            Stop(w);
            if (w->vel.x == 0.0f) {
                if (d->action == EMI_BRAKE) {
                    EmiPickWanderTarget(w, d);
                    d->action = EMI_TURN;
                } else if (Falling(w)) {
                    // A knocked bumper that has stopped but is still falling keeps this action,
                    // now without the cliff guard.
                    w->flags &= (u16)~ENEMY_CLIFF_GUARD;
                } else {
                    d->action = EMI_WANDER;
                }
            }
        }
        MoveLand(w, d, task);
        break;
    case EMI_MORTAR:
        Mortar(task, d, w);
        break;
    case EMI_SIT:
        // No move and no landing steps here: this type stays at the ground height found by
        // EmiInit().
        EmiHitCheck(w, task, d);
        break;
    case EMI_FALL:
        Move(d, w);
        w->flags &= (u16)~ENEMY_FALLING;
        EnemyLandSteps(w, d);
        EmiHitCheck(w, task, d);
        // A steep floor keeps the robot in this action, and so does a defeat or knock that has
        // just replaced it.
        if (d->action == EMI_FALL && (w->flags & ENEMY_ON_FLOOR) && !SteepFloor(w)) d->action = EMI_WANDER;
        break;
    case EMI_DESTROYED: {
        const EnemyPartList parts =
            EnemyPartsListed({g_models.RootModel(kBody + kModelOf[Type(d)]), g_models.RootModel(kTread)});
        EnemyBreakApart(d, parts.parts, TexOf(d));
        SetObjectRetireNoRespawn(task);
        return;
    }
    default:
        break;
    }
    d->timer++;
    if (d->colli && d->colli->shapes) {
        // The push bits are set only while a robot other than the bumper turns in place, and
        // cleared again in any other action.
        u8& bits = d->colli->shapes[0].pushMask;
        if (d->action == EMI_TURN && Type(d) != 4)
            bits |= 0x70;
        else
            bits &= (u8)~0x70;
    }
    FallingRule(d, w);
    EnemyFrameEnd(task, d, w, true);
    // Tread angle for EmiDisp(), run against the direction of travel: at speed 3.4 it drops by
    // 108, the fraction of 108.8 being cut off.
    if (!stop) w->short80 = (s16)(w->short80 - (s32)(32.0f * w->vel.x));
}

// The placement's scale and angles carry settings here, not size or tilt: scale.x is the type, and
// out-of-range values become type 0.
void EmiInit(Task* task) {
    TaskData1* d = task->data1;
    s32 type = SetParamInt(d->scale.x);
    if (type < 0 || type > 4) type = 0;
    EnemyWork* w = type == 4 ? EnemyWorkNew(task) : EnemyInit(task);
    if (!w) return;
    d->index = (u8)type;
    bool ok;
    if (type == 1)
        ok = ColliAttach(task, kShapesSecond, 3, 3) != 0;
    else if (type == 4)
        ok = ColliAttach(task, &kShapeBumper, 1, 3) != 0;
    else
        ok = ColliAttach(task, kShapesPlain, 2, 3) != 0;
    if (!ok) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (type == 3) {
        // The bomb kind is the low byte of the x angle, so it must be read before the angles are
        // cleared below. 0x0103 gives kind 3; anything above 4 gives 0.
        const s32 kind = d->ang[0] & 0xff;
        w->byte71 = (u8)(kind <= 4 ? kind : 0);
        w->short72 = EnemyIntervalFit(SetParamInt(d->scale.y), -0x8000);
        BombTexturesLoad();
    }
    d->action = type == 2 ? EMI_SIT : type == 3 ? EMI_MORTAR : EMI_WANDER;
    d->timer = 0;
    const f32 range = EnemyReachParam(d) + 80.0f;
    EnemyRangeSet(w, range, range);
    EnemyProbeSet(w, {0.0f, 8.0f, 0.0f}, 6.0f, 18.0f, -9.0f);
    w->floorBounce = 0.2f;
    w->floorFriction = 1.0f;
    if (type == 4) w->cliffDepth = 1.0f;
    w->flags |= ENEMY_CLIFF_GUARD | ENEMY_FLOOR_TILT | ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    w->spotSize = 12.0f;
    w->spotStretch = 1.2f;
    // Taken before the snap to the ground, so home keeps the placement height that the distance
    // checks and wander targets use.
    w->home = d->pos;
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, nullptr);
    // A very low result counts as no ground, and the placement height is kept.
    if (ground > -1000000.0f) d->pos.y = ground;
    d->ang[0] = d->ang[2] = 0;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = g_models.Object(kModelOf[type]);
    w->motion.req = kIdleEntry[type];
    // The table, keys, object and requested entry have to be in place before this first step.
    EnemyMotionStep(&w->motion);
    // Types 2 and 3 have no jets in kJets, so they do without these textures.
    if (type != 2 && type != 3) JetTexturesLoad();
    if (type == 1)
        EnemyTexLoad(&EmiSecondTexHolder, "E_T_EMITEX", &EmiSecondTexList);
    else
        EnemyTexLoad(&EmiTexHolder, "E_EMITEX", &EmiTexList);
    task->dest = NamieDestroy;
    task->disp = EmiDisp;
}

// A defeat is scored here, but the robot breaks apart in the next EmiExec() through EMI_DESTROYED.
// The return keeps a defeated bumper from throwing the player as well.
void EmiHitCheck(EnemyWork* w, Task* task, TaskData1* d) {
    if (!w || !d) return;
    if (EnemyCheckHit(d, w)) {
        d->action = EMI_DESTROYED;
        EnemyDestroyedScore(PlayerHitBySpin(task) ? 200 : 100);
        EnemyDefeat(d, w);
        if (w->flags & ENEMY_BALL) {
            const KZS_VECTOR scale = {0.13f, 0.13f, 0.13f}, offset = {0.0f, -10.0f, 0.0f};
            EnemyBallCreate(w->holder, g_models.Object(kModelOf[Type(d)]), TexOf(d), &scale, &offset);
        }
        return;
    }
    if (Type(d) == 4) Bump(w, task, d);
}

void EmiDisp(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || PointOutOfCameraView(&d->pos, 40.0f)) return;
    // The treads' UV set of the type's model, scrolled by the tread angle.
    static const char* const kTreadUv[4] = {"enemy_emi_type0_tread_uvcinfo", "enemy_emi_type1_tread_uvcinfo",
                                            "enemy_emi_type3_tread_uvcinfo", "enemy_emi_type4_tread_uvcinfo"};
    // One cache per model rather than per type, so types 0 and 2 share a slot.
    static DataExportCache uvCache[4];
    const s32 m = kModelOf[Type(d)];
    KZS_OBJECT* model = w->motion.object;
    // The scroll is written into the model itself, so it has to be applied before the draw below.
    if (model && model->model)
        if (const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&uvCache[m], kTreadUv[m], "E EMI")))
            UvOffsetApply(uv, static_cast<KZS_CHUNK_MODEL*>(model->model), 0, w->short80);
    EnemyMotionDrawTurned(d, &w->motion, TexOf(d));
}

// Picks a point around home at up to a tenth of the near range along x and z, for random values
// between 0 and 1: a range of 180 gives 18 units either way. The caller then turns the robot
// towards it.
void EmiPickWanderTarget(EnemyWork* w, TaskData1* d) {
    const f32 r = w->nearRangeSq > 0.0f ? std::sqrt(w->nearRangeSq) : 0.0f;
    const f32 rx = EffectRandom(), rz = EffectRandom();
    w->target = {w->home.x + (rx - 0.5f) * r * 0.2f, w->home.y, w->home.z + (rz - 0.5f) * r * 0.2f};
    EnemyAngleToTarget(d, w);
}
