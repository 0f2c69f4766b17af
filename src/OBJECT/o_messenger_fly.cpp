// The flying messenger ("MSGER", task "ObjectMessenger"): a small flier that hovers at its home,
// follows player 1 once it has flown off, rises and speaks its stage line when a player walks
// into it, comments on springs, goals and save points while it is carried, is knocked out by
// hits and flies home again. Spawned messengers (MessengerShow kind 2) speak once and fly away.
#include <cmath>
#include <cstdint>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_draw.h"

// Runs the messenger as a state machine in the action byte: hovering 0, flying off 1, knocked 2
// and 3, lying stunned 4, appearing 5, rising 6, talking 7. MsgerExec steps the state, then the
// carried behaviour, then MsgerFly, which steers the velocity toward the fly-to point, and last
// the physics step and collision. Velocity sits in the 64-byte slot and most of the rest in
// MsgerWork. The body and trail display routines set a shown flag, which the next step uses to
// decide how fast a stray messenger is given up.
s32 MessengerEvent[2] = {0, 0};

void MessengerEventsClear() {
    MessengerEvent[0] = MessengerEvent[1] = 0;
}

namespace {
const char* const kMessengerFile = "..\\..\\src\\OBJECT\\o_messenger.c";
// Angle units per radian: 65536 units make a full circle, and 65536 / (2 x 3.14159) is 10430.38.
constexpr f32 kRadToAngle = 10430.38f;

// Flight flags in the common record's index byte.
enum : u8 { FLY_HOLD_POINT = 0x1, FLY_FLYING = 0x2, FLY_SHOWN = 0x4 };
enum : u16 { ST_STRUCK = 0x4, ST_HELD = 0x8000 };

const ColliShape kShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0.0f, 2.0f, 0.0f}, 4.0f, 0, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0.0f, 5.0f, 0.0f}, 3.0f, 0, 0, 0, {0, 0, 0}}};
const ColliShape kShownShapes[2] = {{0,
                                     COLLI_FORM_SPHERE,
                                     0,
                                     0,
                                     COLLI_ATTR_UNROTATED | COLLI_ATTR_NO_TAKE,
                                     {0.0f, 2.0f, 0.0f},
                                     4.0f,
                                     0,
                                     0,
                                     0,
                                     {0, 0, 0}},
                                    {0,
                                     COLLI_FORM_SPHERE,
                                     0,
                                     0,
                                     COLLI_ATTR_UNROTATED | COLLI_ATTR_NO_TAKE,
                                     {0.0f, 5.0f, 0.0f},
                                     3.0f,
                                     0,
                                     0,
                                     0,
                                     {0, 0, 0}}};
// Encloses both body spheres with 1 unit to spare: the sphere 5 up with radius 3 reaches 2 + 3 = 5
// from this centre, inside the 6.
const ColliShape kChildShape = {
    0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0.0f, 3.0f, 0.0f}, 6.0f, 0, 0, 0, {0, 0, 0}};

const TrailStyle kTrailStyle = {TRAIL_ODD_FRAMES, 0.3f, 0.03f, 0x3E8080FFu, 0x08FF8080u};

MsgerWork* Work(Task* task) {
    return task && task->work16 ? SlotAs<MsgerWork*>(task->work16) : nullptr;
}
KZS_VECTOR& Velocity(Task* task) {
    return *reinterpret_cast<KZS_VECTOR*>(task->work64->word);
}
bool Spawned(const Task* task) {
    return task->userWord == 2;
}
Task* Child(Task* task) {
    return task->child;
}

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

using kzvec::Len;
using kzvec::Sub;

// A y scale of 1 or more turns off trails and glitter; MessengerSpawn sets exactly 1, so spawned
// messengers have neither.
s32 WingsOff(const TaskData1* d) {
    return d->scale.y >= 1.0f;
}

// Whose window it is: a player or the owner value given at spawning.
s32 Followed(const MsgerWork* w, const Task* task) {
    // A placed messenger follows player 0 whoever touched it; only a spawned one uses the owner,
    // and an owner other than 0 or 1 falls back to 0.
    if (Spawned(task)) return w->owner >= 0 && w->owner < 2 ? w->owner : 0;
    return 0;
}

void StartFlight(Task* task, MsgerWork* w, f32 rise) {
    TaskData1* d = task->data1;
    d->action = 1;
    d->index |= FLY_FLYING;
    w->flyTo = {w->home.x, w->home.y + rise, w->home.z};
}

// The stage's goal line for MessengerSysShow, -1 for none.
s32 GoalLine(s32 stage) {
    switch (stage) {
    case 3:
        return 93;
    case 4:
        return 105;
    case 6:
        return 106;
    case 8:
        return 104;
    case 10:
        return 92;
    case 13:
        return 90;
    case 14:
        return 102;
    case 16:
        return 91;
    case 18:
        return 101;
    case 22:
        return 99;
    case 25:
        return 97;
    case 26:
        return 103;
    case 28:
        return 96;
    case 30:
        return 100;
    case 32:
        return 98;
    case 40:
        return 108;
    case 44:
        return 107;
    case 94:
        return 5;
    case 95:
        return 7;
    default:
        return stage >= 34 && stage <= 38 ? 109 : -1;
    }
}

