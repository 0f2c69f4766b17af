// The canyon's smaller objects (see o_wc_small.h).
#include "src/stg16_Koruna/o_wc_small.h"

#include <cmath>
#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg16_Koruna/o_wc_stonehead.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
// The models come from the data module by name (a missing one draws nothing). A flag's animation
// set is a tree whose i-th node down the child links holds frame i's model (a shorter chain
// repeats: frame f takes node f mod its length). The land templates come from the data module
// too (without one the object stands without land collision).
enum : s32 {
    // This order is shared by kModelNames and kListNames, so a new entry needs a name at the same
    // place in both. Variants must stay side by side, because the draw code adds 0 or 1 (0 to 2
    // for the boards) to the first one. The four flag sets must keep their order too: their
    // distance from M_FLAG0 selects the block of frame lists.
    M_BOX, M_BOX_BROKEN, M_BONE, M_BOARD2_0, M_BOARD2_1, M_POLE, M_FAN0, M_FAN1, M_BLADES0, M_BLADES1,
    M_BOARD0, M_BOARD1, M_BOARD2, M_FLAG0, M_FLAG1, M_FLAGLOW0, M_FLAGLOW1, M_COUNT
};
const char* const kModelNames[M_COUNT] = {
    "object_stg16_box",        "object_stg16_box_broken", "object_stg16_bone",       "object_stg16_board2_0",
    "object_stg16_board2_1",   "object_stg16_pole",       "object_stg16_fan0",       "object_stg16_fan1",
    "object_stg16_fan_blades0", "object_stg16_fan_blades1", "object_stg16_board0",   "object_stg16_board1",
    "object_stg16_board2",     "object_stg16_flag0",      "object_stg16_flag1",      "object_stg16_flaglow0",
    "object_stg16_flaglow1"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 16 small objects"};
KZS_CHUNK_MODEL* Model(s32 n) {
    return g_models.RootModel(n);
}
// Each model's texture list, by the same index (a flag set's frames have their own, below).
const char* const kListNames[M_COUNT] = {
    "texlist_stg16_box",        "texlist_stg16_box_broken", "texlist_stg16_bone",      "texlist_stg16_board2_0",
    "texlist_stg16_board2_1",   "texlist_stg16_pole",       "texlist_stg16_fan0",      "texlist_stg16_fan1",
    "texlist_stg16_fan_blades0", "texlist_stg16_fan_blades1", "texlist_stg16_board0",  "texlist_stg16_board1",
    "texlist_stg16_board2",     "texlist_stg16_flag0",      "texlist_stg16_flag1",     "texlist_stg16_flaglow0",
    "texlist_stg16_flaglow1"};
DataExportTable<M_COUNT> g_lists = {kListNames, "stage 16 small objects"};
// Each frame of a flag set has a texture list of its own (sets in the order flag 0, flag 1, low
// flag 0, low flag 1; written out so that each name can be looked up).
constexpr s32 kFlagFrames = 24;
// The index is set × 24 + frame: frame 5 of low flag 0, the third set, is 2 × 24 + 5 = 53,
// "texlist_stg16_flaglow0_05".
const char* const kFlagListNames[4 * kFlagFrames] = {
    "texlist_stg16_flag0_00", "texlist_stg16_flag0_01", "texlist_stg16_flag0_02", "texlist_stg16_flag0_03", "texlist_stg16_flag0_04", "texlist_stg16_flag0_05",
    "texlist_stg16_flag0_06", "texlist_stg16_flag0_07", "texlist_stg16_flag0_08", "texlist_stg16_flag0_09", "texlist_stg16_flag0_10", "texlist_stg16_flag0_11",
    "texlist_stg16_flag0_12", "texlist_stg16_flag0_13", "texlist_stg16_flag0_14", "texlist_stg16_flag0_15", "texlist_stg16_flag0_16", "texlist_stg16_flag0_17",
    "texlist_stg16_flag0_18", "texlist_stg16_flag0_19", "texlist_stg16_flag0_20", "texlist_stg16_flag0_21", "texlist_stg16_flag0_22", "texlist_stg16_flag0_23",
    "texlist_stg16_flag1_00", "texlist_stg16_flag1_01", "texlist_stg16_flag1_02", "texlist_stg16_flag1_03", "texlist_stg16_flag1_04", "texlist_stg16_flag1_05",
    "texlist_stg16_flag1_06", "texlist_stg16_flag1_07", "texlist_stg16_flag1_08", "texlist_stg16_flag1_09", "texlist_stg16_flag1_10", "texlist_stg16_flag1_11",
    "texlist_stg16_flag1_12", "texlist_stg16_flag1_13", "texlist_stg16_flag1_14", "texlist_stg16_flag1_15", "texlist_stg16_flag1_16", "texlist_stg16_flag1_17",
    "texlist_stg16_flag1_18", "texlist_stg16_flag1_19", "texlist_stg16_flag1_20", "texlist_stg16_flag1_21", "texlist_stg16_flag1_22", "texlist_stg16_flag1_23",
    "texlist_stg16_flaglow0_00", "texlist_stg16_flaglow0_01", "texlist_stg16_flaglow0_02", "texlist_stg16_flaglow0_03", "texlist_stg16_flaglow0_04", "texlist_stg16_flaglow0_05",
    "texlist_stg16_flaglow0_06", "texlist_stg16_flaglow0_07", "texlist_stg16_flaglow0_08", "texlist_stg16_flaglow0_09", "texlist_stg16_flaglow0_10", "texlist_stg16_flaglow0_11",
    "texlist_stg16_flaglow0_12", "texlist_stg16_flaglow0_13", "texlist_stg16_flaglow0_14", "texlist_stg16_flaglow0_15", "texlist_stg16_flaglow0_16", "texlist_stg16_flaglow0_17",
    "texlist_stg16_flaglow0_18", "texlist_stg16_flaglow0_19", "texlist_stg16_flaglow0_20", "texlist_stg16_flaglow0_21", "texlist_stg16_flaglow0_22", "texlist_stg16_flaglow0_23",
    "texlist_stg16_flaglow1_00", "texlist_stg16_flaglow1_01", "texlist_stg16_flaglow1_02", "texlist_stg16_flaglow1_03", "texlist_stg16_flaglow1_04", "texlist_stg16_flaglow1_05",
    "texlist_stg16_flaglow1_06", "texlist_stg16_flaglow1_07", "texlist_stg16_flaglow1_08", "texlist_stg16_flaglow1_09", "texlist_stg16_flaglow1_10", "texlist_stg16_flaglow1_11",
    "texlist_stg16_flaglow1_12", "texlist_stg16_flaglow1_13", "texlist_stg16_flaglow1_14", "texlist_stg16_flaglow1_15", "texlist_stg16_flaglow1_16", "texlist_stg16_flaglow1_17",
    "texlist_stg16_flaglow1_18", "texlist_stg16_flaglow1_19", "texlist_stg16_flaglow1_20", "texlist_stg16_flaglow1_21", "texlist_stg16_flaglow1_22", "texlist_stg16_flaglow1_23",
};
DataExportTable<4 * kFlagFrames> g_flagLists = {kFlagListNames, "stage 16 flags"};
// The broken box's pieces (a tree, each node one piece).
DataExportCache g_boxPieces;

// The land templates of the box, the walkable board and the pole.
enum : s32 { L_BOX, L_BOARD2, L_POLE, L_COUNT };
// In the order of the enum above, which Block uses as the index.
const char* const kLandNames[L_COUNT] = {"object_stg16_cl_box", "object_stg16_cl_board2",
                                         "object_stg16_cl_pole"};
DataExportTable<L_COUNT> g_lands = {kLandNames, "stage 16 small objects"};
const KZS_OBJECT* Block(s32 which) {
    return g_lands.Object(which);
}

// The level test and the cull of a creation or exec: true when the object is gone.
bool LevelAndCull(Task* task) {
    // An object on the other level is released by switching its exec routine, before the range
    // test is tried. The caller must return at once on true.
    if (Stg16OtherLevel(&task->data1->pos)) {
        task->exec = TaskRelease;
        return true;
    }
    return ComObjCull(task) != 0;
}

// Keeps status bit 0x100 equal to "a player is within r of this point" and leaves the other bits
// alone. The exec routines call it each frame, so the bit also drops when the player leaves.
void NearBit(Task* task, const KZS_VECTOR* at, f32 r) {
    if (PlayerInSphere(at, r))
        task->data1->status |= 0x100;
    else
        task->data1->status &= ~0x100;
}

// On false nothing was pushed, so the caller must not pop; on true it owes exactly one
// kzPopMatrix.
bool Push(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    return true;
}

// The sign is dropped, so -1 and 1 pick the same variant and the remainder taken by the callers
// cannot become a negative index.
s32 Variant(f32 v) {
    return SetParamInt(std::fabs(v));
}

// Model k drawn at the object turned by its y angle, with its list.
void DrawTurned(const TaskData1* d, s32 k) {
    KZS_CHUNK_MODEL* m = Model(k);
    // The model is tested before the push, so an early return leaves the matrix stack balanced.
    if (!m || !Push(d)) return;
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Without its list the model is not drawn, but the pop below still has to run.
    if (g_lists.SetList(k)) kzDrawModel(m);
    kzPopMatrix();
}

// The fan's model k (its frame or its blades): the matrix pushed at the fan, turned by its y and
// x angles and scaled by P2 + 1 across and P3 + 1 along its axis; null (nothing pushed) without
// the model or room on the stack.
KZS_CHUNK_MODEL* FanPush(const TaskData1* d, s32 k) {
    KZS_CHUNK_MODEL* m = Model(k);
    if (!m || !Push(d)) return nullptr;
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    // Scaling comes after the turns, so it works along the fan's own axes. A SET value of 0 leaves
    // the plain size.
    kzScale(d->scale.y + 1.0f, d->scale.y + 1.0f, d->scale.z + 1.0f);
    return m;
}

// Turns the box into flying pieces and removes its land. It does not change the action; BoxExec
// does that through index.
void BoxBreak(Task* task) {
    TaskData1* d = task->data1;
    // The search starts one unit above the box's base. The height found is handed to the crash
    // effect along with the pieces.
    const f32 g = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
    const KZS_VECTOR start = {0.0f, 0.7f, 0.0f};
    // The box's five-part list: the data module's piece tree, with the box's texture list.
    CrashPart parts[5];
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_boxPieces, "object_stg16_box_pieces", "BOX"));
    // Without the piece tree the count is 0, and the rest of the break still happens: land, status
    // byte and sound. The 5 is the size of the parts array and must follow it.
    const s32 n = tree ? CrashPartsFromTree(tree, g_lists.List(M_BOX), parts, 5) : 0;
    CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.8f, 0.4f, &start, g, 80);
    DynLandRelease(task);
    // BoxCreate reads this byte, so a box created again from the same entry starts out broken.
    if (task->setStatus) task->setStatus->userByte = 1;
    SeStart(6, task, 0, 0);
    SeSetVolume(task, -1, 100);
}

