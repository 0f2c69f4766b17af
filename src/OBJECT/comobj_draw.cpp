// Draw and screen helpers of common objects.
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/screen_fade.h"
#include "src/utility.h"
#include "src/texture.h"

u32 MaterialScratch[MATERIAL_SCRATCH_WORDS];

namespace {
// (a x b) >> 8 for each of the four 8-bit channels.
u32 ChannelProduct(u32 a, u32 b) {
    u32 out = 0;
    for (s32 shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) >> 8) << shift;
    return out;
}

// Whether the chunk's two header words may be read (a data module's chunk lies within its segment
// on a word boundary).
bool ChunkHeaderReadable(const u32* chunk) {
    return chunk && kzVertexListRoom(chunk) >= 2;
}

// Checks a coloured vertex list with entries of `per` words for the scratch: 1 with its entry
// count, else 0 (logged). The copy must fit the scratch.
bool ListFits(const u32* chunk, u32 per, u32* count, const char* who) {
    u32 n;
    if (!MaterialListFits(chunk, per, &n, who)) return false;
    if (3 + (u64)n * 4 > MATERIAL_SCRATCH_WORDS) {
        GameLogRefuse("material list", "%s: a material list of %u entries does not fit the scratch", who, n);
        return false;
    }
    *count = n;
    return true;
}

// The scratch is a block the program made: a model of a loaded file whose list a draw points at
// the scratch reads it there (a list of a file's model elsewhere is refused as never relocated).
u32 ScratchWritten(u32 words) {
    ConvertMadeRegister(MaterialScratch, sizeof MaterialScratch);
    return words;
}

// The current matrix (identity when the stack has none).
KZS_VECTOR ToView(const KZS_VECTOR* point) {
    KZS_VECTOR p = *point;
    if (kzMatrixStack.current) kzCalcPoint(kzMatrixStack.current, &p, point, 0);
    return p;
}
} // namespace

bool MaterialListFits(const u32* chunk, u32 per, u32* count, const char* who) {
    if (!chunk) return false;
    const u32 room = kzVertexListRoom(chunk);
    if (room < 2) {
        GameLogRefuse("material list", "%s: a material list's header runs past its image", who);
        return false;
    }
    const u32 n = chunk[1] >> 16;
    if ((u64)n * per + 1 > (chunk[0] >> 16)) {
        GameLogRefuse("material list", "%s: a material list of %u entries is longer than its chunk", who, n);
        return false;
    }
    if (2 + (u64)n * per >= room) {
        GameLogRefuse("material list", "%s: a material list of %u entries runs past its image", who, n);
        return false;
    }
    if ((chunk[2 + n * per] & 0xFF) != MATERIAL_END_WORD) {
        GameLogRefuse("material list", "%s: a material list lacks its end word", who);
        return false;
    }
    *count = n;
    return true;
}

u32 MaterialChunkTint(u32 tint, const u32* chunk) {
    u32 n;
    if (!ChunkHeaderReadable(chunk) || (chunk[0] & 0xFF) != MATERIAL_CHUNK_TYPE || !ListFits(chunk, 4, &n, "MaterialChunkTint"))
        return 0;
    MaterialScratch[0] = chunk[0];
    MaterialScratch[1] = chunk[1];
    for (u32 i = 0; i < n; i++) {
        const u32* e = &chunk[2 + i * 4];
        u32* o = &MaterialScratch[2 + i * 4];
        o[0] = e[0];
        o[1] = e[1];
        o[2] = e[2];
        o[3] = ChannelProduct(e[3], tint);
    }
    MaterialScratch[2 + n * 4] = MATERIAL_END_WORD;
    return ScratchWritten(3 + n * 4);
}

u32 MaterialChunkColourSet(u32* chunk, u32 colour) {
    u32 n;
    if (!ChunkHeaderReadable(chunk) || (chunk[0] & 0xFF) != MATERIAL_CHUNK_TYPE ||
        !ListFits(chunk, 4, &n, "MaterialChunkColourSet"))
        return 0;
    for (u32 i = 0; i < n; i++) chunk[2 + i * 4 + 3] = colour;
    return n;
}

