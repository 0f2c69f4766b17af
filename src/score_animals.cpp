// Strip of collected animals and drives: each pick-up pops an icon into a row of ten at the
// bottom right; an eleventh pushes the oldest out, which falls and spins away; the row slides
// off after a while without pick-ups. One row per story side and a spare one.
#include <cmath>

#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzscreen.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_session.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Keeps the rows of picked-up icons and draws the one belonging to player 0. AnimalStripAdd writes
// an icon with a start timer into a strip, AnimalStripExec steps the timers and the slide of two
// strips, and AnimalStripDraw turns timers, level and scroll into positions, sizes and angles. In
// each strip, entries 0 to 9 hold icons pushed out and entries from 10 on hold the live ones,
// oldest first. The drawing column is the entry index minus 8 throughout, which lets an icon cross
// from live to pushed out without a jump.
AnimalStrip AnimalStrips[3];
Task* ExtraTask;

// Indexed by the animal value, so the order is fixed; ValueOk must pass before a lookup.
const s32 AnimalIconTex[ANIMAL_VALUE_COUNT] = {
    140607, 140594, 140603, 140597, 140592, 140599, 140601, 140609, 140595, 140600, 140606, 140596, 140608,
    140604, 140590, 140605, 140598, 140591, 140593, 140610, 140602, 140611, 140614, 140613, 140612,
};

namespace {

enum : s32 { LIVE = 10, SLOTS = 20 };

// Moves one strip by a step. While something is still animating, level rises to 1 in about ten
// steps, and only then do the timers run, so a new icon waits for the row to be in place.
// Afterwards the row stays for 60 steps and then slides out.
void StripStep(AnimalStrip* s) {
    const bool active = (s->count > 0 && s->entries[LIVE + s->count - 1].timer > 0) ||
                        s->entries[9].timer > 0 || s->scroll > 0.0f;
    if (active) {
        s->level += 0.1f;
        if (s->level >= 1.0f) {
            s->level = 1.0f;
            for (s32 i = 0; i < s->count; i++)
                if (s->entries[LIVE + i].timer > 0) s->entries[LIVE + i].timer--;
            // Icons pushed out earlier sit lower and have less time left, so the loop can stop at
            // the first finished one.
            for (s32 i = 9; i >= 0 && s->entries[i].timer > 0; i--)
                s->entries[i].timer--;
        }
        // Scroll is counted in columns: a backlog above 1 shrinks by 4 percent a step, and the
        // last column closes in about 25 even steps.
        if (s->scroll > 1.0f)
            s->scroll *= 0.96f;
        else
            s->scroll = s->scroll - 0.04f < 0.0f ? 0.0f : s->scroll - 0.04f;
        s->hold = 60;
        return;
    }
    if (s->hold > 0) {
        s->hold--;
        s->speed = 0.0f;
    } else if (s->level > -0.3f) {
        // The speed grows by 0.001 a step, so from level 1 the row needs about 51 steps to pass
        // -0.3, where it stops.
        s->speed -= 0.001f;
        s->level += s->speed;
    }
}

// The window correction: moved toward x 320 by the wide-window factor.
f32 WindowX(f32 x) {
    // A factor of 1 leaves x alone. With 1.25, x 620 lies 300 from the middle and comes back to
    // 225 from it, at 545.
    const f32 k = HudWideFactor() - 1.0f;
    return x - k * (x - 320.0f);
}

// Draws an icon centred on cx, cy. The angle is a 16-bit turn, so 0x4000 is a quarter, and zero
// skips the trigonometry. The corner order must match the texture coordinates further down.
void Square(f32 cx, f32 cy, f32 half, f32 depth, s32 value, bool white, KZS_ANGLE angle) {
    f32 c = 1.0f, s = 0.0f;
    if (angle) {
        const f32 a = (f32)(angle & 0xFFFF) * (6.2831855f / 65536.0f);
        c = std::cos(a);
        s = std::sin(a);
    }
    const f32 corner[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
    f32 p[4][2];
    for (s32 k = 0; k < 4; k++) {
        p[k][0] = cx + corner[k][0] * c - corner[k][1] * s;
        p[k][1] = cy + corner[k][0] * s + corner[k][1] * c;
    }
    if (white) { // the backing square, 2 smaller, turned with the icon
        const f32 h2 = half - 2.0f;
        KzScreenColVertex v[4];
        for (s32 k = 0; k < 4; k++) {
            const f32 dx = corner[k][0] < 0.0f ? -h2 : h2, dy = corner[k][1] < 0.0f ? -h2 : h2;
            v[k] = {cx + dx * c - dy * s, cy + dx * s + dy * c, depth, HUD_WHITE};
        }
        kzDrawPolygon2D(1, 4, v);
    }
    const KzScreenTexVertex t[4] = {{p[0][0], p[0][1], depth, 0, 0, HUD_WHITE},
                                    {p[1][0], p[1][1], depth, 1, 0, HUD_WHITE},
                                    {p[2][0], p[2][1], depth, 0, 1, HUD_WHITE},
                                    {p[3][0], p[3][1], depth, 1, 1, HUD_WHITE}};
    kzDrawTexturePolygon(4, AnimalIconTex[value], t, 1);
}

bool ValueOk(s32 value) {
    return value >= 0 && value < ANIMAL_VALUE_COUNT;
}

} // namespace

// Never returns null: a bad player number or a missing player work gets the spare strip.
AnimalStrip* AnimalStripOf(s32 player) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player])
        return &AnimalStrips[ANIMAL_STRIP_SPARE];
    const s32 base = PlayerWorkTbl[player]->baseChar;
    const bool hero = base == 0 || base == 2 || base == 4 || base == 6 || base == 8;
    return &AnimalStrips[hero ? ANIMAL_STRIP_HERO : ANIMAL_STRIP_DARK];
}

