// The canyon's wind columns and their flying rocks (see o_wc_wind.h).
#include "src/stg16_Koruna/o_wc_wind.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player_request.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
constexpr const char* kFile = "o_wc_flyingrock";

// The size is the base scale, cap the highest upward or positive speed on an axis, spinFactor a
// multiplier for the turning, lift the acceleration along y. From kind 1 to kind 5 the rocks get
// smaller, faster and livelier: lift is 0.1 - 0.08 = 0.02 for kind 1 and about 0.252 for kind 5.
struct RockKind {
    f32 size, cap, spinFactor, lift;
};
// Index 0 is unused; the upward acceleration is 0.06 area / mass - 0.08.
const RockKind kKinds[6] = {{0, 0, 0, 0},
                            {0.965f, 3.0f, 1.25f, 0.06f * 0.16f / 0.096f - 0.08f},
                            {0.925f, 3.5f, 1.5f, 0.06f * 0.09f / 0.0405f - 0.08f},
                            {0.875f, 4.0f, 2.0f, 0.06f * 0.04f / 0.012f - 0.08f},
                            {0.675f, 4.5f, 2.25f, 0.06f * 0.0225f / 0.0051f - 0.08f},
                            {0.25f, 5.0f, 2.5f, 0.06f * 0.0144f / 0.0026f - 0.08f}};
// Offsets in the rock model's own space, before its scale. Shatter pairs entry i with piece kind i
// + 1; a chip uses the last entry.
const KZS_VECTOR kPieceOffsets[5] = {{-1.0187f, 3.7468f, 0.668f},
                                     {2.874f, -0.0612f, -2.0064f},
                                     {-2.8207f, 0.1629f, -2.1638f},
                                     {-2.2171f, -0.7693f, 2.0971f},
                                     {-0.5516f, 3.1947f, -0.4371f}};

// The six rock models from the data module; each binds a texture list of the one texture.
const char* const kModelNames[6] = {"object_stg16_windrock0", "object_stg16_windrock1", "object_stg16_windrock2",
                                    "object_stg16_windrock3", "object_stg16_windrock4", "object_stg16_windrock5"};
