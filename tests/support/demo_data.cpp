// The demo data set (see demo_data.h).
#include "tests/support/demo_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "port/texture_file.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/OBJECT/common_textures.h"
#include "src/OBJECT/ef_message.h"
#include "src/BossLast2/last2.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu_main.h"
#include "src/module_table.h"
#include "src/player_file.h"
#include "src/player_motion.h"
#include "src/stg13_brisvale/stg13.h"
#include "src/texture.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/message_writer.h"
#include "tests/support/package_writer.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/shader_package.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_standins.h"
#include "tests/support/temp_folder.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"
#include "tools/stage_data/play_stages.h"

// The stage modules' object lists.
extern SetObjList Stage05Objects, Stage07Objects, Stage10Objects, Stage12Objects, Stage13Objects, Stage14Objects, Stage15Objects, Stage16Objects, Stage17Objects, Stage18Objects, Stage19Objects, Stage20Objects, Stage21Objects, Stage22Objects, Stage23Objects, Stage24Objects, Stage25Objects, Stage26Objects, Stage27Objects, Stage28Objects, Stage29Objects, Stage30Objects, Stage31Objects, Stage32Objects, Stage33Objects, Stage34Objects, Stage35Objects, Stage36Objects, Stage37Objects, Stage38Objects, Stage39Objects, Stage3Objects, Stage40Objects, Stage41Objects, Stage42Objects, Stage43Objects, Stage44Objects, Stage45Objects, Stage46Objects, Stage47Objects, Stage48Objects, Stage49Objects, Stage4Objects, Stage50Objects, Stage52Objects, Stage53Objects, Stage54Objects, Stage55Objects, Stage57Objects, Stage58Objects, Stage59Objects, Stage6Objects, Stage8Objects, Stg09Objects, Stg11Objects;

