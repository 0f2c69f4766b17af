// The stadium's menu master, its widgets and the guide robot.
#include "src/Pemu/stg_stadium/cave_menu.h"

#include <cstring>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/menu/menu.h"

CaveMenuWork* CaveMenu = nullptr;

namespace {
constexpr SeId SE_CAVE_MOVE = 32768;
constexpr SeId SE_CAVE_BACK = 32787;
constexpr SeId SE_CAVE_RACE = 4146;
constexpr SeId SE_CAVE_DECIDE = 4110;

void MasterDestruct(Task* task) {
    if (CaveMenu && CaveMenu->master == task) {
        MEM_FREE(CaveMenu);
        CaveMenu = nullptr;
    }
}

void RaceChosen() {
    SeStopAll();
    MusicStop();
    VoiceStopAll();
    GardenCarriedSlot = nullptr;
    GardenObjectsStore();
    if (GardenArea != GARDEN_AREA_ENTRANCE) {
        GardenAreaPrevious = GardenArea;
        GardenAreaRequested = GARDEN_AREA_ENTRANCE;
    }
    StageEndCode = 4;
    SeStart(SE_CAVE_RACE, nullptr, 0, 0);
    ParticleKindsClear();
    SeStart(SE_CAVE_DECIDE, nullptr, 0, 0);
}

CaveWidgetWork* WidgetOf(Task* t) {
    return reinterpret_cast<CaveWidgetWork*>(t->work56);
}

// Opening, highlight and closing of the three kinds of widget.
void WidgetExec(Task* task) {
    CaveWidgetWork* w = WidgetOf(task);
    if (!CaveMenu || !w) {
        TaskRetire(task);
        return;
    }
    const bool arrow = w->kind == 2;
    const f32 full = w->kind == 0 ? 432.0f : 112.0f;
    const f32 grow = w->kind == 0 ? 32.0f : 16.0f;
    if (CaveMenu->closing && w->state < 3) {
        w->state = 3;
        w->timer = 0;
    }
    w->angle += 1792;
    const bool lit = w->kind != 0 && CaveMenu->cursor == w->item;
    w->glow += lit ? 0.05f : -0.05f;
    w->glow = w->glow < 0.0f ? 0.0f : (w->glow > 1.0f ? 1.0f : w->glow);
    switch (w->state) {
    case 0:
        if (++w->timer >= 20) w->state = 1;
        break;
    case 1: {
        CaveMenu->busy = 1;
        bool done;
        if (arrow) {
            if (w->segments < 13) ++w->segments;
            done = w->segments >= 13;
        } else {
            w->width += grow;
            if (w->width > full) w->width = full;
            done = w->width >= full;
        }
        w->alpha += 0.05f;
        if (w->alpha > 1.0f) w->alpha = 1.0f;
        if (done && w->alpha >= 1.0f) w->state = 2;
        break;
    }
    case 2:
        break;
    case 3:
        CaveMenu->busy = 1;
        if (++w->timer >= 30) w->state = 4;
        break;
    default: {
        CaveMenu->busy = 1;
        w->alpha -= 0.08f;
        if (w->alpha < 0.0f) w->alpha = 0.0f;
        bool gone;
        if (arrow) {
            if (w->segments > 0) --w->segments;
            gone = w->segments == 0;
        } else {
            w->width -= 20.0f;
            if (w->width < 0.0f) w->width = 0.0f;
            gone = w->width <= 0.0f;
        }
        if (gone && w->alpha <= 0.0f) TaskRetire(task);
        break;
    }
    }
}

void WidgetCreate(s32 kind, s32 item, f32 x, f32 y, const char* name) {
    Task* t = TaskSpawn(TASK_DATA1, 3, WidgetExec, name);
    if (!t) return;
    t->work56 = TaskWork56New();
    if (!t->work56) {
        TaskRetire(t);
        return;
    }
    CaveWidgetWork* w = WidgetOf(t);
    std::memset(w, 0, sizeof *w);
    w->kind = kind;
    w->item = item;
    if (t->data1) t->data1->pos = {x, y, 0.0f};
}

void BlinketExec(Task* task) {
    if (task->data1) ++task->data1->timer; // the motion's frame
}
} // namespace

void CaveMenuMasterExec(Task*) {
    CaveMenuWork* m = CaveMenu;
    if (!m) return;
    const u32 press = PadPress[0];
    if (press & MENU_UP) {
        if (m->cursor > 0) --m->cursor;
        SeStart(SE_CAVE_MOVE, nullptr, 0, 0);
    }
    if (press & MENU_DOWN) {
        if (m->cursor < CAVE_ITEM_BACK) ++m->cursor;
        SeStart(SE_CAVE_MOVE, nullptr, 0, 0);
    }
    if (press & MENU_CONFIRM) {
        if (m->cursor == CAVE_ITEM_RACE) {
            RaceChosen();
        } else if (m->cursor == CAVE_ITEM_KARATE) {
            GardenAreaChangeRequest(GARDEN_AREA_KARATE);
            SeStart(SE_CAVE_DECIDE, nullptr, 0, 0);
        } else {
            GardenAreaChangeRequest(GARDEN_AREA_NEUT);
            SeStart(SE_CAVE_BACK, nullptr, 0, 0);
        }
    } else if (press & MENU_BACK) {
        if (m->cursor != CAVE_ITEM_BACK) {
            m->cursor = CAVE_ITEM_BACK;
            SeStart(SE_CAVE_MOVE, nullptr, 0, 0);
        } else {
            GardenAreaChangeRequest(GARDEN_AREA_NEUT);
            SeStart(SE_CAVE_BACK, nullptr, 0, 0);
        }
    }
    if (CaveMenu) CaveMenu->busy = 0;
}

void CaveMenuCreate() {
    if (!CaveMenu) {
        CaveMenu = static_cast<CaveMenuWork*>(MEM_ALLOC(sizeof(CaveMenuWork)));
        if (!CaveMenu) return;
        std::memset(CaveMenu, 0, sizeof *CaveMenu);
        Task* t = TaskSpawn(TASK_DATA1, 2, CaveMenuMasterExec, "AL_CaveMenuMaster");
        if (!t) {
            MEM_FREE(CaveMenu);
            CaveMenu = nullptr;
            return;
        }
        CaveMenu->master = t;
        t->dest = MasterDestruct;
    }
    WidgetCreate(1, CAVE_ITEM_BACK, 320.0f, 400.0f, "BackButtonExecutor");
    WidgetCreate(0, -1, 320.0f, 56.0f, "WelcomeExecutor");
    WidgetCreate(2, CAVE_ITEM_RACE, 320.0f, 128.0f, "CaveArrowExecutor");
    WidgetCreate(2, CAVE_ITEM_KARATE, 320.0f, 184.0f, "CaveArrowExecutor");
}

Task* CaveBlinketCreate(f32 x, f32 y, f32 z) {
    Task* t = TaskSpawn(TASK_DATA1, 3, BlinketExec, "CaveBlinketExec");
    if (t && t->data1) t->data1->pos = {x, y, z};
    return t;
}
