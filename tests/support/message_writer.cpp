// Message tables and font files for tests.
#include "tests/support/message_writer.h"

#include "tests/support/prs_encoder.h"

namespace {
// Builds message tables, PRS copies and font texels as byte strings in memory. MessageTableBytes
// lays out offsets and texts, PrsBytes packs them, and KinderMessageFiles does both for each room,
// giving every language and folder the same bytes. Table offsets are big-endian but font texels
// little-endian, so the two byte orders must not be mixed up.
void PutBe32(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v >> 24);
    s[at + 1] = char(v >> 16);
    s[at + 2] = char(v >> 8);
    s[at + 3] = char(v);
}
} // namespace

std::string MessageTableBytes(const std::vector<std::optional<std::string>>& texts) {
    // Zero-filled, so a missing text keeps offset 0. The texts "ab" and nullopt give a 12-byte
    // block holding 12, 0 and the end mark, with the string in bytes 12 to 14.
    std::string out((texts.size() + 1) * 4, '\0');
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i]) continue;
        // Taken before the text is appended, when the size so far is the offset where it will
        // start.
        PutBe32(out, i * 4, uint32_t(out.size()));
        out += *texts[i];
        out += '\0';
    }
    PutBe32(out, texts.size() * 4, 0xFFFFFFFFu);
    return out;
}

std::string PrsBytes(const std::string& bytes) {
    const std::vector<uint8_t> packed =
        PrsEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return std::string(packed.begin(), packed.end());
}

std::string MessageTablePrs(const std::vector<std::optional<std::string>>& texts) {
    return PrsBytes(MessageTableBytes(texts));
}

std::string FontFileBytes(int glyphs, const std::function<uint32_t(int glyph, int x, int y)>& texel) {
    std::string out(size_t(glyphs) * 24 * 24 * 4, '\0');
    // Moves on by 4 per texel, row by row, so texel (x, y) of glyph g lies at g * 2304 + (y * 24 +
    // x) * 4.
    size_t at = 0;
    for (int g = 0; g < glyphs; ++g)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x, at += 4) {
                const uint32_t v = texel(g, x, y);
                out[at] = char(v);
                out[at + 1] = char(v >> 8);
                out[at + 2] = char(v >> 16);
                out[at + 3] = char(v >> 24);
            }
    return out;
}

uint32_t FontBarTexel(int glyph, int x, int) {
    // Glyph 25 gives 25 % 24 = 1, so x 0 and 1 hold 0xFF000019 and the rest of each row 0.
    return x <= glyph % 24 ? 0xFF000000u | uint32_t(glyph) : 0u;
}

std::vector<std::pair<std::string, std::string>> KinderMessageFiles(const std::vector<std::string>& names) {
    struct File {
        const char* name;
        const char* suffix;
        int count;
    };
    static const File files[] = {{"msgPemuKinWhole", "K", 283}, {"MsgAlKinderCo", "Co", 10},
                                 {"MsgAlKinderBl", "Bl", 30},   {"MsgAlItem", "It", 190},
                                 {"MsgAlKinderHe", "He", 135},  {"MsgAlKinderPr", "Pr", 190},
                                 {"MsgAlKinderFo", "Fo", 33}};
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&out](const std::string& name, const std::vector<std::optional<std::string>>& texts) {
        // Packed once; the 6 letters in 2 folders then make 12 entries with copies of it.
        const std::string bytes = MessageTablePrs(texts);
        for (const char* letter : {"j", "e", "f", "s", "g", "i"})
            for (const char* folder : {"Message/", "MessageK/"})
                out.emplace_back(std::string(folder) + name + "_" + letter + ".prs", bytes);
    };
    for (const File& f : files) {
        std::vector<std::optional<std::string>> texts;
        for (int i = 0; i < f.count; ++i) {
            std::string t = std::string(f.suffix) + " " + std::to_string(i);
            // The format marks come last, so entry 16 reads "Bl 16 %d" and still shows its number.
            if (std::string(f.suffix) == "Bl" && (i == 16 || i == 20 || i == 24)) t += " %d";
            if (std::string(f.suffix) == "He" && (i == 65 || i == 66 || i == 68 || i == 69)) t += " %d";
            if (std::string(f.suffix) == "He" && i == 67) t += " %d %d %d";
            if (std::string(f.suffix) == "Fo" && (i == 14 || i == 15 || i == 21 || (i >= 23 && i <= 25))) t += " %s";
            texts.emplace_back(t);
        }
        add(f.name, texts);
    }
    add("MsgAlKinderFoName", std::vector<std::optional<std::string>>(names.begin(), names.end()));
    return out;
}