namespace {

using Put = std::function<void(const std::string&, const std::string&)>;

std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// ---- Glyphs ---------------------------------------------------------------------------------

// Our 5 x 7 glyphs: seven rows of five dots (bit 4 the leftmost).
struct Glyph {
    char code;
    uint8_t rows[7];
};
const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'"', {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
};
// Lower case, so that the name grid's lower-case rows do not repeat the capitals.
const Glyph kLower[] = {
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x00, 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x01}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}}, {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
    {'`', {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}}, {'{', {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}},
    {'}', {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}}, {'|', {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}}, {'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}}, {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}}, {'\\', {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}},
    {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
};
const uint8_t kBox[7] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

// The rows of a character's glyph; null for a blank.
const uint8_t* GlyphRows(int code) {
    if (code == ' ' || code < 32 || code > 126) return nullptr;
    for (const Glyph& g : kLower)
        if (g.code == code) return g.rows;
    for (const Glyph& g : kGlyphs)
        if (g.code == code) return g.rows;
    return kBox;
}

// Whether dot (col, row) of a 5 x 7 glyph is set.
bool Dot(int code, int col, int row) {
    const uint8_t* rows = GlyphRows(code);
    return rows && col >= 0 && col < 5 && row >= 0 && row < 7 && (rows[row] >> (4 - col)) & 1;
}

uint32_t HueColour(int i) {
    static const uint32_t kColours[] = {0xFF3060C0u, 0xFFC04030u, 0xFF30A050u, 0xFFD0A020u,
                                        0xFF8040B0u, 0xFF20A0B0u, 0xFFD06090u, 0xFF708090u};
    return kColours[(unsigned)i % (sizeof(kColours) / sizeof(kColours[0]))];
}

// A picture of w x h texels (multiples of 4) as a console "GVRT" chunk of RGB5A3 texels in 4 x 4
// tiles (opaque texels as RGB555, clear ones as alpha 0).
std::vector<uint8_t> PictureChunk(const std::vector<uint32_t>& argb, uint16_t w, uint16_t h) {
    std::vector<uint8_t> data;
    for (int ty = 0; ty < h; ty += 4)
        for (int tx = 0; tx < w; tx += 4)
            for (int y = ty; y < ty + 4; y++)
                for (int x = tx; x < tx + 4; x++) {
                    const uint32_t c = argb[(size_t)y * w + x];
                    const uint16_t t = (c >> 24) < 0x80 ? 0
                                                        : (uint16_t)(0x8000u | ((c >> 19) & 31) << 10 |
                                                                     ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
                    data.push_back((uint8_t)(t >> 8));
                    data.push_back((uint8_t)t);
                }
    return GvrtChunk(5, w, h, data);
}

// The texels of a picture of clear and lettered texels with a dark outline two texels wide round
// the lettering,
// so that it reads on light and dark backgrounds alike (the head-up display's digits).
std::vector<uint32_t> Outlined(std::vector<uint32_t> texels, int w, int h) {
    const std::vector<uint32_t> plain = texels;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (plain[(size_t)y * w + x] >> 24) continue;
            bool edge = false;
            for (int dy = -2; dy <= 2 && !edge; dy++)
                for (int dx = -2; dx <= 2 && !edge; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    edge = nx >= 0 && ny >= 0 && nx < w && ny < h && (plain[(size_t)ny * w + nx] >> 24) != 0;
                }
            if (edge) texels[(size_t)y * w + x] = 0xFF181818u;
        }
    return texels;
}

// A framed flat-colour texture of side n, or a wider one with a line of our lettering.
std::vector<uint8_t> FramedChunk(uint32_t argb, uint16_t n, const std::string& text = "") {
    const uint16_t w = text.empty() ? n : (uint16_t)(n * 4);
    return PictureChunk(DemoPicture(w, n, 0xFF000000u | argb, text), w, n);
}

std::string ModuleFile(uint32_t dataSize) {
    std::string rel(36, '\0');
    for (int i = 0; i < 4; i++)
        rel[32 + i] = static_cast<char>(dataSize >> (24 - 8 * i));
    return rel;
}

void PutGd(const Put& put, const std::string& name, const std::string& bytes) {
    put("resource/gd_PC/" + name, bytes);
}

// ---- Pieces of the set ------------------------------------------------------------------------

void Modules(const Put& put) {
    for (u32 i = 0; i < MODULE_TABLE_COUNT; i++) {
        char name[32];
        if (ModuleFileNameBuild(ModuleTable[i].name, name, sizeof(name))) PutGd(put, name, ModuleFile(256));
    }
}

void Fonts(const Put& put) {
    // The kanji file holds no characters of ours: its glyphs stay blank.
    const auto ascii = [](int glyph, int x, int y) { return DemoGlyphTexel(glyph + 32, x, y); };
    PutGd(put, "efmsgfont_kanji24.bin", FontFileBytes(64, [](int, int, int) { return 0u; }));
    PutGd(put, "efmsgfont_ascii24S.bin", FontFileBytes(96, ascii));
    PutGd(put, "efmsgfont_ascii24E.bin", FontFileBytes(96, ascii));
}

// The race HUD's sheet (256 x 256): each piece the HUD cuts from it, at the texel rectangle it
// takes, in our lettering on clear (the labels, the time-extension sign, the large and the rank
// digits, the rank suffixes), the rank plate and the kart icon in flat colours.
std::vector<uint32_t> KartHudSheet() {
    std::vector<uint32_t> sheet(256 * 256, 0u);
    const auto piece = [&](int u, int v, int w, int h, uint32_t background, const std::string& text) {
        const std::vector<uint32_t> p = DemoPicture(w, h, background, text);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (u + x < 256 && v + y < 256) sheet[(size_t)(v + y) * 256 + u + x] = p[(size_t)y * w + x];
    };
    piece(2, 2, 61, 14, 0u, "TIME");
    piece(130, 2, 63, 14, 0u, "BEST");
    piece(195, 2, 43, 14, 0u, "LAP");
    piece(66, 2, 61, 14, 0u, "LIMIT");
    piece(2, 25, 51, 11, 0u, "SEC");
    piece(1, 38, 253, 19, 0xFF3060C0u, "TIME EXTENDED");
    piece(1, 161, 253, 19, 0xFF204080u, "");
    const int digitAt[10][3] = {{3, 95, 33},  {83, 183, 17}, {57, 95, 34},  {93, 95, 33},  {128, 95, 30},
                                {163, 95, 34}, {2, 127, 32},  {36, 127, 32}, {69, 127, 33}, {103, 127, 33}};
    for (int d = 0; d < 10; d++)
        piece(digitAt[d][0], digitAt[d][1], digitAt[d][2], 29, 0u, std::string(1, (char)('0' + d)));
    piece(138, 127, 29, 29, 0u, "/");
    const int suffixAt[4][3] = {{58, 18, 33}, {99, 18, 41}, {147, 18, 35}, {190, 18, 34}};
    const char* const suffixes[4] = {"ST", "ND", "RD", "TH"};
    for (int i = 0; i < 4; i++)
        piece(suffixAt[i][0], suffixAt[i][1], suffixAt[i][2], 18, 0u, suffixes[i]);
    const int rankAt[6][4] = {{31, 180, 40, 34}, {23, 59, 46, 35},  {71, 59, 45, 35},
                              {116, 59, 40, 35}, {159, 59, 45, 35}, {205, 59, 44, 35}};
    for (int i = 0; i < 6; i++)
        piece(rankAt[i][0], rankAt[i][1], rankAt[i][2], rankAt[i][3], 0u, std::string(1, (char)('1' + i)));
    piece(0, 219, 55, 36, 0xFF2050E0u, "KART");
    piece(168, 145, 88, 10, 0xFFD0A020u, "");
    piece(3, 190, 25, 9, 0u, "--");
    return Outlined(sheet, 256, 256);
}

void Textures(const Put& put) {
    struct Archive {
        const char* name;
        uint16_t textures;
    };
    // The menus', the title's, the stage map's, the console's and the ending's archives, the
    // emblem's, the sound test's and the tutorial's (its robot and page frame, and its pages),
    // the results' pictures and the treasure hunts' radar pictures.
    const Archive archives[] = {
        {"alphaTitle", 12},      {"alphaTitle_e", 12},   {"newMenu", 24},    {"options", 80},
        {"stageMap", 104},       {"stageMapBG", 18},     {"BG_default", 8},  {"BG_default_e", 8},
        {"CONSOLE", 25},         {"vornlogo", 12},       {"dudurEnding", 8}, {"staffRoll", 4},
        {"AL_PANEL", 25},        {"VENDRADRIVE_TEX", 8}, {"eGet", 6},        {"soundTest_DLC", 64},
        {"soundTest_e_DLC", 64}, {"tutorial", 24},       {"move_kihon", 8},  {"move_tarvo", 8},
        {"move_pibbo", 8},       {"move_grotha", 8},     {"move_pemu", 8},   {"RESULT", 4},
        {"KGAMETEX", 32},        {"KGAMETEXSH", 32},     {"KGAMETEXDZ", 32}};
    // The logos and the title's logo picture (entry 7) carry our lettering; the head-up
    // display's digits (console entries 0-9, the colon 10) are our glyphs on clear.
    const auto lettering = [](const std::string& archive, int i) -> std::string {
        if (archive == "vornlogo") return i % 2 ? "DEMO DATA" : "ZELVARO2";
        if ((archive == "alphaTitle" || archive == "alphaTitle_e") && i == 7) return "ZELVARO2";
        return "";
    };
    uint32_t first = 600;
    int hue = 0;
    for (const Archive& a : archives) {
        const int base = hue++;
        const std::string name = a.name;
        PutGd(put, name + ".PRS", Bytes(PrsEncode(TextureArchiveChunks(a.textures, first, [&](int i) {
                  if (name == "CONSOLE" && i <= 10)
                      return PictureChunk(
                          Outlined(DemoPicture(32, 32, 0u, std::string(1, i < 10 ? (char)('0' + i) : ':')),
                                   32, 32),
                          32, 32);
                  const std::string text = lettering(name, i);
                  return FramedChunk(HueColour(base + i), text.empty() ? 16 : 32, text);
              }))));
        first += a.textures;
    }
    // Pictures: the title's wide backgrounds, the press-start label, the menu buttons, the
    // now-loading screen.
    const auto dds = [](int w, int h, uint32_t bg, const std::string& text) {
        return DdsA8R8G8B8((uint32_t)w, (uint32_t)h, DemoPicture(w, h, bg, text));
    };
    // The title's two wide backgrounds, which it scrolls up the screen one after the other, each
    // 640 x 512 of the screen from the left 0.625 of its picture: a soft check of our own without
    // lettering (the logo carries the name), so that no text runs off the screen or under the bars.
    const auto check = [](uint32_t dark, uint32_t light) {
        std::vector<uint32_t> texels(512 * 256);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 512; x++)
                texels[(size_t)y * 512 + x] = ((x / 32 + y / 32) & 1) ? light : dark;
        return DdsA8R8G8B8(512, 256, texels);
    };
    PutGd(
        put, "QEL/alphaTitle.pak",
        Bytes(PakFixtureImage({{"alphaTitle\\DLC_title_menu_1.png", check(0xFF2848A0u, 0xFF3050A8u), ""},
                               {"alphaTitle\\DLC_title_menu_2.png", check(0xFF204080u, 0xFF284888u), ""}})));
    // The press-start label: the title shows the left part of the picture, as wide as the
    // language's label.
    const struct {
        const char* lang;
        int width;
    } labels[] = {{"fr", 340}, {"es", 255}, {"ge", 280}, {"it", 250}};
    for (const auto& l : labels) {
        std::vector<uint32_t> texels(512 * 32, 0u);
        const std::vector<uint32_t> text = DemoPicture(l.width, 32, 0x00000000u, "PRESS START");
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < l.width; x++)
                texels[(size_t)y * 512 + x] = text[(size_t)y * l.width + x];
        PutGd(put, std::string("QEL/pressstartFIGS/pressstart_") + l.lang + ".dds", Bytes(DdsA8R8G8B8(512, 32, texels)));
    }
    // The main menu's labels: French, Spanish, German and Italian label pictures (one 256 x 32
    // label a row, 24 rows) and the extras label.
    for (int lang = 2; lang <= 5; lang++) {
        std::vector<uint32_t> texels;
        for (int row = 0; row < 24; row++) {
            const std::vector<uint32_t> label = DemoPicture(256, 32, HueColour(row), "MENU " + std::to_string(row));
            texels.insert(texels.end(), label.begin(), label.end());
        }
        const std::string folder = "xbla_menu_" + std::to_string(lang);
        PutGd(put, "PRS/" + folder + "/" + folder + ".dds", Bytes(DdsA8R8G8B8(256, 768, texels)));
    }
    PutGd(put, "QEL/bonusmenu/bonusmenu.dds", Bytes(dds(256, 32, 0xFF603090u, "EXTRAS")));
    // The options screen's heading and entry labels (one 256 x 32 label a row) in the same four.
    for (int lang = 2; lang <= 5; lang++) {
        PutGd(put, "QEL/titlemenu/title_" + std::to_string(lang) + ".dds", Bytes(dds(256, 64, 0xFF305070u, "OPTIONS")));
        std::vector<uint32_t> texels;
        for (int row = 0; row < 8; row++) {
            const std::vector<uint32_t> label = DemoPicture(256, 32, HueColour(row), "OPTION " + std::to_string(row));
            texels.insert(texels.end(), label.begin(), label.end());
        }
        const std::string folder = "optionmenu_0" + std::to_string(lang);
        PutGd(put, "QEL/" + folder + "/" + folder + ".dds", Bytes(DdsA8R8G8B8(256, 256, texels)));
    }
    for (int lang = 0; lang < 6; lang++) {
        for (const char* kind : {"menuButton", "menuButtonK"}) {
            const std::string folder = std::string(kind) + std::to_string(lang);
            const std::string member = folder + "\\menu_button_" + std::to_string(lang) + ".png";
            PutGd(put, "QEL/" + folder + ".pak",
                  Bytes(PakFixtureImage({{member, dds(256, 64, 0xFF404040u, "A B X Y START"), ""}})));
        }
    }
    // The two-player letters "moji2p_big" of "GAME2PTEX": our lettering on clear at the places the
    // battles take their pieces from: the start line (the start picture, the top band left of the
    // separator) and the separator, the result and no-winner banners, the prompt and the two
    // choices in both forms.
    {
        std::vector<uint32_t> sheet(256 * 256, 0u);
        const struct {
            int u0, v0, u1, v1;
            const char* text;
        } pieces[] = {
            {1, 8, 150, 52, "READY GO"},       {159, 8, 180, 52, "-"},     {1, 54, 185, 104, "WINNER"},
            {1, 106, 241, 156, "PLAY AGAIN?"}, {1, 158, 185, 208, "DRAW"}, {2, 210, 69, 252, "YES"},
            {74, 210, 140, 252, "YES"},        {146, 210, 194, 252, "NO"}, {200, 210, 248, 252, "NO"}};
        for (const auto& piece : pieces) {
            const int w = piece.u1 - piece.u0, h = piece.v1 - piece.v0;
            const std::vector<uint32_t> text = DemoPicture(w, h, 0u, piece.text);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    sheet[(size_t)(piece.v0 + y) * 256 + piece.u0 + x] = text[(size_t)y * w + x];
        }
        PutGd(put, "GAME2PTEX.PRS", Bytes(PrsEncode(TextureArchiveChunks(1, first, [&](int) {
                  return PictureChunk(sheet, 256, 256);
              }))));
        first += 1;
    }
    // The karts' archive "cartData": entry 0 is the picture of the karts' light sprites, a round
    // lamp of warm white on clear (the rear lights tint it red while braking).
    PutGd(put, "cartData.PRS", Bytes(PrsEncode(TextureArchiveChunks(1, first, [](int) {
              return PictureChunk(DemoKartLight(), kDemoKartLightSide, kDemoKartLightSide);
          }))));
    first += 1;
    // The kart races' course archive "course": entries 0-9 and 10 the digits and colon of the
    // race times, entries 11-17 flat colours, entry 18 the race HUD's sheet.
    PutGd(put, "course.PRS", Bytes(PrsEncode(TextureArchiveChunks(19, first, [](int i) {
              if (i <= 10)
                  return PictureChunk(
                      Outlined(DemoPicture(32, 32, 0u, std::string(1, i < 10 ? (char)('0' + i) : ':')), 32, 32),
                      32, 32);
              if (i == 18) return PictureChunk(KartHudSheet(), 256, 256);
              return FramedChunk(HueColour(i), 16);
          }))));
    first += 19;
    // The kart races' own archives: the sky and sea pictures, the horizon's skies and the story
    // course's object textures, flat colours.
    const Archive kartArchives[] = {{"bgCart", 20}, {"bgEnkei", 4}, {"cartObjModels", 8}};
    for (const Archive& a : kartArchives) {
        const int base = hue++;
        PutGd(put, std::string(a.name) + ".PRS", Bytes(PrsEncode(TextureArchiveChunks(a.textures, first, [&](int i) {
                  return FramedChunk(HueColour(base + i), 16);
              }))));
        first += a.textures;
    }
    // The characters' effect archives, the stages' splash archives and the mech bosses' body and
    // effects archives, flat colours.
    const Archive effectArchives[] = {{"S_EFFTEX", EFF_TEX_COUNT},
                                      {"SH_EFFTEX", EFF_TEX_COUNT},
                                      {"LIRRA_EFFTEX", EFF_TEX_COUNT},
                                      {"BSPLASH", 16},
                                      {"BSPLASHDL", 16},
                                      {"BSPLASHLB1", 16},
                                      {"grobo_tex", 16},
                                      {"grobo_eff2_tex", 16}};
    for (const Archive& a : effectArchives) {
        const int base = hue++;
        PutGd(put, std::string(a.name) + ".PRS", Bytes(PrsEncode(TextureArchiveChunks(a.textures, first, [&](int i) {
                  return FramedChunk(HueColour(base + i), 16);
              }))));
        first += a.textures;
    }
    std::vector<PakFixtureMember> loading = {{"NowLoading\\LOAD.dds", dds(256, 64, 0xFF202030u, ""), ""}};
    for (int lang = 0; lang < 6; lang++)
        loading.push_back({"NowLoading\\LOAD_text_" + std::to_string(lang) + ".dds",
                           dds(256, 32, 0x00000000u, "NOW LOADING"), ""});
    PutGd(put, "QEL/NowLoading.pak", Bytes(PakFixtureImage(loading)));
    // The loading tips of each text language, pad and keyboard: the robot's frames and the tip
    // texts (small pictures: the overlay takes its cells and rows by fractions).
    for (int lang = 0; lang < 6; lang++) {
        for (const char* kind : {"tips", "tipsK"}) {
            const std::string folder = std::string(kind) + std::to_string(lang);
            PutGd(put, "QEL/" + folder + ".pak",
                  Bytes(PakFixtureImage({{folder + "\\blinke.dds", dds(64, 64, 0xFF4080C0u, ""), ""},
                                         {folder + "\\tips.dds", dds(128, 64, 0xFF203020u, "TIPS"), ""}})));
        }
    }
}

