// The stone head and its groove (see o_wc_stonehead.h).
#include "src/stg16_Koruna/o_wc_stonehead.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
constexpr const char* kFile = "o_wc_stonehead";
// The head, its groove and the head's land template come from the data module.
DataExportCache g_head, g_groove, g_headLand;
// The head's and the groove's texture lists, from the data module.
DataExportCache g_headTex, g_grooveTex;

const KZS_OBJECT* HeadLand() {
    return static_cast<const KZS_OBJECT*>(
        DataExportOnce(&g_headLand, "object_stg16_cl_stonehead", "STONEHEAD"));
}

// The size and the groove's length factor are SET numbers: one that is not a number reads as 0.
f32 SizeOf(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

f32 LengthOf(const TaskData1* d) {
    return SetParamFloat(d->scale.y);
}

// The heading's unit vector in the ground plane: angle 0 gives (0, 0, 1) and 0x4000 gives (1, 0,
// 0).
KZS_VECTOR Facing(KZS_ANGLE a) {
    return {kzSin(a), 0.0f, kzCos(a)};
}

// The head's data position is a point 12 s in front of the stone itself; this steps back against
// the heading to where the model and the land node are put. With heading 0 and s = 1, a position
// of z = 32 gives z = 20.
KZS_VECTOR BackPoint(const TaskData1* h, f32 s) {
    const KZS_VECTOR f = Facing(h->ang[1]);
    return {h->pos.x - f.x * 12.0f * s, h->pos.y, h->pos.z - f.z * 12.0f * s};
}

Task* HeadOf(const Task* parent) {
    return parent ? parent->child : nullptr;
}
} // namespace

StoneHeadGroove* StoneHeadGrooveOf(const Task* task) {
    return task ? SlotAs<StoneHeadGroove*>(task->work56) : nullptr;
}

u8 StoneHeadPlace(const StoneHeadGroove* g, f32 x, f32 z) {
    f32 t;
    // One axis is enough to measure progress on a straight line. Equal x values fall back to z, so
    // neither division can be by zero.
    if (g->b.x != g->a.x)
        t = (x - g->a.x) / (g->b.x - g->a.x);
    else if (g->b.z != g->a.z)
        t = (z - g->a.z) / (g->b.z - g->a.z);
    else
        return 1;
    const f32 v = 255.0f * t;
    // The test is negated so that a v that is not a number also gives 1; 0 stays free for a head
    // with no saved place. Halfway, t = 0.5 gives 127.5, stored as 127.
    if (!(v >= 1.0f)) return 1;
    return v > 255.0f ? 255 : (u8)v;
}

void StoneHeadKeepOnGroove(const StoneHeadGroove* g, KZS_VECTOR* pos) {
    // c is the dot product of the offset with the line vector and dd is that vector's squared
    // length, so c / dd is the fraction covered. With A.z = 32, ab.z = -40 and z = 12, c = 800 and
    // dd = 1600: halfway. A line of no length gives c = 0 and takes the first branch, before the
    // division.
    const f32 c = (pos->x - g->a.x) * g->ab.x + (pos->z - g->a.z) * g->ab.z;
    const f32 dd = g->ab.x * g->ab.x + g->ab.z * g->ab.z;
    if (c <= 0.0f) {
        *pos = g->a;
    } else if (c >= dd) {
        *pos = g->b;
    } else {
        // Between the ends only x and z are corrected; y is left as it was.
        pos->x = g->a.x + g->ab.x * c / dd;
        pos->z = g->a.z + g->ab.z * c / dd;
    }
}

void Stg16ObjectCull(Task* task) {
    if (Stg16OtherLevel(&task->data1->pos)) {
        task->exec = TaskRelease;
        return;
    }
    ComObjCull(task);
}

