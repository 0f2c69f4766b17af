// The menu screen effect: the themed background picture behind every menu screen but the title.
// On a 4:3 window it is built from the eight tiles of the theme's texture archive, on a wider
// window it is one wide picture per theme and language group. It fades with its record's show.
#include <cstdio>
#include <cstring>

#include "engine/asyn_do.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/move.h"
#include "src/task.h"
#include "src/texture.h"

ScreenEffectRecord ScreenEffectRec;
f32 ScreenEffectFade = 0.0f;
s32 ScreenEffectIndex = -1;
TextureBinding* ScreenEffectPicture = nullptr;

namespace {
enum : s32 { THEMES = 11, TILES = 8 };
const char* const kArchives[2][THEMES] = {
    {"BG_default", "BG_dravik", "BG_vireen", "BG_drumlow", "BG_ondrel", "BG_secretary", "BG_blinket",
     "BG_lirra", "BG_pibbo", "BG_grotha", "BG_tarvo"},
    {"BG_default_e", "BG_dravik_e", "BG_vireen_e", "BG_drumlow_e", "BG_ondrel_e", "BG_secretary_e",
     "BG_blinket_e", "BG_lirra_e", "BG_pibbo_e", "BG_grotha_e", "BG_tarvo_e"},
};
KZS_TEXTURE_NAME g_names[THEMES][TILES];
KZS_TEXTURE_LIST g_lists[THEMES];

KZS_TEXTURE_LIST* ThemeList(s32 theme) {
    g_lists[theme].entries = g_names[theme];
    g_lists[theme].count = TILES;
    return &g_lists[theme];
}
s32 RegionSet() {
    return RegionCode != 0 ? 1 : 0;
}
bool Narrow() {
    return !(MenuAspect() > 1.0f);
}

void Exec(Task*) {
    screenEffectExec();
}

void Display(Task*) {
    ScreenEffectDisplay();
}
} // namespace

void screenEffectExec() {
    const s32 moved = FloatStepToward(&ScreenEffectFade, ScreenEffectRec.h.show ? 1.0f : 0.0f, 1.0f / 30.0f);
    ScreenEffectRec.h.busy = moved ? 1 : 0;
}

void ScreenEffectDisplay() {
    if (MenuId == MENU_TITLE) return;
    if (ScreenEffectIndex == -1) {
        // Released under the running screen (a reset): loaded again here, in the middle of a draw
        // pass, so the load keeps the current frame up instead of the now-loading overlay, and
        // the overlay is not held up after it.
        const s32 mode = NowLoadingMode;
        NowLoadingMode = 0;
        ScreenEffectLoad(2);
        NowLoadingMode = mode;
        LoadingActive = 0;
        LoadingAfterFrames = 0;
    }
    if (ScreenEffectFade == 0.0f) return;
    if (Narrow()) {
        if (ScreenEffectIndex < 0) return;
        MenuSetSpriteFade(ScreenEffectFade);
        const KZS_VECTOR origin = {0.0f, 0.0f, -12000.0f};
        MenuDrawTiledPicture(ThemeList(ScreenEffectIndex), 0, &origin);
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        StripFlagAndMask = MenuSavedRenderWords[0];
        StripFlagOrMask = MenuSavedRenderWords[1];
        return;
    }
    if (!ScreenEffectPicture) return;
    const f32 r = MenuAspect();
    TextureRectDraw(ScreenEffectPicture, (r - 1.0f) * -320.0f, 0.0f, 640.0f * r, 480.0f, 0.00012196609f, 0.0f,
                    0.0f, 640.0f * r / 1024.0f, 0.9375f, 0xFFFFFFFFu);
}

void ScreenEffectLoad(s32) {
    const s32 theme = MenuThemeGet();
    if (Narrow()) {
        if (ScreenEffectIndex == theme) return;
        if (ScreenEffectIndex >= 0) kzReleaseTextureList(ThemeList(ScreenEffectIndex));
        ScreenEffectIndex = theme;
        TexArchiveLoad(kArchives[RegionSet()][theme], ThemeList(theme));
        return;
    }
    char path[80];
    const s32 group = TextLanguage > 0 ? 1 : 0;
    std::snprintf(path, sizeof(path), "/QEL/screenEffect_DLC_%d/DLC_menu_%d_%d.dds", group, group, theme);
    MenuPictureFree(&ScreenEffectPicture);
    ScreenEffectIndex = theme;
    ScreenEffectPicture = TextureFileLoad(path);
}

void ScreenEffectRelease() {
    if (ScreenEffectIndex >= 0 && ScreenEffectIndex < THEMES)
        kzReleaseTextureList(ThemeList(ScreenEffectIndex));
    ScreenEffectIndex = -1;
    MenuPictureFree(&ScreenEffectPicture);
}

void ScreenEffectCreate() {
    std::memset(&ScreenEffectRec, 0, sizeof(ScreenEffectRec));
    MenuScreenTaskCreate("screenEffectExec", Exec, Display, ScreenEffectDestroy);
    ScreenEffectReset();
}

void ScreenEffectReset() {
    const s32 loaded = ScreenEffectRec.h.loaded;
    std::memset(&ScreenEffectRec, 0, sizeof(ScreenEffectRec));
    if (loaded == 1) ScreenEffectRelease();
    ScreenEffectFade = 0.0f;
    ScreenEffectIndex = -1;
    ScreenEffectRec.h.loaded = loaded;
}

void ScreenEffectScreenLoad() {
    if (ScreenEffectRec.h.loaded) return;
    ScreenEffectLoad(1);
    ScreenEffectRec.h.loaded = 1;
}

void ScreenEffectUnload() {
    if (!ScreenEffectRec.h.loaded) return;
    ScreenEffectRelease();
    ScreenEffectRec.h.loaded = 0;
}

void ScreenEffectDestroy(Task*) {
    ScreenEffectUnload();
}
