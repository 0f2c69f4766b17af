// The quit box: layout in both styles, the default button, wrapping, the copied text and the
// answers (a cancel answer asks again).
#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/system.h"
#include "platform/window.h"
#include "port/message_box.h"
#include "port/shell/winmain.h"

TEST(MessageBoxTest, LayoutOfBothStyles) {
    XMessageBoxMetrics m; // base units 8 x 16, screen 1024, cells 7 x 13
    struct Case {
        u32 flags;
        s32 messageTop, yesX;
    } cases[] = {{0, 16, -1}, {XMB_NEWER_STYLE, 32, -2}};
    for (const Case& c : cases) {
        XMessageBoxParams p;
        p.styleFlags = c.flags;
        CXDialogTemplate d("ZELVARO 2", "Quit?", p, m);
        ASSERT_EQ(d.itemCount, 3);
        EXPECT_EQ(d.style, 0x90C80880u);
        EXPECT_EQ(d.messageRect.top, c.messageTop);
        EXPECT_EQ(d.messageRect.right, 5 * 7 + 28);
        const s32 minW = c.flags ? 76 + 12 : 76; // 38 x 8 / 4 (+ 6 x 8 / 4)
        EXPECT_EQ(d.labelWidths[XMB_LABEL_YES], minW);
        const CXDialogItem* yes = d.items[1];
        const CXDialogItem* no = d.items[2];
        EXPECT_EQ(d.items[0]->id, 1001);
        EXPECT_EQ(d.items[0]->classCode, XMB_CLASS_STATIC);
        EXPECT_EQ(yes->id, 6);
        EXPECT_EQ(no->id, 7);
        EXPECT_EQ(yes->style, 0x50010000u);
        EXPECT_EQ(no->style, 0x50010001u); // Enter answers "&No"
        EXPECT_EQ(d.defaultButtonId, 7);
        const s32 total = 2 * minW + 6;
        EXPECT_EQ(d.boxWidth, total + 32);
        const s32 x0 = c.yesX == -1 ? (d.boxWidth - total) / 2 : d.boxWidth - total - 16;
        EXPECT_EQ(yes->x, x0 * 4 / 8);
        EXPECT_EQ(no->x, (x0 + minW + 6) * 4 / 8);
        EXPECT_EQ(d.boxWidthDu, d.boxWidth * 4 / 8);
    }
}

TEST(MessageBoxTest, LongMessagesWrapAtHalfTheScreenPlus80) {
    XMessageBoxMetrics m;
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word ";
    s32 w = 0, h = 0;
    XMessageBoxMeasure(text, m.screenWidth / 2 + 80, m, &w, &h);
    EXPECT_LE(w, m.screenWidth / 2 + 80);
    EXPECT_EQ(h, 4 * m.lineHeight); // 300 cells at 84 per line
    XMessageBoxMeasure("a\nb", 1000, m, &w, &h);
    EXPECT_EQ(h, 2 * m.lineHeight);
}

TEST(MessageBoxTest, CopiedTextFramesCaptionMessageAndLabels) {
    XMessageBoxParams p;
    CXDialogTemplate d("ZELVARO 2", "Really?", p, XMessageBoxMetrics{});
    const std::string dash = std::string(27, '-') + "\r\n";
    EXPECT_EQ(d.ClipboardText(),
              dash + "ZELVARO 2\r\n" + dash + "Really?\r\n" + dash + "Yes   No   \r\n" + dash);
    std::string copied;
    XMessageBoxClipboardSet = [](const std::string& t) {
        plat::Record("copied " + std::to_string(t.size()));
    };
    plat::RecordClear();
    XMessageBoxCopy(d);
    EXPECT_EQ(plat::RecordedWith("copied").size(), 1u);
}

TEST(MessageBoxTest, AnswersAreTheButtonIdentifiers) {
    for (int answer : {plat::ANSWER_YES, plat::ANSWER_NO}) {
        plat::RecordClear();
        plat::MessageBoxAnswerSet(answer);
        EXPECT_EQ(XMessageBoxShow(0, "Quit?"), answer);
        EXPECT_EQ(plat::RecordedWith("message.box").at(0), "message.box ZELVARO 2|Quit?");
    }
    plat::MessageBoxAnswerSet(plat::ANSWER_YES);
}

TEST(MessageBoxTest, QuitQuestionCopiesOnCtrlCAndAsksAgainAfterCancel) {
    // The main window's quit question, answered Ctrl+C, Esc, the close box, then "No".
    void (*previous)(const std::string&) = XMessageBoxClipboardSet;
    XMessageBoxClipboardSet = [](const std::string& t) { plat::Record("copied " + t); };
    plat::RecordClear();
    plat::MessageBoxAnswersQueue(
        {plat::ANSWER_COPY_KEYS, plat::ANSWER_CANCEL, plat::ANSWER_CANCEL, plat::ANSWER_NO});
    EXPECT_EQ(QuitConfirm(0), plat::ANSWER_NO);
    EXPECT_EQ(plat::RecordedWith("message.box").size(), 4u); // shown again after each
    const std::vector<std::string> copied = plat::RecordedWith("copied");
    ASSERT_EQ(copied.size(), 1u);
    const std::string dash = std::string(27, '-') + "\r\n";
    EXPECT_EQ(copied[0].rfind("copied " + dash + "ZELVARO 2\r\n" + dash, 0), 0u);
    EXPECT_NE(copied[0].find(dash + "Yes   No   \r\n" + dash), std::string::npos);
    // With the queue used up, the standing answer holds again.
    EXPECT_EQ(QuitConfirm(0), plat::ANSWER_YES);
    XMessageBoxClipboardSet = previous;
}

TEST(MessageBoxTest, TheBoxWrapsAtThisScreensWidthAndOwnsNoFullScreenWindow) {
    plat::HeadlessReset();
    // Sixty five-cell words at 7 pixels a cell: a 1024-pixel screen wraps at 502 pixels (14
    // words a line, 5 lines), an 800-pixel one at 390 (11 words a line, 6 lines).
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word ";
    XMessageBoxParams p;
    p.styleFlags = XMB_NEWER_STYLE;
    const struct { int screen, lines; } cases[] = {{1024, 5}, {800, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        plat::MetricSet(plat::Metric::ScreenWidth, c.screen);
        const XMessageBoxMetrics m = XMessageBoxSystemMetrics();
        EXPECT_EQ(m.screenWidth, c.screen);
        CXDialogTemplate d("ZELVARO 2", text, p, m);
        EXPECT_EQ(d.messageRect.bottom, c.lines * 13 + 61);
    }
    // The owner: the given window, else the main one; a full-screen window owns no box.
    auto proc = [](plat::WindowId, const plat::Event&) -> intptr_t { return 0; };
    ASSERT_TRUE(plat::WindowClassRegister(plat::ProgramInstance(), "BoxOwnerTest", proc, 0));
    const plat::WindowId framed =
        plat::WindowCreate("BoxOwnerTest", "framed", plat::WindowStyle::Captioned, 0, 0, 640, 480);
    const plat::WindowId full =
        plat::WindowCreate("BoxOwnerTest", "full", plat::WindowStyle::Popup, 0, 0, 640, 480);
    ASSERT_NE(framed, 0);
    ASSERT_NE(full, 0);
    EXPECT_EQ(XMessageBoxOwner(framed), framed);
    EXPECT_EQ(XMessageBoxOwner(0), framed);
    EXPECT_EQ(XMessageBoxOwner(full), plat::WindowId(0));
    plat::HeadlessReset();
}
