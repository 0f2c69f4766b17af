// The garden's own chunk-model walker: strips drawn from a model's vertex list at the current
// matrix with the colour modes (table colour, tinted texture, shine, environment map, skin), the
// alpha offset for fading, the draw-state reset, the object-tree walk and the body material
// colours.
#include <cstdint>
#include <cstring>

#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/texture.h"

// Turns a chunk model's strip list into port batches, reading state from globals that callers set
// beforehand. A colour mode is chosen first, then AlChunkDrawStateReset applies the draw state
// that depends on it, and then AlChunkModelDraw checks the vertex list and lets StripWalk run the
// material, texture and strip chunks in list order. The diffuse colour and the bound texture carry
// on from chunk to chunk, and through a tree from model to model. The tree walk supplies the
// matrix by pushing one per transformed node. The last functions edit strip lists in place, which
// shows at the next draw.
s32 AlColourModeOn = 0;
// Bits that combine: 1 draws strips without their texture, 4 uses the environment map, 2 together
// with 4 keeps the strip's own texture under it, and 8 holds AlColourModeColour against the list's
// material chunks.
u32 AlColourModeFlags = 0;
u32 AlColourModeColour = 0xFFFFFFFFu;
// A fraction of full alpha added to the material's own, so -0.5 takes about half of the range
// away; a negative value also selects translucent drawing for some textured strips.
f32 AlAlphaOffset = 0.0f;
s32 AlAlphaNegative = 0;
s32 AlTranslucent = 0;
// The one list address a strip-reference chunk may name; while this is null, references are
// refused.
const void* AlStripRefTarget = nullptr;

// ARGB, handed to the shader as it stands. The modes below index it from 1 to 13, with 0 meaning
// no table colour.
const u32 AlColourTable[14] = {0xFFFFFFFFu, 0xff00ffffu, 0xffffffffu, 0xff006496u, 0xfffad200u, 0xffe678ffu,
                               0xffff463cu, 0xff8c8c8cu, 0xff009600u, 0xff0000ffu, 0xff00ffaau, 0xffff00b4u,
                               0xff007dffu, 0xff373737u};
// Held with red in the lowest byte, unlike AlColourTable, because the words are copied raw into
// material chunks. Entry 7, 0xffff0000, is therefore read by MaterialChunk as red 0, blue 255, and
// becomes ARGB 0xff0000ff.
const u32 AlBodyColourTable[14] = {0xffffffffu, 0xff3f3f3fu, 0xff7f7f7fu, 0xffffffffu, 0xff7f7fffu,
                                   0xff7fff7fu, 0xffff7f7fu, 0xffff0000u, 0xff007fffu, 0xff00c84cu,
                                   0xffff00c8u, 0xffffc800u, 0xff00c8ffu, 0xffb080ffu};

