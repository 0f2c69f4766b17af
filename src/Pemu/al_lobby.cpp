// The lobby's gates to the gardens and the kindergarten, and its exit with the leave question.
#include <cmath>

#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/c_colli.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/task.h"

Task* LobbyExit = nullptr;

namespace {
// The touch shapes of the gates and the exit (their solid frames belong to their models).
const ColliShape kGateShape = {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0, {0.0f, 5.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kExitShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0, {0.0f, 2.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0, {0.0f, 2.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

struct GateRow {
    s32 area;
    s32 yaw;
    const char* name;
};
const GateRow kGates[4] = {
    {GARDEN_AREA_NEUT, -0x6000, "ALO_LobbyGateNeutExecutor"},
    {GARDEN_AREA_HERO, 0x4000, "ALO_LobbyGateHeroExecutor"},
    {GARDEN_AREA_DARK, -0x4000, "ALO_LobbyGateDarkExecutor"},
    {GARDEN_AREA_KINDER, 0x2000, "ALO_LobbyGateKinderExecutor"},
};

// The gate's area is kept in the common record's index byte, its animation phase in the
// task's user word.
void GateExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const s32 area = d->index;
    if (area == GARDEN_AREA_HERO) d->timer = static_cast<s16>(d->timer - 256);
    bool settling = false;
    if (area == GARDEN_AREA_DARK) {
        f32 phase;
        __builtin_memcpy(&phase, &task->userWord, 4);
        phase += 0.4f;
        while (phase >= 1.0f) {
            phase -= 1.0f;
            d->byte3 = static_cast<u8>((d->byte3 + 1) & 15);
            if (d->action < 255) d->action++;
        }
        __builtin_memcpy(&task->userWord, &phase, 4);
        //! During its first 11 frames the dark gate ignores a player who arrives on it.
        settling = d->action < 11;
    }
    if (!settling && d->status == 0) {
        ColliHitCursorReset();
        if (ColliHitOnShapeByPlayer(task, 0)) {
            d->status = 1; // asked once
            GardenAreaChangeRequest(area);
        }
    }
    if (settling)
        ColliReset(task);
    else
        ColliEnlist(task);
}

enum : u8 { EXIT_WAIT = 0, EXIT_IDLE = 1, EXIT_ASK = 4, EXIT_CHOOSE = 5, EXIT_LEAVING = 6 };

bool PlayerOnShape(Task* task, s32 shape) {
    ColliHitCursorReset();
    return ColliHitOnShapeByPlayer(task, shape) != nullptr;
}

// Player 1 within the exit's outer ring (its shape 1), measured on the ground: the collision of
// the frame the exit wakes up has no hits yet.
bool PlayerOnOuter(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return false;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    return std::sqrt(dx * dx + dz * dz) < kExitShapes[1].a;
}

void InputOff(bool off) {
    PadInputOn = off ? 0 : 1;
}

void ExitExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    d->timer++;
    switch (d->action) {
    case EXIT_WAIT:
        if (d->timer > 5) {
            d->action = EXIT_IDLE;
            // A player who arrives standing on the exit is not asked until stepping off it.
            if (PlayerOnOuter(d)) d->status |= LOBBY_EXIT_STANDING;
        }
        break;
    case EXIT_IDLE:
        if (d->status & LOBBY_EXIT_STANDING) {
            if (!PlayerOnOuter(d)) d->status &= static_cast<u16>(~LOBBY_EXIT_STANDING);
        } else if (PlayerOnShape(task, 0)) {
            d->status |= LOBBY_EXIT_STANDING;
            InputOff(true);
            AlWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
            AlWarnShow();
            GardenWarnMessage(GARDEN_WARN_LEAVE);
            d->action = EXIT_ASK;
        }
        break;
    case EXIT_ASK:
        if (AlMsgWindowTextsQueued(AlWarnSlots[0].window) == 0) {
            ChoiceBoxOpen(240.0f, 120.0f, 120.0f);
            d->action = EXIT_CHOOSE;
        }
        break;
    case EXIT_CHOOSE:
        if (const s32 answer = ChoiceBoxAnswer(); answer >= 0) {
            const bool yes = answer == 1;
            ChoiceBoxClose();
            AlWarnClose();
            if (yes) {
                GardenLeaveRequest();
                d->action = EXIT_LEAVING;
            } else {
                InputOff(false);
                d->action = EXIT_IDLE;
            }
        }
        break;
    default:
        break;
    }
    //! The exit draws player 1 toward its centre while its question is open.
    if ((d->action == EXIT_ASK || d->action == EXIT_CHOOSE) && PlayerData1Tbl[0]) {
        TaskData1* p = PlayerData1Tbl[0];
        p->pos.x += (d->pos.x - p->pos.x) * 0.2f;
        p->pos.z += (d->pos.z - p->pos.z) * 0.2f;
        if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd = {0.0f, 0.0f, 0.0f};
    }
    f32 phase;
    __builtin_memcpy(&phase, &task->userWord, 4);
    phase += 0.8f;
    while (phase >= 1.0f) {
        phase -= 1.0f;
        d->byte3 = static_cast<u8>((d->byte3 + 1) & 7);
    }
    __builtin_memcpy(&task->userWord, &phase, 4);
    d->ang[0] -= 192;
    if (d->action == EXIT_WAIT && GardenAreaPrevious < 0)
        ColliReset(task);
    else
        ColliEnlist(task);
}

void ExitDestruct(Task* task) {
    if (task == LobbyExit) LobbyExit = nullptr;
}
} // namespace

Task* LobbyGateCreate(s32 area, const KZS_VECTOR* position) {
    const GateRow* row = nullptr;
    for (const GateRow& g : kGates)
        if (g.area == area) row = &g;
    if (!row || !position) return nullptr;
    Task* t = StageTaskCreate(2, GateExec, row->name);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = *position;
    d->ang[1] = row->yaw;
    d->index = static_cast<u8>(area);
    if (!ColliAttach(t, &kGateShape, 1, 4)) {
        TaskRelease(t);
        return nullptr;
    }
    return t;
}

Task* LobbyExitCreate(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    Task* t = StageTaskCreate(2, ExitExec, "ALO_LobbyExitExecutor");
    if (!t) return nullptr;
    t->data1->pos = *position;
    t->dest = ExitDestruct;
    if (!ColliAttach(t, kExitShapes, 2, 4)) {
        TaskRelease(t);
        return nullptr;
    }
    LobbyExit = t;
    return t;
}
