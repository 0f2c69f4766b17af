// Console model records for tests and tools, written into a ConsoleImage in the console's byte
// order: a chunk model with one vertex chunk and one polygon chunk, and a model tree node.
#pragma once
#include <cstdint>

#include "tests/support/console_image.h"

// Chunk model at the returned offset: a vertex list of one type-41 chunk (one vertex at
// (1, 2, 3)), a polygon list of one texture chunk, centre (cx, 0, 0) and radius 5.
uint32_t PutChunkModel(ConsoleImage& img, float cx);
// Chunk-model tree node (52 bytes) at the returned offset: flags, model, position (1.5 each),
// angles (0x100 each), scale (2 each), child and sibling; pointer arguments are image offsets.
uint32_t PutNode(ConsoleImage& img, uint32_t flags, uint32_t model, uint32_t child, uint32_t sibling);