namespace {
// Indices into the body's node array; nodes not named here keep their material colour.
const s32 kBodyColourNodes[15] = {1, 3, 6, 8, 10, 13, 16, 19, 22, 23, 24, 25, 26, 30, 31};

u32 g_diffuse = 0xFFFFFFFFu; // the walk's current diffuse colour (ARGB)

// A view into the model's own vertex list, not a copy, so it must not outlive the draw.
struct VertexSource {
    const u8* base;
    u32 format;
    u32 stride;
    u32 count;
};

void Const1(s32 kind, s32 reg, f32 x) {
    // The other three components are overwritten with zero, so nothing else can be kept in the
    // same register.
    const f32 v[4] = {x, 0.0f, 0.0f, 0.0f};
    kzShaderConstantsSet(kind, reg, v, 4);
}

bool VertexSourceOf(const KZS_CHUNK_MODEL* model, VertexSource* out) {
    const auto* w = static_cast<const u32*>(model->vertexChunks);
    // The first chunk's header and count word, and its vertices, within the list's room.
    u32 room = kzModelVertexListRoom(model);
    // A list the program made (a creature's copy) ends at its end marker: the copy holds no more.
    if (room == 0xFFFFFFFFu && w) room = VertexListWords(w);
    // Two words are needed before the header and the count word can be read.
    if (room < 2) {
        GameLogRefuse("garden model", "AlChunkModelDraw: vertex list at %p has no room for its first chunk",
                      static_cast<const void*>(w));
        return false;
    }
    const u32 header = w[0];
    // The low half holds both type and flag bits, so a chunk with flag bits set matches none of
    // the cases below.
    out->format = header & 0xFFFF;
    out->count = w[1] >> 16;
    out->base = reinterpret_cast<const u8*>(w + 2);
    // Position takes 12 bytes, a normal adds 12 and a colour adds 4, which gives the strides here.
    switch (out->format) {
    case 34: out->stride = 12; break;
    case 35: out->stride = 16; break;
    case 41: out->stride = 24; break;
    case 42: out->stride = 28; break;
    default: return false; // a format with flag bits is not set up
    }
    // The size includes the count word. Ten vertices of format 41 need 1 + 10 * 6 = 61 words, so
    // the size must be at least 61 and the room at least one more than the size, for the header.
    const u32 size = header >> 16; // words after the header
    const u64 words = 1 + static_cast<u64>(out->count) * (out->stride / 4);
    if (size < 1 || 1 + static_cast<u64>(size) > room || words > size) {
        GameLogRefuse("garden model", "AlChunkModelDraw: %u vertices do not fit their chunk or its list",
                      out->count);
        return false;
    }
    return true;
}

// Writes one strip chunk: per strip a cull mode by its sign (unless double-sided), the layout by
// the vertex format and UV use, and the vertices.
void WriteStrips(const VertexSource& src, const u16* body, u32 size, u32 type, u32 sflags, bool uv) {
    const bool vc = src.format == 35 || src.format == 42;
    const bool nrm = src.format == 41 || src.format == 42;
    // The order of attributes must match the order in which floats are written to out below. With
    // all four present a vertex takes 3 + 3 + 1 + 2 = 9 floats, which is exactly the room in out.
    s32 ids[4], k = 0;
    ids[k++] = KZ_ATTR_POS;
    if (nrm) ids[k++] = KZ_ATTR_NRM;
    if (vc) ids[k++] = KZ_ATTR_COL;
    if (uv) ids[k++] = KZ_ATTR_UV0;
    if (KzPort.layoutSet) KzPort.layoutSet(ids, k);
    // Overrides the draw mode set by AlChunkDrawStateReset, but just for textured strips with
    // normals and no vertex colour; other layouts keep the mode already set.
    if (uv && src.format == 41) {
        if (AlAlphaNegative) {
            kzSetDrawModeTranslucent();
        } else {
            kzSetDrawModeAlphaTest();
        }
    }
    // Words per strip vertex: an index alone, or an index followed by u and v.
    const u32 per = type == 64 ? 1 : 3;
    const u32 strips = body[0] & 0x3FFF;
    // A model without vertices has none to stand in for an index beyond its count.
    if (strips && src.count == 0) {
        GameLogRefuse("garden model", "AlChunkModelDraw: strips of a model without vertices are not drawn");
        return;
    }
    u32 at = 1;
    for (u32 s = 0; s < strips; ++s) {
        if (at >= size) break;
        const s16 len = static_cast<s16>(body[at]);
        // The negation happens in int, so even -32768 gives a valid count of 32768.
        const u32 n = static_cast<u32>(len < 0 ? -len : len);
        // Checks the whole strip before reading it. Five vertices with UVs take 1 + 15 = 16 words,
        // so a strip at word 1 is followed by the next at word 17.
        if (at + 1 + n * per > size) {
            GameLogRefuse("garden model", "AlChunkModelDraw: strip runs past its chunk");
            break;
        }
        // Bit 0x10 turns culling off for both signs; otherwise the sign of the length tells which
        // way the strip winds.
        CullModeSet((sflags & 0x10) ? 0 : len > 0 ? 1 : 2);
        if (KzPort.batchStrip) KzPort.batchStrip(len);
        for (u32 i = 0; i < n; ++i) {
            const u16* vert = body + at + 1 + i * per;
            u32 idx = vert[0];
            if (idx >= src.count) {
                GameLogRefuse("garden model", "AlChunkModelDraw: vertex %u beyond the %u of the model", idx,
                              src.count);
                // Vertex 0 stands in rather than the vertex being dropped, which would shorten the
                // strip and flip the winding of what follows.
                idx = 0;
            }
            const u8* p = src.base + idx * src.stride;
            f32 out[9];
            s32 m = 0;
            std::memcpy(out, p, 12);
            m = 3;
            if (nrm) {
                std::memcpy(out + 3, p + 12, 12);
                m = 6;
            }
            if (vc) {
                u32 c;
                std::memcpy(&c, p + (nrm ? 24 : 12), 4);
                // Rotates the colour right by one byte: 0x11223344 becomes 0x44112233.
                c = (c << 24) | (c >> 8);
                // The bits are copied into a float slot unchanged; a numeric conversion would
                // destroy the packed colour.
                std::memcpy(&out[m++], &c, 4);
            }
            if (uv) {
                // Coordinates are signed with 255 as one whole texture, so 510 gives 2.0 and -255
                // gives -1.0.
                out[m++] = static_cast<s16>(vert[1]) / 255.0f;
                out[m++] = static_cast<s16>(vert[2]) / 255.0f;
            }
            if (KzPort.batchAppend) KzPort.batchAppend(out, m);
        }
        // Strips are drawn one by one because the cull mode can change between them.
        if (KzPort.batchDraw) KzPort.batchDraw();
        at += 1 + n * per;
    }
}

// The environment map's texture matrix: x and y halved and mirrored about the texture's middle.
const f32 kEnvMatrix[16] = {-0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f,
                            0.0f,  0.0f, 1.0f, 0.0f, 0.5f, 0.5f,  0.0f, 1.0f};

// Texture matrix 1 (the environment map) or 2 (the strips' own coordinates through the shared UV
// matrix) into a texture-stage block (0: constants from 160, 1: from 164).
void TexMatrixEnvironment(s32 block) {
    // With this matrix an input x of 1 lands at 0, 0 at 0.5 and -1 at 1. Without a shader manager
    // the previous matrix simply stays.
    if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(block, kEnvMatrix, 1);
}
void TexMatrixUv(s32 block) {
    if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(block, kzIdentity4x4, 2);
}

// Used for strips written without UVs and without the environment map. It sets the same two
// registers as EnvironmentSetup, so one of the two must run before a strip to replace what the
// last one left.
void PlainTexturing() {
    Const1(0, 155, 0.0f);
    Const1(1, 0, 4.0f);
}
// Serves textured strips as well as environment-mapped ones; the texture matrix set after it
// decides where the coordinates come from.
void EnvironmentSetup() {
    Const1(0, 155, 1.0f);
    Const1(1, 0, 0.0f);
}

void MaterialChunk(const u16* body, u32 size, u32 type) {
    // Bit 0 of the type marks a diffuse colour, which comes first in the body. A chunk without it
    // sends the earlier diffuse colour again.
    if ((type & 1) && size >= 2) {
        const u32 rgba = static_cast<u32>(body[0]) | static_cast<u32>(body[1]) << 16; // r, g, b, a bytes
        // Alpha 255 with an offset of -0.5 gives 255 - 127 = 128; the clamp keeps larger offsets
        // from spilling into the colour bytes.
        s32 alpha = static_cast<s32>(rgba >> 24) + static_cast<s32>(AlAlphaOffset * 255.0f);
        alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
        // Swaps red and blue into ARGB order: bytes 10 20 30 ff, read as 0xff302010, become
        // 0xff102030.
        g_diffuse = static_cast<u32>(alpha) << 24 | (rgba & 0xFF) << 16 | (rgba & 0xFF00) | ((rgba >> 16) & 0xFF);
    }
    ShaderMaterialColorSet(4, g_diffuse);
}

// The strip list walk of both walkers. A strip-reference chunk walks the list it names with this
// model's vertices in its place, one level deep (a reference inside a referenced list is left).
void StripWalk(const VertexSource& src, const u16* list, u32 room, bool referenced = false) {
    // Counts 16-bit words. Each branch that continues has already moved this on, otherwise the
    // walk would repeat the same chunk.
    u32 at = 0;
    const bool mode = AlColourModeOn != 0;
    while (at < room) {
        const u16 header = list[at];
        const u32 type = header & 0xFF, flags = header >> 8;
        if (type == 255) return;
        // Tested before the type ranges, so that a reference is not sized or handled as an
        // ordinary chunk.
        if (type == AL_CHUNK_STRIP_REF) {
            if (at + AL_CHUNK_STRIP_REF_WORDS > room) break;
            u32 address;
            std::memcpy(&address, list + at + 2, 4);
            at += AL_CHUNK_STRIP_REF_WORDS;
            if (referenced) {
                GameLogRefuse("garden model", "AlChunkModelDraw: a referenced strip list refers on; that reference is left");
            } else if (address == 0) {
                GameLogRefuse("garden model", "AlChunkModelDraw: strip reference names no list");
            } else if (!AlStripRefTarget || address != static_cast<u32>(reinterpret_cast<uintptr_t>(AlStripRefTarget))) {
                // The words came with the data: no list the program knows, never read.
                GameLogRefuse("garden model", "AlChunkModelDraw: strip reference leads to no list this draw aimed at; it is left");
            } else {
                // A list the program aimed the reference at (the body's own strips): its own room.
                const auto* named = reinterpret_cast<const u16*>(static_cast<uintptr_t>(address));
                // Texture and diffuse colour pass into the named list and back out; afterwards the
                // walk goes on behind the reference.
                StripWalk(src, named, kzPolyChunkRoom(named), true);
            }
            continue;
        }
        if (type < 8) {
            at += 2;
            continue;
        }
        if (type < 16) {
            if (at + 1 >= room) break;
            const u16 word = list[at + 1];
            at += 2;
            // With bit 1 no texture is used, and with 12 the texture bound by AlColourModeFromLook
            // must survive the list's own texture chunks.
            if (mode && ((AlColourModeFlags & 1) || AlColourModeFlags == 12)) continue;
            // Bit 0x20 wins over 0x80, so flags of 0xa0 give 0; v follows the same rule with 0x10
            // and 0x40.
            const s32 u = (flags & 0x20) ? 0 : (flags & 0x80) ? 2 : 1;
            const s32 v = (flags & 0x10) ? 0 : (flags & 0x40) ? 2 : 1;
            AlTextureBindByIndex(word & 0x1FFF, u, v);
            continue;
        }
        if (type < 64 && type >= 32) {
            GameLogRefuse("garden model", "AlChunkModelDraw: chunk type %u has no size; the strip list is left", type);
            return;
        }
        if (at + 1 >= room) break;
        const u32 size = list[at + 1];
        const u16* body = list + at + 2;
        // The chunk must lie wholly within the list before its body is used.
        if (at + 2 + size > room) break;
        at += 2 + size;
        if (type < 32) {
            // Keeps the table colour that AlChunkDrawStateReset sent; a material chunk would
            // replace it.
            if (mode && (AlColourModeFlags & 8)) continue;
            MaterialChunk(body, size, type);
            continue;
        }
        // Types 64 to 66 are drawn. Larger ones have a size word and are stepped over, and an
        // empty body has no strip count to read.
        if (size < 1 || type > 66) continue;
        AlAlphaNegative = AlAlphaOffset < 0.0f ? 1 : 0;
        // The light by the model's own vertices: lit where they carry normals (unless the strip
        // is unlit), coloured by them where they carry a colour, else by the material.
        kzChunkLightingSetupAs(flags, (src.format == 41 || src.format == 42) && !(flags & 1),
                               src.format == 35 || src.format == 42);
        const bool env = (flags & 0x40) != 0;
        if (type == 64) {
            // While a colour mode is on, untextured strips that carry their own environment flag
            // are left out.
            if (env && mode) continue;
            if (env) {
                EnvironmentSetup();
                TexMatrixEnvironment(0);
            } else {
                PlainTexturing();
            }
            WriteStrips(src, body, size, type, flags, false);
            continue;
        }
        if (!mode) {
            if (env) continue;
            EnvironmentSetup();
            TexMatrixUv(0);
            WriteStrips(src, body, size, type, flags, true);
            continue;
        }
        // The bit pairs are tested before single bits because 15 contains them all. Flags 7 and 15
        // take the first branch, 9 the second, 6 and 14 the third, 4 and 12 the environment map
        // alone, and 8 the last.
        const u32 f = AlColourModeFlags;
        if ((f & 1) && (f & 4)) {
            EnvironmentSetup();
            // Must follow EnvironmentSetup, which has just written 0 to this register.
            Const1(1, 0, 7.0f);
            TexMatrixEnvironment(0);
            WriteStrips(src, body, size, type, flags, false);
        } else if (f & 1) {
            PlainTexturing();
            WriteStrips(src, body, size, type, flags, false);
        } else if ((f & 2) && (f & 4)) {
            Const1(0, 155, 2.0f);
            Const1(1, 0, 0.0f);
            // Two blocks are in use here: the strip's own coordinates in 0 and the environment map
            // in 1.
            TexMatrixUv(0);
            TexMatrixEnvironment(1);
            WriteStrips(src, body, size, type, flags, true);
        } else if (f & 2) {
            continue; // no mode has shine without the environment map
        } else if (f & 4) {
            EnvironmentSetup();
            TexMatrixEnvironment(0);
            WriteStrips(src, body, size, type, flags, false);
        } else {
            EnvironmentSetup();
            TexMatrixUv(0);
            WriteStrips(src, body, size, type, flags, true);
        }
    }
    // Reached when the room runs out or a chunk is cut short; strips already drawn stay drawn.
    GameLogRefuse("garden model", "AlChunkModelDraw: strip list without its end");
}

void BindFirstThenShine(KZS_CHUNK_MODEL* model) {
    // Both indices are looked up in the texture list current at the call, so the caller selects
    // that list first.
    AlTextureBindByIndex(AlFirstTextureId(model), 1, 1);
    AlTextureBindByIndex(34, 1, 1);
}
} // namespace