// Shared start of both flag kinds, which differ only in the display slot they use. Once created, a
// flag needs no exec of its own beyond the range test, and it owns nothing to free.
void FlagCommon(Task* task, TaskRoutine disp, bool further) {
    if (ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    if (further)
        task->disp2 = disp;
    else
        task->disp = disp;
    task->dest = NullRoutine;
    // A random starting frame from 0 to 23 keeps neighbouring flags from waving in step.
    task->userWord = (u32)(GameRandom() % 24);
}

void FlagDrawOf(Task* task, s32 firstSet) {
    const TaskData1* d = task->data1;
    // The lowest bit of the z rotation chooses the variant. That angle is therefore not applied as
    // a turn below; only y and x are.
    const s32 k = firstSet + (d->ang[2] & 1);
    const KZS_OBJECT* set = g_models.Object(k);
    // The frame follows the global frame count: a start of 20 at count 10 shows frame (20 + 10) %
    // 24 = 6. No state is changed, so drawing twice in one frame gives the same picture.
    const s32 f = (s32)((task->userWord + (u32)GameFrameCount) % (u32)kFlagFrames);
    // Each frame draws only with its own list; without it, nothing.
    if (!set || !g_flagLists.SetList((k - M_FLAG0) * kFlagFrames + f) || !Push(d)) return;
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    // The whole cycle length is passed with the frame, and a set without a model for it draws
    // nothing.
    if (KZS_CHUNK_MODEL* m = StageChainFrameModel(set, f, kFlagFrames)) kzDrawModel(m);
    kzPopMatrix();
}
} // namespace

