// E GHOST: creation by type, the exec with its actions (circle, lurk, fright, wander, chase,
// grab and hold, watch, the large ghost's three stages, decoy, fade), the wobbling parts, the
// blink, the flight, the damage check and the display. Also the parts and texture helpers the
// path ghost shares.
#include "src/Enemy/Ghost/e_ghost.h"

#include <cmath>
#include <cstdint>

#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// Drives a ghost as a state machine: EGhostExec runs the routine of the current action, which
// moves the ghost, looks for players and passes hits to EGhostDamage, and these change the action
// for the next step. After the action the exec deforms the parts, steps the blink and the motion
// frame, and enlists the collision. EGhostDraw later picks textures and motion from the same
// fields. The motion request, the timer, the alpha (0 seen, -1 gone) and the countdown are shared
// by nearly every routine, so a change of action has to set those the next action reads.
// EGhostInit must have run first, as it creates the parts and the enemy work.
const char kFile[] = "e_ghost";

// The part models from the data module: body, head or tail, the large body, and the grab model
// (a tree drawn with its shape motion while holding a player).
const char* const kModelNames[4] = {"object_enemy_ghost_body", "object_enemy_ghost_limb",
                                    "object_enemy_ghost_large", "object_enemy_ghost_grab"};
DataExportTable<4> g_models = {kModelNames, "E GHOST"};
enum : s32 { MODEL_BODY = 0, MODEL_LIMB = 1, MODEL_LARGE = 2, MODEL_GRAB = 3 };

