// Texture files and lists: packages first, loose files and console files as fallback, keyboard
// pictures, slot reuse, and the capacity of the caller's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/loading_screen.h"
#include "port/console_texture.h"
#include "engine/render_resources.h"
#include "port/texture_file.h"
#include "platform/system.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kztexture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/nothrow_failure.h"
#include "tests/support/package_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

class PadScreen : public LoadingScreen {
  public:
    PadScreen() { LoadingScreen::SetInstance(this); }
    ~PadScreen() override { LoadingScreen::SetInstance(nullptr); }
    void NowLoadingPass() override {}
    void CurrentFramePass() override {}
    bool PlayerUsesPad() override { return pad; }
    bool pad = true;
};

// Makes empty but valid texture objects and remembers what they were made from.
class MemoryMaker : public TextureMaker {
  public:
    Orvex::RenderCore::Texture* FromImage(const TexImage&) override { return Make(); }
    Orvex::RenderCore::Texture* FromMemory(const uint8_t* bytes, uint32_t size, int32_t mips) override {
        sources.emplace_back(reinterpret_cast<const char*>(bytes), size);
        this->mips.push_back(mips);
        return Make();
    }
    void Delete(Orvex::RenderCore::Texture* t) override {
        if (!t) return;
        ++deleted;
        t->handle = 0;
        delete t;
    }
    Orvex::RenderCore::Texture* Make() {
        auto* t = new Orvex::RenderCore::Texture();
        t->handle = 1;
        return t;
    }
    std::vector<std::string> sources;
    std::vector<int32_t> mips;
    int deleted = 0;
};

struct World {
    World() {
        root = FixtureFolder("texture_file");
        plat::CurrentDirectorySet(root);
        kzInitTextureSlots(slots.data());
        kzInitTextureSurfaces(surfaces.data());
        KzLoadedTextureCount = 0;
        TextureMaker::SetInstance(&maker);
    }
    ~World() {
        for (auto& s : surfaces)
            if (s.deviceTexture) maker.Delete(s.deviceTexture);
        kzInitTextureSlots(slots.data());
        kzInitTextureSurfaces(surfaces.data());
        TextureMaker::SetInstance(nullptr);
        plat::CurrentDirectorySet("");
    }
    std::string Data(const std::string& rel) { return root + "/resource/gd_PC/" + rel; }
    std::string root;
    std::vector<KZS_TEXTURE_SLOT> slots = std::vector<KZS_TEXTURE_SLOT>(KZ_TEXTURE_TABLE_SIZE);
    std::vector<KZS_TEXTURE_SURFACE> surfaces = std::vector<KZS_TEXTURE_SURFACE>(KZ_TEXTURE_TABLE_SIZE);
    MemoryMaker maker;
    PadScreen screen;
};

std::vector<uint8_t> InfRecord(const char* name, uint32_t globalIndex, uint32_t width,
                               bool terminated = true) {
    TexInfRecord r;
    std::memset(&r, 0, sizeof(r));
    std::memcpy(r.name, name, terminated ? std::strlen(name) : sizeof(r.name));
    r.globalIndex = globalIndex;
    for (int i = 0; i < 7; ++i)
        r.info[i] = 10 + i;
    r.info[3] = width;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof(r));
}

void WriteListPackage(World& w, const std::string& list, const std::vector<std::string>& names) {
    std::vector<uint8_t> inf;
    for (size_t i = 0; i < names.size(); ++i)
        inf = Concat(inf, InfRecord(names[i].c_str(), 500 + uint32_t(i), 64));
    std::vector<PakFixtureMember> members = {{list + "\\" + list + ".inf", inf, ""}};
    for (const std::string& n : names) {
        members.push_back({list + "\\" + n + ".dds", Bytes("dds:" + n), ""});
        members.push_back({list + "\\" + n + "K.dds", Bytes("ddsK:" + n), ""});
    }
    FixtureFileWrite(w.Data("prs/" + list + ".pak"), PakFixtureImage(members));
}

} // namespace

