// E KUMI: creation by type, patrol (leash, range, turning, bobbing or flying), the hidden robot's
// appear and the vanish, the electric discharge, the bomber's circle, the gun's bursts, the
// spring top, the damage check and the two display passes.
#include "src/Enemy/Kumi/e_kumi.h"

#include <cmath>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/comobj.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
// Storage that the public texture lists near the end of this group point into; the nine field
// names are also shared out one by one to the single-texture lists below.
KZS_TEXTURE_NAME g_plainNames[4], g_gunNames[4], g_springNames[4], g_bomberNames[4];
KZS_TEXTURE_NAME g_fieldNames[9];
// One single-texture list per frame of the electric field.
KZS_TEXTURE_LIST g_fieldFrames[9] = {{&g_fieldNames[0], 1}, {&g_fieldNames[1], 1}, {&g_fieldNames[2], 1},
                                     {&g_fieldNames[3], 1}, {&g_fieldNames[4], 1}, {&g_fieldNames[5], 1},
                                     {&g_fieldNames[6], 1}, {&g_fieldNames[7], 1}, {&g_fieldNames[8], 1}};

// Motions: hover of the plain, bomber and gun looks, gun fire, spring idle (its frame set by the
// robot) and spring launch.
KZS_MOTION g_motionData[4] = {
    {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 10, 0, 0}};
// Kept apart from g_motionData because its keys come as a whole motion record from g_springKeys,
// while the other four are filled together through g_motionKeys. Rows 4 and 5 of kMotions both
// play it.
KZS_MOTION g_springMotion = {nullptr, 20, 0, 0};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[4] = {"motion_enemy_kumi_plain", "motion_enemy_kumi_bomber", "motion_enemy_kumi_gun",
                                         "motion_enemy_kumi_gun_fire"};
DataExportTable<4> g_motionKeys = {kMotionKeysNames, "E KUMI"};
const char* const kSpringKeysNames[1] = {"motion_enemy_kumi_spring"};
DataExportTable<1> g_springKeys = {kSpringKeysNames, "E KUMI"};
// The row number is what motion.req and motion.cur hold, so rows must stay in step with the MOT_
// values and kStartMotion. The fourth value of a row that plays once is the row that follows it:
// gun fire (3) goes on to gun hover (2), spring launch (5) to spring idle (4).
const EnemyMotionEntry kMotions[6] = {
    {&g_motionData[0], EMOT_LOOP, 0, 0, 0, 1.0f, 0.08f},
    {&g_motionData[1], EMOT_LOOP, 0, 1, 0, 1.0f, 0.08f},
    {&g_motionData[2], EMOT_LOOP, 0, 2, 0, 1.0f, 0.08f},
    {&g_motionData[3], EMOT_ONCE_NEXT, 0, 2, 0, 1.0f, 0.2f},
    {&g_springMotion, EMOT_OWNER_FRAME, 0, 4, 0, 1.0f, 0.08f},
    {&g_springMotion, EMOT_ONCE_NEXT, 0, 4, 0, 1.0f, 0.08f},
};
enum : s8 { MOT_GUN_FIRE = 3, MOT_SPRING_LAUNCH = 5 };

// Looks: plain, gun, spring, bomber. Each is one body; the break-up adds a look part.
enum { LOOK_PLAIN = 0, LOOK_GUN = 1, LOOK_SPRING = 2, LOOK_BOMBER = 3 };
// Indexed by type. Types 4, 6 and 7 have looks of their own and the other five share the plain
// one, so texture, model and start motion follow the look and behaviour follows the type.
const s32 kLookOf[8] = {LOOK_PLAIN, LOOK_PLAIN, LOOK_PLAIN,  LOOK_PLAIN,
                        LOOK_GUN,   LOOK_PLAIN, LOOK_SPRING, LOOK_BOMBER};
// Indexed by look, not by type: the gun look (1) starts in row 2 of kMotions, the spring (2) in
// row 4 and the bomber (3) in row 1.
const s8 kStartMotion[4] = {0, 2, 4, 1};
// From the data module: the four body trees, their break-up look parts and bodies.
const char* const kModelNames[12] = {"object_enemy_kumi_plain",      "object_enemy_kumi_gun",
                                     "object_enemy_kumi_spring",     "object_enemy_kumi_bomber",
                                     "object_enemy_kumi_plain_part", "object_enemy_kumi_gun_part",
                                     "object_enemy_kumi_spring_part", "object_enemy_kumi_bomber_part",
                                     "object_enemy_kumi_plain_body", "object_enemy_kumi_gun_body",
                                     "object_enemy_kumi_spring_body", "object_enemy_kumi_bomber_body"};
