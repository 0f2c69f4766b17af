// Emblem screen (module "EMBLEMGET"): a bare task world in which the emblem-get display counts
// the emblem number up from the one last shown, followed by the congratulations pages of the
// queued unlock notices. The mode ends when the display reports the sequence over.
#include "src/menu/emblemget.h"

#include <cmath>

#include "engine/shader_manager.h"
#include "port/launch_config.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_spark.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_play.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Steps through a chain of tasks that share EmblemGet, Cong and EmblemScreenBusy. The mode's init
// calls EmblemGetStart, whose exec callback counts steps while its display callback moves the
// model, sparkles, light and fades by that counter. When the count ends, the exec callback either
// clears the busy flag or calls CongStart, whose task walks UnlockNoticeList slot by slot and
// clears the flag when destroyed. EmblemModeExec polls the flag and leaves for the title once it
// is 0, so each path that ends without a running task has to clear it.
s32 EmblemScreenBusy = 0;
EmblemGetState EmblemGet = {};
CongState Cong = {};

// Indexed by notice id. Entry 0 is the empty notice that CurrentNotice falls back to: no pages and
// no banner. A pageCount above 2 would run past messages, which holds two ids.
const UnlockNotice UnlockNoticeTable[UNLOCK_NOTICE_COUNT] = {
    {{0, 0}, 0, 0},     {{164, 165}, 2, 0}, {{166, 167}, 2, 0}, {{168, 0}, 1, 0},   {{169, 0}, 1, 0},
    {{170, 0}, 1, 0},   {{679, 0}, 1, 1},   {{680, 0}, 1, 1},   {{681, 0}, 1, 1},   {{682, 0}, 1, 1},
    {{683, 0}, 1, 1},   {{684, 0}, 1, 1},   {{685, 686}, 2, 1}, {{687, 688}, 2, 1}, {{689, 690}, 2, 1},
    {{691, 692}, 2, 1}, {{693, 694}, 2, 1}, {{695, 696}, 2, 1}, {{697, 0}, 1, 1},   {{699, 0}, 1, 0},
};

namespace {
enum : s32 { EGET_TEXTURES = 6, CONG_TEXTURES = 2, CONG_VOICE_LINE = 15 };
const KZS_VECTOR MODEL_POS = {0.0f, 0.0f, -35.0f};

// ---- The mode ----
enum : s32 { COMMON_TEXTURES = 16 };
KZS_TEXTURE_NAME g_effNames[COMMON_TEXTURES], g_objNames[COMMON_TEXTURES];
KZS_TEXTURE_LIST g_effList = {g_effNames, COMMON_TEXTURES};
KZS_TEXTURE_LIST g_objList = {g_objNames, COMMON_TEXTURES};
TexTableEntry g_modeTextures[] = {
    {"efftex_common", &g_effList}, {"objtex_common", &g_objList}, {nullptr, nullptr}};

// ---- Emblem get ----
KZS_TEXTURE_NAME g_egetNames[EGET_TEXTURES];
KZS_TEXTURE_LIST g_egetList = {g_egetNames, EGET_TEXTURES};
// Digits 0-9 (32 x 32 cells of "fileselect_suuji"), then two further frames of the sheet.
constexpr KZS_SPRITE_FRAME Digit(s16 n) {
    // The sheet has eight cells to a row, so n % 8 gives the column and n / 8 the row. Digit 9 is
    // column 1, row 1, which spans (32, 32) to (64, 64).
    return {32,
            32,
            16,
            16,
            static_cast<s16>((n % 8) * 32),
            static_cast<s16>((n / 8) * 32),
            static_cast<s16>((n % 8) * 32 + 32),
            static_cast<s16>((n / 8) * 32 + 32),
            0,
            0};
}
const KZS_SPRITE_FRAME g_egetFrames[12] = {Digit(0), Digit(1), Digit(2), Digit(3), Digit(4),  Digit(5),
                                           Digit(6), Digit(7), Digit(8), Digit(9), Digit(10), Digit(11)};
KZS_CAMERA g_camera = {};
// The emblem model and its motion, from the data module.
DataExportCache g_emblemModel = {}, g_emblemMotion = {};
// May return null, which the display checks before drawing. EmblemGetStart calls this and
// EmblemMotion just for the lookup, ahead of the first drawn frame.
KZS_OBJECT* EmblemModel() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_emblemModel, "object_eGet_emblem", "emblem get"));
}
const KZS_MOTION* EmblemMotion() {
    return static_cast<const KZS_MOTION*>(DataExportOnce(&g_emblemMotion, "motion_eGet_emblem", "emblem get"));
}

