// The creature selection menu: manager, input steps, select window, entry ports and parameter
// window.
#include "src/Pemu/menu/al_select_menu.h"

#include <algorithm>
#include <cstring>

#include "src/Kzutil/kzprim.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_menu_se.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/task.h"

// The one open menu's shared work, null while no menu exists. The manager task moves it through
// its modes, the input steps change cursors and choices in it, and the windows read it each frame
// to follow them. Windows retire themselves when it is null, so it must outlive their closing
// animation.
PemuSelectWork* PemuSelect = nullptr;
// What a caller polls: 0 after opening, then open, then closing, and finally the chosen or
// cancelled result once the windows are gone.
s32 PemuSelectState = 0;
// A pair fills entries 0 and 1, the port menu 2 to 5, and a single choice entry 0. The entries
// point at slots and own nothing.
PemuSlot* PemuSelectResult[8] = {};

namespace {
// Values of the manager task's action, in the order they are passed through.
constexpr s32 MODE_START = 0, MODE_BUILD = 5, MODE_INPUT = 6, MODE_DECIDED = 12, MODE_CLOSING = 13;
constexpr s32 CLOSE_FRAMES = 80;
constexpr f32 MODEL_DEPTH = -31.0f;
constexpr s32 MODEL_YAW = -910;

void MoveSound() {
    SeKeep(AL_SE_MENU_MOVE, nullptr, 0, 0, 50);
}

bool KarateHall() {
    return GardenArea == GARDEN_AREA_KARATE || GardenArea == GARDEN_AREA_KARATE_B;
}

// Two-sided menus show both garden records side by side in eight columns; the others show only the
// selected record in four.
bool TwoSided(const PemuSelectWork* w) {
    return w->type == PEMU_SELECT_PAIR || w->type == PEMU_SELECT_PORTS;
}

// A side's newly pressed buttons: player 1's record, and for the other sides their ports' own pad
// records (the garden is one-player play: player 2's record stays idle and the records of players
// 3 and 4 are never filled).
u32 PressOf(s32 pad) {
    if (pad == 0) return PlayerPad[0].press;
    return pad > 0 && pad < 4 && PortPad[pad] ? PortPad[pad]->press : 0u;
}

// Tab left from neutral to hero, from dark back to neutral; tab right from neutral to dark, from
// hero back to neutral (the tabs read hero, neutral, dark); closed gardens are never entered.
bool TabStep(s8* tab, u32 press) {
    // Works on a copy so that sound and change are reported only for a net move. With both buttons
    // pressed on neutral and both gardens open, left gives 2 and right brings it back to 1, so the
    // result is false.
    s8 next = *tab;
    if (press & SELECT_TAB_LEFT) {
        if (next == 1 && GardenOpenTest(0x10)) next = 2;
        else if (next == 3) next = 1;
    }
    if (press & SELECT_TAB_RIGHT) {
        if (next == 1 && GardenOpenTest(0x40)) next = 3;
        else if (next == 2) next = 1;
    }
    if (next == *tab) return false;
    *tab = next;
    MoveSound();
    return true;
}

// Only stores the result and switches the manager's mode; the manager starts the closing on its
// next run. Callers fill PemuSelectResult before coming here.
void Decide(PemuSelectWork* w, s32 result) {
    w->result = result;
    if (w->manager && w->manager->data1) w->manager->data1->action = MODE_DECIDED;
}

// The grid half (garden record) and list cell under a two-sided cursor.
PemuSlot* TwoSidedEntry(const PemuSelectSide& s) {
    if (s.row > 1) return nullptr;
    // Columns 0 to 3 belong to record 0 and 4 to 7 to record 1. Column 6 therefore reads column 2
    // of record 1, under that half's own tab.
    const s32 half = s.column >= 4 ? 1 : 0;
    return PemuSelectEntry(half, s.tab[half], s.row, s.column - 4 * half);
}

// Cursor moves of a two-sided grid (2 rows x 8 columns and the button row); the tab buttons act on
// the half the cursor is in while it is in the grid. The one select window shows each half's tab to
// every side, so a tab turned by any side is the tab of that half for all of them (the window
// rebuilds on side 0's mark).
void TwoSidedMove(PemuSelectWork* w, s32 side, u32 press) {
    PemuSelectSide& s = w->side[side];
    const s32 half = s.column >= 4 ? 1 : 0;
    if (s.row < 2 && TabStep(&s.tab[half], press)) {
        for (PemuSelectSide& other : w->side)
            other.tab[half] = s.tab[half];
        s.tabChanged = 1;
        // Side 0's mark is raised whichever side turned the tab, because the select window looks
        // at that one alone.
        w->side[0].tabChanged = 1;
    }
    if (press & SELECT_UP && s.row > 0) {
        --s.row;
        MoveSound();
    }
    if (press & SELECT_DOWN && s.row < 2) {
        ++s.row;
        MoveSound();
    }
    if (press & SELECT_LEFT && s.column > 0) {
        --s.column;
        MoveSound();
    }
    if (press & SELECT_RIGHT && s.column < 7) {
        ++s.column;
        MoveSound();
    }
}

// A creature lent to a handheld link port is that side's choice while the port holds it (a copy
// in the side's own buffer).
PemuSlot g_lent[4];

// Called before the side's buttons are handled, so a lent creature is put back as the choice on
// every step while its port holds it. Kinds outside 2 to 25 count as no creature.
void LentFollow(PemuSelectWork* w, s32 side) {
    PemuSelectPort& mine = w->port[side];
    const LinkPortRecord* p = LinkManager ? &LinkManager->ports[side] : nullptr;
    if (p && p->data.kind >= 2 && p->data.kind <= 25) {
        // The whole slot is compared, so a different creature, or changed data of the same one,
        // refreshes the copy even though the pointer stays the same.
        if (mine.chosen != &g_lent[side] || std::memcmp(&g_lent[side], &p->data, sizeof(PemuSlot)) != 0) {
            std::memcpy(&g_lent[side], &p->data, sizeof(PemuSlot));
            mine.chosen = &g_lent[side];
            mine.changed = 1;
        }
    } else if (mine.chosen == &g_lent[side]) {
        // Only a choice that points at the lent copy is dropped; one made from the grid survives
        // an empty port.
        mine.chosen = nullptr;
        mine.changed = 1;
    }
}

void ResultClearFrom(s32 first) {
    for (s32 i = first; i < 8; ++i)
        PemuSelectResult[i] = nullptr;
}

// Frees the work if the manager ends early. After a normal close the pointer is already null, or
// belongs to a newly opened menu with another manager, and the comparison then leaves it alone.
void ManagerDestruct(Task* task) {
    if (PemuSelect && PemuSelect->manager == task) {
        MEM_FREE(PemuSelect);
        PemuSelect = nullptr;
    }
}

// ---- Windows ----
struct WindowWork {
    // Selects the differences in shared code: only kind 0 has cell models, kind 1 fades out
    // faster, and kind 2 shrinks after fading.
    s32 kind; // 0 select window, 1 entry port, 2 parameter window
    s32 index;
    f32 x, y;
    s32 timer;
    s32 state; // 0 waiting, 1 growing, 2 fading in, 3 open, 4 closing wait, 5 fading out, 6 shrinking
    f32 height;
    f32 alpha;
    s32 lines;
    PemuSlot* shown; // the parameter window's and the entry port's creature
    Task* model;     // their model
    s32 tabShown;    // the select window's shown tab (half 0 | half 1 << 8)
};
// The record is laid over the task's 56-byte work slot by a cast, so a field that no longer fits
// has to stop the build.
static_assert(sizeof(WindowWork) <= 56);

// The select window's sixteen cell models (two halves of eight), outside the task work.
struct CellModels {
    // Index is half * 8 + row * 4 + column; null marks an empty cell, and a one-sided menu uses
    // only the first eight.
    Task* model[16];
};

WindowWork* WindowOf(Task* t) {
    return reinterpret_cast<WindowWork*>(t->work56);
}

// Clearing the pointer makes repeated calls harmless, which the closing steps and the destructor
// rely on.
void ModelRelease(Task** model) {
    if (*model) {
        TaskRelease(*model);
        *model = nullptr;
    }
}

// Releases the models the window still owns, however the task ends.
void WindowDestruct(Task* task) {
    WindowWork* w = WindowOf(task);
    if (w) ModelRelease(&w->model);
    if (w && w->kind == 0 && task->work64) {
        auto* cells = reinterpret_cast<CellModels*>(task->work64);
        for (Task*& m : cells->model)
            ModelRelease(&m);
    }
    // The manager waits for this count to reach zero before it reports the result, so every window
    // has to pass through here once.
    if (PemuSelect && PemuSelect->windows > 0) --PemuSelect->windows;
}

// Added to the screen height of the cell and port models, but not to the parameter window's model.
f32 KarateDrop() {
    return KarateHall() ? 32.0f : 0.0f;
}

// The select window's cell models follow the shown tabs.
void CellModelsBuild(Task* task, WindowWork* w) {
    auto* cells = reinterpret_cast<CellModels*>(task->work64);
    const PemuSelectWork* m = PemuSelect;
    if (!cells || !m) return;
    // The old models go before new ones are made, so at most one set exists at a time and cells
    // that are now empty stay null.
    for (Task*& t : cells->model)
        ModelRelease(&t);
    static const f32 kCellX[4] = {-84.0f, -28.0f, 28.0f, 84.0f};
    static const f32 kCellY[2] = {-8.0f, 68.0f};
    const s32 halves = TwoSided(m) ? 2 : 1;
    for (s32 h = 0; h < halves; ++h) {
        // In a two-sided menu the half number is the record number. A one-sided menu has only half
        // 0, which must show the selected record instead.
        const s32 record = TwoSided(m) ? h : PemuSelectRecord();
        // With the window at x 320, the left half's first cell lands at 320 - 112 - 84 = 124,
        // which is also where the cursor for column 0 is drawn.
        const f32 shift = halves == 2 ? (h == 0 ? -112.0f : 112.0f) : 0.0f;
        for (s32 cell = 0; cell < 8; ++cell) {
            PemuSlot* s = PemuSelectEntry(record, m->side[0].tab[h], cell / 4, cell % 4);
            if (!s) continue;
            cells->model[h * 8 + cell] = PemuShowCreate(s, nullptr, w->x + shift + kCellX[cell % 4],
                                                        w->y + kCellY[cell / 4] + KarateDrop(), MODEL_DEPTH, MODEL_YAW, 0);
        }
    }
    // Tabs are 1 to 3, so a built window never holds 0 here; two neutral tabs give 1 | 256 = 257.
    // Zero thus means that nothing has been built yet.
    w->tabShown = m->side[0].tab[0] | m->side[0].tab[1] << 8;
}

// Opening and closing shared by the windows: returns true while the window stands open.
bool WindowOpenClose(Task* task, WindowWork* w, s32 delay, f32 fullHeight, f32 fadeIn, s32 fullLines) {
    PemuSelectWork* m = PemuSelect;
    // A close overrides any opening stage, so a window that is still growing goes straight to the
    // closing wait.
    if (m && m->closing && w->state < 4) {
        w->state = 4;
    }
    switch (w->state) {
    case 0:
        // The count is raised before the test: a delay of 0 passes on the first step, a delay of
        // 20 on the twenty-first.
        if (++w->timer > delay) w->state = 1;
        return false;
    case 1:
        if (w->lines < fullLines) ++w->lines;
        w->height += 20.0f;
        if (w->height > fullHeight) w->height = fullHeight;
        // Both height and lines must be complete. At 20 a step, 204 is reached on the eleventh
        // step, after nine lines have opened. A full height of 0 is clamped and passes at once.
        if (w->height >= fullHeight && w->lines >= fullLines) w->state = 2;
        return false;
    case 2:
        w->alpha += fadeIn;
        if (w->alpha >= 1.0f) {
            w->alpha = 1.0f;
            w->state = 3;
        }
        return false;
    case 3:
        return true;
    case 4:
        // The manager counts closeFrames, so all windows begin fading together whatever their own
        // opening delays were.
        if (m && m->closeFrames < CLOSE_FRAMES) return false;
        w->state = 5;
        return false;
    case 5:
        w->alpha -= w->kind == 1 ? 0.1f : 0.08f;
        if (w->alpha <= 0.0f) {
            w->alpha = 0.0f;
            ModelRelease(&w->model);
            // Only the parameter window shrinks after its fade; the others go straight to 7, where
            // the next step retires the task.
            w->state = w->kind == 2 ? 6 : 7;
        }
        return false;
    case 6:
        // The height may drop below zero on the last step, from 4 to -16 for the parameter window;
        // its display skips the frame when it is under 16 high.
        w->height -= 20.0f;
        if (w->lines > 0) --w->lines;
        if (w->height <= 0.0f && w->lines == 0) w->state = 7;
        return false;
    default:
        TaskRetire(task);
        return false;
    }
}

void SelectWindowStep(Task* task) {
    WindowWork* w = WindowOf(task);
    PemuSelectWork* m = PemuSelect;
    if (!w || !m) {
        TaskRetire(task);
        return;
    }
    const bool open = WindowOpenClose(task, w, 0, 208.0f, 0.05f, 0);
    // State 7 is reached one step before the task retires. The cells are released in that step,
    // after the fade, because the shared code frees only the single model.
    if (w->state == 7) {
        auto* cells = reinterpret_cast<CellModels*>(task->work64);
        if (cells)
            for (Task*& t : cells->model)
                ModelRelease(&t);
        return;
    }
    // The cells are built during growth as soon as the lists exist, and again after a tab change.
    // Once closing begins nothing is rebuilt, so no model appears in a window on its way out.
    if (w->state >= 1 && w->state <= 3 && m->listsBuilt && (m->side[0].tabChanged || w->tabShown == 0)) {
        m->side[0].tabChanged = 0;
        CellModelsBuild(task, w);
    }
    // Input waits for this mark, so no button can act before the select window is fully open.
    if (open) m->ready = 1;
}

void SelectWindowDisplay(Task* task) {
    const WindowWork* w = WindowOf(task);
    const PemuSelectWork* m = PemuSelect;
    if (!w || !m || w->alpha <= 0.0f) return;
    // Alpha becomes the top byte, ready to be combined with a 24-bit colour: 0.5 gives 127, or
    // 0x7F000000.
    const u32 a = static_cast<u32>(w->alpha * 255.0f) << 24;
    const f32 halfW = TwoSided(m) ? 240.0f : 120.0f;
    // The garden's window frame at the window's current height, faded with it.
    AlSpriteColourSet(w->alpha, 1.0f, 1.0f, 1.0f);
    AlFrameDraw(w->x - halfW, w->y - w->height / 2.0f, 2.0f * halfW, w->height, -10.0f);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    // Each half's tabs above it (hero, neutral, dark; hero and dark only while their gardens are
    // open, the shown one lit) and its eight cells.
    static const f32 kCellX[4] = {-84.0f, -28.0f, 28.0f, 84.0f};
    static const f32 kCellY[2] = {-8.0f, 68.0f};
    const s32 halves = TwoSided(m) ? 2 : 1;
    const f32 top = w->y - w->height / 2.0f;
    for (s32 h = 0; h < halves; ++h) {
        const f32 cx = w->x + (halves == 2 ? (h == 0 ? -112.0f : 112.0f) : 0.0f);
        // Tab numbers in screen order, left to right. TabStep moves in this same order, so the two
        // must change together.
        static const s8 kTabs[3] = {2, 1, 3};
        static const u32 kTabColour[3] = {0x3070E0u, 0x40B060u, 0x903060u};
        for (s32 i = 0; i < 3; ++i) {
            if ((kTabs[i] == 2 && !GardenOpenTest(0x10)) || (kTabs[i] == 3 && !GardenOpenTest(0x40))) continue;
            const bool shown = m->side[0].tab[h] == kTabs[i];
            const f32 tx = cx - 60.0f + 60.0f * static_cast<f32>(i);
            // A tab that is not shown has each colour channel halved, 0x3070E0 becoming 0x183870.
            // The mask drops any low bit shifted into the channel below.
            AlRectFill(a | (shown ? kTabColour[i] : (kTabColour[i] >> 1 & 0x7F7F7Fu)), tx - 28.0f, top - 24.0f, tx + 28.0f,
                       top, -10.0f);
        }
        for (s32 cell = 0; cell < 8; ++cell) {
            const f32 x = cx + kCellX[cell % 4], y = w->y + kCellY[cell / 4];
            AlRectFill(a | 0x304868u, x - 25.0f, y - 32.0f, x + 25.0f, y + 32.0f, -10.5f);
        }
    }
    ButtonHintsDraw(a | 0xFFFFFFu, 1, 1, 1);
    // The cursor of every side over its cell.
    for (s32 s = 0; s < (m->type == PEMU_SELECT_PORTS ? 4 : (m->type == PEMU_SELECT_PAIR ? 2 : 1)); ++s) {
        const PemuSelectSide& c = m->side[s];
        // Cursor columns are 56 apart, as the cells are, and the two halves join without a gap:
        // column 4 at window x 320 gives 348, the right half's first cell.
        const f32 cx = TwoSided(m) ? w->x - 196.0f + 56.0f * c.column : w->x - 84.0f + 56.0f * c.column;
        const f32 cy = c.row < 2 ? w->y - 8.0f + 76.0f * c.row : w->y + 92.0f;
        AlRectFill(a | 0xFFE060u, cx - 26.0f, cy - 26.0f, cx + 26.0f, cy - 22.0f, -11.0f);
    }
    // Not the selected record's window while the other garden is not accepted: crossed out.
    if (TwoSided(m) && !OtherGardenAccepted && w->index != PemuSelectRecord()) {
        const f32 x = w->x;
        const f32 y = w->y;
        const u32 red = 0xFFC00000u;
        const KzScreenColVertex bar1[4] = {{x - 110.0f, y - 80.0f, 0.0f, red},
                                           {x - 100.0f, y - 88.0f, 0.0f, red},
                                           {x + 110.0f, y + 80.0f, 0.0f, red},
                                           {x + 100.0f, y + 88.0f, 0.0f, red}};
        const KzScreenColVertex bar2[4] = {{x - 110.0f, y + 80.0f, 0.0f, red},
                                           {x - 100.0f, y + 88.0f, 0.0f, red},
                                           {x + 110.0f, y - 80.0f, 0.0f, red},
                                           {x + 100.0f, y - 88.0f, 0.0f, red}};
        kzDrawPolygon2D(0, 4, bar1);
        kzDrawPolygon2D(0, 4, bar2);
    }
}

void EntryPortStep(Task* task) {
    WindowWork* w = WindowOf(task);
    PemuSelectWork* m = PemuSelect;
    if (!w || !m) {
        TaskRetire(task);
        return;
    }
    // Ports appear one after another, port 0 after a delay of 10 steps and port 1 after 20. They
    // have no height to grow.
    const bool open = WindowOpenClose(task, w, 10 + 10 * w->index, 0.0f, 0.1f, 0);
    if (!open || w->index < 0 || w->index > 3) return;
    PemuSelectPort& p = m->port[w->index];
    // The mark is needed beside the pointer test because a lent creature can change inside its
    // buffer while the pointer stays equal.
    if (p.changed || p.chosen != w->shown) {
        p.changed = 0;
        // The old model is released before its pointer is overwritten; otherwise that task would
        // be left without an owner.
        ModelRelease(&w->model);
        w->shown = p.chosen;
        if (w->shown)
            w->model = PemuShowCreate(w->shown, nullptr, w->x + 38.0f, w->y + 32.0f + KarateDrop(), MODEL_DEPTH, MODEL_YAW, 0);
    }
}

void EntryPortDisplay(Task* task) {
    const WindowWork* w = WindowOf(task);
    if (!w || w->alpha <= 0.0f) return;
    const u32 a = static_cast<u32>(w->alpha * 255.0f) << 24;
    // The port's frame about its name and its creature, faded with it.
    AlSpriteColourSet(w->alpha, 1.0f, 1.0f, 1.0f);
    AlFrameDraw(w->x - 20.0f, w->y - 20.0f, 116.0f, 104.0f, -10.0f);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    if (w->shown) PemuNameDraw(-1, w->x - 16.0f, w->y - 16.0f, 16.0f, 16.0f, a | 0xFFFFFFu, w->shown->name, 0);
}

void ParamWindowStep(Task* task) {
    WindowWork* w = WindowOf(task);
    PemuSelectWork* m = PemuSelect;
    if (!w || !m) {
        TaskRetire(task);
        return;
    }
    const bool open = WindowOpenClose(task, w, 0, 204.0f, 0.05f, 9);
    if (!open) return;
    const PemuSelectSide& s = m->side[0];
    // On the button row there is no creature under the cursor, so the model is removed and the
    // stats are drawn as zero.
    PemuSlot* under = s.row < 2 ? PemuSelectEntry(PemuSelectRecord(), s.tab[0], s.row, s.column) : nullptr;
    if (under != w->shown) {
        ModelRelease(&w->model);
        w->shown = under;
        if (under) w->model = PemuShowCreate(under, nullptr, w->x + 60.0f, w->y - 100.0f, MODEL_DEPTH, MODEL_YAW, 0);
    }
}

// The frame, the creature's name and kind icons, and its five stat rows.
void PemuParamWindowDisplay(Task* task) {
    const WindowWork* w = WindowOf(task);
    if (!w || w->state == 0) return;
    const f32 x = w->x;
    const f32 y = w->y;
    // The frame: its top and bottom rows (left, stretched middle, right) at the window's current
    // height, and between them its lines, 24 pixels each, as many as have opened (cut at the
    // bottom row).
    const f32 top = y - w->height / 2.0f, bottom = y + w->height / 2.0f;
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    // The top and bottom rows take 8 pixels each, so a lower window has no room for both and draws
    // no frame.
    if (bottom - top >= 16.0f) {
        AlFrameRowDraw(0, x - 120.0f, top, 240.0f, 8.0f, -10.0f);
        for (s32 i = 0; i < w->lines; ++i) {
            const f32 ly = top + 8.0f + 24.0f * i;
            // At the full height of 204 the lines fill 188 pixels: seven whole ones, an eighth cut
            // to 20, and the ninth starts past the limit and is skipped.
            if (ly >= bottom - 8.0f) break;
            AlFrameRowDraw(1, x - 120.0f, ly, 240.0f, std::min(24.0f, bottom - 8.0f - ly), -10.0f);
        }
        AlFrameRowDraw(2, x - 120.0f, bottom - 8.0f, 240.0f, 8.0f, -10.0f);
    }
    // The contents are drawn only while fully open, when alpha is already 1, and vanish as soon as
    // the closing wait begins.
    if (w->state != 3) return;
    PemuParamContentDraw(w->shown, x, y, w->alpha);
}

Task* WindowCreate(s32 kind, s32 index, f32 x, f32 y, TaskRoutine exec, TaskRoutine disp, const char* name) {
    if (!PemuSelect) return nullptr;
    // The select window alone asks for the second work slot, which holds its cell models. The
    // remaining fields are not set here, so the state machine depends on receiving zeroed work.
    Task* t = TaskSpawn(TASK_WORK56 | (kind == 0 ? TASK_WORK64 : 0), 3, exec, name);
    if (!t) return nullptr;
    WindowWork* w = WindowOf(t);
    w->kind = kind;
    w->index = index;
    w->x = x;
    w->y = y;
    t->disp = disp;
    t->dest = WindowDestruct;
    // Counted only once the destructor is in place, which takes it off again; a failed spawn must
    // not be counted or the menu would never finish closing.
    ++PemuSelect->windows;
    return t;
}

void SingleStepRun(PemuSelectWork* w) {
    PemuSelectStepSingle(w, PressOf(0));
}
} // namespace

