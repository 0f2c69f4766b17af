// Writes the seed corpus of the fuzz targets: a few small valid inputs per target, made by the
// tests' own writers, as tests/fuzz/corpus/<target>/seed-<what>.
//   fuzz_corpus [corpus folder]   (default: tests/fuzz/corpus below $ZEL_SOURCE_DIR)
// Other files of the folders (the inputs of past findings) are left as they are.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/animal_file.h"
#include "tests/support/chunk_file_writer.h"
#include "tests/support/console_image.h"
#include "tests/support/console_model.h"
#include "tests/support/event_writer.h"
#include "tests/support/package_writer.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

#include "src/Kzutil/kzconvert.h"
#include "src/card.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Seed {
    std::string name;
    Bytes bytes;
};

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void Le32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void LeF(Bytes& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Le32(out, v);
}

// Parameter prefix of the image targets: a selector byte and a little-endian offset.
Bytes Prefixed(uint8_t selector, uint32_t offset, const Bytes& image, int extraByte = -1) {
    Bytes out{selector};
    Le32(out, offset);
    if (extraByte >= 0) out.push_back(uint8_t(extraByte));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// ---- Console records (pointer words as the image's base says) -----------------------------------
// A root with a model and a child that shares it.
uint32_t PutTree(ConsoleImage& img) {
    img.Put32(0); // offset 0 stays the null pointer
    const uint32_t model = PutChunkModel(img, 4.0f);
    const uint32_t child = PutNode(img, 8, model, 0, 0);
    return PutNode(img, 0x20, model, child, 0);
}

// A motion of two nodes with position keys on the first.
uint32_t PutMotion(ConsoleImage& img) {
    img.Put32(0);
    const uint32_t keys = img.Put32(0); // frame 0
    for (float f : {0.0f, 1.0f, 2.0f})
        img.PutF(f);
    img.Put32(10);
    for (float f : {3.0f, 4.0f, 5.0f})
        img.PutF(f);
    const uint32_t table = img.PutPtr(keys); // node 0: keys, 2 of them
    img.Put32(2);
    img.PutPtr(0);
    img.Put32(0);
    const uint32_t motion = img.PutPtr(table);
    img.Put32(11);
    img.Put16(1);
    img.Put16(1);
    return motion;
}

// A two-channel motion (16-byte position and angle keys) of `nodes` nodes with `keys` keys on
// each: a long node table for the motion-key converter, which walks it up to the header.
uint32_t PutMotionKeys(ConsoleImage& img, int nodes, int keys) {
    img.Put32(0);
    std::vector<uint32_t> at;
    for (int n = 0; n < nodes; ++n) {
        at.push_back(img.Size());
        for (int k = 0; k < keys; ++k) {
            img.Put32((uint32_t)k * 5);
            for (float f : {1.0f, 2.0f, 3.0f})
                img.PutF(f * (float)n);
        }
    }
    const uint32_t table = img.Size();
    for (int n = 0; n < nodes; ++n) {
        img.PutPtr(at[n]);
        img.PutPtr(n % 2 ? at[n] : 0);
        img.Put32((uint32_t)keys);
        img.Put32(n % 2 ? (uint32_t)keys : 0);
    }
    const uint32_t motion = img.PutPtr(table);
    img.Put32((uint32_t)keys * 5);
    img.Put16(3);
    img.Put16(2);
    return motion;
}

// A mesh model with `meshes` opaque meshes of three parameters each.
uint32_t PutMeshModel(ConsoleImage& img, int meshes) {
    img.Put32(0);
    const uint32_t params = img.Size();
    for (int i = 0; i < 3; ++i) {
        img.Put16(0);
        img.Put16((uint16_t)i);
        img.Put32(0x100u + (uint32_t)i);
    }
    const uint32_t list = img.Size();
    for (int m = 0; m < meshes; ++m) {
        img.PutPtr(params);
        img.Put32(3);
        img.PutPtr(0);
        img.Put32(0);
    }
    const uint32_t model = img.PutPtr(0);
    img.PutPtr(0);
    img.PutPtr(list);
    img.PutPtr(0);
    img.Put16((uint16_t)meshes);
    img.Put16(0);
    for (float f : {0.0f, 1.0f, 2.0f, 10.0f})
        img.PutF(f);
    return model;
}

// An id entry {id, items, count} over `count` {word, pointer} items.
uint32_t PutIdEntry(ConsoleImage& img, int count) {
    img.Put32(0);
    const uint32_t items = img.Size();
    for (int i = 0; i < count; ++i) {
        img.Put32((uint32_t)i);
        img.PutPtr(items);
    }
    const uint32_t entry = img.Put32(0);
    img.PutPtr(items);
    img.Put32((uint32_t)count);
    return entry;
}

uint32_t PutTextureList(ConsoleImage& img) {
    img.Put32(0);
    const uint32_t name = img.Put32(0x61626300); // "abc"
    const uint32_t entries = img.PutPtr(name);
    img.Put32(0x11223344);
    img.Put32(0);
    const uint32_t list = img.PutPtr(entries);
    img.Put32(1);
    return list;
}

// ---- Texture archives ----------------------------------------------------------------------------
// The shared archive image with its tiny texture chunks replaced by real 4 x 4 pictures, so the
// converter behind the reader is reached too.
Bytes ArchiveWithPictures(uint16_t count, bool console) {
    Bytes out = TextureArchiveImage(count, 100);
    uint32_t headerLength = 0;
    std::memcpy(&headerLength, out.data() + 4, 4);
    out.resize(8 + headerLength);
    for (uint16_t i = 0; i < count; ++i) {
        const Bytes picture = console ? GvrtChunk(5, 4, 4, Bytes(32, uint8_t(i)))
                                      : PvrtChunk(1, 1, 4, 4, Bytes(32, uint8_t(i)));
        out.insert(out.end(), picture.begin(), picture.end());
    }
    return out;
}

// ---- Seeds per target ------------------------------------------------------------------------------
std::vector<Seed> PrsSeeds() {
    const Bytes text = FromText("abcabcabcabc the quick brown fox, the quick brown fox");
    Bytes ramp;
    for (int i = 0; i < 600; ++i)
        ramp.push_back(uint8_t(i % 7));
    PrsWriter w;
    w.Literal('x');
    w.LongCopyCounted(-1, 200);
    w.ShortCopy(-1, 5);
    w.LongCopy(-2, 9);
    w.End();
    return {{"text", PrsEncode(text)},
            {"repeats", PrsEncode(ramp)},
            {"forms", w.Bytes()},
            {"empty", PrsEncode(Bytes())}};
}

std::vector<Seed> PackageSeeds() {
    const std::vector<PakFixtureMember> members = {{"prs\\one.bin", {1, 2, 3, 4}, ""},
                                                   {"tex\\two.dds", Bytes(40, 7), "source\\two.dds"},
                                                   {"three", {}, ""}};
    return {{"three", PakFixtureImage(members)},
            {"swapped", PakFixtureImageSwapped(members)},
            {"empty", PakFixtureImage({})}};
}

std::vector<Seed> ConsoleTextureSeeds() {
    Bytes twiddled(32, 0x5A), mips(8 + 32 + 4, 0x33), nibbles(32, 0x12), cmpr(32, 0x44);
    return {{"pvrt-565", Concat(GbixChunk(1234), PvrtChunk(1, 1, 4, 4, twiddled))},
            {"pvrt-mips", PvrtChunk(1, 2, 4, 4, mips)},
            {"pvrt-vq", PvrtChunk(1, 3, 8, 8, Bytes(2048 + 16, 1))},
            {"gvrt-rgb5a3", Concat(GbixChunk(7), GvrtChunk(5, 4, 4, twiddled))},
            {"gvrt-i4", GvrtChunk(8, 8, 8, nibbles)},
            {"gvrt-cmpr", GvrtChunk(14, 4, 4, cmpr)}};
}

std::vector<Seed> TextureArchiveSeeds() {
    return {{"tiny-three", TextureArchiveImage(3)},
            {"pvrt-two", ArchiveWithPictures(2, false)},
            {"gvrt-three", ArchiveWithPictures(3, true)},
            {"empty", TextureArchiveImage(0)},
            // A second header chunk once carried the walk past the list it fills.
            {"two-headers", TextureArchiveParts({{4, 3}, {2, 3}})}};
}

std::vector<Seed> ConvertSeeds() {
    std::vector<Seed> seeds;
    {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t root = PutTree(img);
        seeds.push_back({"tree", Prefixed(0, root, img.Bytes())});
    }
    {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        img.Put32(0);
        const uint32_t model = PutChunkModel(img, 1.0f);
        seeds.push_back({"chunk-model", Prefixed(2, model, img.Bytes())});
    }
    {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t motion = PutMotion(img);
        seeds.push_back({"motion", Prefixed(4, motion, img.Bytes())});
    }
    {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t list = PutTextureList(img);
        seeds.push_back({"texture-list", Prefixed(5, list, img.Bytes())});
    }
    // Selectors 8-10 (see fuzz_convert.cpp): motion keys through the header, one mesh, one id
    // entry; long tables so that mutations of their pointer and count words reach far.
    for (int nodes : {2, 64}) {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t motion = PutMotionKeys(img, nodes, nodes == 2 ? 2 : 8);
        seeds.push_back({"motion-keys-" + std::to_string(nodes), Prefixed(8, motion, img.Bytes())});
    }
    for (int meshes : {1, 40}) {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t model = PutMeshModel(img, meshes);
        seeds.push_back({"mesh-model-" + std::to_string(meshes), Prefixed(3, model, img.Bytes())});
    }
    {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t model = PutMeshModel(img, 1);
        seeds.push_back({"mesh", Prefixed(9, model - 16, img.Bytes())}); // its one mesh record
    }
    for (int items : {1, 100}) {
        ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
        const uint32_t entry = PutIdEntry(img, items);
        seeds.push_back({"id-entry-" + std::to_string(items), Prefixed(10, entry, img.Bytes())});
    }
    return seeds;
}

std::vector<Seed> ModelFixSeeds() {
    std::vector<Seed> seeds;
    {
        ConsoleImage img;
        const uint32_t root = PutTree(img);
        seeds.push_back({"tree", Prefixed(0, root, img.Bytes(), 2)});
    }
    {
        ConsoleImage img;
        const uint32_t motion = PutMotion(img);
        seeds.push_back({"motion", Prefixed(1, motion, img.Bytes(), 2)});
    }
    return seeds;
}

std::vector<Seed> ChunkFileSeeds() {
    ChunkFileWriter w;
    {
        ConsoleImage list;
        list.PutPtr(8); // entries
        list.Put32(1);  // count
        list.PutPtr(20);
        list.Put32(0x11223344);
        list.Put32(0);
        list.Put32(0x61626300);
        w.Add("GZTL", list.Bytes(), {0, 8});
    }
    {
        ConsoleImage motion;
        motion.Put32(0x10);
        motion.Put32(30);
        motion.Put32(0x00010002);
        for (int i = 0; i < 5; ++i)
            motion.Put32(0);
        w.AddWithCodes("NMDM", motion.Bytes(), {0x40, 0x43, 0x41, 0x41, 0x41, 0, 0, 0});
    }
    ChunkFileWriter tree;
    {
        ConsoleImage img;
        PutNode(img, 0, 0, 52, 0);
        PutNode(img, 0, 0, 0, 0);
        tree.Add("KZCM", img.Bytes(), {44});
    }
    return {{"list-and-motion", w.Bytes()}, {"tree", tree.Bytes()}};
}

std::vector<Seed> TextSeeds() {
    // Offsets (big-endian) ended by 0xFFFFFFFF, then the texts; offset 0 is an empty text.
    ConsoleImage t;
    t.Put32(20);
    t.Put32(0);
    t.Put32(26);
    t.Put32(31);
    t.Put32(0xFFFFFFFF);
    for (const char* s : {"Hello", "Quit?", "Yes\nNo"}) {
        for (const char* p = s; *p; ++p)
            t.Put8((uint8_t)*p);
        t.Put8(0);
    }
    return {{"four", t.Bytes()}};
}

// Port model files: two skipped blocks, an object count, and per object a skipped block and its
// meshes (a lead block, 68 bytes, the texture name, vertices of nine words, indices).
struct PortModelFile {
    Bytes bytes;
    void Block(uint32_t n) {
        Le32(bytes, n);
        bytes.insert(bytes.end(), n, 0xEE);
    }
    void Mesh(const std::string& texture, uint32_t vertexCount, const std::vector<uint32_t>& indices) {
        Block(5);
        bytes.insert(bytes.end(), 68, 0xDD);
        Le32(bytes, (uint32_t)texture.size());
        bytes.insert(bytes.end(), texture.begin(), texture.end());
        Le32(bytes, vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            for (float f : {float(v), 2.0f * v, 3.0f * v, 0.0f, 1.0f, 0.0f})
                LeF(bytes, f);
            Le32(bytes, 0x11223344u + v);
            LeF(bytes, v * 0.25f);
            LeF(bytes, 1.0f);
        }
        Le32(bytes, (uint32_t)indices.size());
        for (uint32_t i : indices)
            Le32(bytes, i);
    }
};

std::vector<Seed> PortModelSeeds() {
    PortModelFile f;
    f.Block(3);
    f.Block(0);
    Le32(f.bytes, 1);
    f.Block(2);
    Le32(f.bytes, 2);
    f.Mesh("NoTexture", 4, {0, 1, 2, 0, 2, 3});
    f.Mesh("NoTexture", 3, {2, 1, 0});
    return {{"two-meshes", f.bytes}};
}

std::vector<Seed> IniSeeds() {
    return {{"debug", FromText("[debug]\nin_game_debug = 1\n\n[video]\nwidth=640 ; comment\nname = text\n")},
            {"odd", FromText("key-before-section=3\n[]\n[debug\nin_game_debug=99999\n[debug]\n=5\n")}};
}

std::vector<Seed> InputTimelineSeeds() {
    return {{"keys-and-pads",
             FromText("# start, then a jump\n0 key RETURN down\n1 key return up\n2 pad0 A down\n"
                      "3 pad0 LX -32768\n3 pad0 LT 255\n4 pad1 CONNECTED 1\n5 PAD1 start down\n")}};
}

std::vector<Seed> LocalStoreSeeds() {
    return {{"two-boards", FromText("zelvaro2-localstore 1\nachievement ACH_01\nachievement ACH_02\n"
                                    "board Stage01 2 1\nrow Stage01 76561197960265729 1200 3 4\n"
                                    "board Kart_1 1 2\nrow Kart_1 76561197960265730 5000 0 0\n")}};
}

std::vector<Seed> LaunchConfigSeeds() {
    // First byte: 0 for UserConfig.cfg, 1 for Keyboard.cfg.
    const std::string user =
        "<?xml version=\"1.0\"?>\n<Config FullScreen=\"0\" Display=\"0\" Res=\"2\" Width=\"1280\" "
        "Height=\"720\" RefreshRate=\"60\" Language=\"2\" Analytics=\"0\" "
        "MetricsKey=\"0123456789abcdef0123456789abcdef\" />\n";
    const std::string keys =
        "<?xml version=\"1.0\"?>\n<Players>\n <Player InputWay=\"0\" Vibrate=\"1\">\n"
        "  <Key index=\"4\" />\n  <Key index=\"113\" />\n  <Key index=\"0\" />\n </Player>\n"
        " <Player InputWay=\"1\" Vibrate=\"0\">\n  <Key index=\"20\" />\n </Player>\n</Players>\n";
    Bytes u{0}, k{1};
    u.insert(u.end(), user.begin(), user.end());
    k.insert(k.end(), keys.begin(), keys.end());
    // Deep nesting (the parser descends once per element), with and without quoted "/>".
    Bytes deep{1}, quoted{0};
    for (int i = 0; i < 20000; ++i) {
        const std::string open = "<P>", tricky = "<a v=\"/>\">";
        deep.insert(deep.end(), open.begin(), open.end());
        if (i < 8000) quoted.insert(quoted.end(), tricky.begin(), tricky.end());
    }
    return {{"user-config", u}, {"keyboard", k}, {"deep-keyboard", deep}, {"deep-quoted", quoted}};
}

// SET files: a header holding the count, then records {id, three angles, position, three
// parameters}; the target takes the little-endian length of the first file, then both files.
Bytes SetFile(const std::vector<uint16_t>& ids) {
    ConsoleImage img;
    img.Put32((uint32_t)ids.size());
    img.Reserve(28);
    for (size_t i = 0; i < ids.size(); ++i) {
        img.Put16(ids[i]);
        for (int a = 0; a < 3; ++a)
            img.Put16((uint16_t)(a * 0x1000));
        for (float f : {float(i) * 10.0f, 0.0f, 5.0f, 1.0f, 0.0f, 2.0f})
            img.PutF(f);
    }
    return img.Bytes();
}

std::vector<Seed> SetSeeds() {
    const Bytes first = SetFile({0, 1, 2, 3}), second = SetFile({1, 3});
    Bytes pair;
    Le32(pair, (uint32_t)first.size());
    pair.insert(pair.end(), first.begin(), first.end());
    pair.insert(pair.end(), second.begin(), second.end());
    return {{"pair", pair}};
}

// Camera set records (152 bytes: mode, adjust, level, area, centre, angles, size) and line
// nodes (48 bytes); a pack is a count and seven sizes, then the blobs.
Bytes CameraSets() {
    ConsoleImage img;
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t start = img.Size();
        for (uint32_t w : {1u + i, 0u, 2u, i})
            img.Put32(w);
        for (float f : {100.0f * i, 0.0f, 0.0f})
            img.PutF(f);
        for (uint32_t a : {0u, 0x4000u, 0u})
            img.Put32(a);
        for (float f : {20.0f, 5.0f, 400.0f})
            img.PutF(f);
        img.Reserve(152 - (img.Size() - start));
    }
    return img.Bytes();
}

