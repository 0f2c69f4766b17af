// Stage 23's stacked target column HASHIRA (see o_ul_objects.h).
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/land_node.h"
#include "src/particlecore.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stage_frame.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg21_Mirradun/o_so_pillar.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

// Builds a column of stacked blocks, some solid and some breakable, and drops the upper ones when
// a lower one bursts. HashiraCreate spawns one child task per block and keeps them in an array in
// the column's work16; each block finds the one beneath through its parent and falls until it
// rests on it. A whole breakable block has targets as its own children: a struck target sets its
// bit in the block's index, and the block bursts once bits 0-2 are set. The column copies burst
// blocks into its SET user byte, from which a later HashiraCreate rebuilds the stack.
KZS_MOTION* HashiraLandMotion = nullptr;

namespace {
// The state in a block's action: REST waits for a gap below, FALL runs until the first contact,
// SETTLE until the next one. Block 0 has nothing below it, so it never leaves REST.
enum : s32 { REST = 0, FALL = 1, SETTLE = 2 };

// Gives 0 without the motion: REST then clears a landing frame at its first step, and the limit of
// -1 in SETTLE advances nothing.
f32 LandLength() {
    return HashiraLandMotion ? (f32)HashiraLandMotion->frameCount : 0.0f;
}
// One frame more of the landing animation, not past limit.
void AnimateUpTo(TaskData1* d, f32 limit) {
    if (d->scale.x < limit) d->scale.x += 1.0f;
}
const ColliShape kBlockBox = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 25.0f, 0.0f}, 25.0f, 25.0f, 25.0f,
                              0, {0, 0, 0}};
const ColliShape kTarget = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
// Offsets in the block's own frame before HashiraTargetCreate turns them to the face. The position
// in this table is the target's index and so its bit in the block's index.
const KZS_VECTOR kTargetPlaces[HASHIRA_TARGETS] = {{15.0f, 35.0f, 25.0f}, {-15.0f, 30.0f, 25.0f}, {10.0f, 15.0f, 25.0f}};

// The six-piece parts list, made from the data module's piece tree; the solid block's land model
// comes from the data module too.
CrashPart g_parts[6] = {};
DataExportCache g_pieces;

// The models, the landing motion and the texture list from the data module.
DataExportCache g_blockObject[2], g_landMotion, g_target, g_mark, g_tex;

// The column's texture list made current; false (and no model is to be drawn) without it.
bool TexList() {
    return DataTextureListSetOnce(&g_tex, "texlist_stg23_hashira", "HASHIRA");
}
const KZS_OBJECT* SolidTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg23_cl_hashira", "HASHIRA"));
}

Task** ListOf(const Task* column) {
    return SlotAs<Task**>(column->work16);
}
// The state to enter at the start of the next exec, or -1 for none. It shares the task's userWord,
// so nothing else may be kept there for a block.
s32& Pending(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
// A block's timer is not a clock: nonzero marks it as burst.
bool Burst(const Task* block) {
    return block->data1->timer != 0;
}
Task* Below(const Task* block) {
    const s32 j = block->data1->ang[2];
    return j > 0 ? HashiraBlock(block->parent, j - 1) : nullptr;
}
// A burst block has no height but keeps its place in the stack, so the block above comes to rest
// at the burst one's own y.
f32 TopOf(const Task* block) {
    return block->data1->pos.y + (Burst(block) ? 0.0f : (f32)HASHIRA_BLOCK_HEIGHT);
}

// One frame of falling; true on reaching the top of the block below.
bool Drop(Task* block) {
    TaskData1* d = block->data1;
    // The speed is negative downwards, and the 0.997 damping limits it. From rest it goes to
    // -0.07976, then -0.15928, and tends to about -26.6 a frame.
    d->scale.y = (d->scale.y - 0.08f) * 0.997f;
    d->pos.y += d->scale.y;
    const Task* below = Below(block);
    if (!below || TopOf(below) < d->pos.y) return false;
    // Snapping to the top removes the overshoot of the last step, so REST finds no gap and does
    // not start a new fall.
    d->pos.y = TopOf(below);
    d->scale.y = 0.0f;
    return true;
}

void Landed(Task* block) {
    TaskData1* d = block->data1;
    const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    DustRectBurst(&d->pos, ang, 25.0f, 25.0f, 5.0f, 0.2f, 0.3f);
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        //! 150 / distance, but the full 150 within 1 rather than an endless shake.
        const f32 dist = kzDistance(&p->pos, &d->pos);
        // At distance 50 the strength is 3.
        CameraShakeRequest(1, 3, dist > 1.0f ? 150.0f / dist : 150.0f);
        VibStart(0, 20, 1, ExplosionQuakeStrength(dist));
    }
    SeStartAt(0x06, &d->pos, nullptr, 0, 125);
}

