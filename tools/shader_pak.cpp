// Writes a shader package in our stand-in member format (see tests/support/shader_package.h).
// Usage: shader_pak <output.pak> [member ...]  (no members: the thirteen program pairs).
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/package_writer.h"
#include "tests/support/shader_package.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shader_pak <output.pak> [member ...]\n");
        return 2;
    }
    std::vector<std::string> members;
    for (int i = 2; i < argc; ++i)
        members.push_back(argv[i]);
    if (!FixtureFileWrite(argv[1], ShaderPackageImage(members))) {
        std::fprintf(stderr, "shader_pak: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