Bytes CameraLines() {
    ConsoleImage img;
    for (int i = 0; i < 3; i++) {
        for (float f : {float(i), 0.0f, 0.0f, 60.0f, 1.0f, 2.0f, 3.0f, 0.0f})
            img.PutF(f);
        for (int l = 0; l < 6; l++)
            img.Put16(0xFFFF);
        img.Put16((uint16_t)(i + 1));
        img.Put8(1);
        img.Put8(0);
    }
    return img.Bytes();
}

std::vector<Seed> CameraSeeds() {
    const Bytes sets = CameraSets(), lines = CameraLines();
    ConsoleImage head;
    head.Put32(4);
    for (uint32_t i = 0; i < 7; i++)
        head.Put32(i < 4 ? (uint32_t)(i % 2 ? lines.size() : sets.size()) : 0);
    Bytes pack{0};
    pack.insert(pack.end(), head.Bytes().begin(), head.Bytes().end());
    for (int i = 0; i < 4; ++i) {
        const Bytes& blob = i % 2 ? lines : sets;
        pack.insert(pack.end(), blob.begin(), blob.end());
    }
    Bytes files{1};
    Le32(files, (uint32_t)sets.size());
    files.insert(files.end(), sets.begin(), sets.end());
    files.insert(files.end(), lines.begin(), lines.end());
    return {{"pack", pack}, {"set-and-line", files}};
}

