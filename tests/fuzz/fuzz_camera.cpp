// Fuzz target: camera files. The first byte chooses the form: even, a camera pack (the rest is
// the expanded pack, compressed here as the game's files are); odd, separate set and line files
// (a little-endian length of the set file, then the set and the line file). The files are
// loaded as a stage starts and the placements are scanned once around a player.
#include <cstring>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzmath.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_camera {

ResourceFolder* folder = nullptr;
TaskData1 player;

void SetUp() {
    folder = FuzzResourceFolder();
    kzInitMatrixStack();
    StageNumber = 5;
    DemoKind = 0;
    TwoPlayerMode = 0;
    Player1Char = 0;
    Player2Char = 1;
    CameraNoInit = 1;
    CameraCreate(2);
    PlayerData1Tbl[0] = &player;
}

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string none;
    folder->Put("stg05cam.prs", none);
    folder->Put("camset0005.bin", none);
    folder->Put("camlin0005.bin", none);
    if ((data[0] & 1) == 0) {
        const std::vector<uint8_t> packed = PrsEncode(data + 1, size - 1);
        folder->Put("stg05cam.prs", std::string(packed.begin(), packed.end()));
    } else {
        size_t at = 1;
        size_t first = FuzzTakeWord(data, size, &at);
        if (at > size) return 0;
        if (first > size - at) first = size - at;
        folder->Put("camset0005.bin", std::string((const char*)data + at, first));
        folder->Put("camlin0005.bin", std::string((const char*)data + at + first, size - at - first));
    }
    CameraFilesLoad();
    std::memset(&player, 0, sizeof player);
    CameraPlacementScan();
    return 0;
}

FuzzTargetRegistrar registrar({"camera", FuzzOne, SetUp});

} // namespace fuzz_camera