KZS_TEXTURE_LIST* AlTexList(const char* name) {
    for (const auto& group : GardenTexGroups)
        for (const GardenTexEntry& e : group)
            if (e.list && e.name && std::strcmp(e.name, name) == 0) return e.list;
    return nullptr;
}

bool AlTexListSet(const char* name) {
    return TexListSetIfLoaded(AlTexList(name));
}

void AlTextureBindByIndex(s32 index, s32 addressU, s32 addressV) {
    KZS_TEXTURE_LIST* list = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    // The entry within what holds the list, and only a slot the program bound (kzTextureListSlot).
    KZS_TEXTURE_SLOT* slot = list ? kzTextureListSlot(list, index, "garden texture") : nullptr;
    KZS_TEXTURE_SURFACE* surface = slot ? slot->surface : nullptr;
    // A palette bank is passed just for palettised surfaces; -1 stands for none. A missing list or
    // slot still reaches the port, as a null surface.
    const s32 bank = surface && (surface->flags & KZ_SURFACE_PALETTISED) ? slot->paletteBank : -1;
    if (KzPort.textureBind) KzPort.textureBind(surface, 0, addressU, addressV, bank);
}

// Length in 16-bit words including the header: 0 at the end marker and -1 for an unknown size, so
// walkers stop at anything not above zero. The second word may be read, so the caller must have
// room for two.
s32 AlChunkWords(const u16* chunk) {
    const u32 type = chunk[0] & 0xFF;
    if (type == 255) return 0;
    if (type == AL_CHUNK_STRIP_REF) return AL_CHUNK_STRIP_REF_WORDS;
    if (type < 16) return 2;
    if (type < 32) {
        // One colour is two words, and each of the three low type bits adds one: 17 gives 2 + 2 =
        // 4 and 23 gives 2 + 6 = 8.
        switch (type) {
        case 17: case 18: case 20: return 4;
        case 19: case 21: case 22: return 6;
        case 23: return 8;
        default: return 2;
        }
    }
    if (type < 64) {
        GameLogRefuse("garden model", "chunk type %u has no size; the strip list is left", type);
        return -1;
    }
    return chunk[1] + 2;
}