std::vector<Seed> SaveSeeds() {
    // The image of a fresh progress state; first byte 1: the target makes the checksum right.
    ProgressReset();
    SaveImageFromState();
    SaveImageBuf.checksum = SaveImageChecksum(SaveImageBuf);
    Bytes image{1};
    const uint8_t* p = (const uint8_t*)&SaveImageBuf;
    image.insert(image.end(), p, p + sizeof SaveImageBuf);
    Bytes stored = image;
    stored[0] = 0; // checksum as stored
    return {{"fresh", image}, {"fresh-stored-checksum", stored}};
}

std::vector<Seed> TextureFileSeeds() {
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 16; ++i)
        texels.push_back(0xFF000000u | i * 0x00111111u);
    Bytes blocks = {0x00, 0xF8, 0xE0, 0x07, 0x1B, 0x1B, 0x1B, 0x1B};
    // PNG pictures of several colour types and depths (the target varies their chunks itself).
    Bytes rgba;
    for (uint32_t i = 0; i < 4 * 4 * 4; ++i)
        rgba.push_back(uint8_t(i * 17));
    const Bytes plte = PngChunk("PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90});
    return {{"dds-argb", DdsA8R8G8B8(4, 4, texels)},
            {"dds-dxt1", DdsDxt1(4, 4, blocks)},
            {"png-rgba", PngPicture(4, 4, 8, 6, PngUnfiltered(rgba, 16), {PngChunk("tEXt", FromText("a\0b"))})},
            {"png-palette-4", PngPicture(3, 2, 4, 3, PngUnfiltered({0x01, 0x20, 0x21, 0x00}, 2),
                                         {plte, PngChunk("tRNS", {0x00, 0x80})})},
            // Passes 1, 4, 5, 6 (two rows) and 7 of a 3 x 3 picture, each row after its filter byte.
            {"png-grey16-interlaced",
             PngPicture(3, 3, 16, 0, {0, 1, 2, 0, 3, 4, 0, 5, 6, 7, 8, 0, 9, 10, 0, 11, 12, 0, 13, 14, 15, 16, 17, 18},
                        {PngChunk("tRNS", {0, 29})}, 1)},
            {"png-grey-1", PngPicture(8, 2, 1, 0, PngUnfiltered({0xA5, 0x3C}, 1))}};
}

