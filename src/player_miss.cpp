// Death, miss and fall-out (see player_miss.h).
#include "src/player_miss.h"

#include <cmath>
#include <cstdio>

#include "port/metrics_agent.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/player_hooks.h"
#include "src/player_start.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

Task* FallKillTask = nullptr;
const FallZone* FallZoneTable = nullptr;

namespace {

MissWork* MissOf(Task* t) {
    return reinterpret_cast<MissWork*>(t->work16);
}
FallWatchWork* WatchOf(Task* t) {
    return reinterpret_cast<FallWatchWork*>(t->work16);
}

bool Valid(s32 i) {
    return i >= 0 && i < PLAYER_MAX;
}
bool HasMissed(s32 i) {
    return Valid(i) && PlayerWorkTbl[i] && (PlayerWorkTbl[i]->status & PLWS_MISSED);
}
s32 OtherOf(s32 i) {
    return i == 0 ? 1 : 0;
}
bool WalkerBattle() {
    return Player1Char == 6 || Player1Char == 7;
}

// Stages where a player that has missed is still watched and a pit holds it.
bool HoldStage() {
    switch (StageNumber) {
    case 21:
    case 23:
    case 45:
    case 64:
    case 67:
        return true;
    default:
        return false;
    }
}

// A task holding the player index: a child of the watcher when there is one, else a level-0
// task with the name.
Task* HolderTask(s32 i, TaskRoutine exec, const char* name) {
    Task* t = FallKillTask ? TaskSpawnChild(TASK_WORK16, exec, FallKillTask)
                           : TaskSpawn(TASK_WORK16, 0, exec, name);
    if (!t || !t->work16) return nullptr;
    t->dest = NullRoutine;
    MissOf(t)->player = (u8)i;
    return t;
}

void SetSkip(Task* task, s32 i) {
    if (FallKillTask && task->parent == FallKillTask) WatchOf(FallKillTask)->skip = (u8)(1u << i);
}

void CameraMiss(s32 i) {
    const s32 level = CameraGetLevel(i);
    if (level + 1 < 16) CameraSetMode(i, level + 1, 11);
    CameraSetAdjust(i, CameraGetLevel(i), 0);
}

void EndOnePlayerPlay() {
    if (TwoPlayerMode) return;
    PlayEnded = 1;
    ClockStopped = 1;
}

// The step s of a pit drift: slow once the player is 10 below the zone.
f32 PitStep(f32 y, f32 h) {
    return y + 10.0f <= h ? 0.07f : 0.25f;
}
void PitStage21(KZS_VECTOR* p, const PlayerWork* pw) {
    if (StageNumber == 21 && pw->wallNormal.z >= 0.0f) p->z += 0.5f;
}

// Steps 4-6 of the miss task (also the end of the pit timer): false when the miss is dropped
// because the partner has missed already.
bool MissDeclare(s32 i) {
    if (!TwoPlayerMode && PlayerExists(OtherOf(i)) && HasMissed(OtherOf(i))) return false;
    if (PlayerWorkTbl[i]) PlayerWorkTbl[i]->status |= PLWS_MISSED;
    if (!TwoPlayerMode) {
        const s32 other = PlayerFindOther(i);
        if (PlayerData1Tbl[i] && PlayerData1Tbl[i]->kind == 3 && other >= 0)
            StageClearByPlayer(other);
        else
            StageEndCode = 2;
    } else if (WalkerBattle()) {
        StageClearByPlayer(OtherOf(i));
    } else if (!StageCleared) {
        PlayerRespawnAfterMiss(i);
    }
    return true;
}

void PitDrift(Task* task) {
    const s32 i = MissOf(task)->player;
    TaskData1* d = PlayerData1Tbl[i];
    PlayerWork* pw = PlayerWorkTbl[i];
    if (!d || !pw || (pw->status & PLWS_MISSED)) {
        TaskRetire(task);
        return;
    }
    const f32 s = PitStep(d->pos.y, MissOf(task)->height);
    KZS_VECTOR p = {d->pos.x + s * GravityDir.x, d->pos.y + s * GravityDir.y, d->pos.z + s * GravityDir.z};
    PitStage21(&p, pw);
    PlayerSetPosition(i, p.x, p.y, p.z);
}

void PitHoldMissed(Task* task) {
    const s32 i = MissOf(task)->player;
    PlayerWork* pw = PlayerWorkTbl[i];
    if (!PlayerData1Tbl[i] || !pw || !(pw->status & PLWS_MISSED)) {
        TaskRetire(task);
        return;
    }
    KZS_VECTOR p;
    PlayerHistoryGet(i, &p, nullptr, 1);
    const f32 s = PitStep(p.y, MissOf(task)->height);
    p.x += s * GravityDir.x;
    p.z += s * GravityDir.z;
    PitStage21(&p, pw);
    PlayerSetPosition(i, p.x, p.y, p.z);
}

void PitMissTimer(Task* task) {
    MissWork* w = MissOf(task);
    const s32 i = w->player;
    const TaskData1* d = PlayerData1Tbl[i];
    // The timer's first pass runs right after the watcher made it, before the player's own exec
    // has taken the pit request: the player is not in the pit action yet, only on its way.
    const bool entering = d && w->count == 0 && (d->status & PLST_REQUEST) && d->index == PLREQ_PIT;
    if (StageCleared || !d || (!entering && d->action != 56 && d->action != 57)) {
        TaskRetire(task);
        return;
    }
    const u16 n = ++w->count;
    if (n == 60) PlayerMissVoiceB(i);
    if (n == MISS_FRAMES + 1) {
        MissDeclare(i);
        if (FallKillTask) WatchOf(FallKillTask)->skip = (u8)(1u << i);
        TaskRetire(task);
    }
}

void PlayerSinkExec(Task* task) {
    const s32 i = MissOf(task)->player;
    PlayerWork* pw = PlayerWorkTbl[i];
    TaskWork64* m = PlayerWork64Tbl[i];
    if (!PlayerData1Tbl[i] || !pw || !m || (pw->status & PLWS_MISSED)) {
        TaskRetire(task);
        return;
    }
    const f32 v = pw->spd.y;
    bool push = false;
    if (v < -3.0f) {
        pw->spd.y = -2.0f;
    } else if (v < -0.2f) {
        pw->spd.y = v * 0.95f;
        push = true;
    } else if (v < 0.0f) {
        push = true;
    }
    if (push) {
        const f32 k = -0.8f * pw->phys.gravity;
        PlayerMove(m)->push = {GravityDir.x * k, GravityDir.y * k, GravityDir.z * k};
    }
}

void WatchDestroy(Task* task) {
    if (FallKillTask == task) {
        FallKillTask = nullptr;
        FallZoneTable = nullptr;
    }
}

// A miss task (or a pit timer) of the player among the watcher's first two children.
bool MissRunning(Task* watch, s32 i) {
    Task* first = watch->child;
    if (!first) return false;
    if (first->work16 && MissOf(first)->player == i) return true;
    Task* second = first->next;
    return second && second != first && second->work16 && MissOf(second)->player == i;
}

void PlayerDies(Task* watch, s32 i, const FallZone& zone, f32 hitHeight) {
    TaskData1* d = PlayerData1Tbl[i];
    char where[96];
    std::snprintf(where, sizeof(where), "%.2f, %.2f, %.2f", (double)d->pos.x, (double)d->pos.y,
                  (double)d->pos.z);
    if (MetricsOn) {
        if (MetricsAgent* metrics = MetricsAgent::GetInstance())
            metrics->LogEvent("Player died", "Player location", where);
    }
    if (zone.flags & FALLZONE_PIT) {
        if (HoldStage()) {
            Task* t = TaskSpawnChild(TASK_WORK16, PitHoldMissed, watch);
            if (t && t->work16) {
                MissOf(t)->player = (u8)i;
                MissOf(t)->height = hitHeight;
            }
        } else {
            PlayerFallIntoPit(i, hitHeight);
        }
    } else if (zone.flags & FALLZONE_WATER) {
        KZS_VECTOR at = d->pos;
        PlayerSplashSpawn(&at, i);
        PlayerMissSink(i);
    } else {
        HolderTask(i, GamePlayerMissed, "GamePlayerMissed");
        PlayerMissVoice(i);
    }
}

// The miss voice clip of characters 0-8; the others have none (0).
s32 MissVoiceClip(s32 charId) {
    static const s16 kClips[9] = {1571, 1568, 1679, 1678, 1304, 1305, 1679, 1678, 2666};
    return charId >= 0 && charId < 9 ? kClips[charId] : 0;
}

} // namespace

