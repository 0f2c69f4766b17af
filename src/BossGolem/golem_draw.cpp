// The golem's drawing, its nine body pieces that follow the drawn nodes as dynamic land, the
// stone debris its moving body sheds and the crown rings of its two-handed blow (see golem.h).
#include <cmath>
#include <cstring>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stair.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_glow.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"

// GolemModelsLoad fills these exports, and the piece tasks are then built from them. The pieces
// are placed by the drawing itself: GolemDisplay installs GolemNodeCallback, which turns each
// drawn node's matrix into world space, moves the matching piece, works out how far it carries the
// player and records the head, crown and hand positions. The last two matrices of each piece are
// kept, and DebrisEmit reads its speed from them. Debris tasks and the golem share debrisCount, so
// each live record has to be counted in once and out once.
GolemModelSet GolemModels = {};
const GolemModelNames GolemNames = {"object_kihon2_golem_golem",
                                    "texlist_kihon2_golem",
                                    "object_kihon2_golem_head",
                                    "object_kihon2_golem_rhand",
                                    "object_kihon2_golem_lhand",
                                    "sGolemColiTbl_golem",
                                    "sGolemColiCorrespondenceTbl_golem",
                                    "model_stand0_particle_particle_boss_golem",
                                    "texlist_stand0_particle_boss_golem",
                                    "BossGolemMotionTable_golem"};
// Indexed by piece number. An empty entry makes the node callback, the fallback and DebrisEmit
// skip that piece.
Task* GolemPieceTasks[GOLEM_PIECES] = {};
// Entry 0 of each pair is the latest world matrix and entry 1 the one before it.
KZS_MATRIX GolemPieceMatrix[GOLEM_PIECES][2] = {};

namespace {
constexpr const char* kFile = "golem";
// Used twice per piece: for its land size class at creation, and, with 15 added, as the radius
// within which a player is carried.
const f32 kPieceDistance[GOLEM_PIECES] = {1000, 400, 500, 500, 400, 500, 500, 400, 1000};
// Inverse of the matrix on the stack when GolemDisplay starts. It holds for that one draw and is
// set before the node hook that reads it.
KZS_MATRIX g_invView = {};

template <class T> T* Export(const char* name) {
    return name ? static_cast<T*>(StageExportNamed(name)) : nullptr;
}
// A texture list of the module, bound by name to the arena's tables at its lookup.
KZS_TEXTURE_LIST* ListExport(const char* name) {
    DataExportCache cache = {};
    return name ? static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&cache, name, kFile)) : nullptr;
}
// A table of count records, refused when it runs past the data module.
template <class T> T* Table(const char* name, u32 count) {
    return name ? static_cast<T*>(BossTableExport(name, count, sizeof(T))) : nullptr;
}

// The position in the correspondence table is the piece number. The comparison is by address, so a
// copy of a node does not match; nodes that are no piece give -1.
s32 PieceOf(const KZS_OBJECT* node) {
    if (!GolemModels.correspondence || !node) return -1;
    for (s32 i = 0; i < GOLEM_PIECES; i++)
        if (GolemModels.correspondence[i] == node) return i;
    return -1;
}

// ---- Debris ----
using Debris = GolemFlyingPiece;
// The size of every debris allocation. Emitters may fill fewer records; the rest stay zeroed, so
// their live flag keeps them out of stepping, drawing and counting.
enum { DEBRIS_PER_TASK = 10 };

// The work16 pointer holds a separately allocated array of debris records, or null when that
// allocation failed.
Debris* DebrisOf(Task* t) {
    return reinterpret_cast<Debris*>(t->work16);
}
f32 Signed(f32 v) {
    return BossRandom() < 0.5f ? -v : v;
}