// One index record of a texture list: name, global index, information words 1 to 7.
Bytes InfRecord(const std::string& name, uint32_t globalIndex) {
    Bytes r(28, 0);
    std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 28));
    Le32(r, globalIndex);
    for (uint32_t w : {1u, 0u, 0u, 4u, 4u, 64u, 0u})
        Le32(r, w);
    return r;
}

std::vector<Seed> TextureListSeeds() {
    std::vector<uint32_t> texels(16, 0xFF336699u);
    Bytes inf = InfRecord("one", 700);
    const Bytes second = InfRecord("two", 701);
    inf.insert(inf.end(), second.begin(), second.end());
    return {
        {"two-pictures",
         PakFixtureImage({{"fz\\fz.inf", inf, ""},
                          {"fz\\one.dds", DdsA8R8G8B8(4, 4, texels), ""},
                          {"fz\\two.dds", DdsA8R8G8B8(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)), ""}})}};
}

// Shader members in our stand-in format: "ZSHD", kind, constant count, constants
// {name[32], register set, register}, then code bytes.
Bytes ShaderMember(uint32_t kind, const std::vector<std::pair<const char*, uint32_t>>& constants) {
    Bytes m = FromText("ZSHD");
    Le32(m, kind);
    Le32(m, (uint32_t)constants.size());
    for (const auto& [name, reg] : constants) {
        Bytes e(32, 0);
        std::memcpy(e.data(), name, std::strlen(name));
        m.insert(m.end(), e.begin(), e.end());
        Le32(m, 0);
        Le32(m, reg);
    }
    const Bytes code = FromText("code");
    m.insert(m.end(), code.begin(), code.end());
    return m;
}

