// E UNI: the body's initialisation, roll, turn, attack and snow spray, its hit with its points,
// and its two kinds of orbiting balls with their displays.
#include "src/Enemy/Uni/e_uni.h"

#include <cmath>

#include "engine/vertex_batch.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/land_bounce.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Runs an enemy that rolls about its home point with four balls circling it. The body is a state
// machine on data1->action: it turns to a heading, rolls until something blocks it, attacks while
// a player is found, and breaks apart on the frame after its defeat. The balls are child tasks
// that place themselves from the body's data1 each frame and go when its status carries UNI_DEAD.
// Both variants share this code; the low bit of data1->index selects the model, and the index also
// selects the texture list, the kind of ball, the sound and the snow.
KZS_TEXTURE_NAME g_uniNames[3] = {{"gora2", 0, nullptr}, {"g_eye", 0, nullptr}, {"uni1", 0, nullptr}};
KZS_TEXTURE_NAME g_ghoraNames[12] = {
    {"gora1", 0, nullptr},   {"gora2", 0, nullptr},   {"g_eye", 0, nullptr},   {"f_ball", 0, nullptr},
    {"pupuru1", 0, nullptr}, {"pupuru2", 0, nullptr}, {"pupuru3", 0, nullptr}, {"pupuru4", 0, nullptr},
    {"pupuru5", 0, nullptr}, {"pupuru6", 0, nullptr}, {"pupuru7", 0, nullptr}, {"pupuru8", 0, nullptr}};

// From the data module: the bodies by variant (a body with its eyes; the break-up throws the
// variant's body part and an eye), the spiked ball, posed by its four-frame motion, and the puff
// ball, whose strip list carries the scrolling surface.
const char* const kModelNames[7] = {"object_enemy_uni_urchin",    "object_enemy_uni_puff",
                                    "object_enemy_uni_spikeball", "object_enemy_uni_urchin_body",
                                    "object_enemy_uni_puff_body", "object_enemy_uni_eye",
                                    "object_enemy_uni_puffball"};
DataExportTable<7> g_models = {kModelNames, "E UNI"};
// The order of the names is relied on: index & 1 picks a whole body from slots 0 and 1, and kBody
// plus the same bit picks its break-up part from slots 3 and 4.
constexpr s32 kSpikeBall = 2, kBody = 3, kEye = 5, kPuffBall = 6;
KZS_MOTION g_spikeMotion = {nullptr, 4, 0, 0};
// The spiked ball's motion keys from the data module by name (its length is the record's).
const char* const kSpikeKeysNames[1] = {"motion_enemy_uni_spikeball"};
DataExportTable<1> g_spikeKeys = {kSpikeKeysNames, "E UNI"};

const ColliShape kBodySphere = {0, COLLI_FORM_SPHERE, 0x07, 0x21, 0x400, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f,
                                0, {0, 0, 0}};