s32 KillPlayerFallingCreate(const FallZone* zones) {
    Task* t = TaskSpawn(TASK_WORK16, 0, KillPlayerFallingDownStageP, "KillPlayerFallingDownStageP");
    if (!t) {
        GameLogWarn("KillPlayerFallingCreate: no task for the fall-out watcher");
        return 0;
    }
    if (!t->work16) {
        TaskRelease(t);
        return 0;
    }
    t->dest = WatchDestroy;
    t->disp = KillPlayerFallingDraw;
    WatchOf(t)->zones = zones;
    FallKillTask = t;
    FallZoneTable = zones;
    return 1;
}

void KillPlayerFallingDownStageP(Task* task) {
    if (StageCleared) return;
    FallWatchWork* w = WatchOf(task);
    for (s32 i = 0; i < 2; i++) {
        TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        if (HasMissed(i) && !HoldStage()) continue;
        if (MissRunning(task, i)) continue;
        if (w->skip & (1u << i)) {
            w->skip &= (u8) ~(1u << i);
            continue;
        }
        const u32 charBit = 1u << (PlayerCharOf(i) & 31);
        // A player watched after its miss (the holding stages) is counted out already, by a miss
        // the watcher may not see (a hit without rings starts one on level 0): only a pit, which
        // holds the falling body, still takes it; a second miss would respawn it once more.
        const bool missed = HasMissed(i);
        for (const FallZone* z = w->zones; z && z->model; z++) {
            if (z->flags & FALLZONE_DRAW) continue; // drawn by the display, never tested
            if (!(z->flags & FALLZONE_CHAR_MASK & charBit)) continue;
            if (missed && !(z->flags & FALLZONE_PIT)) continue;
            LandUpDownQuery q = {};
            q.pos = d->pos;
            LandRayUpDownModel(&q, z->model);
            const bool below = q.floor.hit && (z->flags & FALLZONE_KILL_ANY);
            const bool above = q.ceiling.hit && ((z->flags & (FALLZONE_KILL_ANY | FALLZONE_KILL_ABOVE)) ||
                                                 q.ceiling.height - d->pos.y <= (f32)MISS_HIT_ABOVE_MAX);
            if (!below && !above) continue;
            PlayerDies(task, i, *z, above ? q.ceiling.height : q.floor.height);
            break;
        }
        w->skip &= (u8) ~(1u << i);
    }
}