void TargetFree(Task* task) {
    EnemyTaskDestructor(task);
}

} // namespace

// One decimal count per hex digit, lowest first: 0x1213 gives 3 + 1 + 2 + 1 = 7 blocks. The
// largest sum is 60, which fits the column's byte3.
s32 HashiraCountOf(s32 rotZ) {
    return (rotZ & 0xF) + ((rotZ >> 4) & 0xF) + ((rotZ >> 8) & 0xF) + ((rotZ >> 12) & 0xF);
}

// The digits are runs from the bottom up: breakable, solid, breakable, solid. With 0x1213, blocks
// 0-2 are breakable, 3 is solid, 4-5 are breakable and 6 is solid. The last run is not checked
// against the count, so j must be below HashiraCountOf.
bool HashiraSolidAt(s32 rotZ, s32 j) {
    const s32 a = rotZ & 0xF, b = (rotZ >> 4) & 0xF, c = (rotZ >> 8) & 0xF;
    if (j < a) return false;
    if (j < a + b) return true;
    if (j < a + b + c) return false;
    return true;
}

// Reads 0 when the column has no list, which makes HashiraBlock return null for every index.
s32 HashiraBlockCount(const Task* column) {
    return column && column->data1 && ListOf(column) ? column->data1->byte3 : 0;
}

Task* HashiraBlock(const Task* column, s32 j) {
    if (j < 0 || j >= HashiraBlockCount(column)) return nullptr;
    return ListOf(column)[j];
}

bool HashiraBlockSolid(const Task* block) {
    return block->data1->scale.z != 0.0f;
}

void HashiraCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = NullRoutine;
    task->exec = HashiraExec;
    task->dest = HashiraDestroy;
    HashiraLandMotion = static_cast<KZS_MOTION*>(DataExportOnce(&g_landMotion, "motion_stg23_hashira_land", "HASHIRA"));
    const s32 n = HashiraCountOf(d->ang[2]);
    if (n <= 0) return;
    // Zeroed, so that a slot whose block was not spawned reads as null; BurstKeep tests for that.
    Task** list = static_cast<Task**>(MEM_CALLOC((u32)n, sizeof(Task*)));
    if (!list) return;
    SlotSet(task->work16, list);
    d->byte3 = (u8)n;
    const u8 user = task->setStatus ? task->setStatus->userByte : 0;
    f32 y = d->pos.y;
    for (s32 j = 0; j < n; j++) {
        Task* b = TaskSpawnChild(TASK_DATA1, HashiraBlockStart, task);
        if (!b) {
            // A column that cannot get all its blocks is given up as a whole instead of standing
            // incomplete.
            task->exec = TaskRelease;
            return;
        }
        list[j] = b;
        TaskData1* bd = b->data1;
        // These fields are what HashiraBlockStart and the helpers read, so they must be set before
        // the block's first exec: ang[2] is its index, timer its burst mark and scale.z its solid
        // mark.
        bd->ang[2] = j;
        //! Only blocks 0-7 have a bit in the user byte; the others always start whole.
        bd->timer = j < HASHIRA_KEPT_BLOCKS ? (s16)((user >> j) & 1) : 0;
        bd->pos = {d->pos.x, y, d->pos.z};
        bd->ang[0] = d->ang[0];
        bd->ang[1] = d->ang[1];
        bd->scale.z = HashiraSolidAt(d->ang[2], j) ? 1.0f : 0.0f;
        // A burst block adds no height, so the blocks above it start where they would have landed
        // and no fall is replayed.
        if (!bd->timer) y += (f32)HASHIRA_BLOCK_HEIGHT;
    }
}

