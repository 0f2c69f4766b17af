// The stage-42 CPU opponent (see control_dravik2.h).
#include "src/stg42_tarvovsdravik2/control_dravik2.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Camera/camera_modes.h"
#include "src/OBJECT/o_messenger.h"
#include "src/adx.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

using namespace stg42;

namespace {
constexpr const char* kFile = "stg42_tarvovsdravik2/control_dravik2";

// Scales a draw by span / 32768 and adds it to base: a draw of 16384 with base 180 and span 120
// gives 180 + 60 = 240.
s16 RandomLimit(s32 base, s32 span) {
    return (s16)(base + GameRandom() * span / 32768);
}

bool OnGround(const TaskData1* d) {
    return (d->status & 3) != 0;
}

bool Fast(const PlayerWork* w) {
    return w->spd.x > w->phys.runSpeed;
}

bool Missed(const PlayerWork* w) {
    return (w->status & PLWS_MISSED) != 0;
}

// The fall-kill task exists and no miss plays under it.
bool NoMissPlaying() {
    // A missing fall-kill task also gives false, so the special attack is held back then too.
    return FallKillTask && !FallKillTask->child;
}

// Keeps the low 16 bits, so a negative angle wraps to the same direction: -0x4000 becomes 0xC000.
void Stick(KZS_ANGLE angle, f32 magnitude) {
    PlayerStick[1].angle = (u32)(angle & 0xFFFF);
    PlayerStick[1].magnitude = magnitude;
}

void PressJump() {
    PadJumpPressed[1] = 1;
    PadJumpHeld[1] = 1;
}

// Works on the current speed, so a factor applied on successive frames compounds; only the x
// component changes.
void ScaleSpeedX(const PlayerWork* w2, f32 k) {
    PlayerSetSpeed(1, w2->spd.x * k, w2->spd.y, w2->spd.z);
}

// The cast to s16 takes the shorter way round, so the result lies in 0 to 0x8000. Facing 0x1000
// with the target at 0xF000 gives 0x2000, not 0xE000.
s32 FacingDiff(const TaskData1* p1, const TaskData1* p2) {
    const s16 diff = (s16)(u16)((p2->ang[1] - RivalAngleTo(p2->pos, p1->pos)) & 0xFFFF);
    return diff < 0 ? -diff : diff;
}

void Voice(const PlayerWork* w2, s32 hero, s32 rival) {
    if (w2->charId == 0)
        VoicePlayOver(hero);
    else if (w2->charId == 1)
        VoicePlayOver(rival);
}

// ControlDravikExec raises count after its state switch, so a state entered during a frame sees
// count 1 on its first run. Code that sets state directly lets the old count run on.
void Enter(RivalWork* w, u8 state) {
    w->state = state;
    w->count = 0;
}

// Attack choice: a dash that player 2 faces (or outruns), or an attack it sees, makes it jump.
bool AttackChoice(RivalWork* w, const TaskData1* p1, const TaskData1* p2, const PlayerWork* w2) {
    if ((p1->action == 13 && RivalFacingOrSlow(p1, p2, w2)) || (p1->action >= 61 && OpponentFacesAttack(p1, p2))) {
        w->count = 0;
        PressJump();
        w->state = RIVAL_JUMP_RISE;
        return true;
    }
    return false;
}

// Shuts both pads off and takes over the camera until Intro finishes. count is not restarted here,
// so Intro's marks are measured from the last reset in ControlDravikExec. The camera request
// carries the address of introPoint, which lives in the task's work and so outlasts this call.
void StartIntro(RivalWork* w, const TaskData1* p2, const PlayerWork* w2) {
    PlayerPadOn[0] = 0;
    PlayerPadOn[1] = 0;
    PlayEnded = 1;
    w->state = RIVAL_INTRO;
    w->limit = 360;
    const BossTitleDesc title = RivalTitleDesc(w2->baseChar == PLBASE_HERO ? PLBASE_HERO : PLBASE_RIVAL);
    BossTitleCreate(nullptr, &title);
    w->introPoint = {p2->pos.x + 12.0f, 7.0f, p2->pos.z};
    const bool hero = w2->baseChar == PLBASE_HERO;
    const CameraBossInitRequest r = {1.0f, hero ? 0xF000 : 0x4000, &w->introPoint, 180.0f, 17.0f, hero ? 0x4000 : 0x8000};
    CameraPushBossInit(0, &r);
}

void Intro(RivalWork* w, const TaskData1* p2, PlayerWork* w1, PlayerWork* w2) {
    w->introPoint = {p2->pos.x + 12.0f, 7.0f, p2->pos.z};
    const KZS_VECTOR head = {0.0f, 8.0f, 0.0f};
    PlayerLookAt(w2, PlayerTaskTbl[0], &head, 3);
    PlayerLookAt(w1, PlayerTaskTbl[1], &head, 3);
    // The later mark must be tested first. With limit 360, counts 341 to 360 fall to the camera
    // branch and 361 ends the intro.
    if (w->count > w->limit) {
        const f32 at[3] = {0.0f, 300.0f, 0.0f};
        RivalIntroEnd(&w->started, w1->baseChar == PLBASE_HERO, at);
        w->count = 0;
        w->state = RIVAL_RACE;
        w->limit = RandomLimit(180, 120);
    } else if (w->count > w->limit - 20) {
        if (CameraGetLevel(0) == 13) {
            CameraPopTop(0);
            // Static storage keeps the request valid after this function returns; it points at
            // player 1's position and at followPoint, which ControlDravikExec updates.
            static CameraSSRequest look;
            look = {0, &PlayerData1Tbl[0]->pos, &w->followPoint, 0.5f};
            CameraPushSS(&look);
        }
    } else if (w->count == 120) {
        Voice(w2, 2247, 2224);
    }
}

// Steers at player 1 when more than 10 behind in x, otherwise runs straight on. The speed changes
// need both players above run speed: a trailing rival gains, one more than 60 ahead is slowed by
// its life, except in action 13, where it still gains.
void Chase(RivalWork* w, const TaskData1* p1, const TaskData1* p2, const PlayerWork* w1, const PlayerWork* w2) {
    const bool bothFast = Fast(w1) && Fast(w2);
    if (p2->pos.x < p1->pos.x - 10.0f) {
        Stick(RivalAngleTo(p2->pos, p1->pos), 1.0f);
        if (bothFast) ScaleSpeedX(w2, 1.005f);
    } else {
        Stick(0, 1.0f);
        if (p2->pos.x > p1->pos.x + 60.0f && bothFast)
            ScaleSpeedX(w2, p2->action == 13 ? 1.006f : RivalSlowFactor(w2->life));
    }
    if (AttackChoice(w, p1, p2, w2)) return;
    if (w2->life <= 3.0f && RivalCanJumpAttack(p1, p2, w2)) {
        PressJump();
        Enter(w, RIVAL_JUMP_ATTACK);
    } else if (w->count > 60) {
        Enter(w, RIVAL_RACE);
        w->limit = RandomLimit(60, 120);
    }
}

void Race(RivalWork* w, const TaskData1* p1, const TaskData1* p2, const PlayerWork* w1, const PlayerWork* w2) {
    if (AttackChoice(w, p1, p2, w2)) return;
    if (w->count > w->limit) {
        Enter(w, RIVAL_CHASE);
        return;
    }
    // Finds the place within a repeating 300-unit stretch that starts at x = 150. At x = 660 this
    // is 1.7, whose fraction 0.7 passes the 0.65 test, so a rival below y = -4 jumps. Using floor
    // keeps the fraction positive for x below 150 as well.
    const f32 along = (p2->pos.x - 150.0f) / 300.0f;
    if (p2->pos.y < -4.0f && along - std::floor(along) >= 0.65f) {
        Stick(0, 1.0f);
        PressJump();
        Enter(w, RIVAL_JUMP_ATTACK);
        return;
    }
    // The lead needed for the special attack shrinks as life grows: 320 at life 1, 260 at life 4.
    if (p2->pos.x > p1->pos.x + 340.0f - 20.0f * w2->life && !Missed(w1) && NoMissPlaying()) {
        Enter(w, RIVAL_SPECIAL_AIM);
        SpecialAttackLevel[1][0] = 0;
        SpecialAttackLevel[1][1] = 1;
        SpecialAttackLevel[1][2] = 0;
        Voice(w2, 2250, 2216);
        // RIVAL_SPECIAL_AIM waits for this timer to fall below 1, with its own count as a
        // fallback.
        SpecialAttackTimer[1] = 60;
        return;
    }
    Stick(0, 1.0f);
    if (w2->life <= 2.0f && RivalCanJumpAttack(p1, p2, w2)) {
        PressJump();
        Enter(w, RIVAL_JUMP_ATTACK);
    } else if (Fast(w1) && Fast(w2)) {
        ScaleSpeedX(w2, p2->pos.x < p1->pos.x + 45.0f ? 1.007f : RivalSlowFactor(w2->life));
    }
}

// Height is measured from the floor under player 1, not the rival's own floor.
bool HighAbove(const TaskData1* p2, const PlayerWork* w1) {
    return p2->pos.y > w1->probe.floorHeight + 30.0f;
}

// Parks the rival far below the course, 450 ahead of player 1, until count 300. The effect then
// plays at its x, and 30 frames later it is put back at y = 20. That move must come with the state
// change, since a rival still below -50 would be sent out again on the next frame.
void Out(Task* task, RivalWork* w, const TaskData1* p1, const TaskData1* p2, const PlayerWork* w2) {
    if (w->count == 60) {
        if (w2->charId == 0) VoicePlayOver(2255);
    } else if (w->count < 300) {
        PlayerSetPosition(1, p1->pos.x + 450.0f, -800.0f, 0.0f);
    }
    if (w->count == 300) {
        const KZS_VECTOR at = {p2->pos.x, 15.0f, 0.0f};
        Player2AppearEffect(&at);
        SeStart(8, task, 0, 0);
    }
    if (w->count == 330) {
        PlayerSetPosition(1, p2->pos.x, 20.0f, 0.0f);
        Enter(w, RIVAL_CHASE);
    }
}
} // namespace

