// TV setting (row 9, menu id 7): a choice between a five-second 60 Hz compatibility test, a fixed
// 50 Hz display and a fixed 60 Hz display. The choice is VideoMode at once; the test shows a
// full-screen picture with a shrinking countdown digit and ticks every second.
#include <cstring>

#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/move.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"

// TvSettingStep is a step machine that sets targets, flags and the countdown in the record;
// TvSettingExec moves the fades and the items' angle toward those targets and reports motion in
// h.busy; TvSettingDisplay draws the result. Most steps wait for h.busy to clear before going on,
// so the exec has to run between a change of target and the next look at busy. To close the screen
// it is enough to drop h.show, since the exec then clears the targets and everything runs back to
// zero.
TvSettingRecord TvSettingRec;
f32 TvBackgroundFade = 0.0f;
s32 TvItemsAngle = 0;
f32 TvItemPoints[3][2] = {};
f32 TvPictureFade = 0.0f;

namespace {
// The archive's textures: the test picture's eight tiles from texture 0, the background's from
// texture 10; the sprite frames of the cursor, items and digits are 0-12.
enum : s32 { TEXTURES = 18, FRAMES = 13, ANGLE_MAX = 180, ANGLE_STEP = 6, TEST_FRAMES = 300, SECOND = 60 };
enum : s32 { TEST_PICTURE = 0, BACKGROUND = 10 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;

KZS_TEXTURE_NAME g_names[TEXTURES];
KZS_TEXTURE_LIST g_list = {g_names, TEXTURES};
KZS_SPRITE_FRAME g_frames[FRAMES];

constexpr f32 kItemPoints[3][2] = {{170.0f, 200.0f}, {320.0f, 200.0f}, {470.0f, 200.0f}};
constexpr f32 kDigitPoint[2] = {560.0f, 400.0f};
// The items fly in on a circle from behind the screen centre to their places (pop scale 50).
const MenuItemLayout kItemLayouts[3] = {
    {kItemPoints[0][0], kItemPoints[0][1], 50.0f, -0x2000, 400.0f, 200.0f},
    {kItemPoints[1][0], kItemPoints[1][1], 50.0f, 0, 400.0f, 200.0f},
    {kItemPoints[2][0], kItemPoints[2][1], 50.0f, 0x2000, 400.0f, 200.0f},
};

// A scale of zero or less draws nothing; the countdown digit relies on this whenever its remainder
// is 0.
void Sprite(s32 frame, f32 x, f32 y, f32 depth, f32 scale, f32 fade) {
    if (!TvSettingRec.h.loaded || scale <= 0.0f) return;
    MenuFrameDraw(&g_list, g_frames, frame, x, y, depth, scale, scale, fade, 0x22);
}

// A full-screen picture made of the eight textures from the first one, at depth -9000 in the
// fade's colour.
void Picture(s32 first, f32 fade) {
    if (!TvSettingRec.h.loaded) return;
    // The colour handed back here must be restored after the draw, or this fade would tint later
    // sprites.
    const KzColourF keep = MenuFadeSet(fade);
    const KZS_VECTOR at = {0.0f, 0.0f, -9000.0f};
    MenuDrawTiledPicture(&g_list, first, &at);
    MenuFadeRestore(keep);
}

void TextAt(s32 text, f32 y) {
    const f32 p[2] = {0.0f, y};
    KeepMessageShow(text, p, 1.0f);
}
} // namespace

void TvSettingCreate() {
    MenuScreenTaskCreate("tvSettingExec", TvSettingExec, TvSettingDisplay, [](Task*) { TvSettingUnload(); });
    MenuRecordClear(TvSettingRec);
    TvBackgroundFade = TvPictureFade = 0.0f;
    TvItemsAngle = 0;
    // The positions for angle 0 are worked out here because the exec recomputes them only in
    // frames where the angle changes.
    for (s32 i = 0; i < 3; i++)
        MenuItemFlyPosition(&kItemLayouts[i], TvItemPoints[i], 0);
    for (s32 i = 0; i < FRAMES; i++)
        g_frames[i] = {128, 64, 64, 32, 0, 0, 256, 256, static_cast<s16>(i), 0};
}

void TvSettingLoad() {
    MenuArchiveLoad(&TvSettingRec.h.loaded, "tvSetting", &g_list);
}

void TvSettingUnload() {
    MenuArchiveUnload(&TvSettingRec.h.loaded, &g_list);
}

// The texts vanish at once, while the picture and items leave over the next frames as the exec
// runs them down. items.word1 is left set, so the chosen item stays lit on its way out.
void TvSettingOff() {
    TvSettingRec.h.show = 0;
    TvSettingRec.h.active = 0;
    TvSettingRec.textsShown = 0;
}

void OptionsScreensLoad() {
    VoiceStopAll();
    // The count passed below must match the number of rows listed here.
    static const s32 kRows[] = {ROW_TITLE, ROW_OPTIONS, ROW_TV, ROW_SHARE, ROW_SCREEN_EFFECT};
    MenuScreensLoad(kRows, 5);
}

void TvSettingExec(Task*) {
    TvSettingRecord& r = TvSettingRec;
    r.h.busy = 0;
    // While h.show is 0 a target set by the flow would be lost here, so show has to be raised
    // along with it.
    if (!r.h.show) r.background.target = r.items.target = r.picture.target = 0;
    r.background.moving =
        FloatStepToward(&TvBackgroundFade, r.background.target ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    r.picture.moving = FloatStepToward(&TvPictureFade, r.picture.target ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    // The angle goes from 0 to 180 in steps of 6, which takes 30 frames, the same as a full fade
    // at 1/30 per frame. Both directions stop exactly on the goal.
    const s32 goal = r.items.target ? ANGLE_MAX : 0;
    const s32 before = TvItemsAngle;
    if (TvItemsAngle < goal)
        TvItemsAngle = TvItemsAngle + ANGLE_STEP > goal ? goal : TvItemsAngle + ANGLE_STEP;
    if (TvItemsAngle > goal)
        TvItemsAngle = TvItemsAngle - ANGLE_STEP < goal ? goal : TvItemsAngle - ANGLE_STEP;
    r.items.moving = TvItemsAngle != before ? 1 : 0;
    if (r.items.moving)
        for (s32 i = 0; i < 3; i++)
            MenuItemFlyPosition(&kItemLayouts[i], TvItemPoints[i], TvItemsAngle);
    r.h.busy = r.background.moving | r.items.moving | r.picture.moving;
}

void TvSettingDisplay(Task*) {
    const TvSettingRecord& r = TvSettingRec;
    if (TvBackgroundFade > 0.0f) Picture(BACKGROUND, TvBackgroundFade);
    if (TvItemsAngle > 0) {
        // The items grow as they fly: at angle 90 the scale is 0.5.
        const f32 scale = static_cast<f32>(TvItemsAngle) / static_cast<f32>(ANGLE_MAX);
        for (s32 i = 0; i < 3; i++) {
            const bool lit = r.cursor == i && r.items.word1;
            // Lit items use frames 2-4 and unlit ones 5-7; frame 0 or 1 goes over them, one unit
            // nearer.
            Sprite(lit ? i + 2 : i + 5, TvItemPoints[i][0], TvItemPoints[i][1], -20.0f, scale, 1.0f);
            Sprite(lit ? 0 : 1, TvItemPoints[i][0], TvItemPoints[i][1], -19.0f, scale, 1.0f);
        }
    }
    if (r.textsShown) {
        switch (r.cursor) {
        case 0:
            TextAt(58, 400.0f);
            TextAt(57, 368.0f);
            TextAt(56, 336.0f);
            break;
        case 1:
            TextAt(60, 400.0f);
            TextAt(59, 368.0f);
            break;
        default:
            TextAt(62, 400.0f);
            TextAt(61, 368.0f);
            break;
        }
    }
    if (TvPictureFade > 0.0f) {
        Picture(TEST_PICTURE, TvPictureFade);
        // The limit of 4 matters at the start, where 300 / 60 gives 5 and frame 13 would lie past
        // the last frame, 12.
        const s32 seconds = r.countdown / SECOND < 4 ? r.countdown / SECOND : 4;
        // At 299 the digit is frame 12 at scale 59 / 30, about 1.97; it shrinks to nothing at 240,
        // and 239 starts frame 11 large again. At 300 and at 0 the remainder is 0, so no digit
        // shows while the picture fades in or out.
        const f32 scale = static_cast<f32>(r.countdown % SECOND) / 30.0f;
        Sprite(8 + seconds, kDigitPoint[0], kDigitPoint[1], -8000.0f, scale, 1.0f);
    }
}

s32 TvSettingStep() {
    TvSettingRecord& r = TvSettingRec;
    const u32 press = MenuInput();
    const auto shown = [&r] {
        r.background.target = 1;
        // The reverse of the choice stored in step 3: mode 2 is item 1, any other value item 2.
        // The test item is not preselected.
        r.cursor = VideoMode == 2 ? 1 : 2;
    };
    // Step 0 has no case below; the opening is left to this call, and the switch is reached once
    // it returns false.
    if (MenuFlowOpening(r.h, shown, [&r] { r.items.target = 1; })) return 0;
    switch (MenuStep) {
    case 2:
        if (!r.h.busy) {
            r.items.word1 = 1; // the cursor item blinks
            r.textsShown = 1;
            MenuStep = 3;
        }
        break;
    case 3:
        if (press & MENU_BACK) {
            TvSettingOff();
            MenuStep = 7;
            MenuSe(0x8009);
        } else if (press & MENU_LEFT) {
            MenuCursorBack(r.cursor);
        } else if (press & MENU_RIGHT) {
            MenuCursorOn(r.cursor, 2);
        } else if (press & MENU_CONFIRM) {
            // The test leaves VideoMode alone; the menu has to clear before the picture comes in.
            if (r.cursor == 0) {
                TvSettingOff();
                MenuStep = 4;
                MenuSe(0x8001);
            } else {
                VideoMode = r.cursor == 1 ? 2 : 1;
                TvSettingOff();
                MenuStep = 8;
            }
        }
        break;
    case 4:
        if (!r.h.busy) {
            // The exec clears picture.target while show is 0, so both are set together.
            r.h.show = 1;
            r.picture.target = 1;
            r.countdown = TEST_FRAMES;
            MenuStep = 5;
        }
        break;
    case 5:
        // The countdown holds at 300 until the picture has fully faded in.
        if (r.h.busy) break;
        r.countdown--;
        // True at 299, 239, 179, 119 and 59: five ticks, each as a new digit appears.
        if (r.countdown % SECOND == SECOND - 1) MenuSe(0x8009);
        if (r.countdown <= 0) {
            MenuStep = 6;
            r.h.show = 0;
        }
        break;
    case 6:
        // Once the picture is gone, step 0 opens the menu again.
        if (!r.h.busy) MenuStep = 0;
        break;
    // Back and a fixed choice leave the same way, after the fade out.
    case 7:
    case 8:
        if (!r.h.busy) {
            OptionsEnter();
            MenuId = MENU_OPTIONS;
        }
        break;
    default:
        break;
    }
    return 0;
}
