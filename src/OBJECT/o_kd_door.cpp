// Key doors: closed until the key is found, then the leaf travels (p2 + 1) x 55 units at 1/12 a
// step, shaking, raising dust under a rising leaf, and the door retires for good.
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_grodai.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/set.h"
#include "src/shake_wave.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
const char kFile[] = "o_kd_door";

// One wave per axis for the shake of an opening door. kW2 runs along the leaf's line of travel and
// kW1 across it, so KdDoorDisplay swaps the two for a sliding door.
const ShakeWavePair kW1[3] = {{9984, 0.1f}, {3728, 0.12f}, {384, 0.1f}};
const ShakeWavePair kW2[3] = {{12432, 0.1f}, {3728, 0.12f}, {224, 0.3f}};
const ShakeWavePair kW3[3] = {{12048, 0.03f}, {4880, 0.03f}, {2144, 0.07f}};

// Arguments are the box centre, then its half sizes: the leaf's 29.5 reaches the inner face of a
// side post, 34.5 - 5.
#define KDDOOR_BOX(cx, cy, cz, hx, hy, hz)                                                                   \
    {                                                                                                        \
        0, COLLI_FORM_BOX, 0x77, 0, 0, {cx, cy, cz}, hx, hy, hz, 0, {                                        \
            0, 0, 0                                                                                          \
        }                                                                                                    \
    }
// The leaf must stay first, because MoveLeaf shifts shape 0 only; the other four form the frame
// and stay put.
const ColliShape kUpright[KDDOOR_SHAPES] = {
    KDDOOR_BOX(0.0f, 27.5f, 0.0f, 29.5f, 32.5f, 5.0f), KDDOOR_BOX(0.0f, -7.0f, 0.0f, 32.5f, 5.5f, 10.0f),
    KDDOOR_BOX(34.5f, 27.5f, 0.0f, 5.0f, 32.5f, 10.0f), KDDOOR_BOX(-34.5f, 27.5f, 0.0f, 5.0f, 32.5f, 10.0f),
    KDDOOR_BOX(0.0f, 62.0f, 0.0f, 32.5f, 7.5f, 10.0f)};
// The upright set with y and z exchanged, to match the quarter turn about x that Place gives a
// lying door.
const ColliShape kLying[KDDOOR_SHAPES] = {
    KDDOOR_BOX(0.0f, 0.0f, 27.5f, 29.5f, 5.0f, 32.5f), KDDOOR_BOX(0.0f, 0.0f, -7.0f, 32.5f, 10.0f, 5.5f),
    KDDOOR_BOX(34.5f, 0.0f, 27.5f, 5.0f, 10.0f, 32.5f), KDDOOR_BOX(-34.5f, 0.0f, 27.5f, 5.0f, 10.0f, 32.5f),
    KDDOOR_BOX(0.0f, 0.0f, 62.0f, 32.5f, 10.0f, 7.5f)};
#undef KDDOOR_BOX

bool Lying(const Task* task) {
    return task->userWord == 1;
}
// Rotation x is not an angle here: the low three bits are the key number, 0 to 7, and higher bits
// hold the slide flags.
s32 Key(const TaskData1* d) {
    return d->ang[0] & 7;
}
f32 Param(f32 p) {
    return SetParamFloat(p) + 1.0f;
}

// Scales along the matrix's own axes and leaves the fourth column alone, so the position already
// set is kept, while translations added afterwards are scaled.
void ScaleColumns(KZS_MATRIX* m, f32 x, f32 y, f32 z) {
    for (s32 r = 0; r < 3; r++) {
        m->m[r * 4 + 0] *= x;
        m->m[r * 4 + 1] *= y;
        m->m[r * 4 + 2] *= z;
    }
}

// The matrix of a door that does not slide: its place, raised by the offset (a lying door turned
// flat and moved along its own y), and its drawing scale.
void Place(const Task* task, f32 offset, KZS_MATRIX* m) {
    const TaskData1* d = task->data1;
    const bool lying = Lying(task);
    kzTranslate(m, d->pos.x, d->pos.y + (lying ? 0.0f : offset), d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (lying) {
        kzRotateX(m, 0x4000);
        kzTranslate(m, 0.0f, offset, 0.0f);
    }
    // Scaling comes last so that the offset stays in unscaled units, the same ones Travel and
    // MoveLeaf use.
    ScaleColumns(m, Param(d->scale.x), Param(d->scale.y), Param(d->scale.z));
}

// With a y factor of 1 the leaf goes 55 units, about 660 steps at 1/12 a step; a factor of 2
// doubles both.
f32 Travel(const TaskData1* d) {
    return Param(d->scale.y) * 55.0f;
}

// Sets the centre afresh from the total offset instead of adding to it, so no error builds up.
// 27.5 is the leaf's resting centre in both tables; a sliding leaf rests at x = 0.
void MoveLeaf(Task* task, f32 offset) {
    TaskData1* d = task->data1;
    if (!d->colli || !d->colli->shapes || d->colli->shapeCount < 1) return;
    ColliShape& leaf = d->colli->shapes[0];
    if (d->ang[0] & KDDOOR_SLIDES)
        leaf.centre.x = (d->ang[0] & KDDOOR_TOWARD_MINUS) ? -offset : offset;
    else if (Lying(task))
        leaf.centre.z = 27.5f + offset;
    else
        leaf.centre.y = 27.5f + offset;
}
} // namespace

KdDoorWork* KdDoorWorkOf(const Task* task) {
    return task ? SlotAs<KdDoorWork*>(task->work64) : nullptr;
}

void DoorTCreate(Task* task) {
    // Must be set before KdDoorCreate, which picks the collision table by it; drawing and movement
    // read it later too.
    task->userWord = 1;
    KdDoorCreate(task);
}

void KdDoorCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A nonzero byte means the door had already begun to open, so it is retired before any work or
    // collision is made.
    if (SetObjectUserByte(task)) {
        task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
        TaskRetire(task);
        return;
    }
    if (ComObjCull(task)) return;
    KdDoorWork* w = ComObjWorkNew<KdDoorWork>(task, kFile, 181, KdDoorDisplay, KdDoorExec, KdDoorDestroy);
    if (!w) return;
    d->index = KDDOOR_CLOSED;
    if (ColliAttach(task, Lying(task) ? kLying : kUpright, KDDOOR_SHAPES, 4)) ColliCalcRadius(task);
    w->offset = 0.0f;
}

void KdDoorExec(Task* task) {
    TaskData1* d = task->data1;
    KdDoorWork* w = KdDoorWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    if (d->index == KDDOOR_CLOSED) {
        KZS_VECTOR at;
        if (KdKeyState(Key(d)) == 1 && KdKeyPosGet(Key(d), &at)) {
            d->index = KDDOOR_OPENING;
            // Remembered as soon as opening starts, not when it ends, so a door removed halfway
            // does not come back closed.
            if (task->setStatus) task->setStatus->userByte = 1;
        }
    }
    // Not an else: the leaf starts moving in the same step that finds the key.
    if (d->index == KDDOOR_OPENING) {
        d->timer++;
        w->offset += 1.0f / 12.0f;
        SeKeepOwned((SeId)SE_KDDOOR, task, &d->pos, 1, 0, 30);
        if (w->offset > Travel(d)) {
            if (task->setStatus)
                SetObjectRetireNoRespawn(task);
            else
                TaskRetire(task);
            d->index = KDDOOR_DONE;
            // Leaves before the collision is enlisted, so the opened door no longer blocks in this
            // step.
            return;
        }
        if (!(d->ang[0] & KDDOOR_SLIDES)) {
            const KZS_VECTOR local = {0.0f, 0.0f, -2.5f};
            KdDoorDust(task, &local);
        }
    }
    // The leaf is moved first so that the enlisted shapes match this step's offset.
    MoveLeaf(task, w->offset);
    ColliEnlist(task);
}

void KdDoorDust(Task* task, const KZS_VECTOR* local) {
    const TaskData1* d = task->data1;
    const KdDoorWork* w = KdDoorWorkOf(task);
    if (!d || !w) return;
    // Starts from identity, not the matrix stack, so the results are world positions. The matrix
    // includes the offset, so the dust follows the leaf.
    KZS_MATRIX m = ComObjIdentity;
    Place(task, w->offset, &m);
    const f32 r = (f32)GameRandom() / 32768.0f;
    const KZS_VECTOR p = {local->x + (r * 50.0f - 25.0f), local->y, local->z};
    KZS_VECTOR at, vel;
    kzCalcPoint(&m, &at, &p, 0);
    const f32 p2 = Param(d->scale.y);
    const KZS_VECTOR v = {0.0f, 0.0f, p2 * 0.2f};
    // The velocity is turned and scaled by the matrix but not translated.
    kzCalcVector(&v, &vel, &m);
    const f32 size = (1.0f + (f32)GameRandom() / 32768.0f) * p2;
    DustSpawnD(&at, &vel, size);
}

// The door's model is the data module's; its texture list names the stage textures.
KZS_TEXTURE_NAME g_doorNames[2] = {{"sikake_22_64", 0, nullptr}, {"sikake_31_128", 0, nullptr}};
KZS_TEXTURE_LIST g_doorList = {g_doorNames, 2};
DataExportCache g_doorModel;

void KdDoorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const KdDoorWork* w = KdDoorWorkOf(task);
    if (!d || !w) return;
    auto* door = static_cast<KZS_OBJECT*>(DataExportOnce(&g_doorModel, "object_kd_door", "key door"));
    // The push is tested last, so a missing texture list returns with the matrix stack untouched.
    if (!TexListSetIfLoaded(&g_doorList) || !kzPushMatrix()) return;

    KZS_MATRIX* m = kzMatrixStack.current;
    const bool slides = (d->ang[0] & KDDOOR_SLIDES) != 0;
    const bool minus = (d->ang[0] & KDDOOR_TOWARD_MINUS) != 0;
    if (!slides) {
        Place(task, w->offset, m);
        // The timer is 0 until the door opens, so a closed door stands still.
        if (d->timer)
            kzTranslate(m, ShakeWave3(d->timer, kW1), ShakeWave3(d->timer, kW2), ShakeWave3(d->timer, kW3));
    } else {
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        // The model is laid on its side by the turn below, which carries its middle 27.5 units
        // toward the slide direction. Starting 27.5 the other way cancels that: at offset 0 and
        // scale 1 the middle is at x = 0, like the collision leaf.
        kzTranslate(m, minus ? 27.5f - w->offset : w->offset - 27.5f, 27.5f, 0.0f);
        ScaleColumns(m, Param(d->scale.x), Param(d->scale.y), Param(d->scale.z));
        if (d->timer)
            kzTranslate(m, ShakeWave3(d->timer, kW2), ShakeWave3(d->timer, kW1), ShakeWave3(d->timer, kW3));
        kzRotateZ(m, minus ? 0x4000 : -0x4000);
    }
    if (door) kzDrawObject(door);
    kzPopMatrix();
}

void KdDoorDestroy(Task* task) {
    if (KdDoorWork* w = KdDoorWorkOf(task)) MemFreeG(w, kFile, 209);
    // Cleared so that KdDoorWorkOf gives null afterwards and the other routines return early.
    task->work64 = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonKdDoorTextureLists[] = {&g_doorList, nullptr};
