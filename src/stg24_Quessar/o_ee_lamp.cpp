// Lamps and security cameras (see o_ee_lamp.h).
#include "src/stg24_Quessar/o_ee_lamp.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg27_Nimbrel/camend.h"
#include "src/task.h"

namespace {
// The lamps', the cameras' and the light bar's models and their texture lists come from the data
// module (a missing one is not drawn).
enum : s32 {
    // These are indexes into kModelNames, so both lists must keep the same order; M_COUNT sizes
    // the names and the table.
    M_ORANGE,
    M_BLUE,
    M_MOUNT,
    M_HEAD_V,
    M_HEAD_H,
    M_LAMP_TEX,
    M_CAM_TEX,
    M_COUNT
};
// The heads are trees: the head's model at the root, its first child the lamp (CAMV) or the light
// bar (CAMH) at its node.
const char* const kModelNames[M_COUNT] = {
    "mesh_stg24_lamp_orange",         "mesh_stg24_lamp_blue",           "mesh_stg24_camera_mount",
    "meshobject_stg24_camera_head_v", "meshobject_stg24_camera_head_h", "texlist_stg24_lamp",
    "texlist_stg24_camera"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 lamps and cameras"};
// Head offsets in the camera's own frame. HeadPoint and CamDraw both use them, so the hit point
// and the drawn head stay together.
const KZS_VECTOR kHeadV = {20.0f, 0.0f, 1.0f};
const KZS_VECTOR kHeadH = {13.0f, -14.5f, 0.0f};
const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0, 0, 0}, 8.5f, 0, 0, 0, {0, 0, 0}};

bool IsH(const Task* task) {
    // CamCreate sets byte3 to 1 for the sideways camera; a task without data1 counts as the other
    // kind.
    return task->data1 && task->data1->byte3 == 1;
}

// Turns the head offset by the camera's yaw and adds the current position. The camera moves, so
// the result holds only until pos changes.
KZS_VECTOR HeadPoint(const TaskData1* d, bool h) {
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, h ? &kHeadH : &kHeadV, 0);
    return out;
}

void LampCreate(Task* task, TaskRoutine draw) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
    task->disp = draw;
}

void CamCreate(Task* task, bool h, TaskRoutine disp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    task->disp = disp;
    task->exec = h ? CamHExec : CamVExec;
    task->dest = CamEnd;
    d->byte3 = h ? 1 : 0; // the sideways sweep
    // A camera placed again after it was broken comes back without its hit part, as a shot
    // leaves it: nothing is left there for a shot or a lock-on to find.
    if (SetObjectUserByte(task))
        d->action = CAMERA_BROKEN;
    else {
        const KZS_VECTOR head = HeadPoint(d, h);
        HitPartCreate(task, &head);
    }
    ColliAttach(task, &kSphere, 1, 4);
    // World yaw of the head: the camera's yaw, turned by half a circle when bit 0 of ang[0] is
    // set. The cast wraps it, so 0x2000 with the bit set gives -0x6000, the same direction as
    // 0xA000.
    d->timer = (s16)(d->ang[1] - ((d->ang[0] & 1) ? 0x8000 : 0));
    // The rest position goes into scale, because the exec overwrites pos from it every frame.
    // scale.x is left alone, as it still holds a motion parameter.
    if (h) {
        d->scale.y = d->pos.x;
        d->scale.z = d->pos.z;
    } else {
        d->scale.y = d->pos.y;
    }
}

CamHead Stage24Head(bool h) {
    const KZS_OBJECT* tree = g_models.Object(h ? M_HEAD_H : M_HEAD_V);
    return {tree ? static_cast<KZS_MESH_MODEL*>(tree->model) : nullptr, g_models.ListLoaded(M_CAM_TEX)};
}
} // namespace

void CamExecWith(Task* task, bool h, CamHeadSource source) {
    TaskData1* d = task->data1;
    if (SetObjectCullFarSet(task)) return;
    // A nonzero index breaks the camera. Changing the action at once keeps the points, the piece
    // and the sound from repeating on later frames.
    if (d->action == CAMERA_WORKING && d->index) {
        const KZS_VECTOR p = HeadPoint(d, h);
        d->action = CAMERA_BROKEN;
        const f32 floor = LandGetGroundHeight(p.x, p.y, p.z, nullptr);
        ScoreAdd(CAMERA_POINTS);
        // The piece starts at the yaw in which CamDraw showed the head, so it seems to come off
        // without a jump.
        const KZS_ANGLE ang[3] = {0, d->timer, 0};
        const KZS_VECTOR up = {0.0f, 0.2f, 0.0f};
        // Without a source or a head model the piece is left out, but the points and the sound
        // still come.
        const CamHead head = source ? source(h) : CamHead{nullptr, nullptr};
        if (head.model) CrashPieceAdd(&p, ang, head.model, head.list, floor, nullptr, &up, 0x8070);
        ComObjSePlay(1, &p);
        if (task->child) task->child->exec = TaskRelease;
    }
    // A broken CAMH is no longer enlisted for collision, while a broken CAMV still is. Both then
    // stop moving where they were hit.
    if (!h || d->action == CAMERA_WORKING) ColliEnlist(task);
    if (d->action != CAMERA_WORKING) return;
    if (!h) {
        // The factor is 65536 / 360, so scale.x is in degrees per frame: 2 gives about 364 angle
        // units, a cycle of about 180 frames. The product may wrap, since only its low 16 bits
        // count. The swing is 20 units around the rest height.
        d->pos.y = d->scale.y + 20.0f * kzSin((KZS_ANGLE)(((u32)SetParamInt(SetParamFloat(d->scale.x) * 182.04445f) * (u32)GameFrameCount) & 0xFFFFu));
        if (Task* part = task->child)
            if (part->data1) part->data1->pos.y = d->pos.y;
    } else {
        // Here ang[2] is the phase step per frame and scale.x the reach: a step of 0x100 gives a
        // cycle of 256 frames.
        const f32 off = kzSin((KZS_ANGLE)(((u32)d->ang[2] * (u32)GameFrameCount) & 0xFFFFu)) * SetParamFloat(d->scale.x);
        KZS_MATRIX m = ComObjIdentity;
        // Starts from the stored rest position, not from pos, so the offset along the turned x
        // axis never adds up from frame to frame.
        kzTranslate(&m, d->scale.y, d->pos.y, d->scale.z);
        if (d->ang[1]) kzRotateY(&m, d->ang[1]);
        const KZS_VECTOR v = {off, 0.0f, 0.0f};
        kzCalcPoint(&m, &d->pos, &v, 0);
        // Must come after pos is updated, as HeadPoint reads it.
        if (Task* part = task->child)
            if (part->data1) part->data1->pos = HeadPoint(d, true);
    }
}

