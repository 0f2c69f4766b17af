// Helpers of the fuzz targets.
#include "tests/fuzz/harness.h"

#include <vector>

#include "src/Kzutil/kzmodel.h"

size_t FuzzTreeNodes(const KZS_OBJECT* root, size_t limit) {
    std::vector<const KZS_OBJECT*> stack;
    if (root) stack.push_back(root);
    size_t n = 0;
    // A cycle would keep the stack from ever emptying, so the limit ends the walk; a result equal
    // to limit may leave nodes uncounted.
    while (!stack.empty() && n < limit) {
        const KZS_OBJECT* node = stack.back();
        stack.pop_back();
        ++n;
        if (node->sibling) stack.push_back(node->sibling);
        if (node->child) stack.push_back(node->child);
    }
    return n;
}
