// Walker two-player special attacks: the fan of homing lasers, the missile salvo and the cannon
// beam, each started from the action window and fired by a manager task when it ends; and the
// two indicators (the glow of level 2, the villain walker's cannon of level 3).
#include "src/figure/ewalker/ewalker_special.h"

#include "src/Kzutil/kzmotion.h"
#include "src/adx.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {

const char* const kSource = "..\\..\\src\\figure\\ewalker\\ewalker";

// The manager's record (kept in its 16-byte slot).
struct SpecialMan {
    s8 pl;  // the attacking player
    s8 foe; // the other player
    s16 wait;
    s16 delay; // walker D's first fan: frames until the extra firing
    u8 due;    // 1 once the wait has run out: the destructor fires only then
    u8 pad;
    s16 spare[4];
};
static_assert(sizeof(SpecialMan) == 16);

SpecialMan* Man(Task* task) {
    return task ? SlotAs<SpecialMan*>(task->work16) : nullptr;
}

// The walker of the attacking player, while it exists.
WalkerWork* WalkerOf(const SpecialMan* m) {
    return m ? WalkerWorkOf(m->pl) : nullptr;
}

// The level flag consumed, the walker stopped; then the manager (null when it cannot be made).
Task* CommonStart(TaskData1* d, WalkerWork* ww, s32 level, TaskRoutine exec, const char* name, s16 wait,
                  TaskRoutine fire) {
    PlayerWork* pw = &ww->head;
    const s32 p = pw->pl;
    if (p >= 0 && p < 2) SpecialAttackLevel[p][level] = 0;
    pw->spd = {0.0f, 0.0f, 0.0f};
    if (TaskWork64* w = p >= 0 && p < PLAYER_MAX ? PlayerWork64Tbl[p] : nullptr)
        PlayerMove(w)->velocity = {0.0f, 0.0f, 0.0f};
    d->status &= (u16)~0x2500;
    Task* task = TaskNewLinked(3, exec, name);
    if (!task) return nullptr;
    SpecialMan* m = static_cast<SpecialMan*>(MemCallocG(1, sizeof(SpecialMan), kSource, 4900 + level));
    if (!m) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->work16, m);
    m->pl = (s8)p;
    m->foe = (s8)(p == 0 ? 1 : 0);
    m->wait = wait;
    task->dest = fire;
    return task;
}

// Ends a manager without firing.
void Cancel(Task* task) {
    task->dest = nullptr;
    TaskRetire(task);
}

// Fires from the manager's destructor (its record is freed with the task).
void FireAndFree(Task* task, void (*fire)(Task*, WalkerWork*, SpecialMan*)) {
    SpecialMan* m = Man(task);
    // A manager released before its wait ran out (a restart releases the stage's task levels and
    // keeps the players) fires nothing into the new life.
    if (!m || !m->due) return;
    WalkerWork* ww = WalkerOf(m);
    //! A manager that outlives its walker (the players end before level 3) fires nothing.
    if (ww && PlayerTaskTbl[m->pl]) fire(PlayerTaskTbl[m->pl], ww, m);
}

void Fan(Task* walker, WalkerWork* ww, SpecialMan* m) {
    PlayerWork* pw = &ww->head;
    SeKeep(0x2011, walker->data1, 1, 0, 120);
    HomingLaserFan(&pw->nodePos[WALKER_LAUNCHER], walker, m->foe, &pw->nodeDir[WALKER_LAUNCHER_DIR]);
    pw->motion.request = 131;
    pw->motion.next = 0;
    VibStart(pw->pl, 30, 0, 6);
}

void Salvo(Task* walker, WalkerWork* ww, SpecialMan* m) {
    PlayerWork* pw = &ww->head;
    SeStart(0x2017, walker->data1, 0, 0);
    MissileSalvo(walker, m->foe);
    walker->data1->action = WALKER_ACT_SPECIAL2;
    pw->motion.request = 132;
    pw->motion.next = 0;
    VibStartRamp(pw->pl, 3, 30, 32);
}

void Beam(Task* walker, WalkerWork* ww, SpecialMan*) {
    PlayerWork* pw = &ww->head;
    TaskData1* d = walker->data1;
    if (pw->charId == C_WALKER_ID)
        LoopSECallForTheModeCreate(0x201F, pw->pl, WALKER_ACT_SPECIAL3);
    else if (pw->charId == D_WALKER_ID)
        LoopSECallForTheModeCreate(0x2020, pw->pl, WALKER_ACT_SPECIAL3);
    else
        SeStart(0x200D, d, 0, 0);
    if (Task* beam = WalkerEffTaskChild(nullptr, BeamStep)) {
        if (beam->work16) reinterpret_cast<u8*>(beam->work16)[1] = (u8)pw->pl;
        BeamInit(beam);
    }
    d->action = WALKER_ACT_SPECIAL3;
    pw->motion.request = 133;
    pw->motion.next = 0;
    d->status &= (u16)~0x200;
    pw->spd = {0.0f, 0.0f, 0.0f};
    if (TaskWork64* w = walker->work64) PlayerMove(w)->velocity = {0.0f, 0.0f, 0.0f};
    VibStartRamp(pw->pl, 5, 30, 16);
}

