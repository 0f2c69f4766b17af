// Chunk model lists: vertex chunks into the work buffer, polygon chunks into strips.
#include "src/Kzutil/kzchunk.h"

#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// Draws chunk models in two steps that must keep their order. The vertex list is walked first and
// writes its vertices into one shared work buffer; the polygon list follows, and its strips pick
// vertices out of that buffer by index. The vertex walk also leaves flags that decide lighting and
// vertex layout for the strips. Buffer contents, blend bits, cached sublists and the last strip
// flags outlive a single draw, so one model can affect the next until they are overwritten or
// reset. Output goes through the KzPort hooks, each of which may be null.
KzWorkVertex* KzVertexWork;
KzPortDraw KzPort;
// Bits 8-13 of the last chunk header that set blending: source factor in bits 11-13, destination
// in bits 8-10. 0x2500 gives source 4 and destination 5.
u32 KzChunkBlendBits;
u32 KzChunkLastStripFlags;
// All ones, so the first strip counts as changed in every bit and sends its lighting.
u32 KzChunkStateDirty = 0xFFFFFFFFu;
// Surface of the strip about to be drawn, read when its draw mode is chosen. DrawStripChunks
// clears it, so a strip without a texture chunk of its own finds null.
KZS_TEXTURE_SURFACE* KzChunkSurfaceInfo;
// Bit 0: the vertices are drawn unlit; bit 1: the work buffer holds vertex colours. The vertex
// walk only sets bits; kzChunkStateReset clears them.
u32 KzVertexColourFlags;
u8 KzForceBlend;
u8 KzForceDestThree;
u8 ChunkPixelModeFlag;
// Nonzero draws positions only: no normals, colours, textures, materials or strip state are sent.
s32 KzRenderTargetMode;
// Pointers into polygon lists, not copies, so a list must stay in memory for as long as a type-5
// chunk may recall its slot.
const u16* KzChunkCache[KZ_CHUNK_CACHE_SLOTS];
// Goes up by one for each sublist stored and down by one for each recall, so a sublist recalled
// twice takes off two.
s32 KzChunkCacheOutstanding;
f32 KzEnvMatrix[16];

// Allocates the work buffer once and returns 1 from then on. After a failed allocation the pointer
// stays null, so the next call tries again.
s32 kzChunkWorkInit() {
    if (!KzVertexWork) KzVertexWork = (KzWorkVertex*)MEM_CALLOC(KZ_WORK_VERTICES, sizeof(KzWorkVertex));
    return KzVertexWork ? 1 : 0;
}

// Forces the next strip to send its lighting, and forgets vertex colours. Without the latter, a
// coloured model would leave later uncoloured ones drawn as coloured, since drawing never clears
// those flags.
void kzChunkStateReset() {
    KzChunkLastStripFlags = 0;
    KzChunkStateDirty = 0xFFFFFFFFu;
    KzVertexColourFlags = 0;
}

// ---------------------------------------------------------------------------------------
// Vertex list
// ---------------------------------------------------------------------------------------
// A 3x4 matrix by columns, four floats each (the last zero): a point's or a direction's three
// results are worked out side by side, each with the same products and sums in the same order as
// row by row.
typedef f32 KzColumn __attribute__((vector_size(16)));
struct KzColumns {
    KzColumn c[4];
};

// The source is stored by rows, so column 0 gathers elements 0, 4 and 8, and the translation is
// elements 3, 7 and 11.
static KzColumns ColumnsOf(const KZS_MATRIX& m) {
    const f32* a = m.m;
    KzColumns k;
    for (int c = 0; c < 4; c++)
        k.c[c] = KzColumn{a[c], a[4 + c], a[8 + c], 0.0f};
    return k;
}

// A point (with the translation) or a direction through the matrix; as it is without one.
static inline void XformPoint(const KzColumns* m, const f32* p, f32* out) {
    if (!m) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        return;
    }
    const KzColumn r = m->c[0] * p[0] + m->c[1] * p[1] + m->c[2] * p[2] + m->c[3];
    // Twelve bytes only: the fourth lane is padding, and the destination has room for three
    // floats.
    memcpy(out, &r, 12);
}

static inline void XformDirection(const KzColumns* m, const f32* n, f32* out) {
    if (!m) {
        out[0] = n[0], out[1] = n[1], out[2] = n[2];
        return;
    }
    // The translation column is left out. The result is not normalised, so a scaling matrix also
    // scales the normals.
    const KzColumn r = m->c[0] * n[0] + m->c[1] * n[1] + m->c[2] * n[2];
    memcpy(out, &r, 12);
}

