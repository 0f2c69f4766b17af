// Stage 40's rocks (see o_fc_meteo.h).
#include "src/stg40_Tollask/o_fc_meteo.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace {
// The rocks' models and texture lists from the data module (a missing one is logged once and not
// drawn; a missing model gives its collision sphere no model part).
enum Name : s32 {
    // The order must match kNames entry by entry. The four METEO models and their four lists stand
    // in unbroken runs because the code adds a rock number from 0 to 3 to N_METEO0 and L_METEO0.
    N_METEOR, N_FIREBALL, N_METEO0, N_METEO1, N_METEO2, N_METEO3, N_DEBRIS_LARGE, N_DEBRIS_SMALL,
    L_METEO0, L_METEO1, L_METEO2, L_METEO3, L_DEBRIS_LARGE, L_DEBRIS_SMALL, L_METEOR, N_COUNT
};
const char* const kNames[N_COUNT] = {
    "object_stg40_meteor", "object_stg40_fireball", "object_stg40_meteo0", "object_stg40_meteo1",
    "object_stg40_meteo2", "object_stg40_meteo3", "object_stg40_debris_large", "object_stg40_debris_small",
    "texlist_stg40_meteo0", "texlist_stg40_meteo1", "texlist_stg40_meteo2", "texlist_stg40_meteo3",
    "texlist_stg40_debris_large", "texlist_stg40_debris_small", "texlist_stg40_meteor",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 40 rocks"};

// The spawn and spark thresholds below, such as 0.1 and 0.8, treat this as a fraction from 0 up to
// 1.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// 182.04445 is 65536 / 360, so a draw of 0.5 becomes 180 degrees and then 32768 units. The cast
// through s32 turns the float into a whole number before it is narrowed.
KZS_ANGLE RandomAngle() {
    return (KZS_ANGLE)(s32)(Rand() * 360.0f * 182.04445f);
}

// A vector turned about z by az, then about x by ax.
KZS_VECTOR TurnZX(const KZS_VECTOR& v, KZS_ANGLE az, KZS_ANGLE ax) {
    // Both callers pass a vector along +y of length L, which ends as (-L sin az, L cos az cos ax,
    // L cos az sin ax), still of length L.
    const f32 cz = kzCos(az), sz = kzSin(az), cx = kzCos(ax), sx = kzSin(ax);
    const KZS_VECTOR a = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
    return {a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
}

// FIREBALL uses this as it stands, while RockSetup copies it for METEO_SET and writes the rock's
// own radius into the copy.
const ColliShape kFireballShape = {0, COLLI_FORM_SPHERE, 0x70, 0x36, 0x400, {0.0f, 0.0f, 0.0f}, 32.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// True leaves one matrix pushed, which the caller must pop; false leaves the stack as it was.
bool DrawAt(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    return true;
}

// The retire call stands last because the sound and the debris both still read d->pos.
void Burst(Task* task) {
    TaskData1* d = task->data1;
    SeStartAt(12, &d->pos, nullptr, 0, 60);
    d->action = FIREBALL_BURST;
    KZS_CHUNK_MODEL* const pieces[2] = {g_ex.RootModel(N_DEBRIS_LARGE), g_ex.RootModel(N_DEBRIS_SMALL)};
    KZS_TEXTURE_LIST* const lists[2] = {g_ex.List(L_DEBRIS_LARGE), g_ex.List(L_DEBRIS_SMALL)};
    // With -1 no piece makes a sound of its own, so only the one started above is heard.
    FireMineBurst(&d->pos, pieces, lists, -1, 0.5f);
    SetObjectRetireNoRespawn(task);
}

// The mask keeps the result in 0 to 3 for any parameter, negative ones too: 5 gives 1 and -1 gives
// 3. The enum offsets rely on that range.
s32 ModelOf(const TaskData1* d) {
    return SetParamInt(d->scale.x) & 3;
}

// Both rock objects start here and differ in the exec and in whether the shape is the hurting one.
// The radius comes from the model, and the task's overall collision radius is worked out only when
// the shape could be attached.
void RockSetup(Task* task, TaskRoutine exec, bool hurts) {
    TaskData1* d = task->data1;
    StageObjectStart(task, exec, MeteoDisplay);
    const s32 k = ModelOf(d);
    ColliShape shape = hurts ? kFireballShape : ColliShape{0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
    shape.a = MeteoRadius(k);
    if (ColliAttach(task, &shape, 1, 4)) ColliCalcRadius(task);
}
} // namespace

// ---- Falling meteors --------------------------------------------------------------------------

u32 MeteorColour(s32 age, s32 life) {
    // A life of 0 or less counts as fully aged, which also avoids dividing by zero. With a life of
    // 100, ages up to 50 keep the first colour and age 75 gives a blend of 0.5.
    const f32 x = life > 0 ? (f32)age / (f32)life : 1.0f;
    return ArgbLerp(0xFFFF7000u, 0xFFFF2030u, x > 0.5f ? (x - 0.5f) * 2.0f : 0.0f);
}

Task* MeteorSpawn() {
    const CameraView* cam0 = CameraViewPtr[0];
    // The random number is drawn before the time stop is tested, so a stopped frame still uses one
    // up; without screen 0's camera none is drawn.
    if (!cam0 || !(Rand() < 0.1f) || TimeStopMask) return nullptr;
    const CameraView* base = cam0;
    // Each camera gets about half of the meteors when there are two. With one camera the test ends
    // early and draws no number.
    if (CameraViewPtr[1] && Rand() > 0.5f) base = CameraViewPtr[1];
    const f32 r = Rand();
    const KZS_ANGLE turn = RandomAngle();
    const f32 dx = 3000.0f + r * 500.0f;
    // The start lies 3000 to 3500 units away on a circle around the camera and 2500 above it.
    const KZS_VECTOR at = {base->pos.x + dx * kzCos(turn), base->pos.y + 2500.0f, base->pos.z - dx * kzSin(turn)};
    Task* t = TaskSpawn(TASK_DATA1, 2, MeteorStart, "ObjectMeteoFall_stg40");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = at;
    const f32 r1 = Rand(), r2 = Rand();
    // For a meteor, scale holds the movement per frame: 50 down and up to 40 either way along x
    // and z.
    d->scale = {(r1 * 2.0f - 1.0f) * 40.0f, -50.0f, (r2 * 2.0f - 1.0f) * 40.0f};
    // The third angle carries the lifetime, not a turn; MeteorDisplay rotates by the first two
    // only.
    d->ang[2] = METEOR_LIFE;
    return t;
}

// Serves as the first exec of a spawned meteor and puts MeteorExec and MeteorDisplay in place for
// the frames after it.
void MeteorStart(Task* task) {
    StageObjectStart(task, MeteorExec, MeteorDisplay);
}

void MeteorExec(Task* task) {
    TaskData1* d = task->data1;
    // A time stop freezes movement, age and sparks together, so a meteor never loses lifetime
    // while it stands still.
    if (!d || TimeStopMask) return;
    d->pos.x += d->scale.x;
    d->pos.y += d->scale.y;
    d->pos.z += d->scale.z;
    const s32 age = (u16)d->timer;
    if (Rand() < 0.8f) {
        // The spark starts half a step ahead of the new position and takes the meteor's own
        // velocity as its direction.
        const KZS_VECTOR at = {d->pos.x + d->scale.x * 0.5f, d->pos.y + d->scale.y * 0.5f, d->pos.z + d->scale.z * 0.5f};
        if (Particle* p = SparkSpawnC(&at, &d->scale, Rand() * 70.0f + 38.0f, 0.0f)) p->colour = MeteorColour(age, d->ang[2]);
    }
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + 65);
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + 81);
    d->timer = (s16)(age + 1);
    // The release is left to the next exec, so this call does not free the data it is working on.
    if (age > d->ang[2]) task->exec = TaskRelease;
}

void MeteorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* model = g_ex.RootModel(N_METEOR);
    // The push is tested last, so none of these early returns leaves a matrix on the stack.
    if (!model || !g_ex.SetList(L_METEOR) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzDrawModel(model);
    kzPopMatrix();
}

// ---- FIREBALL ---------------------------------------------------------------------------------

void FireMineBurst(const KZS_VECTOR* at, KZS_CHUNK_MODEL* const models[2], KZS_TEXTURE_LIST* const lists[2],
                   s32 pieceSound, f32 lift) {
    // One draw g sets both distance and speed, and both vectors share the same two angles, so each
    // piece flies straight out from the centre before lift. For g = 0.5 it starts 24 units out
    // with speed 2; the ranges are 16 to 32 and 1 to 3.
    for (s32 i = 0; i < FIREBALL_PIECES; i++) {
        const f32 g = Rand();
        const KZS_ANGLE az = RandomAngle(), ax = RandomAngle();
        const KZS_VECTOR off = TurnZX({0.0f, 32.0f * (g + 1.0f) * 0.5f, 0.0f}, az, ax);
        KZS_VECTOR vel = TurnZX({0.0f, g * 2.0f + 1.0f, 0.0f}, az, ax);
        // Lift is added after the turn so that it points up in the world whatever the piece's
        // direction.
        vel.y += lift;
        const KZS_VECTOR p = {at->x + off.x, at->y + off.y, at->z + off.z};
        const KZS_ANGLE ang[3] = {ax, 0, az};
        const KZS_VECTOR spin = {0.0f, 0.0f, 0.0f};
        const s32 small = i < FIREBALL_BIG_PIECES ? 0 : 1;
        CrashPieceAdd(&p, ang, models[small], lists[small], -100000.0f, &spin, &vel, CRASH_TINTED);
        if (pieceSound >= 0) SeStartAt((SeId)pieceSound, at, nullptr, 0, -45);
    }
}

// A timer of 0 means an unlit fuse, which FireMineFuse lights by setting it to 1.
void Stage40FireballCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectShapeStart(task, Stage40FireballExec, Stage40FireballDisplay, &kFireballShape);
    d->timer = 0;
    d->action = 0;
}

