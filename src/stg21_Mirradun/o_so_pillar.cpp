// Stage 21's pillars, their falling columns and stone chunks, and the opaque explosion cloud
// (see o_so_pillar.h).
#include "src/stg21_Mirradun/o_so_pillar.h"

#include <cstring>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/utility.h"
#include "src/move.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/task.h"

// The fall motion (from the data module, taken when a pillar is made; without one the column
// stays upright on its base).
KZS_MOTION* Stg21PillarFallMotion = nullptr;

namespace {
// The column's shape: a capsule from the base up, list kind 4.
const ColliShape kColumn = {0, COLLI_FORM_CAPSULE, 0x77, 0x0C, 0x400, {0.0f, 182.5f, 0.0f}, 24.0f, 156.0f, 0.0f,
                            0, {0, 0, 0}};

// The standing and broken base and the column models, and the fall motion, from the data module.
DataExportCache g_base[2], g_column, g_fall;
// The base's and the column's texture list, from the data module: both draws bind it, and
// without it draw nothing (they would take whatever list an earlier display left current).
DataExportCache g_pillarTex;
bool PillarListSet() {
    return DataTextureListSetOnce(&g_pillarTex, "texlist_stg21_pillar", "PILLAR") != 0;
}
// The chunks' models (two small, three large) and their two texture lists; a chunk without its
// model flies unseen.
const char* const kChunkNames[7] = {"object_stg21_pillar_chunk0",        "object_stg21_pillar_chunk1",
                                    "object_stg21_pillar_chunk2",        "object_stg21_pillar_chunk3",
                                    "object_stg21_pillar_chunk4",        "texlist_stg21_pillar_chunk_small",
                                    "texlist_stg21_pillar_chunk_large"};
// Entries 0 and 1 are the small models, 2 to 4 the large ones, 5 the small list and 6 the large
// list; the chunk creation uses these numbers directly.
DataExportTable<7> g_chunkData = {kChunkNames, "PILLAR"};
// The column's node: the fall motion poses it (with no motion it keeps this upright rest).
KZS_OBJECT g_columnNode = {0, nullptr, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};

// One flying stone. The task's work64 owns an array of PILLAR_CHUNKS of them, and dead ones keep
// their place in it.
struct Chunk {
    KZS_CHUNK_MODEL* model;
    KZS_TEXTURE_LIST* tex;
    s32 alive;
    KZS_VECTOR pos;
    // Grows without wrapping as the spin is added; the draw cuts it down to an angle.
    s32 ang[3];
    KZS_VECTOR scale;
    KZS_VECTOR vel;
    s32 spin[3];
    s32 age;
    s32 life;
};
// Ten 4-byte scalars' worth of single fields and five groups of three add up to 80 only with
// 4-byte pointers.
static_assert(sizeof(Chunk) == 80);

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}
// A random angle within +-90 degrees.
KZS_ANGLE RandomQuarter() {
    // Random01 at 0 gives -16384, a quarter turn back, and at 0.5 gives 0.
    return (KZS_ANGLE)((s32)(Random01() * 32768.0f) - 16384);
}

// The fall time is a float kept in the bits of userWord, so it must be read as a float and not as
// a count. It is counted in motion frames.
f32& Time(Task* t) {
    return *reinterpret_cast<f32*>(&t->userWord);
}

// Takes the standing or the fallen collision land, turned by the heading alone. A pillar that
// already has one must release it first, as the impact does.
void TakeLand(Task* task, bool fallen) {
    const TaskData1* d = task->data1;
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    DynLandTake(task, Stg21PillarTemplate(fallen), 3u, &one, ang, 1u);
}

// Sound id of the stage's table at the point.
void SoundAt(const Task* task, s32 id) {
    SeStartAt((SeId)id, &task->data1->pos, nullptr, 0, 127);
}

// Set as the chunk task's dest; clearing the pointer makes a repeated call harmless.
void ChunksFree(Task* task) {
    if (task->work64) {
        MEM_FREE(SlotAs<Chunk*>(task->work64));
        task->work64 = nullptr;
    }
}

Chunk* ChunksOf(const Task* task) {
    return SlotAs<Chunk*>(task->work64);
}
} // namespace