// The part-angle spin of flight, with the wing sound kept going.
void FlightSpin(Task* task, MsgerWork* w) {
    w->part[0] += 640;
    w->part[1] += 6144;
    w->part[2] += 768;
    w->part[3] += 1536;
    SeKeep((SeId)0x8017, task, 0, 0, 30);
}

// The player whose body touched the messenger or its child this step: 0 or 1, else -1.
s32 PlayerTouch(Task* task) {
    Task* t = ComObjFirstPlayerHit(task);
    if (!t && Child(task)) t = ComObjFirstPlayerHit(Child(task));
    const s32 p = t ? TaskPlayerNumber(t) : -1;
    return p == 0 || p == 1 ? p : -1;
}

// Hit by an enemy (collision kind 3) through the child.
bool EnemyHit(Task* task) {
    Task* c = Child(task);
    if (!c || !c->data1 || !c->data1->colli) return false;
    const ColliInfo* ci = c->data1->colli;
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++)
        if (ci->hits[i].other && ColliGetKind(ci->hits[i].other) == 3) return true;
    return false;
}

// Struck by a player's attack on the messenger or its child. The child's own shape (an attack
// kind) touching the messenger is no strike.
bool AttackHit(Task* task) {
    for (Task* t : {task, Child(task)}) {
        if (!t || !t->data1 || !t->data1->colli) continue;
        const ColliInfo* ci = t->data1->colli;
        for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
            Task* other = ci->hits[i].other;
            if (other && other != task && other != Child(task) && PlayerHitIsAttack(t, other)) return true;
        }
    }
    return false;
}

// Entered from state 2 (struck) or 3 (enemy) and runs for one step, as it moves on to state 4
// itself. The timer it sets, 300 or 200, is both the length of the stun and what makes MsgerExec
// drop the flying flag, so gravity pulls the messenger down after the small upward kick.
void Knock(Task* task, MsgerWork* w, u8 state) {
    TaskData1* d = task->data1;
    d->action = 4;
    w->stateTimer = state == 2 ? 300 : 200;
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    SparkSpawnB(&d->pos, &zero, 6.0f, 0.0f);
    SeStart((SeId)0x800C, nullptr, 0, 0);
    w->struck = 1.0f;
    Velocity(task) = {0.0f, 0.8f, 0.0f};
    MessengerSysShowRandom(&w->windowSlot, 0);
}

// Decides by priority: an enemy hit ends the hover, a running timer suspends everything but the
// easing below, a messenger too far from home flies back, a touch starts a talk, and otherwise it
// turns toward the nearest player.
void Hover(Task* task, MsgerWork* w) {
    TaskData1* d = task->data1;
    KZS_VECTOR& v = Velocity(task);
    bool turningHard = false; // the turn toward the player is at its limit this frame
    if (EnemyHit(task)) {
        d->action = 3;
    } else if (w->stateTimer == 0) {
        // Height counts a fifth, so the limit of 20 units sideways is 100 units straight up or
        // down.
        const f32 dx = d->pos.x - w->home.x, dy = (d->pos.y - w->home.y) * 0.2f, dz = d->pos.z - w->home.z;
        if (dx * dx + dy * dy + dz * dz > 400.0f) {
            StartFlight(task, w, 15.0f);
        } else {
            // Keeps it from sinking below home, and lets a nearly still one settle by 0.01 a frame
            // until it is within 0.5 above it.
            if (d->pos.y < w->home.y) {
                d->pos.y = w->home.y;
                v.y = 0.0f;
            } else if (d->pos.y > w->home.y + 0.5f && std::fabs(v.y) < 0.001f) {
                d->pos.y -= 0.01f;
            }
            const s32 toucher = PlayerTouch(task);
            if (toucher >= 0 && !MsgWinCurrent && !w->windowSlot) {
                d->action = 5;
                w->owner = toucher;
                SeStart((SeId)0x800B, nullptr, 0, 0);
            } else {
                const s32 p = NearestPlayer(&d->pos);
                const TaskData1* pd = p >= 0 && p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
                if (pd) {
                    const s32 h = AngleToPlayer(task, p);
                    // The cast to s16 takes the shorter way round: facing 0xFF00 with the player
                    // at 0x0100 gives 512, not -65024. A quarter of that, 128, is turned this
                    // frame; the limit of 637 caps the turn at 159.
                    s32 diff = (s16)(h - d->ang[1]);
                    turningHard = diff > 637 || diff < -637;
                    if (diff > 637) diff = 637;
                    if (diff < -637) diff = -637;
                    d->ang[1] += (s32)(0.25f * (f32)diff);
                }
            }
        }
    }
    w->visibility = w->visibility > 0.05f ? w->visibility - 0.05f : 0.0f;
    w->part[0] += 273;
    w->swaySpeed *= 0.985f;
    if (!(d->status & ST_HELD)) {
        // Read as signed so that a small negative angle eases up to 0 instead of unwinding through
        // the whole circle.
        d->ang[0] = (s32)((f32)(s16)d->ang[0] * 0.97f);
        d->ang[2] = (s32)((f32)(s16)d->ang[2] * 0.97f);
        // The wings flap while it turns at its limit.
        w->part[1] = (s32)((f32)w->part[1] * 0.8f) + (turningHard ? 896 : 0);
        w->part[3] = (s32)((f32)w->part[3] * 0.8f);
    } else {
        w->part[1] = (s32)(kzSin((KZS_ANGLE)(GameFrameCount * 896u)) * 2048.0f);
        if (Rand() < 0.005f) w->swaySpeed += (Rand() - 0.2f) * 9.0f;
    }
    if (Len(v) < 0.2f && !WingsOff(d))
        for (TrailRec* t : w->trails)
            if (t) TrailPopOldest(t);
}

