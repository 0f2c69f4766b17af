// Stage 7's land pieces and machinery (see o_cm_mine.h).
#include "src/stg07_coalmine/o_cm_mine.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
// Land pieces, signboards, a wheel, a fan and a kiln share one pattern here. A creation routine
// puts a record in work64 before it installs the running exec, so a failed allocation simply lets
// creation run again. NodeSetup copies a land template into the record, poses it and registers it;
// FreeRecord takes it out of the land before freeing the memory. The wheel is two tasks: the
// parent keeps the spin and writes the angle into its child, whose exec turns the land and gives
// the players their displacement.
const char kFile[] = "o_cm_mine";
// Angle units in one degree: a full turn is 65536, and 65536 / 360 = 182.04445.
constexpr f32 kDeg = 182.04445f;

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_frameNames[] = {TEX("zud64_mi005"), TEX("zud64_mi006"), TEX("pum128_22"), TEX("pum128_7")};
KZS_TEXTURE_NAME g_liftNames[] = {TEX("zud64_loco005"), TEX("zud64_mi004"), TEX("zud64_mo002"), TEX("zud64_mo014"),
                                  TEX("zud64_ms005"),   TEX("pum128_10"),   TEX("pum128_13"),   TEX("pum128_14"),
                                  TEX("pum128_18"),     TEX("pum128_19"),   TEX("pum128_20"),   TEX("pum128_22"),
                                  TEX("pum256_7"),      TEX("pum64_2"),     TEX("pum64_4"),     TEX("pum64_8")};
KZS_TEXTURE_NAME g_barNames[] = {TEX("zud128_mi002")};
KZS_TEXTURE_NAME g_woodNames[] = {TEX("zud64_mi001"), TEX("zud64_mi002")};
// The order matters: the number MineBoardFace returns, 0 to 2, is the place in this list.
KZS_TEXTURE_NAME g_faceNames[] = {TEX("zud128_mi003"), TEX("zud128_mi004"), TEX("zud128_mi005")};
KZS_TEXTURE_NAME g_boardNames[] = {TEX("zud128_loco002"), TEX("pum128_17"), TEX("pum128_19"), TEX("pum128_22")};
KZS_TEXTURE_NAME g_wheelNames[] = {TEX("zud64_loco005"), TEX("zud64_mi004"), TEX("zud64_ms002"), TEX("zud64_ms003"),
                                   TEX("pum128_17"),     TEX("pum128_22"),   TEX("pum64_8")};
KZS_TEXTURE_NAME g_fanNames[] = {TEX("zud128_loco002"), TEX("zud64_mo014"), TEX("zud64_ms003"), TEX("zud64_ms004"),
                                 TEX("zud64_ms009"),    TEX("pum128_7"),    TEX("pum32_1")};
KZS_TEXTURE_NAME g_kilnNames[] = {TEX("zud128_mi001"), TEX("zud64_mo002"), TEX("zud64_mo014"), TEX("zud64_ms004")};
#undef TEX
// The counts in these lists are written by hand and must follow the name arrays above when a name
// is added or removed.
KZS_TEXTURE_LIST g_frameTex = {g_frameNames, 4};
KZS_TEXTURE_LIST g_liftTex = {g_liftNames, 16};
KZS_TEXTURE_LIST g_barTex = {g_barNames, 1};
KZS_TEXTURE_LIST g_woodTex = {g_woodNames, 2};
KZS_TEXTURE_LIST g_faceTex = {g_faceNames, 3};
KZS_TEXTURE_LIST g_boardTex = {g_boardNames, 4};
KZS_TEXTURE_LIST g_wheelTex = {g_wheelNames, 7};
KZS_TEXTURE_LIST g_fanTex = {g_fanNames, 7};
KZS_TEXTURE_LIST g_kilnTex = {g_kilnNames, 4};

