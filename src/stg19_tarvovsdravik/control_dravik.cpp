// The stage-19 CPU opponent (see control_dravik.h).
#include "src/stg19_tarvovsdravik/control_dravik.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_messenger.h"
#include "src/adx.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player_start.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/task.h"
#include "src/texture.h"

// Plays player 2 in a one-on-one arena battle by writing its stick and jump input, so the ordinary
// player code does the moving. BattleCpuControl19 runs per frame: it passes a gate, runs one state
// of the machine kept in the task's work record, pulls player 2 back into the arena, then resets
// the battle or advances the state counter, and last looks after the gauge. States share counter
// and limit, so a change of state normally clears the counter. The angle, facing and distance
// helpers decide when player 1 counts as a threat.
KZS_TEXTURE_LIST TitleListTarvo = {nullptr, 0};
KZS_TEXTURE_LIST TitleListDravik = {nullptr, 0};

namespace {
constexpr const char* kFile = "stg19_tarvovsdravik/control_dravik";

// The title cards: one letter texture after the other from the card's list.
BossTitleLetter kTarvoLetters[5] = {
    {3, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0},
    {1, 32, 32, 6, 32, 32, 0}};
BossTitleLetter kDravikLetters[6] = {
    {3, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0},
    {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}};

} // namespace

BossTitleDesc RivalTitleDesc(s32 opponent) {
    return opponent == PLBASE_HERO ? RivalTitleCard(kTarvoLetters, 5, &TitleListTarvo)
                                   : RivalTitleCard(kDravikLetters, 6, &TitleListDravik);
}

void RivalTitleReleaseTarvo(Task*) {
    kzReleaseTextureList(&TitleListTarvo);
}
void RivalTitleReleaseDravik(Task*) {
    kzReleaseTextureList(&TitleListDravik);
}

namespace {

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Overwrites player 2's stick with full deflection; the mask brings DirectionTo's result, which
// can be negative, into 0-0xFFFF.
void Steer(const KZS_VECTOR& from, const KZS_VECTOR& at) {
    PlayerStick[1].angle = (u32)(DirectionTo(from, at) & 0xFFFF);
    PlayerStick[1].magnitude = 1.0f;
}

void Jump() {
    PadJumpPressed[1] = 1;
    PadJumpHeld[1] = 1;
}

bool OnGround(const TaskData1* d) {
    return (d->status & 3) != 0;
}

// The attack test of the circling and recovering states.
bool Threatened(const TaskData1* p1, const TaskData1* p2) {
    // OpponentFacesAttack rejects actions above 68, so together with the lower bound here the
    // second test covers actions 61 to 68.
    return RivalDodgeCheck19(p1, p2) || (p1->action >= 61 && OpponentFacesAttack(p1, p2));
}

// The cleared counter matters: CPU_JUMP ignores ground contact until it reads 2, as player 2 may
// still be standing when the button goes down.
void ToJump(CpuControlWork* w) {
    w->counter = 0;
    Jump();
    w->state = CPU_JUMP;
}

void Intro(CpuControlWork* w, const TaskData1* p2) {
    PlayerPadOn[0] = PlayerPadOn[1] = 0;
    PlayEnded = 1;
    w->state = CPU_INTRO;
    w->limit = 360;
    const PlayerWork* pw2 = PlayerWorkTbl[1];
    const BossTitleDesc title = RivalTitleDesc(pw2 ? (s32)pw2->baseChar : (s32)PLBASE_RIVAL);
    BossTitleCreate(nullptr, &title);
    w->point = p2->pos;
    w->point.y = kArena19CentreY + 7.0f;
    // Adding 0xF000 to a 16-bit angle equals subtracting 0x1000, so the camera angle lies 22.5
    // degrees off player 2's heading. The target is the record's own point, not a local.
    const CameraBossInitRequest r = {1.0f, p2->ang[1] + 0xF000, &w->point, 140.0f, 10.0f, 0x4000};
    CameraPushBossInit(0, &r);
}

void IntroRuns(CpuControlWork* w, const PlayerWork* pw1) {
    if (w->counter > w->limit) {
        const f32 at[3] = {0.0f, kArena19CentreY + 300.0f, 0.0f};
        RivalIntroEnd(&w->msgShown, pw1 && pw1->baseChar == PLBASE_RIVAL, at);
        w->counter = 0;
        w->state = CPU_CIRCLE;
        // Gives the first circling 240 to 360 frames; a draw of 0.5 gives 300.
        w->limit = (s16)(Random01() * 120.0f + 240.0f);
        if (CameraGetLevel(0) == 13) CameraPopTop(0);
    } else if (w->counter == 120) {
        const PlayerWork* pw2 = PlayerWorkTbl[1];
        VoiceStart(2, pw2 && pw2->baseChar == PLBASE_HERO ? 2236 : 2212);
    }
}
} // namespace

