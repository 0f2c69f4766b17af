// Package files: round trips, byte order, tags, lookups, truncated and oversized input,
// extraction into a folder.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>

#include "engine/package.h"
#include "tests/support/package_writer.h"

namespace {

// Copies the characters without the terminating zero, since strlen does not count it:
// Bytes("alpha") gives five bytes, which the size totals below rely on.
std::vector<uint8_t> Bytes(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Takes the length from e.size and looks for no terminator, so zero bytes inside a member are
// kept. e.data must still be alive when this is called.
std::string MemberText(const PakEntry& e) {
    return std::string(reinterpret_cast<const char*>(e.data), e.size);
}

// The members hold 10 and 2 bytes, hence the total of 12 checked later. The third field is the
// key: the first member's key differs from its name by a folder, by case and by a doubled
// separator, so lookups by key and by name can be told apart. The order counts too, because the
// truncation test takes the last byte of the image away from bg.dds.
std::vector<PakFixtureMember> TwoMembers() {
    return {{"title\\logo.png", Bytes("LOGO-BYTES"), "Menu/Title//Logo.PNG"},
            {"title\\bg.dds", Bytes("BG"), ""}};
}

} // namespace

TEST(PackageFile, SaveAndOpenRoundTrip) {
    std::string dir = FixtureFolder("pak_roundtrip");
    std::string a = dir + "/a.bin", b = dir + "/Sub.TXT";
    ASSERT_TRUE(FixtureFileWrite(a, Bytes("alpha")));
    ASSERT_TRUE(FixtureFileWrite(b, Bytes("")));
    Package out;
    const char* files[] = {a.c_str(), b.c_str()};
    out.AddFiles(files, 2);
    ASSERT_TRUE(out.Save((dir + "/out.pak").c_str()));

    Package in;
    PakIndex* index = in.Open((dir + "/out.pak").c_str());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->MemberCount(), 2u);
    // Five bytes of "alpha" plus none from the empty file. The stored total agrees because no
    // member was cut short.
    EXPECT_EQ(index->TotalSize(), 5u);
    EXPECT_EQ(index->TotalStoredSize(), 5u);
    PakEntry e;
    ASSERT_TRUE(index->PakFindMember("a.bin", &e));
    EXPECT_EQ(MemberText(e), "alpha");
    // Case does not matter in a lookup, and an empty file stays a member of size 0 instead of
    // being dropped.
    ASSERT_TRUE(index->PakFindMember("SUB.txt", &e));
    EXPECT_EQ(e.size, 0u);
    std::vector<std::string> names;
    EXPECT_EQ(index->PakListNames(names), 2u);
    // The listing gives the normalised full path that was passed to AddFiles, while the lookups
    // above succeed with the bare file name, so a member answers to both. Entries keep the order
    // in which they were added.
    EXPECT_EQ(names[0], PakNormalize(a));
}

TEST(PackageFile, EmptyPackageIsTheBareHeader) {
    std::vector<uint8_t> image = PakFixtureImage({});
    ASSERT_EQ(image.size(), kPakEmptySize);
    // One marker byte, the tag in bytes 1 to 32 and 28 further bytes, 33 to 60, make 61. The last
    // four of these hold the record count, so an empty package is all zero after the tag.
    EXPECT_EQ(image.size(), 61u);
    EXPECT_EQ(image[0], 1);
    for (size_t i = 33; i < 61; ++i)
        EXPECT_EQ(image[i], 0) << i;
    Package p;
    PakIndex* index = p.LoadFromMemory(image.data(), int32_t(image.size()));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->entries.size(), 0u);
    EXPECT_FALSE(index->PakFindMember("x", nullptr));
}

TEST(PackageFile, LongTagIsCutTo31Characters) {
    std::string tag(40, 't');
    // The tag field is 32 bytes long and its last byte, image[32], stays zero as the terminator.
    // Of the 40 characters only 31 fit, and reading the field as a C string stops inside it.
    std::vector<uint8_t> image = PakFixtureImage({}, tag);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[1])), std::string(31, 't'));
    EXPECT_EQ(image[32], 0);
}