// The models and the land node templates come from the data module by name. A kind without its
// template runs without land; the turning parts turn about their nodes' positions (the wheel
// part's template, the fan blades' and kiln door's nodes).
DataExportCache g_pieceModels[5], g_pieceLand[5];
// Entry n goes with g_pieceLand[n] and g_pieceModels[n]; the piece creation routines use the same
// number for all three.
const char* const kPieceLand[5] = {"object_stg07_cl_mine_frame", "object_stg07_cl_mine_lift",
                                   "object_stg07_cl_mine_bar", "object_stg07_cl_mine_wood",
                                   "object_stg07_cl_mine_woody"};
DataExportCache g_faceModel, g_boardModel, g_boardLand;
DataExportCache g_wheelBase, g_wheelModel, g_wheelBaseLand, g_wheelPartLand;
DataExportCache g_fanHousing, g_fanBlades, g_fanLand;
DataExportCache g_kilnModel, g_doorNode, g_kilnLand;

const KZS_OBJECT* Template(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user));
}
const KZS_OBJECT* WheelPartTemplate() {
    return Template(&g_wheelPartLand, "object_stg07_cl_mine_wheel", "MITOOL");
}
// A missing node gives the zero vector, so a translation by it changes nothing.
KZS_VECTOR NodePos(const KZS_OBJECT* n) {
    return n ? KZS_VECTOR{n->pos[0], n->pos[1], n->pos[2]} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

// The box must stay first, because KilnExec changes the attributes of shape 0 when the door opens.
const ColliShape kKilnShapes[3] = {
    {0, COLLI_FORM_BOX, 0x77, 0, 0x400, {0.0f, 6.0f, 18.0f}, 11.0f, 6.0f, 1.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 37.5f, 4.0f}, 5.0f, 10.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 26.0f, 4.0f}, 14.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

// A draw of 16384 gives 0.5; the result stays below 1 as long as the draw stays below 32768.
f32 Rnd() {
    return (f32)GameRandom() / 32768.0f;
}

void Pose(KZS_MATRIX* m, const TaskData1* d) {
    JunglePlacedMatrix(d, m, true);
}

// Starts from the identity matrix and not from the matrix stack, so exec and creation code can
// call it with nothing pushed.
KZS_VECTOR Placed(const TaskData1* d, const KZS_VECTOR& local) {
    KZS_MATRIX m = ComObjIdentity;
    Pose(&m, d);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &local, 0);
    return out;
}

// Without a model the radius is 0, and the near test then works with its margin alone.
f32 Radius(const KZS_OBJECT& n) {
    const LandColliModel* m = static_cast<const LandColliModel*>(n.model);
    return m ? m->radius : 0.0f;
}
KZS_VECTOR ModelCentre(const KZS_OBJECT& n) {
    const LandColliModel* m = static_cast<const LandColliModel*>(n.model);
    return m ? m->centre : KZS_VECTOR{0, 0, 0};
}

template <class R> R* NewRecord(Task* task, s32 line) {
    return TaskWorkReplace<R>(task->work64, kFile, line, line);
}
template <class R> R* RecordOf(const Task* task) {
    return task ? SlotAs<R*>(task->work64) : nullptr;
}

// The node from a template: flag bits 0 and 1 cleared, angles the SET rotations, position the
// template's placed by the SET pose; registered as land. The copy keeps the template's model only
// where the template may lead it; without one the object has no land.
void NodeSetup(Task* task, KZS_OBJECT* node, const KZS_OBJECT* tpl, u32 base, bool pose) {
    const TaskData1* d = task->data1;
    if (!tpl) return; // no land
    LandNodeCopy(node, tpl);
    // From here on the node is registered without a further exit, so a set model also means that
    // land was added. FreeRecord relies on this when it decides whether there is land to remove.
    if (!node->model) return;
    node->evalFlags &= ~3u;
    node->ang[0] = d->ang[0];
    node->ang[1] = d->ang[1];
    node->ang[2] = d->ang[2];
    // With pose false the template's own offset is dropped and the node stands right at the task's
    // position, as the fan and the kiln want it.
    const KZS_VECTOR p = pose ? Placed(d, {tpl->pos[0], tpl->pos[1], tpl->pos[2]}) : d->pos;
    node->pos[0] = p.x;
    node->pos[1] = p.y;
    node->pos[2] = p.z;
    Stage05LandAdd(MineLandFlags(base, Radius(*node)), node, task);
}