// ---- Congratulations ----
KZS_TEXTURE_NAME g_congNames[CONG_TEXTURES];
KZS_TEXTURE_LIST g_congList = {g_congNames, CONG_TEXTURES};
// Not const, because CongStart writes the centreX of frame 1 before the title is drawn with it.
KZS_SPRITE_FRAME g_congFrames[3] = {
    {511, 63, 0, 0, 0, 0, 511, 63, 1, 0},
    {511, 511, 0, 0, 0, 0, 511, 511, 0, 0},
    {31, 31, 0, 0, 0, 0, 31, 31, 0, 0},
};

// Id 0 marks an empty slot, so the valid ids are 1 to 19.
bool NoticeValid(s32 id) {
    return id > 0 && id < UNLOCK_NOTICE_COUNT;
}

const UnlockNotice& CurrentNotice() {
    // The slot reaches 4 when the last notice has been shown, so the range check keeps the read
    // inside the four-entry list. A bad slot or id yields the empty entry 0.
    const s32 id = Cong.slot >= 0 && Cong.slot < 4 ? UnlockNoticeList[Cong.slot] : 0;
    return UnlockNoticeTable[NoticeValid(id) ? id : 0];
}

void EmblemGetDisplay(Task*) {
    kzSetCamera(&g_camera);
    // Light 0 shines from the latest sparkle (from +x before the first) onto the model.
    const KZS_VECTOR from = EmblemGet.sparkled ? EmblemGet.lightFrom : KZS_VECTOR{1.0f, 0.0f, 0.0f};
    // Points from the light to the model and is scaled to length 1. A sparkle at (12, 0, -35)
    // gives (-12, 0, 0), then (-1, 0, 0). If both points coincide, the length is 0 and the
    // division is skipped.
    KZS_VECTOR dir = {MODEL_POS.x - from.x, MODEL_POS.y - from.y, MODEL_POS.z - from.z};
    const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
    // Uses the matrix that is current after the camera is set and before the model's translation
    // is pushed, so that translation does not enter the light direction.
    kzCalcPoint(kzMatrixStack.current, &dir, &dir, 1);
    const StageLightRecord light = {{dir.x, dir.y, dir.z}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
    // The race and the bouts show this over their own lights: the record lights the emblem
    // without taking the place of their light 0.
    StageLightSetRecord(&light);
    // The push is tested last: a missing model or texture list leaves the matrix stack untouched,
    // and the pop below always matches a push that succeeded.
    if (KZS_OBJECT* model = EmblemModel(); model && TexListSetIfLoaded(&g_egetList) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, MODEL_POS.x, MODEL_POS.y, MODEL_POS.z);
        kzDrawMotion(EmblemMotion(), model, EmblemGet.motionFrame);
        kzPopMatrix();
    }

    const u32 n = EmblemGet.counter;
    // Bit 1 of the counter is clear on two steps out of four, so sparkles come in pairs: steps 4
    // and 5 spawn one, 6 and 7 do not. They stop at step 360.
    if (n < static_cast<u32>(EMBLEM_SPARKLE_END) && !(n & 2)) {
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateY(&m, EmblemGet.sparkleAngle);
        const KZS_VECTOR ring = {12.0f, 0.0f, 0.0f};
        KZS_VECTOR p;
        kzCalcPoint(&m, &p, &ring, 0);
        // Each axis gets its own random offset around the ring point: a draw of 0 gives -1 and a
        // draw of 16384 gives 0.
        p.x += MODEL_POS.x + GameRandom() / 32768.0f * 2.0f - 1.0f;
        p.y += MODEL_POS.y + GameRandom() / 32768.0f * 2.0f - 1.0f;
        p.z += MODEL_POS.z + GameRandom() / 32768.0f * 2.0f - 1.0f;
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        GlitterSpawn(&p, &still, 2.0f);
        // The light record was already set above, so this position takes effect on the next
        // displayed frame.
        EmblemGet.lightFrom = p;
        EmblemGet.sparkled = 1;
    }
    // Holds the motion on its last frame, 119, for the rest of the sequence.
    if (EmblemGet.motionFrame < EMBLEM_MOTION_FRAMES - 1) EmblemGet.motionFrame += 1.0f;
    // Advances on frames without a sparkle too. At 910 of 65536 units, about 5 degrees, the ring
    // closes after some 72 displayed frames.
    EmblemGet.sparkleAngle += 910;

    s32 shown;
    // Below step 180 the old number stays up while the screen fades in. The new number shows from
    // 180, and the fade-out is requested on steps 300 to 359.
    if (n < static_cast<u32>(EMBLEM_COUNT_SWITCH)) {
        ScreenFadeIn();
        shown = EmblemCountSeen;
    } else {
        shown = SaveImageEmblemCount();
        // Tested for equality so the tick sounds at the switch and not on each later frame.
        if (n == static_cast<u32>(EMBLEM_COUNT_SWITCH)) SeStart(SE_EMBLEM_COUNT, nullptr, 0, 0);
        if (n >= static_cast<u32>(EMBLEM_FADE_OUT_START) && n < static_cast<u32>(EMBLEM_SPARKLE_END))
            ScreenFadeOut();
    }
    EmblemGet.shown = shown;
    s32 digits[3];
    f32 xs[3];
    const s32 count = EmblemDigitLayout(shown, digits, xs);
    for (s32 i = 0; i < count; i++) {
        const KZS_VECTOR at = {xs[i], 350.0f, -35.0f};
        EmblemDigitDraw(digits[i], 2.0f, &at);
    }
}