TEST(TextureList, NamedPackageFillsEntriesUpToCapacity) {
    World w;
    WriteListPackage(w, "stagetex", {"rock", "matome01", "sky"}); // an index of 180 bytes
    KZS_TEXTURE_NAME entries[3] = {};
    KZS_TEXTURE_LIST list = {entries, 0};
    ASSERT_EQ(TexListLoadNamed("stagetex", &list, 3), 1);
    EXPECT_EQ(list.count, 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(entries[i].slot, nullptr);
        EXPECT_EQ(entries[i].slot->surface->id, 500 + i);
        EXPECT_EQ(entries[i].slot->surface->format, 10u);
        EXPECT_EQ(entries[i].slot->surface->info[2], 64u);
        EXPECT_EQ(entries[i].slot->paletteBank, -1);
    }
    EXPECT_EQ(w.maker.sources, (std::vector<std::string>{"dds:rock", "dds:matome01", "dds:sky"}));

    // Loading again reuses the slots and replaces their textures; the keyboard picks "K".
    w.screen.pad = false;
    KZS_TEXTURE_SLOT* first = entries[0].slot;
    KZS_TEXTURE_NAME small[2] = {};
    KZS_TEXTURE_LIST two = {small, 0};
    ASSERT_EQ(TexListLoadNamed("stagetex", &two, 2), 1); // room for two of three records
    EXPECT_EQ(two.count, 2u);
    EXPECT_EQ(small[0].slot, first);
    EXPECT_EQ(w.maker.deleted, 2);
    EXPECT_EQ(w.maker.sources[3], "dds:rock");
    EXPECT_EQ(w.maker.sources[4], "ddsK:matome01");
    EXPECT_EQ(KzLoadedTextureCount, 3);

    KZS_TEXTURE_LIST untouched = {entries, 9};
    EXPECT_EQ(TexListLoadNamed("nothing", &untouched, 3), 0);
    EXPECT_EQ(untouched.count, 9u);

    // Without memory for its loading job the package is not read: that is not a load of no
    // textures, and the list is left as it was (the loader says so once).
    KZS_TEXTURE_NAME unread[3] = {};
    KZS_TEXTURE_LIST none = {unread, 7};
    plat::DebugCaptureStart();
    NothrowFailAt(0, false);
    EXPECT_EQ(TexListLoadNamed("stagetex", &none, 3), -1);
    NothrowFailNone();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(none.count, 7u);
    EXPECT_EQ(unread[0].slot, nullptr);
    EXPECT_NE(log.find("no memory for a loading job"), std::string::npos) << log;
}

TEST(TextureList, IndexEdgeCases) {
    World w;
    // A name of 28 characters without a terminator, a short index and a missing index.
    std::vector<uint8_t> inf = InfRecord("abcdefghijklmnopqrstuvwxyz01", 9, 8, false);
    inf.push_back(0); // a stray byte: no second record
    FixtureFileWrite(w.Data("prs/full.pak"),
                     PakFixtureImage({{"full\\full.inf", inf, ""},
                                      {"full\\abcdefghijklmnopqrstuvwxyz01.dds", Bytes("long"), ""}}));
    FixtureFileWrite(w.Data("prs/short.pak"), PakFixtureImage({{"short\\short.inf", Bytes("tiny"), ""}}));
    FixtureFileWrite(w.Data("prs/bare.pak"), PakFixtureImage({}));
    KZS_TEXTURE_NAME entries[4] = {};
    KZS_TEXTURE_LIST list = {entries, 4};
    ASSERT_EQ(TexListLoadNamed("full", &list, 4), 1);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(w.maker.sources.at(0), "long");
    struct Case {
        const char* name;
    } cases[] = {{"short"}, {"bare"}};
    for (const Case& c : cases) {
        list.count = 4;
        ASSERT_EQ(TexListLoadNamed(c.name, &list, 4), 1);
        EXPECT_EQ(list.count, 0u) << c.name;
    }
}

