// The stage-29 CPU walker (see control_twalker2.h).
#include "src/stg29_ewvstw2/control_twalker2.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_messenger.h"
#include "src/adx.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg20_ewvstw/control_twalker.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Plays player 2 as a CPU walker by writing its stick and action button as a pad would.
// ControlTWalkerExec runs the current state, whose helpers steer with Stick, shoot with Fire and
// mostly change state through To. A battle goes from wait through intro to idle, then moves
// between fighting, shooting, circling, orbiting, retreating and two special attacks, chosen by
// distance, facing, life and damage. After the state's step the positions are clamped, and then
// the frame count, life gauge and camera point are brought up to date.
KZS_ANGLE WalkerBattleAngleToward(const KZS_VECTOR& c, const KZS_VECTOR& q) {
    // The factor is 65536 / 2 pi, from radians to 16-bit angle units. A target straight along +x
    // gives atan2 = pi / 2 = 0x4000 and so heading 0; one along +z gives 0x4000.
    return 0x4000 - kzDoubleToInt((f64)std::atan2(q.x - c.x, q.z - c.z) * 10430.38043493439);
}

namespace {
constexpr const char* kFile = "stg29_ewvstw2/control_twalker2";

// Below 1 for draws under 32768, which the choice in Fight needs: times 4 and cut to a whole
// number it stays within 0 to 3.
f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

s32 Base(s32 player) {
    return PlayerWorkTbl[player] ? PlayerWorkTbl[player]->baseChar : -1;
}

// The difference is wrapped to 16 signed bits, so headings on both sides of 0 compare rightly:
// 0x0100 against 0xFF00 is 512 apart, not 0xFE00. The limit itself no longer counts as facing.
bool Faces(const TaskData1* p2, const TaskData1* p1, s32 within) {
    const s16 diff = (s16)(u16)((p2->ang[1] - WalkerBattleAngleToward(p2->pos, p1->pos)) & 0xFFFF);
    return (diff < 0 ? -diff : diff) < within;
}

void Stick(KZS_ANGLE angle, f32 magnitude) {
    PlayerStick[1].angle = (u32)(angle & 0xFFFF);
    PlayerStick[1].magnitude = magnitude;
}

// Pressed and held are set together, as on the first frame of a real press.
void Fire() {
    PadActionPressed[1] = 1;
    PadActionHeld[1] = 1;
}

void SteerAim(const TaskData1* p1, const TaskData1* p2) {
    Stick(WalkerBattleAngleToward(p2->pos, p1->pos), 1.0f);
}

// Asks for a heading at most 384 units, about 2 degrees, from the present one, with a light push,
// so the walker turns slowly and hardly advances.
void SteerTurn(const TaskData1* p1, const TaskData1* p2) {
    Stick(AngleApproach(p2->ang[1], WalkerBattleAngleToward(p2->pos, p1->pos), 384), 0.2f);
}

// Turns the direction to player 1 by a quarter turn and walks that way, which leads round player 1
// instead of toward it.
void SteerCircle(const TaskData1* p1, const TaskData1* p2) {
    const KZS_VECTOR v = {p1->pos.x - p2->pos.x, 0.0f, p1->pos.z - p2->pos.z};
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, 0x4000);
    KZS_VECTOR side;
    kzCalcVector(&v, &side, &m);
    // The turned vector is a direction and not a place, so its heading is taken from the origin.
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    Stick(WalkerBattleAngleToward(origin, side), 1.0f);
}

// Chases a point 70 away from player 1 that moves 256 units a frame, once round in 256 frames.
void SteerOrbit(const TaskData1* p1, const TaskData1* p2) {
    const KZS_ANGLE a = (KZS_ANGLE)(u16)(GameFrameCount * 256);
    const KZS_VECTOR at = {p1->pos.x + 70.0f * kzSin(a), p1->pos.y, p1->pos.z + 70.0f * kzCos(a)};
    Stick(WalkerBattleAngleToward(p2->pos, at), 1.0f);
}

