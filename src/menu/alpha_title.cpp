// Title screen (menu id 0): the scrolling themed background with rising sparkles, the logo that
// zooms in during a 150-frame intro, the blinking press-start label and the title music. Start
// leads to the main menu (or to the file select while no save file is chosen); 1200 idle frames
// start the next demo. The "alphaTitleExec" task lives for the whole mode and keeps drawing,
// dimmed, behind the main menu.
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/player_start.h"
#include "src/random.h"
#include "src/play_counters.h"
#include "src/screen_fade.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"

// Keeps the title picture in a task that fades towards a target set by two flags, show and active,
// while the handler only changes those flags and waits for the task's busy flag to drop. The
// handler walks from start-up through the intro or fade-in to waiting for Start, and then to the
// main menu, the file select or a demo. Both share the title record and the intro counters, and
// they count on the task running before the handler in each frame. Textures come and go with the
// loaded flag, and all sprite drawing stops while it is 0.
TitleRecord TitleRec;
f32 TitleAlpha = 0.0f, TitleLogoAlpha = 0.0f, TitleLogoScale = 1.0f;
s32 TitleIntroRunning = 0, TitleIntroFrame = 0, TitleScroll = 0, TitleKill = 0;
// Vertical positions of the two wide background pictures, which follow each other up the screen.
s32 TitleWideScroll[2];

