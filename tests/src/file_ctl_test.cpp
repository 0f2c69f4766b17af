// Whole-file loading through the resource reader: plain files into a buffer or a new block, PRS
// files expanded into a new block or a caller's buffer, and missing, empty, oversize and
// corrupt files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/file_ctl.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace {

std::string Str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

class FileCtl : public ::testing::Test {
  protected:
    void Put(const std::string& name, const std::string& bytes) { res_.Put(name, bytes); }

    ResourceFolder res_;
};

TEST_F(FileCtl, LoadWhole) {
    Put("five.bin", "ABCDE");
    Put("empty.bin", "");
    uint8_t buf[16];
    std::memset(buf, 0xEE, sizeof buf);
    s32 size = 0;
    EXPECT_EQ(FileLoadWhole("five.bin", &size, buf, sizeof buf), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(buf, "ABCDE", 5), 0);
    EXPECT_EQ(FileLoadWhole("five.bin", nullptr, buf, sizeof buf), 0);
    size = 77;
    EXPECT_EQ(FileLoadWhole("empty.bin", &size, buf, sizeof buf), -1); // empty counts as unreadable
    EXPECT_EQ(FileLoadWhole("missing.bin", &size, buf, sizeof buf), -1);
    EXPECT_EQ(size, 77);
    // Larger than the buffer: refused, nothing written past it.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(FileLoadWhole("five.bin", &size, buf, 4), -1);
    EXPECT_EQ(buf[4], 0xEE);
}

TEST_F(FileCtl, LoadNew) {
    Put("five.bin", "ABCDE");
    Put("empty.bin", "");
    u8* block = (u8*)FileLoadNew("five.bin");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "ABCDE", 5), 0);
    EXPECT_EQ(block[5] | block[6] | block[7], 0); // the block is rounded up to 8, padding zero
    FileFree(block);
    EXPECT_EQ(FileLoadNew("empty.bin"), nullptr);
    EXPECT_EQ(FileLoadNew("missing.bin"), nullptr);
    // Larger than the work buffer: read straight into its block.
    std::string big(FILE_WORK_BUFFER_SIZE + 6, 'q');
    big[FILE_WORK_BUFFER_SIZE + 5] = 'z';
    Put("big.bin", big);
    block = (u8*)FileLoadNew("big.bin");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[FILE_WORK_BUFFER_SIZE + 5], 'z');
    EXPECT_EQ(block[FILE_WORK_BUFFER_SIZE + 6], 0);
    FileFree(block);
}

TEST_F(FileCtl, PrsLoadNewAndTo) {
    Put("six.prs", Str(PrsEncode((const uint8_t*)"abcabc", 6)));
    std::vector<uint8_t> large(1500000);
    for (size_t i = 0; i < large.size(); i++)
        large[i] = (uint8_t)((i / 7) % 251);
    Put("large.prs", Str(PrsEncode(large)));

    u8* block = (u8*)FilePrsLoadNew("six.prs");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcabc", 6), 0);
    EXPECT_EQ(block[6] | block[7], 0); // 8 bytes
    FileFree(block);

    block = (u8*)FilePrsLoadNew("large.prs");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, large.data(), large.size()), 0);
    FileFree(block);

    std::vector<uint8_t> dest(large.size());
    EXPECT_EQ(FilePrsLoadTo("large.prs", dest.data(), (u32)dest.size()), 0);
    EXPECT_TRUE(dest == large);
    std::vector<uint8_t> small(6);
    EXPECT_EQ(FilePrsLoadTo("six.prs", small.data(), 6), 0);
    EXPECT_EQ(FilePrsLoadTo("large.prs", dest.data(), (u32)dest.size() - 1), -1); // no room
    EXPECT_EQ(FilePrsLoadTo("missing.prs", dest.data(), (u32)dest.size()), -1);
    EXPECT_EQ(FilePrsLoadNew("missing.prs"), nullptr);
    EXPECT_EQ(FilePrsLoadTo("six.prs", FileWorkBuffer + 100, 64), -1); // would overlap its image
}

TEST_F(FileCtl, CorruptPrsFiles) {
    const std::vector<uint8_t> good = PrsEncode((const uint8_t*)"hello hello hello", 17);
    Put("cut.prs", Str(std::vector<uint8_t>(good.begin(), good.end() - 2)));
    PrsWriter back;
    back.Literal(1);
    back.LongCopy(-50, 5);
    back.End();
    Put("back.prs", Str(back.Bytes()));
    Put("empty.prs", "");
    // Expands to more than fits under its own image in the work buffer.
    PrsWriter huge;
    huge.Literal(0);
    for (u32 n = 1; n < FILE_WORK_BUFFER_SIZE; n += 256)
        huge.LongCopyCounted(-1, 256);
    huge.End();
    Put("huge.prs", Str(huge.Bytes()));

    uint8_t dest[64];
    for (const char* name : {"cut.prs", "back.prs", "empty.prs", "huge.prs"}) {
        EXPECT_EQ(FilePrsLoadNew(name), nullptr) << name;
        if (std::strcmp(name, "huge.prs") != 0) {
            EXPECT_EQ(FilePrsLoadTo(name, dest, sizeof dest), -1) << name;
        }
    }

    // A stream that fails part way leaves no half-expanded image behind: the destination is all
    // zero (a cut stream, and one too long for its destination); a file that cannot be read
    // leaves it as it was.
    const std::vector<uint8_t> zero(sizeof dest, 0);
    for (const char* name : {"cut.prs", "huge.prs"}) {
        std::memset(dest, 0xEE, sizeof dest);
        EXPECT_EQ(FilePrsLoadTo(name, dest, sizeof dest), -1) << name;
        EXPECT_EQ(std::vector<uint8_t>(dest, dest + sizeof dest), zero) << name;
    }
    std::memset(dest, 0xEE, sizeof dest);
    EXPECT_EQ(FilePrsLoadTo("empty.prs", dest, sizeof dest), -1);
    EXPECT_EQ(dest[0], 0xEE);
    EXPECT_EQ(dest[sizeof dest - 1], 0xEE);
}

} // namespace
