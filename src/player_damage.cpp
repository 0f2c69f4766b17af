// The per-frame pre-exec every character runs first (gravity objects, the ground snap, the stop
// and pose requests) and the damage test with the walkers' life loss (see player_action.h).
#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_item.h"
#include "src/player_local.h"
#include "src/player_miss.h"
#include "src/player_motion.h"
#include "src/player_request.h"
#include "src/player_hooks.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {

// Settles what a character stands on, answers its stop and pose requests, and turns hits and
// harmful floors into hurt or knocked-out actions. PlayerPreExec runs GravityObjects before
// GroundSnap, because the PLST_GROUND2 bit set by the first keeps the second from running.
// PlayerDamageCheck filters the hit, sets the recoil and calls LifeVoices, which takes the life as
// well as choosing a warning clip; the knock-out test reads the life left after it. Searches of
// the hit list share a cursor, so it is reset around them.
constexpr f32 COS_45DEG = 0.7071068f;
// Velocity this small counts as rest, so rounding leftovers do not read as movement against the
// axis.
constexpr f32 STILL = 0.00001f;
constexpr u16 CLEAR_MODES = (u16) ~(PLST_FREE | 0x400 | PLST_PATH);

// The velocity does not run against the gravity axis.
bool NotAgainstAxis(const KZS_VECTOR& v) {
    // Even axes stand for a pull toward +x, +y and +z, odd ones for the opposite ways. With axis 3
    // a fall at y = -2 passes and a jump at y = 5 does not.
    switch (GravityAxis) {
    case 0:
        return v.x >= -STILL;
    case 1:
        return v.x <= STILL;
    case 2:
        return v.y >= -STILL;
    case 3:
        return v.y <= STILL;
    case 4:
        return v.z >= -STILL;
    case 5:
        return v.z <= STILL;
    default:
        return false;
    }
}

void AxisAngles(TaskData1* d, PlayerWork64* m) {
    static const KZS_ANGLE kXZ[6][2] = {{0, 0x4000}, {0, 0xC000}, {0, 0x8000},
                                        {0, 0},      {0xC000, 0}, {0x4000, 0}};
    // An unknown axis falls back to row 3, the upright pose with both angles 0, and so never
    // indexes outside the table.
    const s32 a = GravityAxis >= 0 && GravityAxis < 6 ? GravityAxis : 3;
    d->ang[0] = m->target[0] = kXZ[a][0];
    d->ang[2] = m->target[2] = kXZ[a][1];
    d->status |= PLST_GROUND2;
}

KZS_VECTOR Forward(const TaskData1* d) {
    KZS_VECTOR f = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&f, d);
    return f;
}