void AnimalStripAdd(s32 value, s32 player) {
    if (!ValueOk(value)) return; //! an unknown value adds nothing
    AnimalStrip* s = AnimalStripOf(player);
    if (s->count >= 10) {
        // Moves every entry down one, so the oldest live icon lands in slot 9 and entry 0 is lost.
        // Adding 1 to scroll cancels that shift at first, and the row then glides right instead of
        // jumping.
        for (s32 k = 0; k < SLOTS - 1; k++)
            s->entries[k] = s->entries[k + 1];
        s->count = 9;
        s->scroll += 1.0f;
        s->entries[9].timer = 60;
    } else {
        s->scroll = 0.0f;
    }
    // Timer 30 keeps the icon hidden until StripStep starts counting it down.
    s->entries[LIVE + s->count] = {value, 30};
    s->count++;
    const TaskData1* d = player >= 0 && player < PLAYER_MAX ? PlayerData1Tbl[player] : nullptr;
    SeStartAt(value < 21 ? 0x800F : 0x8011, d ? &d->pos : nullptr, nullptr, 0, 120);
}

// Takes the arguments the other way round from AnimalStripAdd; both are s32, so the compiler will
// not catch a swap.
void BonusPopupAdd(s32 player, s32 value) {
    AnimalStripAdd(value, player);
}

void AnimalStripsReset() {
    for (s32 i = 0; i < 2; i++) {
        AnimalStrips[i].count = 0;
        AnimalStrips[i].level = 0.0f;
        AnimalStrips[i].scroll = 0.0f;
    }
}

Task* AnimalStripCreate() {
    Task* task = TaskNewLinked(1, AnimalStripExec, "Extra_Exec");
    if (!task) return nullptr;
    task->dest = AnimalStripEnd;
    ExtraTask = task;
    return task;
}

