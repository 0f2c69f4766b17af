// Typed key-frame records: key records described by a string of type letters (one letter per
// field) are interpolated field by field with four-key cubic weights from precomputed tables
// (cubic Lagrange through the keys, or the uniform cubic B-spline).
#pragma once
#include "src/gametypes.h"

// Type letters: 'A' 'I' 'L' 'a' 'i' signed 32-bit, 'l' unsigned 32-bit, 'F' 'f' float,
// 'S' signed 16-bit, 's' unsigned 16-bit, 'C' signed 8-bit, 'c' unsigned 8-bit.
struct KeyRecordSet {
    void* keys;         // first key record; records follow at the record size
    s32 keyCount;       // at least 3
    const char* layout; // type-letter string
    void* output;       // receives the interpolated record
    s32 basis;          // 0 cubic Lagrange, 1 uniform cubic B-spline
};
static_assert(sizeof(KeyRecordSet) == 20);

enum : s32 {
    SPLINE_BASIS_LAGRANGE = 0,
    SPLINE_BASIS_BSPLINE = 1,
    SPLINE_TABLE_ENTRIES = 102, // entries 0..100 are filled: t = k / 100
};

// Weights {w0, w1, w2, w3} for the keys d - 1, d, d + 1, d + 2, one table per basis.
extern f32 SplineWeights[2][SPLINE_TABLE_ENTRIES][4];

// Writes each field's offset into offsets[i] and the record size into offsets[count]; returns
// the field count. offsets must hold strlen(layout) + 1 words. A letter outside the table is a
// programming error and stops the program.
s32 KeyRecordLayout(const char* layout, s32* offsets);

// Fills both weight tables; called once at start-up.
void SplineTablesInit();

// Writes the record interpolated at position (0 <= position < keyCount) into set's output.
// A set with fewer than 3 keys or a position outside the range is refused with a log line.
void KeyRecordInterpolate(const KeyRecordSet* set, f32 position);
