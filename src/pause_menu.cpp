// Pause menu pictures, texts, dialogs, drawing and the options screen (see pause_menu.h).
#include "src/pause_menu.h"

#include <cstdio>

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "engine/stream_player_table.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "port/timer.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"

// ---------------------------------------------------------------------------------------------
// Texts. Translations other than English belong to the localisation data; until it exists every
// language holds the English texts in its slots.

#define PAUSE_LABELS_EN                                                                                      \
    {                                                                                                        \
        "\x07 RESUME GAME", "\x07 RESTART", "\x07 LEADERBOARDS", "\x07 ACHIEVEMENTS", "\x07 HELP & OPTIONS", \
            "\x07 EXIT GAME", "\x07 HOW TO PLAY", "\x07 CONTROLS", "\x07 SETTINGS", "\x07 CREDITS"           \
    }
#define PAUSE_DIALOGS_EN                                                                                     \
    {                                                                                                        \
        "Are you sure you want to quit the\ngame? Your unsaved progress\nwill be lost.",                     \
            "Are you sure you want to restart\nthe stage? Your unsaved progress will\nbe lost.", "Yes",      \
            "No",                                                                                            \
            "This action will end the game. \nAny unsaved progress will be \nlost. Are you sure you want "   \
            "to \nquit?",                                                                                    \
            "OK", "No previous game data detected. \nPlease return to the title menu.",                      \
            "Reboot to change the control scheme. \nYour unsaved progress will be lost.",                    \
            "An internet connection is required.", "Reboot now", "Reboot later"                              \
    }

const char* const PauseMenuLabels[PAUSE_TEXT_LANGUAGES][PAUSE_LABEL_COUNT] = {
    PAUSE_LABELS_EN, PAUSE_LABELS_EN, PAUSE_LABELS_EN, PAUSE_LABELS_EN, PAUSE_LABELS_EN, PAUSE_LABELS_EN};
const char* const PauseDialogTexts[PAUSE_TEXT_LANGUAGES][PAUSE_DIALOG_COUNT] = {
    PAUSE_DIALOGS_EN, PAUSE_DIALOGS_EN, PAUSE_DIALOGS_EN,
    PAUSE_DIALOGS_EN, PAUSE_DIALOGS_EN, PAUSE_DIALOGS_EN};

TextureBinding* PauseMenuPictures[4];
MsgCanvas* PauseExitCanvas = nullptr;
MsgCanvas* PauseYesCanvas = nullptr;
MsgCanvas* PauseNoCanvas = nullptr;
MsgCanvas* PauseOkCanvas = nullptr;
MsgCanvas* PauseNoSaveCanvas = nullptr;
MsgCanvas* PauseControlsCanvas = nullptr;
MsgCanvas* PauseInternetCanvas = nullptr;
MsgCanvas* PauseRebootNowCanvas = nullptr;
MsgCanvas* PauseRebootLaterCanvas = nullptr;
TextureBinding* PauseMsgBoxPicture = nullptr;
s32 StoreNoticeReady = 0;
s32 PauseOptionsIsOpen = 0;

