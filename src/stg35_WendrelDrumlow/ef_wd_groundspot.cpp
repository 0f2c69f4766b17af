// The Wendrel ground spot (see ef_wd_groundspot.h).
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"

#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_fog.h"
#include "src/task.h"

namespace {
// Keeps a spot on the ground beneath the first player and draws it as a textured ellipse tilted to
// the floor. GroundSpotUpdate allocates the record on first use, probes the land 15 units out on
// four sides of the player's centre and passes the results to GroundSpotPlace, which stores a new
// placement or rejects it and leaves the old one. Only an accepted placement advances the pulse,
// whose eased value GroundSpotDraw turns into alpha. The record hangs on the task's userWord,
// which must be 0 before the first update.
constexpr f32 kStepLimit = 31.499998569488525f;
constexpr f32 kTwoPi = 6.2831853071795864f;

void Probe(f32 x, f32 y, f32 z, s32 j, GroundSpotProbe* out) {
    LandAxesQuery q = {};
    q.pos = {x, y, z};
    LandGetNearestSides(&q);
    out->floorFound = q.yBelow.hit;
    out->floorFlags = q.yBelow.flags;
    out->floor = q.yBelow.height;
    // Each probe takes the wall on its side towards the centre: probe 0, at x + 15, takes xBelow.
    const LandRayResult& wall = j == 0 ? q.xBelow : j == 1 ? q.xAbove : j == 2 ? q.zBelow : q.zAbove;
    out->wallFound = wall.hit;
    out->wall = wall.height;
}
} // namespace

GroundSpotRecord* GroundSpotOf(const Task* task) {
    return task ? SlotAs<GroundSpotRecord*>(task->userWord) : nullptr;
}

s32 GroundSpotPlace(GroundSpotRecord* r, const GroundSpotProbe p[4], f32 x, f32 y, f32 z) {
    f32 floor[4];
    bool found[4];
    for (s32 j = 0; j < 4; j++) {
        found[j] = p[j].floorFound != 0;
        floor[j] = p[j].floor;
    }
    bool gap = false;
    for (s32 j = 0; j < 4; j++) {
        if (found[j]) {
            if (p[j].floorFlags & GROUNDSPOT_FREEZE_ATTR) return 0;
            continue;
        }
        // One missing floor can be filled in; a second rejects the placement.
        if (gap) return 0;
        gap = true;
        const f32 own = j < 2 ? x : z;
        const bool wall = p[j].wallFound && std::fabs(p[j].wall - own) < 30.0f;
        // These are the probes before and after j in index order. For j = 0 they are 1 and 3, so
        // floors of 10 and 14 fill in 12.
        const s32 a = (j + 1) % 4, b = (j + 3) % 4;
        if (!wall || !found[a] || !found[b]) return 0;
        floor[j] = (floor[a] + floor[b]) * 0.5f;
        found[j] = true;
    }
    const f32 dx = floor[0] - floor[1], dz = floor[2] - floor[3];
    // Opposite probes stand 30 apart, so a difference of 31.5 allows slopes up to about 46
    // degrees. The record is written only past this last rejection.
    if (std::fabs(dx) > kStepLimit || std::fabs(dz) > kStepLimit) return 0;
    // Only the steeper axis tilts the spot, and the floor is the mean of that axis's two probes.
    // With dx = 30 and dz = 10, tiltZ is about 8192 (45 degrees) and tiltX is 0; equal slopes take
    // the X tilt.
    if (std::fabs(dx) > std::fabs(dz)) {
        r->tiltZ = kzFloatToInt(std::atan2(dx, 30.0f) * 65536.0f / kTwoPi);
        r->tiltX = 0;
        r->floor = (floor[0] + floor[1]) * 0.5f;
    } else {
        r->tiltX = kzFloatToInt(std::atan2(-dz, 30.0f) * 65536.0f / kTwoPi);
        r->tiltZ = 0;
        r->floor = (floor[2] + floor[3]) * 0.5f;
    }
    r->mode = 2;
    r->pos[0] = x;
    r->pos[1] = y;
    r->pos[2] = z;
    return 1;
}

void GroundSpotPulse(Task* task, u32 frame) {
    TaskData1* d = task->data1;
    if (!d) return;
    // k swings between 0.8 and 1.0 about every 102 frames; overflow of the unsigned product falls
    // on whole turns, so the phase does not jump.
    const f32 k = 0.8f + 0.1f * (1.0f + kzSin((KZS_ANGLE)(frame * 640u)));
    d->scale.y = k;
    // The drawn value closes a fifth of the gap per call: from 0 with k = 0.9 it becomes 0.18.
    d->scale.x += (k - d->scale.x) * 0.2f;
}

