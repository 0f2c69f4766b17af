// The headless platform's call record: every platform call that a test may want to see leaves one
// text line here, in call order ("window.create ZELVARO 2 captioned 530 285 861 511" and the like).
#pragma once
#include <string>
#include <vector>

namespace plat {

// Appends one line. Safe from any thread. The record keeps at most the first 100,000 lines.
void Record(const std::string& line);
// A copy of the lines recorded since the last clear.
std::vector<std::string> Recorded();
// Lines that start with prefix, in order.
std::vector<std::string> RecordedWith(const std::string& prefix);
void RecordClear();

} // namespace plat
