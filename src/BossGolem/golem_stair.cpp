// The golem's body and head steps, their targets and the crest (see golem_stair.h).
#include "src/BossGolem/golem_stair.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossGolem/golem.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

Task* GolemStairs[6] = {};
Task* GolemCrest = nullptr;
KZS_MATRIX GolemStairMatrix[6][2] = {};
KZS_MATRIX GolemCrestMatrix[2] = {};

namespace {
constexpr const char* kBodyFile = "golem_stair";
constexpr const char* kHeadFile = "golem_head";

struct StairSpec {
    const char* land;
    const char* model;
    const char* front;
    const char* tex;
    f32 outOffset, inOffset, outSide, distance;
};
const StairSpec kSpecs[6] = {
    {"object_kihon2_cl_stairs3_cl_stairs3", "object_kihon2_stairs3_stairs3", "object_kihon2_stairs3__stairs3_",
     "texlist_kihon2_stairs3", -40.0f, -10.0f, 0.0f, 190.0f},
    {"object_kihon2_cl_stairs4_cl_stairs4", "object_kihon2_stairs4_stairs4", "object_kihon2_stairs4__stairs4_",
     "texlist_kihon2_stairs4", -70.0f, 0.0f, 0.0f, 158.8f},
    {"object_kihon2_cl_stairs5_cl_stairs5", "object_kihon2_stairs5_stairs5", "object_kihon2_stairs5__stairs5_",
     "texlist_kihon2_stairs5", -100.0f, 0.0f, 0.0f, 149.9f},
    {"object_kihon2_cl_stairs0_cl_stairs0", "object_kihon2_stairs0_stairs0", "object_kihon2_stairs0__stairs0_",
     "texlist_kihon2_stairs0", -23.0f, 0.0f, -10.0f, 210.0f},
    {"object_kihon2_cl_stairs1_cl_stairs1", "object_kihon2_stairs1_stairs1", "object_kihon2_stairs1__stairs1_",
     "texlist_kihon2_stairs1", -24.0f, -5.0f, 0.0f, 210.0f},
    {"object_kihon2_cl_stairs2_cl_stairs2", "object_kihon2_stairs2_stairs2", "object_kihon2_stairs2__stairs2_",
     "texlist_kihon2_stairs2", -12.5f, 0.0f, 5.0f, 210.0f},
};

KZS_OBJECT* SlotOf(const Task* t) {
    return reinterpret_cast<KZS_OBJECT*>(t->work64);
}

// The object player 1 stands on: the dynamic floor that carried him this frame.
const Task* StoodOn() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    return pw ? pw->carrier : nullptr;
}
bool PlayerOnGround() {
    const TaskData1* p = PlayerData1Tbl[0];
    return p && (p->status & 0x1);
}

// Step n at the piece's matrix moved by its slide.
void Place(s32 n, const KZS_MATRIX* piece, f32 distance) {
    Task* t = GolemStairs[n];
    StairWork* w = StairWorkOf(t);
    if (!w || !piece) return;
    KZS_MATRIX m = *piece;
    kzTranslate(&m, w->side, 0.0f, w->offset);
    PieceUpdate(t, SlotOf(t), GolemStairMatrix[n], &m, distance);
}

// The node of the step model that carries the target's marker (the first node with a model).
const KZS_OBJECT* MarkerNode(const StairWork* w) {
    const auto* node = static_cast<const KZS_OBJECT*>(w->model);
    while (node && !node->model)
        node = node->child;
    return node;
}

// The target sits 5 in front of the marker node, raised by the height of the model's top node.
KZS_VECTOR TargetPointOf(const StairWork* w) {
    KZS_VECTOR at = {0.0f, 0.0f, -5.0f};
    const auto* top = static_cast<const KZS_OBJECT*>(w->model);
    const KZS_OBJECT* marker = MarkerNode(w);
    if (marker) at = {marker->pos[0], marker->pos[1], marker->pos[2] - 5.0f};
    if (top && marker != top) at.y += top->pos[1];
    return at;
}

// A land slot filled from the land model, scale 1, flag bits 0-1 cleared, registered for the task
// with the detail flags of its distance; null without the model or a free slot.
KZS_OBJECT* LandSlotFrom(Task* t, const char* name, f32 distance) {
    auto* land = static_cast<KZS_OBJECT*>(StageExportNamed(name));
    KZS_OBJECT* slot = land ? LandSlotNew() : nullptr;
    if (!slot) return nullptr;
    LandNodeCopy(slot, land);
    slot->evalFlags &= ~3u;
    slot->scale[0] = slot->scale[1] = slot->scale[2] = 1.0f;
    t->work64 = reinterpret_cast<TaskWork64*>(slot);
    DynColliAdd(0x18000001u | LandSizeClass(distance), slot, t);
    return slot;
}

