// Fuzz target: conversion of big-endian console images (models, meshes, motions and their keys,
// texture lists, id entries, event records) whose pointer words are console addresses. Input: a
// selector byte, the little-endian offset of the record to convert, then the image, which is
// registered as the event-scene console buffer.
#include <cstdlib>
#include <cstring>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"

namespace fuzz_convert {

enum Kind {
    OBJECT_TREE,
    MESH_TREE,
    CHUNK_MODEL,
    MESH_MODEL,
    MOTION,
    TEXTURE_LIST,
    EVENT_HEADER,
    EVENT_SCENE,
    MOTION_KEYS, // the header converted, then its node table and keys walked
    MESH,        // the record taken as one mesh of a model: its parameters
    ID_ENTRY,    // an id table entry and its items
    KINDS
};

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int kind = data[0] % KINDS;
    size_t at = 1;
    const uint32_t root = FuzzTakeWord(data, size, &at);
    const size_t imageSize = size - at;
    if (imageSize == 0) return 0;
    uint8_t* image = (uint8_t*)std::malloc(imageSize);
    std::memcpy(image, data + at, imageSize);
    ConvertRegionReset();
    ConsoleBufferRegister(CONSOLE_ADDR_EVENT_SCENE, image, (u32)imageSize);
    // The record itself must lie in the image, as a loader's fixed offsets do.
    if (imageSize >= 4 && root <= imageSize - 4 && root % 4 == 0) {
        void* record = image + root;
        ByteSwapBegin();
        switch (kind) {
        case OBJECT_TREE:
            ByteSwapObjectTree((KZS_OBJECT*)record, nullptr);
            break;
        case MESH_TREE:
            ByteSwapMeshObjectTree((KZS_OBJECT*)record);
            break;
        case CHUNK_MODEL:
            ByteSwapChunkModel((KZS_CHUNK_MODEL*)record, nullptr);
            break;
        case MESH_MODEL:
            ByteSwapMeshModel((KZS_MESH_MODEL*)record);
            break;
        case MOTION:
            ByteSwapMotion((KZS_MOTION*)record);
            break;
        case TEXTURE_LIST:
            ByteSwapTextureList((KZS_TEXTURE_LIST*)record);
            break;
        case EVENT_HEADER:
            ByteSwapEventHeader(record);
            break;
        case EVENT_SCENE:
            ByteSwapEventScene(record);
            break;
        case MOTION_KEYS:
            ByteSwapMotionHeader((KZS_MOTION*)record);
            ByteSwapMotionKeys((KZS_MOTION*)record);
            break;
        case MESH:
            ByteSwapMesh((KZS_MESH*)record);
            break;
        case ID_ENTRY:
            ByteSwapIdEntry(record, 0);
            break;
        }
        ByteSwapEnd();
        if ((kind == OBJECT_TREE || kind == MESH_TREE) && ConvertSpanValid(record, sizeof(KZS_OBJECT)))
            FuzzTreeNodes((const KZS_OBJECT*)record, 256);
    }
    ConvertRegionReset();
    std::free(image);
    return 0;
}

FuzzTargetRegistrar registrar({"convert", FuzzOne, nullptr});

} // namespace fuzz_convert
