// The small shared answers of the character modules, on bare records: the plain requests (an
// action and a motion each), the grab request, the path requests and the lookup by character id.
#include <gtest/gtest.h>

#include "src/figure/figure_common.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/task.h"

namespace {

struct Answer {
    u8 code;
    u8 action;
    s16 motion;
};

// The requests every module answers with an action and a motion only.
constexpr Answer kPlain[] = {
    {4, 7, 13}, {5, 10, 74}, {6, 8, 13}, {8, 10, 23}, {25, 53, 56}, {27, 55, 57},
};

TEST(FigureCommon, PlainRequestsSetTheirActionAndMotion) {
    for (const Answer& a : kPlain) {
        SCOPED_TRACE(a.code);
        TaskData1 d{};
        PlayerWork pw{};
        d.action = 1;
        d.status = 0x2500;
        pw.motion.request = 3;
        pw.breath = 40;
        EXPECT_EQ(FigurePlainRequest(&d, &pw, a.code), 1);
        EXPECT_EQ(d.action, a.action);
        EXPECT_EQ(pw.motion.request, a.motion);
        EXPECT_EQ(d.status, 0x2500); // the caller clears its own bits
        EXPECT_EQ(pw.breath, a.code == 25 ? 0 : 40);
    }
}

TEST(FigureCommon, OtherRequestsAreLeftToTheModule) {
    for (u8 code : {0, 1, 7, 9, 16, 17, 24, 26, 28, 37}) {
        SCOPED_TRACE(code);
        TaskData1 d{};
        PlayerWork pw{};
        d.action = 1;
        pw.motion.request = 3;
        pw.breath = 40;
        EXPECT_EQ(FigurePlainRequest(&d, &pw, code), 0);
        EXPECT_EQ(d.action, 1);
        EXPECT_EQ(pw.motion.request, 3);
        EXPECT_EQ(pw.breath, 40);
    }
}

TEST(FigureCommon, GrabRequestHoldsTheGrabber) {
    struct Case {
        u16 clearBits;
        u16 statusAfter; // from 0x2508 | 0x1
    };
    for (const Case& c : {Case{0x2508, (u16)(0x1 | PLST_HOLDING)}, Case{0x2008, (u16)(0x501 | PLST_HOLDING)}}) {
        SCOPED_TRACE(c.clearBits);
        TaskData1 d{};
        PlayerWork pw{};
        Task grabber{};
        TaskData1 grabberData{};
        grabber.data1 = &grabberData;
        grabberData.status = 0x2;
        pw.grabber = &grabber;
        d.status = 0x2508 | 0x1;
        FigureHoldGrabber(&d, &pw, c.clearBits);
        EXPECT_EQ(pw.held, &grabber);
        EXPECT_EQ(pw.grabber, nullptr);
        EXPECT_EQ(grabberData.status, 0x8002);
        EXPECT_EQ(d.action, 21);
        EXPECT_EQ(pw.motion.request, 35);
        EXPECT_EQ(d.status, c.statusAfter);
    }
    // Nobody holding on: the hands stay empty, the stand and the bits as before.
    TaskData1 d{};
    PlayerWork pw{};
    FigureHoldGrabber(&d, &pw, 0x2508);
    EXPECT_EQ(pw.held, nullptr);
    EXPECT_EQ(d.action, 21);
    EXPECT_EQ(d.status, PLST_HOLDING);
}

TEST(FigureCommon, PathRequestPutsARunnerOnThePath) {
    TaskData1 d{};
    PlayerWork pw{};
    pw.phys.jogSpeed = 1.0f;
    pw.pathDist = 12.0f;
    d.action = 0;
    d.status = 0x501;
    pw.spd.x = 0.5f;
    EXPECT_EQ(FigurePathRequest(&d, &pw), 0);
    EXPECT_EQ(d.status, 0x501);
    EXPECT_EQ(pw.pathDist, 12.0f);
    pw.spd.x = 1.5f; // faster than a jog
    EXPECT_EQ(FigurePathRequest(&d, &pw), 0);
    EXPECT_EQ(d.status, 0x2001);
    EXPECT_EQ(pw.pathDist, 0.0f);
    d.action = PLACT_RUN;
    d.status = 0x400;
    pw.spd.x = 0.0f;
    pw.pathDist = 3.0f;
    EXPECT_EQ(FigurePathRequest(&d, &pw), 0);
    EXPECT_EQ(d.status, 0x2000);
    EXPECT_EQ(pw.pathDist, 0.0f);
}

TEST(FigureCommon, PathRunStartsAtThePathsBeginning) {
    TaskData1 d{};
    PlayerWork pw{};
    d.action = 0;
    d.status = 0x501;
    pw.pathDist = 7.0f;
    FigurePathRunStart(&d, &pw);
    EXPECT_EQ(d.action, 2);
    EXPECT_EQ(pw.motion.request, 8);
    EXPECT_EQ(pw.pathDist, 0.0f);
    EXPECT_EQ(d.status, 0x2001);
}

TEST(FigureCommon, LookupByCharacterId) {
    int items[3] = {10, 20, 30};
    constexpr s8 ids[3] = {4, 5, 15};
    EXPECT_EQ(FigureOfCharId(items, ids, 4), &items[0]);
    EXPECT_EQ(FigureOfCharId(items, ids, 15), &items[2]);
    EXPECT_EQ(FigureOfCharId(items, ids, 16), nullptr);
    EXPECT_EQ(FigureOfCharId(items, ids, -1), nullptr);
}

} // namespace