// With name buffers, each record's texture name goes out with its slot (a name of 28 characters
// fills its buffer without a terminator); buffers past the records are left alone.
TEST(TextureList, NamedPackageGivesItsRecordsNames) {
    World w;
    WriteListPackage(w, "named", {"rock", "abcdefghijklmnopqrstuvwxyz01"});
    KZS_TEXTURE_NAME entries[3] = {};
    KZS_TEXTURE_LIST list = {entries, 0};
    char names[3][28];
    std::memset(names, '#', sizeof names);
    ASSERT_EQ(TexListLoadNamed("named", &list, 3, names), 1);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(std::string(names[0], 5), std::string("rock\0", 5));
    EXPECT_EQ(std::string(names[1], 28), "abcdefghijklmnopqrstuvwxyz01");
    EXPECT_EQ(names[2][0], '#');
}

TEST(TextureList, EntriesFromPackagesOrConsoleFiles) {
    World w;
    std::vector<uint8_t> inf = InfRecord("landtx04", 700, 32);
    FixtureFileWrite(
        w.Data("prs/landtx04.pak"),
        PakFixtureImage({{"landtx04\\landtx04.inf", inf, ""}, {"landtx04\\landtx04.dds", Bytes("L4"), ""}}));
    FixtureFileWrite(w.Data("landtx05.GVR"),
                     Concat(GbixChunk(801), GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12))));
    KZS_TEXTURE_NAME entries[3] = {{"landtx04", 0, nullptr},
                                   {"landtx05", 0, reinterpret_cast<KZS_TEXTURE_SLOT*>(uintptr_t(5))},
                                   {"missing", 0, nullptr}};
    KZS_TEXTURE_LIST list = {entries, 3};
    EXPECT_EQ(TexListLoadPak(&list), 1);
    ASSERT_NE(entries[0].slot, nullptr);
    EXPECT_EQ(entries[0].slot->surface->id, 700);
    EXPECT_EQ(w.maker.sources.at(0), "L4");
    ASSERT_NE(entries[1].slot, nullptr);
    EXPECT_EQ(entries[1].slot->surface->id, 801);
    EXPECT_NE(entries[1].slot->surface->deviceTexture, nullptr);
    EXPECT_EQ(entries[2].slot, nullptr);
    KZS_TEXTURE_LIST empty = {nullptr, 0};
    EXPECT_EQ(TexListLoadPak(&empty), 1);
}

// A list of the data module is read only within the module: its entries up to the segment's end,
// a name only when it ends there, and a picture in memory only when the entry's object and its
// pixels lie within the images; where one does not, its entry binds nothing.
TEST(TextureList, AModuleListIsReadWithinItsImage) {
    World w;
    std::vector<uint8_t> inf = InfRecord("landtx04", 700, 32);
    FixtureFileWrite(
        w.Data("prs/landtx04.pak"),
        PakFixtureImage({{"landtx04\\landtx04.inf", inf, ""}, {"landtx04\\landtx04.dds", Bytes("L4"), ""}}));
    struct Module {
        KZS_TEXTURE_NAME entries[3];
        uint32_t object[6]; // a picture in memory of 1 x 1
        uint32_t pixel;
        char named[12];  // a name of the module's text
        char unended[8]; // a name without its end, the segment's last bytes
    };
    struct Block {
        Module module;
        KZS_TEXTURE_NAME past; // a fourth entry, past the segment
    };
    auto b = std::make_unique<Block>();
    std::vector<uint32_t> far(7, 0); // an object in no image
    const uint32_t kMemory = 0x40000000u;
    auto lay = [&](int row) {
        *b = {};
        Module& m = b->module;
        m.object[0] = uint32_t(uintptr_t(&m.pixel));
        m.object[4] = m.object[5] = 1;
        std::memcpy(m.named, "landtx04", 9);
        std::memcpy(m.unended, "landtx04", 8);
        m.entries[0] = {reinterpret_cast<const char*>(row == 1 ? far.data() : m.object), kMemory,
                        reinterpret_cast<KZS_TEXTURE_SLOT*>(uintptr_t(900))};
        // Row 3: a module word leading into the program's read-only data (a literal): no name.
        m.entries[1] = {row == 2 ? m.unended : row == 3 ? "landtx04" : m.named, 0, nullptr};
        b->past = {"landtx04", 0, nullptr};
    };
    const struct {
        const char* name;
        bool first, second; // whether entries 0 and 1 bind a slot
    } rows[] = {{"all within", true, true},
                {"object in no image", false, true},
                {"name without an end", true, false},
                {"name in the program's read-only data", true, false}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(rows[row].name);
        lay(row);
        far = {uint32_t(uintptr_t(&b->module.pixel)), 0, 0, 0, 1, 1, 0};
        const void* base = &b->module;
        const unsigned size = sizeof(Module);
        ConvertModuleSpansSet(&base, &size, 1);
        KZS_TEXTURE_LIST list = {b->module.entries, 4};
        EXPECT_EQ(TexListLoadPak(&list), 1);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_EQ(b->module.entries[0].slot != nullptr, rows[row].first);
        EXPECT_EQ(b->module.entries[1].slot != nullptr, rows[row].second);
        EXPECT_EQ(b->past.slot, nullptr);
    }
}