// Steps over other chunks until the first of type 8 and does not follow strip references. The
// result 0 can mean texture 0 as well as no texture chunk.
s32 AlFirstTextureId(const KZS_CHUNK_MODEL* model) {
    if (!model || !model->polygonChunks) return 0;
    const u16* list = static_cast<const u16*>(model->polygonChunks);
    const u32 room = kzModelPolyListRoom(model);
    for (u32 at = 0; at + 1 < room;) {
        const u32 type = list[at] & 0xFF;
        if (type == 8) return list[at + 1] & 0x1FFF;
        const s32 n = AlChunkWords(list + at);
        if (n <= 0) break;
        at += static_cast<u32>(n);
    }
    return 0;
}

// Returns 0 when the model is absent, culled or lacks a list. A refused vertex list still returns
// 1 though nothing is drawn, and ChunkObjectDraw uses this result to decide on children.
s32 AlChunkModelDraw(KZS_CHUNK_MODEL* model) {
    if (!model) return 0;
    if ((DrawCtrlFlags & DRAWCTRL_SPHERE_CULL) && model->radius > 0.0f && kzSphereOutside(model)) return 0;
    if (!model->vertexChunks || !model->polygonChunks) return 0;
    VertexSource src{};
    const bool ok = VertexSourceOf(model, &src);
    const KZS_MATRIX world = kzMatrixStack.current ? *kzMatrixStack.current : kzUnitMatrix;
    ShaderModelMatrixSet(0, &world);
    if (AlColourModeOn || (AlColourModeFlags & 4)) TexMatrixEnvironment(0);
    if (ok) StripWalk(src, static_cast<const u16*>(model->polygonChunks), kzModelPolyListRoom(model));
    // Puts the unit matrix back so that later drawing does not inherit this model's placement.
    ShaderModelMatrixSet(0, &kzUnitMatrix);
    return 1;
}

