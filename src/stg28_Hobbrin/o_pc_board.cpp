// The sign board (see o_pc_board.h).
#include "src/stg28_Hobbrin/o_pc_board.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The two looks' boards, glows and texture lists are the data module's.
DataExportCache g_board[2], g_glow[2], g_tex[2];
const char* const kBoardNames[2] = {"object_stg28_board0", "object_stg28_board1"};
const char* const kGlowNames[2] = {"object_stg28_board_glow0", "object_stg28_board_glow1"};
const char* const kListNames[2] = {"texlist_stg28_board0", "texlist_stg28_board1"};

// The result indexes the two-entry board, glow and list tables, so it must stay 0 or 1.
s32 Look(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
} // namespace

// The rise ends at 208 on frame 4, and frame 5 is still (59 - 5) / 54 x 208 = 208. Frame 30 gives
// 29 / 54 x 208, cut to 111, and frame 59 gives 0, which meets the 0 of the next cycle's first
// frame.
u32 BoardGlowLevel(u32 n) {
    n %= 60;
    return n <= 4 ? (u32)((f32)n * 0.25f * 208.0f) : (u32)((f32)(59 - n) / 54.0f * 208.0f);
}

namespace stg28 {
void BoardCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The board has no state of its own: its exec is the shared range check, and its pulse comes
    // from the game frame, so all boards glow in step.
    StageObjectStart(task, ObjectDeleteOutOfRange, BoardDisplay);
}

void BoardDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const u32 f = BoardGlowLevel((u32)GameFrameCount);
    const s32 look = Look(d);
    const f32 s = SetParamFloat(d->scale.x) + 1.0f;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The board and its glow draw with the board's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex[look], kListNames[look], "BOARD");
    KZS_CHUNK_MODEL* board = DataChunkModelOnce(&g_board[look], kBoardNames[look], "BOARD");
    KZS_CHUNK_MODEL* glow = DataChunkModelOnce(&g_glow[look], kGlowNames[look], "BOARD");
    if (!listed) board = glow = nullptr;
    // The inner push keeps the board's scaling out of the glow's matrix, because the glow is given
    // the same size again through its own arguments.
    if (kzPushMatrix()) {
        const KZS_VECTOR scale = {s, s, 1.0f};
        DrawModelScaled(&scale, board);
        kzPopMatrix();
    }
    // The level is copied into all four bytes of the colour, so 208 becomes 0xD0D0D0D0. It stays
    // within 208 and cannot spill into the neighbouring byte.
    DrawModelAdditiveScaled(glow, s, s, 1.0f, f << 24 | f << 16 | f << 8 | f);
    kzPopMatrix();
}
} // namespace stg28