namespace {
// The burst blocks into the SET status, so that a respawned column keeps them burst.
void BurstKeep(Task* task) {
    if (!task->setStatus) return;
    // Bits are only added to the byte, never cleared, so a block once kept as burst stays so.
    u8 user = task->setStatus->userByte;
    const s32 n = HashiraBlockCount(task);
    for (s32 j = 0; j < n && j < HASHIRA_KEPT_BLOCKS; j++)
        if (const Task* b = HashiraBlock(task, j); b && Burst(b)) user |= (u8)(1u << j);
    task->setStatus->userByte = user;
}
} // namespace

void HashiraExec(Task* task) {
    if (ComObjCull(task)) return;
    BurstKeep(task);
}

void HashiraDestroy(Task* task) {
    // A block burst in the frame before the column was culled is kept too (the blocks are
    // released after this).
    BurstKeep(task);
    if (Task** list = ListOf(task)) MEM_FREE(list);
    // With the slot cleared the block count reads 0, so a block still running cannot reach the
    // freed array through its parent.
    SlotSet(task->work16, static_cast<Task**>(nullptr));
}

void HashiraBlockStart(Task* task) {
    TaskData1* d = task->data1;
    task->exec = HashiraBlockExec;
    task->disp = HashiraBlockDraw;
    task->dest = LandSlotDestroy;
    const KZS_OBJECT* land = HashiraBlockSolid(task) ? SolidTemplate() : nullptr;
    // Solid blocks get land to stand on and no targets; whole breakable ones get targets and a box
    // collider; burst ones get neither but still run, as they hold a place in the stack.
    if (HashiraBlockSolid(task)) {
        if (KZS_OBJECT* node = land && land->model ? LandSlotNew() : nullptr) {
            LandNodeCopy(node, land);
            LandNodePlace(node, d->pos, d->ang[1]);
            node->child = node->sibling = nullptr;
            node->scale[0] = node->scale[1] = node->scale[2] = 1.0f;
            LandSlotKeep(task, node);
            DynColliAdd(0x28000001u, node, task);
        }
    } else if (!Burst(task)) {
        // The low two bits of ang[0] choose the side that bears the targets, in quarter turns from
        // the heading: 1 adds 0x4000, 2 adds 0x8000.
        const KZS_ANGLE face = (KZS_ANGLE)(d->ang[1] + ((d->ang[0] & 3) << 14));
        for (s32 i = 0; i < HASHIRA_TARGETS; i++) HashiraTargetCreate(&kTargetPlaces[i], task, face, i);
        ColliAttach(task, &kBlockBox, 1, 5);
    }
    d->action = REST;
    Pending(task) = -1;
    d->scale.y = 0.0f;
}

