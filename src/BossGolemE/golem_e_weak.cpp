// Golem E's damage: the body pieces as targets for shots (chip damage) and the three weak plates
// that open at 20, 40 and 60 counted hits and explode once their three cubes are shot (see
// golem_e.h).
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolemE/golem_e.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/utility.h"

// Each plate runs as its own task, found through this table. The body pieces' step reads shots off
// the plates and off itself, adds them to the golem's shared hit count and takes chip damage from
// its health. The plates watch that count, and one that reaches its threshold opens and spawns
// three cubes as child tasks. A shot cube reports back through cubeDown in its plate's work, and
// with all three reported the plate explodes and takes a large share of health. A state change is
// stored in nextState and applied at the start of the plate's next step.
Task* GolemWeakTable[GOLEM_WEAK_COUNT] = {};

namespace {
constexpr const char* kFile = "golem_e_weak";
// Angle units per degree, with 65536 units to a full turn: 65536 / 360 = 182.04.
constexpr f32 kDegree = 182.04445f;
struct PlateSpec {
    KZS_VECTOR offset;
    f32 angles[3]; // degrees
    const char* model;
    const char* texList;
};
const PlateSpec kPlates[GOLEM_WEAK_COUNT] = {
    {{-50.0f, 60.6f, 55.5f}, {-16.0f, -26.0f, 0.0f}, "model_weakpoint_weakp0_weakp0", "texlist_weakpoint_weakp0_boss_golemE"},
    {{16.0f, 57.5f, 66.5f}, {-5.0f, 11.5f, 0.0f}, "model_weakpoint_weakp1_weakp1", "texlist_weakpoint_weakp1_boss_golemE"},
    {{77.0f, 47.0f, 37.0f}, {12.5f, 40.0f, -3.0f}, "model_weakpoint_weakp2_weakp2", "texlist_weakpoint_weakp2_boss_golemE"},
};
// Offsets from the plate's world position. CubeExec adds them without turning them by the plate's
// angles, so they lie along the world axes.
const KZS_VECTOR kCubes[3] = {{0.0f, 10.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}};

void Sound(Task* owner, s32 id, s32 volume) {
    SeStart((SeId)id, owner, 0, 0);
    SeSetVolume(owner, (SeId)id, (s8)volume);
}

// A dust puff thrown within an eighth of a turn of the plate's world yaw (its data1 rotation,
// which already holds the golem's own yaw through the body piece's matrix).
void Dust(const KZS_VECTOR& at, s32 plateYaw) {
    const f32 k = BossRandom() * 0.4f + 0.8f;
    // The spread is 8192 units, an eighth of a turn, centred on the yaw: a random value of 0.5
    // gives 4096 + plateYaw - 4096, which is straight along the plate's facing.
    const KZS_ANGLE c = (KZS_ANGLE)(BossRandom() * 8192.0f) + plateYaw - 4096;
    const KZS_VECTOR v = {kzSin(c) * 0.9f * k, 0.6f * k, kzCos(c) * 0.9f * k};
    DustSpawnF(&v, &at, BossRandom() * 3.0f + 12.0f);
}

// Seven stone chips thrown off the struck body piece at the attack object.
void HitSparks(Task* piece, const KZS_VECTOR& at) {
    GolemPieceBurst(piece, at, GolemModels.debris, GolemModels.debrisTex, 90);
}

// Seven fragments of the cubes' model thrown out of a plate as it opens.
void OpenBurst(Task* plate) {
    static DataExportCache cubeCache, cubeTexCache;
    auto* cube = static_cast<KZS_CHUNK_MODEL*>(DataExportOnce(&cubeCache, "model_weakpoint_weakcube_weakcube", "OpenBurst"));
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&cubeTexCache, "texlist_weakpoint_weakcube", "OpenBurst"));
    GolemPieceBurst(plate, plate->data1->pos, cube, tex, 150);
}

