// The players' manager of the space fight (see last2.h): the two super forms fight as a tag team
// on one controller. It hands over from one to the other with a fade to black (after every boss
// hit, with fresh rings, and whenever the active form retreats past the arena's middle), drains
// the shared ring supply by one ring a second, speaks warnings and timed hints, keeps both forms
// inside the arena and lets the active one miss when its rings run out.
#include <cmath>

#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/o_messenger.h"
#include "src/BossCommon/boss_draw.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/random.h"

// A single manager task runs the tag team as a small state machine: play, fade out, fade in, wait,
// and a final state once the rings are gone. Its record, kept in the task's work memory and
// published through this pointer, holds the active player, the ring pool and the counters that
// choose voices and hints. During play the drain step may start a hand-over; the active player
// then changes while the screen is covered, and pads come back after the wait. The forms read the
// active player from here to decide which of them is drawn.
LastBoss2PlayersRec* LastBoss2Players = nullptr;

namespace {
struct Hint {
    s32 frame;
    s16 message[2];
};
// The rows must stay in ascending order of frame, since hintStep walks through them and looks at
// one row at a time. The two messages are for player 0 and player 1.
const Hint kHints[10] = {{1800, {4, 5}},   {3600, {14, 15}},  {5400, {6, 7}},   {7200, {8, 9}},
                         {9000, {10, 11}}, {10800, {12, 13}}, {12600, {16, 17}}, {14400, {18, 19}},
                         {16200, {20, 21}}, {17400, {22, 23}}};

LastBoss2PlayersRec* RecOf(const Task* t) {
    return t && t->work16 ? reinterpret_cast<LastBoss2PlayersRec*>(t->work16) : nullptr;
}

void ManagerFree(Task* t) {
    // A manager whose record isn't the published one must leave the pointer and the HUD alone, as
    // they belong to another.
    if (LastBoss2Players != RecOf(t)) return;
    LastBoss2Players = nullptr;
    HudShowsSecondPlayer = 0; // later plays' HUD shows player 1's rings and icon again
}

void PadsOff() {
    PlayerPadOn[0] = PlayerPadOn[1] = 0;
}

} // namespace

// Both forms stopped and put back at their starts, the rings and the clock kept.
void LastBoss2PlayersToStart() {
    const u8 keep = RestartKeep;
    RestartKeep = 1;
    // The flag is raised just for these calls and then gets its old value back, which may already
    // have been 1.
    for (s32 p = 0; p < 2; p++) {
        PlayerSetVelocity(p, 0.0f, 0.0f, 0.0f);
        PlayerPutAtStart(p);
    }
    RestartKeep = keep;
}