u32 kzVertexListRoom(const u32* w) {
    // A list off a word boundary has no room: none of its words is read.
    if ((uintptr_t)w % 4 != 0) return 0;
    // Unbounded only for a list the program made (in no file image nor the data module).
    const u32 bytes = ConvertRoomHeld(nullptr, w, "vertex list");
    // Room is counted in whole words from w onwards. The division rounds down, so 10 bytes give 2
    // words and the partial one is never read.
    return bytes == CONVERT_ROOM_MADE ? 0xFFFFFFFFu : bytes / 4;
}

// Reads the chunk at *i. The position moves past the chunk before its contents are judged, so
// after SKIP the caller can simply go on; END and STOP leave it where it was. The output is filled
// in only for READY.
KzVertexChunkStep kzVertexChunkNext(const u32* w, u32 room, u32* i, KzVertexChunk* out, const char* who) {
    if (*i >= room) {
        GameLogRefuse("vertex list", "%s: vertex list at %p runs past its image", who, (const void*)w);
        return KZ_VCHUNK_STOP;
    }
    const u32 header = w[*i];
    const u32 type = header & 0xFF;
    if (type == 0xFF) return KZ_VCHUNK_END;
    const u32 size = header >> 16;
    // The sum is made in 64 bits so that it can't wrap when the room is unbounded. With room 10
    // and a header at word 4, size 5 just fits (4 + 1 + 5 = 10) and size 6 is refused.
    if ((u64)*i + 1 + size > room) {
        GameLogRefuse("vertex list", "%s: vertex chunk runs past its image", who);
        return KZ_VCHUNK_STOP;
    }
    const u32* c = &w[*i + 1];
    *i += 1 + size;
    // Words per vertex: three for the position, three more for a normal, and one for a colour or
    // for weight and target. Other types give 0 and are stepped over.
    const u32 per = type == 35 ? 4 : type == 41 ? 6 : (type == 42 || type == 44) ? 7 : 0;
    if (!per || size < 1) return KZ_VCHUNK_SKIP;
    const u32 count = c[0] >> 16;
    // One word of the size is the count word itself. A type-41 chunk of size 13 has 12 words for
    // vertices, which is two; a count of 3 would need 18, and then the whole chunk is dropped, not
    // shortened.
    if (count * per > size - 1) {
        GameLogRefuse("vertex list", "%s: vertex chunk of type %u holds fewer vertices than it says", who, type);
        return KZ_VCHUNK_SKIP;
    }
    *out = {type, (header >> 8) & 0x7F, c[0] & 0xFFFF, count, per, c + 1};
    return KZ_VCHUNK_READY;
}

// Steps over chunks without usable vertices. Returns 0 with the output untouched when the list
// ends or breaks off first.
static s32 FirstVertexChunkWithin(const u32* w, u32 room, KzVertexChunk* out, const char* who) {
    for (u32 i = 0;;) {
        const KzVertexChunkStep step = kzVertexChunkNext(w, room, &i, out, who);
        if (step == KZ_VCHUNK_READY) return 1;
        if (step != KZ_VCHUNK_SKIP) return 0;
    }
}

s32 kzFirstVertexChunk(const u32* w, KzVertexChunk* out, const char* who) {
    if (!w || !out) return 0;
    return FirstVertexChunkWithin(w, kzVertexListRoom(w), out, who);
}

// Like kzFirstVertexChunk, but also checks that this model may name the list.
s32 kzModelFirstVertexChunk(const KZS_CHUNK_MODEL* model, KzVertexChunk* out, const char* who) {
    const u32* w = model ? static_cast<const u32*>(model->vertexChunks) : nullptr;
    // A list the model may not name is refused (and logged) by the holding check itself.
    if (!w || !out || !kzChunkModelListHeld(model, w)) return 0;
    return FirstVertexChunkWithin(w, kzVertexListRoom(w), out, who);
}