s32 Voice(const PlayerWork* pw, s32 c13, s32 c14, s32 c7, s32 c6) {
    switch (pw->charId) {
    case C_WALKER_ID:
        return c13;
    case D_WALKER_ID:
        return c14;
    case DRU_WALKER_ID:
        return c7;
    case CORVIN_WALKER_ID:
        return c6;
    default:
        return 0;
    }
}

f32 Motion130Frames() {
    return PlayerMotionTbl[130].motion ? (f32)PlayerMotionTbl[130].motion->frameCount : 0.0f;
}

} // namespace

s32 WalkerSpecial1Start(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    Task* t = CommonStart(d, ww, 0, WalkerSpecialStep, "EWalker2PSpecialMan",
                          pw->charId == C_WALKER_ID ? 30 : 60, WalkerFanFire);
    if (!t) return 1; // the level is spent, nothing fires: no voice or pose either
    Man(t)->delay = pw->charId == D_WALKER_ID ? 60 : 0;
    VoiceStart(2, Voice(pw, 2694, 2705, 1634, 1635));
    pw->motion.request = 132;
    pw->motion.next = 0;
    return 1;
}

s32 WalkerSpecial2Start(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    if (StageNumber == 29) {
        VoicesGiveWay();
        if (pw->charId == CORVIN_WALKER_ID) VoiceStart(2, 2275);
        if (pw->charId == DRU_WALKER_ID) VoiceStart(2, 2084);
    } else {
        VoiceStart(2, Voice(pw, 2695, 2706, 1636, 1637));
    }
    if (!CommonStart(d, ww, 1, WalkerSpecialStep, "EWalker2PSpecialMan", pw->charId == C_WALKER_ID ? 30 : 60,
                     WalkerSalvoFire))
        return 1;
    ww->glowLevel2 = 7.0f;
    PoseEffectManCreate(pw->pl, WalkerIsVillain(pw) ? 135 : 186);
    return 1;
}

s32 WalkerSpecial3Start(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    VoiceStart(2, Voice(pw, 2698, 2709, 1638, 1639));
    SeStart(0x2018, d, 0, 0);
    //! Without its manager nothing would clear the beam's status bit or end a pose: stop here.
    if (!CommonStart(d, ww, 2, WalkerLaserManStep, "EWalker2PLaserMan", pw->charId == C_WALKER_ID ? 40 : 80,
                     WalkerBeamFire))
        return 1;
    ww->actCounter = (s16)(TwoPlayerTrailLevel(pw->pl) == 6 ? -300 : 0);
    d->status |= 0x200;
    PoseEffectManCreate(pw->pl, WalkerIsVillain(pw) ? 135 : 186);
    return 1;
}

void WalkerSpecialStep(Task* task) {
    SpecialMan* m = Man(task);
    if (!m || StageCleared == 1) {
        Cancel(task);
        return;
    }
    if (m->delay > 0) {
        if (m->delay-- == 1) {
            WalkerWork* ww = WalkerOf(m);
            if (ww && PlayerTaskTbl[m->pl]) Fan(PlayerTaskTbl[m->pl], ww, m);
        }
        return;
    }
    if (m->wait-- < 0) {
        m->due = 1;
        TaskRetire(task);
    }
}

void WalkerFanFire(Task* task) {
    FireAndFree(task, Fan);
}

void WalkerSalvoFire(Task* task) {
    FireAndFree(task, Salvo);
}

void WalkerLaserManStep(Task* task) {
    SpecialMan* m = Man(task);
    WalkerWork* ww = WalkerOf(m);
    if (!m || !ww || StageCleared == 1 || (ww->head.status & PLWS_MISSED)) {
        Cancel(task);
        return;
    }
    if (m->wait-- >= 0) {
        if (WalkerIsVillain(&ww->head)) ww->cannonFrame = FloatApproach(ww->cannonFrame, 200.0f, 0.2f);
        return;
    }
    m->due = 1;
    TaskRetire(task);
}

void WalkerBeamFire(Task* task) {
    FireAndFree(task, Beam);
}

void WalkerSpecialIndicators(WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    const s32 p = pw->pl;
    if (!(TwoPlayerMode || StageNumber == 29) || p < 0 || p > 1) return;
    const TaskData1* d = PlayerData1Tbl[p];
    if (d && d->action == PLACT_SPECIAL_POSE) return;
    if (SpecialAttackLevel[p][1]) {
        if (ww->glowLevel2 < 1.0f) ww->glowLevel2 = FloatApproach(ww->glowLevel2, 1.0f, 0.025f);
    } else if (!FrozenPlayer) {
        ww->glowLevel2 = FloatApproach(ww->glowLevel2, 0.0f, 0.05f);
    }
    if (pw->charId != DRU_WALKER_ID) return;
    const f32 end = Motion130Frames() - 1.0f;
    if (SpecialAttackLevel[p][2]) {
        if (ww->cannonFrame < end) ww->cannonFrame = FloatApproach(ww->cannonFrame, end, 0.1f);
    } else if (!FrozenPlayer && !(d && d->action == WALKER_ACT_SPECIAL3)) {
        ww->cannonFrame = FloatApproach(ww->cannonFrame, 0.0f, 0.1f);
    }
}

void WalkerSpecialIndicatorsDecay(WalkerWork* ww) {
    if (FrozenPlayer) return;
    ww->glowLevel2 = FloatApproach(ww->glowLevel2, 0.0f, 0.05f);
    ww->cannonFrame = FloatApproach(ww->cannonFrame, 0.0f, 0.1f);
}