// ---- BOX --------------------------------------------------------------------------------------
void BoxCreate(Task* task) {
    // The create routine repeats the tests of the exec routine, so an object already out of place
    // takes no land or collision.
    if (LevelAndCull(task)) return;
    TaskData1* d = task->data1;
    // Installed before the broken case returns, because a broken box still has to be drawn and
    // culled.
    StageObjectStart(task, BoxExec, BoxDraw, DynLandRelease);
    d->index = 255;
    // A box broken earlier stops here, without land or a collision shape, so it can be neither
    // stood on nor hit.
    if (task->setStatus && task->setStatus->userByte) {
        d->action = WCBOX_BROKEN;
        return;
    }
    d->action = WCBOX_INTACT;
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    // Only the y turn goes to the land, to match DrawTurned, which ignores the other two angles.
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    DynLandTake(task, Block(L_BOX), 7u, &one, ang, 0x40000001u);
    const ColliShape box = {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 9.0f, 0.0f}, 11.0f, 12.0f, 10.0f, 0, {0, 0, 0}};
    ColliAttach(task, &box, 1, 4);
}

void BoxExec(Task* task) {
    if (LevelAndCull(task)) return;
    TaskData1* d = task->data1;
    // A request left in index takes effect here, at the start of a frame; 255 means none.
    if (d->index != 255) {
        d->action = d->index;
        d->index = 255;
    }
    // A broken box has nothing more to do than the level and range tests above.
    if (d->action != WCBOX_INTACT) return;
    NearBit(task, &d->pos, 36.0f);
    const ColliHit* hit = ColliHitCount(task) > 0 ? ColliHitByPlayer(task) : nullptr;
    if (hit && HunterAttackCheck(hit->other)) {
        BoxBreak(task);
        // Set through index and not action, so the intact model is still drawn this frame and the
        // broken one from the next exec on.
        d->index = WCBOX_BROKEN;
        VibStart(TaskPlayerNumber(hit->other), 7, 0, 3);
    } else {
        // An unbroken box enlists again every frame; on the frame of the break it does not, and
        // after that the test above returns first.
        ColliEnlist(task);
    }
}

