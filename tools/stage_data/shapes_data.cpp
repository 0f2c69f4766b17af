// The shape writer of the data modules (see shape_writer.h): the kinds, colours and quads of the
// shapes, and the one routine that fills a name's store in its form.
#include "tools/stage_data/shape_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

namespace {

// The name in lower case (ASCII letters), for the word searches below: every module load runs
// them over thousands of names.
std::string Lower(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

// Whether the name holds the word (written in lower case), letters compared without case.
bool NameHas(const std::string& lower, const char* word) {
    for (const char* p = lower.c_str(); *p; p++) {
        if (*p != word[0]) continue;
        size_t i = 1;
        while (word[i] && p[i] == word[i])
            i++;
        if (!word[i]) return true;
    }
    return false;
}

bool NameHasAny(const std::string& lower, const char* const* words) {
    for (; *words; words++)
        if (NameHas(lower, *words)) return true;
    return false;
}

const char* const kRingWords[] = {"ring", "torus", nullptr};
// Stage 21's sand-flow sheets and their edges lie at the stage's origin, where the demo data starts
// the player: flat plates, not boxes standing in front of the player.
const char* const kDiscWords[] = {"shadow", "disc", "plate", "water", "wave", "haze", "suimen", "sandflow", "sandedge",
                                  nullptr};
#ifdef ZEL_DEMO_SHAPES
// Stage 22's blinking panels and animated background pieces are nodes at the stage's origin, where
// the demo data starts the player: in the demo set they are flat plates, not a block around the
// player (the tests' module keeps them boxes).
const char* const kDemoPlateWords[] = {"stg22_panel", "stg22_piece", nullptr};
#endif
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

// A set of quads' chunk lists and mesh arrays, built when a form first asks for them: each store
// copies them into arrays of its own.
struct ShapeBuilds {
    std::optional<ChunkShape> chunk;
    std::optional<MeshShape> mesh;
};

// The shape of a kind in a colour: its quads and what was built from them.
struct ShapeBuilt {
    ShapeKind kind;
    uint32_t argb;
    std::vector<ShapeQuad> quads;
    ShapeBuilds builds;
};

// The shapes built while the module loads (freed when it is unloaded, one exit handler for them
// all). Internal to each module that holds shapes. The names' shapes come in a few dozen kinds and
// colours, each built once per load; every store copies what it points at into HeldStore.
struct ShapeArrays {
    std::deque<ShapeBuilt> named;
};
ShapeArrays& Arrays() {
    static ShapeArrays arrays;
    return arrays;
}

// The store in the module's data segment that the records' arrays are copied into.
constexpr size_t kHeldBytes = 12u << 20;
alignas(16) uint8_t HeldStore[kHeldBytes];
size_t HeldUsed;

ShapeKind KindOfLower(const std::string& lower) {
#ifdef ZEL_DEMO_SHAPES
    if (NameHasAny(lower, kDemoPlateWords)) return ShapeKind::Disc;
#endif
    if (NameHasAny(lower, kRingWords)) return ShapeKind::Ring;
    if (NameHasAny(lower, kDiscWords)) return ShapeKind::Disc;
    if (NameHasAny(lower, kSpriteWords)) return ShapeKind::Sprite;
    return ShapeKind::Box;
}

uint32_t ColourOfLower(const std::string& lower, const char* name) {
    for (const KindColour& k : kColours)
        if (NameHas(lower, k.word)) return k.argb;
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; p++)
        h = (h ^ (unsigned char)*p) * 16777619u;
    return kPalette[h % (sizeof(kPalette) / sizeof(kPalette[0]))];
}

// What a name asks for. The lowered name lives only in here, where nothing can throw: a string
// destroyed on an unwinding path would call out to the C++ library, which then binds its own
// calls to the module's copy and keeps the module loaded after it is released.
struct NameLook {
    ShapeKind kind;
    uint32_t argb;
    bool part; // a garden creature's body part (the demo set's small boxes)
};
NameLook LookOf(const char* name) {
    const std::string lower = Lower(name);
#ifdef ZEL_DEMO_SHAPES
    return {KindOfLower(lower), ColourOfLower(lower, name), NameHas(lower, "al_part")};
#else
    return {KindOfLower(lower), ColourOfLower(lower, name), false};
#endif
}

// The shape of a kind in a colour, built at its first name.
ShapeBuilt& NamedShape(ShapeKind kind, uint32_t argb) {
    for (ShapeBuilt& b : Arrays().named)
        if (b.kind == kind && b.argb == argb) return b;
    return Arrays().named.emplace_back(ShapeBuilt{kind, argb, ShapeQuadsOf(kind, argb), {}});
}

void ShapeWriteBuilt(ShapeStore* s, const std::vector<ShapeQuad>& quads, ShapeBuilds& builds, ShapeForm form,
                     float centreY, float radius, const char* entryName);

} // namespace

ShapeKind ShapeKindOf(const char* name) {
    return KindOfLower(Lower(name));
}

uint32_t ShapeColourOf(const char* name) {
    return ColourOfLower(Lower(name), name);
}

