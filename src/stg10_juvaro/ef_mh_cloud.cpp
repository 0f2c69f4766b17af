// The cloud layer of the rocket ride (see ef_mh_cloud.h).
#include "src/stg10_juvaro/ef_mh_cloud.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
// 2300 plus the span of 200 is 2500, the half height of the column, so a sheet or puff has faded
// to nothing just where it jumps to the other end and the jump is not seen.
constexpr f32 kFadeTop = 2300.0f;
constexpr f32 kFadeSpan = 200.0f;

// The sheet model and the textures (stage data: an empty model until it is loaded).
// The sheet model and its UV key set from the data module.
const char* const kSheetNames[2] = {"object_stg10_cloud_sheet", "stg10_cloud_sheet_uvcinfo"};
// The order of the names counts: the display asks for the model as entry 0 and for the UV key set
// as entry 1.
DataExportTable<2> g_sheet = {kSheetNames, "cloud layer"};
KZS_TEXTURE_NAME g_sheetNames[1] = {{"pr128_31", 0, nullptr}};
KZS_TEXTURE_LIST g_sheetTex = {g_sheetNames, 1};
KZS_TEXTURE_NAME g_puffNames[3] = {{"ecsc_s_cla", 0, nullptr}, {"ecsc_s_clb", 0, nullptr}, {"ecsc_s_clc", 0, nullptr}};
KZS_TEXTURE_LIST g_puffTex = {g_puffNames, 3};

// Divides a random draw by 32768, so that a draw of 16384 gives 0.5.
f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

// The work pointer is used only if the task's destructor is the cloud's own, which MhCloudCreate
// sets once the record is complete. For other tasks, and for null, the result is null and the
// callers do nothing.
MhCloudWork* WorkOf(const Task* task) {
    return task && task->dest == MhCloudDestroy ? reinterpret_cast<MhCloudWork*>(task->work64) : nullptr;
}

// Without a camera the height counts as 0 and is then raised to the floor, so the result is 2180
// or more in either case.
f32 CameraHeight() {
    const CameraView* v = CameraViewPtr[0];
    const f32 y = v ? v->pos.y : 0.0f;
    return y < (f32)MH_CLOUD_FLOOR ? (f32)MH_CLOUD_FLOOR : y;
}

// The fade of a height in the column: 1 in the middle, down to 0 over the last 200 at each end.
f32 EdgeFade(f32 y) {
    // At 2400 the result is 1 - 100 / 200 = 0.5. Past 2500 it goes below 0, so the caller has to
    // clamp it.
    f32 f = 1.0f;
    if (y > kFadeTop) f = 1.0f - (y - kFadeTop) / kFadeSpan;
    else if (y < -kFadeTop) f = 1.0f - (-y - kFadeTop) / kFadeSpan;
    return f;
}

// Replaces the top six bits of the texture state's attribute, the source code in bits 29 to 31 and
// the destination code in bits 26 to 28, and keeps the lower 26. Codes 4 and 1 give 0x84000000.
void BlendCodes(u32 src, u32 dst) {
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | (src << 29) | (dst << 26);
}

// Copes with a record that is only partly built, which lets MhCloudCreate use it when one of its
// allocations fails.
void FreeWork(MhCloudWork* w) {
    if (!w) return;
    if (w->sheets) MEM_FREE(w->sheets);
    if (w->puffs) MEM_FREE(w->puffs);
    MEM_FREE(w);
}
} // namespace

// The angle and the distance are drawn separately, so puffs lie more densely near the axis than an
// even spread over the circle would put them. At the top the height is within 5 of r, otherwise
// anywhere from -r to r. The fade starts at 0, so a new puff stays unseen until CloudExec works it
// out.
void MhCloudPuffInit(MhCloudPuff* p, f32 r, s32 top) {
    if (!p) return;
    const KZS_ANGLE a = (KZS_ANGLE)(R() * 65536.0f);
    const f32 d = r * R();
    p->x = kzSin(a) * d;
    p->z = kzCos(a) * d;
    p->y = top ? r - 5.0f * R() : (R() - 0.5f) * 2.0f * r;
    p->colour = ArgbLerp(0x10ffb0ffu, 0x20d0ffb0u, R());
    p->width = 100.0f + 200.0f * R();
    p->height = 60.0f + 130.0f * R();
    p->fade = 0.0f;
}

