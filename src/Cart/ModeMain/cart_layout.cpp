// The race HUD, the time-extension sign, the boost label and the result sprites.
#include "src/Cart/ModeMain/cart_layout.h"

#include <cstring>

#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/a_window.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/memmgr.h"
#include "src/score.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

// Draws the kart race's 2D overlay from race state kept elsewhere, such as times, ranks and laps.
// A linked task installs the HUD draw routine, which picks one of three layouts per frame; these
// place labels and numbers through two shared helpers, one for sheet sprites and one for time
// digits. HudOriginX and HudOriginY are global offsets that some routines change and must put back
// before returning. The sliding sign runs as its own task but uses the same sprite helper. The
// boost label and result sprites have load and free calls that the kart mode makes around a race.
KartHudLogEntry KartHudLog[KART_HUD_LOG] = {};
s32 KartHudLogCount = 0;
ActionWindowWork KartWindows[2] = {};
s8 KartBestTime[3] = {};

namespace {
// Frames of the HUD sheet (texture 18 of the course list), anchored at their top-left corner.
constexpr KZS_SPRITE_FRAME F(s16 w, s16 h, s16 u, s16 v) {
    // The right and bottom edges follow from corner plus size: F(61, 14, 2, 2) covers 2 to 63
    // across and 2 to 16 down.
    return {w, h, 0, 0, u, v, (s16)(u + w), (s16)(v + h), 18, 0};
}
// The order matters, since callers compute indices: 7-16 are the digits 0-9, 18-21 the rank
// endings, and the rank numerals start at 22.
const KZS_SPRITE_FRAME kHudFrames[KART_HUD_FRAMES] = {
    F(61, 14, 2, 2),    F(63, 14, 130, 2),  F(43, 14, 195, 2),  F(61, 14, 66, 2),   F(51, 11, 2, 25),
    F(253, 19, 1, 38),  F(253, 19, 1, 161), F(33, 29, 3, 95),   F(17, 29, 83, 183), F(34, 29, 57, 95),
    F(33, 29, 93, 95),  F(30, 29, 128, 95), F(34, 29, 163, 95), F(32, 29, 2, 127),  F(32, 29, 36, 127),
    F(33, 29, 69, 127), F(33, 29, 103, 127), F(29, 29, 138, 127), F(33, 18, 58, 18), F(41, 18, 99, 18),
    F(35, 18, 147, 18), F(34, 18, 190, 18), F(40, 34, 31, 180), F(46, 35, 23, 59),  F(45, 35, 71, 59),
    F(40, 35, 116, 59), F(45, 35, 159, 59), F(44, 35, 205, 59), F(55, 36, 0, 219),  F(88, 10, 168, 145),
    F(25, 9, 3, 190),
};

// The result sheet: eight frames on texture 0, anchored at their centres once loaded.
KZS_SPRITE_FRAME g_resultFrames[KART_RESULT_FRAMES] = {
    {163, 28, 0, 0, 1, 2, 164, 30, 0, 0},     {209, 29, 0, 0, 1, 32, 210, 61, 0, 0},
    {255, 28, 0, 0, 0, 63, 255, 91, 0, 0},    {72, 23, 0, 0, 2, 99, 74, 122, 0, 0},
    {71, 23, 0, 0, 75, 99, 146, 122, 0, 0},   {52, 23, 0, 0, 148, 99, 200, 122, 0, 0},
    {52, 23, 0, 0, 202, 99, 254, 122, 0, 0},  {23, 23, 0, 0, 168, 7, 191, 30, 0, 0},
};
KZS_TEXTURE_NAME g_resultTexNames[1] = {{"resultCart", 0, nullptr}};
KZS_TEXTURE_LIST g_resultTex = {g_resultTexNames, 1};

// One canvas serves both action windows; this pointer is the owner and the windows only borrow it.
MsgCanvas* g_boostCanvas = nullptr;
DataExportCache g_courseTex = {};

DigitsRecord g_value = {0x49, 0, {}, 0, 0, 0.0f, 0.0f, 0, 0.5f, 0xFFFFFFFFu};
DigitsRecord g_separator = {0x21, 0, {}, 0, 0, 0.0f, 0.0f, 0, 0.5f, 0xFFFFFFFFu};
DigitsRecord g_placeholder = {0x11, 0, {}, 99, 0, 0.0f, 0.0f, 0, 0.5f, 0xFFFFFFFFu};

// Overwrites the position in the shared record on each call, so one record can serve several
// places in a frame.
void DigitsAt(DigitsRecord& r, s32 x, s32 y, s32 z) {
    r.x = (f32)x;
    r.y = (f32)y;
    r.spare = (u32)z;
    HudDigitsDraw(&r);
}

void StoryLayout(const KartWork* p1) {
    KartHudSpriteDraw({16, 40, 0}, 0);
    KartHudTimeDraw({92, 43, 0}, KartRaceTime);
    // Rounds frames up to whole seconds: 3600 left gives 60, a single frame still gives 1, and
    // only 0 shows 0.
    KartHudLimitDraw({16, 64, 0}, (KartTimeLeft + 59) / 60);
    // The margin pushes left-hand items one way; negating it moves the right-hand column the
    // opposite way by the same amount. It must be restored, as later drawing reads the same
    // global.
    const f32 margin = HudOriginX;
    HudOriginX = -margin;
    KartHudSpriteDraw({460, 37, 0}, 2);
    KartHudTimeDraw({520, 40, 0}, KartLapTimes[0][0]);
    KartHudSpriteDraw({460, 53, 0}, 2);
    KartHudTimeDraw({520, 56, 0}, KartLapTimes[0][1]);
    HudOriginX = margin;
    (void)p1;
}

void OnePlayerLayout(const KartWork* p1) {
    KartHudSpriteDraw({16, 47, 0}, 0);
    KartHudTimeDraw({92, 48, 0}, KartRaceTime);
    KartHudSpriteDraw({16, 63, 0}, 1);
    KartHudTimeDraw({92, 64, 0}, KartBestTime);
    if (p1) KartHudRankDraw({0, 116, 0}, p1->rank);
    const f32 margin = HudOriginX;
    HudOriginX = -margin;
    for (s32 i = 0; i < 3; ++i) {
        KartHudSpriteDraw({460, 39 + 16 * i, 0}, 2);
        KartHudTimeDraw({520, 40 + 16 * i, 0}, KartLapTimes[0][i]);
    }
    // Drawn while the margin is still negated; the lap routine subtracts whatever HudOriginX
    // holds, so the sign is allowed for there.
    if (p1) KartHudLapDraw({460, 96, 0}, p1->lapMax);
    HudOriginX = margin;
}

void TwoPlayerLayout(const KartWork* p1, const KartWork* p2) {
    KartHudSpriteDraw({16, 40, 0}, 0);
    KartHudTimeDraw({92, 48, 0}, KartRaceTime);
    if (p1) {
        KartHudRankDraw({16, 108, 0}, p1->rank);
        KartHudLapDraw({460, 48, 0}, p1->lapMax);
    }
    // The lower player's label and time sit 240 below the upper ones, but the rank is 244 and the
    // lap counter 248 lower, so a single offset would not reproduce this half.
    KartHudSpriteDraw({16, 280, 0}, 0);
    KartHudTimeDraw({92, 288, 0}, KartRaceTime);
    if (p2) {
        KartHudRankDraw({16, 352, 0}, p2->rank);
        KartHudLapDraw({460, 296, 0}, p2->lapMax);
    }
}
} // namespace