// Heads for the point 130 from the arena centre on the side opposite player 1: with player 1 at +x
// of the centre the goal lies at -x. If player 1 stands exactly on the centre, the length is 0,
// the division is skipped and the goal is the centre itself.
void SteerRetreat(const TaskData1* p1, const TaskData1* p2) {
    f32 dx = kWalkerArenaCentre.x - p1->pos.x, dz = kWalkerArenaCentre.z - p1->pos.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.0f) {
        dx /= len;
        dz /= len;
    }
    const KZS_VECTOR rim = {kWalkerArenaCentre.x + 130.0f * dx, p2->pos.y, kWalkerArenaCentre.z + 130.0f * dz};
    Stick(WalkerBattleAngleToward(p2->pos, rim), 1.0f);
}

// Steering of the fight states: straight at player 1 when facing it widely, else a slow turn.
void SteerFight(const TaskData1* p1, const TaskData1* p2) {
    if (WalkerBattleFacingWide(p1, p2))
        SteerAim(p1, p2);
    else
        SteerTurn(p1, p2);
}

// The battle voice: a channel still playing a line of class 0-2 keeps it, the others give way.
void BattleVoice() {
    VoicePlayOver(Base(1) == PLBASE_FOX_WALKER ? 2274 : 2083);
}

// The limit is cut to whole frames. ControlTWalkerExec adds 1 to the count at the end of the same
// frame, so the new state first runs with a count of 1 and a test such as (count & 31) == 0 first
// holds at 32.
void To(TWalker2Work* w, u8 state, f32 limit) {
    w->count = 0;
    w->state = state;
    w->limit = (s16)limit;
}

void SpecialA(TWalker2Work* w) {
    WalkerBattleSpecialA(w);
    SpecialAttackTimer[1] = 60;
}

void SpecialB(TWalker2Work* w) {
    WalkerBattleSpecialB(w);
    SpecialAttackTimer[1] = 60;
}

// A ladder of choices in falling priority; a step that returns leaves the later ones for another
// frame. Steering is done before them and so holds whichever is taken.
void Fight(TWalker2Work* w, const TaskData1* p1, const TaskData1* p2, f32 life, bool hurt) {
    // There is no return here: the rest still runs this frame, and a later To can replace the
    // low-life state.
    if (life < 6.0f) {
        w->count = 0;
        w->state = TW2_FIGHT_LOW;
    }
    SteerFight(p1, p2);
    if (WalkerBattleClose(p1, p2)) {
        To(w, TW2_SHOOT, 60.0f + Random01() * 180.0f);
        return;
    }
    // Once every 32 frames, with a chance of 80 percent; a failed draw goes on to the choices
    // below.
    if ((w->count & 31) == 0 && Random01() < 0.8f) {
        Fire();
        return;
    }
    // A new plan is made after more than 120 frames, or at once when hurt.
    if (w->count <= 120 && !hurt) return;
    if (WalkerBattlePlayerAiming() && !hurt) {
        To(w, TW2_CIRCLE, 120.0f + Random01() * 360.0f);
        return;
    }
    // 0 orbits, 1 shoots and 2 or 3 starts a special. From life 9 up only 0 and 1 can be drawn;
    // between 8 and 9 all four can, so a draw of 0.6 gives 2.4, cut to 2, and half the draws are
    // specials. A running special timer or action 65 rules the special out.
    s32 o;
    if (p2->action == 64)
        o = 0;
    else if (SpecialAttackTimer[1] > 0 || p2->action == 65)
        o = 1;
    else if (life <= 8.0f)
        o = 2;
    else
        o = (s32)(Random01() * (life >= 9.0f ? 2.0f : 4.0f));
    if (o == 0) {
        To(w, TW2_ORBIT, 120.0f + Random01() * 300.0f);
    } else if (o == 1) {
        if (Base(1) == PLBASE_FOX_WALKER && hurt)
            To(w, TW2_HURT_FOX, 120.0f);
        else
            To(w, TW2_SHOOT, 120.0f + Random01() * 120.0f);
    } else {
        SpecialA(w);
    }
}

