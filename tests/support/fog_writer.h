// Stage fog files for tests: a 528-byte big-endian record (flags, colour, far, near, a table of
// 128 words).
#pragma once
#include <cstdint>
#include <string>

std::string FogFileBytes(uint32_t flags, uint32_t colour, float farDist, float nearDist);
