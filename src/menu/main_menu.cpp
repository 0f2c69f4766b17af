// Main menu (menu id 1): the top panel (single player, two players, leaderboards, achievements,
// help and options, quit), the single-player and extras sub-menus and the help-and-options
// panel. The flow handler moves between them; the "newMenuExec" task opens and closes the panels
// and draws their items.
#include <cstdio>
#include <cstring>

#include "port/achievements.h"
#include "port/leaderboards.h"
#include "port/steam_client.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/menu/frontend.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/task.h"
#include "src/texture.h"

// Runs as a step machine: MainMenuHandler reads the input once per call and acts on MenuStep,
// while the task's Exec moves the panels and Display draws them. The two sides meet only in shared
// state. The handler sets the open and active flags, Exec turns them into the opening values and
// reports movement through the busy flags, and the handler waits for those flags before it takes
// input or hands over to another screen. Exec therefore has to run between a change of an open
// flag and the next busy test, or the test still sees the flags from before the change.
MainMenuRecord MainMenuRec;
// Goes from 0 to 1 in MainMenuEnter and back to 0 only when the top panel is left for the title;
// any other value is left alone by both.
s32 MainMenuVisited = 0;
// 1 is the choice that quits, 0 the one that stays. TopPanel resets it to 0 before the question,
// so an immediate confirm cancels.
s32 QuitChoice = 0;
// While set, Display draws the top panel at half size behind the dialog. Only the cancel path of
// QuitQuestion clears it here.
s32 QuitDialogShown = 0;
s32 MenuQuitRequested = 0;