namespace {

void Voice(s32 clip) {
    VoiceStart(3, clip);
}

// The level of the hand-over shot, -1 without one.
s32 g_handOverLevel = -1;

void SwitchCamera(f32 param) {
    g_handOverLevel = LastBoss2CameraHandOver(param);
}

// These numbers repeat the leaveMotion values of the forms' own table and have to change together
// with them.
s32 LeaveMotion(s32 player) {
    const PlayerWork* pw = PlayerWorkTbl[player];
    return pw && pw->charId == SUPER_DRAVIK_ID ? 116 : 109;
}

bool InLeaveMotion(s32 player) {
    const PlayerWork* pw = PlayerWorkTbl[player];
    return pw && pw->motion.cur == LeaveMotion(player);
}

void Pose(s32 player, s32 motion) {
    TaskData1* d = PlayerData1Tbl[player];
    PlayerWork* pw = PlayerWorkTbl[player];
    if (!d || !pw) return;
    // The form's rules know action 66 as a pose that falls back to the hover when it is over.
    d->action = 66;
    pw->motion.request = (s16)motion;
}

void Drain(LastBoss2PlayersRec* r) {
    if (StageCleared || StageLost) return;
    // The count must exceed 60 and then restarts at 0, so a ring goes on every 61st call.
    if (++r->drainFrames > 60) {
        r->drainFrames = 0;
        const s32 a = r->active, o = a ^ 1;
        // From frame 18000 on, both players' rings are wiped at the next drain, so the active form
        // runs out whatever was left.
        if (GameFrameCount >= 18000) {
            RingsAdd(0, -Rings[0]);
            RingsAdd(1, -Rings[1]);
            r->pool = 0;
        } else {
            RingsAdd(a, -1);
            // The other form is topped up so that both counts add up to the pool again: with a
            // pool of 50, counts of 30 and 20 become 29 and 21. That share is what it starts with
            // after a retreat.
            RingsAdd(o, r->pool - Rings[a] - Rings[o]);
        }
        const s32 left = Rings[a];
        if ((left == 15 || left == 4) && LastBoss2VoicesFree() == 0) {
            Voice(left == 15 ? (a == 0 ? 2153 : 2151) : (a == 0 ? 2154 : 2152));
            r->voiceWait = 20;
        }
        if (left == 0) {
            PlayerMiss(a);
            r->state = L2PL_OUT;
            PadsOff();
            CameraPushMode(0, 11);
            CameraSetAdjust(0, CameraGetLevel(0), 0);
            // Leaves at once, or a form out of rings could still start a hand-over below and
            // overwrite the final state.
            return;
        }
    }
    const LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task);
    // A retreat doesn't count while the weak point is hit, a requested switch is waiting or a form
    // is in its leaving pose, so that one hand-over can't be started on top of another.
    const bool weakHit = x && x->weakPoint && x->weakPoint->data1 && (x->weakPoint->data1->status & 0x4);
    if (!weakHit && !r->switchRequest && !InLeaveMotion(0) && !InLeaveMotion(1)) {
        const TaskData1* p = PlayerData1Tbl[r->active];
        if (p && ((r->active == 0 && p->pos.z < -50.0f) || (r->active == 1 && p->pos.z > 50.0f))) {
            LastBoss2PlayersSwitchStart();
            return;
        }
    }
    // The end of a hand-over turns both pads on; the first play frame after it switches the idle
    // form's pad off here.
    if (PlayerPadOn[0] && PlayerPadOn[1]) PlayerPadOn[r->active ^ 1] = 0;
}

void Bounds() {
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* d = PlayerData1Tbl[p];
        if (!d) continue;
        KZS_VECTOR at = d->pos;
        const f32 h = std::sqrt(at.x * at.x + at.z * at.z);
        if (h > 1500.0f) {
            // Scaling to 1499 rather than 1500 puts the form clearly inside, so rounding can't
            // trip the same limit again: x -3000 and z 0 become -1499 and 0.
            at.x *= 1499.0f / h;
            at.z *= 1499.0f / h;
        }
        if (at.x > 250.0f) at.x = 250.0f;
        if (at.y < -500.0f) at.y = -500.0f;
        if (at.y > 300.0f) at.y = 300.0f;
        // Positions are written only when a limit was exceeded, which leaves normal flight
        // untouched.
        if (at.x != d->pos.x || at.y != d->pos.y || at.z != d->pos.z) PlayerSetPosition(p, at.x, at.y, at.z);
    }
}

// 1 when a voice of class 3 had to be stopped.
bool StopBattleVoices() {
    bool stopped = false;
    if (!MusicStatePtr) return false;
    for (s32 k = 0; k < VOICE_CHANNEL_COUNT; k++) {
        const VoiceChannel& c = MusicStatePtr->voice[k];
        if (c.state == 1 && c.cls == 3) {
            VoiceStop(k);
            stopped = true;
        }
    }
    return stopped;
}

void Hints(Task* t, LastBoss2PlayersRec* r) {
    if (StageCleared || StageLost) {
        if (t->child) TaskRetire(t->child);
        return;
    }
    if (r->voiceWait > 0 || GameFrameCount % 4 != 0 || r->hintStep >= 10) return;
    if ((s32)GameFrameCount < kHints[r->hintStep].frame) return;
    // The step is taken first and put back if an old message or voice was in the way. That pass
    // only clears the way, and the hint itself comes on a later one: blocked at frame 1800, it is
    // tried again at 1804.
    const u8 step = r->hintStep++;
    const bool stopped = StopBattleVoices();
    if (t->child) {
        TaskRetire(t->child);
        r->hintStep = step;
    } else if (stopped) {
        r->hintStep = step;
    } else {
        TaskData1* p = PlayerData1Tbl[r->active];
        MessengerShow(1, t, p ? &p->pos.x : nullptr, r->active, kHints[step].message[r->active]);
    }
}

