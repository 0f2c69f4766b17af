// Fuzz target: the launcher's settings. The first byte chooses the file (even: UserConfig.cfg,
// odd: Keyboard.cfg); the rest is written as that file of the settings folder and the settings
// are loaded as at start-up.
#include <string>

#include "platform/system.h"
#include "port/launch_config.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_launch_config {

void SetUp() {
    plat::CurrentDirectorySet(FuzzScratchFolder());
}

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool keys = data[0] & 1;
    FuzzScratchWrite("Config/UserConfig.cfg", nullptr, 0);
    FuzzScratchWrite("Config/Keyboard.cfg", nullptr, 0);
    FuzzScratchWrite(keys ? "Config/Keyboard.cfg" : "Config/UserConfig.cfg", data + 1, size - 1);
    LaunchConfig config;
    UserConfigLoad(&config);
    s32 sum = config.Width + config.Height + config.Language;
    for (const KeyTableEntry& k : config.Keys)
        sum += k.key;
    return sum & 1;
}

FuzzTargetRegistrar registrar({"launch_config", FuzzOne, SetUp});

} // namespace fuzz_launch_config
