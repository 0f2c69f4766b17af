// The stage-20 CPU walker (see control_twalker.h).
#include "src/stg20_ewvstw/control_twalker.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_messenger.h"
#include "src/adx.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/stg29_ewvstw2/control_twalker2.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Plays player 2 as a walker in a two-walker battle by writing its stick and fire input.
// BattleCpuControl20 passes a frame gate, runs one state of the machine in the task's work record,
// holds player 2 inside a box, then resets or advances the counters and refreshes the gauge value.
// The To... helpers enter a state, clear its counter and, where the state is timed, draw its
// length. Player 2's base character selects speeds, odds and durations, and directions come from
// the stage-19 helper DirectionTo.
KZS_TEXTURE_LIST TitleListPibbo = {nullptr, 0};
KZS_TEXTURE_LIST TitleListDrumlow = {nullptr, 0};

namespace {
constexpr const char* kFile = "stg20_ewvstw/control_twalker";
// Centre of the box in ArenaClamp20; its height also sets the introduction camera's point, at
// -156.
constexpr KZS_VECTOR kCentre = {15.0f, -170.0f, -20.0f};

BossTitleLetter kPibboLetters[5] = {
    {3, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0},
    {1, 32, 32, 6, 32, 32, 0}};
BossTitleLetter kDrumlowLetters[7] = {
    {3, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0},
    {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}};

void ReleaseDrumlow(Task*) {
    kzReleaseTextureList(&TitleListDrumlow);
}

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Without a player 2 the result is -1, which matches no walker: FullSpeed then gives 0.7 and
// FireRoll false.
s32 Base() {
    return PlayerWorkTbl[1] ? PlayerWorkTbl[1]->baseChar : -1;
}

f32 FullSpeed() {
    return Base() == PLBASE_FOX_WALKER ? 1.0f : 0.7f;
}

void Stick(KZS_ANGLE angle, f32 magnitude) {
    PlayerStick[1].angle = (u32)(angle & 0xFFFF);
    PlayerStick[1].magnitude = magnitude;
}

void SteerAt(const TaskData1* p2, const KZS_VECTOR& at, f32 magnitude) {
    Stick(DirectionTo(p2->pos, at), magnitude);
}

void Fire() {
    PadActionPressed[1] = 1;
    PadActionHeld[1] = 1;
}

// The firing chance of the approach (close: the close-combat odds of the villain's walker).
bool FireRoll(const TWalkerWork* w, bool close) {
    const s32 base = Base();
    // Rolls once every 32 counts at 0.8 for this walker, every 64 at 0.5 or 0.4 for the villain's.
    // The counter test comes first, so no random number is drawn on other frames. A state entered
    // with counter 0 reaches its first roll at 32 or 64, since the counter is raised before the
    // next frame.
    if (base == PLBASE_FOX_WALKER) return (w->counter & 31) == 0 && Random01() < 0.8f;
    if (base == PLBASE_VILLAIN_WALKER) return (w->counter & 63) == 0 && Random01() < (close ? 0.4f : 0.5f);
    return false;
}

bool Hurt(const TaskData1* p2) {
    // The timer test matters because TW_HURT ends as soon as the timer is 0; without it the
    // approach could enter that state just to leave it.
    return Base() == PLBASE_FOX_WALKER && PlayerWorkTbl[1] && PlayerWorkTbl[1]->life < 5.0f && p2->timer > 0;
}

void ToApproach(TWalkerWork* w) {
    w->state = TW_APPROACH;
    w->counter = 0;
    // 180 to 300 frames for the villain's walker, 300 to 720 otherwise.
    w->limit = (s16)(Base() == PLBASE_VILLAIN_WALKER ? Random01() * 120.0f + 180.0f : Random01() * 420.0f + 300.0f);
}

void ToCircle(TWalkerWork* w) {
    w->state = TW_CIRCLE;
    w->counter = 0;
    // 240 to 480 frames for the villain's walker, 60 to 240 otherwise.
    w->limit = (s16)(Base() == PLBASE_VILLAIN_WALKER ? Random01() * 240.0f + 240.0f : Random01() * 180.0f + 60.0f);
}

void ToClose(TWalkerWork* w) {
    w->state = TW_CLOSE;
    w->counter = 0;
    // The state has already changed at this point; a running cooldown skips only the voice line,
    // which can then start at most once in 480 counted frames.
    if (w->voiceCooldown != 0) return;
    VoiceStop(0);
    VoiceStop(1);
    // The line follows the walker's current action (its punches are 61 and 62).
    const TaskData1* p2 = PlayerData1Tbl[1];
    const s32 action = p2 ? p2->action : 0;
    if (Base() == PLBASE_FOX_WALKER)
        VoiceStart(3, action == 62 ? 2262 : 2263);
    else
        VoiceStart(3, action == 61 ? 2070 : 2071);
    w->voiceCooldown = 480;
}

void ToStrafe(TWalkerWork* w) {
    w->state = TW_STRAFE;
    w->counter = 0;
    // 180 to 360 frames for the villain's walker, 60 to 180 otherwise.
    w->limit = (s16)(Base() == PLBASE_VILLAIN_WALKER ? Random01() * 180.0f + 180.0f : Random01() * 120.0f + 60.0f);
}

} // namespace

