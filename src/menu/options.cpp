// Options screen (menu id 6): clear the two-player battle record, the save screen, vibration,
// stereo or mono sound, the voice language and the menu theme. Entries stand on a turning
// carousel; each setting opens a small window in which the value changes live, confirm keeps it
// and back restores it. Leaving after a change saves the progress and keeps the screen at least
// one second after its closing animation before the main menu returns.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/texture_file.h"
#include "port/timer.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/ef_message.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/vibration.h"

OptionsRecord OptionsRec;
s32 OptionsChanged = 0;
s32 OptionsSaveWait = 0;
f64 OptionsSaveTime = 0.0;
s32 VibrationTestFrames = 0;
s32 VibrationTestOn = 0;

namespace {
constexpr s32 ENTRIES = 6, THEMES = 11, UNLOCK_TURNS = 3;
constexpr f64 SAVE_WAIT_MS = 1000.0;
constexpr s32 ENTRY_RECORD = 0, ENTRY_SAVE = 1, ENTRY_VIBRATION = 2, ENTRY_SOUND = 3, ENTRY_VOICE = 4;

struct Entry {
    s16 message, frame;
};
constexpr Entry kEntries[ENTRIES] = {{673, 43}, {34, 45}, {32, 49}, {31, 48}, {33, 50}, {35, 50}};
// Themes 7, 4, 5 and 6 need the unlock bytes at 100, 101, 102 and 103 of the progress record.
constexpr s32 kLockedThemes[4] = {7, 4, 5, 6};

s32 g_remembered = 0;    // the value of the open window before it opened
f32 g_themeAngle = 0.0f; // the theme carousel's angle
// Sprite frames of the themes 0-10 on the theme carousel (11 lower when not selected).
constexpr s32 kThemeFrames[THEMES] = {62, 69, 68, 65, 67, 70, 64, 63, 72, 66, 71};
// The value windows' panel frame; frames 1-8 after it are the choices: stereo, mono, vibration on,
// off, Japanese, English narration, yes, no.
constexpr s32 WINDOW_FRAME = 0;
s32 g_gestureCount[2];
s32 g_gestureStage[2];

enum : s32 { OPTION_FRAMES = 80 };
KZS_TEXTURE_NAME g_names[OPTION_FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, OPTION_FRAMES};
KZS_SPRITE_FRAME g_frames[OPTION_FRAMES];
TextureBinding* g_titlePicture = nullptr;
TextureBinding* g_optionPicture = nullptr;

const f32 kHelpPoint[2] = {0.0f, 400.0f};

bool InStage() {
    return GameModeState == GM_SESSION_RUN;
}

// A help message. In the menus the message layer keeps and frees its canvases with its own
// tasks; over a paused stage no task runs, so the canvas is drawn once and kept in the message
// slot of OptionsCanvases, which the pause frees after each step.
void HelpShow(s32 index, f32 scale, bool kept) {
    if (!InStage()) {
        if (kept)
            KeepMessageShow(index, kHelpPoint, scale);
        else
            MenuMessageShow(index, kHelpPoint, scale);
        return;
    }
    MsgCanvas*& slot = OptionsCanvases[OPTIONS_CANVASES - 1];
    MsgCanvasFree(slot);
    const s32 autoFree = MenuMessageAutoFree;
    MenuMessageAutoFree = 0;
    slot = MenuMessageShow(index, kHelpPoint, scale);
    MenuMessageAutoFree = autoFree;
    MenuMessageLast = nullptr;
}

u32 Input() {
    u32 press = PadPress[0];
    if (TwoPlayerMode || SecondPadActive) press |= PadPress[1];
    return press;
}

f64 NowMs() {
    Timer* t = Timer::Instance();
    return t ? t->ElapsedMs() : 0.0;
}

void WindowOpen(OptionsWindow& w) {
    w.open = 1;
    OptionsRec.listWin.active = 0;
}

void WindowClose(OptionsWindow& w) {
    w.open = 0;
    w.active = 0;
    MenuStep = 2;
}

void MusicRestartMenus() {
    AdxTaskRelease();
    AdxTaskCreate();
    MusicChange("advsng_3.adx");
}

void ListStep(u32 press) {
    OptionsRecord& r = OptionsRec;
    const bool stage = InStage();
    if (press & MENU_RIGHT) {
        if (stage)
            r.listCursor = r.listCursor == ENTRY_SOUND ? ENTRY_VIBRATION : ENTRY_SOUND;
        else
            r.listCursor = r.listCursor >= ENTRIES - 1 ? 0 : r.listCursor + 1;
        MenuSe(0x8000);
    } else if (press & MENU_LEFT) {
        if (stage)
            r.listCursor = r.listCursor == ENTRY_VIBRATION ? ENTRY_SOUND : ENTRY_VIBRATION;
        else
            r.listCursor = r.listCursor <= 0 ? ENTRIES - 1 : r.listCursor - 1;
        MenuSe(0x8000);
    } else if (press & MENU_CONFIRM) {
        switch (r.listCursor) {
        case ENTRY_RECORD:
            if (stage) break;
            r.questionChoice = 1;
            r.listWin.active = 0;
            r.questionWin.open = 1;
            r.baseWin.active = 0;
            MenuStep = 21;
            MenuSe(0x8001);
            break;
        case ENTRY_SAVE:
            if (stage) break;
            MenuSe(0x8001);
            FileSelectCaller = 6;
            FileSelectEnter();
            MenuId = MENU_FILE_FROM_OPTIONS;
            break;
        case ENTRY_VIBRATION:
            if (PlayerInputWay[0] != 0) {
                WindowOpen(r.vibrationWin);
                MenuStep = 6;
                MenuSe(0x8001);
            } else {
                MenuSe(0x800A);
            }
            break;
        case ENTRY_SOUND:
            WindowOpen(r.soundWin);
            MenuStep = 4;
            MenuSe(0x8001);
            break;
        case ENTRY_VOICE:
            if (stage) break;
            r.langCopy = TextLanguage;
            WindowOpen(r.voiceWin);
            MenuStep = 10;
            MenuSe(0x8001);
            break;
        default:
            if (stage) {
                MenuSe(0x800A);
                break;
            }
            WindowOpen(r.themeWin);
            MenuStep = 12;
            MenuSe(0x8001);
            VoiceByCharacter(22);
            break;
        }
    } else if (press & MENU_BACK) {
        OptionsHide();
        ScreenEffectRec.h.show = 0;
        MenuSe(0x8009);
        if (OptionsChanged) {
            if (SaveSlot < 0) {
                OptionsChanged = 0;
            } else if (!SaveImageBuild()) {
                SaveSlot = -2;
                GameLogWarn("options: the save could not be written; later changes are not saved");
                CardWarnMultiScreenCreate(); // shows the save layer's warning over the screen
            }
            SoundMonoApply();
            if (!stage) MusicRestartMenus();
        }
        MenuStep = 18;
    }
}

// A two-way window over a value: up gives upValue, down downValue.
void ValueWindow(u32 press, OptionsWindow& w, s32* value, s32 upValue, s32 downValue, void (*confirm)()) {
    if (press & MENU_UP) {
        if (*value != upValue) {
            *value = upValue;
            MenuSe(0x8000);
        }
    } else if (press & MENU_DOWN) {
        if (*value != downValue) {
            *value = downValue;
            MenuSe(0x8000);
        }
    } else if (press & MENU_BACK) {
        *value = g_remembered;
        MenuSe(0x8009);
        WindowClose(w);
    } else if (press & MENU_CONFIRM) {
        MenuSe(0x8001);
        OptionsChanged = 1;
        confirm();
        WindowClose(w);
    }
}

s32 g_value = 0; // the value a window edits, copied back into its byte each frame

void SoundConfirm() {
    SoundMonoApply();
    if (!InStage()) MusicRestartMenus();
}
void VibrationConfirm() {
    if (VibrationOn) {
        if (InStage()) {
            VibrationTestOn = 1;
            VibrationTestFrames = 0;
            // The controller in use: the one whose pause menu runs the screen.
            VibStart(PausedBy == 2 ? 1 : 0, 10, 1, 7);
        } else {
            VibStart(0, 59, 1, 7);
        }
    }
}
void VoiceConfirm() {
    OptionsRec.labelSet = OptionsRec.langCopy > 0 ? 1 : 0;
    MusicStop();
    AdxTaskRelease();
    AdxTaskCreate();
    MusicSelect("advsng_3.adx");
    MusicStart();
}

void ThemeStep(u32 press) {
    OptionsRecord& r = OptionsRec;
    HelpShow(51, 1.0f, true);
    if (r.h.busy) return;
    if ((press & (MENU_LEFT | MENU_RIGHT)) && r.themeCount >= 2) {
        if (press & MENU_RIGHT)
            r.themeCursor = r.themeCursor + 1 >= r.themeCount ? 0 : r.themeCursor + 1;
        else
            r.themeCursor = r.themeCursor <= 0 ? r.themeCount - 1 : r.themeCursor - 1;
        MenuOptionByte = static_cast<u8>(ThemeAt(r.themeCursor));
        MenuSe(0x8000);
    } else if (press & MENU_BACK) {
        MenuOptionByte = static_cast<u8>(g_remembered);
        OptionsThemesRefresh(); // the carousel's cursor back on the theme in use
        MenuSe(0x8009);
        WindowClose(r.themeWin);
    } else if (press & MENU_CONFIRM) {
        MenuSe(0x8001);
        if (MenuOptionByte == g_remembered) {
            WindowClose(r.themeWin);
        } else {
            WindowClose(r.themeWin);
            ScreenEffectRec.h.show = 0;
            OptionsChanged = 1;
            MenuStep = 23;
        }
    }
}

// The hidden unlock of theme 5: the left stick turned around a few times either way. The stick
// is read from player 1's controller itself: the menus leave the per-player record idle.
void ThemeUnlockGesture() {
    if (Progress.word100[2]) return;
    const KZS_PAD& pad = PortPad[0] ? *PortPad[0] : EmptyPad;
    const s32 x = pad.x1, y = pad.y1;
    const bool passes[2][4] = {{y > 120, x > 120, y < -120, x < -120}, {y > 120, x < -120, y<-120, x> 120}};
    for (s32 d = 0; d < 2; d++) {
        if (passes[d][g_gestureStage[d]]) {
            if (++g_gestureStage[d] == 4) {
                g_gestureStage[d] = 0;
                g_gestureCount[d]++;
            }
        }
        if (g_gestureCount[d] >= UNLOCK_TURNS) {
            Progress.word100[2] = 1;
            SeStart(2, nullptr, 0, 0);
            OptionsThemesRefresh();
            g_gestureCount[0] = g_gestureCount[1] = 0;
            return;
        }
    }
}

void WindowFade(OptionsWindow& w, s32* moved) {
    if (FloatStepToward(&w.fade, w.open ? 1.0f : 0.0f, 1.0f / 30.0f)) *moved = 1;
}

// A carousel turns by 3 degrees a frame the shorter way toward the angle of its cursor.
f32 CarouselGoal(s32 cursor, s32 count) {
    if (count <= 0) return 360.0f;
    return 360.0f - 360.0f / static_cast<f32>(count) * static_cast<f32>(cursor);
}
void CarouselTurn(f32* angle, f32 goal, s32* moved) {
    const f32 diff = std::fmod(goal - *angle + 540.0f, 360.0f) - 180.0f;
    if (diff == 0.0f) return;
    const f32 step = diff > 3.0f ? 3.0f : (diff < -3.0f ? -3.0f : diff);
    *angle = std::fmod(*angle + step + 360.0f, 360.0f);
    *moved = 1;
}

void ExecStep(Task*) {
    OptionsRecord& r = OptionsRec;
    s32 moved = 0;
    OptionsWindow* windows[] = {&r.baseWin,  &r.soundWin, &r.vibrationWin, &r.voiceWin,
                                &r.themeWin, &r.listWin,  &r.questionWin};
    for (OptionsWindow* w : windows) {
        if (!r.h.show) w->open = 0;
        WindowFade(*w, &moved);
    }
    CarouselTurn(&r.carouselAngle, CarouselGoal(r.listCursor, ENTRIES), &moved);
    if (r.themeCount > 0) CarouselTurn(&g_themeAngle, CarouselGoal(r.themeCursor, r.themeCount), &moved);
    r.h.busy = moved;
}

// Entry scale on a carousel: 0.8 at the back to 1.0 in front.
f32 CarouselScale(f32 degrees) {
    return ((std::cos(degrees * 3.14159265f / 180.0f) + 1.0f) / 2.0f) * 0.2f + 0.8f;
}

u32 WindowColour(f32 fade) {
    return 0xFFFFFF00u | static_cast<u32>(fade * 255.0f);
}

// The theme window: the available themes on their own carousel, the selected one in its
// highlighted frame.
void ThemeCarouselDraw(KZS_SPRITE& sprite) {
    const OptionsRecord& r = OptionsRec;
    if (r.themeWin.fade <= 0.0f || r.themeCount <= 0) return;
    MenuSetSpriteFade(r.themeWin.fade);
    for (s32 k = 0; k < r.themeCount; k++) {
        const f32 a = g_themeAngle + 360.0f / static_cast<f32>(r.themeCount) * static_cast<f32>(k);
        const f32 scale = CarouselScale(a);
        const f32 depth = scale * 100.0f - 1000.0f;
        sprite.pos = {320.0f + 160.0f * std::sin(a * 3.14159265f / 180.0f), 330.0f, depth};
        sprite.scaleX = sprite.scaleY = scale;
        const s32 frame = kThemeFrames[ThemeAt(k)] - (k == r.themeCursor ? 0 : 11);
        MenuSpriteDraw(frame, &sprite, depth, 0x22);
    }
}

// The two-way windows (sound, vibration, voice, the battle-record question): a panel with its two
// choices, the chosen one full size, the other smaller and dimmer; each fades with its window.
void ValueWindowsDraw(KZS_SPRITE& sprite) {
    const OptionsRecord& r = OptionsRec;
    const struct {
        const OptionsWindow& w;
        s32 firstFrame; // the upper choice; the lower one is the next frame
        s32 lower;      // 1 while the lower choice is chosen
    } windows[] = {{r.soundWin, WINDOW_FRAME + 1, SoundMono ? 1 : 0},
                   {r.vibrationWin, WINDOW_FRAME + 3, VibrationOn ? 0 : 1},
                   {r.voiceWin, WINDOW_FRAME + 5, VoiceLanguage == 1 ? 1 : 0},
                   {r.questionWin, WINDOW_FRAME + 7, r.questionChoice ? 1 : 0}};
    for (const auto& w : windows) {
        if (w.w.fade <= 0.0f) continue;
        MenuSetSpriteFade(w.w.fade);
        sprite.pos = {320.0f, 340.0f, -500.0f};
        sprite.scaleX = sprite.scaleY = 1.0f;
        MenuSpriteDraw(WINDOW_FRAME, &sprite, -500.0f, 0x22);
        for (s32 i = 0; i < 2; i++) {
            const bool chosen = i == w.lower;
            MenuSetSpriteFade(chosen ? w.w.fade : w.w.fade * 0.5f);
            sprite.pos = {320.0f, 325.0f + 30.0f * static_cast<f32>(i), -400.0f};
            sprite.scaleX = sprite.scaleY = chosen ? 1.0f : 0.8f;
            MenuSpriteDraw(w.firstFrame + i, &sprite, -400.0f, 0x22);
        }
    }
}

// French, Spanish, German and Italian: the screen's heading is the title picture and each
// entry's label a 32-line row of the options picture, under its carousel entry.
void LanguagePicturesDraw() {
    const OptionsRecord& r = OptionsRec;
    if (g_titlePicture && r.baseWin.fade > 0.0f)
        MenuRectQueue(g_titlePicture, 192.0f, 40.0f, 256.0f, 64.0f, -1.0f / (-900.0f + 1.0f), 0.0f, 0.0f,
                      1.0f, 1.0f, WindowColour(r.baseWin.fade));
    if (!g_optionPicture || r.listWin.fade <= 0.0f) return;
    for (s32 i = 0; i < ENTRIES; i++) {
        const f32 a = r.carouselAngle + 60.0f * static_cast<f32>(i);
        const f32 scale = CarouselScale(a);
        const f32 w = 256.0f * scale, h = 32.0f * scale;
        const f32 x = 320.0f + 200.0f * std::sin(a * 3.14159265f / 180.0f);
        MenuRectQueue(g_optionPicture, x - w / 2.0f, 270.0f, w, h, -1.0f / (scale * 100.0f - 1000.0f + 1.0f),
                      0.0f, static_cast<f32>(i) * 32.0f / 256.0f, 1.0f,
                      static_cast<f32>(i + 1) * 32.0f / 256.0f, WindowColour(r.listWin.fade));
    }
}

void Display(Task*) {
    const OptionsRecord& r = OptionsRec;
    if (!r.h.loaded) return;
    KZS_SPRITE sprite = {};
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    const KzColourF keep = ConstMaterialColour; // put back after the screen's draws
    LanguagePicturesDraw();
    ThemeCarouselDraw(sprite);
    ValueWindowsDraw(sprite);
    if (r.listWin.fade <= 0.0f) {
        MenuFadeRestore(keep);
        return;
    }
    for (s32 i = 0; i < ENTRIES; i++) {
        const f32 a = (r.carouselAngle + 60.0f * i) * 3.14159265f / 180.0f;
        const f32 scale = CarouselScale(r.carouselAngle + 60.0f * i);
        const f32 depth = scale * 100.0f - 1000.0f;
        sprite.pos = {320.0f + 200.0f * std::sin(a), 220.0f, depth};
        sprite.scaleX = sprite.scaleY = scale;
        MenuSetSpriteFade(r.listWin.fade);
        MenuSpriteDraw(kEntries[i].frame, &sprite, depth, 0x22);
    }
    MenuFadeRestore(keep);
}
} // namespace