const KZS_OBJECT* Stg21PillarTemplate(bool fallen) {
    // The standing and the fallen land templates, from the data module.
    static DataExportCache standing, lying;
    return fallen ? static_cast<const KZS_OBJECT*>(
                        DataExportOnce(&lying, "object_stg21_cl_pillar_fallen", "PILLAR"))
                  : static_cast<const KZS_OBJECT*>(
                        DataExportOnce(&standing, "object_stg21_cl_pillar", "PILLAR"));
}

// May be null, in which case the pillar's update falls back on its own position.
KZS_OBJECT* Stg21PillarLand(const Task* task) {
    return DynLandSlot(task);
}

// The column reads its parent's fall time through this; it keeps no time of its own.
f32 Stg21PillarTime(const Task* task) {
    return SlotAs<f32>(task->userWord);
}

// The base and the column are two tasks: this one runs the state and the clock, and the child
// poses and draws the column from them. Without the child the pillar gives itself up.
void Stg21PillarCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (!TaskSpawnChild(TASK_DATA1, Stg21PillarColumnInit, task)) {
        task->exec = TaskRelease;
        return;
    }
    task->exec = Stg21PillarExec;
    task->disp = Stg21PillarDraw;
    task->dest = DynLandRelease;
    Stg21PillarFallMotion = static_cast<KZS_MOTION*>(DataExportOnce(&g_fall, "motion_stg21_pillar_fall", "PILLAR"));
    // index holds a requested action for the next update, and 255 means no request.
    d->index = 255;
    // The flag lives in the SET status and not in the task, so a pillar made again after its fall
    // appears lying at once, with its clock already at the last frame so that the column takes the
    // end pose.
    const bool fallen = task->setStatus && (task->setStatus->flags & PILLAR_FALLEN_FLAG);
    d->action = fallen ? PILLAR_FALLEN : PILLAR_STANDING;
    Time(task) = fallen ? (f32)PILLAR_LAST_FRAME : 0.0f;
    TakeLand(task, fallen);
}

// Applies a pending request, runs the state's step, then notes whether a player is near. The near
// test is centred on the collision land when there is one.
void Stg21PillarExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    // Lasts for one update: the impact step sets it again below, and the column reads it before
    // the next clear.
    d->byte3 = 0;
    if (d->index != 255) {
        d->action = d->index;
        d->index = 255;
    }
    if (d->action == PILLAR_STANDING)
        Stg21PillarWait(task);
    else if (d->action == PILLAR_FALLING)
        Stg21PillarFall(task);
    const KZS_OBJECT* land = Stg21PillarLand(task);
    const KZS_VECTOR at = land ? KZS_VECTOR{land->pos[0], land->pos[1], land->pos[2]} : d->pos;
    if (PlayerInSphere(&at, 455.0f))
        d->status |= PILLAR_NEAR;
    else
        d->status &= (u16)~PILLAR_NEAR;
}

// The low byte of the z angle is the dynamite group. The pillar waits while that group has
// registered sticks, so a group with none lets it fall straight away.
void Stg21PillarWait(Task* task) {
    TaskData1* d = task->data1;
    if (DynamiteCountGroup((u32)(d->ang[2] & 0xFF)) != 0) return;
    const KZS_ANGLE ry = (KZS_ANGLE)d->ang[1];
    // The blast point is 40 up and 20 forward along the heading: at heading 0 that is 20 along +z.
    const KZS_VECTOR b = {d->pos.x + 20.0f * kzSin(ry), d->pos.y + 40.0f, d->pos.z + 20.0f * kzCos(ry)};
    EffectOpaqueExplosionCreate(&b, 7.5f, 15.0f, 45);
    ExplosionQuake(&b, 60.0f);
    Stg21PillarChunks(task, &b);
    // Marked at the start of the fall, so a pillar culled halfway down comes back lying and not
    // upright.
    if (task->setStatus) task->setStatus->flags |= PILLAR_FALLEN_FLAG;
    // Taken up by the next update, so the fall begins one frame after the blast.
    d->index = PILLAR_FALLING;
}