// One controller drives whichever form is active.
void SharePad() {
    if (!PlayerPadOn[1] || !PortPad[0]) return;
    // The copy overwrites player 1's pad before its derived values are worked out, so both forms
    // obey the first port.
    PlayerPad[1] = *PortPad[0];
    PadPlayerDerive(1);
}
} // namespace

s32 LastBoss2Active() {
    // Without a manager, player 0 counts as the active one.
    return LastBoss2Players ? LastBoss2Players->active & 1 : 0;
}

s32 LastBoss2Switching() {
    // The comparison relies on the fade and wait states being neighbours in the enumeration, with
    // play and the final state outside them.
    return LastBoss2Players && LastBoss2Players->state >= L2PL_FADE_OUT && LastBoss2Players->state <= L2PL_WAIT;
}

Task* LastBoss2PlayersCreate() {
    if (LastBoss2Players) return nullptr;
    Task* t = TaskSpawn(TASK_WORK16, 0, LastBoss2GamePlayersManagerExecutor, "LastBoss2GamePlayersManagerExecutor");
    if (!t || !t->work16) return nullptr;
    LastBoss2PlayersRec* r = RecOf(t);
    *r = {};
    r->pool = 50;
    t->dest = ManagerFree;
    LastBoss2Players = r;
    return t;
}

// Not a plain query: it stops the voices of class 3 on the way and returns -1 only if a voice of
// another class is playing. Call it just before a new voice is to start.
s32 LastBoss2VoicesFree() {
    if (!MusicStatePtr) return 0;
    s32 result = 0;
    for (s32 k = 0; k < VOICE_CHANNEL_COUNT; k++) {
        const VoiceChannel& c = MusicStatePtr->voice[k];
        if (c.state != 1) continue;
        if (c.cls == 3)
            VoiceStop(k);
        else
            result = -1;
    }
    return result;
}

void LastBoss2PlayersSwitchStart() {
    LastBoss2PlayersRec* r = LastBoss2Players;
    if (!r) return;
    r->stateFrames = 0;
    r->state = L2PL_FADE_OUT;
    PlayEnded = 1;
    PadsOff();
    PlayOverlayFlag = 0;
    const s32 out = r->active & 1, in = out ^ 1;
    if (!StageCleared && !StageLost && LastBoss2VoicesFree() == 0) {
        const s32 base = out == 0 ? 2155 : 2158;
        // The count is still that of earlier exits. A first exit takes the base clip, later ones
        // base + 2 after a boss hit and base + 1 on a retreat, so the rival's second exit by
        // retreat plays 2159.
        Voice(r->outCount[out] == 0 ? base : r->switchRequest ? base + 2 : base + 1);
    }
    if (r->switchRequest) {
        r->hits++;
        // The hit is counted first, so the first three hits refill to 50 rings and the fourth and
        // later ones to 40. A retreat skips this block and leaves both ring counts as they are.
        r->pool = r->hits <= 3 ? 50 : 40;
        RingsAdd(in, r->pool - Rings[in]);
        RingsAdd(out, -Rings[out]);
        if (PlayerWorkTbl[out]) PlayerWorkTbl[out]->motion.request = (s16)LeaveMotion(out);
    }
    r->switchRequest = 0;
    // Held at 127 so that a small counter can't wrap round to 0 and bring back the first-exit
    // clip.
    if (r->outCount[out] != 127) r->outCount[out]++;
}