// Three groups of four in look order, so a look finds its tree at look, its break-up part at 4 +
// look and its body at 8 + look. The spring, look 2, uses entries 2, 6 and 10.
DataExportTable<12> g_models = {kModelNames, "E KUMI"};
// The electric field: its tree and its UV animation, from the data module.
DataExportCache g_field = {};
DataExportCache g_fieldUv = {};

// Shape 0 is the body. Shape 1, a sphere of radius 15, is attached for the two electric types
// alone, and Discharge and Patrol switch it off and on with the electric field.
const ColliShape kStandard[2] = {
    {0, COLLI_FORM_CYLINDER, 0x07, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x70, 0x2E, 0x8010, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};
// Shape 1 is the top, a flat cylinder centred 5 above the robot. SpringTop asks for hits on this
// index, so the order of the two shapes matters.
const ColliShape kSpring[2] = {
    {0, COLLI_FORM_CYLINDER, 0x07, 0x21, 0x8400, {0.0f, -3.0f, 0.0f}, 6.0f, 3.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0xE8, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 5.0f, 0.0f, 0, {0, 0, 0}}};

// The mask keeps the lookup inside the eight entries whatever the index holds.
s32 Look(const TaskData1* d) {
    return kLookOf[d->index & 7];
}
// The list order must match the LOOK_ values, since the look is the index.
KZS_TEXTURE_LIST* TexOf(const TaskData1* d) {
    static KZS_TEXTURE_LIST* const lists[4] = {&KumiTexList, &KumiGunTexList, &KumiSpringTexList,
                                               &KumiBomberTexList};
    return lists[Look(d)];
}
// Leash and sensing range together: a scale z of 40 gives 100. For the bomber scale z is also the
// circle radius, so its range reaches 60 beyond the circle.
f32 Range(const TaskData1* d) {
    return d->scale.z + 60.0f;
}
// The owner words: bob accumulator, own bob counter, circle base angle, period or interval.
constexpr EnemyOwnerField<&EnemyWork::word452> BobAcc{};
// Frames counted by EKumiBobOwn, apart from the game's frame count.
constexpr EnemyOwnerField<&EnemyWork::word460> OwnCounter{};
// The bomber's starting heading, to which the turn since frame 0 is added.
constexpr EnemyOwnerField<&EnemyWork::word1> CircleBase{};
// Frames of patrol before a discharge for the electric types, between bursts for the gun and
// between bombs for the bomber.
constexpr EnemyOwnerField<&EnemyWork::short72> Period{};
constexpr EnemyOwnerField<&EnemyWork::float172> Fade{}; // alpha, red, green, blue

// The height is worked out afresh from home y and the game's frame count, so no error adds up and
// robots with equal speed and phase bob in step. Rotation z is the angle per frame and rotation x
// the phase; with 0x10000 to a full turn, a rotation z of 0x200 gives one bob in 128 frames.
void BobInPlace(TaskData1* d, EnemyWork* w) {
    d->pos.y = w->home.y + kzSin(d->ang[2] * GameFrameCount + d->ang[0]) * d->scale.y;
    BobAcc(w) += d->ang[2];
}

// Moves the flier by its own velocity, unlike the other types, which hang on home y. The steps are
// forward speed, bob, heading, land contact, height over the floor and last the leash, so that the
// leash works on the position the frame ends with.
void Fly(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    f32& fwd = w->vel.x;
    fwd = fwd < 0.1f ? 0.1f : fwd > 0.4f ? 0.4f : fwd;
    const s32 f = GameFrameCount;
    // Adds just the change of the sine since the last frame. Setting y outright, as BobInPlace
    // does, would wipe out the climbing and sinking from vel.y and the land contact.
    d->pos.y += d->scale.y * (kzSin(d->ang[2] * f) - kzSin(d->ang[2] * (f - 1)));
    const f32 s = kzSin(d->ang[1]), c = kzCos(d->ang[1]), side = w->vel.z;
    // Forward and sideways speed turned by the heading: at heading 0 forward is +x and sideways is
    // +z.
    d->pos.x += s * side + c * fwd;
    d->pos.z += c * side - s * fwd;
    d->pos.y += w->vel.y;
    EnemyLandSteps(w, d);
    const LandRayResult& floor = w->probe.yBelow;
    // floorOffset is minus the starting height over the ground. Starting at y 50 over ground at 10
    // it is -40, and with a bob height of 2 the flier sinks while there is no floor or its y is
    // above 10 + 40 + 4 = 54. The margin of two bob heights keeps the bob itself from starting a
    // descent.
    if (!floor.hit || w->probe.pos.y + w->floorOffset - 2.0f * d->scale.y > floor.height) {
        w->vel.y -= 0.05f;
        if (w->vel.y < -2.0f) w->vel.y = -2.0f;
    } else {
        // Low enough: the vertical speed dies away by 5 percent a frame and is cut to 0 below 0.1,
        // since the multiplication alone would not reach it.
        w->vel.y *= 0.95f;
        if (std::fabs(w->vel.y) < 0.1f) w->vel.y = 0.0f;
    }
    EnemyLeashSphere(w, d, Range(d));
}

// Leash and range status bits.
void Sense(TaskData1* d, EnemyWork* w) {
    // A time stop leaves the outside bit as it was; the range bit below is still renewed.
    if (!TimeStopMask) {
        const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
        if (dx * dx + dy * dy + dz * dz > w->nearRangeSq)
            d->status |= KUMI_OUTSIDE;
        else
            d->status &= (u16)~KUMI_OUTSIDE;
    }
    // The gun tests the zone prepared by EnemyZoneOffset in EKumiInit, the others a flat distance.
    const s32 near = d->index == KUMI_GUN ? EnemyPlayerNearZone(w) : EnemyPlayerNearFlat(w, d);
    if (near)
        d->status |= KUMI_IN_RANGE;
    else
        d->status &= (u16)~KUMI_IN_RANGE;
}

// The spring top throws a touching player straight up; true when it did (no damage this frame).
bool SpringTop(Task* task, EnemyWork* w) {
    // Starts the hit search from the beginning, as an earlier search may have moved the shared
    // cursor.
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitOnShapeByPlayer(task, 1);
    if (!hit || !hit->other) return false;
    // A negative number means that the other task is no player, and nobody is thrown.
    const s32 p = TaskPlayerNumber(hit->other);
    if (p < 0) return false;
    // For the spring type the leash field holds the upward throw speed, taken from the record in
    // EKumiInit.
    PlayerRequestWithVelocity(p, 0.0f, w->leash, 0.0f);
    w->motion.req = MOT_SPRING_LAUNCH;
    SeStart(0x1000, nullptr, 0, 0);
    VibStart(p, 15, 0, 4);
    return true;
}

// The damage check; true when the robot was destroyed this frame.
bool DamageCheck(Task* task, TaskData1* d, EnemyWork* w) {
    bool hit = false;
    // For the contact flier a player's touch alone is enough to destroy it, whatever EnemyCheckHit
    // answers.
    if (d->index == KUMI_FLIER) {
        ColliHitCursorReset();
        hit = ColliHitByPlayer(task) != nullptr;
    } else if (d->index == KUMI_SPRING && SpringTop(task, w)) {
        return false;
    }
    // EnemyCheckHit comes first in the condition so that it runs even when a touch has already
    // decided the matter.
    if (!EnemyCheckHit(d, w) && !hit) return false;
    KZS_OBJECT* model = g_models.Object(Look(d));
    const EnemyPartList parts =
        EnemyPartsListed({g_models.RootModel(8 + Look(d)), g_models.RootModel(4 + Look(d))});
    const EnemyBreakUp b = {parts.parts, TexOf(d), model, {0.15f, 0.15f, 0.15f}, {0.0f, 0.0f, 0.0f}};
    // Hands over KUMI_DESTROYED as the next action. Callers return at once on true, so nothing
    // later in the frame can replace that action before EKumiExec acts on it.
    EnemyDestroyedBreakUp(task, d, w, KUMI_DESTROYED, 100, &b);
    return true;
}

// Aims at the player from the muzzle, then holds the shot within a narrow cone round the heading,
// so the gun can't fire sideways or backwards.
void FireBullet(Task* task, TaskData1* d, EnemyWork* w) {
    KZS_VECTOR muzzle = {7.5f, -9.2f, 0.0f};
    EnemyLocalToWorld(d, &muzzle);
    KZS_ANGLE pitch = 0, yaw = d->ang[1];
    // With no aim to be had the bullet flies level along the heading.
    if (!EnemyAimAnglesAtPlayer(&muzzle, &pitch, &yaw)) pitch = 0, yaw = d->ang[1];
    // Limits of about 50.6 and 16.9 degrees, at 65536 units to a full turn.
    pitch = pitch < -9216 ? -9216 : pitch > 3072 ? 3072 : pitch;
    // The cast to 16 bits gives the short way round: from heading 0xFF00 to yaw 0x0100 the plain
    // difference is -65024, the cast one 512. The sideways limit of 2048 is 11.25 degrees.
    const s32 off = (s16)(yaw - d->ang[1]);
    if (off > 2048) yaw = d->ang[1] + 2048;
    if (off < -2048) yaw = d->ang[1] - 2048;
    const KZS_VECTOR v = EnemyTurnPitchYaw({w->float148, 0.0f, 0.0f}, pitch, yaw);
    EnemyBulletCreate(task, (d->status & KUMI_NO_LAND) ? 0 : 1, &muzzle, &v);
}

// Works through a burst over many frames: the timer runs up to the period, then each run of the
// fire motion gives a chance to shoot, with byte3 counting the shots against byte71. A burst size
// of 0 makes a gun that holds its fire.
void GunBurst(Task* task, TaskData1* d, EnemyWork* w) {
    if (w->byte71 == 0) return;
    // Leaving the range drops the burst, so a player who comes back gets the full wait first.
    if (!(d->status & KUMI_IN_RANGE)) {
        d->timer = 0;
        d->byte3 = 0;
        return;
    }
    // The timer goes on rising during the burst and so stays past the period until the last shot
    // sets it back.
    if (d->timer <= Period(w)) return;
    if (w->motion.cur != MOT_GUN_FIRE) {
        w->motion.req = MOT_GUN_FIRE;
        return;
    }
    if (w->motion.frame >= 1.0f && w->motion.frame < 1.2f) {
        FireBullet(task, d, w);
        d->byte3++;
    }
    // With a burst size of 3 the third shot brings byte3 to 3, and the wait begins again from 0.
    if (d->byte3 >= w->byte71) {
        d->timer = 0;
        d->byte3 = 0;
    }
}

// The common frame of the roaming types, also used under KUMI_GUN_PATROL and by the hidden robot
// once it has appeared. Sensing and turning come before the move, the damage check after it, and
// weapons last so that a robot destroyed this frame fires nothing.
void Patrol(Task* task, TaskData1* d, EnemyWork* w) {
    Sense(d, w);
    EnemyRobotTurn(d, w);
    switch (d->index) {
    case KUMI_FLIER:
    case KUMI_ELECTRIC_FLIER:
        Fly(d, w);
        break;
    case KUMI_HIDDEN:
        EKumiBobOwn(d, w);
        break;
    default:
        BobInPlace(d, w);
        break;
    }
    if (DamageCheck(task, d, w)) return;
    if (!TimeStopMask) d->timer++;
    // With a period of 120 the discharge starts when the timer reaches 121. The sphere is switched
    // on in the same step as the action, so the field hurts from the frame it begins.
    if ((d->index == KUMI_ELECTRIC || d->index == KUMI_ELECTRIC_FLIER) && d->timer > Period(w)) {
        d->action = KUMI_DISCHARGE;
        d->timer = 0;
        ColliShapeEnable(task, 1);
    }
    if (d->index == KUMI_GUN) GunBurst(task, d, w);
}

// Waits without being drawn and with shape 0 off until a player comes into range, yet keeps
// turning, so that it appears with an up to date heading.
void Hiding(Task* task, TaskData1* d, EnemyWork* w) {
    Sense(d, w);
    if (d->status & KUMI_IN_RANGE) {
        d->action = KUMI_APPEAR;
        EKumiAppearStart(d, w);
        // With the bit cleared Effects makes no light during the appear. EKumiAppear doesn't
        // sense, so the bit stays clear until Patrol sets it.
        d->status &= (u16)~KUMI_IN_RANGE;
    }
    EnemyRobotTurn(d, w);
    (void)task;
}

// Holds the field on for 301 counts. The robot neither turns nor senses here, so the range bit
// keeps its last value from the patrol.
void Discharge(Task* task, TaskData1* d, EnemyWork* w) {
    BobInPlace(d, w);
    if (DamageCheck(task, d, w)) return;
    if (!TimeStopMask) {
        d->timer++;
        // Steps the field texture through frames 0 to 8, one a game frame, and back to 0;
        // EKumiDrawField picks the list with it.
        w->byte70 = (u8)(w->byte70 + 1 >= 9 ? 0 : w->byte70 + 1);
        w->timer++;
        // A prominence on odd counts, so one every second frame.
        if (d->timer & 1) TProminenceCreate(task, &d->pos, 15.0f);
        SeStartOnceAt(0x400E, d, &d->pos, 15, 60);
    }
    // A period of 0 means a field that stays on for good.
    if (Period(w) != 0 && d->timer > 300) {
        d->action = KUMI_PATROL;
        d->timer = 0;
        ColliShapeDisable(task, 1);
    }
}

// The place lies a quarter turn from the heading as seen from home, so the heading runs along the
// circle. At heading 0 the robot is at home z minus the radius.
void CirclePlace(TaskData1* d, const EnemyWork* w) {
    const KZS_ANGLE a = d->ang[1] + 0x4000;
    d->pos.x = w->home.x + kzCos(a) * d->scale.z;
    d->pos.z = w->home.z - kzSin(a) * d->scale.z;
}

void Circle(Task* task, TaskData1* d, EnemyWork* w) {
    BobInPlace(d, w);
    if (!TimeStopMask) {
        CirclePlace(d, w);
        // Taken from the game's frame count, not added up, so bombers with the same speed and
        // different bases keep their spacing.
        d->ang[1] = d->ang[2] * GameFrameCount + CircleBase(w);
    }
    if (DamageCheck(task, d, w)) return;
    if (!TimeStopMask) d->timer++;
    // The bomb is let go 6 below the centre, and the count starts again.
    if (d->timer > Period(w)) {
        KZS_VECTOR at = {0.0f, -6.0f, 0.0f};
        EnemyLocalToWorld(d, &at);
        EnemyBombCreate(nullptr, &at, w->byte71, 1);
        d->timer = 0;
    }
}

// Runs after the action, so sounds, lights and saved position belong to the frame's final place.
// EKumiExec leaves it out during a time stop, which also holds the motion.
void Effects(Task* task, TaskData1* d, EnemyWork* w) {
    EnemyPositionSave(w, d);
    const u8 a = d->action;
    if (a == KUMI_PATROL || a == KUMI_DISCHARGE || a == KUMI_CIRCLE || a == KUMI_GUN_PATROL)
        SeStartOnceAt(0x400D, d, &d->pos, 10, 164);
    else if (a == KUMI_APPEAR || a == KUMI_VANISH)
        SeStartOnceAt(0x400D, d, &d->pos, (s8)kzFloatToInt(Fade(w)[0] * 127.0f + 10.0f), 164);
    EnemyMotionStep(&w->motion);
    // Bit 4 of the timer blinks the pair of lights, 16 frames on and 16 off.
    if (d->index == KUMI_SPRING && (d->timer & 0x10)) {
        for (const f32 z : {-6.78f, 6.78f}) {
            KZS_VECTOR at = {-3.35f, -8.32f, z};
            EnemyLocalToWorld(d, &at);
            EnemyLightCreate(task, &at, 0);
        }
    }
    if (d->status & KUMI_IN_RANGE) {
        KZS_VECTOR at =
            d->index == KUMI_SPRING ? KZS_VECTOR{11.0f, 2.5f, 0.0f} : KZS_VECTOR{10.0f, 4.6f, 0.0f};
        EnemyLocalToWorld(d, &at);
        EnemyLightCreate(task, &at, 1);
    }
}

// Each look loads its own set. The electric types need two, the field frames and then, by falling
// through, the plain body.
void LoadTextures(const TaskData1* d) {
    switch (d->index) {
    case KUMI_GUN:
        EnemyTexLoad(&KumiTexHolders[2], "E_G_KUMITEX", &KumiGunTexList);
        break;
    case KUMI_SPRING:
        EnemyTexLoad(&KumiTexHolders[3], "E_S_KUMITEX", &KumiSpringTexList);
        break;
    case KUMI_BOMBER:
        EnemyTexLoad(&KumiTexHolders[4], "E_B_KUMITEX", &KumiBomberTexList);
        break;
    case KUMI_ELECTRIC:
    case KUMI_ELECTRIC_FLIER:
        EnemyTexLoad(&KumiTexHolders[1], "E_E_KUMITEX", &KumiFieldTexList);
        [[fallthrough]];
    default:
        EnemyTexLoad(&KumiTexHolders[0], "E_KUMITEX", &KumiTexList);
        break;
    }
    LightTexturesLoad();
}
} // namespace

