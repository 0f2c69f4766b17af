// The doorway curtain and the skull without collision (see o_eq_deco.h).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/task.h"

namespace {
// The curtain and skull models are stage data still to come: empty models draw nothing.
KZS_MESH_MODEL g_noren = {};
KZS_CHUNK_MODEL g_skull = {};
KZS_TEXTURE_NAME g_texNames[2] = {{"eq_noren", 0, nullptr}, {"eq_skull", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {&g_texNames[0], 1};
KZS_TEXTURE_LIST g_skullTex = {&g_texNames[1], 1};
} // namespace

namespace stg26 {
void NorenCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = NorenDisplay;
    task->dest = NullRoutine;
    task->spare = 0;
}

void NorenDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex);
    kzDrawMeshModel(&g_noren);
    kzPopMatrix();
}

void NoColSkullCreate(Task* task) {
    ComObjSimpleSetup(COMOBJ_CULL, task, &g_skullTex, &g_skull, nullptr, 0);
}
} // namespace stg26