// Index 0 is the whole rock whatever its kind; 1 to 5 are the pieces, by kind.
DataExportCache g_models[6];
KZS_TEXTURE_NAME g_texNames[1] = {{"dz_isi", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

f32 Uniform() {
    return (f32)GameRandom() / 32768.0f;
}

// A range of 65536 covers the full turn and 16384 the first quarter.
KZS_ANGLE RandomAngle(s32 range) {
    return (KZS_ANGLE)(s32)(Uniform() * (f32)range);
}

// The radii are sx, used for the base, and sz, for the narrowing towards the top; wy is the base
// height and h the height of the column. Bit 0 of rotation x sets plain.
struct WindParams {
    f32 x, wy, z, sx, h, sz;
    bool plain;
};

WindParams ParamsOf(const Task* wind) {
    const TaskData1* d = wind->data1;
    return {d->pos.x, d->pos.y, d->pos.z, d->scale.x, d->scale.y, d->scale.z, (d->ang[0] & 1) != 0};
}

// Two floats per player: entry 2i is the earlier height, entry 2i + 1 the latest one recorded by
// Stg16WindExec. Null when the task has no such block, so callers must test it.
f32* Heights(Task* wind) {
    return wind->work16 ? reinterpret_cast<f32*>(wind->work16->word) : nullptr;
}

void SetHead(Task* wind, FlyingRock* head) {
    SlotSet(wind->work56, head);
}

void RockMatrix(FlyingRock* r) {
    // The old matrix is kept only once it holds a real pose. Piece and FlyingRockChip take speeds
    // from the difference between the two.
    if (r->matrixValid) *r->prevMatrix = *r->matrix;
    KZS_MATRIX* m = r->matrix;
    *m = kzUnitMatrix;
    kzTranslate(m, r->pos.x, r->pos.y, r->pos.z);
    kzRotateZYX(m, r->ang[2], r->ang[1], r->ang[0]);
}

void SpinOfKind(FlyingRock* r) {
    const f32 f = kKinds[r->kind].spinFactor;
    static const f32 kAxes[3] = {640.0f, 128.0f, 96.0f};
    // Each axis gets 90 to 100 percent of its full rate: kind 1 turns about x by 720 to 800 angle
    // units a frame, kind 5 by 1440 to 1600.
    for (s32 i = 0; i < 3; i++) r->spin[i] = (s32)((1.0f - 0.1f * Uniform()) * f * kAxes[i]);
}

void AddRockCount(Task* wind, s32 n) {
    wind->data1->timer = (s16)(wind->data1->timer + n);
}

void AddPieceCount(Task* wind, s32 n) {
    wind->userWord = (u32)((s32)wind->userWord + n);
}

// The player steps of one frame inside the wind.
void PlayerStep(Task* wind, s32 i) {
    TaskData1* d = wind->data1;
    TaskData1* p = PlayerData1Tbl[i];
    PlayerWork* pw = PlayerWorkTbl[i];
    TaskWork64* w64 = PlayerWork64Tbl[i];
    if (!p || !pw || !w64) return;
    PlayerWork64* mv = PlayerMove(w64);
    const u32 bit = 1u << i;
    // Each player has a separate float counter, in index for the first and byte3 for the second.
    // The matching bits of ang[2] remember who was inside last frame.
    u8& counter = i == 0 ? d->index : d->byte3;
    const WindParams wp = ParamsOf(wind);
    bool cone = false;
    if (!Stg16WindContains(wind, p->pos.x, p->pos.y, p->pos.z, &cone)) {
        d->ang[2] &= ~(s32)bit;
        counter = 0;
        return;
    }
    // The bit makes the vibration start on entry only, not in each frame spent inside.
    if (!(d->ang[2] & (s32)bit)) {
        VibStart(0, 10, 0, 6);
        d->ang[2] |= (s32)bit;
    }
    const f32 lift = Stg16WindLift(wind, i);
    f32 steerX = 0.0f, steerZ = 0.0f;
    if (cone) {
        const f32 r1 = wp.sx - wp.sz;
        const f32 he = wp.wy + wp.h > STG16_LEVEL_SPLIT ? STG16_LEVEL_SPLIT - wp.wy : wp.h;
        // The point aimed at is the tip of the cone, where its radius would shrink to zero. With
        // wy = 0, sx = 100, sz = 50 and an uncut height of 200 it lies at 100 * 200 / 50 = 400.
        KZS_VECTOR v = {wp.x - p->pos.x, wp.wy + wp.sx * he / r1 - p->pos.y, wp.z - p->pos.z};
        kzUnitVector(&v);
        if (v.y != 0.0f) {
            // Sideways push is 2.5 times the lift times the slope towards the tip. A player 40 off
            // the axis and 400 below the tip is pushed inwards with a quarter of the lift.
            steerX = 2.5f * lift * v.x / v.y;
            steerZ = 2.5f * lift * v.z / v.y;
        }
    }
    const s32 action = p->action;
    if (action == 78) PlayerSetVelocity(i, 0.0f, mv->velocity.y * 0.9f, 0.0f);
    const bool jumpHeld = (PlayerPad[i].on & 0x4u) != 0;
    // The counter rises in these states and stops at 127, so the byte cannot wrap. In other states
    // it is held while the button is down and reset when it is not.
    if (action == 6 || action == 78 || (action == 59 && pw->spd.x < 0.3f)) {
        if (counter < 127) counter++;
    } else if (!jumpHeld) {
        counter = 0;
    }
    if (mv->velocity.y > 2.0f || counter >= WIND_FLOAT_OUT) {
        p->status |= 0x1000;
        p->index = 8;
        if (!jumpHeld) counter = 0;
    }
    // This state gets a slightly stronger, purely vertical push, without the steering of the cone.
    // It is tested after the block above because that may just have set index to 8.
    if (action == 59 && p->index != 8)
        mv->push = {0.0f, 1.1f * lift, 0.0f};
    else if (cone)
        mv->push = {steerX, lift, steerZ};
    else
        mv->push = {0.0f, lift, 0.0f};
    if (action == 10) {
        const f32* hs = Heights(wind);
        // Heights are recorded at the end of Stg16WindExec, so this is still the height from
        // before this frame. Without the block the rise counts as 0.
        const f32 before = hs ? hs[i * 2 + 1] : p->pos.y;
        if (p->pos.y - before < 2.0f) {
            bool start = true;
            // The first player's vibration waits for the start of the motion; for the second
            // player start stays true.
            if (i == 0) {
                const PlayerMotionCtrl& m = pw->motion;
                start = cone ? (m.prevFrame <= 0.0f && m.frame > 0.0f) : m.frame == 0.0f;
            }
            if (start) VibSlightStart16(i);
        }
    }
    // The limits come after all pushes have been set. The lift can reach 0.2625 at the base, so
    // the push limit of 0.175 does take effect there.
    if (mv->velocity.y > 3.0f) mv->velocity.y = 3.0f;
    if (mv->push.y > 0.175f) mv->push.y = 0.175f;
    if (p->pos.y > 1110.0f) p->pos.y = 1110.0f;
}

void RockSpawnStep(Task* wind) {
    const WindParams wp = ParamsOf(wind);
    if (wp.plain) return;
    if (WindRockCount(wind) - WindPieceCount(wind) >= WIND_ROCKS_ORDINARY_MAX) return;
    const f32 chance = TwoPlayerMode ? 0.15f : 0.4f;
    if (Uniform() >= chance) return;
    const f32 r0 = wp.sz > 5.0f ? wp.sz - 5.0f : wp.sz;
    // The cosine of a random angle in the first quarter turn favours the rim: half of the rocks
    // start beyond about 0.71 of r0.
    const f32 dist = r0 * kzCos(RandomAngle(16384));
    const KZS_ANGLE a = RandomAngle(65536);
    // Rocks start 40 below the base of the wind and rise into it.
    const KZS_VECTOR at = {wp.x + kzCos(a) * dist, wp.wy - 40.0f, wp.z + kzSin(a) * dist};
    FlyingRockSpawn(&at, wind);
}

// A piece of the rock at the offset, its motion kept from the rock's.
FlyingRock* Piece(FlyingRock* rock, const KZS_VECTOR& offset, s32 kind) {
    Task* wind = rock->wind;
    // Both limits are tested before anything is allocated, so callers must expect null even for
    // the later pieces of one shatter.
    if (WindPieceCount(wind) >= WIND_PIECES_MAX || WindRockCount(wind) >= WIND_ROCKS_MAX) return nullptr;
    FlyingRock* p = FlyingRockNew(wind);
    if (!p) return nullptr;
    // The flag and the count have to change together, since FlyingRockFree lowers the piece count
    // only for rocks with the flag.
    p->piece = 1;
    AddPieceCount(wind, 1);
    p->kind = kind;
    const KZS_VECTOR local = {offset.x * rock->size.x, offset.y * rock->size.y, offset.z * rock->size.z};
    KZS_VECTOR now, before;
    // The same local point is put through this frame's and the last frame's matrix. The difference
    // is that point's own speed, including what the rock's spin adds; without a valid last matrix
    // it is zero.
    kzCalcPoint(rock->matrix, &now, &local, 0);
    kzCalcPoint(rock->matrixValid ? rock->prevMatrix : rock->matrix, &before, &local, 0);
    p->pos = now;
    p->vel = {now.x - before.x, now.y - before.y, now.z - before.z};
    return p;
}

void PieceFinish(FlyingRock* rock, FlyingRock* p) {
    // One factor for all three axes, from 0.8 to 1, keeps the rock's proportions.
    const f32 k = 1.0f - 0.2f * Uniform();
    p->size = {rock->size.x * k, rock->size.y * k, rock->size.z * k};
    // Holds for the piece's first update only, which then replaces it with the lift of its kind.
    p->acc = {0.0f, 0.1f, 0.0f};
    SpinOfKind(p);
    for (s32 i = 0; i < 3; i++) p->ang[i] = rock->ang[i];
    RockMatrix(p);
    p->matrixValid = 1;
    *p->prevMatrix = *p->matrix;
}

f32 LargestSize(const FlyingRock* r) {
    f32 m = r->size.x;
    if (r->size.y > m) m = r->size.y;
    if (r->size.z > m) m = r->size.z;
    return m;
}

void DustOfBreak(FlyingRock* rock, f32 distanceFactor) {
    const f32 m = LargestSize(rock);
    // The dust centre is raised with the rock's size: for a largest size of 2 by 4.95.
    const KZS_VECTOR c = {rock->pos.x, rock->pos.y + 7.5f * m * 0.33f, rock->pos.z};
    for (s32 i = 0; i < 4; i++)
        Stg16DustBurst(&c, &rock->vel, (1.0f - 0.2f * Uniform()) * distanceFactor * m, (0.9f + 0.2f * Uniform()) * 7.5f * m);
}

KZS_VECTOR DustPoint(const KZS_VECTOR* centre, f32 distance) {
    // 182.04445 is 65536 / 360, the angle units in one degree. The yaw lies between 120 and 240
    // degrees, so the points fall within 60 degrees of the -z direction, and the pitch of 0 to 60
    // degrees keeps them from going below the centre.
    const f32 yaw = (120.0f + 120.0f * Uniform()) * 182.04445f;
    const f32 pitch = 60.0f * Uniform() * 182.04445f;
    const KZS_ANGLE y = (KZS_ANGLE)(s32)yaw, p = (KZS_ANGLE)(s32)pitch;
    return {centre->x + distance * kzCos(p) * kzSin(y), centre->y + distance * kzSin(p), centre->z + distance * kzCos(p) * kzCos(y)};
}
} // namespace

FlyingRock* WindRocks(const Task* wind) {
    return wind ? SlotAs<FlyingRock*>(wind->work56) : nullptr;
}

// The live rock count, pieces included, is kept in the wind's timer word.
s32 WindRockCount(const Task* wind) {
    return (u16)wind->data1->timer;
}

s32 WindPieceCount(const Task* wind) {
    return (s32)wind->userWord;
}

f32 Stg16WindLift(const Task* wind, s32 player) {
    const TaskData1* d = wind ? wind->data1 : nullptr;
    const TaskData1* p = (player >= 0 && player < PLAYER_MAX) ? PlayerData1Tbl[player] : nullptr;
    // A height of zero or less returns before the division by it.
    if (!d || !p || d->scale.y <= 0.0f) return 0.0f;
    // The angle advances 1024 a frame, so the pulse swings between 0.5 and 1 once in 64 frames.
    const f32 pulse = (kzCos((KZS_ANGLE)((GameFrameCount * 1024) & 0xFFFF)) + 1.0f) * 0.25f + 0.5f;
    // The height factor falls from 1.5 at the base to 0.5 at the top, so with the pulse at 1 the
    // lift goes from 0.2625 down to 0.0875.
    return pulse * (1.5f - (p->pos.y - d->pos.y) / d->scale.y) * 0.175f;
}

s32 Stg16WindContains(const Task* wind, f32 x, f32 y, f32 z, bool* cone) {
    const WindParams wp = ParamsOf(wind);
    const f32 dx = x - wp.x, dz = z - wp.z;
    const f32 dsq = dx * dx + dz * dz;
    const f32 dist = dsq > 0.0f ? std::sqrt(dsq) : 0.0f;
    const f32 r1 = wp.sx - wp.sz;
    // A wind that is not plain narrows only below the level split and is a straight column above
    // it. The answer is written out before the early returns, so the caller gets it even for a
    // point outside.
    const bool isCone = r1 != 0.0f && (wp.plain || y < STG16_LEVEL_SPLIT);
    if (cone) *cone = isCone;
    if (wp.h <= 0.0f) return 0;
    if (y < wp.wy - 2.0f || y > wp.wy + wp.h + 2.0f) return 0;
    if (isCone) {
        const f32 top = wp.wy + wp.h;
        const f32 he = top > STG16_LEVEL_SPLIT ? STG16_LEVEL_SPLIT - wp.wy : wp.h;
        // Height of the cone's tip. With wy = 0, sx = 100, sz = 50 and h = 200 below the split it
        // is 400, and at y = 200 the radius allowed is 100 * 200 / 400 = 50, which is sz.
        const f32 a = wp.wy + wp.sx * he / r1;
        if (a == 0.0f) return 0;
        return dist < wp.sx * (a - y) / a ? 1 : 0;
    }
    // The column of a wind that is not plain is taken 20 narrower than sx, so a radius of 20 or
    // less holds nobody there.
    return dist < (wp.plain ? wp.sx : wp.sx - 20.0f) ? 1 : 0;
}

void Stg16WindCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // SET sizes that are no number (or endless) read as 0: a wind that takes in nobody, so that no
    // lift of the player becomes no number.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    StageObjectStart(task, Stg16WindExec, Stg16WindDraw, Stg16WindFree);
    SetHead(task, nullptr);
    d->timer = 0;
    d->index = 0;
    d->byte3 = 0;
    // Rotation z now holds the flags of the players inside, so its SET value must not remain.
    d->ang[2] = 0;
    task->userWord = 0;
    if (f32* hs = Heights(task)) {
        // Both entries start at the current height, so the first frame sees no jump.
        if (PlayerData1Tbl[0]) hs[0] = hs[1] = PlayerData1Tbl[0]->pos.y;
        if (TwoPlayerMode && PlayerData1Tbl[1]) hs[2] = hs[3] = PlayerData1Tbl[1]->pos.y;
    }
}

