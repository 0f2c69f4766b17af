// The chunk model file image of drawing tests.
#include "tests/support/chunk_model_file.h"

#include <cstring>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/model_fix.h"
#include "tests/support/console_image.h"

// Builds a big-endian model image, then converts and relocates it in words, leaving root at its
// node. Vertices and strips are written before the model, and the model before the node, because
// each pointer needs its target's offset.
ChunkModelFile::ChunkModelFile(uint16_t stripFlags) {
    ConsoleImage img;
    // Keeps offset 0 unused, because PutPtr writes target 0 as a null pointer.
    img.Put32(0);
    const float pos[7][3] = {{-0.8f, -0.8f, 0.5f}, {-0.8f, 0.2f, 0.5f}, {0.2f, -0.8f, 0.5f},
                             {0.2f, 0.2f, 0.5f},   {0.3f, 0.3f, 0.5f},  {0.9f, 0.3f, 0.5f},
                             {0.6f, 0.9f, 0.5f}};
    // The upper half counts the words after this one: 1 + 7 * 6 = 43, the next word and six floats
    // for each vertex.
    uint32_t vl = img.Put32(((1u + 7u * 6u) << 16) | 41);
    img.Put32((7u << 16) | 0);
    for (const auto& p : pos) {
        for (float c : p)
            img.PutF(c);
        img.PutF(0.0f), img.PutF(0.0f), img.PutF(1.0f);
    }
    img.Put32(0xFF);
    uint32_t pl = img.Put16((0x20 << 8) | 8); // texture entry 0, U clamped
    img.Put16(0);
    // Two strips: four vertices, then three with the count negated for reversed winding. Each
    // vertex is an index, U and V.
    const uint16_t strip[] = {2, 4, 0, 0, 0,   1, 0, 255, 2,  255, 0, 3, 255, 255, (uint16_t)-3,
                              4, 0, 0, 5, 255, 0, 6, 128, 255};
    img.Put16(uint16_t((stripFlags << 8) | 65));
    img.Put16(uint16_t(sizeof(strip) / 2));
    for (uint16_t s : strip)
        img.Put16(s);
    img.Put16(0x00FF);
    img.Align(4);
    uint32_t model = img.PutPtr(vl);
    img.PutPtr(pl);
    for (int i = 0; i < 4; ++i)
        img.PutF(0.0f);           // centre and radius 0: never culled
    uint32_t node = img.Put32(7); // no translation, rotation or scale
    img.PutPtr(model);
    for (int i = 0; i < 9; ++i)
        img.Put32(0);
    img.PutPtr(0);
    img.PutPtr(0);
    // Sized before root is taken; resizing words later could leave root and the relocated pointers
    // dangling.
    words.resize(img.Size() / 4 + 1, 0);
    std::memcpy(words.data(), img.Bytes().data(), img.Size());
    ConvertImageRegister(words.data(), img.Size());
    ByteSwapBegin();
    root = reinterpret_cast<KZS_OBJECT*>(reinterpret_cast<uint8_t*>(words.data()) + node);
    ObjectTreeRelocate(root, words.data());
    ByteSwapEnd();
}

ChunkModelFile::~ChunkModelFile() {
    ConvertRegionReset();
}