void KillPlayerFallingDraw(Task* task) {
    if (StageCleared) return;
    for (const FallZone* z = WatchOf(task)->zones; z && z->model; z++) {
        if (!(z->flags & FALLZONE_DRAW) || !kzPushMatrix()) continue;
        kzDrawObject(z->model);
        kzPopMatrix();
    }
}

void GamePlayerMissed(Task* task) {
    MissWork* w = MissOf(task);
    const s32 i = w->player;
    PlayerSpecialAttackClear(i);
    const TaskData1* d = PlayerData1Tbl[i];
    if (StageCleared || (d && d->action == 54)) {
        TaskRetire(task);
        return;
    }
    const u16 n = w->count++;
    if (n < MISS_FRAMES) return;
    MissDeclare(i);
    SetSkip(task, i);
    TaskRetire(task);
}

void PlayerMiss(s32 i) {
    if (!Valid(i) || !PlayerWorkTbl[i] || !PlayerData1Tbl[i]) return;
    PlayerWork* pw = PlayerWorkTbl[i];
    if (pw->life > 0.0f) return;
    if (!TwoPlayerMode && PlayerExists(OtherOf(i)) && HasMissed(OtherOf(i))) {
        pw->life = 0.01f;
        return;
    }
    TaskData1* d = PlayerData1Tbl[i];
    d->status |= PLST_REQUEST;
    d->index = PLREQ_MISSED;
    pw->status |= PLWS_MISSED;
    Task* t = TaskSpawn(TASK_WORK16, 0, GamePlayerMissed, "GamePlayerMissed");
    if (t && t->work16) {
        t->dest = NullRoutine;
        MissOf(t)->player = (u8)i;
    }
    if (!TwoPlayerMode || WalkerBattle()) {
        PlayEnded = 1;
        ClockStopped = 1;
    }
}