namespace {
enum : s32 { INTRO_FRAMES = 150, IDLE_FRAMES = 1200, SPARKLES = 64, TITLE_FRAMES = 12 };

// A slot with active at 0 is free, and Exec tries to fill it again on the next frame the
// background is visible.
struct Sparkle {
    s32 active;
    s32 kind; // frame 9, 10 or 11
    f32 x, y, depth;
    f32 vx, vy, vdepth;
    f32 scale;
};
Sparkle g_sparkles[SPARKLES];

KZS_TEXTURE_NAME g_names[TITLE_FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, TITLE_FRAMES};
// The title archive's frames: texture i for frame i, whole texture.
KZS_SPRITE_FRAME g_frames[TITLE_FRAMES];
TextureBinding* g_wide[2] = {nullptr, nullptr};
TextureBinding* g_pressStart = nullptr;

struct DemoRow {
    s32 stage;
    u8 rule;
    s32 p1, p2;
};
// A stage of -1 plays the story intro instead of a match. Other rows give the stage, the battle
// rule and both characters: index 1 is stage 13, rule 2, characters 0 and 1.
constexpr DemoRow kDemos[8] = {{-1, 0, 0, 0}, {13, 2, 0, 1}, {48, 2, 6, 7}, {50, 1, 4, 5},
                               {-1, 0, 0, 0}, {54, 1, 0, 1}, {53, 2, 6, 7}, {46, 2, 4, 5}};
// Widths in pixels for languages 2 to 5, in the same order as the file names below.
constexpr s32 kPressStartWidths[4] = {340, 255, 280, 250};
const char* const kPressStartFiles[4] = {
    "QEL\\pressstartFIGS\\pressstart_fr.dds", "QEL\\pressstartFIGS\\pressstart_es.dds",
    "QEL\\pressstartFIGS\\pressstart_ge.dds", "QEL\\pressstartFIGS\\pressstart_it.dds"};

void FramesPrepare() {
    struct Size {
        s16 w, h;
    };
    // Sizes by frame number: frames 1 to 6 are the background tiles, 7 the logo, 8 the English
    // press-start label and 9 to 11 the sparkles.
    constexpr Size kSizes[TITLE_FRAMES] = {{512, 64},  {512, 512}, {128, 256}, {128, 256},
                                           {512, 512}, {128, 256}, {128, 256}, {512, 256},
                                           {256, 32},  {32, 32},   {32, 32},   {32, 32}};
    for (s32 i = 0; i < TITLE_FRAMES; i++) {
        KZS_SPRITE_FRAME& f = g_frames[i];
        f = {kSizes[i].w, kSizes[i].h, 0, 0, 0, 0, 256, 256, static_cast<s16>(i), 0};
    }
    // The logo and the sparkles turn about their centres.
    for (s32 i : {7, 9, 10, 11}) {
        // Frame 7 is 512 by 256, so its centre is 256, 128, and the intro's zoom shrinks it evenly
        // around its place on screen.
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
}

void SpriteDraw(s32 frame, f32 x, f32 y, f32 depth, f32 scale, u32 attributes) {
    // The task keeps running while the screen is unloaded, when the list's textures have been
    // released, so nothing may be drawn from it then.
    if (!TitleRec.h.loaded) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, depth};
    sprite.scaleX = sprite.scaleY = scale;
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    MenuSpriteDraw(frame, &sprite, depth, attributes);
}

s32 RandomNext() {
    return GameRandom();
}

// Fills a slot at the given height with random size, picture, column and speed. For non-negative
// random values the scale runs from 0.2 to about 1.2 and x from -120 to 679.
void SparkleSpawn(Sparkle& s, f32 y) {
    s.active = 1;
    s.depth = -8000.0f;
    s.vdepth = 0.0f;
    s.scale = static_cast<f32>(RandomNext() & 255) / 256.0f + 0.2f;
    s.kind = RandomNext() % 3 + 9;
    s.x = static_cast<f32>(RandomNext() % 800 - 120);
    s.y = y;
    s.vx = 0.0f;
    s.vy = static_cast<f32>(-(RandomNext() % 6));
    // Speeds of 0 and -2 leave the slot free, so live sparkles rise by 1, 3, 4 or 5 a frame. A
    // speed of 0 would otherwise hang in place and never leave the screen.
    if (s.vy == -2.0f || (s.vx == 0.0f && s.vy == 0.0f)) s.active = 0;
}

void PressStartLoad() {
    // Languages 2 to 5 map to table entries 0 to 3. A picture already held is kept, so a change of
    // language needs the old one freed first.
    if (TextLanguage < 2 || TextLanguage > 5 || g_pressStart) return;
    g_pressStart = TextureFileLoad(kPressStartFiles[TextLanguage - 2]);
}

void PressStartDraw(s32 now) {
    if (TextLanguage < 2 || TextLanguage > 5 || !g_pressStart) return;
    const f32 w = static_cast<f32>(kPressStartWidths[TextLanguage - 2]);
    // Centres the label on the 640-wide screen: a width of 340 starts at x 150. Only the left w of
    // the texture's 512 columns are shown.
    const f32 x = 320.0f - w / 2.0f;
    if (now)
        TextureRectDraw(g_pressStart, x, 272.0f, w, 32.0f, 0.0f, 0.0f, 0.0f, w / 512.0f, 1.0f, 0xFFFFFFFFu);
    else
        MenuRectQueue(g_pressStart, x, 354.0f, w, 32.0f, -1.0f / (-3000.0f + 1.0f), 0.0f, 0.0f, w / 512.0f,
                      1.0f, 0xFFFFFFFFu);
}

void IntroStep() {
    TitleIntroFrame++;
    // The scale falls in a straight line from 3 to 1: it is 2 at frame 75 and exactly 1 at frame
    // 150. The logo's opacity is full sooner, after about 60 frames.
    TitleLogoScale = static_cast<f32>(INTRO_FRAMES - TitleIntroFrame) * (3.0f - 1.0f) / 150.0f + 1.0f;
    FloatStepToward(&TitleLogoAlpha, 1.0f, 1.0f / 60.0f);
    if (TitleIntroFrame >= INTRO_FRAMES) {
        // The background was invisible during the intro and now appears at full strength, under a
        // white fade set to opaque in the same step.
        TitleAlpha = 1.0f;
        TitleIntroRunning = 0;
        TitleRec.h.busy = 0;
        FadeRecord.alpha = 255;
        FadeRecord.hold = 7;
        FadeRecord.colour = 0xFFFFFF;
    }
}

void Exec(Task* task) {
    if (TitleIntroRunning) {
        IntroStep();
        TitleRec.h.busy = TitleIntroRunning ? 1 : 0;
    } else {
        TitleScroll -= 2;
        // Keeps the scroll from 0 to 1023, which the tile wrap in BackgroundDraw relies on: 0 goes
        // to -2 and becomes 1022.
        if (TitleScroll < 0) TitleScroll += 1024;
        TitleRec.h.busy = 0;
        // Full while active, 0.3 behind another menu and 0 when hidden. At 1/30 a frame, dimming
        // takes about 21 frames and hiding from full about 30.
        const f32 target = TitleRec.h.show ? (TitleRec.h.active ? 1.0f : 0.3f) : 0.0f;
        if (FloatStepToward(&TitleAlpha, target, 1.0f / 30.0f)) {
            TitleRec.h.busy = 1;
            TitleRec.blink = 0;
        }
        // Outside the intro the logo fades with the background; only the intro moves the two
        // apart.
        TitleLogoAlpha = TitleAlpha;
    }
    if (TitleAlpha != 0.0f) {
        for (Sparkle& s : g_sparkles) {
            if (s.active) {
                s.x += s.vx;
                s.y += s.vy;
                s.depth += s.vdepth;
                if (s.x < -120.0f || s.x > 760.0f || s.y < -120.0f || s.y > 600.0f) s.active = 0;
            } else {
                // The limit test is strict, so a sparkle placed at exactly 600 stays alive and
                // rises into view from below the screen.
                SparkleSpawn(s, 600.0f);
            }
        }
    }
    if (TitleKill) TaskRetire(task);
}

void BackgroundDraw() {
    // A window height of 0 counts as ratio 1 and takes the tiled path. So does a 4:3 window at
    // 1.33, while 16:9 at 1.78 gets the wide pictures.
    const f32 ratio = WindowHeight > 0.0f ? WindowWidth / WindowHeight : 1.0f;
    if (ratio > 1.4f) {
        if (TitleRec.h.active) {
            // The pictures widen evenly about the middle of the screen: with a factor of 1.25 they
            // start at x -80 and are 800 wide, ending at 720.
            const f32 e = MenuAspect();
            for (s32 i = 0; i < 2; i++)
                if (g_wide[i])
                    TextureRectDraw(g_wide[i], (e - 1.0f) * -320.0f, static_cast<f32>(TitleWideScroll[i]),
                                    640.0f * e, 512.0f * e, -1.0f / (-10000.0f + 1.0f), 0.0f, 0.0f, 0.625f,
                                    1.0f, 0xFFFFFFFFu);
            TitleWideScroll[0]--;
            TitleWideScroll[1]--;
            const s32 restart = static_cast<s32>(512.0f * e);
            // When one picture reaches 1, the other has left the top and goes back below it. The
            // equality tests work only because each position moves by exactly one per draw.
            if (TitleWideScroll[1] == 1) TitleWideScroll[0] = restart;
            if (TitleWideScroll[0] == 1) TitleWideScroll[1] = restart;
        }
    } else {
        struct Place {
            s16 x, y;
        };
        // Together the tiles cover 640 by 1024: 512-wide ones on the left and 128-wide ones on the
        // right.
        constexpr Place kTiles[6] = {{0, 0}, {512, 0}, {512, 256}, {0, 512}, {512, 512}, {512, 768}};
        for (s32 i = 0; i < 6; i++) {
            s32 y = kTiles[i].y + TitleScroll;
            // Wraps a tile from below the screen to above it: base 768 with scroll 300 gives 1068,
            // which becomes 44.
            if (y > 512) y -= 1024;
            SpriteDraw(i + 1, kTiles[i].x, static_cast<f32>(y), -10000.0f, 1.0f, 0x22);
        }
    }
    const KzColourF keep = ConstMaterialColour;
    const u32 attr = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    // Swaps the top six attribute bits for the sparkles and keeps the lower 26. After the loop
    // those six bits get a fixed value, not the one they held on entry.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (attr & 0x03FFFFFFu) | 0x84000000u;
    for (const Sparkle& s : g_sparkles)
        if (s.active) SpriteDraw(s.kind, s.x, s.y, s.depth, s.scale, 0x22);
    ConstMaterialColour = keep;
    if (kzCurrentTexState) kzCurrentTexState->attribute = (attr & 0x03FFFFFFu) | 0x94000000u;
}

void Display(Task*) {
    if (TitleAlpha != 0.0f) {
        MenuSetSpriteFade(1.0f);
        // Drawn at full strength before the screen's own fade is set, so the blinking label does
        // not fade in with the background.
        if (TitleRec.h.active && ClockStep(GameFrameCount, 1, 60) > 30) {
            if (TextLanguage <= 1 || TextLanguage > 5) // languages outside the table read as English
                SpriteDraw(8, 190.0f, 354.0f, -3000.0f, 1.0f, 0x20);
            else
                PressStartDraw(0);
        }
        MenuSetSpriteFade(TitleAlpha);
        if (TitleRec.h.active) SpriteDraw(0, 45.0f, 390.0f, -3000.0f, 1.0f, 0x22);
        BackgroundDraw();
    }
    // Tested apart from TitleAlpha, because during the intro the logo is visible while the
    // background is still at 0.
    if (TitleLogoAlpha != 0.0f) {
        MenuSetSpriteFade(TitleLogoAlpha);
        SpriteDraw(7, 340.0f, 200.0f, -5000.0f, TitleLogoScale, 0x22);
        MenuSetSpriteFade(0.0f);
    }
}

void DemoStart() {
    // Must come before the lines below overwrite the player's characters, stage and story
    // progress; the pending flag set at the end has MenuCreateAll undo them.
    SaveImageFromState();
    const DemoRow& r = kDemos[DemoIndex & 7];
    if (r.stage == -1) {
        DemoKind = 0;
        StoryStartIntro();
    } else {
        StageNumberSet(static_cast<s16>(r.stage));
        TwoPlayerMode = 1;
        BattleKind = r.rule;
        Player1Char = static_cast<u8>(r.p1);
        Player2Char = static_cast<u8>(r.p2);
        PlayerFormSet(0, 0, 0); // a demo plays the characters' own forms
        PlayerFormSet(1, 0, 0);
        // A demo whose first character is 6 or 7 runs on a single view; the others split the
        // screen.
        SplitScreen = (r.p1 == 6 || r.p1 == 7) ? 0 : 1;
        Progress.storyPos = 0;
        Progress.storyPos2 = 0;
        Progress.currentStory = 0;
        Progress.storyMode = 1;
        NextGameModeState = GM_DEMO_NEW;
        DemoKind = 1;
    }
    // Steps through the eight rows and wraps from 7 to 0, so each demo shows the next one.
    DemoIndex = DemoIndex >= 7 ? 0 : DemoIndex + 1;
    MenuDemoRestorePending = 1;
    Mission = 0;
}
} // namespace