// Builds an unlinked node with no rotation and unit scale; GhostPartsBuild makes the links on the
// copies.
constexpr KZS_OBJECT Node(KZS_CHUNK_MODEL* m, f32 y) {
    return {0, m, {0.0f, y, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}

// Part sets: body, head and tail of each look, placed here; the large body is one part. Their
// models are the data module's, set when a set is built (Dress).
KZS_OBJECT g_circler[3] = {Node(nullptr, 0.0f), Node(nullptr, 6.0f), Node(nullptr, -2.0f)};
KZS_OBJECT g_lurker[3] = {Node(nullptr, 0.0f), Node(nullptr, 5.0f), Node(nullptr, -3.0f)};
KZS_OBJECT g_medium[3] = {Node(nullptr, 0.0f), Node(nullptr, 9.0f), Node(nullptr, -4.0f)};
KZS_OBJECT g_large[1] = {Node(nullptr, 0.0f)};

// A part set with the module's models: one part is the large body, else a body and two limbs.
KZS_OBJECT* Dress(KZS_OBJECT* set, s32 count) {
    // The count alone tells the large body from the others, so a set of one part gets the large
    // model.
    set[0].model = g_models.RootModel(count == 1 ? MODEL_LARGE : MODEL_BODY);
    for (s32 i = 1; i < count; i++)
        set[i].model = g_models.RootModel(MODEL_LIMB);
    return set;
}

// Motions: grab (its length times the grab; the grab model morphs by its shape motion), fright,
// fright loop, chase, large ghost's second stage.
KZS_MOTION g_motions[5] = {
    {nullptr, 30, 0, 0}, {nullptr, 20, 0, 0}, {nullptr, 20, 0, 0}, {nullptr, 40, 0, 0}, {nullptr, 40, 0, 0}};
// Indices into g_motions and g_motionKeys, whose entries must stay in this order.
enum { MOT_GRAB = 0, MOT_FRIGHT = 1, MOT_FRIGHT_LOOP = 2, MOT_CHASE = 3, MOT_LARGE2 = 4 };
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[5] = {"motion_enemy_ghost_grab", "motion_enemy_ghost_fright",
                                         "motion_enemy_ghost_fright_loop", "motion_enemy_ghost_chase",
                                         "motion_enemy_ghost_large2"};
DataExportTable<5> g_motionKeys = {kMotionKeysNames, "E GHOST"};
DataExportCache g_grabShape;

// The mode in a set is a starting value. PartModes overwrites it for the circler and the large
// ghost, so it lasts just for the other types.
const GhostDeformSet kCirclerSet = {1, 0.9f, 0x4000, 4096};
const GhostDeformSet kLurkerSet = {0, 0.98f, 0x3000, 5120};
const GhostDeformSet kSmallSet = {0, 0.98f, 0x3000, 5120};
const GhostDeformSet kDecoySet = {0, 0.9f, 0x3000, 3020};
const GhostDeformSet kLargeSet = {3, 0.95f, 0x6000, 640};

constexpr ColliShape Sphere(u8 push, u8 state, f32 y, f32 r, u32 attr = 0x400) {
    return {0, COLLI_FORM_SPHERE, push, state, attr, {0.0f, y, 0.0f}, r, 0.0f, 0.0f, 0, {0, 0, 0}};
}
const ColliShape kSphereA[1] = {Sphere(0x01, 0x20, 4.0f, 4.0f)};
const ColliShape kSphereB[1] = {Sphere(0x07, 0x21, 5.0f, 4.0f)};
// One sphere per stage of the large ghost, with radii 20, 12 and 4. LargeStage enables shape stage
// - 1 and disables the other two.
const ColliShape kLarge[3] = {Sphere(0x07, 0x21, 20.0f, 20.0f), Sphere(0x07, 0x21, 12.0f, 12.0f, 0x410),
                              Sphere(0x07, 0x21, 5.0f, 4.0f, 0x410)};
const ColliShape kDecoy[1] = {Sphere(0x07, 0x21, 3.0f, 10.0f)};

// Callers count on a result from 0 to below 1: Rand() * 3 cut to an integer has to give 0, 1 or 2.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

s32 Type(const TaskData1* d) {
    return d->index;
}

f32 LeashRadius(const TaskData1* d) {
    // Reads the SET parameter in scale.z at each call, so that field must keep its placed value;
    // EGhostInit resets just x and y. A parameter of 20 gives 120, which is also the circler's
    // radius.
    return SetParamFloat(d->scale.z) + 100.0f;
}

// Range test by type: the circler and the lurker look (near sphere or far cone), the others
// sense in the floor plane. Sets or clears GHOST_SEES; the player number + 1, or 0.
s32 RangeTest(TaskData1* d, const EnemyWork* w) {
    const s32 t = Type(d);
    const s32 found =
        (t == GHOST_CIRCLER || t == GHOST_LURKER) ? EnemyFindPlayer(w, d) : EnemyPlayerNearFlat(w, d);
    if (found)
        d->status |= GHOST_SEES;
    else
        d->status &= (u16)~GHOST_SEES;
    return found;
}

void LeashTest(TaskData1* d, const EnemyWork* w) {
    const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
    // Compares squared distances in all three axes, which avoids a square root.
    const f32 r = LeashRadius(d);
    if (dx * dx + dy * dy + dz * dz > r * r)
        d->status |= GHOST_AWAY;
    else
        d->status &= (u16)~GHOST_AWAY;
}

// Turning that slows the ghost on sharp turns; the heading change of this frame.
s32 TurnAndSlow(TaskData1* d, EnemyWork* w) {
    const KZS_ANGLE before = d->ang[1];
    EnemyRobotTurn(d, w);
    const s32 turned = AngleDistance(before, d->ang[1]);
    // A turn of more than 128 units (about 0.7 degrees) in a step costs a tenth of the forward
    // speed, so 0.5 becomes 0.45. At 0.2 or below nothing more is taken.
    if (turned > 128 && w->vel.x > 0.2f) w->vel.x *= 0.9f;
    return turned;
}

// The flight in the ghost's own frame: forward, side and world-y speeds.
void Fly(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    w->vel.x += w->accel.x;
    if (d->action == GHOST_LARGE1) {
        // The first stage drifts at a fixed 0.1, whatever the acceleration or the slowing in
        // TurnAndSlow did.
        w->vel.x = 0.1f;
    } else {
        // The grabbing chase may reach 2.5; the other flights are held between 0.2 and 1.
        const f32 top = d->action == GHOST_GRAB_CHASE ? 2.5f : 1.0f;
        w->vel.x = w->vel.x > top ? top : w->vel.x < 0.2f ? 0.2f : w->vel.x;
    }
    const f32 h = kzAngleToRadians(d->ang[1]), s = std::sin(h), c = std::cos(h);
    // Heading 0 moves along +x and a quarter turn moves along -z, so z takes the minus sign. vel.x
    // is the forward speed and vel.z the sideways one.
    d->pos.x += s * w->vel.z + c * w->vel.x;
    d->pos.z += c * w->vel.z - s * w->vel.x;
    d->pos.y += w->vel.y;
    // The probe is taken after the move, so the checks and the floor test below work on the new
    // position.
    EnemyLandProbe(w, d);
    EnemyCeilingCheck(w, d);
    EnemyFloorCheck(w, d);
    EnemyWallCheck(w, d);
    const LandRayResult& floor = w->probe.yBelow;
    // With a floorOffset of -6 the ghost sinks while it is more than 6 units above the floor,
    // gaining 0.05 a step up to a speed of 2. The new speed takes effect at the next step.
    if (floor.hit && w->probe.pos.y + w->floorOffset > floor.height) {
        w->vel.y -= 0.05f;
        if (w->vel.y < -2.0f) w->vel.y = -2.0f;
    } else {
        // Near or below the hover height, or with no floor found, the vertical speed fades by 5% a
        // step. From -2 it takes about 59 steps to fall under 0.1 and snap to 0.
        w->vel.y *= 0.95f;
        if (std::fabs(w->vel.y) < 0.1f) w->vel.y = 0.0f;
    }
}

void Tick(TaskData1* d) {
    if (!TimeStopMask) d->timer++;
}

// Back at home after fading out: wandering again, invisible until it fades in.
void BackHome(TaskData1* d, EnemyWork* w) {
    // The alpha is left alone: the callers have brought it to -1, and Wander tests it to keep the
    // ghost still and untouchable while it is negative.
    d->pos = w->home;
    d->action = GHOST_WANDER;
    d->timer = 0;
    w->motion.req = 0;
    w->accel.x = 0.0f;
}

void Circle(Task* task, TaskData1* d, EnemyWork* w) {
    if (!TimeStopMask) {
        const f32 r = LeashRadius(d);
        s16& countdown = GhostCountdown(w);
        if (countdown > 0) countdown--;
        // A new plan is drawn when the countdown runs out and lasts 300 to 309 steps.
        if (countdown <= 0) {
            countdown = (s16)(s32)(Rand() * 10.0f + 300.0f);
            const s32 plan = (s32)(Rand() * 3.0f);
            // An arc speed of 0.3 units a frame; a circle of radius 0 does not turn (the angle
            // would have no value).
            const f32 speed = r != 0.0f ? 19660.8f / (6.2831855f * r) : 0.0f;
            // Plans 0 and 1 circle in opposite directions and plan 2 stops. At radius 100 the
            // speed is 19660.8 / 628.3, about 31 of the 65536 units in a turn. For the circler
            // turnStep holds this planned speed, not a turning limit.
            w->turnStep = plan == 0 ? SetParamInt(speed) : plan == 1 ? -SetParamInt(speed) : 0;
            w->motion.req = plan < 2 ? 1 : 0;
        }
        s32& angSpeed = GhostCircleSpeed(w);
        const s32 planned = w->turnStep;
        // Moves the circling speed toward the plan by at most 64 a step without overshooting: a
        // plan of 313 is reached from rest in five steps.
        angSpeed = angSpeed < planned ? (angSpeed + 64 > planned ? planned : angSpeed + 64)
                                      : (angSpeed - 64 < planned ? planned : angSpeed - 64);
        s32& angle = GhostCircleAngle(w);
        // Relative to the outward direction, a quarter turn faces along the circle for a rising
        // angle and three quarters for a falling one. With no motion planned, half a turn faces
        // home.
        const s32 side = planned > 0 ? 0x4000 : planned < 0 ? 0xC000 : 0x8000;
        d->ang[1] = AngleApproach(d->ang[1], angle + side, 1024);
        angle += angSpeed;
        const f32 a = kzAngleToRadians(angle);
        // Position is set from home and the angle rather than added up, so it cannot drift off the
        // circle. The height is not touched.
        d->pos.x = w->home.x + r * std::cos(a);
        d->pos.z = w->home.z - r * std::sin(a);
    }
    if (RangeTest(d, w)) EGhostScare(w, d);
    Tick(d);
    EGhostDamage(task, d, w);
}

void Fright(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    // EGhostScare sets the speed to 2, and losing a tenth before each move lets the ghost glide
    // about 18 units in total.
    w->vel.x *= 0.9f;
    const f32 h = kzAngleToRadians(d->ang[1]);
    d->pos.x += std::cos(h) * w->vel.x;
    d->pos.z -= std::sin(h) * w->vel.x;
    d->timer++;
    // Twenty steps pass fully visible; then the alpha falls from 0 to -1 in about 25 more. No
    // damage check runs here, so hits do not change the action.
    if (d->timer <= 20) return;
    f32& alpha = GhostAlpha(w);
    alpha -= 0.04f;
    if (alpha > -1.0f) return;
    alpha = -1.0f;
    const s32 t = Type(d);
    // The decoy goes straight to release. The lurker passes through FadeAway, which finds the
    // alpha already at -1 and just clears the SET flags. The circler stays idle as faded.
    d->action = t == GHOST_DECOY ? GHOST_GONE : t == GHOST_LURKER ? GHOST_FADE_AWAY : GHOST_FADED;
}

void Wander(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 t = Type(d);
    LeashTest(d, w);
    const s32 seen = RangeTest(d, w);
    // The large ghost's stages share this routine but keep their action when a player is seen; the
    // chase starts from the two wander actions alone.
    if (seen && (d->action == GHOST_WANDER1 || d->action == GHOST_WANDER) &&
        (t == GHOST_CHASER || t == GHOST_GRABBER)) {
        d->action = t == GHOST_CHASER ? GHOST_CHASE : GHOST_GRAB_CHASE;
        w->motion.req = 2;
        d->timer = 0;
        // Contact is still checked in the step that starts the chase, and its result may replace
        // the action just set.
        EGhostDamage(task, d, w);
        return;
    }
    f32& alpha = GhostAlpha(w);
    // A ghost still fading in stays where it is.
    if (alpha >= 0.0f) {
        const s32 turned = TurnAndSlow(d, w);
        Fly(d, w);
        // Turns of 1024 units (about 5.6 degrees) or more in one step drop the request to 0.
        w->motion.req = turned < 1024 ? 1 : 0;
    }
    Tick(d);
    if (t != GHOST_GRABBER && !TimeStopMask) {
        // Fading in from -1 at 0.02 a step takes about 50 steps with the shape off. The next step
        // clamps any overshoot to 0 and turns the shape on.
        if (alpha < 0.0f) {
            alpha += 0.02f;
            ColliShapeDisable(task, 0);
        } else if (t != GHOST_LARGE) {
            // The large ghost is left out because its shape 0 belongs to the first stage and must
            // stay off in the second.
            alpha = 0.0f;
            ColliShapeEnable(task, 0);
        }
    }
    EGhostDamage(task, d, w);
}

void Chase(Task* task, TaskData1* d, EnemyWork* w) {
    // The chase makes no range or leash test of its own, so both bits are forced before the
    // turning reads the state.
    d->status = (u16)((d->status | GHOST_SEES) & ~GHOST_AWAY);
    TurnAndSlow(d, w);
    // The grabber speeds up from 1 to its cap of 2.5 in about 15 steps if no sharp turn slows it.
    w->accel.x = 0.1f;
    Fly(d, w);
    // The grabbing chase keeps the request 2 that Wander gave it.
    if (d->action != GHOST_GRAB_CHASE) w->motion.req = w->vel.x >= 0.2f ? 1 : 0;
    Tick(d);
    // After 600 steps the ghost loses its shape, fades for about 50 steps while still flying and
    // restarts at home. The large ghost's third stage has no such limit.
    if ((d->action == GHOST_CHASE || d->action == GHOST_GRAB_CHASE) && d->timer > 600 && !TimeStopMask) {
        ColliShapeDisable(task, 0);
        f32& alpha = GhostAlpha(w);
        alpha -= 0.02f;
        if (alpha <= -1.0f) {
            alpha = -1.0f;
            BackHome(d, w);
        }
    }
    EGhostDamage(task, d, w);
}

void Hold(TaskData1* d, EnemyWork* w) {
    // The player number was stored by EGhostDamage at the grab. A number out of range or a player
    // no longer present counts as released.
    const s32 p = d->byte3;
    const TaskData1* pd = p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
    // The player's own action decides how long the hold lasts; the ghost just follows.
    if (pd && pd->action == GHOST_PLAYER_HELD) {
        EGhostHoldPlayer(d);
    } else {
        d->action = GHOST_LET_GO;
        d->timer = 0;
        w->accel.x = 0.0f;
        // Request 6 runs the grab backwards, so the frame has to start at its last one.
        w->motion.req = 6;
        w->motion.frame = (f32)(g_motions[MOT_GRAB].frameCount - 1);
        SeStartAt(0x4015, &d->pos, nullptr, 0, 127);
    }
    // The timer is 0 right after the grab and again on release, so the rumble starts at both, and
    // every 128 counts in between.
    if ((d->timer & 0x7f) == 0) VibStartRamp(p, 2, 20, 48);
    // On release the timer must stay at the 0 just set, so it advances just while still holding.
    if (d->action == GHOST_HOLD) Tick(d);
}

void LetGo(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    d->timer++;
    f32& alpha = GhostAlpha(w);
    // The fade takes about 50 steps. The shape has been off since the grab, and Wander does not
    // run until the ghost is back home.
    alpha -= 0.02f;
    if (alpha > -1.0f) return;
    alpha = -1.0f;
    BackHome(d, w);
}

void FadeAway(Task* task, TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    f32& alpha = GhostAlpha(w);
    // While the alpha falls over about 50 steps the body stretches upwards, from a height scale of
    // 1 to about 2.5.
    if (alpha > -1.0f) {
        alpha -= 0.02f;
        d->scale.y += 0.03f;
        return;
    }
    // The SET flags are cleared after the fade, one step before the exec handles GHOST_GONE and
    // hands the task to release.
    d->action = GHOST_GONE;
    if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
}

// The motion frame stepped by the requested entry.
void StepFrame(const TaskData1* d, EnemyWork* w) {
    f32& f = w->motion.frame;
    auto loop = [&f](const KZS_MOTION& m, f32 step) {
        f += step;
        const f32 n = (f32)m.frameCount;
        // Subtracting whole lengths keeps the fraction, so a loop of 20 frames turns 20.05 into
        // 0.05. A motion without frames is not wrapped.
        if (n > 0.0f && f >= n) f -= n * std::floor(f / n);
    };
    switch (w->motion.req) {
    case 3: {
        const f32 last = (f32)(g_motions[MOT_FRIGHT].frameCount - 1);
        // The fright motion stops at its last frame instead of looping.
        f = f + 0.1f > last ? last : f + 0.1f;
        break;
    }
    case 4:
        f += 0.1f;
        // When the grab motion ends, the hold goes on with the loop from frame 0. At 30 frames
        // this comes after about 290 steps.
        if (f >= (f32)(g_motions[MOT_GRAB].frameCount - 1)) {
            w->motion.req = 5;
            f = 0.0f;
        }
        break;
    case 5:
        loop(g_motions[MOT_FRIGHT_LOOP], 0.1f);
        break;
    case 6:
        // Runs the grab back at half speed and stops at frame 0.
        f = f - 0.05f < 0.0f ? 0.0f : f - 0.05f;
        break;
    default:
        // Plain wandering and circling have no keyed motion, so their frame stands still and the
        // deformation alone moves the parts.
        if (d->action == GHOST_LARGE2)
            loop(g_motions[MOT_LARGE2], 0.2f);
        else if (d->action == GHOST_CHASE || d->action == GHOST_LARGE3)
            loop(g_motions[MOT_CHASE], 0.2f);
        break;
    }
}

void Blink(const TaskData1* d, EnemyWork* w) {
    // Two counters in turn: short80 is a pause during which the timer keeps its value, then the
    // timer counts down and EGhostDraw reads its low bits. A new pair is drawn when both are 0.
    if (w->timer > 0 || w->short80 > 0) {
        if (w->short80 > 0)
            w->short80--;
        else
            w->timer--;
        return;
    }
    if (d->action == GHOST_LARGE1) {
        w->timer = 16;
        w->short80 = (s16)(s32)(Rand() * 120.0f + 300.0f);
    } else {
        // The mask makes the timer a multiple of 8, from 16 to 56, so the pause does not rest on
        // the third texture list, which needs low bits of 5 to 7.
        w->timer = (s16)((s32)(Rand() * 40.0f + 20.0f) & ~7);
        w->short80 = (s16)(s32)(Rand() * 20.0f + 4.0f);
    }
}

// Deformation modes by type and req; the circler's wobble sound each time a part's phase wraps.
void PartModes(TaskData1* d, EnemyWork* w, GhostPartsWork* parts) {
    const s32 t = Type(d);
    const s8 req = w->motion.req;
    for (ModelDeform* m : parts->deform) {
        if (!m) continue;
        if (t == GHOST_LARGE) {
            // The type decides here, not the set: the second and third stages are built with
            // kSmallSet but still get modes 3 and 4.
            m->mode = req == 1 ? 4 : 3;
        } else if (t == GHOST_CIRCLER) {
            if (req == 1) {
                m->mode = 2;
                if (m->phase >= 0x10000) {
                    SeKeepOwned(0x4023, d, &d->pos, 1, 20, 15);
                    // Keeps the remainder so the wobble runs on without a jump: 0x10400 becomes
                    // 0x400.
                    m->phase &= 0xFFFF;
                }
            } else {
                m->mode = 1;
            }
        }
    }
}

void BuildSet(GhostPartsWork* parts, s32 type) {
    switch (type) {
    case GHOST_CIRCLER:
        GhostPartsBuild(parts, Dress(g_circler, 3), 3, kCirclerSet);
        break;
    case GHOST_LURKER:
        GhostPartsBuild(parts, Dress(g_lurker, 3), 3, kLurkerSet);
        break;
    case GHOST_LARGE:
        GhostPartsBuild(parts, Dress(g_large, 1), 1, kLargeSet);
        break;
    case GHOST_DECOY:
        GhostPartsBuild(parts, GhostSmallPartSet(), 3, kDecoySet);
        break;
    // The chaser, the grabber and the watching ghost share the small body.
    default:
        GhostPartsBuild(parts, GhostSmallPartSet(), 3, kSmallSet);
        break;
    }
}

void ShapeOn(Task* task, s32 i, bool on) {
    if (on)
        ColliShapeEnable(task, i);
    else
        ColliShapeDisable(task, i);
}

// The large ghost's next stage: the part set rebuilt and the stage's shape alone on.
void LargeStage(Task* task, GhostPartsWork* parts, s32 stage) {
    // The old parts must go first, because GhostPartsBuild overwrites the pointers without freeing
    // them.
    GhostPartsFree(parts);
    GhostPartsBuild(parts, stage == 2 ? Dress(g_medium, 3) : GhostSmallPartSet(), 3, kSmallSet);
    // Shapes are numbered from 0 and stages from 1, so stage 2 leaves shape 1 on.
    for (s32 i = 0; i < 3; i++)
        ShapeOn(task, i, i == stage - 1);
}

void TexHolderFree(Task* task) {
    // The holder owns three lists: the two extra ones are released here and the first by
    // EnemyTexHolderFree.
    kzReleaseTextureList(&GhostTexList2);
    kzReleaseTextureList(&GhostTexList3);
    EnemyTexHolderFree(task);
}

KZS_TEXTURE_NAME g_texNames[3][2];
} // namespace

KZS_TEXTURE_LIST GhostTexList = {g_texNames[0], 2};
KZS_TEXTURE_LIST GhostTexList2 = {g_texNames[1], 2};
KZS_TEXTURE_LIST GhostTexList3 = {g_texNames[2], 2};
Task* GhostTexHolder = nullptr;
// Callers get the same static set back. GhostPartsBuild hangs the deformers' copies into the
// parts, not these nodes.
KZS_OBJECT* GhostSmallPartSet() {
    static KZS_OBJECT set[3] = {Node(nullptr, 0.0f), Node(nullptr, 5.0f), Node(nullptr, -3.0f)};
    return Dress(set, 3);
}

// The slot holds a pointer to a separately allocated record, which GhostPartsDelete has to free.
GhostPartsWork* GhostPartsOf(const Task* task) {
    return task ? SlotAs<GhostPartsWork*>(task->work16) : nullptr;
}

// Fills the three part slots with deformable copies of the models. Slots past the count, and those
// whose deformer could not be made, stay null, and the other routines test for that. Parts built
// earlier must be freed beforehand.
void GhostPartsBuild(GhostPartsWork* parts, KZS_OBJECT* models, s32 count, const GhostDeformSet& set) {
    if (!parts || !models) return;
    for (s32 i = 0; i < 3; i++) {
        parts->deform[i] = nullptr;
        parts->part[i].object = nullptr;
        if (i >= count) continue;
        ModelDeform* m = ModelDeformCreate(&models[i]);
        if (!m) continue;
        m->mode = set.mode;
        m->amplitude = set.damping;
        m->frequency = set.phaseStep;
        m->speed = set.speed;
        parts->deform[i] = m;
        parts->part[i].object = m->copy;
        // Links copied from the model are dropped, since the tree is put together below.
        if (m->copy) m->copy->child = m->copy->sibling = nullptr;
    }
    KZS_OBJECT* p0 = parts->part[0].object;
    KZS_OBJECT* p1 = parts->part[1].object;
    if (count == 3 && p0 && p1) {
        // Head and tail become the body's children, so one draw call or motion on part 0 covers
        // the three. Without a head the tail is not linked either.
        p0->child = p1;
        p1->sibling = parts->part[2].object;
    }
}

void GhostPartsFree(GhostPartsWork* parts) {
    if (!parts) return;
    for (s32 i = 0; i < 3; i++) {
        if (parts->deform[i]) {
            // The deformer's own contents are freed before the deformer itself. Clearing the
            // pointers afterwards makes a second call do nothing.
            ModelDeformFree(parts->deform[i]);
            MemFreeG(parts->deform[i], kFile, 1);
        }
        parts->deform[i] = nullptr;
        parts->part[i].object = nullptr;
    }
}

GhostPartsWork* GhostPartsNew(Task* task) {
    GhostPartsWork* parts = static_cast<GhostPartsWork*>(MemCallocG(1, sizeof(GhostPartsWork), kFile, 2));
    // On failure the task is retired here, so callers just return on null.
    if (!parts) TaskRetire(task);
    return parts;
}

void GhostPartsDelete(GhostPartsWork* parts) {
    if (!parts) return;
    GhostPartsFree(parts);
    MemFreeG(parts, kFile, 3);
}

void GhostPartsApply(GhostPartsWork* parts, s8 req) {
    if (!parts) return;
    for (s32 i = 0; i < 3; i++) {
        // The request is copied to the three parts before the deformers that exist are applied.
        parts->part[i].req = req;
        if (parts->deform[i]) ModelDeformApply(parts->deform[i]);
    }
}

void GhostPartsDraw(GhostPartsWork* parts) {
    if (parts && parts->part[0].object) kzDrawObject(parts->part[0].object);
}

void GhostTexturesLoad() {
    // An existing holder stands for all three lists, so none is loaded twice.
    if (GhostTexHolder) return;
    EnemyTexLoad(&GhostTexHolder, "E_GHOSTEX", &GhostTexList);
    if (!GhostTexHolder) return;
    if (TexArchiveLoad("E_GHOSTEX2", &GhostTexList2) != 1)
        GameLogWarn("ghost: archive \"E_GHOSTEX2\" not loaded; not drawn on its frames");
    if (TexArchiveLoad("E_GHOSTEX3", &GhostTexList3) != 1)
        GameLogWarn("ghost: archive \"E_GHOSTEX3\" not loaded; not drawn on its frames");
    // Replaces the holder's destructor so that the two extra lists are released along with the
    // first.
    GhostTexHolder->dest = TexHolderFree;
}

void EGhostExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // A ghost fading away after its defeat spends its SET entry when the fade ends, whatever its
    // distance.
    if (d->action != GHOST_INIT && d->action != GHOST_FADE_AWAY && !task->parent && SetObjectCullFarSet(task))
        return;
    EnemyWork* w = EnemyWorkOf(task);
    // Handled before the check of the enemy work, which does not exist until EGhostInit creates
    // it.
    if (d->action == GHOST_INIT) {
        EGhostInit(task, d);
        return;
    }
    if (!w) return;
    // Kept to notice after the switch that a hit has moved the large ghost on by a stage.
    const u8 before = d->action;
    switch (d->action) {
    case GHOST_CIRCLE:
        Circle(task, d, w);
        break;
    case GHOST_LURK:
        if (RangeTest(d, w)) EGhostScare(w, d);
        Tick(d);
        EGhostDamage(task, d, w);
        break;
    case GHOST_FRIGHT:
        Fright(d, w);
        break;
    case GHOST_WANDER1:
    case GHOST_WANDER:
    case GHOST_LARGE1:
    case GHOST_LARGE2:
        Wander(task, d, w);
        break;
    case GHOST_CHASE:
    case GHOST_LARGE3:
    case GHOST_GRAB_CHASE:
        Chase(task, d, w);
        break;
    case GHOST_HOLD:
        Hold(d, w);
        break;
    case GHOST_LET_GO:
        LetGo(d, w);
        break;
    case GHOST_WATCH:
        // The result is not used; the call is made for the GHOST_SEES bit it leaves in the status
        // ahead of the turn.
        RangeTest(d, w);
        EnemyRobotTurn(d, w);
        Tick(d);
        EGhostDamage(task, d, w);
        break;
    case GHOST_DECOY_WAIT:
        Tick(d);
        EGhostDamage(task, d, w);
        // A decoy that was hit has already been counted as defeated, but scares the player and
        // leaves through Fright instead of fading in place.
        if (d->action == GHOST_FADE_AWAY) EGhostScare(w, d);
        break;
    case GHOST_FADE_AWAY:
        FadeAway(task, d, w);
        break;
    case GHOST_GONE:
        // The return skips the parts and the collision list in this last step.
        task->exec = TaskRelease;
        return;
    default: // faded out: idle until culled
        break;
    }
    GhostPartsWork* parts = GhostPartsOf(task);
    // Rebuilt before GhostPartsApply so that the new parts are deformed in the same step.
    // EGhostDamage has only changed the action and switched the old shape off.
    if (before == GHOST_LARGE1 && d->action == GHOST_LARGE2) LargeStage(task, parts, 2);
    if (before == GHOST_LARGE2 && d->action == GHOST_LARGE3) LargeStage(task, parts, 3);
    // In a time stop, deformation, blink and frame stand still, but the ghost is still enlisted
    // for collision below.
    if (!TimeStopMask) {
        EnemyPositionSave(w, d);
        PartModes(d, w, parts);
        GhostPartsApply(parts, w->motion.req);
        Blink(d, w);
        StepFrame(d, w);
    }
    w->flags &= (u16)~ENEMY_FALLING;
    ColliEnlist(task);
}

