// Stage 23's waving flags HATA and HATA2, the spinning staff STAFF and the animated OIL (see
// o_ul_objects.h). Their models, flag frame sets, the staff's piece trees and fall motions and the
// oil's motion and shape motion come from the data module; a missing one draws nothing (a staff
// without its fall motion stops at once, an oil without its motion stays on frame 0).
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The exports the four objects draw from. The flag sets keep one frame per node down the child
// links (90 frames for the even kind, 74 for the odd one); HATA2's poles come in two kinds; the
// staff in two looks, each with its fallen tree and fall motion and its piece tree.
enum : s32 {
    H_FLAG0, H_FLAG1, H_FLAG_TEX, H_POLE, H_POLE_TEX, H_POLE2_0, H_POLE2_1, H_POLE2_0_TEX, H_POLE2_1_TEX,
    H_STAFF0, H_STAFF1, H_STAFF0_TEX, H_STAFF1_TEX, H_FALL0, H_FALL1, H_FALL_MOTION0, H_FALL_MOTION1,
    H_PARTS0, H_PARTS1, H_OIL, H_OIL_TEX, H_OIL_MOTION, H_OIL_SHAPE, H_COUNT
};
const char* const kNames[H_COUNT] = {
    "object_stg23_hata_flag0",   "object_stg23_hata_flag1",   "texlist_stg23_hata_flag",
    "object_stg23_hata_pole",    "texlist_stg23_hata_pole",   "object_stg23_hata2_pole0",
    "object_stg23_hata2_pole1",  "texlist_stg23_hata2_pole0", "texlist_stg23_hata2_pole1",
    "object_stg23_staff0",       "object_stg23_staff1",       "texlist_stg23_staff0",
    "texlist_stg23_staff1",      "object_stg23_staff_fall0",  "object_stg23_staff_fall1",
    "motion_stg23_staff_fall0",  "motion_stg23_staff_fall1",  "object_stg23_staff_parts0",
    "object_stg23_staff_parts1", "object_stg23_oil",          "texlist_stg23_oil",
    "motion_stg23_oil",          "shape_stg23_oil"};
DataExportTable<H_COUNT> g_hata = {kNames, "stage 23 flags"};
CrashPart g_staffParts[2][3] = {};

// The frame count of a motion export, 0 without it.
s32 Frames(s32 n) {
    const KZS_MOTION* m = g_hata.As<const KZS_MOTION>(n);
    return m ? (s32)m->frameCount : 0;
}
s32 StaffLook(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
s32 FallFrames(const TaskData1* d) {
    return Frames(H_FALL_MOTION0 + StaffLook(d));
}
s32 OilLength() {
    return Frames(H_OIL_MOTION);
}
f32 Size(const TaskData1* d) {
    return d->scale.x + 1.0f;
}
// Push, translate to the object and turn it by its facing; false when the stack is full.
bool Place(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    return true;
}
// The flag of the kind at its current frame, scaled by s, in a matrix of its own.
void FlagDraw(const Task* task, s32 kind, f32 s) {
    const s32 frames = kind ? FLAG_FRAMES_ODD : FLAG_FRAMES_EVEN;
    KZS_CHUNK_MODEL* cloth = StageChainFrameModel(
        g_hata.Object(H_FLAG0 + kind), HataFrame(kind, task->userWord, (u32)GameFrameCount), frames);
    if (!cloth || !g_hata.SetList(H_FLAG_TEX) || !kzPushMatrix()) return;
    DrawModelUniform(cloth, s);
    kzPopMatrix();
}
const ColliShape kStaffBox = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 25.0f, 0.0f}, 5.0f, 25.0f, 5.0f,
                              0, {0, 0, 0}};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}
s32& Pending(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
bool Flag(Task* task, TaskRoutine display) {
    if (!task->data1 || ComObjCull(task)) return false;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = display;
    task->dest = NullRoutine;
    task->userWord = (u32)(Random01() * 90.0f);
    return true;
}
s32 Spin(const TaskData1* d, f32 k) {
    return (s32)((kzCos((KZS_ANGLE)(d->ang[0] * 256)) * 0.2f + 1.0f) * (f32)d->ang[2] * k);
}
} // namespace

s32 HataFrame(s32 kind, u32 phase, u32 f) {
    return kind & 1 ? (s32)((phase + f / 2) % FLAG_FRAMES_ODD) : (s32)((phase + f) % FLAG_FRAMES_EVEN);
}

void HataCreate(Task* task) {
    Flag(task, HataDraw);
}

void Hata2Create(Task* task) {
    Flag(task, Hata2Draw);
}

void HataDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !Place(d)) return;
    const f32 s = Size(d);
    FlagDraw(task, SetParamMod(d->scale.z, 2), s);
    if (KZS_CHUNK_MODEL* pole = g_hata.RootModel(H_POLE); pole && g_hata.SetList(H_POLE_TEX)) DrawModelUniform(pole, s);
    kzPopMatrix();
}

