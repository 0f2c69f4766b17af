// Stage 43's sound-effect parameters "separam_stg43": its 19 effects, each the cue of its number
// from the stage's sheet (slot 5), heard up to 1500 away.
#include "src/sound.h"

namespace {
struct StageSeParams {
    SeParam entries[19];
    StageSeParams() {
        for (int i = 0; i < 19; i++)
            entries[i] = {5, (s8)i, 0, 0, 0, 1500};
    }
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) StageSeParams separam_stg43;
}