void EGhostInit(Task* task, TaskData1* d) {
    GhostPartsWork* parts = GhostPartsNew(task);
    if (!parts) return;
    EnemyMotionKeysFromData(g_motions, &g_motionKeys);
    // The parts are stored and the destructor set ahead of the later steps that can fail, so they
    // can be freed with the task.
    SlotSet(task->work16, parts);
    task->dest = EGhostDestructor;
    s32 type = SetParamInt(d->scale.x);
    // An unknown type falls back to the circler, which keeps the later table lookups by type in
    // range.
    if (type < 0 || type >= GHOST_TYPE_COUNT) type = GHOST_CIRCLER;
    d->index = (u8)type;
    EnemyWork* w = (type == GHOST_CHASER || type == GHOST_LARGE) ? EnemyInit(task) : EnemyWorkNew(task);
    if (!w) return;
    s32 ok = 1;
    switch (type) {
    case GHOST_CIRCLER:
        ok = ColliAttach(task, kSphereA, 1, 2);
        ColliSetRadius(task, nullptr, 6.0f);
        break;
    // The lurker has no shape, so ok keeps its starting 1.
    case GHOST_LURKER:
        break;
    case GHOST_GRABBER:
        ok = ColliAttach(task, kSphereA, 1, 2);
        ColliSetRadius(task, nullptr, 8.0f);
        break;
    case GHOST_LARGE:
        ok = ColliAttach(task, kLarge, 3, 2);
        break;
    case GHOST_DECOY:
        ok = ColliAttach(task, kDecoy, 1, 3);
        break;
    default:
        ok = ColliAttach(task, kSphereB, 1, 2);
        ColliSetRadius(task, nullptr, 8.0f);
        break;
    }
    if (!ok) {
        TaskRetire(task);
        return;
    }
    GhostAlpha(w) = 0.0f;
    w->motion.req = type == GHOST_CHASER ? 2 : 0;
    BuildSet(parts, type);
    d->ang[0] = d->ang[2] = 0;
    // scale.y still holds the range parameter here and must be read before it is reset to 1 below.
    // A parameter of 30 gives 80 squared, 6400, for both the near and the far range.
    const f32 range = (SetParamFloat(d->scale.y) + 50.0f) * (SetParamFloat(d->scale.y) + 50.0f);
    w->farRangeSq = w->nearRangeSq = range;
    w->turnStep = 768;
    // About 160 degrees to either side.
    w->viewHalfAngle = 29127;
    w->vel.x = 1.0f;
    d->scale.x = d->scale.y = 1.0f;
    w->home = d->pos;
    // Indexed by type, so its order must follow the type numbers.
    static const u8 kStart[GHOST_TYPE_COUNT] = {GHOST_CIRCLE, GHOST_LURK,  GHOST_WANDER,    GHOST_WANDER,
                                                GHOST_LARGE1, GHOST_WATCH, GHOST_DECOY_WAIT};
    d->action = kStart[type];
    w->floorOffset = -6.0f;
    task->disp2 = EGhostDraw;
    GhostTexturesLoad();
}

