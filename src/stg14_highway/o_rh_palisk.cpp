// The highway's turning sign (see o_rh_palisk.h).
#include "src/stg14_highway/o_rh_palisk.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
constexpr const char* kFile = "stg14_highway/o_rh_palisk";

KZS_TEXTURE_NAME g_names[4] = {
    {"nox32_rh001", 0, nullptr}, {"nox32_rh004", 0, nullptr}, {"nox32_rh009", 0, nullptr}, {"nox64_rh017", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 4};
DataExportCache g_lamps[6];
const char* const kLampNames[6] = {"mesh_stg14_palisk_lamp0", "mesh_stg14_palisk_lamp1", "mesh_stg14_palisk_lamp2",
                                   "mesh_stg14_palisk_lamp3", "mesh_stg14_palisk_lamp4", "mesh_stg14_palisk_lamp5"};
} // namespace

void PaliskCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    // The block only marks the sign as set up.
    void* block = MemCallocG(1, 12, kFile, 79);
    if (!block) {
        GameLogRefuse(kFile, "PALISK: no memory for the sign; it tries again next frame");
        return;
    }
    task->work64 = static_cast<TaskWork64*>(block);
    StageObjectStart(task, PaliskExec, PaliskDraw, PaliskFree);
}

void PaliskExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    if (TimeStopMask) return;
    d->timer = (s16)(d->timer + d->ang[0]);
    if (d->action == 0) {
        if (d->byte3++ > 30) {
            d->byte3 = 0;
            if (++d->index > 6) {
                d->index = 0;
                d->action = 1;
            }
        }
    } else {
        //! The dark phase hands over to the all-lit phase within the frame, which counts that
        //! frame already: all six burn 31 frames.
        if (d->index == 0 && d->byte3++ > 30) {
            d->index = 7;
            d->byte3 = 0;
        }
        if (d->index == 7 && d->byte3++ > 30) {
            d->index = 0;
            d->byte3 = 0;
            d->action = 0;
        }
    }
}

void PaliskDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !kzMatrixStack.current) return;
    KZS_VECTOR view;
    kzCalcPointCurrent(&d->pos, &view);
    if (view.z > 300.0f || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, (KZS_ANGLE)(u16)d->timer + d->ang[1]);
    for (s32 i = 0; i < 6; i++) {
        auto* lamp = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lamps[i], kLampNames[i], "PALISK"));
        if (!lamp) continue;
        if (i < d->index) {
            // A lit lamp glows: drawn without fog, which comes back as it was.
            const u8 fog = KzFogEnable;
            KzFogEnable = 0;
            kzUpdateFog();
            LateDrawModel(lamp);
            KzFogEnable = fog;
            kzUpdateFog();
        } else {
            LateDrawModelParam(lamp, 0xFF308030u);
        }
    }
    kzPopMatrix();
}

void PaliskFree(Task* task) {
    if (!task || !task->work64) return;
    MemFreeG(task->work64, kFile, 102);
    task->work64 = nullptr;
}

// The named lists of the palisade, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14PaliskTextureLists[] = {&g_tex, nullptr};