// PLST_GROUND2 marks standing by gravity. A tag 17 partner is tried first; without one, an
// ordinary hit may serve, and if that fails too, the bit and pw->hitObject are cleared.
void GravityObjects(Task* task, TaskData1* d, PlayerWork64* m, PlayerWork* pw, bool still) {
    if (StageCleared) {
        d->status &= (u16)~PLST_GROUND2;
        pw->hitObject = nullptr;
        return;
    }
    Task* grav = nullptr;
    if (!MiniEventActive && d->action != PLACT_SPECIAL_POSE) {
        const ColliHit* hit = ColliHitByTag(task, 17);
        grav = hit ? hit->other : nullptr;
    }
    if (grav && grav->data1) {
        // The foot of the position on the partner's axis line.
        const TaskData1* g = grav->data1;
        KZS_VECTOR u = {0.0f, 1.0f, 0.0f};
        VecLocalToWorldAngles(&u, 0, g->ang[1], g->ang[2]);
        const KZS_VECTOR rel = {d->pos.x - g->pos.x, d->pos.y - g->pos.y, d->pos.z - g->pos.z};
        // t is the player's place along the partner's axis and dv leads from the player to that
        // point: with an upright axis at the origin and the player at (8, 4, 0), t is 4 and dv is
        // (-8, 0, 0).
        const f32 t = rel.x * u.x + rel.y * u.y + rel.z * u.z;
        KZS_VECTOR dv = {g->pos.x + u.x * t - d->pos.x, g->pos.y + u.y * t - d->pos.y,
                         g->pos.z + u.z * t - d->pos.z};
        const f32 len = sqrtf(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z);
        if (len >= 5.0f) {
            dv = {dv.x / len, dv.y / len, dv.z / len};
            // A dot product over 0.5 means that gravity points within 60 degrees of the way to the
            // axis.
            if (dv.x * GravityDir.x + dv.y * GravityDir.y + dv.z * GravityDir.z > 0.5f) {
                d->status |= PLST_GROUND2;
                const KZS_VECTOR before = Forward(d);
                d->ang[0] = m->target[0] = GravityAngX;
                d->ang[2] = m->target[2] = GravityAngZ;
                const KZS_VECTOR after = Forward(d);
                // The new tilt can turn the forward direction round. Half a turn on both y angles
                // keeps the player facing the same side as before.
                if (before.x * after.x + before.y * after.y + before.z * after.z < 0.0f) {
                    d->ang[1] += 0x8000;
                    m->target[1] += 0x8000;
                }
            }
        } else if ((d->status & 0x20) && still) {
            AxisAngles(d, m);
        }
        return;
    }
    ColliHitCursorReset();
    const bool enemyOk = !ColliHitByEnemyTask(task) || pw->touched;
    ColliHitCursorReset();
    if ((d->status & 0x20) && still && enemyOk && !ColliHitByTag(task, 11)) {
        const ColliHit* first = ColliHitAt(task, 0);
        Task* partner = first ? first->other : nullptr;
        pw->hitObject = partner;
        const ColliInfo* pc = partner && partner->data1 ? partner->data1->colli : nullptr;
        const ColliInfo* own = d->colli;
        if (pc && pc->shapes && pc->shapeCount && own && own->shapes && own->shapeCount &&
            (pc->shapes[0].attr & 0x4000) && (own->shapes[0].attr & 0x4000)) {
            d->status &= (u16)~PLST_GROUND2;
            pw->hitObject = nullptr;
        } else {
            AxisAngles(d, m);
        }
        return;
    }
    d->status &= (u16)~PLST_GROUND2;
    pw->hitObject = nullptr;
}

void GroundSnap(TaskData1* d, PlayerWork64* m, PlayerWork* pw) {
    if (d->status & (PLST_GROUND | PLST_GROUND2)) return;
    if (d->action == 53 || d->action == PLACT_POSE) return;
    if (PlayerTreasureHunter(pw) && d->action == 69) return; // climbing a wall
    if (!(pw->pl >= 0 && pw->pl < 2 && PlayerPadOn[pw->pl])) return;
    if (!(GravityDir.y < -0.99999f)) return;
    // The floor may lie at most phys.gravity below the player, and a floor above also passes. With
    // y = 10 and gravity 0.08, a floor at 9.95 passes and one at 9.9 does not.
    if (pw->probe.floorHeight < d->pos.y - pw->phys.gravity || (pw->probe.floorFlags & 0x102102)) return;
    const f32 upDot = -(pw->up.x * GravityDir.x + pw->up.y * GravityDir.y + pw->up.z * GravityDir.z);
    const KZS_VECTOR gu = PlayerFloorUp(pw->probe.floorAngleX, pw->probe.floorAngleZ);
    const f32 groundDot = -(gu.x * GravityDir.x + gu.y * GravityDir.y + gu.z * GravityDir.z);
    if (upDot < COS_45DEG || groundDot < COS_45DEG) return;
    // A mini event keeps the height, but the floor flags, angles and ground bit below are still
    // set.
    if (!MiniEventActive) d->pos.y = pw->probe.floorHeight;
    pw->surfaceFlags = pw->probe.floorFlags;
    KZS_ANGLE gx = pw->probe.floorAngleX, gz = pw->probe.floorAngleZ;
    // The s16 cast gives the short way round: 0x0100 against 0xFF00 differs by 0x0200, not 0xFE00.
    const s32 dx = std::abs((s16)(gx - d->ang[0])), dz = std::abs((s16)(gz - d->ang[2]));
    // When just one axis is over a quarter turn off, half a turn is added to it, which brings the
    // floor angle near the body's present one.
    if (dx > 0x4000 && dz < 0x4000)
        gx += 0x8000;
    else if (dz > 0x4000 && dx < 0x4000)
        gz += 0x8000;
    d->ang[0] = m->target[0] = gx;
    d->ang[2] = m->target[2] = gz;
    d->status |= PLST_GROUND;
}