// More life means stronger slowing, so a healthy rival gives up its lead sooner: life 2.5 gives
// 0.985, life 5 gives 0.96.
f32 stg42::RivalSlowFactor(f32 life) {
    if (life < 2.0f) return 0.999f;
    if (life < 3.0f) return 0.985f;
    if (life < 4.0f) return 0.972f;
    return 0.96f;
}

// Turns the atan2 heading so that +x is angle 0, matching the straight-ahead Stick(0, ...), and +z
// is 0x4000. The result can be negative or exceed 0x7FFF, so callers wrap it to 16 bits.
KZS_ANGLE stg42::RivalAngleTo(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return (KZS_ANGLE)(0x4000 - kzAngleFromRadians(std::atan2(b.x - a.x, b.z - a.z)));
}

s32 stg42::RivalFacingOrSlow(const TaskData1* p1, const TaskData1* p2, const PlayerWork* w2) {
    if (!p1 || !p2 || !w2) return 0;
    return FacingDiff(p1, p2) < 0x5000 || w2->spd.x <= w2->phys.runSpeed ? 1 : 0;
}

// Player 1 must be in one of the listed actions, and action 13 counts only once the rival's life
// is 2 or less. After that, either facing within 0x5000 or a distance under 19 is enough.
s32 stg42::RivalCanJumpAttack(const TaskData1* p1, const TaskData1* p2, const PlayerWork* w2) {
    if (!p1 || !p2 || !w2) return 0;
    switch (p1->action) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 66:
    case 67:
        break;
    case 13:
        if (w2->life > 2.0f) return 0;
        break;
    default:
        return 0;
    }
    if (FacingDiff(p1, p2) < 0x5000) return 1;
    const f32 dx = p1->pos.x - p2->pos.x, dy = p1->pos.y - p2->pos.y, dz = p1->pos.z - p2->pos.z;
    return dx * dx + dy * dy + dz * dz < 19.0f * 19.0f ? 1 : 0;
}

