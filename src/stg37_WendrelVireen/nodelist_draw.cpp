// Drawing of placed-node lists (see nodelist_draw.h).
#include "src/stg37_WendrelVireen/nodelist_draw.h"

#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/uvanim.h"

namespace {
// The longest polygon list that can be shifted, in 16-bit words; a longer one is drawn with its
// stored texture coordinates.
enum : u32 { kScratchWords = 4096 };
// One buffer shared by all calls of ModelDrawUvShift; its contents last only until the next call.
u16 g_scratch[kScratchWords];

// A list is read only within its data: a link out of it, off a word boundary or round a loop
// (damaged data) ends it, said once by the chain check.
const KZS_OBJECT* First(const KZS_OBJECT* root) {
    // Starts at the root's child, so the root itself is never drawn.
    return DataChildFirst(root, "node list");
}

// The caller starts the counter at 0 for each walk and passes the same one every time; the growing
// count is what lets a looped chain be ended.
const KZS_OBJECT* Next(const KZS_OBJECT* node, s32* walked) {
    return DataSiblingNext(node, (u32)++*walked, "node list");
}

// A node's model only where the node may lead.
KZS_CHUNK_MODEL* ModelOf(const KZS_OBJECT* node) {
    return kzNodeChunkModel(node, "node list");
}
} // namespace

// Changes the current matrix in place, so callers push first. Only the position and angles are
// applied.
void NodeTransform(const KZS_OBJECT* node) {
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    kzRotateZYX(m, node->ang[2], node->ang[1], node->ang[0]);
}

// Draws the one given model at every node and ignores the nodes' own models.
void NodeListDrawModel(const KZS_OBJECT* list, KZS_CHUNK_MODEL* model) {
    if (!model) return;
    s32 walked = 0;
    for (const KZS_OBJECT* n = First(list); n; n = Next(n, &walked)) {
        if (!kzPushMatrix()) return;
        NodeTransform(n);
        kzDrawModel(model);
        kzPopMatrix();
    }
}

void NodeListDraw(const KZS_OBJECT* list) {
    s32 walked = 0;
    for (const KZS_OBJECT* n = First(list); n; n = Next(n, &walked)) {
        // The model is checked before the push, so a node without one is skipped with the stack
        // untouched.
        if (!ModelOf(n) || !kzPushMatrix()) continue;
        NodeTransform(n);
        kzDrawModel(ModelOf(n));
        kzPopMatrix();
    }
}

// Shifts the texture coordinates by lending the model an edited copy of its polygon list for a
// single draw.
void ModelDrawUvShift(KZS_CHUNK_MODEL* model, s32 uShift, s32 vShift) {
    if (!model) return;
    // The list only where the model may name it, within its image.
    u16* list = static_cast<u16*>(model->polygonChunks);
    const u32 room = kzModelPolyListRoom(model);
    if (!list || room == 0 || room > kScratchWords) {
        kzDrawModel(model);
        return;
    }
    // The copy is drawn; the model keeps its own list.
    std::memcpy(g_scratch, list, room * sizeof(u16));
    KzPolyChunkWalk walk;
    KzPolyChunk chunk;
    kzPolyChunkWalkBegin(&walk, g_scratch, room, "uvshift");
    while (kzPolyChunkNext(&walk, &chunk) > 0) {
        // Other chunk types are passed over, and the walk stops after the first chunk of type 65
        // or 66.
        if (chunk.type < 65 || chunk.type > 66) continue;
        // The strips: a length word (its sign the winding, 0 the end), then per vertex an index
        // word and the two texture words.
        u32 at = chunk.body + 1;
        const u32 end = chunk.body + chunk.size;
        while (at < end) {
            s32 len = (s16)g_scratch[at++];
            if (len == 0) break;
            // Only the vertex count matters here: a length of -5 still means 5 vertices, or 15
            // words.
            if (len < 0) len = -len;
            for (s32 v = 0; v < len; v++, at += 3) {
                // A vertex cut off by the chunk's end is left alone, and moving to the end stops
                // the outer loop too.
                if (at + 2 >= end) {
                    at = end;
                    break;
                }
                const s32 u = (s16)g_scratch[at + 1], w = (s16)g_scratch[at + 2];
                // Each coordinate is snapped to a multiple of 16 before the shift, with up to 2
                // short rounding up: 62 becomes 64, but 61 becomes 48.
                g_scratch[at + 1] = (u16)(s16)((u + 2) / 16 * 16 + uShift);
                g_scratch[at + 2] = (u16)(s16)((w + 2) / 16 * 16 + vShift);
            }
        }
        break;
    }
    model->polygonChunks = g_scratch;
    kzDrawModel(model);
    // Without this the model would keep pointing at the scratch buffer, which the next call
    // overwrites.
    model->polygonChunks = list;
}

