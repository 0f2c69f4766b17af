/*
 * Lends texture lists to the last group of the garden's table for the life of an object, and
 * writes picture archives into a resource folder. The constructor appends one entry per name and
 * hands the lists that should have textures to EnemyListsLoaded; the destructor undoes both. The
 * table holds raw pointers into the Held records, so these must outlive their entries.
 */
#include "tests/support/garden_lists.h"

#include "src/Pemu/pemu_main.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

GardenListsLoaded::GardenListsLoaded(const std::vector<std::string>& names, u32 entries) {
    std::vector<KZS_TEXTURE_LIST*> textured;
    GardenTexEntry* group = GardenTexGroups[GARDEN_TEX_GROUPS - 1];
    s32 free = 0;
    // Entries in use are taken to lie at the front, so the first null list marks where to append.
    // Names that no longer fit the group are dropped.
    while (free < GARDEN_TEX_GROUP_SIZE && group[free].list)
        free++;
    for (const std::string& n : names) {
        if (free >= GARDEN_TEX_GROUP_SIZE) break;
        // Each record has its own heap block, so the name and list addresses given to the table
        // stay valid while held_ grows.
        auto h = std::make_unique<Held>();
        const bool empty = !n.empty() && n[0] == '-';
        h->name = empty ? n.substr(1) : n;
        h->entries.assign(entries, KZS_TEXTURE_NAME{});
        h->list = {h->entries.data(), entries};
        if (!empty) textured.push_back(&h->list);
        group[free++] = {h->name.c_str(), &h->list};
        held_.push_back(std::move(h));
    }
    loaded_ = std::make_unique<EnemyListsLoaded>(textured, 6000);
}

GardenListsLoaded::~GardenListsLoaded() {
    // The loader goes first, while the lists it was given still exist in held_.
    loaded_.reset();
    GardenTexEntry* group = GardenTexGroups[GARDEN_TEX_GROUPS - 1];
    // Entries are found by list address rather than by position, so those that were there before
    // stay.
    for (s32 i = 0; i < GARDEN_TEX_GROUP_SIZE; i++)
        for (const auto& h : held_)
            if (group[i].list == &h->list) group[i] = {};
}

void GardenArchivesPut(const ResourceFolder& res, const std::vector<std::string>& names, u16 entries) {
    uint32_t first = 7000;
    for (const std::string& n : names) {
        // 4 x 4 white pictures (RGB5A3 texels, opaque white).
        const std::vector<uint8_t> a = PrsEncode(TextureArchiveChunks(
            entries, first, [](int) { return GvrtChunk(5, 4, 4, std::vector<uint8_t>(32, 0xFF)); }));
        res.Put(n + ".PRS", std::string(a.begin(), a.end()));
        // Each archive gets its own run of numbers: with 64 entries the first starts at 7000 and
        // the second at 7064.
        first += entries;
    }
}

const std::vector<std::string>& GardenCommonListNames() {
    static const std::vector<std::string> names = {
        "AL_BODY", "AL_EYE",    "AL_MOUTH", "AL_jewel",        "AL_MINI_PARTS_TEX",
        "AL_ICON", "AL_OBJECT", "AL_TOY",   "AL_DARK_OBJ_TEX", "AL_HERO_OBJ_TEX"};
    return names;
}