// The lives icons the characters and the HUD load by name, each a package "prs/<name>.pak" with
// its index record and picture: a 32 x 32 framed square in the character's colour with its letter.
// The walkers' icons and the villain's are 40 wide in two textures: the square in the first and a
// bar of the character's colour beside it in texels 1-6 of the second, clear elsewhere (the HUD
// draws the second 32 to the right of the first and moves the lives count 8 right, past the bar;
// the texels at the second's edges stay clear, so that no edge of it shows).
void LifeIcons(const Put& put) {
    const struct {
        const char* name;
        uint32_t argb;
        const char* letter;
        const char* second; // the second texture's name of a two-texture icon
    } icons[] = {{"zanki_tarvo", 0xFF2050E0u, "T", nullptr},  {"zanki_dravik", 0xFF303030u, "D", nullptr},
                 {"zanki_lirra", 0xFFE070B0u, "L", nullptr},  {"zanki_metal", 0xFF90A0B0u, "M", nullptr},
                 {"zanki_grotha", 0xFFD03030u, "G", nullptr}, {"zanki_vireen", 0xFFB050E0u, "V", nullptr},
                 {"zanki_oressa", 0xFF40A040u, "O", nullptr}, {"zanki_pibbo", 0xFFF0A020u, "P", nullptr},
                 {"zanki_pemu", 0xFF60E060u, "C", nullptr},   {"zanki_dpemu", 0xFF6060E0u, "D", nullptr},
                 {"zanki_ziv1", 0xFFE0C040u, "W", "zanki_ziv2"}, {"zanki_dru1", 0xFF40C0C0u, "V", "zanki_dru2"}};
    uint32_t index = 2000; // global texture indices of their own
    const auto package = [&](const std::string& name, const std::vector<uint32_t>& texels) {
        TexInfRecord r;
        std::memset(&r, 0, sizeof(r));
        std::memcpy(r.name, name.data(), std::min(name.size(), sizeof(r.name)));
        r.globalIndex = index++;
        const uint32_t info[7] = {0, 0, 5, 32, 32, 0, 0};
        std::memcpy(r.info, info, sizeof(info));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
        PutGd(put, "prs/" + name + ".pak",
              Bytes(PakFixtureImage({{name + "\\" + name + ".inf", std::vector<uint8_t>(p, p + sizeof(r)), ""},
                                     {name + "\\" + name + ".dds", DdsA8R8G8B8(32, 32, texels), ""}})));
    };
    for (const auto& icon : icons) {
        package(icon.name, DemoPicture(32, 32, icon.argb, icon.letter));
        if (!icon.second) continue;
        std::vector<uint32_t> bar(32 * 32, 0u);
        for (int y = 4; y < 28; y++)
            for (int x = 1; x < 7; x++)
                bar[(size_t)y * 32 + x] = icon.argb;
        package(icon.second, bar);
    }
}