void PlayerMissStart(s32 i) {
    if (!PlayerExists(i) || !PlayerWorkTbl[i] || HasMissed(i)) return;
    HolderTask(i, GamePlayerMissed, "GamePlayerMissed");
    PlayerMissVoice(i);
}

void PlayerMissVoice(s32 i) {
    if (!Valid(i) || !PlayerWorkTbl[i]) return;
    CameraMiss(i);
    const s32 id = PlayerWorkTbl[i]->charId;
    if (const s32 clip = MissVoiceClip(id)) VoiceStart(2, clip);
    switch (id) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 15:
    case 16:
        PlayerRequest(i, PLREQ_RELEASE, 0);
        break;
    default:
        break;
    }
    EndOnePlayerPlay();
    PlayerSpecialAttackClear(i);
}

void PlayerMissVoiceB(s32 i) {
    if (!Valid(i) || !PlayerWorkTbl[i]) return;
    CameraMiss(i);
    PlayerWork* pw = PlayerWorkTbl[i];
    s32 entry = -1;
    bool release = false;
    switch (pw->charId) {
    case 0:
    case 1:
    case 12:
        entry = 199;
        break;
    case 6:
        entry = 189;
        break;
    case 7:
        entry = 138;
        break;
    case 4:
    case 5:
    case 15:
    case 16:
        release = true;
        break;
    default:
        break;
    }
    if (entry >= 0) pw->motion.request = (s16)entry;
    if (const s32 clip = MissVoiceClip(pw->charId)) VoiceStart(2, clip);
    if (release) PlayerRequest(i, PLREQ_RELEASE, 0);
    EndOnePlayerPlay();
}

void PlayerFallIntoPit(s32 i, f32 height) {
    if (!PlayerExists(i)) return;
    Task* timer = HolderTask(i, PitMissTimer, "PitMissTimer");
    if (timer) {
        Task* drift = TaskSpawnChild(TASK_WORK16, PitDrift, timer);
        if (drift && drift->work16) {
            MissOf(drift)->player = (u8)i;
            MissOf(drift)->height = height;
        }
    }
    PlayerRequest(i, PLREQ_PIT, 0);
}

void PlayerMissSink(s32 i) {
    if (!PlayerExists(i)) return;
    Task* miss = HolderTask(i, GamePlayerMissed, "GamePlayerMissed");
    PlayerMissVoice(i);
    if (!miss) return;
    Task* sink = TaskSpawnChild(TASK_WORK16, PlayerSinkExec, miss);
    if (sink && sink->work16) MissOf(sink)->player = (u8)i;
}

