// Fuzz target: SET files. The input is split into the pair of files of a stage (a little-endian
// length of the first, then the first and the second), loaded with a minimum count, converted as
// the placement task starts, and the placement runs one frame around a player.
#include <cstring>
#include <string>

#include "src/memmgr.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/resource_folder.h"

namespace fuzz_set {

ResourceFolder* folder = nullptr;
SetObjListEntry list[4];
SetObjList objList;
TaskData1 player;

void NoExec(Task*) {}

void SetUp() {
    folder = FuzzResourceFolder();
    std::memset(list, 0, sizeof list);
    for (SetObjListEntry& e : list) {
        e.subRecords = TASK_DATA1;
        e.level = 3;
        e.create = NoExec;
        e.name = "OBJ";
    }
    list[1].clipFlags = SET_CLIP_ALWAYS;
    list[3].clipFlags = SET_CLIP_DISTANCE;
    list[3].clip = 2500.0f;
    objList = {4, list};
    PlayerData1Tbl[0] = &player;
    TwoPlayerMode = 0;
    Mission = 0;
}

int FuzzOne(const uint8_t* data, size_t size) {
    size_t at = 0;
    size_t first = FuzzTakeWord(data, size, &at);
    if (at > size) return 0;
    if (first > size - at) first = size - at;
    folder->Put("fz_s.bin", std::string((const char*)data + at, first));
    folder->Put("fz_u.bin", std::string((const char*)data + at + first, size - at - first));
    void* block = SetFileLoad("fz", 64);
    if (!block) return 0;
    std::memset(&player, 0, sizeof player);
    if (SetObjectCreate(&objList, block) == 1) {
        TaskRunLevel(0);
        TaskRunLevel(3);
    }
    SetObjectFree();
    TaskReleaseAll();
    MemFreeG(block, "fuzz", 0);
    return 0;
}

FuzzTargetRegistrar registrar({"set", FuzzOne, SetUp});

} // namespace fuzz_set
