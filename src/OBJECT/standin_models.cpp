// Stand-in models built in code (see standin_models.h).
#include "src/OBJECT/standin_models.h"

#include "src/Kzutil/kzmath.h"

namespace {
constexpr u32 kPoolQuads = 512; // quads of every stand-in model together
constexpr u32 kPoolModels = 16;

// Storage shared by the models made here. They point into these arrays, so a share once taken
// stays taken; the two counters only grow.
struct Pool {
    f32 positions[kPoolQuads * 12];
    u32 colours[kPoolQuads * 4];
    u8 list[StandInListBytes(kPoolQuads)];
    KZS_MESH_ATTR attrs[kPoolModels][3];
    KZS_MESH_PARAM params[kPoolModels][3];
    KZS_MESH meshes[kPoolModels];
    u32 quadsUsed;
    u32 modelsUsed;
};
Pool g_pool;
} // namespace

// Takes the next free stretch of the pool, has StandInMeshWrite fill it, then builds the attribute
// and parameter tables that describe it. On failure it returns 0 before touching the model or the
// pool.
s32 StandInMeshModelMake(KZS_MESH_MODEL* model, const StandInQuad* quads, u32 n) {
    if (!model || !quads || n == 0) return 0;
    // The room is compared by subtraction, which cannot wrap because quadsUsed stays within
    // kPoolQuads; quadsUsed + n could.
    if (g_pool.modelsUsed >= kPoolModels || n > kPoolQuads - g_pool.quadsUsed) return 0;
    const u32 q = g_pool.quadsUsed, m = g_pool.modelsUsed;
    f32* positions = &g_pool.positions[q * 12];
    u32* colours = &g_pool.colours[q * 4];
    // A quad takes 19 list bytes: 3 of header and 4 vertices of two 2-byte indices. Indices
    // restart at 0 in each model because its arrays start at its own first quad.
    u8* list = &g_pool.list[StandInListBytes(q)];
    StandInMeshWrite(quads, n, positions, colours, list);
    KZS_MESH_ATTR* attrs = g_pool.attrs[m];
    attrs[0] = {1, 12, (u16)(n * 4), 0, positions, n * 48};
    attrs[1] = {3, 4, (u16)(n * 4), 0, colours, n * 16};
    // 255 ends the attribute list.
    attrs[2] = {255, 0, 0, 0, nullptr, 0};
    KZS_MESH_PARAM* params = g_pool.params[m];
    params[0] = {0, {}, (1u << 16) | (1u << 12) | (4u << 8)}; // position: x, y, z floats
    params[1] = {0, {}, (3u << 16) | (1u << 12) | (5u << 8)}; // colour 0: RGBA bytes
    params[2] = {1, {}, (3u << 2) | (3u << 6)};               // 16-bit indices of both
    g_pool.meshes[m] = {params, 3, list, (s32)StandInListBytes(n)};
    *model = {attrs, nullptr, &g_pool.meshes[m], nullptr, 1, 0, {0.0f, 0.0f, 0.0f}, 0.0f};
    g_pool.quadsUsed += n;
    g_pool.modelsUsed++;
    return 1;
}

// The tube has a square section: radius 10 and thickness 2 give an outer radius of 11, an inner
// one of 9 and z from -1 to 1. A ring takes 48 of the 512 pool quads.
s32 StandInRingModelMake(KZS_MESH_MODEL* model, f32 radius, f32 thickness, u32 argb) {
    // Twelve segments, each its outer, inner, front and back faces.
    constexpr int kSegments = 12;
    StandInQuad quads[kSegments * 4];
    const f32 ro = radius + thickness * 0.5f, ri = radius - thickness * 0.5f, h = thickness * 0.5f;
    const u32 dark = StandInShade(argb, 0.75f);
    for (int i = 0; i < kSegments; i++) {
        // Multiplying before dividing closes the ring: the last segment ends at 12 * 65536 / 12 =
        // 65536, a full turn.
        const KZS_ANGLE a0 = (KZS_ANGLE)(i * 0x10000 / kSegments), a1 = (KZS_ANGLE)((i + 1) * 0x10000 / kSegments);
        const f32 c0 = kzCos(a0), s0 = kzSin(a0), c1 = kzCos(a1), s1 = kzSin(a1);
        quads[i * 4 + 0] = {{{ro * c0, ro * s0, -h}, {ro * c0, ro * s0, h}, {ro * c1, ro * s1, -h}, {ro * c1, ro * s1, h}},
                            argb};
        quads[i * 4 + 1] = {{{ri * c0, ri * s0, h}, {ri * c0, ri * s0, -h}, {ri * c1, ri * s1, h}, {ri * c1, ri * s1, -h}},
                            dark};
        quads[i * 4 + 2] = {{{ri * c0, ri * s0, h}, {ri * c1, ri * s1, h}, {ro * c0, ro * s0, h}, {ro * c1, ro * s1, h}},
                            argb};
        quads[i * 4 + 3] = {{{ri * c1, ri * s1, -h}, {ri * c0, ri * s0, -h}, {ro * c1, ro * s1, -h}, {ro * c0, ro * s0, -h}},
                            argb};
    }
    return StandInMeshModelMake(model, quads, kSegments * 4);
}

// The box is given as x0, y0, z0, x1, y1, z1 and takes six quads of the pool.
s32 StandInBoxModelMake(KZS_MESH_MODEL* model, const f32 box[6], u32 argb) {
    StandInQuad quads[6];
    StandInBoxQuads(quads, box, argb);
    return StandInMeshModelMake(model, quads, 6);
}