void NearFlag(Task* task, const KZS_VECTOR& centre, f32 radius) {
    // The margin widens the sphere, so a radius of 40 is tested as 55. The bit is rewritten on
    // each call and falls again once no player is inside.
    if (PlayerInSphere(&centre, radius + 15.0f))
        task->data1->status |= 0x100;
    else
        task->data1->status &= (u16)~0x100u;
}

template <class R> void FreeRecord(Task* task) {
    R* r = RecordOf<R>(task);
    if (!r) return;
    // The land was registered with the address of the node inside this record, so it has to be
    // taken out before the memory goes.
    if (r->node.model) DynColliRemove(task, &r->node);
    MemFreeG(r, kFile, 200);
    // With the slot empty, a second call finds no record and returns at once.
    task->work64 = nullptr;
}

void PieceDraw(Task* task, bool flagged) {
    if (TaskLevelsHiddenHere()) return;
    MinePieceRecord* r = RecordOf<MinePieceRecord>(task);
    // A piece draws with its archive's list, and not without it.
    if (!r || !r->model || !TexListSetIfLoaded(r->texList) || !kzPushMatrix()) return;
    Pose(kzMatrixStack.current, task->data1);
    // DrawCtrlFlags is global, so the bits are raised for this one draw only. They are cleared
    // afterwards, not restored, so they are off even if they were on before.
    if (flagged) DrawCtrlFlags |= 0x2400u;
    LateDrawModel(r->model);
    if (flagged) DrawCtrlFlags &= ~0x2400u;
    kzPopMatrix();
}

void DrawChunk(void* m) {
    if (m) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(m));
}
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, user));
}
void LateDraw(KZS_MESH_MODEL* m) {
    if (m) LateDrawModel(m);
}

bool HunterStrike(Task* hitter) {
    const s32 base = TaskPlayerBaseChar(hitter);
    if (base != 4 && base != 5) return false;
    // The number is checked against the table's range before it is used as an index, and an empty
    // player entry counts as no strike.
    const s32 p = TaskPlayerNumber(hitter);
    if (p < 0 || p >= PLAYER_MAX || !PlayerData1Tbl[p]) return false;
    // Both ends count: actions 71 and 76 are strikes, 70 and 77 are not.
    return PlayerData1Tbl[p]->action >= 71 && PlayerData1Tbl[p]->action <= 76;
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* MineTextureLists[] = {&g_frameTex, &g_liftTex,  &g_barTex, &g_woodTex, &g_faceTex,
                                        &g_boardTex, &g_wheelTex, &g_fanTex, &g_kilnTex, nullptr};

// Adds the same 15 as NearFlag, so the size class and the near test are based on one radius: 40 is
// classed as 55.
u32 MineLandFlags(u32 base, f32 radius) {
    return base | Stage05SizeClass(radius + 15.0f);
}

// ---- Land pieces ------------------------------------------------------------------------------

void MinePieceCreate(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model, const KZS_OBJECT* node,
                     bool flagged) {
    if (!task->data1) return;
    // Only a piece with index 0 is subject to the distance cull, here and in the exec. One with
    // another index stays until its userWord is set.
    if (task->data1->index == 0 && ComObjCull(task)) return;
    MinePieceRecord* r = NewRecord<MinePieceRecord>(task, 300);
    if (!r) return; // runs again next frame
    r->texList = texList;
    r->model = model;
    // Without a texture list no display routine is installed, and the piece serves as land alone.
    if (texList) task->disp = flagged ? MinePieceDisplayFlagged : MinePieceDisplay;
    task->exec = MinePieceExec;
    task->dest = MinePieceDestroy;
    NodeSetup(task, &r->node, node, 0x1, true);
    // Has to follow NodeSetup, which fills in the node whose model is read here. Without land the
    // local centre is zero.
    r->centre = Placed(task->data1, ModelCentre(r->node));
}

void MinePieceExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->index == 0 && ComObjCull(task)) return;
    MinePieceRecord* r = RecordOf<MinePieceRecord>(task);
    if (!r) return;
    NearFlag(task, r->centre, Radius(r->node));
    // A non-zero userWord tells the piece to retire. The near bit is dropped at once and the
    // collision is no longer enlisted, but the task itself goes only when TaskRelease runs as its
    // exec.
    if (task->userWord) {
        d->status &= (u16)~0x100u;
        task->exec = TaskRelease;
    } else if (d->colli) {
        ColliEnlist(task);
    }
}

