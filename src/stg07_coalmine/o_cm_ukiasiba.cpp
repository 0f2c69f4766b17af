// Stage 7's floating deck (see o_cm_ukiasiba.h).
#include "src/stg07_coalmine/o_cm_ukiasiba.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/o_bubble.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
const char kFile[] = "o_cm_ukiasiba";
#define TEX(n) {n, 0, nullptr}
// The count of 5 in g_tex is written by hand, so a name added or removed here needs that number
// changed with it.
KZS_TEXTURE_NAME g_names[] = {TEX("zud64_mi002"), TEX("pum128_10"), TEX("pum128_22"), TEX("pum32_1"), TEX("pum64_4")};
#undef TEX
KZS_TEXTURE_LIST g_tex = {g_names, 5};
// The deck's model and land node template come from the data module.
DataExportCache g_model, g_land;
// Null when the node has no model, as when the land template was not found. The callers test for
// this before they read the radius or centre.
const LandColliModel* LandModel(const FloatDeckWork* w) {
    return static_cast<const LandColliModel*>(w->node.model);
}
// Angle units per radian, 65536 / (2 * pi), as a full turn is 65536 units.
constexpr f32 kRadToAngle = 10430.378f;

// With no water hook the height is far below any bound, so the exec's clamp holds the deck at
// w->lower.
f32 WaterAt(const KZS_VECTOR* p) {
    return WaterHeightHook ? WaterHeightHook(p) : -100000.0f;
}

// The two players' counters share the first two bytes of d->timer, so i must be 0 or 1.
u8 StandCounter(const TaskData1* d, s32 i) {
    u8 b[2];
    std::memcpy(b, &d->timer, 2);
    return b[i];
}
// Both bytes are read and written back together, which keeps the other player's counter intact.
void StandCounterSet(TaskData1* d, s32 i, u8 v) {
    u8 b[2];
    std::memcpy(b, &d->timer, 2);
    b[i] = v;
    std::memcpy(&d->timer, b, 2);
}

