// The collapsing cliff of stage 3 (see o_gake.h).
#include "src/stg03_Jungle/o_gake.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"

// Drops a cliff in six pieces after a player comes near. The cliff task holds one record with the
// motion state and collision node of the pieces, spawns a child task for each and, once triggered,
// runs a timer they share. A piece waits until that timer passes its schedule row, shakes, then
// sinks to its depth; the same height moves its collision node, its carry records and its drawing.
// Landed pieces report back as bits in the cliff's index. The children reach the record through
// their parent, so it has to outlive them.
const GakeRow GakeSchedules[3][GAKE_PIECES] = {
    {{0, -1980, -1.3f, 0}, {0, -1810, -1.25f, 0}, {0, -1620, -1.12f, 0}, {0, -1270, -1.1f, 16}, {0, -400, -1.2f, 48},
     {0, -340, -1.01f, 144}},
    {{0, -1980, -1.75f, 0}, {0, -1810, -1.15f, 22}, {0, -1620, -1.08f, 48}, {0, -1270, -1.0f, 64},
     {0, -400, -1.1f, 128}, {0, -340, -0.91f, 176}},
    {{0, -400, -0.45f, 0}, {0, -370, -0.3f, 52}, {0, -330, -0.27f, 64}, {0, -300, -0.24f, 128}, {0, -260, -0.28f, 352},
     {0, -180, -0.24f, 400}},
};

