// Writers of the text side's data files: message tables (big-endian offsets ended by
// 0xFFFFFFFF, then the strings), PRS-packed as the game reads them, and message font files of
// 24 x 24 glyphs of 32-bit texels.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

// A message table: one entry per text; std::nullopt is an entry of offset 0 (no string).
std::string MessageTableBytes(const std::vector<std::optional<std::string>>& texts);
// The same, PRS-packed.
std::string MessageTablePrs(const std::vector<std::optional<std::string>>& texts);
// A PRS-packed copy of any bytes.
std::string PrsBytes(const std::string& bytes);

// A font file of `glyphs` glyphs; texel(glyph, x, y) gives each 32-bit texel (ARGB).
std::string FontFileBytes(int glyphs, const std::function<uint32_t(int glyph, int x, int y)>& texel);
// The texel rule of the test fonts: glyph g is a bar g % 24 + 1 texels wide from the left, its
// texels 0xFF000000 | g.
uint32_t FontBarTexel(int glyph, int x, int y);

// The kindergarten's message files as {path, PRS bytes} for both message folders and every
// language letter: "msgPemuKinWhole" (283 entries "K<n>") and the room files "MsgAlKinderCo",
// "MsgAlKinderBl", "MsgAlItem", "MsgAlKinderHe", "MsgAlKinderPr", "MsgAlKinderFo" (entries
// "<suffix> <n>", where the shop's and the health centre's numbered texts carry a "%d" each and
// the naming room's a "%s"), and
// the name list "MsgAlKinderFoName" with the given names.
std::vector<std::pair<std::string, std::string>> KinderMessageFiles(const std::vector<std::string>& names);