// Flying: the burst, the steer and, while holding on to the point, the follow.
void MsgerSteer(Task* task, MsgerWork* w) {
    TaskData1* d = task->data1;
    KZS_VECTOR& v = Velocity(task);
    KZS_VECTOR D = Sub(w->flyTo, d->pos);
    if (v.x * v.x + v.z * v.z > 0.0001f) {
        const s32 f = kzAngleFromRadians(std::atan2(D.x, D.z));
        const s32 h = kzAngleFromRadians(std::atan2(v.x, v.z));
        s32 m = (s16)(f - h);
        // A point almost straight behind would only brake the flier. The heading error is limited
        // to 0x7000 (157.5 degrees) and the pull turned to match, so it swings round sideways:
        // heading 0 and a point at 0x7800 turn the pull by -0x800, to 0x7000.
        if (m > 0x7000 || m < -0x7000) {
            m = m > 0 ? 0x7000 : -0x7000;
            const f32 turn = (f32)(s16)(h + m - f) / kRadToAngle;
            const f32 c = std::cos(turn), s = std::sin(turn);
            D = {D.x * c + D.z * s, D.y, -D.x * s + D.z * c};
        }
        // Banks against the turn by a fifth of the heading error, at most 30 degrees (5461): an
        // error of 0x2000 gives -1638, or 9 degrees.
        s32 roll = -m / 5;
        if (roll > 5461) roll = 5461;
        if (roll < -5461) roll = -5461;
        d->ang[2] = roll;
    } else {
        d->ang[2] = (s32)((f32)(s16)d->ang[2] * 0.97f);
    }
    const f32 len = Len(D);
    if (len > 0.0001f) {
        const f32 k = w->boost / len;
        v.x += D.x * k;
        v.y += D.y * k;
        v.z += D.z * k;
    }
}

void MsgerFly(Task* task, MsgerWork* w) {
    TaskData1* d = task->data1;
    KZS_VECTOR& v = Velocity(task);
    ComObjPhys* phys = ComObjPhysOf(task);
    if (!(d->index & FLY_FLYING)) {
        if (phys) phys->physFlags &= ~COMOBJ_NO_GRAVITY;
        d->index &= (u8)~FLY_HOLD_POINT;
    } else {
        if (phys) phys->physFlags |= COMOBJ_NO_GRAVITY;
        if (d->byte3 != 0) {
            // A burst adds 0.003 a frame while the decay below takes 4 percent, so boost tends
            // toward about 0.075 however long bursts follow each other.
            w->boost += 0.003f;
            d->byte3--;
        }
        const f32 before = Len(Sub(w->flyTo, d->pos));
        const KZS_VECTOR next = {d->pos.x + v.x, d->pos.y + v.y, d->pos.z + v.z};
        // A new burst of 6 to 13 frames starts, with a chance of one in ten, when the present
        // velocity would bring it less than 0.1 closer this frame.
        if (before - Len(Sub(w->flyTo, next)) < 0.1f && d->byte3 == 0 && Rand() < 0.1f)
            d->byte3 = (u8)(6 + (s32)(8.0f * Rand()));
        MsgerSteer(task, w);
        w->boost *= 0.96f;
        if (d->index & FLY_HOLD_POINT) {
            const s32 p = Followed(w, task);
            KZS_VECTOR pv, pp;
            MsgerPredict(p, &pv, &pp);
            bool done = false;
            // The fly-to point is renewed when the predicted point has drifted over 28 units from
            // the one it was taken from, and again on coming within 8 units or every 200th game
            // frame, which keeps it circling instead of settling. After the second kind the follow
            // steps wait a frame.
            if (Len(Sub(pp, w->anchor)) > 28.0f) MsgerFollowPoint(task, &pp);
            const f32 dist = Len(Sub(w->flyTo, d->pos));
            if (dist < 8.0f || GameFrameCount % 200 == 0) {
                MsgerFollowPoint(task, &pp);
                done = true;
            }
            if (!done) {
                v = {v.x * 0.99f, v.y * 0.99f, v.z * 0.99f};
                if (dist < 18.0f && Len(v) > 0.8f) {
                    v = {v.x * 0.95f, v.y * 0.95f, v.z * 0.95f};
                    d->byte3 = 0;
                }
                // Carried along with 87 percent of the player's velocity directly in the position,
                // so v only has to hold its motion relative to the player.
                d->pos = {d->pos.x + 0.87f * pv.x, d->pos.y + 0.87f * pv.y, d->pos.z + 0.87f * pv.z};
                if (dist > 35.0f && d->byte3 == 0) d->byte3 = 1;
                // A leash: beyond 110 units it is put back on the line to the point at exactly
                // 110, so a player who is moved far away does not leave it behind.
                if (dist > 110.0f) {
                    const KZS_VECTOR r = Sub(d->pos, w->flyTo);
                    const f32 l = Len(r);
                    if (l > 0.0f)
                        d->pos = {w->flyTo.x + r.x * 110.0f / l, w->flyTo.y + r.y * 110.0f / l,
                                  w->flyTo.z + r.z * 110.0f / l};
                }
            }
        }
    }
    if (Rand() < 0.3f && Len(v) > 0.4f && !WingsOff(d)) {
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 4.5f + (Rand() - 0.5f) * 6.0f, d->pos.z};
        const KZS_VECTOR gv = {(Rand() - 0.5f) * 0.2f + 0.2f * v.x,
                               (Rand() - 0.5f) * 0.2f + 0.13f + 0.1f * v.y,
                               (Rand() - 0.5f) * 0.2f + 0.2f * v.z};
        if (Particle* g = GlitterSpawn(&at, &gv, 0.2f + 0.2f * Rand())) {
            const u32 r = Rand() < 0.5f ? 0xFF : 0xE0, gr = Rand() < 0.5f ? 0xFF : 0xE0,
                      b = Rand() < 0.5f ? 0xFF : 0xE0;
            g->colour = 0xFF000000u | r << 16 | gr << 8 | b;
        }
    }
}