void OptionsThemesRefresh() {
    OptionsRecord& r = OptionsRec;
    for (s32& a : r.themeAvail)
        a = 1;
    for (s32 i = 0; i < 4; i++)
        if (!Progress.word100[i]) r.themeAvail[kLockedThemes[i]] = 0;
    r.themeCount = 0;
    r.themeCursor = 0;
    const s32 theme = MenuThemeGet();
    for (s32 t = 0; t < THEMES; t++) {
        if (!r.themeAvail[t]) continue;
        if (t == theme) r.themeCursor = r.themeCount;
        r.themeCount++;
    }
}

s32 ThemeAt(s32 cursor) {
    for (s32 t = 0; t < THEMES; t++)
        if (OptionsRec.themeAvail[t] && cursor-- == 0) return t;
    return 0;
}

void OptionsEnter() {
    static const s32 kRows[] = {ROW_TITLE, ROW_OPTIONS, ROW_FILE, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 5, "advsng_3.adx", 1);
    OptionsRec.labelSet = TextLanguage > 0 ? 1 : 0;
    OptionsRec.langCopy = TextLanguage > 0 ? 1 : 0;
    OptionsChanged = 0;
    g_gestureCount[0] = g_gestureCount[1] = 0;
    g_gestureStage[0] = g_gestureStage[1] = 0;
    ScreenEffectRec.h.show = 1;
    SysMessageNumber = 0;
    OptionsThemesRefresh();
    g_themeAngle = CarouselGoal(OptionsRec.themeCursor, OptionsRec.themeCount); // opens on the theme in use
    MenuHintsOn = 1;
}