TEST(PackageFile, MarkerZeroSwapsEveryWord) {
    // The image is written with its words in the opposite byte order. The reader has to swap
    // counts and lengths but leave the member bytes alone, so "LOGO-BYTES" must still read
    // forwards.
    std::vector<uint8_t> image = PakFixtureImageSwapped(TwoMembers());
    Package p;
    PakIndex* index = p.LoadFromMemory(image.data(), int32_t(image.size()));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->MemberCount(), 2u);
    EXPECT_EQ(index->TotalSize(), 12u);
    PakEntry e;
    ASSERT_TRUE(index->PakFindMember("title/logo.png", &e));
    EXPECT_EQ(MemberText(e), "LOGO-BYTES");
    ASSERT_TRUE(index->PakFindMember("title\\bg.dds", &e));
    EXPECT_EQ(MemberText(e), "BG");
}

TEST(PackageFile, LookupByKeyThenByName) {
    std::vector<uint8_t> image = PakFixtureImage(TwoMembers());
    Package p;
    PakIndex* index = p.LoadFromMemory(image.data(), int32_t(image.size()));
    PakEntry e;
    // A path is normalised, compared with the keys, then compared with the names after one leading
    // separator is dropped. The path with two leading backslashes becomes "\title\logo.png",
    // matches no key, loses the separator and matches the name "title\logo.png". Only whole paths
    // match, so a bare file name or folder finds nothing.
    struct Case {
        const char* path;
        bool found;
    } cases[] = {
        {"menu\\title\\logo.png", true},  // the key exactly
        {"MENU//TITLE\\/LOGO.png", true}, // case and separators differ from the key
        {"\\title\\logo.png", true},      // the name after one leading separator
        {"/Title/Logo.png", true},
        {"\\\\title\\logo.png", true}, // runs collapse before the separator is dropped
        {"logo.png", false},
        {"title", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index->PakFindMember(c.path, &e), c.found) << c.path;
    EXPECT_FALSE(index->PakFindMember(nullptr, &e));
}

TEST(PackageFile, TruncatedAndOversizedInputStaysInBounds) {
    std::vector<uint8_t> image = PakFixtureImage(TwoMembers());
    // Every prefix of the image parses without reading past it.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        Package p;
        PakIndex* index = p.LoadFromMemory(image.data(), int32_t(cut));
        // No bytes at all give a null index, while a single byte already gives an index that may
        // have no entries. A caller has to allow for both outcomes.
        if (cut == 0) {
            EXPECT_EQ(index, nullptr);
            continue;
        }
        ASSERT_NE(index, nullptr);
        // storedSize is the length the record claims and size is what the image can supply. A cut
        // member may have less than it claims, but never more.
        for (const PakEntry& e : index->entries)
            EXPECT_LE(e.size, e.storedSize);
    }
    // The last member cut in half is kept short.
    std::vector<uint8_t> cut(image.begin(), image.end() - 1);
    Package p;
    PakIndex* index = p.LoadFromMemory(cut.data(), int32_t(cut.size()));
    PakEntry e;
    // The data of bg.dds ends the image, so dropping one byte leaves "B" of "BG". The member is
    // still found, which shows that a short member is shortened and not discarded.
    ASSERT_TRUE(index->PakFindMember("title\\bg.dds", &e));
    EXPECT_EQ(MemberText(e), "B");

    // Record count and lengths far beyond the data.
    std::vector<uint8_t> huge = image;
    // Bytes 57 to 60 are the record count, the last word of the 61-byte header. With all bits set
    // the count has no relation to the two records present, so reading has to stop when the data
    // ends.
    huge[57] = huge[58] = huge[59] = huge[60] = 0xFF;
    // p is loaded again, so the pointer is taken anew; an index from an earlier load must not be
    // used after this.
    index = p.LoadFromMemory(huge.data(), int32_t(huge.size()));
    EXPECT_LE(index->entries.size(), 2u);
    std::vector<uint8_t> longKey = image;
    // The first record starts right after the header, at byte 61. Raising three bytes of its first
    // length to 0x7F puts the length in the millions, far past the image. Without a usable length
    // the next record cannot be located either, so no entry remains.
    longKey[61] = longKey[62] = longKey[63] = 0x7F;
    index = p.LoadFromMemory(longKey.data(), int32_t(longKey.size()));
    EXPECT_EQ(index->entries.size(), 0u);
}