s32 OtherCharId(s32 pl) {
    const s32 o = pl == 0 ? 1 : 0;
    return PlayerWorkTbl[o] ? PlayerWorkTbl[o]->charId : -1;
}

void SoundAt(const TaskData1* d, s32 id) {
    SeStartAt((SeId)id, &d->pos, nullptr, 0, 0);
}

// Life and warning voices of step 9; the clip chosen, or 0.
s32 LifeVoices(Task* task, TaskData1* d, PlayerWork* pw) {
    const bool walker = pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER;
    const s32 id = pw->charId;
    if (walker) {
        // Life is read before and after the loss to catch the hit that crosses a limit; later hits
        // below that limit give no second warning.
        const f32 before = pw->life;
        WalkerDamage(d, pw);
        const f32 after = pw->life;
        (void)task;
        if (d->kind == 3) {
            if ((StageNumber == 20 || StageNumber == 29) && before >= 5.0f && after < 5.0f) {
                if (StageNumber == 20) return id == 6 ? 2264 : (id == 7 ? 2072 : 0);
                return id == 6 ? 2272 : (id == 7 ? 2081 : 0);
            }
            return 0;
        }
        // The lower limit goes first: a fall from 6.5 to 2.5 crosses both and gives only the clip
        // for 3.
        if (after > 0.0f && before > 3.0f && after <= 3.0f)
            return id == 13 ? 2691 : id == 14 ? 2702 : id == 6 ? 1663 : id == 7 ? 1662 : 0;
        if (after > 0.0f && before > 6.0f && after <= 6.0f)
            return id == 13 ? 2690 : id == 14 ? 2701 : id == 6 ? 1661 : id == 7 ? 1660 : 0;
        return 0;
    }
    if (d->kind != 3) return 0;
    const f32 before = pw->life;
    pw->life = before - 1.0f < 0.0f ? 0.0f : before - 1.0f;
    if (pw->life <= 0.0f) PlayerMiss(pw->pl);
    // The warning belongs to the hit that reaches the last point, as from 2 to 1.
    if (before > 1.0f && pw->life <= 1.0f) {
        if (StageNumber == 19) return id == 0 ? 2239 : (id == 1 ? 2215 : 0);
        if (StageNumber == 33) return id == 4 ? 2110 : (id == 5 ? 2197 : 0);
        if (StageNumber == 42) return id == 0 ? 2249 : (id == 1 ? 2226 : 0);
    }
    return 0;
}

s32 KnockOutVoice(const TaskData1* d, const PlayerWork* pw) {
    const s32 id = pw->charId;
    if (d->kind == 3) {
        switch (id) {
        case 0:
            return StageNumber == 19 ? 2242 : (StageNumber == 42 ? 2252 : 0);
        case 1:
            return StageNumber == 19 ? 2218 : (StageNumber == 42 ? 2227 : 0);
        case 4:
            return 2111;
        case 5:
            return 2198;
        case 6:
            return StageNumber == 20 ? 2265 : (StageNumber == 29 ? 2273 : 0);
        case 7:
            return StageNumber == 20 ? 2073 : (StageNumber == 29 ? 2082 : 0);
        default:
            return 0;
        }
    }
    switch (id) {
    case 0:
    case 9:
        return 1567;
    case 1:
    case 10:
        return 1564;
    case 2:
    case 6:
        return 1677;
    case 3:
    case 7:
        return 1676;
    case 4:
        return 1300;
    case 5:
        return 1301;
    case 8:
        return 2667;
    case 15:
        return 2717;
    default:
        return 0;
    }
}