// Draws the contents around the given centre. A null creature leaves out name and kind icons but
// keeps the five rows, with level and points 0.
void PemuParamContentDraw(const PemuSlot* s, f32 x, f32 y, f32 alpha) {
    const u32 white = static_cast<u32>(alpha * 255.0f) << 24 | 0xFFFFFFu;
    AlSpriteColourSet(alpha, 1.0f, 1.0f, 1.0f);
    if (s) {
        PemuNameDraw(-1, x - 100.0f, y - 114.0f, 22.0f, 22.0f, 0xFF00FFFFu, s->name, 0);
        AlSpriteColourSet(alpha, 1.0f, 1.0f, 1.0f);
        PemuKindIconsDraw(s->kind, x - 96.0f, y - 89.0f, y - 72.0f);
    }
    for (s32 stat = 0; stat < 5; ++stat) {
        const f32 row = y - 50.0f + 33.0f * stat;
        const s32 level = s ? s->statLevel[stat] : 0;
        const s32 points = s ? s->statPoints[stat] : 0;
        AlSpriteColourSet(alpha, 1.0f, 1.0f, 1.0f);
        PemuStatIconDraw(stat, x - 96.0f, row);
        PemuLevelDraw(level, x - 96.0f, row + 16.0f, white);
        PemuStatGaugeDraw(points, x - 46.0f, row + 16.0f, 92.0f, 14.0f, alpha);
        PemuDigits4Draw(points, x + 50.0f, row + 16.0f, white);
    }
    // The sprite colour is shared state, so it is returned to opaque white for whatever draws
    // next.
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

s32 PemuSelectRecord() {
    return SelectedCardSlot == 1 ? 1 : 0;
}

// Gives null both for a place outside the grid and for an empty cell, so callers need only one
// test. The button row, row 2, is outside.
PemuSlot* PemuSelectEntry(s32 record, s32 tab, s32 row, s32 column) {
    if (record < 0 || record > 1 || tab < 1 || tab > 3 || row < 0 || row > 1 || column < 0 || column > 3)
        return nullptr;
    // Three tabs per record and four cells per row: record 1, tab 3, row 1, column 2 reads list 5,
    // entry 6.
    return PemuSelectLists[record * 3 + tab - 1][row * 4 + column];
}

// Makes a creature for display at a screen position, converted to world space at the given depth.
// The caller owns the returned task and must release it; null means none was made.
Task* PemuShowCreate(PemuSlot* slot, const void* summary, f32 screenX, f32 screenY, f32 depth, s32 yaw, u32 keepFlags) {
    const f32 point[3] = {screenX, screenY, depth};
    f32 at[3];
    AlScreenToWorld(at, point);
    Task* t = CreatePemu(slot, 1, summary, at, yaw);
    if (!t) return nullptr;
    // The listed flags are cleared except those in keepFlags. Keeping 0x8 leaves that bit as
    // CreatePemu set it; it does not switch it on.
    PemuWorkOf(t)->flags &= ~((0x8u | 0x2u | 0x10u | 0x20u | PEMU_FLAG_SHADOW) & ~keepFlags);
    return t;
}

// The one-player step, on four columns. Left and right also work in the button row, but every
// column there means cancel.
void PemuSelectStepSingle(PemuSelectWork* w, u32 press) {
    PemuSelectSide& s = w->side[0];
    if (TabStep(&s.tab[0], press)) s.tabChanged = 1;
    if (press & SELECT_UP && s.row > 0) {
        --s.row;
        MoveSound();
    }
    if (press & SELECT_DOWN && s.row < 2) {
        // Entering the button row moves the cursor to the last column. Going back up keeps the
        // column it then has.
        if (++s.row == 2) s.column = 3;
        MoveSound();
    }
    if (press & SELECT_LEFT && s.column > 0) {
        --s.column;
        MoveSound();
    }
    if (press & SELECT_RIGHT && s.column < 3) {
        ++s.column;
        MoveSound();
    }
    if (press & SELECT_CONFIRM && s.row < 2) {
        PemuSlot* chosen = PemuSelectEntry(PemuSelectRecord(), s.tab[0], s.row, s.column);
        // Confirming an empty cell does nothing, without a sound, and the menu stays open.
        if (!chosen) return;
        PemuSelectResult[0] = chosen;
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        Decide(w, PEMU_SELECT_CHOSEN);
    } else if (press & SELECT_CONFIRM || press & SELECT_CANCEL) {
        // Reached by confirm in the button row or by cancel anywhere, so a single cancel leaves
        // this menu at once.
        SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        Decide(w, PEMU_SELECT_CANCELLED);
    }
}

// Each player picks one creature, and the confirm that finds the other side already chosen decides
// the menu for both.
void PemuSelectStepPair(PemuSelectWork* w, s32 player, u32 press) {
    if (player < 0 || player > 1) return;
    PemuSelectSide& s = w->side[player];
    PemuSelectPort& mine = w->port[player];
    const PemuSelectPort& other = w->port[player ^ 1];
    LentFollow(w, player);
    TwoSidedMove(w, player, press);
    if (press & SELECT_CONFIRM) {
        if (s.row == 2) {
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
            ResultClearFrom(0);
            Decide(w, PEMU_SELECT_CANCELLED);
            return;
        }
        PemuSlot* e = TwoSidedEntry(s);
        // Neither player can take the creature the other has chosen, and confirming one's own
        // choice again is ignored.
        if (!e || e == mine.chosen || e == other.chosen) return;
        mine.chosen = e;
        mine.changed = 1;
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        if (other.chosen) {
            // Results follow the side number and not the order of choosing, so player 1's creature
            // is in entry 0 even if picked last.
            PemuSelectResult[0] = w->port[0].chosen;
            PemuSelectResult[1] = w->port[1].chosen;
            ResultClearFrom(2);
            Decide(w, PEMU_SELECT_CHOSEN);
        }
    } else if (press & SELECT_CANCEL) {
        // Cancel works in stages: first it takes back the player's choice, then it moves the
        // cursor to column 1 of the button row, and from there it closes the menu.
        if (mine.chosen) {
            mine.chosen = nullptr;
            mine.changed = 1;
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        } else if (s.row == 2 && s.column == 1) {
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
            ResultClearFrom(0);
            Decide(w, PEMU_SELECT_CANCELLED);
        } else {
            s.row = 2;
            s.column = 1;
            MoveSound();
        }
    }
}

// Unlike the pair menu, choosing here never ends the menu by itself. It ends in the button row,
// where column 4 starts and every other column cancels.
void PemuSelectStepPorts(PemuSelectWork* w, s32 port, u32 press) {
    if (port < 0 || port > 3) return;
    PemuSelectSide& s = w->side[port];
    PemuSelectPort& mine = w->port[port];
    LentFollow(w, port);
    TwoSidedMove(w, port, press);
    if (press & SELECT_CONFIRM) {
        if (s.row < 2) {
            PemuSlot* e = TwoSidedEntry(s);
            if (!e) return;
            for (s32 p = 0; p < 4; ++p)
                if (p != port && w->port[p].chosen == e) return;
            mine.chosen = e;
            mine.changed = 1;
            SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        } else if (s.column == 4) {
            bool any = false;
            for (const PemuSelectPort& p : w->port)
                any = any || p.chosen;
            // One chosen creature among the four ports is enough to start; with none, confirm is
            // ignored.
            if (!any) return;
            ResultClearFrom(0);
            // Port p goes to entry 2 + p, and a port without a choice leaves null there, so the
            // position still tells which port it was.
            for (s32 p = 0; p < 4; ++p)
                PemuSelectResult[2 + p] = w->port[p].chosen;
            SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
            Decide(w, PEMU_SELECT_CHOSEN);
        } else {
            ResultClearFrom(0);
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
            Decide(w, PEMU_SELECT_CANCELLED);
        }
    } else if (press & SELECT_CANCEL && mine.chosen) {
        mine.chosen = nullptr;
        mine.changed = 1;
        SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
    }
}

// The manager runs one mode a frame: build the lists, take input until a step decides, then close
// the windows and report.
void PemuSelectMenuExec(Task* task) {
    PemuSelectWork* w = PemuSelect;
    TaskData1* d = task->data1;
    if (!w || !d) {
        TaskRetire(task);
        return;
    }
    switch (d->action) {
    case MODE_START:
        d->action = MODE_BUILD;
        break;
    case MODE_BUILD:
        if (w->type == PEMU_SELECT_ONE_KARATE || w->type == PEMU_SELECT_PAIR) {
            PemuSelectListBuild(0);
        } else {
            // Race types 3 and 4 ask for list variants 1 and 2; every other type uses 0, as the
            // karate and pair menus do.
            PemuSelectListBuild(RaceType == 3 ? 1 : (RaceType == 4 ? 2 : 0));
        }
        PemuSelectState = PEMU_SELECT_OPEN;
        // Set after the lists are built, because the select window starts making models from them
        // as soon as it sees this.
        w->listsBuilt = 1;
        d->action = MODE_INPUT;
        break;
    case MODE_INPUT:
        if (!w->ready) break;
        if (w->type == PEMU_SELECT_ONE_KARATE || w->type == PEMU_SELECT_ONE_RACE) {
            SingleStepRun(w);
        } else if (w->type == PEMU_SELECT_PAIR) {
            // The mode is tested again for each side, so once one side has decided, the next
            // cannot overwrite the result in the same frame.
            for (s32 p = 0; p < 2 && d->action == MODE_INPUT; ++p)
                PemuSelectStepPair(w, p, PressOf(p));
        } else {
            for (s32 p = 0; p < 4 && d->action == MODE_INPUT; ++p)
                PemuSelectStepPorts(w, p, PressOf(p));
        }
        break;
    case MODE_DECIDED:
        // Windows see this on their next step and go to their closing wait, which lasts until
        // closeFrames reaches CLOSE_FRAMES.
        w->closing = 1;
        w->closeFrames = 0;
        PemuSelectState = PEMU_SELECT_CLOSING;
        d->action = MODE_CLOSING;
        break;
    case MODE_CLOSING:
        if (w->closeFrames < 0x7FFF) ++w->closeFrames;
        // The destructors count the windows down, so zero means their tasks are gone and nothing
        // reads the work any more.
        w->windowsDone = w->windows == 0;
        if (w->windowsDone) {
            // The work goes with the report, so that the caller may open the next menu at once.
            PemuSelectState = w->result;
            MEM_FREE(PemuSelect);
            PemuSelect = nullptr;
            TaskRetire(task);
        }
        break;
    default:
        break;
    }
}

// Does nothing while a menu is open. If the work or the manager task cannot be made, no menu is
// left behind and a later call can try again.
void PemuSelectMenuOpen(s32 type) {
    if (PemuSelect) return;
    if (type < 0 || type > 3) {
        GameLogWarn("PemuSelectMenuOpen: no menu of type %d", static_cast<int>(type));
        return;
    }
    PemuSelect = static_cast<PemuSelectWork*>(MEM_ALLOC(104));
    if (!PemuSelect) return;
    // The zero fill supplies the starting state: no choices, cursors at the first cell, no windows
    // counted, nothing ready.
    std::memset(PemuSelect, 0, 104);
    Task* t = TaskSpawn(TASK_DATA1, 2, PemuSelectMenuExec, "PemuSelectMenuManager");
    if (!t) {
        MEM_FREE(PemuSelect);
        PemuSelect = nullptr;
        return;
    }
    t->dest = ManagerDestruct;
    PemuSelectWork* w = PemuSelect;
    w->type = type;
    // Type and manager are set before the windows are made. WindowCreate itself needs PemuSelect
    // in place, since it counts into it.
    w->manager = t;
    // Both tabs start at neutral; a tab left at 0 would be refused by PemuSelectEntry and show no
    // creatures.
    for (PemuSelectSide& s : w->side)
        s.tab[0] = s.tab[1] = 1;
    const s32 rec = PemuSelectRecord();
    switch (type) {
    case PEMU_SELECT_ONE_KARATE:
        PemuSelectWindowCreate(rec, 184.0f, 280.0f);
        PemuParamWindowCreate(464.0f, 248.0f);
        break;
    case PEMU_SELECT_PAIR:
        PemuSelectWindowCreate(0, 320.0f, 286.0f);
        EntryPortCreate(0, 140.0f, 114.0f);
        EntryPortCreate(1, 284.0f, 114.0f);
        break;
    case PEMU_SELECT_ONE_RACE:
        PemuSelectWindowCreate(rec, 184.0f, 288.0f);
        PemuParamWindowCreate(464.0f, 250.0f);
        break;
    default:
        PemuSelectWindowCreate(0, 320.0f, 282.0f);
        EntryPortCreate(0, 104.0f, 136.0f);
        EntryPortCreate(1, 536.0f, 136.0f);
        break;
    }
    PemuSelectState = 0;
}

Task* EntryPortCreate(s32 index, f32 x, f32 y) {
    return WindowCreate(1, index, x, y, EntryPortStep, EntryPortDisplay, "EntryPortExec");
}

Task* PemuSelectWindowCreate(s32 index, f32 x, f32 y) {
    return WindowCreate(0, index, x, y, SelectWindowStep, SelectWindowDisplay, "PemuSelectWindowExec");
}

Task* PemuParamWindowCreate(f32 x, f32 y) {
    return WindowCreate(2, 0, x, y, ParamWindowStep, PemuParamWindowDisplay, "PemuParamWindowExec");
}

// ---- The race entrance menu's header bars ----
namespace {
SelectBarWork* BarOf(Task* t) {
    return reinterpret_cast<SelectBarWork*>(t->work56);
}

// Indexed by race type, as are the icons and title rows below; the three tables need matching
// entries.
const u8 kBandColours[6][3] = {{239, 124, 112}, {190, 96, 255}, {99, 202, 111},
                               {23, 171, 234},  {144, 53, 58},  {255, 95, 155}};
const s32 kTitleIcons[6] = {47, 48, 53, 49, 50, 51};
const s32 kTitleRows[6] = {3, 6, 8, 11, 12, 14};

// Chooses icon, title row and colour from the entrance menu's stage and the race type. It runs
// once, in state 0, so a later change of stage does not alter a bar already made.
void BarContent(SelectBarWork* b) {
    const EntranceMenuWork* m = EntranceMenu;
    const s32 stage = m ? m->stage : 0;
    // Types above 5 would run past the six-entry tables, so they use entry 0.
    const s32 type = RaceType <= 5 ? RaceType : 0;
    auto colour = [b](const u8* c) {
        b->red = c[0] / 255.0f;
        b->green = c[1] / 255.0f;
        b->blue = c[2] / 255.0f;
    };
    static const u8 kWhite[3] = {255, 255, 255};
    if (!b->sub) {
        b->icon = stage == 0 ? 46 : kTitleIcons[type];
        b->titleRow = stage == 0 ? 0 : kTitleRows[type];
        colour(stage == 0 ? kBandColours[0] : (stage <= 2 ? kBandColours[type] : kWhite));
    } else {
        static const u8 kSub[3][3] = {{190, 96, 255}, {181, 228, 114}, {248, 201, 58}};
        b->icon = stage == 1 ? 54 : 52;
        b->titleRow = stage == 1 ? 1 : 2;
        colour(stage >= 0 && stage <= 2 ? kSub[stage] : kWhite);
    }
}

// The sub bar leaves on any decision or cancel. The title bar leaves only when its own text goes
// out of date: on deciding at stage 0, cancelling at stage 1, or starting.
bool BarCloses(const SelectBarWork* b) {
    const EntranceMenuWork* m = EntranceMenu;
    if (!m) return true;
    if (b->sub) return m->choice == ENT_CHOICE_DECIDED || m->choice == ENT_CHOICE_CANCELLED;
    return (m->choice == ENT_CHOICE_DECIDED && m->stage == 0) || (m->choice == ENT_CHOICE_CANCELLED && m->stage == 1) ||
           m->choice == ENT_CHOICE_STARTING;
}

void BarStep(Task* task) {
    SelectBarWork* b = BarOf(task);
    const f32 dir = b->sub ? -1.0f : 1.0f; // the title bar slides from the right, the sub bar from the left
    // State 0 is left out because the bar has no position or content before it has run. A bar
    // closed before it grew passes the fade and shrink in one step each and slides out from where
    // it is.
    if (b->state < 6 && b->state > 0 && BarCloses(b)) {
        b->state = 6;
        b->timer = 0;
    }
    switch (b->state) {
    case 0:
        BarContent(b);
        b->offset = 700.0f * dir;
        b->scale = 0.75f;
        b->alpha = 0.0f;
        b->state = 1;
        break;
    case 1:
        // With a delay of 10 the bar waits for eleven steps; the same delay is used again before
        // it leaves.
        if (b->timer++ >= b->delay) b->state = 2;
        break;
    case 2:
        // Moves 5 percent of the remaining way plus 2 units, since the percentage alone would
        // never reach zero. From 700 the first step gives 663, and the sign changes on the 57th.
        b->offset = b->offset * 0.95f - 2.0f * dir;
        if (b->offset * dir < 0.0f) {
            b->offset = 0.0f;
            b->state = 3;
        }
        break;
    case 3:
        b->scale += 0.015f;
        if (b->scale >= 1.0f) {
            b->scale = 1.0f;
            b->state = 4;
        }
        break;
    case 4:
        b->alpha += 0.04f;
        if (b->alpha >= 1.0f) {
            b->alpha = 1.0f;
            b->state = 5;
        }
        break;
    case 5:
        break;
    case 6:
        if (b->timer++ >= b->delay) b->state = 7;
        break;
    case 7:
        b->alpha -= 0.08f;
        if (b->alpha <= 0.0f) {
            b->alpha = 0.0f;
            b->state = 8;
        }
        break;
    case 8:
        b->scale -= 0.02f;
        if (b->scale <= 0.75f) {
            b->scale = 0.75f;
            b->state = 9;
        }
        break;
    case 9:
        // The entry in reverse, speeding up: from 0 it goes 5, 10.25 and so on. The constant part
        // is needed to start, as 5 percent of zero is zero.
        b->offset = b->offset + b->offset * 0.05f + 5.0f * dir;
        if (b->offset * dir > 700.0f) b->state = 10;
        break;
    default:
        TaskRetire(task);
        break;
    }
    EntranceMenuWork* m = EntranceMenu;
    // A settled bar, in state 4 or 5, is not busy. The title bar's waiting in state 1 does not
    // count either, while the sub bar's does.
    const bool busy = b->sub ? (b->state != 4 && b->state != 5)
                             : (b->state == 0 || b->state == 2 || b->state == 3 || b->state >= 6);
    // The mark is only raised here, so a bar at rest cannot cancel the one set by the other bar.
    if (m && busy) m->busy = 1;
}

// The band (its end, stretched middle and other end) in the bar's colour at its scale, shifted
// while it grows; the title row at full size; the icon with the bar's alpha.
void BarDisplay(Task* task) {
    const SelectBarWork* b = BarOf(task);
    if (!b || b->state == 0) return;
    const f32 y = b->sub ? 104.0f : 64.0f;
    const f32 x = (b->sub ? (EntranceMenu && EntranceMenu->stage == 2 ? 345.0f : 584.0f) : 60.0f) + b->offset;
    // The factor falls from 1 at scale 0.75 to 0 at full scale. The title band thus starts 20 to
    // the right and, at scale 0.875, is still 10 away.
    const f32 shift = (1.0f - (b->scale - 0.75f) * 4.0f) * (b->sub ? -12.0f : 20.0f);
    const f32 half = 14.0f * b->scale;
    const f32 length = (b->sub ? 200.0f : 520.0f) * b->scale;
    const f32 left = x + shift, cap = 16.0f * b->scale;
    AlSpriteColourSet(1.0f, b->red, b->green, b->blue);
    EntrancePiece(24, left + cap * 0.5f, y, cap, 2.0f * half, -20.0f);
    // Pieces are placed by their centres, and the middle one fills what the two ends leave: at
    // full scale, 520 - 2 * 16 = 488 for the title band.
    EntrancePiece(25, left + length * 0.5f, y, length - 2.0f * cap, 2.0f * half, -20.0f);
    EntrancePiece(26, left + length - cap * 0.5f, y, cap, 2.0f * half, -20.0f);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    EntranceTitleRow(b->titleRow, x + 24.0f, y, -21.0f);
    AlSpriteColourSet(b->alpha, 1.0f, 1.0f, 1.0f);
    EntrancePiece(b->icon, x, y, 32.0f, 32.0f, -22.0f);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

// Clears the menu's note of this bar, without which BarCreate would refuse to make another.
void BarDestruct(Task* task) {
    if (!EntranceMenu) return;
    if (EntranceMenu->titleBar == task) EntranceMenu->titleBar = nullptr;
    if (EntranceMenu->subBar == task) EntranceMenu->subBar = nullptr;
}

// Makes a bar only if its note is empty, so the old one must be destroyed first. As a child of the
// menu's manager it belongs to that task's family.
Task* BarCreate(Task** note, s32 sub, s32 delay) {
    EntranceMenuWork* m = EntranceMenu;
    if (!m || *note || !m->manager) return nullptr;
    Task* t = TaskSpawnChild(TASK_WORK56, sub ? SelectSubBarExec : SelectTitleBarExec, m->manager);
    if (!t) return nullptr;
    SelectBarWork* b = BarOf(t);
    b->sub = static_cast<u8>(sub);
    // The delay is stored in one byte, so it is limited to 0 to 255 instead of wrapping.
    b->delay = static_cast<u8>(delay < 0 ? 0 : (delay > 255 ? 255 : delay));
    t->disp = BarDisplay;
    t->dest = BarDestruct;
    *note = t;
    return t;
}
} // namespace

void SelectTitleBarExec(Task* task) {
    BarStep(task);
}

void SelectSubBarExec(Task* task) {
    BarStep(task);
}

// The menu is tested before the address of its note is taken, since BarCreate's own test would
// come too late for that.
Task* SelectTitleBarCreate() {
    return EntranceMenu ? BarCreate(&EntranceMenu->titleBar, 0, 0) : nullptr;
}

Task* SelectSubBarCreate(s32 delay) {
    return EntranceMenu ? BarCreate(&EntranceMenu->subBar, 1, delay) : nullptr;
}
