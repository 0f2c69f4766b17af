// Stage 21's pot, box, grave, flags, flag stand and ruined columns (see o_so_decor.h). Their
// models, texture lists, the pot's and the box's parts lists are stage data still to come:
// nothing is drawn and the bursts throw no pieces until they come; the walkable column stands on
// a land block of our own until its template comes.
#include "src/stg21_Mirradun/o_so_decor.h"

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolemE/golem_e.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

namespace {
constexpr u8 kNone = 255;
CrashPart g_potParts[5] = {};
CrashPart g_boxParts[4] = {};

ColliShape Box(f32 cx, f32 cy, f32 cz, f32 hx, f32 hy, f32 hz) {
    return {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {cx, cy, cz}, hx, hy, hz, 0, {0, 0, 0}};
}
ColliShape Cylinder(u8 form, f32 cx, f32 cy, f32 cz, f32 r, f32 h) {
    return {0, form, 0x77, 0x0C, 0x2000, {cx, cy, cz}, r, h, 0.0f, 0, {0, 0, 0}};
}
f32 SizeOf(const TaskData1* d) {
    return d->scale.x + 1.0f;
}
s32& Pending(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
// Shapes with every centre and size times s, attached with list kind 4.
void AttachScaled(Task* task, ColliShape* shapes, s32 count, f32 s) {
    for (s32 i = 0; i < count; i++) {
        ColliShape& c = shapes[i];
        c.centre = {c.centre.x * s, c.centre.y * s, c.centre.z * s};
        c.a *= s;
        c.b *= s;
        c.c *= s;
    }
    ColliAttach(task, shapes, count, 4);
}
bool Start(Task* task, TaskRoutine exec) {
    if (!task->data1 || ComObjCull(task)) return false;
    task->exec = exec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    return true;
}
void Pieces(Task* task, const CrashPart* parts, s32 count, f32 raise) {
    const TaskData1* d = task->data1;
    if (!parts[0].model) return;
    const f32 h = LandGetGroundHeight(d->pos.x, d->pos.y + raise + 1.0f, d->pos.z, nullptr);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + raise, d->pos.z};
    const KZS_VECTOR up = {0.0f, 0.25f, 0.0f};
    CrashPiecesFromList(&at, (KZS_ANGLE)d->ang[1], parts, count, 0.7f, 0.35f, &up, h, 0x50);
}
const KZS_OBJECT* ColumnTemplate() {
    static ComObjBlock column;
    ComObjBlockOnce(&column, 30.0f, 0.0f, 300.0f, 30.0f);
    return &column.node;
}
} // namespace

void Stg21TsuboCreate(Task* task) {
    if (!Start(task, Stg21TsuboExec)) return;
    const ColliShape shape = {0, COLLI_FORM_CYLINDER, 0x77, 0x04, 0x4400, {0.0f, 7.5f, 0.0f}, 5.0f, 7.5f, 0.0f,
                              0, {0, 0, 0}};
    ColliAttach(task, &shape, 1, 4);
    task->data1->action = 0;
    task->data1->index = kNone;
}

void Stg21TsuboExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (d->index != kNone) {
        d->action = d->index;
        d->index = kNone;
    }
    if (d->action != 0) return;
    if (GolemEStruckBy(task))
        Stg21TsuboBurst(task);
    else
        ColliEnlist(task);
}

void Stg21TsuboBurst(Task* task) {
    TaskData1* d = task->data1;
    Pieces(task, g_potParts, 5, 2.0f);
    SeStartAt(4, &d->pos, nullptr, 0, 50);
    if (task->setStatus) task->setStatus->flags &= (u16)~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    d->action = 1;
    task->exec = TaskRelease;
}

void HakoCreate(Task* task) {
    if (!Start(task, HakoExec)) return;
    TaskData1* d = task->data1;
    const bool broken = task->setStatus && task->setStatus->userByte;
    const ColliShape shape = broken ? Box(0, 7.5f, 0, 10, 7.5f, 10) : Box(0, 15, 0, 10, 15, 10);
    ColliAttach(task, &shape, 1, 4);
    d->action = broken ? HAKO_BROKEN : HAKO_WHOLE;
    Pending(task) = -1;
}

void HakoExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (Pending(task) >= 0) {
        d->action = (u8)Pending(task);
        Pending(task) = -1;
    }
    if (d->action == HAKO_WHOLE) {
        if (Task* by = GolemEStruckBy(task)) {
            HakoBreak(task);
            Pending(task) = HAKO_BROKEN;
            by->data1->status |= 0x4;
            return;
        }
    }
    ColliEnlist(task);
}

void HakoBreak(Task* task) {
    TaskData1* d = task->data1;
    Pieces(task, g_boxParts, 4, 16.0f);
    SeStartAt(5, &d->pos, nullptr, 0, 50);
    ColliDetach(task);
    const ColliShape stump = Box(0, 7.5f, 0, 10, 7.5f, 10);
    ColliAttach(task, &stump, 1, 4);
    if (task->setStatus) task->setStatus->userByte = 1;
}

void GraveCreate(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    ColliShape shapes[7] = {Box(0, 27.5f, 0, 25, 27.5f, 50)};
    const f32 xs[2] = {20.0f, -20.0f}, zs[3] = {45.0f, 0.0f, -45.0f};
    for (s32 i = 0; i < 6; i++) shapes[1 + i] = Cylinder(COLLI_FORM_CYLINDER, xs[i / 3], 67.5f, zs[i % 3], 5, 12.5f);
    AttachScaled(task, shapes, 7, SizeOf(task->data1));
}

void Stg21HataCreate(Task* task) {
    if (!Start(task, ObjectDeleteOutOfRange)) return;
    task->userWord = (u32)((f32)GameRandom() / 32768.0f * (f32)HATA_FRAMES);
}

void Stg21Hata2Create(Task* task) {
    Stg21HataCreate(task);
}

s32 Stg21HataFrame(const Task* task, u32 n) {
    return (s32)((task->userWord + n) % HATA_FRAMES);
}

void HatadaiCreate(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    ColliShape shape = Cylinder(COLLI_FORM_CYLINDER, 0, 50, 0, 10, 50);
    AttachScaled(task, &shape, 1, SizeOf(task->data1));
}

void Pillar2Create(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    ColliShape shape = Cylinder(COLLI_FORM_SEGMENT, 0, 80, 0, 15, 80);
    AttachScaled(task, &shape, 1, SizeOf(task->data1));
}

void Pillar3Create(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    ColliShape shapes[4] = {Box(0, 137.5f, 0, 14, 17.5f, 100), Cylinder(COLLI_FORM_CYLINDER, 0, 60, 0, 15, 60),
                            Cylinder(COLLI_FORM_CYLINDER, 0, 60, 85, 15, 60),
                            Cylinder(COLLI_FORM_CYLINDER, 0, 60, -85, 15, 60)};
    AttachScaled(task, shapes, 4, SizeOf(task->data1));
}

void Pillar4Create(Task* task) {
    if (!Start(task, Pillar4Exec)) return;
    task->dest = DynLandRelease;
    const TaskData1* d = task->data1;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    DynLandTake(task, ColumnTemplate(), 7u, &scale, ang, 1u);
}

void Pillar4Exec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_OBJECT* node = DynLandSlot(task);
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    ComObjNearBit(d, &at, 153.0f * SizeOf(d) + 15.0f);
}
