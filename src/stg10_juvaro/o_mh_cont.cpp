// The sliding containers and the truck (see o_mh_cont.h).
#include "src/stg10_juvaro/o_mh_cont.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Slides four kinds of platform to and fro about their placement and lets them carry whoever
// stands on them. One shared set of routines serves them all, steered by a Kind entry that KindOf
// finds from the task's destroy routine. Creation allocates the work record, registers a copy of
// the floor and adds a collision child. Each frame Slide changes the offset, then the child and
// the floor follow it and the movement is handed on, while the display draws at the same offset.
// The floor node lives inside the record, so it has to be unregistered before the record is freed.
constexpr f32 kReach = 5.0f;
constexpr u32 kGuard = 0x89abcdefu;

enum Axis : u8 { AXIS_X = 0, AXIS_Z = 2 };

// Each kind's body, texture list and floor template come from the data module by name (index
// `names` into the table below: model, list, land).
struct Kind {
    Axis axis;
    // True stops the object dead at the end of its travel; false lets it bounce and settle there.
    bool hardStop;
    bool sounds;
    bool truck;
    // First of three consecutive names. The truck's 9 plus N_LAND reaches entry 11, its floor
    // template.
    s32 names;
    ColliShape box;
};

constexpr ColliShape Box(f32 x, f32 y, f32 z, f32 a, f32 b, f32 c) {
    return {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {x, y, z}, a, b, c, 0, {0, 0, 0}};
}

// The first three are offsets added to a kind's `names`; the lamp and axle are absolute entries
// that follow the four groups of three, so a new group must not shift them unnoticed.
enum : s32 { N_MODEL = 0, N_LIST = 1, N_LAND = 2, N_TRUCK_LAMP = 12, N_TRUCK_AXLE, N_COUNT };
const char* const kNames[N_COUNT] = {
    "mesh_stg10_mhcont",   "texlist_stg10_mhcont",   "object_stg10_cl_mhcont",
    "mesh_stg10_mhcont0",  "texlist_stg10_mhcont0",  "object_stg10_cl_mhcont0",
    "mesh_stg10_mhcontb",  "texlist_stg10_mhcontb",  "object_stg10_cl_mhcontb",
    "mesh_stg10_mhtruck",  "texlist_stg10_mhtruck",  "object_stg10_cl_mhtruck",
    "mesh_stg10_mhtruck_lamp", "mesh_stg10_mhtruck_axle"};
DataExportTable<N_COUNT> g_models = {kNames, "stage 10 sliding platforms"};

Kind g_cont = {AXIS_Z, false, true, false, 0, Box(0.0f, 10.0f, 0.0f, 8.0f, 10.0f, 8.0f)};
Kind g_cont0 = {AXIS_X, false, true, false, 3, Box(0.0f, 0.0f, -10.0f, 23.0f, 2.0f, 8.0f)};
Kind g_contB = {AXIS_Z, true, true, false, 6, Box(0.0f, 0.0f, 0.0f, 8.0f, 2.0f, 10.0f)};
Kind g_truck = {AXIS_Z, false, false, true, 9, Box(0.0f, 4.0f, 0.0f, 13.0f, 5.0f, 18.0f)};

// The destroy routine is the kind's identity, so this works once StageObjectStart has installed
// it; a task with another routine gives null.
Kind* KindOf(const Task* task) {
    if (task->dest == MhContDestroy) return &g_cont;
    if (task->dest == MhCont0Destroy) return &g_cont0;
    if (task->dest == MhContBDestroy) return &g_contB;
    if (task->dest == MhTruckDestroy) return &g_truck;
    return nullptr;
}

// The float's bits are stored unchanged in the user word, so it has to be read back through
// MhContSpeed and not as a number.
void SetSpeed(Task* task, f32 v) {
    std::memcpy(&task->userWord, &v, sizeof v);
}