// Steps the live records and releases the task once none is left. A record that ends has had its
// live flag cleared by the step, so taking it off the count here cannot be repeated by DebrisFree.
void DebrisExec(Task* task) {
    Debris* r = DebrisOf(task);
    if (!r) {
        task->exec = TaskRelease;
        return;
    }
    s32 alive = 0;
    for (s32 i = 0; i < DEBRIS_PER_TASK; i++) {
        Debris& d = r[i];
        if (!d.live) continue;
        if (!GolemFlyingPieceStep(&d, 0.9775f)) {
            if (GolemWorkPtr) GolemWorkPtr->debrisCount--;
            continue;
        }
        alive++;
    }
    if (!alive) task->exec = TaskRelease;
}

void DebrisDisplay(Task* task) {
    Debris* r = DebrisOf(task);
    if (!r) return;
    for (s32 i = 0; i < DEBRIS_PER_TASK; i++) {
        const Debris& d = r[i];
        // Nothing without its list's textures.
        if (!d.live || !d.model || !DataTextureListHolds(d.texList, "DebrisDisplay") || !kzPushMatrix())
            continue;
        const f32 t = (f32)d.age / (f32)d.life;
        // With the fade start left at zero, as both emitters here leave it, opacity falls evenly
        // from birth: a quarter through its life a piece has 0.75. With a start of 0.5 it would
        // stay full until halfway and be 0.5 at three quarters.
        const f32 alpha = t < d.fadeStart ? 1.0f : (1.0f - t) / (1.0f - d.fadeStart);
        ConstMaterialColour = {alpha, 1.0f - t, 1.0f - t, 1.0f - t};
        DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
        AdditiveBlendBegin(); // the blend of the golem's other effects
        kzSetTextureList(d.texList);
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d.pos.x, d.pos.y, d.pos.z);
        kzRotateZYX(m, d.ang[2], d.ang[1], d.ang[0]);
        // Size shrinks more slowly than the colour fades, down to half by the end.
        const KZS_VECTOR s = {d.scale.x * (1.0f - t * 0.5f), d.scale.y * (1.0f - t * 0.5f), d.scale.z * (1.0f - t * 0.5f)};
        DrawModelScaled(&s, d.model);
        AdditiveBlendEnd();
        DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        kzPopMatrix();
    }
}

void DebrisFree(Task* task) {
    // Records still flying when the task goes with its parent leave the golem's count.
    if (const Debris* r = DebrisOf(task); r && GolemWorkPtr)
        for (s32 i = 0; i < DEBRIS_PER_TASK; i++)
            if (r[i].live && GolemWorkPtr->debrisCount > 0) GolemWorkPtr->debrisCount--;
    // The count above reads the records, so they are freed last. Clearing the pointer makes a
    // later DebrisOf return null.
    if (task->work16) MemFreeG(task->work16, kFile, __LINE__);
    task->work16 = nullptr;
}
} // namespace

// Moves a record by one frame and returns false once it has ended, leaving any counting to the
// caller. The caller also has to skip dead records, since the live flag is not tested here.
bool GolemFlyingPieceStep(GolemFlyingPiece* p, f32 drag) {
    p->pos.x += p->vel.x;
    p->pos.y += p->vel.y;
    p->pos.z += p->vel.z;
    for (int k = 0; k < 3; k++) {
        p->ang[k] += p->spin[k];
        // Truncation toward zero lets a slow spin come to a full stop instead of creeping on.
        p->spin[k] = (s32)((f32)p->spin[k] * 0.95f);
    }
    p->vel.x *= drag;
    p->vel.z *= drag;
    // The pull of 0.08 is applied before the drag, so a fall has a limit: with a drag of 0.9775
    // the speed settles toward about -3.48 a frame.
    p->vel.y = (p->vel.y - 0.08f) * drag;
    if (p->trail && BossRandom() < 0.1f) ParticleSpawnRandomDirAlt(&p->pos, nullptr, 0.0f, BossRandom() * 0.2f + 9.0f);
    // A record ends when its life runs out or when it drops below height zero, whichever comes
    // first.
    if (++p->age >= p->life || p->pos.y < 0.0f) {
        p->live = 0;
        return false;
    }
    return true;
}