std::vector<ShapeQuad> ShapeQuadsOf(ShapeKind kind, uint32_t argb) {
    std::vector<ShapeQuad> quads;
    switch (kind) {
    case ShapeKind::Box:
        ShapeBox(quads, -5.0f, 0.0f, -5.0f, 5.0f, 10.0f, 5.0f, argb);
        break;
    case ShapeKind::Ring:
        ShapeRing(quads, 6.0f, 2.0f, kSegments, argb);
        break;
    case ShapeKind::Disc:
        ShapeDisc(quads, 8.0f, 0.2f, kSegments, argb);
        break;
    case ShapeKind::Sprite: // both faces, so that it shows from either side
        quads.push_back({{{-5.0f, 0.0f, 0.0f}, {-5.0f, 10.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {5.0f, 10.0f, 0.0f}}, argb});
        quads.push_back({{{5.0f, 0.0f, 0.0f}, {5.0f, 10.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, {-5.0f, 10.0f, 0.0f}}, argb});
        break;
    }
    return quads;
}

ShapeStore::ShapeStore(const char* name, ShapeForm form) {
    const char* stem = std::strchr(name, '_');
    const char* entryName = stem ? stem + 1 : name;
    if (form == ShapeForm::TexList || form == ShapeForm::Motion) { // neither reads the shape
        ShapeWrite(this, {}, form, kShapeCentreY, kShapeRadius, entryName);
        return;
    }
    const NameLook look = LookOf(name);
#ifdef ZEL_DEMO_SHAPES
    // The garden creature's body parts (wings, horns, hands ... of its evolution stages) sit on a
    // creature a few units tall: in the demo set they are small boxes, not boxes as large as a
    // player that hide the creature and everything behind it.
    if (look.part) {
        std::vector<ShapeQuad> quads;
        ShapeBox(quads, -0.6f, 0.0f, -0.6f, 0.6f, 1.2f, 0.6f, look.argb);
        ShapeWrite(this, quads, form, 0.6f, 1.1f, entryName);
        return;
    }
#endif
    ShapeBuilt& b = NamedShape(look.kind, look.argb);
    ShapeWriteBuilt(this, b.quads, b.builds, form, kShapeCentreY, kShapeRadius, entryName);
}

ShapeStore::ShapeStore(const std::vector<ShapeQuad>& quads, ShapeForm form, float centreY, float radius) {
    ShapeWrite(this, quads, form, centreY, radius, "");
}

ShapeModelStore::ShapeModelStore(const char* name) {
    const NameLook look = LookOf(name);
    ShapeBuilt& b = NamedShape(look.kind, look.argb);
    if (!b.builds.chunk) b.builds.chunk = ChunkShapeBuild(b.quads);
    const ChunkShape& chunk = *b.builds.chunk;
    // Lists that do not fit (no shape kind is that large) leave an empty model: its end words.
    if (chunk.vertexWords.size() > (size_t)kShapeModelVertexWords ||
        chunk.polyWords.size() > (size_t)kShapeModelPolyWords) {
        vertexWords[0] = 0xFFu;
        polyWords[0] = 0x00FFu;
        return;
    }
    std::copy(chunk.vertexWords.begin(), chunk.vertexWords.end(), vertexWords);
    std::copy(chunk.polyWords.begin(), chunk.polyWords.end(), polyWords);
}

void* ShapeHold(const void* data, size_t bytes) {
    if (!data || bytes == 0) return nullptr;
    const size_t at = (HeldUsed + 15) & ~(size_t)15;
    if (at > kHeldBytes || bytes > kHeldBytes - at) {
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "data module: its %u-byte store of shape arrays is full\n",
                         (unsigned)kHeldBytes);
        said = true;
        return nullptr;
    }
    HeldUsed = at + bytes;
    return std::memcpy(HeldStore + at, data, bytes);
}

void MeshShapeRecordsHold(MeshShapeRecords& d) {
    for (int i = 0; i < 2; i++)
        d.attrs[i].data = ShapeHold(d.attrs[i].data, d.attrs[i].dataSize);
    d.mesh.primitives =
        ShapeHold(d.mesh.primitives, d.mesh.primitiveSize > 0 ? (size_t)d.mesh.primitiveSize : 0);
}

void ShapeWrite(ShapeStore* s, const std::vector<ShapeQuad>& quads, ShapeForm form, float centreY,
                float radius, const char* entryName) {
    ShapeBuilds once; // built for this store alone
    ShapeWriteBuilt(s, quads, once, form, centreY, radius, entryName);
}

namespace {

void ShapeWriteBuilt(ShapeStore* s, const std::vector<ShapeQuad>& quads, ShapeBuilds& builds, ShapeForm form,
                     float centreY, float radius, const char* entryName) {
    switch (form) {
    case ShapeForm::Object:
    {
        if (!builds.chunk) builds.chunk = ChunkShapeBuild(quads);
        s->chunkModel = {ShapeHold(builds.chunk->vertexWords),
                         ShapeHold(builds.chunk->polyWords),
                         {0.0f, centreY, 0.0f},
                         radius};
        break;
    }
    case ShapeForm::MeshObject:
    case ShapeForm::Mesh:
        if (!builds.mesh) builds.mesh = MeshShapeBuild(quads);
        MeshShapeRecordsPoint(s->mesh, *builds.mesh);
        MeshShapeRecordsHold(s->mesh);
        s->mesh.model.center[1] = centreY;
        s->mesh.model.radius = radius;
        break;
    case ShapeForm::TexList:
        // One entry named after the list, bound like any other from the archives loaded.
        s->entry = {entryName, 0, nullptr};
        break;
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
        std::vector<float> values[2];
        for (int k = 0; k < 2; k++) {
            const float scale = k == 0 ? 1.0f : 1.25f;
            for (const ShapeQuad& q : quads)
                for (const auto& c : q.corner) {
                    values[k].push_back(c[0] * scale);
                    values[k].push_back(centreY + (c[1] - centreY) * scale);
                    values[k].push_back(c[2] * scale);
                }
        }
        s->morph[0] = {0, ShapeHold(values[0])};
        s->morph[1] = {kShapeMorphFrames / 2, ShapeHold(values[1])};
        s->nodes[0][0] = s->morph;
        s->nodes[0][1] = (void*)(uintptr_t)2;
        break;
    }
    }
}

} // namespace