namespace {
// A squared distance: 5000 * 5000 = 25,000,000.
constexpr f32 kCull = 25000000.0f; // 5000 units
constexpr f32 kDegree = 0.017453292f;
const char kFile[] = "o_gake";

// Per piece, from the data module: the collision node template (its place the piece's place) and
// the display tree (a root model with its child models); and the piece's texture list.
const char* const kLandNames[GAKE_PIECES] = {"object_stg03_cl_gake0", "object_stg03_cl_gake1", "object_stg03_cl_gake2",
                                             "object_stg03_cl_gake3", "object_stg03_cl_gake4", "object_stg03_cl_gake5"};
const char* const kTreeNames[GAKE_PIECES] = {"meshobject_stg03_gake0", "meshobject_stg03_gake1",
                                             "meshobject_stg03_gake2", "meshobject_stg03_gake3",
                                             "meshobject_stg03_gake4", "meshobject_stg03_gake5"};
// One slot per piece, paired by index with the name arrays above. The lookups are repeated from
// the exec and display routines, so they go through these caches.
DataExportCache g_land[GAKE_PIECES], g_tree[GAKE_PIECES];

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names0[] = {TEX("jungle128_13"),   TEX("jungle128_5"),    TEX("jungle256_6"),    TEX("zud128_green007"),
                               TEX("zud64_green001"), TEX("zud64_green002"), TEX("zud64_green003"), TEX("zud64_green004"),
                               TEX("zud64_green006"), TEX("zud64_kage001")};
KZS_TEXTURE_NAME g_names1[] = {TEX("jungle128_13"),    TEX("jungle128_5"),    TEX("jungle256_6"),    TEX("jungle64_1"),
                               TEX("zud128_green005"), TEX("zud128_green007"), TEX("zud64_green001"), TEX("zud64_green002"),
                               TEX("zud64_green003"),  TEX("zud64_green005"),  TEX("zud64_green007")};
KZS_TEXTURE_NAME g_names2[] = {TEX("jungle128_13"),    TEX("jungle128_5"),     TEX("jungle256_6"),
                               TEX("jungle64_1"),      TEX("zud128_green001"), TEX("zud128_green005"),
                               TEX("zud128_green009"), TEX("zud64_green005"),  TEX("zud64_green007")};
KZS_TEXTURE_NAME g_names3[] = {TEX("jungle128_13"),   TEX("jungle128_5"),    TEX("jungle256_6"),
                               TEX("zud128_green007"), TEX("zud64_green001"), TEX("zud64_green002"),
                               TEX("zud64_green003"),  TEX("zud64_green005"), TEX("zud64_green006")};
KZS_TEXTURE_NAME g_names4[] = {TEX("jungle128_13"),   TEX("jungle128_5"),    TEX("jungle256_6"),    TEX("zud128_green007"),
                               TEX("zud64_green001"), TEX("zud64_green002"), TEX("zud64_green003"), TEX("zud64_green004"),
                               TEX("zud64_green005"), TEX("zud64_green006"), TEX("zud64_kage001")};
KZS_TEXTURE_NAME g_names5[] = {TEX("jungle128_13"),   TEX("jungle128_5"),    TEX("jungle256_6"),
                               TEX("zud128_green007"), TEX("zud64_green001"), TEX("zud64_green002"),
                               TEX("zud64_green003"),  TEX("zud64_green005"), TEX("zud64_green006")};
#undef TEX
// The count is deduced from the array, so adding a name needs no second edit; g_names0 gives 10.
// The list keeps a pointer to the names, which therefore have to be static.
template <size_t N> constexpr KZS_TEXTURE_LIST List(KZS_TEXTURE_NAME (&names)[N]) {
    return {names, (u32)N};
}
// Indexed by piece number; the order has to match kLandNames and kTreeNames.
KZS_TEXTURE_LIST g_tex[GAKE_PIECES] = {List(g_names0), List(g_names1), List(g_names2),
                                       List(g_names3), List(g_names4), List(g_names5)};

// The cliff's spare word, tested by both the cliff and its pieces: while it is 0 a time stop
// freezes the timer and the fall, and a non-zero value lets them run on.
u32& TriggerWord(Task* cliff) {
    return cliff->spare;
}

const KZS_OBJECT* LandTemplate(s32 i) {
    return DataTreeOnce(&g_land[i], kLandNames[i], "GAKE");
}
KZS_OBJECT* DisplayTree(s32 i) {
    return DataTreeOnce(&g_tree[i], kTreeNames[i], "GAKE");
}
// A null node and a node without a model both give null, so one test covers a piece without
// collision.
const LandColliModel* LandModel(const KZS_OBJECT* node) {
    return node ? static_cast<const LandColliModel*>(node->model) : nullptr;
}

// (translate to (x, y + lift, z), rotate about Y by the heading) applied to a local point.
KZS_VECTOR PiecePoint(const TaskData1* d, const f32* local, f32 lift) {
    KZS_MATRIX m = kzUnitMatrix;
    // The lift is added to the height outside the rotation; a turn about Y leaves heights alone,
    // so the result rises by exactly lift whatever the heading.
    kzTranslate(&m, d->pos.x, d->pos.y + lift, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    const KZS_VECTOR v = {local[0], local[1], local[2]};
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 0);
    return out;
}

// The point a piece's sounds come from: its display root's place, raised by 500.
KZS_VECTOR SoundPoint(const TaskData1* d, s32 i, f32 lift) {
    // Without a display tree the sound comes from above the cliff's own placement.
    const KZS_OBJECT* root = DisplayTree(i);
    const f32 origin[3] = {0.0f, 0.0f, 0.0f};
    KZS_VECTOR p = PiecePoint(d, root ? root->pos : origin, lift);
    p.y += 500.0f;
    return p;
}

// Uses 15 random bits, so the result runs from 0 to 32767/32768 and never reaches 1.
f32 Fraction() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// Dust along a piece's top edge: the display root model's vertices at model height 500 or more,
// placed by the collision node and lowered by 10. At the start a cloud at each; while falling now
// and then a fine grain or a puff.
void EdgeDust(s32 i, const KZS_OBJECT& node, f32 carry, bool start) {
    const KZS_OBJECT* root = DisplayTree(i);
    const auto* model = static_cast<const KZS_MESH_MODEL*>(kzNodeModelHeld(root, sizeof(KZS_MESH_MODEL), "GAKE"));
    u32 count, stride;
    const f32* v = MeshModelPositions(model, &count, &stride, "GAKE: edge dust positions");
    if (!v) return; // no float positions to read
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, node.pos[0], node.pos[1], node.pos[2]);
    kzRotateY(&m, node.ang[1]);
    for (u32 k = 0; k < count; k++, v += stride) {
        if (v[1] < 500.0f) continue;
        const KZS_VECTOR local = {v[0], v[1], v[2]};
        KZS_VECTOR at;
        kzCalcPoint(&m, &at, &local, 0);
        at.y -= 10.0f;
        if (start) {
            // Carry, the piece's height change this frame, goes into the vertical speed here and
            // in both cases below, so the dust starts out with the piece's own motion.
            const KZS_VECTOR vel = {0.1f * Fraction(), 0.1f * Fraction() + 0.02f + carry, 0.1f * Fraction()};
            DustSpawn(&at, &vel, 18.0f + 3.0f * Fraction());
            continue;
        }
        // One draw in a hundred gives a grain. Otherwise a second draw gives a puff with chance
        // 0.06, about 5.9 % of the vertices overall. The draw that passed also sets speed and
        // size, so a puff's size stays between 1.5 and 1.62.
        f32 u = Fraction();
        if (u < 0.01f) {
            const KZS_VECTOR vel = {0.01f * u, 0.01f * u + carry, 0.01f * u};
            DustSpawn(&at, &vel, 6.0f + 0.4f * u);
        } else if ((u = Fraction()) < 0.06f) {
            const KZS_VECTOR vel = {1.5f * (u - 0.5f), carry, 1.5f * (u - 0.5f)};
            ParticlePuffSpawn(&at, &vel, 1.5f + 2.0f * u);
        }
    }
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* GakeTextureLists[] = {&g_tex[0], &g_tex[1], &g_tex[2], &g_tex[3],
                                        &g_tex[4], &g_tex[5], nullptr};

// Accepts a null task, so a piece can pass its parent straight in and test only the record: a
// non-null result also proves that the parent exists.
GakeWork* GakeWorkOf(const Task* task) {
    return task ? SlotAs<GakeWork*>(task->work16) : nullptr;
}

// The lowest bit of the placement's x rotation is a switch, not a tilt; the pieces turn by ang[1]
// alone. It is tested first, so a cliff with the bit set takes schedule 2 even in mission 4.
s32 GakeScheduleOf(const Task* cliff) {
    if (cliff->data1->ang[0] & 1) return 2;
    return Mission == 4 ? 1 : 0;
}

// Runs each frame until the record can be had, since exec is replaced only after the allocation.
// The record is put in its slot before the children are spawned, because GakePieceSetup looks it
// up there. The zeroed block also leaves the node models null, which GakePieceDestroy reads as
// "nothing registered".
void GakeCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, kCull)) return;
    auto* w = static_cast<GakeWork*>(MemCallocG(1, sizeof(GakeWork), kFile, 187));
    if (!w) return; // tried again next frame
    SlotSet(task->work16, w);
    task->exec = GakeExec;
    task->dest = GakeDestroy;
    for (s32 i = 0; i < GAKE_PIECES; i++) {
        Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, GakePieceSetup, task);
        // The piece number, which selects the schedule row, models, textures and landed bit.
        if (c && c->data1) c->data1->byte3 = (u8)i;
    }
    d->timer = 0;
    d->action = 0;
    if (task->setStatus) task->setStatus->userByte = 1;
}

void GakeExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, kCull)) return;
    // GakeCreate set this byte to 1; once it is found back at 0 the cliff hands itself to
    // TaskRelease, which runs as its next exec.
    if (task->setStatus && task->setStatus->userByte == 0) {
        task->exec = TaskRelease;
        return;
    }
    if (d->action == 0) {
        // The trigger sphere is centred 520 above the placement. Its radius is the SET parameter
        // in scale x, whose sign is dropped.
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 520.0f, d->pos.z};
        if (PlayerInSphere(&at, std::fabs(SetParamFloat(d->scale.x)))) {
            d->action = 1;
            TriggerWord(task) = 0;
        }
        return;
    }
    if (TriggerWord(task) == 0 && TimeStopMask != 0) return;
    // Counted as unsigned in a signed field, so it climbs past 32767 up to 65535. GakePieceExec
    // has to read it through the same u16 cast.
    d->timer = (s16)(u16)((u16)d->timer + 1);
    // Pads are shaken on every 13th game frame until all six landed bits are set: 1 + 2 + 4 + 8 +
    // 16 + 32 = 63.
    if (GameFrameCount % 13 != 0 || d->index == 63) return;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        if (!pd) continue;
        const f32 dx = pd->pos.x - d->pos.x, dz = pd->pos.z - d->pos.z;
        // Besides the level distance of 1000, the player's world x has to lie between 9900 and
        // 10790, which ties the shaking to one stretch of the stage, wherever the cliff is placed.
        if (std::sqrt(dx * dx + dz * dz) < 1000.0f && pd->pos.x > 9900.0f && pd->pos.x < 10790.0f)
            VibStart(p, 15, 1, 1);
    }
}

void GakeDestroy(Task* task) {
    // The children go first: GakePieceDestroy still needs the record, which contains the collision
    // nodes it removes.
    TaskReleaseChildren(task);
    if (GakeWork* w = GakeWorkOf(task)) MemFreeG(w, kFile, 215);
    task->work16 = nullptr;
}