// While carried: the holder's events and chatter.
void Held(Task* task, MsgerWork* w, s32 holder) {
    // Runs after the state switch on each held step and forces state 0, so picking the messenger
    // up leaves any talk or flight state. The timer is set to 120 afresh each time; once it is let
    // go the count runs down before hovering resumes its tests.
    TaskData1* d = task->data1;
    const TaskData1* hd = holder >= 0 ? PlayerData1Tbl[holder] : nullptr;
    if (hd) d->ang[1] = 0x4000 - hd->ang[1] + (s32)(0.18f * (f32)w->sway);
    w->reacting = holder;
    if (w->heldFrames == 0) {
        MessengerSysShowRandom(&w->windowSlot, 8);
        w->swaySpeed += 9.0f;
    } else if (holder >= 0 && holder < 2) {
        const s32 event = MessengerEvent[holder];
        if (event == 1) {
            MessengerSysShowRandom(&w->windowSlot, 78);
        } else if (event == 2) {
            const s32 line = GoalLine(StageNumber);
            if (line >= 0) MessengerSysShow(line, &w->windowSlot);
        } else if (event == 3) {
            MessengerSysShowRandom(&w->windowSlot, 82);
        } else if (!MsgWinCurrent && !w->windowSlot && w->noWindow >= 151 && Rand() < 0.03f) {
            // Chatter needs 151 frames without any window and then comes at 3 percent a frame. The
            // table holds first lines, to which a random 0-3 is added: 12 speaks one of 12 to 15.
            static const s32 kChatter[4] = {12, 12, 16, 110};
            MessengerSysShowRandom(&w->windowSlot, kChatter[w->chatter & 3]);
            w->chatter = (w->chatter + 1) & 3;
            w->swaySpeed += 9.0f;
        }
        // The event is spent even when no line could be shown because another window was open, so
        // it is not commented on late.
        MessengerEvent[holder] = 0;
    }
    w->stateTimer = 120;
    d->action = 0;
    // A swing of 46 degrees either way; 182.04445 is the number of angle units in a degree.
    w->swayTarget = (s32)(kzSin((KZS_ANGLE)(GameFrameCount * 896u)) * 46.0f * 182.04445f);
    if (w->heldFrames < 1000) w->heldFrames++;
}

// The child's shape switched on or off (its off bit; the state byte's bit 4 is the collision
// pass's "hit this step" and switches nothing).
void ChildShapesSet(Task* task, bool on) {
    Task* c = Child(task);
    const ColliInfo* ci = c && c->data1 ? c->data1->colli : nullptr;
    if (!ci || !ci->shapes || !ci->shapeCount) return;
    if (on)
        ColliShapeEnable(c, 0);
    else
        ColliShapeDisable(c, 0);
}

// While held: m turned by the holder's z and x rotations.
void HolderTurn(const Task* task, KZS_MATRIX* m) {
    if (!(task->data1->status & ST_HELD)) return;
    const s32 h = PlayerHoldingIndex(task);
    const TaskData1* hd = h >= 0 && h < PLAYER_MAX ? PlayerData1Tbl[h] : nullptr;
    if (!hd) return;
    kzRotateZ(m, (KZS_ANGLE)hd->ang[2]);
    kzRotateX(m, (KZS_ANGLE)hd->ang[0]);
}

// The body transform applied to m after the position: the holder's turn, the bob (and a further
// raise), the messenger's own rotations.
void BodyTurn(const Task* task, const MsgerWork* w, KZS_MATRIX* m, f32 raise) {
    const TaskData1* d = task->data1;
    HolderTurn(task, m);
    // The bob comes between the holder's turn and the messenger's own rotations, so it runs along
    // the holder's tilted up axis and is not bent by the messenger's pitch or roll.
    kzTranslate(m, 0.0f, kzSin((KZS_ANGLE)w->part[2]) * 2.3f + raise, 0.0f);
    kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    kzRotateX(m, (KZS_ANGLE)d->ang[0]);
    kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
}