// Gives back what GolemPieceTaskNew took. The piece number in the task's spare word finds the land
// slot.
void BodyPieceFree(Task* task) {
    const s32 i = (s32)task->spare;
    if (i < 0 || i >= GOLEM_PIECES) return;
    if (GolemWorkPtr) {
        if (auto* slot = static_cast<KZS_OBJECT*>(GolemWorkPtr->pieceSlots[i])) {
            // The slot leaves the dynamic collision before it is freed; the other way round, the
            // collision would still refer to a released slot.
            DynColliRemove(task, slot);
            LandSlotFree(slot);
        }
        GolemWorkPtr->pieceSlots[i] = nullptr;
    }
    // The entry is cleared only if it still names this task, so a newer task registered under the
    // same number is kept.
    if (GolemPieceTasks[i] == task) GolemPieceTasks[i] = nullptr;
}

// Everything is reset first, so an export that is not found stays null instead of pointing at the
// previous golem's data. A null name gives null as well.
void GolemModelsLoad(const GolemModelNames& n) {
    GolemModels = {};
    GolemModels.body = Export<KZS_OBJECT>(n.body);
    GolemModels.bodyTex = ListExport(n.bodyTex);
    GolemModels.head = Export<KZS_OBJECT>(n.head);
    GolemModels.rhand = Export<KZS_OBJECT>(n.rhand);
    GolemModels.lhand = Export<KZS_OBJECT>(n.lhand);
    GolemModels.pieces = Table<KZS_OBJECT*>(n.pieces, GOLEM_PIECES);
    GolemModels.correspondence = Table<KZS_OBJECT*>(n.correspondence, GOLEM_PIECES);
    GolemModels.debris = Export<KZS_CHUNK_MODEL>(n.debris);
    GolemModels.debrisTex = ListExport(n.debrisTex);
    // The ring is the chunk model at the root of its object tree, whose draws patch its radius:
    // taken only from a tree whose models lie where its nodes may lead.
    DataExportCache ring = {};
    GolemModels.ring = DataChunkModelOnce(&ring, "object_stand0_effectring1_effectring1", kFile);
    GolemModels.ringTex = ListExport("texlist_stand0_effectring1");
    GolemModels.motions = Table<MotionEntry>(n.motions, GOLEM_MOTION_COUNT);
}

// Makes the piece's task and, given a model, its dynamic land. The index must be in range and
// GolemWorkPtr set, as BodyPieceCreate ensures, because both are used here unchecked. If the model
// or a land slot is lacking, the task is still returned, with a null slot that PieceUpdate
// accepts.
Task* GolemPieceTaskNew(Task* golem, s32 index, const KZS_OBJECT* model, u32 sizeClass) {
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, NullRoutine, golem);
    if (!t) return nullptr;
    t->data1->kind = 33;
    t->spare = (u32)index;
    // No matrix of an earlier golem is taken for this piece's previous frame.
    GolemPieceMatrix[index][0] = GolemPieceMatrix[index][1] = {};
    t->dest = BodyPieceFree;
    KZS_OBJECT* slot = model ? LandSlotNew() : nullptr;
    if (slot) {
        // The land works on its own copy of the node, so the resets below and the per-frame
        // placement do not alter the model.
        LandNodeCopy(slot, model);
        slot->scale[0] = slot->scale[1] = slot->scale[2] = 1.0f;
        slot->ang[0] = slot->ang[1] = slot->ang[2] = 0;
        slot->evalFlags &= ~3u;
        // Pieces 0 and 1 carry one more attribute bit, 0x400000, than the rest.
        const u32 attr = (index == 0 || index == 1) ? 0x18400001u : 0x18000001u;
        DynColliAdd(attr | sizeClass, slot, t);
    }
    GolemWorkPtr->pieceSlots[index] = slot;
    return t;
}

// Returns an entry of the piece table only if DataChainNode accepts it; a bad index, a missing
// table or a refused node gives null.
const KZS_OBJECT* GolemPieceNode(s32 index) {
    if (!GolemModels.pieces || index < 0 || index >= GOLEM_PIECES) return nullptr;
    const KZS_OBJECT* node = GolemModels.pieces[index];
    return DataChainNode(GolemModels.pieces, node, 0, kFile) ? node : nullptr;
}

