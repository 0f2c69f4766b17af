// ORE (see o_ms_ore.h).
#include "src/stg44_Zintar/o_ms_ore.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace stg44 {

namespace {
// Each variant's whole and broken models (mesh models) and the three piece models (chunk trees),
// each with its texture list, from the data module.
enum Name : s32 {
    N_A_WHOLE, N_A_BROKEN, N_B_WHOLE, N_B_BROKEN, N_PIECE0, N_PIECE1, N_PIECE2,
    L_A_WHOLE, L_A_BROKEN, L_B_WHOLE, L_B_BROKEN, L_PIECE0, L_PIECE1, L_PIECE2, N_COUNT
};
// Model and list names run in the same order in both halves of Name, so this distance (7) leads
// from a model to its texture list: N_B_WHOLE 2 gives L_B_WHOLE 9. A model added to one half needs
// its list at the same place in the other.
constexpr s32 kListOf = L_A_WHOLE - N_A_WHOLE;
const char* const kNames[N_COUNT] = {
    "mesh_stg44_ore_a", "mesh_stg44_ore_a_broken", "mesh_stg44_ore_b", "mesh_stg44_ore_b_broken",
    "object_stg44_ore_piece0", "object_stg44_ore_piece1", "object_stg44_ore_piece2",
    "texlist_stg44_ore_a", "texlist_stg44_ore_a_broken", "texlist_stg44_ore_b", "texlist_stg44_ore_b_broken",
    "texlist_stg44_ore_piece0", "texlist_stg44_ore_piece1", "texlist_stg44_ore_piece2"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 44 ore"};

// Whole (shape 0) and broken (shape 1) capsules of each variant.
const ColliShape kShapes[2][2] = {
    {{0, COLLI_FORM_CAPSULE, 0x77, 0, 0x400, {0.0f, 25.0f, 0.0f}, 20.0f, 25.0f, 0.0f, 0, {0, 0, 0}},
     {0, COLLI_FORM_CAPSULE, 0x77, 0, 0x400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 0.0f, 0, {0, 0, 0}}},
    {{0, COLLI_FORM_CAPSULE, 0x77, 0, 0x400, {0.0f, 12.5f, 0.0f}, 12.5f, 12.5f, 0.0f, 0, {0, 0, 0}},
     {0, COLLI_FORM_CAPSULE, 0x77, 0, 0x400, {0.0f, 6.5f, 0.0f}, 12.5f, 6.5f, 0.0f, 0, {0, 0, 0}}},
};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// Both capsules stay attached for the rock's whole life and this flips COLLI_ATTR_DISABLED so that
// exactly one of them counts. OreInit calls it for a rock that comes back, OreExec at the moment
// of breaking.
void ShapesFor(Task* task, bool broken) {
    ColliInfo* ci = task->data1->colli;
    // Shape 1 is touched below, so a task without collision data or with fewer than two shapes is
    // left alone.
    if (!ci || !ci->shapes || ci->shapeCount < 2) return;
    ci->shapes[0].attr = broken ? (ci->shapes[0].attr | COLLI_ATTR_DISABLED) : (ci->shapes[0].attr & ~(u32)COLLI_ATTR_DISABLED);
    ci->shapes[1].attr = broken ? (ci->shapes[1].attr & ~(u32)COLLI_ATTR_DISABLED) : (ci->shapes[1].attr | COLLI_ATTR_DISABLED);
}

bool Struck(Task* task) {
    const ColliInfo* ci = task->data1->colli;
    if (!ci) return false;
    // The count is held to COLLI_HIT_MAX before it is used as an index, so a larger count cannot
    // read past the recorded hits.
    const s32 n = ci->hitCount < (s32)COLLI_HIT_MAX ? ci->hitCount : (s32)COLLI_HIT_MAX;
    for (s32 i = n - 1; i >= 0; i--)
        if (ci->hits[i].other && PlayerHitIsAttack(task, ci->hits[i].other)) return true;
    return false;
}

// Builds three upright columns of five pieces from the whole capsule's sizes, so 15 in all
// whatever the variant. Places and speeds are worked out in the rock's own space and then put
// through its matrix, so the burst follows the way the rock is turned.
void Pieces(const TaskData1* d, s32 variant) {
    const ColliShape& s = kShapes[variant][0];
    const f32 R = s.a, H = s.b;
    KZS_MATRIX m = kzUnitMatrix;
    JunglePlacedMatrix(d, &m, false);
    for (s32 c = 0; c < 3; c++) {
        // 21845 is a third of the 65536 units of a full turn, so the columns stand 120 degrees
        // apart.
        const KZS_ANGLE h = (KZS_ANGLE)(c * 21845);
        const f32 sh = kzSin(h), ch = kzCos(h);
        for (s32 i = 0; i < 5; i++) {
            // Variant A (20 and 25) puts the columns 12 out from the axis with pieces at heights
            // 0, 5, 10, 15 and 20; variant B (12.5 and 12.5) puts them 7.5 out at heights 0 to 10
            // in steps of 2.5.
            const KZS_VECTOR local = {0.6f * R * sh, 0.2f * H * (f32)i, 0.6f * R * ch};
            KZS_VECTOR at;
            kzCalcPoint(&m, &at, &local, 0);
            // Before the random part the upward share runs from -0.75 for the lowest piece to 1.25
            // for the highest, so the column spreads apart as it flies.
            const KZS_VECTOR dl = {sh, 0.3f * Rand() + ((f32)i - 1.5f) * 0.5f, ch};
            KZS_VECTOR v;
            kzCalcPoint(&m, &v, &dl, 1);
            // Each axis draws its own factor, so pieces of one column leave in slightly different
            // directions and not only at different speeds.
            v.x *= 0.5f + 0.8f * Rand();
            v.y *= 0.5f + 0.8f * Rand();
            v.z *= 0.5f + 0.8f * Rand();
            const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)((d->ang[1] + h) & 0xFFFF), 0};
            // The sum is 0 to 2, so N_PIECE0 + model stays within the three piece models.
            const s32 model = (((c + i) & 1) ? 0 : 1) + variant; // A: 1 and 2, B: 2 and 3
            const KZS_VECTOR spin = {0.0f, 0.0f, 0.0f};
            CrashPieceAdd(&at, ang, g_ex.RootModel(N_PIECE0 + model), g_ex.List(N_PIECE0 + model + kListOf), -100000.0f, &spin, &v,
                          CRASH_TINTED | CRASH_GRAVITY_SOURCES);
        }
    }
}
} // namespace