void Stg16WindExec(Task* task) {
    if (ComObjCull(task)) return;
    // The players come first, since PlayerStep compares with the heights that are overwritten at
    // the end of this function.
    for (s32 i = 0; i < (TwoPlayerMode ? 2 : 1); i++) PlayerStep(task, i);
    RockSpawnStep(task);
    for (FlyingRock* r = WindRocks(task); r;) {
        // The update may free the rock, so its successor is read first. Pieces made meanwhile go
        // in at the head of the list and are first updated in the next frame.
        FlyingRock* next = r->next;
        FlyingRockUpdate(r);
        r = next;
    }
    if (f32* hs = Heights(task)) {
        for (s32 i = 0; i < (TwoPlayerMode ? 2 : 1); i++) {
            const TaskData1* p = PlayerData1Tbl[i];
            // Nothing is shifted while the height stays the same, so the earlier entry keeps the
            // last height that differed.
            if (p && p->pos.y != hs[i * 2 + 1]) {
                hs[i * 2] = hs[i * 2 + 1];
                hs[i * 2 + 1] = p->pos.y;
            }
        }
    }
}

void Stg16WindDraw(Task* task) {
    for (FlyingRock* r = WindRocks(task); r; r = r->next) FlyingRockDraw(r);
}

// Each FlyingRockFree moves the list head on to the next rock, which is what ends the loop.
void Stg16WindFree(Task* task) {
    while (FlyingRock* r = WindRocks(task)) FlyingRockFree(r);
    SetHead(task, nullptr);
}

