// Counting in captured log text (see log_count.h).
#include "tests/support/log_count.h"

size_t Occurrences(const std::string& text, const std::string& what) {
    if (what.empty()) return 0;
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}