// The garden's common textures ("AL_TEX_COMMON") and the kindergarten's object textures
// ("AL_STG_KINDER_OBJ_TEX"), drawn by us.
//
// Common entry 0 (512 x 256): the name glyph cells, 22 x 22 and 23 to a row (cell code - 1 for
// codes 1-94, code - 2 for 96-254): codes up to 0x5E are the characters code + 32 in our 5 x 7
// glyphs at 3 texels a dot, the others (kana) an open box; the cells from 207 on give way to the
// digits (14 x 20 from (0, 200)), the item icons (24 x 24 from (400, 200)), the stat icons, the
// level label and the kind icons (from (352, 224)) in flat colours.
// Common entry 1 (512 x 256), the window sheet: the 48 x 48 frame cell at (416, 0) (a rounded
// white box with a grey rim, cut in 16-texel corners, edges and centre), the next marks at (352,
// 48) and (368, 48) (white triangles up and down) and the three 64 x 64 box tiles at (320, 48),
// (384, 48) and (320, 112).
// Kindergarten entry 0 (256 x 256): light grey with the name entry's side buttons on its lowest 64
// rows: left, right, finish and cancel (64 x 32 each), the lit row below the plain one; entries
// 1-7 light grey.
std::vector<uint32_t> GardenGlyphSheet() {
    std::vector<uint32_t> t(512 * 256, 0u);
    auto set = [&](int x, int y, uint32_t c) {
        if (x >= 0 && x < 512 && y >= 0 && y < 256) t[(size_t)y * 512 + x] = c;
    };
    auto fill = [&](int x0, int y0, int w, int h, uint32_t c) {
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                set(x, y, c);
    };
    for (int cell = 0; cell < 207; cell++) {
        const int code = cell < 94 ? cell + 1 : cell + 2;
        const int cx = (cell % 23) * 22, cy = (cell / 23) * 22;
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++) {
                const bool on = code <= 0x5E ? Dot(code + 32, col, row) : (kBox[row] >> (4 - col)) & 1;
                if (on) fill(cx + 4 + col * 3, cy + 1 + row * 3, 3, 3, 0xFFFFFFFFu);
            }
    }
    for (int d = 0; d < 10; d++)
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if (Dot('0' + d, col, row)) fill(d * 14 + 2 + col * 2, 200 + 3 + row * 2, 2, 2, 0xFFFFFFFFu);
    for (int i = 0; i < 4; i++) fill(400 + 24 * i + 2, 202, 20, 20, HueColour(i + 4));
    for (int i = 0; i < 5; i++) fill(352 + 24 * i + 1, 225, 22, 10, HueColour(i));
    fill(472, 224, 20, 6, 0xFFFFFFFFu);
    for (int i = 0; i < 6; i++) fill(352 + 16 * i + 1, 238, 14, 7, HueColour(i + 2));
    return t;
}

std::vector<uint32_t> GardenWindowSheet() {
    std::vector<uint32_t> t(512 * 256, 0u);
    auto set = [&](int x, int y, uint32_t c) { t[(size_t)y * 512 + x] = c; };
    // The frame cell: a box with corners rounded by 12 texels, a 3-texel grey rim, white inside.
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 48; x++) {
            const int dx = x < 12 ? 12 - x : x > 35 ? x - 35 : 0, dy = y < 12 ? 12 - y : y > 35 ? y - 35 : 0;
            const int r2 = dx * dx + dy * dy;
            if (r2 > 144) continue;
            const bool rim = r2 > 81 || (dx == 0 && (y < 3 || y > 44)) || (dy == 0 && (x < 3 || x > 44));
            set(416 + x, y, rim ? 0xFF707070u : 0xFFFFFFFFu);
        }
    // The next marks: a triangle pointing up, then one pointing down.
    for (int y = 0; y < 12; y++)
        for (int x = 2 + (11 - y) / 2; x < 14 - (11 - y) / 2; x++) {
            set(352 + x, 48 + 2 + y, 0xFFFFFFFFu);
            set(368 + x, 48 + 13 - y, 0xFFFFFFFFu);
        }
    // The box tiles: light dots, a light check and light stripes.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            set(320 + x, 48 + y, x % 8 == 4 && y % 8 == 4 ? 0xFFC8C8C8u : 0xFFF0F0F0u);
            set(384 + x, 48 + y, ((x / 16) + (y / 16)) % 2 ? 0xFFE0E0E0u : 0xFFF8F8F8u);
            set(320 + x, 112 + y, (y / 8) % 2 ? 0xFFE8E8E8u : 0xFFFFFFFFu);
        }
    return t;
}

std::vector<uint32_t> KinderButtonSheet() {
    std::vector<uint32_t> t(256 * 256, 0xFFE0E0E0u);
    const char* const captions[4] = {"<", ">", "END", "BACK"};
    for (int lit = 0; lit < 2; lit++)
        for (int b = 0; b < 4; b++) {
            const std::vector<uint32_t> p = DemoPicture(64, 32, lit ? 0xFFD0A020u : 0xFF3060C0u, captions[b]);
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 64; x++)
                    t[(size_t)(192 + 32 * lit + y) * 256 + 64 * b + x] = p[(size_t)y * 64 + x];
        }
    return t;
}

void GardenTextures(const Put& put) {
    PutGd(put, "AL_TEX_COMMON.PRS", Bytes(PrsEncode(TextureArchiveChunks(2, 1000, [](int i) {
              return PictureChunk(i == 0 ? GardenGlyphSheet() : GardenWindowSheet(), 512, 256);
          }))));
    PutGd(put, "AL_STG_KINDER_OBJ_TEX.PRS", Bytes(PrsEncode(TextureArchiveChunks(8, 1002, [](int i) {
              return i == 0 ? PictureChunk(KinderButtonSheet(), 256, 256) : FramedChunk(0xE0E0E0u, 16);
          }))));
    // The stadium's object textures (its guide robot's): light grey.
    PutGd(put, "AL_TEX_STADIUM_OBJ.PRS",
          Bytes(PrsEncode(TextureArchiveChunks(8, 1010, [](int) { return FramedChunk(0xE0E0E0u, 16); }))));
    // Every other archive the garden's start and its areas load (the garden's own lists, the
    // areas' objects, the menus' and the race entrance's sheets in both languages, the karate
    // hall's captions, the race's, the area titles): 16 framed light-grey pictures each, so that
    // their panels and models draw textured in their tints.
    std::vector<std::string> names = {
        "AL_MINI_PARTS_TEX", "AL_BODY", "AL_jewel", "AL_ICON", "AL_EYE", "AL_MOUTH", "AL_COMMON_TEX",
        "AL_MINIMAL_TEX", "AL_OBJECT", "AL_TOY", "AL_LOBBY_OBJ_TEX", "AL_HERO_OBJ_TEX", "AL_DARK_OBJ_TEX",
        "AL_ENTRANCE_OBJ", "AL_ENT_RIVAL_TEX", "AL_RACE_MAP_TEX", "AL_TEX_ENT_COMMON_JP", "AL_ENT_CHAR_J_TEX",
        "AL_ENT_TITLE_J_TEX", "AL_TEX_ENT_COMMON_EN", "AL_ENT_CHAR_E_TEX", "AL_ENT_TITLE_E_TEX",
        "AL_TEX_ODEKAKE_MENU_EN", "AL_TEX_ODEKAKE_MENU_JP", "al_tex_cave_menu_en", "al_tex_cave_menu_jp",
        "al_karate_obj_tex", "al_karate_zqv_tex_e", "al_karate_zqv_tex_j", "al_stg_kinder_ad_tex", "al_mm_kage",
        "AL_RACE_ZQV_TEX", "AL_RACE_OBJ_C_TEX", "AL_RACE_OBJ_N_TEX", "AL_RACE_OBJ_H_TEX", "AL_RACE_OBJ_D_TEX",
        "AL_RACE_WATER_TEX", "AL_RACE_WATER_HERO_TEX", "AL_RACE_WATER_DARK_TEX"};
    for (const char* area : {"lobby", "gneut", "ghero", "gdark", "race", "kinder"})
        for (const char language : {'j', 'e'})
            names.push_back(std::string("al_stagetitle_") + area + "_" + language + "_tex");
    uint32_t first = 2000; // past the archives above, before the common objects' (3000)
    for (const std::string& name : names) {
        PutGd(put, name + ".PRS",
              Bytes(PrsEncode(TextureArchiveChunks(16, first, [](int) { return FramedChunk(0xE0E0E0u, 16); }))));
        first += 16;
    }
}

// The common objects' and effects' archive "objtex_common": one flat colour of a darker frame per
// name their lists and the common player-effect list give (the program's own lists, letter case
// aside each name once), so that the rings, springs, boxes, barriers and the rest draw textured in
// every stage whose table loads it (written after the stage archives, whose "objtex_common" it
// replaces with these colours).
void CommonObjectTextures(const Put& put) {
    std::vector<std::string> names;
    const auto known = [&](const char* name) {
        for (const std::string& n : names)
            if (TexNameEqualNoCase(n.c_str(), name)) return true;
        return false;
    };
    for (KZS_TEXTURE_LIST*** g = CommonObjectTextureGroups; *g; g++)
        for (KZS_TEXTURE_LIST** list = *g; *list; list++)
            for (u32 i = 0; i < (*list)->count; i++) {
                const char* name = (*list)->entries[i].name;
                if (name && !known(name)) names.push_back(name);
            }
    // And the data module's lists that are no stage's own (the stages' own come in the stage
    // archives, DataListArchivesWrite).
    for (const DataListArchive& a : DataListArchives())
        if (a.name == "objtex_common")
            for (const std::string& name : a.names)
                if (!known(name.c_str())) names.push_back(name);
    PutGd(put, "objtex_common.PRS", Bytes(PrsEncode(TextureArchiveNamedChunks(names, 3000, [](int i) {
              return FramedChunk(HueColour(i), 16);
          }))));
}