void EmblemGetDestroy(Task*) {
    kzReleaseTextureList(&g_egetList);
    EmblemGet.motionFrame = 0.0f;
    EmblemGet.task = nullptr;
    EmblemGet.counter = 0;
    // Marks the current count as shown. EmblemGetExec compares against this value, so another run
    // without a new emblem ends on its first step.
    EmblemCountSeen = static_cast<s16>(SaveImageEmblemCount());
}

void EmblemGetExec(Task* task) {
    // Both callbacks are set before the end test, so a run that ends on its first step still has
    // its destroy callback.
    task->disp5 = EmblemGetDisplay;
    task->dest = EmblemGetDestroy;
    // Ends after 420 steps, or at once when the saved count equals the one last shown. The cast
    // gives both sides the 16-bit form in which EmblemCountSeen is stored.
    if (EmblemGet.counter >= static_cast<u32>(EMBLEM_GET_FRAMES) ||
        static_cast<s16>(SaveImageEmblemCount()) == EmblemCountSeen) {
        // The busy flag stays 1 across the handover to the congratulations, so whoever waits on it
        // sees one unbroken sequence.
        TaskRelease(task);
        //! a notice id outside the table ends the sequence as an empty slot does
        if (NoticeValid(UnlockNoticeList[0]))
            CongStart();
        else
            EmblemScreenBusy = 0;
        return;
    }
    EmblemGet.counter++;
}