void TitleEnter() {
    MenuScreensSelect(0);
    MenuStep = 0;
    SysMessageNumber = 0;
    // Started directly instead of through MenuEnter, so the title song plays even while MusicKeep
    // is set.
    MusicSelect("title.adx");
    MusicStart();
    MenuHintsOn = 0;
}

void TitleRecordClose() {
    TitleRec.h.show = 0;
    TitleRec.h.active = 0;
}

s32 TitleHandler() {
    // Jumps to the demo step with the title hidden; if the screen is not busy, the demo starts
    // within this same call.
    if (MenuGardenDemo) {
        MenuStep = 3;
        MenuGardenDemo = 0;
        TitleRec.h.show = 0;
    }
    const u32 press = MenuInput();
    switch (MenuStep) {
    case 0:
        TitleRec.h.show = 1;
        TitleRec.h.active = 1;
        MenuIdleCount = 0;
        LoadingTipsShow = 0;
        // Exec sees the running flag on the next frame and raises busy before step 1 tests it, so
        // the intro is not taken for finished too early.
        if (TitleIntroPending) {
            TitleIntroRunning = 1;
            TitleLogoScale = 1.0f;
            TitleIntroFrame = 0;
            TitleAlpha = 0.0f;
            TitleIntroPending = 0;
        }
        MenuStep = 1;
        break;
    case 1:
        if (TitleRec.h.busy == 0) {
            MenuStep = 2;
        } else if (press & MENU_START) {
            // Skips the intro by moving to its second-to-last count: the next IntroStep reaches
            // 150 and does the normal ending, white fade included.
            TitleIntroFrame = INTRO_FRAMES - 1;
        }
        break;
    case 2:
        TitleRec.blink = (GameFrameCount >> 6) & 1;
        LoadingTipsShow = 0; // the menus' loads show no tips pages
        // A Start press that belongs to a reset request must not open the next menu; MenuDispatch
        // handles the reset after this handler returns.
        if ((press & MENU_START) && ResetIfRequested() == 0) {
            ScreenFadeColor = 0;
            FrontEndStateWords[0] = 0;
            FrontEndStateWords[1] = 1;
            TitleRec.h.active = 0;
            // A slot of -1 means no save file is chosen yet, so the file select comes first.
            if (SaveSlot == -1) {
                FileSelectCaller = 0;
                FileSelectEnter();
            } else {
                MainMenuEnter();
                MenuId = MENU_MAIN;
            }
            // The count starts at 0 in step 0, so the demo is taken on the 1201st frame without an
            // accepted Start.
            MenuSe(0x8008);
        } else if (++MenuIdleCount > IDLE_FRAMES) {
            TitleRec.h.show = 0;
            MenuStep = 3;
        }
        break;
    case 3:
        // Waits until the picture has faded out; the 1 returned then ends the menu mode and lets
        // the demo begin.
        if (TitleRec.h.busy == 0) {
            DemoStart();
            return 1;
        }
        break;
    case 4:
        TitleRec.h.active = 0;
        MainMenuEnter();
        MenuId = MENU_MAIN;
        MenuSe(0x8008);
        break;
    default:
        break;
    }
    return 0;
}

