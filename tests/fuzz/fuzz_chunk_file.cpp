// Fuzz target: chunk files. Every object of the file is taken out in turn, as a loader walks
// one, and texture lists, motions and model trees are converted in the same pass.
#include "src/Kzutil/kzchunkfile.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_chunk_file {

int FuzzOne(const uint8_t* data, size_t size) {
    ConvertRegionReset();
    ByteSwapBegin();
    u32 position = 0;
    for (int objects = 0; position < size && objects < 64; ++objects) {
        const u32 before = position;
        u32 tag = 0;
        void* object = ReadChunkFile(data, (u32)size, &position, &tag);
        if (object) {
            if (tag == KZCHUNK_TEXLIST && ConvertSpanValid(object, sizeof(KZS_TEXTURE_LIST))) {
                ByteSwapTextureList((KZS_TEXTURE_LIST*)object);
            } else if (tag == KZCHUNK_MOTION && ConvertSpanValid(object, sizeof(KZS_MOTION))) {
                ByteSwapMotion((KZS_MOTION*)object);
            } else if (tag == KZCHUNK_MODEL && ConvertSpanValid(object, sizeof(KZS_OBJECT))) {
                ByteSwapObjectTree((KZS_OBJECT*)object, nullptr);
            }
            ChunkObjectRelease(object);
        }
        if (position <= before) break; // the reader must move on, or the walk ends
    }
    ByteSwapEnd();
    ConvertRegionReset();
    return 0;
}

FuzzTargetRegistrar registrar({"chunk_file", FuzzOne, nullptr});

} // namespace fuzz_chunk_file