bool RivalPlayer2Create() {
    if (Player1Char == PLBASE_HERO)
        CreateDravik(1);
    else if (Player1Char == PLBASE_RIVAL)
        CreateTarvo(1);
    // Success is read from the player tables, not from the creators. Both the task and its data
    // must exist before the start position and kind are set.
    if (!PlayerTaskTbl[1] || !PlayerData1Tbl[1]) return false;
    PlayerPutAtStart(1);
    PlayerData1Tbl[1]->kind = 3;
    PlayerPadOn[1] = 0;
    return true;
}

s32 RivalHintIndex(bool extra) {
    if (StageRetryCount == 0) return -1;
    // With five restarts t is 2, so the result is 2, or 5 with extra.
    const s32 t = StageRetryCount == 1 ? 0 : StageRetryCount == 2 ? 1 : 2;
    return extra ? t + 3 : t;
}

CpuControlWork* CpuControlWorkOf(const Task* task) {
    return task ? reinterpret_cast<CpuControlWork*>(task->work16) : nullptr;
}

KZS_ANGLE DirectionTo(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    // 10430.38 is 65536 / (2 * pi). A target along +x gives atan2 = pi/2, or 0x4000 units, hence
    // direction 0; along +z it gives 0x4000 and along -x 0x8000. Points with equal x and z give
    // 0x4000, and so does a non-finite result.
    const f32 r = std::atan2(b.x - a.x, b.z - a.z) * 10430.38f;
    return std::isfinite(r) ? 0x4000 - (KZS_ANGLE)std::lround(r) : 0x4000;
}

s32 HeadingFaces(KZS_ANGLE heading, KZS_ANGLE direction) {
    // The signed 16-bit cast takes the short way round the circle: heading 0x1000 against
    // direction 0xF000 differs by 0x2000, not by 0xE000. The limit 0x5000 is 112.5 degrees to
    // either side, itself excluded.
    const s16 diff = (s16)(u16)((heading - direction) & 0xFFFF);
    return (diff < 0 ? -diff : diff) < 0x5000 ? 1 : 0;
}

s32 OpponentFacesAttack(const TaskData1* attacker, const TaskData1* opponent) {
    if (!attacker || !opponent || attacker->action > 68) return 0;
    return HeadingFaces(opponent->ang[1], DirectionTo(opponent->pos, attacker->pos));
}

s32 RivalDodgeCheck19(const TaskData1* player, const TaskData1* opponent) {
    if (!player || !opponent) return 0;
    const s32 faces = HeadingFaces(opponent->ang[1], DirectionTo(opponent->pos, player->pos));
    if (player->action == 13) return faces;
    if (player->action == 3 || player->action == 4 || player->action == 6)
        return faces && Distance(player->pos, opponent->pos) < 20.0f ? 1 : 0;
    return 0;
}

// Moves player index 1 whatever record is passed, so d must be player 2's. The distance includes
// height, and a distance of exactly 130 counts as outside.
s32 ArenaClamp19(TaskData1* d) {
    if (!d) return 0;
    const KZS_VECTOR centre = {0.0f, kArena19CentreY, 0.0f};
    const f32 dist = Distance(centre, d->pos);
    if (dist < kArena19Radius) {
        if (d->pos.y < kArena19CentreY) {
            PlayerSetPosition(1, d->pos.x, kArena19CentreY, d->pos.z);
            d->pos.y = kArena19CentreY;
        }
        return 0;
    }
    //! The put-back scale is taken from the length of the position vector itself (with the
    //! height raised to the floor), not from the offset to the centre, so an opponent on the
    //! floor lands a little inside the 129 ring.
    const f32 y = d->pos.y > kArena19CentreY ? d->pos.y : kArena19CentreY;
    const f32 len = std::sqrt(d->pos.x * d->pos.x + y * y + d->pos.z * d->pos.z);
    // At (140, -45, 0) the length is about 147.1 and k about 0.877, which puts x at about 122.8.
    // Height is not scaled, only raised to the floor if needed.
    const f32 k = len > 0.0f ? kArena19PutBack / len : 0.0f;
    PlayerSetPosition(1, centre.x + (d->pos.x - centre.x) * k, y, centre.z + (d->pos.z - centre.z) * k);
    return 1;
}

Task* ControlDravik_stg19Create() {
    // The starting life of 3.0 is repeated in the reset of BattleCpuControl19; change both
    // together.
    static const RivalControlRules kRules = {
        .name = "ControlDravik_stg19",
        .exec = BattleCpuControl19,
        .workSize = sizeof(CpuControlWork),
        .file = kFile,
        .line = 606,
        .life = 3.0f,
        .titles = {{PLBASE_HERO, "TITLETEX_TARVO", &TitleListTarvo, RivalTitleReleaseTarvo},
                   {PLBASE_RIVAL, "TITLETEX_DRAVIK", &TitleListDravik, RivalTitleReleaseDravik}}};
    return RivalControlCreate(kRules);
}