BossTitleDesc TWalkerTitleDesc(s32 opponent) {
    return opponent == PLBASE_FOX_WALKER ? RivalTitleCard(kPibboLetters, 5, &TitleListPibbo)
                                         : RivalTitleCard(kDrumlowLetters, 7, &TitleListDrumlow);
}

void TitleListPibboRelease(Task*) {
    kzReleaseTextureList(&TitleListPibbo);
}

namespace {

void Approach(TWalkerWork* w, const TaskData1* p1, const TaskData1* p2) {
    // Walks at full speed only when roughly facing player 1; otherwise it turns from its present
    // heading with a light stick of 0.2.
    if (WalkerFacingCheck20(p2, p1))
        SteerAt(p2, p1->pos, FullSpeed());
    else
        Stick(AngleApproach(p2->ang[1], DirectionTo(p2->pos, p1->pos), 0x180), 0.2f);
    const s32 base = Base();
    // The order sets the priority: low life first, then closeness, then a shot, and the time limit
    // last. A successful roll on a frame past the limit therefore delays the change of state by a
    // frame.
    if (Hurt(p2)) {
        w->counter = 0;
        w->state = TW_HURT;
    } else if (WalkerNearCheck20(p2, p1)) {
        ToClose(w);
    } else if (FireRoll(w, false)) {
        Fire();
    } else if (w->counter > w->limit) {
        if (WalkerBattlePlayerAiming()) {
            ToStrafe(w);
        } else if (Random01() < 0.2f) {
            ToCircle(w);
        } else if (base == PLBASE_FOX_WALKER) {
            if (Random01() > 0.9f) {
                w->state = TW_STILL;
                w->counter = 0;
            } else {
                ToClose(w);
            }
        } else if (base == PLBASE_VILLAIN_WALKER) {
            if (Random01() < 0.5f) {
                w->state = TW_STILL;
                w->counter = 0;
            } else {
                ToClose(w);
            }
        } else {
            ToClose(w);
        }
    }
}

void Strafe(TWalkerWork* w, const TaskData1* p1, const TaskData1* p2) {
    if (w->counter > w->limit) {
        ToApproach(w);
        return;
    }
    if (Base() == PLBASE_FOX_WALKER) {
        if (PlayerWorkTbl[1] && PlayerWorkTbl[1]->life < 5.0f) {
            w->counter = 0;
            w->state = TW_HURT;
            return;
        }
        if (WalkerNearCheck20(p2, p1)) {
            // Goes by way of the approach, which makes the same closeness test on the next frame
            // and enters TW_CLOSE from there.
            ToApproach(w);
            return;
        }
    }
    KZS_VECTOR v = {p1->pos.x - p2->pos.x, p1->pos.y - p2->pos.y, p1->pos.z - p2->pos.z};
    KZS_MATRIX m = kzUnitMatrix;
    // A quarter turn of the line to player 1 gives a sideways course. The unit matrix is copied
    // first, so the shared one stays unchanged, and DirectionTo ignores the height left in the
    // vector.
    kzRotateY(&m, 0x4000);
    KZS_VECTOR side;
    kzCalcVector(&v, &side, &m);
    kzUnitVector(&side);
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    const f32 magnitude =
        Base() == PLBASE_FOX_WALKER ? 1.0f : 0.6f + 0.3f * kzSin((KZS_ANGLE)(GameFrameCount * 1024));
    Stick(DirectionTo(origin, side), magnitude);
}
} // namespace