void MinePieceDisplay(Task* task) {
    PieceDraw(task, false);
}
void MinePieceDisplayFlagged(Task* task) {
    PieceDraw(task, true);
}
void MinePieceDestroy(Task* task) {
    FreeRecord<MinePieceRecord>(task);
}

void MineFrameCreate(Task* task) {
    MinePieceCreate(task, &g_frameTex, Mesh(&g_pieceModels[0], "mesh_stg07_mine_frame", "MIFRAME"),
                    Template(&g_pieceLand[0], kPieceLand[0], "MIFRAME"), true);
}
void MineLiftCreate(Task* task) {
    MinePieceCreate(task, &g_liftTex, Mesh(&g_pieceModels[1], "mesh_stg07_mine_lift", "MILIFT"),
                    Template(&g_pieceLand[1], kPieceLand[1], "MILIFT"), true);
}
void MineBarCreate(Task* task) {
    MinePieceCreate(task, &g_barTex, Mesh(&g_pieceModels[2], "mesh_stg07_mine_bar", "MIBAR"),
                    Template(&g_pieceLand[2], kPieceLand[2], "MIBAR"), true);
}
// Both wood pieces share one texture list and draw without the extra control bits that the frame,
// lift and bar ask for.
void MineWoodCreate(Task* task) {
    MinePieceCreate(task, &g_woodTex, Mesh(&g_pieceModels[3], "mesh_stg07_mine_wood", "MIWOOD"),
                    Template(&g_pieceLand[3], kPieceLand[3], "MIWOOD"), false);
}
void MineWoodYCreate(Task* task) {
    MinePieceCreate(task, &g_woodTex, Mesh(&g_pieceModels[4], "mesh_stg07_mine_woody", "MIWOODY"),
                    Template(&g_pieceLand[4], kPieceLand[4], "MIWOODY"), false);
}

// ---- Board ------------------------------------------------------------------------------------

s32 MineBoardFace(f32 param1) {
    // The size is taken whole as a float: the low 16 bits of its integer part are the remainder
    // of the float by 65536 (exact), so a number past the integers has its face too, and a
    // parameter that is no number or infinite shows the first face.
    const f32 low16 = std::fmod(std::fabs(SetParamFloat(param1)), 65536.0f);
    // 5.7 is cut to 5 and gives face 2, and -4 gives face 1. 65537 is first reduced to 1 and so
    // shows face 1, although 65537 mod 3 would be 2.
    return (s32)low16 % 3;
}

void MineBoardCreate(Task* task) {
    if (ComObjCull(task)) return;
    MineBoardRecord* r = NewRecord<MineBoardRecord>(task, 400);
    if (!r) return;
    StageObjectStart(task, MineBoardExec, MineBoardDisplay, MineBoardDestroy);
    NodeSetup(task, &r->node, Template(&g_boardLand, "object_stg07_cl_mine_board", "MIINFO"), 0x81, true);
    r->centre = Placed(task->data1, ModelCentre(r->node));
}

