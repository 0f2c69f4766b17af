// The ghost boss's sand-glass (made with the boss, carried by the minion, dropped when the minion
// is destroyed) and the arena's doors ("DOOR"), which open while a sand-glass of their key runs
// and close in sixteen eased steps of 3 as its sand runs out.
#include <cmath>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

Task* BogySandglassCreate(Task* boss, Task* carrier) {
    Task* minion = carrier ? BogyMinion(carrier) : nullptr;
    const TaskData1* from = minion ? minion->data1 : (boss ? boss->data1 : nullptr);
    if (!from) return nullptr;
    const KZS_VECTOR at = {from->pos.x, from->pos.y + 10.0f, from->pos.z};
    return SandglassSpawn(BOGY_SANDGLASS_KEY, &at, from->ang[1], BOGY_SANDGLASS_FRAMES);
}

s32 BogySandglassCarry(Task* sandglass, Task* carrier) {
    if (!sandglass || !sandglass->data1) return 0;
    Task* minion = carrier ? BogyMinion(carrier) : nullptr;
    const ColliInfo* ci = minion ? minion->data1->colli : nullptr;
    const bool destroyed = ci && ci->shapeCount > 0 && (ci->shapes[0].attr & COLLI_ATTR_DISABLED);
    if (!minion || destroyed) {
        SandglassThrow(sandglass, BogyDir({BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z}, sandglass->data1->pos));
        return 0;
    }
    const TaskData1* m = minion->data1;
    KZS_VECTOR at = m->pos;
    if (carrier->data1->status & 0x100) {
        at.x += 20.0f * kzSin(m->ang[1] + 0x4000);
        at.z += 20.0f * kzCos(m->ang[1] + 0x4000);
    } else {
        at.y += 20.0f;
    }
    SandglassCarry(sandglass, &at, 0x4000);
    return 1;
}

namespace bogy {
s8 DoorVolume(f32 base, f32 slope, f32 height) {
    // A camera far below (or above) the door gives a volume past the byte's range: it is held at
    // the loudest (quietest) volume instead of wrapping round.
    const f32 v = base - slope * height / 200.0f;
    if (!(v > -128.0f)) return -128;
    if (v >= 127.0f) return 127;
    return (s8)(s32)v;
}
namespace {
constexpr f32 kOpen = 48.0f;
const ColliShape kUpright = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 25.0f, 5.0f}, 25.0f, 25.0f, 5.0f, 0, {0, 0, 0}};
const ColliShape kCeiling = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, -5.0f, 0.0f}, 25.0f, 5.0f, 25.0f, 0, {0, 0, 0}};

