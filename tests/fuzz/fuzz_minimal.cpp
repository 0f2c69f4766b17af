// Fuzz target: freed-animal files. Input: the expanded file (compressed here as the game's files
// are). It is loaded into slot 0 as a stage loads it (model and motion out of their chunk files,
// the texture archive into the slot's list); the model is drawn still and posed by its motion at
// a few frames, then the slots are released.
#include <string>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/minimal/minimal.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_minimal {

ResourceFolder* folder = nullptr;

void SetUp() {
    folder = FuzzResourceFolder();
    kzInitMatrixStack();
}

int FuzzOne(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packed = PrsEncode(data, size);
    folder->Put("MINIMAL_FZ.PRS", std::string(packed.begin(), packed.end()));
    if (MinimalSlotLoad(0, "MINIMAL_FZ.PRS", 1.0f)) {
        MinimalSlot& s = MinimalSlots[0];
        FuzzTreeNodes(s.model, 256);
        kzSetTextureList(s.texList);
        kzInitMatrixStack();
        kzDrawMeshObject(s.model);
        for (f32 frame : {0.0f, 3.0f, 500.0f}) {
            kzInitMatrixStack();
            kzDrawMeshMotion(s.motion, s.model, frame);
        }
        kzSetTextureList(nullptr);
    }
    MinimalModelsFree();
    return 0;
}

FuzzTargetRegistrar registrar({"minimal", FuzzOne, SetUp});

} // namespace fuzz_minimal