FlyingRock* FlyingRockNew(Task* wind) {
    // Three blocks are needed, each asked for only if the one before succeeded. On failure those
    // already obtained are given back and neither the list nor the count has changed.
    auto* m0 = static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 227));
    auto* m1 = m0 ? static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 228)) : nullptr;
    auto* r = m1 ? static_cast<FlyingRock*>(MemAllocG(sizeof(FlyingRock), kFile, 237)) : nullptr;
    if (!r) {
        if (m1) MemFreeG(m1, kFile, 228);
        if (m0) MemFreeG(m0, kFile, 227);
        return nullptr;
    }
    *r = FlyingRock{};
    r->alpha = 1.0f;
    r->matrix = m0;
    r->prevMatrix = m1;
    *m0 = kzUnitMatrix;
    *m1 = kzUnitMatrix;
    r->wind = wind;
    // The rock goes in at the head, linked both ways so that it can later be taken out without a
    // search.
    r->next = WindRocks(wind);
    if (r->next) r->next->prev = r;
    SetHead(wind, r);
    AddRockCount(wind, 1);
    return r;
}

FlyingRock* FlyingRockSpawn(const KZS_VECTOR* point, Task* wind) {
    // Pieces do not use up the places of ordinary rocks, but they do count towards the overall
    // limit.
    if (WindRockCount(wind) - WindPieceCount(wind) >= WIND_ROCKS_ORDINARY_MAX || WindRockCount(wind) >= WIND_ROCKS_MAX)
        return nullptr;
    FlyingRock* r = FlyingRockNew(wind);
    if (!r) return nullptr;
    const f32 u = Uniform();
    f32 size;
    // The shares are 40 percent for kind 5, 30 for kind 4, 15 for kind 3, 5 for kind 2 and 10 for
    // kind 1.
    if (u < 0.4f) {
        r->kind = 5;
    } else if (u < 0.7f) {
        r->kind = 4;
    } else if (u < 0.85f) {
        r->kind = 3;
    } else if (u < 0.9f) {
        r->kind = 2;
    } else {
        r->kind = 1;
    }
    size = kKinds[r->kind].size;
    // The upper half of kind 1's share becomes larger rocks, with 1.2 in place of 0.965.
    if (r->kind == 1 && u >= 0.95f) size = 1.2f;
    const f32 f = 2.0f * size;
    // Each axis is drawn separately between half and the full value: a size of 1.2 gives scales
    // from 1.2 to 2.4.
    r->size = {f * (1.0f - 0.5f * Uniform()), f * (1.0f - 0.5f * Uniform()), f * (1.0f - 0.5f * Uniform())};
    r->pos = *point;
    r->vel = {0.0f, 0.02f, 0.0f};
    r->acc = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < 3; i++) r->ang[i] = RandomAngle(65536);
    SpinOfKind(r);
    RockMatrix(r);
    *r->prevMatrix = *r->matrix;
    r->matrixValid = 1;
    return r;
}

