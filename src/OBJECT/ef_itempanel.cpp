// The item panel ("itemBoxManager", one per player) and the item icon drawers.
#include "src/OBJECT/ef_itempanel.h"
#include "src/OBJECT/common_textures.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"

Task* ItemPanels[2] = {nullptr, nullptr};

namespace {
const char kFile[] = "ef_itempanel";
const f32 kStartX = -60.0f;
const f32 kFullSize = 64.0f;
const s32 kHold = 60;

KZS_TEXTURE_NAME g_iconNames[19] = {
    {"itemp_10ring", 0, nullptr},  {"itemp_20ring", 0, nullptr},     {"itemp_5ring", 0, nullptr},
    {"itemp_barrier", 0, nullptr}, {"itemp_bomb", 0, nullptr},       {"itemp_life", 0, nullptr},
    {"itemp_magnet", 0, nullptr},  {"itemp_randomring", 0, nullptr}, {"itemp_speed", 0, nullptr},
    {"itemp_super", 0, nullptr},   {"itemp_1up", 0, nullptr},        {"itemp_1up4", 0, nullptr},
    {"itemp_1up3", 0, nullptr},    {"itemp_1up6", 0, nullptr},       {"itemp_1up2", 0, nullptr},
    {"itemp_1up5", 0, nullptr},    {"itemp_1up3", 0, nullptr},       {"itemp_1up6", 0, nullptr},
    {"itemp_1up", 0, nullptr}};
KZS_TEXTURE_LIST g_iconList = {g_iconNames, 19};
// One frame per texture entry: 64 x 64, centred, the whole texture.
KZS_SPRITE_FRAME g_iconFrames[19];
bool g_framesReady = false;

// The texture entry of a kind: the extra life shows the drawn screen's character.
s32 IconEntry(s32 kind) {
    if (kind != ITEM_KIND_EXTRA_LIFE) return kind;
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const PlayerWork* pw = PlayerWorkTbl[screen];
    if (!pw || pw->baseChar < 0) return 10;
    // Only base characters 0 to 8 have an icon of their own; any other keeps the plain one.
    if (pw->baseChar > 8) {
        static bool said = false;
        if (!said) GameLogWarn("item panel: no extra-life icon for base character %d", (int)pw->baseChar);
        said = true;
        return 10;
    }
    return 10 + pw->baseChar;
}

const KZS_SPRITE_FRAME* Frames() {
    if (!g_framesReady) {
        for (KZS_SPRITE_FRAME& f : g_iconFrames)
            f = {64, 64, 32, 32, 0, 0, 256, 256, 0, 0};
        for (s32 i = 0; i < 19; i++)
            g_iconFrames[i].textureIndex = (s16)i;
        g_framesReady = true;
    }
    return g_iconFrames;
}
} // namespace

ItemPanelWork* ItemPanelWorkOf(const Task* task) {
    return task ? SlotAs<ItemPanelWork*>(task->work64) : nullptr;
}

Task* ItemPanelCreate(s32 player) {
    Task* t = TaskSpawn(TASK_DATA1, 3, ItemPanelStep, "itemBoxManager");
    if (!t) return nullptr;
    ItemPanelWork* w = static_cast<ItemPanelWork*>(MemCallocG(1, sizeof(ItemPanelWork), kFile, 317));
    if (!w) {
        TaskRelease(t);
        return nullptr;
    }
    SlotSet(t->work64, w);
    t->disp4 = ItemPanelDisplay;
    t->dest = ItemPanelDestroy;
    t->data1->action = 0;
    t->data1->byte3 = (u8)player;
    return t;
}

TaskData1* ItemPanelShow(s32 player, s32 kind) {
    if (kind == ITEM_KIND_NONE || player < 0 || player > 1 || !HudShown) return nullptr;
    if (!ItemPanels[player]) {
        ItemPanels[player] = ItemPanelCreate(player);
        if (!ItemPanels[player]) return nullptr;
    }
    Task* t = ItemPanels[player];
    ItemPanelWork* w = ItemPanelWorkOf(t);
    if (w->count >= ITEM_ICON_MAX) {
        // The record holds twenty icons: a further one is dropped rather than written past it.
        GameLogWarn("item panel: icon %d dropped, the panel is full", (int)kind);
    } else {
        w->icons[w->count] = {kind, kStartX, kFullSize};
        w->count++;
    }
    t->data1->action = 1;
    return t->data1;
}