std::vector<Seed> ShaderPakSeeds() {
    const Bytes vs = ShaderMember(0, {{"World", 0}, {"Projection", 8}});
    const Bytes ps = ShaderMember(1, {{"Fog", 50}, {"ColourScale", 70}});
    return {{"two-programs", PakFixtureImage({{"obj/TarvoUIVS.wvu", vs, ""},
                                              {"obj/TarvoUIPS.wpu", ps, ""},
                                              {"obj/TarvoVS.wvu", vs, ""},
                                              {"obj/TarvoPS.wpu", ps, ""}})}};
}

// A BMP of the kind the visibility maps are: 54-byte header, palette (blue, green, red, 0), rows.
Bytes Bmp(uint32_t width, uint32_t height, uint16_t bpp, const std::vector<uint32_t>& palette,
          const Bytes& pixels) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    put32(10, 54 + (uint32_t)palette.size() * 4);
    put32(18, width);
    put32(22, height);
    b[28] = uint8_t(bpp);
    put32(46, (uint32_t)palette.size());
    for (uint32_t c : palette)
        Le32(b, c);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::vector<Seed> LandAttrMapSeeds() {
    Bytes four{0}, packed{1}, one{0};
    const Bytes a =
        Bmp(16, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000},
            {0x01, 0x23, 0x01, 0x23, 0x01, 0x23, 0x01, 0x23, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11});
    four.insert(four.end(), a.begin(), a.end());
    packed.insert(packed.end(), a.begin(), a.end());
    const Bytes b = Bmp(16, 1, 1, {0xFFFFFF, 0x000000}, {0x80, 0x00});
    one.insert(one.end(), b.begin(), b.end());
    Bytes eight{0};
    const Bytes c = Bmp(4, 4, 8, {0x010101, 0x020202, 0x030303}, Bytes(16, 2));
    eight.insert(eight.end(), c.begin(), c.end());
    return {{"four-bit", four}, {"four-bit-packed", packed}, {"one-bit", one}, {"eight-bit", eight}};
}