void HashiraBlockExec(Task* task) {
    TaskData1* d = task->data1;
    // A state asked for in one frame is taken up here in the next, so each state's code runs from
    // the start of a frame.
    if (Pending(task) >= 0) {
        d->action = (u8)Pending(task);
        Pending(task) = -1;
    }
    switch (d->action) {
    case REST: {
        if (d->scale.x != 0.0f) {
            d->scale.x += 1.0f;
            if (d->scale.x >= LandLength()) d->scale.x = 0.0f;
        }
        const Task* below = Below(task);
        // Only a strictly lower top starts a fall; a block resting exactly on the one below stays.
        // Frame 1 also switches HashiraBlockDraw to the landing motion.
        if (below && TopOf(below) < d->pos.y) {
            Pending(task) = FALL;
            d->scale.x = 1.0f;
        }
        break;
    }
    case FALL:
        AnimateUpTo(d, (f32)HASHIRA_IMPACT_FRAME);
        if (Drop(task)) {
            Landed(task);
            Pending(task) = SETTLE;
            // A short fall may end before the animation reaches the impact frame, and a long one
            // waits at it; setting it here lines the animation up with the contact.
            d->scale.x = (f32)HASHIRA_IMPACT_FRAME;
        }
        break;
    default:
        // Resting on the block below, Drop sinks a little, is snapped back and returns true, so
        // SETTLE normally lasts one frame. REST then plays the remaining landing frames.
        if (Drop(task)) Pending(task) = REST;
        AnimateUpTo(d, LandLength() - 1.0f);
        break;
    }
    if (HashiraBlockSolid(task)) {
        KZS_OBJECT* node = LandSlotOf(task);
        // The land must follow the block down, or the player would stand on its old height.
        if (node) node->pos[1] = d->pos.y;
        const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
        if (PlayerInSphere(&at, 183.0f))
            d->status |= STAND_NEAR;
        else
            d->status &= (u16)~STAND_NEAR;
        return;
    }
    // This comes after the state switch on purpose: a burst block must still sink with the stack,
    // since the one above measures against its y.
    if (Burst(task)) return;
    // Each struck target has set one of these bits; 7 means targets 0, 1 and 2 are all gone.
    if ((d->index & 7) == 7) {
        HashiraBlockBurst(task);
        d->timer = 1;
        ColliDetach(task);
        return;
    }
    ColliEnlist(task);
}

void HashiraBlockBurst(Task* task) {
    const TaskData1* d = task->data1;
    KZS_TEXTURE_LIST* tex = DataTextureListLoaded(&g_tex, "texlist_stg23_hashira", "HASHIRA"); // none: unseen
    const auto* pieces =
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_pieces, "object_stg23_hashira_pieces", "HASHIRA"));
    // g_parts is shared by all blocks and filled again at each burst. With no parts the pieces are
    // skipped, but the explosion below still appears.
    if (const s32 n = StagePartsFromTree(g_parts, 6, pieces, tex)) {
        const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 10.0f, d->pos.z, nullptr);
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 15.0f, d->pos.z};
        CrashPiecesFromList(&at, (KZS_ANGLE)d->ang[1], g_parts, n, 1.0f, 0.5f, nullptr, ground, 0x50);
    }
    const KZS_ANGLE face = (KZS_ANGLE)(d->ang[1] + ((d->ang[0] & 3) << 14));
    // The blast sits 15 out from the block's axis towards the target side: with face 0 that is z +
    // 15.
    const KZS_VECTOR at = {d->pos.x + kzSin(face) * 15.0f, d->pos.y + 25.0f, d->pos.z + kzCos(face) * 15.0f};
    EffectOpaqueExplosionCreate(&at, 7.5f, 15.5f, 25);
}

void HashiraBlockDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (Burst(task)) return;
    auto* object = static_cast<KZS_OBJECT*>(
        HashiraBlockSolid(task) ? DataExportOnce(&g_blockObject[1], "object_stg23_hashira_solid", "HASHIRA")
                                : DataExportOnce(&g_blockObject[0], "object_stg23_hashira_block", "HASHIRA"));
    if (!object || !TexList() || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    // A landing block is drawn by its animation, a resting one as it stands.
    if (HashiraLandMotion && d->scale.x != 0.0f)
        kzDrawMotion(HashiraLandMotion, object, d->scale.x);
    else
        kzDrawObject(object);
    kzPopMatrix();
}

