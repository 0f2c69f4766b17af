// Props of the prison stage (see o_rn_props.h).
#include "src/stg11_prison/o_rn_props.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"

namespace {
// Keeps the low 15 bits and divides by 32768, so the result runs from 0 up to but never reaching
// 1; the truncated random ranges below rely on that open upper end.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

ColliShape Shape(u8 form, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return PrisonShape(form, c, a, b, cc);
}
const ColliShape kSiren = Shape(COLLI_FORM_SPHERE, {0, 0, 0}, 5.0f, 0, 0);
const ColliShape kMecha = Shape(COLLI_FORM_BOX, {0, 20, 2}, 10.0f, 20.0f, 5.0f);
const ColliShape kBombe = Shape(COLLI_FORM_CYLINDER, {0, 12.5f, 0}, 8.0f, 14.5f, 0);
// The shut gate: the five boxes of the sideways shutter with its panel closed.
const ColliShape kGoal[5] = {
    Shape(COLLI_FORM_BOX, {0, -7, 0}, 35, 5.5f, 10), Shape(COLLI_FORM_BOX, {0, 25, 0}, 35, 30, 5),
    Shape(COLLI_FORM_BOX, {37, 25, 0}, 5, 30, 10), Shape(COLLI_FORM_BOX, {-37, 25, 0}, 5, 30, 10),
    Shape(COLLI_FORM_BOX, {0, 57, 0}, 35, 7.5f, 10)};

// True means the caller has to return at once. The null test comes first, so after a false result
// data1 can be read without another check, as the creators and execs here do.
bool Culled(Task* task) {
    return !task->data1 || ComObjCull(task);
}

// One entry for each export a prop looks up, always used with the same name. The fence entries go
// in pairs of mesh and texture list: gate 0-1, short fence 2-3, long fence 4-5.
DataExportCache g_fluo[3], g_siren[3], g_signa[3], g_mecha[3], g_bombe[3], g_fence[6];
// The cast is unchecked, so T has to match the kind of data the name stands for. Callers test the
// result for null before they draw with it.
template <class T> T* Export(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<T*>(DataExportOnce(cache, name, user));
}

} // namespace

// The list is tested before the push, so false leaves the matrix stack as it was and the caller
// must not pop. After true the caller owes exactly one kzPopMatrix.
bool PropPushPlaced(const TaskData1* d, KZS_TEXTURE_LIST* texList, bool fullRotation) {
    // Without its texture list (one the data module lacks) the prop is not drawn.
    if (!texList || !kzPushMatrix()) return false;
    kzSetTextureList(texList);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (fullRotation)
        kzRotateZYX(nullptr, d->ang[2], d->ang[1], d->ang[0]);
    else
        kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

// Multiplying by 0x010101 copies the grey into the three colour bytes: 0.5 gives 127 and so
// 0xFF7F7F7F. Without the clamp a level above 1 would carry out of its byte and spoil the
// neighbouring channels and the alpha.
unsigned PropGrey(float level) {
    s32 g = (s32)(level * 255.0f);
    if (g > 255) g = 255;
    if (g < 0) g = 0;
    return 0xFF000000u + (u32)g * 0x010101u;
}

// The flag is stored even while the fog is locked; the lock holds back just the update.
void PropFogSend(unsigned char on) {
    KzFogEnable = on;
    if (!KzFogLock) kzUpdateFog();
}

// Has to run between PropPushPlaced and its pop, because the node's position is added to the
// prop's matrix. Its own push and pop leave that matrix unchanged for whatever is drawn next.
void PropLampDraw(DataExportCache* cache, const char* name, const char* user, unsigned colour) {
    auto* lamp = Export<KZS_OBJECT>(cache, name, user);
    if (!lamp || !lamp->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, lamp->pos[0], lamp->pos[1], lamp->pos[2]);
    LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(lamp->model), colour);
    kzPopMatrix();
}

void FluoDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !ViewDepthGet(&d->pos, 35.0f, nullptr)) return;
    if (!PropPushPlaced(d, Export<KZS_TEXTURE_LIST>(&g_fluo[0], "texlist_stg11_fluo", "fluorescent lamp"), true)) return;
    // The brightness FluoExec keeps in scale.z, 0 to 1. The housing follows it weakly (0.8 to 1.0)
    // and the tube strongly (0.2 to 1.0), so at 0 the tube still shows a grey of about 51 of 255.
    const f32 b = d->scale.z;
    if (auto* housing = Export<KZS_MESH_MODEL>(&g_fluo[1], "mesh_stg11_fluo_housing", "fluorescent lamp"))
        LateDrawModelParam(housing, PropGrey(0.2f * b + 0.8f));
    if (auto* tube = Export<KZS_MESH_MODEL>(&g_fluo[2], "mesh_stg11_fluo_tube", "fluorescent lamp"))
        LateDrawModelParam(tube, PropGrey(0.8f * b + 0.2f));
    kzPopMatrix();
}

void SirenDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !PropPushPlaced(d, Export<KZS_TEXTURE_LIST>(&g_siren[0], "texlist_stg11_siren", "warning beacon"), true))
        return;
    if (auto* housing = Export<KZS_OBJECT>(&g_siren[1], "object_stg11_siren_housing", "warning beacon"))
        kzDrawObject(housing);
    // The beam is fetched here for its centre and radius, which the late draw entry needs;
    // SirenBeamDraw fetches the same cached object again when its turn comes.
    const KZS_OBJECT* beam = Export<KZS_OBJECT>(&g_siren[2], "object_stg11_siren_beam", "warning beacon");
    const auto* model = beam ? static_cast<const KZS_CHUNK_MODEL*>(beam->model) : nullptr;
    if (model) {
        const KZS_VECTOR centre = {model->center[0], model->center[1], model->center[2]};
        LateDrawAddTask(&centre, task, SirenBeamDraw, model->radius + 5.0f);
    }
    kzPopMatrix();
}

// Late callback queued by SirenDisplay. It adds just the spin, so the beacon's placement must
// already be in the current matrix when it runs. The fog is switched on at the end whatever its
// state was before.
void SirenBeamDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* beam = Export<KZS_OBJECT>(&g_siren[2], "object_stg11_siren_beam", "warning beacon");
    if (!d || !beam) return;
    PropFogSend(0);
    // The timer holds an angle of 65536 units a turn in a signed 16-bit field; the cast reads the
    // negative half as the second half turn, so -16384 becomes 49152, or 270 degrees.
    kzRotateY(kzMatrixStack.current, (u16)d->timer);
    kzDrawObject(beam);
    PropFogSend(1);
}

void SignaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !ViewDepthGet(&d->pos, 25.0f, nullptr)) return;
    if (!PropPushPlaced(d, Export<KZS_TEXTURE_LIST>(&g_signa[0], "texlist_stg11_signa", "sign"), true)) return;
    if (auto* body = Export<KZS_MESH_MODEL>(&g_signa[1], "mesh_stg11_signa_body", "sign")) LateDrawModel(body);
    PropLampDraw(&g_signa[2], "meshobject_stg11_signa_lamp", "sign", FrameBlinkGrey());
    kzPopMatrix();
}

void MechaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !PropPushPlaced(d, Export<KZS_TEXTURE_LIST>(&g_mecha[0], "texlist_stg11_mecha", "machine"), false)) return;
    if (auto* body = Export<KZS_MESH_MODEL>(&g_mecha[1], "mesh_stg11_mecha_body", "machine")) LateDrawModel(body);
    PropLampDraw(&g_mecha[2], "meshobject_stg11_mecha_lamp", "machine",
                 ClockStep(GameFrameCount, 1, 40) < 20 ? 0xFFFFFFFFu : 0xFF808080u);
    kzPopMatrix();
}

namespace {
const BombeLook kStage11Bombe = {
    "bomb barrel", nullptr, {"texlist_stg11_bombe", "mesh_stg11_bombe", "object_stg11_bombe_pieces"},
    g_bombe};
// An empty last word means the barrel was created without a look and gets stage 11's; the exec and
// the display both go through here, so they agree on the look.
const BombeLook* LookOf(const Task* task) {
    const auto* look = SlotAs<const BombeLook*>(task->userWord);
    return look ? look : &kStage11Bombe;
}
// n picks both the name and its cache entry, so it must be 0 to 2: texture list, model, piece
// tree.
template <class T> T* LookExport(const Task* task, s32 n) {
    const BombeLook* look = LookOf(task);
    return Export<T>(&look->cache[n], look->names[n], look->user);
}
KZS_TEXTURE_LIST* BombeTex(const Task* task) {
    return LookOf(task)->tex ? LookOf(task)->tex : LookExport<KZS_TEXTURE_LIST>(task, 0);
}
} // namespace

void BombeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !PropPushPlaced(d, BombeTex(task), false)) return;
    if (auto* body = LookExport<KZS_MESH_MODEL>(task, 1)) LateDrawModel(body);
    kzPopMatrix();
}

void FluoCreate(Task* task) {
    if (Culled(task)) return;
    task->data1->scale.z = 1.0f;
    task->data1->timer = 51;
    task->data1->action = FLUO_LIT;
    StageObjectStart(task, FluoExec, FluoDisplay);
}

// Two-state flicker: each state moves the brightness by a quarter a frame towards its end and
// counts the timer down. The test reads the timer before decrementing it, so a value of n lasts n
// + 1 frames.
void FluoExec(Task* task) {
    if (Culled(task)) return;
    TaskData1* d = task->data1;
    if (d->action == FLUO_LIT) {
        d->scale.z = d->scale.z + 0.25f > 1.0f ? 1.0f : d->scale.z + 0.25f;
        if (d->timer-- == 0) {
            d->action = FLUO_DARK;
            // Truncates to 1 or 2, which gives 2 or 3 dark frames. From full brightness the lamp
            // therefore dips to 0.5 or 0.25 before it lights again.
            d->timer = (s16)(Rand() * 2.0f + 1.0f);
        }
    } else {
        d->scale.z = d->scale.z - 0.25f < 0.0f ? 0.0f : d->scale.z - 0.25f;
        if (d->timer-- == 0) {
            d->action = FLUO_LIT;
            // Truncates to 1 to 100, so the next lit spell lasts 2 to 101 frames.
            d->timer = (s16)(Rand() * 100.0f + 1.0f);
        }
    }
}