void FlyingRockFree(FlyingRock* rock) {
    if (!rock) return;
    Task* wind = rock->wind;
    MemFreeG(rock->matrix, kFile, 368);
    MemFreeG(rock->prevMatrix, kFile, 369);
    if (rock->prev)
        rock->prev->next = rock->next;
    else
        SetHead(wind, rock->next);
    if (rock->next) rock->next->prev = rock->prev;
    // The counts and the links are read through the rock, so its own memory has to go last.
    AddRockCount(wind, -1);
    if (rock->piece) AddPieceCount(wind, -1);
    MemFreeG(rock, kFile, 386);
}

void FlyingRockUpdate(FlyingRock* rock) {
    Task* wind = rock->wind;
    const TaskData1* wd = wind->data1;
    if (rock->pos.y > wd->scale.y) {
        // The fade takes about 15 frames from full alpha. The rock is gone after the free, so the
        // update must return without touching it again.
        rock->alpha -= 1.0f / 15.0f;
        if (rock->alpha < 0.0f) {
            FlyingRockFree(rock);
            return;
        }
    }
    const RockKind& k = kKinds[rock->kind];
    f32* v = &rock->vel.x;
    const f32* a = &rock->acc.x;
    for (s32 i = 0; i < 3; i++) {
        v[i] = (v[i] + a[i]) * 0.995f;
        // Only positive speeds are limited; a negative one is held back by the damping alone.
        if (v[i] > k.cap) v[i] = k.cap;
    }
    rock->pos.x += rock->vel.x;
    rock->pos.y += rock->vel.y;
    rock->pos.z += rock->vel.z;
    for (s32 i = 0; i < 3; i++) rock->ang[i] = (KZS_ANGLE)((rock->ang[i] + rock->spin[i]) & 0xFFFF);
    // Set after the speed step, so the acceleration given at creation acts for one frame before
    // the kind's lift takes over.
    rock->acc = {0.0f, k.lift, 0.0f};
    RockMatrix(rock);
    rock->matrixValid = 1;
    // Low rocks and those out of view keep moving but neither break nor raise dust.
    if (rock->pos.y <= 35.0f || !Stg16PointInView(&rock->pos)) return;
    //! An ordinary rock shatters in two-player play too (into three pieces): the shatter has its
    //! own two-player count, so only the chips and the dust are kept to one-player play.
    if (!rock->piece && rock->kind == 1 && Uniform() < 0.025f && WindPieceCount(wind) + 5 <= WIND_PIECES_MAX) {
        FlyingRockShatter(rock);
        // Freed only after the shatter, which reads the rock's matrices, size and speed.
        FlyingRockFree(rock);
        return;
    }
    if (TwoPlayerMode || rock->piece) return;
    if (rock->kind <= 2 && Uniform() < 0.0125f && WindPieceCount(wind) + 1 <= WIND_PIECES_MAX) FlyingRockChip(rock);
    if (rock->kind <= 3 && Uniform() < 0.1f) {
        const KZS_VECTOR at = {rock->pos.x + rock->size.x * (Uniform() - 0.5f), rock->pos.y + rock->size.y * (Uniform() - 0.5f),
                               rock->pos.z + rock->size.z * (Uniform() - 0.5f)};
        const KZS_VECTOR vel = {rock->vel.x * 0.667f, rock->vel.y * (1.0f + 0.2f * Uniform()), rock->vel.z * 0.667f};
        DustSpawnH(&at, &vel, (10.0f + 5.0f * Uniform()) * rock->size.y);
    }
}

