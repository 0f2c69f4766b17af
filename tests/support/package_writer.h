// Builds package files for tests: through the engine's own Package save, or by hand in the
// opposite byte order (marker 0) and cut short.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PakFixtureMember {
    std::string name; // path inside the package
    std::vector<uint8_t> bytes;
    std::string key; // source path; the name when empty
};

// The image Package::Save writes for these members.
std::vector<uint8_t> PakFixtureImage(const std::vector<PakFixtureMember>& members,
                                     const std::string& tag = "pak");
// The same package with marker 0 and every 32-bit value big-endian.
std::vector<uint8_t> PakFixtureImageSwapped(const std::vector<PakFixtureMember>& members);
// Writes bytes to a file (folders made on the way); false on failure.
bool FixtureFileWrite(const std::string& path, const std::vector<uint8_t>& bytes);
bool FixtureFileWrite(const std::string& path, const std::string& text);
std::vector<uint8_t> FixtureFileRead(const std::string& path);
// A fresh, empty folder for one test below the build folder (or /tmp).
std::string FixtureFolder(const std::string& name);
