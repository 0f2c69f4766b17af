// Stage 43's platforms, gates and end sign (see o_cw_stage.h).
#include "src/stg43_Ferrun/o_cw_stage.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_object_start.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The collision models of the platform, its second piece and the gate are the data module's
// ("object_stg43_cl_piece", "_cl_piece_second", "_cl_gate"; null without them: no land taken).
const KZS_OBJECT* LandNamed(DataExportCache* cache, const char* name) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, "stage 43 pieces"));
}
const KZS_OBJECT* PieceLand() {
    // The cache is a function static, so one cache serves all platforms, and each of these three
    // getters must keep its own because a cache belongs to a single name.
    static DataExportCache land;
    return LandNamed(&land, "object_stg43_cl_piece");
}
const KZS_OBJECT* SecondLand() {
    static DataExportCache land;
    return LandNamed(&land, "object_stg43_cl_piece_second");
}
const KZS_OBJECT* GateLand() {
    static DataExportCache land;
    return LandNamed(&land, "object_stg43_cl_gate");
}
// The platform's, gate's and sign's models and texture lists are the data module's.
enum Look : s32 {
    // The values index kLookNames, so both lists must keep the same order; a value added here
    // without a name leaves a null name at the end of that array.
    LOOK_TEX,
    LOOK_BODY,
    LOOK_LIGHT,
    LOOK_SECOND,
    LOOK_GATE_IDLE,
    LOOK_GATE_IN_USE,
    LOOK_GATE,
    LOOK_GATE_SHEET,
    LOOK_SIGN_TEX,
    LOOK_SIGN,
    LOOK_SIGN_GLOW,
    LOOK_COUNT
};
const char* const kLookNames[LOOK_COUNT] = {"texlist_stg43_piece",      "mesh_stg43_piece",      "mesh_stg43_piece_light",
                                            "mesh_stg43_piece_second",  "texlist_stg43_gate",    "texlist_stg43_gate_inuse",
                                            "mesh_stg43_gate",          "mesh_stg43_gate_sheet", "texlist_stg43_signend",
                                            "mesh_stg43_signend",       "mesh_stg43_signend_glow"};
DataExportTable<LOOK_COUNT> g_looks = {kLookNames, "stage 43 set pieces"};
KZS_MESH_MODEL* Mesh(Look n) {
    return g_looks.As<KZS_MESH_MODEL>(n);
}
const KZS_VECTOR kGlowOffset = {0.0f, 0.0f, 0.0f};
const ColliShape kSignShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 20.0f, 0, 0, 0, {0, 0, 0}};

// A template without a model counts as radius 0, which leaves TakeLand to pick the size class from
// its margin of 15 alone.
f32 Radius(const KZS_OBJECT* tmpl) {
    const LandColliModel* m = LandTemplateModel(tmpl);
    return m ? m->radius : 0.0f;
}

KZS_OBJECT* TakeLand(Task* task, const KZS_OBJECT* tmpl) {
    // Only the heading goes to the land. A platform's ang[0] carries a flag in bit 0 and is no
    // tilt, so it must not be passed on as an angle.
    const KZS_ANGLE ang[3] = {0, task->data1->ang[1], 0};
    return DynLandTake(task, tmpl, 3u, nullptr, ang, 1u | LandSizeClass(Radius(tmpl) + 15.0f));
}

// False means that nothing was pushed, so the caller must return without popping; after true the
// caller owes one kzPopMatrix.
bool Push(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

f32 Wave(s32 step) {
    // Maps the sine from -1..1 to a blend weight of 0..1: a sine of -1 gives 0, 0 gives 0.5 and 1
    // gives 1.
    return (kzSin(FrameAngle(GameFrameCount, step)) + 1.0f) * 0.5f;
}
} // namespace

void Stage43PieceInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, Stage43PieceExec, Stage43PieceDisplay, Stage43PieceFree);
    d->action = 0;
    // TakeLand gives null when no land was taken, so the flag is set only on a node that exists;
    // the platform still runs and draws without one.
    if (KZS_OBJECT* node = TakeLand(task, PieceLand())) node->evalFlags |= 0x10u;
    if (d->ang[0] & 1) {
        const KZS_OBJECT* tmpl = SecondLand();
        // The sum is cut to 16 bits so that a heading wraps round the full turn: 0xC000 + 0x8000
        // becomes 0x4000. Stage43PieceDisplay adds the same template angle to the drawn second
        // piece, and the two must stay alike or the model and its land part.
        if (tmpl) ComObjDynColliChildTurned(0, task, tmpl, (KZS_ANGLE)(u16)(d->ang[1] + tmpl->ang[1]));
    }
}