void Hata2Draw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !Place(d)) return;
    const f32 s = Size(d);
    const s32 pole = SetParamMod(d->scale.z, 2);
    if (KZS_CHUNK_MODEL* m = g_hata.RootModel(H_POLE2_0 + pole); m && g_hata.SetList(H_POLE2_0_TEX + pole) && kzPushMatrix()) {
        DrawModelUniform(m, s);
        kzPopMatrix();
    }
    kzRotateX(kzMatrixStack.current, 12743);
    FlagDraw(task, SetParamMod(d->scale.y, 2), s);
    kzPopMatrix();
}

void StaffCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->exec = StaffExec;
    task->disp = StaffDraw;
    task->dest = NullRoutine;
    if (task->setStatus && task->setStatus->userByte) {
        d->action = STAFF_DOWN;
    } else {
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 45.0f, d->pos.z};
        HitPartCreate(task, &at);
        ColliAttach(task, &kStaffBox, 1, 4);
        d->action = STAFF_STANDING;
    }
    Pending(task) = -1;
    d->ang[0] = (s32)(Random01() * 65536.0f);
    d->timer = 0;
}

void StaffExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (Pending(task) >= 0) {
        d->action = (u8)Pending(task);
        Pending(task) = -1;
    }
    if (d->action == STAFF_STANDING)
        StaffSpin(task);
    else
        StaffFall(task);
}

void StaffSpin(Task* task) {
    TaskData1* d = task->data1;
    d->ang[1] += Spin(d, 1.0f);
    d->ang[0]++;
    if (d->index) {
        StaffKnockDown(task);
        Pending(task) = STAFF_DOWN;
    } else {
        ColliEnlist(task);
    }
}

void StaffKnockDown(Task* task) {
    TaskData1* d = task->data1;
    const s32 look = StaffLook(d);
    CrashPart* parts = g_staffParts[look];
    StagePartsFromTree(parts, 3, g_hata.Object(H_PARTS0 + look), g_hata.ListLoaded(H_STAFF0_TEX + look));
    if (parts[0].model) {
        const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        const KZS_VECTOR up = {0.0f, 0.7f, 0.0f};
        CrashPiecesFromList(&d->pos, (KZS_ANGLE)d->ang[1], parts, 3, 1.0f, 0.5f, &up, ground, 0x50);
    }
    SeStartAt(0x05, &d->pos, nullptr, 0, 127);
    d->timer = 0;
    if (task->setStatus) task->setStatus->userByte = 1;
}

void StaffFall(Task* task) {
    TaskData1* d = task->data1;
    const s32 n = FallFrames(d);
    if (d->timer >= n - 1) return;
    d->ang[1] += Spin(d, (f32)(n - d->timer) / (f32)n);
    d->ang[0]++;
    d->timer++;
}

s32 OilStep(s32 frame, f32 speed, s32 length) {
    s32 f = SetParamInt(speed + 1.0f + (f32)frame);
    if (f >= length) f -= length;
    if (f >= length) f = 0;
    // A speed below -1 runs the loop backwards: a frame before its start wraps the same way (a
    // motion asked for a frame below 0 poses its nodes far beyond its keys).
    if (f < 0) f += length;
    if (f < 0) f = 0;
    return f;
}

void OilCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = OilExec;
    task->disp = OilDraw;
    task->dest = NullRoutine;
    const s32 length = OilLength();
    task->userWord = (u32)(s32)(Random01() * (f32)(length > 0 ? length - 1 : 0));
}

void OilExec(Task* task) {
    if (ComObjCull(task)) return;
    task->userWord = (u32)OilStep((s32)task->userWord, task->data1->scale.y, OilLength());
}

void StaffDraw(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const s32 look = StaffLook(d);
    if (d->action == STAFF_STANDING) {
        KZS_CHUNK_MODEL* m = g_hata.RootModel(H_STAFF0 + look);
        if (!m || !g_hata.SetList(H_STAFF0_TEX + look) || !Place(d)) return;
        kzDrawModel(m);
        kzPopMatrix();
        return;
    }
    // Knocked down: the fallen tree posed by its fall motion at the fall counter.
    KZS_OBJECT* tree = g_hata.Object(H_FALL0 + look);
    const KZS_MOTION* fall = g_hata.As<const KZS_MOTION>(H_FALL_MOTION0 + look);
    if (!tree || !fall || !g_hata.SetList(H_STAFF0_TEX + look) || !Place(d)) return;
    kzDrawMotion(fall, tree, (f32)d->timer);
    kzPopMatrix();
}

void OilDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* tree = g_hata.Object(H_OIL);
    if (!d || !tree || !g_hata.SetList(H_OIL_TEX) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
    if (d->ang[0]) kzRotateX(m, (KZS_ANGLE)d->ang[0]);
    if (d->ang[1]) kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    const f32 s = Size(d);
    kzScale(s, s, s);
    // The oil's node motion and shape motion at its frame, drawn by the plain model-node routine.
    kzDrawShapeMotion(g_hata.As<const KZS_MOTION>(H_OIL_MOTION), g_hata.As<const KZS_MOTION>(H_OIL_SHAPE),
                      tree, (f32)(s32)task->userWord, kzNodeDrawModel, 0);
    kzPopMatrix();
}