TWalkerWork* TWalkerWorkOf(const Task* task) {
    return task ? reinterpret_cast<TWalkerWork*>(task->work16) : nullptr;
}

// Clamps each axis by itself to x -175..205, y -340..-70 and z -320..280, so x = 250 becomes 205
// while y and z stay. The position is set only when an axis changed, and on player index 1, so d
// must be player 2's record.
s32 ArenaClamp20(TaskData1* d) {
    if (!d) return 0;
    const f32 x = d->pos.x < kCentre.x - 190.0f ? kCentre.x - 190.0f : d->pos.x > kCentre.x + 190.0f ? kCentre.x + 190.0f : d->pos.x;
    const f32 y = d->pos.y < kCentre.y - 170.0f ? kCentre.y - 170.0f : d->pos.y > kCentre.y + 100.0f ? kCentre.y + 100.0f : d->pos.y;
    const f32 z = d->pos.z < kCentre.z - 300.0f ? kCentre.z - 300.0f : d->pos.z > kCentre.z + 300.0f ? kCentre.z + 300.0f : d->pos.z;
    if (x == d->pos.x && y == d->pos.y && z == d->pos.z) return 0;
    PlayerSetPosition(1, x, y, z);
    return 1;
}

// Takes player 2 first, the reverse of RivalDodgeCheck19. Against the villain's walker any heading
// passes within 100; otherwise player 1 must lie less than 0x3000, or 67.5 degrees, to either
// side.
s32 WalkerFacingCheck20(const TaskData1* p2, const TaskData1* p1) {
    if (!p1 || !p2) return 0;
    const PlayerWork* pw1 = PlayerWorkTbl[0];
    if (pw1 && pw1->baseChar == PLBASE_VILLAIN_WALKER && Distance(p1->pos, p2->pos) < 100.0f) return 1;
    const s16 diff = (s16)(u16)((p2->ang[1] - DirectionTo(p2->pos, p1->pos)) & 0xFFFF);
    return (diff < 0 ? -diff : diff) < 0x3000 ? 1 : 0;
}

s32 WalkerNearCheck20(const TaskData1* p2, const TaskData1* p1) {
    if (!p1 || !p2) return 0;
    const PlayerWork* pw1 = PlayerWorkTbl[0];
    const f32 d = Distance(p1->pos, p2->pos);
    // The larger reach against the villain's walker matches the 100 in WalkerFacingCheck20. Here
    // 100 itself is excluded, while the ordinary limit of 70 is included.
    if (pw1 && pw1->baseChar == PLBASE_VILLAIN_WALKER) return d < 100.0f ? 1 : 0;
    return d <= 70.0f ? 1 : 0;
}

Task* ControlTWalkerCreate() {
    static const RivalControlRules kRules = {
        .name = "ControlTWalker",
        .exec = BattleCpuControl20,
        .workSize = sizeof(TWalkerWork),
        .file = kFile,
        .line = 827,
        .gaugeAt = offsetof(TWalkerWork, gauge),
        .titles = {{PLBASE_FOX_WALKER, "TITLETEX_PIBBO", &TitleListPibbo, TitleListPibboRelease},
                   {PLBASE_VILLAIN_WALKER, "TITLETEX_DRUMLOW", &TitleListDrumlow, ReleaseDrumlow}}};
    return RivalControlCreate(kRules);
}

