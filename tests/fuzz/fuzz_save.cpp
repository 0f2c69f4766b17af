// Fuzz target: progress saves. The input is a save image (bit 0 of the first byte: its checksum
// is made right, so that the fields behind it are reached; bit 1: the file is cut short) placed
// in a save file as the game writes it; the save is then read as at start-up.
#include <cstring>
#include <vector>

#include "platform/system.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/stage_loop.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_save {

void SetUp() {
    plat::CurrentDirectorySet(FuzzScratchFolder());
    GameModeState = GM_MENU_RUN;
    StageNumber = 0;
    SaveSlot = 0;
    SavePathSlot(1);
}

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> file(CARD_FILE_SIZE, 0);
    SaveImage image;
    std::memset(&image, 0, sizeof image);
    std::memcpy(&image, data + 1, std::min<size_t>(size - 1, sizeof image));
    if (data[0] & 1) image.checksum = SaveImageChecksum(image);
    std::memcpy(file.data() + CARD_IMAGE_OFFSET, &image, sizeof image);
    if (data[0] & 2) file.resize(CARD_IMAGE_OFFSET + (size - 1) % SAVE_IMAGE_SIZE);
    FuzzScratchWrite(SaveFileName, file.data(), file.size());
    ProgressReset();
    SaveRead(0);
    ProgressUnlockCheck();
    return EmblemCountOf(SaveImageBuf) & 1;
}

FuzzTargetRegistrar registrar({"save", FuzzOne, SetUp});

} // namespace fuzz_save