namespace {
// At 6 a run a panel needs 30 runs from 0 to 180. Busy drops on the run after that, the first one
// in which the value no longer changes.
enum : s32 { TOP_ENTRIES = 6, SUB_ENTRIES = 4, HELP_ENTRIES = 6, OPEN_STEP = 6 };
constexpr s32 OPEN_MAX = 180;
enum : u32 { BONUS_VIDEO_FRAMES = 1080000 };

// Opening values 0-180 of the top panel, the two sub-menus and the help panel.
s32 g_opening[4];

// Message numbers by cursor place. The last entry uses 6 and not 5, so the cursor can't stand in
// for the number.
constexpr s32 kTopMessages[TOP_ENTRIES] = {0, 1, 2, 3, 4, 6};
constexpr s32 kSingleMessages[SUB_ENTRIES] = {13, 15, 17, 79};
const f32 kHelpPoint[2] = {0.0f, 400.0f};

enum : s32 { LABEL_FRAMES = 24 };
KZS_TEXTURE_NAME g_names[LABEL_FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, LABEL_FRAMES};
KZS_SPRITE_FRAME g_frames[LABEL_FRAMES];
TextureBinding* g_labels = nullptr;
TextureBinding* g_bonus = nullptr;
// The label pictures: one 256 x 32 label a row, 24 rows in the language pictures.
constexpr f32 LABEL_WIDTH = 256.0f, LABEL_HEIGHT = 32.0f, LABEL_PICTURE_HEIGHT = 768.0f;
enum : s32 { EXTRAS_LABEL = 14 }; // the help panel's first entry

// Copies the four bytes out rather than casting the pointer, so the read does not depend on the
// alignment of offset 44. The value is taken in the machine's own byte order.
u32 PlayTimeFrames() {
    u32 v;
    std::memcpy(&v, &SaveImageBuf[44], 4);
    return v;
}

// The comparison is strict: at exactly 1080000 frames the entry is open. HelpPanel uses this to
// skip entry 1 and Display to shrink it, so both have to ask the same question.
bool BonusVideoHidden() {
    return PlayTimeFrames() < BONUS_VIDEO_FRAMES;
}

// Once LocksFromSave has run the result is at least 1, since entry 0 is never locked. A result
// below 2 therefore means that only the story entry is open, and callers skip the sub-menu in that
// case.
s32 SingleEnabledCount() {
    s32 n = 0;
    for (u8 d : MainMenuRec.single.disabled)
        n += d ? 0 : 1;
    return n;
}

// Looks for the next open entry without wrapping. If the rest are disabled, the cursor stays where
// it is and no sound plays. With entries 1 and 2 disabled, a cursor on 0 goes straight to 3.
void SubMenuNext(s32 count, SubMenu* sub) {
    for (s32 i = sub->cursor + 1; i < count; i++)
        if (!sub->disabled[i]) {
            sub->cursor = static_cast<s8>(i);
            MenuSe(0x8000);
            return;
        }
}

void SubMenuPrev(SubMenu* sub) {
    for (s32 i = sub->cursor - 1; i >= 0; i--)
        if (!sub->disabled[i]) {
            sub->cursor = static_cast<s8>(i);
            MenuSe(0x8000);
            return;
        }
}

// The main menu closes for a screen of its own that follows at `step` (the title's record closed).
void LeaveFor(s32 step) {
    // Hiding clears the record's show flag, which makes Exec close every panel whatever its open
    // flag says. The step set here then waits for busy to drop before the next screen is entered.
    MainMenuHide();
    TitleRecordClose();
    MenuStep = step;
}

// A panel takes input once its opening stopped (`busy` 0), then the flow goes to `next`.
void ActivateWhenStill(s32 busy, s32& active, s32 next) {
    // Input is held back while the panel moves. The active flag set afterwards is also what lets
    // Display highlight the entry under the cursor.
    if (busy) return;
    active = 1;
    MenuStep = next;
}

// Left and right move a sub panel's cursor over its open entries; back closes the panel, opens
// the panel `back` and goes to `backStep`. True on confirm.
bool SubPanelInput(SubMenu& s, u32 press, s32& back, s32 backStep) {
    // The tests form one chain, so a direction pressed together with confirm wins and the confirm
    // is dropped.
    if (press & MENU_LEFT) {
        SubMenuPrev(&s);
    } else if (press & MENU_RIGHT) {
        SubMenuNext(SUB_ENTRIES, &s);
    } else if (press & MENU_BACK) {
        // Both panels move at once: this one closes while the one behind it opens. The caller's
        // backStep has to be the waiting step of that panel, 1 for the top and 15 for help, so
        // that input starts only when both have stopped.
        s.open = s.active = 0;
        back = 1;
        MenuStep = backStep;
    } else {
        return (press & MENU_CONFIRM) != 0;
    }
    return false;
}

// The screens the main menu hands over to once its panels stopped closing, by flow step: their
// enter routine, menu id and the screen effect's picture (-1: none).
struct ScreenHandover {
    // A step listed here must not also be a case of MainMenuHandler's switch, because the table is
    // consulted only from its default branch.
    s32 step;
    void (*enter)();
    s32 menuId;
    s32 effect;
};
constexpr ScreenHandover kHandovers[] = {
    {12, OptionsEnter, MENU_OPTIONS, 2},      {14, BattleSelectEnter, MENU_BATTLE, -1},
    {19, ControlMapOpen, MENU_CONTROL_MAP, 3}, {26, InterviewOpen, MENU_INTERVIEW, -1},
    {27, HowToPlayOpen, MENU_HOW_TO_PLAY, -1},
};

// False when the flow step is no hand-over step.
bool HandOver(const MainMenuRecord& r) {
    for (const ScreenHandover& h : kHandovers) {
        if (h.step != MenuStep) continue;
        // While a panel is still closing the step counts as handled but nothing happens, so the
        // same row is tried again on the next call. After the entry the loop returns at once;
        // should the enter routine change MenuStep, no later row can match the new value in the
        // same call.
        if (!r.h.busy) {
            h.enter();
            MenuId = h.menuId;
            if (h.effect >= 0) ScreenEffectLoad(h.effect);
        }
        return true;
    }
    return false;
}

void LocksFromSave() {
    MainMenuRecord& r = MainMenuRec;
    const SaveImage& s = SaveImageBuf;
    // Entry 0 stays open so the panel has at least one choice. Each of the others opens as soon as
    // either of its two save bytes is nonzero. The locks are a snapshot taken in MainMenuEnter and
    // do not follow later changes to the save by themselves.
    r.single.disabled[0] = 0;
    r.single.disabled[1] = (s[2604] == 0 && s[2212] == 0) ? 1 : 0;
    r.single.disabled[2] = (s[11816] == 0 && s[12012] == 0) ? 1 : 0;
    r.single.disabled[3] = (s[13459] == 0 && s[13460] == 0) ? 1 : 0;
    // The first two extras are locked whatever the save holds. That is why MainMenuRecordDefaults
    // starts the cursor on 2: moving left from there finds no open entry and leaves it in place.
    r.extras.disabled[0] = 1;
    r.extras.disabled[1] = 1;
    r.extras.disabled[2] = 0;
    r.extras.disabled[3] = 0;
}

void TopPanel(u32 press) {
    MainMenuRecord& r = MainMenuRec;
    KeepMessageShow(kTopMessages[r.topCursor], kHelpPoint, 1.0f);
    if (press & MENU_UP) {
        MenuCursorBack(r.topCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.topCursor, TOP_ENTRIES - 1);
    } else if (press & MENU_CONFIRM) {
        switch (r.topCursor) {
        case 0:
            MenuSe(0x8001);
            r.topOpen = r.topActive = 0;
            // With only the story open there is nothing to choose, so the sub-menu is skipped and
            // step 5 starts entry 0 once the top panel has closed. The cursor has to be reset
            // because SingleStart picks the screen from it.
            if (SingleEnabledCount() < 2) {
                r.single.cursor = 0;
                MenuStep = 5;
            } else {
                r.single.open = 1;
                MenuStep = 3;
            }
            break;
        case 1:
            if (r.noPad2) {
                MenuSe(0x800A);
            } else {
                MenuSe(0x8001);
                LeaveFor(14);
            }
            break;
        case 2:
            MenuSe(0x8001);
            // Without a Steam client the leaderboards are still entered. When the client reports
            // an interruption, only the notice is shown and the menu stays in step 2 with its
            // panel open.
            if (SteamClient && SteamClient->IsInterrupted()) {
                SteamClient->ShowNotice();
            } else {
                r.topOpen = r.topActive = 0;
                MenuStep = 23;
            }
            break;
        case 3:
            if (SteamClient && SteamClient->IsInterrupted())
                SteamClient->ShowNotice();
            else
                AchievementOverlayOpen();
            MenuSe(0x8001);
            break;
        case 4:
            MenuSe(0x8001);
            r.topOpen = r.topActive = 0;
            r.helpOpen = 1;
            MenuStep = 15;
            break;
        default:
            MenuSe(0x8001);
            // The top panel is left open and active here, so a cancelled question can return
            // straight to step 2 without waiting for an opening.
            QuitChoice = 0;
            MenuStep = 17;
            break;
        }
    } else if (press & MENU_BACK) {
        MenuSe(0x8009);
        MainMenuHide();
        TitleEnter();
        MenuId = MENU_TITLE;
        if (MainMenuVisited == 1) MainMenuVisited = 0;
    }
}

void SinglePanel(u32 press) {
    MainMenuRecord& r = MainMenuRec;
    SubMenu& s = r.single;
    // The mask keeps the index within the four messages even if the signed cursor were negative.
    KeepMessageShow(kSingleMessages[s.cursor & 3], kHelpPoint, 1.0f);
    if (!SubPanelInput(s, press, r.topOpen, 1)) return;
    // Moving the cursor already steps over disabled entries; this test reads the save itself, so a
    // cursor that came to rest on a locked entry 1 or 2 in some other way is refused with a
    // different sound.
    const SaveImage& save = SaveImageBuf;
    // The stage select and the kart race open once the save holds their progress.
    if ((s.cursor == 1 && save[2604] == 0 && save[2212] == 0) ||
        (s.cursor == 2 && save[11816] == 0 && save[12012] == 0)) {
        MenuSe(0x800A);
        return;
    }
    MenuSe(0x8001);
    MainMenuHide();
    // For entries 1 to 3 the title's record starts closing now, and SingleStart waits for it as
    // well as for the panels. For the story, SingleStart closes it just before the screen is
    // entered.
    if (s.cursor != 0) TitleRecordClose(); // the story select keeps the title's record
    MenuStep = 5;
}

void SingleStart() {
    MainMenuRecord& r = MainMenuRec;
    // Called on each handler call during step 5 and does nothing until all panels are still.
    // Changing MenuId at the end of a branch is what hands control to the chosen screen.
    if (r.h.busy) return;
    switch (r.single.cursor) {
    case 0:
        TitleRecordClose();
        StorySelectEnter();
        MenuId = MENU_STORY;
        break;
    case 1:
        if (TitleRec.h.busy) return;
        StageSelectEnter();
        MenuId = MENU_STAGE_SELECT;
        break;
    case 2:
        if (TitleRec.h.busy) return;
        KartMenuEnter();
        KartRaceRec.twoPlayerRace = 0;
        KartRaceRec.returnMenu = 0;
        MenuId = MENU_KART;
        break;
    default:
        if (TitleRec.h.busy) return;
        BossAttackEnter();
        MenuId = MENU_BOSS_ATTACK;
        ScreenEffectLoad(3);
        break;
    }
}

void ExtrasPanel(u32 press) {
    MainMenuRecord& r = MainMenuRec;
    SubMenu& s = r.extras;
    if (s.cursor == 2) KeepMessageShow(21, kHelpPoint, 1.0f);
    if (s.cursor == 3) KeepMessageShow(30, kHelpPoint, 1.0f);
    if (!SubPanelInput(s, press, r.helpOpen, 15)) return;
    MenuSe(0x8001);
    // The cursor is kept, since step 11 reads it after the panels have closed to choose between
    // the two extras.
    LeaveFor(11);
}

void HelpPanel(u32 press) {
    MainMenuRecord& r = MainMenuRec;
    KeepMessageShow(7 + r.helpCursor, kHelpPoint, 1.0f);
    if (press & MENU_UP) {
        // Steps over entry 1 while it is hidden: from 2 the candidate is 1 and becomes 0. From 0
        // it is -1, which the range test below refuses, so the list does not wrap.
        s32 c = r.helpCursor - 1;
        if (c == 1 && BonusVideoHidden()) c = 0;
        if (c >= 0 && c != r.helpCursor) {
            r.helpCursor = static_cast<u8>(c);
            MenuSe(0x8000);
        }
    } else if (press & MENU_DOWN) {
        s32 c = r.helpCursor + 1;
        // The same skip downwards: from 0 the candidate 1 becomes 2. From 5 it would be 6, which
        // equals HELP_ENTRIES and is refused.
        if (c == 1 && BonusVideoHidden()) c = 2;
        if (c < HELP_ENTRIES) {
            r.helpCursor = static_cast<u8>(c);
            MenuSe(0x8000);
        }
    } else if (press & MENU_BACK) {
        r.helpOpen = r.helpActive = 0;
        r.topOpen = 1;
        MenuStep = 1;
    } else if (press & MENU_CONFIRM) {
        MenuSe(0x8001);
        r.helpOpen = r.helpActive = 0;
        switch (r.helpCursor) {
        case 0:
            r.extras.open = 1;
            MenuStep = 9;
            break;
        case 1:
        case 2:
        case 3:
        case 4: {
            // The interview, how to play, the control map and the options.
            static const s32 kSteps[4] = {26, 27, 19, 12};
            // The table starts at cursor 1, hence the minus one: cursor 3 takes kSteps[2], step
            // 19, which kHandovers maps to the control map.
            LeaveFor(kSteps[r.helpCursor - 1]);
            break;
        }
        default:
            // The credits do not go through LeaveFor, so the record's show flag stays set; the
            // panels close because their open flags are already 0, and step 20 waits for that.
            TitleRecordClose();
            MenuHintsOn = 0;
            MenuStep = 20;
            break;
        }
    }
}

void QuitQuestion(u32 press) {
    QuitDialogShown = 1;
    PauseDialogDraw(PauseExitCanvas, QuitChoice);
    if (press & MENU_LEFT) {
        MenuSe(0x8000);
        QuitChoice = 1;
    } else if (press & MENU_RIGHT) {
        MenuSe(0x8000);
        // Left always selects 1 and right always 0, so repeating a direction changes nothing but
        // still plays the sound.
        QuitChoice = 0;
    } else if ((press & MENU_CONFIRM) && QuitChoice == 1) {
        MenuSe(0x8001);
        MenuStep = 18;
    } else if (press & (MENU_CONFIRM | MENU_BACK)) {
        MenuSe(0x8009);
        QuitDialogShown = 0;
        MenuStep = 2;
    }
}

// ---- The display task ----

void PanelStep(s32* opening, s32 open, s32* moved) {
    // The value is clamped at both ends and compared with its start, so a panel resting at 0 or
    // 180 reports no movement. From 174 an opening step gives 180 and counts as moved; the next
    // gives 180 again and does not.
    const s32 before = *opening;
    if (open)
        *opening = *opening + OPEN_STEP > OPEN_MAX ? OPEN_MAX : *opening + OPEN_STEP;
    else
        *opening = *opening - OPEN_STEP < 0 ? 0 : *opening - OPEN_STEP;
    if (*opening != before) *moved = 1;
}

void Exec(Task*) {
    MainMenuRecord& r = MainMenuRec;
    s32 moved[4] = {0, 0, 0, 0};
    // Each open flag is combined with the show flag, so hiding the menu closes all four panels
    // without touching their flags.
    PanelStep(&g_opening[0], r.h.show && r.topOpen, &moved[0]);
    PanelStep(&g_opening[1], r.h.show && r.single.open, &moved[1]);
    PanelStep(&g_opening[2], r.h.show && r.extras.open, &moved[2]);
    PanelStep(&g_opening[3], r.h.show && r.helpOpen, &moved[3]);
    // Only the two sub-menus have a busy flag of their own. The top and help panels are waited for
    // through the combined one, which also covers any other panel still moving.
    r.single.busy = moved[1];
    r.extras.busy = moved[2];
    r.h.busy = moved[0] | moved[1] | moved[2] | moved[3];
}

// A label cut from one of the label pictures (rows v0 to v1), centred on (x, y), 256 x 32 at
// scale 1; greyed labels at 40% alpha.
void LabelRectDraw(TextureBinding* picture, f32 v0, f32 v1, f32 x, f32 y, f32 scale, bool greyed) {
    if (!picture) return; // the load said it was missing
    // At (160, 120) and scale 0.9 the label is 230.4 x 28.8, so its top left corner lands at
    // (44.8, 105.6).
    const f32 w = LABEL_WIDTH * scale, h = LABEL_HEIGHT * scale;
    // The low byte of the colour is the alpha: 0x66 is 102 of 255, the same 0.4 that ItemDraw uses
    // for greyed sprites.
    MenuRectQueue(picture, x - w / 2.0f, y - h / 2.0f, w, h, -1.0f / (-100.0f + 1.0f), 0.0f, v0, 1.0f, v1,
                  greyed ? 0xFFFFFF66u : 0xFFFFFFFFu);
}

// Item i of a panel: label frame row, at its place in the panel; scaled by the opening. The
// extras entry's label is the bonus picture; French, Spanish, German and Italian labels are the
// rows of their language's label picture (row = frame).
void ItemDraw(s32 frame, f32 x, f32 y, f32 scale, bool highlighted, bool greyed) {
    if (!MainMenuRec.h.loaded || scale <= 0.0f) return;
    const f32 size = highlighted ? scale : scale * 0.9f;
    // Tested before the language, so this label comes from the bonus picture in every language and
    // its row in the language picture is not used.
    if (frame == EXTRAS_LABEL) {
        LabelRectDraw(g_bonus, 0.0f, 1.0f, x, y, size, greyed);
        return;
    }
    if (TextLanguage >= 2 && TextLanguage <= 5) {
        // Rows are turned into texture coordinates by height: frame 3 covers 96 to 128 of 768,
        // that is 0.125 to about 0.167.
        LabelRectDraw(g_labels, frame * LABEL_HEIGHT / LABEL_PICTURE_HEIGHT,
                      (frame + 1) * LABEL_HEIGHT / LABEL_PICTURE_HEIGHT, x, y, size, greyed);
        return;
    }
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, -100.0f};
    sprite.scaleX = sprite.scaleY = size;
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    // The fade is shared state, so the previous one is kept and put back; otherwise a greyed label
    // would also dim what is drawn after it.
    const KzColourF keep = MenuFadeSet(greyed ? 0.4f : 1.0f);
    MenuSpriteDraw(frame, &sprite, -100.0f, 0x22);
    MenuFadeRestore(keep);
}

