// The propeller pad of stage 6 (see o_propeller.h).
#include "src/stg06_mountain/o_propeller.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

namespace {
// Height of d->pos.y above the SET y when the pad is at rest.
constexpr f32 kRest = 19.0f;
constexpr u16 kColliFlag40 = 0x40;

// Hub, pole and the three blades (moved every frame).
const ColliShape kShapes[5] = {
    {11, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, -8.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {11, COLLI_FORM_CAPSULE, 0, 0, 0, {0.0f, -16.44f, 0.0f}, 6.0f, 10.0f, 0.0f, 0, {0, 0, 0}},
    {11, COLLI_FORM_BOX, 0, 0, 0, {9.0f, -16.0f, 0.0f}, 7.0f, 6.5f, 1.0f, 0, {0, 0, 0}},
    {11, COLLI_FORM_BOX, 0, 0, 0, {9.0f, -16.0f, 0.0f}, 7.0f, 6.5f, 1.0f, 0, {0, 0, 0}},
    {11, COLLI_FORM_BOX, 0, 0, 0, {9.0f, -16.0f, 0.0f}, 7.0f, 6.5f, 1.0f, 0, {0, 0, 0}},
};

// The pad's texture list; its models come from the data module.
KZS_TEXTURE_NAME g_texNames[1] = {{"s6_propeller", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
DataExportCache g_bodyModel, g_rotorModel, g_markModels[2];
const char* const kMarkNames[2] = {"mesh_stg06_propeller_mark0", "mesh_stg06_propeller_mark1"};
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "propeller pad"));
}
// The display first drops by kRest, so this 19 brings the rotor back to d->pos.y.
const f32 kRotorOffset[3] = {0.0f, 19.0f, 0.0f};

f32 Len(f32 x, f32 y, f32 z) {
    return std::sqrt(x * x + y * y + z * z);
}

// The time-stop latch in the task's spare word.
u32& Latch(Task* task) {
    // Holds the TimeStopMask seen at the last player contact. PropellerExec clears it while time
    // runs, so a pad touched during a stop moves on through that stop.
    return task->spare;
}

KZS_VECTOR Hub(const TaskData1* d) {
    return {d->pos.x, d->pos.y - 8.0f, d->pos.z};
}

// Answers a touch by a player; other objects are ignored. A touch on the pole or a blade with
// nobody in the hub's sphere only sets the latch and may add spin. Otherwise the pad takes the
// impact, and a falling player is thrown back.
void Contact(Task* task, TaskData1* d, PropellerWork* w) {
    ColliInfo* ci = d->colli;
    if (!ci || !(ci->flags & 1) || !ci->lastOther) return;
    s32 player = TaskPlayerNumber(ci->lastOther->owner);
    if (player < 0) return;
    const KZS_VECTOR below = Hub(d);
    const s32 inSphere = PlayerInSphere(&below, 8.0f);
    if (ci->lastOwnShape != 0 && inSphere == 0) {
        Latch(task) = TimeStopMask;
        if (ci->flags & 2) w->spinSpeed += 0.05f;
        return;
    }
    // PlayerInSphere gives the player number plus 1 and 0 for nobody; the player in the sphere
    // takes precedence over the one in the contact record.
    if (inSphere > 0) player = inSphere - 1;
    const TaskData1* pd = PlayerData1Tbl[player];
    const TaskWork64* m = PlayerWork64Tbl[player];
    if (!pd || !m) return;
    SeStart(0, d, 0, 0);
    Latch(task) = TimeStopMask;
    const KZS_VECTOR v = reinterpret_cast<const PlayerWork64*>(m)->velocity;
    const f32 speed = Len(v.x, v.y, v.z);
    f32 hx = v.x, hz = v.z;
    // Limits the sideways throw after a fast hit: a horizontal speed of 5 is scaled to 0.4 and one
    // of 0.3 to 0.2. At 0.01 or less it is left alone, which also avoids dividing by zero.
    if (speed > 2.0f) {
        const f32 h = std::sqrt(hx * hx + hz * hz);
        const f32 to = h > 0.4f ? 0.4f : (h > 0.01f ? 0.2f : 0.0f);
        if (to > 0.0f) {
            hx *= to / h;
            hz *= to / h;
        }
    }
    f32 s = 0.7f * speed;
    w->spinSpeed = s;
    // Only a falling player is launched. A straight fall at 3 gives s = 2.1 and an upward speed of
    // 2.2; slow falls still get at least 1.1.
    if (v.y < 0.0f) {
        if (s < 1.0f) s = 1.0f;
        PlayerSetPosition(player, pd->pos.x, pd->pos.y + 0.1f, pd->pos.z);
        PlayerSetVelocity(player, -hx, s + 0.1f, -hz);
        if (speed > 2.0f && PlayerData1Tbl[player])
            PlayerData1Tbl[player]->ang[1] =
                (KZS_ANGLE)(0xC000 - kzAngleFromRadians(std::atan2(pd->pos.x - d->pos.x, pd->pos.z - d->pos.z)));
        if (PlayerWorkTbl[player]) PlayerWorkTbl[player]->noCtrl = 13;
    }
    // Starts the pad downward and spreads a return push of 1.75 * s over the 23 frames of byte3.
    // With s = 2.1 that is -0.693 at first, then about 0.16 a frame.
    w->riseSpeed = -0.33f * std::fabs(s);
    w->recoilRate = std::fabs(1.75f * s) / 23.0f;
    d->byte3 = 23;
    const KZS_VECTOR ring = {d->pos.x, d->pos.y - 8.0f - 9.0f, d->pos.z};
    DustRingD(&ring, 5.0f, 2.8f, 7);
    VibStart(player, 15, 0, 4);
}
} // namespace