KZS_TEXTURE_LIST KumiTexList = {g_plainNames, 4};
KZS_TEXTURE_LIST KumiFieldTexList = {g_fieldNames, 9};
KZS_TEXTURE_LIST KumiGunTexList = {g_gunNames, 4};
KZS_TEXTURE_LIST KumiSpringTexList = {g_springNames, 4};
KZS_TEXTURE_LIST KumiBomberTexList = {g_bomberNames, 4};
// One holder for each texture set, in the order plain, field, gun, spring, bomber; LoadTextures
// gives each name its fixed slot.
Task* KumiTexHolders[5] = {};

// Runs one action a frame. EKumiInit picks the first action; the electric types then swing between
// patrol and discharge, the hidden robot goes from hiding through appear to patrol, and
// destruction leads to retirement on the next frame.
void EKumiExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // A robot destroyed or vanished last frame retires for good below, whatever its distance.
    if (d->action != KUMI_INIT && d->action != KUMI_DESTROYED && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    // The work record exists from EKumiInit on, so a missing one is accepted in the first frame
    // alone.
    if (d->action != KUMI_INIT && !w) return;
    switch (d->action) {
    case KUMI_INIT:
        EKumiInit(d, task);
        return;
    case KUMI_PATROL:
    case KUMI_GUN_PATROL:
        Patrol(task, d, w);
        break;
    case KUMI_HIDING:
        Hiding(task, d, w);
        break;
    case KUMI_APPEAR:
        EKumiAppear(d, w, task);
        break;
    case KUMI_VANISH:
        EKumiVanish(d, w, task, KUMI_DESTROYED);
        // Once the action has changed EKumiDraw no longer counts the robot as fading and would
        // show it in full for a frame, so the display is taken away here.
        if (d->action == KUMI_DESTROYED) task->disp = nullptr;
        break;
    case KUMI_DISCHARGE:
        Discharge(task, d, w);
        break;
    case KUMI_CIRCLE:
        Circle(task, d, w);
        break;
    case KUMI_DESTROYED:
        d->action = KUMI_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (!TimeStopMask) Effects(task, d, w);
    if (d->action != KUMI_DESTROYED) ColliEnlist(task);
}

// Reads the type first, then unpacks the record fields whose meaning depends on it. Several are
// used twice over: the low byte of rotation x and scale y carry weapon values and are then
// replaced by plain bob values. The display routines are set at the end, so an early return leaves
// nothing to draw.
void EKumiInit(TaskData1* d, Task* task) {
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    // The bob height (or period, or shot speed) and the circle radius as numbers: a damaged one put
    // the robot, or its shots, at no place.
    SetParamScaleRead(d, SET_Y | SET_Z);
    const s32 type = kzFloatToInt(d->scale.x);
    // Any number outside 0 to 7 becomes the plain robot.
    d->index = (u8)(type < 0 || type > 7 ? KUMI_PLAIN : type);
    const bool twoShapes =
        d->index == KUMI_ELECTRIC || d->index == KUMI_ELECTRIC_FLIER || d->index == KUMI_SPRING;
    if (!ColliAttach(task, d->index == KUMI_SPRING ? kSpring : kStandard, twoShapes ? 2 : 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    const f32 radius = d->index == KUMI_SPRING ? 18.0f : twoShapes ? 15.0f : 9.0f;
    ColliSetRadius(task, nullptr, radius);
    const s32 low = d->ang[0] & 0xff;
    switch (d->index) {
    case KUMI_ELECTRIC:
    case KUMI_ELECTRIC_FLIER: {
        // Scale y gave the period, so the bob height becomes a fixed 2.
        Period(w) = EnemyIntervalFit(kzFloatToInt(d->scale.y), -0x8000);
        d->scale.y = 2.0f;
        //! A period of -302 or less would leave no length to take the start offset modulo:
        //! those robots start their timer at 0.
        const s32 len = Period(w) + 302;
        // A full cycle is period + 1 counts of patrol and 301 of discharge, hence 302. With period
        // 120, low byte 50 and frame 1000 the start is 1050 modulo 422 = 206. The unsigned
        // division keeps the result from going negative.
        d->timer = (s16)(len > 0 ? (s32)((u32)(low + GameFrameCount) % (u32)len) : 0);
        break;
    }
    case KUMI_GUN:
        // The low four bits are the shots in a burst; any of the next four makes bullets that
        // ignore land.
        w->byte71 = (u8)(low & 15);
        if (low & 0xf0) d->status |= KUMI_NO_LAND;
        // The interval is at least 60 frames. It shares rotation z with the bob speed, so the low
        // byte is cleared afterwards.
        Period(w) = (s16)((d->ang[2] & 0xff) < 60 ? 60 : d->ang[2] & 0xff);
        d->ang[2] &= 0xff00;
        w->float148 = d->scale.y;
        d->scale.y = 2.0f;
        BulletTexturesLoad();
        EnemyZoneOffset(d, w);
        break;
    case KUMI_HIDDEN:
        // Drawn width 0; EKumiAppear widens it to 1.
        w->leash = 0.0f;
        d->ang[2] &= ~1;
        break;
    case KUMI_SPRING:
        w->leash = (f32)low;
        break;
    case KUMI_BOMBER:
        w->byte71 = (u8)(low > 4 ? 0 : low);
        CircleBase(w) = d->ang[1] & 0xff00;
        Period(w) = EnemyIntervalFit(kzFloatToInt(d->scale.y), -0x8000);
        d->scale.y = 2.0f;
        BombTexturesLoad();
        break;
    default:
        break;
    }
    // With the type's own value taken out, the rest of rotation x is the bob phase.
    d->ang[0] &= 0xff00;
    const s32 look = Look(d);
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    EnemyMotionKeysTake(&g_springMotion, g_springKeys.As<const KZS_MOTION>(0));
    w->motion.object = g_models.Object(look);
    w->motion.req = kStartMotion[look];
    EnemyMotionStep(&w->motion);
    w->turnStep = 384;
    w->viewHalfAngle = 0x4000;
    EnemyReachParam(d); // the leash reads it every frame
    EnemyRangeSet(w, Range(d), Range(d));
    w->vel.x = 0.4f;
    if (d->index == KUMI_FLIER || d->index == KUMI_ELECTRIC_FLIER) {
        const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, nullptr);
        w->floorOffset = ground <= -1000000.0f ? -20.0f : ground - d->pos.y;
    }
    BobAcc(w) = d->ang[2] * GameFrameCount + d->ang[0];
    // Home must be stored before the circle and the bob move the robot, or both would swing round
    // a shifted centre.
    w->home = d->pos;
    if (d->index == KUMI_BOMBER) {
        d->ang[1] = d->ang[2] * GameFrameCount + CircleBase(w);
        CirclePlace(d, w);
    }
    const bool flies = d->index == KUMI_FLIER || d->index == KUMI_ELECTRIC_FLIER || d->index == KUMI_BOMBER;
    // The phase matches the routine that moves each type: Fly adds sine differences without
    // rotation x, and EKumiBobOwn starts from rotation x alone, so the first moving frame shows no
    // jump.
    const s32 b = flies                     ? d->ang[2] * GameFrameCount
                  : d->index == KUMI_HIDDEN ? d->ang[0]
                                            : d->ang[2] * GameFrameCount + d->ang[0];
    d->pos.y = w->home.y + kzSin(b) * d->scale.y;
    switch (d->index) {
    case KUMI_GUN:
        d->action = KUMI_GUN_PATROL;
        break;
    case KUMI_HIDDEN:
        d->action = KUMI_HIDING;
        ColliShapeDisable(task, 0);
        break;
    case KUMI_BOMBER:
        d->action = KUMI_CIRCLE;
        break;
    case KUMI_ELECTRIC:
        d->action = KUMI_PATROL;
        // A start offset past the patrol falls inside the discharge. In the example above 206 is
        // more than 120, so the robot starts with its field on at count 206 - 121 = 85.
        if (d->timer > Period(w)) {
            d->action = KUMI_DISCHARGE;
            ColliShapeEnable(task, 1);
            d->timer = (s16)(d->timer - Period(w) - 1);
        }
        break;
    default:
        d->action = KUMI_PATROL;
        break;
    }
    EnemyMotionStep(&w->motion);
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    task->disp = EKumiDraw;
    task->disp3 = EKumiDrawField;
    task->dest = EnemyTaskDestructor;
    LoadTextures(d);
}

// Since the counter moves on here alone, the bob begins at its phase, the height EKumiInit gave,
// no matter how late the robot appears.
void EKumiBobOwn(TaskData1* d, EnemyWork* w) {
    d->pos.y = w->home.y + kzSin(d->ang[2] * OwnCounter(w) + d->ang[0]) * d->scale.y;
    OwnCounter(w)++;
    BobAcc(w) += d->ang[2];
}

void EKumiAppearStart(TaskData1* d, EnemyWork* w) {
    f32* fade = Fade(w);
    fade[0] = -1.0f;
    fade[1] = fade[2] = fade[3] = 1.0f;
    SeStartAt(0x400F, &d->pos, nullptr, 0, 127);
}

// First the alpha climbs from -1 to 0 in steps of 0.05, about 20 frames, while the spin slows from
// 45 degrees a frame to nothing. Then the colours fall from 1 to 0 in about 10 frames. Shape 0
// comes on at the very end, so the robot can't be struck before.
void EKumiAppear(TaskData1* d, EnemyWork* w, Task* task) {
    f32* fade = Fade(w);
    d->ang[1] = kzFloatToInt((f32)d->ang[1] - fade[0] * 8192.0f);
    w->leash = FloatApproach(w->leash, 1.0f, 0.1f);
    if (fade[0] < 0.0f) {
        fade[0] = FloatApproach(fade[0], 0.0f, 0.05f);
        return;
    }
    fade[1] = fade[2] = fade[3] = FloatApproach(fade[1], 0.0f, 0.1f);
    if (fade[1] != 0.0f) return;
    d->action = KUMI_PATROL;
    d->timer = 0;
    ColliShapeEnable(task, 0);
}

// The appear run backwards: colours up to 1, then alpha down to -1 with the spin growing the other
// way. The squeeze waits for alpha -0.5, which leaves about 10 frames for the width to go from 1
// to 0 in steps of 0.1.
void EKumiVanish(TaskData1* d, EnemyWork* w, Task* task, u8 endAction) {
    f32* fade = Fade(w);
    d->ang[1] = kzFloatToInt((f32)d->ang[1] + fade[0] * 8192.0f);
    if (fade[0] <= -0.5f) w->leash = FloatApproach(w->leash, 0.0f, 0.1f);
    if (fade[1] < 1.0f) {
        fade[1] = fade[2] = fade[3] = FloatApproach(fade[1], 1.0f, 0.1f);
    } else if (fade[0] > -1.0f) {
        fade[0] = FloatApproach(fade[0], -1.0f, 0.05f);
    } else {
        d->action = endAction;
        ColliShapeDisable(task, 0);
    }
}

// Changes global drawing state, so each call needs EKumiFadeColourRestore after the draw, or later
// models would take on the colour.
void EKumiFadeColourSet(const EnemyWork* w) {
    ConstMaterialColour = {w->float172[0], w->float172[1], w->float172[2], w->float172[3]};
    DrawCtrlFlags |= DRAWCTRL_CONST_MATERIAL;
}

void EKumiFadeColourRestore() {
    DrawCtrlFlags &= ~(u32)DRAWCTRL_CONST_MATERIAL;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
}

void EKumiBodyDraw(const TaskData1* d, const EnemyWork* w, bool fading, bool squeezed) {
    if (fading) EKumiFadeColourSet(w);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1] + 0x4000);
        // For other types the leash field has a different use, such as the spring's throw speed,
        // so the width is applied on request alone.
        if (squeezed) kzScale(w->leash, 1.0f, w->leash);
        EnemyMotionDraw(&w->motion);
        kzPopMatrix();
    }
    // Outside the matrix block, so the colour is undone even when the push failed and nothing was
    // drawn.
    if (fading) EKumiFadeColourRestore();
}

