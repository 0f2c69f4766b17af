// Big jump pad: the solid block in the dynamic collision list, the reach test and the launches of
// a landing player (plain for a negative time, the spring kind otherwise).
#include "src/OBJECT/o_bigjump.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
// Throws players who land on a solid pad and repeats the throw on the frames that follow. The
// first run of the exec sets the task up and launches no one: it installs the display and release
// routines, converts the scale values and registers a copy of the land template as dynamic
// collision. Later runs put that node back at the task's place, test the reach and then handle
// each player. The land node hangs on work16, while work64 holds two byte counters and no pointer.
enum : u8 { BIGJUMP_NEW = 0, BIGJUMP_RUNNING = 1, BIGJUMP_SPRING_REQUEST = 5 };

// The pad's land template is the data module's.
const KZS_OBJECT* Template() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_bigjump_cl_pad", "big jump pad"));
}

// Reach radius of the pad: the template's radius plus 32.
f32 Reach() {
    return ComObjLandRadius(Template()) + 32.0f;
}

KZS_OBJECT* SlotOf(const Task* t) {
    return SlotAs<KZS_OBJECT*>(t->work16);
}

// The two re-launch counters are the bytes of the 64-byte slot word.
u8* Counters(Task* t) {
    return reinterpret_cast<u8*>(&t->work64);
}

void Place(KZS_OBJECT* o, const TaskData1* d) {
    o->pos[0] = d->pos.x;
    o->pos[1] = d->pos.y;
    o->pos[2] = d->pos.z;
    for (s32 i = 0; i < 3; i++)
        o->ang[i] = d->ang[i];
}

void LaunchPlayer(Task* task, s32 i, bool landing) {
    TaskData1* d = task->data1;
    TaskData1* pd = PlayerData1Tbl[i];
    if (!pd) return;
    // The sign of scale.y picks the kind of launch and its size the time: 2.1 becomes 3, while
    // -2.1 becomes -2 and is passed on as 2.
    const s32 t = SetParamInt(std::ceil(d->scale.y));
    const KZS_VECTOR speed = {d->scale.x, d->scale.z + 3.2f, 0.0f};
    const KZS_ANGLE ang[3] = {0, d->ang[1] + 0x8000, 0};
    if (t < 0) {
        PlayerLaunchLocal(i, &speed, ang, -t);
    } else if (!((pd->status & PLST_REQUEST) && pd->index == PLREQ_STOP)) {
        // A player with a stop request pending is not launched, though the sound below still
        // plays.
        PlayerLaunchLocal(i, &speed, ang, t);
        if (pd->status & PLST_REQUEST) pd->index = BIGJUMP_SPRING_REQUEST;
    }
    SeStartOnceAt(SE_BIG_JUMP, task, &d->pos, 0, 120);
    if (landing) VibStart(i, 15, 0, 4);
}

// The pad's two models and the second one's scroll are the data module's.
const char* const kPadNames[3] = {"object_bigjump_base", "object_bigjump_arrow", "bigjump_uvcinfo"};
DataExportTable<3> g_pad = {kPadNames, "big jump pad"};

void BigJumpDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* base = g_pad.RootModel(0);
    KZS_CHUNK_MODEL* arrow = g_pad.RootModel(1);
    const UvAnim* scroll = static_cast<const UvAnim*>(g_pad.Get(2));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // The turn order is z, y, x here, unlike the tilted spring's z, x, y.
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    if (base) kzDrawModel(base);
    if (arrow) {
        if (scroll) UvAnimApply(scroll, arrow, GameFrameCount);
        kzDrawModel(arrow);
    }
    kzPopMatrix();
}

void BigJumpFree(Task* task) {
    if (KZS_OBJECT* slot = SlotOf(task)) {
        // The node leaves the collision list before its slot is freed, or the list would keep a
        // pointer to it.
        DynColliRemove(task, slot);
        LandSlotFree(slot);
    }
    task->work64 = nullptr;
    task->work16 = nullptr;
}
} // namespace

void BigJumpExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    u8* counter = Counters(task);
    if (d->action == BIGJUMP_NEW) {
        task->disp = BigJumpDisplay;
        task->dest = BigJumpFree;
        d->action = BIGJUMP_RUNNING;
        d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
        task->work64 = nullptr;
        const KZS_OBJECT* tmpl = Template();
        if (KZS_OBJECT* slot = tmpl && tmpl->model ? LandSlotNew() : nullptr) {
            LandNodeCopy(slot, tmpl);
            // Changed after the copy, since copying the template later would overwrite these
            // values.
            slot->evalFlags &= ~3u;
            slot->scale[0] = slot->scale[1] = slot->scale[2] = 1.0f;
            Place(slot, d);
            SlotSet(task->work16, slot);
            DynColliAdd(0x101u | LandSizeClass(Reach()), slot, task);
        }
        return;
    }
    if (KZS_OBJECT* slot = SlotOf(task)) Place(slot, d);
    if (!PlayerInSphere(&d->pos, Reach())) {
        d->status &= (u16)~BIGJUMP_IN_REACH;
        // Leaving the reach ends what is left of both launch series at once.
        counter[0] = counter[1] = 0;
        return;
    }
    d->status |= BIGJUMP_IN_REACH;
    for (s32 i = 0; i < 2; i++) {
        if (counter[i] > 0) {
            LaunchPlayer(task, i, false);
            counter[i]--;
        } else if (PlayerData1Tbl[i] && (PlayerData1Tbl[i]->status & 0x3) && PlayerWorkTbl[i] &&
                   PlayerWorkTbl[i]->carrier == task) {
            // The landing launches once here and the counter once on each of the next 20 frames,
            // 21 in all; the landing test is not made again until the counter is 0.
            counter[i] = BIGJUMP_RELAUNCHES;
            LaunchPlayer(task, i, true);
        }
    }
}
