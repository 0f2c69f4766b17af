// The custom message box of the quit question (see the header).
#include "port/message_box.h"

#include <algorithm>
#include <new>

#include "platform/record.h"
#include "platform/window.h"

namespace {
constexpr s32 kButtonSpacing = 6;
// Cancel answers and clipboard copies both use up one of these rounds.
constexpr s32 kAskLimit = 64; // answers of "no button" before the box counts as failed

// The order must match the XMB_LABEL_ indices used by the constructor, with one entry for each of
// the XMB_BUTTON_LABELS. The ampersands mark the access keys; ClipboardText strips them.
const char* const kLabels[XMB_BUTTON_LABELS] = {
    "&Abort",
    "Cancel",
    "&Continue",
    "Don't ask me again",
    "Don't tell me again",
    "Don't show again",
    "&Help",
    "&Ignore",
    "I&gnore All",
    "&No",
    "N&o to All",
    "OK",
    "Re&port",
    "&Retry",
    "&Skip",
    "S&kip All",
    "&Try Again",
    "&Yes",
    "Y&es to All",
};

// The product is formed in 64 bits so it cannot overflow, and the quotient is cut towards zero: 12
// * 13 / 8 gives 19. A zero divisor gives -1.
s32 MulDiv(s32 a, s32 b, s32 c) {
    return c ? static_cast<s32>((static_cast<int64_t>(a) * b) / c) : -1;
}

// Characters (code points) of UTF-8 text.
s32 CharCount(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
    // counts once.
    s32 n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The first max characters of UTF-8 text.
std::string CharPrefix(const std::string& text, s32 max) {
    s32 n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts just before the lead byte of the first character too many, so a multi-byte
            // character is never split.
            if (n == max) return text.substr(0, i);
            ++n;
        }
    }
    return text;
}

void ClipboardRecord(const std::string& text) {
    plat::Record("clipboard.set " + text);
}
} // namespace

// Replaceable hook for the copy keys; with null, XMessageBoxCopy does nothing.
void (*XMessageBoxClipboardSet)(const std::string& text) = ClipboardRecord;

const char* XMessageBoxLabel(s32 index) {
    return (index >= 0 && index < XMB_BUTTON_LABELS) ? kLabels[index] : "";
}

// Works in whole character cells and converts to pixels at the end. Cell width and wrap width are
// raised to at least 1, which prevents a division by zero.
void XMessageBoxMeasure(const std::string& text, s32 wrapWidth, const XMessageBoxMetrics& m, s32* width,
                        s32* height) {
    const s32 cell = std::max(1, m.charWidth);
    const s32 wrapCells = std::max(1, wrapWidth / cell);
    s32 lines = 0, widest = 0;
    size_t start = 0;
    // The <= makes empty text count as one line and a trailing line break add an empty one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Word wrap of one paragraph, tabs to the next multiple of eight cells.
        s32 col = 0, inked = 0; // cells used, and up to the end of the last word
        size_t i = 0;
        ++lines;
        while (i < line.size()) {
            size_t wordEnd = line.find_first_of(" \t", i);
            if (wordEnd == std::string::npos) wordEnd = line.size();
            s32 word = CharCount(line.substr(i, wordEnd - i));
            // With 10 cells, "hello world" breaks: 6 used plus 5 is over 10, giving two lines, 5
            // cells wide. The col > 0 test leaves an overlong word whole on its own line, so the
            // result can be wider than the wrap width.
            if (col > 0 && col + word > wrapCells) {
                widest = std::max(widest, inked);
                ++lines;
                col = 0;
            }
            col += word;
            // Taken before the separator is added, so the single space at a break does not widen
            // the line.
            inked = col;
            // A tab moves to the next multiple of eight: from 5 to 8, and from 8 to 16.
            if (wordEnd < line.size()) col = line[wordEnd] == '\t' ? (col / 8 + 1) * 8 : col + 1;
            i = wordEnd + (wordEnd < line.size() ? 1 : 0);
        }
        widest = std::max(widest, inked);
        start = end + 1;
    }
    *width = widest * cell;
    *height = lines * m.lineHeight;
}

