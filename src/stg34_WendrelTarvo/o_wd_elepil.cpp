// The electric pillars (see o_wd_elepil.h).
#include "src/stg34_WendrelTarvo/o_wd_elepil.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/task.h"
#include "src/random.h"

namespace {
const ColliShape kPillar = {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 10.0f, 350.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kPillar2 = {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 25.0f, 700.0f, 0.0f, 0, {0, 0, 0}};

// The pillar and glow models are the data module's.
DataExportCache g_pillar[2], g_glow;

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 34 pillar"));
}

void DrawAt(const Task* task, KZS_MESH_MODEL* model) {
    const TaskData1* d = task->data1;
    if (!d || !model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    LateDrawModel(model);
    kzPopMatrix();
}

void Setup(Task* task, const ColliShape* shape, TaskRoutine draw) {
    if (!task->data1 || ComObjCull(task)) return;
    task->disp = draw;
    task->exec = ObjCullEnlistExec;
    task->dest = NullRoutine;
    ColliAttach(task, shape, 1, 4);
}
} // namespace

namespace stg34 {
void ElePilCreate(Task* task) {
    Setup(task, &kPillar, ElePilDraw);
}

void ElePil2Create(Task* task) {
    task->userWord = (u32)(s32)((f32)GameRandom() / 32768.0f * 30.0f);
    Setup(task, &kPillar2, ElePil2Draw);
}

void ElePilDraw(Task* task) {
    DrawAt(task, Mesh(&g_pillar[0], "mesh_stg34_elepil"));
    DrawAt(task, Mesh(&g_glow, "mesh_stg34_elepil_glow"));
}

void ElePil2Draw(Task* task) {
    DrawAt(task, Mesh(&g_pillar[1], "mesh_stg34_elepil2"));
}
} // namespace stg34
