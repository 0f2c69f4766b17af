// Flat-shaded shapes for the data modules and tests that want something a person can see: quads,
// boxes, rings and discs, each face with its own four vertices, as chunk-model lists (position,
// face normal, ARGB colour: vertex chunk type 42, drawn as untextured strips, polygon chunk type
// 64) or as the arrays and display list of a mesh model (positions, RGBA colours, one strip per
// quad). The chunk words are in host order; a console image writes them as big-endian words
// (floats by their bits). Header-only, so that the data modules built alone can use it too.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "src/Kzutil/kzmodel.h"

struct ShapeQuad {
    f32 corner[4][3]; // strip order a b c d; the face looks along (b - a) x (c - a)
    u32 argb;
};

inline uint32_t ShapeFloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A colour scaled by a shade factor (alpha kept).
inline uint32_t ShapeShade(uint32_t argb, float k) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float v = (float)((argb >> shift) & 0xFF) * k;
        out |= (uint32_t)(v > 255.0f ? 255.0f : v) << shift;
    }
    return out;
}

// The six faces of an axis-aligned box (x0, y0, z0, x1, y1, z1): the top in the colour, the
// sides a little darker, the bottom darkest, so that its edges show under flat shading.
inline void ShapeBoxQuads(ShapeQuad out[6], const float b[6], uint32_t argb) {
    const float x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
    const uint32_t top = argb, side = ShapeShade(argb, 0.8f), front = ShapeShade(argb, 0.65f),
                   bottom = ShapeShade(argb, 0.5f);
    out[0] = {{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z0}, {x1, y1, z1}}, top};
    out[1] = {{{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}}, bottom};
    out[2] = {{{x0, y0, z0}, {x0, y1, z0}, {x1, y0, z0}, {x1, y1, z0}}, front};
    out[3] = {{{x1, y0, z1}, {x1, y1, z1}, {x0, y0, z1}, {x0, y1, z1}}, front};
    out[4] = {{{x0, y0, z1}, {x0, y1, z1}, {x0, y0, z0}, {x0, y1, z0}}, side};
    out[5] = {{{x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, {x1, y1, z1}}, side};
}

inline void ShapeBox(std::vector<ShapeQuad>& out, float x0, float y0, float z0, float x1, float y1, float z1,
                     uint32_t argb) {
    const float box[6] = {x0, y0, z0, x1, y1, z1};
    const size_t at = out.size();
    out.resize(at + 6);
    ShapeBoxQuads(&out[at], box, argb);
}

// A ring of the given radius standing in the x-y plane about the origin: per segment its outer,
// inner, front and back faces.
inline void ShapeRing(std::vector<ShapeQuad>& out, float radius, float thickness, int segments,
                      uint32_t argb) {
    const float ro = radius + thickness * 0.5f, ri = radius - thickness * 0.5f, h = thickness * 0.5f;
    const uint32_t dark = ShapeShade(argb, 0.75f);
    for (int i = 0; i < segments; i++) {
        const float a0 = 6.2831853f * (float)i / (float)segments,
                    a1 = 6.2831853f * (float)(i + 1) / (float)segments;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        out.push_back(
            {{{ro * c0, ro * s0, -h}, {ro * c0, ro * s0, h}, {ro * c1, ro * s1, -h}, {ro * c1, ro * s1, h}},
             argb});
        out.push_back(
            {{{ri * c0, ri * s0, h}, {ri * c0, ri * s0, -h}, {ri * c1, ri * s1, h}, {ri * c1, ri * s1, -h}},
             dark});
        out.push_back(
            {{{ri * c0, ri * s0, h}, {ri * c1, ri * s1, h}, {ro * c0, ro * s0, h}, {ro * c1, ro * s1, h}},
             argb});
        out.push_back(
            {{{ri * c1, ri * s1, -h}, {ri * c0, ri * s0, -h}, {ro * c1, ro * s1, -h}, {ro * c0, ro * s0, -h}},
             argb});
    }
}

// A flat disc facing up at height y: one quad a segment, its inner corners at the centre.
inline void ShapeDisc(std::vector<ShapeQuad>& out, float radius, float y, int segments, uint32_t argb) {
    for (int i = 0; i < segments; i++) {
        const float a0 = 6.2831853f * (float)i / (float)segments,
                    a1 = 6.2831853f * (float)(i + 1) / (float)segments;
        out.push_back({{{0.0f, y, 0.0f},
                        {radius * std::cos(a0), y, radius * std::sin(a0)},
                        {0.0f, y, 0.0f},
                        {radius * std::cos(a1), y, radius * std::sin(a1)}},
                       argb});
    }
}

// Bytes of the display list of n quads.
constexpr uint32_t ShapeListBytes(uint32_t quads) {
    return quads * 19;
}

// Writes the mesh arrays of n quads (at most 16384): 12 floats of positions and 4 colour words
// (the value 0xRRGGBBAA) a quad, and a display list of one strip block (code 0x98, count, then
// 16-bit big-endian indices of position and colour a vertex) a quad.
inline void ShapeMeshWrite(const ShapeQuad* quads, uint32_t n, float* positions, uint32_t* colours,
                           uint8_t* list) {
    uint32_t v = 0;
    for (uint32_t q = 0; q < n; q++) {
        *list++ = 0x98;
        *list++ = 0;
        *list++ = 4;
        for (const auto& c : quads[q].corner) {
            for (float x : c)
                *positions++ = x;
            *colours++ = (quads[q].argb << 8) | (quads[q].argb >> 24);
            for (int k = 0; k < 2; k++) {
                *list++ = (uint8_t)(v >> 8);
                *list++ = (uint8_t)v;
            }
            v++;
        }
    }
}