// The task's land slot taken out of the collision and freed.
void LandSlotRelease(Task* t) {
    if (KZS_OBJECT* slot = SlotOf(t)) {
        DynColliRemove(t, slot);
        LandSlotFree(slot);
    }
    t->work64 = nullptr;
}

// The nearest of player 1's lock-on candidates, or null.
const TaskData1* NearestTarget() {
    const ColliNearEntry* best = nullptr;
    for (const ColliNearEntry* e = NearTargets[0]; e < NearTargets[0] + NEAR_TARGETS_MAX && e->data1; e++)
        if (!best || e->distSq < best->distSq) best = e;
    return best ? best->data1 : nullptr;
}

constexpr f32 kCrestDistance = 210.0f;

void Create(Task* golem, s32 first, s32 piece, const char* file) {
    for (s32 k = 0; k < 3; k++) {
        const s32 n = first + k;
        const StairSpec& s = kSpecs[n];
        Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, StairExec, golem);
        if (!t) continue;
        auto* w = static_cast<StairWork*>(MemCallocG(1, sizeof(StairWork), file, __LINE__));
        if (!w) {
            TaskRelease(t);
            continue;
        }
        t->work16 = reinterpret_cast<TaskWork16*>(w);
        t->disp = StairDisplay;
        t->dest = StairFree;
        GolemStairMatrix[n][0] = GolemStairMatrix[n][1] = {};
        w->index = k;
        w->piece = piece;
        w->landId = 27 + n;
        t->data1->kind = (u8)w->landId;
        w->speedPerHealth = -0.0005f;
        w->speedBase = 0.004f;
        w->extendRate = 0.005f;
        w->state = STAIR_OUT;
        w->nextState = -1;
        w->outOffset = s.outOffset;
        w->inOffset = s.inOffset;
        w->outSide = s.outSide;
        w->offset = s.outOffset;
        w->side = s.outSide;
        // The target's marker is looked for down the model's nodes and drawn, the front's model
        // drawn: a damaged tree, or one whose models lie where its nodes may not lead, is not taken.
        DataExportCache model = {}, front = {}, tex = {};
        w->model = DataExportOnce(&model, s.model, file);
        if (DataTreeNodes(static_cast<const KZS_OBJECT*>(w->model), file) < 0) w->model = nullptr;
        w->frontModel = DataExportOnce(&front, s.front, file);
        w->texList = DataExportOnce(&tex, s.tex, file); // bound by name to the arena's tables
        LandSlotFrom(t, s.land, s.distance);
        if (piece == 1) {
            w->hasTarget = 1;
            w->targetPoint = TargetPointOf(w);
            Task* target = TaskSpawnChild(TASK_DATA1, TargetExec, t);
            if (target) target->dest = TargetFree;
            if (target && EnemyInit(target)) {
                GolemShapeAttach(target, COLLI_FORM_SPHERE, 0x2400, 0x04, 7.5f, 0.0f, 2);
            }
        }
        GolemStairs[n] = t;
    }
}

f32 Health() {
    return GolemWorkPtr ? GolemWorkPtr->health : 0.0f;
}

// The point on the head the crest's ring and its dust rings sit at.
const KZS_VECTOR kCrestRingPoint = {-0.0198f, 102.33f, 10.18f};

} // namespace

StairWork* StairWorkOf(const Task* task) {
    return task && task->dest == StairFree ? reinterpret_cast<StairWork*>(task->work16) : nullptr;
}

void StairsCreate(Task* golem) {
    Create(golem, 0, 0, kBodyFile);
}

void HeadCreate(Task* golem) {
    Create(golem, 3, 1, kHeadFile);
    Task* crest = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, CrestExec, golem);
    if (crest) {
        crest->disp = CrestDisplay;
        crest->dest = CrestFree;
        GolemCrestMatrix[0] = GolemCrestMatrix[1] = {};
        LandSlotFrom(crest, "object_kihon2_cl_golem_cl_head1_boss_golem", kCrestDistance);
        GolemCrest = crest;
    }
}

