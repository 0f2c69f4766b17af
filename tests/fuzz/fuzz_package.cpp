// Fuzz target: package files. The image is parsed as the engine opens a package, a few members
// are looked up by their names, and small packages are extracted into a scratch folder.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/package.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_package {

int FuzzOne(const uint8_t* data, size_t size) {
    Package package;
    PakIndex* index = package.LoadFromMemory(data, (int32_t)size);
    if (!index) return 0;
    std::vector<std::string> names;
    index->PakListNames(names);
    size_t bytes = 0;
    for (size_t i = 0; i < index->entries.size() && i < 8; ++i) {
        PakEntry found;
        if (index->PakFindMember(index->entries[i].name.c_str(), &found) && found.data && found.storedSize)
            bytes += found.data[0] + found.data[found.storedSize - 1];
    }
    PakEntry none;
    index->PakFindMember("no\\such member", &none);
    if (index->entries.size() <= 8) {
        const std::string folder = FuzzScratchFolder() + "/extract";
        PakExtractAll(index, folder.c_str());
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return (int)(bytes & 1);
}

FuzzTargetRegistrar registrar({"package", FuzzOne, nullptr});

} // namespace fuzz_package