const ColliShape kBallSphere = {
    0, COLLI_FORM_SPHERE, 0x77, 0x21, 0x800400, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// Snow nozzles of the urchin: point and direction in its own frame.
const KZS_VECTOR kNozzles[6][2] = {
    {{2.7f, 3.7f, -5.1f}, {0.2f, 0.2f, -0.2f}},   {{-2.7f, 3.7f, -5.1f}, {-0.2f, 0.2f, -0.2f}},
    {{5.6f, -0.1f, -3.2f}, {0.4f, 0.0f, -0.2f}},  {{-5.6f, -0.1f, -3.2f}, {-0.4f, 0.0f, -0.2f}},
    {{5.1f, -4.3f, -0.6f}, {0.2f, -0.2f, -0.2f}}, {{-5.1f, -4.3f, -0.6f}, {-0.2f, -0.2f, -0.2f}},
};

// Orbits of the four balls, numbers 3, 2, 1, 0: (tilt, angle).
const KZS_ANGLE kSpikeOrbits[4][2] = {
    {0x1c00, 0x2000}, {0x1c00, (KZS_ANGLE)0xa000}, {-0x1c00, 0x6000}, {-0x1c00, (KZS_ANGLE)0xe000}};
// Angles only, a quarter turn (0x4000) apart: the puff's balls circle level, without a tilt.
const KZS_ANGLE kPuffOrbits[4] = {0x2000, 0x6000, (KZS_ANGLE)0xa000, (KZS_ANGLE)0xe000};

// EnemyWork use: the roll speed along the heading, the y speed and the roll acceleration; the
// rolling-sound counter; byte74 notes that the cliff guard stopped the body last frame.
f32& RollSpeed(EnemyWork* w) {
    return w->vel.x;
}
f32& RollAccel(EnemyWork* w) {
    return w->vel.z;
}

KZS_TEXTURE_LIST* TexOf(const TaskData1* d) {
    return d->index == UNI_PUFF ? &GhoraTexList : &UniTexList;
}

// Squared distance, to be compared with nearRangeSq without a root. Height counts too, so a body
// far above or below home can be out of range while directly over or under it.
f32 FromHomeSq(const TaskData1* d, const EnemyWork* w) {
    const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
    return dx * dx + dy * dy + dz * dz;
}

// True when the task's shape was touched this frame by a stage object (collision kind 4).
bool TouchedByStageObject(Task* task) {
    for (s32 i = 0; i < COLLI_HIT_MAX; i++) {
        const ColliHit* h = ColliHitAt(task, i);
        if (h && h->other && h->other->data1 && h->other->data1->colli && h->other->data1->colli->kind == 4)
            return true;
    }
    return false;
}

// The blend bits of the current texture state.
void BlendBits(u32 bits) {
    // Replaces the top six bits of the attribute and keeps the other 26.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | bits;
}

// True when the ball's sphere was touched this frame by anything but its own creature (itself,
// its body or the other balls).
bool TouchedByOther(Task* ball) {
    for (s32 i = 0; i < COLLI_HIT_MAX; i++) {
        const ColliHit* h = ColliHitAt(ball, i);
        if (h && h->other && h->other != ball && h->other != ball->parent && h->other->parent != ball->parent)
            return true;
    }
    return false;
}

// Aims at a random point near home, not at home itself: each of x and z is off by up to a tenth of
// the range, so a range of 80 gives at most 8 units either way. This varies the path across the
// zone from one turn to the next.
void NewHeading(TaskData1* d, EnemyWork* w) {
    const f32 r = w->nearRangeSq > 0.0f ? std::sqrt(w->nearRangeSq) : 0.0f;
    w->target = {w->home.x + (EffectRandom() - 0.5f) * r * 0.2f, w->home.y,
                 w->home.z + (EffectRandom() - 0.5f) * r * 0.2f};
    EnemyAngleToTarget(d, w);
}

// The cap comes before RollMove adds the acceleration, so the speed used for a step can reach
// 0.42.
void Roll(EnemyWork* w) {
    RollAccel(w) = 0.02f;
    if (RollSpeed(w) > 0.4f) RollSpeed(w) = 0.4f;
}

// The roll ends on the cliff stop noted at the end of the previous frame, on leaving the home
// range, or on contact with a stage object.
bool RollBlocked(Task* task, const TaskData1* d, const EnemyWork* w) {
    return w->byte74 || FromHomeSq(d, w) > w->nearRangeSq || TouchedByStageObject(task);
}

void RollOrTurn(Task* task, TaskData1* d, EnemyWork* w) {
    Roll(w);
    if (!RollBlocked(task, d, w)) return;
    NewHeading(d, w);
    d->action = UNI_TURN;
    d->timer = 0;
    // Back to the last saved place on the ground plane, so that the body does not begin its turn
    // still outside the range or inside the object. The height is left to the land step.
    d->pos.x = w->lastPos.x;
    d->pos.z = w->lastPos.z;
}

// Holds the roll speed at zero while the heading swings round, and lets the roll begin once it is
// roughly right. With a turnStep of 0x180, a half turn (0x8000) needs 81 frames to come under the
// 0x800 tolerance, which is 11.25 degrees.
void Turn(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    RollSpeed(w) = 0.0f;
    d->ang[1] = AngleApproach(d->ang[1], (KZS_ANGLE)w->wantAngle, (KZS_ANGLE)w->turnStep);
    if (AngleDistance((KZS_ANGLE)w->wantAngle, d->ang[1]) < 0x800) {
        d->action = UNI_ROLL;
        d->timer = 0;
    }
}

// Called after the roll or turn step, so a player found within the zone overrides the action that
// step has just chosen.
void ZoneCheck(TaskData1* d, EnemyWork* w) {
    if (FromHomeSq(d, w) <= w->nearRangeSq && EnemyFindPlayer(w, d)) {
        d->action = UNI_ATTACK;
        d->timer = 0;
    }
}

void RollMove(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    // A backward roll must not gain speed: the acceleration is flipped so that it brakes instead.
    if (RollSpeed(w) < 0.0f && RollAccel(w) < 0.0f) RollAccel(w) = -RollAccel(w);
    const f32 before = RollSpeed(w);
    RollSpeed(w) += RollAccel(w);
    // Braking from a forward roll stops at zero for this frame rather than carrying over into a
    // backward one.
    if (before > 0.0f && RollSpeed(w) < 0.0f) RollSpeed(w) = 0.0f;
    RollSpeed(w) = RollSpeed(w) > 3.4f ? 3.4f : RollSpeed(w) < -3.4f ? -3.4f : RollSpeed(w);
    // Gravity with drag: from rest the y speed goes 0, -0.4, -0.796 and so on, levelling off
    // towards -40, where the drag of 0.4 cancels the pull.
    w->vel.y -= w->vel.y * 0.01f + 0.4f;
    const f32 a = kzAngleToRadians(d->ang[1]);
    // Heading 0 is +x and the angle grows towards -z, hence the subtraction for z.
    d->pos.x += std::cos(a) * RollSpeed(w);
    d->pos.y += w->vel.y;
    d->pos.z -= std::sin(a) * RollSpeed(w);
}

// Acts only on a frame with a hit. The action sends the body to its break-up on the next run of
// EUniExec, while the UNI_DEAD status bit is what the balls look for in BallGone; both have to be
// set.
void Defeat(Task* task, TaskData1* d, EnemyWork* w) {
    if (!EnemyCheckHit(d, w)) return;
    d->action = UNI_DESTROYED;
    EnemyDestroyedScore(PlayerHitBySpin(task) ? 200 : 100);
    EnemyDefeat(d, w);
    d->status |= UNI_DEAD;
    // Bodies flagged for it also leave a ball holding their own model at quarter size.
    if (w->flags & ENEMY_BALL) {
        const KZS_VECTOR scale = {0.25f, 0.25f, 0.25f}, offset = {0.0f, 0.0f, 0.0f};
        EnemyBallCreate(w->holder, g_models.Object(d->index & 1), TexOf(d), &scale, &offset);
    }
}

// Moves first, then lets the land step correct the new position, then tests for a hit. Stopped
// time only skips RollMove: the body still rests on the land and can still be defeated.
void Move(Task* task, TaskData1* d, EnemyWork* w) {
    RollMove(d, w);
    EnemyLandSteps(w, d);
    Defeat(task, d, w);
    if (!task->child) return;
    // The rolling sound while the balls circle.
    const s16 count = w->timer++;
    // The count is read before it is raised and reset on playing, so the urchin's sound repeats
    // every 52 frames (counts 0 to 51) and the puff's every 43 (0 to 42).
    if (d->index == UNI_URCHIN && count > 50) {
        SeStartAt(0x4008, &d->pos, nullptr, 0, 0);
        w->timer = 0;
    } else if (d->index == UNI_PUFF && count >= 42) {
        SeStartAt(0x4009, &d->pos, nullptr, 0, 0);
        w->timer = 0;
    }
}

// One random number decides both whether to spray and from where: below 0.6 its first decimal is
// the nozzle, so 0.37 uses nozzle 3, and four frames in ten give no snow.
void Spray(const TaskData1* d) {
    const f32 r = EffectRandom();
    if (!(r < 0.6f)) return;
    const KZS_VECTOR* nozzle = kNozzles[(s32)(10.0f * r)];
    // The same quarter turn that EUniDraw adds to the heading, which keeps the nozzles on the
    // drawn model.
    const KZS_ANGLE turn = d->ang[1] + 0x4000;
    KZS_VECTOR point = EnemyTurnPitchYaw(nozzle[0], 0, turn);
    point = {point.x + d->pos.x, point.y + d->pos.y, point.z + d->pos.z};
    // The direction is turned but not moved, then brought to a length of 0.4, so the differing
    // lengths in the table do not affect the speed.
    KZS_VECTOR v = EnemyTurnPitchYaw(nozzle[1], 0, turn);
    const f32 len = EnemyVecLength(&v);
    v = {v.x / len * 0.4f, v.y / len * 0.4f, v.z / len * 0.4f};
    SnowSpawn(&point, &v, 0.11f);
}

// A ball of the body: a child with its sphere out of the players' near lists and its record.
Task* BallNew(Task* body, TaskRoutine exec, TaskRoutine disp, u8 number) {
    Task* t = EnemyShotTask(body, exec, nullptr);
    if (!t) return nullptr;
    if (!ColliAttach(t, &kBallSphere, 1, 3)) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->colli->radius = 10.0f;
    t->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
    EnemyWork* w = EnemyWorkNew(t);
    if (!w) return nullptr;
    t->data1->index = number;
    // On a ball scale.x is the orbit radius and, for the spiked kind, scale.y is the motion frame;
    // neither resizes the model.
    t->data1->scale.x = 12.0f;
    t->data1->action = UNI_BALL_ORBIT;
    t->data1->pos = body->data1->pos;
    t->dest = EnemyTaskDestructor;
    t->disp = disp;
    return t;
}

void SpikeBallsCreate(Task* body) {
    for (s32 i = 0; i < 4; i++) {
        Task* t = BallNew(body, EUniSpikeBallExec, EUniSpikeBallDraw, (u8)(3 - i));
        // A ball that could not be made leaves a gap; the others keep their own places on the
        // orbit.
        if (!t) continue;
        t->data1->ang[0] = kSpikeOrbits[i][0];
        t->data1->ang[1] = kSpikeOrbits[i][1];
    }
}

void PuffBallsCreate(Task* body) {
    for (s32 i = 0; i < 4; i++) {
        Task* t = BallNew(body, EUniPuffBallExec, EUniPuffBallDraw, (u8)(3 - i));
        if (!t) continue;
        t->data1->ang[1] = kPuffOrbits[i];
        EnemyWork* w = EnemyWorkOf(t);
        // Only the puff's balls get a land probe and bounce values, because only PuffBallMove runs
        // the land step.
        EnemyShotProbe(w, 3.0f);
        LandBounceSet(w, 0.7f, 0.5f, 0.5f);
    }
}

void Init(Task* task, TaskData1* d) {
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    EnemyMotionKeysFromData(&g_spikeMotion, &g_spikeKeys);
    // The placement's scale.x carries the variant; a value other than UNI_PUFF gives the urchin.
    const s32 variant = SetParamInt(d->scale.x);
    d->index = variant == UNI_PUFF ? UNI_PUFF : UNI_URCHIN;
    if (!ColliAttach(task, &kBodySphere, 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    d->colli->radius = 5.0f;
    // Starts in the turn, but wantAngle is set below to the present heading, so the first Turn
    // finds no difference and passes straight on to the roll.
    d->action = UNI_TURN;
    d->timer = 0;
    w->flags |= ENEMY_CLIFF_GUARD | ENEMY_FLOOR_TILT | ENEMY_DEFEAT_ANIMAL | ENEMY_DEFEAT_SPARK;
    // The placement's reach widens a base zone of 80, and the one result serves as both ranges.
    const f32 zone = EnemyReachParam(d) + 80.0f;
    EnemyRangeSet(w, zone, zone);
    RollSpeed(w) = RollAccel(w) = 0.0f;
    EnemyProbeSet(w, {0.0f, 10.0f, 0.0f}, 12.0f, 18.0f, -20.0f);
    w->turnStep = 0x180;
    w->floorFriction = 1.0f;
    w->floorBounce = 0.2f;
    w->wantAngle = d->ang[1];
    // Taken before the drop to the ground, so home keeps the placed height and FromHomeSq measures
    // from there.
    w->home = d->pos;
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, nullptr);
    // -1000000 means that no ground was found; the body then stays at its placed height.
    if (ground != -1000000.0f) d->pos.y = ground;
    d->ang[0] = d->ang[2] = 0;
    if (d->index == UNI_PUFF) {
        // One holder task serves all bodies of the variant: the load is tried only while there is
        // no holder, and the destructor is set only if the load produced one.
        if (!GhoraTexHolder) {
            EnemyTexLoad(&GhoraTexHolder, "E_GHORATEX", &GhoraTexList);
            if (GhoraTexHolder) GhoraTexHolder->dest = GhoraTexRelease;
        }
    } else if (!UniTexHolder) {
        EnemyTexLoad(&UniTexHolder, "E_UNITEX", &UniTexList);
        if (UniTexHolder) UniTexHolder->dest = UniTexRelease;
    }
    task->disp = EUniDraw;
    task->dest = EnemyTaskDestructor;
    if (d->index == UNI_PUFF)
        PuffBallsCreate(task);
    else
        SpikeBallsCreate(task);
}

// Common step of both balls: gone with the body.
bool BallGone(Task* ball, TaskData1* d) {
    const Task* body = ball->parent;
    if (body && body->data1 && (body->data1->status & UNI_DEAD)) {
        const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
        SparkSpawn(&d->pos, &zero, 1.0f);
        TaskRetire(ball);
        return true;
    }
    if (EnemyParentGone(ball)) {
        TaskRetire(ball);
        return true;
    }
    return false;
}

void PuffBallMove(Task* ball, TaskData1* d, EnemyWork* w) {
    const TaskData1* body = ball->parent->data1;
    // The ring widens towards a radius of 50 while the body attacks and draws in to 12 otherwise.
    d->scale.x = FloatApproach(d->scale.x, body->action == UNI_ATTACK ? 50.0f : 12.0f, 0.1f);
    const KZS_VECTOR offset = EnemyTurnPitchYaw({0.0f, 0.0f, d->scale.x}, 0, d->ang[1]);
    d->pos = {body->pos.x + offset.x, body->pos.y + offset.y, body->pos.z + offset.z};
    // The facing used by the draw, a quarter turn ahead of the orbit angle. It is taken before the
    // angle advances, so it matches the position just computed.
    d->ang[2] = d->ang[1] + 0x4000;
    // At 0x180 a frame a full circle takes about 171 frames; stopped time does not hold it.
    d->ang[1] += 0x180;
    EnemyLandSteps(w, d);
    // Tested after the land step, which works on this frame's position. EUniPuffBallExec carries
    // out the break in the same frame.
    if (TouchedByOther(ball) || (w->flags & ENEMY_WALL)) {
        d->action = UNI_BALL_BREAK;
        return;
    }
    w->short80 += 0x18;
    // A puff of 16 frames, then a pause of 15 to 63 frames while the counter wraps.
    if (d->byte3 == 16) d->byte3 = (u8)(16 + 176 + std::lround(48.0f * EffectRandom()));
    // The pause ends by the byte wrapping from 255 to 0. A random value of 0.5 sets 216, this
    // makes it 217, and 39 more frames bring it to 0 and start the next puff.
    d->byte3++;
}
} // namespace

KZS_TEXTURE_LIST UniTexList = {g_uniNames, 3};
KZS_TEXTURE_LIST GhoraTexList = {g_ghoraNames, 12};
Task* UniTexHolder = nullptr;
Task* GhoraTexHolder = nullptr;

// The first run only initialises. Later runs carry out the current action, then do the shared
// bookkeeping in a fixed order: collision mask, cliff note, position save, enlisting.
void EUniExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == UNI_INIT) {
        Init(task, d);
        return;
    }
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != UNI_DESTROYED && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    if (!w) return;
    switch (d->action) {
    case UNI_ROLL:
        RollOrTurn(task, d, w);
        ZoneCheck(d, w);
        Move(task, d, w);
        break;
    case UNI_TURN:
        Turn(d, w);
        ZoneCheck(d, w);
        Move(task, d, w);
        break;
    case UNI_ATTACK:
        RollOrTurn(task, d, w);
        // The result is the player's number plus one, so zero can mean that nobody was found; then
        // the body goes back to rolling.
        if (const s32 p = EnemyFindPlayer(w, d)) {
            EnemyTurnToPlayer(d, p - 1, w);
        } else {
            d->action = UNI_ROLL;
            d->timer = 0;
        }
        Move(task, d, w);
        if (d->index == UNI_URCHIN) Spray(d);
        break;
    // Reached by UNI_DESTROYED. The variant's body part and an eye are thrown, and the early
    // return keeps the wreck off this frame's collision list.
    default: {
        const EnemyPartList parts =
            EnemyPartsListed({g_models.RootModel(kBody + (d->index & 1)), g_models.RootModel(kEye)});
        EnemyBreakApart(d, parts.parts, TexOf(d));
        SetObjectRetireNoRespawn(task);
        return;
    }
    }
    d->timer++;
    // Uses the action as the switch left it, so the wider mask applies from the frame in which the
    // turn is chosen and is dropped once the roll or attack is.
    if (d->colli && d->colli->shapes) d->colli->shapes[0].pushMask = d->action == UNI_TURN ? 0x77 : 0x07;
    // The cliff guard's stop is noted for the next roll, and the guard kept armed.
    w->byte74 = (w->flags & ENEMY_FALLING) ? 1 : 0;
    w->flags &= (u16)~ENEMY_FALLING;
    // The saved place is the one RollOrTurn falls back to; it stays as it was while time is
    // stopped.
    if (!TimeStopMask) EnemyPositionSave(w, d);
    ColliEnlist(task);
}