void ItemPanelStep(Task* task) {
    TaskData1* d = task->data1;
    ItemPanelWork* w = ItemPanelWorkOf(task);
    if (!d || !w) {
        TaskRelease(task);
        return;
    }
    switch (d->action) {
    case 1: {
        const s32 n = w->count;
        s32 arrived = 0;
        for (s32 i = 0; i < n; i++) {
            ItemPanelIcon& ic = w->icons[i];
            ic.x += 30.0f;
            const f32 slot = (f32)((n - 1) * 40 + 320 - 80 * i);
            if (ic.x >= slot) {
                ic.x = slot;
                arrived++;
            }
            ic.size = ic.size + 0.2f > kFullSize ? kFullSize : ic.size + 0.2f;
        }
        if (arrived == n) {
            d->action = 2;
            w->timer = 0;
        }
        break;
    }
    case 2:
        for (s32 i = 0; i < w->count; i++)
            w->icons[i].size = w->icons[i].size + 0.2f > kFullSize ? kFullSize : w->icons[i].size + 0.2f;
        if (++w->timer > kHold) {
            w->timer = kHold;
            d->action = 3;
        }
        break;
    case 3:
        for (s32 i = 0; i < w->count; i++)
            w->icons[i].size = (f32)w->timer * kFullSize / (f32)kHold;
        if (--w->timer <= 0) {
            w->count = 0;
            d->action = 0;
        }
        break;
    default:
        TaskRelease(task);
        break;
    }
}

void ItemPanelDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const ItemPanelWork* w = ItemPanelWorkOf(task);
    if (!d || !w) return;
    const s32 player = d->byte3;
    const s32 screen = CameraCurScreen;
    if (screen != player && (SplitScreen || TwoPlayerMode == 0)) return;
    const s32 screens = CameraScreenCount > 0 ? CameraScreenCount : 1;
    // The icon places are whole-screen places: two-player play draws them over the whole screen
    // whichever half the pass was set up for.
    const FullScreenViewport full(TwoPlayerMode != 0);
    for (s32 i = 0; i < w->count; i++) {
        f32 x, size;
        if (TwoPlayerMode == 0 || SplitScreen) {
            x = w->icons[i].x / (f32)screens + (f32)screen * 320.0f;
            size = w->icons[i].size / (f32)screens;
        } else {
            x = w->icons[i].x * 0.5f + (f32)player * 320.0f;
            size = w->icons[i].size * 0.5f;
        }
        const KZS_VECTOR at = {x, 370.0f, 0.952381f};
        ItemIconDraw2D(&at, w->icons[i].kind, size);
    }
}

void ItemPanelDestroy(Task* task) {
    const s32 player = task->data1 ? task->data1->byte3 : -1;
    if (player >= 0 && player < 2 && ItemPanels[player] == task) ItemPanels[player] = nullptr;
    ItemPanelWork* w = ItemPanelWorkOf(task);
    if (w) MemFreeG(w, kFile, 354);
    task->work64 = nullptr;
}

s32 ItemIconDraw2D(const KZS_VECTOR* point, s32 kind, f32 size) {
    if (kind < 0 || kind > ITEM_KIND_MAX || !TexListSetIfLoaded(&g_iconList)) return 0;
    // Pushed out from the centre as far as the window is wider than 4:3.
    const f32 a = HudWideFactor();
    KZS_SPRITE s = {};
    s.pos = {point->x + (a - 1.0f) * (point->x - 320.0f), point->y, point->z};
    s.scaleX = s.scaleY = size / 64.0f;
    s.texlist = &g_iconList;
    s.frames = Frames();
    kzDrawSprite2D(IconEntry(kind), &s, point->z, SPRITE_BLEND_2D);
    return 1;
}

s32 ItemIconDraw(s32 kind, const KZS_VECTOR* point, KZS_ANGLE yaw, f32 scale) {
    if (kind < 0 || kind > ITEM_KIND_MAX || !TexListSetIfLoaded(&g_iconList)) return 0;
    if (!kzPushMatrix()) return 0;
    kzTranslate(kzMatrixStack.current, point->x, point->y, point->z);
    kzRotateY(kzMatrixStack.current, yaw);
    kzScale(scale, scale, scale);
    // The icon is a flat unit square facing +z with the whole texture: it turns and scales with
    // the matrix, as a model does (a screen sprite would keep neither the yaw nor the scale).
    static const KzWorldTexVertex kSquare[4] = {{-0.5f, 0.5f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                                {-0.5f, -0.5f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                                {0.5f, 0.5f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                                {0.5f, -0.5f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f}};
    kzSetTexture(IconEntry(kind));

    kzBeginTexturedPolygon3D(1);
    kzDrawTexturedStrip3D(kSquare, 4);
    kzPopMatrix();
    return 1;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonItemPanelTextureLists[] = {&g_iconList, nullptr};
