// The riding board (see o_board.h).
#include "src/stg10_juvaro/o_board.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_motion.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// The board object from the data module, and its texture list.
DataExportCache g_board;
KZS_TEXTURE_NAME g_boardNames[1] = {{"zud32_mhboard", 0, nullptr}};
KZS_TEXTURE_LIST g_boardTex = {g_boardNames, 1};

// Both ends count: entries 121 and 144 are board motions, 120 and 145 are not.
bool BoardMotion(s32 m) {
    return m >= BOARD_MOTION_FIRST && m <= BOARD_MOTION_LAST;
}

// The index is checked before the table is read, so an entry outside the table gives null, just as
// a slot without a motion does.
KZS_MOTION* SlotMotion(s32 entry) {
    return entry >= 0 && entry < PLAYER_MOTION_MAX ? PlayerMotionTbl[entry].motion : nullptr;
}

void Place(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1] + 0x4000);
}

// The turn is applied after the draw and stays on the caller's matrix, so a caller of
// BoardTreeDraw needs its own push and pop around it, as MhBoardDisplay has.
void RootAngles(const KZS_OBJECT* board) {
    kzRotateZ(kzMatrixStack.current, board->ang[2]);
    kzRotateY(kzMatrixStack.current, board->ang[1]);
    kzRotateX(kzMatrixStack.current, board->ang[0]);
}
} // namespace

void MhBoardCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // The player number must be taken out here, because BoardFollowExec later overwrites ang[0]
    // with the rider's angle. A value of 3 gives player 1.
    d->index = (u8)(d->ang[0] & 1);
    StageObjectStart(task, BoardFollowExec, MhBoardDisplay);
}

void BoardFollowExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !task->work64) return;
    const s32 pl = d->index & 1;
    const TaskData1* p = PlayerData1Tbl[pl];
    const PlayerWork* pw = PlayerWorkTbl[pl];
    if (!p || !pw) return;
    BoardFollowWork* w = reinterpret_cast<BoardFollowWork*>(task->work64);
    const s32 m = pw->motion.cur;
    if (BoardMotion(m)) {
        d->pos = p->pos;
        d->ang[0] = p->ang[0];
        // Mirrors the yaw and turns it half round: a rider at 0x1000 gives 0x7000, to which Place
        // adds another quarter turn.
        d->ang[1] = 0x8000 - p->ang[1];
        d->ang[2] = p->ang[2];
        // Refreshed on every ridden frame, so that a dropped board starts its fall with the
        // rider's last velocity.
        if (PlayerWork64Tbl[pl]) w->velocity = PlayerMove(PlayerWork64Tbl[pl])->velocity;
        d->action = BOARD_RIDDEN;
        // The pair stands still while the mode is 2, because BoardTreeDraw then blends away from
        // this pose; saving during the blend would lose the pose being left.
        if (pw->motion.mode > 2) {
            w->savedEntry = m;
            w->savedFrame = (s32)pw->motion.frame;
        }
        return;
    }
    // The change falls through to the next test, so gravity already acts in the frame the rider
    // leaves. A board that was never ridden stays at rest.
    if (d->action == BOARD_RIDDEN) d->action = BOARD_DROPPED;
    if (d->action == BOARD_DROPPED) {
        ObjectGravityMove(task);
        SetObjectCullFarSet(task);
    }
}

void BoardTreeDraw(const TaskData1* d, const BoardFollowWork* w, const PlayerWork* pw, KZS_OBJECT* board) {
    const s32 m = pw->motion.cur;
    // Rider entry 121 looks up board entry 145, and 144 looks up 168.
    KZS_MOTION* motion = SlotMotion(m + BOARD_MOTION_SHIFT);
    if (d->action == BOARD_RIDDEN && motion) {
        KZS_MOTION* saved = w ? SlotMotion(w->savedEntry + BOARD_MOTION_SHIFT) : nullptr;
        if (pw->motion.mode != 2) {
            kzDrawMotion(motion, board, pw->motion.frame);
        } else if (w && BoardMotion(w->savedEntry) && saved) {
            // Both pose states set here: the motion left at its saved frame, the one entered from
            // its start, blended by the controller's value.
            const KZS_MOTION_LINK link = {saved, motion, (f32)w->savedFrame, 0.0f};
            kzDrawMotionLinkModel(&link, board, pw->motion.frame);
        } else {
            kzSetDrawMatrices();
            kzDrawObject(board);
            RootAngles(board);
        }
    } else {
        kzSetDrawMatrices();
        kzDrawObjectCallback(board, [](void* mdl) { return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(mdl)); });
        RootAngles(board);
    }
}

void MhBoardDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const s32 pl = d->index & 1;
    const PlayerWork* pw = PlayerWorkTbl[pl];
    KZS_OBJECT* board = static_cast<KZS_OBJECT*>(DataExportOnce(&g_board, "object_stg10_board", "board"));
    // The push comes last in the condition, so no early return leaves a matrix on the stack.
    if (!PlayerData1Tbl[pl] || !pw || !board || !TexListSetIfLoaded(&g_boardTex) || !kzPushMatrix()) return;
    const BoardFollowWork* w = reinterpret_cast<const BoardFollowWork*>(task->work64);
    Place(d);
    BoardTreeDraw(d, w, pw, board);
    kzPopMatrix();
    DrawCtrlClear(0x2400);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* BoardTextureLists[] = {&g_boardTex, nullptr};
