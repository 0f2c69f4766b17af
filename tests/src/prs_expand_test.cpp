// PRS expansion: the code forms and their edge cases, round trips through the test encoder,
// and streams that are truncated, refer back before the output or overrun the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/file_ctl.h"
#include "tests/support/prs_encoder.h"

namespace {

std::vector<uint8_t> Expand(const std::vector<uint8_t>& stream, size_t capacity, int* result) {
    std::vector<uint8_t> out(capacity);
    *result = PrsExpand(stream.data(), (u32)stream.size(), out.data(), (u32)capacity);
    if (*result >= 0) out.resize((size_t)*result);
    return out;
}

struct CodeCase {
    const char* what;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> expected;
};

std::vector<uint8_t> Repeat(uint8_t b, size_t n) {
    return std::vector<uint8_t>(n, b);
}

std::vector<CodeCase> CodeCases() {
    std::vector<CodeCase> cases;
    // Control bits 0, 1 and a zero word: nothing.
    cases.push_back({"end code only", {0x02, 0x00, 0x00}, {}});
    {
        // Eight literals use up the first control byte; the end code's bits come from a second
        // control byte that stands right after the eighth literal.
        std::vector<uint8_t> s = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x02, 0x00, 0x00};
        cases.push_back({"second control byte after eight literals", s, {1, 2, 3, 4, 5, 6, 7, 8}});
    }
    {
        PrsWriter w;
        w.Literal(0x41);
        w.LongCopyCounted(-1, 1);
        w.End();
        cases.push_back({"counted long copy n = 0 copies one byte", w.Bytes(), {0x41, 0x41}});
    }
    {
        PrsWriter w;
        w.Literal(0x42);
        w.LongCopyCounted(-1, 256);
        w.End();
        cases.push_back({"counted long copy n = 255 copies 256 bytes", w.Bytes(), Repeat(0x42, 257)});
    }
    {
        PrsWriter w;
        w.Literal(7);
        w.Literal(9);
        w.ShortCopy(-1, 5);
        w.End();
        cases.push_back({"short copy offset -1 length 5", w.Bytes(), {7, 9, 9, 9, 9, 9, 9}});
    }
    {
        // Short copy bits split over two control bytes: six literals, then 0, 0 | h, l.
        PrsWriter w;
        for (int i = 0; i < 6; i++)
            w.Literal((uint8_t)('a' + i));
        w.ShortCopy(-6, 4);
        w.End();
        cases.push_back({"short copy length bits in the next control byte",
                         w.Bytes(),
                         {'a', 'b', 'c', 'd', 'e', 'f', 'a', 'b', 'c', 'd'}});
        EXPECT_EQ(w.Bytes()[7], 0x09)
            << "second control byte (h, l, then the end code) must follow the sixth literal";
    }
    {
        // Long copy from the farthest offset, length in the word.
        PrsWriter w;
        std::vector<uint8_t> expect;
        for (int i = 0; i < 8192; i++) {
            w.Literal((uint8_t)(i * 7));
            expect.push_back((uint8_t)(i * 7));
        }
        w.LongCopy(-8192, 9);
        for (int i = 0; i < 9; i++)
            expect.push_back(expect[(size_t)i]);
        w.End();
        cases.push_back({"long copy offset -8192", w.Bytes(), expect});
    }
    {
        // Overlapping copy with a period of three.
        PrsWriter w;
        w.Literal('x');
        w.Literal('y');
        w.Literal('z');
        w.LongCopyCounted(-3, 20);
        w.End();
        std::string e = "xyzxyzxyzxyzxyzxyzxyzxy";
        cases.push_back({"overlapping long copy", w.Bytes(), std::vector<uint8_t>(e.begin(), e.end())});
    }
    return cases;
}

TEST(PrsExpand, CodeForms) {
    for (const CodeCase& c : CodeCases()) {
        int n = 0;
        std::vector<uint8_t> out = Expand(c.stream, c.expected.size() + 64, &n);
        EXPECT_EQ(n, (int)c.expected.size()) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
        // Exactly the expanded size is enough.
        out = Expand(c.stream, c.expected.size(), &n);
        EXPECT_EQ(out, c.expected) << c.what << " (exact capacity)";
    }
}