Task* HashiraTargetCreate(const KZS_VECTOR* point, Task* block, KZS_ANGLE face, s32 index) {
    Task* t = TaskSpawnChild(TASK_DATA1, HashiraTargetExec, block);
    if (!t) return nullptr;
    t->disp = HashiraTargetDraw;
    t->disp2 = HashiraMarkDraw;
    t->dest = TargetFree;
    TaskData1* d = t->data1;
    f32 x, z;
    RotateXZ(face, point->x, point->z, &x, &z);
    // A target's scale holds no size: HashiraTargetExec adds it to the block's position each
    // frame, so the target falls with its block.
    d->scale = {x, point->y, z}; // the offset from the block
    const TaskData1* b = block->data1;
    d->pos = {b->pos.x + x, b->pos.y + point->y, b->pos.z + z};
    d->ang[1] = face;
    d->ang[0] = index;
    ColliAttach(t, &kTarget, 1, 2);
    EnemyWorkNew(t);
    return t;
}

void HashiraTargetExec(Task* task) {
    TaskData1* d = task->data1;
    TaskData1* b = task->parent->data1;
    d->pos = {b->pos.x + d->scale.x, b->pos.y + d->scale.y, b->pos.z + d->scale.z};
    // byte3 is 0 while the target is whole and then counts its dying frames. A dying target
    // returns before the strike test, so it cannot be struck twice.
    if (d->byte3) {
        if (++d->byte3 > HASHIRA_TARGET_DYING) task->exec = TaskRelease;
        return;
    }
    if (DynamiteStruck(task)) {
        d->byte3 = 1;
        ExplosionAdd(&d->pos, 100.0f);
        CreateExplosion(&d->pos, 6);
        SeStart(SE_DYNAMITE_BLAST, nullptr, 0, 0);
        // Tells the block which target is gone; HashiraBlockExec tests these bits.
        b->index |= (u8)(1u << (d->ang[0] & 7));
        return;
    }
    ColliEnlist(task);
}

void HashiraTargetDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    // Without the column's list neither the target nor its mark is drawn (the screen box still is).
    const bool listed = TexList();
    auto* target =
        listed ? static_cast<KZS_OBJECT*>(DataExportOnce(&g_target, "object_stg23_hashira_target", "HASHIRA")) : nullptr;
    if (target) {
        if (d->byte3) {
            // A dying target turns from white to red as it fades.
            const f32 k = (f32)d->byte3 / 20.0f;
            const u32 flags = DrawCtrlFlags;
            // At count 10, k is 0.5 and the colour is {1.0, 1.0, 0.5, 0.5}; the added 0.5 holds
            // back the fade of the first value.
            ConstMaterialColour = {1.0f - k + 0.5f, 1.0f, 1.0f - k, 1.0f - k};
            DrawCtrlFlags = (flags & ~0x220u) | 0x810u;
            kzDrawObject(target);
            DrawCtrlFlags = flags;
            ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        } else {
            kzDrawObject(target);
        }
    }
    const u8 fog = KzFogEnable; // given back as found after the target
    StageFogSwitch(0);
    auto* mark = listed ? static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_mark, "object_stg23_hashira_mark", "HASHIRA"))
                        : nullptr;
    if (mark)
        ModelDrawTinted(ArgbLerp(0xFF202020u, 0xFFFFFFFFu, FrameBlinkFactor(6, 18, 5)), mark);
    kzPopMatrix();
    // Called before the fog is given back, so the box is drawn with the fog still off, like the
    // mark.
    HashiraMarkDraw(task);
    StageFogSwitch(fog);
}

void HashiraMarkDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_VECTOR screen;
    // No box for a point that does not project or whose screen z is below 0.0025.
    if (!WorldToScreen(&d->pos, &screen) || screen.z < 1.0f / 400.0f) return;
    DynamiteTargetBoxDraw(screen);
}