f32 LampBlinkLevel(s32 n) {
    // The remainder keeps the sign of n: -5 falls into the negative case, while -20 gives 0 and so
    // also level 1.
    const s32 r = n % 20;
    f32 v;
    if (r < 0)
        v = 1.0f;
    else if (r <= 2)
        v = 1.0f - (f32)r / 3.0f;
    else if (r <= 15)
        v = 0.0f;
    else if (r <= 17)
        v = (f32)(r - 15) / 3.0f;
    else
        v = 1.0f;
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

void LampOrangeCreate(Task* task) {
    LampCreate(task, LampOrangeDraw);
}

void LampBlueCreate(Task* task) {
    LampCreate(task, LampBlueDraw);
}

void LampOrangeDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = g_models.SetList(M_LAMP_TEX);
    KZS_MESH_MODEL* lamp = g_models.Mesh(M_ORANGE);
    // The push is tested last, so leaving here for a missing list or model keeps the matrix stack
    // balanced.
    if (!listed || !lamp || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Both ends have alpha 0xFF, so the lamp fades between dark grey and white and does not turn
    // transparent.
    LateDrawModelParam(lamp, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6)));
    kzPopMatrix();
}

void LampBlueDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = g_models.SetList(M_LAMP_TEX);
    KZS_MESH_MODEL* lamp = g_models.Mesh(M_BLUE);
    if (!listed || !lamp || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The scroll runs through 0 to 511 and wraps: speed 3 at frame 200 gives 600, masked to 88.
    // Cutting the counter to 16 bits does no harm, because 65536 is a multiple of 512.
    LateDrawModelParam2(lamp, (u16)(((u32)SetParamInt(d->scale.y) * (u32)(s32)(s16)GameFrameCount) & 0x1FFu),
                        0);
    kzPopMatrix();
}

void CamVCreate(Task* task) {
    CamCreate(task, false, CamDraw);
}
void CamHCreate(Task* task) {
    CamCreate(task, true, CamDraw);
}
void CamSetup(Task* task, bool sweep, TaskRoutine disp) {
    CamCreate(task, sweep, disp);
}
void CamVExec(Task* task) {
    CamExecWith(task, false, Stage24Head);
}
void CamHExec(Task* task) {
    CamExecWith(task, true, Stage24Head);
}

void CamDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool h = IsH(task);
    const bool listed = g_models.SetList(M_CAM_TEX);
    KZS_MESH_MODEL* mount = g_models.Mesh(M_MOUNT);
    const KZS_OBJECT* tree = g_models.Object(h ? M_HEAD_H : M_HEAD_V);
    KZS_MESH_MODEL* headModel = tree ? static_cast<KZS_MESH_MODEL*>(tree->model) : nullptr;
    const KZS_OBJECT* lightNode = tree ? tree->child : nullptr;
    KZS_MESH_MODEL* light = lightNode ? static_cast<KZS_MESH_MODEL*>(lightNode->model) : nullptr;
    if (!listed || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (mount) LateDrawModel(mount);
    // The mount above is drawn for a broken camera too, the head and its light only for a working
    // one. The second push keeps the head's transforms apart.
    if (d->action == CAMERA_WORKING && kzPushMatrix()) {
        const KZS_VECTOR& head = h ? kHeadH : kHeadV;
        kzTranslate(kzMatrixStack.current, head.x, head.y, head.z);
        // The matrix already holds the camera's yaw, so it is taken off the world yaw; what
        // remains is no turn or half a turn.
        const KZS_ANGLE turn = (KZS_ANGLE)(s16)(d->timer - d->ang[1]);
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        if (headModel) LateDrawModel(headModel);
        const KZS_VECTOR at = lightNode ? KZS_VECTOR{lightNode->pos[0], lightNode->pos[1], lightNode->pos[2]}
                                        : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        if (!h) {
            kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
            if (light)
                LateDrawModelParam(light, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6)));
        } else {
            // In 160 frames the bar takes eight steps of 20 frames, 0 1 2 3 4 3 2 1, each 3.5
            // units lower. At frame 125 k is 6 and step is 2, so it hangs 7 units below its node.
            const s32 k = (s32)(((u32)GameFrameCount % 160) / 20);
            const s32 step = k < 5 ? k : 8 - k;
            kzTranslate(kzMatrixStack.current, at.x, at.y - 3.5f * (f32)step, at.z);
            // The curve repeats every 20 frames like the steps and is inverted here, so the bar is
            // dark at the moment it jumps and lit in the middle of each step.
            const f32 level = 1.0f - LampBlinkLevel((s32)((u32)GameFrameCount % 160));
            if (light) LateDrawModelParam(light, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, level));
        }
        kzPopMatrix();
    }
    kzPopMatrix();
}

