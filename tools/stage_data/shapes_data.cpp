// The shape writer of the data modules (see shape_writer.h): the kinds, colours and quads of the
// shapes, and the one routine that fills a name's store in its form.
#include "tools/stage_data/shape_writer.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Whether the name holds the word, letters compared without case.
bool NameHas(const char* name, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = name; *p; p++) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower((unsigned char)p[i]) == word[i])
            i++;
        if (i == n) return true;
    }
    return false;
}

bool NameHasAny(const char* name, const char* const* words) {
    for (; *words; words++)
        if (NameHas(name, *words)) return true;
    return false;
}

const char* const kRingWords[] = {"ring", "torus", nullptr};
const char* const kDiscWords[] = {"shadow", "disc", "plate", "water", "wave", "haze", "suimen", nullptr};
const char* const kSpriteWords[] = {"spark", "flash", "glow", "beam", "light", "sign", "warning",
                                    "particle", "effect", "sky", "planet", nullptr};

struct KindColour {
    const char* word;
    uint32_t argb;
};
// Colours by the first word found; other names take one of the palette's by their letters.
const KindColour kColours[] = {
    {"shadow", 0xFF202020u}, {"ring", 0xFFF0C020u}, {"spring", 0xFFE03030u}, {"goal", 0xFF3060F0u},
    {"gate", 0xFF30A0E0u},   {"box", 0xFFB07838u},  {"hako", 0xFFB07838u},   {"wood", 0xFFB07838u},
    {"water", 0xFF3080E0u},  {"beam", 0xFFFFF080u}, {"light", 0xFFFFF0A0u},  {"spark", 0xFFFFFFA0u},
    {"golem", 0xFF909080u},  {"egg", 0xFFF0F0E0u},
};
const uint32_t kPalette[] = {0xFFE07040u, 0xFF40C060u, 0xFF6080F0u, 0xFFD060D0u,
                             0xFF40C0C0u, 0xFFC0C040u, 0xFFA070F0u, 0xFFF09090u};

constexpr int kSegments = 12;

void RingQuads(std::vector<ShapeQuad>& out, float radius, float thickness, uint32_t argb) {
    const float ro = radius + thickness * 0.5f, ri = radius - thickness * 0.5f, h = thickness * 0.5f;
    const uint32_t dark = ShapeShade(argb, 0.75f);
    for (int i = 0; i < kSegments; i++) {
        const float a0 = 6.2831853f * (float)i / kSegments, a1 = 6.2831853f * (float)(i + 1) / kSegments;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        out.push_back({{{ro * c0, ro * s0, -h}, {ro * c0, ro * s0, h}, {ro * c1, ro * s1, -h}, {ro * c1, ro * s1, h}},
                       argb});
        out.push_back({{{ri * c0, ri * s0, h}, {ri * c0, ri * s0, -h}, {ri * c1, ri * s1, h}, {ri * c1, ri * s1, -h}},
                       dark});
        out.push_back({{{ri * c0, ri * s0, h}, {ri * c1, ri * s1, h}, {ro * c0, ro * s0, h}, {ro * c1, ro * s1, h}},
                       argb});
        out.push_back({{{ri * c1, ri * s1, -h}, {ri * c0, ri * s0, -h}, {ro * c1, ro * s1, -h}, {ro * c0, ro * s0, -h}},
                       argb});
    }
}

// A flat disc facing up: one quad a segment, its inner corners at the centre.
void DiscQuads(std::vector<ShapeQuad>& out, float radius, float y, uint32_t argb) {
    for (int i = 0; i < kSegments; i++) {
        const float a0 = 6.2831853f * (float)i / kSegments, a1 = 6.2831853f * (float)(i + 1) / kSegments;
        out.push_back({{{0.0f, y, 0.0f},
                        {radius * std::cos(a0), y, radius * std::sin(a0)},
                        {0.0f, y, 0.0f},
                        {radius * std::cos(a1), y, radius * std::sin(a1)}},
                       argb});
    }
}

} // namespace

ShapeKind ShapeKindOf(const char* name) {
    if (NameHasAny(name, kRingWords)) return ShapeKind::Ring;
    if (NameHasAny(name, kDiscWords)) return ShapeKind::Disc;
    if (NameHasAny(name, kSpriteWords)) return ShapeKind::Sprite;
    return ShapeKind::Box;
}