bool MaterialModelHead(const KZS_CHUNK_MODEL* model) {
    const u32* chunk = model ? static_cast<const u32*>(model->vertexChunks) : nullptr;
    return kzChunkModelListHeld(model, chunk) && ChunkHeaderReadable(chunk) && (chunk[0] & 0xFF) == MATERIAL_CHUNK_TYPE;
}

u32 MaterialModelColourSet(KZS_CHUNK_MODEL* model, u32 colour) {
    if (!model || !kzChunkModelListHeld(model, model->vertexChunks)) return 0;
    return MaterialChunkColourSet(static_cast<u32*>(model->vertexChunks), colour);
}

// The source is a vertex list of positions and colours (16-byte entries, as the draw reads a
// material chunk), of positions and normals (24 bytes) or of all three (28 bytes): positions are
// kept, every entry gets the colour.
u32 MaterialChunkSolid(const u32* chunk, u32 colour) {
    u32 n;
    const u32 type = ChunkHeaderReadable(chunk) ? chunk[0] & 0xFF : 0;
    const u32 per = type == MATERIAL_CHUNK_TYPE ? 4 : type == 41 ? 6 : type == 42 ? 7 : 0;
    if (!per || !ListFits(chunk, per, &n, "MaterialChunkSolid")) return 0;
    MaterialScratch[0] = MATERIAL_CHUNK_TYPE | ((4 * n + 1) << 16);
    MaterialScratch[1] = chunk[1];
    for (u32 i = 0; i < n; i++) {
        const u32* e = &chunk[2 + i * per];
        u32* o = &MaterialScratch[2 + i * 4];
        o[0] = e[0];
        o[1] = e[1];
        o[2] = e[2];
        o[3] = colour;
    }
    MaterialScratch[2 + n * 4] = MATERIAL_END_WORD;
    return ScratchWritten(3 + n * 4);
}

u32 ColourListTint(s32 count, u32 tint, const u32* colours) {
    if (!colours || count <= 0) return 0;
    if ((u32)count > MATERIAL_SCRATCH_WORDS) {
        GameLogRefuse("colour list", "ColourListTint: %d colours do not fit the scratch", count);
        return 0;
    }
    const u32 rgba = tint << 8 | tint >> 24;
    for (s32 i = 0; i < count; i++)
        MaterialScratch[i] = ChannelProduct(colours[i], rgba);
    return ScratchWritten((u32)count);
}

void ModelDrawTinted(u32 tint, KZS_CHUNK_MODEL* model) {
    if (!model) return;
    const u32* chunk = static_cast<const u32*>(model->vertexChunks);
    if (tint == 0xFFFFFFFFu || !kzChunkModelListHeld(model, chunk) || !ChunkHeaderReadable(chunk) ||
        (chunk[0] & 0xFF) != MATERIAL_CHUNK_TYPE || !MaterialChunkTint(tint, chunk)) {
        kzDrawModel(model);
        return;
    }
    void* kept = model->vertexChunks;
    model->vertexChunks = MaterialScratch;
    kzDrawModelNode(model);
    model->vertexChunks = kept;
}

void ModelDrawSolid(u32 colour, KZS_CHUNK_MODEL* model) {
    if (!model || !kzChunkModelListHeld(model, model->vertexChunks) ||
        !MaterialChunkSolid(static_cast<const u32*>(model->vertexChunks), colour))
        return;
    void* kept = model->vertexChunks;
    model->vertexChunks = MaterialScratch;
    // Culled as the library's own draw culls: by its sphere-culling draw flag.
    if (!((DrawCtrlFlags & DRAWCTRL_SPHERE_CULL) && model->radius > 0.0f && kzSphereOutside(model))) {
        kzSetDrawMatrices();
        kzDrawChunkLists(model);
    }
    model->vertexChunks = kept;
}

