// Texture slot and surface tables, list release and the reading of console texture archives.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"

namespace {

KZS_TEXTURE_SLOT g_slots[KZ_TEXTURE_TABLE_SIZE];
KZS_TEXTURE_SURFACE g_surfaces[KZ_TEXTURE_TABLE_SIZE];

// Fake converter: records the global index and chunk, hands out slot n for the n-th call.
std::vector<s32> g_indices;
std::vector<std::string> g_tags;
KZS_TEXTURE_SLOT* FakeSlotMaker(s32 globalIndex, const u8* chunk, u32 size) {
    g_indices.push_back(globalIndex);
    g_tags.push_back(std::string((const char*)chunk, 4) + ":" + std::to_string(size));
    return &g_slots[g_indices.size() - 1];
}

void Put32Le(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; i++)
        v.push_back((u8)(x >> (8 * i)));
}
void Chunk(std::vector<u8>& v, const char* tag, const std::vector<u8>& body) {
    v.insert(v.end(), tag, tag + 4);
    Put32Le(v, (u32)body.size());
    v.insert(v.end(), body.begin(), body.end());
}
// Header chunk body: flags and count (big-endian), then entries of the flags' size whose last
// four bytes are the big-endian global index 1000 + i.
std::vector<u8> HeaderBody(u16 flags, u16 count) {
    u32 size =
        2 + ((flags & 1) ? 28 : 0) + ((flags & 2) ? 2 : 0) + ((flags & 4) ? 2 : 0) + ((flags & 8) ? 4 : 0);
    std::vector<u8> b = {(u8)(flags >> 8), (u8)flags, (u8)(count >> 8), (u8)count};
    for (u32 i = 0; i < count; i++) {
        std::vector<u8> e(size, 0);
        u32 gi = 1000 + i;
        e[size - 4] = (u8)(gi >> 24);
        e[size - 3] = (u8)(gi >> 16);
        e[size - 2] = (u8)(gi >> 8);
        e[size - 1] = (u8)gi;
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

class KzTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitLibrary();
        kzInitTextureSlots(g_slots);
        kzInitTextureSurfaces(g_surfaces);
        KzLoadedTextureCount = 0;
        KzTextureError = 0;
        kzTexSlotMaker = FakeSlotMaker;
        g_indices.clear();
        g_tags.clear();
    }
    void TearDown() override { kzTexSlotMaker = nullptr; }
};

TEST_F(KzTextureTest, FindFreeNeedsBothSlotAndSurface) {
    KZS_TEXTURE_SLOT* slot = nullptr;
    KZS_TEXTURE_SURFACE* surface = nullptr;
    EXPECT_EQ(kzFindFreeTexture(&slot, &surface), 0);
    EXPECT_EQ(slot, &g_slots[0]);
    EXPECT_EQ(surface, &g_surfaces[0]);
    for (auto& s : g_surfaces)
        s.id = 5;
    EXPECT_EQ(kzFindFreeTexture(&slot, &surface), -1);
    EXPECT_EQ(KzTextureError, KZ_TEXERR_NO_FREE);
    KzTextureError = 0;
    EXPECT_EQ(kzFindFreeTexture(&slot, nullptr), 0); // surface not asked for
    EXPECT_EQ(KzTextureError, 0);
}

TEST_F(KzTextureTest, FindByIndexAndSetTexture) {
    g_surfaces[3].id = 77;
    g_surfaces[3].format = 14;
    g_slots[5].surface = &g_surfaces[3];
    g_slots[5].paletteBank = 2;
    EXPECT_EQ(kzFindTextureByIndex(77), 5);
    EXPECT_EQ(kzFindTextureByIndex(78), -1);

    KZS_TEXTURE_NAME entries[2] = {{"a", 0, &g_slots[5]}, {"b", 0, nullptr}};
    KZS_TEXTURE_LIST list = {entries, 2};
    kzSetTextureList(&list);
    EXPECT_EQ(kzSetTexture(0), 1);
    EXPECT_EQ(kzCurrentTexState->surface, &g_surfaces[3]);
    EXPECT_EQ(kzCurrentTexState->surfaceId, 77);
    // An unloaded or out-of-range entry is not dereferenced: no texture is current.
    for (s32 n : {1, 2, -1}) {
        EXPECT_EQ(kzSetTexture(n), 0) << n;
        EXPECT_EQ(kzCurrentTexState->surface, nullptr);
        EXPECT_EQ(kzCurrentTexState->surfaceId, -1);
    }
}