s32 OreVariant(f32 scaleX) {
    return SetParamFloat(scaleX) >= 1.0f ? 1 : 0;
}

void OreInit(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, OreExec, OreDisplay, SetStatusKeepIndex);
    TaskData1* d = task->data1;
    ColliAttach(task, kShapes[OreVariant(d->scale.x)], 2, 4);
    // A rock that was struck before takes its blow count from the SET status; without a status the
    // index stays as it was.
    if (task->setStatus) d->index = task->setStatus->userByte;
    if (d->index > ORE_BROKEN) d->index = ORE_BROKEN;
    // Must follow ColliAttach, because it switches the shapes attached there.
    ShapesFor(task, d->index >= ORE_BROKEN);
    // From here on scale y is the wobble's angle in degrees and scale z its speed, so both are
    // cleared of their placement values; only scale x keeps its meaning, the variant.
    d->scale.y = 0.0f;
    d->scale.z = 0.0f;
}

void OreExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const s32 variant = OreVariant(d->scale.x);
    const bool struck = Struck(task);
    // A blow counts only with the cooldown at 0, so one attack that touches the rock over several
    // frames is one blow.
    if (struck && d->byte3 == 0 && d->index < ORE_BROKEN) {
        d->scale.z = 2.0f;
        // A goes 0, 1, 2 and breaks at the second blow; B jumps straight to 2.
        d->index = variant == 1 ? (u8)ORE_BROKEN : (u8)(d->index + 1);
        if (d->index < ORE_BROKEN) {
            ComObjSePlay(2, &d->pos);
        } else {
            ShapesFor(task, true);
            ComObjSePlay(3, &d->pos);
            ScoreAdd(ORE_POINTS);
            Pieces(d, variant);
        }
    }
    // Runs after the blow test, which needs the old value. Each struck frame starts the 15 again,
    // even one that did not count, so steady contact never lands a second blow.
    if (struck)
        d->byte3 = ORE_COOLDOWN;
    else if (d->byte3 > 0)
        d->byte3--;
    // A damped spring: after a blow from rest the angle is 2 and the speed 2 x 0.93 - 2 x 0.62 =
    // 0.62, next frame 2.62 and about -1.05, and so on until it dies out.
    d->scale.y += d->scale.z;
    d->scale.z = d->scale.z * 0.93f - d->scale.y * 0.62f;
    ColliEnlist(task);
}

void OreDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 variant = OreVariant(d->scale.x);
    const s32 broken = d->index >= ORE_BROKEN ? 1 : 0;
    // Variant B broken gives 0 + 2 + 1 = 3, N_B_BROKEN; the formula relies on the order of Name.
    const s32 n = N_A_WHOLE + variant * 2 + broken;
    auto* model = g_ex.As<KZS_MESH_MODEL>(n);
    if (!model || !g_ex.SetList(n + kListOf) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    // 182.044 is 65536 / 360, from degrees to angle units: a wobble of 2 degrees becomes 364.
    const KZS_ANGLE wobble = (KZS_ANGLE)SetParamInt(d->scale.y * 182.044f);
    if (wobble) kzRotateX(m, wobble);
    const s32 k = variant == 0 ? 512 : 560;
    // The sine is brought to 0 to 1. A pulse takes 65536 / 512 = 128 frames for variant A and
    // about 117 for B.
    const f32 t = (kzSin((KZS_ANGLE)((GameFrameCount * k) & 0xFFFF)) + 1.0f) / 2.0f;
    LateDrawModelParam(model, ArgbLerp(0xFFD0E0FFu, 0xFFFFE0D0u, t));
    kzPopMatrix();
}
} // namespace stg44
