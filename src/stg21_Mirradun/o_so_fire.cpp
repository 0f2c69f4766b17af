// Stage 21's fires, torch lights, chimneys and light shafts (see o_so_fire.h).
#include "src/stg21_Mirradun/o_so_fire.h"

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

namespace {
enum : u32 { ROW_FIRE2 = 0, ROW_FIRE3 = 1, ROW_FIRE4 = 2, ROW_WALL = 3 };
struct FireRow {
    ColliShape shapes[2];
    s32 shapeCount;
    f32 soundHeight;
};
ColliShape Sphere(f32 cy, f32 cz, f32 r) {
    return {0, COLLI_FORM_SPHERE, 0x77, 0x22, 0x400, {0.0f, cy, cz}, r, 0.0f, 0.0f, 0, {0, 0, 0}};
}
ColliShape Cylinder(f32 cy, f32 r, f32 h) {
    return {0, COLLI_FORM_CYLINDER, 0xFF, 0x0C, 0x2000, {0.0f, cy, 0.0f}, r, h, 0.0f, 0, {0, 0, 0}};
}
// The template values (centres and sizes times s at creation).
const FireRow kRows[4] = {{{Sphere(20, 0, 20), {}}, 1, 40.0f},
                          {{Sphere(35, 0, 7.5f), Cylinder(15, 7.5f, 15)}, 2, 40.0f},
                          {{Sphere(6, 0, 7), {}}, 1, 12.0f},
                          {{Sphere(5, 3, 6), {}}, 1, 10.0f}};
// The torch light: direction (replaced when added), intensity 100, ambient 0.2, a warm colour.
const ObjLight kTorch = {{0.3f, 0.1f, 1.0f}, 100.0f, 0.2f, {1.0f, 0.75f, 0.25f}};

// The fire bases, the two flames, the chimney and smoke frames and the light shaft are stage
// data still to come: nothing is drawn until they come.
f32 SizeOf(const TaskData1* d) {
    return d->scale.x + 1.0f;
}
u32& Counter(Task* t) {
    return t->userWord;
}
f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// The crackle, kept while player 1 is within 100 of the fire's sound point.
void Crackle(Task* task) {
    const TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + kRows[task->spare].soundHeight * SizeOf(d), d->pos.z};
    if (kzDistance(&p->pos, &at) < 100.0f) SeKeepOwned(2, task, &at, 1, 25, 15);
}

void Create(Task* task, u32 row) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->spare = row;
    task->exec = FireExec;
    task->disp = FireDraw;
    task->disp2 = FireFlameDraw;
    task->dest = NullRoutine;
    const f32 s = SizeOf(d);
    ColliShape shapes[2];
    for (s32 i = 0; i < kRows[row].shapeCount; i++) {
        shapes[i] = kRows[row].shapes[i];
        shapes[i].centre = {shapes[i].centre.x * s, shapes[i].centre.y * s, shapes[i].centre.z * s};
        shapes[i].a *= s;
        shapes[i].b *= s;
    }
    ColliAttach(task, shapes, kRows[row].shapeCount, 4);
    d->ang[0] = d->ang[2] = 0;
    Counter(task) = (u32)(Random01() * 16.0f);
    if (row == ROW_FIRE4) Crackle(task);
}
} // namespace

void Fire2Create(Task* task) {
    Create(task, ROW_FIRE2);
}
void Fire3Create(Task* task) {
    Create(task, ROW_FIRE3);
}
void Fire4Create(Task* task) {
    Create(task, ROW_FIRE4);
}
void WallFireCreate(Task* task) {
    Create(task, ROW_WALL);
}

s32 FireFrame(const Task* task) {
    return (s32)task->userWord;
}

void FireExec(Task* task) {
    if (ComObjCull(task)) return;
    ColliEnlist(task);
    if (task->spare != ROW_FIRE4) Crackle(task);
    if (++Counter(task) >= FIRE_FRAMES) Counter(task) = 0;
}

void FireDraw(Task*) {}
void FireFlameDraw(Task*) {}

void TorchLightCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, d->scale.x * d->scale.x)) return;
    task->exec = TorchLightExec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
}

void TorchLightExec(Task* task) {
    TaskData1* d = task->data1;
    if (SetObjectCullFar(task, d->scale.x * d->scale.x)) return;
    for (s32 player = 0; player < 2; player++)
        if (ObjLight* light = ObjLightAdd(player, &d->pos, &kTorch, d->scale.x)) ObjLightFlicker(light);
}

void ChimneyCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    Counter(task) = 0;
    task->exec = ChimneyExec;
    task->disp = ChimneyDraw;
    task->disp2 = ChimneySmokeDraw;
    task->dest = NullRoutine;
    d->action = 0;
}

void ChimneyExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (d->action == 1 && (GameFrameCount & 1) == 0) {
        if (++Counter(task) >= CHIMNEY_PUFF_STEPS) {
            d->action = 0;
            Counter(task) = 0;
        }
    }
    if (d->action == 0 && Random01() < 0.0033333334f) {
        d->action = 1;
        Counter(task) = 0;
    }
}

s32 ChimneyStep(const Task* task) {
    return (s32)task->userWord;
}

void ChimneyDraw(Task*) {}
void ChimneySmokeDraw(Task*) {}

void LightShaftCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = LightShaftDraw;
    task->dest = NullRoutine;
    Counter(task) = (u32)(Random01() * 65536.0f);
}

void LightShaftDraw(Task*) {}