// Steps through a 4 by 4 sheet, row by row, each cell 64 wide and shown for d frames. With d = 2,
// frame 13 is cell 6, giving u = 128 and v = 64; the cycle repeats after 32 frames.
void FlipbookShift(u32 frame, s32 d, s32* u, s32* v) {
    const u32 c = frame / (u32)(d < 1 ? 1 : d);
    *u = (s32)(c % 4) * 64;
    *v = (s32)((c / 4) % 4) * 64;
}

void NodeListDrawFlipbook(u32 area, const KZS_OBJECT* list, s32 d) {
    if (!(area & (u32)LandAreaMask[0])) return;
    s32 u, v;
    FlipbookShift((u32)GameFrameCount, d, &u, &v);
    s32 walked = 0;
    for (const KZS_OBJECT* n = First(list); n; n = Next(n, &walked)) {
        if (!ModelOf(n) || !kzPushMatrix()) continue;
        NodeTransform(n);
        ModelDrawUvShift(ModelOf(n), u, v);
        kzPopMatrix();
    }
}

// Like NodeListDrawFlipbook, but with one model for all nodes, no area test and two frames per
// cell.
void NodeListDrawFlipbook2(const KZS_OBJECT* list, KZS_CHUNK_MODEL* model) {
    if (!model) return;
    s32 u, v;
    FlipbookShift((u32)GameFrameCount, 2, &u, &v);
    s32 walked = 0;
    for (const KZS_OBJECT* n = First(list); n; n = Next(n, &walked)) {
        if (!kzPushMatrix()) return;
        NodeTransform(n);
        ModelDrawUvShift(model, u, v);
        kzPopMatrix();
    }
}

void NodeDrawTexId(const KZS_OBJECT* node, s32 id) {
    KZS_CHUNK_MODEL* model = ModelOf(node);
    if (!model || !kzPushMatrix()) return;
    // Set only once the push has succeeded, so a failed push leaves the model's texture number
    // alone.
    ModelTextureNumberSet(model, id);
    NodeTransform(node);
    kzDrawModel(model);
    kzPopMatrix();
}

void NodeListDrawTexId(const KZS_OBJECT* list, s32 id) {
    s32 walked = 0;
    for (const KZS_OBJECT* n = First(list); n; n = Next(n, &walked))
        NodeDrawTexId(n, id);
}

void NodeMotionDrawTurned(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame, s32 times, s32 step) {
    if (!object || !motion) return;
    for (s32 i = 0; i < times; i++) {
        if (!kzPushMatrix()) return;
        // Each copy turns from the caller's own matrix, so the angles do not add up: a step of
        // 0x4000 gives 0, 0x4000, 0x8000 and so on.
        if (i) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(i * step));
        kzDrawMotion(motion, object, frame);
        kzPopMatrix();
    }
}

// Never returns 0, so a caller may divide by it or subtract 1 for the last frame.
u32 NodeMotionFrames(const KZS_MOTION* motion) {
    return motion && motion->frameCount >= 1 ? motion->frameCount : 1;
}

// The old mode is saved before the body changes it, and the destructor puts it back at the end of
// the scope.
NodeTranslucentPass::NodeTranslucentPass() : kept(KzDrawMode) {
    kzSetDrawModeTranslucent();
}

NodeTranslucentPass::~NodeTranslucentPass() {
    switch (kept) {
    case KZ_DRAWMODE_OPAQUE:
        kzSetDrawModeOpaque();
        break;
    case KZ_DRAWMODE_ALPHATEST:
        kzSetDrawModeAlphaTest();
        break;
    case KZ_DRAWMODE_TRANSLUCENT:
        break;
    default:
        // A mode without a setter here is written back directly.
        KzDrawMode = kept;
        break;
    }
}