void Display(Task*) {
    const MainMenuRecord& r = MainMenuRec;
    // Label frames are numbered through the panels: 0-5 top, 6-9 single player, 10-13 extras and
    // 14-19 help. A panel at opening 90 draws at half size, and one at 0 is skipped.
    if (g_opening[0] > 0) {
        const f32 s = static_cast<f32>(g_opening[0]) / OPEN_MAX * (QuitDialogShown ? 0.5f : 1.0f);
        for (s32 i = 0; i < TOP_ENTRIES; i++)
            ItemDraw(i, 160.0f, 120.0f + 40.0f * i, s, r.topActive && r.topCursor == i, false);
    }
    if (g_opening[1] > 0) {
        const f32 s = static_cast<f32>(g_opening[1]) / OPEN_MAX;
        for (s32 i = 0; i < SUB_ENTRIES; i++)
            ItemDraw(6 + i, 120.0f + 110.0f * i, 120.0f, s, r.single.active && r.single.cursor == i,
                     r.single.disabled[i] != 0);
    }
    if (g_opening[2] > 0) {
        const f32 s = static_cast<f32>(g_opening[2]) / OPEN_MAX;
        for (s32 i = 0; i < SUB_ENTRIES; i++)
            ItemDraw(10 + i, 120.0f + 110.0f * i, 280.0f, s, r.extras.active && r.extras.cursor == i,
                     r.extras.disabled[i] != 0);
    }
    if (g_opening[3] > 0) {
        const f32 s = static_cast<f32>(g_opening[3]) / OPEN_MAX;
        for (s32 i = 0; i < HELP_ENTRIES; i++) {
            // The locked entry is not left out; it is drawn at half size, so the other entries
            // keep their places.
            const f32 is = i == 1 && BonusVideoHidden() ? s * 0.5f : s;
            ItemDraw(14 + i, 400.0f, 120.0f + 40.0f * i, is, r.helpActive && r.helpCursor == i, false);
        }
    }
}
} // namespace