// Builds one piece from the loaded table. Nothing is created when its model is missing, so a piece
// registered here had a model.
Task* BodyPieceCreate(Task* golem, s32 index) {
    if (index < 0 || index >= GOLEM_PIECES || !GolemWorkPtr) return nullptr;
    const KZS_OBJECT* model = GolemPieceNode(index);
    if (!model) return nullptr;
    Task* t = GolemPieceTaskNew(golem, index, model, LandSizeClass(kPieceDistance[index]));
    if (!t) return nullptr;
    t->userWord = 0;
    if (index == 0 || index == 8) {
        // The body models: the solid shapes the player meets on the body.
        ColliShape s[3] = {};
        for (ColliShape& c : s) {
            c.form = COLLI_FORM_CYLINDER;
            c.attr = 0x2000;
        }
        s[0].centre = {0.0f, index == 0 ? 47.5f : 15.0f, 0.0f};
        s[0].a = index == 0 ? 80.0f : 70.0f;
        s[0].b = index == 0 ? 5.0f : 95.0f;
        s[1].centre = {0.0f, 10.0f, 0.0f};
        s[1].a = 77.5f;
        s[1].b = 5.0f;
        s[2].centre = {0.0f, 15.0f, 0.0f};
        s[2].a = 70.0f;
        s[2].b = 95.0f;
        // Piece 0 takes all three shapes. Piece 8 takes just the first, whose values were chosen
        // for it above: centre height 15 and sizes 70 and 95.
        ColliAttach(t, s, index == 0 ? 3 : 1, 4);
    }
    // Registering comes last, so the node callback meets a piece only once its land and shapes are
    // in place.
    GolemPieceTasks[index] = t;
    return t;
}

// Moves a piece to its new world matrix and works out the carry for a player near it. It should
// run once per frame for each piece: a second call with the same matrix would find no movement,
// and so wipe out both the carry and the speed that DebrisEmit reads.
void PieceUpdate(Task* piece, KZS_OBJECT* slot, KZS_MATRIX kept[2], const KZS_MATRIX* world, f32 distance) {
    if (!piece || !world || !kept) return;
    // A pair not yet placed (all zero) has no previous frame: the piece has not moved.
    static const KZS_MATRIX kUnplaced = {};
    const bool first = std::memcmp(&kept[0], &kUnplaced, sizeof(KZS_MATRIX)) == 0;
    // Taken by value, because kept[0] is overwritten two lines further down and the carry still
    // needs the old matrix.
    const KZS_MATRIX prev = first ? *world : kept[0];
    kept[1] = prev;
    kept[0] = *world;
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    KZS_VECTOR at;
    kzCalcPoint(world, &at, &origin, 0);
    // The land follows the node wherever the players are; only the carry below depends on their
    // distance.
    if (slot) {
        slot->pos[0] = at.x;
        slot->pos[1] = at.y;
        slot->pos[2] = at.z;
        MatrixEulerA(world, &slot->ang[0], &slot->ang[1], &slot->ang[2]);
    }
    TaskData1* d = piece->data1;
    //! Either player near the piece marks it active, but the carry is always taken at player 1's
    //! position and shared by both carry records.
    const TaskData1* p = PlayerData1Tbl[0];
    if (PlayerInSphere(&at, distance + 15.0f) && p) {
        d->status |= 0x100;
        KZS_MATRIX inv;
        // The player's position is put into the piece's old frame and brought back out through the
        // new one, which gives where a point fixed to the piece would now be. If the piece rose by
        // 3 without turning, the result is the player's position plus 3 in height, and the move is
        // (0, 3, 0).
        kzInvertMatrix(&prev, &inv);
        KZS_VECTOR local, moved;
        kzCalcPoint(&inv, &local, &p->pos, 0);
        kzCalcPoint(world, &moved, &local, 0);
        KZS_MATRIX delta;
        // Combining the old inverse with the new matrix leaves just the turn made since the last
        // frame, from which the angle changes are read.
        kzMultiplyMatrix(&inv, &delta, world);
        s32 ax = 0, ay = 0, az = 0;
        MatrixEulerB(&delta, &ax, &ay, &az);
        if (piece->work56) {
            auto* carry = reinterpret_cast<PlayerCarryRecord*>(piece->work56);
            for (int k = 0; k < 2; k++) {
                carry[k].angleDelta[0] = ax;
                carry[k].angleDelta[1] = -ay;
                carry[k].angleDelta[2] = az;
                carry[k].move = {moved.x - p->pos.x, moved.y - p->pos.y, moved.z - p->pos.z};
            }
        }
    } else {
        // Clearing the bit when the player has gone keeps the last carry values, which stay in the
        // records, from being marked as current.
        d->status &= (u16)~0x100;
    }
}

