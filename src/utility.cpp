// Small helpers: angles, directions, float stepping, model-tree node lists, draw-control
// word save and restore, the small formatter and the processing-load meter.
#include "src/utility.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/gamelog.h"
#include "src/task.h"

// ---------------------------------------------------------------------------------------------
// Angles
// ---------------------------------------------------------------------------------------------

KZS_ANGLE AngleApproach(KZS_ANGLE current, KZS_ANGLE target, KZS_ANGLE maxStep) {
    // The cast to 16 bits makes the step take the short way round: from 0xFFF0 to 0x0010 the
    // difference is 32, not -65504. Exactly half a turn apart gives -32768, so the angle then
    // moves downward.
    const s32 diff = (s16)(target - current);
    if (diff >= -maxStep && diff <= maxStep) return target;
    // The unsigned cast carries the step over the full turn: 0xFFF0 plus a step of 0x10 gives 0.
    return diff > 0 ? (u16)(current + maxStep) : (u16)(current - maxStep);
}

s32 AngleDiff(KZS_ANGLE a, KZS_ANGLE b) {
    return (s16)(a - b);
}

s32 AngleDistance(KZS_ANGLE a, KZS_ANGLE b) {
    const s32 d = (s16)(a - b);
    // d is held in 32 bits, so negating -32768 does not overflow, and 32768 still fits the
    // unsigned cast.
    return (u16)(d < 0 ? -d : d);
}

KZS_ANGLE VecAngleBetween(const KZS_VECTOR* normal, const KZS_VECTOR* a, const KZS_VECTOR* b) {
    const f32 d = a->x * b->x + a->y * b->y + a->z * b->z;
    KZS_ANGLE angle;
    // Rounding can take the dot product of two unit vectors slightly past 1 or -1, where acos has
    // no result, so both ends are settled without calling it.
    if (d <= -1.0f) {
        angle = 0x8000;
    } else if (d >= 1.0f) {
        angle = 0;
    } else {
        angle = kzFloatToInt(std::acos(d) * KZ_RADIANS_TO_ANGLE);
    }
    if (normal != nullptr) {
        const f32 cx = a->y * b->z - a->z * b->y;
        const f32 cy = a->z * b->x - a->x * b->z;
        const f32 cz = a->x * b->y - a->y * b->x;
        // Only the sign of this product counts, so normal need not have unit length. With a along
        // x, b along y and normal along z, the quarter turn 0x4000 becomes 0xC000.
        if (normal->x * cx + normal->y * cy + normal->z * cz > 0.0f) angle = 0x10000 - angle;
    }
    return angle;
}

// Yaw is 0 along -z and grows toward +x; pitch is positive for a negative y. Only ratios of the
// components matter, so v need not have unit length.
static void DirectionAngles(const KZS_VECTOR* v, KZS_ANGLE* yaw, KZS_ANGLE* pitch) {
    *yaw = kzFloatToInt(std::atan2(v->x, -v->z) * KZ_RADIANS_TO_ANGLE);
    *pitch = kzFloatToInt(std::atan2(-v->y, std::sqrt(v->x * v->x + v->z * v->z)) * KZ_RADIANS_TO_ANGLE);
}

void VecDirectionAngles(const KZS_VECTOR* v, const KZS_VECTOR* w, KZS_ANGLE* out) {
    KZS_ANGLE yaw, pitch;
    DirectionAngles(v, &yaw, &pitch);
    if (w != nullptr) {
        KZS_ANGLE wy, wp;
        DirectionAngles(w, &wy, &wp);
        yaw -= wy;
        pitch -= wp;
    }
    out[1] = yaw;
    out[2] = pitch;
}

// ---------------------------------------------------------------------------------------------
// Floats
// ---------------------------------------------------------------------------------------------

f32 FloatApproach(f32 current, f32 target, f32 step) {
    const f32 diff = target - current;
    // Returning target itself within one step stops the value from swinging around it: 0.9 toward
    // 1.0 by 0.25 gives 1.0. The test needs a step of 0 or more; a negative one fails it and moves
    // away from target.
    if (diff <= step && diff >= -step) return target;
    return diff > 0.0f ? current + step : current - step;
}