void Create(Task* task, Kind& k, TaskRoutine exec, TaskRoutine disp, TaskRoutine dest) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    // The zeroed record means offset 0, wheel angle 0 and a node without a model, which is what
    // the other routines take as having no floor.
    auto* w = static_cast<MhContWork*>(MEM_CALLOC(1, sizeof(MhContWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, exec, disp, dest);
    d->action = MH_CONT_OUT;
    // The floor: the kind's land template (none: the object slides without land).
    const KZS_OBJECT* land = g_models.Object(k.names + N_LAND);
    if (LandNodeFromTemplate(&w->node, land, d->pos.x, d->pos.y, d->pos.z, d->ang[1]))
        DynColliAdd(0x8000001u | LandSizeClass(LandTemplateRadius(land) + kReach), &w->node, task);
    // The child gets position and angles here; later frames update its position alone, since the
    // slide never turns the object.
    if (Task* c = ComObjColliChildCreate(task, &k.box, 1, 0)) {
        if (c->data1) {
            c->data1->pos = d->pos;
            std::memcpy(c->data1->ang, d->ang, sizeof d->ang);
        }
    }
    SetSpeed(task, 0.0f);
}

// Short slides stay silent: the first SET parameter must be above 10 even for a kind that has
// sounds.
void Sound(const Kind& k, const TaskData1* d, SeId id) {
    if (k.sounds && d->scale.x > 10.0f) SeStartAt(id, &d->pos, const_cast<TaskData1*>(d), 0, 0);
}

// One frame of the slide along the kind's axis.
void Slide(Task* task, Kind& k, MhContWork* w) {
    TaskData1* d = task->data1;
    const f32 p1 = SetParamFloat(d->scale.x);
    const f32 V = SetParamSpeed(d->scale.y, 0.1f);
    f32 v = MhContSpeed(task);
    f32& o = k.axis == AXIS_X ? w->offset.x : w->offset.z;
    // OUT and OUT2 both head for +p1; BACK alone heads for -p1. The speed is counted along the
    // current heading, so it is positive on the way back too.
    const bool out = d->action != MH_CONT_BACK;
    const f32 end = out ? p1 : -p1;
    if (k.hardStop) {
        // Speed grows by a tenth of the top speed per frame and is capped there: with V = 2 it
        // runs 0.2, 0.4 and so on up to 2.
        v = v + 0.1f * V < V ? v + 0.1f * V : V;
        o += out ? v : -v;
        // The zeroed speed grows again on the next frame and pushes past the end once more, which
        // is what keeps the wait counting. The timer is tested before its increment, so the turn
        // comes on the 32nd frame at the end, counting the arrival.
        if (out ? o > p1 : o < -p1) {
            o = end;
            v = 0.0f;
            if (d->timer == 0) Sound(k, d, 2);
            const s32 was = d->timer;
            d->timer++;
            if (was > 30) {
                d->action = out ? MH_CONT_BACK : MH_CONT_OUT2;
                d->timer = 0;
                Sound(k, d, out ? 1 : 0);
            }
        }
    } else if (d->timer == 0) {
        v = v + 0.1f * V < V ? v + 0.1f * V : V;
        o += out ? v : -v;
        if (k.truck) {
            // The step comes from the SET top speed: converted without an undefined cast and
            // kept to the 16 bits of an angle, so that no speed overflows the word.
            const u32 turn = (u32)SetParamInt(v * 7.0f * 182.04445f);
            // The factor 182.04445 is 65536 / 360, so the wheel turns 7 degrees per unit
            // travelled: a speed of 1 adds 1274. Unsigned arithmetic lets backward motion wrap,
            // from 0 to 64262.
            w->wheel = (s32)(((u32)w->wheel + (out ? turn : 0u - turn)) & 0xFFFFu);
        }
        if (out ? o > p1 : o < -p1) {
            o = end;
            // A timer other than 0 switches to the settling branch. The arrival speed is kept,
            // because the bounce is made from it.
            d->timer = 1;
            Sound(k, d, 2);
        }
    } else {
        o += out ? v : -v;
        if (out ? o > p1 : o < -p1) {
            o = end;
            // With p1 = 20 and an arrival speed of 1, the first settling frame clamps 21 to 20 and
            // makes the speed -0.6; the next moves to 19.4 and the spring below gives 0.36 - 0.552
            // = -0.192.
            v = -0.6f * v;
        } else {
            // A damped spring towards the end. On the way back the distance left is p1 + o,
            // because the end lies at -p1.
            v = out ? 0.6f * (p1 - o) + 0.92f * v : 0.6f * (p1 + o) + 0.92f * v;
        }
        const s32 was = d->timer;
        d->timer++;
        // The timer entered at 1, so settling lasts 31 frames before the heading reverses from
        // rest.
        if (was > 30) {
            d->action = out ? MH_CONT_BACK : MH_CONT_OUT2;
            d->timer = 0;
            v = 0.0f;
            Sound(k, d, out ? 1 : 0);
        }
    }
    SetSpeed(task, v);
}

void Exec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    Kind* k = task ? KindOf(task) : nullptr;
    MhContWork* w = MhContWorkOf(task);
    if (!d || !k || !w || ComObjCull(task)) return;
    // Must be taken before Slide, since the carry below is the difference between the two offsets.
    const KZS_VECTOR old = w->offset;
    Slide(task, *k, w);
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    KZS_VECTOR at;
    kzCalcPoint(&m, &at, &w->offset, 0);
    if (task->child && task->child->data1) task->child->data1->pos = at;
    // Without a floor the object still slides and its collision box follows, but nobody is
    // carried.
    if (!w->node.model) return;
    w->node.pos[0] = at.x;
    w->node.pos[1] = at.y;
    w->node.pos[2] = at.z;
    // The real change of offset is used instead of the speed, so the clamp counts: from 19.5 with
    // speed 1 and an end at 20 the step is 0.5.
    const KZS_VECTOR step = {w->offset.x - old.x, w->offset.y - old.y, w->offset.z - old.z};
    KZS_VECTOR carry;
    // A movement and not a point, hence the last argument 1 where the positions pass 0.
    kzCalcPoint(&m, &carry, &step, 1);
    if (task->work56) {
        FloorCarryWork* rec = reinterpret_cast<FloorCarryWork*>(task->work56);
        rec[0].move = carry;
        rec[1].move = carry;
    }
    const auto* model = static_cast<const LandColliModel*>(w->node.model);
    // The nearness test follows the floor to where it has slid, which can be p1 away from the
    // placement.
    const KZS_VECTOR local = {model->centre.x + w->offset.x, model->centre.y + w->offset.y, model->centre.z + w->offset.z};
    KZS_VECTOR centre;
    kzCalcPoint(&m, &centre, &local, 0);
    ComObjNearBit(d, &centre, model->radius + kReach);
}