// The counterpart of Fight for life below 6. It has no test for closeness, fires every 32 frames
// without a draw and plans again after 60 frames instead of 120.
void FightLow(TWalker2Work* w, const TaskData1* p1, const TaskData1* p2, f32 life, bool hurt) {
    if (life >= 6.0f) {
        w->count = 0;
        w->state = TW2_FIGHT;
    }
    SteerFight(p1, p2);
    if ((w->count & 31) == 0) {
        Fire();
        return;
    }
    if (w->count <= 60 && !hurt) return;
    const bool aiming = WalkerBattlePlayerAiming() != 0;
    if (aiming && !hurt) {
        To(w, TW2_CIRCLE, 60.0f + Random01() * 180.0f);
        return;
    }
    const PlayerWork* pw1 = PlayerWorkTbl[0];
    // 0 means no special now, 1 special A, and 2 special B or the retreat that leads to it. 2 is
    // chosen when player 1 is below 5 while the walker has more than 3, or when the walker's hurt
    // timer is above 65.
    s32 m;
    if (SpecialAttackTimer[1] > 0 || p2->action == 64 || p2->action == 65)
        m = 0;
    else if (life > 3.0f && pw1 && pw1->life < 5.0f)
        m = 2;
    else
        m = p2->timer > 65 ? 2 : 1;
    if (m == 0) {
        if (aiming && !hurt)
            To(w, TW2_CIRCLE, 180.0f + Random01() * 60.0f);
        else
            To(w, TW2_SHOOT, 60.0f + Random01() * 60.0f);
    } else if (m == 1) {
        SpecialA(w);
    } else if (WalkerBattleNearCentre(p2)) {
        // Starts special A for its levels, voice and timer, then replaces its state. The order
        // matters, since SpecialA sets the state itself and would undo the retreat.
        SpecialA(w);
        w->limit = 240;
        w->state = TW2_RETREAT;
    } else {
        SpecialB(w);
    }
}

void Shoot(TWalker2Work* w, const TaskData1* p1, const TaskData1* p2, bool hurt) {
    const KZS_ANGLE to = WalkerBattleAngleToward(p2->pos, p1->pos);
    // During action 65 the heading may move by at most 2048 units a frame under a full push;
    // otherwise the stick points straight at player 1 with a light one.
    if (p2->action == 65)
        Stick(AngleApproach(p2->ang[1], to, 2048), 1.0f);
    else
        Stick(to, 0.2f);
    // Breaks off to circle when player 1 aims or stands almost straight ahead, but not while hurt,
    // with status bit 0x200 set or in action 65.
    if (!hurt && !(p2->status & 0x200) && p2->action != 65 &&
        (WalkerBattlePlayerAiming() || WalkerBattleFacingNarrow(p1, p2))) {
        To(w, TW2_CIRCLE, 60.0f + Random01() * 180.0f);
    } else if ((w->count & 15) == 0) {
        // A shot every 16 frames. The limit is tested only on the other frames, so a limit of 63
        // ends the state at 65, because 64 fires.
        Fire();
    } else if (w->count > w->limit) {
        w->count = 0;
        w->state = TW2_FIGHT;
    }
}

void Intro(TWalker2Work* w, const PlayerWork* pw1) {
    // The count rises by one a frame, so the equality starts the line once.
    if (w->count == 120) VoiceStart(2, Base(1) == PLBASE_FOX_WALKER ? 2270 : 2079);
    if (w->count <= w->limit) return;
    const f32 at[3] = {15.0f, 250.0f, -20.0f};
    RivalIntroEnd(&w->started, pw1->baseChar == PLBASE_VILLAIN_WALKER, at);
    To(w, TW2_IDLE, 240.0f + Random01() * 120.0f);
    // Takes off the camera that Wait pushed before the battle point is handed over.
    CameraPopTop(0);
    RivalBattlePointPush(&w->point);
}