void CongSpriteDraw(const MenuSpriteRec* rec) {
    const f32 w = WindowWidth, h = WindowHeight;
    // Screens wider than 1.6 to 1 get two black quads before the sprite. At 1280 by 720, k is 2 /
    // 1.5 - 1 = 0.333, so the left quad runs from x -106.7 to 55; the right one runs from 640 to
    // 1280. At 640 by 480 the ratio is 1.33 and none are drawn. The height test guards the
    // division.
    if (h > 0.0f && w / h > 1.6f) {
        const f32 k = (w / 640.0f) / (h / 480.0f) - 1.0f;
        const f32 pos[2][8] = {{-320.0f * k, 0.0f, 55.0f, 0.0f, -320.0f * k, 720.0f, 55.0f, 720.0f},
                               {640.0f, 0.0f, 1280.0f, 0.0f, 640.0f, 720.0f, 1280.0f, 720.0f}};
        const u32 black[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        for (const auto& p : pos) {
            const SpriteQuadRec quad = {p, black, nullptr};
            SpriteDrawQuad(&quad, 0.99985f, 0x60);
        }
    }
    MenuDrawSprite(rec);
}

void CongDisplay(Task*) {
    if (!CurrentNotice().banner) return;
    if (StageNumber == 90 && !PemuKeyTaken) return;
    // Two copies of the band lie 511 apart, the width of its frame, so they join without a gap. At
    // p 511 the first copy is at x 70, just where the second one is at p 0, which hides the wrap.
    const f32 p = static_cast<f32>(Cong.scroll % 512);
    for (f32 x : {p - 441.0f, p + 70.0f}) {
        const MenuSpriteRec band = {&g_congList, g_congFrames, 0,    x, 120.0f,
                                    -200.0f,     1.1f,         1.0f, 0, SPRITE_BLEND};
        CongSpriteDraw(&band);
    }
    const MenuSpriteRec title = {&g_congList, g_congFrames, 1,    320.0f, 0.0f,
                                 -100.0f,     1.26f,        1.0f, 0,      SPRITE_BLEND};
    CongSpriteDraw(&title);
}

void CongDestroy(Task*) {
    kzReleaseTextureList(&g_congList);
    EmblemScreenBusy = 0;
}

// Opens the window for the current page and starts its timer. The timer is set even if no window
// could be made, so the sequence still moves on. A missing text becomes an empty string.
void CongPageOpen() {
    const UnlockNotice& notice = CurrentNotice();
    const s32 page = Cong.page >= 0 && Cong.page < 2 ? Cong.page : 0;
    const char* text = MenuMessageText(notice.messages[page]);
    if (Task* win = MsgWinOpen(2, text ? text : "", CONG_PAGE_FRAMES, TextLanguage)) {
        if (MsgWindow* w = MsgWinRecord(win)) {
            w->canvas.y = 240;
            w->canvas.panelColour = 0;
        }
    }
    Cong.timer = CONG_PAGE_FRAMES;
    // Runs for each page, so a banner notice with two pages starts its voice and music again on
    // the second.
    if (notice.banner) {
        VoiceStartDefault(VoiceByCharacter(CONG_VOICE_LINE));
        MusicSelect("one_up.adx");
        MusicStart();
    }
}

// Action 0 sets up and falls into 1, which opens a page; 2 waits for the page to time out; 3 fades
// out and picks the next notice.
void CongExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case 0:
        task->disp = CongDisplay;
        task->dest = CongDestroy;
        Cong.slot = 0;
        [[fallthrough]];
    case 1:
        CongPageOpen();
        d->action = 2;
        break;
    case 2:
        ScreenFadeIn();
        if (--Cong.timer <= 0) {
            Cong.page++;
            // With two pages, page 0 becomes 1 and opens the next one; then page 2 fails the test
            // and the fade-out begins.
            d->action = Cong.page < CurrentNotice().pageCount ? 1 : 3;
        }
        break;
    default:
        if (ScreenFadeOut()) {
            Cong.slot++;
            // The first empty or invalid slot ends the sequence, even if a later slot holds a
            // notice.
            if (Cong.slot < 4 && NoticeValid(UnlockNoticeList[Cong.slot])) {
                // The page still equals the finished notice's page count here, so it must return
                // to 0 before the next notice opens.
                Cong.page = 0;
                Cong.scroll = 0;
                d->action = 1;
            } else {
                TaskRelease(task);
                return;
            }
        }
        break;
    }
    Cong.scroll += 3;
}

// ---- Mode routines ----
void EmblemModeInit() {
    NonPlayModeSetup();
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    ScreenFadeColor = 0;
    StageLightEntriesClear();
    // Clears bits 1 to 4 of the mask and leaves bit 0 as it was.
    KzLightMask &= ~0x1Eu;
    TexTableLoad(g_modeTextures, nullptr);
    EmblemGetStart();
    // The lock is down while fog is switched off, then raised and the same setting sent again.
    // EmblemModeFree lowers it when the mode ends.
    KzFogLock = 0;
    KzFogEnable = 0;
    ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    KzFogLock = 1;
    ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    GameFrameCount = 0;
    PlayOverlayFlag = 1;
}

