// A block of a test's own put in place of a list a data module's (or a file's) record names: said
// to be one the program made (ConvertMadeRegister) while the guard lives, as the program says of
// the lists it puts in such records, so that the record's readers read it.
#pragma once
#include "src/Kzutil/kzconvert.h"

struct MadeBlock {
    const void* block;
    MadeBlock(const void* p, u32 size) : block(p) { ConvertMadeRegister(p, size); }
    ~MadeBlock() { ConvertMadeRelease(block); }
    MadeBlock(const MadeBlock&) = delete;
    MadeBlock& operator=(const MadeBlock&) = delete;
};
