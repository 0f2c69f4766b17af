// The sea of the weapons base (see sea.h).
#include "src/stg12_kelvash/sea.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/utility.h"

namespace {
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
u32 SeaWorkVertices[2 + 4 * SEA_MAX_SIDE * SEA_MAX_SIDE + 1];

KZS_OBJECT* Stage12SeaTake() {
    Stage12SeaObject = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sea, "object_stg12_sea", "sea"));
    return Stage12SeaObject;
}

void WaterMeshRipplesUpdate() {
    KZS_CHUNK_MODEL* model =
        Stage12SeaObject ? static_cast<KZS_CHUNK_MODEL*>(Stage12SeaObject->model) : nullptr;
    const u32* src = model ? static_cast<const u32*>(model->vertexChunks) : nullptr;
    // The grid is the list's first chunk, read within its data (positions and colours).
    KzVertexChunk chunk;
    if (!src || !kzFirstVertexChunk(src, &chunk, "sea") || chunk.type != 35 || chunk.vertices != src + 2) return;
    const s32 n = (s32)chunk.count;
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
    SeaWorkVertices[0] = (src[0] & 0xFFFFu) | ((1u + 4u * count) << 16);
    SeaWorkVertices[1] = (src[1] & 0xFFFFu) | (count << 16);
    if (side >= 1) {
        const s32 u = GameFrameCount % (side * SEA_ROW_FRAMES);
        const s32 uu = u < 0 ? u + side * SEA_ROW_FRAMES : u;
        const f32 t = (f32)(uu % SEA_ROW_FRAMES) / (f32)SEA_ROW_FRAMES;
        const s32 k = uu / SEA_ROW_FRAMES;
        for (s32 r = 0; r < side; r++) {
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
    const u32 end = count < chunk.count || chunk.count * 4 + 2 < kzVertexListRoom(src) ? src[2 + 4 * count] : 0xFFu;
    SeaWorkVertices[2 + 4 * count] = (end & 0xFFu) == 0xFFu ? end : 0xFFu;
    void* kept = model->vertexChunks;
    model->vertexChunks = SeaWorkVertices;
    kzSetTextureList(&Stage12SeaTextures);
    if (auto* polys = static_cast<u16*>(model->polygonChunks)) {
        const s32 frame = GameFrameCount < 0 ? 0 : GameFrameCount;
        polys[7] = (u16)((polys[7] & 0xC000u) | (u16)((frame / 2) % SEA_TEXTURES));
    }
    kzDrawModel(model);
    model->vertexChunks = kept;
}