// The object list a stage places its SET types by: its own module's (stages 51 and 56 use those
// of 12 and 29), or the plain stage world's.
const SetObjList& StageList(s32 stage) {
    static SetObjList* const kLists[57] = {
    &Stage3Objects,
    &Stage4Objects,
    &Stage05Objects,
    &Stage6Objects,
    &Stage07Objects,
    &Stage8Objects,
    &Stg09Objects,
    &Stage10Objects,
    &Stg11Objects,
    &Stage12Objects,
    &Stage13Objects,
    &Stage14Objects,
    &Stage15Objects,
    &Stage16Objects,
    &Stage17Objects,
    &Stage18Objects,
    &Stage19Objects,
    &Stage20Objects,
    &Stage21Objects,
    &Stage22Objects,
    &Stage23Objects,
    &Stage24Objects,
    &Stage25Objects,
    &Stage26Objects,
    &Stage27Objects,
    &Stage28Objects,
    &Stage29Objects,
    &Stage30Objects,
    &Stage31Objects,
    &Stage32Objects,
    &Stage33Objects,
    &Stage34Objects,
    &Stage35Objects,
    &Stage36Objects,
    &Stage37Objects,
    &Stage38Objects,
    &Stage39Objects,
    &Stage40Objects,
    &Stage41Objects,
    &Stage42Objects,
    &Stage43Objects,
    &Stage44Objects,
    &Stage45Objects,
    &Stage46Objects,
    &Stage47Objects,
    &Stage48Objects,
    &Stage49Objects,
    &Stage50Objects,
    &Stage12Objects,
    &Stage52Objects,
    &Stage53Objects,
    &Stage54Objects,
    &Stage55Objects,
    &Stage29Objects,
    &Stage57Objects,
    &Stage58Objects,
    &Stage59Objects};
    return stage >= 3 && stage <= 59 && kLists[stage - 3] ? *kLists[stage - 3] : StageStandInObjectsDefault;
}

// Names compared without their trailing blanks ("RING   " is the stage 13 list's "RING").
bool SameName(const char* a, const char* b) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    while (la > 0 && a[la - 1] == ' ')
        la--;
    while (lb > 0 && b[lb - 1] == ' ')
        lb--;
    return la == lb && std::strncmp(a, b, la) == 0;
}

// The SET type of a name in the stage's list, or 0xFFFF when the list has no such object.
u16 ObjectType(s32 stage, const char* name) {
    const SetObjList& list = StageList(stage);
    for (u32 i = 0; i < list.count; i++)
        if (list.entries[i].name && std::strcmp(list.entries[i].name, name) == 0) return (u16)i;
    for (u32 i = 0; i < list.count; i++)
        if (list.entries[i].name && SameName(list.entries[i].name, name)) return (u16)i;
    return 0xFFFF;
}

// The objects of their own that stages 3-13 stand beside the way ahead of the start (names as
// their lists spell them, without their trailing blanks).
const std::array<const char*, 8> kOwnObjectsEarly[11] = {
    {"SHOUKOU", "TOBOKU", "JP", "JO", "TESTWOOD", "SAKU", "DFLY", "YAJI"},                    // 3
    {"SHOUKOU", "SLGATE", "TOBOKU", "JP", "JO", "TAIMATU", "TAKI", "SAKU"},                  // 4
    {"PPK_SM", "PPK_BG", "PPSHED", "GRVSTONE", "KAKASI", "FENCE", "DRMCN", "WOODEAD"},       // 5
    {"PNP", "TIM", "DRMCN", "MOTOOL", "MOASIBA", "KAKASI", "FENCE", "RAILOBJA"},             // 6
    {"MIKILN", "MITOOL", "MILUMP", "MIFENCE", "MIINFO", "MIFRAME", "MITRUCK", "SIGN"},       // 7
    {"LAZER", "TANK", "BOMBE", "CASHBOX", "FUN", "LIGHT", "CONT", "MONEY"},                  // 8
    {"FENCEL", "SIREN", "FLUO", "CAM", "TANK", "MECHA", "SIGNA", "CAGE"},                    // 9
    {"MHCONT", "MHCONTB", "COVER", "RADER", "SIGNAL", "STOPPER", "TRUCK", "TANK"},           // 10
    {"SHELTV", "FENCEL", "SIREN", "FLUO", "CAM", "TANK", "MECHA", "SIGNA"},                  // 11
    {"FIG_ENE", "SHUT", "STOPPER", "SIGNAL", "RADER", "CONTA", "TRUCK", "LIGHT"},            // 12
    {"CARKAZ", "TJUMPDAI", "IRONBAR", "TREEST", "LAMP", "SIGNS", "PALM", "POSTER"},          // 13
};

// The objects of their own that stages 14-34 stand around their start (names as their lists
// spell them; a name the list lacks places nothing). Stages 29 and 33, battles whose lists hold
// no more than one object of their own, stand common objects beside it.
const std::array<const char*, 8> kOwnObjects[21] = {
    {"IRONBAR", "POLE", "PALISK", "RLIGHT", "GLIGHT", "ARROW", "POSTER", "TOLLGATE"},
    {"SHUT", "SIGNAL", "RADER", "CONTA", "TRUCK", "LIGHT", "E AI", "GRODAI"},
    {"FLAG", "BOARD", "BOX", "STONEHEAD", "FAN", "ROCK", "BONE", "PSKULL"},
    {"UDREEL", "CARKAZ", "BUFFER", "ROBJ", "RLIGHT", "SB_S", "POLEOBJ", "TREEST"},
    {"PLANT2", "PLANT3", "CANOE", "PALM", "FLOWER", "TSUBO", "STAKE", "MINITSUBO"},
    {"TOBOKU", "JP", "JO", "TESTWOOD", "SAKU", "SHOUKOU", "KARAMI", "ROLTUTAT"},
    {"SHUT", "SIGNAL", "RADER", "CONTB", "TRUCK", "LIGHT", "SIGN", "STOPPER"},
    {"PILLAR", "FENCE", "CORNER", "KAITEN", "FIRE2", "CHIMNEY", "GRAVE", "HAKO"},
    {"SHUTTER", "KAZ3", "GSWITCH2", "POISON", "LIGHT_A", "MECHA", "CAPSULE", "PIC"},
    {"TSUBO", "HATA", "STAFF", "HASHIRA", "KOTEIDAI", "UGOKIDAI", "WEED", "MAT"},
    {"BRIDGE", "HATCH_A", "STEP", "DORYOKURO", "MUJINGUN", "MACHINE", "TANK", "L_ORANGE"},
    {"SANDGLASS", "DOOR", "FIREPOT", "TORCH", "MIKOSHI", "TREASURE", "LIONHEAD", "MAP"},
    {"FIREPOT", "TORCH", "COFFIN", "VASE", "SNAKEPOT", "PROPELLER", "ARROW", "STORE"},
    {"BRIDGE", "SHUTTER", "STEP", "CONT", "KAZOBJ", "SPARK", "LAZER", "CAPSULEBOMB"},
    {"SANDGLASS", "DOOR", "KEY", "KEYHOLE", "SNAKEDISH", "TORCHCUP", "PYRAMID", "NEON"},
    {"CAPSULEBOMB", "STOPLOCKON", "CONTIRON", "SOLIDBOX", "ROCKET", "DYNAMITE", "HINTBOX", "SKULL"},
    {"GLIND", "METEO_SET", "FRSTAGE", "ARROW", "LIGHTBAR", "SIGNSHIP", "RINGKAZ", "PIC"},
    {"YASI", "HANA", "HANA2", "TOGE", "KUSA", "ROCK", "TP1", "ASHIBA"},
    {"TANK", "METEO", "MDCONTBOX", "BAR", "FENCE", "POLE", "IRON3", "LIGHTEFF"},
    {"LIGHTEFF", "CONTIRON", "SOLIDBOX", "ROCKET", "DYNAMITE", "HINTBOX", "SKULL", "BUNCHIN"},
    {"ELEPIL", "BLOCK", "BLOCK2", "SHUTTER", "STEP", "LAZER", "WD SWITCH", "STEPB"},
};