// A data module's list gives only the entries within its segment, none off a word boundary, and
// no slot that lies in the module itself.
TEST_F(KzTextureTest, SetTextureReadsADataListWithinItsSegment) {
    g_slots[5].surface = &g_surfaces[3];
    KZS_TEXTURE_NAME entries[3] = {{"a", 0, &g_slots[5]}, {"b", 0, &g_slots[5]}, {}};
    KZS_TEXTURE_LIST lists[2] = {{entries, 2},
                                 {reinterpret_cast<KZS_TEXTURE_NAME*>(reinterpret_cast<u8*>(entries) + 2), 1}};
    const void* base = entries;
    const u32 size = sizeof(KZS_TEXTURE_NAME) + 4; // entry 1 lies past the segment
    ConvertModuleSpansSet(&base, &size, 1);
    kzSetTextureList(&lists[0]);
    EXPECT_EQ(kzSetTexture(0), 1);
    EXPECT_EQ(kzSetTexture(1), 0);
    kzSetTextureList(&lists[1]);
    EXPECT_EQ(kzSetTexture(0), 0);
    entries[0].slot = reinterpret_cast<KZS_TEXTURE_SLOT*>(&entries[0]); // a slot word into the module
    kzSetTextureList(&lists[0]);
    EXPECT_EQ(kzSetTexture(0), 0);
    entries[0].slot = &g_slots[5];
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    kzSetTextureList(&lists[0]);
    EXPECT_EQ(kzSetTexture(1), 1); // the program's own list
    kzSetTextureList(nullptr);
}

// The chunk draws' texture stages take an entry's slot by the same rule: none from an entry past
// the list's segment, none from a slot word into the module.
KZS_TEXTURE_SURFACE* g_bound = nullptr;
TEST_F(KzTextureTest, TextureStagesReadADataListAsSetTextureDoes) {
    g_slots[5].surface = &g_surfaces[3];
    KZS_TEXTURE_NAME entries[2] = {{"a", 0, &g_slots[5]}, {"b", 0, &g_slots[5]}};
    KZS_TEXTURE_LIST list = {entries, 2};
    const void* base = entries;
    const u32 size = sizeof(KZS_TEXTURE_NAME); // entry 1 lies past the segment
    ConvertModuleSpansSet(&base, &size, 1);
    const auto kept = KzPort.textureBind;
    KzPort.textureBind = [](KZS_TEXTURE_SURFACE* s, s32, s32, s32, s32) { g_bound = s; };
    kzSetTextureList(&list);
    struct Case {
        s32 entry;
        KZS_TEXTURE_SLOT* slot;
        KZS_TEXTURE_SURFACE* bound;
    } cases[] = {
        {0, &g_slots[5], &g_surfaces[3]},
        {1, &g_slots[5], nullptr},
        {0, reinterpret_cast<KZS_TEXTURE_SLOT*>(&entries[0]), nullptr},
        {0, reinterpret_cast<KZS_TEXTURE_SLOT*>(0x40A66666u), nullptr}, // a float, no slot of the table
        {0, reinterpret_cast<KZS_TEXTURE_SLOT*>(reinterpret_cast<u8*>(&g_slots[5]) + 4), nullptr},
    };
    for (const Case& c : cases) {
        entries[0].slot = c.slot;
        g_bound = &g_surfaces[0];
        kzSetTextureStage(c.entry, 0, 0, 0);
        EXPECT_EQ(g_bound, c.bound) << c.entry;
    }
    KzPort.textureBind = kept;
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    kzSetTextureList(nullptr);
}