bool MeshModelDrawTinted(u32 tint, KZS_MESH_MODEL* model) {
    if (!model || !model->vertexAttribs) return false;
    // Drawn once per tintable colour list; a model with none is not drawn. The attribute list and
    // each colour list are read within the model's image; the recoloured copy is a block the
    // program made, which the draw reads up to its end.
    KZS_MESH_ATTR* attrs = model->vertexAttribs;
    const u32 room = kzMeshAttrRoom(attrs, 256, model);
    bool drew = false;
    for (u32 i = 0; i < room && attrs[i].kind != 0xFF; i++) {
        KZS_MESH_ATTR* a = &attrs[i];
        if (a->kind != 3 || (a->format & 0xFF) != MESH_TINT_COLOUR_FORMAT) continue;
        const u32 count = ConvertCountWithin(a->data, a->elementCount, 4, "MeshModelDrawTinted: colour list", a);
        const u32 written = ColourListTint((s32)count, tint, static_cast<const u32*>(a->data));
        if (!written) continue;
        void* kept = a->data;
        a->data = MaterialScratch;
        // Drawn whole at once and anew: the recoloured list is put back right after this draw, so
        // a translucent set queued for the late flush would be drawn without it, and a primitive
        // list kept from the model's plain draw would show the plain colours.
        LateDrawModelAtOnce(model);
        a->data = kept;
        drew = true;
    }
    return drew;
}

void ObjectDrawColour(KZS_OBJECT* object, u32 argb) {
    if (!object) return;
    const u32 flags = DrawCtrlFlags;
    const KzColourF kept = ConstMaterialColour;
    ConstMaterialColour = {(f32)(argb >> 24) / 255.0f, (f32)((argb >> 16) & 0xFF) / 255.0f,
                           (f32)((argb >> 8) & 0xFF) / 255.0f, (f32)(argb & 0xFF) / 255.0f};
    DrawCtrlFlags = (flags & ~DRAWCTRL_ADD_MATERIAL) | DRAWCTRL_CONST_MATERIAL;
    kzDrawObject(object);
    DrawCtrlFlags = flags;
    ConstMaterialColour = kept;
}

namespace {
u32 ByteOf(f32 v) {
    const f32 b = v * 255.0f + 0.5f;
    return b <= 0.0f ? 0u : b >= 255.0f ? 255u : (u32)b;
}
} // namespace

void ObjectDrawOpacity(KZS_OBJECT* object, f32 opacity) {
    if (opacity >= 1.0f)
        kzDrawObject(object);
    else
        ObjectDrawColour(object, ByteOf(opacity) << 24 | 0x00FFFFFFu);
}

u32 GreyAtOpacity(f32 level, f32 opacity) {
    return ByteOf(opacity) << 24 | ByteOf(level) * 0x010101u;
}

MaterialAlphaKeep MaterialAlphaBegin(f32 alpha) {
    const KzColourF& c = ConstMaterialColour;
    MaterialAlphaKeep kept = {DrawCtrlFlags, {c.a, c.r, c.g, c.b}, alpha < 1.0f};
    if (!kept.set) return kept;
    DrawCtrlFlags = (DrawCtrlFlags & ~DRAWCTRL_CONST_MATERIAL) | DRAWCTRL_ADD_MATERIAL;
    ConstMaterialColour = {alpha - 1.0f, 0.0f, 0.0f, 0.0f};
    return kept;
}

void MaterialAlphaEnd(const MaterialAlphaKeep& kept) {
    if (!kept.set) return;
    DrawCtrlFlags = kept.flags;
    ConstMaterialColour = {kept.colour[0], kept.colour[1], kept.colour[2], kept.colour[3]};
}