// Places the pieces without any drawn node, from the golem's position, bob and yaw and a fixed
// height for each. It goes through PieceUpdate as the node callback does, so the carry and the
// kept matrices go on working.
void GolemPiecesFallback(Task* golem) {
    static const f32 kRest[GOLEM_PIECES] = {150, 280, 200, 200, 230, 200, 200, 230, 60};
    const GolemWork* w = GolemWorkPtr;
    if (!w || !golem || !golem->data1) return;
    for (s32 i = 0; i < GOLEM_PIECES; i++) {
        Task* piece = GolemPieceTasks[i];
        if (!piece) continue;
        KZS_MATRIX m = kzUnitMatrix;
        const KZS_VECTOR& g = golem->data1->pos;
        kzTranslate(&m, g.x, g.y + w->bob, g.z);
        kzRotateY(&m, w->yaw);
        // The offset is purely vertical, so the yaw before it turns the piece without shifting it
        // sideways.
        kzTranslate(&m, 0.0f, kRest[i], 0.0f);
        auto* slot = static_cast<KZS_OBJECT*>(w->pieceSlots[i]);
        PieceUpdate(piece, slot, GolemPieceMatrix[i], &m, kPieceDistance[i]);
        const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
        kzCalcPoint(&m, &piece->data1->pos, &origin, 0);
        piece->data1->ang[1] = w->yaw;
        // Piece 1 supplies the head matrix here too, as it does in the node callback.
        if (i == 1) GolemHeadMatrix = m;
    }
}

// Adds to PieceUpdate the task's own position and angles for every piece, where the ordinary golem
// sets them just for the pieces it enlists.
void GolemEPieceUpdate(Task* piece, KZS_OBJECT* slot, KZS_MATRIX kept[2], const KZS_MATRIX* world,
                       f32 distance) {
    PieceUpdate(piece, slot, kept, world, distance);
    // PieceUpdate returns early on a missing piece or matrix but reports nothing, so the same
    // tests are made again before they are used.
    if (!piece || !piece->data1 || !world) return;
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    TaskData1* d = piece->data1;
    kzCalcPoint(world, &d->pos, &origin, 0);
    MatrixEulerA(world, &d->ang[0], &d->ang[1], &d->ang[2]);
}

