// Stage 46's light shafts and butterflies (see o_dl2_butterfly.h).
#include "src/stg46_teskara_2p/o_dl2_butterfly.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg18_Teskara/o_ts_butterfly.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"

namespace stg46 {
KZS_CHUNK_MODEL* LightingModel = nullptr;
KZS_TEXTURE_LIST* LightingTexList = nullptr;
KZS_CHUNK_MODEL* ButterflyModels[3][3] = {};
KZS_TEXTURE_LIST* ButterflyTexLists[3] = {};
} // namespace stg46

using namespace stg46;

namespace {
constexpr const char* kFile = "o_dl2_butterfly";
} // namespace

void stg46::LightingCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = LightingDisplay;
    task->dest = NullRoutine;
}

void stg46::LightingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !LightingModel) return;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        kzSetTextureList(LightingTexList);
        const f32 s = 1.0f + SetParamFloat(d->scale.x);
        kzScale(s, s, 1.0f);
        kzDrawModel(LightingModel);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void stg46::ButterflyCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = stg18::ButterflyExec;
    task->disp3 = ButterflyDisplay;
    task->dest = stg18::ButterflyFree;
    ButterfliesMake(task, 2.0f, 0.5f, kFile, 368);
}

void stg46::ButterflyDisplay(Task* task) {
    DrawCtrlSet(0x8810);
    for (Butterfly* b = stg18::ButterfliesOf(task); b; b = b->next) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, b->pos.x, b->pos.y, b->pos.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(b->heading & 0xFFFF));
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(b->pitch & 0xFFFF));
        const s32 kind = ((b->kind % 3) + 3) % 3;
        kzSetTextureList(ButterflyTexLists[kind]);
        if (KZS_CHUNK_MODEL* m = ButterflyModels[kind][ButterflyWingCell(GameFrameCount, b->phase)])
            DrawModelUniform(m, b->scale);
        kzPopMatrix();
    }
    DrawCtrlClear(0x8810);
}