s32 HurtVoice(const PlayerWork* pw) {
    // The loss has already been taken, so the limits apply to what is left: charId 0 going from 3
    // to 2 in stage 19 gives 2238.
    const f32 life = pw->life;
    const bool s1942 = StageNumber == 19 || StageNumber == 42;
    switch (pw->charId) {
    case 0:
        return life > 2.0f ? 2237 : (s1942 ? (StageNumber == 19 ? 2238 : 2248) : 0);
    case 1:
        return life > 2.0f ? 2213 : (s1942 ? (StageNumber == 19 ? 2214 : 2225) : 0);
    case 4:
        return life >= 3.0f ? 2108 : 2109;
    case 5:
        return life >= 3.0f ? 2195 : 2196;
    case 6:
        return life > 6.0f ? 2260 : (StageNumber == 20 ? 2261 : (StageNumber == 29 ? 2271 : 0));
    case 7:
        return life > 6.0f ? 2068 : 2069;
    default:
        return 0;
    }
}

s32 HurtSound(s32 id) {
    switch (id) {
    case 0:
    case 9:
        return 12299;
    case 1:
    case 10:
    case 14:
        return 12317;
    case 2:
    case 6:
        return 12293;
    case 3:
    case 7:
        return 12303;
    case 4:
        return 12298;
    case 5:
        return 12315;
    case 8:
        return 12326;
    case 13:
        return 12311;
    case 15:
        return 12327;
    default:
        return 0;
    }
}

// A voice of the hurt steps: a battle player's (kind 3) talks over the rest, whose channels give
// way unless they play a voice of class 0 to 2; the others take class 2.
void DamageVoice(const TaskData1* d, s32 clip) {
    if (d->kind == 3)
        VoicePlayOver(clip);
    else
        VoiceStart(2, clip);
}

// Knocked away by an attack (a tag-7 hit from a task): bursts, facing and speed.
void KnockedAway(Task* attacker, TaskData1* d, PlayerWork* pw) {
    // A negative number means the attacker is not a player's task, which gives both stars and
    // powder; a villain walker gives stars alone and the remaining cases powder alone.
    const s32 from = TaskPlayerNumber(attacker);
    if (from < 0) {
        for (s32 k = 0; k < 4; k++)
            CrashStarSpawn(pw->pl);
        PowderSpawn(&pw->nodeDir[2], 48, &pw->nodePos[0], pw->pl);
    } else if (from < PLAYER_MAX && PlayerWorkTbl[from] &&
               PlayerWorkTbl[from]->baseChar == PLBASE_VILLAIN_WALKER) {
        CrashStarSpawn(pw->pl);
        CrashStarSpawn(pw->pl);
    } else {
        PowderSpawn(&pw->nodeDir[2], 48, &pw->nodePos[0], pw->pl);
    }
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (attacker->data1) v = {d->pos.x - attacker->data1->pos.x, 0.0f, d->pos.z - attacker->data1->pos.z};
    const f32 len = sqrtf(v.x * v.x + v.z * v.z);
    if (len > 0.0f) v = {v.x / len, 0.0f, v.z / len};
    // v leads away from the attacker, so the negated vector turns the player toward it while the
    // velocity carries the player off backwards.
    PlayerFaceVector(pw->pl, -v.x, 0.0f, -v.z);
    PlayerSetVelocity(pw->pl, 8.0f * v.x, 0.0f, 8.0f * v.z);
    pw->noCtrl = 60;
    // Replaces the hurt action and motion that PlayerDamageCheck set before the call.
    d->action = PLACT_KNOCKED_AWAY;
    pw->motion.request = PLMOTION_KNOCKED_AWAY;
}

} // namespace

void PlayerStopStatus(TaskData1* d, PlayerWork* pw) {
    d->status &= 0x10C3;
    pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER | PLWS_MISSED | PLWS_INVINCIBLE);
    pw->carrier = nullptr;
}