void OptionsHide() {
    MenuHintsOn = 0;
    OptionsRec.h.show = 0;
    OptionsRec.h.active = 0;
}

s32 OptionsHandler() {
    OptionsRecord& r = OptionsRec;
    if (VibrationTestOn && ++VibrationTestFrames > 10) {
        VibrationTestOn = 0;
        VibStopAll();
    }
    r.vibrationWin.active = 1;
    ThemeUnlockGesture();
    const u32 press = Input();
    switch (MenuStep) {
    case 0:
        TitleRecordClose();
        r.h.show = 1;
        r.baseWin.open = r.baseWin.active = 1;
        MenuStep = 1;
        if (!InStage()) VoiceByCharacter(9);
        break;
    case 1:
        if (!r.h.busy) {
            r.h.show = 1;
            r.listWin.open = 1;
            r.baseWin.active = 1;
            MenuStep = 2;
        }
        break;
    case 2:
        if (!r.h.busy) {
            r.listWin.active = 1;
            r.listReady = 1;
            MenuStep = 3;
        }
        break;
    case 3:
        HelpShow(kEntries[r.listCursor % ENTRIES].message, 1.0f, true);
        ListStep(press);
        break;
    case 4:
        if (!r.h.busy) {
            r.soundWin.active = 1;
            g_remembered = SoundMono;
            MenuStep = 5;
        }
        break;
    case 5:
        HelpShow(SoundMono ? 38 : 37, 1.0f, false);
        g_value = SoundMono;
        ValueWindow(press, r.soundWin, &g_value, 0, 1, SoundConfirm);
        SoundMono = static_cast<u8>(g_value);
        break;
    case 6:
        if (!r.h.busy) {
            r.vibrationWin.active = 1;
            g_remembered = VibrationOn;
            MenuStep = 7;
        }
        break;
    case 7:
        HelpShow(VibrationOn ? 39 : 40, 1.0f, false);
        g_value = VibrationOn;
        ValueWindow(press, r.vibrationWin, &g_value, 1, 0, VibrationConfirm);
        VibrationOn = static_cast<u8>(g_value);
        break;
    case 10:
        if (!r.h.busy) {
            r.voiceWin.active = 1;
            g_remembered = VoiceLanguage;
            MenuStep = 11;
        }
        break;
    case 11:
        HelpShow(VoiceLanguage == 1 ? 41 : 42, 1.0f, false);
        g_value = VoiceLanguage;
        ValueWindow(press, r.voiceWin, &g_value, 0, 1, VoiceConfirm);
        VoiceLanguage = static_cast<u8>(g_value);
        break;
    case 12:
        if (!r.h.busy) {
            r.themeWin.active = 1;
            g_remembered = MenuThemeGet();
            MenuStep = 13;
        }
        break;
    case 13:
        ThemeStep(press);
        break;
    case 18:
        if (r.h.busy) {
            if (OptionsChanged) {
                OptionsSaveTime = NowMs();
                OptionsSaveWait = 1;
            }
            break;
        }
        if (InStage()) {
            //! Over a paused stage the pause itself waits for the save (OptionsSaveWait tells it
            //! one is pending) and closes the screen: menu id 18 says it has been left.
            MenuId = MENU_OPTIONS_LEFT;
            break;
        }
        if (OptionsSaveWait && NowMs() - OptionsSaveTime < SAVE_WAIT_MS) {
            MusicStop();
            CardIndicatorSet(1);
            break;
        }
        OptionsSaveWait = 0;
        CardBusy = 0;
        MainMenuBack(3);
        MenuFadeInOff = 0;
        break;
    case 21:
        if (!r.h.busy) {
            r.questionWin.active = 1;
            MenuStep = 22;
        }
        break;
    case 22: {
        HelpShow(674, TextLanguage <= 1 ? 1.0f : 0.8f, false);
        if (press & MENU_UP) {
            if (r.questionChoice != 0) MenuSe(0x8000);
            r.questionChoice = 0;
        } else if (press & MENU_DOWN) {
            if (r.questionChoice != 1) MenuSe(0x8000);
            r.questionChoice = 1;
        } else if (press & (MENU_BACK | MENU_CONFIRM)) {
            if (press & MENU_BACK) {
                MenuSe(0x8009);
            } else {
                MenuSe(0x8001);
                OptionsChanged = 1;
                if (r.questionChoice == 0) {
                    TwoPlayerWins[0] = TwoPlayerWins[1] = 0;
                    SaveImageBuf.twoPlayerWins[0] = SaveImageBuf.twoPlayerWins[1] = 0;
                }
            }
            r.questionWin.open = r.questionWin.active = 0;
            r.baseWin.active = 1;
            MenuStep = 2;
        }
        break;
    }
    case 23:
        if (!ScreenEffectRec.h.busy) {
            ScreenEffectLoad(1);
            ScreenEffectRec.h.show = 1;
            MenuStep = 1;
        }
        break;
    case 24:
        MenuStep = 18;
        break;
    default:
        break;
    }
    return 0;
}

