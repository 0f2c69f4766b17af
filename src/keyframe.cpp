// Typed key-frame records and the cubic weight tables.
#include "src/keyframe.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/gamelog.h"

// Blends four neighbouring key records into one, field by field, as a string of type letters
// describes them. SplineTablesInit must have filled these weights first, since
// KeyRecordInterpolate only looks them up. It splits the position into a key number and a table
// row, takes the field offsets from KeyRecordLayout, and passes each field through KeyFieldRead
// and KeyFieldWrite. The keys form a closed loop, so the neighbours of the first and last key wrap
// around.
f32 SplineWeights[2][SPLINE_TABLE_ENTRIES][4];

// Width of a type letter: 4, 2 or 1; 0 for a letter outside the table.
static s32 KeyFieldWidth(char letter) {
    switch (letter) {
    case 'A':
    case 'I':
    case 'L':
    case 'a':
    case 'i':
    case 'l':
    case 'F':
    case 'f':
        return 4;
    case 'S':
    case 's':
        return 2;
    case 'C':
    case 'c':
        return 1;
    default:
        return 0;
    }
}

// Places fields as a C struct would: each is aligned to its own width, and the record size is
// rounded up to the widest. "CLS" gives offsets 0, 4 and 8 and a size of 12.
s32 KeyRecordLayout(const char* layout, s32* offsets) {
    s32 offset = 0, align = 1, count = 0;
    for (const char* p = layout; *p != '\0'; p++) {
        const s32 width = KeyFieldWidth(*p);
        if (width == 0) {
            GameLogWarn("KeyRecordLayout: bad type letter '%c' in \"%s\"", *p, layout);
            std::abort();
        }
        offset = (offset + width - 1) & -width;
        offsets[count++] = offset;
        offset += width;
        if (width > align) align = width;
    }
    offsets[count] = (offset + align - 1) & -align;
    return count;
}

void SplineTablesInit() {
    for (s32 basis = 0; basis < 2; basis++) {
        f32 t = 0.0f;
        while (t < 1.0f) {
            // Repeated addition can leave t slightly under its hundredth, and the added 0.01 keeps
            // the truncation from falling to the row below. If the sum is still just under 1 after
            // a hundred additions, one more pass fills row 100.
            const s32 k = (s32)(100.0f * t + 0.01f);
            f32* w = SplineWeights[basis][k];
            if (basis == SPLINE_BASIS_LAGRANGE) {
                // At t = 0 these weights are 0, 1, 0, 0, so the curve passes through key d itself.
                w[0] = -t * (t - 1.0f) * (t - 2.0f) / 6.0f;
                w[1] = (t + 1.0f) * (t - 1.0f) * (t - 2.0f) / 2.0f;
                w[2] = -(t + 1.0f) * t * (t - 2.0f) / 2.0f;
                w[3] = (t + 1.0f) * t * (t - 1.0f) / 6.0f;
            } else {
                const f32 u = 1.0f - t;
                // At t = 0 these weights are 1/6, 2/3, 1/6, 0, so the curve smooths the keys and
                // in general does not pass through them.
                w[0] = u * u * u / 6.0f;
                w[1] = t * t * t / 2.0f - t * t + 2.0f / 3.0f;
                w[2] = -t * t * t / 2.0f + t * t / 2.0f + t / 2.0f + 1.0f / 6.0f;
                w[3] = t * t * t / 6.0f;
            }
            t = t + 0.01f;
        }
    }
}