namespace {

constexpr f32 kDarkDepth = 0.9998f;
constexpr f32 kTextDepth = 0.9999f;
constexpr u32 kDarkColour = 0xFF000000u;
constexpr u32 kHighlightColour = 0xFFFFFFFFu;
constexpr u32 kNormalColour = 0xFF5A7290u;
constexpr u32 kTitleColour = 0xFFC0C0C0u;
constexpr u32 kTitleShadowColour = 0xFF303030u;
// The title's light pass sits at the message canvases' depth; its dark pass, drawn second, a
// little nearer.
constexpr f32 kTitleDepth = 0.9090909f;
constexpr f32 kTitleShadowDepth = 0.9091f;
constexpr u32 kPictureColour = 0xFFFFFFFFu; // 0xRRGGBBAA for the port's rectangles
const char* const kMsgBoxPicture = "/QEL/PauseMenu/pausemenu_message_box.png";

// The notice canvases in the order they are built and freed, with their dialog texts.
struct CanvasSlot {
    MsgCanvas** canvas;
    s32 dialog;
};
const CanvasSlot kConfirmSlots[] = {
    {&PauseExitCanvas, PAUSE_DLG_EXIT}, {&PauseYesCanvas, PAUSE_DLG_YES}, {&PauseNoCanvas, PAUSE_DLG_NO}};
const CanvasSlot kNoticeSlots[] = {{&PauseOkCanvas, PAUSE_DLG_OK},
                                   {&PauseNoSaveCanvas, PAUSE_DLG_NO_SAVE},
                                   {&PauseControlsCanvas, PAUSE_DLG_CONTROLS},
                                   {&PauseInternetCanvas, PAUSE_DLG_INTERNET},
                                   {&PauseRebootNowCanvas, PAUSE_DLG_REBOOT_NOW},
                                   {&PauseRebootLaterCanvas, PAUSE_DLG_REBOOT_LATER}};

bool Japanese() {
    return TextLanguage == 0;
}

MsgCanvas* CanvasBuild(const char* text) {
    return MsgCanvasCreate(text, PauseTextLanguage(TextLanguage), -1, -1);
}

void CanvasesBuild(const CanvasSlot* slots, size_t count) {
    const s32 lang = PauseTextLanguage(TextLanguage);
    for (size_t i = 0; i < count; i++) {
        if (!*slots[i].canvas) *slots[i].canvas = CanvasBuild(PauseDialogTexts[lang][slots[i].dialog]);
    }
}

void CanvasesFree(const CanvasSlot* slots, size_t count) {
    for (size_t i = 0; i < count; i++) {
        MsgCanvasFree(*slots[i].canvas);
        *slots[i].canvas = nullptr;
    }
}

void PictureFree(TextureBinding*& picture) {
    TextureBindingDestroy(picture);
    picture = nullptr;
}

// Fog off (and the menu's blend) for a menu draw; returns the fog found, which FogRestore gives
// back.
u8 FogOff() {
    const u8 found = KzFogEnable;
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    if (kzCurrentTexState) {
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & ~(0x3Fu << KZATTR_DST_SHIFT)) |
                                       (4u << KZATTR_SRC_SHIFT) | (5u << KZATTR_DST_SHIFT);
    }
    return found;
}

void FogRestore(u8 found) {
    KzFogEnable = found;
    kzUpdateFog();
}

// The canvas's whole texture as a screen quad with its top-left corner at (x, y).
void CanvasQuad(const MsgCanvas* canvas, f32 x, f32 y, f32 depth, u32 colour) {
    if (!MsgCanvasHasTexture(canvas)) return;
    const f32 r = x + canvas->texWidth, b = y + canvas->texHeight;
    const KzScreenTexVertex v[4] = {{x, y, depth, 0.0f, 0.0f, colour},
                                    {x, b, depth, 0.0f, 1.0f, colour},
                                    {r, y, depth, 1.0f, 0.0f, colour},
                                    {r, b, depth, 1.0f, 1.0f, colour}};
    kzDrawTexturePolygon(4, canvas->texSlot, v, 1);
}

// A text: its black copy at (x, y), then the text 2 pixels up and to the left.
void TextPair(const MsgCanvas* canvas, f32 x, f32 y, u32 colour) {
    CanvasQuad(canvas, x, y, kDarkDepth, kDarkColour);
    CanvasQuad(canvas, x - 2.0f, y - 2.0f, kTextDepth, colour);
}

void PictureDraw(TextureBinding* picture, f32 x, f32 y, f32 w, f32 h) {
    if (!picture) return;
    TextureRectDraw(picture, x, y, w, h, kTextDepth, 0.0f, 0.0f, 1.0f, 1.0f, kPictureColour);
}

// The message-box frame of the dialogs: the dialogs' own picture, else the session's.
TextureBinding* MsgBoxFrame() {
    return PauseMsgBoxPicture ? PauseMsgBoxPicture : PauseMenuPictures[3];
}

