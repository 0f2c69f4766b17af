// Fuzz target: PRS expansion. The stream is expanded into an output of a few capacities; an
// expansion that fits must fit exactly in its own size and be refused one byte short.
#include <cstdlib>

#include "src/file_ctl.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_prs {

int FuzzOne(const uint8_t* data, size_t size) {
    static uint8_t wide[0x10000];
    const s32 n = PrsExpand(data, (u32)size, wide, (u32)sizeof wide);
    if (n < 0) return 0;
    // The same stream into a block of exactly its expansion, then one byte less.
    uint8_t* exact = (uint8_t*)std::malloc(n ? n : 1);
    if (PrsExpand(data, (u32)size, exact, (u32)n) != n) std::abort();
    if (n > 0 && PrsExpand(data, (u32)size, exact, (u32)n - 1) >= 0) std::abort();
    std::free(exact);
    return 0;
}

FuzzTargetRegistrar registrar({"prs", FuzzOne, nullptr});

} // namespace fuzz_prs
