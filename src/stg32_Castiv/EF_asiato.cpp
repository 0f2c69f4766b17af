// Footprints of stage 32 (see EF_asiato.h).
#include "src/stg32_Castiv/EF_asiato.h"
#include "src/datalib.h"
#include "src/stage_draw.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/task.h"
#include "src/figure/commoneffect/commoneffect.h"

namespace stg32 {
namespace {
// The foot shapes are not among the data module's exports: the soles below are our own (set A
// for the hunters of base 4 and 15, set B for base 5; one shape per foot). The footprint texture
// list is the data module's.
struct FootVertex {
    f32 x, y, z;
    u32 colour;
    f32 u, v;
};
// A pair of soles (left, right) of a half length, reaching `outer` out and `inner` in from the
// foot's line: corners heel then toe, each from its left edge, white, the left sole on the left
// half of the texture and the right on the right half.
struct FootSoles {
    FootVertex v[2][4];
};
constexpr FootSoles Soles(f32 outer, f32 inner, f32 half) {
    FootSoles s{};
    const f32 edge[2][2] = {{-outer, inner}, {-inner, outer}};
    for (s32 side = 0; side < 2; side++)
        for (s32 c = 0; c < 4; c++) {
            const bool toe = (c & 2) != 0;
            s.v[side][c] = {
                edge[side][c & 1], 0.0f, toe ? half : -half, 0xFFFFFFFFu, 0.5f * (f32)(side + (c & 1)),
                toe ? 1.0f : 0.0f};
        }
    return s;
}
constexpr FootSoles kSetA = Soles(2.5f, 1.5f, 6.0f);
constexpr FootSoles kSetB = Soles(2.0f, 1.0f, 5.0f);
static_assert(kSetA.v[0][1].x == 1.5f && kSetA.v[0][1].u == 0.5f && kSetA.v[1][3].x == 2.5f &&
              kSetA.v[1][3].z == 6.0f && kSetA.v[1][3].u == 1.0f && kSetB.v[1][0].x == -1.0f &&
              kSetB.v[1][0].z == -5.0f && kSetB.v[1][0].u == 0.5f && kSetB.v[0][2].v == 1.0f);
DataExportCache g_list;

// The player's frame: rotation Z, X, then Y by 0x8000 - the Y angle, then the position.
void PlayerFrame(const TaskData1* pd, KZS_MATRIX* m) {
    *m = ComObjIdentity;
    kzTranslate(m, pd->pos.x, pd->pos.y, pd->pos.z);
    kzRotateY(m, (KZS_ANGLE)(0x8000 - pd->ang[1]));
    kzRotateX(m, (KZS_ANGLE)pd->ang[0]);
    kzRotateZ(m, (KZS_ANGLE)pd->ang[2]);
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

using kzvec::Dot;

// The foot points and sole vectors the character module keeps: nodes 2 (first foot) and 3.
const KZS_VECTOR& FootPoint(const PlayerWork* pw, s32 second) {
    return pw->nodePos[second ? 3 : 2];
}
const KZS_VECTOR& Sole(const PlayerWork* pw, s32 second) {
    return pw->nodeDir[second ? 3 : 2];
}

// The ring grows only by prints actually laid: a character without footprints leaves the ring
// as it is rather than counting empty slots.
void Add(Task* task, s32 player, s32 foot) {
    AsiatoWork* w = AsiatoWorkOf(task);
    const s32 slot = (w->start + w->count) % ASIATO_RING;
    if (!AsiatoPrintAdd(w, player, slot, foot)) return;
    if (w->count < ASIATO_RING)
        w->count++;
    else
        w->start = (w->start + 1) % ASIATO_RING;
}
} // namespace

AsiatoWork* AsiatoWorkOf(const Task* task) {
    return task ? reinterpret_cast<AsiatoWork*>(task->work64) : nullptr;
}

Task* AsiatoCreate(Task* parent, s32 player) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerData1Tbl[player] || !PlayerWorkTbl[player])
        return nullptr;
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, AsiatoExec, parent)
                     : TaskSpawn(TASK_DATA1, 1, AsiatoExec, "ObjectAsiatoExec");
    if (!t) return nullptr;
    auto* w = static_cast<AsiatoWork*>(MEM_CALLOC(1, sizeof(AsiatoWork)));
    if (!t->data1 || !w) {
        if (w) MEM_FREE(w);
        TaskRelease(t);
        return nullptr;
    }
    t->work64 = reinterpret_cast<TaskWork64*>(w);
    t->disp3 = AsiatoDisplay;
    t->dest = AsiatoDestroy;
    const PlayerWork* pw = PlayerWorkTbl[player];
    t->data1->pos = FootPoint(pw, 1);
    t->data1->scale = FootPoint(pw, 0);
    t->data1->index = (u8)player;
    return t;
}

void AsiatoExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !AsiatoWorkOf(task) || d->index >= PLAYER_MAX) return;
    const s32 player = d->index;
    const TaskData1* pd = PlayerData1Tbl[player];
    const PlayerWork* pw = PlayerWorkTbl[player];
    if (!pd || !pw || !(pd->status & 0x3) || !(pw->surfaceFlags & ASIATO_FLOOR_FLAG)) return;
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, (KZS_ANGLE)(0x8000 - pd->ang[1]));
    kzRotateX(&m, (KZS_ANGLE)pd->ang[0]);
    kzRotateZ(&m, (KZS_ANGLE)pd->ang[2]);
    const KZS_VECTOR y1 = {0.0f, 1.0f, 0.0f};
    KZS_VECTOR up{};
    kzCalcPoint(&m, &up, &y1, 1);
    const f32 dA = Dist(FootPoint(pw, 0), pd->pos), dB = Dist(FootPoint(pw, 1), pd->pos);
    const f32 step = pw->phys.radius;
    if (Dot(Sole(pw, 1), up) > 0.9f && Dist(FootPoint(pw, 1), d->pos) > step && dA > dB) {
        Add(task, player, 0);
        d->pos = FootPoint(pw, 1);
    }
    if (Dot(Sole(pw, 0), up) > 0.9f && Dist(FootPoint(pw, 0), d->scale) > step && dB > dA) {
        Add(task, player, 1);
        d->scale = FootPoint(pw, 0);
    }
}

bool AsiatoPrintAdd(AsiatoWork* work, s32 player, s32 slot, s32 foot) {
    if (!work || player < 0 || player >= PLAYER_MAX || slot < 0 || slot >= ASIATO_RING) return false;
    const TaskData1* pd = PlayerData1Tbl[player];
    const PlayerWork* pw = PlayerWorkTbl[player];
    if (!pd || !pw) return false;
    const FootVertex* shape;
    if (pw->baseChar == 4 || pw->baseChar == 15)
        shape = kSetA.v[foot & 1];
    else if (pw->baseChar == 5)
        shape = kSetB.v[foot & 1];
    else
        return false;
    KZS_MATRIX m, inv;
    PlayerFrame(pd, &m);
    if (!kzInvertMatrix(&m, &inv)) return false;
    KZS_VECTOR local{};
    kzCalcPoint(&inv, &local, &FootPoint(pw, foot == 0 ? 1 : 0), 0);
    AsiatoPrint& p = work->prints[slot];
    for (s32 i = 0; i < 4; i++) {
        const KZS_VECTOR at = {local.x + shape[i].x, shape[i].y + 0.01f, local.z + shape[i].z};
        KZS_VECTOR world{};
        kzCalcPoint(&m, &world, &at, 0);
        p.v[i] = {world.x, world.y, world.z, shape[i].colour, shape[i].u, shape[i].v};
    }
    p.foot = foot;
    return true;
}

void AsiatoDisplay(Task* task) {
    const AsiatoWork* w = AsiatoWorkOf(task);
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d || w->count <= 0) return;
    const PlayerWork* pw = d->index < PLAYER_MAX ? PlayerWorkTbl[d->index] : nullptr;
    // Drawn only with the prints' list holding its textures.
    if (!DataTextureListSetOnce(&g_list, "texlist_stg32_asiato", "footprints")) return;
    kzSetTexture(pw && (pw->charId == 15 || pw->charId == 16) ? 1 : 0);
    // The prints add light (source alpha, one); the usual factors come back after the trail.
    EffBlendAdd();
    kzBeginTexturedPolygon3D(1);
    for (s32 i = 0; i < w->count && i < ASIATO_RING; i++) {
        const AsiatoPrint& p = w->prints[(w->start + i) % ASIATO_RING];
        const f32 shimmer = (kzSin((KZS_ANGLE)(u16)(FrameTurn(768) + 128 * i + 128)) + 1.0f) * 0.5f;
        const u32 colour =
            ArgbModulate(ArgbLerp(0xA080E0FFu, 0xFFFFFF80u, shimmer),
                         ArgbLerp(0xFFFFE0FFu, 0x05FFFFFFu, (f32)(w->count - i) / (f32)ASIATO_RING));
        KzWorldTexVertex v[4];
        for (s32 k = 0; k < 4; k++) {
            v[k] = p.v[k];
            v[k].colour = ArgbModulate(p.v[k].colour, colour);
        }
        kzDrawTexturedStrip3D(v, 4);
    }
    EffBlendNormal();
}

void AsiatoDestroy(Task* task) {
    if (task && task->work64) {
        MEM_FREE(task->work64);
        task->work64 = nullptr;
    }
}
} // namespace stg32