// Module files: a 36-byte header whose word at 32 (big-endian) is the size of the data area,
// then the image; the first byte chooses the target's start (0: module area, 1: own blocks).
std::vector<Seed> ModuleSeeds() {
    ConsoleImage img;
    img.Put32(1); // module id
    img.Reserve(28);
    img.Put32(0x100); // data area
    for (uint32_t i = 0; i < 8; ++i)
        img.Put32(0x4E800020u); // code words
    Bytes area{0}, blocks{1};
    area.insert(area.end(), img.Bytes().begin(), img.Bytes().end());
    blocks.insert(blocks.end(), img.Bytes().begin(), img.Bytes().end());
    return {{"module-area", area}, {"own-blocks", blocks}};
}

// Stage light files: twelve big-endian records {direction, intensity, ambient, colour} and the
// companion's twelve entries {direction, diffuse, ambient, flags, two words}; the target takes
// the little-endian length of the first file, then both.
std::vector<Seed> StageLightSeeds() {
    ConsoleImage records, entries;
    for (int i = 0; i < 12; ++i) {
        for (float f : {0.0f, -1.0f, 0.0f, 1.0f, 0.25f, 1.0f, 0.5f * (i % 2), 0.2f})
            records.PutF(f);
        for (float f : {0.0f, -1.0f, 0.0f, 0.8f, 0.8f, 0.8f, 0.2f, 0.2f, 0.2f})
            entries.PutF(f);
        entries.Put32(i % 2);
        entries.Put32(0);
        entries.Put32(0);
    }
    Bytes both, alone;
    Le32(both, records.Size());
    both.insert(both.end(), records.Bytes().begin(), records.Bytes().end());
    both.insert(both.end(), entries.Bytes().begin(), entries.Bytes().end());
    Le32(alone, records.Size());
    alone.insert(alone.end(), records.Bytes().begin(), records.Bytes().end());
    return {{"with-companion", both}, {"records-only", alone}};
}