// A module list whose entries lie over its own record: the slot written into entry 1 is the
// record's entries word, and the load goes on through the entries where they began.
TEST(TextureList, AModuleListWhoseEntriesLieOverItIsWrittenWhereTheyBegan) {
    World w;
    struct Module {
        KZS_TEXTURE_NAME e[3];
    };
    auto m = std::make_unique<Module>();
    m->e[0] = {nullptr, 0, nullptr};
    m->e[1] = {"outside", 0, reinterpret_cast<KZS_TEXTURE_SLOT*>(&m->e[0])}; // its slot: the list's entries
    m->e[2] = {reinterpret_cast<const char*>(uintptr_t(3)), 0, nullptr};      // its name: the list's count
    auto* list = reinterpret_cast<KZS_TEXTURE_LIST*>(&m->e[1].slot);
    ASSERT_EQ(list->entries, &m->e[0]);
    ASSERT_EQ(list->count, 3u);
    const void* base = m.get();
    const unsigned size = sizeof(Module);
    ConvertModuleSpansSet(&base, &size, 1);
    EXPECT_EQ(TexListLoadPak(list), 1);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(m->e[1].slot, nullptr); // the name outside the module binds nothing
    EXPECT_EQ(m->e[2].slot, nullptr); // reached through the entries where they began
}

