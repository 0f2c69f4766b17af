// The race camera's cell editor, a debug tool: its menus, the free camera on player 2's pad, the
// editor's lists of camera cells and position cells built from the camera buffer and written back
// into it, creating, choosing, editing and deleting cells.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_race/race_camera.h"
#include "src/gamelog.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Edits copies of the race camera's cells while the race runs. The editor task moves a free camera
// with the second pad and, depending on the mode, walks constant menu tables, steps through a list
// or changes a trigger, all on the shared state RaceCamEdit. The follow routine, run by the race
// camera's manager, reads the same state to place record 0. Changes stay in the lists until
// SORT&SAVE writes them to RaceCameraBuffer, the memory the follow camera reads; no file is
// written here. Loading replaces both buffer and lists.
RaceCamEditor RaceCamEdit;
s32 RaceCamMenuResult;

namespace {
// Null for a position cell, for no selection and for an index past the list. The menu routines
// lean on this, so mode, trigger and reset entries leave position cells alone.
RaceCameraCell* PathCell() {
    RaceCamEditor& e = RaceCamEdit;
    return e.kind == 0 && e.current >= 0 && e.current < e.cellCount ? &e.cells[e.current] : nullptr;
}

// The course path's point count (0 without a course).
s32 PathPoints() {
    // A segment lies between two neighbouring points, so a last segment of 9 means segments 0 to 9
    // and points 0 to 10, which is 11 points.
    const PemuStripCourse* c = PemuStripCourseCurrent;
    return c && c->left && c->right ? c->lastSegment + 2 : 0;
}

// The course segment whose start (between the two rails) is nearest to a point.
s32 NearestSegment(const KZS_VECTOR& p) {
    const PemuStripCourse* c = PemuStripCourseCurrent;
    if (!c || !c->left || !c->right) return 0;
    s32 best = 0;
    f32 bestD = 0.0f;
    for (s32 i = 0; i <= c->lastSegment; i++) {
        const f32 x = (c->left[i].x + c->right[i].x) * 0.5f - p.x;
        const f32 y = (c->left[i].y + c->right[i].y) * 0.5f - p.y;
        const f32 z = (c->left[i].z + c->right[i].z) * 0.5f - p.z;
        // Squared distances are enough because they are only compared. On a tie the lower segment
        // stays.
        const f32 d = x * x + y * y + z * z;
        if (i == 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

// Also returns the mode to menu walking, which is how choosing a cell ends. The current cell is
// left as it is.
void MenuOpen(const RaceCamEditMenu* menu) {
    RaceCamEdit.menu = menu;
    RaceCamEdit.cursor = 0;
    RaceCamEdit.mode = RACE_CAMEDIT_MENU;
    if (menu && menu->open) menu->open(0);
}

// The selection is set before the menu opens, since the entries of that menu act on kind and
// current.
void EditCell(s32 kind, s32 index) {
    RaceCamEdit.kind = kind;
    RaceCamEdit.current = index;
    MenuOpen(&RaceCamMenuEditCell);
}

// ---- Menu routines ----
void DoClear(s32) {
    RaceCamEditListsClear();
}
// Unsaved changes are lost: the buffer is read afresh and both lists are rebuilt from it, with no
// cell selected.
void DoLoad(s32) {
    LoadRaceCameraFile(RaceCamEdit.camera);
    RaceCamEditListsBuild();
}
void DoSortSave(s32) {
    RaceCamEditSortSave();
}
void DoExit(s32) {
    RaceCamEditClose();
}
void DoCreatePath(s32) {
    RaceCamEditor& e = RaceCamEdit;
    if (e.cellCount >= RACE_CAMERA_CELLS) {
        GameLogWarn("race camera editor: the cell list is full (%d cells)", RACE_CAMERA_CELLS);
        return;
    }
    RaceCameraCell& c = e.cells[e.cellCount];
    c = {};
    c.valid = 1;
    c.look = RaceCamEditLook();
    c.pos = e.pos;
    // Triggers are compared with course progress, so the new cell takes over around the segment
    // nearest the free camera. Without a course this is 0.
    c.trigger = static_cast<f32>(NearestSegment(e.pos));
    // The old count is the new cell's index: with 3 cells the new one is 3 and the count becomes
    // 4.
    EditCell(0, e.cellCount++);
}
void DoCreatePos(s32) {
    RaceCamEditor& e = RaceCamEdit;
    if (e.posCellCount >= RACE_CAMERA_POS_CELLS) {
        GameLogWarn("race camera editor: the position-cell list is full (%d cells)", RACE_CAMERA_POS_CELLS);
        return;
    }
    std::memset(e.posCells[e.posCellCount], 0, RACE_CAMERA_POS_CELL_BYTES);
    // A nonzero first byte marks the cell as present; with 0 the list would end here when it is
    // next built from the buffer.
    e.posCells[e.posCellCount][0] = 1;
    EditCell(1, e.posCellCount++);
}
// An empty list is refused because choosing starts at index 0, which confirming would then open as
// a cell.
void DoChoosePath(s32) {
    if (RaceCamEdit.cellCount == 0) return;
    RaceCamEdit.kind = 0;
    RaceCamEdit.current = 0;
    RaceCamEdit.mode = RACE_CAMEDIT_CHOOSE_PATH;
}
void DoChoosePos(s32) {
    if (RaceCamEdit.posCellCount == 0) return;
    RaceCamEdit.kind = 1;
    RaceCamEdit.current = 0;
    RaceCamEdit.mode = RACE_CAMEDIT_CHOOSE_POS;
}
void DoTrigger(s32) {
    if (PathCell()) RaceCamEdit.mode = RACE_CAMEDIT_TRIGGER;
}
// Places the cell at the free camera with fixed modes. Its trigger and valid byte are kept, so it
// holds its place in the course.
void DoResetCell(s32) {
    if (RaceCameraCell* c = PathCell()) {
        c->lookMode = 0;
        c->posMode = 0;
        c->look = RaceCamEditLook();
        c->pos = RaceCamEdit.pos;
        c->vel = {};
        c->frames = 0;
    }
}
void DoDeleteCell(s32) {
    RaceCamEditor& e = RaceCamEdit;
    if (e.kind == 0 && e.current >= 0 && e.current < e.cellCount) {
        // The ranges overlap, hence memmove. Deleting cell 1 of 5 moves the 3 cells behind it;
        // deleting the last one moves nothing.
        std::memmove(&e.cells[e.current], &e.cells[e.current + 1],
                     sizeof(RaceCameraCell) * static_cast<u32>(e.cellCount - e.current - 1));
        e.cellCount--;
    } else if (e.kind == 1 && e.current >= 0 && e.current < e.posCellCount) {
        std::memmove(e.posCells[e.current], e.posCells[e.current + 1],
                     RACE_CAMERA_POS_CELL_BYTES * static_cast<u32>(e.posCellCount - e.current - 1));
        e.posCellCount--;
    }
    // The old index now belongs to the following cell or to none, so the selection is dropped
    // before leaving the cell's menu.
    e.current = -1;
    MenuOpen(&RaceCamMenuEditData);
}
// The menu row is stored as the mode itself, so the rows of kCamPos must stay in the order of the
// posMode values: 0 fixed, 1 move, 2 parallel.
void DoPosMode(s32 item) {
    if (RaceCameraCell* c = PathCell()) c->posMode = static_cast<u8>(item);
    MenuOpen(&RaceCamMenuEditCell);
}
void DoLookMode(s32 item) {
    if (RaceCameraCell* c = PathCell()) c->lookMode = static_cast<u8>(item);
    MenuOpen(&RaceCamMenuEditCell);
}

// These routines ignore the row number they are given, so entries can be reordered here, unlike in
// the two mode tables below.
const RaceCamEditItem kFreeMove[] = {
    {"CLEAR", nullptr, DoClear},          {"LOAD", nullptr, DoLoad},  {"SORT&SAVE", nullptr, DoSortSave},
    {"EDIT", &RaceCamMenuEditData, nullptr}, {"EXIT", nullptr, DoExit},
};
const RaceCamEditItem kEditData[] = {
    {"CREATE CELL (PATH)", nullptr, DoCreatePath},
    {"CREATE CELL (POS)", nullptr, DoCreatePos},
    {"CHOOSE CELL (PATH)", nullptr, DoChoosePath},
    {"CHOOSE CELL (POS)", nullptr, DoChoosePos},
};
const RaceCamEditItem kEditCell[] = {
    {"CAMPOS", &RaceCamMenuCamPos, nullptr}, {"TARGET", &RaceCamMenuTarget, nullptr},
    {"COLLI", nullptr, DoTrigger},          {"SORT&SAVE", nullptr, DoSortSave},
    {"RESET CELL", nullptr, DoResetCell},   {"DELETE CELL", nullptr, DoDeleteCell},
};
const RaceCamEditItem kCamPos[] = {
    {"MODE FIX", nullptr, DoPosMode}, {"MODE MOVE", nullptr, DoPosMode}, {"MODE PARALLEL", nullptr, DoPosMode}};
// The row order is the lookMode value: 0 fixed, 1 move, 2 chase.
const RaceCamEditItem kTarget[] = {
    {"MODE FIX", nullptr, DoLookMode}, {"MODE MOVE", nullptr, DoLookMode}, {"MODE CHASE", nullptr, DoLookMode}};

// Deduces the length from the array type, so a menu's count follows its table when rows are added.
template <s32 N> constexpr s32 Count(const RaceCamEditItem (&)[N]) {
    return N;
}

// ---- The free camera ----
// A stick axis as the editor reads it: its value x 256, magnitudes below 1000 ignored.
s32 Axis(s16 v) {
    // A raw 3 gives 768 and is dropped, while 4 gives 1024 and counts, so stick drift of up to 3
    // steps does nothing.
    const s32 a = static_cast<s32>(v) * 256;
    return std::abs(a) < 1000 ? 0 : a;
}

// While bit 0x400 is held the stick turns the camera, otherwise it moves it level, whatever the
// pitch. The raise flag is off while choosing cells, because the two height buttons then step
// through the list.
void FreeCameraStep(bool raise) {
    RaceCamEditor& e = RaceCamEdit;
    const KZS_PAD* pad = PortPad[1];
    if (!pad) return;
    const s32 x = Axis(pad->x1), y = Axis(pad->y1);
    if (pad->on & 0x400u) {
        // A raw stick value of 50 is 12800 here: it turns by 64 angle units a frame, or moves by
        // 0.64 in the other branch.
        e.yaw += x / 200;
        e.pitch += y / 200;
    } else {
        // Up on the stick (negative y) moves ahead along the heading, x to the side.
        const f32 ahead = static_cast<f32>(-y) / 20000.0f, side = static_cast<f32>(x) / 20000.0f;
        const f32 s = kzSin(e.yaw), c = kzCos(e.yaw);
        e.pos.x += s * ahead + c * side;
        e.pos.z += c * ahead - s * side;
    }
    if (raise) {
        if (pad->on & 0x10000u) e.pos.y += 0.5f;
        if (pad->on & 0x20000u) e.pos.y -= 0.5f;
    }
}

// The index stops at both ends of the list, unlike the menu cursor, which wraps. Stepping is on
// the second pad; back and confirm are on the first, and back wins when both are pressed.
void ChooseStep(s32 count) {
    RaceCamEditor& e = RaceCamEdit;
    const KZS_PAD* pad = PortPad[1];
    if (pad && (pad->press & 0x20000u) && e.current + 1 < count) e.current++;
    if (pad && (pad->press & 0x10000u) && e.current > 0) e.current--;
    if (PadPress[0] & MENU_BACK) MenuOpen(&RaceCamMenuEditData);
    else if (PadPress[0] & MENU_CONFIRM) EditCell(e.kind, e.current);
}

void TriggerStep() {
    RaceCameraCell* c = PathCell();
    if (!c || (PadPress[0] & MENU_BACK)) {
        RaceCamEdit.mode = RACE_CAMEDIT_MENU;
        return;
    }
    //! The trigger is kept to the path before it is stepped: a cell of a damaged camera file may
    //! hold no number or one past any path, whose whole steps were undefined conversions.
    const f32 top = static_cast<f32>(std::max(PathPoints() - 1, 0));
    // The comparison is also false for a value that is not a number, which therefore becomes 0.
    f32 t = c->trigger >= 0.0f ? std::min(c->trigger, top) : 0.0f;
    if (PadHeld[0] & MENU_A) {
        // Goes to the whole number nearest the trigger, plus one: 4.2 + 1.5 cuts to 5 and 4.7 +
        // 1.5 to 6. The line below mirrors it, taking 4.2 to 3 and 4.7 to 4.
        if (PadPress[0] & MENU_UP) t = static_cast<f32>(static_cast<s32>(t + 1.5f));
        if (PadPress[0] & MENU_DOWN) t = static_cast<f32>(static_cast<s32>(t - 0.5f));
    } else {
        // Held without the A button, the trigger moves about one segment in 40 frames.
        if (PadHeld[0] & MENU_UP) t += 0.025f;
        if (PadHeld[0] & MENU_DOWN) t -= 0.025f;
    }
    c->trigger = std::clamp(t, 0.0f, top);
}

void MenuStep() {
    RaceCamEditor& e = RaceCamEdit;
    const RaceCamEditMenu* m = e.menu;
    if (!m) return;
    const u32 press = PadPress[0];
    // Adding the count first keeps the remainder from going negative: in a menu of 5, up from row
    // 0 gives (0 + 4) % 5 = 4.
    if (press & MENU_UP) e.cursor = (e.cursor + m->count - 1) % m->count;
    else if (press & MENU_DOWN) e.cursor = (e.cursor + 1) % m->count;
    else if (press & MENU_BACK) {
        if (m->parent) MenuOpen(m->parent);
    } else if (press & MENU_CONFIRM) {
        const RaceCamEditItem& item = m->items[e.cursor];
        // A submenu takes precedence, and a routine runs only for a row without one. The routine
        // gets the row number, which the mode entries store.
        if (item.submenu) MenuOpen(item.submenu);
        else if (item.routine) item.routine(e.cursor);
    }
}

void EditorExec(Task*) {
    switch (RaceCamEdit.mode) {
    case RACE_CAMEDIT_CHOOSE_PATH:
        FreeCameraStep(false);
        ChooseStep(RaceCamEdit.cellCount);
        break;
    case RACE_CAMEDIT_CHOOSE_POS:
        FreeCameraStep(false);
        ChooseStep(RaceCamEdit.posCellCount);
        break;
    case RACE_CAMEDIT_TRIGGER:
        FreeCameraStep(true);
        TriggerStep();
        break;
    default:
        FreeCameraStep(true);
        MenuStep();
        break;
    }
}

// The open menu with its cursor, and what an edit mode is editing.
void EditorDisplay(Task*) {
    const RaceCamEditor& e = RaceCamEdit;
    if (!e.menu) return;
    const u32 title = 0xFFFFFF00u, line = 0xFFFFFFFFu, chosen = 0xFF00FFFFu;
    f32 at[2] = {40.0f, 40.0f};
    MenuTextShow(e.menu->title, &title, at, 1.0f);
    for (s32 i = 0; i < e.menu->count; i++) {
        at[1] += 20.0f;
        char text[48];
        std::snprintf(text, sizeof text, "%s%s", i == e.cursor ? "> " : "  ", e.menu->items[i].label);
        // The highlight colour shows only while the menu has the input; in the other modes the row
        // keeps its arrow but is drawn plain.
        MenuTextShow(text, i == e.cursor && e.mode == RACE_CAMEDIT_MENU ? &chosen : &line, at, 1.0f);
    }
    char text[64] = "";
    // The index counts from 0, so a list of 5 runs from "CELL 0 / 5" to "CELL 4 / 5".
    if (e.mode == RACE_CAMEDIT_CHOOSE_PATH)
        std::snprintf(text, sizeof text, "CELL %d / %d", e.current, e.cellCount);
    else if (e.mode == RACE_CAMEDIT_CHOOSE_POS)
        std::snprintf(text, sizeof text, "POS CELL %d / %d", e.current, e.posCellCount);
    else if (const RaceCameraCell* c = e.mode == RACE_CAMEDIT_TRIGGER ? PathCell() : nullptr)
        std::snprintf(text, sizeof text, "TRIGGER %.3f", static_cast<double>(c->trigger));
    if (text[0]) {
        at[1] += 30.0f;
        MenuTextShow(text, &chosen, at, 1.0f);
    }
}

void EditorDestruct(Task* task) {
    // Covers a task that ends without RaceCamEditClose, which would otherwise leave a dangling
    // pointer and keep the editor from opening again.
    if (RaceCamEdit.task == task) RaceCamEdit.task = nullptr;
}
} // namespace

// Having no parent, this menu ignores back; the editor is left through EXIT.
const RaceCamEditMenu RaceCamMenuFreeMove = {"FREE MOVE", nullptr, nullptr, kFreeMove, Count(kFreeMove)};
const RaceCamEditMenu RaceCamMenuEditData = {"EDIT DATA", &RaceCamMenuFreeMove, nullptr, kEditData,
                                             Count(kEditData)};
const RaceCamEditMenu RaceCamMenuEditCell = {"EDIT CELL", &RaceCamMenuEditData, nullptr, kEditCell,
                                             Count(kEditCell)};
const RaceCamEditMenu RaceCamMenuCamPos = {"SELECT CAMPOS MODE", &RaceCamMenuEditCell, nullptr, kCamPos,
                                           Count(kCamPos)};
const RaceCamEditMenu RaceCamMenuTarget = {"SELECT TARGET MODE", &RaceCamMenuEditCell, nullptr, kTarget,
                                           Count(kTarget)};

// Only the counts and the selection are reset. Old cells remain in the arrays but lie past the
// counts that guard access.
void RaceCamEditListsClear() {
    RaceCamEdit.cellCount = 0;
    RaceCamEdit.posCellCount = 0;
    RaceCamEdit.current = -1;
}

void RaceCamEditListsBuild() {
    RaceCamEditor& e = RaceCamEdit;
    RaceCamEditListsClear();
    for (s32 i = 0; i < RACE_CAMERA_CELLS; i++) {
        const RaceCameraCell* c = RaceCameraCellAt(i);
        if (!c) break;
        e.cells[e.cellCount++] = *c;
    }
    // The position cells start right after the camera cells, at byte 160 x 96 = 15360. They are
    // copied as raw bytes up to the first zero marker.
    const u8* area = RaceCameraBuffer + RACE_CAMERA_CELLS * RACE_CAMERA_CELL_BYTES;
    for (s32 i = 0; i < RACE_CAMERA_POS_CELLS && area[i * RACE_CAMERA_POS_CELL_BYTES] != 0; i++)
        std::memcpy(e.posCells[e.posCellCount++], area + i * RACE_CAMERA_POS_CELL_BYTES, RACE_CAMERA_POS_CELL_BYTES);
}

void RaceCamEditSortSave() {
    RaceCamEditor& e = RaceCamEdit;
    // The follow camera only tests the next cell, so a trigger out of order would hold back those
    // behind it. The stable sort keeps cells with equal triggers in their list order.
    std::stable_sort(e.cells, e.cells + e.cellCount,
                     [](const RaceCameraCell& a, const RaceCameraCell& b) { return a.trigger < b.trigger; });
    // Zeroing first leaves a zero marker after the last cell of a list that is not full, so cells
    // deleted in the editor do not come back from the old contents.
    std::memset(RaceCameraBuffer, 0, sizeof RaceCameraBuffer);
    std::memcpy(RaceCameraBuffer, e.cells, sizeof(RaceCameraCell) * static_cast<u32>(e.cellCount));
    std::memcpy(RaceCameraBuffer + RACE_CAMERA_CELLS * RACE_CAMERA_CELL_BYTES, e.posCells,
                RACE_CAMERA_POS_CELL_BYTES * static_cast<u32>(e.posCellCount));
}

void RaceCamEditOpen() {
    RaceCamEditor& e = RaceCamEdit;
    if (e.task) return;
    Task* t = StageTaskCreate(2, EditorExec, "ALR_CameraEditor");
    if (!t) return;
    t->disp = EditorDisplay;
    t->dest = EditorDestruct;
    e.task = t;
    const RaceCameraRecord& r = RaceCameraRecords[0];
    e.pos = r.view.pos;
    e.pitch = 0;
    e.yaw = 0;
    e.current = -1;
    MenuOpen(&RaceCamMenuFreeMove);
}

// The state is cleared before the release, so the destructor finds nothing left to clear. With no
// editor open this just resets the menu state, which lets the camera manager's destructor call it
// every time.
void RaceCamEditClose() {
    Task* t = RaceCamEdit.task;
    RaceCamEdit.task = nullptr;
    RaceCamEdit.menu = nullptr;
    RaceCamEdit.mode = RACE_CAMEDIT_MENU;
    if (t) TaskRelease(t);
}

KZS_VECTOR RaceCamEditLook() {
    const RaceCamEditor& e = RaceCamEdit;
    const f32 cp = kzCos(e.pitch);
    // Scaling the horizontal part by the pitch's cosine keeps the point 10 away at any angle.
    // Level at yaw 0 it is 10 along z, and a positive pitch lowers it.
    return {e.pos.x + kzSin(e.yaw) * cp * 10.0f, e.pos.y - kzSin(e.pitch) * 10.0f, e.pos.z + kzCos(e.yaw) * cp * 10.0f};
}

void RaceCamEditFollow(s32 index) {
    // The normal step still runs, so the record's cell keeps up with the creature while the free
    // camera is on show. The editor's view then overwrites the result, and is shown even when the
    // slot has no creature.
    RaceCameraFollowStep(index, false);
    const RaceCamEditor& e = RaceCamEdit;
    if (!e.task || index != 0) return;
    RaceCameraRecord& r = RaceCameraRecords[index];
    if (e.mode == RACE_CAMEDIT_CHOOSE_PATH && e.current >= 0 && e.current < e.cellCount) {
        // A cell being chosen is shown from its stored points, without applying its move, chase or
        // parallel mode.
        r.look = e.cells[e.current].look;
        r.pos = e.cells[e.current].pos;
    } else {
        r.look = RaceCamEditLook();
        r.pos = e.pos;
    }
    RaceCameraWrite(r);
}