// A file image's list (a chunk file's, an event's, a kart's or the garden's) keeps the data
// module's rule: its entry binds only a slot of the table, where a word leading anywhere else in
// memory but into an image was bound; a list the program made may name a slot of its own.
TEST_F(KzTextureTest, AFileListBindsOnlySlotsOfTheTable) {
    g_slots[5].surface = &g_surfaces[3];
    static KZS_TEXTURE_SLOT own;
    own.surface = &g_surfaces[4];
    struct Case {
        bool inImage;
        KZS_TEXTURE_SLOT* slot;
        s32 set;
    } cases[] = {
        {true, &g_slots[5], 1},
        {true, &own, 0},
        {true, reinterpret_cast<KZS_TEXTURE_SLOT*>(reinterpret_cast<u8*>(&g_slots[5]) + 4), 0},
        {false, &own, 1},
    };
    for (const Case& c : cases) {
        std::vector<KZS_TEXTURE_NAME> image(2, KZS_TEXTURE_NAME{"a", 0, c.slot});
        if (c.inImage) {
            ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * sizeof image[0])), 1);
        }
        KZS_TEXTURE_LIST list = {image.data(), 2};
        kzSetTextureList(&list);
        EXPECT_EQ(kzSetTexture(0), c.set) << c.inImage;
        if (c.inImage) ConvertRegionRelease(image.data());
        kzSetTextureList(nullptr);
    }
}

// Releasing a data module's list takes its slots as binding does: an entry past the list's segment
// is not read, and a slot word naming no slot of the table releases nothing (the release says so),
// where the word was followed and whatever it led to was counted down and freed.
TEST_F(KzTextureTest, ReleasingAModuleListTakesOnlySlotsOfTheTable) {
    static KZS_TEXTURE_SURFACE straySurface;
    static KZS_TEXTURE_SLOT stray;
    straySurface = {};
    straySurface.refCount = 2;
    stray = {};
    stray.surface = &straySurface;
    stray.refCount = 2;
    g_surfaces[3].refCount = 1;
    g_slots[5].surface = &g_surfaces[3];
    g_slots[5].refCount = 1;
    struct Block {
        KZS_TEXTURE_NAME entries[2]; // the segment
        KZS_TEXTURE_NAME past;
    } b = {{{"a", 0, &g_slots[5]}, {"b", 0, &stray}}, {"c", 0, &stray}};
    const void* base = b.entries;
    const u32 size = sizeof b.entries;
    ConvertModuleSpansSet(&base, &size, 1);
    KZS_TEXTURE_LIST list = {b.entries, 3};
    EXPECT_EQ(kzReleaseTextureList(&list), -1);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(g_slots[5].surface, nullptr); // the table's slot is freed
    EXPECT_EQ(b.entries[1].slot, nullptr);
    EXPECT_EQ(stray.refCount, 2);
    EXPECT_EQ(straySurface.refCount, 2);
    EXPECT_EQ(b.past.slot, &stray);
}

TEST_F(KzTextureTest, ReleaseAllFreesEverythingIncludingSharedSurfaces) {
    g_surfaces[0].id = 1;
    g_surfaces[0].flags = KZ_SURFACE_SHARED; // its device texture belongs to someone else
    g_surfaces[1].id = 2;
    g_slots[0].surface = &g_surfaces[0];
    g_slots[0].refCount = 3;
    KzLoadedTextureCount = 2;
    kzReleaseAllTextures();
    EXPECT_EQ(g_surfaces[0].id, -1);
    EXPECT_EQ(g_surfaces[0].flags, 0u);
    EXPECT_EQ(g_surfaces[1].id, -1);
    EXPECT_EQ(g_slots[0].surface, nullptr);
    EXPECT_EQ(g_slots[0].paletteBank, -1);
    EXPECT_EQ(KzLoadedTextureCount, 0);
    EXPECT_EQ(kzCurrentTexState->surfaceId, -1);
}