// Called for each node while GolemDisplay draws or poses the body. Without a golem, its work or a
// current matrix it does nothing.
s32 GolemNodeCallback(KZS_OBJECT* node) {
    Task* golem = GolemTask;
    GolemWork* w = GolemWorkPtr;
    if (!golem || !w || !kzMatrixStack.current) return 0;
    KZS_MATRIX world;
    // The stack's matrix includes the view, so multiplying by the inverse taken before the draw
    // leaves the node's place in the world.
    kzMultiplyMatrix(&g_invView, &world, kzMatrixStack.current);
    const s32 i = PieceOf(node);
    if (i >= 0 && GolemPieceTasks[i] && w->quickMode) {
        // Golem E: every piece is placed at its node (its exec enlists it as a shot target);
        // there are no stairs.
        GolemEPieceUpdate(GolemPieceTasks[i], static_cast<KZS_OBJECT*>(w->pieceSlots[i]), GolemPieceMatrix[i],
                          &world, kPieceDistance[i]);
        if (i == 1) GolemHeadMatrix = world;
    } else if (i >= 0 && GolemPieceTasks[i]) {
        Task* piece = GolemPieceTasks[i];
        auto* slot = static_cast<KZS_OBJECT*>(w->pieceSlots[i]);
        PieceUpdate(piece, slot, GolemPieceMatrix[i], &world, kPieceDistance[i]);
        // Piece 8 is enlisted every time, piece 0 only while the player is on a body step. These
        // are the two pieces BodyPieceCreate gave shapes, and their task position has to follow
        // the land before they are enlisted.
        if (slot && (i == 8 || (i == 0 && StairPlayerOnBodyStep()))) {
            piece->data1->pos = {slot->pos[0], slot->pos[1], slot->pos[2]};
            for (int k = 0; k < 3; k++)
                piece->data1->ang[k] = slot->ang[k];
            ColliEnlist(piece);
        }
        // The stairs hang on the same matrix as the body piece, after its carry has been worked
        // out; those of the head follow piece 1 in the same way.
        if (i == 0) StairsPlace(&world);
        if (i == 1) {
            GolemHeadMatrix = world;
            HeadStairsPlace(&world);
        }
    }
    const KZS_VECTOR crown = {0.0f, 100.0f, 10.0f};
    // These tests stand apart from the piece lookup, so the points are refreshed even for a node
    // that has no piece. The crown lies 100 up and 10 forward along z in the head's own frame, and
    // therefore tilts with it.
    if (node == GolemModels.head) {
        kzCalcPoint(&world, &CrownPoint, &crown, 0);
        MatrixEulerA(&world, &CrownAngles[0], &CrownAngles[1], &CrownAngles[2]);
    } else if (node == GolemModels.rhand) {
        kzCalcPoint(&world, &RightHandPoint, &GolemRightHandOffset, 0);
        MatrixEulerA(&world, &RightHandAngles[0], &RightHandAngles[1], &RightHandAngles[2]);
    } else if (node == GolemModels.lhand) {
        kzCalcPoint(&world, &LeftHandPoint, &GolemLeftHandOffset, 0);
        MatrixEulerA(&world, &LeftHandAngles[0], &LeftHandAngles[1], &LeftHandAngles[2]);
    }
    return 0;
}

// Poses the body at the golem's position, bob and yaw, and thereby drives all that follows its
// nodes. If it returns early the node callback does not run, and the pieces and points keep their
// last places.
void GolemDisplay(Task* task) {
    const GolemWork* w = GolemWorkPtr;
    const BossWork* boss = BossWorkOf(task);
    if (!w || !boss || !boss->motion || !boss->motion->table || !GolemModels.body || !kzPushMatrix()) return;
    // The body draws only with its own list's textures; without them it is posed and not drawn,
    // so that the head, crown and hand points, the stairs and the pieces still follow it.
    const bool drawn = DataTextureListHolds(GolemModels.bodyTex, "GolemDisplay");
    // The golem draws with the additive-light flags; golem E without them, tinted red while a
    // hit flashes (fading over 6 frames).
    const u32 flags = w->quickMode ? (w->flash ? (u32)DRAWCTRL_CONST_MATERIAL : 0u) : 0x2400u;
    if (w->quickMode && w->flash) {
        // At 6 flash frames the colour is (0.8, 0.2, 0.2) after the opacity, at 3 it is (0.9, 0.6,
        // 0.6), and at 0 it is back to white.
        const f32 f = (f32)w->flashFrames / 6.0f;
        ConstMaterialColour = {1.0f, 1.0f - 0.2f * f, 1.0f - 0.8f * f, 1.0f - 0.8f * f};
    }
    if (flags) DrawCtrlSet(flags);
    // This has to come before the golem's own translation and rotation go onto the stack, or they
    // would be cancelled out of every node's world matrix.
    kzInvertMatrix(kzMatrixStack.current, &g_invView);
    kzSetNodeHook(GolemNodeCallback);
    const TaskData1* d = task->data1;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    kzRotateY(m, w->yaw);
    // Both branches run with the hook set, so the callback gets its nodes either way.
    if (drawn) {
        kzSetTextureList(GolemModels.bodyTex);
        MotionCtrlDraw(boss->motion, GolemModels.body);
    } else {
        MotionCtrlPose(boss->motion, GolemModels.body);
    }
    kzPopMatrix();
    // The hook is removed at once, so that nodes of other models drawn later do not reach the
    // golem's callback.
    kzSetNodeHook(nullptr);
    if (flags) DrawCtrlClear(flags);
}

