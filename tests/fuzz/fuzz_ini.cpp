// Fuzz target: ini files. The file is parsed and a few keys of the program's own ini are read.
#include "engine/ini_file.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_ini {

int FuzzOne(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchWrite("fuzz.ini", data, size);
    IniFile ini;
    if (IniParse(path.c_str(), &ini) != INI_OK) return 0;
    int32_t value = 0;
    IniIntGet(0, "in_game_debug", &ini, "debug", &value);
    IniIntGet(7, "", &ini, "debug", &value);
    for (const auto& [key, text] : ini.entries)
        IniIntGet(0, key.c_str(), &ini, "debug", &value);
    return (int)(value & 1);
}

FuzzTargetRegistrar registrar({"ini", FuzzOne, nullptr});

} // namespace fuzz_ini