s32 AlChunkModelDrawPlain(KZS_CHUNK_MODEL* model) {
    // Must be set before the reset, which picks the draw mode from it. A colour mode left on by
    // AlColourModeFromLook still applies to this draw.
    AlTranslucent = 0;
    AlChunkDrawStateReset();
    const s32 r = AlChunkModelDraw(model);
    CullModeSet(0);
    return r;
}

s32 AlChunkModelDrawMode(KZS_CHUNK_MODEL* model, s32 mode) {
    // Kept so that both exits restore the caller's shader mode.
    const s32 kept = ShaderDrawMode;
    ShaderModeSet(1);
    if (!AlColourModeSet(model, mode)) {
        ShaderModeSet(kept);
        return 0;
    }
    AlTranslucent = 0;
    // Runs after AlColourModeSet because it sends the colour that the mode has chosen.
    AlChunkDrawStateReset();
    const s32 r = AlChunkModelDraw(model);
    CullModeSet(0);
    AlColourModeOff();
    ShaderModeSet(kept);
    return r;
}

void AlChunkDrawStateReset() {
    if (kzCurrentTexState) {
        // Texture binds here go straight to the port and do not update these fields, so they are
        // set to -1 rather than left naming an earlier surface.
        kzCurrentTexState->surfaceId = -1;
        kzCurrentTexState->paletteBank = -1;
    }
    // Stops a diffuse colour from the previous draw reaching a list whose material chunks carry
    // none.
    g_diffuse = 0xFFFFFFFFu;
    if (AlColourModeOn && (AlColourModeFlags & 8)) ShaderMaterialColorSet(4, AlColourModeColour);
    if (AlTranslucent) {
        kzSetDrawModeTranslucent();
    } else {
        kzSetDrawModeAlphaTest();
    }
    BlendFuncSet(4, 5, 1);
}