CXDialogItem::CXDialogItem(u32 style_, s32 x_, s32 y_, s32 cx_, s32 cy_, s32 id_, u16 classCode_,
                           const std::string& text_)
    : style(style_), x(x_), y(y_), cx(cx_), cy(cy_), id(id_), classCode(classCode_), text(text_) {}

// Takes ownership in every case: an item that does not fit is deleted here, so the caller must not
// use the pointer after a false result.
bool CXDialogTemplate::ItemAdd(CXDialogItem* item) {
    if (!item) return false;
    if (itemCount >= XMB_ITEM_MAX) {
        delete item;
        return false;
    }
    items[itemCount++] = item;
    return true;
}

// Measures in pixels first, then stores the items in dialog units, pixels * 4 / baseX across and *
// 8 / baseY down. The order is fixed: the message size sets the button row, and both set the box
// size.
CXDialogTemplate::CXDialogTemplate(const std::string& caption_, const std::string& message_,
                                   const XMessageBoxParams& params_, const XMessageBoxMetrics& metrics_)
    : message(CharPrefix(message_, 65535)), caption(CharPrefix(caption_, 65535)), params(params_),
      metrics(metrics_) {
    const s32 bx = std::max(1, metrics.baseX), by = std::max(1, metrics.baseY);
    const bool newer = NewerStyle();
    s32 minButtonW = MulDiv(38, bx, 4), buttonH = MulDiv(12, by, 8);
    if (newer) {
        minButtonW += MulDiv(6, bx, 4);
        buttonH += MulDiv(1, by, 8);
    }
    for (s32 i = 0; i < XMB_BUTTON_LABELS; ++i) {
        labels[i] = kLabels[i];
        s32 w = 0, h = 0;
        // The huge wrap width keeps each label on one line.
        XMessageBoxMeasure(labels[i], 1 << 20, metrics, &w, &h);
        // Text plus 20 pixels of padding, but not below the minimum. With baseX 6 the newer
        // style's minimum is 57 + 9 = 66, so "&Yes" at 6 pixels a character (24 + 20) gets 66.
        labelWidths[i] = std::max(w + 20, minButtonW);
    }

    const s32 wrap = newer ? metrics.screenWidth / 2 - 10 : metrics.screenWidth / 2 + 80;
    s32 w = 0, h = 0;
    XMessageBoxMeasure(message, wrap, metrics, &w, &h);
    // For a 200 x 32 text the newer style gives left 16, top 32, right 228, bottom 93.
    messageRect = XRect{16, newer ? 32 : 16, w + 28, newer ? h + 61 : h + 29};
    ItemAdd(new (std::nothrow) CXDialogItem(0x50000000u, messageRect.left * 4 / bx, messageRect.top * 8 / by,
                                            (messageRect.right - messageRect.left) * 4 / bx,
                                            (messageRect.bottom - messageRect.top) * 8 / by, nextId++,
                                            XMB_CLASS_STATIC, message));

    const s32 yesW = labelWidths[XMB_LABEL_YES], noW = labelWidths[XMB_LABEL_NO];
    const s32 total = yesW + noW + kButtonSpacing;
    const s32 top = messageRect.bottom + (newer ? 14 : 5);
    // The box fits the wider of message and button row, the latter with 16 pixels on each side.
    // For that 200-pixel text and two 66-pixel buttons: total 138, width max(244, 170) = 244.
    boxWidth = std::max(newer ? w + 44 : w + 28, total + 32);
    boxHeight = top + buttonH + 12;
    // The newer style aligns the row to the right with a margin of 16, here 244 - 138 - 16 = 90;
    // the other style centres it.
    const s32 x0 = newer ? boxWidth - total - 16 : (boxWidth - total) / 2;
    struct {
        s32 id, label, x, width;
    } const buttons[2] = {{XMB_ID_YES, XMB_LABEL_YES, x0, yesW},
                          {XMB_ID_NO, XMB_LABEL_NO, x0 + yesW + kButtonSpacing, noW}};
    for (s32 b = 0; b < 2; ++b) {
        // defaultButton counts from 1: 1 is Yes, 2 is No. Any other value marks neither and leaves
        // defaultButtonId as it was.
        const bool isDefault = b + 1 == defaultButton;
        ItemAdd(new (std::nothrow) CXDialogItem(isDefault ? 0x50010001u : 0x50010000u, buttons[b].x * 4 / bx,
                                                top * 8 / by, buttons[b].width * 4 / bx, buttonH * 8 / by,
                                                buttons[b].id, XMB_CLASS_BUTTON, labels[buttons[b].label]));
        if (isDefault) defaultButtonId = buttons[b].id;
    }
    boxWidthDu = boxWidth * 4 / bx;
    boxHeightDu = boxHeight * 8 / by;
}

