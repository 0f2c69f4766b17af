// Stage 4's waterfall TAKI (see o_fg_props.h).
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_names[2] = {{"zud128_wj001", 0, nullptr}, {"zud64_green008", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 2};
// The water and the base, from the data module.
DataExportCache g_water, g_base;

void Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!JunglePushTurned(d, &g_tex)) return;
    // The mask keeps the product within 0 to 511: P1 = 3 at frame 200 gives 600, which becomes 88.
    // Unsigned arithmetic lets a long count wrap without a jump, since 512 divides 2^32, and a
    // negative P1 scrolls the other way.
    const u16 scroll = (u16)(((u32)kzFloatToInt(d->scale.x) * (u32)GameFrameCount) & 0x1FF);
    if (auto* water = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_water, "mesh_stg04_taki_water", "TAKI")))
        LateDrawModelParam2(water, 0, scroll);
    if (auto* base = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_base, "mesh_stg04_taki_base", "TAKI")))
        LateDrawModel(base);
    kzPopMatrix();
}
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgTakiTextureLists[] = {&g_tex, nullptr};

// No state is kept per waterfall: the scroll follows the global frame count, so one created again
// picks up at the current step. Its frame routine is just the shared range check.
void FgTakiCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, Display);
}