void SirenCreate(Task* task) {
    if (Culled(task)) return;
    // A random start angle, so that beacons do not turn in step. The value can reach 65534, beyond
    // a signed 16-bit range, so it goes through s32 first and then wraps: 0.5 gives 32768, stored
    // as -32768.
    task->data1->timer = (s16)(s32)(Rand() * 360.0f * 182.04445f);
    StageObjectStart(task, SirenExec, SirenDisplay);
    ColliAttach(task, &kSiren, 1, 4);
}

void SirenExec(Task* task) {
    if (Culled(task)) return;
    // The sum wraps at 16 bits, which is a full turn; at 1120 a frame that takes about 58.5
    // frames.
    task->data1->timer = (s16)(task->data1->timer + SIREN_TURN);
    ColliEnlist(task);
}

void SignaCreate(Task* task) {
    if (Culled(task)) return;
    StageObjectStart(task, SetObjExecCullEnlist, SignaDisplay);
}

void MechaCreate(Task* task) {
    if (Culled(task)) return;
    StageObjectStart(task, SetObjExecCullEnlist, MechaDisplay);
    ColliAttach(task, &kMecha, 1, 4);
}

// The look must be in the task's word before the barrel starts, since its exec and display read it
// from there. The index is loaded from the SET status here and written back by BombeDestroy, so
// the value outlives the task; without a status it starts at 0.
void BombeCreateLook(Task* task, const BombeLook* look) {
    SlotSet(task->userWord, look);
    if (task->data1) task->data1->index = task->setStatus ? task->setStatus->userByte : 0;
    BombeCreate(task);
}

void BombeCreate(Task* task) {
    if (Culled(task)) return;
    StageObjectStart(task, BombeExec, BombeDisplay, BombeDestroy);
    ColliAttach(task, &kBombe, 1, 4);
}

void BombeExec(Task* task) {
    if (Culled(task)) return;
    TaskData1* d = task->data1;
    // The hit cursor is reset before the query, so that the search does not go on from where an
    // earlier one stopped.
    ColliHitCursorReset();
    if (ColliHitByAttackTask(task)) {
        SetObjectRetireOrRelease(task);
        KZS_ANGLE rot[3] = {0, 0, 0};
        // The ground is looked for from one unit above the barrel's base, and the height found
        // becomes the floor for the broken pieces.
        const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, rot);
        const KZS_VECTOR v = {0.0f, 0.7f, 0.0f};
        CrashPart parts[6];
        // The limit of 6 matches the array; n is the number of parts the next call may read.
        const s32 n = CrashPartsFromTree(LookExport<KZS_OBJECT>(task, 2), BombeTex(task), parts, 6);
        CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.9f, 0.5f, &v, floor, 0x70);
        ScoreAdd(20);
        ComObjSePlay(9, &d->pos);
        // Leaves before ColliEnlist, so a barrel that has just broken is not entered for collision
        // in this frame.
        return;
    }
    ColliEnlist(task);
}

void BombeDestroy(Task* task) {
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}

void RnSeCreate(Task* task) {
    if (Culled(task)) return;
    task->exec = RnSeExec;
    task->dest = NullRoutine;
}

// The sound is asked for anew on each frame that passes the cull test, with data1 as its owner.
void RnSeExec(Task* task) {
    if (Culled(task)) return;
    SeKeepOwned(SE_RN_EMITTER, task->data1, &task->data1->pos, 1, 0, 10);
}

void SGoalCreate(Task* task) {
    if (Culled(task)) return;
    FenceSetup(task, Export<KZS_MESH_MODEL>(&g_fence[0], "mesh_stg11_sgoal", "gate"),
               Export<KZS_TEXTURE_LIST>(&g_fence[1], "texlist_stg11_sgoal", "gate"), kGoal, 5);
}

void RnFenceSCreate(Task* task) {
    if (Culled(task)) return;
    s32 n = 0;
    // FenceShapes picks the set by its first argument, 0 here and 1 for the long fence, and fills
    // in the count that FenceSetup needs.
    const ColliShape* shapes = FenceShapes(0, &n);
    FenceSetup(task, Export<KZS_MESH_MODEL>(&g_fence[2], "mesh_stg11_fence_short", "fence"),
               Export<KZS_TEXTURE_LIST>(&g_fence[3], "texlist_stg11_fence_short", "fence"), shapes, n);
}

void RnFenceLCreate(Task* task) {
    if (Culled(task)) return;
    s32 n = 0;
    const ColliShape* shapes = FenceShapes(1, &n);
    FenceSetup(task, Export<KZS_MESH_MODEL>(&g_fence[4], "mesh_stg11_fence_long", "fence"),
               Export<KZS_TEXTURE_LIST>(&g_fence[5], "texlist_stg11_fence_long", "fence"), shapes, n);
}