// Character files: the little-endian length of the model file, the model file, the motion file.
Bytes PlayerFilePair(const Bytes& model, const Bytes& motion) {
    Bytes out;
    Le32(out, (uint32_t)model.size());
    out.insert(out.end(), model.begin(), model.end());
    out.insert(out.end(), motion.begin(), motion.end());
    return out;
}

std::vector<Seed> PlayerFileSeeds() {
    // A body (a strip of 3) with two children (strips of 4 and 5) as model 0.
    PlayerFileEntry body{0}, arm{500}, leg{501};
    body.hasPos = arm.hasPos = leg.hasPos = true;
    body.stripLength = 3;
    arm.stripLength = 4;
    leg.stripLength = 5;
    arm.parent = leg.parent = 0;
    arm.pos[0] = 1.0f;
    leg.pos[0] = 2.0f;
    const Bytes model = PlayerModelFileImage({body, arm, leg});
    // Two position-and-angle motions of the tree's three nodes, and one of a single node.
    PlayerFileEntry still{0}, turned{1}, one{2};
    still.nodeCount = turned.nodeCount = 3;
    still.nodes = PlayerMotionNodeData(3, 10, 0.0f, 0);
    turned.nodes = PlayerMotionNodeData(3, 10, 10.0f, 0x2000);
    one.nodeCount = 1;
    one.nodes = PlayerMotionNodeData(1, 10, 7.0f, 0x1000);
    return {{"keyed-blend", PlayerFilePair(model, PlayerMotionFileImage({still, turned}))},
            {"short-node-table", PlayerFilePair(model, PlayerMotionFileImage({one, still}))}};
}

// Cut-scene files: the little-endian story window and the lengths of the scene file, the motion
// file, the plane overlay and the texture list, the four files, then the message list. The
// windows: the first story's events 6, 409 (its movie with the plane) and 50; its events 0, 2 and
// 3; the second story's events 100 and 101.
std::vector<Seed> EventSeeds() {
    std::vector<Seed> seeds;
    const Bytes messages = EventMessageImage({{2, {"Hello there.", "Off we go!"}}, {5, {"Later."}}});
    EventFiles plain;
    plain.scenes[1].entities.push_back({1});
    EventFiles busy = plain;
    busy.motions = {EventMotionSpec{20, {0, 0, 0}, {10, 0, 0}}, EventMotionSpec{30, {0, 5, 0}, {0, 5, 0}}};
    busy.scenes[1].entities = {{1}, {2}, {0}};
    busy.scenes[1].entities[1].caster = true;
    busy.scenes[1].entities[2].layer = 3;
    busy.scenes[1].cuts = {{1, 0}, {2, 0}};
    busy.scenes[2].cameras = {2, 1};
    busy.planes = {EventPlaneSpec{}};
    // A motionless entity whose UV animation steps its model's texture word.
    EventFiles uvanim = plain;
    EventEntitySpec stepped{0};
    stepped.uvIndex = {1, 1, 8, 4};
    uvanim.scenes[1].entities = {stepped};
    struct EventSeed {
        const char* name;
        const EventFiles* ev;
        uint32_t window;
        Bytes plane, list;
    };
    const EventSeed kinds[] = {{"plain", &plain, 0x0400, {}, {}},
                               {"busy", &busy, 0x0000, {}, {}},
                               {"uvanim", &uvanim, 0x0001, {}, {}},
                               {"plane-with-list", &plain, 0x0400, MoviePlaneImage(true, 8), EventTexListImage(3)}};
    for (const EventSeed& k : kinds) {
        const Bytes scene = EventSceneImage(*k.ev), motion = EventMotionImage(*k.ev);
        Bytes out;
        Le32(out, k.window);
        Le32(out, (uint32_t)scene.size());
        Le32(out, (uint32_t)motion.size());
        Le32(out, (uint32_t)k.plane.size());
        Le32(out, (uint32_t)k.list.size());
        for (const Bytes* part : {&scene, &motion, &k.plane, &k.list, &messages})
            out.insert(out.end(), part->begin(), part->end());
        seeds.push_back({k.name, out});
    }
    return seeds;
}