f32 FrameBlinkFactor(s32 hold, s32 period, s32 ramp) {
    if (period <= 0) return 1.0f;
    const s32 d = (s32)((u32)GameFrameCount % (u32)period);
    f32 f;
    if (d < ramp)
        f = 1.0f - (f32)d / (f32)ramp;
    else if (hold < d && d - hold < ramp)
        f = (f32)(d - hold) / (f32)ramp;
    else
        f = d <= hold ? 0.0f : 1.0f;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

u32 FrameBlinkGrey() {
    const s32 d = (s32)((u32)GameFrameCount % 80u);
    s32 b;
    if (d < 8)
        b = 255 - (s32)((f32)d * 0.125f * 255.0f);
    else if (d <= 40)
        b = 0;
    else if (d < 48)
        b = (s32)((f32)(d - 40) * 0.125f * 255.0f);
    else
        b = 255;
    s32 c = b / 2 + 128;
    if (c > 255) c = 255;
    return 0xFF000000u + (u32)c * 0x010101u;
}

s32 WorldToScreen(const KZS_VECTOR* point, KZS_VECTOR* out) {
    if (!point || !out) return 0;
    const KZS_VECTOR p = ToView(point);
    if (p.z >= 0.0f) return 0;
    const f32 r = 1.0f / -p.z;
    out->x = p.x * r * kzScreen.dist * kzScreen.aspectX + kzScreen.cx;
    out->y = p.y * r * kzScreen.dist * kzScreen.aspectY + kzScreen.cy;
    out->z = r;
    return 1;
}

s32 ViewDepthGet(const KZS_VECTOR* point, f32 margin, f32* depth) {
    if (!point) return 0;
    const f32 d = -ToView(point).z;
    if (depth) *depth = d;
    return d < -margin ? 0 : 1;
}

s32 ViewDepthInRange(const KZS_VECTOR* point, f32 nearLimit, f32 farLimit) {
    if (!point) return 0;
    const f32 d = -ToView(point).z;
    return -nearLimit <= d && d <= farLimit;
}

s32 CameraNearSq(const KZS_VECTOR* point, f32 limit) {
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* view = CameraViewPtr[screen];
    if (!point || !view) return 0;
    const f32 dx = point->x - view->pos.x, dy = point->y - view->pos.y, dz = point->z - view->pos.z;
    return dx * dx + dy * dy + dz * dz <= limit;
}

void ScreenQuadFill(u32 colour) {
    ScreenColourQuadDraw(colour);
}

void MatrixToAngles(KZS_ANGLE* out) {
    if (!out || !kzMatrixStack.current) return;
    const KZS_MATRIX& m = *kzMatrixStack.current;
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f}, fwd = {0.0f, 0.0f, 1.0f};
    KZS_VECTOR u;
    kzCalcPoint(&m, &u, &up, 1);
    out[2] = kzFloatToInt(std::atan2(-u.x, u.y) * 10430.38f);
    const f32 s = 1.0f - u.z * u.z;
    out[0] = kzFloatToInt(std::atan2(u.z, std::sqrt(s > 0.0f ? s : 0.0f)) * 10430.38f);
    KZS_MATRIX inv;
    kzInvertMatrix(&m, &inv);
    if (out[2]) kzRotateZ(&inv, out[2]);
    if (out[0]) kzRotateX(&inv, out[0]);
    KZS_VECTOR f;
    kzCalcPoint(&inv, &f, &fwd, 1);
    out[1] = kzFloatToInt(std::atan2(f.x, f.z) * -10430.38f);
}

namespace {
// The middle of the box of the points and the largest distance from it plus 0.5.
void BoundsOf(const f32* first, u32 count, u32 strideWords, f32* centre, f32* radius) {
    f32 lo[3], hi[3];
    for (s32 a = 0; a < 3; a++)
        lo[a] = hi[a] = first[a];
    for (u32 i = 0; i < count; i++)
        for (s32 a = 0; a < 3; a++) {
            const f32 v = first[i * strideWords + a];
            lo[a] = v < lo[a] ? v : lo[a];
            hi[a] = v > hi[a] ? v : hi[a];
        }
    for (s32 a = 0; a < 3; a++)
        centre[a] = (lo[a] + hi[a]) * 0.5f;
    f32 r = 0.0f;
    for (u32 i = 0; i < count; i++) {
        const f32* p = &first[i * strideWords];
        const f32 sq = (p[0] - centre[0]) * (p[0] - centre[0]) + (p[1] - centre[1]) * (p[1] - centre[1]) +
                       (p[2] - centre[2]) * (p[2] - centre[2]);
        const f32 d = sq < 0.025f ? 0.0f : std::sqrt(sq);
        r = d > r ? d : r;
    }
    *radius = r + 0.5f;
}
} // namespace