// v turned by rotate Z(az), Y(ay), X(ax) (the matrix product in that order).
KZS_VECTOR TurnZYX(const KZS_VECTOR& v, KZS_ANGLE az, KZS_ANGLE ay, KZS_ANGLE ax) {
    KZS_MATRIX m = ComObjIdentity;
    if (az) kzRotateZ(&m, az);
    if (ay) kzRotateY(&m, ay);
    if (ax) kzRotateX(&m, ax);
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}
// The reverse order of TurnZYX: given the same three angles negated, it undoes that turn.
KZS_VECTOR TurnXYZ(const KZS_VECTOR& v, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az) {
    KZS_MATRIX m = ComObjIdentity;
    if (ax) kzRotateX(&m, ax);
    if (ay) kzRotateY(&m, ay);
    if (az) kzRotateZ(&m, az);
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FloatStepTextureLists[] = {&g_tex, nullptr};

FloatDeckWork* FloatDeckWorkOf(const Task* task) {
    return task ? SlotAs<FloatDeckWork*>(task->work64) : nullptr;
}

void WorldToLocalPoint(KZS_VECTOR* out, const KZS_VECTOR* point, const KZS_ANGLE* a, const KZS_VECTOR* origin) {
    // The origin comes off before the turns are undone, because placing an object turns it first
    // and moves it last.
    const KZS_VECTOR d = {point->x - origin->x, point->y - origin->y, point->z - origin->z};
    *out = TurnXYZ(d, -a[0], -a[1], -a[2]);
}

// A landing wins over standing. The exec lowers the counter before refilling it, so it equals
// DECK_STAND_FRAMES only in a frame where the player really stands; 29 or less means the player
// has left and gives no push.
f32 FloatDeckPush(bool landed, s32 standCounter) {
    if (landed) return 0.05f;
    if (standCounter == DECK_STAND_FRAMES) return 0.002f;
    return 0.0f;
}

void FloatDeckCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    FloatDeckWork* w = TaskWorkReplace<FloatDeckWork>(task->work64, kFile, 80, 81);
    if (!w) return; // the create runs again next frame
    task->exec = FloatDeckExec;
    task->dest = FloatDeckDestroy;
    d->index = 0;
    if (const auto* tmpl = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg07_cl_ukiasiba", "UKIASIBA")))
        LandNodeCopy(&w->node, tmpl); // without it the deck floats without land
    w->node.evalFlags = (w->node.evalFlags & ~7u) | 0x20u;
    w->node.ang[0] = d->ang[0];
    w->node.ang[1] = d->ang[1];
    w->node.ang[2] = d->ang[2];
    // The node's x and z are set only here; the exec moves its height and angles alone.
    w->node.pos[0] = d->pos.x;
    w->node.pos[1] = d->pos.y;
    w->node.pos[2] = d->pos.z;
    w->node.scale[0] = w->node.scale[1] = w->node.scale[2] = 1.0f;
    if (const LandColliModel* m = LandModel(w))
        Stage05LandAdd(0x08200001u | Stage05SizeClass(m->radius + 5.0f), &w->node, task);
    const f32 half = SetParamFloat(d->scale.y);
    // The bounds are fixed from the placed height: y 100 with a half range of 20 gives 120 and 80.
    w->upper = d->pos.y + half;
    w->lower = d->pos.y - half;
    task->disp = FloatDeckDisplay;
    // Starting at the limit keeps the deck from splashing until a first landing sets the count to
    // 0.
    d->byte3 = DECK_SPLASHES;
}

void FloatDeckExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    FloatDeckWork* w = FloatDeckWorkOf(task);
    if (!w) return;
    // 1. Standing.
    bool landed[2] = {false, false};
    for (s32 i = 0; i < 2; i++) {
        u8 c = StandCounter(d, i);
        // Counting down before the contact test makes a landing mean 30 frames since the last
        // contact. A player who hops off and returns by the 29th frame finds c at 1 or more and
        // only counts as standing.
        if (c) c--;
        if (PlayerData1Tbl[i] && PlayerStandsOn(i, task)) {
            landed[i] = (c == 0);
            c = DECK_STAND_FRAMES;
        }
        StandCounterSet(d, i, c);
    }
    // 2. Push.
    for (s32 i = 0; i < 2; i++) {
        const f32 k = FloatDeckPush(landed[i], StandCounter(d, i));
        if (k == 0.0f || !PlayerData1Tbl[i]) continue;
        KZS_VECTOR L;
        WorldToLocalPoint(&L, &PlayerData1Tbl[i]->pos, d->ang, &d->pos);
        const f32 h = L.y;
        L.y = 0.0f;
        const f32 dist = std::sqrt(L.x * L.x + L.z * L.z);
        // A player right above the centre tilts nothing; the height push still applies.
        if (dist > 1e-4f) {
            // Dividing by dist leaves just the direction, so the tilt push is equally strong at
            // the edge and near the centre. With h = 3, k = 0.05 and the player on the +x side,
            // tiltXVel changes by (1 - 3) * 0.05 = -0.1 and heightVel by -0.15.
            const f32 s = (1.0f - h) * k / dist;
            w->tiltXVel += L.x * s;
            w->tiltZVel += L.z * s;
        }
        w->heightVel -= h * k;
    }
    // 3. Motion within the bounds.
    const f32 water = WaterAt(&d->pos);
    // Kept after the push but before the clamp and springs, so step 6 can compare signs across the
    // whole update.
    const f32 before = w->heightVel;
    w->tiltX += w->tiltXVel;
    w->offset += w->heightVel;
    w->tiltZ += w->tiltZVel;
    // Hitting either bound stops the tilt speeds as well as the height speed; the tilts themselves
    // stay and the springs bring them back.
    if (water + w->offset > w->upper) {
        w->offset = w->upper - water;
        w->tiltXVel = w->heightVel = w->tiltZVel = 0.0f;
    } else if (water + w->offset < w->lower) {
        w->offset = w->lower - water;
        w->tiltXVel = w->heightVel = w->tiltZVel = 0.0f;
    }
    // 4. Springs.
    w->tiltXVel = 0.95f * w->tiltXVel - 0.025f * w->tiltX;
    // f runs from 0 at offset -5 to 1 at +5 and fades the height spring out as the deck rises.
    // Above +5 only the constant 0.07 pulls it down. Without players the speeds settle where the
    // spring balances that pull, at an offset of about -3.35, a little under the water height.
    f32 f = (w->offset + 5.0f) / 10.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    w->heightVel = 0.95f * w->heightVel - ((1.0f - f) * w->offset * 0.025f + 0.07f);
    w->tiltZVel = 0.95f * w->tiltZVel - 0.025f * w->tiltZ;
    // 5. Height.
    const KZS_VECTOR oldPos = d->pos;
    // The old pose must be saved before the height and angles change, since the carry step
    // measures the players against it.
    const KZS_ANGLE oldAng[3] = {d->ang[0], d->ang[1], d->ang[2]};
    d->pos.y = water + w->offset;
    // 6. Splash at the turns of the bobbing after a landing.
    if (landed[0] || landed[1]) {
        d->byte3 = 0;
    } else if (d->byte3 < DECK_SPLASHES) {
        // A turn is a change of sign: before = -0.02 and a new speed of 0.01 counts. The landing
        // frame itself takes the branch above and never splashes.
        if ((before >= 0.0f && w->heightVel < 0.0f) || (before <= 0.0f && w->heightVel > 0.0f)) {
            FloatDeckSplash(task, water);
            d->byte3++;
        }
    }
    // 7. Angles.
    d->ang[2] = kzFloatToInt(kRadToAngle * std::atan2(w->tiltX, std::sqrt(w->tiltZ * w->tiltZ + 400.0f)));
    d->ang[0] = kzFloatToInt(kRadToAngle * std::atan2(-w->tiltZ, 20.0f));
    // 8. Carry.
    const KZS_VECTOR dp = {d->pos.x - oldPos.x, d->pos.y - oldPos.y, d->pos.z - oldPos.z};
    KZS_ANGLE da[3] = {d->ang[0] - oldAng[0], d->ang[1] - oldAng[1], d->ang[2] - oldAng[2]};
    PlayerCarryRecord* carry = task->work56 ? reinterpret_cast<PlayerCarryRecord*>(task->work56) : nullptr;
    for (s32 i = 0; i < 2 && carry; i++) {
        if (!PlayerData1Tbl[i]) continue;
        KZS_VECTOR L;
        WorldToLocalPoint(&L, &PlayerData1Tbl[i]->pos, oldAng, &oldPos);
        const KZS_VECTOR t = TurnZYX(L, da[2], da[1], da[0]);
        const KZS_VECTOR D = {t.x - L.x, t.y - L.y, t.z - L.z};
        const KZS_VECTOR back = TurnXYZ(D, -oldAng[0], -oldAng[1], -oldAng[2]);
        KZS_VECTOR c = {dp.x + back.x, dp.y + back.y, dp.z + back.z};
        // Moves shorter than 0.01 are dropped along with the turn, so a nearly still deck does not
        // make its riders tremble.
        if (std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) < 0.01f) {
            c = {0.0f, 0.0f, 0.0f};
            da[0] = da[1] = da[2] = 0;
        }
        carry[i].angleDelta[0] = da[0];
        carry[i].angleDelta[1] = da[1];
        carry[i].angleDelta[2] = da[2];
        carry[i].move = c;
    }
    // 9. Land node.
    const LandColliModel* lm = LandModel(w);
    if (!lm) return; // no land to move
    // Taking off the model's centre puts the middle of the collision shape at the deck's height,
    // matching how the display centres its mesh.
    w->node.pos[1] = d->pos.y - lm->centre.y;
    w->node.ang[0] = d->ang[0];
    w->node.ang[1] = d->ang[1];
    w->node.ang[2] = d->ang[2];
    const KZS_VECTOR at = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
    ComObjNearBit(d, &at, lm->radius + 15.0f);
}