void AlColourModeOff() {
    AlColourModeOn = 0;
    AlColourModeFlags = 0;
}

// A mode outside 1 to 68 turns colouring off and returns true, so the model is drawn plainly;
// false means it should not be drawn at all.
bool AlColourModeSet(KZS_CHUNK_MODEL* model, s32 mode) {
    if (mode <= 0 || mode > 68) {
        AlColourModeOff();
        return true;
    }
    // The shining modes draw with the body list; without it the model is not drawn.
    if (mode >= 27 && !AlTexListSet("AL_BODY")) {
        AlColourModeOff();
        return false;
    }
    AlColourModeOn = 1;
    if (mode <= 13) {
        AlColourModeFlags = 9;
        AlColourModeColour = AlColourTable[mode];
    } else if (mode <= 26) {
        AlColourModeFlags = 8;
        // Each coloured group starts over at table entry 1: modes 15, 29 and 42 all take colour 2,
        // with flags 8, 15 and 14.
        AlColourModeColour = AlColourTable[mode - 13];
        AlTextureBindByIndex(AlFirstTextureId(model), 1, 1);
    } else if (mode == 27) {
        AlColourModeFlags = 6;
        BindFirstThenShine(model);
    } else if (mode <= 40) {
        AlColourModeFlags = 15;
        AlColourModeColour = AlColourTable[mode - 27];
        BindFirstThenShine(model);
    } else if (mode <= 53) {
        AlColourModeFlags = 14;
        AlColourModeColour = AlColourTable[mode - 40];
        BindFirstThenShine(model);
    } else {
        AlColourModeFlags = 4;
        AlColourModeColour = 0xFFFFFFFFu;
        // Modes 54 to 68 select textures 18 to 32.
        AlTextureBindByIndex(mode - 36, 1, 1);
    }
    return true;
}

