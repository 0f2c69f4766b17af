// Stage 43's laser cannon (see o_cw_lazer.h).
#include "src/stg43_Ferrun/o_cw_lazer.h"

#include "src/Enemy/Laser/e_laser.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// The cannon's mesh models (base, barrel, broken), its two texture lists, its parts tree (one
// piece) and its fragment (a mesh model: its pieces fly with the mesh flag 0x8000) come from the
// data module by name; a missing one is logged once and not drawn or thrown.
enum : s32 { X_BASE, X_BARREL, X_BROKEN, X_FRAGMENT, X_PARTS, L_INTACT, L_BROKEN, X_COUNT };
// The names stand in the order of the X_ and L_ enumerators, because one index picks both the name
// here and its slot in g_cache. A new entry has to go in at the same place in both.
const char* const kNames[X_COUNT] = {"mesh_stg43_lazer_base",        "mesh_stg43_lazer_barrel",
                                     "mesh_stg43_lazer_broken",      "mesh_stg43_lazer_fragment",
                                     "meshobject_stg43_lazer_parts", "texlist_stg43_lazer",
                                     "texlist_stg43_lazer_broken"};
DataExportCache g_cache[X_COUNT] = {};
// Looks entry n up through its own cache slot, so the frames after the first reuse the stored
// result. Mesh and List only cast what this returns, so their index must name an entry of that
// type.
void* Ex(s32 n) {
    return DataExportOnce(&g_cache[n], kNames[n], "LAZER");
}
KZS_MESH_MODEL* Mesh(s32 n) {
    return static_cast<KZS_MESH_MODEL*>(Ex(n));
}
KZS_TEXTURE_LIST* List(s32 n) {
    return static_cast<KZS_TEXTURE_LIST*>(Ex(n));
}
const ColliShape kPartShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 30.0f, 0.0f}, 30.0f, 30.0f, 0,
                               0, {0, 0, 0}};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// The gauge lies as a float in userWord, the same word that Stage43LazerGauge reads, so nothing
// else may use that word on this task.
void GaugeSet(Task* task, f32 g) {
    SlotSet(task->userWord, g);
}

// Throws the one piece of the broken cannon's parts tree, then twelve fragments. A missing model
// costs only its own share of the blast.
void Blast(Task* task, const TaskData1* d) {
    const KZS_VECTOR none = {0.0f, 0.0f, 0.0f};
    CrashPart parts[1] = {};
    if (CrashPartsFromTree(static_cast<const KZS_OBJECT*>(Ex(X_PARTS)), List(L_BROKEN), parts, 1) > 0)
        CrashPiecesBlast(&d->pos, d->ang[1], parts, 1, 0.7f, 0.5f, &none, d->pos.y - 10000.0f, 0x8070, 1.0f);
    KZS_MESH_MODEL* fragment = Mesh(X_FRAGMENT);
    for (s32 i = 0; fragment && i < 12; i++) {
        const KZS_VECTOR v = {(Rand() - 0.5f) * 2.5f, (Rand() - 0.5f) * 1.5f + 1.5f, (Rand() - 0.5f) * 2.5f};
        const KZS_VECTOR spin = {(Rand() - 0.5f) * 0.5f, (Rand() - 0.5f) * 0.3f, (Rand() - 0.5f) * 0.1f};
        // Each fragment starts on the side it flies to: a draw of 0.9 gives v.x = 1.0 and a start
        // 10 units along X.
        const KZS_VECTOR at = {d->pos.x + 10.0f * v.x, d->pos.y + 40.0f, d->pos.z + 10.0f * v.z};
        CrashPieceAdd(&at, d->ang, fragment, List(L_BROKEN), d->pos.y - 10000.0f, &spin, &v, 0xA050);
    }
    (void)task;
}

void Fire(Task* task, const TaskData1* d) {
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(&m, d->ang[2]);
    // The X angle holds two values. The high byte tilts the cannon and the low byte turns the
    // beam: 0x1040 tilts by 0x1000 and, further down, turns the beam by 0x40 * 256 = 0x4000, a
    // quarter turn.
    kzRotateX(&m, d->ang[0] & 0xFF00);
    kzRotateY(&m, d->ang[1]);
    const f32 reach = SetParamFloat(d->scale.x);
    const KZS_VECTOR local = {0.0f, 45.0f, reach + 15.0f};
    KZS_VECTOR muzzle;
    kzCalcPoint(&m, &muzzle, &local, 0);
    // The beam's turn is added only after the muzzle point is taken, so it swings the direction
    // and leaves the muzzle in front of the barrel.
    kzRotateY(&m, (d->ang[0] & 0xFF) * 256);
    // The added 1 keeps the direction from having zero length when scale Z is 0.
    const KZS_VECTOR ahead = {0.0f, 0.0f, SetParamFloat(d->scale.z) + 1.0f};
    KZS_VECTOR dir;
    kzCalcVector(&ahead, &dir, &m);
    EnemyLaserCreate(task, &muzzle, reach + 1.0f, &dir);
}
} // namespace