// Books one counted hit for both kinds of target. The caller has already checked GolemWorkPtr, and
// Struck hands out attackers only with a data1, so neither is tested here. flashFrames selects
// what lights up, the plate or the whole body; 6 is the full strength that the display divides by.
void Counted(Task* piece, Task* attacker, f32 damage, s32 hits, s32* flashFrames) {
    GolemWork* w = GolemWorkPtr;
    Sound(GolemTask, 11, 25);
    w->hitCount += hits;
    w->health -= damage;
    *flashFrames = 6;
    // Also a lock: GolemEPieceExec counts nothing more while this is set, so two shots touching
    // together do not both score.
    w->flash = 1;
    attacker->data1->status |= 0x0004;
    HitSparks(piece, attacker->data1->pos);
}

// ---- Cubes ----
void CubeExec(Task* cube) {
    Task* plate = cube->parent;
    GolemWeakWork* p = GolemWeakWorkOf(plate);
    TaskData1* d = cube->data1;
    if (!p || !d) return;
    const KZS_VECTOR& at = plate->data1->pos;
    // A cube's scale field holds its offset from the plate, put there by CubesCreate, and not a
    // size. The position is rebuilt each step so the cube follows the moving plate.
    d->pos = {at.x + d->scale.x, at.y + d->scale.y, at.z + d->scale.z};
    if (d->status & 0x0004) {
        Dust(d->pos, plate->data1->ang[1]);
        // The flash a little in front of the cube, along the plate's facing.
        KZS_MATRIX facing = kzUnitMatrix;
        kzRotateZYX(&facing, plate->data1->ang[2], plate->data1->ang[1], plate->data1->ang[0]);
        const KZS_VECTOR ahead = {0.0f, 0.0f, 5.0f};
        KZS_VECTOR front;
        kzCalcPoint(&facing, &front, &ahead, 0);
        FlashStartPlain(d->pos.x + front.x, d->pos.y + front.y, d->pos.z + front.z, 25.0f, 0);
        // byte3 is the cube's number; the clamp keeps the write inside the three cubeDown entries.
        const s32 n = d->byte3 < 3 ? d->byte3 : 2;
        p->cubeDown[n] = 1;
        Sound(GolemTask, 13, 50);
        // The cube is released on its next step, not in the middle of this one. Returning here
        // also keeps it out of this frame's collision list.
        cube->exec = TaskRelease;
        return;
    }
    // The cast to s16 wraps the difference to the short way round. The limit of 11264 units is
    // about 62 degrees to either side of the plate's own yaw; beyond it the cube is not enlisted
    // and cannot be hit that frame.
    const s16 facing = (s16)(GolemPlayerAngle() - (s32)(kPlates[p->index].angles[1] * kDegree));
    if (facing < 11264 && facing > -11264) ColliEnlist(cube);
}

void CubesCreate(Task* plate) {
    GolemWeakWork* p = GolemWeakWorkOf(plate);
    for (s32 i = 0; i < 3; i++) {
        p->cubeDown[i] = 0;
        Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, CubeExec, plate);
        if (!c) continue;
        c->dest = NullRoutine;
        c->data1->scale = kCubes[i];
        c->data1->byte3 = (u8)i;
        EnemyWorkNew(c);
        ColliAttachOne(
            c, {.form = COLLI_FORM_SPHERE, .state = 0x04, .attr = COLLI_ATTR_VULNERABLE, .a = 5.0f}, 2);
    }
}

// Runs once per state change, after GolemWeakExec has stored the new state and refreshed the
// plate's position, which the burst, the cubes and the explosion all use.
void Enter(Task* plate, GolemWeakWork* p) {
    switch (p->state) {
    case GOLEM_WEAK_OPEN:
        OpenBurst(plate);
        Sound(GolemTask, 12, 25);
        CubesCreate(plate);
        break;
    case GOLEM_WEAK_DESTROYED:
        CreateExplosion(&plate->data1->pos, 3);
        Sound(GolemTask, 13, 75);
        // Far more than chip damage gives: a counted hit costs 0.025, so sixty of them come to
        // 1.5, about what a single plate takes here.
        if (GolemWorkPtr) GolemWorkPtr->health -= 1.501f;
        break;
    default:
        break;
    }
}
} // namespace