void PlayerPreExec(Task* task, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (!task || !d || !w || !pw) return;
    PlayerWork64* m = PlayerMove(w);
    pw->offerCount = 0;
    // Clearing it makes PlayerContactFind search afresh; otherwise it would keep answering for the
    // object of the frame before.
    pw->contact = nullptr;
    const bool still = NotAgainstAxis(m->velocity);
    GravityObjects(task, d, m, pw, still);
    GroundSnap(d, m, pw);
    if ((d->status & PLST_REQUEST) && d->index == PLREQ_STOP) {
        PlayerStopStatus(d, pw);
        PlayerMotionCtrl& mc = pw->motion;
        // A stop in the middle of a blend puts back the mode of the current entry and frees the
        // blend keys, so that the blend does not go on.
        if (mc.mode == PLMOT_BLEND && mc.entries) {
            mc.mode = mc.entries[mc.cur].mode;
            PlayerMotionFreeKeys(&mc);
            PlayerMotionRewind(&mc);
        }
        mc.flags |= PLMOT_FLAG_NO_BLEND;
        if (!PlayerPoseFrozen(d, pw)) {
            d->action = PLACT_STAND;
            pw->actCount = 0;
            PlayerStandMotion(d, pw);
        }
        PlayerMotionStep(&mc);
    }
    // A pose is taken only by a player already drowned or knocked out. Argument 54 works in both
    // modes, 85 needs two-player mode, and the argument becomes the motion number.
    if ((d->status & PLST_REQUEST) && d->index == PLREQ_POSE &&
        (d->action == PLACT_DROWNED || d->action == PLACT_KNOCKED_OUT) &&
        (pw->requestArg == 54 || (pw->requestArg == 85 && TwoPlayerMode))) {
        d->action = PLACT_POSE;
        pw->motion.request = (s16)pw->requestArg;
        pw->spd = {0.0f, 0.0f, 0.0f};
        m->velocity = {0.0f, 0.0f, 0.0f};
        d->status &= CLEAR_MODES;
        d->timer = 0;
    }
}

s32 PlayerDamageCheck(TaskData1* d, PlayerWork* pw) {
    if (!d || !pw || StageCleared || d->kind == 2) return 0;
    if (d->action == PLACT_DROWNED || d->action == PLACT_PIT || d->action == PLACT_KNOCKED_OUT) return 0;
    const s32 pl = pw->pl;
    Task* task = pl >= 0 && pl < PLAYER_MAX ? PlayerTaskTbl[pl] : nullptr;
    if (!task) return 0;
    const bool walker = pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER;
    bool hurt = false;
    if (d->status & PLST_HIT) {
        ColliHitCursorReset();
        const bool byEnemy = ColliHitByEnemy(task) != nullptr;
        ColliHitCursorReset();
        const bool byBody = ColliHitByPlayer(task) != nullptr;
        const ColliInfo* last = d->colli ? d->colli->lastOther : nullptr;
        // A walker is not hurt by something whose parent is its own task, unless an enemy or a
        // player is also found among the hits.
        if (walker && !byEnemy && !byBody && last && last->owner && last->owner->parent == task)
            d->status &= (u16)~PLST_HIT;
        ColliHitCursorReset();
        if (StageNumber == 42 && (byEnemy || ColliHitByObject(task))) d->status &= (u16)~PLST_HIT;
        hurt = (d->status & PLST_HIT) != 0;
    } else if (pw->surfaceFlags & 0x400) {
        const ColliInfo* ci = d->colli;
        // Both bits of 0xC have to be set on the first shape to guard against the floor. The floor
        // is looked at only when the hit bit was clear from the start.
        const bool guarded = ci && ci->shapes && ci->shapeCount && (ci->shapes[0].state & 0xC) == 0xC;
        hurt = !guarded;
    }
    ColliHitCursorReset();
    if (!hurt) return 0;

    // Set before the exits below, so even a hit that costs no life starts this timer.
    d->timer = PLAYER_HURT_INVULNERABLE;
    VibStartRamp(StageNumber == 66 ? 0 : pl, 7, 59, 24);
    if (pw->upgrades & 0x8000) {
        pw->spd.x *= 0.5f;
        return 0;
    }
    if (pw->status & PLWS_MISSED) return 0;

    d->action = PLACT_HURT;
    if (pw->charId != 14 || (ColliHitByTag(task, 8) && ColliHitByTag(task, 10) && ColliHitByTag(task, 9)))
        pw->motion.request = PLMOTION_HURT;
    // Cleared once the hurt is taken up, so that the same hit is not handled again.
    d->status &= (u16)~PLST_HIT;
    pw->spd.y = pw->phys.jumpSpeed;
    pw->spd.x = -pw->phys.jogSpeed;
    d->status &= CLEAR_MODES;

    const ColliHit* attack = ColliHitByTag(task, 7);
    if (attack && attack->other) KnockedAway(attack->other, d, pw);

    // A barrier takes the hit: it is lost, but this return comes before the hook, the life loss
    // and the voices.
    if (pw->status & (PLWS_NBARRIER | PLWS_TBARRIER)) {
        pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER);
        return 1;
    }
    if (PlayerDamageHook) PlayerDamageHook(pl);
    PlayerSpecialAttackClear(pl);

    // Must precede the knock-out test: this call takes the life and can call PlayerMiss, and the
    // test reads the life left.
    const s32 lifeVoice = LifeVoices(task, d, pw);
    if (lifeVoice) DamageVoice(d, lifeVoice);
    // A kind 3 player at 0 life is not knocked out here once player 0 carries PLWS_MISSED, unless
    // a missed request is pending.
    const bool knockOut =
        ((d->status & PLST_REQUEST) && d->index == PLREQ_MISSED) ||
        (d->kind == 3 && pw->life <= 0.0f && !(PlayerWorkTbl[0] && (PlayerWorkTbl[0]->status & PLWS_MISSED)));
    if (knockOut) {
        PlayerHoldRelease(d, pw);
        if (!lifeVoice) {
            const s32 clip = KnockOutVoice(d, pw);
            if (clip) DamageVoice(d, clip);
        }
        if (d->kind != 3 || pw->life <= 0.0f) {
            d->action = PLACT_KNOCKED_OUT;
            pw->motion.request = PLMOTION_KNOCKED_OUT;
            d->status &= CLEAR_MODES;
        }
        return 1;
    }
    if (!lifeVoice) {
        if (d->kind == 3) {
            const s32 clip = HurtVoice(pw);
            if (clip) DamageVoice(d, clip);
        } else if (const s32 se = HurtSound(pw->charId)) {
            SoundAt(d, se);
        }
    }
    return 1;
}