void EGhostDestructor(Task* task) {
    EnemyTaskDestructor(task);
    GhostPartsDelete(GhostPartsOf(task));
    // Clearing the slot makes GhostPartsOf return null after the parts are gone.
    task->work16 = nullptr;
}

void EGhostScare(EnemyWork* w, TaskData1* d) {
    if (!w || !d) return;
    d->action = GHOST_FRIGHT;
    d->timer = 0;
    w->motion.req = 3;
    const s32 p = NearestPlayer(&d->pos);
    d->byte3 = (u8)p;
    if (PlayerData1Tbl[p]) {
        EnemyAngleToPlayer(d, p, w);
        // The ghost snaps to face the player at once, because Fright glides along this heading
        // without turning.
        d->ang[1] = w->wantAngle;
    }
    w->vel.x = 2.0f;
    SeStartAt(0x4014, &d->pos, nullptr, 0, 127);
    TaskData1* pd = PlayerData1Tbl[p];
    const PlayerWork* pw = PlayerWorkTbl[p];
    // The player is sent the fright request, with a cry by character, just when one of the two low
    // status bits is set and the action is below 59. The rumble below comes either way.
    if (pd && (pd->status & 0x3) && pd->action < 59) {
        PlayerRequest(p, GHOST_REQ_FRIGHT, GHOST_FRIGHT_ARG);
        switch (pw ? pw->charId : -1) {
        case 0:
            SeStartAt(0x300D, &pd->pos, nullptr, 0, 127);
            break;
        case 4:
            SeStartAt(0x300C, &pd->pos, nullptr, 0, 127);
            break;
        case 5:
            SeStartAt(0x301D, &pd->pos, nullptr, 0, 127);
            break;
        case 1:
            VoiceStart(2, 1570);
            break;
        case 6:
            VoiceStart(2, 1681);
            break;
        case 7:
            VoiceStart(2, 1680);
            break;
        default:
            break;
        }
    }
    VibStartRamp(p, 7, 44, 64);
}

