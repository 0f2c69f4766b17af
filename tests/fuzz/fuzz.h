// Fuzz targets of the loaders of outside data. Each tests/fuzz/fuzz_<name>.cpp holds one target:
// a FuzzOne(data, size) in its own namespace that hands the bytes to the loader's real entry
// point (with their exact length and the capacity of every output) and then uses the result a
// little, and a FuzzTargetRegistrar that makes it known to the driver (fuzz_driver.cpp) under
// <name>. The bytes live in a block of exactly size bytes, so any read past them is caught by
// the address sanitizer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzTarget {
    const char* name;
    // Runs one input; the result is ignored (0 by convention).
    int (*fuzzOne)(const uint8_t* data, size_t size);
    // Once per process before the first input (null: nothing to prepare).
    void (*setUp)();
};

std::vector<FuzzTarget>& FuzzTargets();

struct FuzzTargetRegistrar {
    explicit FuzzTargetRegistrar(const FuzzTarget& target) { FuzzTargets().push_back(target); }
};

class ResourceFolder;
// The working folder of targets that load game files through the program (the current directory
// moves into it): made at the first call, one for the run, removed when the run ends.
ResourceFolder* FuzzResourceFolder();

// A private folder for targets that must go through files, made on first use and kept for the
// run (its path ends without a slash).
const std::string& FuzzScratchFolder();
// Writes bytes to a file below the scratch folder (making its folders); returns its full path.
std::string FuzzScratchWrite(const std::string& relative, const uint8_t* data, size_t size);