// Frame and centred text of a dialog; returns x0, where the choices are placed from.
f32 DialogFrameAndText(const MsgCanvas* text) {
    PictureDraw(MsgBoxFrame(), 85.0f, 118.0f, 512.0f, 256.0f);
    if (!text) return 320.0f;
    const f32 w = text->width - (Japanese() ? 40.0f : 0.0f);
    const f32 x0 = 320.0f - w * 0.5f;
    const f32 x = x0 + (Japanese() ? -10.0f : 2.0f);
    TextPair(text, x, 130.0f, kHighlightColour);
    return x0;
}

void ChoicesDraw(const MsgCanvas* text, f32 x0, MsgCanvas* first, MsgCanvas* second, s32 choice) {
    TextPair(first, x0 + 52.0f, 267.0f, choice == 1 ? kHighlightColour : kNormalColour);
    const f32 full = text ? (f32)text->texWidth : 0.0f;
    const f32 x1 = x0 + full - (Japanese() ? 98.0f : 32.0f) - 48.0f;
    TextPair(second, x1, 267.0f, choice == 1 ? kNormalColour : kHighlightColour);
}

// The title canvas, built for one text at a time and freed with the session's pause set.
MsgCanvas* g_title = nullptr;
const char* g_titleText = nullptr;
s32 g_titleLanguage = -1;

void TitleFree() {
    MsgCanvasFree(g_title);
    g_title = nullptr;
    g_titleText = nullptr;
}

void TitleDraw(bool fog) {
    const char* text = TextCommonGet(StageNumber + 72);
    if (!text) return; //! a stage without a title text draws nothing
    if (!g_title || g_titleText != text || g_titleLanguage != TextLanguage) {
        TitleFree();
        g_title = MsgCanvasCreate(text, TextLanguage, -1, -1);
        if (!g_title) return;
        g_titleText = text;
        g_titleLanguage = TextLanguage;
    }
    MsgCanvas& title = *g_title;
    u16 w = 0, h = 0;
    MsgTextMeasure(text, &title, TextLanguage, &w, &h);
    const u8 found = fog ? KzFogEnable : FogOff();
    const f32 x = 320.0f - w * 0.5f, y = 224.0f - h * 0.5f;
    CanvasQuad(&title, x, y, kTitleDepth, kTitleColour);
    CanvasQuad(&title, x + 2.0f, y + 2.0f, kTitleShadowDepth, kTitleShadowColour);
    if (!fog) FogRestore(found);
}

f64 PortClockMs() {
    Timer* t = Timer::Instance();
    return t ? t->ElapsedMs() : 0.0;
}

s32 g_savedStateWords[2];
s32 g_savedMenu[2]; // the front end's menu id and step, given back when the options close
f64 g_lastStepMs = 0.0;

} // namespace

f64 (*PauseOptionsClock)() = PortClockMs;

s32 PauseTextLanguage(s32 language) {
    return (language >= 0 && language < PAUSE_TEXT_LANGUAGES) ? language : 1;
}

// ---------------------------------------------------------------------------------------------
// Set-up and release

void PauseMenuSetup() {
    // The frame pictures: group 1 for Japanese and English, 3 for Spanish and Italian, 2 else.
    const s32 lang = TextLanguage;
    const s32 group = (lang == 3 || lang == 5) ? 3 : (lang == 2 || lang == 4) ? 2 : 1;
    PakOpen("/QEL/PauseMenu.pak");
    char name[64];
    for (s32 i = 0; i < 3; i++) {
        std::snprintf(name, sizeof(name), "/PauseMenu/pausemenu_%d_%d.png", (int)group, (int)(i + 1));
        PauseMenuPictures[i] = PakTextureLoad(name);
    }
    PauseMenuPictures[3] = PakTextureLoad("/PauseMenu/pausemenu_message_box.png");

    const s32 row = PauseTextLanguage(lang);
    for (s32 i = 0; i < PAUSE_LABEL_COUNT; i++)
        if (!PauseTexts[i]) PauseTexts[i] = CanvasBuild(PauseMenuLabels[row][i]);
    for (s32 i = 0; i < 4; i++)
        if (!PauseTexts[PAUSE_LABEL_COUNT + i])
            PauseTexts[PAUSE_LABEL_COUNT + i] = CanvasBuild(PauseDialogTexts[row][i]);
    PauseNoticesCreate();
}