void Stage43PieceExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjNearBit(task->data1, &task->data1->pos, 80.0f);
}

void Stage43PieceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The texture list is tried before the push, so neither failure leaves a matrix on the stack.
    if (!g_looks.SetList(LOOK_TEX) || !Push(d)) return;
    // The control bits are meant for the body alone and are cleared before the light is drawn.
    DrawCtrlSet(0x2400);
    LateDrawModel(Mesh(LOOK_BODY));
    DrawCtrlClear(0x2400);
    LateDrawModelParam(Mesh(LOOK_LIGHT), ArgbLerp(0xFFFFFFFFu, 0xFF101010u, Wave(768)));
    // The second piece turns inside its own push. If that push fails only this piece is left out,
    // and the outer pop below still matches the one in Push.
    if ((d->ang[0] & 1) && kzPushMatrix()) {
        if (const KZS_OBJECT* second = SecondLand()) kzRotateY(kzMatrixStack.current, second->ang[1]);
        LateDrawModel(Mesh(LOOK_SECOND));
        kzPopMatrix();
    }
    kzPopMatrix();
}

void Stage43PieceFree(Task* task) {
    DynLandRelease(task);
}

namespace stg43 {
int GateCart(const Task* task) {
    // The result indexes CartActiveTbl, which has two entries, so it must stay 0 or 1: a scale Y
    // of 0.9 gives 0, while 1.0 and 2.5 both give 1.
    return SetParamFloat(task->data1->scale.y) >= 1.0f ? 1 : 0;
}

void GateInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, GateExec, GateDisplay, GateFree);
    task->data1->action = 0;
    TakeLand(task, GateLand());
}

void GateExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const int k = GateCart(task);
    // Adding (u32)-8 wraps round to a subtraction of 8, so the sheets of the two carts' gates
    // scroll in opposite directions.
    task->userWord += k ? (u32)-8 : 8u;
    // The cart's state is copied each frame for GateDisplay, which picks the texture list by it.
    d->action = (u8)CartActiveTbl[k];
    ComObjNearBit(d, &d->pos, 50.0f);
    SeKeepOwned(17, task, &d->pos, 1, 30, 30);
}

void GateDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!g_looks.SetList(d->action ? LOOK_GATE_IN_USE : LOOK_GATE_IDLE) || !Push(d)) return;
    LateDrawModel(Mesh(LOOK_GATE));
    // Only the low 16 bits of the counter are used, read as signed: after one step from 0 the gate
    // of cart 1 holds 0xFFF8 there, which is -8.
    const u16 off = (u16)ScrollOffset((s16)task->userWord, 1);
    LateDrawModelParam2(Mesh(LOOK_GATE_SHEET), off, off);
    kzPopMatrix();
}

void GateFree(Task* task) {
    DynLandRelease(task);
}

} // namespace stg43

void SignEndInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The sign takes no land, so it needs no free routine of its own, and a shared exec does its
    // per-frame work.
    StageObjectShapeStart(task, ObjCullEnlistExec, SignEndDisplay, &kSignShape);
}

void SignEndDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!g_looks.SetList(LOOK_SIGN_TEX) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    // The bob of up to 5 units either way goes into the matrix only; the position in the record
    // stays at the resting height, so nothing accumulates.
    kzTranslate(m, d->pos.x, d->pos.y + kzSin(FrameAngle(GameFrameCount, 384)) * 5.0f, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    LateDrawModel(Mesh(LOOK_SIGN));
    kzTranslate(m, kGlowOffset.x, kGlowOffset.y, kGlowOffset.z);
    // This turn comes from scale X and not from the frame count, so it is a fixed angle for each
    // sign. It is applied after the sign is drawn and therefore turns the glow alone, which still
    // inherits the bob and the three turns above.
    kzRotateZ(m, FrameAngle(SetParamInt(d->scale.x), 0x4000));
    LateDrawModelParam(Mesh(LOOK_SIGN_GLOW), ArgbLerp(0xFFFFFFFFu, 0xFF101010u, Wave(4096)));
    kzPopMatrix();
}