void Stg21PillarFall(Task* task) {
    TaskData1* d = task->data1;
    f32& t = Time(task);
    // Time goes up by exactly 1 from 0, so each of these frame numbers is met once and its effects
    // play once.
    const s32 now = (s32)t;
    const KZS_ANGLE ry = (KZS_ANGLE)d->ang[1];
    switch (now) {
    case 30:
        ExplosionQuake(&d->pos, 65.0f);
        SoundAt(task, 7);
        break;
    case 54:
    case 146:
        SoundAt(task, 7);
        break;
    case 70:
        SoundAt(task, 0);
        break;
    case PILLAR_IMPACT: {
        // The column comes down on the side away from the blast: at heading 0 the quake is centred
        // 360 along -z.
        const KZS_VECTOR at = {d->pos.x - 360.0f * kzSin(ry), d->pos.y, d->pos.z - 360.0f * kzCos(ry)};
        ExplosionQuake(&at, 70.0f);
        SoundAt(task, 7);
        // The upright land must go before the fallen one is taken. Until this frame players still
        // collide with the standing shape.
        DynLandRelease(task);
        TakeLand(task, true);
        d->byte3 = 1; // the column collides this frame
        break;
    }
    case 134:
        ExplosionQuake(&d->pos, 65.0f);
        SoundAt(task, 7);
        break;
    default:
        break;
    }
    t += 1.0f;
    if (t >= (f32)PILLAR_LAST_FRAME) {
        // Held at the last frame, so the column keeps its end pose while the pillar lies there.
        t = (f32)PILLAR_LAST_FRAME;
        d->action = PILLAR_FALLEN;
    }
}

void Stg21PillarDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool fallen = d->action == PILLAR_FALLEN;
    if (!PillarListSet() || !kzPushMatrix()) return;
    // Set for a fallen pillar only and cleared under the same condition after the draw, so that
    // later draws do not inherit it.
    if (fallen) DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    // The intact base is shown only while the pillar stands; it is already broken during the fall.
    KZS_MESH_MODEL* base = static_cast<KZS_MESH_MODEL*>(
        d->action == PILLAR_STANDING ? DataExportOnce(&g_base[0], "mesh_stg21_pillar_base", "PILLAR")
                                     : DataExportOnce(&g_base[1], "mesh_stg21_pillar_base_broken", "PILLAR"));
    DrawMeshModelPlaced(&one, &d->pos, ang, base, 440.0f);
    if (fallen) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// Runs as the child's first update and then replaces itself with the regular one. The shape is
// attached here, but enlisting it is left to the impact frame.
void Stg21PillarColumnInit(Task* task) {
    const Task* pillar = task->parent;
    TaskData1* d = task->data1;
    task->exec = Stg21PillarColumnExec;
    task->disp = Stg21PillarColumnDraw;
    task->dest = NullRoutine;
    d->pos = pillar->data1->pos;
    d->ang[1] = pillar->data1->ang[1];
    ColliAttach(task, &kColumn, 1, 4);
}

// Rebuilds position and angles from scratch every frame out of the parent's placement and the
// motion. The heading must come from the parent, because this task's own angles are overwritten at
// the end.
void Stg21PillarColumnExec(Task* task) {
    Task* pillar = task->parent;
    const TaskData1* p = pillar->data1;
    TaskData1* d = task->data1;
    // The fall motion's node at the pillar's time, placed at the pillar and turned by its heading.
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(Stg21PillarFallMotion, Stg21PillarTime(pillar));
    // Starts from the node's rest position, which the motion call may replace.
    f32 at[3] = {g_columnNode.pos[0], g_columnNode.pos[1], g_columnNode.pos[2]}, scale[3];
    KZS_ANGLE ang[3] = {0, 0, 0};
    kzGetNodeTransformAngles(&g_columnNode, at, ang, scale);
    KZS_MATRIX m = kzUnitMatrix;
    // Pillar placement first, then the motion's offset and turn, so the fall's direction follows
    // the pillar's heading.
    kzTranslate(&m, p->pos.x, p->pos.y, p->pos.z);
    kzRotateY(&m, (KZS_ANGLE)p->ang[1]);
    kzTranslate(&m, at[0], at[1], at[2]);
    kzRotateZ(&m, ang[2]);
    kzRotateY(&m, ang[1]);
    kzRotateX(&m, ang[0]);
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    // The origin put through the matrix is the column's world position; the angles are then taken
    // back out of the same matrix for the draw and the collision.
    kzCalcPoint(&m, &d->pos, &origin, 0);
    MatrixEulerB(&m, &d->ang[0], &d->ang[1], &d->ang[2]);
    // The column hits what it lands on only at the impact.
    if (p->byte3) ColliEnlist(task);
}

