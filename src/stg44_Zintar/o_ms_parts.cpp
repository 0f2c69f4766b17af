// Stage 44's light lines, PIC, fences and floor pieces (see o_ms_parts.h).
#include "src/stg44_Zintar/o_ms_parts.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_holdable.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace stg44 {

namespace {
// The models, texture lists and collision models are the data module's.
enum Name : s32 {
    N_LINE, L_LINE, N_PIC, L_PIC0, L_PIC1, L_PIC2, N_FENCE, N_FENCE_LIGHT, L_FENCE, N_FLOOR, L_FLOOR, C_FLOOR,
    C_FLOOR_SOLID, N_COUNT
};
const char* const kNames[N_COUNT] = {
    "mesh_stg44_lightline", "texlist_stg44_lightline", "mesh_stg44_pic", "texlist_stg44_pic0", "texlist_stg44_pic1",
    "texlist_stg44_pic2", "mesh_stg44_fence", "mesh_stg44_fence_light", "texlist_stg44_fence", "mesh_stg44_floor",
    "texlist_stg44_floor", "object_stg44_cl_floor", "object_stg44_cl_floor_solid"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 44 parts"};

const ColliShape kFenceShape = {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 9.0f, 0.0f}, 2.0f, 5.0f, 65.0f, 0, {0, 0, 0}};
// Status bit that marks a PIC in a player's hands; PicDisplay then reads the index byte as that
// player's number.
constexpr u16 kCarried = 0x8000;
} // namespace

// ---- LINE -------------------------------------------------------------------------------------

void LightLineInit(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, LightLineExec, LightLineDisplay);
    task->data1->action = 0;
}

void LightLineExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Scale z is both the start phase from the placement and the running phase. With scale x 1 it
    // grows 0.01 a frame, so a full rise takes about 100 frames.
    d->scale.z = SetParamFloat(d->scale.z) + SetParamFloat(d->scale.x) * 0.01f;
    // Starts again at exactly 0; what went past 1 is dropped, not carried over.
    if (d->scale.z > 1.0f) d->scale.z = 0.0f;
}

void LightLineDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* band = g_ex.Mesh(N_LINE);
    // Only with its own list (without it, whatever list an earlier display left current).
    if (!band || !g_ex.SetList(L_LINE) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, true);
    // The same phase drives height and fading: at 0.5 the band stands 75 above its place.
    kzTranslate(m, 0.0f, d->scale.z * (f32)LINE_RISE, 0.0f);
    // Both colours are white and differ in alpha alone, so the band goes from opaque to fully
    // transparent.
    LateDrawModelParam(band, ArgbLerp(0xFFFFFFFFu, 0x00FFFFFFu, d->scale.z));
    kzPopMatrix();
}

// ---- PIC --------------------------------------------------------------------------------------

s32 PicVariant(f32 scaleX) {
    return SetParamMod(scaleX, 3);
}

void PicInit(Task* task) {
    // The cull test sits here and not in PicSetup, so a direct caller of PicSetup gets the object
    // without it.
    if (!task || !task->data1 || ComObjCull(task)) return;
    PicSetup(task);
}

void PicSetup(Task* task) {
    // The shared holdable set-up with PIC's own exec and display. (Without its attack part it
    // goes on all the same.)
    ComObjHoldableSetup(task, g_ex.List(L_PIC0), g_ex.Mesh(N_PIC), PIC_VALUE, COMOBJ_CULL);
    // Set after the shared set-up, so these replace whatever routines it put in the task.
    task->exec = PicExec;
    task->disp = PicDisplay;
    // Done only when the set-up has left a work block in work64.
    if (task->work64) ColliSetAttrKind(task->data1, 10);
}

void PicExec(Task* task) {
    TaskData1* d = task->data1;
    // The test runs only while the action bits hold COMOBJ_CULL. Once the task is culled it must
    // not be stepped any further, hence the return.
    if ((d->action & COMOBJ_CULL) && ComObjCull(task)) return;
    ComObjHoldableStep(task, false); // its SET status is left as it is
}

void PicDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* pic = g_ex.Mesh(N_PIC);
    // The three lists stand next to each other in Name, so the look is simply added: scale x 4
    // gives look 1 and L_PIC1.
    if (!pic || !g_ex.SetList(L_PIC0 + PicVariant(d->scale.x)) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // The index is checked against the two players before it is used on the table, and the player
    // must be present; otherwise the PIC is drawn untilted.
    if ((d->status & kCarried) && d->index < 2 && PlayerData1Tbl[d->index]) {
        const TaskData1* h = PlayerData1Tbl[d->index];
        // In the hands it sits 2 lower and leans with its carrier. The carrier's Z and X turns
        // come before the PIC's own Y turn, so it tilts with the player whichever way it faces.
        kzTranslate(m, 0.0f, -2.0f, 0.0f);
        kzRotateZ(m, h->ang[2]);
        kzRotateX(m, h->ang[0]);
    }
    kzRotateY(m, d->ang[1]);
    if (const ComObjPhys* p = ComObjPhysOf(task)) {
        // The roll turns about a point 3.5 above the PIC's origin: move there, turn, move back.
        // Without the pair of moves it would swing round its foot.
        kzTranslate(m, 0.0f, 3.5f, 0.0f);
        kzMultiplyMatrix(m, m, &p->rollMatrix);
        kzTranslate(m, 0.0f, -3.5f, 0.0f);
    }
    LateDrawModel(pic);
    kzPopMatrix();
}

// ---- FENCE ------------------------------------------------------------------------------------

u16 FenceScroll(f32 scaleX, s32 frame) {
    // The low nine bits keep the offset in 0 to 511: scale x 3 at frame 200 gives 600, so 88. A
    // negative scale runs backwards without leaving the range, as -1 at frame 1 gives 511.
    return (u16)((u16)(SetParamInt(scaleX) * frame) & 0x1FF);
}

void FenceInit(Task* task) {
    if (ComObjCull(task)) return;
    // The fence has no per-frame work of its own, so it takes the shared exec along with its box.
    StageObjectShapeStart(task, ObjCullEnlistExec, FenceDisplay, &kFenceShape);
    task->data1->action = 0;
}

void FenceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* fence = g_ex.Mesh(N_FENCE);
    if (!fence || !g_ex.SetList(L_FENCE) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    LateDrawModel(fence);
    // The light is optional: without its model the fence itself is still drawn.
    if (KZS_MESH_MODEL* light = g_ex.Mesh(N_FENCE_LIGHT)) LateDrawModelParam2(light, FenceScroll(d->scale.x, GameFrameCount), 0);
    kzPopMatrix();
}

// ---- STAGE, STAGE_F ---------------------------------------------------------------------------

void Stage44PieceInit(Task* task) {
    if (!task || !task->data1) return;
    // The second, solid collision model is added as a child only when the main set-up succeeds, so
    // a failed piece leaves no child behind.
    if (ComObjDynColliSetup(task, g_ex.List(L_FLOOR), g_ex.Mesh(N_FLOOR), nullptr, 0, g_ex.Object(C_FLOOR),
                            COMOBJ_CULL | COMOBJ_EFFECT_DRAW))
        ComObjDynColliChildCreateS(task, g_ex.Object(C_FLOOR_SOLID), 0x20);
}
} // namespace stg44