void LastBoss2GamePlayersManagerExecutor(Task* t) {
    LastBoss2PlayersRec* r = RecOf(t);
    if (!r) return;
    // In this loop state the whole record goes back to the opening values, so a restarted fight
    // begins with player 0 and a full pool.
    if (StageLoopState == 7) {
        r->active = 0;
        r->state = L2PL_PLAY;
        r->stateFrames = 0;
        r->pool = 50;
        r->outCount[0] = r->outCount[1] = 0;
        r->switchRequest = r->hits = r->hintStep = 0;
    }
    SharePad();
    HudShowsSecondPlayer = r->active;
    if (GameFrameCount == 14400) SeStart(14, nullptr, 0, 0);
    if (r->voiceWait > 0) r->voiceWait--;
    switch (r->state) {
    case L2PL_PLAY:
        Drain(r);
        break;
    case L2PL_FADE_OUT:
        // The fade call sits behind the frame test, so it first runs after the 120 frames of
        // leaving; from then on it is called each frame until it reports that the screen is
        // covered.
        if (r->stateFrames > 120 && ScreenFadeToColor(255, 0, 0, 0)) {
            r->state = L2PL_FADE_IN;
            r->stateFrames = 0;
            // The swap and the return to the starts wait for the covered screen, where the jump in
            // position can't be seen. The two lines after them depend on the new active player.
            r->active ^= 1;
            LastBoss2PlayersToStart();
            Pose(r->active ^ 1, 107);
            SwitchCamera(1.0f);
        }
        break;
    case L2PL_FADE_IN:
        if (ScreenFadeToColor(0, 0, 0, 0)) {
            r->state = L2PL_WAIT;
            r->stateFrames = 0;
            // Motion 100 is also what makes the form's overlay step choose the switch flash.
            Pose(r->active, 100);
            SwitchCamera(0.5f);
            if (LastBoss2VoicesFree() != -1) {
                const u8 n = r->outCount[r->active];
                // The count is that of the incoming form's own exits: player 0 changes clip after
                // two of them, player 1 after one.
                Voice(r->active == 0 ? (n < 2 ? 2161 : 2162) : (n == 0 ? 2163 : 2164));
                r->voiceWait = 20;
            }
        }
        break;
    case L2PL_WAIT:
        if (r->stateFrames > 180) {
            r->state = L2PL_PLAY;
            r->stateFrames = 0;
            PlayEnded = 0;
            PlayerPadOn[0] = PlayerPadOn[1] = 1;
            PlayOverlayFlag = 1;
            // The camera level is released only if the hand-over shot still occupies it; another
            // mode may have taken its place meanwhile.
            if (g_handOverLevel > 0 && CameraGetModeAt(0, g_handOverLevel) == CAMERA_BOSSPOINT)
                CameraReleaseLevel(0, g_handOverLevel);
            g_handOverLevel = -1;
            LastBoss2CameraFollowActive();
        }
        break;
    case L2PL_OUT:
        if (TaskData1* p = PlayerData1Tbl[r->active]) {
            if (GameFrameCount % 4 == 0) {
                const KZS_VECTOR c = p->colli && p->colli->shapes ? p->colli->shapes[0].centre : p->pos;
                const f32 radius = 4.0f + 3.0f * BossRandom();
                const s32 pitch = 0x4000 - (s32)(0x8000 * BossRandom());
                const s32 yaw = (s32)(0x10000 * BossRandom());
                const KZS_VECTOR at = {c.x + radius * kzCos(pitch) * kzCos(yaw), c.y + radius * kzSin(pitch),
                                       c.z + radius * kzCos(pitch) * kzSin(yaw)};
                const KZS_VECTOR v = {-0.2f - 0.1f * BossRandom(), 0.08f - 0.04f * BossRandom(),
                                      0.1f * BossRandom() - 0.05f};
                RingSparkleSpawn(&at, &v, 1.0f + 0.5f * BossRandom());
            }
            // The form's glide step adds this push to its acceleration, so the beaten form drifts
            // off. It is renewed each frame, and the bounds are not applied in this state, which
            // lets the form leave the arena.
            if (TaskWork64* w = PlayerWork64Tbl[r->active]) PlayerMove(w)->push = {0.2f, 0.01f, 0.0f};
        }
        break;
    default:
        break;
    }
    if (r->state != L2PL_OUT) Bounds();
    Hints(t, r);
    // Counted after the switch, so a state entered in this call already stands at 1 when it is
    // first run.
    r->stateFrames++;
}