void StairExec(Task* task) {
    StairWork* w = StairWorkOf(task);
    if (!w) return;
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
        w->stateFrames = 0;
    }
    switch (w->state) {
    case STAIR_EXTENDING:
        if (Health() > 0.0f) {
            w->offset += w->outOffset * w->extendRate;
            w->side += w->outSide * w->extendRate;
            if (w->offset <= w->outOffset) {
                w->offset = w->outOffset;
                w->side = w->outSide;
                w->nextState = STAIR_OUT;
            }
        }
        break;
    case STAIR_OUT:
        if (GolemPlayerNear() && PlayerOnGround() && StoodOn() && StoodOn()->data1 &&
            StoodOn()->data1->kind == (u8)w->landId)
            w->nextState = STAIR_RETRACTING;
        break;
    case STAIR_RETRACTING: {
        SeOnTaskKeep(task, (SeId)7, 15);
        const f32 rate = w->speedPerHealth * Health() + w->speedBase;
        w->offset -= rate * w->outOffset;
        w->side -= rate * w->outSide;
        if (w->offset >= w->inOffset) {
            w->offset = w->inOffset;
            w->side = w->outOffset != 0.0f ? w->inOffset / w->outOffset * w->outSide : 0.0f;
            w->nextState = STAIR_IN;
        }
        break;
    }
    case STAIR_IN:
        if (!GolemPlayerNear() && w->stateFrames > 180) w->nextState = STAIR_EXTENDING;
        break;
    default:
        break;
    }
    w->stateFrames++;
}

void StairsPlace(const KZS_MATRIX* piece) {
    for (s32 i = 0; i < 3; i++)
        Place(i, piece, kSpecs[i].distance);
}

void HeadStairsPlace(const KZS_MATRIX* piece) {
    const TaskData1* p = PlayerData1Tbl[0];
    const TaskData1* nearest = p && p->action == 13 ? NearestTarget() : nullptr;
    for (s32 i = 3; i < 6; i++) {
        if (!GolemStairs[i]) continue;
        //! While the player homes onto this step's target the step lets him through.
        const Task* target = GolemStairs[i]->child;
        const bool homing = nearest && target && target->data1 == nearest;
        Place(i, piece, homing ? -1000.0f : kSpecs[i].distance);
    }
    if (GolemCrest && piece)
        PieceUpdate(GolemCrest, SlotOf(GolemCrest), GolemCrestMatrix, piece, kCrestDistance);
}

s32 StairPlayerOnBodyStep() {
    const Task* on = StoodOn();
    return PlayerOnGround() && on && on->data1 && (on->data1->kind == 28 || on->data1->kind == 29) ? 1 : 0;
}

void StairDisplay(Task* task) {
    const StairWork* w = StairWorkOf(task);
    const KZS_OBJECT* slot = SlotOf(task);
    if (!w || !slot) return;
    const auto* front = static_cast<const KZS_OBJECT*>(w->frontModel);
    // Its creation named a missing model or texture list, or the list holds no texture: the step
    // draws nothing (not with whatever list an earlier display left current, nor untextured).
    if (!front || !DataTextureListHolds(static_cast<const KZS_TEXTURE_LIST*>(w->texList), "StairDisplay"))
        return;
    // The target's glow pulses once a second: up over four frames, down over the rest.
    const s32 m = ClockStep(GameFrameCount, 1, 60);
    const f32 pulse = m <= 4 ? (f32)m * 0.25f : (f32)(59 - m) / 54.0f;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* mat = kzMatrixStack.current;
    kzTranslate(mat, slot->pos[0], slot->pos[1], slot->pos[2]);
    kzRotateZYX(mat, slot->ang[2], slot->ang[1], slot->ang[0]);
    // The step is lit by the point lights near it only while player 1 is above it (and not on
    // some other object).
    const Task* on = StoodOn();
    bool lit = false;
    if ((!on || on == task) && PlayerData1Tbl[0]) {
        const KZS_VECTOR centre = {slot->pos[0], slot->pos[1], slot->pos[2]};
        PointLightPick(&centre, 200.0f);
        KZS_MATRIX local = kzUnitMatrix;
        kzTranslate(&local, slot->pos[0], slot->pos[1], slot->pos[2]);
        kzRotateZYX(&local, slot->ang[2], slot->ang[1], slot->ang[0]);
        KZS_MATRIX inverse;
        kzInvertMatrix(&local, &inverse);
        KZS_VECTOR player;
        kzCalcPoint(&inverse, &player, &PlayerData1Tbl[0]->pos, 0);
        if (player.y >= 0.0f) {
            const KZS_ANGLE angles[3] = {slot->ang[0], slot->ang[1], slot->ang[2]};
            PointLightSwitchOn(&centre, angles);
            lit = true;
        }
    }
    kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(w->texList));
    if (front->model) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(front->model));
    if (lit) PointLightSwitchOff();
    if (w->hasTarget && !w->targetHit && Health() > 0.0f) {
        const KZS_OBJECT* marker = MarkerNode(w);
        if (marker && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, marker->pos[0], marker->pos[1], marker->pos[2]);
            kzRotateZYX(kzMatrixStack.current, marker->ang[2], marker->ang[1], marker->ang[0]);
            ModelDrawAdditive(static_cast<KZS_CHUNK_MODEL*>(marker->model), {pulse, pulse, pulse, pulse});
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void StairFree(Task* task) {
    LandSlotRelease(task);
    for (Task*& s : GolemStairs)
        if (s == task) s = nullptr;
    StairWork* w = reinterpret_cast<StairWork*>(task->work16);
    if (w) MemFreeG(w, w->piece ? kHeadFile : kBodyFile, __LINE__);
    task->work16 = nullptr;
}

void CrestFree(Task* task) {
    LandSlotRelease(task);
    if (GolemCrest == task) GolemCrest = nullptr;
}

void TargetExec(Task* task) {
    Task* step = task->parent;
    StairWork* w = StairWorkOf(step);
    TaskData1* d = task->data1;
    const KZS_OBJECT* slot = step ? SlotOf(step) : nullptr;
    if (!w || !d || !d->colli) return;
    if (w->targetHit) {
        d->status &= (u16)~0x0004;
        if (++w->targetFrames > 179) {
            w->targetHit = 0;
            d->colli->flags |= 0x40;
        }
    } else if (EnemyCheckHit(d, EnemyWorkOf(task))) {
        // The enemies' check reads the hits from the first: a query going on from where this
        // task's last one had left the hit cursor would miss a strike in the first entry.
        d->status &= (u16)~0x0004;
        d->colli->flags &= (u16)~COLLI_HIT;
        w->targetHit = 1;
        w->targetFrames = 0;
        d->colli->flags &= (u16)~0x40;
        SeStart((SeId)0x8015, task, 0, 0);
        SeSetVolume(task, (SeId)0x8015, 75);
        CreateExplosion(&d->pos, 4);
    }
    if (slot) {
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, slot->pos[0], slot->pos[1], slot->pos[2]);
        kzRotateZYX(&m, slot->ang[2], slot->ang[1], slot->ang[0]);
        kzCalcPoint(&m, &d->pos, &w->targetPoint, 0);
        for (int k = 0; k < 3; k++)
            d->ang[k] = slot->ang[k];
    }
    if (!w->targetHit) ColliEnlist(task);
}