void EmblemModeFree() {
    // The fog lock the init took is the screen's own: the title and a story's first cut-scene
    // after it send their fog again (only a stage load would lift it otherwise).
    KzFogLock = 0;
    ParticleCoreTaskRelease();
    TexTableRelease(nullptr, g_modeTextures);
    SeStopAll();
    SoundPaused = 0;
    AdxTaskRelease();
    TaskReleaseAll();
}

s32 EmblemModeExec() {
    PadReadAll();
    TaskRunLevels();
    TaskDrawScreen();
    // Tested after the tasks have run, so the frame on which the flag drops ends the mode. This
    // also covers a start that failed, where the flag is 0 from the first frame.
    if (!EmblemScreenBusy) {
        NextGameModeState = GM_TO_TITLE;
        return 1;
    }
    ScreenFadeDraw();
    return ResetIfRequested() ? -2 : 0;
}

ModeRecord EmblemGetMode = {{'E', 'M', 'B', 'L', 'E', 'M', '_', 'G'},
                            5,
                            EmblemModeInit,
                            EmblemModeFree,
                            MODE_EXEC_FRAME(EmblemModeExec)};
} // namespace

// Clamps to 0 to 999 and writes just the entries it counts in its return value. 7 gives one digit
// at x 295; 45 gives 4 at 270 and 5 at 320; 123 gives 1, 2 and 3 at 250, 294 and 338.
s32 EmblemDigitLayout(s32 number, s32 digits[3], f32 xs[3]) {
    if (number < 0) number = 0;
    if (number > 999) number = 999;
    if (number < 10) {
        digits[0] = number;
        xs[0] = 295.0f;
        return 1;
    }
    if (number < 100) {
        digits[0] = number / 10;
        digits[1] = number % 10;
        xs[0] = 270.0f;
        xs[1] = 320.0f;
        return 2;
    }
    digits[0] = number / 100;
    digits[1] = number / 10 % 10;
    digits[2] = number % 10;
    xs[0] = 250.0f;
    xs[1] = 294.0f;
    xs[2] = 338.0f;
    return 3;
}

// The digit picks a frame of g_egetFrames and is not range-checked, so it must be 0 to 11. The
// texture list has to be loaded, which holds between EmblemGetStart and EmblemGetDestroy.
void EmblemDigitDraw(s32 digit, f32 scale, const KZS_VECTOR* point) {
    const KZS_SPRITE sprite = {*point, scale, scale, 0, &g_egetList, g_egetFrames};
    kzDrawSprite2D(digit, &sprite, point->z, SPRITE_BLEND);
}

void EmblemGetStart() {
    g_camera = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
    TexArchiveLoad("eGet", &g_egetList);
    EmblemModel();
    EmblemMotion();
    Task* task = TaskSpawn(TASK_DATA1, 2, EmblemGetExec, "getEmblemExec");
    UnlockNoticePending = 0;
    if (!task) {
        // Nobody would clear the busy flag: the sequence does not run at all.
        GameLogWarn("emblem screen: the display task could not be made");
        kzReleaseTextureList(&g_egetList);
        EmblemScreenBusy = 0;
        return;
    }
    EmblemGet.task = task;
    EmblemGet.counter = 0;
    // Keeps the light position of an earlier run from being used before the first new sparkle. The
    // motion frame needs no reset here because EmblemGetDestroy has done it.
    EmblemGet.sparkled = 0;
    EmblemScreenBusy = 1;
}

void CongStart() {
    // 511 / 2 gives 255, which centres the title picture on the x of 320 that CongDisplay passes.
    g_congFrames[1].centreX = static_cast<s16>(g_congFrames[1].width / 2);
    TexArchiveLoad("congratulations", &g_congList);
    Task* task = TaskSpawn(TASK_DATA1, 2, CongExec, "execCong");
    Cong = {};
    // The flag is still 1 from the emblem display, and without a task CongDestroy would not run to
    // clear it.
    if (!task) {
        GameLogWarn("emblem screen: the congratulations task could not be made");
        kzReleaseTextureList(&g_congList);
        EmblemScreenBusy = 0;
        return;
    }
    task->data1->action = 0;
}

void EmblemGetPrologue() {
    CurrentMode = &EmblemGetMode;
}