void BoxDraw(Task* task) {
    const TaskData1* d = task->data1;
    DrawTurned(d, d->action == WCBOX_INTACT ? M_BOX : M_BOX_BROKEN);
}

// ---- BONE -------------------------------------------------------------------------------------
void BoneCreate(Task* task) {
    if (LevelAndCull(task)) return;
    // The carrying behaviour comes from the shared holdable-animal code; the bone supplies only
    // its routines, shapes and one number.
    HoldableAnimalStart(task, BoneExec, BoneDraw, HoldableSmallShapes, 0xD80);
}

void BoneExec(Task* task) {
    // Only the level is tested here, without the ComObjCull call that LevelAndCull would add; the
    // rest of the frame is left to HoldableAnimalExec.
    if (Stg16OtherLevel(&task->data1->pos)) {
        task->exec = TaskRelease;
        return;
    }
    HoldableAnimalExec(task);
}

void BoneDraw(Task* task) {
    DrawTurned(task->data1, M_BONE);
}

// ---- BOARD2, POLE -----------------------------------------------------------------------------
// The sizes of the land pieces are SET numbers: one that is not a number reads as 0 (the plain size).
namespace {
// Writes the cleaned sizes back into the task data, so land, near test and display all read the
// same numbers. It must run before the land is taken.
void SizesAsNumbers(TaskData1* d) {
    d->scale.x = SetParamFloat(d->scale.x);
    d->scale.y = SetParamFloat(d->scale.y);
}
} // namespace