// Reads a field as a wide value by its letter.
static long double KeyFieldRead(const u8* p, char letter) {
    switch (letter) {
    case 'l': {
        u32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 'F':
    case 'f': {
        f32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 'S': {
        s16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 's': {
        u16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 'C':
        return (s8)*p;
    case 'c':
        return *p;
    // The remaining letters that KeyRecordLayout accepts are all signed 32-bit; it has already
    // stopped the program on others.
    default: {
        s32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Integers truncate toward zero to 32 bits (64 for 'l') and keep their low bytes; values
// beyond that range keep the low bytes of the saturated value.
static void KeyFieldWrite(u8* p, char letter, long double sum) {
    if (letter == 'F' || letter == 'f') {
        const f32 v = (f32)sum;
        std::memcpy(p, &v, 4);
        return;
    }
    s64 wide;
    if (letter == 'l') {
        // Written as a negated comparison so that a NaN also lands here instead of reaching the
        // cast.
        if (!(sum > -9.2233720368547758e18L))
            wide = INT64_MIN;
        else if (sum >= 9.2233720368547758e18L)
            wide = INT64_MAX;
        else
            wide = (s64)sum;
    } else {
        if (!(sum > -2147483649.0L))
            wide = INT32_MIN;
        else if (sum >= 2147483648.0L)
            wide = INT32_MIN; //! the processor's conversion gives 0x80000000
        else
            wide = (s32)sum;
    }
    // The detour through 64 bits lets 'l' keep values from 2147483648 to 4294967295, which a
    // signed 32-bit conversion would lose.
    const u32 low = (u32)wide;
    switch (KeyFieldWidth(letter)) {
    case 4:
        std::memcpy(p, &low, 4);
        break;
    case 2: {
        const u16 v = (u16)low;
        std::memcpy(p, &v, 2);
        break;
    }
    default:
        *p = (u8)low;
        break;
    }
}

void KeyRecordInterpolate(const KeyRecordSet* set, f32 position) {
    if (set == nullptr || set->keys == nullptr || set->output == nullptr || set->layout == nullptr) return;
    const s32 n = set->keyCount;
    // Three keys are the least for which the index choices below stay inside the array. The
    // negated range test also refuses a NaN position.
    if (n < 3 || !(position >= 0.0f && position < (f32)n)) {
        // A camera asks every frame: the refusal is said at most once a second.
        GameLogRefuse("key records", "KeyRecordInterpolate: position %f outside %d keys", (double)position, n);
        return;
    }
    s32 offsets[64];
    // One slot is needed for the record size after the last field, so 63 letters is the longest
    // layout accepted.
    if (std::strlen(set->layout) >= sizeof offsets / sizeof offsets[0]) {
        GameLogRefuse("key records", "KeyRecordInterpolate: layout \"%s\" too long", set->layout);
        return;
    }
    const s32 fields = KeyRecordLayout(set->layout, offsets);
    const s32 size = offsets[fields];

    const s32 d = (s32)std::floor(position);
    // The fraction is cut to a hundredth, not rounded: position 2.5 gives key 2 and row 50.
    s32 k = (s32)(100.0f * (position - (f32)d));
    if (k > 100) k = 100;
    const f32* w = SplineWeights[set->basis == SPLINE_BASIS_BSPLINE ? 1 : 0][k];

    s32 idx[4];
    // With 6 keys, position 2.5 blends keys 1, 2, 3, 4, while 5.25 blends 4, 5, 0, 1 and so runs
    // back towards the first key.
    if (d == 0) {
        idx[0] = n - 1, idx[1] = 0, idx[2] = 1, idx[3] = 2;
    } else if (d == n - 2) {
        idx[0] = n - 3, idx[1] = n - 2, idx[2] = n - 1, idx[3] = 0;
    } else if (d == n - 1) {
        idx[0] = n - 2, idx[1] = n - 1, idx[2] = 0, idx[3] = 1;
    } else {
        idx[0] = d - 1, idx[1] = d, idx[2] = d + 1, idx[3] = d + 2;
    }

    const u8* keys = (const u8*)set->keys;
    u8* out = (u8*)set->output;
    for (s32 f = 0; f < fields; f++) {
        const char letter = set->layout[f];
        long double sum = 0.0L;
        for (s32 j = 0; j < 4; j++)
            sum += (long double)w[j] * KeyFieldRead(keys + idx[j] * size + offsets[f], letter);
        KeyFieldWrite(out + offsets[f], letter, sum);
    }
}