// Builds the flags from separate traits instead of a mode number. With colour2 at 0, colour 3 and
// both flags set, the result is 6 + 8 + 1 = 15. The mode stays on until AlColourModeOff, and the
// texture list must already be selected.
void AlColourModeFromLook(s32 colour2, s32 colour, s32 colourFlag2, s32 colourFlag, KZS_CHUNK_MODEL* model) {
    u32 flags = 0;
    if (colourFlag2) {
        BindFirstThenShine(model);
        flags = 6;
    } else if (colour2 > 0) {
        AlColourModeColour = 0xFFFFFFFFu;
        AlTextureBindByIndex(colour2 + 17, 1, 1);
        flags = 12;
    }
    // A table colour counts only when colour2 is 0, since a positive colour2 brings its own
    // texture.
    if (colour2 == 0) {
        if (colour > 0 && colour <= 13) {
            AlColourModeColour = AlColourTable[colour];
            flags |= 8;
        }
        if (colourFlag) {
            flags |= 1;
        } else {
            AlTextureBindByIndex(AlFirstTextureId(model), 1, 1);
        }
    }
    AlColourModeFlags = flags;
    AlColourModeOn = flags ? 1 : 0;
}

void AlNodeTransform(const KZS_OBJECT* o) {
    const u32 f = o->evalFlags;
    // Translation, rotation and scale are applied in this order to the current matrix, so the
    // caller must have pushed a level first.
    if (!(f & KZOBJ_NO_TRANSLATE)) kzTranslate(kzMatrixStack.current, o->pos[0], o->pos[1], o->pos[2]);
    if (!(f & KZOBJ_NO_ROTATE)) {
        if (f & KZOBJ_QUATERNION) {
            KZS_VECTOR q;
            f32 w;
            // A node without a usable quaternion is left unrotated.
            if (kzNodeQuaternion(o, &q, &w)) kzRotateQuaternion(&q, w);
        } else {
            kzRotateByAngles(o->ang, (f & KZOBJ_ROTATE_YXZ) ? 1 : 0);
        }
    }
    if (!(f & KZOBJ_NO_SCALE)) kzScale(o->scale[0], o->scale[1], o->scale[2]);
}

namespace {
// The tree as the library's walker bounds it: at most 64 levels, each sibling chain read node by
// node within its image and no longer than a data module's chain may run (a loop in damaged
// data ends there).
void ChunkObjectDraw(KZS_OBJECT* object, const void* holder, s32 depth) {
    if (depth > 64) {
        GameLogRefuse("garden model", "AlChunkObjectDraw: tree deeper than 64 levels; the rest is not drawn");
        return;
    }
    u32 step = 0;
    // The holder passed along is the parent for a first child and the previous sibling after that.
    for (KZS_OBJECT* o = object; DataChainNode(holder, o, step, "garden model draw"); holder = o, o = o->sibling, ++step) {
        const u32 f = o->evalFlags;
        // With all three low bits set the node has no transform of its own, so it draws at the
        // parent's matrix and uses no stack level.
        if ((f & 7) == 7) {
            s32 drawn = 0;
            if (!(f & KZOBJ_HIDE)) drawn = AlChunkModelDraw(kzNodeChunkModel(o, "garden model draw"));
            // With the cull bit, children are visited only if this node was not hidden and its
            // model returned 0; a model that was drawn cuts them off.
            if (!(f & KZOBJ_SKIP_CHILDREN) && (!(f & KZOBJ_CULL_CHILDREN) || (!(f & KZOBJ_HIDE) && drawn == 0)))
                ChunkObjectDraw(o->child, o, depth + 1);
            continue;
        }
        // A node beyond the stack's last slot ends the walk there: it pops only what it pushed,
        // so the caller's levels stay where it left them.
        if (!kzPushMatrix()) {
            GameLogRefuse("garden model", "AlChunkObjectDraw: tree deeper than the matrix stack; the rest is not drawn");
            return;
        }
        AlNodeTransform(o);
        if (!(f & KZOBJ_HIDE)) AlChunkModelDraw(kzNodeChunkModel(o, "garden model draw"));
        if (!(f & KZOBJ_SKIP_CHILDREN)) ChunkObjectDraw(o->child, o, depth + 1);
        // Children are finished by now, so the next sibling starts from the parent's matrix again.
        kzPopMatrix();
    }
}
} // namespace

