// Fuzz target: fix-up of model and motion files loaded whole (pointer words are offsets from
// the file's start). Input: a selector byte (even: a model tree, odd: a motion), the
// little-endian offset of the root record, the node count of a motion's tree (one byte), then
// the file image.
#include <cstdlib>
#include <cstring>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/model_fix.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"

namespace fuzz_model_fix {

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const bool motion = data[0] & 1;
    size_t at = 1;
    const uint32_t root = FuzzTakeWord(data, size, &at);
    const s32 nodeCount = data[at++];
    const size_t imageSize = size - at;
    if (imageSize < 4) return 0;
    uint8_t* image = (uint8_t*)std::malloc(imageSize);
    std::memcpy(image, data + at, imageSize);
    ConvertRegionReset();
    ConvertImageRegister(image, (u32)imageSize);
    const size_t need = motion ? sizeof(KZS_MOTION) : sizeof(KZS_OBJECT);
    if (imageSize >= need && root <= imageSize - need && root % 4 == 0) {
        ByteSwapBegin();
        if (motion) {
            MotionRelocate((KZS_MOTION*)(image + root), image, nodeCount);
        } else {
            ObjectTreeRelocate((KZS_OBJECT*)(image + root), image);
        }
        ByteSwapEnd();
        if (!motion) FuzzTreeNodes((const KZS_OBJECT*)(image + root), 256);
    }
    ConvertRegionReset();
    std::free(image);
    return 0;
}

FuzzTargetRegistrar registrar({"model_fix", FuzzOne, nullptr});

} // namespace fuzz_model_fix
