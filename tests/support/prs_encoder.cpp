// PRS encoder: control bits are written least significant bit first into a control byte that
// is placed in the stream where the expander will need its first bit, so control and data
// bytes interleave exactly as the expander reads them. The compressor finds matches with hash
// chains over a window of 8191 bytes and picks the cheapest code for each.
#include "tests/support/prs_encoder.h"

#include <cassert>
#include <cstring>

void PrsWriter::Bit(int bit) {
    if (used_ == 8) {
        control_ = out_.size();
        out_.push_back(0);
        used_ = 0;
    }
    if (bit) out_[control_] |= (uint8_t)(1u << used_);
    used_++;
}

void PrsWriter::Byte(uint8_t byte) {
    out_.push_back(byte);
}

void PrsWriter::Literal(uint8_t byte) {
    Bit(1);
    Byte(byte);
}

void PrsWriter::ShortCopy(int offset, int length) {
    assert(offset >= -256 && offset <= -1 && length >= 2 && length <= 5);
    const int n = length - 2;
    Bit(0);
    Bit(0);
    Bit(n >> 1);
    Bit(n & 1);
    Byte((uint8_t)(offset + 256));
}

void PrsWriter::LongCopy(int offset, int length) {
    assert(offset >= -8192 && offset <= -1 && length >= 3 && length <= 9);
    const unsigned w = (unsigned)(offset + 8192) << 3 | (unsigned)(length - 2);
    Bit(0);
    Bit(1);
    Byte((uint8_t)w);
    Byte((uint8_t)(w >> 8));
}

void PrsWriter::LongCopyCounted(int offset, int length) {
    assert(offset >= -8191 && offset <= -1 && length >= 1 && length <= 256);
    const unsigned w = (unsigned)(offset + 8192) << 3;
    Bit(0);
    Bit(1);
    Byte((uint8_t)w);
    Byte((uint8_t)(w >> 8));
    Byte((uint8_t)(length - 1));
}

void PrsWriter::End() {
    Bit(0);
    Bit(1);
    Byte(0);
    Byte(0);
}

namespace {

constexpr int kWindow = 8191; // farthest usable distance for every long form
constexpr int kMaxMatch = 256;
constexpr int kHashBits = 15;
constexpr int kChainDepth = 24;

inline uint32_t Hash3(const uint8_t* p) {
    const uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Emits one copy of length within the limits of the forms for this distance.
void EmitCopy(PrsWriter& w, int dist, int len) {
    if (dist <= 256 && len <= 5) {
        w.ShortCopy(-dist, len);
    } else if (len <= 9) {
        w.LongCopy(-dist, len);
    } else {
        w.LongCopyCounted(-dist, len);
    }
}

} // namespace

std::vector<uint8_t> PrsEncode(const uint8_t* data, size_t size) {
    PrsWriter w;
    std::vector<int32_t> head((size_t)1 << kHashBits, -1);
    std::vector<int32_t> prev(size, -1);
    std::vector<int32_t> lastPair(65536, -1); // latest position of each two-byte pair
    auto insert = [&](size_t p) {
        if (p + 2 <= size) lastPair[(size_t)data[p] | (size_t)data[p + 1] << 8] = (int32_t)p;
        if (p + 3 > size) return;
        const uint32_t h = Hash3(data + p);
        prev[p] = head[h];
        head[h] = (int32_t)p;
    };

    size_t pos = 0;
    while (pos < size) {
        int bestLen = 0, bestDist = 0;
        const size_t remain = size - pos;
        const int maxLen = remain < (size_t)kMaxMatch ? (int)remain : kMaxMatch;
        // Two-byte matches only pay off as short copies: look a little way back for them.
        if (maxLen >= 2) {
            const int32_t p2 = lastPair[(size_t)data[pos] | (size_t)data[pos + 1] << 8];
            if (p2 >= 0 && pos - (size_t)p2 <= 256) {
                bestLen = 2;
                bestDist = (int)(pos - (size_t)p2);
            }
        }
        if (maxLen >= 3) {
            int32_t cand = head[Hash3(data + pos)];
            for (int depth = 0; cand >= 0 && depth < kChainDepth; depth++, cand = prev[cand]) {
                const int dist = (int)(pos - (size_t)cand);
                if (dist > kWindow) break;
                const uint8_t* a = data + cand;
                const uint8_t* b = data + pos;
                if (a[bestLen < maxLen ? bestLen : 0] != b[bestLen < maxLen ? bestLen : 0]) continue;
                int len = 0;
                while (len < maxLen && a[len] == b[len])
                    len++;
                // A longer match wins; the short form makes near three-to-five byte copies
                // cheaper than far ones.
                if (len > bestLen || (len == bestLen && len <= 5 && dist <= 256 && bestDist > 256)) {
                    bestLen = len;
                    bestDist = dist;
                    if (len == maxLen) break;
                }
            }
        }
        // A two-byte copy exists only in the short form.
        if (bestLen == 2 && bestDist > 256) bestLen = 0;
        if (bestLen >= 2) {
            EmitCopy(w, bestDist, bestLen);
            for (int i = 0; i < bestLen; i++)
                insert(pos + (size_t)i);
            pos += (size_t)bestLen;
        } else {
            w.Literal(data[pos]);
            insert(pos);
            pos++;
        }
    }
    w.End();
    return w.Bytes();
}