// Leaves the draw state alone, so the caller prepares it; AlChunkObjectDrawTop does that for a
// whole tree.
void AlChunkObjectDraw(KZS_OBJECT* object) {
    ChunkObjectDraw(object, nullptr, 0);
}

void AlChunkObjectDrawTop(KZS_OBJECT* object) {
    if (!object) return;
    // Bit 14 of the root's flags decides translucency for the whole tree.
    AlTranslucent = (object->evalFlags >> 14) & 1;
    AlChunkDrawStateReset();
    AlChunkObjectDraw(object);
    CullModeSet(0);
}

void AlChunkObjectDrawTopMode(s32 mode, KZS_OBJECT* object) {
    if (!object) return;
    KZS_CHUNK_MODEL* model = kzNodeChunkModel(object, "garden model draw");
    // A mode whose texture list is not loaded leaves the entire tree undrawn. The mode is set up
    // from the root's model, so a root without one skips this step.
    if (model && !AlColourModeSet(model, mode)) return;
    AlChunkObjectDrawTop(object);
    AlColourModeOff();
}

void AlMaterialColourSet(Task* task, s32 colour) {
    PemuSlot* slot = PemuSlotOf(task);
    if (colour < 0 || colour > 13) {
        GameLogWarn("AlMaterialColourSet: colour %d out of range, 0 taken", colour);
        colour = 0;
    }
    // Stored after the range check so that AlMaterialSetup can apply the same colour again.
    slot->colour = static_cast<u8>(colour);
    const PemuBody* body = PemuBodyOf(task);
    for (s32 n : kBodyColourNodes) {
        const PemuNode* node = body->nodes[n];
        if (!node || !node->object.model) continue;
        const PemuModel* model = PemuNodeModel(node);
        u16* list = static_cast<u16*>(model->head.polygonChunks);
        // Bytes 4..7 are the first material colour only where the list opens with a material
        // chunk that carries its diffuse colour, whole within the copy.
        const u32 type = list && model->stripWords >= 4 ? list[0] & 0xFFu : 0u;
        // Types 17, 19, 21 and 23 pass. Odd types from 25 up are counted as two words by
        // AlChunkWords and are left alone.
        if (type < 16 || type >= 32 || !(type & 1) || AlChunkWords(list) < 4) continue;
        std::memcpy(list + 2, &AlBodyColourTable[colour], 4);
    }
}

void AlMaterialSetup(Task* task) {
    const s32 c = PemuSlotOf(task)->colour;
    // Colour 0 leaves the lists' own material colours, whereas AlMaterialColourSet with 0 would
    // write white over them.
    if (c != 0) AlMaterialColourSet(task, c);
}

void ChunkModelTexSet(KZS_CHUNK_MODEL* model, s32 id, s16* idSlots) {
    if (!model || !model->polygonChunks) return;
    u16* list = static_cast<u16*>(model->polygonChunks);
    const u32 room = kzModelPolyListRoom(model);
    s32 cursor = 0;
    for (u32 at = 0; at + 1 < room;) {
        if ((list[at] & 0xFF) == 8) {
            // Saves up to four original ids in list order. The slots must start negative: a slot
            // already filled stops the saving, so a second call does not replace the ids kept by
            // the first.
            if (idSlots && cursor < 4 && idSlots[cursor] < 0) idSlots[cursor++] = static_cast<s16>(list[at + 1] & 0x1FFF);
            // Keeps the top two bits and replaces the id: 0x8005 with id 300 becomes 0x812c.
            list[at + 1] = static_cast<u16>((list[at + 1] & 0xC000) | (id & 0x1FFF));
        }
        const s32 n = AlChunkWords(list + at);
        if (n <= 0) break;
        at += static_cast<u32>(n);
    }
}
