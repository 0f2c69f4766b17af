// Whole-file loading and PRS expansion. Files are read through the port's resource reader on
// the worker thread; compressed images are placed at the top of the work buffer and expanded
// from its bottom up, so a load needs no scratch allocation.
#include "src/file_ctl.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/resource_file.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

alignas(32) u8 FileWorkBuffer[FILE_WORK_BUFFER_SIZE];

// ---------------------------------------------------------------------------------------------
// PRS expansion
//
// Control bits are taken least significant bit first, eight from each control byte; a control
// byte is read from the stream when a bit is needed and the previous eight are used up.
//   1            literal byte
//   0 0 h l, o   copy 2 + 2h + l bytes from offset o - 256
//   0 1, b0 b1   w = b0 + 256 b1; 0 ends the stream; copy from offset (w >> 3) - 8192,
//                (b0 & 7) + 2 bytes, or n + 1 bytes with one more byte n when b0 & 7 is 0
// The control byte is kept with a marker bit above its eight bits: when only the marker is
// left (the value 1), the next control byte is due.
// ---------------------------------------------------------------------------------------------

namespace {

enum PrsStatus : s32 {
    PRS_END = 1,        // end code reached
    PRS_NEAR_END = 0,   // the fast loop stops: fewer bytes left than one code may read
    PRS_TRUNCATED = -1, // the stream ends before its end code
    PRS_BACKWARD = -2,  // a copy from before the start of the output
    PRS_OVERRUN = -3,   // the output would pass the destination's capacity
};

struct PrsState {
    const u8* ip;
    const u8* iend;
    u8* op;
    u8* obase;
    u8* oend;
    u32 ctrl;
};

// The most stream bytes one code reads: one control byte (a code needs at most four bits)
// and three data bytes.
constexpr s32 PRS_MAX_CODE_BYTES = 4;

// Copies n bytes (at most 8) between blocks that do not overlap, writing exactly those bytes:
// two loads that may overlap each other, then two stores.
__attribute__((always_inline)) inline void PrsCopySmall(u8* dst, const u8* src, u32 n) {
    if (n >= 4) {
        u32 a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else if (n >= 2) {
        u16 a, b;
        std::memcpy(&a, src, 2);
        std::memcpy(&b, src + n - 2, 2);
        std::memcpy(dst, &a, 2);
        std::memcpy(dst + n - 2, &b, 2);
    } else if (n == 1) {
        *dst = *src;
    }
}

// Copies n bytes (1 to 8) without a branch on n: two word stores that write the bytes of dst
// after the n back as they were (read before anything is stored), so dst needs eight bytes
// of room and src eight bytes to read.
__attribute__((always_inline)) inline void PrsCopyKeeping(u8* dst, const u8* src, u32 n) {
    // The low n bytes of two words.
    static constexpr u32 kTake[9][2] = {{0, 0},      {0xFF, 0},     {0xFFFF, 0},     {0xFFFFFF, 0}, {~0u, 0},
                                        {~0u, 0xFF}, {~0u, 0xFFFF}, {~0u, 0xFFFFFF}, {~0u, ~0u}};
    u32 s0, s1, d0, d1;
    std::memcpy(&s0, src, 4);
    std::memcpy(&s1, src + 4, 4);
    std::memcpy(&d0, dst, 4);
    std::memcpy(&d1, dst + 4, 4);
    d0 = (s0 & kTake[n][0]) | (d0 & ~kTake[n][0]);
    d1 = (s1 & kTake[n][1]) | (d1 & ~kTake[n][1]);
    std::memcpy(dst, &d0, 4);
    std::memcpy(dst + 4, &d1, 4);
}

// Copies 4 to 16 bytes that do not overlap their source, writing exactly those bytes: four
// words that may overlap each other (no store can change a byte still to be read).
__attribute__((always_inline)) inline void PrsCopyWords(u8* dst, const u8* src, u32 n) {
    const u32 second = std::min(n - 4, 4u);
    const u32 third = n >= 8 ? n - 8 : 0;
    u32 w;
    std::memcpy(&w, src, 4);
    std::memcpy(dst, &w, 4);
    std::memcpy(&w, src + second, 4);
    std::memcpy(dst + second, &w, 4);
    std::memcpy(&w, src + third, 4);
    std::memcpy(dst + third, &w, 4);
    std::memcpy(&w, src + n - 4, 4);
    std::memcpy(dst + n - 4, &w, 4);
}

// Copies len bytes from dist bytes back, byte by byte in effect (overlapping copies repeat).
// Nothing is written past the copy: bytes of the destination behind the expanded data stay
// as they were.
__attribute__((always_inline)) inline void PrsCopy(u8*& op, u32 dist, u32 len) {
    const u8* from = op - dist;
    if (dist >= 16 && len >= 4) {
        // Blocks of eight bytes down to the last 4 to 16, then those in one step without a
        // branch on their length (each source block lies wholly behind the bytes it writes).
        while (len > 16) {
            std::memcpy(op, from, 8);
            op += 8;
            from += 8;
            len -= 8;
        }
        PrsCopyWords(op, from, len);
        op += len;
    } else if (dist >= 8) {
        // Blocks of up to eight bytes: each source block lies wholly behind the bytes it writes.
        if (len > 8) {
            do {
                std::memcpy(op, from, 8);
                op += 8;
                from += 8;
                len -= 8;
            } while (len > 8);
        }
        PrsCopySmall(op, from, len);
        op += len;
    } else if (dist == 1) {
        std::memset(op, op[-1], len);
        op += len;
    } else {
        while (len-- != 0)
            *op++ = *from++;
    }
}

template <bool Checked> __attribute__((always_inline)) inline s32 PrsDecode(PrsState& s) {
    const u8* ip = s.ip;
    const u8* const iend = s.iend;
    u8* op = s.op;
    u8* const obase = s.obase;
    u8* const oend = s.oend;
    u32 ctrl = s.ctrl;
    // The fast loop runs while a code's worth of stream is left (ip below this).
    const u8* const ilimit = iend - std::min<ptrdiff_t>(iend - ip, PRS_MAX_CODE_BYTES - 1);
    s32 status;

#define PRS_NEED(n)                                                                                          \
    do {                                                                                                     \
        if (Checked && iend - ip < (n)) {                                                                    \
            status = PRS_TRUNCATED;                                                                          \
            goto out;                                                                                        \
        }                                                                                                    \
    } while (0)
#define PRS_BIT(b)                                                                                           \
    do {                                                                                                     \
        if (ctrl == 1) {                                                                                     \
            PRS_NEED(1);                                                                                     \
            ctrl = 0x100u | *ip++;                                                                           \
        }                                                                                                    \
        (b) = ctrl & 1;                                                                                      \
        ctrl >>= 1;                                                                                          \
    } while (0)

    for (;;) {
        if (!Checked && ip >= ilimit) {
            status = PRS_NEAR_END;
            goto out;
        }
        if (!Checked && ctrl == 1) {
            // A control byte is due. Control bytes of eight literal bits (all of an
            // incompressible stretch) move their eight bytes in one step each.
            if (*ip == 0xFF) {
                // Whole blocks of a control byte and its eight literals that the room allows,
                // keeping a code's worth of stream behind the last.
                ptrdiff_t blocks = std::min((iend - ip - PRS_MAX_CODE_BYTES) / 9, (oend - op) / 8);
                while (blocks >= 2 && ip[0] == 0xFF && ip[9] == 0xFF) {
                    std::memcpy(op, ip + 1, 8);
                    std::memcpy(op + 8, ip + 10, 8);
                    op += 16;
                    ip += 18;
                    blocks -= 2;
                }
                if (blocks >= 1 && ip[0] == 0xFF) {
                    std::memcpy(op, ip + 1, 8);
                    op += 8;
                    ip += 9;
                }
            }
            ctrl = 0x100u | *ip++;
        }
        u32 bit;
        PRS_BIT(bit);
        if (bit) {
            if (!Checked && iend - ip >= 8 && oend - op >= 8) {
                // A run of literal bits: this one and all that follow it in this control byte
                // are taken at once.
                u32 more = (u32)__builtin_ctz(~ctrl);
                const u32 left = 31u - (u32)__builtin_clz(ctrl);
                if (more > left) more = left;
                const u32 run = more + 1;
                PrsCopyKeeping(op, ip, run);
                op += run;
                ip += run;
                ctrl >>= more;
                continue;
            }
            PRS_NEED(1);
            if (op >= oend) {
                status = PRS_OVERRUN;
                goto out;
            }
            *op++ = *ip++;
            continue;
        }
        u32 len, dist;
        PRS_BIT(bit);
        if (bit) {
            PRS_NEED(2);
            const u32 b0 = ip[0];
            const u32 w = b0 | (u32)ip[1] << 8;
            ip += 2;
            if (w == 0) {
                status = PRS_END;
                goto out;
            }
            dist = 8192 - (w >> 3);
            len = (b0 & 7) + 2;
            if (Checked) {
                if (len == 2) {
                    PRS_NEED(1);
                    len = (u32)*ip++ + 1;
                }
            } else {
                // The count byte is read whether the length needs it or not.
                const u32 counted = len == 2;
                len += ((u32)ip[0] - 1) & (0u - counted);
                ip += counted;
            }
        } else {
            u32 h, l;
            PRS_BIT(h);
            PRS_BIT(l);
            len = 2 + (h << 1 | l);
            PRS_NEED(1);
            dist = 256 - (u32)*ip++;
        }
        if (dist > (u32)(op - obase)) {
            status = PRS_BACKWARD;
            goto out;
        }
        if (len > (u32)(oend - op)) {
            status = PRS_OVERRUN;
            goto out;
        }
        PrsCopy(op, dist, len);
    }
#undef PRS_BIT
#undef PRS_NEED

out:
    s.ip = ip;
    s.op = op;
    s.ctrl = ctrl;
    return status;
}

} // namespace

s32 PrsExpand(const void* source, u32 sourceLength, void* destination, u32 capacity) {
    if (source == nullptr || sourceLength == 0) {
        GameLogWarn("PrsExpand: empty stream");
        return -1;
    }
    if (destination == nullptr) capacity = 0;
    PrsState s;
    s.ip = (const u8*)source;
    s.iend = s.ip + sourceLength;
    s.obase = (u8*)destination;
    s.op = s.obase;
    s.oend = s.obase + capacity;
    s.ctrl = 0x100u | *s.ip++;

    s32 status = PrsDecode<false>(s);
    if (status == PRS_NEAR_END) status = PrsDecode<true>(s);
    const u32 at = (u32)(s.op - s.obase);
    switch (status) {
    case PRS_END:
        return (s32)at;
    case PRS_TRUNCATED:
        GameLogWarn("PrsExpand: stream of %u bytes ends before its end code (output %u bytes)", sourceLength,
                    at);
        return -1;
    case PRS_BACKWARD:
        GameLogWarn("PrsExpand: copy from before the start of the output (output %u bytes)", at);
        return -1;
    default:
        GameLogWarn("PrsExpand: output exceeds the capacity of %u bytes", capacity);
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------------------------

static u32 RoundUp(u32 value, u32 unit) {
    return (value + unit - 1) & ~(unit - 1);
}

void (*FileErrorHook)(const char* name) = nullptr;

s32 FileLoadWhole(const char* name, s32* sizeOut, void* buffer, u32 capacity) {
    if (name == nullptr || buffer == nullptr) return -1;
    int32_t size = 0;
    // An empty file counts as unreadable.
    if (ResourceFileLoad(name, buffer, &size, capacity) != 0 || size <= 0) {
        if (FileErrorHook) FileErrorHook(name);
        return -1;
    }
    if (sizeOut != nullptr) *sizeOut = size;
    return 0;
}

void* FileLoadNew(const char* name) {
    return FileLoadNewSized(name, nullptr);
}

void* FileLoadNewSized(const char* name, u32* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    int32_t size = 0;
    if (name == nullptr || ResourceFileSizeGet(name, &size) != 0 || size <= 0) return nullptr;
    u8* block = (u8*)MemAllocG((u32)size, "file_ctl", 1041);
    if (block == nullptr) return nullptr;
    // The image passes through the work buffer; a file larger than it is read straight into
    // the block.
    u8* image = (u32)size <= FILE_WORK_BUFFER_SIZE ? FileWorkBuffer : block;
    s32 got = 0;
    if (FileLoadWhole(name, &got, image, (u32)size) != 0) {
        MemFreeG(block, "file_ctl", 1055);
        return nullptr;
    }
    if (image != block) std::memcpy(block, image, (u32)got);
    std::memset(block + got, 0, (u32)(size - got));
    if (sizeOut) *sizeOut = (u32)got;
    return block;
}

void FileFree(void* block) {
    MemFreeG(block, "file_ctl", 1091);
}

void* FilePrsLoadNew(const char* name) {
    return FilePrsLoadNewSized(name, nullptr);
}

void* FilePrsLoadNewSized(const char* name, u32* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    int32_t size = 0;
    if (name == nullptr || ResourceFileSizeGet(name, &size) != 0 || size <= 0) return nullptr;
    const u32 top = RoundUp((u32)size, 2048);
    if (top > FILE_WORK_BUFFER_SIZE) {
        GameLogWarn("FilePrsLoadNew: %s (%d bytes) does not fit the work buffer", name, size);
        return nullptr;
    }
    u8* image = FileWorkBuffer + FILE_WORK_BUFFER_SIZE - top;
    s32 got = 0;
    if (FileLoadWhole(name, &got, image, top) != 0) return nullptr;
    // The expansion may grow up to the compressed image, never into it.
    const s32 expanded = PrsExpand(image, (u32)got, FileWorkBuffer, FILE_WORK_BUFFER_SIZE - top);
    if (expanded < 0) {
        GameLogWarn("FilePrsLoadNew: %s is not a valid PRS stream", name);
        return nullptr;
    }
    const u32 rounded = RoundUp((u32)expanded, 4);
    u8* block = (u8*)MemAllocG(rounded, "file_ctl", 1128);
    if (block == nullptr) return nullptr;
    std::memcpy(block, FileWorkBuffer, (u32)expanded);
    std::memset(block + expanded, 0, rounded - (u32)expanded);
    if (sizeOut) *sizeOut = (u32)expanded;
    return block;
}

s32 FilePrsLoadTo(const char* name, void* destination, u32 capacity) {
    if (destination == nullptr) return -1;
    const u8* dst = (const u8*)destination;
    if (dst < FileWorkBuffer + FILE_WORK_BUFFER_SIZE && dst + capacity > FileWorkBuffer) {
        GameLogWarn("FilePrsLoadTo: %s: the destination lies in the work buffer", name ? name : "");
        return -1;
    }
    s32 got = 0;
    if (FileLoadWhole(name, &got, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0) return -1;
    if (PrsExpand(FileWorkBuffer, (u32)got, destination, capacity) < 0) {
        // The expansion stopped part way: what it wrote is cleared, so that no half-expanded
        // image (new bytes before, the destination's old ones after) is taken for the file.
        std::memset(destination, 0, capacity);
        GameLogWarn("FilePrsLoadTo: %s is not a valid PRS stream", name);
        return -1;
    }
    return 0;
}