void GroundSpotUpdate(Task* task) {
    if (!task) return;
    GroundSpotRecord* r = GroundSpotOf(task);
    if (!r) {
        r = static_cast<GroundSpotRecord*>(MEM_CALLOC(1, sizeof(GroundSpotRecord)));
        // userWord is still 0 after a failed allocation, so the next update tries again.
        if (!r) return;
        SlotSet(task->userWord, r);
    }
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    KZS_VECTOR c = p->pos;
    if (p->colli && p->colli->shapes && p->colli->shapeCount) ColliShapeWorldCenter(p, &p->colli->shapes[0], &c);
    GroundSpotProbe probes[4];
    Probe(c.x + 15.0f, c.y, c.z, 0, &probes[0]);
    Probe(c.x - 15.0f, c.y, c.z, 1, &probes[1]);
    Probe(c.x, c.y, c.z + 15.0f, 2, &probes[2]);
    Probe(c.x, c.y, c.z - 15.0f, 3, &probes[3]);
    if (!GroundSpotPlace(r, probes, c.x, c.y, c.z)) return;
    GroundSpotPulse(task, (u32)GameFrameCount);
}

void GroundSpotFree(Task* task) {
    if (!task) return;
    if (GroundSpotRecord* r = GroundSpotOf(task)) MEM_FREE(r);
    // Clearing the slot keeps a second call from freeing the record twice.
    task->userWord = 0;
}

void GroundSpotDraw(Task* task, const SetPieceExports& exports, s32 landTexList) {
    const GroundSpotRecord* r = GroundSpotOf(task);
    if (!r || !task->data1 || !PlayerData1Tbl[0]) return;
    s32 a = (s32)(task->data1->scale.x * 255.0f);
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    const u32 base = ((u32)a << 24) | 0x00FFFFFFu;
    const u32 centre = ArgbModulate(base, 0xFFFFFFFFu);
    // The rim's factor has alpha 0, so the spot fades out towards its edge.
    const u32 rim = ArgbModulate(base, 0x0080FFFFu);
    // The centre and 33 rim points, sent as 32 fans of one triangle in one strip of 97.
    KzWorldTexVertex rimPts[33];
    // 32 steps of 2048 make a full turn, so point 32 closes the ring on point 0. Texture
    // coordinates come from world positions, which keeps the pattern fixed to the ground as the
    // spot moves.
    for (s32 i = 0; i <= 32; i++) {
        const KZS_ANGLE t = (KZS_ANGLE)(i * 2048);
        const f32 vx = 13.5f * kzSin(t), vz = 15.0f * kzCos(t);
        rimPts[i] = {vx, 0.0f, vz, rim, (r->pos[0] + vx) * 0.2f, (r->pos[2] + vz) * 0.2f};
    }
    const KzWorldTexVertex mid = {0.0f, 0.0f, 0.0f, centre, r->pos[0] * 0.2f, r->pos[2] * 0.2f};
    KzWorldTexVertex strip[97];
    // Returning to the centre before each rim pair makes the joining triangle, such as rim 1,
    // centre, rim 1, collapse to no area.
    for (s32 i = 0; i < 32; i++) {
        strip[3 * i] = mid;
        strip[3 * i + 1] = rimPts[i];
        strip[3 * i + 2] = rimPts[i + 1];
    }
    strip[96] = mid;
    // The spot is textured from the land's list: without it, it is not drawn.
    if (!DataTextureListSetOnce(&exports.caches[landTexList], exports.names[landTexList], exports.user)) return;
    kzSetTexture(1);
    StageDrawFog(0);
    DrawCtrlFlags |= 0x2400u;
    if (kzCurrentTexState)
        kzCurrentTexState->attribute =
            (((kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x84000000u) & ~0x18000u) | 0x60000u;
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        // The shift against GravityDir lifts the spot off the floor, which would otherwise share
        // its plane.
        kzTranslate(m, r->pos[0] - GravityDir.x, r->floor - GravityDir.y, r->pos[2] - GravityDir.z);
        // At most one tilt is nonzero, so the order of the rotations does not matter.
        if (r->tiltZ) kzRotateZ(m, (KZS_ANGLE)r->tiltZ);
        if (r->tiltX) kzRotateX(m, (KZS_ANGLE)r->tiltX);
        // The lit mode, the blended and texture states, and the spot's own matrix as the world's.
        kzBeginTexturedPolygon3D(1);
        kzDrawTexturedStrip3D(strip, 97);
        kzPopMatrix();
    }
    // These bits are cleared even if the caller had them set, and also when the matrix push
    // failed.
    DrawCtrlFlags &= ~0x2400u;
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03F87FFFu) | 0x94018000u;
    // Fog on again; the shader takes the current mode, which on the Wendrel stages is none.
    StageDrawFog(1);
}
