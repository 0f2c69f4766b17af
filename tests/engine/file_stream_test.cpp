// The engine's files, paths, memory buffers and byte-order swap.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/byte_order.h"
#include "engine/file_stream.h"
#include "engine/memory_file.h"
#include "engine/path.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

// Checks path text, file streams, growing buffers, chunked loading and byte swapping through calls
// with known results. The tests that touch the disk work in a temporary folder; the stream test
// makes it the current directory first, because its paths are relative. Order matters within a
// test, as later checks build on the bytes, cursor or counters that earlier ones leave.
TEST(PathTest, NormaliseCollapsesEveryRunOfSeparators) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a//b/\\c\\d.txt", "a\\b\\c\\d.txt"},
        {"\\\\server\\x", "\\server\\x"},
        {".\\Config\\StageSelectConfig.ini", ".\\Config\\StageSelectConfig.ini"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathNormalize(c.in), c.out) << c.in;
    EXPECT_EQ(PathSeparatorsNormalize("a\\\\b", '/'), "a/b");
    EXPECT_EQ(PathNormalize(std::string(kPathMaxLength + 1, 'a')), ""); // too long: refused
    EXPECT_EQ(PathNormalize(std::string(kPathMaxLength, 'a')).size(), kPathMaxLength);
    EXPECT_EQ(PathFileName("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(PathFileName("c.txt"), "c.txt");
    // The folder part keeps its closing separator, and a bare name gives a lone separator rather
    // than empty text.
    EXPECT_EQ(PathDirectory("a/b\\c.txt"), "a\\b\\");
    EXPECT_EQ(PathDirectory("c.txt"), "\\");
    EXPECT_EQ(StringToLower("AbC1"), "abc1");
    EXPECT_EQ(IntToText(-42), "-42");
}

TEST(FileStreamTest, ModesSizesAndClosedStreams) {
    TempFolder root;
    plat::CurrentDirectorySet(root.Path());
    FileStream file;
    EXPECT_FALSE(file.Open(".\\Data\\x.bin", 7)); // unknown mode
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), -1);
    EXPECT_TRUE(file.Eof());
    EXPECT_FALSE(file.Read(nullptr, 0));
    EXPECT_FALSE(file.Close());

    root.Write("Data/x.bin", "");
    // The file on disk is Data/x.bin, so these opens also check that letter case and the kind of
    // slash do not matter.
    ASSERT_TRUE(file.Open(".\\data\\X.BIN", FILE_OPEN_WRITE));
    uint32_t written = 0;
    EXPECT_TRUE(file.Write("hello", 5, &written));
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open("./DATA/x.bin", FILE_OPEN_APPEND_READ));
    EXPECT_TRUE(file.Write("!", 1));
    file.Close();
    ASSERT_TRUE(file.Open("./DATA/x.bin", FILE_OPEN_READ));
    EXPECT_EQ(file.Size(), 6);
    char buffer[8] = {};
    uint32_t read = 0;
    // Asking for 8 bytes of a 6-byte file succeeds and reports 6; the zeroed buffer supplies the
    // end of the string.
    EXPECT_TRUE(file.Read(buffer, 8, &read));
    EXPECT_EQ(read, 6u);
    EXPECT_STREQ(buffer, "hello!");
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.Rewind());
    file.Close();
    EXPECT_TRUE(FileExists("./data/x.bin"));
    EXPECT_FALSE(FileExists("./data")); // a folder is not a file
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(FileExists("./data/x.bin"));
    EXPECT_FALSE(FileDelete("./data/x.bin"));
    plat::CurrentDirectorySet("");
}

TEST(MemoryBufferTest, GrowsByHalfAndReadsWithinTheData) {
    MemoryBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(10));
    EXPECT_EQ(buffer.Capacity(), 512u);
    std::string data(512, 'x');
    ASSERT_TRUE(buffer.Append(data.data(), 512));
    ASSERT_TRUE(buffer.Reserve(100));
    // The 512 bytes used plus the 100 asked for are 612, and half as much again is 918.
    EXPECT_EQ(buffer.Capacity(), 918u);
    char out[600];
    uint32_t count = 0;
    EXPECT_TRUE(buffer.Read(out, 500, &count));
    EXPECT_FALSE(buffer.Read(out, 100, &count)); // only 12 bytes left
    // The refused read still hands over the 12 bytes and moves the cursor to the end.
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(buffer.Cursor(), 512u);
}

TEST(MemoryFileTest, LoadsInChunksAndStopsWhenCancelled) {
    TempFolder root;
    std::string path = root.Write("f.bin", std::string(1000, 'z'));
    MemoryFile file;
    file.chunkSize = 300;
    static int calls;
    calls = 0;
    file.progress = [](const char*, int32_t phase, uint32_t loaded, uint32_t total) {
        EXPECT_EQ(phase, 1);
        EXPECT_EQ(total, 1000u);
        // The calls come before each chunk, with 0, 300 and 600 bytes loaded; the third returns
        // false and ends the load.
        EXPECT_EQ(loaded, uint32_t(calls) * 300);
        return ++calls < 3;
    };
    EXPECT_FALSE(file.Load(path));
    EXPECT_EQ(file.buffer->Used(), 600u); // what was read stays
    file.progress = nullptr;
    EXPECT_TRUE(file.Load(path));
    // The total is 1000 and not 1600, so a new load replaces the earlier bytes.
    EXPECT_EQ(file.buffer->Used(), 1000u);
    EXPECT_FALSE(file.Load(""));
    EXPECT_FALSE(file.Load(root / "missing"));
}

TEST(ByteOrderTest, SwapsEachElementInPlace) {
    uint8_t words[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // This swaps two elements of 4 bytes; the next call treats the result as four elements of 2
    // bytes.
    ByteOrderSwap(words, words, 4, 2);
    const uint8_t swapped[] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(words, swapped, 8), 0);
    ByteOrderSwap(words, words, 2, 4);
    const uint8_t halves[] = {3, 4, 1, 2, 7, 8, 5, 6};
    EXPECT_EQ(std::memcmp(words, halves, 8), 0);
    // A null pointer or an element size of 0 leaves the bytes as they were.
    ByteOrderSwap(nullptr, words, 4, 1);
    ByteOrderSwap(words, words, 0, 1);
    EXPECT_EQ(std::memcmp(words, halves, 8), 0);
}