TEST_F(KzTextureTest, ReleaseListCountsReferences) {
    g_surfaces[0] = {9, 0, {}, 0, nullptr, 1};
    g_slots[0].surface = &g_surfaces[0];
    g_slots[0].refCount = 2; // used by two lists
    g_slots[0].paletteBank = -1;
    KzLoadedTextureCount = 1;
    KZS_TEXTURE_SLOT orphan = {};
    KZS_TEXTURE_NAME a[1] = {{"t", 0, &g_slots[0]}};
    KZS_TEXTURE_NAME b[2] = {{"t", 0, &g_slots[0]}, {"x", 0, &orphan}};
    KZS_TEXTURE_LIST la = {a, 1}, lb = {b, 2};
    EXPECT_EQ(kzReleaseTextureList(&la), 1);
    EXPECT_EQ(a[0].slot, nullptr);
    EXPECT_EQ(g_slots[0].surface, &g_surfaces[0]); // still used by the other list
    EXPECT_EQ(g_surfaces[0].id, -1);               // the surface's only count went
    EXPECT_EQ(KzLoadedTextureCount, 0);
    EXPECT_EQ(kzReleaseTextureList(&lb), -1); // entry 1 has a slot without surface
    EXPECT_EQ(KzTextureErrorIndex, 1);
    EXPECT_EQ(g_slots[0].surface, nullptr);
    EXPECT_EQ(b[1].slot, nullptr);
}

KZS_TEXTURE_LIST* QueuedList(const LateDrawEntry& e) {
    KZS_TEXTURE_LIST* list;
    memcpy(&list, (const u8*)e.textureState + offsetof(KzTexState, texList), sizeof(list));
    return list;
}

TEST_F(KzTextureTest, AReleasedOrFreedListIsKeptByNoTextureStateNorQueuedDraw) {
    g_surfaces[0] = {5, 0, {}, 0, nullptr, 1};
    g_slots[0].surface = &g_surfaces[0];
    g_slots[0].refCount = 1;
    KzLoadedTextureCount = 1;
    KZS_TEXTURE_NAME a[1] = {{"t", 0, &g_slots[0]}};
    KZS_TEXTURE_LIST released = {a, 1}, other = {a, 1}, empty = {nullptr, 0};
    alignas(4) u8 block[72] = {}; // the first 64 bytes are given back
    KZS_TEXTURE_LIST* inBlock = reinterpret_cast<KZS_TEXTURE_LIST*>(block + 56);
    KZS_TEXTURE_LIST* pastBlock = reinterpret_cast<KZS_TEXTURE_LIST*>(block + 64);
    KZS_TEXTURE_LIST* kept[KZ_TEXSTATE_COUNT] = {&released, &other, &empty, &released, inBlock, pastBlock};
    for (s32 i = 0; i < KZ_TEXSTATE_COUNT; i++)
        kzTexStates[i].texList = kept[i];
    kzTexStates[5].surface = &g_surfaces[0]; // a state other than the current one
    // Two draws queued, one with each list.
    LateDrawEntry entries[2] = {};
    LateDrawEntry* order[2] = {&entries[0], &entries[1]};
    const LateDrawListRec was = LateDrawList;
    LateDrawList = {2, 2, entries, order};
    memcpy((u8*)entries[0].textureState + offsetof(KzTexState, texList), &kept[0], sizeof(kept[0]));
    memcpy((u8*)entries[1].textureState + offsetof(KzTexState, texList), &kept[1], sizeof(kept[1]));

    EXPECT_EQ(kzReleaseTextureList(&released), 1);
    EXPECT_EQ(kzTexStates[0].texList, nullptr);
    EXPECT_EQ(kzTexStates[3].texList, nullptr);
    EXPECT_EQ(kzTexStates[1].texList, &other);
    EXPECT_EQ(kzTexStates[5].surface, nullptr); // its surface was freed
    EXPECT_EQ(QueuedList(entries[0]), nullptr);
    EXPECT_EQ(QueuedList(entries[1]), &other);
    EXPECT_EQ(kzReleaseTextureList(&empty), 1); // a list without entries is still let go
    EXPECT_EQ(kzTexStates[2].texList, nullptr);
    kzTextureListsForgetWithin(block, 64);
    EXPECT_EQ(kzTexStates[4].texList, nullptr);
    EXPECT_EQ(kzTexStates[5].texList, pastBlock);
    EXPECT_EQ(kzTexStates[1].texList, &other);
    LateDrawList = was;
}