// The destructor doubles as a type tag: work16 is read as plate work only when dest is
// GolemWeakFree. A null or foreign task gives null, so callers can pass table entries unchecked. A
// change of the plate's dest must be made here too.
GolemWeakWork* GolemWeakWorkOf(const Task* task) {
    return task && task->dest == GolemWeakFree ? reinterpret_cast<GolemWeakWork*>(task->work16) : nullptr;
}

namespace {
// The first attack object (common-record kind 6) among the task's touches of this frame; with
// `high`, the first one above the body line (y above 180).
Task* Struck(Task* task, bool high) {
    const ColliInfo* ci = task && task->data1 ? task->data1->colli : nullptr;
    if (!ci || !(ci->flags & COLLI_HIT)) return nullptr;
    // Bounded by the array size as well as by hitCount, so a count larger than the array cannot
    // lead the loop past its end.
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
        Task* other = ci->hits[i].other;
        if (other && other->data1 && other->data1->kind == 6 && (!high || other->data1->pos.y > 180.0f))
            return other;
    }
    return nullptr;
}
} // namespace

Task* GolemEStruckBy(Task* task) {
    return Struck(task, false);
}

void GolemWeakCreate() {
    for (s32 i = 0; i < GOLEM_WEAK_COUNT; i++) {
        // Cleared first, so that a plate whose task or work cannot be made leaves a null entry,
        // which the readers of the table skip.
        GolemWeakTable[i] = nullptr;
        Task* t = TaskSpawn(TASK_DATA1, 2, GolemWeakExec, "GolemWeakExec");
        if (!t) continue;
        auto* p = static_cast<GolemWeakWork*>(MemCallocG(1, sizeof(GolemWeakWork), kFile, __LINE__));
        if (!p) {
            TaskRelease(t);
            continue;
        }
        t->work16 = reinterpret_cast<TaskWork16*>(p);
        t->dest = GolemWeakFree;
        t->disp = GolemWeakDisplay;
        p->state = GOLEM_WEAK_CLOSED;
        // -1 means no change is pending. The plate starts closed without passing through Enter.
        p->nextState = -1;
        p->index = i;
        p->offset = kPlates[i].offset;
        for (int k = 0; k < 3; k++)
            p->angles[k] = (s32)(kPlates[i].angles[k] * kDegree);
        // Thresholds 20, 40 and 60 for plates 0, 1 and 2. The last equals the count at which
        // GolemEPieceExec stops counting, so raising it would leave that plate shut.
        p->openAt = 20 * (i + 1);
        p->model = StageExportNamed(kPlates[i].model);
        DataExportCache tex = {};
        p->texList = DataExportOnce(&tex, kPlates[i].texList, "golem E weak plate"); // bound by name
        ColliAttachOne(
            t, {.form = COLLI_FORM_SPHERE, .attr = 0x2000, .centre = {0.0f, 0.0f, 25.0f}, .a = 35.0f}, 4);
        GolemWeakTable[i] = t;
    }
}