Task* MhCloudCreate(const KZS_VECTOR* point, Task** owner) {
    if (!point || !PlayerData1Tbl[0]) return nullptr;
    Task* task = TaskSpawn(TASK_DATA1, 1, CloudExec, "CloudExec");
    if (!task) return nullptr;
    if (!task->data1) {
        TaskRelease(task);
        return nullptr;
    }
    TaskData1* d = task->data1;
    // Byte3 is the index of the player whose presence CloudExec checks at each step.
    d->pos = {point->x, CameraHeight(), point->z};
    d->byte3 = 0;
    auto* w = static_cast<MhCloudWork*>(MEM_CALLOC(1, sizeof(MhCloudWork)));
    if (w) {
        w->sheets = static_cast<MhCloudSheet*>(MEM_CALLOC(MH_CLOUD_SHEETS, sizeof(MhCloudSheet)));
        w->puffs = static_cast<MhCloudPuff*>(MEM_CALLOC(MH_CLOUD_PUFFS, sizeof(MhCloudPuff)));
    }
    // The destructor is not hooked up yet at this point, so the partial record has to be freed by
    // hand before the task is released.
    if (!w || !w->sheets || !w->puffs) {
        GameLogRefuse("ef_mh_cloud", "CloudExec: no memory for the cloud records; no clouds this frame");
        FreeWork(w);
        TaskRelease(task);
        return nullptr;
    }
    w->puffCount = MH_CLOUD_PUFFS;
    w->sheetCount = MH_CLOUD_SHEETS;
    w->owner = owner;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->disp2 = MhCloudDisplay;
    task->dest = MhCloudDestroy;
    for (s32 i = 0; i < w->puffCount; i++)
        MhCloudPuffInit(&w->puffs[i], (f32)MH_CLOUD_HALF, 0);
    for (s32 i = 0; i < w->sheetCount; i++) {
        MhCloudSheet& s = w->sheets[i];
        s.x = 0.0f;
        // 294.11765 is 5000 / 17, which spaces the 16 sheets evenly inside the column: the first
        // at about -2205.9, the last at about 2205.9, with a gap of one space to each end.
        s.y = (f32)(i + 1) * 294.11765f - (f32)MH_CLOUD_HALF;
        s.z = 0.0f;
        // 182.04445 is 65536 / 360, the angle units in one degree, so each sheet starts turned by
        // up to 5 degrees either way.
        s.yaw = (s32)((R() - 0.5f) * 10.0f * 182.04445f);
        s.spin = (s32)((R() - 0.5f) * 2.0f);
        s.colour = 0;
        s.du = (s16)(s32)((R() - 0.5f) * 512.0f);
        s.dv = (s16)(s32)((R() - 0.5f) * 512.0f);
    }
    if (owner) *owner = task;
    return task;
}

void CloudExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    MhCloudWork* w = WorkOf(task);
    if (!d || !w) return;
    // The layer ends itself once the player is gone: the next run of the task goes straight to
    // TaskRelease.
    if (d->byte3 >= PLAYER_MAX || !PlayerData1Tbl[d->byte3]) {
        task->exec = TaskRelease;
        return;
    }
    d->pos.y = CameraHeight();
    // The puffs' overall opacity, which grows by 3 a step and reaches 255 after 85 steps;
    // MhCloudDisplay multiplies it with each puff's own fade.
    d->timer = (s16)(d->timer + 3 > 255 ? 255 : d->timer + 3);
    for (s32 i = 0; i < w->sheetCount; i++) {
        MhCloudSheet& s = w->sheets[i];
        // At 10 a step a sheet needs 500 steps for the 5000 of the column, then starts again at
        // the other end with no opacity.
        s.y -= 10.0f;
        f32 f = 1.0f;
        if (s.y > kFadeTop) {
            f = 1.0f - (s.y - kFadeTop) / kFadeSpan;
            if (s.y > (f32)MH_CLOUD_HALF) {
                f = 0.0f;
                s.y = -(f32)MH_CLOUD_HALF;
            }
        } else if (s.y < -kFadeTop) {
            f = 1.0f - (-s.y - kFadeTop) / kFadeSpan;
            if (s.y < -(f32)MH_CLOUD_HALF) {
                f = 0.0f;
                s.y = (f32)MH_CLOUD_HALF;
            }
        }
        if (f < 0.0f) f = 0.0f;
        if (f == 0.0f) {
            s.colour = 0x00ffffffu;
        } else {
            // Sheets reach an alpha of at most 64, about a quarter; at a height of -2400 the
            // factor is 0.5 and the alpha 32.
            s32 a = (s32)(64.0f * f);
            a = a < 0 ? 0 : a > 255 ? 255 : a;
            s.colour = ((u32)a << 24) | 0xffffffu;
        }
        s.yaw += s.spin;
    }
    for (s32 i = 0; i < w->puffCount; i++) {
        MhCloudPuff& p = w->puffs[i];
        // Puffs fall by 40 a step, four times as fast as the sheets. The new height is stored only
        // after the test against the centre below.
        const f32 J = p.y - 40.0f;
        const f32 d2 = p.x * p.x + J * J + p.z * p.z;
        // The radius kept free around the centre grows with the puff: 200 wide and 100 high gives
        // 150 + 100 = 250.
        const f32 L = (p.width + p.height) * 0.5f + 100.0f;
        if (d2 < L * L) {
            // A puff almost exactly at the centre has no direction to be pushed in, and the
            // division below would blow up, so it starts again at the top.
            if (d2 < 0.01f) {
                MhCloudPuffInit(&p, (f32)MH_CLOUD_HALF - 20.0f * R(), 1);
            } else {
                // Scales the position out to the distance L along its own direction: at distance
                // 100 with L = 250, k is 2.5. A pushed puff keeps its old fade, since the rest of
                // the loop is skipped.
                const f32 k = L / std::sqrt(d2);
                p.x *= k;
                p.y = J * k;
                p.z *= k;
            }
            continue;
        }
        p.y = J;
        if (p.y > (f32)MH_CLOUD_HALF) {
            MhCloudPuffInit(&p, (f32)MH_CLOUD_HALF, 1);
            // Replaces the height the init chose. One unit inside the limit keeps the puff from
            // wrapping again at once, and its fade there is only 0.005.
            p.y = -2499.0f;
        } else if (p.y < -(f32)MH_CLOUD_HALF) {
            MhCloudPuffInit(&p, (f32)MH_CLOUD_HALF, 1);
            p.y = 2499.0f;
        }
        f32 f = EdgeFade(p.y);
        p.fade = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    }
}

void MhCloudDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    MhCloudWork* w = WorkOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    const u8 fog = KzFogEnable; // given back as found after the cloud
    KzFogEnable = 0;
    kzUpdateFog();
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    BlendCodes(4, 1);
    // The sheets and the puffs draw with their pictures, and not without them.
    KZS_CHUNK_MODEL* sheet = TexListSetIfLoaded(&g_sheetTex) ? g_sheet.RootModel(0) : nullptr;
    const UvAnim* uv = g_sheet.As<UvAnim>(1);
    for (s32 i = 0; sheet && i < w->sheetCount; i++) {
        const MhCloudSheet& s = w->sheets[i];
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, s.x, s.y, s.z);
        kzRotateY(kzMatrixStack.current, s.yaw);
        // All sheets share one model, so each sets its own UV offset before it draws.
        if (uv) UvOffsetApply(uv, sheet, s.du, s.dv);
        kzSetDrawMatrices();
        // The sheet's colour through its material chunk, when the model starts with one.
        void* kept = sheet->vertexChunks;
        const u32* words = static_cast<const u32*>(kept);
        if (s.colour != 0xffffffffu && MaterialModelHead(sheet) &&
            MaterialChunkTint(s.colour, words))
            sheet->vertexChunks = MaterialScratch;
        kzDrawModel(sheet);
        // The tinted copy is in place for this one draw; the shared model gets its own chunks back
        // before the next sheet.
        sheet->vertexChunks = kept;
        kzPopMatrix();
    }
    // An integer division: with 80 puffs it gives 0, and the turn below becomes -2 * frame * i.
    const s32 q = w->puffCount > 0 ? 4 / w->puffCount : 0;
    const s32 puffs = TexListSetIfLoaded(&g_puffTex) ? w->puffCount : 0;
    for (s32 i = 0; i < puffs; i++) {
        const MhCloudPuff& p = w->puffs[i];
        // Fade times timer: 0.5 at a timer of 255 gives 127. Values below 6 would hardly show and
        // are not drawn.
        s32 a = (s32)(p.fade * (f32)d->timer / 255.0f * 255.0f);
        if (a < 6) continue;
        if (a > 255) a = 255;
        const u32 colour = ArgbModulate(p.colour, ((u32)a << 24) | 0xffffffu);
        const s32 turn = (q - 2) * GameFrameCount * i;
        // The matrix is not pushed for each puff, so the turns add up: if puffs 1 to 3 are all
        // drawn, puff 3 stands at -2 * frame * (1 + 2 + 3), and the puffs circle at different
        // speeds.
        if (turn) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)turn);
        kzSetTexture(i % 3);
        SpriteDrawBegin(1); // the puff's texture bound, the adding blend of the codes above
        const KZS_VECTOR at = {p.x, p.y, p.z};
        BillboardDraw(&at, 6144.0f, p.width, p.height, 0, colour, 0);
    }
    kzPopMatrix();
    // Sets codes 4 and 5 in place of the adding blend, so that later draws do not inherit it.
    BlendCodes(4, 5);
    StageFogSwitch(fog);
}

void MhCloudDestroy(Task* task) {
    MhCloudWork* w = reinterpret_cast<MhCloudWork*>(task ? task->work64 : nullptr);
    // The caller's pointer is cleared only if it still names this task, so a newer layer stored
    // there is left alone.
    if (w && w->owner && *w->owner == task) *w->owner = nullptr;
    FreeWork(w);
    if (task) task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* CloudTextureLists[] = {&g_sheetTex, &g_puffTex, nullptr};