void Wait(TWalker2Work* w, const TaskData1* p2) {
    if (StageLoopState != 16) return;
    // Both pads stay off and play is marked as ended while the intro runs.
    PlayerPadOn[0] = PlayerPadOn[1] = 0;
    PlayEnded = 1;
    w->state = TW2_INTRO;
    w->limit = 480;
    const s32 base = Base(1);
    if (base == PLBASE_FOX_WALKER || base == PLBASE_VILLAIN_WALKER) {
        const BossTitleDesc title = TWalkerTitleDesc(base);
        if (title.texList && title.texList->count > 0)
            BossTitleCreate(nullptr, &title);
        else
            GameLogWarn("ControlTWalker: the title list of walker %d is not loaded; no title card", base);
    }
    // The camera request gets the address of this point, so it has to live in the task's work and
    // not on the stack. Its height comes from the arena floor, not from player 2's position.
    w->point = p2->pos;
    w->point.y = kWalkerArenaFloor + 14.0f;
    // Half a turn from player 2's heading, wrapped to 16 bits: 0x4000 gives 0xC000.
    const CameraBossInitRequest r = {1.0f, (s32)(u16)(p2->ang[1] - 0x8000), &w->point, 160.0f, 13.0f, 0x6000};
    CameraPushBossInit(0, &r);
}
} // namespace

// Player 2's own marks (its lock count) say nothing of player 1's aim.
s32 WalkerBattlePlayerAiming() {
    const PlayerWork* pw = PlayerWorkTbl[1];
    const bool walker = pw && (pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER);
    // The cast holds only for a walker's work, so the character is checked first. Without a lock,
    // player 1 holding the action button counts as aiming.
    if (walker && reinterpret_cast<const WalkerWork*>(pw)->lockedBy) return 1;
    return PadActionHeld[0] ? 1 : 0;
}

TWalker2Work* TWalker2WorkOf(const Task* task) {
    return task ? reinterpret_cast<TWalker2Work*>(task->work16) : nullptr;
}

// Against a villain walker anything nearer than 110 counts as faced, whatever the heading;
// otherwise player 1 must be less than a quarter turn to either side.
s32 WalkerBattleFacingWide(const TaskData1* p1, const TaskData1* p2) {
    if (!p1 || !p2) return 0;
    if (Base(0) == PLBASE_VILLAIN_WALKER && Distance(p1->pos, p2->pos) < 110.0f) return 1;
    return Faces(p2, p1, 0x4000) ? 1 : 0;
}

// 3072 units are about 17 degrees to either side.
s32 WalkerBattleFacingNarrow(const TaskData1* p1, const TaskData1* p2) {
    return p1 && p2 && Faces(p2, p1, 3072) ? 1 : 0;
}

// The limit is below 110 against a villain walker and up to and including 60 against others.
s32 WalkerBattleClose(const TaskData1* p1, const TaskData1* p2) {
    if (!p1 || !p2) return 0;
    const f32 d = Distance(p1->pos, p2->pos);
    return (Base(0) == PLBASE_VILLAIN_WALKER ? d < 110.0f : d <= 60.0f) ? 1 : 0;
}

s32 WalkerBattleNearCentre(const TaskData1* p2) {
    return p2 && Distance(p2->pos, kWalkerArenaCentre) < 120.0f ? 1 : 0;
}

void WalkerBattleFloorClamp() {
    const TaskData1* p1 = PlayerData1Tbl[0];
    if (p1 && p1->pos.y < kWalkerArenaFloor) PlayerSetPosition(0, p1->pos.x, kWalkerArenaFloor, p1->pos.z);
}