// Skips a robot that is hiding, off camera by more than the margin of 40 or still without
// textures. The light set is put back to the stage's object set on the way out.
void EKumiDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || PointOutOfCameraView(&d->pos, 40.0f)) return;
    StageLightSet(8);
    kzSetTextureList(TexOf(d));
    const bool fading = d->action == KUMI_APPEAR || d->action == KUMI_VANISH;
    if (d->action != KUMI_HIDING && !(d->index == KUMI_BOMBER && GameFrameCount <= 2) &&
        EnemyTexReady(TexOf(d)))
        EKumiBodyDraw(d, w, fading, d->index == KUMI_HIDDEN);
    StageLightSet(StageLightObjIndex);
}

void EKumiDrawField(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || d->action != KUMI_DISCHARGE || PointOutOfCameraView(&d->pos, 40.0f)) return;
    // Held by scope, so it lasts until the function returns and covers the whole field draw.
    const StageFogPause fog;
    auto* field = static_cast<KZS_OBJECT*>(DataExportOnce(&g_field, "object_e_kumi_field", "E KUMI field"));
    const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&g_fieldUv, "enemy_kumi_field_uvcinfo", "E KUMI field"));
    // The animation is written into the one field model that all robots share, so it is set again
    // from this robot's timer right before each draw.
    if (field && field->model && uv) UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(field->model), (u32)(u16)w->timer);
    kzSetTextureList(&g_fieldFrames[w->byte70 < 9 ? w->byte70 : 0]);
    if (field && EnemyTexReady(&KumiFieldTexList) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzDrawObject(field);
        kzPopMatrix();
    }
}