void TitleCreate() {
    std::memset(&TitleRec, 0, sizeof(TitleRec));
    // The destructor unloads the textures, so they go with the task when the mode releases its
    // tasks.
    MenuScreenTaskCreate("alphaTitleExec", Exec, Display, [](Task*) { TitleScreenUnload(); });
    FramesPrepare();
    TitleReset();
    TitleKill = 0;
}

void TitleReset() {
    MenuRecordClear(TitleRec);
    TitleAlpha = 0.0f;
    TitleScroll = 0;
    TitleIntroFrame = 0;
    TitleIntroRunning = 0;
    TitleLogoAlpha = 0.0f;
    TitleLogoScale = 1.0f;
    // Seeded from the frame counter before the sparkles are placed, so their layout depends on
    // when the title is reset. Here they spread over the screen's 480 lines instead of entering
    // from below.
    GameRandomSeed(static_cast<u32>(GameFrameCount));
    for (Sparkle& s : g_sparkles)
        SparkleSpawn(s, static_cast<f32>(RandomNext() % 480));
}

void TitleScreenLoad() {
    if (TitleRec.h.loaded) return;
    TexArchiveLoad(RegionCode != 0 ? "alphaTitle_e" : "alphaTitle", &g_list);
    TitleRec.h.loaded = 1;
    PakOpen("\\QEL\\alphaTitle.pak");
    char name[48];
    for (s32 i = 0; i < 2; i++) {
        std::snprintf(name, sizeof(name), "alphaTitle\\DLC_title_menu_%d.png", static_cast<int>(i + 1));
        if (!g_wide[i]) g_wide[i] = PakTextureLoad(name);
    }
    // Both wide pictures are read from this archive, so it is released only after the loop.
    PakCurrentRelease();
    PressStartLoad();
    TitleWideScroll[0] = 0;
    // The second picture starts one picture height below the first, so the two join without a gap.
    TitleWideScroll[1] = static_cast<s32>(512.0f * MenuAspect());
}

void TitleScreenUnload() {
    // The guard keeps a second call, such as the task's destructor after a screen change, from
    // releasing the texture list twice.
    if (!TitleRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    MenuPictureFree(&g_wide[0]);
    MenuPictureFree(&g_wide[1]);
    MenuPictureFree(&g_pressStart);
    TitleRec.h.loaded = 0;
}

// The localised press-start picture outside the title (demo play): loaded once, drawn at once,
// freed by the session end (the title loads it again when it is next entered).
void PressStartPictureLoad() {
    PressStartLoad();
}
void PressStartPictureDraw() {
    PressStartDraw(1);
}
void PressStartPictureRelease() {
    MenuPictureFree(&g_pressStart);
}