void MainMenuRecordDefaults() {
    MenuRecordClear(MainMenuRec);
    // Has to follow the clear, which would wipe it.
    MainMenuRec.extras.cursor = 2;
}

void MainMenuCreate() {
    MenuScreenTaskCreate("newMenuExec", Exec, Display, [](Task*) { MainMenuScreenUnload(); });
    MainMenuRecordDefaults();
    // The opening values live outside the record, so clearing the record does not reset them.
    for (s32& o : g_opening)
        o = 0;
    for (s32 i = 0; i < LABEL_FRAMES; i++) {
        // One frame per texture of g_list, numbered by i. The centre 128, 16 is half of 256 x 32,
        // which places these sprites around their point just as LabelRectDraw places its pictures.
        g_frames[i] = {256, 32, 128, 16, 0, 0, 256, 256, static_cast<s16>(i), 0};
    }
}

void MainMenuScreenLoad() {
    if (MainMenuRec.h.loaded) return;
    TexArchiveLoad("newMenu", &g_list);
    if (TextLanguage >= 2 && TextLanguage <= 5 && !g_labels) {
        char path[64];
        std::snprintf(path, sizeof(path), "\\PRS\\xbla_menu_%d\\xbla_menu_%d.dds",
                      static_cast<int>(TextLanguage), static_cast<int>(TextLanguage));
        g_labels = TextureFileLoad(path);
    }
    if (!g_bonus) g_bonus = TextureFileLoad("\\QEL\\bonusmenu\\bonusmenu.dds");
    // Set even when a picture did not load, so a failed load is not tried again until the screen
    // is unloaded. The labels of a missing picture are simply not drawn.
    MainMenuRec.h.loaded = 1;
}