// Puts player 2 back on the rim along its own direction from the centre: at twice the rim's
// distance both offsets are halved.
void WalkerBattleArenaClamp() {
    const TaskData1* p2 = PlayerData1Tbl[1];
    if (!p2) return;
    const f32 y = p2->pos.y < kWalkerArenaFloor ? kWalkerArenaFloor : p2->pos.y;
    const KZS_VECTOR at = {p2->pos.x, y, p2->pos.z};
    if (Distance(at, kWalkerArenaCentre) < kWalkerArenaRim) return;
    const f32 dx = p2->pos.x - kWalkerArenaCentre.x, dz = p2->pos.z - kWalkerArenaCentre.z;
    const f32 d = std::sqrt(dx * dx + dz * dz);
    //! Straight above or below the centre there is no direction to the rim: the position stays.
    if (d == 0.0f) return;
    PlayerSetPosition(1, kWalkerArenaCentre.x + dx * kWalkerArenaRim / d, y,
                      kWalkerArenaCentre.z + dz * kWalkerArenaRim / d);
    // Turns the stick a quarter turn, so the walker goes along the rim instead of pushing against
    // it. This works only after the state's step, which would otherwise overwrite the angle.
    PlayerStick[1].angle = (PlayerStick[1].angle + 0x4000) & 0xFFFF;
}

// Sets only the middle level, the one that state TW2_SPECIAL_A watches: if it is 0 while the
// walker is hurt, the attack is given up. The timer must not start at 0, since that state takes 0
// as the moment to fire.
void WalkerBattleSpecialA(TWalker2Work* w) {
    w->state = TW2_SPECIAL_A;
    w->count = 0;
    SpecialAttackLevel[1][0] = 0;
    SpecialAttackLevel[1][1] = 1;
    SpecialAttackLevel[1][2] = 0;
    BattleVoice();
    SpecialAttackTimer[1] = 60;
}

// As special A, but with the last level, which TW2_SPECIAL_B watches.
void WalkerBattleSpecialB(TWalker2Work* w) {
    w->state = TW2_SPECIAL_B;
    w->count = 0;
    SpecialAttackLevel[1][0] = 0;
    SpecialAttackLevel[1][1] = 0;
    SpecialAttackLevel[1][2] = 1;
    BattleVoice();
    SpecialAttackTimer[1] = 60;
}