void EUniDraw(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !EnemyTexReady(TexOf(d))) return;
    StageLightSet(8);
    kzSetTextureList(TexOf(d));
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        // The model's front is a quarter turn away from the roll heading.
        kzRotateY(m, d->ang[1] + 0x4000);
        kzSetDrawMatrices();
        if (KZS_OBJECT* body = g_models.Object(d->index & 1)) kzDrawObjectCallback(body, kzChunkNodeDraw);
        kzPopMatrix();
    }
    // Puts back the light set of the stage objects for whatever is drawn next.
    StageLightSet(StageLightObjIndex);
}

void EUniSpikeBallExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || BallGone(task, d)) return;
    if (d->action != UNI_BALL_ORBIT) {
        TaskRetire(task);
        return;
    }
    // The orbit: (0, 0, radius) turned about y by the angle, then about x by the tilt.
    KZS_MATRIX m = kzUnitMatrix;
    // Tilt first, then angle: in the other order the tilt would swing round with the ball instead
    // of fixing the plane of its orbit.
    kzRotateX(&m, d->ang[0]);
    kzRotateY(&m, d->ang[1]);
    const KZS_VECTOR local = {0.0f, 0.0f, d->scale.x};
    KZS_VECTOR offset;
    kzCalcPoint(&m, &offset, &local, 1);
    const KZS_VECTOR& body = task->parent->data1->pos;
    d->pos = {body.x + offset.x, body.y + offset.y, body.z + offset.z};
    // A full circle takes about 102 frames. This stands before the stopped-time return, so the
    // balls go on circling and stay enlisted while only their motion halts.
    d->ang[1] += 0x280;
    ColliEnlist(task);
    if (TimeStopMask) return;
    d->timer++;
    d->scale.y += 0.08f;
    // Subtracting keeps the fraction, so the loop stays even: 2.96 goes to 3.04 and then 0.04. The
    // 3 fits a four-frame motion and must change with its length.
    if (d->scale.y >= (f32)g_spikeMotion.frameCount - 1.0f) d->scale.y -= 3.0f;
}