void MineBoardExec(Task* task) {
    if (ComObjCull(task)) return;
    MineBoardRecord* r = RecordOf<MineBoardRecord>(task);
    // A board without land has no radius to test, so its near bit is left as it is.
    if (r && r->node.model) NearFlag(task, r->centre, Radius(r->node));
}

void MineBoardDisplay(Task* task) {
    if (!kzPushMatrix()) return;
    Pose(kzMatrixStack.current, task->data1);
    // The face model's first material shows face texture (|parameter 1| mod 3) of the faces' list;
    // the face and the board draw with their pictures, and not without them.
    auto* face =
        static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_faceModel, "object_stg07_mine_face", "MIINFO"));
    if (face && TexListSetIfLoaded(&g_faceTex)) {
        // Set again before each draw, because all boards share this one cached model and it still
        // holds the number of the board drawn last.
        ModelTextureNumberSet(face, MineBoardFace(task->data1->scale.x));
        kzDrawModel(face);
    }
    KZS_MESH_MODEL* board = Mesh(&g_boardModel, "mesh_stg07_mine_board", "MIINFO");
    if (board && TexListSetIfLoaded(&g_boardTex)) kzDrawMeshModel(board);
    kzPopMatrix();
}

void MineBoardDestroy(Task* task) {
    FreeRecord<MineBoardRecord>(task);
}

// ---- Wheel ------------------------------------------------------------------------------------

f32 MineWheelSpin(const Task* task) {
    const u32 w = (u32)reinterpret_cast<uintptr_t>(task->work16);
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}
void MineWheelSpinSet(Task* task, f32 spin) {
    u32 w;
    std::memcpy(&w, &spin, 4);
    task->work16 = reinterpret_cast<TaskWork16*>((uintptr_t)w);
}
MineWheelRecord* MineWheelRecordOf(const Task* task) {
    return RecordOf<MineWheelRecord>(task);
}

void MineWheelCreate(Task* task) {
    if (ComObjCull(task)) return;
    MineWheelRecord* r = NewRecord<MineWheelRecord>(task, 500);
    if (!r) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, MineWheelExec, MineWheelDisplay, MineWheelDestroy);
    d->index = 0;
    // A random start angle keeps several wheels from turning in step. A draw of 0.5 gives about
    // 32768, half a turn; it wraps to a negative s16 and is read back through u16 unchanged.
    d->timer = (s16)(u16)(s32)(Rnd() * 360.0f * kDeg);
    MineWheelSpinSet(task, 0.0f);
    const KZS_OBJECT* base = Template(&g_wheelBaseLand, "object_stg07_cl_mine_wheelbase", "MITOOL");
    NodeSetup(task, &r->node, base, 0x81, true);
    const KZS_OBJECT* part = WheelPartTemplate();
    const LandColliModel* partModel = LandTemplateModel(part);
    const KZS_VECTOR wc = partModel ? partModel->centre : KZS_VECTOR{0.0f, 0.0f, 0.0f}, pivot = NodePos(part);
    const KZS_VECTOR c = {wc.x + pivot.x, wc.y + pivot.y, wc.z + pivot.z};
    // The sphere is centred on the turning part, at the centre of its model plus its node
    // position, and not on the base.
    r->centre = Placed(d, c);
    if (Task* child = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, MineWheelPartStart, task)) {
        // On the child this slot carries the land template to MineWheelPartStart, whereas on the
        // parent it holds the spin bits.
        child->work16 = reinterpret_cast<TaskWork16*>(const_cast<KZS_OBJECT*>(part));
        // The child gets the parent's plain pose; its own NodeSetup adds the template's offset.
        child->data1->pos = d->pos;
        std::memcpy(child->data1->ang, d->ang, sizeof d->ang);
    }
    r->shove = 0.0f;
}

void MineWheelExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    MineWheelRecord* r = MineWheelRecordOf(task);
    if (!r) return;
    f32 spin = MineWheelSpin(task);
    // Spin is in degrees per frame, so 1.0 moves the angle by 182 units. This uses the value left
    // by the previous run; the new one is worked out below.
    d->timer = (s16)(u16)((u16)d->timer + (s32)(spin * kDeg));
    NearFlag(task, r->centre, Radius(r->node));
    // Once the last shove is used up, each run has a chance of 0.5 percent to start another, of at
    // most 1.5.
    if (r->shove == 0.0f && Rnd() < 0.005f) r->shove += Rnd() * 1.5f;
    // A shove is fed in by at most 0.008 a run, so one of 1.2 lasts about 150 runs. The last
    // portion is the remainder itself, which brings the shove to exactly 0 as the test above
    // needs.
    const f32 t = r->shove < 0.008f ? r->shove : 0.008f;
    r->shove -= t;
    // The damping makes the wheel ease in and coast out: under a steady 0.008 the spin nears 0.66
    // degrees a frame and does not pass it.
    spin = (spin + t) * 0.988f;
    MineWheelSpinSet(task, spin);
    if (Task* part = task->child)
        if (part->data1) part->data1->ang[0] = d->ang[0] + (u16)d->timer;
}

void MineWheelDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_wheelTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    Pose(m, d);
    LateDraw(Mesh(&g_wheelBase, "mesh_stg07_mine_wheelbase", "MITOOL"));
    const KZS_VECTOR pivot = NodePos(WheelPartTemplate());
    // Moving to the part's node before rotating makes the wheel turn about its own axle; the base
    // is already drawn and unaffected.
    kzTranslate(m, pivot.x, pivot.y, pivot.z);
    kzRotateX(m, (u16)d->timer);
    LateDraw(Mesh(&g_wheelModel, "mesh_stg07_mine_wheel", "MITOOL"));
    kzPopMatrix();
}

void MineWheelDestroy(Task* task) {
    FreeRecord<MineWheelRecord>(task);
    // The slot holds float bits and no allocation, so it is emptied before anything can take it
    // for a pointer.
    task->work16 = nullptr;
}

void MineWheelPartStart(Task* task) {
    const KZS_OBJECT* tpl = reinterpret_cast<const KZS_OBJECT*>(task->work16);
    MineBoardRecord* r = NewRecord<MineBoardRecord>(task, 600);
    // The start routine remains the exec and work16 still holds the template, so the next run can
    // try again.
    if (!r) return;
    task->exec = MineWheelPartExec;
    task->dest = MineWheelPartDestroy;
    task->data1->index = 0;
    NodeSetup(task, &r->node, tpl, 0x08400001u, true);
    const KZS_VECTOR c = ModelCentre(r->node), at = NodePos(tpl);
    // The model's centre is relative to the node, so the node's position in the template is added
    // before placing it.
    r->centre = Placed(task->data1, {c.x + at.x, c.y + at.y, c.z + at.z});
}