namespace stg29 {

void ControlTWalkerEnd(Task*) {
    kzReleaseTextureList(&TitleListDrumlow);
}

Task* ControlTWalkerCreate() {
    // The creating code is shared with other rivals, so it is told the work size and where in the
    // work the gauge value lies.
    static const RivalControlRules kRules = {
        .name = "ControlTWalker",
        .exec = ControlTWalkerExec,
        .disp = NullRoutine,
        .workSize = sizeof(TWalker2Work),
        .file = kFile,
        .line = 1168,
        .gaugeAt = offsetof(TWalker2Work, gauge),
        .titles = {{PLBASE_FOX_WALKER, "TITLETEX_PIBBO", &TitleListPibbo, TitleListPibboRelease},
                   {PLBASE_VILLAIN_WALKER, "TITLETEX_DRUMLOW", &TitleListDrumlow, ControlTWalkerEnd}}};
    return RivalControlCreate(kRules);
}

void ControlTWalkerExec(Task* task) {
    TWalker2Work* w = TWalker2WorkOf(task);
    if (!w) return;
    RivalPlayers r;
    // On a frame the gate refuses nothing below happens, and the count stands still too.
    if (!RivalFrameGate(&r)) return;
    TaskData1 *p1 = r.p1, *p2 = r.p2;
    PlayerWork *pw1 = r.pw1, *pw2 = r.pw2;
    const f32 life = pw2->life;
    const bool hurt = p2->timer > 0;
    // Zero life overrides any state. TW2_DOWN has no case in the switch, so the walker gets no new
    // input, and it goes to idle once life is back.
    if (life <= 0.0f)
        w->state = TW2_DOWN;
    else if (w->state == TW2_DOWN)
        w->state = TW2_IDLE;

    switch (w->state) {
    case TW2_WAIT:
        Wait(w, p2);
        break;
    case TW2_INTRO:
        Intro(w, pw1);
        break;
    case TW2_FIGHT:
    case TW2_FIGHT2:
        Fight(w, p1, p2, life, hurt);
        break;
    case TW2_FIGHT_LOW:
        FightLow(w, p1, p2, life, hurt);
        break;
    // Reaching player 1 ends the orbit early in a shooting spell; running out of time returns to
    // the fight with the limit unchanged.
    case TW2_ORBIT:
        if (WalkerBattleClose(p1, p2))
            To(w, TW2_SHOOT, 120.0f + Random01() * 240.0f);
        else if (w->count > w->limit)
            To(w, TW2_FIGHT, w->limit);
        else
            SteerOrbit(p1, p2);
        break;
    case TW2_SHOOT:
        Shoot(w, p1, p2, hurt);
        break;
    case TW2_CIRCLE:
        if (w->count > w->limit || hurt) {
            // A hit or the end of the time normally leads back to the fight. Only with life at 6
            // or less and a hurt timer of 60 or more does special B answer.
            if (life > 6.0f || p2->timer < 60)
                To(w, TW2_FIGHT, w->limit);
            else
                SpecialB(w);
        } else {
            SteerCircle(p1, p2);
        }
        break;
    case TW2_IDLE:
        if (WalkerBattlePlayerAiming())
            To(w, TW2_CIRCLE, 120.0f + Random01() * 360.0f);
        else if (w->count > 120)
            To(w, TW2_FIGHT, w->limit);
        break;
    // Walks at player 1 and fires every 8 frames until the hurt timer has run out.
    case TW2_HURT_FOX:
        Stick(WalkerBattleAngleToward(p2->pos, p1->pos), 0.4f);
        if (!hurt)
            To(w, TW2_FIGHT_LOW, w->limit);
        else if ((w->count & 7) == 0)
            Fire();
        break;
    case TW2_SPECIAL_A:
        SteerCircle(p1, p2);
        // Tested before the timer, so an attack broken by a hit does not fire.
        if (hurt && SpecialAttackLevel[1][1] == 0) {
            To(w, TW2_FIGHT, w->limit);
        } else if (SpecialAttackTimer[1] == 0) {
            To(w, TW2_CIRCLE, 180.0f + Random01() * 180.0f);
            Fire();
        }
        break;
    case TW2_SPECIAL_B:
        // A full push on one frame in four and a light one on the others, 0.4 on average.
        Stick(WalkerBattleAngleToward(p2->pos, p1->pos), (GameFrameCount & 3) == 0 ? 1.0f : 0.2f);
        if (hurt && SpecialAttackLevel[1][2] == 0) {
            To(w, TW2_FIGHT, w->limit);
        } else if (SpecialAttackTimer[1] == 0) {
            To(w, TW2_SHOOT, 240.0f);
            Fire();
        }
        break;
    case TW2_RETREAT:
        if (w->count > w->limit) {
            // Still near the centre when time runs out, the walker goes back to the low-life
            // fight; further out it starts special B.
            if (WalkerBattleNearCentre(p2))
                To(w, TW2_FIGHT_LOW, w->limit);
            else
                SpecialB(w);
        } else {
            SteerRetreat(p1, p2);
        }
        break;
    default:
        break;
    }

    // The clamps follow the state's step because the second one may turn the stick that step has
    // set.
    WalkerBattleFloorClamp();
    WalkerBattleArenaClamp();

    // Restarts the battle. The test against TW2_WAIT keeps loop state 7 from doing so again on
    // each frame it lasts. The count stays 0 on this frame, as the increment is in the other
    // branch.
    if (GameFrameCount == 0 || (StageLoopState == 7 && w->state != TW2_WAIT)) {
        WalkerSetParam(pw2);
        if (task->child) TaskRelease(task->child);
        w->state = TW2_WAIT;
        w->started = 0;
        w->count = 0;
    } else {
        w->count++;
    }
    w->gauge = pw2->life * 0.5f;
    // The gauge is given the address of w->gauge and not a copy, so the value is refreshed just
    // before.
    if (pw2->life > 0.0f && !task->child) BossGaugeCreate(task, &w->gauge);
    // In the wait and the intro the point must stay where Wait put it for the intro camera;
    // afterwards it follows player 2, 18 above its position.
    if (w->state != TW2_WAIT && w->state != TW2_INTRO) {
        w->point = p2->pos;
        w->point.y += 18.0f;
    }
}

} // namespace stg29