void TargetFree(Task* task) {
    EnemyTaskDestructor(task);
}

void CrestExec(Task*) {
    // The crest sheds a ring of dust every 20 frames while the golem collapses.
    if (!GolemWorkPtr || GolemWorkPtr->state != GOLEM_DEFEAT || GameFrameCount % 20 != 0) return;
    KZS_VECTOR at;
    kzCalcPoint(&GolemHeadMatrix, &at, &kCrestRingPoint, 0);
    const KZS_VECTOR up = {0.0f, 0.1f, 0.0f};
    DustRingF(&at, &up, 10.0f, 10.0f, 5);
}

void CrestDisplay(Task*) {
    static DataExportCache uvCache, texCache, modelCache, ringTexCache, ringCache;
    auto* uv = static_cast<const UvAnim*>(DataExportOnce(&uvCache, "stand0_effectring_uvcinfo", "CrestDisplay"));
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&texCache, "texlist_stand0_emecha1", "CrestDisplay"));
    auto* crest = static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_stand0_emecha1_emecha1", "CrestDisplay"));
    auto* ringTex =
        static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&ringTexCache, "texlist_stand0_effectring1", "CrestDisplay"));
    auto* ring =
        static_cast<KZS_OBJECT*>(DataExportOnce(&ringCache, "object_stand0_effectring1_effectring1", "CrestDisplay"));
    auto* ringModel = ring ? static_cast<KZS_CHUNK_MODEL*>(ring->model) : nullptr;
    if (uv && ringModel) UvAnimApply(uv, ringModel, (u32)GameFrameCount / 2);
    if (!kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &GolemHeadMatrix);
    // The crest and its ring draw only with their own lists holding their textures (missing, each
    // was named once).
    if (crest && DataTextureListHolds(tex, "CrestDisplay")) {
        kzSetTextureList(tex);
        // Darkened while the golem collapses.
        const bool defeat = GolemWorkPtr && GolemWorkPtr->state == GOLEM_DEFEAT;
        if (defeat) {
            ConstMaterialColour = {1.0f, 0.5f, 0.5f, 0.5f};
            DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
        }
        kzDrawObject(crest);
        if (defeat) DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
    }
    if (ringModel && DataTextureListHolds(ringTex, "CrestDisplay")) {
        kzTranslate(kzMatrixStack.current, kCrestRingPoint.x, kCrestRingPoint.y, kCrestRingPoint.z);
        kzSetTextureList(ringTex);
        ModelDrawAdditive(ringModel, {0.2f, 1.0f, 1.0f, 1.0f});
    }
    kzPopMatrix();
}