TEST(PackageFile, MissingFileGivesEmptyIndexAndKeepsLocale) {
    // setlocale with a null locale only asks for the current one. Its result may be overwritten by
    // a later call, so it is copied into a string before the package code runs.
    std::string before = std::setlocale(LC_ALL, nullptr);
    Package p;
    EXPECT_EQ(p.Open(nullptr), nullptr);
    EXPECT_EQ(p.Open(""), nullptr);
    // A path that names no file gives an empty index, unlike a null path, which gives null.
    PakIndex* index = p.Open((FixtureFolder("pak_missing") + "/none.pak").c_str());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->entries.size(), 0u);
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST(PackageFile, ExtractAllWritesMembersAndRefusesEscapes) {
    std::string dir = FixtureFolder("pak_extract");
    // The names decide where a member lands and the keys k1 to k5 play no part. Refused are a ".."
    // step, also after an ordinary folder, a leading separator and a drive letter. In
    // "ok..name.txt" the dots are part of a file name and not a step upwards, so it is written,
    // which with tips.dds makes two.
    std::vector<PakFixtureMember> members = {
        {"tips0\\tips.dds", Bytes("T"), ""},        {"..\\evil.txt", Bytes("E"), "k1"},
        {"a\\..\\..\\evil2.txt", Bytes("E"), "k2"}, {"\\abs.txt", Bytes("E"), "k3"},
        {"c:\\drive.txt", Bytes("E"), "k4"},        {"ok..name.txt", Bytes("O"), "k5"},
    };
    std::vector<uint8_t> image = PakFixtureImage(members);
    Package p;
    p.LoadFromMemory(image.data(), int32_t(image.size()));
    EXPECT_EQ(p.Extract((dir + "/out").c_str()), 2);
    EXPECT_EQ(FixtureFileRead(dir + "/out/tips0/tips.dds"), Bytes("T"));
    EXPECT_EQ(FixtureFileRead(dir + "/out/ok..name.txt"), Bytes("O"));
    // From the target folder dir/out, both "..\evil.txt" and "a\..\..\evil2.txt" would resolve to
    // a file directly in dir, so that is where an escaped file would show up.
    EXPECT_FALSE(std::filesystem::exists(dir + "/evil.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/evil2.txt"));
}