f32 WalkerDamage(TaskData1* d, PlayerWork* pw) {
    // This battle kind costs no life at all; 0 is returned without a sound.
    if (!d || !pw || (TwoPlayerMode && BattleKind == 1)) return 0.0f;
    Task* task = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    const s32 other = OtherCharId(pw->pl);
    f32 amount = 3.0f;
    // The last hit's partner of an enemy list (kinds 2 and 3) with an enemy work record; a boss
    // on those lists keeps a record of another kind, which is not read.
    const ColliInfo* last = d->colli ? d->colli->lastOther : nullptr;
    const EnemyWork* enemy =
        last && (last->kind == 2 || last->kind == 3) ? EnemyWorkKnown(last->owner) : nullptr;
    // The first match decides: a harmful floor outranks the enemy's own value, and that outranks
    // the hit tags. Without a match, 3 stays.
    if (pw->surfaceFlags & 0x400) {
        amount = 3.0f;
    } else if (enemy) {
        amount = enemy->walkerDamage;
    } else if (task && ColliHitByTag(task, 8)) {
        amount = other == 14 ? 5.88f : 4.9f;
    } else if (task && (ColliHitByTag(task, 10) || ColliHitByTag(task, 9))) {
        amount = other == 14 ? 3.6f : 3.0f;
    } else if (task && ColliHitByTag(task, 7)) {
        amount = 1.0f;
    }
    // The two factors multiply: 3.0 for charId 14 beside a 13 becomes 3.0 * 0.7 * 0.8 = 1.68. The
    // sound is chosen after that, so this one plays 8212.
    if (pw->charId == 14) amount *= 0.7f;
    if (other == 13) amount *= 0.8f;
    SoundAt(d, amount <= 2.0f ? 8212 : 8213);
    WalkerLifeAdd(pw->pl, -amount);
    if (pw->life <= 0.0f) PlayerMiss(pw->pl);
    return amount;
}