// The objects of their own that stages 35-59 stand beside the way ahead of the start (names as
// their lists spell them; a stage without a row of its own places none of them).
const std::array<const char*, 8> kOwnObjectsLate[25] = {
    {"STEP", "STEPB", "LASTSTEP"},                                                                 // 35
    {"STEP", "STEPB", "LASTSTEP"},                                                                 // 36
    {"STEP", "STEPB", "CLEAR SW", "GOAL DOOR"},                                                    // 37
    {"STEP", "STEPB", "CLEAR SW", "GOAL DOOR", "BUBBLE"},                                          // 38
    {},                                                                                            // 39
    {"ARROW", "GLINDRB", "FRSTAGE", "METEO_MOVE", "RINGKAZ", "LIGHTBAR", "SIGNEND", "SIGNENDE"},   // 40
    {"ROCK", "FLAG", "BOARD", "BOX", "STONEHEAD", "FAN", "POLE", "BONE"},                          // 41
    {},                                                                                            // 42
    {"ARROW", "STAGE", "SIGNEND", "GATE", "INDCTR", "METEOBULLET", "METEOBULLET2"},                // 43
    {"DMK", "ORE", "SL", "ASHIBA", "STAGE", "POLE", "PLANTER", "LINE"},                            // 44
    {},                                                                                            // 45
    {"PLANT2", "PLANT3", "CANOE", "PALM", "FLOWER", "TSUBO", "MINITSUBO", "SASA"},                 // 46
    {"TSUBO", "HATA", "HATA2", "STAFF", "PILLAR", "HASHIRA", "KOTEIDAI", "WEED"},                  // 47
    {"TSUBO", "HATA", "HATA2", "STAFF", "PILLAR", "HASHIRA", "KOTEIDAI", "WEED"},                  // 48
    {"MILUMP", "MIFENCE", "MIINFO", "MIFRAME", "MIWOOD", "MIRAIL", "MILATTI", "MIZUKUSA"},         // 49
    {"DMK", "ORE", "SL", "ASHIBA", "STAGE", "POLE", "PLANTER", "LINE"},                            // 50
    {},                                                                                            // 51
    {"TJUMPDAI", "IRONBAR", "TREEST", "LAMP", "SIGNS", "BOARDCOL"},                                // 52
    {"ARROW", "STAGE", "SIGNEND", "GATE", "INDCTR", "METEOBULLET", "METEOBULLET2"},                // 53
    {"WALL", "CHIMNEY", "NEON", "FIREPOT"},                                                        // 54
    {"BRIDGE", "STEP", "LASTSTEP", "CONT", "KAZOBJ", "REDLA", "REDLB"},                            // 55
    {},                                                                                            // 56
    {"MHCONT", "MHCONTB", "MSBRILONG", "MSBRISHORT", "MSBRIMINI", "COVER", "RADER", "SIGNAL"},     // 57
    {"SHELTV", "SHELTH", "FENCEL", "FENCES", "SIREN", "FLUO", "SIGNA", "BRIDGE"},                  // 58
    {"SANDGLASS", "FIREPOT", "TORCH", "TORCH2", "TREASURE", "STORE", "PAINTING", "TAIMATSU"},      // 59
};