void FlyingRockShatter(FlyingRock* rock) {
    const s32 n = TwoPlayerMode ? 3 : 5;
    FlyingRock* made[5] = {};
    // Pieces that could not be made stay null here and are skipped below. The sizes are set only
    // after the dust, from the parent rock, which is still whole.
    for (s32 i = 0; i < n; i++) made[i] = Piece(rock, kPieceOffsets[i], i + 1);
    DustOfBreak(rock, 10.0f);
    for (s32 i = 0; i < n; i++)
        if (made[i]) PieceFinish(rock, made[i]);
}

void FlyingRockChip(FlyingRock* rock) {
    FlyingRock* p = Piece(rock, kPieceOffsets[4], 5);
    if (!p) return;
    if (rock->matrixValid) {
        // Elements 3, 7 and 11 are the translation, so the chip leaves at twice the distance the
        // rock moved in the last frame, without the spin part that Piece worked out.
        p->vel = {2.0f * (rock->matrix->m[3] - rock->prevMatrix->m[3]), 2.0f * (rock->matrix->m[7] - rock->prevMatrix->m[7]),
                  2.0f * (rock->matrix->m[11] - rock->prevMatrix->m[11])};
    }
    DustOfBreak(rock, 4.0f);
    PieceFinish(rock, p);
}