// The point p of the body in world coordinates.
void Body(const Task* task, const MsgerWork* w, KZS_VECTOR* at, const KZS_VECTOR& p = {0.0f, 0.0f, 0.0f}) {
    KZS_MATRIX m;
    MsgerBodyMatrix(task, w, &m);
    kzCalcPoint(&m, at, &p, 0);
}

bool BehindCamera(const KZS_VECTOR& p) {
    return !ViewDepthGet(&p, 100.0f, nullptr);
}
} // namespace

void MsgerBodyMatrix(const Task* task, const MsgerWork* w, KZS_MATRIX* m) {
    const TaskData1* d = task->data1;
    kzMakeTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    BodyTurn(task, w, m, 0.0f);
}

void MsgerPredict(s32 player, KZS_VECTOR* velocity, KZS_VECTOR* point) {
    *velocity = {0.0f, 0.0f, 0.0f};
    *point = {0.0f, 0.0f, 0.0f};
    if (player < 0 || player >= PLAYER_MAX || !PlayerData1Tbl[player]) return;
    // Uses the positions 3 and 18 entries back, 15 apart, for a mean velocity, and looks 21 frames
    // ahead of the newer one: 2 units a frame along x puts the point 42 further on. Vertical speed
    // is cut to 0.9. The mask wraps a negative index too, which needs a history length that is a
    // power of two.
    const s32 n = PlayerHistoryIndex[player];
    const KZS_VECTOR& a = PlayerHistoryPos[player][(n - 3) & (PLAYER_HISTORY_LEN - 1)];
    const KZS_VECTOR& b = PlayerHistoryPos[player][(n - 18) & (PLAYER_HISTORY_LEN - 1)];
    *velocity = {(a.x - b.x) / 15.0f, (a.y - b.y) / 15.0f * 0.9f, (a.z - b.z) / 15.0f};
    *point = {a.x + 21.0f * velocity->x, a.y + 21.0f * velocity->y, a.z + 21.0f * velocity->z};
}

void MsgerFollowPoint(Task* task, const KZS_VECTOR* point) {
    MsgerWork* w = Work(task);
    if (!w) return;
    TaskData1* d = task->data1;
    const s32 p = Followed(w, task);
    // The walkers (characters 6 and 7 of the work record) are kept at a greater distance.
    const PlayerWork* pw = PlayerData1Tbl[p] ? PlayerWorkTbl[p] : nullptr;
    const bool big = pw && (pw->charId == 6 || pw->charId == 7);
    const f32 b = big ? 25.0f : 12.0f, a = big ? 30.0f : 13.0f;
    // Sideways 12 to 17 units and 13 to 14 up, or 25 to 30 and 30 to 31 for the walkers.
    const KZS_VECTOR off = {5.0f * Rand() + b, Rand() + a, 0.0f};
    // timer holds the side angle as an unsigned 16-bit value. Each call adds 0x8800, a little over
    // half a circle, so successive points fall on nearly opposite sides and the angle repeats
    // after 32 calls.
    const f32 ang = (f32)(u16)d->timer / kRadToAngle;
    const f32 c = std::cos(ang), s = std::sin(ang);
    w->flyTo = {point->x + off.x * c + off.z * s, point->y + off.y, point->z - off.x * s + off.z * c};
    d->timer = (s16)(u16)((u16)d->timer + 0x8800);
    w->anchor = *point;
}

void MsgerTurn(Task* task, const s32 target[3]) {
    static const s32 kDiv[3] = {3, 3, 8}, kMax[3] = {1456, 1092, 364};
    TaskData1* d = task->data1;
    for (s32 i = 0; i < 3; i++) {
        // The s16 difference turns the shorter way. A yaw error of 9000 asks for 3000 and gets
        // 1092; an error smaller than the divisor gives 0, so the angle stops just short.
        s32 step = (s16)(target[i] - d->ang[i]) / kDiv[i];
        if (step > kMax[i]) step = kMax[i];
        if (step < -kMax[i]) step = -kMax[i];
        d->ang[i] += step;
    }
}

void MsgerChildExec(Task* task) {
    Task* parent = task->parent;
    if (parent && parent->data1) task->data1->pos = parent->data1->pos;
    ColliEnlist(task);
}

void MsgerCreate(Task* task) {
    const bool spawned = Spawned(task);
    if (!spawned && SetObjectCullFarSet(task)) return;
    if (!task->work64) return;
    // The record itself goes into the 16-byte slot (no 16-byte record is made for it).
    MsgerWork* w = TaskWorkReplace<MsgerWork>(task->work16, kMessengerFile, 2444, 2524);
    if (!w) return;
    TaskData1* d = task->data1;
    for (TrailRec*& t : w->trails)
        t = TrailBufAlloc(nullptr, 8);
    RenderTexCreate(0, nullptr, &w->tex, 32);
    // MessengerSpawn calls this routine directly on a task that was also spawned with it, so exec
    // has to change here or the messenger would be built a second time.
    task->exec = MsgerExec;
    task->disp = MsgerDisplay;
    task->disp2 = MsgerTrailDisplay;
    task->dest = MsgerDestroy;
    task->dispExtra = MsgerScreenDisplay;
    // Home is wherever the task stands now, so the position must be set before this call.
    w->home = d->pos;
    w->word76 = -1;
    w->visibility = spawned ? 1.0f : 0.0f;
    if (ColliAttach(task, spawned ? kShownShapes : kShapes, 2, 9) == 0)
        GameLogWarn("messenger: no collision");
    if (ComObjPhys* phys = ComObjPhysAttach(task)) phys->physFlags |= COMOBJ_MAY_REST;
    task->work64->word[12] = 0x1100;
    KZS_VECTOR pv, pp;
    MsgerPredict(Followed(w, task), &pv, &pp);
    MsgerFollowPoint(task, &pp);
    if (Task* c = TaskSpawnChild(TASK_DATA1, MsgerChildExec, task)) {
        c->data1->kind = 6;
        ColliAttach(c, &kChildShape, 1, 1);
    }
}

