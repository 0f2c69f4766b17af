/*
 * Turns a fixed table of archive names and picture counts into compressed archive files, and
 * builds the same kind of image in memory for texture lists that are already declared. One running
 * global index goes through archives first and single pictures after them, and it decides both the
 * indexes stored in the files and the number a caller's picture function receives. The data set
 * loader goes the long way round instead: it has the stage fixture write a folder and then loads
 * the data module from it.
 */
#include "tests/support/enemy_archives.h"

#include <algorithm>
#include <utility>

#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"

#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

// The order is part of the data: counting from 4000, E_KYOKOTEX takes 4000 to 4003 and E_VENDRATEX
// 4004 to 4019, so a changed count or place moves all later indexes.
const std::vector<EnemyArchive> EnemyArchives = {
    {"E_KYOKOTEX", 4},   {"E_VENDRATEX", 16}, {"E_PATHKUMITEX", 4}, {"E_PATHKYOKOTEX", 4}, {"E_BEETONTEX", 5},
    {"E_LASTEX", 1},     {"E_AITEX", 4},      {"E_BULTEX", 1},      {"E_GOLDTEX", 4},      {"E_1000TEX", 7},
    {"E_MUKKATEX", 4},   {"E_BATATEX", 4},    {"E_KUMITEX", 4},     {"E_E_KUMITEX", 9},    {"E_G_KUMITEX", 4},
    {"E_S_KUMITEX", 4},  {"E_B_KUMITEX", 4},  {"E_UNITEX", 3},      {"E_GHORATEX", 12},    {"E_EXPTEX", 8},
    {"E_BOMTEX", 3},     {"E_SHOTEX", 4},     {"E_CAPTEX", 1},      {"E_EMITEX", 4},       {"E_T_EMITEX", 4},
    {"E_SARUTEX", 3},    {"E_GHOSTEX", 2},    {"E_GHOSTEX2", 2},    {"E_GHOSTEX3", 2},     {"E_NAMITEX", 4},
    {"E_AKAHIGETEX", 7},
};

const std::vector<const char*> EnemyPictureFiles = {"st_c20", "jet1"};

namespace {
// One picture: an 8 by 8 texture of one colour.
std::vector<uint8_t> Picture(int) {
    return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12));
}
} // namespace

void EnemyArchivesWrite(const std::function<void(const std::string&, const std::string&)>& put,
                        uint32_t firstIndex, const std::vector<std::string>& leaveOut,
                        const std::function<std::vector<uint8_t>(int i)>& picture) {
    const auto left = [&](const char* name) {
        return std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end();
    };
    uint32_t index = firstIndex;
    // Reads index by reference, so it must still be the archive's first index when called: picture
    // 0 of the second archive is 4004 - 4000 + 0 = 4.
    const auto chunk = [&](int i) { return picture ? picture((int)(index - firstIndex) + i) : Picture(i); };
    for (const EnemyArchive& a : EnemyArchives) {
        if (!left(a.name)) {
            const std::vector<uint8_t> b = PrsEncode(TextureArchiveChunks(a.textures, index, chunk));
            put(std::string(a.name) + ".PRS", std::string(b.begin(), b.end()));
        }
        // Also advanced for a name left out, so the remaining files keep their indexes.
        index += a.textures;
    }
    for (const char* name : EnemyPictureFiles) {
        if (!left(name)) {
            std::vector<uint8_t> b = GbixChunk(index);
            const std::vector<uint8_t> t = chunk(0);
            b.insert(b.end(), t.begin(), t.end());
            put(std::string(name) + ".GVR", std::string(b.begin(), b.end()));
        }
        index++;
    }
}

EnemyListsLoaded::EnemyListsLoaded(std::vector<KZS_TEXTURE_LIST*> lists, uint32_t firstIndex)
    : lists_(std::move(lists)) {
    for (KZS_TEXTURE_LIST* list : lists_) {
        // The image lives for one pass only, and the list's own count sizes it.
        std::vector<uint8_t> image = TextureArchiveChunks((uint16_t)list->count, firstIndex, Picture);
        firstIndex += list->count;
        kzLoadTextureArchive(image.data(), (u32)image.size(), list, list->count);
    }
}

EnemyListsLoaded::~EnemyListsLoaded() {
    for (KZS_TEXTURE_LIST* list : lists_)
        kzReleaseTextureList(list);
}

bool EnemyDataSetLoad(const ResourceFolder& res, const char* without) {
    StageFixture stage;
    if (without) stage.enemyArchivesWithout = {without};
    StageFixtureWrite(res, stage);
    return LoadDataLibrary() == 1;
}
