// The effect tests' player (see test_figure.h).
#include "tests/support/test_figure.h"

#include <algorithm>
#include <cstring>

#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/memmgr.h"
#include "src/task.h"

namespace {
// Keeps a motionless player on the player core and counts, per player index, its execs and the
// frames in which it was hit; it also fills the effect texture lists for tests that draw.
// TestFigureCreate makes the task and resets the counters, Exec updates them, and
// TestFigureStateOf reads them. The counters lie outside the record, so they can still be read
// after Destroy has freed it.
constexpr u32 kRecordSize = std::max({sizeof(WalkerWork), sizeof(TarvoWork), sizeof(GrothaWork)});
TestFigureState g_state[PLAYER_MAX];

void Exec(Task* task) {
    PlayerWork* pw = PlayerWorkOfTask(task);
    if (!pw || pw->pl < 0 || pw->pl >= PLAYER_MAX) return;
    TestFigureState& s = g_state[pw->pl];
    s.execs++;
    if (task->data1->status & PLST_HIT) {
        // execs has already been raised for this frame, so the number counts from one: a hit first
        // found in the third exec gives 3.
        if (s.hits++ == 0) s.firstHit = s.execs;
        task->data1->status &= (u16)~PLST_HIT;
    }
    ColliEnlist(task);
    PlayerFrameStart(task->data1, task->work64, pw);
}

void Destroy(Task* task) {
    PlayerWork* pw = PlayerWorkOfTask(task);
    if (!pw) return;
    if (pw->pl >= 0 && pw->pl < PLAYER_MAX && PlayerWorkTbl[pw->pl] == pw) PlayerCommonFree(pw->pl);
    MEM_FREE(pw);
    task->work16 = nullptr;
}
} // namespace

Task* TestFigureCreate(s32 index, s8 charId, s8 baseChar) {
    if (index < 0 || index >= PLAYER_MAX) return nullptr;
    Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK64, 1, Exec, "TestFigure");
    if (!task) return nullptr;
    PlayerWork* pw = static_cast<PlayerWork*>(MEM_CALLOC(1, kRecordSize));
    if (!pw) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->work16, pw);
    task->dest = Destroy;
    pw->pl = (s8)index;
    pw->baseChar = baseChar;
    pw->charId = charId;
    PlayerCommonInit(task, index);
    // The player table tells whether the registration took place. Destroy makes the same
    // comparison, so giving up here does not unregister another player who holds the index.
    if (PlayerWorkTbl[index] != pw) {
        TaskRelease(task);
        return nullptr;
    }
    ColliShape body{};
    body.form = COLLI_FORM_BODY;
    body.centre = {0.0f, pw->phys.centerHeight, 0.0f};
    body.a = pw->phys.radius;
    body.b = pw->phys.height;
    ColliAttach(task, &body, 1, 0);
    ColliCalcRadius(task);
    g_state[index] = {0, -1, 0};
    return task;
}

TestFigureState& TestFigureStateOf(s32 index) {
    return g_state[index < 0 || index >= PLAYER_MAX ? 0 : index];
}

namespace {
KZS_TEXTURE_LIST* const kEffectLists[4] = {&EffTexListTarvo, &EffTexListDravik, &EffTexListLirra,
                                           &EffTexListMetalTarvo};
KZS_TEXTURE_SURFACE g_effectSurfaces[4][EFF_TEX_COUNT];
KZS_TEXTURE_SLOT g_effectSlots[4][EFF_TEX_COUNT];
} // namespace

EffectListsHeld::EffectListsHeld() {
    for (int l = 0; l < 4; l++) {
        for (u32 i = 0; i < kEffectLists[l]->count && i < (u32)EFF_TEX_COUNT; i++) {
            g_effectSurfaces[l][i] = {};
            // Each list has its own range of ids, so no two surfaces share one: list 1 starts at
            // 9000 + EFF_TEX_COUNT, just after the last id list 0 can use.
            g_effectSurfaces[l][i].id = 9000 + l * EFF_TEX_COUNT + (s32)i;
            g_effectSlots[l][i] = {};
            g_effectSlots[l][i].paletteBank = -1;
            g_effectSlots[l][i].surface = &g_effectSurfaces[l][i];
            kEffectLists[l]->entries[i].slot = &g_effectSlots[l][i];
        }
    }
}

EffectListsHeld::~EffectListsHeld() {
    for (KZS_TEXTURE_LIST* list : kEffectLists)
        for (u32 i = 0; i < list->count; i++)
            list->entries[i].slot = nullptr;
}