// Mini-event files: the little-endian length of the file, the file, then the message list.
std::vector<Seed> MiniEventSeeds() {
    MiniEventSpec spec;
    spec.mask = 3;
    spec.camera = {60, {0, 10, 0}, {50, 10, 0}};
    const Bytes file = MiniEventImage(spec);
    const Bytes messages = EventMessageImage({{117, {"First line.", "Second line."}}});
    Bytes out;
    Le32(out, (uint32_t)file.size());
    out.insert(out.end(), file.begin(), file.end());
    out.insert(out.end(), messages.begin(), messages.end());
    return {{"two-actors", out}};
}

std::vector<Seed> MinimalSeeds() {
    AnimalFileSpec mesh;
    mesh.mesh = true;
    return {{"node-and-motion", AnimalFileImage()}, {"mesh-model", AnimalFileImage(mesh)}};
}

// The stage-module target: the stage's index, three unused bytes, then 12-byte edits of the
// stage's module image (place: record << 16 | word in it; kind; value). Each stage plain, and with
// one edit of most kinds (a count, a float, pointers into the image, a halfword, a flipped bit).
std::vector<Seed> StageModuleSeeds() {
    const char* const names[] = {"busy-12",      "paths-13",   "panels-22",  "plain-land-26", "circuits-44",
                                 "sea-10",       "turntable-21", "groups-34", "ghost-63",     "golem-64",
                                 "jungle-3",     "mountain-6", "platforms-31", "walkers-20"};
    const uint32_t edits[][3] = {{(1u << 16) | 0, 8, 4},          {(3u << 16) | 1, 5, 0},
                                 {(5u << 16) | 2, 3, 64},         {(7u << 16) | 0, 4, 9},
                                 {(9u << 16) | 3, 6, 0x8000FFFFu}, {(11u << 16) | 4, 1, 0x00010000u}};
    std::vector<Seed> seeds;
    for (uint8_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        const Bytes plain{i, 0, 0, 0};
        seeds.push_back({names[i], plain});
        Bytes edited = plain;
        for (const auto& e : edits)
            for (uint32_t w : e)
                Le32(edited, w);
        seeds.push_back({std::string(names[i]) + "-edits", edited});
    }
    return seeds;
}

struct TargetSeeds {
    const char* target;
    std::function<std::vector<Seed>()> make;
};

const TargetSeeds kTargets[] = {
    {"prs", PrsSeeds},
    {"package", PackageSeeds},
    {"console_texture", ConsoleTextureSeeds},
    {"texture_archive", TextureArchiveSeeds},
    {"convert", ConvertSeeds},
    {"model_fix", ModelFixSeeds},
    {"chunk_file", ChunkFileSeeds},
    {"text", TextSeeds},
    {"port_model", PortModelSeeds},
    {"ini", IniSeeds},
    {"input_timeline", InputTimelineSeeds},
    {"local_store", LocalStoreSeeds},
    {"launch_config", LaunchConfigSeeds},
    {"set", SetSeeds},
    {"camera", CameraSeeds},
    {"save", SaveSeeds},
    {"texture_file", TextureFileSeeds},
    {"texture_list", TextureListSeeds},
    {"shader_pak", ShaderPakSeeds},
    {"land_attr_map", LandAttrMapSeeds},
    {"module", ModuleSeeds},
    {"stage_light", StageLightSeeds},
    {"player_file", PlayerFileSeeds},
    {"event", EventSeeds},
    {"minievent", MiniEventSeeds},
    {"minimal", MinimalSeeds},
    {"stage_module", StageModuleSeeds},
};

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string root;
    if (argc > 1) {
        root = argv[1];
    } else if (const char* source = std::getenv("ZEL_SOURCE_DIR")) {
        root = std::string(source) + "/tests/fuzz/corpus";
    } else {
        std::fprintf(stderr,
                     "usage: fuzz_corpus <corpus folder> (or ZEL_SOURCE_DIR set to the source folder)\n");
        return 2;
    }
    int written = 0;
    for (const TargetSeeds& t : kTargets) {
        const fs::path folder = fs::path(root) / t.target;
        fs::create_directories(folder);
        for (const Seed& s : t.make()) {
            const fs::path path = folder / ("seed-" + s.name);
            if (!FixtureFileWrite(path.string(), s.bytes)) {
                std::fprintf(stderr, "fuzz_corpus: cannot write %s\n", path.string().c_str());
                return 1;
            }
            ++written;
        }
    }
    std::printf("fuzz_corpus: %d seeds written below %s\n", written, root.c_str());
    return 0;
}