void EGhostHoldPlayer(TaskData1* d) {
    if (!d) return;
    const s32 p = d->byte3;
    const TaskData1* pd = p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
    if (!pd) return;
    const PlayerWork* pw = PlayerWorkTbl[p];
    const s32 base = pw ? pw->baseChar : 0;
    // The walkers ride higher and wider; every other body (also one outside the known
    // characters) takes the row of the small bodies.
    const bool walker = base == PLBASE_FOX_WALKER || base == PLBASE_VILLAIN_WALKER;
    const KZS_VECTOR offset = {-6.0253f, walker ? -13.561f : -3.561f, 0.0f};
    // The centre of the player's first collision shape is used where there is one, otherwise the
    // plain position.
    KZS_VECTOR centre = pd->pos;
    if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0)
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &centre);
    const f32 h = kzAngleToRadians(pd->ang[1]), c = std::cos(h), s = std::sin(h);
    // Turns the offset by the player's heading. At heading 0 the ghost sits about 6 units toward
    // -x, at a quarter turn about 6 toward +z, which is behind the player in both cases.
    d->pos = {centre.x + offset.x * c + offset.z * s, centre.y + offset.y,
              centre.z - offset.x * s + offset.z * c};
    d->ang[0] = pd->ang[0];
    d->ang[1] = -pd->ang[1];
    d->ang[2] = pd->ang[2];
    d->scale.x = walker ? 7.0f : 2.1f;
}