f32 FloatWrap(f32 a, f32 b) {
    if (b == 0.0f) return 0.0f;
    // floor rounds downward where fmod cuts toward zero, so a negative a also lands in the cycle:
    // -1 wrapped by 4 is -1 + 4 = 3.
    return a - b * std::floor(a / b);
}

s64 CyclePlace(s64 count, s64 period) {
    if (period <= 0) return 0;
    const s64 r = count % period;
    // The remainder takes the sign of count, so -1 in a period of 4 comes out as -1 and is moved
    // up to 3.
    return r < 0 ? r + period : r;
}

// ---------------------------------------------------------------------------------------------
// Model trees
// ---------------------------------------------------------------------------------------------

// Visits the node at list[*counter]; an iterative walk so that long sibling chains cannot
// exhaust the stack. The order is the same as the recursive walk: node, child subtree, then
// the sibling.
s32 ObjectTreeListNodes(KZS_OBJECT** list, s32* counter, s32 capacity) {
    if (list == nullptr || counter == nullptr || list[0] == nullptr || capacity <= 0) return 0;
    // Pending siblings of the nodes whose child subtree is being listed.
    KZS_OBJECT* pending[256];
    s32 depth = 0;
    KZS_OBJECT* node = list[*counter];
    // At the top of each pass node already stands at list[*counter]; the increment turns the
    // counter into both the number listed and the next free slot.
    for (;;) {
        (*counter)++;
        KZS_OBJECT* next = nullptr;
        if (node->child != nullptr) {
            // A sibling is saved only when the node also has a child, so neither a long sibling
            // chain nor a chain of only children uses up pending.
            if (node->sibling != nullptr) {
                if (depth == (s32)(sizeof pending / sizeof pending[0])) {
                    GameLogRefuse("model tree", "ObjectTreeListNodes: tree deeper than %d levels", depth);
                    return *counter;
                }
                pending[depth++] = node->sibling;
            }
            next = node->child;
        } else if (node->sibling != nullptr) {
            next = node->sibling;
        } else if (depth > 0) {
            // The sibling saved last belongs to the nearest ancestor, which keeps the recursive
            // order. If A has child B, and B has child D and sibling C, the list is A, B, D, C.
            next = pending[--depth];
        }
        if (next == nullptr) break;
        // Checked before the write, so list is never written at capacity or beyond; links that
        // form a loop cannot keep the walk going forever either.
        if (*counter >= capacity) {
            GameLogRefuse("model tree", "ObjectTreeListNodes: more than %d nodes", capacity);
            break;
        }
        list[*counter] = next;
        node = next;
    }
    return *counter;
}

// ---------------------------------------------------------------------------------------------
// Draw-control words
// ---------------------------------------------------------------------------------------------

static u32 SavedDrawCtrl;
static u32 SavedStripAnd;
static u32 SavedStripOr;

// There is one slot, so a second save before the restore overwrites the first value; these pairs
// cannot be nested.
void DrawCtrlSave() {
    SavedDrawCtrl = DrawCtrlFlags;
}
void DrawCtrlRestore() {
    DrawCtrlFlags = SavedDrawCtrl;
}
void DrawCtrlSet(u32 bits) {
    DrawCtrlFlags |= bits;
}
void DrawCtrlClear(u32 bits) {
    DrawCtrlFlags &= ~bits;
}

// The old words go back to the caller instead of into a static, so these pairs can nest if they
// are restored in reverse order. With no current texture state, the kept attribute is 0.
RenderWordsKept RenderWordsAdd(u32 ctrlBits, u32 attributeBits) {
    const RenderWordsKept kept = {DrawCtrlFlags, kzCurrentTexState ? kzCurrentTexState->attribute : 0u};
    DrawCtrlFlags |= ctrlBits;
    if (kzCurrentTexState) kzCurrentTexState->attribute |= attributeBits;
    return kept;
}

