// The solid box: never breaks, drops with the boxes below it.
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/datalib.h"
#include "src/texture.h"

namespace {
const ColliShape kSolidShape = {0,     COLLI_FORM_BOX, 0x77,  0x00, 0,        {0.0f, 10.0f, 0.0f},
                                10.0f, 10.0f,          10.0f, 0,    {0, 0, 0}};
DataExportCache g_solidModel; // "object_solidbox" from the data module
KZS_TEXTURE_NAME g_solidTexNames[2] = {{"sikake_46_128", 0, nullptr}, {"sikake_47_128", 0, nullptr}};
KZS_TEXTURE_LIST g_solidTex = {g_solidTexNames, 2};
} // namespace

// The cull test comes first, so a culled box returns before any callback, shape or registration is
// set up.
void SolidBoxCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->disp = SolidBoxDisplay;
    task->exec = SolidBoxExec;
    task->dest = ComObjUnregister;
    ContStart(task);
    ColliAttach(task, &kSolidShape, 1, 4);
    ComObjRegister(task);
    // Only the turn about y is kept, and SolidBoxDisplay applies no other, so the drawn box stays
    // upright.
    d->ang[0] = 0;
    d->ang[2] = 0;
}

void SolidBoxExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StackedDropStep(task, &kSolidShape);
    // While no ground is known the search runs on one step in 32, when the timer is 0, 32, 64 and
    // so on. It starts 5 above the box's position, so ground level with the box's underside still
    // lies below the starting point.
    if (ContGround(task) == CONT_NO_GROUND && (d->timer & 31) == 0)
        ContGroundSet(task, LandGetGroundHeight(d->pos.x, d->pos.y + 5.0f, d->pos.z, nullptr));
    ColliEnlist(task);
    d->timer++;
}

void SolidBoxDisplay(Task* task) {
    TaskData1* d = task->data1;
    // The texture list is tested before the push, so leaving here for a missing list leaves no
    // matrix on the stack.
    if (!TexListSetIfLoaded(&g_solidTex) || !kzPushMatrix()) return;

    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_solidModel, "object_solidbox", "solid box"))
        kzDrawModel(model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSolidBoxTextureLists[] = {&g_solidTex, nullptr};