void GolemWeakExec(Task* task) {
    GolemWeakWork* p = GolemWeakWorkOf(task);
    TaskData1* d = task->data1;
    if (!p || !d) return;
    // Works on a copy of the body piece's matrix, so the plate rides on the piece without
    // disturbing it.
    KZS_MATRIX m = GolemPieceMatrix[p->piece][0];
    kzTranslate(&m, p->offset.x, p->offset.y, p->offset.z);
    kzRotateZYX(&m, p->angles[2], p->angles[1], p->angles[0]);
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    // The plate's origin taken through the matrix is its world position. The Euler angles read
    // back next are its world rotation, which the cubes, dust and flashes rely on.
    kzCalcPoint(&m, &d->pos, &origin, 0);
    MatrixEulerA(&m, &d->ang[0], &d->ang[1], &d->ang[2]);
    // Lowered each step and raised again only while closed, so an open or destroyed plate no
    // longer counts as a target.
    p->hittable = 0;
    if (p->nextState != -1) {
        p->state = p->nextState;
        p->nextState = -1;
        p->stateFrames = 0;
        Enter(task, p);
    }
    const GolemWork* w = GolemWorkPtr;
    switch (p->state) {
    case GOLEM_WEAK_CLOSED:
        // Compared with >= because a plate hit adds 3 at once and can jump over the threshold, as
        // from 19 to 22.
        if (w && w->hitCount >= p->openAt) p->nextState = GOLEM_WEAK_OPEN;
        ColliEnlist(task);
        p->hittable = 1;
        break;
    case GOLEM_WEAK_OPEN:
        if (p->cubeDown[0] && p->cubeDown[1] && p->cubeDown[2]) p->nextState = GOLEM_WEAK_DESTROYED;
        break;
    case GOLEM_WEAK_DESTROYED:
        if (BossRandom() < 0.07f) Dust(d->pos, d->ang[1]);
        break;
    default:
        break;
    }
    p->stateFrames++;
}

void GolemWeakDisplay(Task* task) {
    static DataExportCache mechCache, mechTexCache, yellowCache, blueCache;
    const GolemWeakWork* p = GolemWeakWorkOf(task);
    const GolemWork* w = GolemWorkPtr;
    if (!p || p->piece < 0 || p->piece >= GOLEM_PIECES) return;
    // The open plate's lamp pulses once a second: up over four frames, down over the rest.
    const s32 m = (s32)((u32)GameFrameCount % 60u);
    // Frame 0 gives 0, frame 2 gives 0.5, frames 4 and 5 give 1, and frame 59 is back at 0.
    const f32 pulse = m <= 4 ? (f32)m * 0.25f : (f32)(59 - m) / 54.0f;
    if (!kzPushMatrix()) return;
    KZS_MATRIX plate = GolemPieceMatrix[p->piece][0];
    kzTranslate(&plate, p->offset.x, p->offset.y, p->offset.z);
    kzRotateZYX(&plate, p->angles[2], p->angles[1], p->angles[0]);
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &plate);
    if (p->state == GOLEM_WEAK_CLOSED) {
        auto* model = static_cast<KZS_CHUNK_MODEL*>(p->model);
        // Without its own texture list's textures the plate draws nothing (a missing list was
        // said when the plate was made), not with whatever list an earlier display left current.
        if (model &&
            DataTextureListHolds(static_cast<const KZS_TEXTURE_LIST*>(p->texList), "GolemWeakDisplay")) {
            kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(p->texList));
            bool tinted = true;
            // The plate's own flash wins over the body's. At 6 frames f is 1 and the last two
            // colour components drop to 0.2; at 3 frames they are at 0.6.
            if (p->flashFrames > 0) {
                const f32 f = (f32)p->flashFrames / 6.0f;
                ConstMaterialColour = {1.0f, 1.0f, 1.0f - 0.8f * f, 1.0f - 0.8f * f};
            } else if (w && w->flash) {
                const f32 f = (f32)w->flashFrames / 6.0f;
                ConstMaterialColour = {1.0f, 1.0f - 0.2f * f, 1.0f - 0.8f * f, 1.0f - 0.8f * f};
            } else {
                tinted = false;
            }
            if (tinted) DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
            kzDrawModel(model);
            // The constant colour is switched off again so that it does not tint what is drawn
            // next.
            if (tinted) DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        }
    } else if (DataTextureListSetOnce(&mechTexCache, "texlist_weakpoint_w_mech", "GolemWeakDisplay")) {
        // The mechanism and its lamps draw only with their own texture list.
        KZS_CHUNK_MODEL* mech = static_cast<KZS_CHUNK_MODEL*>(DataExportOnce(&mechCache, "model_weakpoint_w_mech_w_mech", "GolemWeakDisplay"));
        if (p->state == GOLEM_WEAK_OPEN) {
            if (mech) kzDrawModel(mech);
            // The lamp changes colour every 30 frames, with each plate 10 frames ahead of the one
            // before: at frame 20 plate 0 is blue (20 / 30 = 0) and plate 1 yellow (30 / 30 = 1).
            const bool yellow = ((GameFrameCount + p->index * 10) / 30) & 1;
            KZS_CHUNK_MODEL* lamp =
                yellow ? static_cast<KZS_CHUNK_MODEL*>(DataExportOnce(&yellowCache, "model_weakpoint_w_mech_l_yell", "GolemWeakDisplay"))
                       : static_cast<KZS_CHUNK_MODEL*>(DataExportOnce(&blueCache, "model_weakpoint_w_mech_l_blue", "GolemWeakDisplay"));
            if (lamp) {
                AdditiveBlendBegin();
                ConstMaterialColour = {pulse, 1.0f, 1.0f, 1.0f};
                DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
                kzDrawModel(lamp);
                DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
                AdditiveBlendEnd();
            }
        } else if (mech) {
            // A smouldering flicker.
            const f32 red = 0.25f + 0.25f * (1.0f + kzCos((KZS_ANGLE)((p->index * 16 + GameFrameCount) * 1024)));
            // The second component swings between 0.25 and 0.75. At 1024 units a frame the cosine
            // repeats every 64 frames, and 16 frames per plate index sets neighbours a quarter
            // cycle apart.
            ConstMaterialColour = {1.0f, red, 0.3f, 0.25f};
            DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
            kzDrawModel(mech);
            DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        }
    }
    // Matches the push above; every path after a successful push has to reach this line.
    kzPopMatrix();
}

