// The stadium's menu master, its widgets and the guide robot.
#include "src/Pemu/stg_stadium/cave_menu.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_menu_se.h"
#include "src/Pemu/al_stage.h"
#include "src/datalib.h"
#include "src/motionctrl.h"
#include "src/stagelight.h"

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/pemu_main.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/menu/menu.h"
#include "src/texture.h"

// Runs the stadium hall's menu: a master task moves a cursor over three choices and acts on
// confirm or back, while widget tasks animate and draw themselves from the shared CaveMenu record.
// CaveMenuCreate allocates that record before it spawns the tasks, since a widget that finds it
// null retires itself. Widgets read the cursor and the closing flag from it and raise busy, which
// the master clears at the end of its step. When the master is destroyed, its destructor frees the
// record. The guide robot is a separate task with its own motion controller and uses none of this.
CaveMenuWork* CaveMenu = nullptr;

namespace {
// The owner check keeps a master that is destroyed late from freeing a record that belongs to a
// newer one. The null left in CaveMenu is also what makes surviving widgets retire on their next
// step.
void MasterDestruct(Task* task) {
    if (CaveMenu && CaveMenu->master == task) {
        MEM_FREE(CaveMenu);
        CaveMenu = nullptr;
    }
}

// Unlike the other two choices this one sets StageEndCode and makes no area request, so it does
// the leaving work here: sounds stopped, the carried slot dropped, the garden's objects stored.
void RaceChosen() {
    GardenChangeSoundsStop();
    GardenCarriedSlot = nullptr;
    GardenObjectsStore();
    if (GardenArea != GARDEN_AREA_ENTRANCE) {
        GardenAreaPrevious = GardenArea;
        GardenAreaRequested = GARDEN_AREA_ENTRANCE;
    }
    StageEndCode = 4;
    SeStart(AL_SE_MENU_GO, nullptr, 0, 0);
    ParticleKindsClear();
    SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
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
    // Full sizes and growth a frame: the banner needs 14 frames (432 / 32 = 13.5) and the button 7
    // (112 / 16). The arrow counts 13 segments instead and uses neither value.
    const f32 full = w->kind == 0 ? 432.0f : 112.0f;
    const f32 grow = w->kind == 0 ? 32.0f : 16.0f;
    // Closing may interrupt a widget that still waits or opens; the test for states below 3
    // restarts the timer just once. A widget caught in state 0 has no width and no alpha, so it
    // retires on its first step of state 4.
    if (CaveMenu->closing && w->state < 3) {
        w->state = 3;
        w->timer = 0;
    }
    // At 1792 of 65536 units a frame, one pulse takes about 37 frames.
    w->angle += 1792;
    const bool lit = w->kind != 0 && CaveMenu->cursor == w->item;
    // The glow needs about 20 frames from end to end, so when the cursor moves the old item fades
    // while the new one lights up.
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
        // Alpha needs about 20 frames, longer than the growth of all three kinds, so it decides
        // when the widget counts as open.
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
        // Alpha is gone after 13 frames, but the banner takes 22 to shrink (432 / 20). The task
        // lives on undrawn until both have reached zero.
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

// Frames of the stadium menu sheet (256 x 256): the banner's body strip, end cap and ornament;
// the button's body strip and end cap; the arrow's head and 16-px segment; and the captions
// (welcome, race, karate, back).
enum : s32 {
    F_BANNER, F_BANNER_CAP, F_ORNAMENT, F_BUTTON, F_BUTTON_CAP, F_HEAD, F_SEGMENT,
    F_WELCOME, F_RACE, F_KARATE, F_BACK, F_COUNT
};
// Indexed by the enum above, so both must keep the same order. A row holds the frame's size and
// then its texel corners.
const KZS_SPRITE_FRAME kFrames[F_COUNT] = {
    {16, 40, 0, 0, 0, 0, 16, 40, 0, 0},      {16, 40, 0, 0, 16, 0, 32, 40, 0, 0},
    {32, 32, 0, 0, 32, 0, 64, 32, 0, 0},     {16, 32, 0, 0, 64, 0, 80, 32, 0, 0},
    {16, 32, 0, 0, 80, 0, 96, 32, 0, 0},     {32, 32, 0, 0, 96, 0, 128, 32, 0, 0},
    {16, 24, 0, 0, 128, 0, 144, 24, 0, 0},   {192, 32, 0, 0, 0, 64, 192, 96, 0, 0},
    {96, 24, 0, 0, 0, 96, 96, 120, 0, 0},    {96, 24, 0, 0, 96, 96, 192, 120, 0, 0},
    {64, 24, 0, 0, 0, 128, 64, 152, 0, 0},
};
constexpr f32 WIDGET_DEPTH = -20.0f;

void Sprite(s32 n, f32 x, f32 y, f32 sx = 1.0f, f32 sy = 1.0f) {
    AlSpriteDraw(&CaveMenuTexList, kFrames, n, x, y, WIDGET_DEPTH, sx, sy, 0, 0);
}

f32 PulseScale(const CaveWidgetWork* w) {
    // Without glow the scale stays at 1; at full glow it swings between 0.9 and 1.1.
    return 1.0f + 0.1f * w->glow * std::sin(static_cast<f32>(w->angle & 0xFFFF) * (6.2831853f / 65536.0f));
}

// A strip of the given width centred at x with its two end caps (the right one mirrored).
void Strip(s32 body, s32 cap, f32 x, f32 y, f32 width) {
    if (width <= 0.0f) return;
    // The body frames are 16 px wide, hence width / 16: the full banner of 432 is scaled by 27.
    // The caps' centres lie 8 px beyond the ends, at 96 and 544 for a banner centred on 320.
    Sprite(body, x, y, width / 16.0f, 1.0f);
    Sprite(cap, x - width * 0.5f - 8.0f, y);
    Sprite(cap, x + width * 0.5f + 8.0f, y, -1.0f, 1.0f);
}

void WidgetDisplay(Task* task) {
    const CaveWidgetWork* w = WidgetOf(task);
    if (!w || !task->data1 || w->alpha <= 0.0f) return;
    const f32 x = task->data1->pos.x, y = task->data1->pos.y;
    // Plain while not highlighted; toward gold by the glow.
    const f32 g = w->glow;
    AlSpriteColourSet(w->alpha, 1.0f, 1.0f - 0.2f * g, 1.0f - 0.8f * g);
    const f32 pulse = PulseScale(w);
    switch (w->kind) {
    case 0:
        Strip(F_BANNER, F_BANNER_CAP, x, y, w->width);
        Sprite(F_ORNAMENT, x - w->width * 0.5f - 32.0f, y, pulse, pulse);
        Sprite(F_ORNAMENT, x + w->width * 0.5f + 32.0f, y, -pulse, pulse);
        // The caption waits for the full width and disappears with the first shrinking step of the
        // closing.
        if (w->width >= 432.0f) Sprite(F_WELCOME, x, y);
        break;
    case 1:
        Strip(F_BUTTON, F_BUTTON_CAP, x, y, w->width * pulse);
        if (w->width >= 112.0f) Sprite(F_BACK, x, y, pulse, pulse);
        break;
    default: {
        // The race arrow runs to the right of its head, the karate arrow to the left.
        const f32 dir = w->item == CAVE_ITEM_RACE ? 1.0f : -1.0f;
        // For the race arrow at x = 320 the head is centred on 216 and the 13 segments on 240 to
        // 432, so the arrow covers 200 to 440 and is centred on x. The caption's offset of 16
        // centres it on the segments alone (232 to 440).
        const f32 head = x - dir * 104.0f;
        for (s32 i = 0; i < w->segments; ++i)
            Sprite(F_SEGMENT, head + dir * (24.0f + 16.0f * static_cast<f32>(i)), y);
        Sprite(F_HEAD, head, y, -dir * pulse, pulse);
        if (w->segments >= 13) Sprite(w->item == CAVE_ITEM_RACE ? F_RACE : F_KARATE, x + dir * 16.0f, y);
        break;
    }
    }
    // The sprite colour stays set between draws; without this reset, later sprites could take on
    // the widget's tint and alpha.
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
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
    // All zero means state 0 with no width or alpha, so the widget stays undrawn through its 20
    // waiting frames.
    std::memset(w, 0, sizeof *w);
    w->kind = kind;
    w->item = item;
    if (t->data1) t->data1->pos = {x, y, 0.0f};
    t->disp = WidgetDisplay;
}

// ---- The guide robot ----
// Its model and its one looping motion come from the data module.
DataExportCache g_robotModel = {};
DataExportCache g_robotMotion = {};
MotionEntry g_robotTable[1] = {};

struct BlinketWork {
    MotionCtrl* motion;
};
static_assert(sizeof(BlinketWork) <= 56);

BlinketWork* BlinketOf(Task* t) {
    return t ? reinterpret_cast<BlinketWork*>(t->work56) : nullptr;
}

void BlinketExec(Task* task) {
    if (BlinketWork* b = BlinketOf(task))
        if (b->motion) MotionCtrlStep(b->motion);
}

void BlinketDisplay(Task* task) {
    const BlinketWork* b = BlinketOf(task);
    TaskData1* d = task->data1;
    if (!b || !b->motion || !d) return;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_robotModel, "object_al_stadium_blinket", "stadium guide robot"));
    if (!model || !TexListSetIfLoaded(&StadiumObjTexList)) return; // only with the stadium's own textures
    // The early returns all come before this line, so the player light set here is replaced by the
    // object light at the end even when the matrix push fails.
    StageLightSetForPlayer(0);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateYOpt(d->ang[1], nullptr);
        MotionCtrlDraw(b->motion, model);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

void BlinketDestruct(Task* task) {
    BlinketWork* b = BlinketOf(task);
    if (b && b->motion) {
        MEM_FREE(b->motion);
        b->motion = nullptr;
    }
}
} // namespace