void GakePieceSetup(Task* task) {
    Task* cliff = task->parent;
    TaskData1* d = task->data1;
    GakeWork* w = GakeWorkOf(cliff);
    if (!d || !cliff || !cliff->data1 || !w) return;
    // The modulo keeps the number inside the six-entry tables whatever the byte holds.
    const s32 i = d->byte3 % GAKE_PIECES;
    StageObjectStart(task, GakePieceExec, GakePieceDisplay, GakePieceDestroy);
    d->pos = cliff->data1->pos;
    for (s32 k = 0; k < 3; k++)
        d->ang[k] = cliff->data1->ang[k];
    KZS_OBJECT& n = w->nodes[i];
    // Cleared before the template is looked up, so a piece without collision keeps a null model,
    // the mark that GakePieceExec and GakePieceDestroy test.
    n = {};
    w->pieces[i] = {GakeSchedules[GakeScheduleOf(cliff)][i].start, 0.0f, 0.0f, 0};
    const KZS_OBJECT* tmpl = LandTemplate(i);
    if (!tmpl || !tmpl->model) return; // a piece without collision
    LandNodeCopy(&n, tmpl);
    n.evalFlags &= ~3u;
    const KZS_VECTOR p = PiecePoint(d, tmpl->pos, 0.0f);
    n.pos[0] = p.x;
    n.pos[1] = p.y;
    n.pos[2] = p.z;
    // The template's own heading is added to the cliff's; the place above was already turned by
    // the cliff's heading in PiecePoint.
    n.ang[1] = tmpl->ang[1] + d->ang[1];
    // The node registered is the one inside the cliff's record, not a local copy. GakePieceExec
    // moves it and GakePieceDestroy passes the same address to remove it.
    DynColliAdd(0x08000001u | ShoukouLiftSizeClass(LandModel(tmpl)->radius), &n, task);
}

void GakePieceExec(Task* task) {
    Task* cliff = task->parent;
    TaskData1* d = task->data1;
    GakeWork* w = GakeWorkOf(cliff);
    if (!d || !w) return;
    const s32 i = d->byte3 % GAKE_PIECES;
    GakePiece& g = w->pieces[i];
    const GakeRow& row = GakeSchedules[GakeScheduleOf(cliff)][i];
    const bool allowed = TriggerWord(cliff) != 0 || TimeStopMask == 0;
    bool started = false, falling = false;
    // The comparison is strict: a row with begin 0 starts when the timer reads 1, one with begin
    // 16 when it reads 17. Once started, the piece counts its own frames in g.frame.
    if (allowed && cliff->data1->action && (s32)(u16)cliff->data1->timer > row.begin) {
        g.frame++;
        started = g.frame == 1;
        if (g.frame <= GAKE_SHAKE) {
            const f32 t = (f32)g.frame / 90.0f;
            // The shake fades along a quarter cosine: full at the start, zero at frame 60 (1.5 *
            // 60 = 90 degrees) and held at zero after that.
            const f32 k = 1.5f * t <= 1.0f ? std::cos(1.5f * (f32)g.frame * kDegree) : 0.0f;
            // One swing takes 9 frames (360 / 40). At frame 2 the offset is 4 * cos 3 * sin 80
            // degrees, about 3.9 units.
            g.offset = 4.0f * k * std::sin(40.0f * (f32)g.frame * kDegree);
            if (g.frame == 2) {
                const KZS_VECTOR at = SoundPoint(d, i, g.drop + g.offset);
                SeStartAt(5, &at, nullptr, 0, 50);
            }
        } else {
            // Speed is still 0 on the first falling frame, so the piece starts from rest. Heights
            // and speeds are negative downwards, which is why the limits below are tested with
            // "less than".
            g.drop += g.speed;
            if (g.drop < row.depth) {
                g.drop = row.depth;
                // A landed piece comes through here again on later frames: the speed pushes it
                // below its depth, it is clamped again and the same bit is set once more, without
                // harm.
                cliff->data1->index |= (u8)(1 << i);
            } else {
                falling = true;
                const KZS_VECTOR at = SoundPoint(d, i, g.drop + g.offset);
                SeKeepOwned(8, d, &at, 1, 30, 30);
            }
            // Each frame adds 0.3 % of the final speed, so full speed comes after 334 frames. With
            // -1.3 the piece has sunk about 217 units by then, and reaches -1980 after roughly
            // 1690 falling frames.
            g.speed += 0.003f * row.speed;
            if (g.speed < row.speed) g.speed = row.speed;
            // A small tremble of 0.18 units that repeats every 7.5 frames. It replaces the start
            // shake and goes on after the landing while the timer runs.
            g.offset = 0.18f * std::sin(48.0f * (f32)(g.frame - GAKE_SHAKE) * kDegree);
        }
    }
    KZS_OBJECT& n = w->nodes[i];
    const LandColliModel* model = LandModel(&n);
    // By now the fall, the sounds and the landed bit are dealt with, so a piece without collision
    // still counts towards the 63.
    if (!model) return; // a piece without collision: nothing to carry or stand near
    const KZS_OBJECT* tmpl = LandTemplate(i);
    const f32 origin[3] = {0.0f, 0.0f, 0.0f};
    const f32 before = n.pos[1];
    const KZS_VECTOR p = PiecePoint(d, tmpl ? tmpl->pos : origin, g.drop + g.offset);
    n.pos[0] = p.x;
    n.pos[1] = p.y;
    n.pos[2] = p.z;
    // The node's real height change this frame, tremble included. It is written to both players'
    // records even when nothing moves, so a frozen piece stores 0 and no old movement stays
    // behind.
    const f32 carry = n.pos[1] - before;
    if (auto* rider = reinterpret_cast<PlayerCarryRecord*>(task->work56)) {
        rider[0].move.y = carry;
        rider[1].move.y = carry;
    }
    if (allowed && (started || falling)) EdgeDust(i, n, carry, started);
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, n.pos[0], n.pos[1], n.pos[2]);
    kzRotateY(&m, n.ang[1]);
    KZS_VECTOR centre;
    kzCalcPoint(&m, &centre, &model->centre, 0);
    // The model's centre is taken to its present world place, so the nearness test follows the
    // falling piece; 32 units are added to its radius.
    ComObjNearBit(d, &centre, model->radius + 32.0f);
}

