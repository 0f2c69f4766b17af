// A data module whose record points at an inline array: the compiler gives the array
// process-wide (GNU unique) binding.
inline constexpr short uniqueKeysTest[2] = {0, 7};

struct UniqueRecordTest {
    const short* keys;
    int count;
};

extern "C" {
__attribute__((visibility("default"))) UniqueRecordTest uniqueRecordTest = {uniqueKeysTest, 2};
}