f32 Stage43LazerGauge(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

void Stage43LazerInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, Stage43LazerExec, Stage43LazerDisplay, SetStatusKeepIndex);
    d->action = LAZER_WAIT;
    if (task->setStatus) d->index = task->setStatus->userByte;
    // A kept index other than 0 means the cannon was destroyed earlier. Setting the action here
    // keeps Exec from repeating the blast and the points, and the early return leaves the cannon
    // without a hit part.
    if (d->index != 0) {
        d->action = LAZER_DESTROYED;
        return;
    }
    Task* part = HitPartCreateEx(task, &kPartShape, &d->pos, 0);
    if (part && part->data1)
        for (s32 i = 0; i < 3; i++)
            part->data1->ang[i] = d->ang[i];
}

void Stage43LazerExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The index turning nonzero is the sign of destruction. The action changes in the same step,
    // so blast and score happen once.
    if (d->index != 0 && d->action != LAZER_DESTROYED) {
        Blast(task, d);
        ScoreAdd(LAZER_POINTS);
        d->action = LAZER_DESTROYED;
    }
    f32 g = Stage43LazerGauge(task);
    // The timer is read back unsigned, so a wait longer than 32767 frames still counts up although
    // the field is an s16. With scale Y = 60 a whole cycle takes 61 frames of waiting, 12 of
    // charging, 11 of holding and 18 of cooling, 102 in all.
    const s32 t = (u16)d->timer + 1;
    switch (d->action) {
    case LAZER_WAIT:
        d->timer = (s16)t;
        if (t > SetParamInt(d->scale.y)) {
            d->action = LAZER_CHARGE;
            d->timer = 0;
        }
        break;
    case LAZER_CHARGE:
        // From 0 the gauge stands at 9.9 after 11 frames; the twelfth passes 10 and is cut back to
        // it.
        g += 0.9f;
        if (g >= 10.0f) {
            g = 10.0f;
            d->action = LAZER_HOLD;
            d->timer = 0;
        }
        break;
    case LAZER_HOLD:
        d->timer = (s16)t;
        if (t > 10) {
            Fire(task, d);
            d->action = LAZER_COOL;
            d->timer = 0;
        }
        break;
    case LAZER_COOL:
        d->timer = (s16)t;
        // The barrel stays up for 11 frames after the shot, then sinks from 10 to 0 in 7 steps of
        // 1.5, the last one cut at 0.
        if (t > 11) g -= 1.5f;
        if (g <= 0.0f) {
            g = 0.0f;
            d->action = LAZER_WAIT;
            d->timer = 0;
        }
        break;
    default:
        break;
    }
    GaugeSet(task, g);
    // The part is looked for by its exec: once it is gone, a beam the cannon fired before may be
    // its first child, and that beam moves by itself.
    if (Task* part = ComObjChildWithExec(task, HitPartExec)) {
        if (part->data1) {
            part->data1->pos = d->pos;
            for (s32 i = 0; i < 3; i++)
                part->data1->ang[i] = d->ang[i];
        }
    }
}

void Stage43LazerDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const bool destroyed = d->action == LAZER_DESTROYED;
    KZS_MESH_MODEL* const body = Mesh(destroyed ? X_BROKEN : X_BASE);
    KZS_MESH_MODEL* const barrel = destroyed ? nullptr : Mesh(X_BARREL);
    // The cannon, whole or broken, draws only with its own list of the two.
    const s32 list = destroyed ? L_BROKEN : L_INTACT;
    // The matrix is pushed only once the list is set, so this return leaves the stack balanced.
    if (!DataTextureListSetOnce(&g_cache[list], kNames[list], "LAZER") || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0] & 0xFF00);
    kzRotateY(m, d->ang[1]);
    if (body) LateDrawModel(body);
    if (!destroyed) {
        // The barrel sits 50 above the base and rises with the gauge to 60 at full charge, in the
        // cannon's own tilted axes.
        kzTranslate(m, 0.0f, Stage43LazerGauge(task) + 50.0f, 0.0f);
        if (barrel) LateDrawModel(barrel);
    }
    kzPopMatrix();
}