// With time stopped the states, timers and steering stand still, while the physics step and the
// collision entry go on. Each TaskRelease in here is followed by a return, so that nothing touches
// the record afterwards.
void MsgerExec(Task* task) {
    if (!Spawned(task) && SetObjectCullFarSet(task)) return;
    MsgerWork* w = Work(task);
    if (!w) return;
    TaskData1* d = task->data1;
    KZS_VECTOR& v = Velocity(task);
    const bool held = (d->status & ST_HELD) != 0;
    if (!TimeStopMask) {
        w->noWindow = MsgWinCurrent ? 0 : (w->noWindow < 600 ? w->noWindow + 1 : 600);
        const f32 far = Len(Sub(d->pos, w->home));
        // Counts toward giving up. Unseen and over 400 from home adds 3 a frame, seen and over 100
        // adds 2, both only while not held, and a nearer flight in state 1 in view adds 1;
        // otherwise it goes back to 0. Past 3000 the messenger spins and climbs, past 6000 it
        // vanishes in sparks: about 2000 unseen frames.
        if (!(d->index & FLY_SHOWN))
            w->farCount = !held && far > 400.0f ? w->farCount + 3 : 0;
        else if (!held && far > 100.0f)
            w->farCount += 2;
        else
            w->farCount = d->action == 1 ? w->farCount + 1 : 0;
        if (w->farCount > 3000) {
            d->ang[1] += 1092;
            d->pos.y += 5.0f;
        }
        if (w->farCount > 6000) {
            SeStart((SeId)0x800C, nullptr, 0, 0);
            const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
            SparkSpawnB(&d->pos, &zero, 6.0f, 0.0f);
            TaskRelease(task);
            return;
        }
        d->index &= (u8)~FLY_SHOWN;
        const f32 hx = d->pos.x - w->home.x, hz = d->pos.z - w->home.z;
        // Within 20 units of home sideways, a messenger less than 10 below home height is lifted
        // back to it outside the hover state, which has its own clamp.
        if (d->action != 0 && hx * hx + hz * hz < 400.0f && d->pos.y < w->home.y &&
            d->pos.y > w->home.y - 10.0f)
            d->pos.y = w->home.y;

        switch (d->action) {
        case 0:
            Hover(task, w);
            break;
        case 1: {
            FlightSpin(task, w);
            const f32 fx = w->flyTo.x - d->pos.x, fz = w->flyTo.z - d->pos.z;
            // Arrival needs it within about 3.9 units of the fly-to point sideways and above home
            // height; how far it is below the point does not count, so a spawned messenger need
            // not climb its full 300 units.
            if (fx * fx + fz * fz < 15.0f && d->pos.y > w->home.y) {
                if (Spawned(task)) {
                    TaskRelease(task);
                    return;
                }
                v.x = v.z = 0.0f;
                d->action = 0;
                d->index &= (u8)~FLY_FLYING;
                // Starts under 110, so the remark made after being put down does not follow a
                // flight home.
                w->stateTimer = 108;
            }
            if ((d->status & ST_STRUCK) || AttackHit(task)) d->action = 2;
            w->visibility = w->visibility + 0.1f < 1.0f ? w->visibility + 0.1f : 1.0f;
            break;
        }
        case 2:
        case 3:
            Knock(task, w, d->action);
            break;
        case 4:
            d->ang[0] = 41870;
            d->ang[2] = 0x4000;
            // Covers 60 percent of the remaining way each frame: from 0 the wings go to -9830,
            // then -13762, toward -0x4000.
            w->part[1] += (s32)(0.6f * (f32)(-0x4000 - w->part[1]));
            w->part[3] += (s32)(0.6f * (f32)(-0x4000 - w->part[3]));
            if (w->stateTimer > 0) {
                if (Rand() < 0.08f) {
                    const KZS_VECTOR up = {0.0f, 0.1f, 0.0f};
                    DustSpawnE(&up, &d->pos, 3.3f, 3.0f);
                }
            } else {
                StartFlight(task, w, Spawned(task) ? 300.0f : 15.0f);
                MessengerSysShowRandom(&w->windowSlot, 4);
            }
            break;
        case 5:
            w->part[0] += 273;
            d->ang[0] = (s32)((f32)(s16)d->ang[0] * 0.97f);
            d->ang[2] = (s32)((f32)(s16)d->ang[2] * 0.97f);
            w->visibility = w->visibility + 0.1f < 1.0f ? w->visibility + 0.1f : 1.0f;
            if (w->visibility >= 1.0f && !MsgWinCurrent) {
                d->action = 6;
                v.y += 0.235f;
                //! the rise is a flight to the point 5 above: it flies from here on
                d->index |= FLY_FLYING;
                w->flyTo = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
            }
            break;
        case 6:
            FlightSpin(task, w);
            // The point is 5 above the start, so the talk begins after about 2 units of climb, or
            // later if another window is still open.
            if (std::fabs(d->pos.y - w->flyTo.y) <= 3.0f && !MsgWinCurrent) {
                d->index |= FLY_HOLD_POINT | FLY_FLYING;
                d->action = 7;
                // The talk lasts at least 300 frames, even when the window closes sooner.
                w->speakWait = 300;
                d->status &= (u16)~ST_STRUCK;
                if (Child(task)) Child(task)->data1->status &= (u16)~ST_STRUCK;
                w->struck = 0.0f; // a strike before this talk is spent
                const s32 n = SetParamInt(std::fabs(SetParamFloat(d->scale.x)));
                const char* text = MessengerText(n);
                MsgWinOpenEx(1, text ? text : MessengerNoText, 600, TextLanguage, &w->windowSlot, 0);
            }
            break;
        case 7:
            FlightSpin(task, w);
            // Struck while it speaks: knocked out once the talk is over.
            if ((d->status & ST_STRUCK) || (Child(task) && (Child(task)->data1->status & ST_STRUCK)) ||
                AttackHit(task))
                w->struck = 1.0f;
            if (w->speakWait > 0) w->speakWait--;
            if (w->speakWait <= 0 && !w->windowSlot) {
                if (w->struck == 0.0f)
                    StartFlight(task, w, Spawned(task) ? 300.0f : 15.0f);
                else
                    d->action = 2;
            }
            break;
        default:
            d->action = 0;
            break;
        }

        const s32 holder = held ? PlayerHoldingIndex(task) : -1;
        if (held) {
            Held(task, w, holder);
        } else {
            w->heldFrames = 0;
            w->chatter = 0;
            w->swayTarget = (s32)((f32)w->swayTarget * 0.8f);
            // Held leaves the timer at 119 after its last step, so 110 comes up on the tenth step
            // after letting go. The line chosen depends on whether a player is still within 1
            // unit.
            if (w->stateTimer == 110 && d->action == 0 && !StageCleared) {
                const s32 p = NearestPlayer(&d->pos);
                const TaskData1* pd = p >= 0 && p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
                const bool close = pd && Len(Sub(pd->pos, d->pos)) < 1.0f;
                MessengerSysShowRandom(&w->windowSlot, close ? 20 : 24);
            }
        }
        // While the timer runs, strikes are forgotten and both flight flags are off, so MsgerFly
        // below lets gravity act. This must come before that call.
        if (w->stateTimer > 0) {
            d->status &= (u16)~ST_STRUCK;
            if (Child(task)) Child(task)->data1->status &= (u16)~ST_STRUCK;
            d->index &= (u8) ~(FLY_HOLD_POINT | FLY_FLYING);
            w->stateTimer--;
        }
        w->sway += (w->swayTarget - w->sway) / 2;
        MsgerFly(task, w);
        GravityRecord g = {};
        GravityAt(&g, &d->pos);
        if ((d->index & FLY_FLYING) && (g.flags & 0x2)) {
            v.x += (g.second.x - v.x) * 0.2f;
            v.y += (g.second.y - v.y) * 0.2f;
            v.z += (g.second.z - v.z) * 0.2f;
        }
        if ((g.flags & 0x8) && d->action != 7) {
            TaskRelease(task);
            return;
        }
    }
    ComObjPhysStep(task);
    if ((d->index & FLY_FLYING) && !TimeStopMask && Len(v) > 0.01f) {
        const f32 hz = std::sqrt(v.x * v.x + v.z * v.z);
        s32 pitch = kzAngleFromRadians(-std::atan2(v.y, hz));
        if (pitch > 0x2000) pitch = 0x2000;
        if (pitch < -0x2000) pitch = -0x2000;
        // The roll target is the present roll, so MsgerTurn leaves alone what MsgerSteer set.
        const s32 target[3] = {pitch, kzAngleFromRadians(std::atan2(v.x, v.z)), d->ang[2]};
        MsgerTurn(task, target);
    }
    // In fast flight, from about 0.89 units a frame sideways, the child's sphere is off unless the
    // messenger is held, and EnemyHit, which looks at the child alone, has nothing to find.
    ChildShapesSet(task, held || v.x * v.x + v.z * v.z < 0.8f);
    ColliEnlist(task);
}

