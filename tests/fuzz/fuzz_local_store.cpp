// Fuzz target: the local store file. The file is read as the store starts, then its
// achievements and boards are queried.
#include <string>

#include "platform/local_store.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_local_store {

int FuzzOne(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchWrite("localstore.txt", data, size);
    plat::LocalStore store(path);
    if (!store.Init()) return 0;
    bool achieved = false;
    store.AchievementGet("ACH_01", &achieved);
    const plat::StoreHandle board = store.LeaderboardFindOrCreate("Stage01", 2, 1);
    store.LeaderboardEntryCount(board);
    store.Rows("Stage01");
    store.Shutdown();
    return achieved ? 1 : 0;
}

FuzzTargetRegistrar registrar({"local_store", FuzzOne, nullptr});

} // namespace fuzz_local_store
