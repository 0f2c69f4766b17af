// The city stage's riding board (see o_board13.h).
#include "src/stg13_brisvale/o_board13.h"

#include <cstdint>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The five board sets: each an object tree (posed by the board motions) and its texture list,
// from the data module.
const char* const kNames[10] = {"object_stg13_board0",  "object_stg13_board1",  "object_stg13_board2",
                                "object_stg13_board3",  "object_stg13_board4",  "texlist_stg13_board0",
                                "texlist_stg13_board1", "texlist_stg13_board2", "texlist_stg13_board3",
                                "texlist_stg13_board4"};
// The order of the names is relied on: set n has its object at n and its texture list at 5 + n, as
// BoardDraw asks for them.
DataExportTable<10> g_boards = {kNames, "city board"};

// Null when BoardCreate could not allocate the block and after BoardDestroy has cleared the word,
// so callers test the result.
BoardWork* WorkOf(const Task* task) {
    return reinterpret_cast<BoardWork*>((uintptr_t)task->userWord);
}

// The calls make a point turn about Y first, then X, then Z, and move last; another order would
// tilt the board differently.
void Place(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
}
} // namespace

// A player number other than 0 or 1, or a player without work data, counts as character -1 and so
// gets set 4.
s32 BoardModelSelect(s32 player) {
    if (!TwoPlayerMode) return 0;
    const PlayerWork* pw = player >= 0 && player < 2 ? PlayerWorkTbl[player] : nullptr;
    const s32 c = pw ? pw->charId : -1;
    return c == 1 ? 1 : c == 8 ? 2 : c == 12 ? 3 : 4;
}

// A failed allocation does not stop the board: it still follows its player and is drawn, and
// BoardDisplayShade returns early for want of the block.
void BoardCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    d->index = (u8)(d->ang[0] & 1);
    BoardWork* w = static_cast<BoardWork*>(MEM_CALLOC(1, sizeof(BoardWork)));
    if (w) RenderTexCreate(0, nullptr, &w->shadow, 64);
    task->userWord = (u32)(uintptr_t)w;
    StageObjectStart(task, BoardFollowExec, BoardDisplay, BoardDestroy);
    task->dispExtra = BoardDisplayShade;
}

namespace {
// The board of its player's set posed as the harbour's board is (BoardTreeDraw); false when it
// is not drawn (no player, no tree, the stack full).
bool BoardDraw(Task* task, bool list) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const s32 pl = d ? d->index & 1 : 0;
    const PlayerWork* pw = PlayerWorkTbl[pl];
    if (!d || !PlayerData1Tbl[pl] || !pw) return false;
    const s32 set = BoardModelSelect(pl);
    KZS_OBJECT* board = g_boards.Object(set);
    // The push comes last in the test, so each early return leaves the matrix stack balanced. The
    // shadow pass sets no texture list and does not depend on one.
    if (!board || (list && !g_boards.SetList(5 + set)) || !kzPushMatrix()) return false;
    Place(d);
    BoardTreeDraw(d, reinterpret_cast<const BoardFollowWork*>(task->work64), pw, board);
    kzPopMatrix();
    return true;
}
} // namespace

void BoardDisplay(Task* task) {
    if (BoardDraw(task, true)) DrawCtrlClear(0x2400);
}

// Renders the board into its own texture, then registers that texture at the board's position. The
// result of BoardDraw is ignored because RenderTexEnd must follow RenderTexBegin even when nothing
// was drawn.
void BoardDisplayShade(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    BoardWork* w = task ? WorkOf(task) : nullptr;
    if (!d || !w || !w->shadow.texture || !PlayerData1Tbl[d->index & 1]) return;
    RenderTexBegin(&w->shadow, 2.0f, 1.0f, 0.0f, &d->pos);
    BoardDraw(task, false);
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 60.0f, &w->shadow.slot, (u32)(uintptr_t)&w->shadow, &w->shadow.texMatrix);
}

void BoardDestroy(Task* task) {
    if (!task) return;
    // The texture is released before the block that holds its record is freed; the cleared word
    // makes a second call do nothing.
    if (BoardWork* w = WorkOf(task)) {
        if (w->shadow.texture) RenderTexRelease(&w->shadow);
        MEM_FREE(w);
    }
    task->userWord = 0;
}