void StoneHeadCreate(Task* task) {
    TaskData1* d = task->data1;
    // Both early exits come before the allocation, so they leave no groove to free.
    if (Stg16OtherLevel(&d->pos)) {
        task->exec = TaskRelease;
        return;
    }
    if (ComObjCull(task)) return;
    auto* g = static_cast<StoneHeadGroove*>(MemAllocG(sizeof(StoneHeadGroove), kFile, 244));
    if (!g) {
        task->exec = TaskRelease;
        return;
    }
    const f32 s = SizeOf(d);
    const KZS_VECTOR f = Facing(d->ang[1]);
    // The line is shifted forward by the same 12 s that BackPoint takes off, so the stone itself
    // runs equally far to both sides of the anchor. With s = 1 and t = 0.5, gap is 12 and half is
    // 20: A lies 32 in front, B 8 behind, and the stone runs from +20 to -20.
    const f32 gap = 12.0f * s, half = 20.0f * s * (LengthOf(d) + 0.5f);
    g->a = {d->pos.x + f.x * (gap + half), d->pos.y, d->pos.z + f.z * (gap + half)};
    g->b = {d->pos.x + f.x * (gap - half), d->pos.y, d->pos.z + f.z * (gap - half)};
    g->ab = {g->b.x - g->a.x, 0.0f, g->b.z - g->a.z};
    SlotSet(task->work56, g);
    StageObjectStart(task, Stg16ObjectCull, StoneHeadDraw, StoneHeadFree);
    Task* head = TaskSpawnChild(TASK_DATA1 | TASK_WORK56 | TASK_WORK64, StoneHeadExec, task);
    // Without a child the groove still stays and draws; StoneHeadFree copes with the missing head.
    if (!head) return;
    TaskData1* h = head->data1;
    for (s32 i = 0; i < 3; i++) h->ang[i] = d->ang[i];
    h->kind = 11;
    h->status |= 0x40;
    // A saved 0, or no SET status at all, puts the head at A. A saved 127 puts it 127/255 of the
    // way to B.
    const f32 u = task->setStatus ? (f32)task->setStatus->userByte : 0.0f;
    h->pos = {g->a.x + g->ab.x * u / 255.0f, g->a.y, g->a.z + g->ab.z * u / 255.0f};
    h->scale = d->scale;
    head->disp = StoneHeadPieceDraw;
    head->dest = DynLandRelease;
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, h->ang[1], 0};
    DynLandTake(head, HeadLand(), 7u, &scale, ang, 0x48000081u);
    if (KZS_OBJECT* node = DynLandSlot(head)) {
        const KZS_VECTOR back = BackPoint(h, s);
        node->pos[0] = back.x;
        node->pos[1] = back.y;
        node->pos[2] = back.z;
    }
    const ColliShape shapes[2] = {
        {15, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 10.0f * s, 0.0f}, 6.6667f * s, 10.0f * s, 0.0f, 0, {0, 0, 0}},
        {14, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 10.0f * s - 0.1f, -10.0f * s - 2.0f}, 10.0f * s - 0.1f, 10.0f * s - 0.1f,
         10.0f * s - 0.1f, 0, {0, 0, 0}}};
    ColliAttach(head, shapes, 2, 4);
}

void StoneHeadFree(Task* task) {
    StoneHeadGroove* g = StoneHeadGrooveOf(task);
    if (!g) return;
    // The place has to be worked out before the groove is freed, since StoneHeadPlace reads both
    // ends from it.
    if (Task* head = HeadOf(task); head && head->data1 && task->setStatus)
        task->setStatus->userByte = StoneHeadPlace(g, head->data1->pos.x, head->data1->pos.z);
    MemFreeG(g, kFile, 278);
    // With the slot cleared StoneHeadGrooveOf returns null, so StoneHeadExec and a repeated
    // StoneHeadFree return at once.
    SlotSet(task->work56, static_cast<StoneHeadGroove*>(nullptr));
}