void Stage40FireballExec(Task* task) {
    if (FireMineCull(task)) return;
    if (FireMineFuse(task, true, false)) Burst(task);
}

bool FireMineCull(Task* task) {
    // A lit fuse returns before ComObjCull is called at all, since that call may end the object.
    if (task->data1 && task->data1->timer > 0) return false;
    return ComObjCull(task) != 0;
}

s32 FireMineFuse(Task* task, bool pauseInTimeStop, bool freshDraws) {
    TaskData1* d = task->data1;
    const ColliHit* hit = ColliHitByPlayer(task);
    // This stands before the time stop test, so a touch bursts the mine even while time stands
    // still. A fuse lit at 1 reaches 61 after 60 more counted frames, and the call after that
    // returns 1.
    if ((hit && hit->other) || d->timer > FIREBALL_COUNTDOWN) return 1;
    // Enlisting comes before the time stop return to keep the mine touchable in a stop.
    ColliEnlist(task);
    if (pauseInTimeStop && TimeStopMask) return 0;
    // Once lit, the fuse counts on without asking for the players' distance again, so walking away
    // does not put it out.
    if (d->timer > 0)
        d->timer++;
    else if (PlayerInSphere(&d->pos, SetParamFloat(d->scale.x) + 30.0f))
        d->timer = 1;
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + 65);
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + 81);
    if (Rand() < 0.2f) {
        const f32 r = Rand();
        // With a single draw x and z are equal and y follows from them: r = 0.5 gives (0, 0.3, 0).
        // Fresh draws spread the sparks freely but use two more random numbers.
        const KZS_VECTOR dir = freshDraws
                                   ? KZS_VECTOR{(r - 0.5f) * 2.0f, Rand() - 0.2f, (Rand() - 0.5f) * 2.0f}
                                   : KZS_VECTOR{(r - 0.5f) * 2.0f, r - 0.2f, (r - 0.5f) * 2.0f};
        if (Particle* p = SparkSpawnC(&d->pos, &dir, Rand() * 30.0f + 20.0f, 0.0f)) p->colour = 0xFF3020FFu;
    }
    return 0;
}

