// The alarm eyes (see o_eq_eye.h).
#include "src/stg26_Palvane/o_eq_eye.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/o_eq_robot.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Eyes on a ring around player 1 aim at him, shoot a beam and spin away. EyePlacesBuild has to run
// first: it records the ring's centre and lists the free places, from which ObjectEyeCreate draws
// at random. ObjectEyeExec then steps each eye through appear, beam and vanish, with changes of
// state passing through the work's next field. RobotLiveEyes goes up when an eye is complete and
// down when ObjectEyeEnd frees its work.
const char kFile[] = "o_eq_eye";
// The eye, its beam and their texture list are the data module's.
DataExportCache g_eyeModel, g_beamModel, g_tex;
// Player 1's position when the free places were found: the places stand around it, also for a
// second alarm that takes the places left while player 1 has moved on.
KZS_VECTOR g_placeCentre;

// The order matters: shape 0 is the eye's sphere, shape 1 the beam's segment, which BeamLength and
// ColliShapeDisable address by index.
const ColliShape kShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, 0, 0, 0, {0.0f, 1.7276f, -3.2056f}, 2.5f, 1.0f, 0.0f, 0, {0, 0x4000, 0}}};

EyeWork* WorkOf(Task* task) {
    return task ? SlotAs<EyeWork*>(task->work56) : nullptr;
}

// The angles come from the vector that runs from the centre out to the eye, the same direction
// Beam uses when it follows the player.
void EyePlace(Task* task, const KZS_VECTOR& centre, s32 place) {
    TaskData1* d = task->data1;
    const KZS_VECTOR o = EyePlaceOffset(place);
    d->pos = {centre.x + o.x, centre.y + o.y, centre.z + o.z};
    s32 ax = 0, ay = 0;
    DirToAngles(&ax, o.x, o.y, o.z, &ay);
    d->ang[0] = ax;
    d->ang[1] = ay;
    d->ang[2] = 0;
}

void BeamLength(Task* task, f32 length) {
    ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    if (c && c->shapes && c->shapeCount > 1) c->shapes[1].b = length;
}

// Runs once per change of state, before that state's first step. EYE_APPEAR needs no case because
// ObjectEyeCreate sets it directly.
void Enter(EyeWork* w, Task* task) {
    if (w->state == EYE_BEAM) {
        SeStart(6, task, 0, 100);
        SeSetVolume(task, 6, 25);
    } else if (w->state == EYE_VANISH) {
        w->beam = 0.0f;
        BeamLength(task, 0.0f);
        ColliShapeDisable(task, 1);
        w->spinSpeed = 1024;
        w->scaleStep[0] = -0.015f;
        w->scaleStep[1] = 0.04f;
        w->scaleStep[2] = 0.01f;
    }
}

// Each frame adds a quarter of the distance to the beam: at distance 32 it grows by 8, reaches the
// player at frame 4 and is 160 long at frame 20. From then on the aim is frozen and the drawn
// length falls by 8 a frame, to 80 at frame 30, when the vanish is requested. Without a player the
// distance counts as 0 and the angles stay.
void Beam(EyeWork* w, Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    TaskData1* d = task->data1;
    const f32 dist = p ? kzDistance(&p->pos, &d->pos) : 0.0f;
    if (w->phase == 0) {
        if (p) {
            s32 ax = 0, ay = 0;
            DirToAngles(&ax, d->pos.x - p->pos.x, d->pos.y - p->pos.y, d->pos.z - p->pos.z, &ay);
            d->ang[0] = ax;
            d->ang[1] = ay;
        }
        w->beam = dist * 0.25f * (f32)w->frames;
        BeamLength(task, w->beam);
        if (w->frames == 20) {
            w->phase = 1;
            w->retract = w->beam;
            w->retractStep = dist * 0.25f;
        }
    } else {
        // Only the drawn length shrinks here; the collision segment keeps its length from frame 20
        // until Enter clears it.
        w->retract -= w->retractStep;
    }
    if (w->frames == 30) w->next = EYE_VANISH;
}

// The steps themselves change each frame, so the motion speeds up. The x scale reaches 0 on the
// 23rd call, while scale[2] first grows a little and passes 0 after about 32 calls, which ends the
// eye.
void Vanish(EyeWork* w, Task* task) {
    w->spinSpeed += 256;
    w->scaleStep[0] -= 0.0025f;
    w->scaleStep[2] -= 0.0025f;
    w->scaleStep[1] += 0.01f;
    w->spinAngle += w->spinSpeed;
    for (s32 i = 0; i < 3; i++) w->scale[i] += w->scaleStep[i];
    if (w->scale[0] < 0.0f) w->scale[0] = 0.0f;
    if (w->scale[2] < 0.0f) {
        w->scale[2] = 0.0f;
        // The release waits for the next exec because ObjectEyeExec still uses the work and the
        // collision after this call returns.
        task->exec = TaskRelease;
    }
}
} // namespace

KZS_VECTOR EyePlaceOffset(s32 i) {
    // Twelve steps of 5461 make 65532, almost the full turn of 65536, so the places lie about 30
    // degrees apart. Place 0 is at (0, 20, 25), place 3 close to (25, 20, 0).
    const KZS_ANGLE a = (KZS_ANGLE)(i * 5461);
    return {25.0f * kzSin(a), 20.0f, 25.0f * kzCos(a)};
}

