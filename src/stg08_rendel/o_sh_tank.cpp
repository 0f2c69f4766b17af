// The gas tanks (see o_sh_tank.h).
#include "src/stg08_rendel/o_sh_tank.h"

#include <bit>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/datalib.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/task.h"
#include "src/wobble.h"

namespace {
// The tank's model, warning lamp, texture list and burst piece tree (stage data).
// Without its texture list the display draws nothing (it would take whatever list an earlier
// display left current).
enum : s32 { N_TANK, N_LAMP, N_LIST, N_PIECES, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg08_tank", "mesh_stg08_tank_lamp", "texlist_stg08_tank",
                                     "object_stg08_tank_pieces"};
DataExportTable<N_COUNT> g_data = {kNames, "gas tank"};
const ColliShape kShape[1] = {{0, COLLI_FORM_CYLINDER, 0x77, 0x00, 0x2000, {0.0f, 25.0f, 0.0f}, 15.0f, 25.0f, 0.0f, 0, {0, 0, 0}}};
constexpr u32 kWhite = 0xFFFFFFFFu, kRed = 0xFFFF5050u, kDark = 0xFF803838u;
const SeId kBurstSound = 4130, kStrikeSound = 4113;

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// The colour lies in the float field as raw bits, so it must be read back as bits and not
// converted as a number.
u32 BlinkColour(const TaskData1* d) {
    return std::bit_cast<u32>(d->scale.z);
}
// A byte copy keeps the pattern exact; white, 0xFFFFFFFF, would be a NaN if handled as a float
// value.
void SetBlinkColour(TaskData1* d, u32 c) {
    std::memcpy(&d->scale.z, &c, sizeof c);
}

// Phase 0 starts at white, phase 1 fades to red in about 20 frames, then phases 2 and 3 swing
// between red and dark, about 30 frames down and 20 back up. Phase 1 is not entered again, so
// white shows just once.
void Blink(TaskData1* d) {
    f32& v = d->scale.y;
    switch (d->action) {
    case 0:
        d->action = 1;
        v = 0.0f;
        SetBlinkColour(d, kWhite);
        break;
    case 1:
        v += 0.05f;
        SetBlinkColour(d, ArgbLerp(kWhite, kRed, v));
        // The last step can carry v past 1, so the colour is set to the exact end value before the
        // next phase starts from 0.
        if (v >= 1.0f) d->action = 2, v = 0.0f, SetBlinkColour(d, kRed);
        break;
    case 2:
        v += 1.0f / 30.0f;
        SetBlinkColour(d, ArgbLerp(kRed, kDark, v));
        if (v >= 1.0f) d->action = 3, v = 0.0f, SetBlinkColour(d, kDark);
        break;
    default:
        v += 0.05f;
        SetBlinkColour(d, ArgbLerp(kDark, kRed, v));
        if (v >= 1.0f) d->action = 2, v = 0.0f;
        break;
    }
}

} // namespace

bool Stg08StruckByAttack(Task* task) {
    const ColliInfo* ci = task->data1->colli;
    if (!ci || !(ci->flags & COLLI_HIT)) return false;
    // The loop is bounded by both the reported count and the array size, and stops at the first
    // hit that counts as an attack.
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++)
        if (ci->hits[i].other && PlayerHitIsAttack(task, ci->hits[i].other) == 1) return true;
    return false;
}

GasTankWork* GasTankWorkOf(const Task* task) {
    // The exec pointer marks the task as a tank; other tasks give null, so their work64 is not
    // misread.
    return task && task->exec == GasTankExec ? reinterpret_cast<GasTankWork*>(task->work64) : nullptr;
}

KZS_VECTOR GasTankSmokePoint(const Task* task, s32 i) {
    const TaskData1* d = task->data1;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    // 0x8000 is half a turn: point 0 sits at foot level on the local +x side, point 1 on the
    // opposite side 21.5 higher.
    kzRotateY(&m, (KZS_ANGLE)(d->ang[1] + i * 0x8000));
    const KZS_VECTOR local = {15.0f, 21.5f * (f32)i, 0.0f};
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &local, 0);
    return out;
}

void GasTankCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageObjectCulled(task)) return;
    auto* w = static_cast<GasTankWork*>(MEM_ALLOC(sizeof(GasTankWork)));
    if (!w) return;
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, GasTankExec, GasTankDisplay, GasTankDestruct);
    // A tank struck once before it was culled comes back with index 1, so it smokes and blinks
    // from its first exec.
    d->index = task->setStatus ? task->setStatus->userByte : 0;
    d->action = 0;
    // The strike wait starts at 0 with the fresh record: a strike in the first five frames after
    // the tank appears does not count.
    ColliAttach(task, kShape, 1, 4);
    // Blink does not run before the first strike, so the lamp needs its resting white here.
    SetBlinkColour(d, kWhite);
    d->scale.y = 0.0f;
}

void GasTankExec(Task* task) {
    TaskData1* d = task->data1;
    GasTankWork* w = GasTankWorkOf(task);
    if (!d || !w || StageObjectCulled(task)) return;
    if (d->index >= TANK_BURST_STRIKES) {
        ScoreAdd(TANK_POINTS);
        // The probe starts 1 above the tank's base; the height found is handed to the burst pieces
        // as their floor.
        const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        const KZS_VECTOR start = {0.0f, 0.8f, 0.0f};
        CrashPart parts[6];
        const s32 n = CrashPartsFromTree(g_data.Object(N_PIECES), g_data.List(N_LIST), parts, 6);
        CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.9f, 0.5f, &start, floor, 0x70);
        SeStart(kBurstSound, nullptr, 0, 0);
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (d->index >= 1) {
        for (s32 i = 0; i < d->index; i++) {
            // Each smoke point has a 7 percent chance per frame, about 7 puffs in 100 frames. As a
            // count of 2 has already returned above, just point 0 smokes here.
            if (Random01() >= 0.07f) continue;
            const KZS_VECTOR at = GasTankSmokePoint(task, i);
            // This matrix has the heading but no translation, because a velocity must be turned
            // and not moved to the tank's place.
            KZS_MATRIX m = kzUnitMatrix;
            kzRotateY(&m, (KZS_ANGLE)(d->ang[1] + i * 0x8000));
            const KZS_VECTOR v0 = {0.15f, 0.24f, 0.0f};
            KZS_VECTOR v;
            kzCalcPoint(&m, &v, &v0, 1);
            BlackSmokeSpawn(&at, &v, 3.0f + Random01());
        }
        Blink(d);
    }
    if (Stg08StruckByAttack(task)) {
        // Contact clears byte3 even when it does not count, so a lasting touch scores once. After
        // a strike, six frames without contact bring byte3 to 6, and the next strike counts.
        if (d->byte3 > TANK_COOLDOWN) {
            w->vel.y += 1.5f;
            d->index++;
            SeStart(kStrikeSound, nullptr, 0, 0);
        }
        d->byte3 = 0;
    } else if (d->byte3 < TANK_COOLDOWN_MAX) {
        // The cap keeps the byte from wrapping round to a small value, which would make an
        // untouched tank ignore a strike.
        d->byte3++;
    }
    WobbleStep(&w->offset, &w->vel, kTankWobble);
    ColliEnlist(task);
}

void GasTankDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const GasTankWork* w = GasTankWorkOf(task);
    if (!d || !w || !g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(g_data.Mesh(N_TANK));
    // The body is already drawn, so the wobble moves the lamp alone. Height offsets of 0.3 and
    // -0.3 both give -0.3: the lamp dips but does not rise above its rest.
    kzTranslate(kzMatrixStack.current, w->offset.x, -(w->offset.y < 0 ? -w->offset.y : w->offset.y), w->offset.z);
    LateDrawModelParam(g_data.Mesh(N_LAMP), BlinkColour(d));
    kzPopMatrix();
}

void GasTankDestruct(Task* task) {
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
}
