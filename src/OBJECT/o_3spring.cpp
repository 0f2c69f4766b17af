// Tilted spring: the plate's damped spring, the re-trigger count per player and the launch along
// the spring's local up axis.
#include "src/OBJECT/o_3spring.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
// Throws a touching player along a tilted axis and lets a plate bounce as a damped spring.
// Creation converts the extra launch speed, makes the record in the 64-byte slot and attaches one
// collision shape. Exec then looks for a player hit, launches when that player's count has run
// out, counts both down, enlists the shape again and steps the plate; display draws from the same
// record. The launch uses the task's position, angles and scale, not the record.
const char kFile[] = "o_3spring";

const ColliShape kShape = {0, COLLI_FORM_SEGMENT, 0, 0, 0, {0.0f, 5.0f, 5.0f}, 6.0f, 23.0f, 0, 0, {0, 0, 0}};

// The spring's frame: translate to its position, then turn about z, x and y.
KZS_MATRIX Frame(const TaskData1* d) {
    // The turn order must stay that of ThreeSpringDisplay, or the launch works on another axis
    // than the one drawn.
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(&m, d->ang[2]);
    kzRotateX(&m, d->ang[0]);
    kzRotateY(&m, d->ang[1]);
    return m;
}

void ThreeSpringExec(Task* task);

// The spring's texture list and its base and plate mesh models are the data module's.
const char* const kSpringNames[3] = {"texlist_3spring", "mesh_3spring_base", "mesh_3spring_plate"};
DataExportTable<3> g_spring = {kSpringNames, "tilted spring"};

// The base in the spring's frame, then the plate moved by the spring's offset up and forward.
void ThreeSpringDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const ThreeSpringWork* w = ThreeSpringWorkOf(task);
    if (!w) return;
    if (!g_spring.SetList(0)) return; // nothing without its own list
    auto* base = static_cast<KZS_MESH_MODEL*>(g_spring.Get(1));
    auto* plate = static_cast<KZS_MESH_MODEL*>(g_spring.Get(2));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, d->ang[1]);
    if (base) kzDrawMeshModel(base);
    // The damped offset swings below zero; its size is used, so -0.3 draws the plate at 0.3 and
    // never beneath its rest.
    const f32 off = w->plateOffset < 0.0f ? -w->plateOffset : w->plateOffset;
    kzTranslate(m, 0.0f, off, off);
    if (plate) kzDrawMeshModel(plate);
    kzPopMatrix();
}

void ThreeSpringFree(Task* task) {
    if (ThreeSpringWork* w = ThreeSpringWorkOf(task)) MemFreeG(w, kFile, 226);
    task->work64 = nullptr;
}

void ThreeSpringExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    ThreeSpringWork* w = ThreeSpringWorkOf(task);
    if (!w) return;
    if (Task* toucher = ComObjFirstPlayerHit(task)) {
        const s32 i = TaskPlayerNumber(toucher);
        if (i == 0 || i == 1) {
            if (w->counter[i] == 0) {
                // The bounce restarts from rest: the step at the end gives offsets of 0.95, then
                // about 1.63 and 1.88 before the plate turns back.
                w->plateVel = 1.0f;
                w->plateOffset = 0.0f;
                ThreeSpringLaunch(task, i);
            }
            // Set while contact lasts and counted down in the same frame, so nine frames without
            // contact must pass before the next touch launches again.
            w->counter[i] = THREE_SPRING_REARM;
        }
    }
    for (u8& c : w->counter)
        if (c) c--;
    ColliEnlist(task);
    w->plateVel = (w->plateVel - w->plateOffset * 0.25f) * 0.95f;
    w->plateOffset += w->plateVel;
}
} // namespace

ThreeSpringWork* ThreeSpringWorkOf(const Task* task) {
    return SlotAs<ThreeSpringWork*>(task->work64);
}

void ThreeSpringCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    ThreeSpringWork* w = ComObjWorkNew<ThreeSpringWork>(task, kFile, 201, ThreeSpringDisplay, ThreeSpringExec,
                                                        ThreeSpringFree);
    if (!w) return;
    d->index = 0;
    d->scale.x = SetParamFloat(d->scale.x);
    if (ColliAttach(task, &kShape, 1, 4) && d->colli) d->colli->flags |= COLLI_NEAR_LIST;
}

void ThreeSpringLaunch(Task* task, s32 i) {
    TaskData1* d = task->data1;
    KZS_VECTOR at{};
    // Without a history entry the pull is skipped, but the launch below still takes place.
    if (PlayerHistoryGet(i, &at, nullptr, 0)) {
        KZS_MATRIX m = Frame(d), inv;
        kzInvertMatrix(&m, &inv);
        KZS_VECTOR local;
        kzCalcPoint(&inv, &local, &at, 0);
        local.y += 5.0f;
        // Keeps 30% of the distance from z = 8: a player at 18 goes to 11, and x stays as it was.
        local.z = (local.z - 8.0f) * 0.3f + 8.0f;
        kzCalcPoint(&m, &at, &local, 0);
        PlayerSetPosition(i, at.x, at.y, at.z);
    }
    const KZS_VECTOR speed = {0.0f, d->scale.x + 5.0f, 0.0f};
    const KZS_ANGLE ang[3] = {d->ang[0], d->ang[1] + 0x8000, d->ang[2]};
    PlayerLaunchLocal30(i, &speed, ang);
    SeStart(SE_SPRING, nullptr, 0, 0);
    VibStart(i, 15, 0, 4);
}
