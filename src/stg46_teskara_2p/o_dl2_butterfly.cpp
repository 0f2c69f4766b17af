// Stage 46's light shafts and butterflies (see o_dl2_butterfly.h).
#include "src/stg46_teskara_2p/o_dl2_butterfly.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg18_Teskara/o_ts_butterfly.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"

using namespace stg46;

namespace {
constexpr const char* kFile = "o_dl2_butterfly";

const char* const kLightingNames[2] = {"object_stg46_lighting", "texlist_stg46_lighting"};
DataExportTable<2> g_lighting{kLightingNames, "stage 46 light shaft"};
// Nine wing models (look x 3 + cell), then the three looks' texture lists.
const char* const kButterflyNames[12] = {
    "object_stg46_butterfly0_0", "object_stg46_butterfly0_1", "object_stg46_butterfly0_2",
    "object_stg46_butterfly1_0", "object_stg46_butterfly1_1", "object_stg46_butterfly1_2",
    "object_stg46_butterfly2_0", "object_stg46_butterfly2_1", "object_stg46_butterfly2_2",
    "texlist_stg46_butterfly0",  "texlist_stg46_butterfly1",  "texlist_stg46_butterfly2"};
DataExportTable<12> g_butterfly{kButterflyNames, "stage 46 butterfly"};
} // namespace

void stg46::LightingCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = LightingDisplay;
    task->dest = NullRoutine;
}

void stg46::LightingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* shaft = g_lighting.RootModel(0);
    if (!d || !shaft) return;
    DrawCtrlSet(0x2400);
    if (g_lighting.SetList(1) && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        JunglePlacedMatrix(d, m, false);
        const f32 s = 1.0f + SetParamFloat(d->scale.x);
        const KZS_VECTOR scale = {s, s, 1.0f};
        DrawModelScaled(&scale, shaft);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void stg46::ButterflyCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = stg18::ButterflyExec;
    task->disp3 = ButterflyDisplay;
    task->dest = ButterflyFree;
    ButterfliesMake(task, 2.0f, 0.5f, kFile, 368);
}

// In the translucent state (constant full-alpha material, chunk blend ignored, strip flags forced
// to 0x8B00, the wings added to what lies behind): each butterfly at its place, turned by its
// facing, its look's wing cell of this frame at its size; afterwards the texture-state word and the
// chunk blend take the usual blend codes again.
void stg46::ButterflyDisplay(Task* task) {
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    DrawCtrlFlags = flags | 0x8810u;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0x8B00;
    ConstMaterialColour = {1.0f, 1.0f, 1.0f, 1.0f};
    KzChunkBlendBits = 0x900u; // source alpha, one
    KzChunkStateDirty |= 8u;
    for (Butterfly* b = stg18::ButterfliesOf(task); b; b = b->next) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, b->pos.x, b->pos.y, b->pos.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(b->heading & 0xFFFF));
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(b->pitch & 0xFFFF));
        const s32 kind = ((b->kind % 3) + 3) % 3;
        if (KZS_CHUNK_MODEL* m = g_butterfly.RootModel(kind * 3 + ButterflyWingCell(GameFrameCount, b->phase));
            m && g_butterfly.SetList(9 + kind))
            DrawModelUniform(m, b->scale);
        kzPopMatrix();
    }
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    KzChunkBlendBits = 0x2500u; // source alpha, inverse source alpha
    KzChunkStateDirty |= 8u;
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    ConstMaterialColour = colour;
}

void stg46::ButterflyFree(Task* task) {
    ButterfliesFree(task, kFile, 420);
}