void Place(const TaskData1* d, const MhContWork* w) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Applied after the yaw, so the slide runs along the object's own axis, matching the matrix
    // order in Exec.
    kzTranslate(kzMatrixStack.current, w->offset.x, w->offset.y, w->offset.z);
}

void Display(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    Kind* k = task ? KindOf(task) : nullptr;
    const MhContWork* w = MhContWorkOf(task);
    if (!d || !k || !w || !g_models.SetList(k->names + N_LIST) || !kzPushMatrix()) return;
    Place(d, w);
    DrawCtrlSet(0x2400);
    if (KZS_MESH_MODEL* body = g_models.Mesh(k->names + N_MODEL)) LateDrawModel(body);
    if (k->truck) {
        if (KZS_MESH_MODEL* lamp = g_models.Mesh(N_TRUCK_LAMP))
            LateDrawModelParam(lamp, MhLampDark(GameFrameCount) ? 0xff808080u : 0xffffffffu);
        KZS_MESH_MODEL* axle = g_models.Mesh(N_TRUCK_AXLE);
        const f32 axles[2][3] = {{0.0f, 4.3f, 8.9f}, {0.0f, 5.7f, -13.0f}};
        for (const auto& a : axles) {
            // The pop below belongs to this push, so leaving the loop here keeps the stack
            // balanced for the outer pop.
            if (!axle || !kzPushMatrix()) break;
            kzTranslate(kzMatrixStack.current, a[0], a[1], a[2]);
            kzRotateX(kzMatrixStack.current, w->wheel);
            LateDrawModel(axle);
            kzPopMatrix();
        }
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// The node is removed from the dynamic collision first, because it is part of the memory freed
// here; clearing work64 afterwards leaves no pointer to the old record.
void Destroy(Task* task) {
    MhContWork* w = reinterpret_cast<MhContWork*>(task->work64);
    if (w && w->node.model) DynColliRemove(task, &w->node);
    task->userWord = 0;
    if (w) {
        std::memcpy(w, &kGuard, sizeof kGuard);
        MEM_FREE(w);
    }
    task->work64 = nullptr;
}
} // namespace

// Remainders 0 to 20 are dark and 21 to 47 lit, so frame 48 is dark again. A negative frame counts
// as 0.
s32 MhLampDark(s32 frame) {
    const s32 f = frame < 0 ? 0 : frame;
    return f % 48 <= 20 ? 1 : 0;
}

f32 MhContSpeed(const Task* task) {
    f32 v = 0.0f;
    if (task) std::memcpy(&v, &task->userWord, sizeof v);
    return v;
}

// The kind check keeps another task's record from being read as this type.
MhContWork* MhContWorkOf(const Task* task) {
    return task && KindOf(task) ? reinterpret_cast<MhContWork*>(task->work64) : nullptr;
}

void MhContCreate(Task* task) {
    Create(task, g_cont, MhContExec, MhContDisplay, MhContDestroy);
}
void MhCont0Create(Task* task) {
    Create(task, g_cont0, MhCont0Exec, MhCont0Display, MhCont0Destroy);
}
void MhContBCreate(Task* task) {
    Create(task, g_contB, MhContBExec, MhContBDisplay, MhContBDestroy);
}
void MhTruckCreate(Task* task) {
    Create(task, g_truck, MhTruckExec, MhTruckDisplay, MhTruckDestroy);
}
void MhContExec(Task* task) {
    Exec(task);
}
void MhCont0Exec(Task* task) {
    Exec(task);
}
void MhContBExec(Task* task) {
    Exec(task);
}
void MhTruckExec(Task* task) {
    Exec(task);
}
void MhContDisplay(Task* task) {
    Display(task);
}
void MhCont0Display(Task* task) {
    Display(task);
}
void MhContBDisplay(Task* task) {
    Display(task);
}
void MhTruckDisplay(Task* task) {
    Display(task);
}
// The four destroy routines have the same body but must stay separate functions, since KindOf
// tells the kinds apart by their addresses.
void MhContDestroy(Task* task) {
    Destroy(task);
}
void MhCont0Destroy(Task* task) {
    Destroy(task);
}
void MhContBDestroy(Task* task) {
    Destroy(task);
}
void MhTruckDestroy(Task* task) {
    Destroy(task);
}