void Stages(const Put& put) {
    StageFixture stage;
    stage.dataModule = false; // the demo data module is written once, below
    stage.enemyArchives = false; // and so are the enemies' archives
    stage.dataListArchives = stage.stageArchives = stage.commonArchive = false; // and the stage archives
    f32 y = -20.0f;
    s32 n = 0;
    auto at = [&](const char* name, f32 x, f32 z, f32 above = 0.0f, s16 yaw = 0) {
        const u16 type = ObjectType(n, name);
        if (type != 0xFFFF)
            stage.setObjects.push_back({type, {0, yaw, 0}, {x, y + above, z}, {0.0f, 0.0f, 0.0f}});
    };
    for (n = 3; n <= 59; n++) {
        stage.setObjects.clear();
        y = DemoGroundHeight(n); // the objects stand on the stage's ground
        // Rings in lines along the four ways out from the start (the steps, the wall and the ramp
        // stand between them), item boxes, a wooden box, springs, an enemy, check points and goal
        // rings further out, so that a run any way meets some of them.
        const f32 dirs[4][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
        for (const auto& d : dirs) {
            for (int i = 0; i < 6; i++)
                at("RING   ", d[0] * (50.0f + 30.0f * i), d[1] * (50.0f + 30.0f * i), 8.0f);
            // The gate's posts stand along its own x: on the ways along x it is turned a quarter,
            // so that its posts stand either side of the way and the run goes between them.
            at("SAVEPOINT", d[0] * 400.0f, d[1] * 400.0f, 0.0f, d[0] != 0.0f ? (s16)0x4000 : (s16)0);
            if (n != 3 || d[1] <= 0.0f) at("GOALRING", d[0] * 1200.0f, d[1] * 1200.0f, 10.0f);
        }
        if (n == 3) {
            // Stage 3 starts at z -416 facing +z: a run straight on passes the rings, the check
            // point and the pillars, and after about 600 frames (near z 1600) comes between two
            // lines of rings with item boxes and springs on either side, the goal ring ahead.
            for (int i = 0; i < 6; i++) {
                at("RING   ", -20.0f, 1630.0f + 30.0f * i, 8.0f);
                at("RING   ", 20.0f, 1630.0f + 30.0f * i, 8.0f);
            }
            at("SPRA   ", 32.0f, 1640.0f);
            at("ITEMBOX   ", -34.0f, 1650.0f);
            at("ITEMBOX   ", 62.0f, 1700.0f);
            at("SPRA   ", -66.0f, 1710.0f);
            at("ITEMBOX   ", -100.0f, 1770.0f);
            at("SPRA   ", 100.0f, 1760.0f);
            at("GOALRING", 0.0f, 1810.0f, 45.0f);
        }
        // Stages 3-34 also stand a handful of their own objects in pairs either side of the way
        // ahead of the start (the players start at the origin facing +x; stage 3 at z -416 facing
        // +z), so that a direct start shows them.
        const f32 kNear[4][2] = {{120.0f, 70.0f}, {180.0f, 130.0f}, {240.0f, 60.0f}, {310.0f, 150.0f}};
        const f32 kFar[4][2] = {{140.0f, 90.0f}, {220.0f, 150.0f}, {300.0f, 90.0f}, {380.0f, 160.0f}};
        auto standOwn = [&](const std::array<const char*, 8>& own, const f32 (&ahead)[4][2]) {
            for (size_t i = 0; i < own.size() && own[i]; i++) {
                const f32 along = ahead[i / 2][0], side = i % 2 ? ahead[i / 2][1] : -ahead[i / 2][1];
                if (n == 3)
                    at(own[i], side, -416.0f + along);
                else
                    at(own[i], along, side);
            }
        };
        if (n <= 13) standOwn(kOwnObjectsEarly[n - 3], kNear);
        if (n >= 14 && n <= 34) standOwn(kOwnObjects[n - 14], kNear);
        at("ITEMBOX   ", 60.0f, 60.0f);
        at("ITEMBOX   ", -60.0f, -60.0f);
        at("CONTWOOD", 60.0f, -60.0f);
        at("SPRA   ", -60.0f, 60.0f);
        at("SPRA   ", 250.0f, 120.0f);
        at("E KYOKO", 500.0f, 80.0f);
        at("E KYOKO", -80.0f, -500.0f);
        // Stages 35-59 stand theirs the same way, a little farther out.
        if (n >= 35 && n <= 59) standOwn(kOwnObjectsLate[n - 35], kFar);
        // And the stages a run starts along +x stand theirs once more past the check point on
        // that way (x 480 to 700, before the far pillars), so that the run shows its stage's own
        // objects ahead once it has passed the first ones (about frame 300 of a direct start);
        // the battle arenas and stage 42's platforms have no such way.
        const f32 kBeyond[4][2] = {{480.0f, 70.0f}, {550.0f, 130.0f}, {620.0f, 60.0f}, {690.0f, 150.0f}};
        if (n != 3 && n != 19 && n != 20 && n != 29 && n != 33 && n != 42)
            standOwn(n <= 13 ? kOwnObjectsEarly[n - 3] : n <= 34 ? kOwnObjects[n - 14] : kOwnObjectsLate[n - 35],
                     kBeyond);
        // Stage 42 has no land: its course is the platforms its generator lays ahead of the players.
        if (n == 42) at("DODAIGEN", 0.0f, 0.0f);
        // The messenger lines of the stages that open theirs at the start (34-38: lines 21 and
        // 22): texts that name their stage and line.
        stage.messengerTexts.clear();
        if (n >= 34 && n <= 38)
            for (int i = 0; i < 24; i++)
                stage.messengerTexts.push_back("Mh " + std::to_string(n) + " line " + std::to_string(i));
        stage.stage = n;
        StageFixtureWrite(
            stage, [&](const std::string& name, const std::string& bytes) { PutGd(put, name, bytes); });
    }
    PutGd(put, "DLL/Win32/Data_DLL.dll", DemoDataModuleBytes());
    // The archives the stages' texture tables name, each once.
    StageArchivesWrite(StageFixture{},
                       [&](const std::string& name, const std::string& bytes) { PutGd(put, name, bytes); });
    // The enemies' archives and pictures: framed flat colours.
    EnemyArchivesWrite([&](const std::string& name, const std::string& bytes) { PutGd(put, name, bytes); },
                       7000, {}, [](int i) { return FramedChunk(HueColour(i), 16); });
}

// The kart races' SET layouts, one for each course kind's file: the restart object that starts the
// race, the start gate just ahead of the grid (the karts start at z -100 to -300 and race towards
// -z), and along the first straight a dash panel, a line of rings, a balloon, a jump panel and
// posters beside the road.
void KartSets(const Put& put) {
    const char* const files[] = {"setCartPibbo.bin",     "setCartPibbo_hd.bin", "setCartVireen.bin",
                                 "setCartVireen_hd.bin", "setCartMini1.bin",    "setCartMini2.bin",
                                 "setCartMini3.bin"};
    StageFixture kart;
    kart.enemyArchives = false; // written once with the stages
    kart.dataListArchives = kart.stageArchives = kart.commonArchive = false;
    kart.stage = 70;
    kart.dataModule = false;
    kart.objectList = &KartObjectList;
    const auto at = [&](const char* name, f32 x, f32 y, f32 z, s16 yaw = 0) {
        StageFixtureSetObject o{0, {0, yaw, 0}, {x, y, z}, {0.0f, 0.0f, 0.0f}};
        o.name = name;
        kart.setObjects.push_back(o);
    };
    kart.setObjects.clear();
    at("RESTART_OBJ", 0.0f, 0.0f, 0.0f);
    at("GATE", 0.0f, 0.0f, -340.0f);
    at("DASH PANEL", 0.0f, 0.0f, -700.0f);
    for (int i = 0; i < 5; i++)
        at("CART RING", -40.0f, 8.0f, -900.0f - 30.0f * (f32)i);
    at("BALOON", 70.0f, 30.0f, -1000.0f);
    at("JUMP PANEL", 40.0f, 0.0f, -1300.0f);
    at("KANBAN", 170.0f, 0.0f, -500.0f, (s16)0xC000);
    at("KANBAN", -170.0f, 0.0f, -800.0f, (s16)0x4000);
    at("KANBAN", 170.0f, 0.0f, -1150.0f, (s16)0xC000);
    for (const char* file : files) {
        kart.setFirst = file;
        StageFixtureWrite(kart, [&](const std::string& name, const std::string& bytes) {
            if (name == file) PutGd(put, name, bytes);
        });
    }
}

// The garden as the garden scenarios have it: its packed module, placements, race course and
// camera files, the creature palettes, a save with four children living in the neutral garden,
// and the kindergarten's and karate hall's message files. A player who walks in from the lobby
// arrives at (59, 0, -143) and walks on toward -x, +z: the garden's plants, fruit and grown trees
// stand ahead of that way.
void Garden(const Put& put) {
    StageFixture garden;
    garden.enemyArchives = false;
    garden.dataListArchives = garden.stageArchives = garden.commonArchive = false;
    garden.stage = 90;
    garden.dataModule = false;
    garden.objectList = &GardenNeutObjects;
    const struct {
        const char* name;
        f32 x, z;
    } plants[] = {{"PLANT A", 1.5f, -106.5f}, {"PLANT B", 19.0f, -75.0f}, {"PLANT C00", -30.0f, -96.0f},
                  {"PLANT C01", -9.0f, -61.0f}, {"PLANT C02", 22.5f, -57.5f}};
    for (const auto& p : plants) {
        StageFixtureSetObject o{0, {0, 0, 0}, {p.x, 0.0f, p.z}, {0.0f, 0.0f, 0.0f}};
        o.name = p.name;
        garden.setObjects.push_back(o);
    }
    StageFixtureWrite(garden, [&](const std::string& name, const std::string& bytes) { PutGd(put, name, bytes); });
    GardenPalettesWrite([&](const std::string& name, const std::string& bytes) { PutGd(put, name, bytes); });
    GardenRecord record = GardenRecordFixture();
    for (int i = 0; i < 4; ++i) GardenChildSlot(&record.slots[i], GARDEN_AREA_NEUT);
    // The neutral garden's three fixed trees (as a new garden has them) and four grown fruit
    // trees, each with three fruit half grown.
    for (int t = 0; t < 7; ++t) {
        u8* tree = record.trees[GARDEN_AREA_NEUT - 1][t];
        tree[0] = t < 3 ? 8 : static_cast<u8>(1 + t % 3); // kind
        tree[1] = t < 3 ? 5 : 3;                          // fixed, or adult
        tree[2] = 100;                                    // an adult's life left (x 100)
        tree[3] = 50;                                     // water (x 100)
        tree[4] = tree[5] = tree[6] = 25;                 // fruit growth (x 0.02)
    }
    // Two fruit lying on the grass ahead.
    const f32 fruit[2][2] = {{26.0f, -103.0f}, {13.4f, -108.6f}};
    for (int i = 0; i < 2; ++i) {
        GardenItemRecord& f = record.fruit[i];
        f.kind = static_cast<s16>(i);
        f.area = GARDEN_AREA_NEUT;
        f.param = 4; // bites left: whole
        f.pos[0] = fruit[i][0];
        f.pos[1] = 0.0f;
        f.pos[2] = fruit[i][1];
    }
    // The race progress of a new garden: the beginner and multi-player races open, no level won.
    record.raceBlock[0] = record.raceBlock[5] = 1;
    for (int i = 6; i <= 31; ++i)
        record.raceBlock[i] = 0xFF;
    GardenRecordSeal(&record);
    put(GardenSaveFixturePath, GardenSaveImageBytes(record));
    // The kindergarten's message files (texts of our own that name their file and entry, three
    // names for the naming room) and the karate hall's opponent names.
    for (const auto& f : KinderMessageFiles({"TOMO", "RIKA", "SORA"}))
        PutGd(put, f.first, f.second);
    for (const char* file : {"MsgPemuKarateName_j.bin", "MsgPemuKarateName_e.bin"})
        PutGd(put, file, MessageTableBytes({"ABEL", "BORU", "CHIKO", "DAMU"}));
}

void Characters(const Put& put) {
    struct Table {
        const PlayerMotionEntry* entries;
        int count;
    };
    const Table grotha{GrothaMotionTable, 217}, vireen{VireenMotionTable, 217}, oressa{OressaMotionTable, 260},
        vendra{Vendra0MotionTable, 272}, ewalk{EWalkMotionTable, 139}, twalk{TWalkMotionTable, 190},
        cwalk{CWalkMotionTable, 198}, dwalk{DWalkMotionTable, 202}, corvin{CorvinMotionTable, 118},
        tarvo{TarvoMotionTable, 203}, dravik{DravikMotionTable, 249}, lirra{LirraMotionTable, 249},
        metal{MetalTarvoMotionTable, 249}, drumlow{DrumlowMotionTable, 164},
        super{SuperTarvoMotionTable, SUPER_MOTION_COUNT};
    const std::initializer_list<const Table*> all = {&grotha, &vireen, &oressa, &vendra, &ewalk,
                                                     &twalk,  &cwalk,  &dwalk,  &corvin, &tarvo,
                                                     &dravik, &lirra,  &metal,  &drumlow, &super};
    // Every motion is a still one of its nodes, in the one motion file all characters share.
    std::vector<bool> motion(PLAYER_MOTION_MAX, false);
    for (const Table* t : all)
        for (int i = 0; i < t->count; i++)
            if (t->entries[i].motion >= 0 && t->entries[i].motion < PLAYER_MOTION_MAX)
                motion[t->entries[i].motion] = true;
    std::vector<PlayerFileEntry> motions;
    for (int i = 0; i < PLAYER_MOTION_MAX; i++)
        if (motion[i]) {
            PlayerFileEntry e{i};
            e.nodeCount = 7;
            e.frames = 30;
            motions.push_back(e);
        }
    const std::string motionFile = PlayerMotionFileBytes(motions);
    // The models the tables name (and extra numbers), each showing the figure.
    const auto modelsOf = [](std::initializer_list<const Table*> tables, std::initializer_list<int32_t> extra) {
        std::vector<bool> model(PLAYER_MODEL_MAX, false);
        for (const Table* t : tables)
            for (int i = 0; i < t->count; i++)
                if (t->entries[i].model >= 0 && t->entries[i].model < PLAYER_MODEL_MAX) model[t->entries[i].model] = true;
        for (int32_t n : extra) model[n] = true;
        std::vector<int32_t> models;
        for (int i = 0; i < PLAYER_MODEL_MAX; i++)
            if (model[i]) models.push_back(i);
        return models;
    };
    // The model table keeps the first file's model of a number. A character on foot holds the
    // models its own table names, so a rival loaded after the hero wears its own colour wherever
    // their numbers differ. The walkers hold every model: their battles play one walker against
    // another whose marked nodes (below) are the first file's, and its figure must be that one too.
    // The rival's super form plays the hero's super table on body model 65.
    const std::vector<int32_t> every = modelsOf(all, {65});
    struct Character {
        const char* name;
        uint32_t argb;
        std::vector<int32_t> models;
    };
    const Character characters[] = {
        {"TARVO", 0xFF2050E0u, modelsOf({&tarvo}, {})},        {"LIRRA", 0xFFE070B0u, modelsOf({&lirra}, {})},
        {"DRAVIK", 0xFF303030u, modelsOf({&dravik}, {})},      {"METALTARVO", 0xFF90A0B0u, modelsOf({&metal}, {})},
        {"GROTH", 0xFFD03030u, modelsOf({&grotha}, {})},       {"VIREEN", 0xFFB050E0u, modelsOf({&vireen}, {})},
        {"ORESSA", 0xFF40A040u, modelsOf({&oressa}, {})},      {"VENDRA0", 0xFF8060C0u, modelsOf({&vendra}, {})},
        {"CORVIN", 0xFFF0A020u, modelsOf({&corvin}, {})},      {"DRU", 0xFF40C0C0u, modelsOf({&drumlow}, {})},
        {"EWALK", 0xFFA05020u, every},                         {"TWALK", 0xFFE0C040u, every},
        {"CWALK", 0xFF60E060u, every},                         {"DWALK", 0xFF6060E0u, every},
        {"STARVO", 0xFFF0D030u, modelsOf({&super}, {})},       {"SDRAVIK", 0xFF9050D0u, modelsOf({&super}, {65})}};
    // The nodes the walkers' draws mark (body, gun mount, gun and barrel, fist, launcher, eye,
    // hover nozzles; the villain's, fox's, C and D walkers' numbers): their shots leave from the
    // gun's muzzle the way the figure faces, the sight from its head. Every file has them, as the
    // first file loaded takes a number for all.
    std::vector<FigureMark> marks;
    const auto mark = [&](FigurePart part, std::initializer_list<int32_t> numbers) {
        for (int32_t n : numbers)
            marks.push_back({n, part});
    };
    mark(FIGURE_BODY, {251, 296, 444, 467, 256, 302, 447, 470});
    mark(FIGURE_ARM_A, {261, 264, 310, 448, 471});
    mark(FIGURE_GUN, {262, 263, 265, 266, 309, 311, 312});
    mark(FIGURE_ARM_B, {269, 314, 452, 475});
    mark(FIGURE_HEAD, {271, 316, 449, 472});
    mark(FIGURE_LEG_A, {273, 318, 453, 476});
    mark(FIGURE_LEG_B, {275, 320, 454, 477});
    for (const Character& c : characters) {
        PutGd(put, std::string(c.name) + "MDL.PRS", PlayerFigureModelFileBytes(c.models, c.argb, marks));
        PutGd(put, std::string(c.name) + "MTN.PRS", motionFile);
    }
    PutGd(put, "PLCOMMTN.PRS", motionFile);
}

} // namespace