void EyePlacesBuild() {
    // Cleared before the player test, so that without a player no stale place can be handed out.
    RobotFreeEyeCount = 0;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    g_placeCentre = p->pos;
    const CameraView* v = CameraViewPtr[CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0];
    // This is the length of every offset, the root of 25 x 25 + 20 x 20; dividing by it gives a
    // unit direction, and the ray ends exactly at the place.
    const f32 length = 32.0156f;
    for (s32 i = 0; i < EYE_PLACES; i++) {
        const KZS_VECTOR o = EyePlaceOffset(i);
        const KZS_VECTOR at = {p->pos.x + o.x, p->pos.y + o.y, p->pos.z + o.z};
        LandRayCastQuery q{};
        q.length = length;
        q.origin = p->pos;
        q.dir = {o.x / length, o.y / length, o.z / length};
        if (LandRayCast(&q) && q.distance <= length) continue;
        if (v && kzDistance(&v->pos, &at) < 25.0f) continue;
        RobotFreeEyes[RobotFreeEyeCount++] = i;
    }
}

Task* ObjectEyeCreate(s32) {
    if (RobotFreeEyeCount <= 0) return nullptr;
    Task* t = TaskNewLinked(2, ObjectEyeExec, "ObjectEyeExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    EyeWork* w = t->data1 ? static_cast<EyeWork*>(MemCallocG(1, sizeof(EyeWork), kFile, 434)) : nullptr;
    // A failure here comes before the destructor is set and the eye is counted, so RobotLiveEyes
    // stays balanced.
    if (!w) {
        TaskRelease(t);
        return nullptr;
    }
    SlotSet(t->work56, w);
    t->disp = ObjectEyeDisp;
    t->dest = ObjectEyeEnd;
    // Scales the random number to the list: 16384 with 12 places free gives index 6. The clamp
    // below keeps the index inside the list.
    s32 k = (s32)((f32)GameRandom() / 32768.0f * (f32)RobotFreeEyeCount);
    if (k >= RobotFreeEyeCount) k = RobotFreeEyeCount - 1;
    w->place = RobotFreeEyes[k];
    // Closes the gap so that the first RobotFreeEyeCount entries stay valid and no two eyes draw
    // the same entry.
    for (s32 i = k; i + 1 < RobotFreeEyeCount; i++) RobotFreeEyes[i] = RobotFreeEyes[i + 1];
    RobotFreeEyeCount--;
    EyePlace(t, g_placeCentre, w->place);
    ColliAttach(t, kShapes, 2, 4);
    w->state = EYE_APPEAR;
    w->next = -1;
    for (f32& s : w->scale) s = 1.0f;
    RobotLiveEyes++;
    return t;
}

void ObjectEyeExec(Task* task) {
    EyeWork* w = WorkOf(task);
    if (!w) return;
    // A request takes effect at the start of the following call, with the frame count back at 0;
    // EYE_APPEAR therefore lasts a single call.
    if (w->next != -1) {
        w->state = w->next;
        w->next = -1;
        w->frames = 0;
        Enter(w, task);
    }
    if (w->state == EYE_APPEAR)
        w->next = EYE_BEAM;
    else if (w->state == EYE_BEAM)
        Beam(w, task);
    else
        Vanish(w, task);
    w->frames++;
    // A vanishing eye carries on whatever RobotPlayRuns says. Any other eye is sent to vanish once
    // it returns false, which also overrides a beam requested in this same call.
    if (w->state == EYE_VANISH || RobotPlayRuns())
        ColliEnlist(task);
    else
        w->next = EYE_VANISH;
}

void ObjectEyeEnd(Task* task) {
    EyeWork* w = WorkOf(task);
    if (!w) return;
    MemFreeG(w, kFile, 461);
    // With the slot cleared, WorkOf gives null and the other methods return early; a second call
    // here would neither free nor count down again.
    task->work56 = nullptr;
    RobotLiveEyes--;
}

void ObjectEyeDisp(Task* task) {
    const EyeWork* w = WorkOf(task);
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* eye = DataChunkModelOnce(&g_eyeModel, "object_stg26_eye", "stage 26 eye");
    if (!w || !d || !eye || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // The eye and its beam draw with the eye's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg26_eye", "stage 26 eye");
    if (w->state == EYE_VANISH) {
        // Vanishing: spun and squashed, glowing.
        kzRotateY(kzMatrixStack.current, w->spinAngle);
        kzScale(w->scale[0], w->scale[1], w->scale[0]);
        if (listed) DrawModelAdditiveTint(eye, 0xFFFFFFFFu);
    } else {
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
        if (listed) kzDrawModel(eye);
        if (w->state == EYE_BEAM) {
            // The beam inherits the eye's position and rotation and is stretched along z alone, by
            // the growing length in phase 0 and the shrinking one in phase 1.
            kzScale(1.0f, 1.0f, w->phase ? w->retract : w->beam);
            KZS_CHUNK_MODEL* beam = DataChunkModelOnce(&g_beamModel, "object_stg26_eye_beam", "stage 26 eye");
            DrawModelAdditiveTint(listed ? beam : nullptr, 0xFFFFFFFFu);
        }
    }
    kzPopMatrix();
}