// The sphere of the list's first vertex chunk, read as the draw reads it (kzVertexChunkNext):
// a chunk that runs past its image or holds fewer vertices than it says leaves the sphere as it
// was.
void ChunkModelBoundsCalc(KZS_CHUNK_MODEL* model) {
    if (!model || !model->vertexChunks) return;
    const u32* w = static_cast<const u32*>(model->vertexChunks);
    u32 i = 0;
    KzVertexChunk chunk;
    if (kzVertexChunkNext(w, kzModelVertexListRoom(model), &i, &chunk, "ChunkModelBoundsCalc") != KZ_VCHUNK_READY ||
        chunk.count == 0)
        return;
    BoundsOf(reinterpret_cast<const f32*>(chunk.vertices), chunk.count, chunk.per, model->center, &model->radius);
}

// The sphere of the positions, element by element of the attribute's own size, as many as lie
// within the model's image (the draw's clamp).
const f32* MeshModelPositions(const KZS_MESH_MODEL* model, u32* count, u32* stride, const char* who) {
    *count = 0;
    *stride = 0;
    if (!model || !model->vertexAttribs || kzMeshAttrRoom(model->vertexAttribs, 1, model) == 0) return nullptr;
    const KZS_MESH_ATTR& a = model->vertexAttribs[0];
    if (a.kind != 1 || a.format != 65 || !a.data || a.elementCount == 0) return nullptr;
    if (a.elementSize < 12 || a.elementSize % 4 != 0) {
        GameLogRefuse("mesh positions", "%s: positions of %u bytes hold no three floats", who, (u32)a.elementSize);
        return nullptr;
    }
    *count = ConvertCountWithin(a.data, a.elementCount, a.elementSize, who, &a);
    *stride = a.elementSize / 4;
    return *count ? static_cast<const f32*>(a.data) : nullptr;
}

void MeshModelBoundsCalc(KZS_MESH_MODEL* model) {
    u32 count, stride;
    if (const f32* p = MeshModelPositions(model, &count, &stride, "MeshModelBoundsCalc: position data"))
        BoundsOf(p, count, stride, model->center, &model->radius);
}

static void LandTableBounds(LandTable* table, bool mesh) {
    if (!table || !table->entries) return;
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        LandEntry& e = table->entries[i];
        if (!(e.flags & 0x80000000u) || !e.object ||
            !LandEntryObjectReadable(e, mesh ? sizeof(KZS_MESH_MODEL) : sizeof(KZS_CHUNK_MODEL)) || !e.object->model)
            continue;
        if (mesh)
            MeshModelBoundsCalc(static_cast<KZS_MESH_MODEL*>(e.object->model));
        else
            ChunkModelBoundsCalc(static_cast<KZS_CHUNK_MODEL*>(e.object->model));
    }
}

void LandTableBoundsCalc(LandTable* table) {
    LandTableBounds(table, false);
}
void LandTableBoundsCalcMesh(LandTable* table) {
    LandTableBounds(table, true);
}

namespace {
KZS_TEXTURE_NAME g_shadowNames[1] = {{"kyotu32_marukage", 0, nullptr}};
KZS_TEXTURE_LIST g_shadowList = {g_shadowNames, 1};
} // namespace

void FixedModelDrawScaled() {
    // The shared round shadow model is the data module's; without it nothing is drawn.
    static DataExportCache shadow;
    KZS_MESH_MODEL* model =
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&shadow, "mesh_common_shadow", "round shadow"));
    if (!model || !TexListSetIfLoaded(&g_shadowList) || !kzPushMatrix()) return;

    kzScale(0.2f, 1.0f, 0.2f);
    kzDrawMeshModel(model);
    kzPopMatrix();
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonShadowTextureLists[] = {&g_shadowList, nullptr};