void EGhostDamage(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 t = Type(d);
    // For the grabber, touching a player comes before the hit test: a contact starts the hold and
    // returns without looking for damage.
    if (t == GHOST_GRABBER && d->colli && d->colli->owner) {
        ColliHitCursorReset();
        const ColliHit* hit = ColliHitByPlayer(task);
        const s32 p = hit ? TaskPlayerNumber(hit->other) : -1;
        if (p >= 0) {
            PlayerRequest(p, GHOST_REQ_GRABBED, 0);
            d->action = GHOST_HOLD;
            d->timer = 0;
            w->motion.req = 4;
            w->motion.frame = 0.0f;
            // With the shape off, the ghost can neither grab a second player nor be hit during the
            // hold.
            ColliShapeDisable(task, 0);
            d->byte3 = (u8)p;
            // Places the ghost on the player in this same step instead of waiting for Hold.
            EGhostHoldPlayer(d);
            SeStartAt(0x4016, &d->pos, nullptr, 0, 127);
            return;
        }
    }
    s16& countdown = GhostCountdown(w);
    if (EnemyCheckHit(d, w)) {
        switch (d->action) {
        case GHOST_LARGE1:
            d->action = GHOST_LARGE2;
            ColliShapeDisable(task, 0);
            d->timer = 0;
            // The countdown already drops by one at the end of this call, so hits count again from
            // the 60th call after this one.
            countdown = 60;
            // Clears the status bit so that this hit does not carry over into the next stage.
            d->status &= (u16)~0x4;
            for (s32 i = 0; i < 12; i++)
                DustSpawnDRandom(&d->pos, 20.0f, 1.4f, 10.0f);
            break;
        case GHOST_LARGE2:
            d->status &= (u16)~0x4;
            if (countdown > 0) break;
            d->action = GHOST_LARGE3;
            ColliShapeDisable(task, 1);
            d->timer = 0;
            countdown = 60;
            for (s32 i = 0; i < 6; i++)
                DustSpawnDRandom(&d->pos, 5.0f, 0.9f, 5.0f);
            break;
        case GHOST_LARGE3:
            // A hit while the countdown runs is dropped, not kept for later.
            if (countdown > 0) {
                d->status &= (u16)~0x4;
                break;
            }
            d->action = GHOST_FADE_AWAY;
            ColliShapeDisable(task, 2);
            d->timer = 0;
            w->home = d->pos;
            // The large ghost scores just here, at the end of its third stage, and twice as much
            // for a spin.
            EnemyDestroyedScore(PlayerHitBySpin(task) ? 600 : 300);
            EnemyDefeat(d, w);
            break;
        default:
            if (t == GHOST_LARGE && countdown > 0) {
                d->status &= (u16)~0x4;
                break;
            }
            d->action = GHOST_FADE_AWAY;
            ColliShapeDisable(task, 0);
            d->timer = 0;
            w->home = d->pos;
            // Of the types that end here, the chaser alone gives a score.
            if (t == GHOST_CHASER) EnemyDestroyedScore(PlayerHitBySpin(task) ? 200 : 100);
            EnemyDefeat(d, w);
            break;
        }
    }
    // Counted here for the large ghost alone, since the circler uses the same countdown for its
    // plans and lowers it in Circle.
    if (t == GHOST_LARGE && countdown > 0) countdown--;
}

