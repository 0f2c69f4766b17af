// Fuzz target: message tables. Every id up to the end mark is looked up, and a few beyond it;
// a text found must end inside the table.
#include <cstdlib>
#include <cstring>

#include "src/Text.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_text {

int FuzzOne(const uint8_t* data, size_t size) {
    size_t total = 0;
    for (s32 id = 0; id < 4096; ++id) {
        const char* text = TextTableGet(data, (u32)size, id);
        if (!text) {
            if ((u32)id * 4 >= size) break;
            continue;
        }
        if (*text) {
            if ((const uint8_t*)text < data || (const uint8_t*)text >= data + size) std::abort();
            total += std::strlen(text);
        }
    }
    TextTableGet(data, (u32)size, -1);
    TextTableGet(data, (u32)size, 0x7FFFFFFF);
    return (int)(total & 1);
}

FuzzTargetRegistrar registrar({"text", FuzzOne, nullptr});

} // namespace fuzz_text