TEST_F(KzTextureTest, EntryIndexOfFlags0F) {
    std::vector<u8> v;
    Chunk(v, "PVMH", HeaderBody(0x0F, 3));
    u16 flags = 0x0F, count = 3; // host order, as the archive reader leaves them
    memcpy(&v[8], &flags, 2);
    memcpy(&v[10], &count, 2);
    EXPECT_EQ(v.size(), 12u + 3 * 38);
    EXPECT_EQ(kzTexArchiveEntryIndex(v.data(), 2), 1002);
    EXPECT_EQ(v[8 + 38 * 3 + 3], (u8)(1002 & 0xFF));
    EXPECT_EQ(kzTexArchiveEntryIndex(v.data(), 3), -1);
    flags = 0x07;
    memcpy(&v[8], &flags, 2);
    EXPECT_EQ(kzTexArchiveEntryIndex(v.data(), 0), -1); // no global index flag
}

TEST_F(KzTextureTest, ArchiveStopsAfterCountTextures) {
    std::vector<u8> v;
    Chunk(v, "GVMH", HeaderBody(0x09, 2));
    Chunk(v, "GBIX", {0, 0, 0, 1});
    Chunk(v, "GVRT", std::vector<u8>(16, 1));
    Chunk(v, "PVRT", std::vector<u8>(4, 2));
    Chunk(v, "PVRT", std::vector<u8>(4, 3));
    KZS_TEXTURE_NAME entries[4] = {};
    KZS_TEXTURE_LIST list = {entries, 0};
    EXPECT_EQ(kzLoadTextureArchive(v.data(), (u32)v.size(), &list, 4), 1);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(g_indices, (std::vector<s32>{1000, 1001}));
    EXPECT_EQ(g_tags, (std::vector<std::string>{"GVRT:24", "PVRT:12"}));
    EXPECT_EQ(entries[0].slot, &g_slots[0]);
    EXPECT_EQ(entries[1].slot, &g_slots[1]);
    EXPECT_EQ(entries[2].slot, nullptr);
}

TEST_F(KzTextureTest, BadArchivesAreRefused) {
    KZS_TEXTURE_NAME entries[2] = {};
    KZS_TEXTURE_LIST list = {entries, 0};
    struct Case {
        const char* what;
        std::vector<u8> data;
    };
    std::vector<Case> cases;
    {
        std::vector<u8> v;
        Chunk(v, "PVMH", HeaderBody(0x08, 3)); // more textures than the list holds
        Chunk(v, "PVRT", {1});
        cases.push_back({"count over capacity", v});
    }
    {
        std::vector<u8> v;
        Chunk(v, "PVMH", HeaderBody(0x08, 1));
        Chunk(v, "PVRT", std::vector<u8>(8, 0));
        v.resize(v.size() - 3); // the texture chunk runs past the data
        cases.push_back({"chunk past data", v});
    }
    {
        std::vector<u8> v;
        Chunk(v, "PVRT", {1});
        Chunk(v, "PVMH", HeaderBody(0x08, 1));
        cases.push_back({"texture before header", v});
    }
    {
        std::vector<u8> v;
        Chunk(v, "PVMH", HeaderBody(0x08, 2));
        Chunk(v, "PVRT", {1});
        cases.push_back({"fewer textures than the count", v});
    }
    {
        std::vector<u8> v;
        Chunk(v, "PVMH", HeaderBody(0x07, 1)); // entries without a global index
        Chunk(v, "PVRT", {1});
        cases.push_back({"header without global indexes", v});
    }
    for (Case& c : cases) {
        g_indices.clear();
        EXPECT_EQ(kzLoadTextureArchive(c.data.data(), (u32)c.data.size(), &list, 2), -1) << c.what;
        if (std::string(c.what) == "header without global indexes") {
            EXPECT_TRUE(g_indices.empty());
        }
    }
    EXPECT_EQ(kzLoadTextureArchive(nullptr, 0, &list, 2), -1);
}

} // namespace