void MainMenuScreenUnload() {
    // The guard lets the task's end call this after an earlier unload without releasing the list
    // twice.
    if (!MainMenuRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    MenuPictureFree(&g_labels);
    MenuPictureFree(&g_bonus);
    MainMenuRec.h.loaded = 0;
}

void MainMenuEnter() {
    static const s32 kRows[] = {ROW_TITLE, ROW_NEW_MENU, ROW_STORY, ROW_FILE, ROW_SCREEN_EFFECT, ROW_SHARE};
    // The 6 is written by hand and has to match the number of entries in kRows.
    MenuEnter(kRows, 6, "advsng_1.adx", 0);
    // Any caller that wants a different starting step has to set it after MainMenuEnter, as
    // MainMenuBack and step 22 do.
    MenuStep = 0;
    TitleRec.h.show = 1;
    TitleRec.h.active = 0;
    MainMenuRec.startFlag = FrontEndFirstEntry == 0 ? 1 : 0;
    MainMenuRec.labelSet = TextLanguage > 0 ? 1 : 0;
    LocksFromSave();
    ScreenEffectRec.h.show = 0;
    LeaderboardScreenReset(QELLB::Instance());
    PauseDialogsCreate();
    MenuHintsOn = 1;
    if (MainMenuVisited == 0) MainMenuVisited = 1;
}

void MainMenuHide() {
    MainMenuRec.h.show = 0;
    MainMenuRec.h.active = 0;
    MenuHintsOn = 0;
}

void MainMenuBack(s32 kind) {
    MainMenuEnter();
    MainMenuReturn(kind);
    MenuId = MENU_MAIN;
}

void MainMenuReturn(s32 kind) {
    MainMenuRecord& r = MainMenuRec;
    r.h.show = 1;
    switch (kind) {
    case 0:
        // Follows the same rule as the top panel: a sub-menu with a single open entry is not
        // shown, and the return goes to the top panel instead.
        if (SingleEnabledCount() >= 2) {
            r.single.open = 1;
            MenuStep = 3;
        } else {
            r.topOpen = 1;
            MenuStep = 1;
        }
        break;
    case 2:
        r.extras.open = 1;
        MenuStep = 9;
        break;
    case 4:
        r.helpOpen = 1;
        MenuStep = 15;
        break;
    default:
        r.topOpen = 1;
        MenuStep = 1;
        break;
    }
}

s32 MainMenuHandler() {
    MainMenuRecord& r = MainMenuRec;
    // Refreshed on every call, so a second pad that is connected or lost while the menu is open
    // changes the two-player entry at once.
    r.noPad2 = PlayerPort[1] == -1 ? 1 : 0;
    const u32 press = MenuInput();
    switch (MenuStep) {
    case 0:
        LeaderboardSyncStart();
        r.h.show = r.h.active = 1;
        r.topOpen = 1;
        MenuStep = 1;
        break;
    case 1:
        ActivateWhenStill(r.h.busy, r.topActive, 2);
        break;
    case 2:
        TopPanel(press);
        break;
    case 3:
        ActivateWhenStill(r.single.busy, r.single.active, 4);
        break;
    case 4:
        SinglePanel(press);
        break;
    case 5:
        SingleStart();
        break;
    case 9:
        ActivateWhenStill(r.extras.busy, r.extras.active, 10);
        break;
    case 10:
        ExtrasPanel(press);
        break;
    case 11:
        if (r.h.busy) break;
        if (r.extras.cursor == 2) {
            EmblemResultEnter(); // with the screen effect's picture 4
            MenuId = MENU_EMBLEMS;
        } else {
            SoundTestEnter();
            MenuId = MENU_SOUND_TEST;
            ScreenEffectLoad(3);
        }
        break;
    case 15:
        ActivateWhenStill(r.h.busy, r.helpActive, 16);
        break;
    case 16:
        HelpPanel(press);
        break;
    case 17:
        QuitQuestion(press);
        break;
    case 18:
        // The step does not change from here, so the request is simply raised again on each call.
        MenuQuitRequested = 1;
        break;
    case 20:
        if (!r.h.busy) {
            CreditsOpen();
            MenuStep = 21;
        }
        break;
    case 21: {
        const s32 done = CreditsStep();
        // Drawn before the result is looked at, so the call that finishes the credits still shows
        // a picture.
        CreditsDraw();
        if (done) MenuStep = 22;
        break;
    }
    case 22:
        CreditsClose();
        TitleEnter();
        MainMenuEnter();
        // These flags and the step come after MainMenuEnter because it puts the step back to 0,
        // which would open the top panel instead of help.
        r.helpOpen = r.helpActive = 1;
        MenuStep = 15;
        break;
    case 23:
        if (!r.h.busy) {
            QELLB* lb = QELLB::Instance();
            // A missing instance counts as a finished screen, so the flow returns to the top panel
            // instead of staying in this step.
            if (!lb || lb->RunScreen() == 1) {
                r.topOpen = r.topActive = 1;
                MenuStep = 1;
            } else {
                LeaderboardScreenDraw();
            }
        }
        break;
    default:
        // The result is not used: a step that matches no row leaves everything as it is.
        HandOver(r);
        break;
    }
    return 0;
}
