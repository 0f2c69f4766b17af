// Playable characters: the creation by character number and the plain walker (see figure.h).
#include "src/figure/figure.h"

#include <algorithm>
#include <cstring>

#include "src/BossLast2/last2.h"
#include "src/Kzutil/kzmath.h"
#include "src/a_window.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/task.h"

namespace {
const char* const kFigureFile = "..\\..\\src\\figure\\figure.c";
constexpr f32 kWalk = 2.0f;
constexpr f32 kFall = 2.0f;
// Room for the largest module record, so that code reading a module's fields stays in bounds.
constexpr u32 kRecordSize = std::max({sizeof(WalkerWork), sizeof(TarvoWork), sizeof(GrothaWork)});

PlayerWork* WorkOf(Task* task) {
    return task && task->work16 ? reinterpret_cast<PlayerWork*>(task->work16->word[0]) : nullptr;
}
} // namespace

Task* CharacterCreate(s32 player, s32 character) {
    if (player < 0 || player >= PLAYER_MAX) return nullptr;
    // The walkers have their own module.
    if (character == PLBASE_VILLAIN_WALKER || character == PLBASE_FOX_WALKER) {
        if (character == PLBASE_VILLAIN_WALKER)
            CreateDruWalker(player);
        else
            CreateCorvinWalker(player);
        return PlayerTaskTbl[player];
    }
    // The villain and the fox on foot have their own modules.
    if (character == PLBASE_VILLAIN || character == PLBASE_FOX) {
        if (character == PLBASE_VILLAIN)
            CreateDrumlow(player);
        else
            CreateCorvin(player);
        return PlayerTaskTbl[player];
    }
    // The hero and the rival have their own module.
    if (character == PLBASE_HERO || character == PLBASE_RIVAL) {
        if (character == PLBASE_HERO)
            CreateTarvo(player);
        else
            CreateDravik(player);
        return PlayerTaskTbl[player];
    }
    // The super forms of the space fight.
    if (character == SUPER_TARVO_ID || character == SUPER_DRAVIK_ID) {
        if (character == SUPER_TARVO_ID)
            SuperTarvoCreate(player);
        else
            SuperRivalCreate(player);
        return PlayerTaskTbl[player];
    }
    // So have the treasure hunter and the heroine.
    if (character == PLBASE_HUNTER || character == PLBASE_HEROINE) {
        if (character == PLBASE_HUNTER)
            CreateGrotha(player);
        else
            CreateVireen(player);
        return PlayerTaskTbl[player];
    }
    GameLogWarn("no character module for character %d (player %d): a plain walker takes its place",
                static_cast<int>(character), static_cast<int>(player));
    Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK64 | TASK_WORK16, 1, CharacterPlainExec, "CharacterPlain");
    if (!task) return nullptr;
    PlayerWork* work = static_cast<PlayerWork*>(MemCallocG(1, kRecordSize, kFigureFile, 101));
    if (!work) {
        TaskRelease(task);
        return nullptr;
    }
    work->pl = (s8)player;
    work->baseChar = (s8)character;
    work->charId = (s8)character;
    if (character >= 0 && character < PLAYER_CHAR_COUNT) work->phys = PlayerPhysicsTable[character];
    task->work16->word[0] = (u32)(uintptr_t)work;
    task->dest = CharacterPlainDestroy;
    task->data1->kind = 1;
    task->data1->index = (u8)player;
    PlayerTaskTbl[player] = task;
    PlayerData1Tbl[player] = task->data1;
    PlayerWorkTbl[player] = work;
    PlayerWork64Tbl[player] = task->work64;
    PlayerOverlayAttach(player);
    PlayerHistoryIndex[player] = 0;
    for (s32 i = 0; i < PLAYER_HISTORY_LEN; i++)
        PlayerHistoryPos[player][i] = task->data1->pos;
    return task;
}

void CharacterPlainExec(Task* task) {
    TaskData1* d = task->data1;
    PlayerWork* w = WorkOf(task);
    if (!d || !w) return;
    // The stop request (every restart posts it) is taken up as every character takes it up: the
    // walker stands, out of its path and with the missed mark gone. Any other request stays
    // pending: the walker has no action to enter for it.
    if ((d->status & PLST_REQUEST) && d->index == PLREQ_STOP) {
        PlayerStopStatus(d, w);
        d->action = PLACT_STAND;
        w->actCount = 0;
        d->status &= (u16)~PLST_REQUEST;
        d->index = 0;
    }
    const s32 p = w->pl;
    if (p >= 0 && p < 2 && PadInputOn && PlayerPadOn[p] && PlayerStick[p].magnitude > 0.0f) {
        const KZS_ANGLE a = (KZS_ANGLE)(PlayerStick[p].angle & 0xFFFF);
        d->ang[1] = a;
        d->pos.x += kWalk * kzCos(a);
        d->pos.z += kWalk * kzSin(a);
    }
    PlayerGroundProbe(d, w);
    const f32 floor = w->probe.floorHeight;
    if (floor > LAND_NO_FLOOR && d->pos.y - kFall <= floor) {
        d->pos.y = floor;
        d->status |= 1;
    } else {
        d->pos.y -= kFall;
        d->status &= (u16)~1u;
    }
    if (p >= 0 && p < PLAYER_MAX) {
        const u8 at = ++PlayerHistoryIndex[p];
        PlayerHistoryPos[p][at] = d->pos;
        for (s32 i = 0; i < 3; i++)
            PlayerHistoryAng[p][at][i] = d->ang[i];
    }
}

void CharacterPlainDestroy(Task* task) {
    PlayerWork* w = WorkOf(task);
    for (s32 p = 0; p < PLAYER_MAX; p++) {
        if (PlayerTaskTbl[p] != task) continue;
        PlayerTaskTbl[p] = nullptr;
        PlayerData1Tbl[p] = nullptr;
        PlayerWorkTbl[p] = nullptr;
        PlayerWork64Tbl[p] = nullptr;
    }
    if (w) MemFreeG(w, kFigureFile, 140);
    if (task->work16) task->work16->word[0] = 0;
}
