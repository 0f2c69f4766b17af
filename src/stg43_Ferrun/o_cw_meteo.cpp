// Stage 43's meteor rocks and arrow signs (see o_cw_meteo.h).
#include "src/stg43_Ferrun/o_cw_meteo.h"

#include "src/Kzutil/kzlatedraw.h"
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
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
// The rocks', fragments' and signs' models and texture lists from the data module (a missing one
// is logged once and not drawn). Variant 0 of METEOBULLET2 is B (the small one), 1 is A.
enum Name : s32 {
    // The order must match kNames. Break also counts on the three fragments of each METEOBULLET2
    // variant being neighbours, as it adds 0 to 2 to the first one.
    N_ROCK, N_ROCK_FRAG0, N_ROCK_FRAG1, N_ROCK2_B, N_ROCK2_A, N_ROCK2_B_FRAG0, N_ROCK2_B_FRAG1, N_ROCK2_B_FRAG2,
    N_ROCK2_A_FRAG0, N_ROCK2_A_FRAG1, N_ROCK2_A_FRAG2, L_ROCK, L_ROCK2_B, L_ROCK2_A, M_ARROW1, M_ARROW2,
    M_ARROW1_LIGHT, M_ARROW2_LIGHT, M_ARROW2_LIGHT2, L_ARROW1, L_ARROW2, N_COUNT
};
const char* const kNames[N_COUNT] = {
    "object_stg43_meteobullet",          "object_stg43_meteobullet_frag0",    "object_stg43_meteobullet_frag1",
    "object_stg43_meteobullet2_b",       "object_stg43_meteobullet2_a",       "object_stg43_meteobullet2_b_frag0",
    "object_stg43_meteobullet2_b_frag1", "object_stg43_meteobullet2_b_frag2", "object_stg43_meteobullet2_a_frag0",
    "object_stg43_meteobullet2_a_frag1", "object_stg43_meteobullet2_a_frag2", "texlist_stg43_meteobullet",
    "texlist_stg43_meteobullet2_b",      "texlist_stg43_meteobullet2_a",      "mesh_stg43_arrow1",
    "mesh_stg43_arrow2",                 "mesh_stg43_arrow1_light",           "mesh_stg43_arrow2_light",
    "mesh_stg43_arrow2_light2",          "texlist_stg43_arrow1",              "texlist_stg43_arrow2",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 43 meteors and signs"};
// The radius of 32 is what both kinds start with; MeteoBullet2Init replaces it by that of the
// model.
const ColliShape kRockShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 32.0f, 0, 0, 0, {0, 0, 0}};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// Tells the two kinds apart by their routines, for callers that have only the task. Either routine
// is enough.
bool Second(const Task* task) {
    return task->exec == MeteoBullet2Exec || task->disp == MeteoBullet2Display;
}

// Variant of a METEOBULLET2: 1 (A) when scale X is 1 or more, else 0 (B).
s32 Variant(const TaskData1* d) {
    return SetParamFloat(d->scale.x) >= 1.0f ? 1 : 0;
}

void FlashSet(Task* task, f32 f) {
    SlotSet(task->userWord, f);
}