TEST(PackageFile, SaveAndExtractReplaceWholeFilesOnly) {
    std::string dir = FixtureFolder("pak_replace");
    ASSERT_TRUE(FixtureFileWrite(dir + "/a.bin", Bytes("alpha")));
    Package out;
    const std::string a = dir + "/a.bin";
    const char* files[] = {a.c_str()};
    out.AddFiles(files, 1);
    ASSERT_TRUE(out.Save((dir + "/out.pak").c_str()));
    // Kept as the reference for the failed save below: the file must afterwards be the same byte
    // for byte.
    const std::vector<uint8_t> saved = FixtureFileRead(dir + "/out.pak");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.pak.tmp"));

    std::vector<uint8_t> image = PakFixtureImage({{"m.txt", Bytes("NEW"), ""}});
    Package p;
    p.LoadFromMemory(image.data(), int32_t(image.size()));
    ASSERT_TRUE(FixtureFileWrite(dir + "/x/m.txt", Bytes("OLD")));
    // A write that cannot be made (its temporary name is taken by a folder) keeps the old files.
    std::filesystem::create_directories(dir + "/out.pak.tmp");
    // Save and Extract write to the final name plus ".tmp" first and then put that file in place.
    // A folder of the same name blocks the first step, before the old file has been touched.
    std::filesystem::create_directories(dir + "/x/m.txt.tmp");
    EXPECT_FALSE(p.Save((dir + "/out.pak").c_str()));
    // Extract returns the number of members written, so a member that failed is left out of the
    // count and the result here is 0.
    EXPECT_EQ(p.Extract((dir + "/x").c_str()), 0);
    EXPECT_EQ(FixtureFileRead(dir + "/out.pak"), saved);
    EXPECT_EQ(FixtureFileRead(dir + "/x/m.txt"), Bytes("OLD"));
    // Once the name is free the files are replaced whole.
    std::filesystem::remove(dir + "/out.pak.tmp");
    // filesystem::remove deletes a folder only when it is empty, so this also relies on nothing
    // having been written inside it.
    std::filesystem::remove(dir + "/x/m.txt.tmp");
    EXPECT_TRUE(p.Save((dir + "/out.pak").c_str()));
    Package back;
    PakIndex* index = back.Open((dir + "/out.pak").c_str());
    ASSERT_NE(index, nullptr);
    PakEntry e;
    ASSERT_TRUE(index->PakFindMember("m.txt", &e));
    EXPECT_EQ(MemberText(e), "NEW");
    // The same package object is used again after its failed Save and Extract, which shows that
    // neither failure spoiled the loaded members.
    EXPECT_EQ(p.Extract((dir + "/x").c_str()), 1);
    EXPECT_EQ(FixtureFileRead(dir + "/x/m.txt"), Bytes("NEW"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/x/m.txt.tmp"));
}

TEST(PackageFile, BuildFromFolderNamesMembersBelowTheParent) {
    std::string dir = FixtureFolder("pak_build");
    FixtureFileWrite(dir + "/tips3/blinke.dds", Bytes("R"));
    FixtureFileWrite(dir + "/tips3/.hidden", Bytes("H"));
    FixtureFileWrite(dir + "/tips3/deep/tips.dds", Bytes("X"));
    // The plain file is taken with any of these flags. Bit 1 adds the file whose name begins with
    // a dot and bit 2 goes down into subfolders, so 0, 1, 2 and 3 give 1, 2, 2 and 3 members.
    struct Case {
        uint32_t flags;
        size_t count;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        Package p;
        // The trailing slash does not change the naming: members still begin with the folder's own
        // name, "tips3", and not with an empty part or the path above it.
        p.BuildFromFolder((dir + "/tips3/").c_str(), c.flags);
        ASSERT_NE(p.index, nullptr);
        EXPECT_EQ(p.index->entries.size(), c.count) << c.flags;
        PakEntry e;
        EXPECT_TRUE(p.index->PakFindMember("\\tips3\\blinke.dds", &e));
        EXPECT_EQ(p.index->PakFindMember("tips3/deep/tips.dds", &e), (c.flags & 2) != 0);
    }
}

namespace {
// Adds one to every byte; counts its outputs.
class AddOneFilter : public PakFilter {
  public:
    explicit AddOneFilter(int delta) : delta_(delta) {}
    // The result points into buffer_, so it stays valid only until the next Transform or
    // ReleaseOutput on this filter. The caller has to be done with it before either.
    bool Transform(const uint8_t* in, uint32_t n, const uint8_t** out, uint32_t* outSize) override {
        buffer_.assign(in, in + n);
        for (uint8_t& b : buffer_)
            b = uint8_t(b + delta_);
        *out = buffer_.data();
        *outSize = n;
        return true;
    }
    void ReleaseOutput() override { buffer_.clear(); }

  private:
    int delta_;
    std::vector<uint8_t> buffer_;
};
} // namespace

TEST(PackageFile, FilterChainRunsOnSaveAndLoad) {
    std::string dir = FixtureFolder("pak_filter");
    Package out;
    // The length 3 leaves out the terminating zero of the literal.
    out.AddBytes("m.bin", "m.bin", reinterpret_cast<const uint8_t*>("abc"), 3);
    // The test keeps no pointer to the filter, so only the package can free it after this call.
    out.AddFilter(new AddOneFilter(1));
    ASSERT_TRUE(out.Save((dir + "/f.pak").c_str()));
    // The marker of a package in native byte order is 1, and 1 + 1 gives 2. The filter therefore
    // covers the header as well as the member data.
    EXPECT_EQ(FixtureFileRead(dir + "/f.pak")[0], 2); // the marker went through the filter

    Package in;
    // The inverse filter has to be added before Open, because Open decodes the file while reading
    // it: the stored 2 must turn back into 1 before the marker can be understood.
    in.AddFilter(new AddOneFilter(-1));
    EXPECT_EQ(in.FilterCount(), 1);
    PakEntry e;
    ASSERT_TRUE(in.Open((dir + "/f.pak").c_str())->PakFindMember("m.bin", &e));
    EXPECT_EQ(MemberText(e), "abc");
    in.RemoveFilter();
    in.RemoveFilter(); // on an empty list: nothing
    EXPECT_EQ(in.FilterCount(), 0);
}
