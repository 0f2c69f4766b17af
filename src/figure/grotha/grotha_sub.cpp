// Treasure-hunter module: the dig starts, the dig test, offer and reward, the water offers and
// tests, the glide-area test, the climb start, the stage-33 knock-back and the climb-over step,
// with the small helpers the module's files share.
#include <cmath>

#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/land.h"
#include "src/set.h"
#include "src/utility.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_item.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/vibration.h"

using namespace gro;
using namespace plv;

// Decides when the treasure hunter may dig, float, seat itself, climb or be knocked back, and
// makes the state changes. The tests and offers read the action, status bits, land probe and
// collision hits, while the starts stop the player and write the new action and motion request.
// Digging is split into offer, test, start or failure, and a reward drawn from a weight table. The
// climb-over step gathers nearby land, shortens the sweep at floors, then slides the body sphere
// along what it meets, with one LandSphereQuery carrying position and remaining move between the
// stages.
u8 SunglassesMask;

// Rows are normal play, two-player mode and mission 1; columns are the reward cases of
// GrothaDigReward. The draw adds weights from column 9 down and stops at column 0 whatever the
// sum, so column 0 takes the remainder: in the first row columns 1 to 9 add up to 0.55, leaving
// 0.45 for it, not 0.9.
const f32 DigRewardWeights[3][10] = {
    {0.9f, 0.2f, 0.08f, 0.05f, 0.12f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f},
    {0.9f, 0.1f, 0.16f, 0.09f, 0.2f, 0.02f, 0.01f, 0.01f, 0.01f, 0.0f},
    {0.9f, 0.18f, 0.0f, 0.0f, 0.0f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f},
};

// ---------------------------------------------------------------------------------------------
// Shared helpers

void gro::BumpEffects(TaskData1* d, PlayerWork* pw) {
    SoundById(d, pw, 0x300B, 0x301C, 0x3028);
    VibStart(pw->pl, 7, 0, 3);
    CrashStarSpawn(pw->pl);
}

void gro::LandSound(TaskData1* d, const PlayerWork* pw) {
    Sound(IsVendra0(pw) ? 0x2018 : 0x2003, d);
}

// The cast requires pw to be the head of a GrothaWork. The water flag is tested first, since the
// depth is only a difference of two probe heights and does not itself show that there is water.
bool gro::InDeepWater(const PlayerWork* pw) {
    return (pw->probe.upperFlags & 0x2) && GrothaDeepWater(reinterpret_cast<const GrothaWork*>(pw));
}

void gro::VoicesStopBusy() {
    if (!MusicStatePtr) return;
    for (s32 k = 0; k < VOICE_CHANNEL_COUNT; k++)
        if (MusicStatePtr->voice[k].state == 1) VoiceStop(k);
}