// Plays the breaking sound, scatters the fragments through the rock's sphere radius, adds the
// score and gives the task up. The task goes last because everything before it reads its data, and
// Exec returns straight after.
void Break(Task* task, bool second) {
    TaskData1* d = task->data1;
    SeStartAt(12, &d->pos, nullptr, 0, 127);
    const f32 r = d->colli && d->colli->shapes ? d->colli->shapes[0].a : 32.0f;
    const s32 v = Variant(d);
    // Variant A throws 10 pieces, variant B and METEOBULLET 15.
    const s32 n = second ? (v ? 10 : 15) : 15;
    for (s32 i = 0; i < n; i++) {
        const KZS_VECTOR off = {(Rand() - 0.5f) * r, (Rand() - 0.5f) * r, (Rand() - 0.5f) * r};
        const KZS_VECTOR at = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
        const KZS_ANGLE ang[3] = {(KZS_ANGLE)(Rand() * 131072.0f), 0, (KZS_ANGLE)(Rand() * 131072.0f)};
        // The velocity is a twentieth of the offset from the centre, so pieces fly outward and the
        // outer ones faster: 16 units off gives 0.8.
        const KZS_VECTOR vel = {off.x * 0.05f, off.y * 0.05f, off.z * 0.05f};
        const KZS_VECTOR spin = {0.0f, 0.0f, 0.0f};
        // METEOBULLET2 goes round its three fragments in turn; METEOBULLET throws 5 of the first
        // and 10 of the second.
        KZS_CHUNK_MODEL* m = second ? g_ex.RootModel((v ? N_ROCK2_A_FRAG0 : N_ROCK2_B_FRAG0) + i % 3)
                                    : g_ex.RootModel(i < 5 ? N_ROCK_FRAG0 : N_ROCK_FRAG1);
        CrashPieceAdd(&at, ang, m, g_ex.List(second ? (v ? L_ROCK2_A : L_ROCK2_B) : L_ROCK), d->pos.y - 10000.0f, &spin, &vel,
                      0);
    }
    ScoreAdd(METEO_POINTS);
    SetObjectRetireOrRelease(task);
}

// One frame of either kind: attacks are counted, then the break is decided, and only a rock that
// survives is enlisted for collision, turned and given its hum and sparks.
void Exec(Task* task, bool second) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const ColliHit* hit = d->colli ? ColliHitByAttack(task) : nullptr;
    if (hit && hit->other) {
        SeStartAt(11, &d->pos, nullptr, 0, 127);
        // A hit counts only when the cooldown has run out, yet each frame of contact sets it back
        // to METEO_COOLDOWN. A lasting attack therefore counts once, and with 3 frames of cooldown
        // the next hit needs three frames without contact before it.
        if (d->byte3 == 0) {
            d->index++;
            FlashSet(task, 1.0f);
        }
        d->byte3 = METEO_COOLDOWN;
    } else if (d->byte3 > 0) {
        d->byte3--;
    }
    // The fade runs in the frame of the hit too, so a fresh flash is seen at 0.98 and is down to
    // about half after some 35 frames.
    FlashSet(task, MeteoFlash(task) * 0.98f);
    const ColliHit* body = d->colli ? ColliHitByPlayer(task) : nullptr;
    const bool ran = body && body->other;
    // The pad of the player who ran into it: player 2 on the two-player twin of the stage.
    if (ran) VibStart(body->other == PlayerTaskTbl[1] ? 1 : 0, 20, 0, 6);
    // Running into the rock breaks it whatever its count of hits.
    if (ran || d->index >= MeteoHitsToBreak(task)) {
        Break(task, second);
        return;
    }
    ColliEnlist(task);
    // 182.044 is 65536 / 360, so scale Y and Z are extra degrees per frame. At 0 the rock still
    // turns 0.36 degrees about X and 0.45 about Y, a full turn in about 1000 and 800 frames. The
    // u16 cast wraps the angle.
    d->ang[0] = (KZS_ANGLE)(u16)(d->ang[0] + SetParamInt((SetParamFloat(d->scale.y) + 0.36f) * 182.044f));
    d->ang[1] = (KZS_ANGLE)(u16)(d->ang[1] + SetParamInt((SetParamFloat(d->scale.z) + 0.45f) * 182.044f));
    // METEOBULLET hums only while there is no second player; METEOBULLET2 hums either way.
    if (PlayerInSphere(&d->pos, 300.0f) && (second || !PlayerData1Tbl[1])) SeKeepOwned(10, task, &d->pos, 1, 0, 30);
    // About one frame in five gives a spark, leaning upward since Y runs from -0.2 to 0.8. The
    // flash adds up to 30 percent to the fixed 20 in the third argument.
    if (!second && Rand() < 0.2f) {
        const KZS_VECTOR dir = {(Rand() - 0.5f) * 2.0f, Rand() - 0.2f, (Rand() - 0.5f) * 2.0f};
        Particle* p = SparkSpawnC(&d->pos, &dir, 20.0f * (1.0f + 0.3f * MeteoFlash(task)) + 30.0f * Rand(), 0.0f);
        if (p) p->colour = 0xFF3020FFu;
    }
}

