// Fuzz target: input timelines. The text is loaded as the program loads ZELVARO2_INPUT, and
// the keyboard and pads are read for the frames the timeline names.
#include <string>

#include "platform/scripted_input.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_input_timeline {

int FuzzOne(const uint8_t* data, size_t size) {
    plat::ScriptedInput input;
    std::string error;
    if (!input.LoadTimeline((const char*)data, size, &error)) return 0;
    uint8_t keys[plat::kKeyStateSize];
    plat::PadSlotState pad{};
    // Each poll is one frame of the timeline.
    for (int frame = 0; frame < 8; ++frame) {
        input.BeginPoll();
        input.KeyboardRead(keys);
        for (int user = 0; user < 4; ++user)
            input.PadSlotRead(user, &pad);
    }
    return 0;
}

FuzzTargetRegistrar registrar({"input_timeline", FuzzOne, nullptr});

} // namespace fuzz_input_timeline