// Stepping goes on even while AnimalStripDisplay hides the row. The spare strip is not stepped.
void AnimalStripExec(Task* task) {
    if (!task->disp2) task->disp2 = AnimalStripDisplay;
    StripStep(&AnimalStrips[ANIMAL_STRIP_HERO]);
    StripStep(&AnimalStrips[ANIMAL_STRIP_DARK]);
}

void AnimalStripDisplay(Task*) {
    const s32 st = StageNumber;
    const bool stageHides = st == 19 || st == 20 || st == 29 || st == 33 || st == 42 ||
                            (st >= 60 && st <= 67) || st == 70 || st == 71;
    const bool xyHeld = StageLoopState == 17 && (PadHeld[0] & 0x600) == 0x600;
    if (SecondPadActive || !HudPopupsOn || StageCleared || FrozenPlayer || MiniEventActive == 1 || xyHeld ||
        TwoPlayerMode || stageHides)
        return;
    AnimalStripDraw(0, (HudWideFactor() - 1.0f) * 320.0f, 424.0f, 640.0f);
}

void AnimalStripEnd(Task* task) {
    // Clears the pointer only if it is still this task's, so a later task's entry survives.
    if (ExtraTask == task) ExtraTask = nullptr;
}

void AnimalStripDraw(s32 player, f32 shift, f32 y, f32 size) {
    const AnimalStrip* s = AnimalStripOf(player);
    if (StageNumber == 90 && StageLoopState != 17) return; //! the garden draws only the pause variant
    // Here the icons stand at their final places, without timers, level, scroll or backing square.
    if (StageLoopState == 17) {
        for (s32 i = 0; i < s->count; i++) {
            const s32 k = s->count + 1 - i;
            const AnimalStripEntry& e = s->entries[LIVE + s->count - 1 - i];
            if (!ValueOk(e.value)) continue;
            const f32 x = WindowX(shift + size * (1.09375f - (f32)k * 0.0625f));
            Square(x, y, size * 0.5f * 0.05f, 0.98f + (f32)(k + 8) * 0.001f, e.value, false, 0);
        }
        return;
    }
    for (s32 i = 0; i < s->count; i++) {
        const s32 k = s->count + 1 - i;
        const AnimalStripEntry& e = s->entries[LIVE + s->count - 1 - i];
        if (e.timer >= 30 || !ValueOk(e.value)) continue;
        // With size 640, shift 0, level 1 and no scroll, the oldest icon (k 2) is at x 620 before
        // the window correction, and each newer one is 40 further left. At level 0 they all meet
        // at 700, past the right edge.
        const f32 x = WindowX(shift + size * (1.09375f - ((f32)k + s->scroll) * s->level * 0.0625f));
        // The pop: at timer 29 the half size is about 23.7 for size 640, shrinking to 16 at timer
        // 0.
        const f32 f = e.timer > 0 ? (f32)e.timer * 0.000833f + 0.05f : 0.05f;
        Square(x, y, size * 0.5f * f, 0.9f + (f32)(k + 8) * 0.001f, e.value, true, 0);
    }
    for (s32 slot = 9; slot >= 0 && s->entries[slot].timer >= 1; slot--) {
        const AnimalStripEntry& e = s->entries[slot];
        if (!ValueOk(e.value)) continue;
        const s32 k = slot - 8;
        const f32 x = WindowX(shift + size * (1.09375f - ((f32)k + s->scroll) * s->level * 0.0625f));
        // For size 640 the icon falls 4 a step, so at timer 30 it is 120 below the row.
        const f32 yy = y + size * 0.00625f * (f32)(60 - e.timer);
        // Starts at 0x2000, an eighth of a turn, for timer 60 and gains 768 with each step.
        const KZS_ANGLE angle = (KZS_ANGLE)(0xD400 - 768 * e.timer);
        Square(x, yy, size * 0.5f * 0.05f, 0.9f + (f32)(k + 8) * 0.001f, e.value, true, angle);
    }
}