void CaveMenuMasterExec(Task*) {
    CaveMenuWork* m = CaveMenu;
    if (!m) return;
    // Up and down are handled before confirm, so pressing both in one frame acts on the item just
    // reached. The cursor stops at both ends, but the move sound plays there too.
    const u32 press = PadPress[0];
    if (press & MENU_UP) {
        if (m->cursor > 0) --m->cursor;
        SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
    }
    if (press & MENU_DOWN) {
        if (m->cursor < CAVE_ITEM_BACK) ++m->cursor;
        SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
    }
    if (press & MENU_CONFIRM) {
        if (m->cursor == CAVE_ITEM_RACE) {
            RaceChosen();
        } else if (m->cursor == CAVE_ITEM_KARATE) {
            GardenAreaChangeRequest(GARDEN_AREA_KARATE);
            SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        } else {
            GardenAreaChangeRequest(GARDEN_AREA_NEUT);
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        }
    } else if (press & MENU_BACK) {
        // The first back press just moves the cursor to the back button; a second one there
        // leaves, as confirming that button does.
        if (m->cursor != CAVE_ITEM_BACK) {
            m->cursor = CAVE_ITEM_BACK;
            SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        } else {
            GardenAreaChangeRequest(GARDEN_AREA_NEUT);
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        }
    }
    // Tests the global again and not m, so that a choice which ended the menu leads to no write
    // into a freed record. Widgets still animating raise busy again in their own step.
    if (CaveMenu) CaveMenu->busy = 0;
}

