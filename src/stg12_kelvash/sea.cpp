// The sea of the weapons base (see sea.h).
#include "src/stg12_kelvash/sea.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Draws an animated sea by rebuilding a copy of its mesh for each draw. Stage12SeaTake fetches the
// object into Stage12SeaObject and WaterMeshRipplesUpdate reads it from there, so the take has to
// come first. The update checks the grid with SeaGridOf, fills SeaWorkVertices with the model's
// positions and scrolled colours, then lends that buffer to the model for a single draw. The
// model's own vertex list is only read, while its polygon list is patched in place with the
// frame's texture id.
DataExportCache g_sea;
KZS_TEXTURE_NAME g_seaNames[SEA_TEXTURES] = {
    {"tx_sea001", 0, nullptr}, {"tx_sea002", 0, nullptr}, {"tx_sea003", 0, nullptr}, {"tx_sea004", 0, nullptr},
    {"tx_sea005", 0, nullptr}, {"tx_sea006", 0, nullptr}, {"tx_sea007", 0, nullptr}, {"tx_sea008", 0, nullptr},
    {"tx_sea009", 0, nullptr}, {"tx_sea010", 0, nullptr}, {"tx_sea011", 0, nullptr}, {"tx_sea012", 0, nullptr},
    {"tx_sea013", 0, nullptr}, {"tx_sea014", 0, nullptr}, {"tx_sea015", 0, nullptr}, {"tx_sea016", 0, nullptr},
    {"tx_sea017", 0, nullptr}, {"tx_sea018", 0, nullptr}, {"tx_sea019", 0, nullptr}, {"tx_sea020", 0, nullptr}};
bool g_warnedSide = false;
} // namespace

KZS_OBJECT* Stage12SeaObject = nullptr;
KZS_TEXTURE_LIST Stage12SeaTextures = {g_seaNames, SEA_TEXTURES};
KZS_TEXTURE_LIST* Stage12SeaTextureLists[] = {&Stage12SeaTextures, nullptr};
u32 SeaWorkVertices[2 + 4 * SEA_MAX_SIDE * SEA_MAX_SIDE + 1];

KZS_OBJECT* Stage12SeaTake() {
    Stage12SeaObject = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sea, "object_stg12_sea", "sea"));
    return Stage12SeaObject;
}

bool SeaGridOf(const KZS_CHUNK_MODEL* model, SeaGrid* out, const char* who) {
    const u32* list = model ? static_cast<const u32*>(model->vertexChunks) : nullptr;
    if (!list) return false;
    const u32 room = kzModelVertexListRoom(model);
    u32 i = 0;
    KzVertexChunk chunk;
    const KzVertexChunkStep step = kzVertexChunkNext(list, room, &i, &chunk, who);
    if (step != KZ_VCHUNK_READY || chunk.type != 35) {
        // A list past its image kzVertexChunkNext has named already.
        if (step != KZ_VCHUNK_STOP)
            GameLogRefuse("sea", "%s: the sea's vertex list does not start with its grid; no sea drawn", who);
        return false;
    }
    *out = {list, room, chunk.count};
    return true;
}

u32 SeaGridEndWord(const SeaGrid& grid, u32 used) {
    // Widened to 64 bits so that a large count cannot wrap and pass the room test.
    const u64 at = 2 + 4 * (u64)used;
    const u32 end = at < grid.room ? grid.list[at] : 0xFFu;
    return (end & 0xFFu) == 0xFFu ? end : 0xFFu;
}

void SeaTextureIdSet(KZS_CHUNK_MODEL* model, u32 id) {
    auto* polys = model ? static_cast<u16*>(model->polygonChunks) : nullptr;
    // Halfword 7 is the one written, so eight must be there. With 0x4005 in it and id 7 the result
    // is 0x4007.
    if (!polys || kzModelPolyListRoom(model) < 8) return;
    polys[7] = (u16)((polys[7] & 0xC000u) | (id & 0x3FFFu));
}

void WaterMeshRipplesUpdate() {
    KZS_CHUNK_MODEL* model = kzNodeChunkModel(Stage12SeaObject, "sea");
    SeaGrid grid;
    // The sea draws with its archive's list, and not without it.
    if (!SeaGridOf(model, &grid, "WaterMeshRipplesUpdate") || !TexListHoldsTexture(&Stage12SeaTextures))
        return;
    const u32* src = grid.list;
    const s32 n = (s32)grid.count;
    s32 side = (s32)std::floor(std::sqrt((f32)(n > 0 ? n : 0)));
    while (side * side > n) side--; // a rounded-up root
    if (side > SEA_MAX_SIDE) {
        if (!g_warnedSide) GameLogWarn("sea: a grid of side %d is larger than %d; only %d x %d drawn", (int)side,
                                       (int)SEA_MAX_SIDE, (int)SEA_MAX_SIDE, (int)SEA_MAX_SIDE);
        g_warnedSide = true;
        side = SEA_MAX_SIDE;
    }
    // The copy says what it holds: S x S vertices (a count that is no square keeps only those).
    const u32 count = (u32)(side * side);
    // The upper half is the number of words that follow: the count word plus four per vertex. At
    // the largest side, 32, that is 4097, which still fits 16 bits.
    SeaWorkVertices[0] = (src[0] & 0xFFFFu) | ((1u + 4u * count) << 16);
    SeaWorkVertices[1] = (src[1] & 0xFFFFu) | (count << 16);
    if (side >= 1) {
        // A full cycle takes side * 50 frames. With side 32, frame 1675 gives u 75, so k is 1 and
        // t 0.5, and row 0 gets the colour halfway between source rows 1 and 2.
        const s32 u = GameFrameCount % (side * SEA_ROW_FRAMES);
        const s32 uu = u < 0 ? u + side * SEA_ROW_FRAMES : u;
        const f32 t = (f32)(uu % SEA_ROW_FRAMES) / (f32)SEA_ROW_FRAMES;
        const s32 k = uu / SEA_ROW_FRAMES;
        for (s32 r = 0; r < side; r++) {
            // Both rows wrap, so the last row blends into the first and the cycle closes without a
            // jump.
            const s32 a = (k + r) % side, b = (k + r + 1) % side;
            for (s32 c = 0; c < side; c++) {
                const u32* sv = &src[2 + 4 * (r * side + c)];
                u32* wv = &SeaWorkVertices[2 + 4 * (r * side + c)];
                wv[0] = sv[0];
                wv[1] = sv[1];
                wv[2] = sv[2];
                wv[3] = ArgbLerp(src[2 + 4 * (a * side + c) + 3], src[2 + 4 * (b * side + c) + 3], t);
            }
        }
    }
    // The word after the square ends the copy; when the count is no square that word is a vertex
    // of the rest, and the copy ends with an end word of its own instead of running on.
    SeaWorkVertices[2 + 4 * count] = SeaGridEndWord(grid, count);
    void* kept = model->vertexChunks;
    // Put back after the draw; left in place, the next frame would take this copy as its source
    // and scroll colours already scrolled.
    model->vertexChunks = SeaWorkVertices;
    kzSetTextureList(&Stage12SeaTextures);
    const s32 frame = GameFrameCount < 0 ? 0 : GameFrameCount;
    // Each picture stays for two frames: frame 45 gives 22 % 20, id 2.
    SeaTextureIdSet(model, (u32)((frame / 2) % SEA_TEXTURES));
    kzDrawModel(model);
    model->vertexChunks = kept;
}
