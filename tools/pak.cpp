// Package tool: builds a package from files or a folder, lists a package, extracts it.
//   pak create <out.pak> <file or folder>...   (folders are added with their subfolders)
//   pak list <in.pak>
//   pak extract <in.pak> <folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/package.h"

namespace {

// Returns 2, so that a caller can tell a bad command line from work that failed, which gives 1.
int Usage() {
    std::fprintf(stderr, "usage: pak create <out.pak> <file or folder>...\n"
                         "       pak list <in.pak>\n"
                         "       pak extract <in.pak> <folder>\n");
    return 2;
}

// Gathers every input in one Package before the output path is used. Expects the output in argv[2]
// and inputs from argv[3] on, which main's argc test ensures.
int Create(int argc, char** argv) {
    std::unique_ptr<Package> package(PackageCreate());
    for (int i = 3; i < argc; ++i) {
        std::error_code ec;
        // With an error_code a failed lookup gives false instead of throwing, so a missing path
        // goes on to AddFile and is reported there.
        if (std::filesystem::is_directory(argv[i], ec)) {
            package->BuildFromFolder(argv[i], 2);
        } else if (!package->AddFile(argv[i])) {
            std::fprintf(stderr, "pak: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    // Inputs that leave no index bypass Save: an index without entries is turned into an image and
    // written directly.
    if (!package->index) {
        PakIndex empty;
        std::vector<uint8_t> image = PakImage(&empty, "pak");
        return PakFileWrite(argv[2], image.data(), uint32_t(image.size())) ? 0 : 1;
    }
    if (!package->Save(argv[2])) {
        std::fprintf(stderr, "pak: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int List(const char* path) {
    std::unique_ptr<Package> package(PackageCreate());
    PakIndex* index = package->Open(path);
    if (!index) return 1;
    std::printf("%u members, %u bytes\n", index->MemberCount(), index->TotalSize());
    for (const PakEntry& e : index->entries)
        std::printf("%10u  %s  (%s)\n", e.size, e.name.c_str(), e.key.c_str());
    return 0;
}

int Extract(const char* path, const char* folder) {
    std::unique_ptr<Package> package(PackageCreate());
    PakIndex* index = package->Open(path);
    if (!index) return 1;
    int written = package->Extract(folder);
    std::printf("%d of %u members written\n", written, uint32_t(index->entries.size()));
    // Succeeds only on a full extraction: 3 of 5 members gives 1, while 0 of 0 gives 0.
    return written == int(index->entries.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is not compared when absent. Only create takes extra
    // arguments; "list a.pak b.pak" has argc 4 and ends in Usage.
    if (argc >= 4 && std::strcmp(argv[1], "create") == 0) return Create(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "extract") == 0) return Extract(argv[2], argv[3]);
    return Usage();
}