void OptionsCreate() {
    MenuScreenTaskCreate("optionsExec", ExecStep, Display, [](Task*) { OptionsScreenUnload(); });
    OptionsReset();
    for (s32 i = 0; i < OPTION_FRAMES; i++)
        g_frames[i] = {128, 64, 64, 32, 0, 0, 256, 256, static_cast<s16>(i), 0};
}

void OptionsReset() {
    MenuRecordClear(OptionsRec);
    OptionsRec.listCursor = ENTRY_VIBRATION;
    OptionsRec.carouselAngle = 360.0f - 60.0f * ENTRY_VIBRATION;
}

void OptionsScreenLoad() {
    if (OptionsRec.h.loaded) return;
    TexArchiveLoad("options", &g_list);
    if (TextLanguage > 1 && TextLanguage <= 5) {
        char path[64];
        const int lang = TextLanguage;
        std::snprintf(path, sizeof(path), "QEL\\titlemenu\\title_%d.dds", lang);
        if (!g_titlePicture) g_titlePicture = TextureFileLoad(path);
        std::snprintf(path, sizeof(path), "QEL\\optionmenu_0%d\\optionmenu_0%d.dds", lang, lang);
        if (!g_optionPicture) g_optionPicture = TextureFileLoad(path);
    }
    OptionsRec.h.loaded = 1;
}