void FloatDeckSplash(Task* task, f32 waterHeight) {
    const TaskData1* d = task->data1;
    // The ripple lies at the water height, not the deck's, which can differ by the whole offset.
    const KZS_VECTOR at = {d->pos.x, waterHeight, d->pos.z};
    const KZS_VECTOR growth = {0.03f, 0.0f, 11.0f};
    WaterRippleCreate(&at, &growth, 4.5f);
    SeStart(3, nullptr, 0, 0);
}

void FloatDeckDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The texture test comes first, so neither early return leaves a pushed matrix behind.
    if (!TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, true);
    if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg07_ukiasiba", "UKIASIBA"))) {
        kzTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
        // These flags are raised for this one model and cleared at once, so later draws do not
        // inherit them.
        DrawCtrlFlags |= 0x2400u;
        LateDrawModel(model);
        DrawCtrlFlags &= ~0x2400u;
    }
    kzPopMatrix();
}

void FloatDeckDestroy(Task* task) {
    FloatDeckWork* w = FloatDeckWorkOf(task);
    if (!w) return;
    // The node lives inside the work block, so its land entry must go before the block is freed.
    if (w->node.model) DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 240);
    // With the pointer cleared, FloatDeckWorkOf returns null and a repeated call does nothing.
    task->work64 = nullptr;
}
