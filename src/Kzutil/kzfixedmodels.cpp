// The library's fixed object trees: seven primitive shapes (plate, cylinder, box, cone, ball,
// disc, diamond) drawn by DrawModelTransformed, and the built-in object. Each is one node over a
// chunk model of this program's own making: a position-and-normal vertex chunk (type 41) and
// untextured strip chunks (type 64), every shape fitting the unit sphere's scale (radius or half
// size 1, centred on the origin), built once on first use into static storage.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"

namespace {

constexpr u32 kVertexWords = 1024; // per shape: header, index word, 6 words a vertex, end
constexpr u32 kPolygonWords = 512; // per shape: header, size, strip header, strips, end
constexpr s32 kRound = 12;         // segments around the round shapes
constexpr s32 kStacks = 8;         // bands of the ball

// Writes one shape's two chunk lists.
struct ShapeBuilder {
    u32* vertices; // kVertexWords
    u16* polygons; // kPolygonWords
    u32 vertexCount = 0;
    u32 polygonWord = 3; // after the strip chunk's header, size and strip header
    u32 strips = 0;

    u16 Vertex(f32 x, f32 y, f32 z, f32 nx, f32 ny, f32 nz) {
        const f32 words[6] = {x, y, z, nx, ny, nz};
        std::memcpy(&vertices[2 + vertexCount * 6], words, sizeof words);
        return static_cast<u16>(vertexCount++);
    }
    void Strip(const u16* indices, s32 count) {
        polygons[polygonWord++] = static_cast<u16>(count);
        for (s32 i = 0; i < count; ++i)
            polygons[polygonWord++] = indices[i];
        ++strips;
    }
    // Closes both lists: chunk headers, counts and end chunks.
    void Finish() {
        vertices[0] = ((1 + vertexCount * 6) << 16) | 41;
        vertices[1] = vertexCount << 16; // first work-buffer entry 0
        vertices[2 + vertexCount * 6] = 0xFF;
        polygons[0] = 64;
        polygons[1] = static_cast<u16>(polygonWord - 2);
        polygons[2] = static_cast<u16>(strips);
        polygons[polygonWord] = 0x00FF;
    }
};

f32 Cos(s32 i, s32 n) {
    return std::cos(6.2831853f * static_cast<f32>(i) / static_cast<f32>(n));
}
f32 Sin(s32 i, s32 n) {
    return std::sin(6.2831853f * static_cast<f32>(i) / static_cast<f32>(n));
}

// A flat round face at height y facing up (ny 1) or down (ny -1), as one triangle per segment.
void RoundFace(ShapeBuilder& b, f32 y, f32 ny) {
    const u16 centre = b.Vertex(0.0f, y, 0.0f, 0.0f, ny, 0.0f);
    u16 rim[kRound + 1];
    for (s32 i = 0; i <= kRound; ++i)
        rim[i] = b.Vertex(Cos(i, kRound), y, Sin(i, kRound), 0.0f, ny, 0.0f);
    for (s32 i = 0; i < kRound; ++i) {
        const u16 tri[3] = {rim[i], centre, rim[i + 1]};
        b.Strip(tri, 3);
    }
}

void Plate(ShapeBuilder& b) {
    const u16 q[4] = {b.Vertex(-1, 0, -1, 0, 1, 0), b.Vertex(-1, 0, 1, 0, 1, 0), b.Vertex(1, 0, -1, 0, 1, 0),
                      b.Vertex(1, 0, 1, 0, 1, 0)};
    b.Strip(q, 4);
}

void Box(ShapeBuilder& b) {
    // Per face: the normal axis and sign; the face's four corners span the other two axes.
    for (s32 axis = 0; axis < 3; ++axis) {
        for (s32 sign = -1; sign <= 1; sign += 2) {
            u16 q[4];
            for (s32 k = 0; k < 4; ++k) {
                f32 p[3], n[3] = {0, 0, 0};
                p[axis] = static_cast<f32>(sign);
                p[(axis + 1) % 3] = (k & 2) ? 1.0f : -1.0f;
                p[(axis + 2) % 3] = (k & 1) ? 1.0f : -1.0f;
                n[axis] = static_cast<f32>(sign);
                q[k] = b.Vertex(p[0], p[1], p[2], n[0], n[1], n[2]);
            }
            b.Strip(q, 4);
        }
    }
}

void Cylinder(ShapeBuilder& b) {
    u16 side[2 * (kRound + 1)];
    for (s32 i = 0; i <= kRound; ++i) {
        const f32 c = Cos(i, kRound), s = Sin(i, kRound);
        side[2 * i] = b.Vertex(c, 1.0f, s, c, 0.0f, s);
        side[2 * i + 1] = b.Vertex(c, -1.0f, s, c, 0.0f, s);
    }
    b.Strip(side, 2 * (kRound + 1));
    RoundFace(b, 1.0f, 1.0f);
    RoundFace(b, -1.0f, -1.0f);
}

void Cone(ShapeBuilder& b) {
    // Apex at y 1, base of radius 1 at y -1; side normals lean up by the slope (rise 2, run 1).
    const f32 ny = 1.0f / std::sqrt(5.0f), nr = 2.0f / std::sqrt(5.0f);
    for (s32 i = 0; i < kRound; ++i) {
        const f32 cm = Cos(2 * i + 1, 2 * kRound), sm = Sin(2 * i + 1, 2 * kRound);
        const u16 tri[3] = {
            b.Vertex(Cos(i, kRound), -1.0f, Sin(i, kRound), nr * Cos(i, kRound), ny, nr * Sin(i, kRound)),
            b.Vertex(0.0f, 1.0f, 0.0f, nr * cm, ny, nr * sm),
            b.Vertex(Cos(i + 1, kRound), -1.0f, Sin(i + 1, kRound), nr * Cos(i + 1, kRound), ny,
                     nr * Sin(i + 1, kRound))};
        b.Strip(tri, 3);
    }
    RoundFace(b, -1.0f, -1.0f);
}

void Ball(ShapeBuilder& b) {
    u16 ring[kStacks + 1][kRound + 1];
    for (s32 j = 0; j <= kStacks; ++j) {
        const f32 y = Cos(j, 2 * kStacks), r = Sin(j, 2 * kStacks);
        for (s32 i = 0; i <= kRound; ++i) {
            const f32 x = r * Cos(i, kRound), z = r * Sin(i, kRound);
            ring[j][i] = b.Vertex(x, y, z, x, y, z);
        }
    }
    for (s32 j = 0; j < kStacks; ++j) {
        u16 band[2 * (kRound + 1)];
        for (s32 i = 0; i <= kRound; ++i) {
            band[2 * i] = ring[j][i];
            band[2 * i + 1] = ring[j + 1][i];
        }
        b.Strip(band, 2 * (kRound + 1));
    }
}

void Disc(ShapeBuilder& b) {
    RoundFace(b, 0.0f, 1.0f);
}

void Diamond(ShapeBuilder& b) {
    // Eight faces between the tips (0, +-1, 0) and the four points of the unit square's corners
    // on the axes; each face carries its own normal.
    const f32 ring[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    const f32 n = 1.0f / std::sqrt(3.0f);
    for (s32 tip = -1; tip <= 1; tip += 2) {
        for (s32 i = 0; i < 4; ++i) {
            const f32 nx = (ring[i][0] + ring[i + 1][0]) * n, nz = (ring[i][1] + ring[i + 1][1]) * n;
            const f32 ny = static_cast<f32>(tip) * n;
            const u16 tri[3] = {b.Vertex(ring[i][0], 0.0f, ring[i][1], nx, ny, nz),
                                b.Vertex(0.0f, static_cast<f32>(tip), 0.0f, nx, ny, nz),
                                b.Vertex(ring[i + 1][0], 0.0f, ring[i + 1][1], nx, ny, nz)};
            b.Strip(tri, 3);
        }
    }
}

struct FixedShape {
    void (*build)(ShapeBuilder& b);
    f32 radius; // of the bounding sphere
};
const FixedShape kShapes[KZ_FIXED_MODEL_COUNT] = {
    {Plate, 1.4142136f}, {Cylinder, 1.4142136f}, {Box, 1.7320508f}, {Cone, 1.4142136f},
    {Ball, 1.0f},        {Disc, 1.0f},           {Diamond, 1.0f},
};

u32 g_vertexLists[KZ_FIXED_MODEL_COUNT][kVertexWords];
u16 g_polygonLists[KZ_FIXED_MODEL_COUNT][kPolygonWords];
KZS_CHUNK_MODEL g_models[KZ_FIXED_MODEL_COUNT];
KZS_OBJECT g_trees[KZ_FIXED_MODEL_COUNT];
KZS_OBJECT g_builtin;
bool g_built = false;

void BuildAll() {
    if (g_built) return;
    for (s32 m = 0; m < KZ_FIXED_MODEL_COUNT; ++m) {
        ShapeBuilder b{g_vertexLists[m], g_polygonLists[m]};
        kShapes[m].build(b);
        b.Finish();
        g_models[m] =
            KZS_CHUNK_MODEL{g_vertexLists[m], g_polygonLists[m], {0.0f, 0.0f, 0.0f}, kShapes[m].radius};
        // One node drawn at the caller's matrix (no transform of its own).
        g_trees[m] = KZS_OBJECT{7, &g_models[m], {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    }
    g_builtin = g_trees[2]; // the built-in object is the box
    g_built = true;
}

} // namespace

KZS_OBJECT* kzFixedTree(s32 index) {
    if (index < 0 || index >= KZ_FIXED_MODEL_COUNT) return nullptr;
    BuildAll();
    return &g_trees[index];
}

KZS_OBJECT* kzBuiltinObjectTree() {
    BuildAll();
    return &g_builtin;
}