void Stg21PillarColumnDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The state belongs to the parent, so base and column change their draw flags together.
    const bool fallen = task->parent->data1->action == PILLAR_FALLEN;
    if (!PillarListSet() || !kzPushMatrix()) return;
    if (fallen) DrawCtrlSet(0x2400);
    // The angles are those of the collision's order: Z, then X, then Y.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    DrawMeshModelPlaced(&one, &d->pos, d->ang,
                        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_column, "mesh_stg21_pillar_column", "PILLAR")),
                        440.0f);
    if (fallen) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// Throws out all the stones at once from the point b, as a child task of the pillar. Gives back
// null if either the task or the array cannot be had; the fall goes on without stones.
Task* Stg21PillarChunks(Task* pillar, const KZS_VECTOR* b) {
    Task* t = TaskSpawnChild(0, Stg21PillarChunksExec, pillar);
    if (!t) return nullptr;
    Chunk* c = static_cast<Chunk*>(MEM_CALLOC(PILLAR_CHUNKS, sizeof(Chunk)));
    if (!c) {
        // The task already exists without its array, so it is sent to release itself.
        t->exec = TaskRelease;
        return nullptr;
    }
    SlotSet(t->work64, c);
    t->disp = Stg21PillarChunksDraw;
    t->dest = ChunksFree;
    const CameraView* v = CameraViewDrawn();
    // With no camera view the spread is centred as if the camera's yaw were 0.
    const s32 camYaw = v ? v->ang[1] : 0;
    for (s32 i = 0; i < PILLAR_CHUNKS; i++) {
        Chunk& k = c[i];
        // Centred half a turn from the camera's yaw, up to 90 degrees either side. Taking the sine
        // of an even random angle crowds the results towards the two ends of the spread.
        const KZS_ANGLE yaw = (KZS_ANGLE)(camYaw + (s32)(16384.0f * kzSin(RandomQuarter())) + 0x8000);
        // From 5120 - 7168 = -2048 to 5120 + 7168 = 12288, about -11 to 67 degrees, so most stones
        // start upwards.
        const KZS_ANGLE pitch = (KZS_ANGLE)((s32)(7168.0f * kzSin(RandomQuarter())) + 5120);
        // (0, 0, -1) turned by the pitch, then the yaw.
        const KZS_VECTOR dir = {-kzSin(yaw) * kzCos(pitch), kzSin(pitch), -kzCos(yaw) * kzCos(pitch)};
        // Between 20.25 and 24.75 from the blast point, so the stones begin on a rough shell
        // around it and not all in one spot.
        const f32 reach = 22.5f * (0.9f + 0.2f * Random01());
        const f32 speed = 1.6f * (0.9f + 0.2f * Random01());
        k.pos = {b->x + dir.x * reach, b->y + dir.y * reach, b->z + dir.z * reach};
        k.vel = {dir.x * speed, dir.y * speed, dir.z * speed};
        for (s32 a = 0; a < 3; a++) {
            k.ang[a] = GameRandom() * 2;
            // About 716 to 1075 units a frame, or 4 to 6 degrees, with the direction chosen by
            // chance for each axis.
            k.spin[a] = (s32)((0.8f + 0.4f * Random01()) * 896.0f);
            if (GameRandom() & 1) k.spin[a] = -k.spin[a];
        }
        // A common size of about 0.47 to 0.63, then up to a tenth more or less on each axis so
        // that no stone is an even copy of the model.
        const f32 base = 0.55f * (0.85f + 0.3f * Random01());
        k.scale = {base * (0.9f + 0.2f * Random01()), base * (0.9f + 0.2f * Random01()),
                   base * (0.9f + 0.2f * Random01())};
        // 42.5 percent are small stones. The large ones are adjusted after the common values are
        // set, since they multiply them: 1.275 times faster and drawn at 0.8 of the size.
        if (Random01() < 0.425f) {
            k.model = g_chunkData.RootModel(GameRandom() & 1);
            k.tex = g_chunkData.List(5);
        } else {
            k.model = g_chunkData.RootModel(2 + GameRandom() % 3);
            k.tex = g_chunkData.List(6);
            k.vel = {k.vel.x * 1.275f, k.vel.y * 1.275f, k.vel.z * 1.275f};
            k.scale = {k.scale.x * 0.8f, k.scale.y * 0.8f, k.scale.z * 0.8f};
        }
        k.age = 0;
        k.life = PILLAR_CHUNK_LIFE;
        k.alive = 1;
    }
    // The number still alive, which the update counts down to know when to end the task.
    t->userWord = PILLAR_CHUNKS;
    return t;
}