void PlayerRespawnReset(s32 i) {
    if (!Valid(i) || !PlayerTaskTbl[i] || !PlayerData1Tbl[i] || !PlayerWorkTbl[i]) return;
    TaskData1* d = PlayerData1Tbl[i];
    PlayerWork* pw = PlayerWorkTbl[i];
    PlayerRequest(i, PLREQ_STOP, 0);
    if (ColliInfo* ci = d->colli) {
        ci->lastOwnShape = -1;
        ci->lastOtherShape = -1;
        ci->lastOther = nullptr;
        ci->flags &= (u16)~0x1F;
    }
    d->status &= (u16) ~(0x4 | 0x8 | 0x10 | 0x20);
    d->timer = 0;
    pw->surfaceFlags = 0;
    pw->breath = 0;
    if ((pw->status & PLWS_MISSED) && !TwoPlayerMode) LivesAdd(0, -1);
    pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER | PLWS_MISSED | PLWS_INVINCIBLE);
    WalkerSetParam(pw);
    PlayerHoldRelease(d, pw);
}

namespace {
// A miss, pit timer or pit hold of the player (the tasks that hold its index in a MissWork).
bool MissOfPlayer(const Task* t, s32 i) {
    return (t->exec == GamePlayerMissed || t->exec == PitMissTimer || t->exec == PitHoldMissed) && t->work16 &&
           reinterpret_cast<const MissWork*>(t->work16)->player == i;
}

// Retires the player's misses in a ring (the watcher's children or level 0's list); what hangs
// under them (the pit drift, the sink) goes with them.
void RetireMisses(Task* head, s32 i) {
    if (!head) return;
    Task* t = head;
    do {
        if (MissOfPlayer(t, i)) TaskRetire(t);
        t = t->next;
    } while (t && t != head);
}
} // namespace

void PlayerRestartReset(s32 i) {
    if (!Valid(i) || !PlayerTaskTbl[i] || !PlayerData1Tbl[i] || !PlayerWorkTbl[i]) return;
    // A miss still counting belongs to the life the restart ends (a two-player pause and restart
    // within its 122 frames): it must not respawn the player or take its rings in the new one.
    if (FallKillTask) RetireMisses(FallKillTask->child, i);
    RetireMisses(TaskLevelHeads[0], i);
    // So do the walker's shots still flying under its task: none homes in on the other player in
    // the new life.
    WalkerShotsEnd(PlayerTaskTbl[i]);
    // The respawn reset: in one-player play a player who had missed (a miss, or the check-point
    // restart that marks player 1) pays its life here, once, as the mark goes with it.
    PlayerRespawnReset(i);
    PlayerData1Tbl[i]->status &= (u16)~PLST_PATH;
    PlayerWorkTbl[i]->path = nullptr;
}

void PlayerCatchUpAttack(s32 i) {
    if (i < 0 || i > 1 || !PlayerWorkTbl[i]) return;
    const s32 base = PlayerWorkTbl[i]->baseChar;
    s32 level = 0;
    if (base == PLBASE_HERO || base == PLBASE_RIVAL) {
        if (!PlayerData1Tbl[0] || !PlayerData1Tbl[1]) return;
        const KZS_VECTOR a = PlayerData1Tbl[0]->pos, b = PlayerData1Tbl[1]->pos;
        const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const f32 dist = sqrtf(dx * dx + dy * dy + dz * dz);
        level = dist >= 2500.0f ? 3 : (dist >= 1000.0f ? 2 : 1);
    } else if (base == PLBASE_HUNTER || base == PLBASE_HEROINE) {
        if (!PlayCounterLink.huntCounts) return; // no hunt running
        s32 mine = 0, held = 0, theirs = 0;
        PlayCounterLink.huntCounts(i, &mine, &held);
        PlayCounterLink.huntCounts(OtherOf(i), &theirs, &held);
        if (mine == 0)
            level = theirs > 0 ? 3 : 2;
        else
            level = theirs == 0 ? 1 : 2;
    } else {
        return;
    }
    PlayerSpecialAttackClear(i); // exactly one level is set
    SpecialAttackLevel[i][level - 1] = 1;
    SpecialAttackTimer[i] = SPECIAL_ATTACK_TIME;
}

void PlayerRespawnAfterMiss(s32 i) {
    PlayerRespawnReset(i);
    PlayerPutAtStart(i);
    if (i >= 0 && i < 2) RingsAdd(i, -Rings[i]);
    CameraResetScreen(i);
    PlayerCatchUpAttack(i);
}