std::vector<std::vector<uint8_t>> SampleData() {
    std::mt19937 rng(12345);
    std::vector<std::vector<uint8_t>> sets;
    sets.push_back({});
    sets.push_back({0x5A});
    sets.push_back({1, 2});
    sets.push_back(Repeat(0, 100000));
    std::vector<uint8_t> noise(70000);
    for (auto& b : noise)
        b = (uint8_t)rng();
    sets.push_back(noise);
    std::string text;
    const char* words[] = {"the ", "ring ", "stage ", "camera ", "\n", "object ", "boss ", "0x1F, "};
    while (text.size() < 120000)
        text += words[rng() % 8];
    sets.push_back(std::vector<uint8_t>(text.begin(), text.end()));
    // Model-like: records of floats with small variations and long repeats far back.
    std::vector<uint8_t> model;
    while (model.size() < 90000) {
        float rec[8];
        for (int i = 0; i < 8; i++)
            rec[i] = (float)(rng() % 16) * 0.25f;
        const uint8_t* p = (const uint8_t*)rec;
        model.insert(model.end(), p, p + sizeof rec);
        if (model.size() > 9000 && rng() % 3 == 0)
            model.insert(model.end(), model.end() - 8000, model.end() - 8000 + 300);
    }
    sets.push_back(model);
    // Short runs of every length and period.
    std::vector<uint8_t> runs;
    for (int len = 1; len < 300; len++)
        for (int i = 0; i < len; i++)
            runs.push_back((uint8_t)(len % 5 == 0 ? i % 3 : len));
    sets.push_back(runs);
    // Short ends of every length: literal runs and copies of 1 to 20 bytes end the output.
    for (size_t n = 1; n <= 20; n++) {
        std::vector<uint8_t> tail(noise.begin(), noise.begin() + 40);
        tail.insert(tail.end(), noise.begin() + 8, noise.begin() + 8 + (long)n);
        sets.push_back(tail);
        sets.push_back(std::vector<uint8_t>(noise.begin(), noise.begin() + (long)(40 + n)));
    }
    return sets;
}

TEST(PrsExpand, EncoderRoundTripIsExact) {
    for (const auto& data : SampleData()) {
        std::vector<uint8_t> stream = PrsEncode(data);
        int n = 0;
        std::vector<uint8_t> out = Expand(stream, data.size(), &n);
        ASSERT_EQ(n, (int)data.size());
        EXPECT_TRUE(out == data) << "size " << data.size();
        // Room to spare: the bytes behind the expanded data are left as they were.
        std::vector<uint8_t> roomy(data.size() + 16, 0xCD);
        ASSERT_EQ(PrsExpand(stream.data(), (u32)stream.size(), roomy.data(), (u32)roomy.size()),
                  (int)data.size());
        for (size_t i = data.size(); i < roomy.size(); i++)
            ASSERT_EQ(roomy[i], 0xCD) << "byte " << i;
        // The same with bytes after the end code (a padded file): the last codes are then
        // taken by the fast paths, and still leave the bytes behind as they were.
        std::vector<uint8_t> padded = stream;
        padded.insert(padded.end(), 24, 0xEE);
        std::fill(roomy.begin(), roomy.end(), 0xCD);
        ASSERT_EQ(PrsExpand(padded.data(), (u32)padded.size(), roomy.data(), (u32)roomy.size()),
                  (int)data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), roomy.begin()))
            << "size " << data.size() << " padded";
        for (size_t i = data.size(); i < roomy.size(); i++)
            ASSERT_EQ(roomy[i], 0xCD) << "byte " << i << " padded";
    }
}