PropellerWork* PropellerWorkOf(const Task* task) {
    return SlotAs<PropellerWork*>(task->work64);
}

void PropellerCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!d) return;
    SetParamScaleRead(d, SET_X);
    auto* w = static_cast<PropellerWork*>(MEM_CALLOC(1, sizeof(PropellerWork)));
    if (!w) return; // tried again next frame
    SlotSet(task->work64, w);
    d->index = 0;
    if (ColliAttach(task, kShapes, 5, 4) && d->colli) d->colli->flags |= kColliFlag40;
    StageObjectStart(task, PropellerExec, PropellerDisplay, PropellerDestroy);
    task->disp3 = PropellerMarkDisplay;
    // The SET height must be saved before d->pos.y is raised to the rest height.
    w->baseY = d->pos.y;
    d->pos.y += kRest;
    d->kind = 9;
}

// Order matters: the latch is cleared, Contact may set it again, and only then is it decided
// whether the pad moves this frame.
void PropellerExec(Task* task) {
    TaskData1* d = task->data1;
    PropellerWork* w = PropellerWorkOf(task);
    if (!d || !w) return;
    if (TimeStopMask == 0) Latch(task) = 0;
    Contact(task, d, w);
    if (Latch(task) != 0 || TimeStopMask == 0) {
        if (d->byte3 != 0) {
            d->byte3--;
            w->riseSpeed += w->recoilRate;
            if (d->colli) {
                // The flag is off while byte3 is 22 to 18, the first five frames of the recoil,
                // and on again after that.
                if (d->byte3 > 17) d->colli->flags &= (u16)~kColliFlag40;
                else d->colli->flags |= kColliFlag40;
            }
            if (d->byte3 == 10) SeStart(1, d, 0, 0);
        }
        const f32 before = d->pos.y;
        w->spinSpeed *= 0.98f;
        if (d->byte3 == 0) w->riseSpeed *= 0.99f;
        // Constant downward pull; during the recoil recoilRate works against it.
        w->riseSpeed -= 0.1f;
        d->pos.y += w->riseSpeed;
        const f32 rest = w->baseY + kRest;
        // At the rest height this frame's pull is taken back, the speed is held within 1 either
        // way and damped, and the pad is pinned. The dust test uses the speed before that limit,
        // so a hard strike still shows.
        if (d->pos.y < rest) {
            w->riseSpeed += 0.1f;
            if (std::fabs(w->riseSpeed) > 1.5f) {
                const KZS_VECTOR p = {d->pos.x, d->pos.y - 8.0f - 22.0f, d->pos.z};
                DustRingD(&p, 8.0f, 1.0f, 8);
                DustSpawnDRandom(&p, 5.0f, 2.5f, 0.0f);
                SeStart(2, d, 0, 0);
            }
            if (w->riseSpeed > 1.0f) w->riseSpeed = 1.0f;
            if (w->riseSpeed < -1.0f) w->riseSpeed = -1.0f;
            w->riseSpeed *= 0.97f;
            d->pos.y = rest;
        }
        const f32 top = w->baseY + d->scale.x + 50.0f;
        // Only the position is cut here; the speed stays and the downward pull wears it off.
        if (d->pos.y > top) d->pos.y = top;
        // Uses the distance really moved, so a pad pinned at its rest or top height adds no spin
        // and the old spin dies away.
        w->spinSpeed = (d->pos.y - before) * 0.02f + w->spinSpeed * 0.98f;
        // One full turn for each 31.4 units of spinSpeed: 0.785 gives 9 degrees, or about 1638
        // angle units.
        w->spin += kzFloatToInt(w->spinSpeed / 31.4f * 360.0f * 182.04445f);
        if (d->colli && d->colli->shapes && d->colli->shapeCount >= 5) {
            for (s32 k = 0; k < 3; k++) {
                // The blades stand 120 degrees apart (21845), offset by 30 degrees (5461), and
                // turn by -spin just as the drawn rotor does.
                const KZS_ANGLE a = -w->spin - 5461 + k * 21845;
                const f32 r = kzAngleToRadians(a);
                ColliShape& s = d->colli->shapes[2 + k];
                // (9, 0, 0) turned about Y by a.
                s.centre.x = 9.0f * std::cos(r);
                s.centre.z = -9.0f * std::sin(r);
                s.angle[1] = a;
            }
        }
    }
    // Recomputed after the blades moved and before enlisting; both run even when the pad is held
    // by a time stop.
    ColliCalcRadius(task);
    ColliEnlist(task);
}

void PropellerDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const PropellerWork* w = PropellerWorkOf(task);
    if (!d || !w || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y - kRest, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (KZS_MESH_MODEL* body = Mesh(&g_bodyModel, "mesh_stg06_propeller_body")) LateDrawModel(body);
    kzTranslate(m, kRotorOffset[0], kRotorOffset[1], kRotorOffset[2]);
    kzRotateY(m, -w->spin);
    if (KZS_MESH_MODEL* rotor = Mesh(&g_rotorModel, "mesh_stg06_propeller_rotor")) LateDrawModel(rotor);
    kzPopMatrix();
}

void PropellerMarkDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const PropellerWork* w = PropellerWorkOf(task);
    if (!d || !w) return;
    const u8 fog = KzFogEnable; // the marks are drawn without fog, which comes back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    // The foot of the pole, lifted by 0.01, and the same upper limit that PropellerExec applies to
    // the pad.
    const f32 heights[2] = {w->baseY + 0.01f, w->baseY + d->scale.x + 50.0f};
    for (s32 k = 0; k < 2; k++) {
        // Leaves the loop rather than the function, so that the fog setting below is still put
        // back.
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, d->pos.x, heights[k], d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        if (KZS_MESH_MODEL* mark = Mesh(&g_markModels[k], kMarkNames[k])) kzDrawMeshModel(mark);
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void PropellerDestroy(Task* task) {
    if (PropellerWork* w = PropellerWorkOf(task)) MEM_FREE(w);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PropellerTextureLists[] = {&g_tex, nullptr};