uint32_t DemoGlyphTexel(int code, int x, int y) {
    // The message font advances a character by its width in the font's width table and one
    // texel: the glyph's own columns (from its first to its last dot) are drawn within that
    // width, up to three texels a dot as the rows are, centred with a texel clear either side
    // where the width leaves room, so that neighbours do not touch.
    const s8* widths = MsgFontRecords[1].singleWidths;
    int w = code >= 32 && code < 128 && widths ? widths[code - 32] : 15;
    if (w < 1) w = 1;
    if (x >= w || y < 1) return 0;
    int first = 5, last = -1;
    for (int col = 0; col < 5; col++)
        for (int row = 0; row < 7; row++)
            if (Dot(code, col, row)) {
                first = std::min(first, col);
                last = std::max(last, col);
            }
    if (last < first) return 0;
    const int cols = last - first + 1;
    const int dot = std::clamp((w - 2) / cols, 1, 3);
    const int left = std::max(0, (w - cols * dot) / 2);
    if (x < left || x >= left + cols * dot) return 0;
    return Dot(code, first + (x - left) / dot, (y - 1) / 3) ? 0xFFFFFFFFu : 0u;
}

std::vector<uint32_t> DemoKartLight() {
    const int n = kDemoKartLightSide;
    const float r = n * 0.3f; // a lamp of about a third of the sprite across
    std::vector<uint32_t> texels((size_t)n * n, 0u);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
            if (dx * dx + dy * dy <= r * r) texels[(size_t)y * n + x] = 0xFFFFF0C0u;
        }
    return texels;
}

std::vector<uint32_t> DemoPicture(int w, int h, uint32_t background, const std::string& text) {
    std::vector<uint32_t> texels((size_t)w * (size_t)h, background);
    if (background >> 24) {
        const uint32_t frame = 0xFF000000u | ((background >> 1) & 0x7F7F7F);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) texels[(size_t)y * w + x] = frame;
    }
    if (text.empty()) return texels;
    // Each character takes 6 dots (5 and a gap), the line 7; the dot size fits the picture.
    const int cols = (int)text.size() * 6 - 1;
    int dot = std::min((w - 8) / cols, (h - 8) / 7);
    if (dot < 1) dot = 1;
    const int x0 = (w - cols * dot) / 2, y0 = (h - 7 * dot) / 2;
    for (size_t i = 0; i < text.size(); i++)
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++) {
                if (!Dot((unsigned char)text[i], col, row)) continue;
                for (int dy = 0; dy < dot; dy++)
                    for (int dx = 0; dx < dot; dx++) {
                        const int x = x0 + ((int)i * 6 + col) * dot + dx, y = y0 + row * dot + dy;
                        if (x >= 0 && x < w && y >= 0 && y < h) texels[(size_t)y * w + x] = 0xFFFFFFFFu;
                    }
            }
    return texels;
}

const std::string& DemoDataModuleBytes() {
#ifdef ZEL_DEMO_DATA_MODULE
    // Read once per process: every fixture that writes the module writes these bytes.
    static const std::string bytes = FileText(ZEL_DEMO_DATA_MODULE);
#else
    static const std::string bytes;
#endif
    return bytes;
}

void DemoDataWrite(const Put& put) {
    Modules(put);
    // The voice-clip archives, holding no clips.
    for (const char* name : {"event_adx.afs", "event_adx_e.afs"})
        PutGd(put, name, std::string("ZAFS\0\0\0\0", 8));
    Fonts(put);
    put("resource/shader/win32/obj.pak", Bytes(ShaderPackageImage()));
    Textures(put);
    GardenTextures(put);
    LifeIcons(put);
    Stages(put);
    CommonObjectTextures(put);
    KartSets(put);
    Garden(put);
    Characters(put);
}

const std::vector<std::pair<std::string, std::string>>& DemoDataFiles() {
    static const std::vector<std::pair<std::string, std::string>> files = [] {
        std::vector<std::pair<std::string, std::string>> made;
        DemoDataWrite([&](const std::string& path, const std::string& bytes) { made.emplace_back(path, bytes); });
        return made;
    }();
    return files;
}

bool DemoDataWriteFolder(const std::string& folder) {
    bool ok = true;
    DemoDataWrite([&](const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
        if (!out) ok = false;
    });
    return ok;
}