// The caller's pose routine draws between the set-up and the restoring, with the matrix already
// moved to the ghost's position, so it adds just rotation, scale and model.
void GhostDrawFaded(Task* task, void (*pose)(Task* task, KZS_MATRIX* m)) {
    const TaskData1* d = task->data1;
    StageLightSet(9);
    const f32 alpha = GhostAlpha(EnemyWorkOf(task));
    // The fade runs from 0 (seen) down to -1 (gone): the constant colour is added to every
    // material colour, so the body's alpha drops with it.
    const u32 flags = DrawCtrlFlags;
    if (alpha < 0.0f) {
        // An alpha of -0.4 turns a material alpha of 1 into 0.6; the zeros leave the colours
        // unchanged.
        ConstMaterialSet(alpha, 0.0f, 0.0f, 0.0f);
        DrawCtrlFlags = (flags & ~(u32)DRAWCTRL_CONST_MATERIAL) | DRAWCTRL_ADD_MATERIAL;
    }
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        pose(task, m);
        kzPopMatrix();
    }
    // The constant colour goes back to zero rather than to an earlier value, while the flags and
    // the stage light are restored.
    ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    DrawCtrlFlags = flags;
    StageLightSet(StageLightObjIndex);
}

void EGhostDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const EnemyWork* w = EnemyWorkOf(task);
    // A lurking ghost is not drawn at all; it first shows when EGhostScare changes its action.
    if (!d || !w || d->action == GHOST_LURK || d->action == GHOST_INIT) return;
    GhostDrawFaded(task, [](Task* t, KZS_MATRIX* m) {
        const TaskData1* d = t->data1;
        const EnemyWork* w = EnemyWorkOf(t);
        GhostPartsWork* parts = GhostPartsOf(t);
        // The models are turned a quarter further than the heading used for the flight.
        const KZS_ANGLE turn = (KZS_ANGLE)(d->ang[1] + 0x4000);
        if (turn) kzRotateY(m, turn);
        if (d->scale.y != 1.0f) kzScale(1.0f, d->scale.y, 1.0f);
        const s8 req = w->motion.req;
        KZS_TEXTURE_LIST* tex = &GhostTexList;
        // The blink applies to requests 0 and 1. As the timer falls from 16 it shows the first
        // list, then the third for 15 to 13, the second for 12 to 8, the third for 7 to 5 and the
        // first again from 4.
        if (req == 0 || req == 1)
            tex = (w->timer & 7) < 5 ? ((w->timer & 8) ? &GhostTexList2 : &GhostTexList) : &GhostTexList3;
        if (!EnemyTexReady(tex)) return; // this frame's list did not load: not drawn
        kzSetTextureList(tex);
        const f32 f = w->motion.frame;
        // The request is tested before the action, so a grab, hold or fright overrides the motion
        // the action would choose.
        if (req == 4 || req == 6) {
            // The grab model morphs by its shape motion at the frame (its nodes unposed).
            auto* shape =
                static_cast<KZS_MOTION*>(DataExportOnce(&g_grabShape, "shape_enemy_ghost_grab", "E GHOST"));
            StageShapeTreeDraw(nullptr, shape, g_models.Object(MODEL_GRAB), f);
        } else if (req == 5)
            kzDrawMotion(&g_motions[MOT_FRIGHT_LOOP], parts ? parts->part[0].object : nullptr, f);
        else if (req == 3)
            kzDrawMotion(&g_motions[MOT_FRIGHT], parts ? parts->part[0].object : nullptr, f);
        else if (d->action == GHOST_CHASE || d->action == GHOST_LARGE3)
            kzDrawMotion(&g_motions[MOT_CHASE], parts ? parts->part[0].object : nullptr, f);
        else if (d->action == GHOST_LARGE2)
            kzDrawMotion(&g_motions[MOT_LARGE2], parts ? parts->part[0].object : nullptr, f);
        else
            GhostPartsDraw(parts);
    });
}