// Scatters 32 particles over a full turn of 0x10000 in steps of 2048, from a random starting
// angle, then adds one more straight above the player in its own frame. Separate random factors
// for x and z spread them inside the circle instead of along a ring.
void gro::DigParticles(TaskData1* d, bool raised) {
    if (!StageParticleHook) return;
    const s32 start = GameRandom() % 2048;
    for (s32 a = start; a <= 0xFFFF; a += 2048) {
        const f32 r1 = (f32)GameRandom() / 32768.0f;
        f32 r2 = (f32)GameRandom() / 32768.0f;
        const f32 r3 = (f32)GameRandom() / 32768.0f;
        if (raised) r2 *= 3.5f;
        const KZS_VECTOR off = {kzCos(a) * r1, r2, kzSin(a) * r3};
        StageParticleHook(&d->pos, &off, 1.0f);
    }
    KZS_VECTOR last = {0.0f, raised ? 2.0f : 1.0f, 0.0f};
    VecLocalToWorld(&last, d);
    StageParticleHook(&d->pos, &last, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Digging

namespace {

// Shared by the ground and wall digs. w may be null, in which case only the player's own speed is
// cleared.
void DigStart(TaskData1* d, TaskWork64* w, GrothaWork* gw, s16 motion, u8 action) {
    PlayerWork* pw = &gw->head;
    pw->spd = {0.0f, 0.0f, 0.0f};
    if (w) Mv(w)->velocity = {0.0f, 0.0f, 0.0f};
    gw->digDepth = 0.0f;
    gw->digCount = 0;
    // Must come before the action is overwritten: a dig begun out of a dive is recognised by the
    // old action and keeps the motion already requested.
    if (d->action != GRACT_DIVE) pw->motion.request = motion;
    d->action = action;
    if (pw->charId == GROTHA_ID) VoiceStart(2, 1270);
    if (pw->charId == VIREEN_ID) VoiceStart(2, 1271);
}

// next is the motion queued after the failure motion: 0 on the ground, 103 on a wall.
void DigFail(TaskData1* d, GrothaWork* gw, u8 action, s16 motion, s16 next) {
    PlayerWork* pw = &gw->head;
    pw->spd = {0.0f, 0.0f, 0.0f};
    d->action = action;
    pw->motion.request = motion;
    pw->motion.next = next;
    if (pw->charId == GROTHA_ID) VoiceStart(2, 1272);
    if (pw->charId == VIREEN_ID) VoiceStart(2, 1273);
}

// The attribute of a shape of another object, 0 when it cannot be read.
u32 ShapeAttr(const ColliHit& h) {
    // The shape index is checked against the other object's count, as a hit record may name a
    // shape the object does not have.
    const ColliInfo* o = h.other && h.other->data1 ? h.other->data1->colli : nullptr;
    return o && o->shapes && h.otherShape < o->shapeCount ? o->shapes[h.otherShape].attr : 0;
}

void Voice(const PlayerWork* pw, s32 v4, s32 v5) {
    if (pw->charId == GROTHA_ID) VoiceStart(2, v4);
    if (pw->charId == VIREEN_ID) VoiceStart(2, v5);
}

void Item(const PlayerWork* pw, s32 code) {
    if (ItemGetHook) ItemGetHook(pw->pl, code);
}

// Both counters have to move together: the player's own rings and the running total.
void RingGain(const PlayerWork* pw, s32 n) {
    RingsAdd(pw->pl, n);
    RingTotalAdd(n);
}

} // namespace

void GrothaDigGroundStart(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    DigStart(d, w, gw, 90, GRACT_DIG);
}

void GrothaDigWallStart(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    DigStart(d, w, gw, 95, GRACT_DIG_WALL);
}

void GrothaDigFailGround(TaskData1* d, GrothaWork* gw) {
    DigFail(d, gw, GRACT_DIG_FAIL, 94, 0);
}

void GrothaDigFailWall(TaskData1* d, GrothaWork* gw) {
    DigFail(d, gw, GRACT_DIG_FAIL_WALL, 99, 103);
}

// Returns -1 when no dig can be considered at all, 0 when the player stands on ground that refuses
// it, and 1 when digging works. GrothaDigOffer turns 0 and 1 into different offers, so the two
// must stay distinct.
s32 GrothaDigTest(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // 106 is the motion GrothaClimbStart requests, so no dig is possible while that request is
    // still pending.
    if (!OnGround(d) || pw->motion.request == 106) return -1;
    // Standing on another object: bit 0x2000000 on its first shape allows the dig at once, without
    // looking at the land's surface flags. GrothaDigReward tests the same bit.
    if ((d->status & PLST_GROUND2) && d->colli && d->colli->lastOther && d->colli->lastOther->shapes &&
        d->colli->lastOther->shapeCount > 0 && (d->colli->lastOther->shapes[0].attr & 0x2000000))
        return 1;
    // Only plain land goes on from here; an object underfoot without the bit above ends as
    // refused.
    if ((d->status & (PLST_GROUND | PLST_GROUND2)) != PLST_GROUND) return 0;
    if (!(pw->surfaceFlags & 0x20) || (pw->surfaceFlags & 0x8000000)) return 0;
    // On a carrier in stage 8 only a small spot can be dug, within 3 units of the point 20 above
    // the carrier's origin. With the carrier at y 100, a player straight above at y 121 is 1 unit
    // away and may dig; one 5 units to the side may not.
    if (StageNumber == 8 && pw->carrier && pw->carrier->data1) {
        KZS_VECTOR c = pw->carrier->data1->pos;
        c.y += 20.0f;
        return Len(Sub(d->pos, c)) <= 3.0f ? 1 : 0;
    }
    return 1;
}

s32 GrothaDigOffer(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const u8 a = d->action;
    if (a != 0 && a != 1 && a != GRACT_CLIMB && a != GRACT_DIVE) return 0;
    // Running faster than 2 withholds the offer, but a dive may be turned into a dig at any speed.
    if (a != GRACT_DIVE && pw->spd.x > 2.0f) return 0;
    const s32 t = GrothaDigTest(d, gw);
    if (t < 0) return 0;
    const bool wall = a == GRACT_CLIMB;
    // Ground that refuses the dig still gets an offer, with its own codes: 61 and 64 on the
    // ground, 65 and 68 on a wall, the first of each pair for a dig that works.
    Offer(pw, t == 1 ? (wall ? 65 : 61) : (wall ? 68 : 64));
    return 1;
}

void GrothaDigReward(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (const ColliInfo* ci = d->colli) {
        for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
            const ColliHit& h = ci->hits[i];
            if (h.otherShape == 255) continue;
            // A single contact with a shape lacking the dig bit cancels the reward. An attribute
            // that cannot be read counts as 0 and so cancels it too.
            if (!(ShapeAttr(h) & 0x2000000)) return;
        }
    }
    if (StageNumber == 8 || StageNumber == 63 || StageNumber == 90) return;
    s32 n = 0;
    // Within 10 units of digOutPos nothing is drawn and n stays 0, so digging again on the same
    // spot gives only the default voice.
    if (Len(Sub(d->pos, gw->digOutPos)) > 10.0f) {
        const f32* wt = DigRewardWeights[Mission == 1 ? 2 : TwoPlayerMode ? 1 : 0];
        const f32 r = (f32)GameRandom() / 32768.0f;
        n = 9;
        // The sum starts with the last column and grows as n goes down. With a draw of 0.04 in the
        // first row it runs 0.01, 0.03, 0.05 and stops at n = 7.
        f32 sum = wt[9];
        //! A reward of weight 0 is never drawn, also by a draw of exactly 0.
        while ((sum < r || wt[n] == 0.0f) && n > 0) {
            n--;
            sum += wt[n];
        }
    }
    // The voices for ring rewards are left out in two-player mode; the other rewards speak in both
    // modes.
    const bool solo = !TwoPlayerMode;
    switch (n) {
    case 1:
        if (StageDigHookA) StageDigHookA(&d->pos, 3.0f);
        Voice(pw, 1274, 1275);
        break;
    case 2:
        Item(pw, 0);
        RingGain(pw, 10);
        if (solo) Voice(pw, 1276, 1277);
        break;
    case 3:
        Item(pw, 1);
        RingGain(pw, 20);
        if (solo) Voice(pw, 1278, 1279);
        break;
    case 4:
        Item(pw, 2);
        RingGain(pw, 5);
        if (solo) Voice(pw, 1276, 1277);
        break;
    case 5:
        Item(pw, 3);
        PlayerBarrierNGive(pw->pl);
        break;
    case 6:
        Item(pw, 4);
        if (StageDigHookB) StageDigHookB(&d->pos);
        Voice(pw, 1278, 1279);
        break;
    case 7:
        Item(pw, 6);
        PlayerBarrierTGive(pw->pl);
        break;
    case 8:
        Item(pw, 8);
        PlayerSpeedUpGive(pw->pl);
        break;
    case 9:
        Item(pw, 10);
        LivesAdd(pw->pl, 1);
        Voice(pw, 1278, 1279);
        break;
    default:
        Voice(pw, 1274, 1275);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Water

s32 GrothaSeatOffer(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (pw->baseChar != PLBASE_HEROINE) return 0;
    const u8 a = d->action;
    if ((d->status & PLST_GROUND) && pw->carrier && pw->carrier->data1 && pw->carrier->data1->kind == 25 &&
        (a == 0 || a == 1)) {
        Offer(pw, 86);
        return 1;
    }
    if (a >= GRACT_FLOAT && a <= GRACT_UNDERWATER && pw->pl >= 0 && PlayerTaskTbl[pw->pl]) {
        // The hit search works from a shared cursor, so it is rewound before searching.
        ColliHitCursorReset();
        const ColliHit* h = ColliHitByTag(PlayerTaskTbl[pw->pl], 5);
        if (h && h->other) {
            Offer(pw, 87);
            return 1;
        }
    }
    return 0;
}

void GrothaWaterHoldStart(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    pw->spd = {0.0f, 0.0f, 0.0f};
    if (w) Mv(w)->velocity = {0.0f, 0.0f, 0.0f};
    d->action = GRACT_WATER_HOLD;
    pw->motion.request = 212;
}

// Sets the vertical push from the height of the water surface against the body. w must not be null
// here, unlike in the start routines.
void GrothaSwimLift(TaskData1* d, GrothaWork* gw, TaskWork64* w) {
    PlayerWork* pw = &gw->head;
    const f32 y = d->pos.y, H = pw->phys.height, g = pw->phys.gravity, vy = pw->spd.y;
    const f32 S = pw->probe.upperHeight;
    f32 lift;
    // With the surface more than 10 above the head, the lift shrinks as the player rises: it
    // reaches 0 at a speed of 1.5 in GRACT_SWIM and about 1.78 otherwise. With the surface less
    // than 1 above the feet, only gravity less 0.08 is returned, so the player sinks slowly. In
    // between, both depths are weighed and the speed is damped more strongly.
    if (y + H + 10.0f < S)
        lift = d->action == GRACT_SWIM ? 0.06f - 0.04f * vy : 0.16f - 0.09f * vy;
    else if (S < y + 1.0f)
        lift = g - 0.08f;
    else
        lift = (y + H + 10.0f - S) * (g - 0.08f) * 0.1f + (S - (y + 1.0f)) * 0.023f - 0.3f * vy;
    Mv(w)->push = {0.0f, lift + (f32)GameRandom() / 32768.0f * 0.0001f, 0.0f};
}

namespace {
// Height of the first collision shape's centre, or the player's origin when there are no shapes.
f32 CentreY(const TaskData1* d) {
    return d->colli && d->colli->shapes ? d->colli->shapes[0].centre.y : d->pos.y;
}
} // namespace

s32 GrothaDiveEndCheck(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Holding the action button keeps the dive going, unless jump is pressed, which lets the water
    // test below decide.
    if (ActionHeld(pw) && !JumpPressed(pw)) return 0;
    return (pw->probe.upperFlags & 0x2) && CentreY(d) < pw->probe.upperHeight && !OnGround(d) &&
                   GrothaDeepWater(gw)
               ? 1
               : 0;
}

s32 GrothaFloatCheck(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // A jump still rising with the button held must be able to leave the water, so it is not
    // caught by floating.
    if (d->action == PLACT_FREE_AIR && JumpHeld(pw) && pw->spd.y > 0.0f) return 0;
    if (!(pw->probe.upperFlags & 0x2)) return 0;
    // On the ground the centre has to be more than 4 below the surface; off the ground this depth
    // is not required.
    if (!(CentreY(d) + 4.0f < pw->probe.upperHeight || !OnGround(d))) return 0;
    return GrothaDeepWater(gw);
}

s32 GrothaDeepWater(const GrothaWork* gw) {
    // Water with no ground found below it counts as deep (the probe's no-floor height is far down).
    const LandFloorRecord& p = gw->head.probe;
    // The gap must exceed 7: a surface at 50 over a floor at 45 is shallow, over a floor at 40
    // deep.
    return fabsf(p.upperHeight - p.floorHeight) > 7.0f ? 1 : 0;
}

s32 GrothaFloatStart(TaskData1* d, GrothaWork* gw) {
    // A held action button blocks floating, matching GrothaDiveEndCheck, which keeps a dive going
    // while it is held.
    if (StageNumber == 90 || ActionHeld(&gw->head) || !GrothaFloatCheck(d, gw)) return 0;
    d->action = GRACT_FLOAT;
    gw->head.motion.request = 122;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Glide areas, climbing, knock-back

s32 GrothaOutsideArea(const TaskData1* d, const GrothaWork* gw) {
    if (!GlideAreaList) return 0;
    const s32 base = gw->head.baseChar;
    for (const GlideArea* a = GlideAreaList; a->model; a++) {
        // The range check comes before the shift, since shifting by a negative count or by 32 and
        // more is undefined.
        if (base < 0 || base > 31 || !(a->mask & (1u << base))) continue;
        LandUpDownQuery q{};
        q.pos = d->pos;
        LandRayUpDownModel(&q, a->model);
        if (q.floor.hit || q.ceiling.hit) return 0;
    }
    return 1;
}

void GrothaClimbStart(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    d->status |= PLST_GROUND;
    pw->spd = {0.0f, 0.0f, 0.0f};
    Mv(w)->velocity = {0.0f, 0.0f, 0.0f};
    KZS_VECTOR n = pw->wallNormal;
    // A nearly upright wall is treated as exactly upright, so tiny slopes in the normal do not
    // tilt the climber.
    if (fabsf(n.y) < 0.001f) {
        n.y = 0.0f;
        n = Unit(n);
    }
    // Without a normal there is no orientation to build, so the action stays as it was, though the
    // speeds are already cleared and the ground bit set.
    if (Zero(n)) return;
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, n.x, n.y, n.z);
    d->ang[0] = ax & 0xFFFF;
    d->ang[2] = az & 0xFFFF;
    // The direction the player would face with the new tilt and a heading of 0; the heading is
    // then measured from it.
    KZS_VECTOR f = {1.0f, 0.0f, 0.0f};
    VecLocalToWorldAngles(&f, d->ang[0], 0, d->ang[2]);
    f = Unit(f);
    KZS_VECTOR u;
    const f32 h2 = n.x * n.x + n.z * n.z;
    // u is the steepest way up within the wall plane. Normals close to level get straight up,
    // which avoids dividing by a tiny n.y. For n = (0.6, 0.8, 0), h2 is 0.36 and u becomes (-0.8,
    // 0.6, 0), at right angles to n.
    if (n.y * n.y < 0.0001f)
        u = {0.0f, 1.0f, 0.0f};
    else if (n.y > 0.0f)
        u = Unit({-n.x, h2 / n.y, -n.z});
    else
        u = Unit({n.x, -h2 / n.y, n.z});
    const KZS_VECTOR c = Cross(f, u);
    const f32 fu = Dot(f, u);
    s32 heading;
    // When f and u are nearly parallel the cross product is too short to give a turning side, so
    // the heading is either none or half a turn.
    if (Len(c) < 0.01f) {
        heading = fu > 0.0f ? 0 : 0x8000;
    } else {
        // Rounding can push the dot product slightly past 1, where acosf would return NaN.
        heading = kzAngleFromRadians(acosf(std::fmax(-1.0f, std::fmin(1.0f, fu))));
        // The arc cosine gives no sign; a cross product pointing against the wall normal means
        // turning the other way. The mask then wraps it, so -0x4000 is stored as 0xC000.
        if (Dot(Unit(c), n) < 0.0f) heading = -heading;
    }
    d->ang[1] = heading & 0xFFFF;
    Mv(w)->target[0] = d->ang[0];
    Mv(w)->target[1] = d->ang[1];
    Mv(w)->target[2] = d->ang[2];
    pw->up = n;
    if (pw->contactQuery) d->pos = PlayerContactPoint(pw->contactQuery);
    d->status &= (u16)~0x400;
    d->action = GRACT_CLIMB;
    pw->motion.request = 106;
    gw->idleTimer = 6;
    if (StageNumber == 62) Sound(17, d);
}

// Returns 1 when this player, touching the other in stage 33, is thrown back. An opponent already
// hurt, knocked out or marked as hit does not cause it.
s32 GrothaBattleHitCheck(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (StageNumber != 33) return 0;
    const s32 other = pw->pl == 0 ? 1 : 0;
    const TaskData1* od = PlayerData1Tbl[other];
    if (!od || od->action == PLACT_HURT || od->action == PLACT_KNOCKED_OUT || (od->status & PLST_HIT))
        return 0;
    Task* self = PlayerTaskTbl[pw->pl];
    if (!self) return 0;
    ColliHitCursorReset();
    // The second test matters when both sides are null: they would compare equal and pass as a
    // touch.
    if (ColliHitByPlayerTask(self) != PlayerTaskTbl[other] || !PlayerTaskTbl[other]) return 0;
    d->action = PLACT_FREE_AIR;
    pw->motion.request = 23;
    d->status &= (u16)~0x400;
    const KZS_VECTOR v = Mv(w)->velocity;
    // Facing its own travel first makes the speed of -3 throw the player back the way it came.
    // Without horizontal movement the old facing is kept.
    if (v.x != 0.0f || v.z != 0.0f) PlayerFaceVector(pw->pl, v.x, 0.0f, v.z);
    PlayerSetSpeed(pw->pl, -3.0f, 2.8f, 0.0f);
    if (StageHitHook) StageHitHook(&pw->nodePos[0], 11.0f, 4, 8.0f);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The climb-over: the body sphere swept through the land

namespace {

constexpr s32 kClimbOverKeep = 30;      // land objects taken into one climb-over step
constexpr KZS_ANGLE kFloorTilt = 11265; // below this angle from the sphere's up a polygon is floor

// The land entries the climb-over takes: no water-type entries, and a moving object's entry only
// while its task is enlisted for collision.
bool ClimbOverEntry(const NearEntry& e) {
    if (e.flags & 0x2002) return false;
    return !e.owner || (e.owner->data1 && (e.owner->data1->status & 0x100));
}

} // namespace

// Reads the global contacts of the latest LandSphereHit, so it must run before another hit test
// replaces them. Returns 1 only if it shortened q->move.
s32 GrothaClimbOverFloorClip(LandSphereQuery* q) {
    bool floor = false;
    f32 nearest = 0.0f;
    const s32 n = q->contactCount < LAND_CONTACT_MAX ? (s32)q->contactCount : (s32)LAND_CONTACT_MAX;
    for (s32 k = 0; k < n; k++) {
        const LandContact& c = LandContacts[k];
        // Floor: near the sphere's up, or facing up more than that up does (the player core's
        // floor test), so the top of a ledge is floor to a climber.
        const bool isFloor = VecAngleBetween(nullptr, &c.orientedNormal, &q->up) < kFloorTilt ||
                             DotG(c.orientedNormal) < DotG(q->up);
        // Measured from the sphere's centre to the polygon's plane, without taking off the radius.
        const f32 d = fabsf(Dot(Sub(q->pos, c.planePoint), c.orientedNormal));
        if (!isFloor) continue;
        if (!floor || d < nearest) nearest = d;
        floor = true;
    }
    if (!floor) return 0;
    const f32 len = Len(q->move);
    // With floors at 5 and 6, a move of length 8 is cut to 5 and one of length 4 is left alone.
    // Passing this test also means the length is above 0, so the move can be normalised.
    if (!(len > nearest)) return 0;
    q->move = Mul(Unit(q->move), nearest);
    return 1;
}

s32 GrothaClimbOverContact(TaskData1* d, PlayerWork* pw, LandSphereQuery* q, const KZS_VECTOR* offset,
                           s32 result) {
    pw->wallNormal = q->orientedNormal;
    // Moving along or away from the face needs no correction; the result of earlier contacts is
    // handed on so that a wall already found is not lost.
    if (Dot(Unit(q->move), q->orientedNormal) >= 0.0f) return result;
    q->pos = q->pushedCentre;
    d->pos = Sub(q->pos, *offset);
    // Only the part of the move along the face remains, and the next object is tested with it from
    // the pushed position.
    q->move = q->tangentMove;
    return PLCOLLI_WALL;
}

// Returns 0 or PLCOLLI_WALL. It works in two passes: the first finds the objects in reach and
// clips the sweep at floors, the second resolves contacts in a chosen order.
s32 GrothaClimbOverStep(TaskData1* d, const KZS_VECTOR* move, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Saved before the ground bit is cleared, so that the previous state can still be read.
    pw->prevStatus = d->status;
    d->status &= (u16)~PLST_GROUND;
    const KZS_VECTOR sweep = Add(*move, pw->carriedMove);
    LandSphereQuery* q = pw->contactQuery;
    // Used whenever no land is in the way: the whole sweep is applied and the links to the object
    // stood on are dropped.
    auto freeMove = [&] {
        d->pos = Add(d->pos, sweep);
        pw->carrier = nullptr;
        pw->floorObj = nullptr;
        return 0;
    };
    if (!q) return freeMove();
    // The sphere's radius is half the body height and its centre sits that far along the player's
    // own up, so it spans from feet to head even when tilted on a wall.
    const f32 half = pw->phys.height * 0.5f;
    KZS_VECTOR offset = {0.0f, half, 0.0f}, up = {0.0f, 1.0f, 0.0f};
    VecLocalToWorld(&offset, d);
    VecLocalToWorld(&up, d);
    q->radius = half;
    q->pos = Add(d->pos, offset);
    q->move = sweep;
    q->up = up;
    q->angleX = d->ang[0];
    q->angleZ = d->ang[2];
    if (LandPolyGather(q) <= 0 || !(q->radius > 0.0f)) return freeMove();

    NearEntry kept[kClimbOverKeep];
    s32 nk = 0, clipped = -1;
    for (s32 i = 0; i < LandNearCount && nk < kClimbOverKeep; i++) {
        const NearEntry& e = LandNearList[i];
        if (!ClimbOverEntry(e)) continue;
        // Reset for each object, so that the floor clip sees that object's contacts only.
        q->contactCount = 0;
        if (!LandSphereHit(e.object, q, 0)) continue;
        if (GrothaClimbOverFloorClip(q)) clipped = nk; // the last one cut the sweep the shortest
        kept[nk++] = e;
    }
    if (nk == 0) return freeMove();

    // The object whose floor cut the sweep first, the one stood on last frame after all others.
    NearEntry order[kClimbOverKeep];
    s32 no = 0, floorAt = -1;
    // With A, B and C kept, B the last to clip and A the floor of last frame, the order is B, C,
    // A. An object that is both goes first.
    if (clipped >= 0) order[no++] = kept[clipped];
    for (s32 k = 0; k < nk; k++) {
        if (k == clipped) continue;
        if (floorAt < 0 && pw->floorObj && kept[k].object == pw->floorObj) {
            floorAt = k;
            continue;
        }
        order[no++] = kept[k];
    }
    if (floorAt >= 0) order[no++] = kept[floorAt];

    s32 result = 0;
    for (s32 k = 0; k < no; k++) {
        q->contactCount = 0;
        if (!LandSphereHit(order[k].object, q, 0)) continue;
        result = GrothaClimbOverContact(d, pw, q, &offset, result);
    }
    // The contacts have already moved d->pos, so only the move still left in the query is added,
    // not the original sweep.
    d->pos = Add(d->pos, q->move);
    return result;
}