// Two lists that hold a texture of one global index share its slot: releasing one of them leaves
// the texture to the other, and the last release frees it. Every way a list entry is loaded: a
// package of the "prs" folder, a console file, a picture in memory, a named package's record and
// a console archive. A list loaded again without its release holds the slot once.
TEST(TextureList, ASharedSlotStaysUntilItsLastListIsReleased) {
    World w;
    const uint32_t kShared = 900;
    FixtureFileWrite(w.Data("prs/shared.pak"),
                     PakFixtureImage({{"shared\\shared.inf", InfRecord("shared", kShared, 64), ""},
                                      {"shared\\shared.dds", Bytes("S"), ""}}));
    FixtureFileWrite(w.Data("prs/sharednamed.pak"),
                     PakFixtureImage({{"sharednamed\\sharednamed.inf", InfRecord("pic", kShared, 64), ""},
                                      {"sharednamed\\pic.dds", Bytes("P"), ""}}));
    FixtureFileWrite(w.Data("sharedgvr.GVR"),
                     Concat(GbixChunk(kShared), GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12))));
    const uint32_t pixel = 0xFF00FF00u;
    const uint32_t object[6] = {uint32_t(uintptr_t(&pixel)), 6, 0, 0, 1, 1};
    const std::vector<uint8_t> archive =
        TextureArchiveChunks(1, kShared, [](int) { return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x34)); });

    enum Way { PACKAGE, CONSOLE_FILE, MEMORY, NAMED, ARCHIVE };
    // Loads one list of one entry the given way.
    auto load = [&](Way way, KZS_TEXTURE_LIST* list) {
        KZS_TEXTURE_NAME& e = list->entries[0];
        switch (way) {
        case PACKAGE:
            e.name = "shared";
            TexListLoadPak(list);
            break;
        case CONSOLE_FILE:
            e.name = "sharedgvr";
            TexListLoadPak(list);
            break;
        case MEMORY:
            e.name = reinterpret_cast<const char*>(object);
            e.attributes = 0x40000000u;
            if (!e.slot) e.slot = reinterpret_cast<KZS_TEXTURE_SLOT*>(uintptr_t(kShared));
            TexListLoadPak(list);
            break;
        case NAMED:
            TexListLoadNamed("sharednamed", list, 1);
            break;
        case ARCHIVE: {
            std::vector<uint8_t> copy = archive; // the header is turned to host order in place
            kzLoadTextureArchive(copy.data(), uint32_t(copy.size()), list, 1);
            break;
        }
        }
    };
    const struct {
        Way first, second;
    } pairs[] = {{PACKAGE, PACKAGE}, {CONSOLE_FILE, MEMORY}, {NAMED, ARCHIVE}, {ARCHIVE, PACKAGE}, {MEMORY, NAMED}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(::testing::Message() << "ways " << pair.first << " and " << pair.second);
        KZS_TEXTURE_NAME a[1] = {}, b[1] = {};
        KZS_TEXTURE_LIST listA = {a, 1}, listB = {b, 1};
        load(pair.first, &listA);
        load(pair.second, &listB);
        ASSERT_NE(a[0].slot, nullptr);
        ASSERT_EQ(b[0].slot, a[0].slot);
        KZS_TEXTURE_SLOT* slot = b[0].slot;
        EXPECT_EQ(KzLoadedTextureCount, 1);

        EXPECT_EQ(kzReleaseTextureList(&listA), 1);
        ASSERT_NE(slot->surface, nullptr) << "the other list's texture was freed with this one";
        EXPECT_EQ(slot->surface->id, int32_t(kShared));
        EXPECT_NE(slot->surface->deviceTexture, nullptr);
        EXPECT_EQ(kzFindTextureByIndex(kShared), int32_t(slot - w.slots.data()));
        EXPECT_EQ(KzLoadedTextureCount, 1);

        EXPECT_EQ(kzReleaseTextureList(&listB), 1);
        EXPECT_EQ(slot->surface, nullptr);
        EXPECT_EQ(kzFindTextureByIndex(kShared), -1);
        EXPECT_EQ(KzLoadedTextureCount, 0);

        // One list loaded twice and released once frees what it alone held.
        KZS_TEXTURE_NAME c[1] = {};
        KZS_TEXTURE_LIST listC = {c, 1};
        load(pair.first, &listC);
        load(pair.first, &listC);
        ASSERT_NE(c[0].slot, nullptr);
        slot = c[0].slot;
        EXPECT_EQ(kzReleaseTextureList(&listC), 1);
        EXPECT_EQ(slot->surface, nullptr);
        EXPECT_EQ(KzLoadedTextureCount, 0);
    }

    // The release of everything at a module change frees a shared slot as well.
    KZS_TEXTURE_NAME a[1] = {}, b[1] = {};
    KZS_TEXTURE_LIST listA = {a, 1}, listB = {b, 1};
    load(PACKAGE, &listA);
    load(ARCHIVE, &listB);
    kzReleaseAllTextures();
    EXPECT_EQ(kzFindTextureByIndex(kShared), -1);
    EXPECT_EQ(KzLoadedTextureCount, 0);
    EXPECT_EQ(w.slots[0].refCount, 0);
    EXPECT_EQ(w.surfaces[0].refCount, 0);
}

TEST(TextureFile, PackageMemberFirstThenLooseFile) {
    World w;
    FixtureFileWrite(w.Data("menu/title.pak"),
                     PakFixtureImage({{"title\\logo.png", Bytes("PNG-IN-PAK"), ""}}));
    FixtureFileWrite(w.Data("menu/title/logo.png"), Bytes("LOOSE"));
    FixtureFileWrite(w.Data("menu/other/pic.dds"), Bytes("LOOSE-DDS"));
    TextureBinding* b = TextureFileLoad("menu/title/logo.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w.maker.sources.back(), "PNG-IN-PAK");
    EXPECT_EQ(w.maker.mips.back(), 1);
    EXPECT_EQ(b->palette, -1);
    w.maker.Delete(b->texture);
    delete b;
    b = TextureFileLoad("menu\\other\\pic.dds");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w.maker.sources.back(), "LOOSE-DDS");
    EXPECT_EQ(w.maker.mips.back(), 0);
    w.maker.Delete(b->texture);
    delete b;
    EXPECT_EQ(TextureFileLoad("menu/none/pic.dds"), nullptr);
    EXPECT_EQ(TextureFileLoad(nullptr), nullptr);
}