// The messenger's articulated model and its screen model are the data module's. The parts are
// the children of the body, in order: rotor, wings, sway and the blinking lamp; each turns about
// y by its part angle. The rotor and the lamp are left out beyond a view depth of 150, the wings
// beyond 200.
const char* const kMsgerNames[2] = {"object_msger", "mesh_msger_screen"};
DataExportTable<2> g_msger = {kMsgerNames, "messenger"};

void MsgerDisplay(Task* task) {
    MsgerWork* w = Work(task);
    if (!w) return;
    KZS_VECTOR at;
    Body(task, w, &at);
    if (BehindCamera(at)) return;
    TaskData1* d = task->data1;
    d->index |= FLY_SHOWN;
    auto* body = static_cast<KZS_OBJECT*>(g_msger.Get(0));
    // The body's view depth, taken under the view before the body's own matrix is pushed.
    f32 depth = 0.0f;
    ViewDepthGet(&at, 0.0f, &depth);
    if (!body || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    BodyTurn(task, w, m, 0.1f);
    const bool lampShown = !(d->action == 1 || d->action == 4) &&
                           !((d->action == 5 || d->action == 6) && ClockStep(GameFrameCount, 1, 20) >= 10);
    const bool shown[4] = {depth <= 150.0f, depth <= 200.0f, true, lampShown && depth <= 150.0f};
    s32 i = 0;
    // The model is shared by all messengers, so each part's angle and hide flag are written anew
    // before the draw; a flag left alone would carry over from the one drawn before.
    for (KZS_OBJECT* part = body->child; part && i < 4; part = part->sibling, i++) {
        part->ang[1] = w->part[i];
        part->evalFlags = shown[i] ? part->evalFlags & ~KZOBJ_HIDE : part->evalFlags | KZOBJ_HIDE;
    }
    // On a dark stage the messenger's lamp glows through the fog.
    const u8 fog = KzFogEnable;
    if (DarkStageFlag) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    kzDrawObject(body);
    if (DarkStageFlag) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
    kzPopMatrix();
}

void MsgerTrailDisplay(Task* task) {
    MsgerWork* w = Work(task);
    if (!w || WingsOff(task->data1)) return;
    KZS_VECTOR at;
    Body(task, w, &at);
    if (BehindCamera(at)) return;
    task->data1->index |= FLY_SHOWN;
    // Each screen has its own pair of trails, 0 and 1 or 2 and 3, so a split screen does not feed
    // one trail twice a frame.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    KZS_VECTOR tips[2];
    Body(task, w, &tips[0], {-0.7f, 0.1f, 0.0f});
    Body(task, w, &tips[1], {0.7f, 0.1f, 0.0f});
    // The trails add light, with the fog off; normal blending and the fog come back after.
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    AdditiveBlendBegin();
    for (s32 i = 0; i < 2; i++)
        if (TrailRec* t = w->trails[screen * 2 + i]) TrailDraw(&kTrailStyle, &tips[i], t);
    AdditiveBlendEnd();
    KzFogEnable = fog;
    kzUpdateFog();
}

void MsgerScreenDisplay(Task* task) {
    MsgerWork* w = Work(task);
    if (!w || !w->tex.texture) return;
    KZS_VECTOR at;
    Body(task, w, &at);
    if (BehindCamera(at)) return;
    const TaskData1* d = task->data1;
    RenderTexBegin(&w->tex, 1.0f, 1.0f, kzSin((KZS_ANGLE)w->part[2]), &d->pos);
    if (auto* screen = static_cast<KZS_MESH_MODEL*>(g_msger.Get(1)); screen && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        HolderTurn(task, kzMatrixStack.current);
        DrawMeshModelScaled(screen, 1.1f, 1.0f, 1.1f);
        kzPopMatrix();
    }
    // Has to run even when the screen model is missing, as RenderTexBegin already has; the
    // finished texture then goes to the point light.
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 82.0f, &w->tex.slot, (u32)(uintptr_t)&w->tex, &w->tex.texMatrix);
}

