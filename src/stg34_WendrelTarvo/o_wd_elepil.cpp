// The electric pillars (see o_wd_elepil.h).
#include "src/stg34_WendrelTarvo/o_wd_elepil.h"

#include "src/Camera/camera.h"
#include "src/datalib.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/stg34_WendrelTarvo/stg34_bg.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/task.h"

namespace {
const ColliShape kPillar = {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 10.0f, 350.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kPillar2 = {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 25.0f, 700.0f, 0.0f, 0, {0, 0, 0}};

// The pillar and glow models and their texture lists are the data module's; ELEPIL2's electric
// look is the stage background's flip-book.
DataExportCache g_pillar[2], g_glow, g_lists[2], g_glowList;

KZS_CHUNK_MODEL* Chunk(DataExportCache* cache, const char* name) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 34 pillar"));
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}
// The list made current; false (and nothing is to be drawn with it) without it.
bool List(DataExportCache* cache, const char* name) {
    return DataTextureListSetOnce(cache, name, "stage 34 pillar");
}

// A culled pillar stops before anything else: it draws no phase (no random number is used).
void Setup(Task* task, const ColliShape* shape, TaskRoutine draw, bool phase) {
    if (!task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, ObjCullEnlistExec, draw);
    if (phase) task->userWord = (u32)(s32)((f32)GameRandom() / 32768.0f * 30.0f);
    ColliAttach(task, shape, 1, 4);
}
} // namespace

namespace stg34 {
void ElePilCreate(Task* task) {
    Setup(task, &kPillar, ElePilDraw, false);
}

void ElePil2Create(Task* task) {
    Setup(task, &kPillar2, ElePil2Draw, true);
}

// The pillar at the frame counter's cell of its 4 x 4 atlas (one cell a frame, 16 cells), then the
// glow turned to the active screen's camera.
void ElePilDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    s32 u, v;
    FlipbookShift((u32)GameFrameCount, 1, &u, &v);
    const bool listed = List(&g_lists[0], "texlist_stg34_elepil");
    KZS_CHUNK_MODEL* pillar = Chunk(&g_pillar[0], "object_stg34_elepil");
    ModelDrawUvShift(listed ? pillar : nullptr, u, v);
    const CameraView* view = CameraViewDrawn();
    if (view && view->ang[1]) kzRotateY(kzMatrixStack.current, view->ang[1]);
    if (KZS_CHUNK_MODEL* glow = Chunk(&g_glow, "object_stg34_elepil_glow");
        glow && List(&g_glowList, "texlist_stg34_elepil_glow")) {
        const u32 kept = DrawCtrlFlags;
        DrawCtrlFlags = kept | 0x8000u;
        kzDrawModel(glow);
        DrawCtrlFlags = kept;
    }
    kzPopMatrix();
}

// The pillar, then the electric flip-book's model at the pillar's phase plus the frame counter.
void ElePil2Draw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // The pillar and its flip-book draw with the pillar's list alone.
    const bool listed = List(&g_lists[1], "texlist_stg34_elepil2");
    KZS_CHUNK_MODEL* pillar = Chunk(&g_pillar[1], "object_stg34_elepil2");
    KZS_CHUNK_MODEL* flip = Stage34DenkiFlip((s32)((task->userWord + (u32)GameFrameCount) % 30u));
    if (listed) {
        kzDrawModel(pillar);
        kzDrawModel(flip);
    }
    kzPopMatrix();
}
} // namespace stg34