void StoneHeadExec(Task* task) {
    Task* parent = task->parent;
    StoneHeadGroove* g = StoneHeadGrooveOf(parent);
    TaskData1* h = task->data1;
    if (!g || !h) return;
    const f32 s = SizeOf(parent->data1);
    // Taken before the head is pulled onto the groove, so the move worked out below includes that
    // correction as well as any change ObjectGravityMoveEnlist makes.
    const KZS_VECTOR p0 = BackPoint(h, s);
    StoneHeadKeepOnGroove(g, &h->pos);
    if (ColliHitCount(task) > 0) {
        if (const ColliHit* hit = ColliHitByPlayer(task)) {
            const s32 pl = TaskPlayerNumber(hit->other);
            // A touch alone is not enough: the player's own work must also name this head as its
            // contact.
            if ((pl == 0 || pl == 1) && PlayerWorkTbl[pl] && PlayerWorkTbl[pl]->contact == task && PlayerData1Tbl[pl]) {
                // The head's heading is turned by half a turn and then taken from a quarter turn:
                // heading 0 gives 0xC000. The move target gets the same angle, so the two agree.
                const KZS_ANGLE a = (KZS_ANGLE)((0x4000 - (h->ang[1] ^ 0x8000)) & 0xFFFF);
                PlayerData1Tbl[pl]->ang[0] = 0;
                PlayerData1Tbl[pl]->ang[1] = a;
                PlayerData1Tbl[pl]->ang[2] = 0;
                if (PlayerWork64Tbl[pl]) PlayerMove(PlayerWork64Tbl[pl])->target[1] = a;
                PlayerSetPosition(pl, h->pos.x + kzSin(h->ang[1]), h->pos.y, h->pos.z + kzCos(h->ang[1]));
            }
        }
    }
    ObjectGravityMoveEnlist(task);
    const KZS_VECTOR p1 = BackPoint(h, s);
    const KZS_VECTOR move = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    // The task here is the head, so this is its own work56 and not the parent's slot that holds
    // the groove.
    if (task->work56) {
        f32* w = reinterpret_cast<f32*>(task->work56->word);
        w[4] = w[11] = move.x;
        w[5] = w[12] = move.y;
        w[6] = w[13] = move.z;
    }
    if (KZS_OBJECT* node = DynLandSlot(task)) {
        node->pos[0] = p1.x;
        node->pos[1] = p1.y;
        node->pos[2] = p1.z;
    }
    // The radius is fixed and does not grow with s.
    if (PlayerInSphere(&p1, 38.3f))
        h->status |= 0x100;
    else
        h->status &= ~0x100;
    // The squared length is compared, so a move of more than about 0.032 in one frame counts as
    // sliding. Roughly one sliding frame in twenty raises dust; a still frame stops the sound.
    if (move.x * move.x + move.y * move.y + move.z * move.z > 0.001f) {
        SeStart(5, task, 0, 0);
        SeSetVolume(task, -1, 127);
        if ((f32)GameRandom() / 32768.0f < 0.05f) {
            const KZS_ANGLE ang[3] = {0, h->ang[1], 0};
            DustRectBurstA(&p1, ang, 11.0f * s, 11.0f * s, 8.0f, 0.5f, 0.3f);
        }
    } else {
        SeStopOwner(task);
    }
}

void StoneHeadDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const f32 s = SizeOf(d);
    // The model is stretched by t + 1 while the line uses t + 0.5, so changing one length means
    // checking the other.
    const KZS_VECTOR groove = {s, 1.0f, s * (LengthOf(d) + 1.0f)};
    if (DataTextureListSetOnce(&g_grooveTex, "texlist_stg16_groove", "STONEHEAD"))
        DrawModelScaled(&groove, static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(
                                     &g_groove, "object_stg16_stonehead_groove", "STONEHEAD")));
    kzPopMatrix();
}

void StoneHeadPieceDraw(Task* task) {
    const TaskData1* h = task->data1;
    // The size comes from the parent, so both pointers are tested first. The matrix push is tested
    // last, so no early return leaves a matrix to pop.
    if (!task->parent || !task->parent->data1 || !kzPushMatrix()) return;
    const f32 s = SizeOf(task->parent->data1);
    const KZS_VECTOR back = BackPoint(h, s);
    kzTranslate(kzMatrixStack.current, back.x, back.y, back.z);
    if (h->ang[1]) kzRotateY(kzMatrixStack.current, h->ang[1]);
    if (DataTextureListSetOnce(&g_headTex, "texlist_stg16_stonehead", "STONEHEAD"))
        DrawModelUniformScale(static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_head, "object_stg16_stonehead", "STONEHEAD")), s);
    kzPopMatrix();
}