CXDialogTemplate::~CXDialogTemplate() {
    for (s32 i = 0; i < itemCount; ++i)
        delete items[i];
    itemCount = 0;
}

// Caption, message and button row, separated by dashed lines. The caption and message limits keep
// the text of a two-button box well under the final 8192-character cap.
std::string CXDialogTemplate::ClipboardText() const {
    const char* const dashes = "---------------------------\r\n"; // 27 dashes
    std::string text = dashes;
    text += CharPrefix(caption, 1000);
    text += "\r\n";
    text += dashes;
    text += CharPrefix(message, 4000);
    text += "\r\n";
    text += dashes;
    for (s32 i = 0; i < itemCount; ++i) {
        // The message is an item as well, but it has already been written above.
        if (items[i]->classCode != XMB_CLASS_BUTTON) continue;
        std::string label = items[i]->text;
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        text += label + "   ";
    }
    text += "\r\n";
    text += dashes;
    return CharPrefix(text, 8192);
}

void XMessageBoxCopy(const CXDialogTemplate& dialog) {
    if (XMessageBoxClipboardSet) XMessageBoxClipboardSet(dialog.ClipboardText());
}

// Only the message and caption go to the platform's box, so the measured layout does not affect
// what is shown. Without a Yes or No the dialog's result is returned as it stood on entry, and a
// dialog already done is not shown again.
int XMessageBoxRun(CXDialogTemplate* dialog, plat::WindowId owner) {
    if (!dialog) return XMB_ID_CANCEL;
    owner = XMessageBoxOwner(owner);
    // Esc and the close box answer "cancel", which the box ignores: it asks again until a
    // button is pressed. Ctrl+C copies the box and it stays up. Any other answer means no box
    // could be shown.
    for (s32 ask = 0; ask < kAskLimit && !dialog->done; ++ask) {
        int answer = plat::MessageBoxShow(owner, dialog->message.c_str(), dialog->caption.c_str(),
                                          plat::MessageButtons::YesNo, plat::MessageIcon::None);
        if (answer == XMB_ID_YES || answer == XMB_ID_NO) {
            dialog->result = answer;
            dialog->done = 1;
        } else if (answer == plat::ANSWER_COPY_KEYS) {
            XMessageBoxCopy(*dialog);
        } else if (answer != XMB_ID_CANCEL) {
            break;
        }
    }
    return dialog->result;
}

XMessageBoxMetrics XMessageBoxSystemMetrics() {
    XMessageBoxMetrics metrics;
    const int screen = plat::MetricGet(plat::Metric::ScreenWidth);
    // A failed or zero reading keeps the default screen width.
    if (screen > 0) metrics.screenWidth = screen;
    return metrics;
}

// Falls back to the main window when none is given. A popup-style window, given or main, is not
// used as owner; if its state can't be read, it is kept.
plat::WindowId XMessageBoxOwner(plat::WindowId given) {
    const plat::WindowId owner = given ? given : plat::WindowMain();
    plat::WindowState state{};
    if (owner && plat::WindowStateGet(owner, &state) && state.style == plat::WindowStyle::Popup) return 0;
    return owner;
}

// Blocks until the question is settled. The style flag must be set before the template is built,
// because the constructor does the layout. Null text becomes an empty message, and a failed
// allocation answers cancel, so callers should test for the Yes id rather than for anything but
// No.
int XMessageBoxShow(plat::WindowId owner, const char* text) {
    XMessageBoxParams params;
    params.styleFlags |= XMB_NEWER_STYLE;
    CXDialogTemplate* dialog = new (std::nothrow)
        CXDialogTemplate("ZELVARO 2", text ? text : "", params, XMessageBoxSystemMetrics());
    plat::MessageBeep();
    if (!dialog) return XMB_ID_CANCEL;
    int result = XMessageBoxRun(dialog, owner);
    delete dialog;
    return result;
}