namespace {
// A display node: translate by its place, rotate about Z, Y and X (zero angles skipped), its model
// through the late list.
void NodeDraw(const KZS_OBJECT* node) {
    // Changes the current matrix in place. The caller pushes first when the transform must not
    // carry over to the next node.
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    if (node->ang[2]) kzRotateZ(m, node->ang[2]);
    if (node->ang[1]) kzRotateY(m, node->ang[1]);
    if (node->ang[0]) kzRotateX(m, node->ang[0]);
    if (node->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(node->model));
}
} // namespace

void GakePieceDisplay(Task* task) {
    Task* cliff = task->parent;
    const TaskData1* d = task->data1;
    const GakeWork* w = GakeWorkOf(cliff);
    if (!d || !w) return;
    const s32 i = d->byte3 % GAKE_PIECES;
    const GakePiece& g = w->pieces[i];
    // A piece draws with its archive's list, and not without it.
    if (!TexListSetIfLoaded(&g_tex[i])) return;
    DrawCtrlSet(0x2400);
    const KZS_OBJECT* root = DisplayTree(i);
    // The tree was checked whole when it was looked up (DataTreeOnce).
    if (!root || !kzPushMatrix()) {
        DrawCtrlClear(0x2400);
        return;
    }
    KZS_MATRIX* m = kzMatrixStack.current;
    // The same drop and offset as the collision node gets in GakePieceExec, so the drawn piece and
    // its collision move together.
    kzTranslate(m, d->pos.x, d->pos.y + g.drop + g.offset, d->pos.z);
    kzRotateY(m, d->ang[1]);
    // Drawn without a push of its own: the root's transform stays on the matrix and the children
    // below are placed relative to it.
    NodeDraw(root);
    DrawCtrlClear(0x2400);
    // Only the root's direct children are drawn. Each has its own push and pop so that siblings
    // don't add up; when the stack is full the rest are skipped and the outer pop still runs.
    for (const KZS_OBJECT* child = root->child; child; child = child->sibling) {
        if (!kzPushMatrix()) break;
        NodeDraw(child);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void GakePieceDestroy(Task* task) {
    Task* cliff = task->parent;
    GakeWork* w = GakeWorkOf(cliff);
    // A null model means GakePieceSetup registered no collision, so there is nothing to remove.
    if (w && task->data1 && w->nodes[task->data1->byte3 % GAKE_PIECES].model)
        DynColliRemove(task, &w->nodes[task->data1->byte3 % GAKE_PIECES]);
}