void BattleCpuControl19(Task* task) {
    CpuControlWork* w = CpuControlWorkOf(task);
    if (!w) return;
    RivalPlayers r;
    // The gate must leave all four pointers set, because the code below uses them without null
    // tests.
    if (!RivalFrameGate(&r)) return;
    TaskData1 *p1 = r.p1, *p2 = r.p2;
    PlayerWork *pw1 = r.pw1, *pw2 = r.pw2;
    // CPU_IDLE has no case of its own, so no input is written until the reset below returns the
    // machine to CPU_WAIT.
    if ((pw1->status | pw2->status) & PLWS_MISSED) w->state = CPU_IDLE;

    switch (w->state) {
    case CPU_WAIT:
        if (StageLoopState == 16) Intro(w, p2);
        break;
    case CPU_INTRO:
        IntroRuns(w, pw1);
        break;
    case CPU_CHASE:
    case CPU_CHASE2:
        // Steers only while player 1's previous status has neither ground bit set; otherwise the
        // stick is left alone here.
        if ((pw1->prevStatus & 3) == 0) Steer(p2->pos, p1->pos);
        if (Threatened(p1, p2)) {
            ToJump(w);
        } else if (w->counter > 60) {
            const f32 r = Random01();
            w->counter = 0;
            Jump();
            // One time in five the jump is held through CPU_JUMP; otherwise it is a single press
            // followed by 120 to 480 frames of circling.
            if (r < 0.2f) {
                w->state = CPU_JUMP;
            } else {
                w->state = CPU_CIRCLE;
                w->limit = (s16)(Random01() * 360.0f + 120.0f);
            }
        }
        break;
    case CPU_JUMP:
        if (w->counter >= 2 && OnGround(p2)) {
            // The counter runs on from the jump, so time in the air counts towards the 60 frames
            // of the chase.
            w->state = CPU_CHASE2;
        } else {
            PadJumpHeld[1] = 1;
            // Zero vertical speed marks the top of the jump; the height is measured from the floor
            // probed for player 1 and must exceed it by 30.
            if (pw2->spd.y == 0.0f && p2->pos.y > pw1->probe.floorHeight + 30.0f) {
                w->state = CPU_AIR;
                w->counter = 0;
            }
        }
        break;
    case CPU_AIR:
        if (w->counter >= 2 && OnGround(p2)) {
            // The same height and speed test must pass again here, so the second press comes at
            // least one frame after CPU_JUMP stopped holding the button.
            w->state = CPU_CHASE2;
        } else if (pw2->spd.y == 0.0f && p2->pos.y > pw1->probe.floorHeight + 30.0f) {
            w->state = CPU_PRESSED;
            w->counter = 0;
            Jump();
        }
        break;
    case CPU_CIRCLE:
        if (Threatened(p1, p2)) {
            ToJump(w);
        } else if (w->counter > w->limit) {
            w->state = CPU_CHASE;
            w->counter = 0;
        } else {
            // 256 units per frame take the target point once round player 1 in 256 frames, at a
            // radius of 35.
            const KZS_ANGLE a = (KZS_ANGLE)(GameFrameCount * 256);
            const KZS_VECTOR at = {p1->pos.x + 35.0f * kzSin(a), p1->pos.y, p1->pos.z + 35.0f * kzCos(a)};
            Steer(p2->pos, at);
        }
        break;
    case CPU_PRESSED:
        if (w->counter >= 2 && OnGround(p2)) {
            w->state = CPU_RECOVER;
            w->counter = 0;
        }
        break;
    case CPU_RECOVER:
        if (Threatened(p1, p2)) {
            ToJump(w);
        } else if (w->counter > 60) {
            w->state = CPU_CHASE;
            w->counter = 0;
        }
        break;
    default:
        break;
    }

    ArenaClamp19(p2);

    // CPU_WAIT and CPU_INTRO are exempt from the loop-state test, else state 7 would throw a
    // running introduction back to its start. Frame 0 resets in any state.
    if (GameFrameCount == 0 || (StageLoopState == 7 && w->state != CPU_WAIT && w->state != CPU_INTRO)) {
        pw2->life = 3.0f;
        if (task->child) TaskRelease(task->child);
        w->msgShown = 0;
        w->counter = 0;
        w->state = CPU_WAIT;
    } else {
        w->counter++;
    }
    // The gauge gets the address of the life itself, so it needs no copying per frame; the child
    // test prevents a second gauge.
    if (pw2->life > 0.0f && !task->child) BossGaugeCreate(task, &pw2->life);
    if (pw2->life <= 0.0f) PlayerLookAt(pw1, PlayerTaskTbl[1], nullptr, 3);
}