// PNG pictures from the data folder reach the device through the program's own texture maker: a
// loose file and a package member become their texels, and a damaged one (image data claiming
// 145 MB) gives no picture after one line.
TEST(TextureFile, PngPicturesDecodeThroughTheDevice) {
    GpuFixture fx(64, 64);
    const std::string root = FixtureFolder("texture_file_png");
    plat::CurrentDirectorySet(root);
    PadScreen screen;
    const std::string data = root + "/resource/gd_PC/";
    const std::vector<uint8_t> picture =
        PngPicture(2, 1, 8, 6, PngUnfiltered({0x00, 0x00, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0x40}, 8));
    std::vector<uint8_t> damaged = picture;
    damaged[33] = 0x09, damaged[34] = 0x10; // the image data's length
    FixtureFileWrite(data + "menu/pic/blue.png", picture);
    FixtureFileWrite(data + "menu/pic/bad.png", damaged);
    FixtureFileWrite(data + "menu/title.pak", PakFixtureImage({{"title\\logo.png", picture, ""}}));
    for (const char* path : {"menu/pic/blue.png", "menu/title/logo.png"}) {
        TextureBinding* b = TextureFileLoad(path);
        ASSERT_NE(b, nullptr) << path;
        EXPECT_EQ(fx.Texel32(b->texture->handle, 0, 0, 0), 0xFF0000FFu) << path;
        EXPECT_EQ(fx.Texel32(b->texture->handle, 0, 1, 0), 0x40102030u) << path;
        TextureBindingDestroy(b);
    }
    plat::DebugCaptureStart();
    EXPECT_EQ(TextureFileLoad("menu/pic/bad.png"), nullptr);
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    plat::CurrentDirectorySet("");
}

TEST(TextureFile, CurrentPackageMembersAndTips) {
    World w;
    FixtureFileWrite(w.Data("QEL/tips2.pak"), PakFixtureImage({{"tips2\\blinke.dds", Bytes("robot"), ""},
                                                               {"tips2\\tips.dds", Bytes("text"), ""}}));
    FixtureFileWrite(w.Data("QEL/tipsK2.pak"), PakFixtureImage({{"tipsK2\\blinke.dds", Bytes("robotK"), ""},
                                                                {"tipsK2\\tips.dds", Bytes("textK"), ""}}));
    EXPECT_EQ(PakTextureLoad("\\tips2\\tips.dds"), nullptr); // nothing opened yet
    w.screen.pad = false;
    TipRobotTexture = TipTextTexture = nullptr;
    TipsLoad(2);
    ASSERT_NE(TipRobotTexture, nullptr);
    ASSERT_NE(TipTextTexture, nullptr);
    EXPECT_EQ(w.maker.sources, (std::vector<std::string>{"robotK", "textK"}));
    EXPECT_EQ(LoadingIconReady, 1);
    EXPECT_EQ(LoadingActive, 0);
    EXPECT_EQ(PakTextureLoad("\\tipsK2\\tips.dds"), nullptr); // the package object was released
    w.screen.pad = true;
    TipsLoad(2); // the pictures are loaded once per run
    EXPECT_EQ(w.maker.sources.size(), 2u);
    PakOpen("\\QEL\\tips2.pak");
    TextureBinding* b = PakTextureLoad("/TIPS2/blinke.dds");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w.maker.sources.back(), "robot");
    w.maker.Delete(b->texture);
    delete b;
    PakCurrentRelease();
    for (TextureBinding** t : {&TipRobotTexture, &TipTextTexture}) {
        w.maker.Delete((*t)->texture);
        delete *t;
        *t = nullptr;
    }
}
