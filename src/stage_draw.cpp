// Shared stage drawing helpers (see stage_draw.h).
#include "src/stage_draw.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/task_disp.h"
#include "src/uvanim.h"
#include "src/player.h"
#include "src/task.h"

namespace {
f32 Largest(f32 x, f32 y, f32 z) {
    const f32 m = x > y ? x : y;
    return m > z ? m : z;
}
} // namespace

void DrawMeshModelUniform(KZS_MESH_MODEL* model, f32 s) {
    if (!model) return;
    const f32 kept = model->radius;
    model->radius = kept * s;
    KZS_MATRIX scale = {};
    scale.m[0] = s;
    scale.m[5] = s;
    scale.m[10] = s;
    if (kzMatrixStack.current) kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &scale);
    kzDrawMeshModel(model);
    model->radius = kept;
}

void DrawMeshModelScaled(KZS_MESH_MODEL* model, f32 x, f32 y, f32 z) {
    if (!model) return;
    const f32 kept = model->radius;
    model->radius = kept * Largest(x, y, z);
    kzScale(x, y, z);
    kzDrawMeshModel(model);
    model->radius = kept;
}

void ModelDrawScaledTinted(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, u32 tint) {
    if (!model) return;
    const f32 kept = model->radius;
    model->radius = kept * Largest(x, y, z);
    kzScale(x, y, z);
    // Only a list that starts with a coloured-vertex chunk (35 in the header's low 16 bits) is
    // tinted; any other model, or no tint, is the plain draw.
    const u32* chunk = static_cast<const u32*>(model->vertexChunks);
    if (kzModelVertexListRoom(model) >= 1 && (chunk[0] & 0xFFFFu) == MATERIAL_CHUNK_TYPE)
        ModelDrawTinted(tint, model);
    else
        kzDrawModel(model);
    model->radius = kept;
}

s32 CameraViewBottomCheck(f32 h) {
    if (CameraCurScreen < 0 || CameraCurScreen >= 4) return 0;
    const CameraView* v = CameraViewPtr[CameraCurScreen];
    if (!v) return 0;
    if (h > v->pos.y) return 0;
    if (v->pos.y > h + 3.0f) return 0;
    // The lower edge of the view at unit depth: 240 of the 320 half-width pixels whose half angle
    // is 35 degrees.
    const f32 focal = 320.0f / std::tan(0.6108118f);
    KZS_VECTOR edge = {0.0f, -240.0f / focal, -1.0f};
    if (!kzPushMatrix()) return 0;
    *kzMatrixStack.current = kzUnitMatrix;
    kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
    const KZS_ANGLE pitch = (KZS_ANGLE)v->ang[0];
    if (pitch) kzRotateX(kzMatrixStack.current, pitch);
    kzCalcPoint(kzMatrixStack.current, &edge, &edge, 0);
    kzPopMatrix();
    return edge.y < h ? 1 : 0;
}

namespace {
// A task's own player number: byte 0 of its 16-byte record for the player kinds 1 to 4, else -1.
s32 OwnPlayerNumber(const Task* task) {
    if (!task || !task->data1 || !task->work16) return -1;
    const u8 kind = task->data1->kind;
    return kind >= 1 && kind <= 4 ? reinterpret_cast<const PlayerWork*>(task->work16)->pl : -1;
}

// The player behind a hit: a child answers with its parent's own number, a parentless object of
// a player (kind 5) with its index byte, any other task with its own number.
s32 HitPlayerNumber(const Task* task) {
    if (task->parent) return OwnPlayerNumber(task->parent);
    if (task->data1->kind == 5) return task->data1->index;
    return OwnPlayerNumber(task);
}
} // namespace

s32 ColliHitHasPlayer(const ColliInfo* colli, s32 player) {
    if (!colli) return 0;
    for (const ColliHit& hit : colli->hits) {
        if (hit.otherShape == 255) break;
        if (hit.otherShape != 0 || !hit.other || !hit.other->data1 || !hit.other->data1->colli) continue;
        if (hit.other->data1->colli->kind != 0) continue;
        if (HitPlayerNumber(hit.other) == player) return 1;
    }
    return 0;
}

void MatrixFaceScreen(KZS_MATRIX* m) {
    if (!m) return;
    for (s32 r = 0; r < 3; r++)
        for (s32 c = 0; c < 3; c++)
            m->m[r * 4 + c] = r == c ? 1.0f : 0.0f;
}

