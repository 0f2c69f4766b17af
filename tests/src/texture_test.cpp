// Game texture archives: name matching, binding into model lists, stage tables, mode textures
// and the console archive path.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/common_textures.h"
#include "src/memmgr.h"
#include "src/texture.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"

namespace {

KZS_TEXTURE_SLOT g_slots[KZ_TEXTURE_TABLE_SIZE];
KZS_TEXTURE_SURFACE g_surfaces[KZ_TEXTURE_TABLE_SIZE];
s32 g_made;
KZS_TEXTURE_SLOT* FakeSlotMaker(s32 globalIndex, const u8*, u32) {
    KZS_TEXTURE_SLOT* slot = &g_slots[g_made];
    g_surfaces[g_made].id = globalIndex;
    g_surfaces[g_made].refCount = 1;
    slot->surface = &g_surfaces[g_made];
    slot->refCount = 1;
    g_made++;
    return slot;
}

class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitLibrary();
        kzInitTextureSlots(g_slots);
        kzInitTextureSurfaces(g_surfaces);
        kzTexSlotMaker = FakeSlotMaker;
        g_made = 0;
    }
    void TearDown() override { kzTexSlotMaker = nullptr; }
};

TEST(TexNameTest, FoldsOnlyAToZ) {
    struct Case {
        const char *a, *b;
        s32 equal;
    } cases[] = {
        {"LandTx01", "landtx01", 1},
        {"ABC", "abc", 1},
        {"abc", "abd", 0},
        {"abc", "abcd", 0},
        {"\xC4", "\xE4", 0},
        {"A_1", "a_1", 1},
        {"a@", "a`", 0},
        {"[", "{", 0},
        {"", "", 1},
        {nullptr, "a", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TexNameEqualNoCase(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " " << c.b;
}

TEST_F(TextureTest, TableBindsByNameAndReleaseClearsModelLists) {
    KZS_TEXTURE_SLOT s0 = {}, s1 = {};
    KZS_TEXTURE_NAME srcEntries[2] = {{"Rock", 0, &s0}, {"GRASS", 0, &s1}};
    KZS_TEXTURE_LIST src = {srcEntries, 2};
    KZS_TEXTURE_NAME modelEntries[3] = {{"grass", 5, nullptr}, {"rock", 0, nullptr}, {"sand", 7, nullptr}};
    KZS_TEXTURE_LIST model = {modelEntries, 3};
    KZS_TEXTURE_LIST* groupA[] = {&model, nullptr};
    KZS_TEXTURE_LIST** groups[] = {groupA, nullptr};
    TexTableEntry table[] = {{nullptr, &src}, {nullptr, nullptr}}; // null name: bound only

    TexTableLoad(table, groups);
    EXPECT_EQ(modelEntries[0].slot, &s1);
    EXPECT_EQ(modelEntries[0].attributes, 0u);
    EXPECT_EQ(modelEntries[1].slot, &s0);
    EXPECT_EQ(modelEntries[2].slot, nullptr); // no match keeps its words
    EXPECT_EQ(modelEntries[2].attributes, 7u);
    EXPECT_EQ(srcEntries[0].slot, &s0); // nothing was loaded for it

    TexTableRelease(groups, table);
    for (const KZS_TEXTURE_NAME& e : modelEntries) {
        EXPECT_EQ(e.slot, nullptr);
        EXPECT_EQ(e.attributes, 0u);
    }
    EXPECT_EQ(srcEntries[0].slot, &s0); // a pair without a name is not released
}

// A group of model lists from the data module is read only within the module: a group without its
// null ends at the module's end, a list it names outside the module is left, and the release
// clears a list's entries only within the module.
TEST_F(TextureTest, ADataModuleGroupIsReadWithinTheModule) {
    KZS_TEXTURE_SLOT rock = {}, marker = {};
    KZS_TEXTURE_NAME srcEntries[1] = {{"rock", 0, &rock}};
    KZS_TEXTURE_LIST src = {srcEntries, 1};
    TexTableEntry table[] = {{nullptr, &src}, {nullptr, nullptr}}; // bound only
    KZS_TEXTURE_NAME outsideEntries[1] = {{"rock", 0, nullptr}}, strayEntries[1] = {{"rock", 0, nullptr}};
    KZS_TEXTURE_LIST outside = {outsideEntries, 1}, stray = {strayEntries, 1};
    struct Block {
        KZS_TEXTURE_LIST model;     // first segment: the list and its one entry (it says two)
        KZS_TEXTURE_NAME entries[1];
        KZS_TEXTURE_NAME beyond;    // past the first segment
        KZS_TEXTURE_LIST* group[2]; // second segment: the group, without its null
        KZS_TEXTURE_LIST* past;     // past the second segment: another list, then the null
        KZS_TEXTURE_LIST* end;
        char rock[8];               // third segment: the module's name text
    } b = {};
    std::memcpy(b.rock, "rock", 5);
    b.model = {b.entries, 2};
    b.entries[0] = {b.rock, 0, nullptr};
    b.beyond = {"rock", 0, &marker};
    b.group[0] = &b.model;
    b.group[1] = &outside;
    b.past = &stray;
    const void* bases[3] = {&b.model, b.group, b.rock};
    const u32 sizes[3] = {sizeof b.model + sizeof b.entries, sizeof b.group, sizeof b.rock};
    ConvertModuleSpansSet(bases, sizes, 3);
    KZS_TEXTURE_LIST** groups[] = {b.group, nullptr};
    TexTableLoad(table, groups);
    EXPECT_EQ(b.entries[0].slot, &rock);
    EXPECT_EQ(outsideEntries[0].slot, nullptr);
    EXPECT_EQ(strayEntries[0].slot, nullptr);
    TexTableRelease(groups, table);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(b.entries[0].slot, nullptr);
    EXPECT_EQ(b.beyond.slot, &marker);
}

TEST_F(TextureTest, DataListsBindToTheLoadedTablesAndLoseOnlyTheReleasedTablesSlots) {
    KZS_TEXTURE_SLOT stageRock = {}, stageSky = {}, eventRock = {}, eventFlag = {}, owned = {};
    KZS_TEXTURE_NAME stageEntries[2] = {{"ROCK", 0, &stageRock}, {"sky", 0, &stageSky}};
    KZS_TEXTURE_LIST stageList = {stageEntries, 2};
    KZS_TEXTURE_NAME eventEntries[2] = {{"rock", 0, &eventRock}, {"Flag", 0, &eventFlag}};
    KZS_TEXTURE_LIST eventList = {eventEntries, 2};
    TexTableEntry stage[] = {{nullptr, &stageList}, {nullptr, nullptr}}; // bound only: nothing loaded
    TexTableEntry event[] = {{nullptr, &eventList}, {nullptr, nullptr}};
    KZS_TEXTURE_NAME dataEntries[3] = {{"rock", 0, nullptr}, {"flag", 0, nullptr}, {"sand", 0, nullptr}};
    KZS_TEXTURE_LIST data = {dataEntries, 3};
    KZS_TEXTURE_NAME ownedEntries[1] = {{"sky", 0, &owned}};
    KZS_TEXTURE_LIST ownedList = {ownedEntries, 1};

    TexTableListBind(&data); // no table loaded: nothing to bind to
    EXPECT_EQ(dataEntries[0].slot, nullptr);

    TexTableLoad(stage, nullptr);
    TexTableListBind(&data);
    TexTableListBind(&ownedList);  // already holds a texture: its owner's
    TexTableListBind(&stageList);  // a table's own list keeps its load
    EXPECT_EQ(dataEntries[0].slot, &stageRock);
    EXPECT_EQ(dataEntries[1].slot, nullptr);
    EXPECT_EQ(ownedEntries[0].slot, &owned);
    EXPECT_EQ(stageEntries[0].slot, &stageRock);
    EXPECT_EQ(stageEntries[1].slot, &stageSky);

    // A table loaded later: the next lookup binds the list to it as well (the later table wins a
    // name both hold, as with the model lists of a table's groups).
    TexTableLoad(event, nullptr);
    EXPECT_EQ(dataEntries[1].slot, nullptr);
    TexTableListBind(&data);
    EXPECT_EQ(dataEntries[0].slot, &eventRock);
    EXPECT_EQ(dataEntries[1].slot, &eventFlag);

    // Its release takes back only its own slots; the next lookup binds to the stage's again.
    TexTableRelease(nullptr, event);
    EXPECT_EQ(dataEntries[0].slot, nullptr);
    EXPECT_EQ(dataEntries[1].slot, nullptr);
    TexTableListBind(&data);
    EXPECT_EQ(dataEntries[0].slot, &stageRock);
    EXPECT_EQ(dataEntries[2].slot, nullptr); // no texture of that name anywhere

    TexTableRelease(nullptr, stage);
    for (const KZS_TEXTURE_NAME& e : dataEntries) {
        EXPECT_EQ(e.slot, nullptr);
        EXPECT_EQ(e.attributes, 0u);
    }
    TexTableListBind(&data); // no table loaded any more
    EXPECT_EQ(dataEntries[0].slot, nullptr);
    EXPECT_EQ(ownedEntries[0].slot, &owned);
}

// The common objects' own lists bind by name to every table at its load; a table's release takes
// back only its own slots and gives a name the other table holds back to that one's texture.
TEST_F(TextureTest, CommonObjectListsBindToEveryTableAndLoseOnlyTheReleasedTablesSlots) {
    KZS_TEXTURE_SLOT stageRing = {}, stageShadow = {}, eventRing = {};
    KZS_TEXTURE_NAME stageEntries[2] = {{"SIKAKE_05_64", 0, &stageRing}, {"kyotu32_marukage", 0, &stageShadow}};
    KZS_TEXTURE_LIST stageList = {stageEntries, 2};
    KZS_TEXTURE_NAME eventEntries[1] = {{"sikake_05_64", 0, &eventRing}};
    KZS_TEXTURE_LIST eventList = {eventEntries, 1};
    TexTableEntry stage[] = {{nullptr, &stageList}, {nullptr, nullptr}};
    TexTableEntry event[] = {{nullptr, &eventList}, {nullptr, nullptr}};
    KZS_TEXTURE_NAME& ring = CommonRingTextureLists[0]->entries[0];
    KZS_TEXTURE_NAME& shadow = CommonRingTextureLists[1]->entries[0];
    ASSERT_STREQ(ring.name, "sikake_05_64");
    ASSERT_STREQ(shadow.name, "kyotu32_marukage");

    TexTableLoad(stage, nullptr);
    EXPECT_EQ(ring.slot, &stageRing);
    EXPECT_EQ(shadow.slot, &stageShadow);
    TexTableLoad(event, nullptr); // the later table wins a name both hold
    EXPECT_EQ(ring.slot, &eventRing);
    EXPECT_EQ(shadow.slot, &stageShadow);
    TexTableRelease(nullptr, event);
    EXPECT_EQ(ring.slot, &stageRing);
    EXPECT_EQ(shadow.slot, &stageShadow);
    TexTableRelease(nullptr, stage);
    EXPECT_EQ(ring.slot, nullptr);
    EXPECT_EQ(shadow.slot, nullptr);
}

// The stages that step a land's texture through a data list (stages 24, 27, 31 and 32) take entry k
// as a one-entry window only when it lies within the list's segment, not merely below its count.
TEST(TexListWindowTest, AnEntryIsTakenOnlyWithinTheListsSegment) {
    static KZS_TEXTURE_NAME entries[4] = {{"a", 0, nullptr}, {"b", 0, nullptr}, {"c", 0, nullptr}, {"d", 0, nullptr}};
    KZS_TEXTURE_LIST list = {entries, 4};
    const void* base = entries;
    const u32 size = 2 * sizeof(KZS_TEXTURE_NAME); // the last two lie past the segment
    ConvertModuleSpansSet(&base, &size, 1);
    const struct {
        const KZS_TEXTURE_LIST* list;
        u32 k;
        const KZS_TEXTURE_NAME* taken;
    } cases[] = {{&list, 0, &entries[0]}, {&list, 1, &entries[1]}, {&list, 2, nullptr},
                 {&list, 3, nullptr},     {&list, 9, nullptr},     {nullptr, 0, nullptr}};
    for (const auto& c : cases) {
        KZS_TEXTURE_LIST window = {&entries[3], 7};
        EXPECT_EQ(TexListEntryWindow(c.list, c.k, &window), c.taken != nullptr) << c.k;
        EXPECT_EQ(window.entries, c.taken) << c.k;
        EXPECT_EQ(window.count, 1u);
    }
    EXPECT_EQ(TexListEntriesWithin(&list), 2u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    // A list the program made is read as its count says.
    EXPECT_EQ(TexListEntriesWithin(&list), 4u);
    KZS_TEXTURE_LIST window{};
    EXPECT_TRUE(TexListEntryWindow(&list, 3, &window));
    EXPECT_EQ(window.entries, &entries[3]);
}

// A data module list binds only the entries within its segment: an entry past the segment's end
// (a count the module's data cannot hold) is not read, and entries off a word boundary none.
TEST_F(TextureTest, ADataListBindsOnlyTheEntriesWithinItsSegment) {
    KZS_TEXTURE_SLOT rock = {};
    KZS_TEXTURE_NAME stageEntries[1] = {{"rock", 0, &rock}};
    KZS_TEXTURE_LIST stageList = {stageEntries, 1};
    TexTableEntry stage[] = {{nullptr, &stageList}, {nullptr, nullptr}};
    struct Names {
        char rock[8];
        char sand[8];
    } text = {"rock", "sand"}; // the module's name text, a segment of its own
    KZS_TEXTURE_NAME dataEntries[3] = {{text.rock, 0, nullptr}, {text.sand, 0, nullptr}, {text.rock, 0, nullptr}};
    KZS_TEXTURE_LIST lists[2] = {{dataEntries, 3}, {reinterpret_cast<KZS_TEXTURE_NAME*>(reinterpret_cast<u8*>(dataEntries) + 2), 1}};
    const void* bases[2] = {dataEntries, &text};
    const u32 sizes[2] = {2 * sizeof(KZS_TEXTURE_NAME), sizeof text}; // the third entry lies past the segment
    ConvertModuleSpansSet(bases, sizes, 2);
    TexTableLoad(stage, nullptr);
    TexTableListBind(&lists[0]);
    TexTableListBind(&lists[1]);
    EXPECT_EQ(dataEntries[0].slot, &rock);
    EXPECT_EQ(dataEntries[2].slot, nullptr);
    TexTableRelease(nullptr, stage);
    EXPECT_EQ(dataEntries[0].slot, nullptr);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

// A data module list that an archive load fills, or a release empties, is written only within the
// module: an entry its count names past the segment keeps its words.
TEST_F(TextureTest, ADataListIsLoadedAndReleasedOnlyWithinItsSegment) {
    KZS_TEXTURE_SLOT marker = {};
    struct Block {
        KZS_TEXTURE_NAME entries[1];
        KZS_TEXTURE_NAME beyond; // past the segment
    };
    for (bool load : {true, false}) {
        Block b = {{{"rock", 5, nullptr}}, {"sand", 7, &marker}};
        KZS_TEXTURE_LIST list = {b.entries, 2};
        const void* base = b.entries;
        const u32 size = sizeof b.entries;
        ConvertModuleSpansSet(&base, &size, 1);
        if (load)
            TexArchiveLoad("NO_SUCH_ARCHIVE", &list); // not found: the entries get no slot
        else
            kzReleaseTextureList(&list);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_EQ(b.entries[0].slot, nullptr) << load;
        EXPECT_EQ(b.beyond.slot, &marker) << load;
        EXPECT_EQ(b.beyond.attributes, 7u) << load;
    }
}

// A table's list taken from the data module is read as a source only within the module: its
// entries past the segment, and an entry whose name lies outside the module, bind nothing.
TEST_F(TextureTest, ADataModuleSourceListIsReadWithinTheModule) {
    // A module list holds slots of the table only (those its binding gave it).
    ASSERT_NE(kzTextureSlots, nullptr);
    KZS_TEXTURE_SLOT &rock = kzTextureSlots[1], &sky = kzTextureSlots[2], &sand = kzTextureSlots[3];
    char skyName[] = "sky"; // outside the module (and the program's image)
    struct Block {
        KZS_TEXTURE_NAME entries[2]; // the segment; the list says three
        char rockName[8];
        KZS_TEXTURE_NAME beyond;
    } b = {};
    std::memcpy(b.rockName, "rock", 5);
    b.entries[0] = {b.rockName, 0, &rock};
    b.entries[1] = {skyName, 0, &sky};
    b.beyond = {"sand", 0, &sand};
    KZS_TEXTURE_LIST source = {b.entries, 3};
    const void* base = &b;
    const u32 size = offsetof(Block, beyond);
    ConvertModuleSpansSet(&base, &size, 1);
    KZS_TEXTURE_NAME modelEntries[3] = {{"rock", 0, nullptr}, {"sky", 0, nullptr}, {"sand", 0, nullptr}};
    KZS_TEXTURE_LIST model = {modelEntries, 3};
    TexListBindByName(&model, &source);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(modelEntries[0].slot, &rock);
    EXPECT_EQ(modelEntries[1].slot, nullptr);
    EXPECT_EQ(modelEntries[2].slot, nullptr);
}

// A data module list whose entries lie over its own record: a load writes its entries where they
// were when it began, though the first entry's slot word is the list's entries word.
TEST_F(TextureTest, ADataListWhoseEntriesLieOverItIsWrittenWhereTheyBegan) {
    struct alignas(4) Block {
        u8 before[8];
        KZS_TEXTURE_LIST list;
        u8 after[24];
    } b = {};
    auto* entries = reinterpret_cast<KZS_TEXTURE_NAME*>(b.before);
    b.list = {entries, 3};
    const void* base = &b;
    const u32 size = sizeof b;
    ConvertModuleSpansSet(&base, &size, 1);
    TexArchiveLoad("NO_SUCH_ARCHIVE", &b.list);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(b.list.entries, nullptr); // entry 0's slot, cleared
    for (u8 x : b.after)
        EXPECT_EQ(x, 0u);
}

// A data module entry's name is read within the module: a name that lies elsewhere, or one that
// runs to the segment's end without its end, binds nothing; a whole name of the module binds.
TEST_F(TextureTest, ADataListEntrysNameIsReadWithinTheModule) {
    KZS_TEXTURE_SLOT rock = {};
    KZS_TEXTURE_NAME stageEntries[1] = {{"rock", 0, &rock}};
    KZS_TEXTURE_LIST stageList = {stageEntries, 1};
    TexTableEntry stage[] = {{nullptr, &stageList}, {nullptr, nullptr}};
    struct Module {
        KZS_TEXTURE_NAME entries[3];
        char whole[8];
        char cut[4]; // the segment's last bytes: no end
    } m = {};
    static_assert(sizeof(Module) == 3 * sizeof(KZS_TEXTURE_NAME) + 12);
    std::memcpy(m.whole, "rock", 5);
    std::memcpy(m.cut, "rock", 4);
    const std::string outside = "rock";
    m.entries[0] = {outside.c_str(), 0, nullptr};
    m.entries[1] = {m.cut, 0, nullptr};
    m.entries[2] = {m.whole, 0, nullptr};
    KZS_TEXTURE_LIST list = {m.entries, 3};
    const void* base = &m;
    const u32 size = sizeof m;
    ConvertModuleSpansSet(&base, &size, 1);
    TexTableLoad(stage, nullptr);
    TexTableListBind(&list);
    EXPECT_EQ(m.entries[0].slot, nullptr);
    EXPECT_EQ(m.entries[1].slot, nullptr);
    EXPECT_EQ(m.entries[2].slot, &rock);
    TexTableRelease(nullptr, stage);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

// A stage's table list of the data module is read as a model's is: its entries and names within
// the module, and a slot taken only when it is one of the table's; a name cut by the segment's end
// or a slot word leading elsewhere gives the model's entry nothing, where both were taken.
TEST_F(TextureTest, ATableListOfTheModuleIsReadWithinTheModule) {
    static KZS_TEXTURE_SLOT stray = {};
    struct Block {
        KZS_TEXTURE_NAME entries[3];
        char whole[8];
        char leaf[8];
        char cut[4]; // the segment's last bytes: no end
        char past[4]; // past the segment
    } b = {};
    std::memcpy(b.whole, "sand", 5);
    std::memcpy(b.leaf, "leaf", 5);
    std::memcpy(b.cut, "rock", 4);
    b.entries[0] = {b.cut, 0, &g_slots[7]};
    b.entries[1] = {b.whole, 0, &stray};
    b.entries[2] = {b.leaf, 0, &g_slots[9]};
    KZS_TEXTURE_LIST stageList = {b.entries, 3};
    KZS_TEXTURE_NAME names[3] = {{"rock", 0, nullptr}, {"sand", 0, nullptr}, {"leaf", 0, nullptr}};
    KZS_TEXTURE_LIST list = {names, 3};
    const void* base = &b;
    const u32 size = offsetof(Block, past);
    ConvertModuleSpansSet(&base, &size, 1);
    EXPECT_EQ(TexListBindByName(&list, &stageList), 3);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(names[0].slot, nullptr);
    EXPECT_EQ(names[1].slot, nullptr);
    EXPECT_EQ(names[2].slot, &g_slots[9]);
}

// Lookups repeated without a table loaded or released in between leave a bound list as it is;
// once the module's lists are forgotten (another module may put its lists at the same places), a
// list at the same place binds afresh.
TEST_F(TextureTest, AForgottenModulesListBindsAfreshAtTheSamePlace) {
    KZS_TEXTURE_SLOT rock = {};
    KZS_TEXTURE_NAME stageEntries[1] = {{"rock", 0, &rock}};
    KZS_TEXTURE_LIST stageList = {stageEntries, 1};
    TexTableEntry stage[] = {{nullptr, &stageList}, {nullptr, nullptr}};
    KZS_TEXTURE_NAME dataEntries[1] = {{"rock", 0, nullptr}};
    KZS_TEXTURE_LIST data = {dataEntries, 1};
    TexTableLoad(stage, nullptr);
    TexTableListBind(&data);
    EXPECT_EQ(dataEntries[0].slot, &rock);
    dataEntries[0].slot = nullptr; // its owner took it back: no new binding until the tables change
    TexTableListBind(&data);
    EXPECT_EQ(dataEntries[0].slot, nullptr);
    TexTableBindsForget(); // the module was unloaded; a new list stands at the same place
    TexTableListBind(&data);
    EXPECT_EQ(dataEntries[0].slot, &rock);
    TexTableRelease(nullptr, stage);
    EXPECT_EQ(dataEntries[0].slot, nullptr);
}

TEST_F(TextureTest, ModeTexturesRememberAndRelease) {
    // No package and no console file: the lists are remembered all the same.
    ModeTexturesLoad(SessionTextureTable);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ModeTexturesLoaded[i], SessionTextureTable[i].list);
    EXPECT_EQ(ModeTexturesLoaded[3], nullptr);
    EXPECT_EQ(SessionTextureTable[0].list->count, 25u);
    EXPECT_EQ(SessionTextureTable[2].list->count, 8u);
    ModeTexturesRelease();
    EXPECT_EQ(ModeTexturesLoaded[0], nullptr);
    ModeTexturesLoad(nullptr);
    EXPECT_EQ(ModeTexturesLoaded[0], nullptr);
}

class TextureFileTest : public TextureTest {
  protected:
    void SetUp() override {
        TextureTest::SetUp();
        char tmpl[] = "/tmp/zel_texture_XXXXXX";
        dir_ = mkdtemp(tmpl);
        ASSERT_EQ(getcwd(oldCwd_, sizeof oldCwd_), oldCwd_);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_EQ(system("mkdir -p resource/gd_PC"), 0);
        Write("resource/gd_PC/TENTEX.PRS", PrsEncode(TextureArchiveImage(10)));
    }
    void TearDown() override {
        ASSERT_EQ(chdir(oldCwd_), 0);
        std::string rm = "rm -rf " + dir_;
        ASSERT_EQ(system(rm.c_str()), 0);
        TextureTest::TearDown();
    }
    static void Write(const char* path, const std::vector<u8>& bytes) {
        FILE* f = fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string dir_;
    char oldCwd_[1024];
};

TEST_F(TextureFileTest, LoadIntoShortListAndIntoNewList) {
    KZS_TEXTURE_NAME entries[3] = {{"x", 9, nullptr}, {"y", 9, nullptr}, {"z", 9, nullptr}};
    KZS_TEXTURE_LIST list = {entries, 3};
    ASSERT_EQ(TexArchiveLoad("TENTEX", &list), 1);
    EXPECT_EQ(list.count, 3u);
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(entries[i].slot, nullptr);
        EXPECT_EQ(entries[i].slot->surface->id, 500 + i);
        EXPECT_EQ(entries[i].attributes, 0u);
    }
    EXPECT_STREQ(entries[0].name, "x");

    KZS_TEXTURE_LIST* fresh = TexArchiveLoadNew("TENTEX");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count, 10u);
    EXPECT_EQ(fresh->entries[9].name, nullptr);
    EXPECT_EQ(fresh->entries[9].slot->surface->id, 509);
    kzReleaseTextureList(fresh);
    MemFreeG(fresh, __FILE__, __LINE__);

    // A missing archive leaves no slot of another archive in the list.
    EXPECT_EQ(TexArchiveLoad("NOSUCH", &list), -1);
    for (const KZS_TEXTURE_NAME& e : entries)
        EXPECT_EQ(e.slot, nullptr);
    EXPECT_EQ(TexArchiveLoadNew("NOSUCH"), nullptr);
}

// A list the program declares without entries (a boss's effect list) takes the archive's own, so
// that its draws have the textures; its release gives the textures and the entries back, and the
// list is empty again for the next load.
TEST_F(TextureFileTest, AListWithoutEntriesTakesTheArchivesAndGivesThemBackAtItsRelease) {
    KZS_TEXTURE_LIST list = {nullptr, 0};
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(TexArchiveLoad("TENTEX", &list), 1);
        ASSERT_EQ(list.count, 10u);
        ASSERT_NE(list.entries, nullptr);
        KZS_TEXTURE_SLOT* const last = list.entries[9].slot;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->surface->id, 509);
        kzReleaseTextureList(&list);
        EXPECT_EQ(list.entries, nullptr);
        EXPECT_EQ(list.count, 0u);
        EXPECT_EQ(last->refCount, 0);
    }
    EXPECT_EQ(TexArchiveLoad("NOSUCH", &list), -1);
    EXPECT_EQ(list.count, 0u);
}

// A load whose list cannot be allocated (a new list, or the entries of a list declared without
// them) gives back the textures it made: none stays counted for a list that does not exist.
TEST_F(TextureFileTest, ALoadWithoutMemoryForItsListGivesTheTexturesBack) {
    KZS_TEXTURE_LIST empty = {nullptr, 0};
    const struct {
        const char* what;
        bool (*load)(KZS_TEXTURE_LIST*);
    } cases[] = {
        {"new list", [](KZS_TEXTURE_LIST*) { return TexArchiveLoadNew("TENTEX") == nullptr; }},
        {"list without entries", [](KZS_TEXTURE_LIST* l) { return TexArchiveLoad("TENTEX", l) == -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_made = 0;
        {
            MemoryProbe probe;
            probe.failAfter(0);
            EXPECT_TRUE(c.load(&empty));
        }
        ASSERT_EQ(g_made, 10);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(g_slots[i].refCount, 0) << "texture " << i;
        EXPECT_EQ(empty.entries, nullptr);
    }
}

// A data module's list whose count runs past its segment takes the archive's slots only in the
// entries within the segment: the words past it are not written.
TEST_F(TextureFileTest, ADataListIsFilledOnlyWithinItsSegment) {
    struct Block {
        KZS_TEXTURE_NAME entries[2]; // the segment
        KZS_TEXTURE_NAME past;
    } b = {{{"x", 9, nullptr}, {"y", 9, nullptr}}, {"z", 9, nullptr}};
    KZS_TEXTURE_LIST list = {b.entries, 3};
    const void* base = b.entries;
    const u32 size = sizeof b.entries;
    ConvertModuleSpansSet(&base, &size, 1);
    EXPECT_EQ(TexArchiveLoad("TENTEX", &list), 1);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_NE(b.entries[1].slot, nullptr);
    EXPECT_EQ(b.past.slot, nullptr);
    EXPECT_EQ(b.past.attributes, 9u);
}

// An archive whose chunk stream holds a second header with a smaller count, then more
// textures than the list holds (also a regression input of the archive fuzz target).
TEST_F(TextureFileTest, SecondHeaderEndsTheWalkInsideTheList) {
    // Into a caller's list of 4 entries followed by guard entries.
    std::vector<u8> archive = TextureArchiveParts({{4, 3}, {2, 3}});
    KZS_TEXTURE_NAME entries[8] = {};
    KZS_TEXTURE_LIST list = {entries, 0};
    EXPECT_EQ(kzLoadTextureArchive(archive.data(), (u32)archive.size(), &list, 4), -1);
    EXPECT_EQ(list.count, 3u); // the textures read before the second header
    EXPECT_EQ(g_made, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(entries[i].slot, &g_slots[i]) << i;
    for (int i = 3; i < 8; i++)
        EXPECT_EQ(entries[i].slot, nullptr) << i;

    // Through the scratch list of the named loaders, from a compressed file: the first header
    // fills the scratch list but one, the second would carry the walk past its end.
    const std::vector<u8> image =
        TextureArchiveParts({{TEX_ARCHIVE_SCRATCH_COUNT, TEX_ARCHIVE_SCRATCH_COUNT - 1}, {1, 3}});
    Write("resource/gd_PC/TWOHEAD.PRS", PrsEncode(image));
    static std::vector<u8> expanded;
    expanded.assign(image.size() + 64, 0);
    const struct {
        const char* what;
        s32 (*load)(KZS_TEXTURE_LIST*);
    } loaders[] = {
        {"by name", [](KZS_TEXTURE_LIST* l) { return TexArchiveLoad("TWOHEAD", l); }},
        {"by file",
         [](KZS_TEXTURE_LIST* l) {
             return TexArchiveLoadByFile("TWOHEAD.PRS", l, expanded.data(), (u32)expanded.size());
         }},
    };
    for (const auto& loader : loaders) {
        SCOPED_TRACE(loader.what);
        g_made = 0;
        KZS_TEXTURE_NAME mine[2] = {};
        KZS_TEXTURE_LIST two = {mine, 2};
        EXPECT_EQ(loader.load(&two), -1);
        EXPECT_EQ(g_made, TEX_ARCHIVE_SCRATCH_COUNT - 1); // no slot made for an entry past the list
        EXPECT_EQ(mine[0].slot, nullptr);                 // a refused archive leaves the list empty
        EXPECT_EQ(mine[1].slot, nullptr);
        // and gives back the textures it made before the fault: no list holds them.
        for (u32 i = 0; i < TEX_ARCHIVE_SCRATCH_COUNT - 1; i++)
            ASSERT_EQ(g_slots[i].refCount, 0) << "texture " << i;
    }
}

// A stage table's list declared without entries takes the archive's entries: its names from the
// archive's header, its slots from the load; model lists bind to it by those names, and the
// table's release empties it again and gives its block back.
TEST_F(TextureFileTest, AnEmptyTableListTakesTheArchivesNamesAndGivesThemBackOnRelease) {
    const std::string longName(28, 'q'); // fills its field: no terminator in the archive
    Write("resource/gd_PC/NAMED.PRS",
          PrsEncode(TextureArchiveNamed({"Rock", "grass", longName, "sky"}, 700)));
    KZS_TEXTURE_LIST archive = {nullptr, 0};
    KZS_TEXTURE_LIST missing = {nullptr, 0};
    KZS_TEXTURE_NAME modelEntries[4] = {
        {"rock", 0, nullptr}, {"SKY", 0, nullptr}, {"sand", 7, nullptr}, {longName.c_str(), 0, nullptr}};
    KZS_TEXTURE_LIST model = {modelEntries, 4};
    KZS_TEXTURE_LIST* groupA[] = {&model, nullptr};
    KZS_TEXTURE_LIST** groups[] = {groupA, nullptr};
    TexTableEntry table[] = {{"NOSUCH", &missing}, {"NAMED", &archive}, {nullptr, nullptr}};
    const int blocks = MemLiveBlockCount();

    for (int round = 0; round < 2; round++) { // a stage started twice
        g_made = 0;
        modelEntries[2].attributes = 7;
        TexTableLoad(table, groups);
        EXPECT_EQ(missing.entries, nullptr); // a missing archive leaves its list empty
        EXPECT_EQ(missing.count, 0u);
        ASSERT_EQ(archive.count, 4u);
        ASSERT_NE(archive.entries, nullptr);
        const char* names[4] = {"Rock", "grass", longName.c_str(), "sky"};
        for (int i = 0; i < 4; i++) {
            EXPECT_STREQ(archive.entries[i].name, names[i]) << i;
            EXPECT_EQ(archive.entries[i].attributes, 0u);
            ASSERT_NE(archive.entries[i].slot, nullptr);
            EXPECT_EQ(archive.entries[i].slot->surface->id, 700 + i);
        }
        EXPECT_EQ(modelEntries[0].slot, archive.entries[0].slot);
        EXPECT_EQ(modelEntries[1].slot, archive.entries[3].slot);
        EXPECT_EQ(modelEntries[2].slot, nullptr); // not in the archive: keeps its words
        EXPECT_EQ(modelEntries[2].attributes, 7u);
        EXPECT_EQ(modelEntries[3].slot, archive.entries[2].slot);
        EXPECT_EQ(MemLiveBlockCount(), blocks + 1);

        TexTableRelease(groups, table);
        EXPECT_EQ(archive.entries, nullptr);
        EXPECT_EQ(archive.count, 0u);
        for (const KZS_TEXTURE_NAME& e : modelEntries)
            EXPECT_EQ(e.slot, nullptr);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(g_surfaces[i].id, -1) << i; // the archive's textures were released
        EXPECT_EQ(MemLiveBlockCount(), blocks);
    }
}

TEST_F(TextureFileTest, LoadByFileExpandsIntoCallerBuffer) {
    KZS_TEXTURE_NAME entries[2] = {};
    KZS_TEXTURE_LIST list = {entries, 2};
    std::vector<u8> buffer(4096);
    EXPECT_EQ(TexArchiveLoadByFile("TENTEX.PRS", &list, buffer.data(), (u32)buffer.size()), 1);
    EXPECT_EQ(entries[1].slot->surface->id, 501);
    // Too small a buffer for the expansion is refused.
    EXPECT_EQ(TexArchiveLoadByFile("TENTEX.PRS", &list, buffer.data(), 16), -1);
    EXPECT_EQ(entries[0].slot, nullptr);
}

} // namespace