void CaveMenuCreate() {
    // An existing record and master are kept, but the four widgets are spawned on every call, so a
    // call while a menu is open adds a second set.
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
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 3, BlinketExec, "CaveBlinketExec");
    if (!t) return nullptr;
    BlinketWork* b = BlinketOf(t);
    t->data1->pos = {x, y, z};
    t->data1->ang[1] = 0;
    // The robot's motion table: its motion looped over its frames (none without the data module).
    auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&g_robotMotion, "motion_al_stadium_blinket", "stadium guide robot"));
    // The end is the last frame's number: 61 frames give 60.0, while a missing motion or a single
    // frame gives 0.
    const f32 end = motion && motion->frameCount > 1 ? static_cast<f32>(motion->frameCount - 1) : 0.0f;
    g_robotTable[0] = {motion, MOTION_PLAY_LOOP, 0, -1, 15, 0.0f, end, 1.0f};
    // Without memory for the controller the robot's task is still returned, but it neither steps
    // nor draws.
    b->motion = static_cast<MotionCtrl*>(MEM_ALLOC(sizeof(MotionCtrl)));
    if (b->motion) {
        std::memset(b->motion, 0, sizeof *b->motion);
        MotionCtrlInit(b->motion, g_robotTable);
        MotionCtrlSet(b->motion, 0);
    }
    t->disp = BlinketDisplay;
    t->dest = BlinketDestruct;
    return t;
}