void Stage40FireballDisplay(Task* task) {
    FireMineDraw(task->data1, g_ex.RootModel(N_FIREBALL));
}

void FireMineDraw(const TaskData1* d, KZS_CHUNK_MODEL* model) {
    if (!d || !model || !DrawAt(d)) return;
    if (d->timer > 0) {
        // 1280 units a frame make a cycle of 51.2 frames. The negative half is cut to 0, so the
        // mine reddens for about 26 frames and then stays plain for as long.
        const f32 s = kzSin((KZS_ANGLE)((d->timer * 1280) & 0xFFFF));
        ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFFFF2020u, s > 0.0f ? s : 0.0f), model);
    } else {
        kzDrawModel(model);
    }
    kzPopMatrix();
}

// ---- METEO_MOVE, METEO_SET ---------------------------------------------------------------------

f32 MeteoRadius(s32 model) {
    // A missing model counts as radius 0, leaving 10 for rocks 0 and 3 and 0 for the others. A
    // model radius of 50 gives 45 for rock 0 and 35 for rock 1.
    const KZS_CHUNK_MODEL* m = g_ex.RootModel(N_METEO0 + (model & 3));
    const f32 r = m ? m->radius * 0.7f : 0.0f;
    return (model & 3) == 0 || (model & 3) == 3 ? r + 10.0f : r;
}

void MeteoMoveCreate(Task* task) {
    if (ComObjCull(task)) return;
    RockSetup(task, MeteoMoveExec, false);
    TaskData1* d = task->data1;
    // The random start angles replace the placed ones, so neighbouring rocks do not turn in step.
    d->ang[0] = RandomAngle();
    d->ang[1] = RandomAngle();
    d->ang[2] = RandomAngle();
}

void MeteoMoveExec(Task* task) {
    if (ComObjCull(task)) return;
    // Enlisting before the time stop test keeps the rock solid while its spin is halted.
    ColliEnlist(task);
    if (TimeStopMask) return;
    TaskData1* d = task->data1;
    // Scale y and z are extra degrees per frame on top of a base spin; at 0 the x turn is 0.36
    // degrees, about 65.5 units before conversion.
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + SetParamInt((SetParamFloat(d->scale.y) + 0.36f) * 182.04445f));
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + SetParamInt((SetParamFloat(d->scale.z) + 0.45f) * 182.04445f));
}

void MeteoSetCreate(Task* task) {
    if (ComObjCull(task)) return;
    // This rock gets the hurting shape and a plain exec without spin, so it keeps its placed
    // angles.
    RockSetup(task, ObjCullEnlistExec, true);
}

void MeteoDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 k = ModelOf(d);
    KZS_CHUNK_MODEL* m = g_ex.RootModel(N_METEO0 + k);
    // Leaving here is only right before the light is switched, because the restore at the end
    // would be skipped.
    if (!m || !g_ex.SetList(L_METEO0 + k)) return;
    StageLightSet(3);
    if (DrawAt(d)) {
        kzDrawModel(m);
        kzPopMatrix();
    }
    // Puts the object light back even when DrawAt failed, so that later objects are not lit by set
    // 3.
    StageLightSet(StageLightObjIndex);
}