void Board2Create(Task* task) {
    if (LevelAndCull(task)) return;
    TaskData1* d = task->data1;
    SizesAsNumbers(d);
    StageObjectStart(task, Board2Exec, Board2Draw, DynLandRelease);
    // One SET value sizes both width and height, and the thickness stays 1: x = 0.5 gives 1.5,
    // 1.5, 1. Board2Draw builds the same vector and uses the same three angles, so a change here
    // must be made there too or the land will no longer match the picture.
    const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.x + 1.0f, 1.0f};
    DynLandTake(task, Block(L_BOARD2), 7u, &s, d->ang, 0x40000001u);
}

void Board2Exec(Task* task) {
    if (LevelAndCull(task)) return;
    // An odd z picks the second model. Board2Draw makes the same choice, so the radius below
    // belongs to the model shown.
    const s32 k = M_BOARD2_0 + (Variant(task->data1->scale.z) & 1);
    KZS_CHUNK_MODEL* m = Model(k);
    // The reach is the model's radius plus a margin of 10; without a model only the margin is
    // left.
    NearBit(task, &task->data1->pos, (m ? m->radius : 0.0f) + 10.0f);
}

void Board2Draw(Task* task) {
    const TaskData1* d = task->data1;
    const s32 k = M_BOARD2_0 + (Variant(d->scale.z) & 1);
    KZS_CHUNK_MODEL* m = Model(k);
    if (!m) return;
    // Set only after the model is known to exist, so the return above needs no clearing.
    DrawCtrlSet(0x2400);
    if (Push(d)) {
        kzRotateZYX(nullptr, d->ang[2], d->ang[1], d->ang[0]);
        const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.x + 1.0f, 1.0f};
        if (g_lists.SetList(k)) DrawModelScaled(&s, m);
        kzPopMatrix();
    }
    // Outside the push test, so the control bits are cleared even when the matrix stack is full.
    DrawCtrlClear(0x2400);
}

void PoleCreate(Task* task) {
    if (LevelAndCull(task)) return;
    TaskData1* d = task->data1;
    SizesAsNumbers(d);
    StageObjectStart(task, PoleExec, PoleDraw, DynLandRelease);
    // x sizes the pole across and y along its height. PoleDraw repeats this vector and the single
    // y turn, and the two must stay equal for the land to fit the model.
    const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    DynLandTake(task, Block(L_POLE), 7u, &s, ang, 1u);
}

void PoleExec(Task* task) {
    if (LevelAndCull(task)) return;
    const TaskData1* d = task->data1;
    // Both size factors multiply the reach: plain sizes give 110.6382, while x = 1 and y = 0.5
    // give 100.6382 × 2 × 1.5 + 10, about 311.9.
    NearBit(task, &d->pos, 100.6382f * (d->scale.x + 1.0f) * (d->scale.y + 1.0f) + 10.0f);
}

void PoleDraw(Task* task) {
    const TaskData1* d = task->data1;
    const s32 k = M_POLE;
    KZS_CHUNK_MODEL* m = Model(k);
    if (!m || !Push(d)) return;
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f};
    if (g_lists.SetList(k)) DrawModelScaled(&s, m);
    kzPopMatrix();
}

// ---- FAN, BOARD -------------------------------------------------------------------------------
void Stg16FanCreate(Task* task) {
    if (LevelAndCull(task)) return;
    StageObjectStart(task, Stg16FanExec, FanDraw);
    // The blades have a display slot of their own, apart from the frame. Both start from FanPush,
    // so they share place, tilt and scale.
    task->disp2 = FanBladesDraw;
}

void Stg16FanExec(Task* task) {
    if (LevelAndCull(task)) return;
    const TaskData1* d = task->data1;
    bool near = false;
    // In two-player play either player can keep the sound going. A player without data is skipped.
    for (s32 i = 0; i < (TwoPlayerMode ? 2 : 1); i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
        // Compares squares, which avoids a square root; the reach is 200 units in all three
        // directions.
        if (dx * dx + dy * dy + dz * dz < 200.0f * 200.0f) near = true;
    }
    if (near) SeOnTaskKeepAt(task, 8, 90, 15);
    // The z rotation is not a tilt here but the blades' turn per frame. The mask wraps a full
    // circle: 0xFFF0 plus 0x20 becomes 0x10. The angle advances whether or not a player is near.
    task->userWord = (u32)(((s32)task->userWord + d->ang[2]) & 0xFFFF);
}

