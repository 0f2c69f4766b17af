// Writes the demo data set (see tests/support/demo_data.h) into a folder, so that the program
// started there shows its logos, title and menus and plays every stage with every character on
// data of our own: demo_data <folder>. The files go below <folder>/resource/.
#include <cstdio>

#include "tests/support/demo_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_data <folder>\n");
        return 2;
    }
    if (DemoDataModuleBytes().empty()) {
        std::fprintf(stderr, "demo_data: the data module was not built\n");
        return 1;
    }
    if (!DemoDataWriteFolder(argv[1])) {
        std::fprintf(stderr, "demo_data: %s cannot be written\n", argv[1]);
        return 1;
    }
    std::printf("demo data written below %s/resource\n", argv[1]);
    return 0;
}
