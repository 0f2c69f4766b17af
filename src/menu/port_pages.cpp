// The port's instruction screens: the how-to-play pages (up to 23 pictures turned with left and
// right) and the control map (the controls of a game pad or of the keyboard, with a title). Both
// run as menus 23 and 21 from the help-and-options panel, or over a paused stage, where the stage
// loop opens, steps and closes them and their music plays in the second stream slot.
#include <cstdio>
#include <cstring>

#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/menu/port_screens.h"
#include "src/move.h"
#include "src/pad.h"
#include "port/launch_config.h"
#include "src/stage_session.h"
#include "src/sound.h"
#include "src/stage_loop.h"

// Runs two picture screens, the instruction pages and the control map, either as menus or over a
// paused stage. Each is loaded, opened, then faded, drawn and stepped on every call, with its
// state in its own PortPageRecord. MenuStep drives both: step 2 takes the player's input and step
// 3 waits for the fade-out. PortScreenInStage picks the route: a screen over a stage has its music
// in stream slot 1 and reports its end by returning 1, while a menu screen goes back to the help
// panel. PortPageOpen, PortPageStep and PortPageClose wrap the stage route and also pass on to the
// credits roll.
PortPageRecord HowToPlayRec;
PortPageRecord ControlMapRec;

namespace {
// Only this part of each page texture is stretched over the 640 x 480 screen.
constexpr f32 PAGE_U = 0.9365234f, PAGE_V = 0.7021484f;

// Keeps the colour at full white and lets only the alpha byte follow the fade: a fade byte of 0x80
// gives 0xFFFFFF80, where PortFadeColour gives 0x80808080.
u32 WhiteWithAlpha(f32 fade) {
    return 0xFFFFFF00u | (PortFadeColour(fade) & 0xFFu);
}

// The result goes into file names, so a language above 5 asks for the pictures of language 1.
s32 Language() {
    return TextLanguage <= 5 ? TextLanguage : 1;
}

// New presses of back, left and right by player 1, or player 2 in two-player play or with its
// pad shared.
u32 Presses() {
    u32 p = PadPress[0];
    if (TwoPlayerMode || SecondPadActive) p |= PadPress[1];
    return p;
}

// The menu's entry for a page screen: its row, the screen effect and the share data kept.
void MenuPageEnter(s32 row, const char* music) {
    const s32 rows[3] = {row, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(rows, 3, music, 1);
}

} // namespace

void PortFadeStep(MenuFlowHeader* h, f32* fade) {
    // Busy is worked out afresh on each call, so this must run before the step that reads it. A
    // full fade takes about 30 calls.
    h->busy = 0;
    if (FloatStepToward(fade, h->show ? 1.0f : 0.0f, 1.0f / 30.0f)) h->busy = 1;
}

void PortBackToHelpPanel(const MenuFlowHeader& h) {
    // Step 3 calls this again each time, so returning here just waits for the fade to finish.
    if (h.busy) return;
    MainMenuBack(4);
}

bool PortPageStepDue(MenuFlowHeader& h) {
    if (MenuFlowOpening(h)) return false;
    // Copied first, so the result speaks of the step on entry, whatever the return to the panel
    // does to MenuStep.
    const s32 step = MenuStep;
    if (step == 3) PortBackToHelpPanel(h);
    return step == 2;
}

// ---- How-to-play ---------------------------------------------------------------------------------

void HowToPlayPagesLoad() {
    PortPageRecord& r = HowToPlayRec;
    if (r.h.loaded) return;
    char pak[32];
    std::snprintf(pak, sizeof(pak), "\\QEL\\%s%d.pak", "howtoplay", Language());
    // The member loads below read from the pak opened here, so it is released only after the last
    // of them. For language 2 the pak is "\QEL\howtoplay2.pak" and its first member
    // "/howtoplay2/xbla_01.dds", which goes to pages[0].
    PakOpen(pak);
    // Each member loads in a worker job of its own, waited for here on the main thread: a job
    // of ours around it would run the waiting loop, and the loading screen, on the worker.
    for (s32 page = 1; page <= PORT_PAGE_COUNT; page++) {
        char member[64];
        std::snprintf(member, sizeof(member), "/%s%d/%s_%02d.dds", "howtoplay", Language(), "xbla", page);
        r.pages[page - 1] = PakTextureLoad(member);
    }
    PakCurrentRelease();
    r.h.loaded = 1;
}

void HowToPlayPagesFree() {
    PortPageRecord& r = HowToPlayRec;
    if (!r.h.loaded) return;
    for (TextureBinding*& page : r.pages)
        MenuPictureFree(&page);
    r.h.loaded = 0;
}

void HowToPlayOpen() {
    PortPageRecord& r = HowToPlayRec;
    r.page = 0;
    MenuStep = 0;
    if (PortScreenInStage) {
        // Remembers that this opening took the pictures and the stream itself, so that
        // HowToPlayClose gives back just those.
        r.inStage = 1;
        HowToPlayPagesLoad();
        MusicStreamCreate("advsng_5.adx", 1);
        StreamPlayerStart(1);
    } else {
        MenuPageEnter(ROW_HOW_TO_PLAY_PAGES, "advsng_5.adx");
    }
    r.h.show = 1;
}

void HowToPlayClose() {
    PortPageRecord& r = HowToPlayRec;
    r.h.show = 0;
    r.h.active = 0;
    // Clearing inStage makes a second close harmless: the stream and the pictures are released
    // once for each opening.
    if (r.inStage) {
        r.inStage = 0;
        HowToPlayPagesFree();
        StreamPlayerStop(1);
        StreamPlayerDestroy(1);
    }
}

void HowToPlayFade() {
    PortFadeStep(&HowToPlayRec.h, &HowToPlayRec.fade);
}

void HowToPlayDraw() {
    const PortPageRecord& r = HowToPlayRec;
    if (r.fade == 0.0f || r.page < 0 || r.page >= PORT_PAGE_COUNT || !r.pages[r.page]) return;
    TextureRectDraw(r.pages[r.page], 0, 0, 640, 480, 0.0001f, 0, 0, PAGE_U, PAGE_V, WhiteWithAlpha(r.fade));
}

s32 HowToPlayStep() {
    PortPageRecord& r = HowToPlayRec;
    if (!PortPageStepDue(r.h)) return 0;
    const u32 p = Presses();
    // Page indexes start at 0, so language 0 has 23 pages and the others 22. Turning stops at
    // either end without wrapping.
    const s32 last = TextLanguage == 0 ? 22 : 21;
    if (p & 0x40) {
        if (r.page > 0) r.page--;
    } else if (p & 0x80) {
        if (r.page < last) r.page++;
    } else if (p & 0x2) {
        SeStart(static_cast<SeId>(0x8009), nullptr, 0, 0);
        // Over a stage the page stays open here; returning 1 leaves the closing to PortPageClose.
        if (PortScreenInStage) return 1;
        HowToPlayClose();
        MenuStep = 3;
    }
    return 0;
}

s32 HowToPlayMenuHandler() {
    HowToPlayFade();
    HowToPlayDraw();
    return HowToPlayStep();
}

// ---- Control map -----------------------------------------------------------------------------------

void ControlMapLoad() {
    PortPageRecord& r = ControlMapRec;
    // The input way is read at load time, so a change of device shows only after the map has been
    // freed and loaded again.
    const char* folder = PlayerInputWay[0] != 0 ? "controlmap" : "controlmapK";
    char name[64];
    std::snprintf(name, sizeof(name), "\\QEL\\%s.pak", folder);
    PakOpen(name);
    std::snprintf(name, sizeof(name), "/%s/controlmap_%d.dds", folder, Language());
    r.map = PakTextureLoad(name);
    std::snprintf(name, sizeof(name), "/%s/control_title.png", folder);
    r.title = PakTextureLoad(name);
    PakCurrentRelease();
    // Matched by the release in ControlMapFree, which tests the same flag, so the flag must not
    // change between the two.
    if (PortScreenInStage) ScreenEffectLoad(2);
}

void ControlMapTitleLoad() {
    // Languages 2 to 5 take their title from a picture of its own; ControlMapDraw uses the pak's
    // title for 0 and 1.
    if (TextLanguage <= 1 || TextLanguage > 5) return;
    char name[40];
    std::snprintf(name, sizeof(name), "QEL\\titlemenu\\title_%d.dds", TextLanguage);
    ControlMapRec.titlePage = TextureFileLoad(name);
}

void ControlMapFree() {
    PortPageRecord& r = ControlMapRec;
    MenuPictureFree(&r.title);
    MenuPictureFree(&r.map);
    if (PortScreenInStage) ScreenEffectRelease();
}

void ControlMapScreenLoad() {
    PortPageRecord& r = ControlMapRec;
    // ControlMapLoad has no guard of its own; without this one a second call would overwrite
    // texture pointers that are still owned.
    if (r.h.loaded) return;
    ControlMapLoad();
    ControlMapTitleLoad();
    r.h.loaded = 1;
}

void ControlMapScreenFree() {
    PortPageRecord& r = ControlMapRec;
    if (!r.h.loaded) return;
    MenuPictureFree(&r.titlePage);
    ControlMapFree();
    r.h.loaded = 0;
}

void ControlMapOpen() {
    PortPageRecord& r = ControlMapRec;
    for (s32 i = 0; i < 3; i++) {
        // Keeps theme colour entries 1 to 3 before zeroing them. Opening again before
        // ControlMapRestoreColour would save the zeros and lose the real colour.
        r.savedColour[i] = MenuThemeColour[i + 1];
        MenuThemeColour[i + 1] = 0.0f;
    }
    r.mapActive = 1;
    if (PortScreenInStage) {
        MusicStreamCreate("advsng_1.adx", 1);
        StreamPlayerStart(1);
    } else {
        MenuPageEnter(ROW_CONTROL_MAP_PAGES, "advsng_1.adx");
    }
    r.h.show = 1;
    MenuStep = 0;
    ScreenEffectRec.h.show = 1;
}

void ControlMapClose() {
    PortPageRecord& r = ControlMapRec;
    r.h.show = 0;
    r.h.active = 0;
    r.mapActive = 0;
    ScreenEffectRec.h.show = 0;
    if (PortScreenInStage) {
        StreamPlayerStop(1);
        StreamPlayerDestroy(1);
    }
}

void ControlMapRestoreColour() {
    for (s32 i = 0; i < 3; i++)
        MenuThemeColour[i + 1] = ControlMapRec.savedColour[i];
}

void ControlMapFade() {
    PortFadeStep(&ControlMapRec.h, &ControlMapRec.fade);
}

void ControlMapDraw() {
    const PortPageRecord& r = ControlMapRec;
    // Drawn ahead of the fade test, so the background shows over a stage even while the page
    // itself is fully faded out.
    if (PortScreenInStage) ScreenEffectDisplay();
    if (r.fade == 0.0f) return;
    const u32 c = PortFadeColour(r.fade);
    // The previous fade colour has to be put back at the end; the early return above comes before
    // it is changed.
    const KzColourF keep = MenuFadeSet(r.fade);
    // At an aspect of exactly 1 the title shrinks from about 341.5 x 42.7 to 228.8 x 28.6.
    const f32 s = MenuAspect() == 1.0f ? 0.67f : 1.0f;
    if (TextLanguage <= 1) {
        if (r.title)
            TextureRectDraw(r.title, 57, 36, 512 * 0.667f * s, 64 * 0.667f * s, 0.000125f, 0, 0, 1, 1, c);
    } else if (r.titlePage) {
        TextureRectDraw(r.titlePage, 59, 35, 468.1143f, 32, 0.000125f, 0, 0.3417969f, 1, 0.4101563f,
                        WhiteWithAlpha(r.fade));
    }
    if (r.map) TextureRectDraw(r.map, 32, 96, 576, 288, 0.000125f, 0, 0, 1, 1, c);
    if (MenuButtonPack)
        TextureRectDraw(static_cast<TextureBinding*>(MenuButtonPack), HintColumn(0), 440, 256, 30, 0, 0,
                        0.1171875f, 1, 0.1738281f, c);
    MenuFadeRestore(keep);
}

s32 ControlMapStep() {
    PortPageRecord& r = ControlMapRec;
    if (MenuFlowOpening(r.h)) return 0;
    switch (MenuStep) {
    case 2:
        if (Presses() & 0x2) {
            // Over a stage too, the map closes itself here and fades out through step 3, unlike
            // the how-to-play pages, which end at once.
            ControlMapClose();
            MenuStep = 3;
            SeStart(static_cast<SeId>(0x8009), nullptr, 0, 0);
        }
        break;
    case 3:
        // Over a stage the line below is reached only while busy, when PortBackToHelpPanel does
        // nothing.
        if (!r.h.busy && PortScreenInStage) return 1;
        PortBackToHelpPanel(r.h);
        break;
    default:
        break;
    }
    return 0;
}

s32 ControlMapMenuHandler() {
    ControlMapFade();
    ControlMapDraw();
    return ControlMapStep();
}

// ---- The pause menu's pages -------------------------------------------------------------------------
// The stage loop opens the roll, the control map and the pages over a paused stage.

void PortPageOpen(s32 page) {
    // Set before the screens open, because their load and open functions branch on it.
    PortScreenInStage = 1;
    switch (page) {
    case PORT_PAGE_STAFF_ROLL:
        CreditsOpen();
        break;
    case PORT_PAGE_CONTROL_MAP:
        ControlMapScreenLoad();
        ControlMapOpen();
        break;
    case PORT_PAGE_HOW_TO_PLAY:
        HowToPlayOpen();
        break;
    default:
        break;
    }
}

s32 PortPageStep(s32 page) {
    switch (page) {
    case PORT_PAGE_STAFF_ROLL: {
        // The result is kept until after the drawing, so the roll's last frame is still shown.
        const s32 done = CreditsStep();
        CreditsDraw();
        return done;
    }
    case PORT_PAGE_CONTROL_MAP:
        screenEffectExec();
        ControlMapFade();
        ControlMapDraw();
        return ControlMapStep();
    case PORT_PAGE_HOW_TO_PLAY:
        HowToPlayFade();
        HowToPlayDraw();
        return HowToPlayStep();
    default:
        // An unknown page counts as ended at once, so the caller is not left waiting for it.
        return 1;
    }
}

void PortPageClose(s32 page) {
    switch (page) {
    case PORT_PAGE_STAFF_ROLL:
        CreditsClose();
        break;
    case PORT_PAGE_CONTROL_MAP:
        // After the player has left the map, show is already 0 and the stream is gone; this closes
        // it only when the stage ends the page early.
        if (ControlMapRec.h.show) ControlMapClose();
        ControlMapScreenFree();
        ControlMapRestoreColour();
        break;
    case PORT_PAGE_HOW_TO_PLAY:
        HowToPlayClose();
        ScreenEffectRelease();
        ControlMapRestoreColour();
        break;
    default:
        break;
    }
    // Cleared last, since ControlMapClose and ControlMapFree read it to decide what to release.
    PortScreenInStage = 0;
}