// ---- Drawing routines ----

void KartHudSpriteDraw(const KartHudPos& at, s32 frame) {
    if (frame < 0 || frame >= KART_HUD_FRAMES) return;
    // Logged before the margin is added and before the texture list is checked, so an entry does
    // not prove that anything was drawn. A full log drops further entries while drawing goes on.
    if (KartHudLogCount < KART_HUD_LOG) KartHudLog[KartHudLogCount++] = {(s16)frame, (s16)at.x, (s16)at.y};
    KZS_SPRITE s{};
    s.pos = {(f32)at.x + HudOriginX, (f32)at.y, (f32)at.z};
    s.scaleX = s.scaleY = 1.0f;
    s.texlist = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_courseTex, "texlist_course", "kart HUD"));
    s.frames = kHudFrames;
    if (!s.texlist) return;
    kzDrawSprite2D(frame, &s, (f32)at.z, SPRITE_BLEND);
}

void KartHudTimeDraw(const KartHudPos& at, const s8 time[3]) {
    const f32 keep = HudOriginY;
    // Only the digits are meant to shift here: the sprite helper ignores HudOriginY, so labels
    // stay where they are.
    HudOriginY = TwoPlayerMode ? 0.0f : 5.0f;
    const s32 fields[3] = {at.x, at.x + 37, at.x + 74};
    const s32 seps[2] = {at.x + 16, at.x + 53};
    // A negative first field marks the whole time as not set; the other two are not looked at.
    if (time[0] < 0) {
        for (s32 f : fields)
            DigitsAt(g_placeholder, f, at.y, at.z);
        for (s32 s : seps)
            DigitsAt(g_separator, s, at.y, at.z);
    } else {
        const u32 max[3] = {99, 59, 99};
        for (s32 i = 0; i < 3; ++i) {
            g_value.max = max[i];
            // A negative field is shown as 0, because the unsigned conversion would otherwise turn
            // it into a huge number.
            g_value.value = (u32)(time[i] < 0 ? 0 : time[i]);
            DigitsAt(g_value, fields[i], at.y, at.z);
            if (i < 2) DigitsAt(g_separator, seps[i], at.y, at.z);
        }
    }
    HudOriginY = keep;
}

