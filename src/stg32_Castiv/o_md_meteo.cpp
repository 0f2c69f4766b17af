// Stage 32's spinning meteor (see o_md_meteo.h).
#include "src/stg32_Castiv/o_md_meteo.h"

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace stg32 {
namespace {
// Each cache belongs to the name at the same index. Piece 0 serves both kinds; pieces 1 and 2
// belong to kinds 0 and 1.
DataExportCache g_model[2], g_piece[3], g_list[2];
const char* const kModelNames[2] = {"object_stg32_meteo0", "object_stg32_meteo1"};
const char* const kPieceNames[3] = {"object_stg32_meteopiece0", "object_stg32_meteopiece1",
                                    "object_stg32_meteopiece2"};

f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// Even numbers give 0 and odd ones 1, so the result can index the two-element tables unchecked.
s32 KindOf(const TaskData1* d) {
    return SetParamInt(d->scale.x) & 1;
}

const char* const kListNames[2] = {"texlist_stg32_meteo0", "texlist_stg32_meteo1"};

KZS_TEXTURE_LIST* List(s32 kind) {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_list[kind], kListNames[kind], "stage 32 meteor"));
}
// The kind's list made current; false (and nothing is to be drawn) without it.
bool ListSet(s32 kind) {
    return DataTextureListSetOnce(&g_list[kind], kListNames[kind], "stage 32 meteor");
}

// n must be 0 to 2, as it indexes the tables directly.
void* PieceModel(s32 n) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_piece[n], kPieceNames[n], "stage 32 meteor"));
    return tree ? tree->model : nullptr;
}
} // namespace

KZS_OBJECT* MeteoModel(s32 kind) {
    // Callers may pass any number; the mask keeps the index within the two models.
    kind &= 1;
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_model[kind], kModelNames[kind], "stage 32 meteor"));
}

// MeteoBreakExec also scales the burst by this radius, so the pieces and the explosion follow the
// model's size.
f32 MeteoColliRadius(s32 kind) {
    const KZS_OBJECT* tree = MeteoModel(kind);
    const auto* model = tree ? static_cast<const KZS_CHUNK_MODEL*>(tree->model) : nullptr;
    return 0.7f * (model ? model->radius : 0.0f);
}

void MeteorPieceAdd(const KZS_VECTOR* centre, f32 offset, f32 speed, f32 raise, void* model, KZS_TEXTURE_LIST* list,
                    u32 flags) {
    KZS_MATRIX m = ComObjIdentity;
    // The angles are kept because the piece also takes them as its starting angles. Offset and
    // velocity turn by the same matrix, so the piece moves straight out from the centre.
    const KZS_ANGLE az = (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f);
    const KZS_ANGLE ax = (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f);
    kzRotateZ(&m, az);
    kzRotateX(&m, ax);
    const KZS_VECTOR off0 = {0.0f, offset, 0.0f}, vel0 = {0.0f, speed, 0.0f};
    KZS_VECTOR off{}, vel{};
    kzCalcPoint(&m, &off, &off0, 1);
    kzCalcPoint(&m, &vel, &vel0, 1);
    // The raise is added after the turning, so it stays along world y whatever the random angles
    // are.
    const KZS_VECTOR at = {centre->x + off.x, centre->y + off.y + raise, centre->z + off.z};
    const KZS_ANGLE ang[3] = {ax, 0, az};
    CrashPieceAdd(&at, ang, model, list, -100000.0f, nullptr, &vel, flags);
}

void MeteoCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    // A culled meteor stops here, before any collision shape is attached.
    if (!d || ComObjCull(task)) return;
    StageObjectStart(task, MeteoBreakExec, Meteo32Display);
    const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, MeteoColliRadius(KindOf(d)),
                               0, 0, 0, {0, 0, 0}};
    if (ColliAttach(task, &sphere, 1, 4)) ColliCalcRadius(task);
    // Random starting angles keep meteors placed with equal settings from turning in step.
    for (KZS_ANGLE& a : d->ang)
        a = (KZS_ANGLE)(s32)(Rand() * 360.0f * 182.04445f);
}

void MeteoBreakExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    // Only a meteor with collision data can be asked for hits.
    const ColliHit* hit = d->colli ? ColliHitByPlayer(task) : nullptr;
    if (hit && hit->other) {
        SeStart(8, task, 0, 0);
        const s32 kind = KindOf(d);
        const f32 radius = MeteoColliRadius(kind);
        for (s32 i = 0; i < METEO_PIECES; i++) {
            // One f sets both start and speed, so the outer pieces are the faster ones: with
            // radius 20, f = 0.5 starts a piece 15 from the centre at speed 3.
            const f32 f = Rand();
            // The first five pieces use the shared model, the other 25 the kind's own.
            MeteorPieceAdd(&d->pos, radius * (f + 1.0f) * 0.5f, 2.0f + 2.0f * f, 0.0f,
                           PieceModel(i < 5 ? 0 : kind + 1), List(kind), 0x80000);
        }
        ExplosionAdd(&d->pos, 5.0f * radius);
        // Clears bits 0 and 15 of the set entry's flags and keeps the rest; a meteor without a set
        // entry skips this.
        if (task->setStatus) task->setStatus->flags &= (u16)~0x8001u;
        // Handing the task to TaskRelease and returning at once keeps the burst from being
        // repeated and the broken meteor from being enlisted again.
        task->exec = TaskRelease;
        return;
    }
    // Reached only while unbroken, so the meteor is enlisted anew on each such frame.
    ColliEnlist(task);
    // The set scale y and z add to base spins of 0.36 and 0.45 degrees a frame. A scale y of 1
    // gives 1.36 degrees, about 247.6 units before it is made whole.
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + SetParamInt((d->scale.y + 0.36f) * 182.04445f));
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + SetParamInt((d->scale.z + 0.45f) * 182.04445f));
}

void Meteo32Display(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    KZS_OBJECT* tree = d ? MeteoModel(KindOf(d)) : nullptr;
    if (!tree || !ListSet(KindOf(d))) return;
    // Set only after the early returns, so light 3 is always followed by the switch back to the
    // object light below.
    StageLightSet(3);
    if (kzPushMatrix()) {
        JunglePlacedMatrix(d, kzMatrixStack.current, true);
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(tree->model));
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}
} // namespace stg32