// The two door models come from the data module; both draw with the one-entry list below.
DataExportCache g_upright, g_ceiling;
KZS_TEXTURE_NAME g_texNames[1] = {{"dz_ghostceilingdoor", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

KZS_VECTOR* Home(Task* t) {
    return reinterpret_cast<KZS_VECTOR*>(t->work64->word);
}
f32 CameraHeight(const TaskData1* d) {
    return (CameraData1 ? CameraData1->pos.y : d->pos.y) - d->pos.y;
}
void OpeningSound(TaskData1* d) {
    SeKeep(6, reinterpret_cast<void*>(DoorExec), 1, DoorVolume(125.0f, 25.0f, CameraHeight(d)), 120);
}
void MovingSound(TaskData1* d) {
    SeKeep(7, reinterpret_cast<void*>(DoorExec), 1, DoorVolume(120.0f, 45.0f, CameraHeight(d)), 10);
}
void ClosingSound(TaskData1* d) {
    SeStart(8, reinterpret_cast<void*>(DoorExec), 0, DoorVolume(120.0f, 45.0f, CameraHeight(d)));
}

// The sand-glass of the door's key while it runs, else null.
Task* RunningGlass(Task* door) {
    Task* g = DoorSandglassGet((u8)door->data1->ang[2]);
    return g && g->data1->action == SANDGLASS_RUNNING ? g : nullptr;
}
s32 ElapsedFrames(Task* g) {
    const SandglassWork* w = SandglassWorkOf(g);
    return w ? w->count : 0;
}
f32 Elapsed(Task* g) {
    return (f32)ElapsedFrames(g);
}

// The glass stopped or went away while the door was opening or open: shut at once.
void Slam(Task* t) {
    t->data1->scale.x = 0.0f;
    ClosingSound(t->data1);
    DoorStateSet(t, 0);
}

// The running glass of an opening or open door; without one the door slams and null is returned.
Task* GlassOrSlam(Task* t) {
    Task* g = RunningGlass(t);
    if (!g) Slam(t);
    return g;
}

void Closed(Task* t) {
    if (RunningGlass(t)) DoorStateSet(t, 1);
}

void Opening(Task* t) {
    Task* g = GlassOrSlam(t);
    if (!g) return;
    TaskData1* d = t->data1;
    // The angles are taken from the frame count in whole numbers: a SET sand-glass may run for
    // more frames than an angle product held in a float converts back from.
    const s32 n = ElapsedFrames(g);
    d->scale.x = (1.0f - kzCos(n * 0x555)) * kOpen;
    if (n >= 12) {
        d->scale.x = kOpen;
        d->scale.y = 0.2f;
        OpeningSound(d);
        DoorStateSet(t, 2);
    }
}

void Open(Task* t) {
    Task* g = GlassOrSlam(t);
    if (!g) return;
    TaskData1* d = t->data1;
    const s32 n = ElapsedFrames(g);
    d->scale.x = kOpen + d->scale.y * kzCos((n - 12) * 0x8000);
    d->scale.y *= 0.9f;
    if ((f32)n >= g->data1->scale.x * 0.0667f + 12.0f) {
        d->scale.x = kOpen;
        DoorStateSet(t, 3);
    }
}

void Closing(Task* t) {
    TaskData1* d = t->data1;
    Task* g = RunningGlass(t);
    if (!g) {
        d->scale.x = 0.0f;
        DoorStateSet(t, 0);
        return;
    }
    const f32 duration = g->data1->scale.x;
    const f32 c = duration * 0.0667f + 12.0f;
    const s32 step = SetParamInt(duration - c) / 16;
    const s32 passed = SetParamInt(Elapsed(g) - c);
    if (step > 0) {
        const s32 k = passed / step;
        const s32 f = passed % step;
        const f32 ease = 1.0f - kzCos((s32)((f32)f / (f32)step * (f32)0x4000));
        f32 open = kOpen - (3.0f * (f32)k + 3.0f * ease);
        d->scale.x = open < 0.0f ? 0.0f : open;
    } else {
        d->scale.x = 0.0f;
    }
    MovingSound(d);
}

void (*const kStates[4])(Task*) = {Closed, Opening, Open, Closing};
} // namespace

void DoorStateSet(Task* door, s32 state) {
    door->data1->index = (u8)state;
}

void DoorStateApply(Task* door) {
    TaskData1* d = door->data1;
    if (d->index != 255) {
        d->action = d->index;
        d->index = 255;
    }
}

Task* DoorSandglassGet(s32 key) {
    Task* g = SandglassFind(key);
    return g && g->data1 ? g : nullptr;
}

void DoorCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    if (!task->data1 || !task->work64) return;
    TaskData1* d = task->data1;
    task->disp = DoorDisplay;
    task->exec = DoorExec;
    task->dest = NullRoutine;
    ColliAttach(task, d->ang[0] == 0 ? &kUpright : &kCeiling, 1, 4);
    d->scale.x = 0.0f;
    d->action = 0;
    d->index = 255;
    *Home(task) = d->pos;
}

void DoorExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    DoorStateApply(task);
    if (d->action < 4) kStates[d->action](task);
    const KZS_VECTOR& home = *Home(task);
    if (d->ang[0] != 0) {
        d->pos.x = home.x + d->scale.x * kzSin(d->ang[1]);
        d->pos.z = home.z + d->scale.x * kzCos(d->ang[1]);
    } else {
        d->pos.y = home.y + d->scale.x;
    }
    ColliEnlist(task);
}

void DoorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        KZS_CHUNK_MODEL* door = d->ang[0] != 0
                                    ? DataChunkModelOnce(&g_ceiling, "object_bossbogy_door_ceiling", "DOOR")
                                    : DataChunkModelOnce(&g_upright, "object_bossbogy_door_upright", "DOOR");
        if (door && TexListSetIfLoaded(&g_tex)) kzDrawModel(door); // only with its picture
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

KZS_TEXTURE_LIST* DoorTextureLists[] = {&g_tex, nullptr};
} // namespace bogy