void BattleCpuControl20(Task* task) {
    TWalkerWork* w = TWalkerWorkOf(task);
    if (!w) return;
    RivalPlayers r;
    if (!RivalFrameGate(&r)) return;
    TaskData1 *p1 = r.p1, *p2 = r.p2;
    PlayerWork *pw1 = r.pw1, *pw2 = r.pw2;
    // TW_IDLE falls to the default case and writes no input; the reset further down can still
    // replace it in the same frame.
    if ((pw1->status | pw2->status) & PLWS_MISSED) w->state = TW_IDLE;
    const s32 base = Base();

    switch (w->state) {
    case TW_WAIT:
        if (StageLoopState == 16) {
            PlayerPadOn[0] = PlayerPadOn[1] = 0;
            PlayEnded = 1;
            w->state = TW_INTRO;
            w->limit = 360;
            const BossTitleDesc title = TWalkerTitleDesc(base);
            BossTitleCreate(nullptr, &title);
            w->point = p2->pos;
            w->point.y = kCentre.y + 14.0f;
            // Subtracting 0xF000 equals adding 0x1000 in 16 bits, so the camera is turned 22.5
            // degrees to the other side than in stage 19.
            const CameraBossInitRequest r = {1.0f, p2->ang[1] - 0xF000, &w->point, 100.0f, 13.0f, 0x6000};
            CameraPushBossInit(0, &r);
        }
        break;
    case TW_INTRO:
        if (w->counter > w->limit) {
            const f32 at[3] = {15.0f, 130.0f, -20.0f};
            RivalIntroEnd(&w->msgShown, pw1->baseChar == PLBASE_VILLAIN_WALKER, at);
            w->counter = 0;
            w->state = TW_STILL;
            w->limit = (s16)(Random01() * 120.0f + 240.0f);
            CameraPopTop(0);
        } else if (w->counter == 120) {
            VoiceStart(2, base == PLBASE_FOX_WALKER ? 2259 : 2067);
            w->voiceCooldown = 180;
        }
        break;
    case TW_APPROACH:
    case TW_APPROACH2:
        Approach(w, p1, p2);
        break;
    case TW_CIRCLE:
        if (WalkerNearCheck20(p2, p1)) {
            ToClose(w);
        } else if (base == PLBASE_FOX_WALKER && pw2->life < 5.0f) {
            w->counter = 0;
            w->state = TW_HURT;
        } else if (w->counter > w->limit) {
            ToApproach(w);
        } else {
            const KZS_ANGLE a = (KZS_ANGLE)(GameFrameCount * 256);
            // The target circles player 1 once in 256 frames. Its radius of 90 lies outside the
            // near distance of 70, but inside the 100 used against the villain's walker, where the
            // closeness test above can end the circling sooner.
            const KZS_VECTOR at = {p1->pos.x + 90.0f * kzSin(a), p1->pos.y, p1->pos.z + 90.0f * kzCos(a)};
            SteerAt(p2, at, FullSpeed());
        }
        break;
    case TW_CLOSE:
        if (pw1->prevStatus & 3) SteerAt(p2, p1->pos, 0.2f);
        if (!WalkerNearCheck20(p2, p1) && WalkerBattlePlayerAiming()) {
            // Backs off into strafing only when player 1 is both out of reach and aiming.
            ToStrafe(w);
        } else if (FireRoll(w, true)) {
            Fire();
            // A shot restarts the stay. Without one the state ends at count 65, after rolls at 32
            // and 64 for the fox's walker and a single roll at 64 for the villain's.
            w->counter = 0;
        } else if (w->counter > 64) {
            ToCircle(w);
        }
        break;
    case TW_STRAFE:
        Strafe(w, p1, p2);
        break;
    case TW_STILL:
        // Being aimed at cuts the pause short for the fox's walker alone; otherwise the walker
        // stands for 120 counts without stick input.
        if (base == PLBASE_FOX_WALKER && WalkerBattlePlayerAiming())
            ToStrafe(w);
        else if (w->counter > 120)
            ToApproach(w);
        break;
    case TW_HURT:
        SteerAt(p2, p1->pos, 1.0f);
        if (p2->timer == 0) {
            // The charge lasts as long as player 2's timer runs, with a shot each time the counter
            // reaches 8 and starts over.
            ToCircle(w);
        } else if ((w->counter & 7) == 0) {
            Fire();
            w->counter = 0;
        }
        break;
    default:
        break;
    }

    ArenaClamp20(p2);

    // Only player 1's miss is tested here, so after a miss by player 2 the walker stays in TW_IDLE
    // until a loop state or frame 0 resets it.
    if ((pw1->status & PLWS_MISSED) || StageLoopState == 9 || StageLoopState == 12 || StageLoopState == 13 ||
        GameFrameCount == 0) {
        pw2->life = 10.0f;
        if (task->child) TaskRelease(task->child);
        w->state = TW_WAIT;
        w->counter = 0;
        w->msgShown = 0;
    } else {
        w->counter++;
        if (w->voiceCooldown > 0) w->voiceCooldown--;
    }
    // The gauge shows half the life: 10 becomes 5, and the low-life limit of 5 shows as 2.5.
    // Computing it after the reset lets a refilled life show in the same frame.
    w->gauge = pw2->life * 0.5f;
    if (pw2->life > 0.0f && !task->child) BossGaugeCreate(task, &w->gauge);
}