void FanDraw(Task* task) {
    const TaskData1* d = task->data1;
    // FanBladesDraw tests the same bit, so frame 1 always goes with blades 1.
    const s32 k = M_FAN0 + (Variant(d->scale.x) & 1);
    KZS_CHUNK_MODEL* m = FanPush(d, k);
    if (!m) return;
    if (g_lists.SetList(k)) kzDrawModel(m);
    kzPopMatrix();
}

void FanBladesDraw(Task* task) {
    const TaskData1* d = task->data1;
    const s32 k = M_BLADES0 + (Variant(d->scale.x) & 1);
    KZS_CHUNK_MODEL* m = FanPush(d, k);
    if (!m) return;
    // The spin comes after FanPush's scaling. That scaling is equal in x and y, so the blades keep
    // their shape as they turn about z.
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)task->userWord);
    if (g_lists.SetList(k)) kzDrawModel(m);
    kzPopMatrix();
}

void Stg16BoardCreate(Task* task) {
    if (LevelAndCull(task)) return;
    // This board takes no land and has no exec work besides the shared cull routine.
    StageObjectStart(task, Stg16ObjectCull, Stg16BoardDraw);
}

void Stg16BoardDraw(Task* task) {
    const TaskData1* d = task->data1;
    // Three looks, chosen by the remainder: z = -4 becomes 4, and 4 % 3 = 1 gives the second
    // board.
    const s32 k = M_BOARD0 + Variant(d->scale.z) % 3;
    KZS_CHUNK_MODEL* m = Model(k);
    if (!m || !Push(d)) return;
    // The turns are applied in the order z, x, y, unlike Board2Draw's single kzRotateZYX call, so
    // the same angles can give a different pose.
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // An odd y adds a quarter turn back about x (-0x4000 of 65536). Coming last, it acts in the
    // board's own axes, before the placing turns take effect on the model.
    if (SetParamInt(d->scale.y) & 1) kzRotateX(kzMatrixStack.current, -0x4000);
    const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.x + 1.0f, 1.0f};
    if (g_lists.SetList(k)) DrawModelScaled(&s, m);
    kzPopMatrix();
}

// ---- FLAG, FLAGLOW ----------------------------------------------------------------------------
void FlagCreate(Task* task) {
    // The normal flag goes to disp2 and the low one to disp.
    FlagCommon(task, FlagDraw, true);
}

void FlagLowCreate(Task* task) {
    FlagCommon(task, FlagLowDraw, false);
}

void FlagDraw(Task* task) {
    FlagDrawOf(task, M_FLAG0);
}

void FlagLowDraw(Task* task) {
    FlagDrawOf(task, M_FLAGLOW0);
}

// ---- EFLENSF0 ---------------------------------------------------------------------------------
void Stg16LensFlareCreate(Task* task) {
    if (ComObjCull(task)) return;
    LensFlareCreate(task);
    // These two lines must follow LensFlareCreate, so that its own choice for either slot cannot
    // replace them. The flare is then drawn only under the condition below.
    task->disp5 = nullptr;
    task->disp2 = LensFlareSourceDraw;
}

void LensFlareSourceDraw(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    // With player 1 below the level split, the flare shows only within 70 units, measured flat, of
    // the point x = 200, z = 0. At x = 250, z = 40 the sum is 4100, under 4900, and it shows; at x
    // = 260 it is 5200 and it does not. Above the split, or without player 1, this test is
    // skipped.
    if (p && p->pos.y < STG16_LEVEL_SPLIT) {
        const f32 dx = p->pos.x - 200.0f, dz = p->pos.z;
        if (dx * dx + dz * dz > 70.0f * 70.0f) return;
    }
    // A marked source (rotation x bit 0) shines only when no registered one is nearer, even when
    // the registry was full at its creation.
    if (!(task->data1->ang[0] & 1) || LensFlareNearest(task)) LensFlareDraw(&task->data1->pos);
}