uint32_t ShapeColourOf(const char* name) {
    for (const KindColour& k : kColours)
        if (NameHas(name, k.word)) return k.argb;
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; p++)
        h = (h ^ (unsigned char)*p) * 16777619u;
    return kPalette[h % (sizeof(kPalette) / sizeof(kPalette[0]))];
}

std::vector<ShapeQuad> ShapeQuadsOf(ShapeKind kind, uint32_t argb) {
    std::vector<ShapeQuad> quads;
    switch (kind) {
    case ShapeKind::Box: {
        const float box[6] = {-5.0f, 0.0f, -5.0f, 5.0f, 10.0f, 5.0f};
        quads.resize(6);
        StandInBoxQuads(quads.data(), box, argb);
        break;
    }
    case ShapeKind::Ring:
        RingQuads(quads, 6.0f, 2.0f, argb);
        break;
    case ShapeKind::Disc:
        DiscQuads(quads, 8.0f, 0.2f, argb);
        break;
    case ShapeKind::Sprite: // both faces, so that it shows from either side
        quads.push_back({{{-5.0f, 0.0f, 0.0f}, {-5.0f, 10.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {5.0f, 10.0f, 0.0f}}, argb});
        quads.push_back({{{5.0f, 0.0f, 0.0f}, {5.0f, 10.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, {-5.0f, 10.0f, 0.0f}}, argb});
        break;
    }
    return quads;
}

ShapeStore::ShapeStore(const char* name, ShapeForm form) {
    ShapeWrite(this, name, form);
}

void ShapeWrite(ShapeStore* s, const char* name, ShapeForm form) {
    const ShapeKind kind = ShapeKindOf(name);
    const std::vector<ShapeQuad> quads = ShapeQuadsOf(kind, ShapeColourOf(name));
    switch (form) {
    case ShapeForm::Object:
        s->chunk = ChunkShapeBuild(quads);
        s->chunkModel = {s->chunk.vertexWords.data(), s->chunk.polyWords.data(), {0.0f, kShapeCentreY, 0.0f},
                         kShapeRadius};
        break;
    case ShapeForm::MeshObject:
    case ShapeForm::Mesh:
        MeshShapeModelMake(s->mesh, quads);
        s->mesh.model.center[1] = kShapeCentreY;
        s->mesh.model.radius = kShapeRadius;
        break;
    case ShapeForm::TexList: {
        // One entry named after the list, bound like any other from the archives loaded.
        const char* stem = std::strchr(name, '_');
        s->entry = {stem ? stem + 1 : name, 0, nullptr};
        break;
    }
    case ShapeForm::Motion:
        // The root turns once about y; the other nodes have no keys.
        s->turn[0] = {0, {0, 0, 0}};
        s->turn[1] = {kShapeMotionFrames / 3, {0, 0x5555, 0}};
        s->turn[2] = {2 * kShapeMotionFrames / 3, {0, 0xAAAA, 0}};
        s->turn[3] = {kShapeMotionFrames - 1, {0, 0xFFFF, 0}};
        s->nodes[0][0] = s->turn;
        s->nodes[0][1] = (void*)(uintptr_t)4;
        break;
    case ShapeForm::ShapeMotion: {
        // The root's vertices swell by a quarter about the centre and back.
        for (int k = 0; k < 2; k++) {
            const float scale = k == 0 ? 1.0f : 1.25f;
            for (const ShapeQuad& q : quads)
                for (const auto& c : q.corner) {
                    s->morphValues[k].push_back(c[0] * scale);
                    s->morphValues[k].push_back(kShapeCentreY + (c[1] - kShapeCentreY) * scale);
                    s->morphValues[k].push_back(c[2] * scale);
                }
        }
        s->morph[0] = {0, s->morphValues[0].data()};
        s->morph[1] = {kShapeMorphFrames / 2, s->morphValues[1].data()};
        s->nodes[0][0] = s->morph;
        s->nodes[0][1] = (void*)(uintptr_t)2;
        break;
    }
    }
}
