// The creature's body: a private copy of its kind's shape tree from "AL_RootObject", morphed
// between the six shapes of its row (and, for a child, the hero or dark child row) by the slot's
// two axes, growth and alignment; the per-vertex spring parameters, the rest world matrices and
// the per-step shape work.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// Turns a creature slot's kind, axes, growth and alignment into a drawable body that hangs on its
// task. PemuShapeBuild clones the kind's tree, numbers the clones in drawing order and lists the
// source trees in that same order, so one index n finds a node, its morph flags and its sources.
// PemuMorph then blends the sources into the clones, and the spring and rest matrix passes measure
// the result. PemuShapeStep repeats the morph and spring passes when bit 2 of lookFlags is set.
// PemuShapeFree must come before another build, which overwrites the body's pointers.
PemuShapeRecord PemuShapeTable[PEMU_SHAPE_RECORDS] = {
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.6f, 0.02f, 0.2f, {0.0f, 0.2f, 0.2f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.2f, 0.1f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.1f, 0.01f, 0.1f, {0.0f, -1.5f, -0.2f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.3f, 0.25f, {0.0f, 0.2f, 0.5f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.2f, 0.1f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.1f, 0.01f, 0.1f, {0.0f, -1.5f, -0.2f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.8f, 0.0f, 0.05f, {0.0f, 1.2f, 1.25f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.15f, 0.0f, {0.0f, 0.5f, 0.25f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
    {0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, 0.0f, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}},
};

namespace {
// Indexed by a node's place in drawing order. MorphNode tests two bits: 1 blends vertices and
// material bytes, 2 blends position and angles. So 3 does both, 5 acts as 1, and 4 or 0 leaves the
// node as it was cloned.
const u8 kMorphFlags[PEMU_NODE_COUNT] = {2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 4, 5,
                                         2, 4, 5, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 0, 2, 2, 2, 3, 2, 3};
// Places in drawing order of the nodes whose spring values are measured in the space of the
// nearest node above them, not in their own. A change in the order of the trees moves these
// numbers as well.
const s32 kSpringNodes[14] = {3, 6, 8, 10, 13, 18, 21, 23, 24, 25, 26, 27, 37, 39};
constexpr u32 kVertexListMax = 0x40000; // words a vertex list copy may take before its end chunk

// Both counters run through the whole recursion of NodeClone and are set to 0 by PemuShapeBuild,
// so two builds must not overlap.
s32 g_nodeCount = 0;
s32 g_shapeCount = 0;

bool IsSpringNode(s32 n) {
    for (s32 s : kSpringNodes)
        if (s == n) return true;
    return false;
}

// The shape rows' table: 24 rows of six trees, the whole table within the data module's data.
KZS_OBJECT** RootTable() {
    // The rows answer to kinds 2 to 25 (row = kind - 2), six tree roots each, so 144 pointers must
    // fit before a single one is used.
    auto** table = static_cast<KZS_OBJECT**>(GetDataExport("AL_RootObject"));
    if (table && !DataRecordWithin(table, 24 * 6 * sizeof(KZS_OBJECT*), "creature shape")) return nullptr;
    return table;
}

// A source or reference node of a shape tree: read only within its image (holder the node that
// names it) and no further than a chain may run; a refused node ends its branch.
const KZS_OBJECT* SourceNodeRead(const void* holder, const KZS_OBJECT* node, u32* step) {
    // The step count goes up for refused nodes too. The caller keeps one count per tree, which
    // also bounds a chain that loops back on itself.
    return DataChainNode(holder, node, (*step)++, "creature shape") ? node : nullptr;
}
// A node's chunk model when it lies within the image its node lies in (or is the program's own).
const KZS_CHUNK_MODEL* SourceModelRead(const KZS_OBJECT* node) {
    const void* m = node ? node->model : nullptr;
    if (!m) return nullptr;
    // A model pointer that is not on a 4-byte boundary gets room 0 and is refused like one that
    // leaves the image.
    const u32 room = (uintptr_t)m % 4 == 0 ? ConvertRoomHeld(node, m, "creature shape") : 0;
    if (room == CONVERT_ROOM_MADE || room >= sizeof(KZS_CHUNK_MODEL)) return static_cast<const KZS_CHUNK_MODEL*>(m);
    GameLogRefuse("creature shape", "PemuShapeBuild: a node's model at %p lies past its image; left out", m);
    return nullptr;
}

// The vertices (positions with normals, 24 bytes each) of a list's first chunk and their count,
// when the chunk is of that kind and its chunk and the list's room hold the count; else null. The
// list is the one model names, read only where model may lead (null: a list of the program's).
const u8* PosNormalVertices(const void* list, u32* count, const KZS_CHUNK_MODEL* model = nullptr) {
    const auto* w = static_cast<const u32*>(list);
    const u32 room = model ? kzModelVertexListRoom(model) : kzVertexListRoom(w);
    // The whole low half of the first word is compared, so a type 41 chunk with any flag bit set
    // is turned down as well. Two words are needed because the count stands in the second.
    if (room < 2 || (w[0] & 0xFFFF) != 41) return nullptr;
    const u32 size = w[0] >> 16;
    const u32 n = w[1] >> 16;
    // The size counts the words after the first one: the count word and six words per vertex. Ten
    // vertices need a size of at least 61 and a list room of at least 62 words.
    if (size < 1 || 1 + static_cast<u64>(size) > room || 1 + static_cast<u64>(n) * 6 > size) {
        GameLogRefuse("garden model", "PemuShapeBuild: %u vertices do not fit their chunk or its list", n);
        return nullptr;
    }
    *count = n;
    // Vertices begin after the two header words, at byte 8. PemuShapeBuild uses the same 8 bytes
    // to set liveVertices.
    return reinterpret_cast<const u8*>(w + 2);
}

}  // namespace

// Words of a vertex list up to and including its end chunk (the first word 255); 0 when it has
// none within the limit.
u32 VertexListWords(const u32* list, const KZS_CHUNK_MODEL* model) {
    // Chunk by chunk within the list's room: a word 255 among the vertices is no end.
    if (model && !kzChunkModelListHeld(model, list)) return 0;
    const u32 room = kzVertexListRoom(list);
    for (u32 i = 0; i < kVertexListMax;) {
        // The start of the chunk is kept because the step moves i on. With one 62-word chunk
        // before it, the end chunk starts at 62 and the result is 63.
        const u32 at = i;
        KzVertexChunk chunk;
        const KzVertexChunkStep step = kzVertexChunkNext(list, room, &i, &chunk, "garden model copy");
        if (step == KZ_VCHUNK_END) return at + 1;
        if (step == KZ_VCHUNK_STOP) return 0;
    }
    return 0;
}

// Copies a strip list into a new zeroed buffer with room for the extra words; null when it has
// no end or a chunk without a size.
u16* StripListCopy(const u16* list, u32* wordsOut, const KZS_CHUNK_MODEL* model) {
    // Within the list's room: a data module's list is not read past its segment.
    if (model && !kzChunkModelListHeld(model, list)) return nullptr;
    const u32 limit = kzPolyChunkRoom(list);
    u32 extra = 0, words = 0;
    for (;;) {
        // At the limit the type becomes 0 instead of being read, and the test below then refuses
        // the list. Chunks of type 64 and up need three halfwords left, since the size and the
        // strip count are read from the second and third.
        const u32 type = words < limit ? list[words] & 0xFF : 0;
        if (words >= limit || (type >= 64 && type != 255 && limit - words < 3)) {
            GameLogRefuse("garden model", "garden model copy: strip list at %p runs past its %u halfwords",
                          static_cast<const void*>(list), limit);
            return nullptr;
        }
        // A negative result means a chunk without a usable size, and 0 means the end chunk, which
        // is counted as one halfword so that the copy keeps its terminator.
        const s32 n = AlChunkWords(list + words);
        if (n < 0) return nullptr;
        if (n == 0) {
            words += 1;
            break;
        }
        // Compared with what is left, not added first, so the sum cannot wrap around.
        if (static_cast<u32>(n) > limit - words) {
            GameLogRefuse("garden model", "garden model copy: strip list at %p runs past its %u halfwords",
                          static_cast<const void*>(list), limit);
            return nullptr;
        }
        if (type >= 64) {
            // Strip chunks are given more room than they take in the source. A size of 20 with 2
            // strips adds 20 + 23 / 3 + 5 = 32 halfwords; the division drops the fraction.
            const u32 size = list[words + 1];
            // The strip count is in the low 14 bits; the two bits above it are masked off so they
            // do not inflate the room.
            const u32 strips = list[words + 2] & 0x3FFF;
            // Counted signed: an empty chunk (size and strip count 0) adds its five words only.
            extra += size + static_cast<u32>((static_cast<s32>(size + 2 * strips) - 1) / 3) + 5;
        } else {
            extra += static_cast<u32>(n);
        }
        words += static_cast<u32>(n);
        if (words > 0x100000) return nullptr;
    }
    // The larger of the two is taken so that the copy below fits whatever the chunks add up to.
    // The buffer has at least 23 halfwords even for a list that is nothing but its end.
    const u32 room = extra + 23 > words ? extra + 23 : words;
    u16* copy = static_cast<u16*>(MEM_CALLOC(room, 2));
    if (!copy) return nullptr;
    std::memcpy(copy, list, words * 2);
    *wordsOut = words;
    return copy;
}

namespace {

// Accepts a half-built model, since each buffer is tested first. liveVertices is not freed because
// it points into the copied vertex list. The list pointers in head must be the model's own copies,
// never those of the source.
void ModelFree(PemuModel* m) {
    if (!m) return;
    if (m->positions) MEM_FREE(m->positions);
    if (m->normals) MEM_FREE(m->normals);
    if (m->springs) MEM_FREE(m->springs);
    if (m->head.vertexChunks) MEM_FREE(m->head.vertexChunks);
    if (m->head.polygonChunks) MEM_FREE(m->head.polygonChunks);
    MEM_FREE(m);
}

// Copies a source node (and its children and siblings) against the reference tree; null on a
// failed allocation (what was made is freed by the caller through the tree).
PemuNode* NodeClone(const KZS_OBJECT* src, const void* srcHolder, const KZS_OBJECT* ref, const void* refHolder,
                    PemuNode* parent, u32* steps, bool* failed) {
    if (!src || *failed || !SourceNodeRead(srcHolder, src, &steps[0])) return nullptr;
    // The reference may run out before the source does; the clone goes on and its offset stays
    // zero. Each tree has its own step count.
    ref = ref ? SourceNodeRead(refHolder, ref, &steps[1]) : nullptr;
    // A node over the limit is dropped together with its children and the siblings after it, and
    // this does not count as a failure of the build.
    if (g_nodeCount >= PEMU_NODE_COUNT) {
        GameLogWarn("PemuShapeBuild: more than %d nodes; the rest is left out", PEMU_NODE_COUNT);
        return nullptr;
    }
    ++g_nodeCount;
    auto* node = static_cast<PemuNode*>(MEM_CALLOC(1, sizeof(PemuNode)));
    if (!node) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(&node->object, src, KZS_OBJECT_CHUNK_SIZE);
    // The copied links still lead into the source tree. They are cleared at once so that
    // PemuNodeTreeFree cannot walk into it and free data the body does not own.
    node->object.model = nullptr;
    node->object.child = nullptr;
    node->object.sibling = nullptr;
    node->parent = parent;
    node->rest = {src->pos[0], src->pos[1], src->pos[2]};
    // The offset is the node's position relative to the same node of the reference tree, for which
    // PemuShapeBuild passes tree 2 of row 0.
    if (ref) node->offset = {src->pos[0] - ref->pos[0], src->pos[1] - ref->pos[1], src->pos[2] - ref->pos[2]};
    node->matrix = static_cast<KZS_MATRIX*>(MEM_CALLOC(1, sizeof(KZS_MATRIX)));
    // The failure is noted but the node is still returned, so that it gets linked and
    // PemuShapeFree can reach it.
    if (!node->matrix) *failed = true;
    const KZS_CHUNK_MODEL* sm = SourceModelRead(src);
    if (sm && !*failed) {
        auto* m = static_cast<PemuModel*>(MEM_CALLOC(1, sizeof(PemuModel)));
        if (!m) {
            *failed = true;
        } else {
            // Linked before its buffers are allocated, so a failure further down still frees the
            // model through the tree.
            node->object.model = m;
            m->head = *sm;
            // The copied head must not keep the source's list pointers: ModelFree would free them
            // if a copy below failed.
            m->head.radius = 0.0f;
            m->head.vertexChunks = nullptr;
            m->head.polygonChunks = nullptr;
            for (s16& id : m->texIds)
                id = -1;
            if (sm->vertexChunks) {
                // A list without an end leaves vertexChunks null. The node stays in the tree, and
                // PemuShapeBuild passes over it when it makes the vertex buffers.
                const u32 words = VertexListWords(static_cast<const u32*>(sm->vertexChunks), sm);
                if (words == 0) {
                    GameLogWarn("PemuShapeBuild: a vertex list without its end");
                } else if ((m->head.vertexChunks = MEM_CALLOC(words, 4))) {
                    std::memcpy(m->head.vertexChunks, sm->vertexChunks, words * 4);
                } else {
                    *failed = true;
                }
            }
            // Records are handed out in cloning order to nodes that have a model, so the third
            // such node gets the third record. A node whose model was refused takes none, and
            // those after it move up by one.
            if (g_shapeCount < PEMU_SHAPE_RECORDS) {
                node->shape = &PemuShapeTable[g_shapeCount++];
            } else {
                GameLogWarn("PemuShapeBuild: more than %d nodes with a model", PEMU_SHAPE_RECORDS);
            }
            if (sm->polygonChunks && !*failed) {
                // A missing strip list is only logged: the build goes on, and MorphNode leaves out
                // the material bytes of this node.
                m->head.polygonChunks = StripListCopy(static_cast<const u16*>(sm->polygonChunks), &m->stripWords, sm);
                if (!m->head.polygonChunks) GameLogWarn("PemuShapeBuild: a strip list could not be copied");
            }
        }
    }
    // The links are stored as KZS_OBJECT pointers but lead to PemuNode blocks, so they are
    // followed through PemuNodeChild and PemuNodeSibling. Once a failure is noted, both calls
    // return null and the recursion unwinds.
    node->object.child = reinterpret_cast<KZS_OBJECT*>(
        NodeClone(src->child, src, ref ? ref->child : nullptr, ref, node, steps, failed));
    // A sibling hangs under the same parent as this node, but the source node that names it is
    // src, which is therefore its holder.
    node->object.sibling = reinterpret_cast<KZS_OBJECT*>(
        NodeClone(src->sibling, src, ref ? ref->sibling : nullptr, ref, parent, steps, failed));
    return node;
}

// Puts a node before its children and the children before the next sibling. NodeClone and
// FlattenSourceFrom keep the same order, and the morph relies on that to match nodes by index.
// next gives the sibling for 1 and the child for 0.
template <class Node, class Next>
void Flatten(Node* node, Node** out, s32* n, Next next) {
    for (; node && *n < PEMU_NODE_COUNT; node = next(node, 1)) {
        out[(*n)++] = node;
        Flatten(next(node, 0), out, n, next);
    }
}

// A source tree in drawing order, each node read within its image (SourceNodeRead).
void FlattenSourceFrom(const void* holder, KZS_OBJECT* node, KZS_OBJECT** out, s32* n, u32* step) {
    // The holder moves along with the node, because each sibling is named by the one before it.
    // The count and the step are shared with the recursion, so the limits hold for the whole tree.
    for (; node && *n < PEMU_NODE_COUNT && SourceNodeRead(holder, node, step); holder = node, node = node->sibling) {
        out[(*n)++] = node;
        FlattenSourceFrom(node, node->child, out, n, step);
    }
}

// entry: the table's entry that names the tree's root.
void FlattenSource(KZS_OBJECT* const* entry, KZS_OBJECT** out) {
    // Places past the end of a shorter tree are not written. The caller's zeroed block leaves them
    // null, which the morph takes as a missing source.
    s32 n = 0;
    u32 step = 0;
    FlattenSourceFrom(entry, *entry, out, &n, &step);
}

// Reads vertex v (position when part 0, normal when part 1) of a source model.
bool SourceVertex(const KZS_OBJECT* node, u32 v, s32 part, f32* out) {
    const KZS_CHUNK_MODEL* m = SourceModelRead(node);
    if (!m || !m->vertexChunks) return false;
    u32 count = 0;
    const u8* vertices = PosNormalVertices(m->vertexChunks, &count, m);
    // Source trees may have fewer vertices than the clone, so the index is checked against each
    // source's own count.
    if (!vertices || v >= count) return false;
    // A vertex is 24 bytes, position first: the normal of vertex 2 is at byte 2 * 24 + 12 = 60.
    std::memcpy(out, vertices + v * 24 + part * 12, 12);
    return true;
}

// The weights of one morph, worked out once by SharesOf and used for every node. Shape weights may
// exceed 1, while the colour values are held within range so the blended bytes do not run past
// their sources.
struct Shares {
    f32 a, b, g;      // |a|, |b|, g
    f32 aS, bS;       // shape shares
    f32 ca, cb, cg;   // colour values
    f32 caS, cbS;     // colour shares
};

// The axes, the growth and the alignment come from the garden save: one that is not a finite
// number counts as 0, as the creature's summary reads it.
f32 SaveWeight(f32 v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Splits the influence of the two axes by size: a 0.6 and b 0.2 give shares 0.75 and 0.25. The
// signs are dropped here because ListsOf uses them to pick the trees.
Shares SharesOf(const PemuSlot* s) {
    Shares r{};
    const auto finite = SaveWeight;
    r.a = std::fabs(finite(s->axisA));
    r.b = std::fabs(finite(s->axisB));
    // Two axes at 0 would divide by 0 below. With the tiny value in both, each gets a share of one
    // half.
    if (r.a == 0.0f) r.a = 0.000001f;
    if (r.b == 0.0f) r.b = 0.000001f;
    r.g = finite(s->growth);
    const f32 inv = 1.0f / (r.a + r.b);
    r.aS = r.a * inv;
    r.bS = r.b * inv;
    r.ca = r.a < 1.0f ? r.a : 1.0f;
    r.cb = r.b < 1.0f ? r.b : 1.0f;
    r.cg = r.g < -1.0f ? -1.0f : r.g > 1.0f ? 1.0f : r.g;
    r.caS = r.ca * inv;
    r.cbS = r.cb * inv;
    return r;
}

// Each axis leads from neutral to its extreme, the shares mix the two results, and growth leads
// from base to the mix. With base 1, neutral 2, bExt 4, aExt 3 and a, b and g all 0.5, the mix is
// 1.5 + 1.25 = 2.75 and the result 1.875. Growth above 1 goes beyond the mix.
f32 Blend(const Shares& s, f32 base, f32 neutral, f32 bExt, f32 aExt) {
    const f32 mix = s.bS * (neutral + s.b * (bExt - neutral)) + s.aS * (neutral + s.a * (aExt - neutral));
    return base + s.g * (mix - base);
}

// The same blend for one byte, cut to a whole number twice. With base 100, neutral 200, bExt 255,
// aExt 200 and all weights 0.5, the mix 213.75 becomes 213 and the result 156.5 becomes 156.
s32 BlendByte(const Shares& s, s32 base, s32 neutral, s32 bExt, s32 aExt) {
    const s32 mix = static_cast<s32>(s.cbS * (neutral + s.cb * static_cast<f32>(bExt - neutral)) +
                                     s.caS * (neutral + s.ca * static_cast<f32>(aExt - neutral)));
    return static_cast<s32>(base + s.cg * static_cast<f32>(mix - base));
}

// The four source lists (base, neutral, bExt, aExt) of a block.
void ListsOf(KZS_OBJECT** block, const PemuSlot* s, KZS_OBJECT** lists[4]) {
    // A block holds six lists of PEMU_NODE_COUNT pointers, one after another. The sign of each
    // axis picks its extreme: axisB -0.4 and axisA 0.7 give lists 0, 1, 2 and 5.
    lists[0] = block;
    lists[1] = block + PEMU_NODE_COUNT;
    lists[2] = block + (s->axisB >= 0.0f ? 3 : 2) * PEMU_NODE_COUNT;
    lists[3] = block + (s->axisA >= 0.0f ? 5 : 4) * PEMU_NODE_COUNT;
}

// The grown blend of value `which` of node n from four lists; ok false when a source is missing.
struct NodeSources {
    const KZS_OBJECT* src[4];
};

// The four material bytes at bytes 4..7 of a source model's strip list, when the list holds them.
const u8* MaterialBytes(const KZS_OBJECT* o) {
    const KZS_CHUNK_MODEL* m = o ? SourceModelRead(o) : nullptr;
    return m && kzModelPolyListRoom(m) >= 4 ? static_cast<const u8*>(m->polygonChunks) + 4 : nullptr;
}

// Blends one node from its four own sources and, when al[0] is set, from the four of a second row,
// with alWeight as the step from the first result to the second. A part with a missing source
// keeps the value it had.
void MorphNode(PemuNode* node, s32 n, const Shares& sh, KZS_OBJECT** own[4], KZS_OBJECT** al[4], f32 alWeight) {
    const u8 flags = kMorphFlags[n];
    const KZS_OBJECT* o[4] = {own[0][n], own[1][n], own[2][n], own[3][n]};
    const KZS_OBJECT* h[4] = {};
    if (al[0])
        for (s32 k = 0; k < 4; ++k)
            h[k] = al[k][n];
    // Both rows are blended with the same axes and growth first; an alWeight of 0.25 then moves
    // the result a quarter of the way to the second row.
    auto blend = [&](const f32* vo, const f32* va) {
        const f32 r = Blend(sh, vo[0], vo[1], vo[2], vo[3]);
        if (!al[0]) return r;
        const f32 ra = Blend(sh, va[0], va[1], va[2], va[3]);
        return r + alWeight * (ra - r);
    };
    PemuModel* m = PemuNodeModel(node);
    if ((flags & 1) && m) {
        for (u32 v = 0; v < m->vertexCount; ++v) {
            for (s32 part = 0; part < 2; ++part) {
                f32 so[4][3], sa[4][3];
                bool ok = true;
                for (s32 k = 0; k < 4; ++k) {
                    ok = ok && SourceVertex(o[k], v, part, so[k]);
                    if (al[0]) ok = ok && SourceVertex(h[k], v, part, sa[k]);
                }
                // One source without this vertex is enough to skip it, so the sources are never
                // mixed from an incomplete set.
                if (!ok) continue;
                for (s32 c = 0; c < 3; ++c) {
                    const f32 vo[4] = {so[0][c], so[1][c], so[2][c], so[3][c]};
                    const f32 va[4] = {sa[0][c], sa[1][c], sa[2][c], sa[3][c]};
                    const f32 r = blend(vo, al[0] ? va : vo);
                    // Positions go to the separate copy, three floats per vertex, from which the
                    // springs are measured. Normals go straight into the live list, where a vertex
                    // takes six floats and the normal starts at the fourth.
                    if (part == 0) {
                        m->positions[v * 3 + c] = r;
                    } else {
                        m->liveVertices[v * 6 + 3 + c] = r;
                    }
                }
            }
        }
        // Byte 4 is past the first two halfwords of the copied strip list, the same place
        // MaterialBytes reads in the sources.
        u8* dst = m->head.polygonChunks ? static_cast<u8*>(m->head.polygonChunks) + 4 : nullptr;
        const u8* co[4] = {MaterialBytes(o[0]), MaterialBytes(o[1]), MaterialBytes(o[2]), MaterialBytes(o[3])};
        const u8* ca[4] = {MaterialBytes(h[0]), MaterialBytes(h[1]), MaterialBytes(h[2]), MaterialBytes(h[3])};
        bool ok = dst && co[0] && co[1] && co[2] && co[3];
        if (al[0]) ok = ok && ca[0] && ca[1] && ca[2] && ca[3];
        for (s32 c = 0; ok && c < 4; ++c) {
            s32 r = BlendByte(sh, co[0][c], co[1][c], co[2][c], co[3][c]);
            if (al[0]) {
                const s32 ra = BlendByte(sh, ca[0][c], ca[1][c], ca[2][c], ca[3][c]);
                r = kzFloatToInt(static_cast<f32>(r) + alWeight * static_cast<f32>(ra - r));
            }
            dst[c] = static_cast<u8>(r);
        }
    }
    // Position and angles are blended, scale is not. Angles are treated as plain numbers, with no
    // turn to the shorter way round.
    if (flags & 2) {
        bool ok = o[0] && o[1] && o[2] && o[3];
        if (al[0]) ok = ok && h[0] && h[1] && h[2] && h[3];
        for (s32 c = 0; ok && c < 3; ++c) {
            const f32 po[4] = {o[0]->pos[c], o[1]->pos[c], o[2]->pos[c], o[3]->pos[c]};
            const f32 pa[4] = {h[0] ? h[0]->pos[c] : 0.0f, h[1] ? h[1]->pos[c] : 0.0f, h[2] ? h[2]->pos[c] : 0.0f,
                               h[3] ? h[3]->pos[c] : 0.0f};
            node->object.pos[c] = blend(po, pa);
            const f32 ao[4] = {(f32)o[0]->ang[c], (f32)o[1]->ang[c], (f32)o[2]->ang[c], (f32)o[3]->ang[c]};
            const f32 aa[4] = {h[0] ? (f32)h[0]->ang[c] : 0.0f, h[1] ? (f32)h[1]->ang[c] : 0.0f,
                               h[2] ? (f32)h[2]->ang[c] : 0.0f, h[3] ? (f32)h[3]->ang[c] : 0.0f};
            // Weights from a damaged save may make the blend not a number: converted without a cast
            // of one.
            node->object.ang[c] = static_cast<KZS_ANGLE>(kzFloatToInt(blend(ao, aa)));
        }
    }
}

// Applies a node's placement to the current matrix, so the caller must have pushed one. Scale is
// optional: the rest matrices leave it out, and an object flagged KZOBJ_NO_SCALE refuses it even
// when asked.
void LocalTransform(const KZS_OBJECT& o, bool scale) {
    KZS_MATRIX* c = kzMatrixStack.current;
    kzTranslate(c, o.pos[0], o.pos[1], o.pos[2]);
    kzRotateZYX(nullptr, o.ang[2], o.ang[1], o.ang[0]);
    if (scale && !(o.evalFlags & KZOBJ_NO_SCALE)) kzScale(o.scale[0], o.scale[1], o.scale[2]);
}

f32 Length(f32 x, f32 y, f32 z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Expects the parent's matrix on top of the stack. Children are walked before the pop and so build
// on this node; siblings come after it and start from the parent again.
void RestWalk(PemuNode* node) {
    for (; node; node = PemuNodeSibling(node)) {
        // A node beyond the stack's last slot ends the walk: it pops only what it pushed.
        if (!kzPushMatrix()) {
            GameLogRefuse("garden body", "rest matrices: body deeper than the matrix stack; the rest is left");
            return;
        }
        LocalTransform(node->object, false);
        if (node->matrix) kzGetMatrix(node->matrix);
        RestWalk(PemuNodeChild(node));
        kzPopMatrix();
    }
}
} // namespace

// The body is a view of bytes inside the task's work, not a block of its own: PemuShapeFree
// releases what it points at and clears it, but does not free the body itself.
PemuBody* PemuBodyOf(Task* task) {
    return reinterpret_cast<PemuBody*>(PemuWorkOf(task)->bodyBlock);
}
PemuLook* PemuLookOf(Task* task) {
    return reinterpret_cast<PemuLook*>(PemuWorkOf(task)->lookBlock);
}

// The sibling is fetched before the node is freed, as the link goes with it. Only children
// recurse, so the call depth follows the depth of the tree. Null is accepted.
void PemuNodeTreeFree(PemuNode* node) {
    while (node) {
        PemuNode* next = PemuNodeSibling(node);
        PemuNodeTreeFree(PemuNodeChild(node));
        ModelFree(PemuNodeModel(node));
        if (node->matrix) MEM_FREE(node->matrix);
        MEM_FREE(node);
        node = next;
    }
}

void PemuShapeFree(Task* task) {
    PemuBody* b = PemuBodyOf(task);
    // Only the pointer blocks are freed; the source nodes they name belong to the data module.
    for (KZS_OBJECT**& l : b->lists) {
        if (l) MEM_FREE(l);
        l = nullptr;
    }
    if (b->palette) MEM_FREE(b->palette);
    b->palette = nullptr;
    PemuNodeTreeFree(b->root);
    // Clears the node array too, whose entries now point at freed memory, and makes a second call
    // harmless.
    std::memset(b, 0, sizeof *b);
}

s32 PemuShapeBuild(Task* task) {
    PemuBody* b = PemuBodyOf(task);
    const PemuSlot* s = PemuSlotOf(task);
    g_nodeCount = 0;
    g_shapeCount = 0;
    KZS_OBJECT** table = RootTable();
    if (!table) {
        GameLogWarn("PemuShapeBuild: no \"AL_RootObject\"; the creature is not drawn");
        return 0;
    }
    const s32 kind = s->kind;
    // Kinds 3 and 4 would fall on rows 1 and 2, which serve as the alignment targets of kind 2 and
    // not as kinds of their own.
    if (kind != 2 && (kind < 5 || kind > 25)) {
        GameLogWarn("PemuShapeBuild: kind %d has no shape row", kind);
        return 0;
    }
    const s32 row = kind - 2;
    bool failed = false;
    u32 steps[2] = {0, 0}; // nodes read of the source tree and of the reference tree
    // Each tree's root is read only where its entry of the table may lead.
    b->root = NodeClone(table[row * 6], &table[row * 6], table[2], &table[2], nullptr, steps, &failed);
    s32 n = 0;
    Flatten(b->root, b->nodes, &n, [](PemuNode* p, s32 sib) { return sib ? PemuNodeSibling(p) : PemuNodeChild(p); });
    // The three blocks are the own row and the two alignment rows. They are listed for each kind,
    // though PemuMorph uses the last two for kind 2 alone. Row 3, tree 2 is table entry 20.
    const s32 rows[3] = {row, 1, 2};
    for (s32 k = 0; k < 3 && !failed; ++k) {
        b->lists[k] = static_cast<KZS_OBJECT**>(MEM_CALLOC(6 * PEMU_NODE_COUNT, sizeof(KZS_OBJECT*)));
        if (!b->lists[k]) {
            failed = true;
            break;
        }
        for (s32 e = 0; e < 6; ++e)
            FlattenSource(&table[rows[k] * 6 + e], b->lists[k] + e * PEMU_NODE_COUNT);
    }
    for (s32 i = 0; i < n && !failed; ++i) {
        PemuModel* m = PemuNodeModel(b->nodes[i]);
        if (!m || !m->head.vertexChunks) continue;
        u32 count = 0;
        // This reads the body's own copy, so no model is passed to limit it. On refusal
        // vertexCount stays 0 and the morph leaves the vertices alone.
        if (!PosNormalVertices(m->head.vertexChunks, &count)) {
            GameLogWarn("PemuShapeBuild: node %d's vertices are not positions with normals", i);
            continue;
        }
        m->vertexCount = static_cast<decltype(m->vertexCount)>(count);
        m->liveVertices = reinterpret_cast<f32*>(static_cast<u8*>(m->head.vertexChunks) + 8);
        const u32 c = m->vertexCount;
        // The extra element keeps the size above zero for a model without vertices, so a null
        // result can be taken as a failed allocation.
        m->positions = static_cast<f32*>(MEM_CALLOC(c * 3 + 1, 4));
        m->normals = static_cast<f32*>(MEM_CALLOC(c * 3 + 1, 4));
        m->springs = static_cast<f32*>(MEM_CALLOC(c * 6 + 1, 4));
        if (!m->positions || !m->normals || !m->springs) {
            failed = true;
            break;
        }
        for (u32 v = 0; v < c; ++v) {
            std::memcpy(m->positions + v * 3, m->liveVertices + v * 6, 12);
            std::memcpy(m->normals + v * 3, m->liveVertices + v * 6 + 3, 12);
        }
    }
    // The palette is requested only if nothing failed before. Either way out leaves the body empty
    // rather than half built.
    if (failed || !PemuPaletteBlockAlloc(task)) {
        GameLogWarn("PemuShapeBuild: out of memory; the creature is not drawn");
        PemuShapeFree(task);
        return 0;
    }
    // The order matters: the morph fills the positions that the reset copies to the live vertices
    // and the springs are measured from, and it places the nodes whose rest matrices follow.
    PemuMorph(task);
    PemuShapeVerticesReset(task);
    PemuShapeSpringParams(task);
    PemuNodeMatricesRest(task);
    AlMaterialSetup(task);
    PemuPartsRebuild(task);
    return 1;
}

// A bad kind is refused before anything is freed, so the creature keeps its body. The new kind is
// stored before the build, which reads it from the slot. A result of 1 means the kind was
// accepted, not that the build succeeded.
s32 PemuShapeChangeKind(s32 kind, Task* task) {
    if (kind != 2 && (kind < 5 || kind > 25)) return 0;
    PemuShapeFree(task);
    PemuSlotOf(task)->kind = static_cast<u8>(kind);
    PemuShapeBuild(task);
    PemuFaceInit(task);
    PemuEmoteInit(task);
    PemuPerceptionInit(task);
    return 1;
}

void PemuMorph(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuBody* b = PemuBodyOf(task);
    const PemuSlot* s = PemuSlotOf(task);
    if (!b->root || !b->lists[0]) return;
    const Shares sh = SharesOf(s);
    PemuPaletteCompute(s, task, PemuLookOf(task)->paletteSlot);
    PemuBallColourInit(task);
    KZS_OBJECT** own[4];
    KZS_OBJECT** al[4] = {};
    ListsOf(b->lists[0], s, own);
    f32 alWeight = 0.0f;
    // Only kind 2 is drawn towards a second row. The sign of the alignment picks the row and its
    // size is the weight, so -0.3 goes 0.3 of the way to row 2.
    if (s->kind == 2) {
        const f32 alignment = SaveWeight(s->alignment);
        ListsOf(b->lists[alignment >= 0.0f ? 1 : 2], s, al);
        alWeight = std::fabs(alignment);
        if (alWeight == 0.0f) alWeight = 0.0000001f;
    }
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (b->nodes[n]) MorphNode(b->nodes[n], n, sh, own, al, alWeight);
    // Comes after the node loop, which rewrites the material bytes in the copied strip lists.
    if (s->colour != 0) AlMaterialColourSet(task, s->colour);
    // Marks the morph as done; without this PemuShapeStep would repeat it at each step.
    w->lookFlags &= static_cast<u16>(~2u);
}

// Weaves the separate position and normal arrays back into the live list, six floats per vertex,
// undoing whatever moved the live vertices.
void PemuShapeVerticesReset(Task* task) {
    PemuBody* b = PemuBodyOf(task);
    for (PemuNode* node : b->nodes) {
        PemuModel* m = node ? PemuNodeModel(node) : nullptr;
        if (!m || !m->positions) continue;
        for (u32 v = 0; v < m->vertexCount; ++v) {
            std::memcpy(m->liveVertices + v * 6, m->positions + v * 3, 12);
            std::memcpy(m->liveVertices + v * 6 + 3, m->normals + v * 3, 12);
        }
    }
}

// Turns each vertex's distance from a centre into three spring values, written to floats 3 to 5 of
// its six; the first three are left alone. It reads the morphed positions, so it must run again
// after each morph.
void PemuShapeSpringParams(Task* task) {
    PemuBody* b = PemuBodyOf(task);
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n) {
        PemuNode* node = b->nodes[n];
        PemuModel* m = node ? PemuNodeModel(node) : nullptr;
        if (!m || !m->springs || !node->shape) continue;
        const PemuShapeRecord& r = *node->shape;
        PemuNode* a = node->parent;
        PemuNode* g = nullptr;
        // A parent without a model is stepped over once: g keeps it for its transform, and a
        // becomes the node above, whose shape record is used.
        if (a && !a->object.model) {
            g = a;
            a = a->parent;
        }
        const bool listed = IsSpringNode(n) && node->parent && a;
        for (u32 v = 0; v < m->vertexCount; ++v) {
            const f32* x = m->positions + v * 3;
            f32 s;
            if (listed) {
                // With no matrix level left, the vertex keeps its earlier values, and nothing is
                // popped because nothing was pushed.
                if (!kzPushMatrix()) continue;
                *kzMatrixStack.current = kzUnitMatrix;
                // Brings the vertex from the node's space into that of a, passing through g when
                // there is one, so it can be compared with the centre in a's record.
                if (g) LocalTransform(g->object, true);
                LocalTransform(node->object, false);
                const KZS_VECTOR in = {x[0], x[1], x[2]};
                KZS_VECTOR p;
                kzCalcPointCurrent(&in, &p);
                kzPopMatrix();
                const PemuShapeRecord* ar = a->shape;
                const f32 d = ar ? Length(p.x - ar->centre[0], p.y - ar->centre[1], p.z - ar->centre[2])
                                 : Length(p.x, p.y, p.z);
                const f32 aBase = ar ? ar->base : 0.0f, aSlope = ar ? ar->slope : 0.0f,
                          aThr = ar ? ar->threshold : 0.0f;
                if (n == 27) {
                    // Node 27 continues the ramp of the node above directly. The other listed
                    // nodes start from the ramp's value at their joint, found from the length of
                    // the joint's position, and add the slope times the distance.
                    s = d < r.threshold ? aBase : aBase + aSlope * (d - aThr);
                } else {
                    const KZS_OBJECT& yo = g ? g->object : node->object;
                    const f32 y = Length(yo.pos[0], yo.pos[1], yo.pos[2]);
                    const f32 bA = y < aThr ? aBase : aBase + aSlope * (y - aThr);
                    s = d < r.threshold ? bA : bA + aSlope * d;
                }
            } else {
                const f32 dx = r.centre[0] - x[0], dy = r.centre[1] - x[1], dz = r.centre[2] - x[2];
                const f32 sq = dx * dx + dy * dy + dz * dz;
                // Distances under about 0.16 (the root of 0.025) count as none, so vertices around
                // the centre share one value.
                const f32 d = sq < 0.025f ? 0.0f : std::sqrt(sq);
                // Flat up to the threshold, then a ramp that starts there without a jump: base
                // 0.2, slope 0.1 and threshold 1 give 0.4 at distance 3.
                s = d < r.threshold ? r.base : r.base + r.slope * (d - r.threshold);
            }
            f32* sp = m->springs + v * 6;
            sp[3] = s;
            sp[4] = (r.uBase + r.uSlope * s) * 0.75f;
            const f32 vv = r.vBase + r.vSlope * s;
            // Capped below 1, then drawn towards 1: 0.5 becomes 0.7, and the cap 0.999 becomes
            // 0.9994, so the result stays under 1.
            sp[5] = 1.0f - (1.0f - (vv < 0.999f ? vv : 0.999f)) * 0.6f;
        }
    }
}

void PemuNodeMatricesRest(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (!kzPushMatrix()) return; // no level left: the caller's own is not overwritten
    *kzMatrixStack.current = kzUnitMatrix;
    // Starts from the unit matrix, so whatever transform the caller has set does not enter the
    // world matrices. Of the creature's angles only the turn about y is used.
    kzTranslate(kzMatrixStack.current, w->common.pos.x, w->common.pos.y, w->common.pos.z);
    kzRotateYOpt(w->common.ang[1], nullptr);
    RestWalk(PemuBodyOf(task)->root);
    kzPopMatrix();
}

void PemuShapeStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // The springs depend on the morphed positions, so both are renewed together. PemuMorph clears
    // the bit.
    if (w->lookFlags & 2) {
        PemuMorph(task);
        PemuShapeSpringParams(task);
    }
    ColliHitCursorReset();
    ColliHit* hit = ColliHitOnShapeByTag(task, 1, 150);
    // Bit 8 is set or cleared anew at each step, so a contact that has ended does not linger.
    if (hit && hit->other) {
        w->lookFlags |= 8;
    } else {
        w->lookFlags &= static_cast<u16>(~8u);
    }
    for (PemuHeldItem& h : PemuLookOf(task)->held) {
        if (!h.object) continue;
        // An item shrinks by 0.1 a step and is let go once its scale falls below 0, so it stays
        // held while it shrinks. The pointer is only dropped here, not freed.
        if (h.growing == 0.0f) {
            h.scale -= 0.1f;
            if (h.scale < 0.0f) {
                h.scale = 0.0f;
                h.object = nullptr;
            }
        } else {
            h.scale += 0.1f;
            if (h.scale > 1.0f) h.scale = 1.0f;
        }
    }
    // Runs last, so the motion works with this step's shape, springs and contact bit.
    PemuMotionPass(task);
}