void GolemWeakFree(Task* task) {
    // Drops the table's pointer so the body pieces do not go on reading a plate that is gone.
    for (Task*& t : GolemWeakTable)
        if (t == task) t = nullptr;
}

Task* GolemEPieceCreate(Task* golem, s32 index) {
    if (index < 0 || index >= GOLEM_PIECES || !GolemWorkPtr) return nullptr;
    // Golem E's piece is made even without its model (then with no land slot).
    const KZS_OBJECT* model = GolemPieceNode(index);
    Task* t = GolemPieceTaskNew(golem, index, model && model->model ? model : nullptr, 0);
    if (!t) return nullptr;
    GolemShapeAttach(t, COLLI_FORM_CYLINDER, 0x2000, 0, 100.0f, 100.0f, 4);
    GolemPieceTasks[index] = t;
    return t;
}

// Plates are tested before the piece itself, so a shot touching both scores as the plate hit: 3
// counts and 0.075 health against 1 count and 0.025.
void GolemEPieceExec(Task* piece) {
    GolemWork* w = GolemWorkPtr;
    if (!w || !piece) return;
    for (Task* plate : GolemWeakTable) {
        GolemWeakWork* p = GolemWeakWorkOf(plate);
        if (!p || !p->hittable || w->hitCount >= 60 || w->flash) continue;
        if (Task* attacker = GolemEStruckBy(plate)) Counted(piece, attacker, 0.075f, 3, &p->flashFrames);
    }
    // From sixty hits on, the piece is no longer enlisted for collision, and only the cubes can
    // still be shot.
    if (w->hitCount >= 60) return;
    // A shot below the body line does not hide one above it that touched in the same frame.
    if (Task* attacker = w->flash ? nullptr : Struck(piece, true)) {
        Counted(piece, attacker, 0.025f, 1, &w->flashFrames);
        // Returning before the enlist leaves the piece out of the collision list for the frame in
        // which it was struck.
        return;
    }
    ColliEnlist(piece);
}