void KartHudLimitDraw(const KartHudPos& at, s32 seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds > 99) seconds = 99;
    KartHudSpriteDraw(at, 3);
    // The tens digit is left out below 10. For 45 the frames are 11 and 12; for 7 only frame 14 is
    // drawn, still in the units place.
    if (seconds / 10) KartHudSpriteDraw({at.x + 60, at.y, at.z}, 7 + seconds / 10);
    KartHudSpriteDraw({at.x + 100, at.y, at.z}, 7 + seconds % 10);
    KartHudSpriteDraw({at.x + 140, at.y + 16, at.z}, 4);
}

void KartHudRankDraw(const KartHudPos& at, s32 rank) {
    if (rank < 1) rank = 1;
    if (rank > KART_MAX) rank = KART_MAX;
    KartHudSpriteDraw({at.x + 26, at.y + 20, at.z}, 29);
    KartHudSpriteDraw({at.x + 26, at.y - 6, at.z}, 21 + rank);
    // Ranks 1-3 have endings of their own, frames 18-20, and every later rank shares frame 21.
    // Rank 2 thus draws numeral 23 with ending 19.
    KartHudSpriteDraw({at.x + 76, at.y + 10, at.z}, rank <= 3 ? 17 + rank : 21);
}

void KartHudLapDraw(const KartHudPos& at, s32 lap) {
    const f32 r = HudWideFactor();
    // Spreads x away from the screen middle at 320: with a factor of 1.2, 460 becomes 488. Taking
    // off HudOriginX offsets the margin the sprite helper adds later. The final 5 percent step,
    // with no margin, gives 512 on a wide window and 464 otherwise.
    const s32 x1 = (s32)((f32)at.x + (r - 1.0f) * (f32)(at.x - 320));
    const s32 x2 = (s32)((f32)x1 - HudOriginX);
    const s32 x3 = HudWindowAspect() > 1.6f ? x2 + 5 * x2 / 100 : x2 - 5 * x2 / 100;
    if (lap < 0) lap = 0;
    if (lap > 2) lap = 2;
    KartHudSpriteDraw({x3, at.y, at.z}, 2);
    // The lap counts from 0, so 0-2 select frames 8-10, the digits 1-3; the total after the
    // separator is fixed at 3.
    KartHudSpriteDraw({x3 + 60, at.y - 8, at.z}, 8 + lap);
    KartHudSpriteDraw({x3 + 90, at.y - 8, at.z}, 17);
    KartHudSpriteDraw({x3 + 120, at.y - 8, at.z}, 10);
}

