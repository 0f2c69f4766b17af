// E KYOKO: initialisation from its SET record, guard, walk and hidden actions, the height and
// mast following, the three weapons, the hit check and the display.
#include "src/Enemy/Kyoko/e_kyoko.h"

#include <cmath>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Capt/e_capt.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Laser/e_laser.h"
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
#include "src/datalib.h"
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

namespace {
// Filled through KyokoTexList, which every robot of this kind draws with.
KZS_TEXTURE_NAME g_texNames[4];

// Motions: idle, pose, short move, turning, fire, laser charge, start, walking, stop.
KZS_MOTION g_motionData[9] = {{nullptr, 40, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 20, 0, 0},
                              {nullptr, 40, 0, 0}, {nullptr, 8, 0, 0},  {nullptr, 30, 0, 0},
                              {nullptr, 20, 0, 0}, {nullptr, 40, 0, 0}, {nullptr, 20, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[9] = {
    "motion_enemy_kyoko_idle",  "motion_enemy_kyoko_pose", "motion_enemy_kyoko_move",
    "motion_enemy_kyoko_turn",  "motion_enemy_kyoko_fire", "motion_enemy_kyoko_charge",
    "motion_enemy_kyoko_start", "motion_enemy_kyoko_walk", "motion_enemy_kyoko_stop"};
DataExportTable<9> g_motionKeys = {kMotionKeysNames, "E KYOKO"};
// Indexed by the KYOKO_MOT_ numbers. The fourth value names the motion that follows: start leads
// to walking, and short move, fire and stop lead back to idle. The last value is the step per
// frame; Burst reads the one of the fire row to find its moment, so a change there shifts the shot
// as well.
const EnemyMotionEntry kMotions[9] = {
    {&g_motionData[0], EMOT_LOOP, 0, 0, 0, 0.0625f, 0.12f},
    {&g_motionData[1], EMOT_OWNER_FRAME, 0, 1, 0, 0.0625f, 0.15f},
    {&g_motionData[2], EMOT_ONCE_NEXT, 0, 0, 0, 1.0f, 0.2f},
    {&g_motionData[3], EMOT_LOOP, 0, 3, 0, 0.125f, 0.12f},
    {&g_motionData[4], EMOT_ONCE_NEXT, 0, 0, 0, 1.0f, 0.15f},
    {&g_motionData[5], EMOT_OWNER_FRAME, 0, 5, 0, 1.0f, 0.05f},
    {&g_motionData[6], EMOT_ONCE_NEXT, 0, 7, 0, 0.25f, 0.1f},
    {&g_motionData[7], EMOT_LOOP, 0, 7, 0, 1.0f, 0.12f},
    {&g_motionData[8], EMOT_BACK_NEXT, 0, 0, 0, 0.25f, 0.1f},
};

// The model tree from the data module: the base with its three weapon nodes (bullet gun, laser,
// capture gun) as its children; the break-up lists throw the base, the loose piece and the
// type's weapon.
DataExportCache g_model;
// The break-up parts: base, bullet gun, laser, capture gun and a loose piece.
const char* const kPartNames[5] = {"object_enemy_kyoko_part0", "object_enemy_kyoko_part1",
                                   "object_enemy_kyoko_part2", "object_enemy_kyoko_part3",
                                   "object_enemy_kyoko_part4"};
// KyokoHitCheck picks from this by number: 0 and 4 for every robot, and 1, 2 or 3 for the weapon
// it carries.
DataExportTable<5> g_parts = {kPartNames, "E KYOKO"};
KZS_OBJECT* Model() {
    return EnemyModelTree(&g_model, "object_enemy_kyoko", "E KYOKO");
}
enum : s32 { KYOKO_NODE_WEAPON = 1 }; // the weapons are tree nodes 1 to 3

// Shapes 2 and 3 are a mirrored pair at z 13 and -13. KyokoInit passes the count of 4 by hand, so
// it must change along with this table.
const ColliShape kShapes[4] = {
    {0, COLLI_FORM_CYLINDER, 0, 0, 0x400, {-15.0f, 30.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0,
     COLLI_FORM_CYLINDER,
     0,
     0,
     0x400 | COLLI_ATTR_UNROTATED,
     {0.0f, 15.0f, 0.0f},
     6.0f,
     8.0f,
     0.0f,
     0,
     {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x400, {-6.0f, 12.0f, 13.0f}, 9.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x400, {-6.0f, 12.0f, -13.0f}, 9.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// Types 5 to 9 repeat the weapons of types 0 to 4 with a hidden start, so type 7 carries the
// weapon of type 2.
s32 Weapon(const TaskData1* d) {
    return d->index % 5;
}
bool BulletType(const TaskData1* d) {
    return Weapon(d) == KYOKO_BULLETS || Weapon(d) == KYOKO_BULLETS_WALK;
}

// May be negative, which puts the range below home y.
f32 HeightRange(const TaskData1* d) {
    return d->scale.y;
}
// Leash and sensing radius: a scale z of 20 gives 100.
f32 Range(const TaskData1* d) {
    return d->scale.z + 80.0f;
}

// The table entry can be null, so callers test the result before use.
const TaskData1* NearestPlayerData(const KZS_VECTOR* from) {
    return PlayerData1Tbl[NearestPlayer(from)];
}

// The height speed's target and step by the height difference d.
void HeightSpeedTo(EnemyWork* w, f32 d) {
    // Far from the goal the speed tends to 2, near it to 0.5, so the robot eases in. The near band
    // is 18 wide when climbing and 5 when sinking: a player 10 above asks for 0.5, one 10 below
    // for -2. At exactly 0 the speed is left alone.
    if (d < -5.0f)
        w->vel.y = FloatApproach(w->vel.y, -2.0f, 0.05f);
    else if (d < 0.0f)
        w->vel.y = FloatApproach(w->vel.y, -0.5f, 0.02f);
    else if (d > 18.0f)
        w->vel.y = FloatApproach(w->vel.y, 2.0f, 0.05f);
    else if (d > 0.0f)
        w->vel.y = FloatApproach(w->vel.y, 0.5f, 0.02f);
}

// y kept between home y and home y + the height range (either sign); true at the lowest.
bool HeightClamp(TaskData1* d, const EnemyWork* w) {
    // Sorting the two ends lets a negative range work: home 100 with range -30 gives 70 to 100.
    const f32 a = w->home.y, b = w->home.y + HeightRange(d);
    const f32 lo = a < b ? a : b, hi = a < b ? b : a;
    // Being exactly on the lower end counts as lowest too, so a robot resting there keeps
    // reporting it.
    if (d->pos.y <= lo) {
        d->pos.y = lo;
        return true;
    }
    if (d->pos.y > hi) d->pos.y = hi;
    return false;
}

// Needs the dust bit from the SET record. The ring sits 15 behind the centre, turned with the
// heading.
void Dust(TaskData1* d) {
    if (!(d->status & KYOKO_DUST)) return;
    KZS_VECTOR at = {-15.0f, 0.0f, 0.0f};
    EnemyLocalToWorld(d, &at);
    DustRingD(&at, 19.0f, 2.5f, 2);
}

// Moves with the speed of the last frame, clamps, and then sets the speed for the next one.
// Without a player in range the speed fades to 0 and the robot stays at the height it has reached.
void HeightFollow(EnemyWork* w, TaskData1* d) {
    if (TimeStopMask) return;
    d->pos.y += w->vel.y;
    const bool lowest = HeightClamp(d, w);
    const TaskData1* p = NearestPlayerData(&d->pos);
    if ((d->status & KYOKO_IN_RANGE) && p)
        HeightSpeedTo(w, p->pos.y - d->pos.y);
    else
        w->vel.y = FloatApproach(w->vel.y, 0.0f, 0.05f);
    if (lowest) Dust(d);
}

// Raises or lowers the weapon on its mast, whose extension is kept in the leash field, to bring
// the muzzle level with the nearest player. This is a finer movement on top of the body's own
// climbing.
void MastFollow(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    const s32 i = NearestPlayer(&d->pos);
    // Only players 0 and 1 are followed, and their table entry must be filled.
    if ((i != 0 && i != 1) || !PlayerData1Tbl[i]) return;
    KZS_VECTOR gun = {11.4f, w->leash + 13.0f, 0.0f};
    EnemyLocalToWorld(d, &gun);
    const f32 diff = PlayerData1Tbl[i]->pos.y - gun.y;
    // Within 1 unit the mast rests, which keeps it from trembling round the goal.
    if (std::fabs(diff) < 1.0f) return;
    // The difference is measured from the raised muzzle, so adding the present extension gives the
    // wanted one. At extension 3 with the player 4 higher the goal is 7, reached in 20 frames at
    // 0.2 a frame. The mast's travel is 0 to 9.
    f32 target = diff + w->leash;
    target = target < 0.0f ? 0.0f : target > 9.0f ? 9.0f : target;
    w->leash = FloatApproach(w->leash, target, 0.2f);
}

void Fire(Task* task, TaskData1* d, EnemyWork* w, s32 weapon) {
    KZS_VECTOR muzzle;
    if (weapon == KYOKO_LASER)
        muzzle = {14.4f, w->leash + 14.0f, 0.0f};
    else if (weapon == KYOKO_CAPTURE)
        muzzle = {11.4f, w->leash + 13.0f, 0.0f};
    else if (weapon == KYOKO_BULLETS_WALK)
        muzzle = {11.4f, 13.0f, 0.0f};
    else
        muzzle = {13.4f, w->leash + 14.0f, 0.0f};
    // Both bullet weapons use the same kind of shot.
    const EnemyGunShot shot = weapon == KYOKO_LASER     ? ENEMY_GUN_LASER
                              : weapon == KYOKO_CAPTURE ? ENEMY_GUN_CAPTURE
                                                        : ENEMY_GUN_BULLET;
    EnemyGunFire(task, d, w, muzzle, shot, w->byte70, KyokoAimAtPlayer);
}

// Sends a new direction to the laser, starting from the same muzzle point that Fire uses for it.
void AimLaser(Task* task, TaskData1* d, EnemyWork* w) {
    KZS_VECTOR muzzle = {14.4f, w->leash + 14.0f, 0.0f};
    EnemyLocalToWorld(d, &muzzle);
    // Begins as straight ahead at the shot speed; KyokoAimAtPlayer then turns it.
    KZS_VECTOR v = {w->float148, 0.0f, 0.0f};
    KyokoAimAtPlayer(&muzzle, d, &v);
    EnemyLaserAim(task, &muzzle, &v);
}

// Turning counts as idle, so a robot that is still following the player may start to fire.
bool Idle(const EnemyWork* w) {
    return w->motion.cur == KYOKO_MOT_IDLE || w->motion.cur == KYOKO_MOT_TURN;
}

// A burst of bullets (or one capturing bubble): one shot per run of the fire motion.
void Burst(Task* task, TaskData1* d, EnemyWork* w) {
    // Losing the player ends the burst and restarts the wait.
    if (!(d->status & KYOKO_IN_RANGE)) {
        d->timer = 0;
        d->byte3 = 0;
        return;
    }
    if (d->timer <= w->short72) return;
    // After each shot the fire motion runs back to idle, and since the timer is still past the
    // wait it is asked for again here, until the burst is full.
    if (Idle(w)) w->motion.req = KYOKO_MOT_FIRE;
    const f32 f = w->motion.frame;
    if (w->motion.cur != KYOKO_MOT_FIRE || f < 0.9f || f > 1.05f) return;
    // The window can hold two steps of the motion (0.9 and 1.05 at 0.15 a step): only the first
    // step into it fires, one shot a run. A time stop holds the motion on that step: the shot
    // waits for its end.
    if (TimeStopMask || f - kMotions[KYOKO_MOT_FIRE].speed >= 0.9f) return;
    const bool capture = Weapon(d) == KYOKO_CAPTURE;
    Fire(task, d, w, Weapon(d));
    if (!capture) d->byte3++;
    // A capture shot ends the burst by itself. For bullets the count is tested after the shot, so
    // a burst size of 0 still gives one bullet.
    if (capture || d->byte3 >= w->byte71) {
        d->byte3 = 0;
        d->timer = 0;
        // The first wait is the one KyokoInit set for the weapon; every later one is 120 frames.
        w->short72 = 120;
    }
}

bool PlayerCaught(const TaskData1* d) {
    const TaskData1* p = NearestPlayerData(&d->pos);
    return p && p->action == CAPT_PLAYER_ACTION;
}

bool Walking(const EnemyWork* w) {
    return w->motion.cur == KYOKO_MOT_WALK_START || w->motion.cur == KYOKO_MOT_WALK;
}

// One frame of driving: speed from acceleration or a player's touch, then the move along the
// heading, the height, the land and last the leash, which therefore judges the final position.
void WalkMove(Task* task, TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    // The hit cursor is shared, so the search has to start afresh.
    ColliHitCursorReset();
    if (ColliHitByPlayer(task)) {
        w->vel.x = -2.0f; // thrown back by a player's touch
    } else {
        const f32 before = w->vel.x;
        w->vel.x += w->accel.x;
        // Braking stops at 0 and doesn't turn into reversing: 0.05 with an acceleration of -0.1
        // becomes 0, not -0.05. A speed that was already negative is not touched by this.
        if (w->accel.x < 0.0f && before >= 0.0f && w->vel.x < 0.0f) w->vel.x = 0.0f;
        w->vel.x = w->vel.x < -2.0f ? -2.0f : w->vel.x > 2.0f ? 2.0f : w->vel.x;
    }
    w->vel.z += w->accel.z;
    // The speeds are held in the robot's own directions and turned by the heading for the move, so
    // a turn carries the speed round with it.
    const KZS_VECTOR step = EnemyTurnY({w->vel.x, 0.0f, w->vel.z}, d->ang[1]);
    d->pos.x += step.x;
    d->pos.z += step.z;
    d->pos.y += w->vel.y;
    HeightClamp(d, w);
    const TaskData1* p = NearestPlayerData(&d->pos);
    if ((d->status & KYOKO_IN_RANGE) && p)
        HeightSpeedTo(w, p->pos.y - d->pos.y);
    else
        w->vel.y = FloatApproach(w->vel.y, 0.0f, 0.05f);
    EnemyLandSteps(w, d);
    EnemyLeashCircle(d, w, Range(d));
    // On foot the dust depends on standing on the floor, while HeightFollow goes by the lowest
    // point of the height range.
    if (w->flags & ENEMY_ON_FLOOR) Dust(d);
}
} // namespace

KZS_TEXTURE_LIST KyokoTexList = {g_texNames, 4};
// One holder serves all robots of this kind; the first to start fills it.
Task* KyokoTexHolder = nullptr;

// KyokoInit chooses guard, walk or hidden; hidden passes into one of the other two when its rise
// is done. A destroyed robot gets through the distance test, turns to KYOKO_GONE and retires one
// frame after its break-up.
void KyokoExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != KYOKO_INIT && d->action != KYOKO_DESTROYED && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    switch (d->action) {
    case KYOKO_INIT:
        KyokoInit(task);
        return;
    case KYOKO_GUARD:
        KyokoGuard(task, d, w);
        break;
    case KYOKO_WALK:
        KyokoWalk(task, d, w);
        // Jets burn in the full walking motion and not in the start or stop. A time stop makes no
        // new ones.
        if (w->motion.cur == KYOKO_MOT_WALK && !TimeStopMask) {
            KZS_VECTOR dir = {-0.7f, 0.0f, 0.0f};
            // A direction is turned without being moved, unlike the two nozzle points below, which
            // need the robot's position as well.
            EnemyLocalVectorToWorld(&dir, d);
            for (const f32 z : {13.5f, -13.5f}) {
                KZS_VECTOR at = {-16.6f, 13.2f, z};
                EnemyLocalToWorld(d, &at);
                EnemyJetCreate(nullptr, &at, 0, &dir);
            }
        }
        break;
    case KYOKO_HIDDEN:
        KyokoHidden(task, d, w);
        break;
    case KYOKO_DESTROYED:
        d->action = KYOKO_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    EnemyFrameEnd(task, d, w, d->action != KYOKO_DESTROYED);
    if (!TimeStopMask) {
        // Drives the UV animation in KyokoDisp, so the animation halts with a time stop.
        w->timer++;
        w->short80 += 0x1000;
    }
}

// The record's rotations hold packed settings: the low four bits of rotation x are the type, bits
// 4 and 5 are switches, and its high byte and rotation z hold weapon values. All of them must be
// read before the rotations are cleared further down.
void KyokoInit(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    // The laser speed, the height range and the range as numbers: a damaged laser speed flew the
    // lasers to no place, a damaged range made one of no number or infinite size.
    SetParamScaleRead(d, SET_XYZ);
    s32 type = d->ang[0] & 0xf;
    // Numbers 10 to 15 have no type and fall back to 0.
    if (type >= 10) type = 0;
    d->index = (u8)type;
    if (d->ang[0] & 0x10) d->status |= KYOKO_DUST;
    w->byte70 = (d->ang[0] & 0x20) ? 0 : 1;
    if (!ColliAttach(task, kShapes, 4, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    // Indexed by type 0 to 4: types 0 and 2 begin walking, the others on guard.
    static const u8 kStart[5] = {KYOKO_WALK, KYOKO_GUARD, KYOKO_WALK, KYOKO_GUARD, KYOKO_GUARD};
    switch (Weapon(d)) {
    case KYOKO_BULLETS:
    case KYOKO_BULLETS_WALK:
        // Shots in a burst, from the low byte of rotation z; the first burst comes after 60
        // frames.
        w->byte71 = (u8)(d->ang[2] & 0xff);
        w->short72 = 60;
        BulletTexturesLoad();
        break;
    case KYOKO_LASER:
        w->byte71 = (u8)((d->ang[0] >> 8) & 0xff);
        // For the laser all of rotation z is the wait between shots.
        w->short72 = EnemyIntervalFit((u16)d->ang[2]);
        LaserTexturesLoad();
        break;
    case KYOKO_CAPTURE:
        w->short72 = 180;
        CaptureTexturesLoad();
        break;
    default:
        break;
    }
    // Types 5 to 9 begin hidden, and KyokoHidden later sends them to the action of the matching
    // lower type.
    d->action = type >= 5 ? (u8)KYOKO_HIDDEN : kStart[type];
    w->float148 = d->scale.x;
    EnemyReachParam(d); // the leash reads it every frame
    const f32 range = Range(d);
    EnemyRangeSet(w, range, range);
    w->leash = 0.0f;
    // The settings have been taken out, and left in place they would tilt the robot.
    d->ang[0] = d->ang[2] = 0;
    // Home is the centre for the leash and the range and one end of the height range, so it is
    // stored before anything moves the robot.
    w->home = d->pos;
    w->vel.x = 2.0f;
    w->floorBounce = 0.0f;
    w->floorFriction = 0.9999f;
    w->floorOffset = -7.0f;
    w->wallRadius = 25.0f;
    // 29127 units are 160 degrees to each side, which leaves a narrow blind strip behind. The turn
    // step of 768 is about 4.2 degrees.
    w->viewHalfAngle = 29127;
    w->turnStep = 768;
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    w->spotSize = 20.0f;
    w->spotStretch = 1.0f;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = Model();
    w->motion.req = KYOKO_MOT_IDLE;
    EnemyMotionStep(&w->motion);
    task->disp = KyokoDisp;
    task->dest = NamieDestroy;
    JetTexturesLoad();
    SeOnTaskLoop(task, 0x4010, 8);
    // Later robots find the holder filled and load nothing. The release routine is tied to the
    // holder task and not to a robot, so the textures outlast the robot that loaded them.
    if (!KyokoTexHolder) {
        EnemyTexLoad(&KyokoTexHolder, "E_KYOKOTEX", &KyokoTexList);
        if (KyokoTexHolder) KyokoTexHolder->dest = KyokoTexRelease;
    }
}

// Stands in place, following the player with heading, height and mast, and fires by weapon. The
// hit check comes last, so a defeat has the final say over the action.
void KyokoGuard(Task* task, TaskData1* d, EnemyWork* w) {
    if (EnemyPlayerNearHome(w))
        d->status |= KYOKO_IN_RANGE;
    else
        d->status &= (u16)~KYOKO_IN_RANGE;
    // The robot turns in the idle and turning motions alone, so its heading holds still through a
    // charge or a shot.
    if (Idle(w)) {
        const KZS_ANGLE before = d->ang[1];
        EnemyRobotTurn(d, w);
        // A turn of less than 32 units, under 0.2 degrees, shows as idle. This request is made
        // first so that the weapon code further down can replace it with fire or charge in the
        // same frame.
        w->motion.req = AngleDistance(before, d->ang[1]) < 32 ? KYOKO_MOT_IDLE : KYOKO_MOT_TURN;
    }
    HeightFollow(w, d);
    MastFollow(d, w);
    if (!TimeStopMask) d->timer++;
    const s32 weapon = Weapon(d);
    if (weapon == KYOKO_CAPTURE && PlayerCaught(d)) {
        d->action = KYOKO_WALK;
        d->timer = 0;
        KyokoHitCheck(d, w, task);
        return;
    }
    if (weapon == KYOKO_BULLETS || weapon == KYOKO_CAPTURE) {
        // A restart drops the time already counted and asks for a fresh wait of 120 frames.
        if (d->status & KYOKO_FIRE_RESTART) {
            d->status &= (u16)~KYOKO_FIRE_RESTART;
            d->timer = 0;
            w->short72 = 120;
        }
        Burst(task, d, w);
    } else if (weapon == KYOKO_LASER) {
        // Without a player in range a pending aim is dropped along with the wait.
        if (!(d->status & KYOKO_IN_RANGE)) {
            d->timer = 0;
            d->status &= (u16)~KYOKO_LASER_REAIM;
        } else {
            if (d->status & KYOKO_LASER_REAIM) {
                d->status &= (u16)~KYOKO_LASER_REAIM;
                // The bit is cleared before the aim, so each request turns the laser once.
                AimLaser(task, d, w);
            }
            if (d->timer > w->short72) {
                if (Idle(w)) {
                    // One laser a charge: a request the motion cannot take yet (blending between
                    // idle and turning, or held by a time stop) is made again next frame.
                    w->motion.req = KYOKO_MOT_CHARGE;
                    if (EnemyMotionTakesRequest(&w->motion)) Fire(task, d, w, KYOKO_LASER);
                } else if (w->motion.cur == KYOKO_MOT_CHARGE) {
                    // The laser was already made when the charge was taken; here the fire motion
                    // follows and the wait starts over.
                    w->motion.req = KYOKO_MOT_FIRE;
                    d->timer = 0;
                }
            }
        }
    }
    KyokoHitCheck(d, w, task);
}

// Decides on an acceleration from leash, range and heading, lets WalkMove apply it, then handles
// the mast, the weapon and the hit check. The bits for returning and range are renewed before they
// are used.
void KyokoWalk(Task* task, TaskData1* d, EnemyWork* w) {
    const f32 dx = d->pos.x - w->home.x, dz = d->pos.z - w->home.z;
    // Compares squares, which saves the root; the height difference is left out.
    if (dx * dx + dz * dz > Range(d) * Range(d))
        d->status |= KYOKO_RETURNING;
    else
        d->status &= (u16)~KYOKO_RETURNING;
    if (EnemyPlayerNearHome(w))
        d->status |= KYOKO_IN_RANGE;
    else
        d->status &= (u16)~KYOKO_IN_RANGE;
    const KZS_ANGLE before = d->ang[1];
    EnemyRobotTurn(d, w);
    // Turning by 129 units or more, about 0.7 degrees, costs a tenth of the speed each frame, as
    // from 2.0 to 1.8. It stops at 0.4, so the robot keeps rolling through a long turn.
    if (AngleDistance(before, d->ang[1]) >= 129 && w->vel.x > 0.4f) w->vel.x *= 0.9f;
    // Outside the leash it drives on even without a player in range.
    if (d->status & KYOKO_RETURNING)
        w->accel.x = 0.1f;
    else if (d->status & KYOKO_IN_RANGE)
        w->accel.x = w->vel.x < -0.4f ? 0.02f : 0.1f;
    else
        w->accel.x = -0.1f;
    WalkMove(task, d, w);
    MastFollow(d, w);
    if (!TimeStopMask) d->timer++;
    const s32 weapon = Weapon(d);
    // The walking motions belong to the unarmed type. They follow the range bit, and the test of
    // Walking keeps the start from being asked for again while it runs.
    if (weapon == KYOKO_NONE) {
        if (d->status & KYOKO_IN_RANGE) {
            if (!Walking(w)) w->motion.req = KYOKO_MOT_WALK_START;
        } else if (Walking(w)) {
            w->motion.req = KYOKO_MOT_WALK_STOP;
        }
    }
    if (weapon == KYOKO_CAPTURE && PlayerCaught(d)) {
        d->action = KYOKO_GUARD;
        d->timer = 0;
        if (Walking(w)) w->motion.req = KYOKO_MOT_WALK_STOP;
    }
    if (weapon == KYOKO_BULLETS_WALK) Burst(task, d, w);
    KyokoHitCheck(d, w, task);
}

// Lies still until a player comes near, then travels the whole height range and takes up its real
// action.
void KyokoHidden(Task* task, TaskData1* d, EnemyWork* w) {
    // The bit is set and not cleared here, so a rise once begun is finished even if the player
    // leaves.
    if (EnemyPlayerNearHome(w)) d->status |= KYOKO_IN_RANGE;
    EnemyRobotTurn(d, w);
    if ((d->status & KYOKO_IN_RANGE) && !TimeStopMask) {
        const f32 end = w->home.y + HeightRange(d);
        d->pos.y += w->vel.y;
        const f32 left = end - d->pos.y;
        // The sign of the range tells the direction, so a robot may come up from below or down
        // from above. A range of 0 is reached at once.
        const bool reached = HeightRange(d) >= 0.0f ? left <= 0.0f : left >= 0.0f;
        if (reached) {
            // The last step may overshoot, so the height is set to the exact end.
            d->pos.y = end;
            w->vel.y = 0.0f;
            const s32 type = d->index;
            // Types 5 and 7 match types 0 and 2 in the start table of KyokoInit; the two places
            // must agree.
            d->action = (type == 5 || type == 7) ? KYOKO_WALK : KYOKO_GUARD;
        } else {
            // Given the distance left, the speed drops towards 0.5 within the last 18 units of a
            // climb or the last 5 of a descent.
            HeightSpeedTo(w, left);
        }
    }
    if (!TimeStopMask) d->timer++;
    KyokoHitCheck(d, w, task);
}

// Called at the end of the guard, walk and hidden actions, because the break-up is handed
// KYOKO_DESTROYED and a later change of action would lose it.
void KyokoHitCheck(TaskData1* d, EnemyWork* w, Task* task) {
    if (!EnemyCheckHit(d, w)) return;
    const s32 weapon = Weapon(d);
    KZS_OBJECT* model = Model();
    // Numbers in g_parts: 1 for either bullet weapon, 2 for the laser, 3 for the capture gun. The
    // unarmed type passes null in place of a weapon part.
    const s32 gun = weapon == KYOKO_LASER ? 2 : weapon == KYOKO_CAPTURE ? 3 : 1;
    const EnemyPartList parts = EnemyPartsListed({g_parts.RootModel(0), g_parts.RootModel(4),
                                                  weapon == KYOKO_NONE ? nullptr : g_parts.RootModel(gun)});
    const EnemyBreakUp b = {parts.parts, &KyokoTexList, model, {0.09f, 0.09f, 0.09f}, {20.0f, -22.0f, 0.0f}};
    EnemyDestroyedBreakUp(task, d, w, KYOKO_DESTROYED, 200, &b);
}

void KyokoDisp(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || PointOutOfCameraView(&d->pos, 40.0f)) return;
    const s32 weapon = Weapon(d);
    // The weapon node to show, counted from the first one; -1 for the unarmed type matches none,
    // and all three are hidden.
    const s32 shown = weapon == KYOKO_LASER ? 1 : weapon == KYOKO_CAPTURE ? 2 : BulletType(d) ? 0 : -1;
    for (s32 i = 0; i < 3; i++) {
        KZS_OBJECT* n = EnemyTreeNode(w->motion.object, KYOKO_NODE_WEAPON + i);
        if (!n) continue;
        // The other flags of the node are kept. Each of the three is written on every draw,
        // whatever state it was in before.
        n->evalFlags = i == shown ? n->evalFlags & ~(u32)KZOBJ_HIDE : n->evalFlags | (u32)KZOBJ_HIDE;
        // The shown weapon rides on the mast: extension 0 puts it at -16 and the full 9 at -7.
        n->pos[1] = i == shown ? w->leash - 16.0f : 0.0f;
    }
    // The model's UV animation at the robot's time.
    static DataExportCache uvCache;
    KZS_OBJECT* model = w->motion.object;
    if (const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&uvCache, "enemy_kyoko_uvcinfo", "E KYOKO")))
        if (model && model->model) UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(model->model), (u32)(u16)w->timer);
    EnemyMotionDrawAt(&d->pos, d->ang[1], 0, &w->motion, &KyokoTexList);
}

// Only the pitch is aimed; sideways the shot follows the robot's heading. The vector comes in
// pointing along x with the shot speed as its length, and turning it leaves that length as it was.
// Without a player it flies level.
void KyokoAimAtPlayer(const KZS_VECTOR* muzzle, const TaskData1* d, KZS_VECTOR* vector) {
    if (!muzzle || !d || !vector) return;
    KZS_ANGLE pitch = 0;
    const TaskData1* p = NearestPlayerData(muzzle);
    if (p) {
        // Aims at the middle of the player's first collision shape where there is one, and
        // otherwise at the position.
        KZS_VECTOR c = p->pos;
        if (p->colli && p->colli->shapes && p->colli->shapeCount > 0)
            ColliShapeWorldCenter(p, &p->colli->shapes[0], &c);
        const f32 dx = c.x - muzzle->x, dy = c.y - muzzle->y, dz = c.z - muzzle->z;
        const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A player at the muzzle itself: level (the quotient would have no value).
        if (dist > 0.0f) {
            f32 s = dy / dist;
            // Rounding can carry the quotient just past 1, where the arc sine has no value.
            s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
            // A player 30 higher at a distance of 60 gives 0.5, which is 30 degrees or about 5461
            // units.
            pitch = kzAngleFromRadians(std::asin(s));
        }
    }
    // Steeper aims are cut to 67.5 degrees up or down.
    pitch = pitch > 0x3000 ? 0x3000 : pitch < -0x3000 ? -0x3000 : pitch;
    *vector = EnemyTurnY(EnemyTurnZ(*vector, pitch), d->ang[1]);
}

void KyokoTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
