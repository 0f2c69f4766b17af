// Stage 32's container platform and tank (see o_md_contbox.h).
#include "src/stg32_Castiv/o_md_contbox.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stage_object_start.h"
#include "src/stg32_Castiv/o_md_contwood.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg32 {
namespace {
// The container's collision model ("object_stg32_cl_contbox"), the models, the piece lists (a tree's
// top nodes, each at its node's place) and the texture list are the data module's.
const KZS_OBJECT* ContBoxLand() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg32_cl_contbox", "stage 32 container"));
}
// The three sizes are half extents: centred 25 above the position, the box reaches from 1 below it
// to 51 above it, and 26 to each side.
const ColliShape kContBoxShape = {0,     COLLI_FORM_BOX, 0x77,  0, 0,        {0.0f, 25.0f, 0.0f},
                                  26.0f, 26.0f,          26.0f, 0, {0, 0, 0}};
// The order matters, because Tank32Exec addresses the first shape by its index: only a player's
// hit on that one can burst the tank, and only its attributes change once the tank is broken. The
// second is slightly wider (16 against 15) and much lower (3 against 20), and is left as it is.
const ColliShape kTankShapes[2] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 15.0f, 20.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 16.0f, 3.0f, 0.0f, 0, {0, 0, 0}}};
DataExportCache g_contBox, g_contBoxLamp, g_tank, g_tankBroken, g_list, g_contBoxPieces, g_tankPieces;

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 32 container"));
}
constexpr const char* kListName = "texlist_stg32_container";
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_list, kListName, "stage 32 container"));
}
// The container's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_list, kListName, "stage 32 container");
}
// The pieces of a tree's top nodes (at most max), each at its node's place and angles.
s32 PiecesOf(DataExportCache* cache, const char* name, CrashPart* out, s32 max) {
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, "stage 32 container"));
    return CrashPartsFromTree(tree, List(), out, max);
}
constexpr f32 kContBoxRadius = 45.0f; // the collision model's radius when it is absent
} // namespace

void ContBoxCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, ContBoxExec, ContBoxDisplay, ContBoxDestroy);
    d->action = 0;
    // Only the Y angle goes to the land, matching ContBoxDisplay, which turns the model about Y
    // alone; a tilt given to one and not the other would part the surface from the picture.
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const KZS_OBJECT* land = ContBoxLand();
    const LandColliModel* lm = LandTemplateModel(land);
    const f32 r = lm ? lm->radius : kContBoxRadius;
    // The distance given to the flags follows the size of the land: its own radius plus 15, or 45
    // + 15 = 60 when the collision model is absent. ContBoxDestroy gives the land back.
    DynLandTake(task, land, 3u, nullptr, ang, 1u | LodFlagsForDistance(r + 15.0f));
    ColliAttach(task, &kContBoxShape, 1, 4);
}

void ContBoxExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ColliHitCursorReset();
    const ColliHit* blast = ColliHitByTag(task, BLAST_TAG);
    if (blast && blast->other) {
        const KZS_VECTOR centre = {0.0f, 0.8f, 0.0f};
        CrashPart pieces[9];
        const s32 n = PiecesOf(&g_contBoxPieces, "object_stg32_mdcontbox_pieces", pieces, 9);
        // The pieces start from the box's position and heading, so they must be made before the
        // task is retired below. The height passed here lies far beneath the stage, where the tank
        // passes one just under its own base.
        CrashPiecesFromList(&d->pos, (KZS_ANGLE)d->ang[1], pieces, n, 1.2f, 0.3f, &centre, -1000000.0f, 0x2000);
        ScoreAdd(BOX_SCORE);
        SetObjectRetireOrRelease(task);
        // Leaving here keeps the rest of the step away from a task that has just been retired or
        // released.
        return;
    }
    ColliEnlist(task);
    ComObjNearBit(d, &d->pos, 80.0f);
}

void ContBoxDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* box = Mesh(&g_contBox, "mesh_stg32_mdcontbox");
    if (!box || !kzPushMatrix()) return;
    // The result is kept instead of returning at once, since the matrix is already pushed and must
    // be popped. Without the list the body is skipped and the lamp call gets null in place of its
    // model.
    const bool listed = ListSet();
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    DrawCtrlSet(0x2400);
    if (listed) LateDrawModel(box);
    DrawCtrlClear(0x2400);
    KZS_MESH_MODEL* lamp = Mesh(&g_contBoxLamp, "mesh_stg32_mdcontbox_lamp");
    // The lamp blinks between full white (factor 0) and a dark grey (factor 1); both ends have
    // alpha FF, so only the brightness changes. At factor 0.5 each colour channel is about (255 +
    // 16) / 2 = 135.
    LateDrawModelParam(listed ? lamp : nullptr, ArgbLerp(0xFFFFFFFFu, 0xFF101010u, FrameBlinkFactor(12, 16, 3)));
    kzPopMatrix();
}

void ContBoxDestroy(Task* task) {
    DynLandRelease(task);
}

void Tank32Create(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, Tank32Exec, Tank32Display, SetStatusSaveIndex);
    d->action = 0;
    ColliAttach(task, kTankShapes, 2, 4);
    // The index is 0 for a whole tank and nonzero for a broken one. The byte read here is the one
    // SetStatusSaveIndex wrote when the earlier task ended, so a burst tank comes back broken;
    // without a SET status nothing is carried over.
    if (task->setStatus) d->index = task->setStatus->userByte;
}

void Tank32Exec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Once broken, the tank skips the hit test, so it bursts and scores only once. Unlike the
    // container the task then lives on, showing the broken model.
    if (!d->index) {
        ColliHitCursorReset();
        const ColliHit* hit = ColliHitOnShapeByPlayer(task, 0);
        if (hit && hit->other && BreakAttackTest(task, hit->other)) {
            const KZS_VECTOR centre = {0.0f, 0.15f, 0.0f};
            CrashPart pieces[10];
            const s32 n = PiecesOf(&g_tankPieces, "object_stg32_tank_pieces", pieces, 10);
            // Blasted with no blast radius: the pieces fly without the random spin.
            CrashPiecesBlast(&d->pos, (KZS_ANGLE)d->ang[1], pieces, n, 1.2f, 1.3f, &centre, d->pos.y - 0.1f, 0x2010,
                             0.0f);
            d->index = 1;
            ScoreAdd(BOX_SCORE);
            ComObjSePlay(7, &d->pos);
        }
    }
    d->status &= (u16)~0x4u;
    // Repeated on every step while broken, not just at the burst, so that a tank created from a
    // saved broken state gets the attribute too.
    if (d->index && d->colli && d->colli->shapes && d->colli->shapeCount > 0)
        d->colli->shapes[0].attr |= 0x10u;
    ColliEnlist(task);
}

void Tank32Display(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* m = d->index ? Mesh(&g_tankBroken, "mesh_stg32_tank_broken") : Mesh(&g_tank, "mesh_stg32_tank");
    // The push comes last in the test, so a missing model or texture list returns with nothing
    // left on the matrix stack.
    if (!m || !ListSet() || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    DrawCtrlSet(0x2400);
    LateDrawModel(m);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void SetStatusSaveIndex(Task* task) {
    if (task && task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}
} // namespace stg32