void MineWheelPartExec(Task* task) {
    TaskData1* d = task->data1;
    MineBoardRecord* r = RecordOf<MineBoardRecord>(task);
    if (!r || !r->node.model) return;
    // The turn still to be made by the land: with the land at 1000 and the wheel at 1182 it is
    // 182, about one degree.
    const KZS_ANGLE diff = d->ang[0] - r->node.ang[0];
    // Without carry records the loop is skipped, but the land is still turned below.
    PlayerCarryRecord* carry = task->work56 ? reinterpret_cast<PlayerCarryRecord*>(task->work56) : nullptr;
    for (s32 i = 0; i < 2 && carry; i++) {
        if (!PlayerData1Tbl[i]) continue;
        KZS_MATRIX m = ComObjIdentity;
        const KZS_ANGLE* a = r->node.ang;
        // The product turns a point about the wheel's axle in world space. Applied to a point it
        // works from the last call back: pivot to the origin, the land's rotation undone, the turn
        // by diff about the local x axis, the rotation put back, and the pivot returned. The order
        // of the calls must therefore stay as it is.
        kzTranslate(&m, r->node.pos[0], r->node.pos[1], r->node.pos[2]);
        if (a[2]) kzRotateZ(&m, a[2]);
        if (a[1]) kzRotateY(&m, a[1]);
        if (a[0]) kzRotateX(&m, a[0]);
        if (diff) kzRotateX(&m, diff);
        if (a[0]) kzRotateX(&m, -a[0]);
        if (a[1]) kzRotateY(&m, -a[1]);
        if (a[2]) kzRotateZ(&m, -a[2]);
        kzTranslate(&m, -r->node.pos[0], -r->node.pos[1], -r->node.pos[2]);
        const KZS_VECTOR& p = PlayerData1Tbl[i]->pos;
        KZS_VECTOR turned;
        kzCalcPoint(&m, &turned, &p, 0);
        // Stores a displacement, not a position. It is worked out for both players without asking
        // who stands on the wheel, and a player on the axle gets almost none.
        carry[i].move = {turned.x - p.x, turned.y - p.y, turned.z - p.z};
    }
    // Must come after the loop, which needs the land's old angles both for diff and for the
    // rotation it undoes.
    std::memcpy(r->node.ang, d->ang, sizeof r->node.ang);
    NearFlag(task, r->centre, Radius(r->node));
}

void MineWheelPartDestroy(Task* task) {
    FreeRecord<MineBoardRecord>(task);
    // The template belongs to the data module, so the pointer is dropped here and not freed.
    task->work16 = nullptr;
}

// ---- Vent fan ---------------------------------------------------------------------------------

void MineFanCreate(Task* task) {
    if (ComObjCull(task)) return;
    MineNodeRecord* r = NewRecord<MineNodeRecord>(task, 700);
    if (!r) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, MineFanExec, MineFanDisplay, MineFanDestroy);
    d->index = 0;
    d->timer = (s16)(u16)(s32)(Rnd() * 360.0f * kDeg);
    // The speed is chosen once and kept as a plain number in the pointer slot. A draw of 0.5 gives
    // 128 + 136 = 264 units, about 1.45 degrees a frame, and the 128 keeps any fan from standing
    // still.
    task->work16 = reinterpret_cast<TaskWork16*>((uintptr_t)(128 + (s32)(Rnd() * 1.5f * kDeg)));
    NodeSetup(task, &r->node, Template(&g_fanLand, "object_stg07_cl_mine_fan", "MIMOCL"), 0x81, false);
    r->node.ang[0] = 0;
}

void MineFanExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The sum is cut to 16 bits, so the angle wraps by itself: 65400 + 264 becomes 128.
    d->timer = (s16)(u16)((u16)d->timer + ((u32)reinterpret_cast<uintptr_t>(task->work16) & 0xFFFF));
    MineNodeRecord* r = RecordOf<MineNodeRecord>(task);
    if (r && r->node.model) NearFlag(task, {r->node.pos[0], r->node.pos[1], r->node.pos[2]}, Radius(r->node));
}