// May shed one stone from a piece that moves fast enough. It reads the pair of matrices
// PieceUpdate kept, so it reflects the piece's latest placement.
void DebrisEmit(s32 piece, Task* golem) {
    GolemWork* w = GolemWorkPtr;
    if (!w || piece < 0 || piece >= GOLEM_PIECES || !GolemPieceTasks[piece]) return;
    const KZS_MATRIX& now = GolemPieceMatrix[piece][0];
    const KZS_MATRIX& before = GolemPieceMatrix[piece][1];
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    KZS_VECTOR a, b;
    kzCalcPoint(&now, &a, &origin, 0);
    kzCalcPoint(&before, &b, &origin, 0);
    const KZS_VECTOR d = {a.x - b.x, a.y - b.y, a.z - b.z};
    // The limit is tested before adding, so emission here can bring the count to 33 and then waits
    // for some to end.
    if (w->debrisCount > 32) return;
    // The distance is compared squared: the piece must have moved more than 2 units since the
    // previous frame. Even then about one call in thirty goes on, and the random number is not
    // drawn for a slow piece.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 4.0f || BossRandom() >= 0.0333f) return;
    Task* t = TaskSpawnChild(0, DebrisExec, golem);
    if (!t) return;
    t->dest = DebrisFree;
    t->disp = DebrisDisplay;
    auto* r = static_cast<Debris*>(MemCallocG(DEBRIS_PER_TASK, sizeof(Debris), kFile, __LINE__));
    // Without memory the task is left to release itself, and the count has not been touched yet.
    if (!r) {
        t->exec = TaskRelease;
        return;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(r);
    const s32 camYaw = CameraViewPtr[0] ? CameraViewPtr[0]->ang[1] : 0;
    // The sine keeps the random part within a quarter turn either way of the direction opposite
    // the camera's yaw.
    const s32 yaw = camYaw + (s32)(kzSin((KZS_ANGLE)(BossRandom() * 65536.0f)) * 16384.0f) + 0x8000;
    KZS_VECTOR dir;
    CameraAnglesToVector(-0x4000, yaw, &dir);
    const f32 out = (BossRandom() * 0.2f + 0.9f) * 10.0f;
    const f32 speed = (BossRandom() * 0.4f + 0.8f) * 0.1f;
    Debris& e = r[0];
    e.model = GolemModels.debris;
    e.texList = GolemModels.debrisTex;
    e.live = 1;
    // The stone starts 9 to 11 units from where the piece was a frame ago, and takes over a fifth
    // of the piece's movement besides its own small speed.
    e.pos = {b.x + dir.x * out, b.y + dir.y * out, b.z + dir.z * out};
    e.vel = {dir.x * speed + d.x * 0.2f, dir.y * speed + d.y * 0.2f, dir.z * speed + d.z * 0.2f};
    for (int k = 0; k < 3; k++)
        e.spin[k] = (s32)Signed((BossRandom() * 0.2f + 0.9f) * 1024.0f);
    const f32 s0 = (BossRandom() * 0.5f + 0.75f) * 2.0f, s1 = (BossRandom() * 0.5f + 0.75f) * 2.0f,
              s2 = (BossRandom() * 0.5f + 0.75f) * 2.0f;
    e.scale = {s0, s1, s2};
    e.life = 150;
    e.trail = 1;
    ParticleSpawnRandomDirAlt(&e.pos, nullptr, (BossRandom() * 0.2f + 0.9f) * 20.0f, (BossRandom() * 0.4f + 0.8f) * 15.0f);
    w->debrisCount++;
}

// Throws seven pieces from one point in all directions, sharing the exec, display and clean-up of
// the shed debris. It does not test the limit of DebrisEmit but adds to the same count, so a burst
// on top of 30 makes 37 and holds back new stones until enough have ended.
Task* GolemPieceBurst(Task* parent, const KZS_VECTOR& at, KZS_CHUNK_MODEL* model, KZS_TEXTURE_LIST* texList,
                      s32 life) {
    constexpr s32 kPieces = 7;
    static_assert(kPieces <= DEBRIS_PER_TASK);
    if (!parent) return nullptr;
    Task* t = TaskSpawnChild(0, DebrisExec, parent);
    if (!t) return nullptr;
    t->dest = DebrisFree;
    t->disp = DebrisDisplay;
    auto* r = static_cast<Debris*>(MemCallocG(DEBRIS_PER_TASK, sizeof(Debris), kFile, __LINE__));
    if (!r) {
        t->exec = TaskRelease;
        // The task is still returned here although it holds no pieces and is due to release
        // itself, so a result that is not null does not prove that pieces are flying.
        return t;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(r);
    for (s32 i = 0; i < kPieces; i++) {
        Debris& e = r[i];
        KZS_VECTOR dir;
        // The pitch spans half a turn, from -0x4000 to 0x4000, and the yaw a whole one, which
        // together cover every direction.
        CameraAnglesToVector((s32)(BossRandom() * 32768.0f) - 0x4000, (s32)(BossRandom() * 65536.0f), &dir);
        const f32 speed = BossRandom() * 0.4f + 0.8f;
        e.model = model;
        e.texList = texList;
        e.live = 1;
        e.pos = at;
        e.vel = {dir.x * speed, dir.y * speed, dir.z * speed};
        for (int k = 0; k < 3; k++)
            e.spin[k] = (s32)Signed((BossRandom() * 0.2f + 0.9f) * 1024.0f);
        const f32 s = BossRandom() * 0.5f + 0.75f;
        e.scale = {s, s, s};
        e.life = life;
        e.trail = 1;
        if (GolemWorkPtr) GolemWorkPtr->debrisCount++;
    }
    return t;
}

// Draws the ring twice at the crown as last recorded by the node callback, so it follows the
// golem's head without a position of its own.
void CrownRingDisplay(Task* task) {
    const CrownRingState* r = CrownRingOf(task);
    Task* golem = task->parent;
    // Drawn only with the ring's list's textures.
    if (!r || !golem || !GolemModels.ring || !DataTextureListHolds(GolemModels.ringTex, "CrownRingDisplay"))
        return;
    const s32 e = GolemMotionEntry(golem);
    // Three runs of three motion entries show the ring; entries 36 and 40 between them do not.
    if (!((e >= 33 && e <= 35) || (e >= 37 && e <= 39) || (e >= 41 && e <= 43))) return;
    for (int pass = 0; pass < 2; pass++) {
        if (!kzPushMatrix()) return;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, CrownPoint.x, CrownPoint.y, CrownPoint.z);
        kzRotateZYX(m, CrownAngles[2], CrownAngles[1], CrownAngles[0]);
        // The second pass stands a quarter turn from the first. At 1024 units a frame both make a
        // full turn in 64 frames.
        kzRotateY(m, (KZS_ANGLE)(GameFrameCount * 1024 + pass * 0x4000));
        ConstMaterialColour = {r->scale, 1.0f, 1.0f, 1.0f};
        DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
        AdditiveBlendBegin();
        kzSetTextureList(GolemModels.ringTex);
        // Each pass has its own three jitter factors, 0 to 2 and 3 to 5, so the two rings differ
        // in shape. The first base size serves both x and z, and the common scale also sets the
        // opacity, so the rings shrink and fade together.
        const f32* j = &r->jitter[pass * 3];
        const KZS_VECTOR s = {r->base[0] * j[0] * r->scale, r->base[1] * j[1] * r->scale, r->base[0] * j[2] * r->scale};
        DrawModelScaled(&s, GolemModels.ring);
        AdditiveBlendEnd();
        DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        kzPopMatrix();
    }
}