void EUniSpikeBallDraw(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    StageLightSet(8);
    kzSetTextureList(&UniTexList);
    KZS_OBJECT* ball = g_models.Object(kSpikeBall);
    if (ball && EnemyTexReady(&UniTexList) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzDrawMotion(&g_spikeMotion, ball, d->scale.y);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

void EUniPuffBallExec(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || BallGone(task, d)) return;
    if (d->action == UNI_BALL_ORBIT) PuffBallMove(task, d, w);
    // A second test rather than an else, so that a break chosen by PuffBallMove just above is
    // carried out at once.
    if (d->action == UNI_BALL_BREAK) {
        const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
        SparkSpawn(&d->pos, &zero, 1.0f);
        TaskRetire(task);
        return;
    }
    ColliEnlist(task);
    if (!TimeStopMask) d->timer++;
}

void EUniPuffBallDraw(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || !EnemyTexReady(&GhoraTexList)) return;
    StageLightSet(8);
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        // The ball's surface scrolls along its strips (within the module's polygon list).
        KZS_OBJECT* ball = g_models.Object(kPuffBall);
        auto* model = ball ? static_cast<KZS_CHUNK_MODEL*>(ball->model) : nullptr;
        // The room left from the list's start, in 16-bit words, bounds the walk; zero skips the
        // scroll and the ball is drawn as it stands.
        const u32 words = model && model->polygonChunks ? ConvertRoomFrom(model->polygonChunks) / 2 : 0;
        // All puff balls share this model, so each writes its own scroll just before drawing. The
        // cache key has to change with the data, or vertices cached from an earlier scroll would
        // be used.
        if (words > 0 && EUniPuffScrollWrite(static_cast<u16*>(model->polygonChunks), words, w->short80) > 0)
            VertexCacheKeyAdd(model);
        kzRotateY(m, d->ang[2]);
        kzSetTextureList(&GhoraTexList);
        kzSetDrawMatrices();
        if (ball) kzDrawObjectCallback(ball, kzChunkNodeDraw);
        kzPopMatrix();
    }
    // Counts 0 to 15 show the eight puff textures for two frames each, from list entry 4: a count
    // of 5 gives entry 6, pupuru3. Higher counts are the pause.
    if (d->byte3 < 16) {
        const KZS_SPRITE_FRAME frame = {32, 32, 16, 16, 0, 0, 255, 255, (s16)(4 + d->byte3 / 2), 0};
        const KZS_SPRITE sprite = {
            {d->pos.x, d->pos.y + 2.5f, d->pos.z}, 0.18f, 0.18f, 0, &GhoraTexList, &frame};
        BlendBits(0x84000000u); // additive
        kzDrawSprite3D(0, &sprite, 0x30);
        BlendBits(0x94000000u); // alpha blending again
    }
    StageLightSet(StageLightObjIndex);
    KzFogEnable = fog;
    kzUpdateFog();
}