void RenderWordsRestore(const RenderWordsKept& kept) {
    DrawCtrlFlags = kept.ctrl;
    // This writes to whichever texture state is current now, so the same one must be current as
    // when RenderWordsAdd ran.
    if (kzCurrentTexState) kzCurrentTexState->attribute = kept.attribute;
}

// The strip masks have their own single slots, so this pair may overlap a DrawCtrlSave pair but
// not another of its own.
void StripMasksSave() {
    SavedStripAnd = StripFlagAndMask;
    SavedStripOr = StripFlagOrMask;
}

void StripMasksRestore() {
    StripFlagAndMask = SavedStripAnd;
    StripFlagOrMask = SavedStripOr;
}

// Both masks only gain bits here; call StripMasksSave first if StripMasksRestore is to take them
// off again.
void StripMasksSet(u32 andBits, u32 orBits) {
    StripFlagAndMask |= andBits;
    StripFlagOrMask |= orBits;
}

// ---------------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------------

char* DecimalDigitsBackward(char* end, u32 value) {
    // The digit is written before value is tested, so 0 still gives "0". The caller needs room for
    // up to 10 characters before end.
    do {
        *--end = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

namespace {

// Output with a hard end: bytes beyond capacity - 1 are dropped.
struct FormatOut {
    char* dst;
    u32 capacity;
    // Counts dropped characters too: "abcdef" into a capacity of 4 stores "abc" and leaves length
    // at 6, which MiniFormat cuts back to 3.
    u32 length;
    void Put(char c) {
        if (length + 1 < capacity) dst[length] = c;
        length++;
    }
};

} // namespace

s32 MiniFormat(char* destination, u32 capacity, const char* format, const u32* args, s32 argCount) {
    if (destination == nullptr || capacity == 0) return 0;
    FormatOut out = {destination, capacity, 0};
    s32 argIndex = 0;
    const char* p = format ? format : "";
    while (*p != '\0') {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        p++;
        bool left = false, plus = false, zero = false;
        // A 0 counts as a flag only before the width starts: "%08d" pads with zeros to 8, while
        // the 0 in "%10d" belongs to the width.
        for (;; p++) {
            if (*p == '-')
                left = true;
            else if (*p == '+')
                plus = true;
            else if (*p == '0')
                zero = true;
            else
                break;
        }
        u32 width = 0;
        while (*p >= '0' && *p <= '9') {
            // The width stops growing once it reaches 1000, so it cannot overflow; further digits
            // are still consumed.
            if (width < 1000) width = width * 10 + (u32)(*p - '0');
            p++;
        }
        const char conv = *p;
        if (conv == '\0') break;
        p++;
        const bool haveArg = argIndex < argCount && args != nullptr;
        // Advances even when the argument is missing or the letter is unknown, so "%%" also uses
        // up an argument and prints nothing.
        argIndex++;
        if (!haveArg) continue;
        const u32 arg = args[argIndex - 1];

        // The converted text before space padding: sign, zero padding, digits.
        char buf[48];
        char* const end = buf + sizeof buf;
        char* text = end;
        const char* str = nullptr; // 's' copies from the argument directly
        u32 strLen = 0;
        switch (conv) {
        case 'd':
        case 'u': {
            const bool neg = conv == 'd' && (s32)arg < 0;
            // Subtracting in unsigned arithmetic gives the right size even for the lowest s32,
            // 2147483648, which a signed negation could not hold.
            const u32 mag = neg ? 0u - arg : arg;
            text = DecimalDigitsBackward(end, mag);
            const char sign = neg ? '-' : (plus ? '+' : '\0');
            if (zero) {
                // The limit of 40 keeps zeros and sign inside the 48 bytes of buf; any wider
                // remainder becomes spaces below. For -42 with "%05d", two zeros are added and
                // then the sign, giving "-0042".
                const u32 room = width < 40 ? width : 40;
                while ((u32)(end - text) + (sign ? 1u : 0u) < room)
                    *--text = '0';
            }
            if (sign) *--text = sign;
            break;
        }
        case 'x':
        case 'X': {
            const char* digits = conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
            u32 v = arg;
            do {
                *--text = digits[v & 15];
                v >>= 4;
            } while (v != 0);
            if (zero) {
                const u32 room = width < 40 ? width : 40;
                while ((u32)(end - text) < room)
                    *--text = '0';
            }
            break;
        }
        case 'c':
            *--text = (char)arg;
            break;
        case 's':
            // The word is the string's address, so addresses must fit 32 bits. A null string
            // prints only its padding.
            str = (const char*)(uintptr_t)arg;
            if (str != nullptr)
                while (str[strLen] != '\0')
                    strLen++;
            break;
        default:
            break; // prints nothing
        }
        const u32 len = str ? strLen : (u32)(end - text);
        const u32 pad = width > len ? width - len : 0;
        if (!left)
            for (u32 i = 0; i < pad; i++)
                out.Put(' ');
        for (u32 i = 0; i < len; i++)
            out.Put(str ? str[i] : text[i]);
        if (left)
            for (u32 i = 0; i < pad; i++)
                out.Put(' ');
    }
    const u32 written = out.length < capacity ? out.length : capacity - 1;
    destination[written] = '\0';
    return (s32)written;
}

s32 MiniSprintf(char* destination, u32 capacity, const char* format, ...) {
    // Gather one word per conversion, in the type the conversion reads.
    u32 args[32];
    s32 count = 0;
    va_list ap;
    va_start(ap, format);
    // This scan must take one argument per conversion, just as MiniFormat does, or later
    // conversions would read the wrong words. After 32 it stops, and MiniFormat prints nothing for
    // the rest.
    for (const char* p = format ? format : ""; *p != '\0' && count < 32; p++) {
        if (*p != '%') continue;
        p++;
        while (*p == '-' || *p == '+' || (*p >= '0' && *p <= '9'))
            p++;
        if (*p == '\0') break;
        if (*p == 's')
            args[count++] = (u32)(uintptr_t)va_arg(ap, const char*);
        else
            args[count++] = va_arg(ap, u32);
    }
    va_end(ap);
    return MiniFormat(destination, capacity, format, args, count);
}

// ---------------------------------------------------------------------------------------------
// Processing-load meter
// ---------------------------------------------------------------------------------------------

s32 TickCounter;
u32 TickRate;
s32 FrameLoadMark;
s32 FrameLoadDisplayMark;
s32 FrameLoadTotal;
s32 FrameLoadDisplay;

// Thousandths of a frame; 0 while no tick rate is known.
static s32 TicksToLoad(s32 ticks) {
    // Also 0 for rates below 240, so the division below is never by zero. A rate of 48000000 gives
    // 200000 per frame, and 100000 ticks then give 500.
    const u32 perFrame = (TickRate / 4) / 60;
    if (perFrame == 0) return 0;
    return kzFloatToInt((f32)(u32)ticks / (f32)perFrame * 1000.0f);
}

s32 FrameLoadSinceStart() {
    // The counter runs downward from 0, so its negation is the time elapsed. Storing it as the
    // mark makes the next FrameLoadSinceMark measure from this call.
    const s32 ticks = -TickCounter;
    FrameLoadMark = ticks;
    FrameLoadTotal = TicksToLoad(ticks);
    return FrameLoadTotal;
}

s32 FrameLoadSinceMark() {
    // With a mark of 300 and the counter at -500, this gives 200 ticks; the mark then moves on, so
    // successive calls measure adjoining stretches.
    const s32 ticks = -TickCounter - FrameLoadMark;
    FrameLoadMark = -TickCounter;
    return TicksToLoad(ticks);
}

s32 FrameLoadSinceDisplay() {
    // Converts the stored mark without reading the counter: the result is the load up to the last
    // FrameDisplayMark, however late this is called.
    FrameLoadDisplay = TicksToLoad(FrameLoadDisplayMark);
    return FrameLoadDisplay;
}

void FrameDisplayMark() {
    // Taken before the level 6 tasks run, so their time is not part of the display load.
    FrameLoadDisplayMark = -TickCounter;
    TaskRunLevel(6);
}
