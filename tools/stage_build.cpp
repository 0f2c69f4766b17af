// Writes the synthetic stage of the tests into a folder, for people who want to start the program
// on it: stage_build <folder> [stage]  (stage 0 or 3-59, default 12; stage 0 is the test stage,
// whose SET files also place its gravity cylinder and a MODMOD). The files go to
// <folder>/resource/gd_PC/; start the program in <folder> with ZELVARO2_STAGE=<stage>.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "src/stg00_test/stg00.h"
#include "tests/support/stage_fixture.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: stage_build <folder> [stage 0 or 3-59]\n");
        return 2;
    }
    StageFixture stage;
    if (argc == 3) {
        char* end = nullptr;
        const long n = std::strtol(argv[2], &end, 10);
        if (!end || *end || n == 1 || n == 2 || n < 0 || n > 59) {
            std::fprintf(stderr, "stage_build: the stage must be 0 or a number from 3 to 59\n");
            return 2;
        }
        stage.stage = (s32)n;
    }
    if (stage.stage == 0) {
        // The test stage: its gravity cylinder beside the start and a MODMOD.
        stage.objectList = &Stg00Objects;
        stage.setObjects = {{0, {0, 1, 0}, {0.0f, -20.0f, 300.0f}, {50.0f, 100.0f, 200.0f}, "G CYL"},
                            {0, {0, 0, 0}, {0.0f, -20.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, "MODMOD"}};
    }
    if (StageDataModuleBytes().empty()) {
        std::fprintf(stderr, "stage_build: the data module was not built\n");
        return 1;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "resource" / "gd_PC";
    bool ok = true;
    StageFixtureWrite(stage, [&](const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = root / name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
        if (!out) {
            std::fprintf(stderr, "stage_build: %s cannot be written\n", path.c_str());
            ok = false;
        }
    });
    if (ok) std::printf("stage %d written below %s\n", (int)stage.stage, root.c_str());
    return ok ? 0 : 1;
}