// Overwrites one texture coordinate of each strip vertex and returns how many were written. The
// values are absolute, so repeated calls do not add up, and the cast lets the scroll wrap at 16
// bits.
s32 EUniPuffScrollWrite(u16* poly, u32 words, s32 scroll) {
    static const s32 kOffsets[3] = {0x2f, 0x7, 0x97};
    if (!poly) return 0;
    s32 written = 0;
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, poly, words, "E UNI: puff ball strip list");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;) {
        const u32 n = c.size;
        if (c.type < 65 || c.type > 66 || n < 1) continue;
        u16* body = &poly[c.body];
        // The first word packs the strip count in its low 14 bits and the extra words per vertex
        // in its top two: 0x4002 means two strips with four words a vertex.
        const u32 strips = body[0] & 0x3FFF, stride = 3u + (body[0] >> 14);
        u32 cursor = 1;
        for (u32 s = 0; s < strips && cursor < n; s++) {
            const s16 len = (s16)body[cursor];
            // The sign of a strip's length is not part of its count.
            const u32 count = (u32)(len < 0 ? -len : len);
            // Checked before a strip is touched: five vertices of three words need 16 words with
            // the length. On failure the strips already written stay and are counted.
            if (cursor + 1 + count * stride > n) {
                GameLogRefuse("E UNI puff ball",
                              "E UNI: puff ball strip runs past its chunk; scroll stopped");
                return written;
            }
            // Skips the length word, then takes the third word of each vertex: cursor + 3, cursor
            // + 6 and so on at a stride of 3. A whole strip shares one value, and neighbouring
            // strips differ by the three offsets in turn.
            for (u32 v = 0; v < count; v++)
                body[cursor + 1 + v * stride + 2] = (u16)(scroll + kOffsets[s % 3]);
            written += (s32)count;
            cursor += 1 + count * stride;
        }
    }
    return written;
}

// Set by Init on the holder task, so the textures are freed with the holder and not by an enemy's
// own destructor.
void UniTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}

void GhoraTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