namespace {
s32 EntryShown(f32 drawDistance, const LandEntry& e, u32 mask, f32 depth, u32 anyDistance) {
    if (e.groupMask != 0 && !(e.groupMask & mask)) return 0;
    if (!(depth > -e.radius)) return 0;
    return (e.flags & anyDistance) || depth < drawDistance ? 1 : 0;
}

// The entries of table, read through the table itself (its image bounds them), drawn with the
// given texture list and far distance.
void EntriesDraw(const LandTable* table, KZS_TEXTURE_LIST* texList, f32 drawDistance, u32 anyDistance) {
    // Without its texture list (the caller's look-up has named it), or while the list holds no
    // texture (its archive's load said so), the land is not drawn.
    if (!table || !DataTextureListHolds(texList, "land models: texture list")) return;
    const s32 screen = CameraCurScreen == 1 ? 1 : 0;
    const u32 mask = (u32)LandScreenMask[screen];
    kzSetTextureList(texList);
    // The entries inside the table's image, not its stored count.
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const LandEntry& e = table->entries[i];
        if (!e.object || !LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL)) || !e.object->model) continue;
        f32 depth = 0.0f;
        ViewDepthGet(&e.centre, 0.0f, &depth);
        if (!EntryShown(drawDistance, e, mask, depth, anyDistance) || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, e.object->pos[0], e.object->pos[1], e.object->pos[2]);
        kzRotateZ(kzMatrixStack.current, e.object->ang[2]);
        kzRotateY(kzMatrixStack.current, e.object->ang[1]);
        kzRotateX(kzMatrixStack.current, e.object->ang[0]);
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(e.object->model));
        kzPopMatrix();
    }
}
} // namespace

s32 ModelListEntryShown(const LandTable* table, s32 entry, u32 mask, f32 depth, u32 anyDistance) {
    if (!table || !table->entries || entry < 0 || entry >= LandEntryCount(table)) return 0;
    return EntryShown(table->drawDistance, table->entries[entry], mask, depth, anyDistance);
}

void ModelListDraw(const LandTable* table, u32 anyDistance) {
    if (table) EntriesDraw(table, LandDrawTexList(table), table->drawDistance, anyDistance);
}

void ModelListDrawWith(const LandTable* table, KZS_TEXTURE_LIST* texList, f32 drawDistance, u32 anyDistance) {
    EntriesDraw(table, texList, drawDistance, anyDistance);
}

namespace {
struct UvcEntry {
    u32 mode; // 0: scroll the key set; else pulse the materials
    KZS_OBJECT* holder;
    const UvAnim* keys;
    s16 rate1, pad1;
    s16 rate2, pad2;
};
static_assert(sizeof(UvcEntry) == 20);
} // namespace

void UvcTableAnimate(const char* info, const char* count) {
    const auto* n = static_cast<const s32*>(GetDataExport(count));
    if (n) UvcEntriesAnimate(GetDataExport(info), *n);
}

void UvcEntriesAnimate(const void* entries, s32 count) {
    if (!entries || count < 1) return;
    const auto* table = static_cast<const UvcEntry*>(entries);
    // The entries inside the table's image (at most 4096), not its stored count.
    const s32 n = (s32)ConvertCountWithin(table, (u32)(count < 4096 ? count : 4096), sizeof(UvcEntry),
                                          "uv scroll table");
    // A table of the data (a file image or the data module) names holders, models and key sets
    // that lie within the data too; one the program made is read as it stands.
    const bool ofData = ConvertRoomFrom(table) != 0;
    const char* const who = "uv scroll table";
    const s32 a = (u16)FrameTurn(35);
    const u32 pulse = ArgbLerp(0xFF101010u, 0xFFFFFFFFu, 0.5f * kzSin(FrameTurn(512)) + 0.5f);
    for (s32 i = 0; i < n; i++) {
        const UvcEntry& e = table[i];
        KZS_CHUNK_MODEL* model = nullptr;
        if (ofData)
            model = DataRowModel(e.holder, who);
        else if (e.holder)
            model = static_cast<KZS_CHUNK_MODEL*>(e.holder->model);
        if (!model) continue;
        if (e.mode != 0)
            MaterialModelColourSet(model, pulse);
        else if (e.keys && (!ofData || DataRecordWithin(e.keys, sizeof(UvAnim), who)))
            UvOffsetApply(e.keys, model, ScrollOffset(a, e.rate2), ScrollOffset(a, e.rate1));
    }
}

KZS_ANGLE FrameTurn(s32 k) {
    return (KZS_ANGLE)(u16)((u32)k * (u32)GameFrameCount);
}

s32 DrawPassWord = 0;

s32 ScrollOffset(s32 step, s32 rate) {
    return (s32)(((u32)step * (u32)rate) & 0x1FFu);
}

u16 FrameScroll(s32 k) {
    return (u16)(((u32)k * (u32)GameFrameCount) % 512u);
}