// ---- The HUD task ----

void KartHudCreate() {
    if (Task* t = TaskNewLinked(2, layoutExec, "layoutExec")) {
        t->data1 = TaskData1New();
        if (!t->data1) TaskRelease(t);
    }
    KartLayoutHidden = 0;
    // A course without a list of its own (a downloaded one) has no best time: it shows as not set,
    // not another course's.
    if (KartMenuCourse < 0 || KartMenuCourse > 2) {
        // Minutes of -1 are what the time routine tests to show placeholders.
        KartBestTime[0] = -1;
        KartBestTime[1] = KartBestTime[2] = 0;
        return;
    }
    const KartEntry& best = SaveImageBuf.karts[KartMenuCourse].best[0];
    KartBestTime[0] = (s8)best.minutes;
    KartBestTime[1] = (s8)best.seconds;
    KartBestTime[2] = (s8)best.hundredths;
}

void layoutExec(Task* task) {
    // Nothing is drawn until this has run once, since the draw routine is only installed here.
    task->disp4 = KartHudDraw;
}

void KartHudDraw(Task*) {
    // Reset ahead of the hidden test, so a hidden HUD leaves an empty log. Returning there also
    // skips the kart pointer refresh and the boost flags below.
    KartHudLogCount = 0;
    if (KartLayoutHidden) return;
    if (TwoPlayerMode) {
        ViewportSave();
        // The two-player layout uses whole-screen coordinates, so it needs the full viewport
        // rather than one player's; the saved one is restored at the end.
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    }
    KartPlayerKarts[0] = KartTasks[0];
    KartPlayerKarts[1] = KartTasks[1];
    const KartWork* p1 = KartWorkOf(KartPlayerKarts[0]);
    // Outside two-player play slot 1 can hold a computer-driven kart, so it is not taken as a
    // second player.
    const KartWork* p2 = TwoPlayerMode ? KartWorkOf(KartPlayerKarts[1]) : nullptr;
    // Repeats the low byte of the frame count in two bytes, 0x12 becoming 0x1212; the value cycles
    // every 256 frames.
    const u32 blink = (u32)(GameFrameCount & 0xFF) * 257u;
    if (KartStoryRace) {
        StoryLayout(p1);
        RingsDrawAt(blink, 0, 48.0f);
        LivesDrawAt(KartCourseKind == 1 ? 5 : 6);
    } else if (TwoPlayerMode) {
        TwoPlayerLayout(p1, p2);
        RingsDrawAt(blink, 0, 16.0f);
        RingsDrawAt(blink, 1, 262.0f);
    } else {
        OnePlayerLayout(p1);
        RingsDrawAt(blink, 0, 32.0f);
    }
    // Passes each player's boost readiness to the action window; once the goal is reached both are
    // forced to 0.
    for (s32 i = 0; i < 2; ++i)
        KartWindows[i].cyclePressed = KartGoalReached ? 0 : (u8)KartBoostReady[i];
    if (TwoPlayerMode) ViewportRestore();
}

// ---- Time-extension sign ----

void KartTimeExtShow() {
    if (Task* t = TaskNewLinked(2, timeExtExec, "timeExtExec")) {
        t->data1 = TaskData1New();
        if (!t->data1) TaskRelease(t);
    }
}

void timeExtExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // The first run only sets up and moves nothing. It relies on action, byte3 and timer starting
    // at zero, as nothing here clears them.
    if (d->action == 0) {
        task->disp = KartTimeExtDraw;
        d->pos = {700.0f, 200.0f, 0.0f};
        d->action = 1;
        return;
    }
    switch (d->byte3) {
    case 0:
        // Slides in by 25 a step, from 700 at timer 0 to 200 at timer 20, then hands over to the
        // hold.
        d->pos.x = 700.0f - 25.0f * (f32)d->timer++;
        if (d->timer > 20) {
            d->byte3 = 1;
            d->timer = 0;
        }
        break;
    case 1:
        d->pos.x = 200.0f;
        if (++d->timer > 120) {
            // Starting the exit at 20 makes its formula give 200 again, so the sign leaves without
            // a jump. It ends at -300, when timer passes 40.
            d->timer = 20;
            d->byte3 = 2;
        }
        break;
    default:
        d->pos.x = 700.0f - 25.0f * (f32)d->timer++;
        if (d->timer > 40) TaskRelease(task);
        break;
    }
}

void KartTimeExtDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const f32 x = d->pos.x, y = d->pos.y;
    const f32 k = HudWideFactor() - 1.0f;
    s32 x5, x6;
    if (HudWindowAspect() > 1.6f) {
        // The two sprites mirror each other, one following x and the other 401 - x, so they enter
        // from opposite sides, meet one pixel apart at x = 200, and carry on past each other.
        x6 = (s32)(401.0f - x - k * (-x - 320.0f) - 120.0f);
        x5 = (s32)(x - k * (-x - 320.0f) - 120.0f);
    } else {
        x6 = (s32)(401.0f - x + k * (-x - 320.0f) - 50.0f);
        x5 = (s32)(x + k * (-x - 320.0f) - 50.0f);
    }
    KartHudSpriteDraw({x6, (s32)(y + 1.0f), -1}, 6);
    KartHudSpriteDraw({x5, (s32)y, 0}, 5);
}

// ---- Boost label of the kart action windows ----

void KartBoostTextsMake() {
    const char* text = TextLanguage <= 1 ? "\aBOOST" : "\aTURBO";
    g_boostCanvas = MsgCanvasCreate(text, TextLanguage, 3, -1);
    for (ActionWindowWork& w : KartWindows) {
        w.canvas = g_boostCanvas;
        // Without a canvas the windows get a null pointer and their text sizes stay as they were.
        if (g_boostCanvas) {
            MsgTextMeasure(text, g_boostCanvas, TextLanguage, &w.textWidth, &w.textHeight);
            g_boostCanvas->scaleX = g_boostCanvas->scaleY = 0.7f;
            g_boostCanvas->textColour = 0xFF000000u;
            g_boostCanvas->shadowColour = 0x00404000u;
        }
        w.cyclePressed = 0;
    }
}

void KartBoostTextsFree() {
    // Both windows drop the shared pointer before the one free, so neither is left pointing at a
    // released canvas.
    for (ActionWindowWork& w : KartWindows) {
        w.canvas = nullptr;
        w.cyclePressed = 0;
    }
    if (g_boostCanvas) MsgCanvasFree(g_boostCanvas);
    g_boostCanvas = nullptr;
}

// ---- Result sprites ----

void KartResultSpritesLoad() {
    for (KZS_SPRITE_FRAME& f : g_resultFrames) {
        // Worked out from the size alone, so loading again for another race gives the same
        // centres; a width of 163 gives 81.
        f.centreX = (s16)(f.width / 2);
        f.centreY = (s16)(f.height / 2);
    }
    TexArchiveLoad("resultCart", &g_resultTex);
    KartResultsOpen = 0;
}

void KartResultSpritesRelease() {
    kzReleaseTextureList(&g_resultTex);
}

void KartResultSprite(s32 frame, const KZS_VECTOR& at, f32 scale) {
    if (frame < 0 || frame >= KART_RESULT_FRAMES) return;
    KZS_SPRITE s{};
    // The position is the sprite's centre and is used as given, without the HUD margin.
    s.pos = at;
    s.scaleX = s.scaleY = scale;
    s.texlist = &g_resultTex;
    s.frames = g_resultFrames;
    kzDrawSprite2D(frame, &s, at.z, SPRITE_BLEND);
}