void PauseMenuRelease() {
    for (TextureBinding*& p : PauseMenuPictures)
        PictureFree(p);
    TitleFree();
    PauseNoticesFree();
}

void PauseDialogsCreate() {
    // The notices built here are ready as those of a stage are: the store client shows none
    // while they are not marked.
    PauseNoticesCreate();
    CanvasesBuild(kConfirmSlots, sizeof(kConfirmSlots) / sizeof(kConfirmSlots[0]));
}

void PauseNoticesCreate() {
    if (!PauseMsgBoxPicture) PauseMsgBoxPicture = TextureFileLoad(kMsgBoxPicture);
    CanvasesBuild(kNoticeSlots, sizeof(kNoticeSlots) / sizeof(kNoticeSlots[0]));
    StoreNoticeReady = 1;
}

void PauseConfirmsFree() {
    CanvasesFree(kConfirmSlots, sizeof(kConfirmSlots) / sizeof(kConfirmSlots[0]));
}

void PauseNoticesFree() {
    CanvasesFree(kNoticeSlots, sizeof(kNoticeSlots) / sizeof(kNoticeSlots[0]));
    PictureFree(PauseMsgBoxPicture);
    StoreNoticeReady = 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void PauseMenuFrameDraw(s32 k) {
    kzRenderStateSet(3, 0);
    //! The depth function takes the blend table's value for code 7; with the depth test off it
    //! has no effect on the frame picture.
    kzRenderStateSet(4, Orvex::RenderCore::BLEND_INVDESTALPHA);
    kzRenderStateSet(5, 0);
    s32 picture;
    f32 y;
    switch (k) {
    case 6:
        picture = 0, y = 101.0f;
        break;
    case 5:
        picture = 1, y = 127.0f;
        break;
    case 4:
        picture = 2, y = 145.0f;
        break;
    default:
        return;
    }
    const s32 lang = PauseTextLanguage(TextLanguage);
    if (lang <= 1)
        PictureDraw(PauseMenuPictures[picture], 191.0f, y, 256.0f, 256.0f);
    else
        PictureDraw(PauseMenuPictures[picture], 168.0f, y, 512.0f, 256.0f);
}

void PauseMenuEntryDraw(MsgCanvas* canvas, s32 e, s32 n) {
    if (!canvas) return;
    const f32 w = canvas->width + (Japanese() ? 0.0f : 10.0f);
    const f32 x = 320.0f - w * 0.5f + 2.0f;
    const f32 top = PauseMenuCount == 6 ? 136.0f : 240.0f - 16.0f * PauseMenuCount;
    const f32 y = top + 32.0f * n + 2.0f;
    TextPair(canvas, x, y, e == PauseMenuItem ? kHighlightColour : kNormalColour);
}

void PauseDialogDraw(MsgCanvas* text, s32 choice) {
    const f32 x0 = DialogFrameAndText(text);
    ChoicesDraw(text, x0, PauseYesCanvas, PauseNoCanvas, choice);
}

void NoticeOkDraw() {
    if (!PauseInternetCanvas) return;
    DialogFrameAndText(PauseInternetCanvas);
    TextPair(PauseOkCanvas, 302.0f, 267.0f, kHighlightColour);
}

void NoticeChoiceDraw(MsgCanvas* notice, s32 choice) {
    const f32 x0 = DialogFrameAndText(notice);
    ChoicesDraw(notice, x0, PauseRebootNowCanvas, PauseRebootLaterCanvas, choice);
}

namespace {
// A confirmation of the pause menu with the session's own "Yes" and "No": the front end's pair
// is freed when its mode ends, so in play only the session's texts are there to draw.
void SessionDialogDraw(s32 dialog, s32 choice) {
    MsgCanvas* text = PauseTexts[(s32)PAUSE_LABEL_COUNT + dialog];
    const f32 x0 = DialogFrameAndText(text);
    ChoicesDraw(text, x0, PauseTexts[(s32)PAUSE_LABEL_COUNT + (s32)PAUSE_DLG_YES],
                PauseTexts[(s32)PAUSE_LABEL_COUNT + (s32)PAUSE_DLG_NO], choice);
}
} // namespace

void PauseMenuDraw() {
    const u8 fog = FogOff();
    if (RestartDialogOpen == 1 || QuitDialogOpen == 1) {
        if (QuitDialogOpen) SessionDialogDraw(PAUSE_DLG_QUIT, DialogYes);
        if (RestartDialogOpen) SessionDialogDraw(PAUSE_DLG_RESTART, DialogYes);
    } else {
        const s32 count = PauseMenuCount;
        PauseMenuFrameDraw(count);
        if (PauseMenuLevel == 1) {
            for (s32 i = 0; i < count && i < 6; i++) {
                //! five entries leave the restart label out
                const s32 label = (count == 5 && i >= 1) ? i + 1 : i;
                PauseMenuEntryDraw(PauseTexts[label], i, i);
            }
        } else if (PauseMenuLevel == 2) {
            for (s32 i = 0; i < count && 6 + i < PAUSE_LABEL_COUNT; i++)
                PauseMenuEntryDraw(PauseTexts[6 + i], i, i);
        }
    }
    FogRestore(fog);
}

void StageTitleDraw() {
    TitleDraw(true);
}

void StageTitleDrawNoFog() {
    TitleDraw(false);
}

void StartPictureDraw() {
    // The two-player letter sheet also carries the result banners, the prompt, the choices and
    // their separator, which the result display cuts from its lower rows and from the top band's
    // right part; the start line is the top band left of the separator (texels 0-158 across, 0-52
    // down), drawn in the middle of the screen at the scale the result display draws the sheet:
    // a unit per texel across, half a unit per texel down.
    static const KZS_SPRITE_FRAME kFrame = {158, 26, 0, 0, 0, 0, 158, 52, 0, 0};
    // Only the loaded sheet is drawn: without "GAME2PTEX" (its load said so) the line would be an
    // untextured bar across the middle of the screen for the picture's two seconds.
    const KZS_TEXTURE_SLOT* sheet = kzTextureListSlot(&Game2PPicture, 0, "StartPictureDraw");
    if (!sheet || !sheet->surface) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {241.0f, 227.0f, -2.0f};
    sprite.scaleX = sprite.scaleY = 1.0f;
    sprite.texlist = &Game2PPicture;
    sprite.frames = &kFrame;
    const u8 fog = FogOff();
    kzDrawSprite2D(0, &sprite, -2.0f, SPRITE_BLEND_2D);
    FogRestore(fog);
}

// The message box in three layers: the backing band across the window, the text's copy moved
// by the copy offset, and the text. The canvas record has no layer flags of its own: the band is
// drawn when its colour is not fully transparent, the copy when it has an offset, and both
// texts when the canvas has its texture.
void MsgBoxDraw() {
    const MsgCanvas* c = MsgBoxCanvas;
    if (!c) return; //! the session may have left it null
    const u8 fog = FogOff();
    const f32 sx = c->scaleX, sy = c->scaleY;
    if (c->panelColour >> 24) {
        const f32 x0 = c->panelX, x1 = x0 + KzWindowWidth / 640.0f * 640.0f * sx;
        const f32 y0 = c->panelY - 4.0f * sy, y1 = c->panelY + (c->panelHeight + 4.0f) * sy;
        const u32 k = c->panelColour;
        const KzScreenColVertex band[4] = {
            {x0, y0, 0.99998f, k}, {x0, y1, 0.99998f, k}, {x1, y0, 0.99998f, k}, {x1, y1, 0.99998f, k}};
        kzDrawPolygon2D(1, 4, band);
    }
    if (MsgCanvasHasTexture(c) && c->texWidth && c->texHeight) {
        const f32 u = (f32)c->width / c->texWidth, v = (f32)c->height / c->texHeight;
        const f32 w = c->width * sx, h = c->height * sy;
        const auto text = [&](f32 x, f32 y, u32 colour) {
            const KzScreenTexVertex q[4] = {{x, y, 0.99999f, 0.0f, 0.0f, colour},
                                            {x, y + h, 0.99999f, 0.0f, v, colour},
                                            {x + w, y, 0.99999f, u, 0.0f, colour},
                                            {x + w, y + h, 0.99999f, u, v, colour}};
            kzDrawTexturePolygon(4, c->texSlot, q, 1);
        };
        if (c->shadowOffset != 0.0f)
            text(c->x + c->shadowOffset * sx, c->y + c->shadowOffset * sy, c->shadowColour);
        text(c->x, c->y, c->textColour);
    }
    FogRestore(fog);
}

// ---------------------------------------------------------------------------------------------
// The options screen

void PauseOptionsOpen() {
    g_savedStateWords[0] = FrontEndStateWords[0];
    g_savedStateWords[1] = FrontEndStateWords[1];
    FrontEndStateWords[0] = FrontEndStateWords[1] = 0;
    g_savedMenu[0] = MenuId;
    g_savedMenu[1] = MenuStep;
    PauseOptionsIsOpen = 1;
    OptionsScreenReset();
    OptionsCanvasesFree();
    ScreenEffectLoad(2);
    MusicStreamCreate("advsng_3.adx", 1);
    StreamPlayerStart(1);
    StreamPlayerTable* table = StreamPlayerTable::Instance();
    if (table && table->players[1]) table->players[1]->SetVolume(0.65f);
    g_lastStepMs = PauseOptionsClock();
}

void PauseOptionsStep() {
    StreamPlayerTable* table = StreamPlayerTable::Instance();
    if (table && table->ready && table->adx) table->adx->Update();
    screenEffectExec();
    if (MenuId == 18) {
        if (!OptionsSaveWait) {
            StageLoopState = 37;
            return;
        }
        if (PauseOptionsClock() - g_lastStepMs <= 1000.0) {
            StreamPlayerStop(1);
            CardIndicatorSet(1);
            return;
        }
        CardBusy = 0;
        StageLoopState = 37;
        return;
    }
    PadReadAll();
    OptionsMenuStep();
    optionsExec();
    OptionsCanvasesFree();
    g_lastStepMs = PauseOptionsClock();
}

void PauseOptionsDraw() {
    if (MenuId == 18) return;
    ScreenEffectDisplay();
    OptionsMenuDraw();
    OptionsLabelsDraw();
    // No menu late-draw task runs in play: the screen's rectangles (the language pictures) are
    // drawn here, after its sprites, as the late draw would.
    MenuRectFlush();
    const u32 level = (u32)(ScreenEffectFade * 255.0f) & 0xFF;
    ButtonHintsDraw(level * 0x01010101u, 0, 0, 0);
}

void PauseOptionsClose(s32) {
    FrontEndStateWords[0] = g_savedStateWords[0];
    FrontEndStateWords[1] = g_savedStateWords[1];
    StreamPlayerStop(1);
    StreamPlayerRelease(1);
    StreamPlayerDestroy(1);
    OptionsHide();
    OptionsSaveWait = 0;
    OptionsChanged = 0;
    VibrationTestOn = 0;
    ScreenEffectRelease();
    OptionsCanvasesFree();
    OptionsScreenUnload();
    MenuId = g_savedMenu[0];
    MenuStep = g_savedMenu[1];
    PauseOptionsIsOpen = 0;
}