struct ChunkShape {
    std::vector<uint32_t> vertexWords; // one type-42 chunk, then the end word 0xFF
    std::vector<uint16_t> polyWords;   // one type-64 strip chunk, then the end word 0x00FF
};

// The direction a quad faces (the cross product of its edges from corner 0 to corners 1 and 2),
// not of unit length.
inline void ShapeQuadFacing(const ShapeQuad& q, float out[3]) {
    float e1[3], e2[3];
    for (int k = 0; k < 3; k++)
        e1[k] = q.corner[1][k] - q.corner[0][k], e2[k] = q.corner[2][k] - q.corner[0][k];
    out[0] = e1[1] * e2[2] - e1[2] * e2[1];
    out[1] = e1[2] * e2[0] - e1[0] * e2[2];
    out[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

// The chunk lists of a set of quads (at most 2048: the vertices must fit the work buffer).
inline ChunkShape ChunkShapeBuild(const std::vector<ShapeQuad>& quads) {
    ChunkShape s;
    const uint32_t n = (uint32_t)quads.size() * 4;
    s.vertexWords.push_back(((1u + n * 7u) << 16) | 42u);
    s.vertexWords.push_back(n << 16); // vertices 0..n-1 of the work buffer
    for (const ShapeQuad& q : quads) {
        float nrm[3];
        ShapeQuadFacing(q, nrm);
        const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        for (float& v : nrm)
            v = len > 0.0f ? v / len : 0.0f;
        for (const auto& c : q.corner) {
            for (float v : c)
                s.vertexWords.push_back(ShapeFloatBits(v));
            for (float v : nrm)
                s.vertexWords.push_back(ShapeFloatBits(v));
            s.vertexWords.push_back(q.argb);
        }
    }
    s.vertexWords.push_back(0xFFu);
    const uint32_t strips = (uint32_t)quads.size();
    s.polyWords.push_back(64);                             // strip chunk, flags 0
    s.polyWords.push_back((uint16_t)(1 + strips * 5));     // its size in halfwords
    s.polyWords.push_back((uint16_t)strips);               // strips, no extra layers
    for (uint32_t i = 0; i < strips; i++) {
        s.polyWords.push_back(4);
        for (uint16_t k = 0; k < 4; k++)
            s.polyWords.push_back((uint16_t)(i * 4 + k));
    }
    s.polyWords.push_back(0x00FF);
    return s;
}

// A set of quads as one node of a model tree (at the origin, unit scale) over its chunk model,
// with the lists it points into: made in place, never copied.
struct ChunkShapeNode {
    ChunkShape shape;
    KZS_CHUNK_MODEL model{};
    KZS_OBJECT node{};
};

inline void ChunkShapeNodeMake(ChunkShapeNode& d, const std::vector<ShapeQuad>& quads, float radius) {
    d.shape = ChunkShapeBuild(quads);
    d.model = {d.shape.vertexWords.data(), d.shape.polyWords.data(), {0.0f, 0.0f, 0.0f}, radius};
    d.node = {};
    d.node.model = &d.model;
    d.node.scale[0] = d.node.scale[1] = d.node.scale[2] = 1.0f;
}

struct MeshShape {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint32_t> colours; // per vertex, the value 0xRRGGBBAA
    std::vector<uint8_t> list;     // display list: a strip block (0x98) per quad, 16-bit indices
                                   // of position and colour
};

// The mesh arrays of a set of quads (at most 16384: 16-bit indices).
inline MeshShape MeshShapeBuild(const std::vector<ShapeQuad>& quads) {
    MeshShape s;
    const u32 n = (u32)quads.size();
    s.positions.resize(n * 12);
    s.colours.resize(n * 4);
    s.list.resize(ShapeListBytes(n));
    ShapeMeshWrite(quads.data(), n, s.positions.data(), s.colours.data(), s.list.data());
    return s;
}

// The records of a drawn mesh model over a shape's arrays: one opaque mesh whose parameters
// describe them (float positions, RGBA colours, 16-bit indices of both). They point into
// themselves and into the arrays: made in place, never copied.
struct MeshShapeRecords {
    KZS_MESH_ATTR attrs[3]{};
    KZS_MESH_PARAM params[3]{};
    KZS_MESH mesh{};
    KZS_MESH_MODEL model{};
};

inline void MeshShapeRecordsPoint(MeshShapeRecords& d, MeshShape& shape) {
    const u16 n = (u16)shape.colours.size();
    d.attrs[0] = {1, 12, n, 0, shape.positions.data(), (u32)(shape.positions.size() * 4)};
    d.attrs[1] = {3, 4, n, 0xA8, shape.colours.data(), (u32)(shape.colours.size() * 4)}; // a list the tints recolour
    d.attrs[2] = {255, 0, 0, 0, nullptr, 0};
    d.params[0] = {0, {}, (1u << 16) | (1u << 12) | (4u << 8)}; // position: xyz floats
    d.params[1] = {0, {}, (3u << 16) | (1u << 12) | (5u << 8)}; // colour 0: RGBA bytes
    d.params[2] = {1, {}, (3u << 2) | (3u << 6)};               // 16-bit indices of both
    d.mesh = {d.params, 3, shape.list.data(), (s32)shape.list.size()};
    d.model = {d.attrs, nullptr, &d.mesh, nullptr, 1, 0, {0.0f, 0.0f, 0.0f}, 0.0f};
}

// A drawn mesh model of a set of quads with its arrays.
struct MeshShapeModel : MeshShapeRecords {
    MeshShape shape;
};

inline void MeshShapeModelMake(MeshShapeModel& d, const std::vector<ShapeQuad>& quads) {
    d.shape = MeshShapeBuild(quads);
    MeshShapeRecordsPoint(d, d.shape);
}