// When this returns true the caller owes one kzPopMatrix; when false nothing was pushed.
bool Push(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, true);
    return true;
}

void Create(Task* task, TaskRoutine exec, TaskRoutine disp) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectShapeStart(task, exec, disp, &kRockShape);
}
} // namespace

f32 MeteoFlash(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

s32 MeteoHitsToBreak(const Task* task) {
    // The kind is tested before the variant, so scale X has no effect on the hits a METEOBULLET
    // takes.
    return Second(task) && Variant(task->data1) ? 2 : 4;
}

void MeteoBulletInit(Task* task) {
    Create(task, MeteoBulletExec, MeteoBulletDisplay);
}

void MeteoBullet2Init(Task* task) {
    Create(task, MeteoBullet2Exec, MeteoBullet2Display);
    // Create reports nothing back, so the exec routine shows whether the rock was really started
    // or culled.
    if (task->exec != MeteoBullet2Exec) return;
    TaskData1* d = task->data1;
    // The sphere takes the variant's model's radius (it keeps its own without the model).
    const KZS_CHUNK_MODEL* model = g_ex.RootModel(Variant(d) ? N_ROCK2_A : N_ROCK2_B);
    if (model && d->colli && d->colli->shapes && d->colli->shapeCount > 0) {
        d->colli->shapes[0].a = model->radius;
        // The collision's overall radius depends on its shapes and must be worked out again after
        // the change.
        ColliCalcRadius(task);
    }
}

void MeteoBulletExec(Task* task) {
    Exec(task, false);
}

void MeteoBullet2Exec(Task* task) {
    Exec(task, true);
}

void MeteoBulletDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* rock = g_ex.RootModel(N_ROCK);
    if (!rock || !g_ex.SetList(L_ROCK) || !Push(d)) return;
    const f32 f = MeteoFlash(task);
    // The tint goes from white at 0 to red at 1; a flash of 0.5 gives about 0xFFFF9090.
    if (f > 0.0f)
        ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFFFF2020u, f), rock);
    else
        kzDrawModel(rock);
    kzPopMatrix();
}

void MeteoBullet2Display(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = Variant(d);
    KZS_CHUNK_MODEL* rock = g_ex.RootModel(v ? N_ROCK2_A : N_ROCK2_B);
    if (!rock || !g_ex.SetList(v ? L_ROCK2_A : L_ROCK2_B) || !Push(d)) return;
    StageLightSet(3);
    kzDrawModel(rock);
    // The light set goes back to 2 here, so that what is drawn next does not get set 3.
    StageLightSet(2);
    kzPopMatrix();
}

void ArrowInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The sign has no behaviour of its own; its exec only removes it when it is out of range.
    StageObjectStart(task, ObjectDeleteOutOfRange, ArrowDisplay);
}

void ArrowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = SetParamFloat(d->scale.x) >= 1.0f ? 1 : 0;
    KZS_MESH_MODEL* sign = g_ex.As<KZS_MESH_MODEL>(v ? M_ARROW2 : M_ARROW1);
    if (!sign || !g_ex.SetList(v ? L_ARROW2 : L_ARROW1) || !Push(d)) return;
    LateDrawModel(sign);
    // One factor drives both lights, whose colours run in opposite directions, so one is brightest
    // when the other is darkest. A missing light is skipped, while a missing sign draws nothing.
    const f32 f = FrameBlinkFactor(25, 50, 8);
    if (KZS_MESH_MODEL* a = g_ex.As<KZS_MESH_MODEL>(v ? M_ARROW2_LIGHT : M_ARROW1_LIGHT))
        LateDrawModelParam(a, ArgbLerp(0xFFFFFFFFu, 0xFF303030u, f));
    // The first set has no second light.
    if (KZS_MESH_MODEL* b = v ? g_ex.As<KZS_MESH_MODEL>(M_ARROW2_LIGHT2) : nullptr)
        LateDrawModelParam(b, ArgbLerp(0xFF303030u, 0xFFFFFFFFu, f));
    kzPopMatrix();
}
