// Stage 44's fire mines and orbiting meteors (see o_ms_meteo.h).
#include "src/stg44_Zintar/o_ms_meteo.h"


#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stage_paths.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/stg44_Zintar/o_ms_madbox.h"
#include "src/task.h"

// One loop shared by every FB2 and its meteor. Its points are null until MeteorLoopTake fills
// them, and Fb2Exec spawns no meteor before that.
PathData MeteorLoop = {1, METEOR_LOOP_POINTS, 323.55f, nullptr, nullptr};

namespace {
// The mine, its large and small pieces and the meteor, with their texture lists, from the data
// module (a missing one is logged once and not drawn or thrown).
enum Name : s32 { N_MINE, N_PIECE_LARGE, N_PIECE_SMALL, N_METEOR, L_MINE, L_PIECE_LARGE, L_PIECE_SMALL, L_METEOR, N_COUNT };
const char* const kNames[N_COUNT] = {
    "object_stg44_fireball", "object_stg44_fireball_piece_large", "object_stg44_fireball_piece_small",
    "object_stg44_meteor", "texlist_stg44_fireball", "texlist_stg44_fireball_piece_large",
    "texlist_stg44_fireball_piece_small", "texlist_stg44_meteor"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 44 mines and meteors"};

const ColliShape kMineShape = {0, COLLI_FORM_SPHERE, 0x70, 0x36, 0x400, {0.0f, 0.0f, 0.0f}, 32.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kRockShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0x400, {0.0f, 0.0f, 0.0f}, 32.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
// Differs from kRockShape only in its fourth value, which it shares with the mine; OrbitMeteorInit
// picks between the two by the parent's scale z.
const ColliShape kHotRockShape = {0, COLLI_FORM_SPHERE, 0x77, 0x36, 0x400, {0.0f, 0.0f, 0.0f}, 32.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

} // namespace

void MeteorLoopTake() {
    StagePathsTake("pathlist_stg44_meteo", &MeteorLoop, 1, 1);
}

namespace {
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

void Spark(const KZS_VECTOR* at, f32 up) {
    // About one call in five makes a spark.
    if (!(Rand() < 0.2f)) return;
    const f32 r1 = Rand(), r2 = Rand(), r3 = Rand();
    // A negative up scatters sparks evenly, with y in -1..1, as the meteor asks for. Otherwise y
    // runs from -up to 1 - up: the mine's 0.2 gives -0.2..0.8, mostly upward.
    const KZS_VECTOR dir = {(r1 - 0.5f) * 2.0f, up < 0.0f ? (r2 - 0.5f) * 2.0f : r2 - up, (r3 - 0.5f) * 2.0f};
    if (Particle* p = SparkSpawnC(at, &dir, 20.0f + 30.0f * Rand(), 0.0f)) p->colour = 0xFF3020FFu;
}

// The meteor's place on the loop, carried from one exec to the next by OrbitMeteorPlace.
struct MeteorWork {
    f32 fraction;
    s32 segment;
};

MeteorWork* WorkOf(const Task* t) {
    return SlotAs<MeteorWork*>(t->work64);
}
} // namespace

// ---- FIREBALL ---------------------------------------------------------------------------------

void Stage44FireballInit(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectShapeStart(task, Stage44FireballExec, Stage44FireballDisplay, &kMineShape);
}

void Stage44FireballExec(Task* task) {
    if (FireMineCull(task)) return;
    TaskData1* d = task->data1;
    const ColliHit* hit = ColliHitByPlayer(task);
    // Either a player's hit or a spent fuse bursts the mine. The timer is tested before it is
    // advanced below, so the burst comes STG44_FIREBALL_FUSE + 1 execs after the one that lit it.
    if ((hit && hit->other) || d->timer > STG44_FIREBALL_FUSE) {
        d->index = 1;
        KZS_CHUNK_MODEL* const pieces[2] = {g_ex.RootModel(N_PIECE_LARGE), g_ex.RootModel(N_PIECE_SMALL)};
        KZS_TEXTURE_LIST* const lists[2] = {g_ex.List(L_PIECE_LARGE), g_ex.List(L_PIECE_SMALL)};
        FireMineBurst(&d->pos, pieces, lists, STG44_FIREBALL_SE_PIECE, 0.5f);
        SetObjectRetireNoRespawn(task);
    } else {
        // Only a mine that has not burst is entered for collision.
        ColliEnlist(task);
    }
    // Timer 0 means unlit. A player coming within the set radius plus 30 lights it, and from then
    // on it counts every exec, even if the player leaves again.
    if (d->timer > 0)
        d->timer = (s16)(d->timer + 1);
    else if (PlayerInSphere(&d->pos, SetParamFloat(d->scale.x) + 30.0f))
        d->timer = 1;
    Spark(&d->pos, 0.2f);
}

void Stage44FireballDisplay(Task* task) {
    KZS_CHUNK_MODEL* mine = g_ex.RootModel(N_MINE);
    if (!mine || !g_ex.SetList(L_MINE)) return;
    FireMineDraw(task->data1, mine);
}

// ---- FB2 and its meteor -----------------------------------------------------------------------

f32 Fb2Speed(f32 scaleX) {
    const f32 v = SetParamFloat(scaleX) + 0.5f;
    return v < 0.0f ? 0.0f : v > 50.0f ? 50.0f : v;
}

// Loop scale, 1 for a parameter of 0 and at most 20. At -1 or less it is 0, which shrinks the
// orbit to a single point.
f32 Fb2Size(f32 scaleY) {
    const f32 v = SetParamFloat(scaleY) + 1.0f;
    return v < 0.0f ? 0.0f : v > 20.0f ? 20.0f : v;
}

void Fb2Exec(Task* task) {
    if (ComObjCull(task)) return;
    // Set before the spawn because the meteor copies this word from its parent when it starts. A
    // meteor that has gone is replaced at a later exec, since only a missing child is tested.
    SlotSet(task->userWord, &MeteorLoop);
    // Without the loop's points there is no meteor to circle.
    if (!task->child && MeteorLoop.points) TaskSpawnChild(TASK_DATA1 | TASK_WORK56, OrbitMeteorInit, task);
}

void OrbitMeteorInit(Task* meteor) {
    if (!meteor || !meteor->data1 || !meteor->parent || !meteor->parent->data1) return;
    // Zeroed, so each meteor starts at the loop's first point.
    auto* w = static_cast<MeteorWork*>(MEM_CALLOC(1, sizeof(MeteorWork)));
    if (!w) return; // tried again at the next exec
    SlotSet(meteor->work64, w);
    StageObjectStart(meteor, OrbitMeteorExec, OrbitMeteorDisplay, OrbitMeteorFree);
    // OrbitMeteorPlace reads the loop from this word, so it is copied before the first placement.
    // The step of 0 then puts the meteor on the loop without advancing it.
    meteor->userWord = meteor->parent->userWord;
    OrbitMeteorPlace(meteor, 0.0f);
    ColliAttach(meteor, SetParamFloat(meteor->parent->data1->scale.z) >= 1.0f ? &kRockShape : &kHotRockShape, 1, 4);
}

void OrbitMeteorPlace(Task* meteor, f32 distance) {
    MeteorWork* w = WorkOf(meteor);
    const auto* loop = SlotAs<const PathData*>(meteor->userWord);
    const TaskData1* p = meteor->parent ? meteor->parent->data1 : nullptr;
    if (!w || !loop || !loop->points || !p) return;
    KZS_VECTOR at;
    // The walk runs on the unscaled loop and the size is applied afterwards, so a larger orbit is
    // also a faster one: a step of 2 at size 3 covers 6. The parent's matrix is rebuilt on each
    // call, so the orbit follows a parent that moves or turns.
    Stage44PathAdvance(loop, &at, &w->segment, &w->fraction, distance, nullptr, nullptr, nullptr);
    KZS_MATRIX m = kzUnitMatrix;
    JunglePlacedMatrix(p, &m, true);
    const f32 k = Fb2Size(p->scale.y);
    const KZS_VECTOR scaled = {at.x * k, at.y * k, at.z * k};
    kzCalcPoint(&m, &meteor->data1->pos, &scaled, 0);
}

void OrbitMeteorExec(Task* meteor) {
    TaskData1* d = meteor->data1;
    ColliEnlist(meteor);
    Spark(&d->pos, -1.0f);
    // Tumbles at a different rate on each axis, about 1, 0.7 and 0.1 degrees per exec. The mask
    // wraps a full turn: 65530 + 182 becomes 176.
    d->ang[0] = (KZS_ANGLE)((d->ang[0] + 182) & 0xFFFF);
    d->ang[1] = (KZS_ANGLE)((d->ang[1] + 127) & 0xFFFF);
    d->ang[2] = (KZS_ANGLE)((d->ang[2] + 18) & 0xFFFF);
    // Without a parent the meteor stops orbiting but goes on spinning where it is.
    const TaskData1* p = meteor->parent ? meteor->parent->data1 : nullptr;
    if (p) OrbitMeteorPlace(meteor, Fb2Speed(p->scale.x));
}

void OrbitMeteorDisplay(Task* meteor) {
    const TaskData1* d = meteor->data1;
    KZS_CHUNK_MODEL* rock = g_ex.RootModel(N_METEOR);
    // The matrix is pushed only once model and texture list are there, so every early return
    // leaves the stack balanced.
    if (!rock || !g_ex.SetList(L_METEOR) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    kzDrawModel(rock);
    kzPopMatrix();
}

void OrbitMeteorFree(Task* meteor) {
    // Frees only the meteor's own record; the loop is shared and stays. Clearing the slot makes a
    // second call do nothing.
    if (MeteorWork* w = WorkOf(meteor)) {
        MEM_FREE(w);
        meteor->work64 = nullptr;
    }
}