// Moves the stones by plain arithmetic with no ground test; a stone ends by age alone.
void Stg21PillarChunksExec(Task* task) {
    Chunk* c = ChunksOf(task);
    if (!c) return;
    s32 alive = (s32)task->userWord;
    for (s32 i = 0; i < PILLAR_CHUNKS; i++) {
        Chunk& k = c[i];
        if (!k.alive) continue;
        for (s32 a = 0; a < 3; a++) k.ang[a] += k.spin[a];
        k.pos = {k.pos.x + k.vel.x, k.pos.y + k.vel.y, k.pos.z + k.vel.z};
        // The fall is applied before the drag: an upward speed of 1 becomes 0.92 x 0.98 = 0.9016.
        // The downward speed levels off near 3.92.
        k.vel = {k.vel.x * 0.98f, (k.vel.y - 0.08f) * 0.98f, k.vel.z * 0.98f};
        // The cast drops the fraction, so a slow spin dies out completely: 1 becomes 0.
        for (s32 a = 0; a < 3; a++) k.spin[a] = (s32)((f32)k.spin[a] * 0.99f);
        if (++k.age >= k.life) {
            k.alive = 0;
            alive--;
        }
    }
    task->userWord = (u32)alive;
    if (alive <= 0) task->exec = TaskRelease;
}

// Darkens evenly over the whole life but stays opaque for the first three quarters. At half life
// grey is 127 and alpha 255; at seven eighths grey is 31 and alpha 127. A life of 0 counts as
// finished.
u32 Stg21PillarChunkColour(s32 age, s32 life) {
    const f32 d = life > 0 ? (f32)age / (f32)life : 1.0f;
    const u32 grey = (u32)(s32)((1.0f - d) * 255.0f) & 0xFF;
    const u32 alpha = d < 0.75f ? 255u : (u32)(s32)((1.0f - d) * 4.0f * 255.0f) & 0xFF;
    return alpha << 24 | grey << 16 | grey << 8 | grey;
}

void Stg21PillarChunksDraw(Task* task) {
    const Chunk* c = ChunksOf(task);
    if (!c) return;
    for (s32 i = 0; i < PILLAR_CHUNKS; i++) {
        const Chunk& k = c[i];
        // A chunk without its model or its list's textures flies unseen.
        if (!k.alive || !k.model || !DataTextureListHolds(k.tex, "PILLAR") || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, k.pos.x, k.pos.y, k.pos.z);
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)k.ang[2]);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)k.ang[1]);
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)k.ang[0]);
        // Kept and put back per stone, after the tests that skip one, so a skipped stone leaves
        // the shared draw state untouched.
        const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
        const f32 alpha = ConstMaterialColour.a;
        DrawCtrlFlags |= DRAWCTRL_STRIP_MASKS;
        ConstMaterialColour.a = 1.0f;
        StripFlagAndMask = 255;
        StripFlagOrMask = 0x800;
        kzSetTextureList(k.tex);
        DrawModelScaledTinted(&k.scale, Stg21PillarChunkColour(k.age, k.life), k.model);
        DrawCtrlFlags = flags;
        ConstMaterialColour.a = alpha;
        StripFlagAndMask = andMask;
        StripFlagOrMask = orMask;
        kzPopMatrix();
    }
}

// The golem's explosion with the same arguments, under another task name. The result may be null
// and is passed on as it is.
Task* EffectOpaqueExplosionCreate(const KZS_VECTOR* point, f32 a, f32 b, s32 c) {
    Task* t = GolemExplosionCreate(point, a, b, c);
    if (t) t->name = "EffectOpaqueExplosionExec";
    return t;
}