// A random mix of every code form against a plain model of the expansion.
TEST(PrsExpand, RandomCodeMixMatchesModel) {
    std::mt19937 rng(777);
    for (int round = 0; round < 20; round++) {
        PrsWriter w;
        std::vector<uint8_t> model;
        for (int step = 0; step < 3000; step++) {
            const int kind = (int)(rng() % 4);
            if (model.empty() || kind == 0) {
                uint8_t b = (uint8_t)rng();
                w.Literal(b);
                model.push_back(b);
                continue;
            }
            int len, dist;
            if (kind == 1) {
                dist = 1 + (int)(rng() % std::min<size_t>(256, model.size()));
                len = 2 + (int)(rng() % 4);
                w.ShortCopy(-dist, len);
            } else if (kind == 2) {
                dist = 1 + (int)(rng() % std::min<size_t>(8192, model.size()));
                len = 3 + (int)(rng() % 7);
                w.LongCopy(-dist, len);
            } else {
                dist = 1 + (int)(rng() % std::min<size_t>(8191, model.size()));
                len = 1 + (int)(rng() % 256);
                w.LongCopyCounted(-dist, len);
            }
            for (int i = 0; i < len; i++)
                model.push_back(model[model.size() - (size_t)dist]);
        }
        w.End();
        int n = 0;
        std::vector<uint8_t> out = Expand(w.Bytes(), model.size(), &n);
        ASSERT_EQ(n, (int)model.size());
        ASSERT_TRUE(out == model) << "round " << round;
    }
}

TEST(PrsExpand, BadStreamsAreRejected) {
    std::vector<uint8_t> data(5000);
    std::mt19937 rng(4);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i % 97 < 40 ? rng() % 4 : i);
    const std::vector<uint8_t> stream = PrsEncode(data);
    int n = 0;

    // Every truncation of a valid stream fails cleanly (each prefix copied to its own block, so
    // the sanitizers see any read past it).
    for (size_t cut = 0; cut < stream.size(); cut++) {
        std::vector<uint8_t> prefix(stream.begin(), stream.begin() + (long)cut);
        std::vector<uint8_t> out(data.size());
        EXPECT_EQ(PrsExpand(prefix.empty() ? nullptr : prefix.data(), (u32)cut, out.data(), (u32)out.size()),
                  -1)
            << "cut at " << cut;
    }
    // One byte too little room anywhere.
    Expand(stream, data.size() - 1, &n);
    EXPECT_EQ(n, -1);
    Expand(stream, 0, &n);
    EXPECT_EQ(n, -1);

    struct Bad {
        const char* what;
        std::vector<uint8_t> stream;
    };
    std::vector<Bad> bad;
    {
        PrsWriter w;
        w.ShortCopy(-1, 2);
        w.End();
        bad.push_back({"copy with no output yet", w.Bytes()});
    }
    {
        PrsWriter w;
        w.Literal(1);
        w.Literal(2);
        w.LongCopy(-3, 3);
        w.End();
        bad.push_back({"long copy one byte before the start", w.Bytes()});
    }
    {
        PrsWriter w;
        for (int i = 0; i < 100; i++)
            w.Literal((uint8_t)i);
        w.LongCopyCounted(-101, 10);
        w.End();
        bad.push_back({"counted copy before the start", w.Bytes()});
    }
    {
        PrsWriter w;
        w.Literal(1);
        w.LongCopyCounted(-1, 256); // 257 bytes into a 200-byte destination
        w.End();
        bad.push_back({"copy past the capacity", w.Bytes()});
    }
    {
        PrsWriter w;
        for (int i = 0; i < 300; i++)
            w.Literal((uint8_t)i);
        w.End();
        bad.push_back({"literals past the capacity", w.Bytes()});
    }
    {
        PrsWriter w;
        for (int i = 0; i < 10; i++)
            w.Literal((uint8_t)i);
        bad.push_back({"no end code", w.Bytes()});
    }
    for (const Bad& b : bad) {
        Expand(b.stream, 200, &n);
        EXPECT_EQ(n, -1) << b.what;
    }
    EXPECT_EQ(PrsExpand(nullptr, 0, nullptr, 0), -1);
    const uint8_t endOnly[] = {0x02, 0, 0};
    EXPECT_EQ(PrsExpand(endOnly, 3, nullptr, 0), 0);
}

} // namespace