void OptionsScreenUnload() {
    if (!OptionsRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    MenuPictureFree(&g_titlePicture);
    MenuPictureFree(&g_optionPicture);
    OptionsRec.h.loaded = 0;
}

// ---- The screen over a paused stage ----

MsgCanvas* OptionsCanvases[OPTIONS_CANVASES];

void OptionsCanvasesFree() {
    for (MsgCanvas*& c : OptionsCanvases) {
        MsgCanvasFree(c);
        c = nullptr;
    }
}

void OptionsScreenReset() {
    OptionsReset();
    OptionsCanvasesFree();
    OptionsRec.h.show = 1;
    OptionsChanged = 0;
    OptionsSaveWait = 0;
    VibrationTestOn = 0;
    OptionsScreenLoad();
    for (s32 i = 0; i < OPTION_FRAMES; i++)
        g_frames[i] = {128, 64, 64, 32, 0, 0, 256, 256, static_cast<s16>(i), 0};
    MenuId = MENU_OPTIONS;
    MenuStep = 0;
}

void OptionsMenuStep() {
    OptionsHandler();
}

void optionsExec() {
    ExecStep(nullptr);
}

void OptionsMenuDraw() {
    Display(nullptr);
}

void OptionsLabelsDraw() {
    MenuSpriteFlush();
}
