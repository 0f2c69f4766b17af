// Angle, vector, float, model-tree and formatting helpers, and the draw-control word saves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "platform/system.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/utility.h"
#include "tests/support/log_count.h"

namespace {

TEST(Utility, AngleApproach) {
    struct Case {
        KZS_ANGLE current, target, step, expect;
    };
    const Case cases[] = {
        {0xFFF0, 0x0010, 0x40, 0x0010}, // across the wrap, within the step
        {0, 0x8000, 0x100, 0xFF00},     // signed difference -32768: steps backwards
        {0x1000, 0x3000, 0x100, 0x1100}, {0x3000, 0x1000, 0x100, 0x2F00},
        {0x0010, 0xFFF0, 0x10, 0x0000},                                   // one step down lands on 0
        {0x0010, 0xFFF0, 0x8, 0x0008},   {0xFFF0, 0x7000, 0x100, 0x00F0}, // result reduced to 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(AngleApproach(c.current, c.target, c.step), c.expect)
            << std::hex << c.current << " " << c.target;
    EXPECT_EQ(AngleDistance(0, 0x8000), 32768);
    EXPECT_EQ(AngleDistance(0x10, 0xFFF0), 0x20);
    EXPECT_EQ(AngleDiff(0x0001, 0xFFFF), 2);
    EXPECT_EQ(AngleDiff(0xFFFF, 0x0001), -2);
}

TEST(Utility, VectorAngles) {
    const KZS_VECTOR x = {1, 0, 0}, y = {0, 1, 0}, nx = {-1, 0, 0};
    const KZS_VECTOR z = {0, 0, 1}, nz = {0, 0, -1};
    EXPECT_EQ(VecAngleBetween(nullptr, &x, &x), 0);
    EXPECT_EQ(VecAngleBetween(nullptr, &x, &nx), 0x8000);
    EXPECT_EQ(VecAngleBetween(nullptr, &x, &y), 0x4000);
    EXPECT_EQ(VecAngleBetween(&z, &x, &y), 0xC000); // z is along x cross y
    EXPECT_EQ(VecAngleBetween(&nz, &x, &y), 0x4000);

    KZS_ANGLE out[3] = {0x77, 0, 0};
    const KZS_VECTOR fwd = {0, 0, -1}, right = {1, 0, 0}, down = {0, -1, 0};
    VecDirectionAngles(&fwd, nullptr, out);
    EXPECT_EQ(out[0], 0x77); // not written
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    VecDirectionAngles(&right, nullptr, out);
    EXPECT_EQ(out[1], 0x4000);
    VecDirectionAngles(&down, nullptr, out);
    EXPECT_EQ(out[2], 0x4000);
    VecDirectionAngles(&right, &fwd, out);
    EXPECT_EQ(out[1], 0x4000);
    VecDirectionAngles(&fwd, &right, out);
    EXPECT_EQ(out[1], -0x4000);
}

// A place in a cycle: never negative, 0 for a period of 0 or less, and a period past 32 bits kept.
TEST(Utility, CyclePlaces) {
    const struct {
        s64 count, period, place;
    } cases[] = {{7, 3, 1},  {-1, 3, 2}, {5, 0, 0}, {5, -4, 0},
                 {7, 3 * (s64)0x55555556u - 2, 7}, {0x1'0000'0001LL, 0x1'0000'0000LL, 1}};
    for (const auto& c : cases) EXPECT_EQ(CyclePlace(c.count, c.period), c.place) << c.count << " " << c.period;
}

TEST(Utility, Floats) {
    EXPECT_EQ(FloatWrap(-1.0f, 360.0f), 359.0f);
    EXPECT_EQ(FloatWrap(5.0f, 0.0f), 0.0f);
    EXPECT_EQ(FloatWrap(725.0f, 360.0f), 5.0f);
    EXPECT_EQ(FloatWrap(5.0f, -360.0f), -355.0f);
    EXPECT_EQ(FloatApproach(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(FloatApproach(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_EQ(FloatApproach(9.0f, 10.0f, 3.0f), 10.0f);
}

TEST(Utility, TreeNodesDepthFirst) {
    // a
    // +- b - c (b's sibling)
    // |  +- d
    // +- e (a's sibling)
    KZS_OBJECT n[5] = {};
    KZS_OBJECT *a = &n[0], *b = &n[1], *c = &n[2], *d = &n[3], *e = &n[4];
    a->child = b;
    a->sibling = e;
    b->child = d;
    b->sibling = c;
    KZS_OBJECT* list[8] = {a};
    s32 counter = 0;
    EXPECT_EQ(ObjectTreeListNodes(list, &counter, 8), 5);
    KZS_OBJECT* expect[5] = {a, b, d, c, e};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(list[i], expect[i]) << i;
    // A list too short is filled up to its end.
    KZS_OBJECT* small[3] = {a};
    counter = 0;
    EXPECT_EQ(ObjectTreeListNodes(small, &counter, 3), 3);
    EXPECT_EQ(small[2], d);
    // A looping chain (corrupt data) stops at the capacity.
    KZS_OBJECT loop = {};
    loop.sibling = &loop;
    KZS_OBJECT* ll[4] = {&loop};
    counter = 0;
    EXPECT_EQ(ObjectTreeListNodes(ll, &counter, 4), 4);
    // The player's motion code lists its model at every motion change: a tree too large for the
    // list is named once, not at each listing.
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int change = 0; change < 3; change++) {
        counter = 0;
        ObjectTreeListNodes(ll, &counter, 4);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "more than 4 nodes"), 1u) << log;
}

TEST(Utility, DrawControlWords) {
    DrawCtrlFlags = 0x0F;
    DrawCtrlSave();
    DrawCtrlSet(0x100);
    DrawCtrlClear(0x3);
    EXPECT_EQ(DrawCtrlFlags, 0x10Cu);
    DrawCtrlRestore();
    EXPECT_EQ(DrawCtrlFlags, 0x0Fu);
    StripFlagAndMask = 1;
    StripFlagOrMask = 2;
    StripMasksSave();
    StripMasksSet(4, 8);
    EXPECT_EQ(StripFlagAndMask, 5u);
    EXPECT_EQ(StripFlagOrMask, 10u);
    StripMasksRestore();
    EXPECT_EQ(StripFlagAndMask, 1u);
    EXPECT_EQ(StripFlagOrMask, 2u);

    // An effect's bits go into the draw-control word and the texture attribute, and both come
    // back as they were (bits the words held already included).
    KzTexState state = {};
    KzTexState* keptState = kzCurrentTexState;
    kzCurrentTexState = &state;
    state.attribute = 0x94000020u;
    DrawCtrlFlags = 0x820u;
    const RenderWordsKept kept = RenderWordsAdd(0x800, 0x800);
    EXPECT_EQ(DrawCtrlFlags, 0x820u);
    EXPECT_EQ(state.attribute, 0x94000820u);
    DrawCtrlFlags = 0x10;
    RenderWordsAdd(0x820, 0x800);
    EXPECT_EQ(DrawCtrlFlags, 0x830u);
    RenderWordsRestore(kept);
    EXPECT_EQ(DrawCtrlFlags, 0x820u);
    EXPECT_EQ(state.attribute, 0x94000020u);
    kzCurrentTexState = nullptr; // without a texture state only the draw-control word changes
    DrawCtrlFlags = 0;
    const RenderWordsKept none = RenderWordsAdd(0x800, 0x800);
    EXPECT_EQ(DrawCtrlFlags, 0x800u);
    RenderWordsRestore(none);
    EXPECT_EQ(DrawCtrlFlags, 0u);
    kzCurrentTexState = keptState;
}

TEST(Utility, Formatter) {
    char buf[64];
    char* end = buf + 10;
    char* first = DecimalDigitsBackward(end, 4096);
    EXPECT_EQ(std::string(first, end), "4096");
    first = DecimalDigitsBackward(end, 0);
    EXPECT_EQ(std::string(first, end), "0");

    struct Case {
        const char* format;
        u32 arg;
        const char* expect;
    };
    const Case cases[] = {
        {"%05d", (u32)-42, "-0042"},
        {"%-4x|", 255, "ff  |"},
        {"%+u", 7, "+7"},
        {"%+d", 7, "+7"},
        {"%d", (u32)-2147483647 - 1, "-2147483648"},
        {"%6d|", (u32)-5, "    -5|"},
        {"%08X", 0xBEEF, "0000BEEF"},
        {"%u", 0xFFFFFFFFu, "4294967295"},
        {"[%c]", 'Q', "[Q]"},
        {"a%%b", 1, "ab"},     // '%' prints nothing
        {"x%3qy", 1, "x   y"}, // unknown letter: nothing, padded to the width
        {"%-05d|", 3, "00003|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiniFormat(buf, sizeof buf, c.format, &c.arg, 1), (s32)std::strlen(c.expect)) << c.format;
        EXPECT_STREQ(buf, c.expect) << c.format;
    }
    // Unknown letters take an argument too.
    EXPECT_EQ(MiniSprintf(buf, sizeof buf, "%%%d-%s-%d", 99, 5, "ab", 6), 6);
    EXPECT_STREQ(buf, "5-ab-6");
    MiniSprintf(buf, sizeof buf, "\\PRS\\xbla_menu_%d\\xbla_menu_%d.dds", 3, 12);
    EXPECT_STREQ(buf, "\\PRS\\xbla_menu_3\\xbla_menu_12.dds");
    // The destination's capacity holds.
    char small[6];
    std::memset(small, 'Z', sizeof small);
    EXPECT_EQ(MiniSprintf(small, 5, "%s", "abcdefgh"), 4);
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(small[5], 'Z');
    // Conversions beyond the given arguments print nothing.
    EXPECT_EQ(MiniFormat(buf, sizeof buf, "%d%d", nullptr, 0), 0);
}

TEST(Utility, LoadMeterWithoutRate) {
    TickRate = 0;
    TickCounter = -500;
    EXPECT_EQ(FrameLoadSinceStart(), 0);
    TickRate = 240 * 1000; // 1000 ticks a frame
    TickCounter = -500;
    EXPECT_EQ(FrameLoadSinceStart(), 500 * 1000 / 1000);
    EXPECT_EQ(FrameLoadTotal, 500);
    TickCounter = -750;
    EXPECT_EQ(FrameLoadSinceMark(), 250);
    TickRate = 0;
}

} // namespace