void MsgerDestroy(Task* task) {
    MsgerWork* w = Work(task);
    if (!w) return;
    // The window was given the address of windowSlot, so it goes first, while the record holding
    // that slot still exists.
    if (w->windowSlot) TaskRelease(w->windowSlot);
    RenderTexRelease(&w->tex);
    ComObjPhysFree(task);
    for (TrailRec*& t : w->trails) {
        if (t) TrailBufFree(nullptr, t);
        t = nullptr;
    }
    MemFreeG(w, kMessengerFile, 2524);
    SlotSet(task->work16, static_cast<MsgerWork*>(nullptr));
}

Task* MessengerSpawn(Task* parent, const f32* position, s32 value, s32 index) {
    Task* t = parent ? TaskSpawnChild(TASK_DATA1 | TASK_WORK64, MsgerCreate, parent)
                     : TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, MsgerCreate, "ObjectMessenger");
    if (!t) return nullptr;
    // The mark and the position are set before MsgerCreate runs, as it reads the mark to choose
    // the shapes and skip culling, and takes home from the position.
    t->userWord = 2;
    TaskData1* d = t->data1;
    if (position) d->pos = {position[0], position[1], position[2]};
    // A child starts with its parent's angles: the flier starts unturned all the same.
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    d->scale = {(f32)index, 1.0f, 0.0f};
    MsgerCreate(t);
    MsgerWork* w = Work(t);
    if (!w) {
        TaskRelease(t);
        return nullptr;
    }
    w->owner = value;
    w->visibility = 1.0f;
    // Starts in the rise, skipping the touch and the fade-in; the fly-to point is written after
    // MsgerCreate, which had set a follow point there.
    d->action = 6;
    d->index |= FLY_FLYING;
    //! the rise's first step: the point 5 above where it appears
    w->flyTo = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    SeStart((SeId)0x800B, nullptr, 0, 0);
    return t;
}