void MineFanDisplay(Task* task) {
    if (!TexListSetIfLoaded(&g_fanTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    Pose(m, task->data1);
    DrawChunk(StageObjectModel(&g_fanHousing, "object_stg07_mine_fan_housing", "MIMOCL"));
    const KZS_OBJECT* blades = Template(&g_fanBlades, "object_stg07_mine_fan_blades", "MIMOCL");
    const KZS_VECTOR pivot = NodePos(blades);
    kzTranslate(m, pivot.x, pivot.y, pivot.z);
    // The blades turn about z at their own node, after the housing has been drawn without this
    // rotation.
    kzRotateZ(m, (u16)task->data1->timer);
    if (blades) DrawChunk(blades->model);
    kzPopMatrix();
}

void MineFanDestroy(Task* task) {
    FreeRecord<MineNodeRecord>(task);
    // Holds the speed and not an address, so it is cleared like the wheel's spin.
    task->work16 = nullptr;
}

// ---- Kiln -------------------------------------------------------------------------------------

void KilnCreate(Task* task) {
    if (ComObjCull(task)) return;
    MineNodeRecord* r = NewRecord<MineNodeRecord>(task, 800);
    if (!r) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, KilnExec, KilnDisplay, KilnDestroy);
    d->index = KILN_CLOSED;
    d->timer = 0;
    NodeSetup(task, &r->node, Template(&g_kilnLand, "object_stg07_cl_kiln", "MIKILN"), 0x81, false);
    // Leaves only the y rotation, which is also the only one KilnDisplay applies, so the land and
    // the picture agree.
    r->node.ang[0] = r->node.ang[2] = 0;
    ColliAttach(task, kKilnShapes, 3, 4);
}

void KilnExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    switch (d->index) {
    case KILN_CLOSED:
        if (d->status & 4) {
            // The hit walk keeps its place in a cursor, which has to be reset before the first hit
            // is fetched.
            ColliHitCursorReset();
            while (ColliHit* h = ColliHitByPlayer(task)) {
                // The loop has no early exit; a second strike in the same run just writes the same
                // state and delay again.
                if (HunterStrike(h->other)) {
                    d->index = KILN_DELAY;
                    d->timer = 8;
                }
            }
            // Cleared whether or not a strike counted, so the same report is not looked at twice.
            d->status &= (u16)~4u;
        }
        break;
    case KILN_DELAY:
        // From 8 the timer needs eight runs to reach 0, and the ninth run after the strike opens
        // the kiln.
        if (d->timer == 0) {
            d->index = KILN_OPEN;
            // The timer changes its role here, from a countdown to the door's angle, which must
            // begin at 0.
            d->timer = 0;
            // Marks the front box once, at the moment of opening. The test covers a kiln whose
            // collision was not attached.
            if (d->colli && d->colli->shapeCount > 0) d->colli->shapes[0].attr |= 0x10u;
        } else {
            d->timer--;
        }
        break;
    default: {
        // The door swings by 256 units a run, about 1.4 degrees, and is held at KILN_DOOR_OPEN.
        // Reading the timer as u16 keeps angles past 32767 positive.
        s32 door = (u16)d->timer + 256;
        if (door > KILN_DOOR_OPEN) door = KILN_DOOR_OPEN;
        d->timer = (s16)door;
        break;
    }
    }
    // The cases break instead of returning, so the kiln is enlisted for collision in each state,
    // though not once it is culled.
    ColliEnlist(task);
    MineNodeRecord* r = RecordOf<MineNodeRecord>(task);
    if (r && r->node.model) NearFlag(task, {r->node.pos[0], r->node.pos[1], r->node.pos[2]}, Radius(r->node));
}

void KilnDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_kilnTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    DrawChunk(StageObjectModel(&g_kilnModel, "object_stg07_kiln", "MIKILN"));
    const KZS_OBJECT* door = Template(&g_doorNode, "object_stg07_kiln_door", "MIKILN");
    const KZS_VECTOR pivot = NodePos(door);
    // Moves to the door's node first, so the x rotation swings the door on its hinge and not about
    // the kiln's origin.
    kzTranslate(m, pivot.x, pivot.y, pivot.z);
    if (d->timer) kzRotateX(m, (u16)d->timer);
    if (door) DrawChunk(door->model);
    kzPopMatrix();
}

void KilnDestroy(Task* task) {
    FreeRecord<MineNodeRecord>(task);
}