void FlyingRockDraw(FlyingRock* rock) {
    if (!kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, rock->matrix);
    const s32 k = rock->piece ? rock->kind : 0;
    KZS_CHUNK_MODEL* model = k >= 0 && k < 6 ? DataChunkModelOnce(&g_models[k], kModelNames[k], "stage 16 wind") : nullptr;
    // Its model or its list's textures missing: nothing to draw.
    if (!model || !TexListSetIfLoaded(&g_tex)) {
        kzPopMatrix();
        return;
    }
    if (rock->alpha >= 1.0f) {
        DrawModelScaled(&rock->size, model);
    } else {
        // The fading path changes global drawing state, so all of it is saved here and put back
        // after the draw.
        const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
        const KzColourF colour = ConstMaterialColour;
        DrawCtrlFlags = (flags | 0x810u) & ~0x220u;
        StripFlagAndMask = 0xFF;
        StripFlagOrMask = 0xA00;
        ConstMaterialColour = {rock->alpha, 1.0f, 1.0f, 1.0f};
        const f32 radius = model->radius;
        // The scale goes into the matrix here, so the radius is enlarged to match. The model is
        // shared by other rocks, and leaving out the restore would make its radius grow from draw
        // to draw.
        model->radius = radius * LargestSize(rock);
        kzScaleV(&rock->size);
        // Alpha goes into the top byte over white: 0.5 gives 127, so 0x7FFFFFFF.
        ModelDrawTinted(((u32)(s32)(rock->alpha * 255.0f) << 24) | 0xFFFFFFu, model);
        model->radius = radius;
        DrawCtrlFlags = flags;
        StripFlagAndMask = andMask;
        StripFlagOrMask = orMask;
        ConstMaterialColour = colour;
    }
    kzPopMatrix();
}

void Stg16DustAround(const KZS_VECTOR* centre, const KZS_VECTOR* velocity, f32 distance, f32 scale) {
    const KZS_VECTOR at = DustPoint(centre, distance);
    DustSpawn(&at, velocity, scale);
}

void Stg16DustBurst(const KZS_VECTOR* centre, const KZS_VECTOR* velocity, f32 distance, f32 scale) {
    const KZS_VECTOR at = DustPoint(centre, distance);
    // Adds an outward drift of 0.015 times the offset to the given velocity: 0.3 for a puff 20
    // away from the centre.
    const KZS_VECTOR v = {(at.x - centre->x) * 0.015f + velocity->x, (at.y - centre->y) * 0.015f + velocity->y,
                          (at.z - centre->z) * 0.015f + velocity->z};
    DustSpawnH(&at, &v, scale);
}

// The named lists of the flying rocks, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg16WindTextureLists[] = {&g_tex, nullptr};