RivalWork* stg42::RivalWorkOf(const Task* task) {
    return task ? reinterpret_cast<RivalWork*>(task->work16) : nullptr;
}

Task* stg42::ControlDravikCreate() {
    static const RivalControlRules kRules = {
        .name = "ControlDravik",
        .exec = ControlDravikExec,
        .workSize = sizeof(RivalWork),
        .file = kFile,
        .line = 300,
        .life = kRivalLife,
        .byCharId = true,
        .titles = {{0, "TITLETEX_TARVO", &TitleListTarvo, RivalTitleReleaseTarvo},
                   {1, "TITLETEX_DRAVIK", &TitleListDravik, RivalTitleReleaseDravik}}};
    return RivalControlCreate(kRules);
}

void stg42::ControlDravikExec(Task* task) {
    RivalWork* w = RivalWorkOf(task);
    if (!w) return;
    RivalPlayers r;
    if (!RivalFrameGate(&r)) return;
    TaskData1 *p1 = r.p1, *p2 = r.p2;
    PlayerWork *w1 = r.pw1, *w2 = r.pw2;

    // RIVAL_FINISHED has no case in the switch below, so the rival gets no more steering from here
    // until the reset at the end returns it to RIVAL_WAIT.
    if (Missed(w1) || Missed(w2)) {
        w->state = RIVAL_FINISHED;
        SpecialAttackLevel[1][1] = 0;
        SpecialAttackLevel[1][2] = 0;
    }
    // Falling below -50 or trailing by more than 150 takes the rival out. RIVAL_OUT must be
    // excluded because Out itself holds it at y = -800, which would restart the count every frame.
    if ((p2->pos.y < -50.0f || p2->pos.x < p1->pos.x - 150.0f) && w->state != RIVAL_OUT && w->state != RIVAL_FINISHED) {
        Player2AppearEffect(nullptr);
        Enter(w, RIVAL_OUT);
        w2->spd = {0.0f, 0.0f, 0.0f};
        Voice(w2, 2254, 2230);
    }
    // Both players get the same stick and speed here, so neither gains on the other before the
    // race.
    if (StageLoopState == 7 || w->state == RIVAL_WAIT || w->state == RIVAL_INTRO) {
        PlayerStick[0].angle = 0;
        PlayerStick[0].magnitude = 1.0f;
        Stick(0, 1.0f);
        if (w->state != RIVAL_WAIT && w->state != RIVAL_INTRO) w->state = RIVAL_FORCED_RUN;
        PlayerSetSpeed(0, 6.0f, 0.0f, 0.0f);
        PlayerSetSpeed(1, 6.0f, 0.0f, 0.0f);
    } else if (w->state == RIVAL_FORCED_RUN) {
        w->state = RIVAL_CHASE;
    }

    switch (w->state) {
    case RIVAL_WAIT:
        if (StageLoopState == 16) StartIntro(w, p2, w2);
        break;
    case RIVAL_INTRO:
        Intro(w, p2, w1, w2);
        break;
    case RIVAL_CHASE:
    case RIVAL_CHASE_LANDED:
        Chase(w, p1, p2, w1, w2);
        break;
    case RIVAL_JUMP_RISE:
        // On the first frame after the press count is 1 and the rival may still be on the ground;
        // waiting for 2 keeps that from passing as a landing.
        if (w->count >= 2 && OnGround(p2)) {
            w->state = RIVAL_CHASE_LANDED;
        } else {
            // Held without a new press, so the jump continues and no second one is asked for.
            PadJumpHeld[1] = 1;
            if (w2->spd.y == 0.0f && HighAbove(p2, w1)) Enter(w, RIVAL_JUMP_FALL);
        }
        break;
    case RIVAL_JUMP_FALL:
        if (w->count >= 2 && OnGround(p2)) {
            // count is kept, so the time spent falling uses up part of Chase's 60 frames.
            w->state = RIVAL_CHASE_LANDED;
        } else if (w2->spd.y <= 0.3f && HighAbove(p2, w1)) {
            PressJump();
            Enter(w, RIVAL_SECOND_JUMP);
        }
        break;
    case RIVAL_RACE:
        Race(w, p1, p2, w1, w2);
        break;
    case RIVAL_JUMP_ATTACK:
        Stick(0, 1.0f);
        if (w->count >= 2 && OnGround(p2)) {
            Enter(w, RIVAL_RACE);
            w->limit = RandomLimit(120, 180);
        } else {
            PadJumpHeld[1] = 1;
            if ((w2->spd.y == 0.0f && HighAbove(p2, w1)) || (p2->pos.y > 25.0f && RivalCanJumpAttack(p1, p2, w2)) ||
                w2->spd.y < 0.0f)
                Enter(w, RIVAL_JUMP_FALL);
        }
        break;
    case RIVAL_SECOND_JUMP:
        if (w->count >= 2 && OnGround(p2)) Enter(w, RIVAL_CHASE);
        break;
    case RIVAL_SPECIAL_RUN:
        if (w->count > w->limit || p2->timer != 0) Enter(w, RIVAL_CHASE);
        break;
    case RIVAL_OUT:
        Out(task, w, p1, p2, w2);
        break;
    case RIVAL_SPECIAL_AIM:
        if ((w1->prevStatus & 3) == 0) Stick(RivalAngleTo(p2->pos, p1->pos), 0.2f);
        if (p2->timer != 0) {
            // A nonzero timer on player 2 cancels the attack before the button is pressed.
            // Otherwise it fires once the special timer runs out or count reaches 120, but not
            // while player 1 has missed or a miss is playing.
            Enter(w, RIVAL_CHASE);
        } else if ((SpecialAttackTimer[1] < 1 || w->count > 119) && !Missed(w1) && NoMissPlaying()) {
            Enter(w, RIVAL_SPECIAL_RUN);
            PadActionPressed[1] = 1;
            PadActionHeld[1] = 1;
            w->limit = 180;
        }
        break;
    default:
        break;
    }

    // Runs after the state switch, so it also limits positions set there to 50 either side of the
    // centre line.
    if (std::fabs(p2->pos.z) >= 50.0f) PlayerSetPosition(1, p2->pos.x, p2->pos.y, p2->pos.z < 0.0f ? -50.0f : 50.0f);

    const f32 dx = p2->pos.x - p1->pos.x, dy = p2->pos.y - p1->pos.y, dz = p2->pos.z - p1->pos.z;
    // Within 80 units the point sits on the rival; farther away it moves by steps toward a spot 80
    // ahead of player 1, so the view does not chase a distant or parked rival.
    if (dx * dx + dy * dy + dz * dz < 80.0f * 80.0f) {
        w->followPoint = p2->pos;
    } else {
        w->followPoint.x = FloatApproach(w->followPoint.x, p1->pos.x + 80.0f, 8.0f);
        w->followPoint.y = FloatApproach(w->followPoint.y, 0.0f, 3.0f);
        w->followPoint.z = FloatApproach(w->followPoint.z, 0.0f, 2.0f);
    }

    // Repeats on each frame the condition holds, keeping count at zero; on other frames count
    // rises once, after the states have read it.
    if (StageLoopState == 7 || GameFrameCount == 0) {
        w2->life = kRivalLife;
        if (task->child) TaskRelease(task->child);
        w->started = 0;
        w->count = 0;
        w->state = RIVAL_WAIT;
    } else {
        w->count++;
    }
    // The gauge hangs on this task as its child, so the child test prevents a second one. It is
    // given the address of the life value.
    if (w2->life > 0.0f && !task->child) BossGaugeCreate(task, &w2->life);
    if (w2->life <= 0.0f) PlayerLookAt(w1, PlayerTaskTbl[1], nullptr, 3);
}