// Fills the work buffer from one vertex list. A null matrix leaves the vertices in model space.
// Entries that no chunk writes keep what an earlier list put there.
static void VertexWalk(const u32* w, const KZS_MATRIX* m, bool positionsOnly) {
    const u32 room = kzVertexListRoom(w);
    // The matrix by columns, for every chunk of the list.
    KzColumns columns;
    if (m) columns = ColumnsOf(*m);
    const KzColumns* a = m ? &columns : nullptr;
    for (u32 i = 0;;) {
        KzVertexChunk chunk;
        const KzVertexChunkStep step = kzVertexChunkNext(w, room, &i, &chunk, "kzDrawChunkLists");
        if (step == KZ_VCHUNK_END || step == KZ_VCHUNK_STOP) return;
        if (step == KZ_VCHUNK_SKIP) continue;
        const u32 type = chunk.type, per = chunk.per, offset = chunk.offset, count = chunk.count;
        const u32* c = chunk.vertices - 1; // the chunk's count word; its vertices follow
        // A chunk may fill the buffer exactly to its end. For type 44 this bounds the number of
        // records only; their targets are checked one by one below.
        if (offset + count > KZ_WORK_VERTICES) {
            GameLogRefuse("vertex list", "kzDrawChunkLists: vertices %u-%u lie beyond the work buffer",
                          offset, offset + count);
            continue;
        }
        const u32 mode = chunk.mode;
        if (type == 35) {
            // Position and colour.
            for (u32 v = 0; v < count; v++) {
                const u32* src = c + 1 + v * per;
                KzWorkVertex& e = KzVertexWork[offset + v];
                f32 p[3];
                memcpy(p, src, 12);
                XformPoint(a, p, e.pos);
                e.colour = src[3];
            }
            // Both bits: these vertices have a colour and are drawn unlit. Their normals are not
            // written, so the entries keep old ones. An empty chunk changes nothing.
            if (count) KzVertexColourFlags |= 3;
            continue;
        }
        if (type == 41 || type == 42) {
            // Position and normal, and a colour in type 42.
            for (u32 v = 0; v < count; v++) {
                const u32* src = c + 1 + v * per;
                KzWorkVertex& e = KzVertexWork[offset + v];
                f32 p[3], n[3];
                memcpy(p, src, 12);
                XformPoint(a, p, e.pos);
                // Skips normal and colour only. The colour flag below is still set, because the
                // polygon walk reads it in the positions-only pass too.
                if (positionsOnly) continue;
                memcpy(n, src + 3, 12);
                XformDirection(a, n, e.nrm);
                //! colour chunks carry a packed ARGB word, stored as it is
                e.colour = type == 41 ? 0xFFFFFFFFu : src[6];
            }
            if (type == 42 && count) KzVertexColourFlags |= 2;
            continue;
        }
        for (u32 v = 0; v < count; v++) {
            const u32* src = c + 1 + v * per;
            f32 p[3], n[3];
            memcpy(p, src, 12);
            memcpy(n, src + 3, 12);
            f32 po[3], no[3];
            XformPoint(a, p, po);
            XformDirection(a, n, no);
            // Weighted vertex: several transformed copies summed into one entry.
            u32 ww = src[6];
            // The high half is the weight in 255ths, the low half the target counted from the
            // chunk's offset. With offset 10, 0x00800005 gives weight 128 / 255, about 0.502, and
            // target entry 15.
            f32 wt = (f32)(ww >> 16) / 255.0f;
            u32 d = offset + (ww & 0xFFFF);
            if (d >= KZ_WORK_VERTICES) {
                GameLogRefuse("vertex list",
                              "kzDrawChunkLists: weighted vertex target %u lies beyond the work buffer", d);
                continue;
            }
            KzWorkVertex& t = KzVertexWork[d];
            for (int k = 0; k < 3; k++) {
                // Mode 0 overwrites the entry and the other modes add to it, so the first share of
                // a vertex must come from a mode-0 chunk or the sum builds on old contents. Shares
                // of 102 and 153 weigh 0.4 and 0.6 and add up to a whole vertex.
                if (mode == 0) {
                    t.pos[k] = po[k] * wt;
                    if (!positionsOnly) t.nrm[k] = no[k] * wt;
                } else {
                    t.pos[k] += po[k] * wt;
                    if (!positionsOnly) t.nrm[k] += no[k] * wt;
                }
            }
            if (mode == 2 && !positionsOnly) t.colour = 0xFFFFFFFFu;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Texture stages, lighting, blending
// ---------------------------------------------------------------------------------------
static KZS_TEXTURE_SLOT* EntrySlot(s32 entry) {
    return kzTextureListSlot(kzCurrentTexState ? kzCurrentTexState->texList : nullptr, entry,
                             "kzSetTextureStage");
}

// Binds a texture list entry to a stage. A missing slot is still passed on, as a null surface with
// bank -1.
static void BindEntry(s32 entry, s32 stage, s32 addrU, s32 addrV, bool palette) {
    KZS_TEXTURE_SLOT* slot = EntrySlot(entry);
    KZS_TEXTURE_SURFACE* surface = slot ? slot->surface : nullptr;
    // Further layers of a layered strip bind without palette on stages above 0, so the surface
    // remembered here stays that of the first layer.
    if (stage == 0 || palette) KzChunkSurfaceInfo = surface;
    s32 bank = palette && surface && (surface->flags & 0x8000) ? slot->paletteBank : -1;
    if (KzPort.textureBind) KzPort.textureBind(surface, stage, addrU, addrV, bank);
}

// Address codes for the binder: 0 clamp, 1 repeat, 2 mirror.
void kzSetTextureStage(s32 entry, s32 addrV, s32 addrU, s32 stage) {
    // The stage wraps at 8, so 9 selects stage 1.
    static const s32 stageTable[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    BindEntry(entry, stageTable[stage & 7], addrU, addrV, true);
}

// Entry in bits 0-12, stage in 13-14, V address code in 16-17, U in 18-19. 0x52003 is entry 3 on
// stage 1, repeating both ways.
void kzSetTextureStagePacked(u32 packed) {
    kzSetTextureStage((s32)(packed & 0x1FFF), (s32)((packed >> 16) & 3), (s32)((packed >> 18) & 3),
                      (s32)((packed >> 13) & 3));
}

// Spreads the low four bits into floats: mask 5 becomes 1, 0, 1, 0.
static void MaskFloats(u32 mask, f32* out) {
    for (int i = 0; i < 4; i++)
        out[i] = (mask >> i) & 1 ? 1.0f : 0.0f;
}

// Works out lighting from the vertex flags and strip flag 1, either of which can switch it off.
// Vertex flags of 2 (type 42) give lit strips with vertex colours, 3 (type 35) unlit ones with
// colours.
void kzChunkLightingSetup(u32 sflags) {
    kzChunkLightingSetupAs(sflags, !(KzVertexColourFlags & 1) && !(sflags & 1), (KzVertexColourFlags >> 1) & 1);
}

void kzChunkLightingSetupAs(u32 sflags, s32 lit, s32 vc) {
    // The channel hook replaces the whole setup; none of the stages below are sent.
    if ((DrawCtrlFlags & DRAWCTRL_HOOKS) && KzMeshHooks.channel) {
        KzMeshHooks.channel(0);
        return;
    }
    f32 mv = vc ? 0.0f : 1.0f;
    f32 mask[4];
    MaskFloats(KzLightMask, mask);
    TexStageSetup(0, lit, 0, vc, KzLightMask, 2, KzLightModel);
    ShaderTexStageSet(2, 0.0f, 0.0f, mv, mask, 0.0f, 0.0f);
    if (sflags & 2) {
        ShaderTexStageSet(1, 0.0f, 0.0f, 1.0f, mask, 0.0f, 0.0f);
    } else {
        ShaderTexStageSet(1, 1.0f, 1.0f, mv, mask, 0.0f, 0.0f);
        ShaderTexStageSet(3, 0.0f, 0.0f, mv, mask, 0.0f, 0.0f);
    }
}

// Sets blending and draw mode for one strip. Flags 0x80 and 0x08 both turn blending on, but only
// 0x80 by itself forces the translucent mode. With 0x08, a surface of format 14 is alpha tested,
// unless either factor in the blend bits is 1.
void kzChunkStripState(u32 sflags) {
    s32 enable = KzForceBlend ? 1 : (sflags & 0x88) != 0;
    s32 src = (KzChunkBlendBits >> 11) & 7;
    // The override changes only the factor sent here; the draw mode below still looks at the
    // chunk's own bits.
    s32 dst = KzForceDestThree == 1 ? 3 : (KzChunkBlendBits >> 8) & 7;
    BlendFuncSet(src, dst, enable);
    if (!enable)
        kzSetDrawModeOpaque();
    else if ((sflags & 0x80) || ((KzChunkBlendBits >> 11) & 7) == 1 || ((KzChunkBlendBits >> 8) & 7) == 1)
        kzSetDrawModeTranslucent();
    else if (KzChunkSurfaceInfo && KzChunkSurfaceInfo->format == 14)
        kzSetDrawModeAlphaTest();
    else
        kzSetDrawModeTranslucent();
}

static void Const1(s32 kind, s32 reg, f32 x) {
    const f32 v[4] = {x, 0.0f, 0.0f, 0.0f};
    kzShaderConstantsSet(kind, reg, v, 4);
}

// ---------------------------------------------------------------------------------------
// Strips
// ---------------------------------------------------------------------------------------
enum { MAX_LAYERS = 4 };
struct StripChunk {
    const u16* body; // strip header word first
    u32 type;
    u32 size; // halfwords of the body
};

// Per-vertex halfwords of a strip chunk.
static u32 VertexStride(const StripChunk& c) {
    // A vertex is an index, two texture coordinates unless the type is 64, and up to three extra
    // halfwords told by the top two bits of the strip header. Type 65 with top bits 1 takes 4
    // halfwords.
    return (c.type == 64 ? 1u : 3u) + (c.body[0] >> 14);
}

static f32 UvValue(u32 type, u16 raw) {
    // Coordinates are signed. Type 66 has four more fraction bits, dropped before scaling: raw
    // 4080 is 255 / 255 = 1.0 there, but 4080 / 255 = 16.0 in the other types.
    s16 v = (s16)raw;
    return type == 66 ? (f32)(v >> 4) / 255.0f : (f32)v / 255.0f;
}

// Vertices handed to the batch at once, and the most floats of one vertex.
enum { RUN_VERTICES = 64, RUN_FLOATS = 3 + 3 + 1 + 2 * MAX_LAYERS };

// Without a run hook the vertices go one at a time; with neither hook they are dropped.
static void StripRunAppend(const f32* run, s32 per, s32 vertices) {
    if (KzPort.batchAppendRun) {
        KzPort.batchAppendRun(run, per, vertices);
        return;
    }
    if (!KzPort.batchAppend) return;
    for (s32 i = 0; i < vertices; i++)
        KzPort.batchAppend(run + i * per, per);
}

// Writes the strips of layer chunks 0..n-1 (all with the same strip lengths) in one layout.
static void WriteStrips(const StripChunk* layers, u32 n, bool pos, bool nrm, bool col, u32 uvLayers,
                        bool positionsOnly) {
    // Layer 0 alone supplies the work buffer indices; the other layers add only texture
    // coordinates.
    const StripChunk& c0 = layers[0];
    const void* key = c0.body;
    // The chunks that give texture coordinates must hold them: a type-64 layer chunk has none,
    // and reading them would run past its vertices.
    for (u32 l = 0; l < uvLayers; l++) {
        if ((uvLayers == 1 ? layers[n - 1] : layers[l]).type != 64) continue;
        GameLogRefuse("polygon list", "kzDrawChunkLists: a layer of a layered strip carries no texture coordinates");
        return;
    }
    if (!positionsOnly) {
        // A hit draws the stored strips and ends here, before any layout or batch call. The key is
        // the address of the first layer's body, not its contents. The positions-only pass neither
        // uses nor fills this store, as its vertices lack the other attributes.
        if (KzPort.cacheDraw && KzPort.cacheDraw(key)) return;
        s32 ids[8], k = 0;
        if (pos) ids[k++] = KZ_ATTR_POS;
        if (nrm) ids[k++] = KZ_ATTR_NRM;
        if (col) ids[k++] = KZ_ATTR_COL;
        for (u32 i = 0; i < uvLayers; i++)
            ids[k++] = KZ_ATTR_UV0 + (s32)i;
        if (KzPort.layoutSet) KzPort.layoutSet(ids, k);
    }
    u32 strips = c0.body[0] & 0x3FFF;
    // Read positions in halfwords, one per layer, starting just past the strip header word.
    u32 cursor[MAX_LAYERS];
    for (u32 l = 0; l < n; l++)
        cursor[l] = 1;
    const StripChunk& last = layers[n - 1];
    for (u32 s = 0; s < strips; s++) {
        if (cursor[0] >= c0.size) break;
        // The sign is handed on to batchStrip with the length; the vertex count is its absolute
        // value, so -5 means five vertices.
        s16 len = (s16)c0.body[cursor[0]];
        u32 count = (u32)(len < 0 ? -len : len);
        bool ok = true;
        // Every layer is checked, even one giving no coordinates, because all cursors move on
        // together. At cursor 1, four vertices of stride 3 need 1 + 1 + 12 = 14 halfwords.
        for (u32 l = 0; l < n; l++)
            if (cursor[l] + 1 + count * VertexStride(layers[l]) > layers[l].size) ok = false;
        if (!ok) {
            GameLogRefuse("polygon list", "kzDrawChunkLists: strip runs past its chunk");
            break;
        }
        if (KzPort.batchStrip) KzPort.batchStrip(len);
        // The strip's vertices go to the batch a run at a time (one vertex at a time when the
        // port takes no runs).
        const u32 stride0 = VertexStride(c0);
        const u16* uvVert[MAX_LAYERS];
        u32 uvStride[MAX_LAYERS], uvType[MAX_LAYERS];
        for (u32 l = 0; l < uvLayers; l++) {
            // A single coordinate set is taken from the last layer, not the first.
            const StripChunk& c = uvLayers == 1 ? last : layers[l];
            uvVert[l] = c.body + cursor[uvLayers == 1 ? n - 1 : l] + 1;
            uvStride[l] = VertexStride(c);
            uvType[l] = c.type;
        }
        // Floats per vertex, which must agree with the layout set above and the writing order
        // below. Position, normal and one coordinate set make 3 + 3 + 2 = 8.
        const s32 per = 3 + (nrm ? 3 : 0) + (col ? 1 : 0) + 2 * (s32)uvLayers;
        f32 run[RUN_VERTICES * RUN_FLOATS];
        s32 inRun = 0;
        for (u32 v = 0; v < count; v++) {
            f32* out = run + inRun * per;
            s32 k = 0;
            s16 idx = (s16)c0.body[cursor[0] + 1 + v * stride0];
            if (idx < 0 || idx >= KZ_WORK_VERTICES) {
                GameLogRefuse("polygon list", "kzDrawChunkLists: strip index %d lies beyond the work buffer", idx);
                // Vertex 0 stands in for the bad index, so that the strip still delivers as many
                // vertices as batchStrip was told.
                idx = 0;
            }
            const KzWorkVertex& e = KzVertexWork[idx];
            out[k++] = e.pos[0];
            out[k++] = e.pos[1];
            out[k++] = e.pos[2];
            if (nrm) {
                out[k++] = e.nrm[0];
                out[k++] = e.nrm[1];
                out[k++] = e.nrm[2];
            }
            if (col) SlotSet(out[k++], e.colour);
            for (u32 l = 0; l < uvLayers; l++) {
                const u16* vert = uvVert[l] + v * uvStride[l];
                out[k++] = UvValue(uvType[l], vert[1]);
                out[k++] = UvValue(uvType[l], vert[2]);
            }
            // A run goes out when it is full or the strip ends: 150 vertices are sent as 64, 64
            // and 22.
            if (++inRun == RUN_VERTICES || v + 1 == count) {
                StripRunAppend(run, per, inRun);
                inRun = 0;
            }
        }
        for (u32 l = 0; l < n; l++)
            cursor[l] += 1 + count * VertexStride(layers[l]);
    }
    if (!positionsOnly && KzPort.cacheStore) KzPort.cacheStore(key);
}

// Picks shader constants and vertex layout for one strip: environment mapped (flag 0x40),
// untextured (type 64), single texture, or layered. The flag is tested first, so it wins over the
// type.
static void DrawStripChunks(const StripChunk* layers, u32 n, u32 sflags) {
    const StripChunk& c = layers[0];
    bool vc = KzVertexColourFlags & 2;
    bool textured = c.type != 64 || (sflags & 0x40);
    Const1(0, 155, textured ? 1.0f : 0.0f);
    Const1(1, 0, textured ? 0.0f : 4.0f);
    if (sflags & 0x40) {
        if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(0, KzEnvMatrix, 1);
        // Replaces the value sent just above for this register.
        if (c.type == 64 && ChunkPixelModeFlag) Const1(1, 0, 3.0f);
        // Normals are written even when the vertices have colours, and the chunk's own coordinates
        // are not used.
        WriteStrips(layers, n, true, true, false, 0, false);
    } else if (c.type == 64) {
        WriteStrips(layers, n, true, !vc, vc, 0, false);
    } else if (n == 1) {
        if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(0, kzIdentity4x4, 2);
        WriteStrips(layers, n, true, !vc, vc, 1, false);
    } else {
        // Here the register carries the number of layers instead of the plain 1 sent above.
        Const1(0, 155, (f32)n);
        Const1(1, 0, 0.0f);
        for (u32 i = 1; i < n; i++)
            Const1(1, (s32)i, 1.0f);
        // Each layer reads its own stored texture matrix.
        for (u32 i = 0; i < n; i++)
            ShaderStageMatrixSet((s32)i, (s32)i);
        for (u32 i = 0; i < n; i++)
            ShaderBlendMatrixSelect(4 + (s32)i, (s32)i, 60);
        // With vertex colours each layer sends its own coordinates; without them all layers share
        // the one set of the last layer.
        if (vc)
            WriteStrips(layers, n, true, false, true, n, false);
        else
            WriteStrips(layers, n, true, true, false, 1, false);
    }
    KzChunkSurfaceInfo = nullptr;
}

// ---------------------------------------------------------------------------------------
// Polygon list
// ---------------------------------------------------------------------------------------
struct PolyWalk {
    StripChunk layers[MAX_LAYERS];
    // Counts down as layer chunks arrive; while it is above 0, the next strip chunk is taken as a
    // layer and not as a strip of its own.
    u32 pending; // further layers still to collect
    u32 collected;
    u32 sflags;
    bool positionsOnly;
};

// Walks a polygon list and, by recursion, the cached sublists it recalls. The walk state is shared
// with those sublists, so layers still awaited may arrive from inside one.
static void PolygonWalk(const u16* h, PolyWalk& w, s32 depth) {
    if (!h) return;
    // The outermost list is depth 0, so eight levels of recall are allowed. This also ends a
    // sublist that recalls itself.
    if (depth > 8) {
        GameLogRefuse("polygon list", "kzDrawChunkLists: cache chunks nest too deep");
        return;
    }
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, h, kzPolyChunkRoom(h), "kzDrawChunkLists");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;) {
        const u32 header = h[c.index], type = c.type, flags = c.flags;
        if (type < 8) {
            if (type == 4) {
                if (flags >= KZ_CHUNK_CACHE_SLOTS) {
                    GameLogRefuse("polygon list", "kzDrawChunkLists: cache slot %u out of range", flags);
                    return;
                }
                // Stores the rest of the list after this chunk and stops: those chunks are drawn
                // only when a type-5 chunk recalls the slot.
                KzChunkCache[flags] = &h[c.body];
                KzChunkCacheOutstanding++;
                return;
            }
            if (type == 5) {
                if (flags >= KZ_CHUNK_CACHE_SLOTS) {
                    GameLogRefuse("polygon list", "kzDrawChunkLists: cache slot %u out of range", flags);
                    continue;
                }
                // A slot never filled is null, and the nested walk returns at once.
                PolygonWalk(KzChunkCache[flags], w, depth + 1);
                KzChunkCacheOutstanding--;
                continue;
            }
            if (type == 1 && !w.positionsOnly && !(DrawCtrlFlags & DRAWCTRL_KEEP_BLEND)) {
                KzChunkBlendBits = header & 0x3F00;
                KzChunkStateDirty |= 8;
            }
            continue;
        }
        if (type < 16) {
            const u16 word = h[c.body];
            if (w.positionsOnly) continue;
            // For each axis the clamp bit wins over the mirror bit, and neither means repeat.
            // Flags 0xA0 clamp U, 0x80 mirrors it.
            s32 addrU = (flags & 0x20) ? 0 : (flags & 0x80) ? 2 : 1;
            s32 addrV = (flags & 0x10) ? 0 : (flags & 0x40) ? 2 : 1;
            // With no layers awaited the texture belongs to the next strip and goes to stage 0.
            // Otherwise it is for the layer about to come, whose number is the count collected so
            // far.
            if (w.pending == 0)
                BindEntry(word & 0x1FFF, 0, addrU, addrV, true);
            else
                BindEntry(word & 0x1FFF, (s32)w.collected, addrU, addrV, false);
            continue;
        }
        const u32 n = c.size;
        const u16* body = &h[c.body];
        if (type < 64) {
            if (w.positionsOnly) continue;
            if (!(DrawCtrlFlags & DRAWCTRL_KEEP_BLEND)) {
                KzChunkBlendBits = header & 0x3F00;
                KzChunkStateDirty |= 8;
            }
            // Odd types begin with a colour, low halfword first. 0x4000 then 0x80FF is ARGB
            // 0x80FF4000: red 1.0, green about 0.251, blue 0, alpha about 0.502.
            if ((type & 1) && n >= 2) {
                u32 argb = body[0] | (u32)body[1] << 16;
                f32 rgba[4] = {(f32)((argb >> 16) & 0xFF) / 255.0f, (f32)((argb >> 8) & 0xFF) / 255.0f,
                               (f32)(argb & 0xFF) / 255.0f, (f32)(argb >> 24) / 255.0f};
                kzMaterialColourSend(rgba);
            }
            continue;
        }
        // An empty strip chunk is dropped here because its header word is read below.
        if (type > 66 || n < 1) continue;
        StripChunk chunk = {body, type, n};
        // A further layer: its own header flags are ignored and the strip is drawn with those of
        // the first layer.
        if (w.pending > 0) {
            w.layers[w.collected++] = chunk;
            if (--w.pending == 0) {
                if (w.positionsOnly) {
                    // The first chunk's kind decides: a type-64 or environment-mapped strip
                    // writes its own vertices; layered strips those of the last layer's chunk,
                    // and only when the vertex chunks gave no colours.
                    const StripChunk& first = w.layers[0];
                    if (first.type == 64 || (w.sflags & 0x40))
                        WriteStrips(&first, 1, true, false, false, 0, true);
                    else if (!(KzVertexColourFlags & 2))
                        WriteStrips(&w.layers[w.collected - 1], 1, true, false, false, 0, true);
                } else {
                    DrawStripChunks(w.layers, w.collected, w.sflags);
                }
            }
            continue;
        }
        u32 strip = header;
        // The masks must be applied before the flags are taken out, so that lighting, blending and
        // drawing all see the masked value.
        if (DrawCtrlFlags & DRAWCTRL_STRIP_MASKS)
            strip = ((strip & StripFlagAndMask) | StripFlagOrMask) & 0xFFFF;
        u32 sflags = (strip >> 8) & 0xFF;
        u32 extra = body[0] >> 14;
        const u32 changed = (sflags ^ KzChunkLastStripFlags) | KzChunkStateDirty;
        KzChunkLastStripFlags = sflags;
        KzChunkStateDirty = 0;
        if (!w.positionsOnly) {
            // Lighting is sent again only when strip flag 1 changed or the state was marked dirty.
            // Blending is set for every strip, since texture and blend chunks may have come in
            // between.
            if (changed & 1) kzChunkLightingSetup(sflags);
            kzChunkStripState(sflags | KzChunkStateDirty);
        }
        // The two top bits give the number of further layers: 2 means three in all, and the
        // largest value, 3, just fills the layer array.
        if (extra > 0 && extra < MAX_LAYERS) {
            // A layered strip: its layers' chunks follow; drawn once the last has come.
            w.layers[0] = chunk;
            w.collected = 1;
            w.pending = extra;
            w.sflags = sflags;
            continue;
        }
        if (w.positionsOnly)
            WriteStrips(&chunk, 1, true, false, false, 0, true);
        else
            DrawStripChunks(&chunk, 1, sflags);
    }
}

// A list named by a model of a file image or the data module lies in an image too: one that leads
// elsewhere (a word the converters never rebased, a damaged module word) is not walked.
bool kzChunkModelListHeld(const KZS_CHUNK_MODEL* model, const void* list) {
    return list && ConvertRoomHeld(model, list, "kzDrawChunkLists: list of a chunk model") != 0;
}

u32 kzModelVertexListRoom(const KZS_CHUNK_MODEL* model) {
    const void* list = model ? model->vertexChunks : nullptr;
    return kzChunkModelListHeld(model, list) ? kzVertexListRoom(static_cast<const u32*>(list)) : 0;
}

// A shallow copy: both models share the lists. The check is made against the source model, since
// holding depends on which model names the list and the copy lies elsewhere. A list that fails
// becomes null in the copy.
void kzChunkModelCopy(KZS_CHUNK_MODEL* to, const KZS_CHUNK_MODEL* from) {
    if (!to || !from) return;
    *to = *from;
    if (!kzChunkModelListHeld(from, from->vertexChunks)) to->vertexChunks = nullptr;
    if (!kzChunkModelListHeld(from, from->polygonChunks)) to->polygonChunks = nullptr;
}

u32 kzModelPolyListRoom(const KZS_CHUNK_MODEL* model) {
    const void* list = model ? model->polygonChunks : nullptr;
    return kzChunkModelListHeld(model, list) ? kzPolyChunkRoom(list) : 0;
}

// Returns null unless one whole model structure fits at the address the node names.
KZS_CHUNK_MODEL* kzNodeChunkModel(const KZS_OBJECT* node, const char* who) {
    auto* model = node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
    if (!model || ConvertCountWithin(model, 1, sizeof(KZS_CHUNK_MODEL), who, node) < 1) return nullptr;
    return model;
}

// Draws one model with the current matrix. The result is 0 on every path, so it does not tell
// whether something was drawn.
s32 kzDrawChunkLists(KZS_CHUNK_MODEL* model) {
    if (!model) return 0;
    if (!KzVertexWork && !kzChunkWorkInit()) return 0;
    // In model space the vertices are stored untransformed and the matrix goes to the shader
    // instead, unless the port already holds a transform for this model.
    bool modelSpace = KzDrawingModel && !(KzPort.cacheTransformHas && KzPort.cacheTransformHas(model));
    // The walk runs deep in node trees: where no level is left it reads the caller's matrix
    // and hands back every level as it found it.
    const bool pushed = kzPushMatrix() != 0;
    // Copied by value because it is used after the pop. An empty matrix stack counts as the unit
    // matrix.
    KZS_MATRIX remembered = kzMatrixStack.current ? *kzMatrixStack.current : kzUnitMatrix;
    // If this list is missing or refused, the polygons are still walked and use what earlier
    // models left in the work buffer.
    if (kzChunkModelListHeld(model, model->vertexChunks))
        VertexWalk((const u32*)model->vertexChunks, modelSpace ? nullptr : kzMatrixStack.current,
                   KzRenderTargetMode != 0);
    // Popped only if the push succeeded; otherwise this would remove one of the caller's levels.
    if (pushed) kzPopMatrix();
    if (modelSpace) ShaderModelMatrixSet(0, &remembered);
    if (kzChunkModelListHeld(model, model->polygonChunks)) {
        PolyWalk w = {};
        w.positionsOnly = KzRenderTargetMode != 0;
        PolygonWalk((const u16*)model->polygonChunks, w, 0);
        // Positions-only strips pile up in the batch during the walk and are drawn together here.
        if (w.positionsOnly && KzPort.batchDraw) KzPort.batchDraw();
    }
    // Puts the unit matrix back, because models outside model space have their vertices
    // transformed already and would be moved twice.
    if (modelSpace) ShaderModelMatrixSet(0, &kzUnitMatrix);
    return 0;
}
