// The custom message box of the quit question: a caption, a wrapped message and the buttons
// "&Yes" (6) and "&No" (7, the default button), laid out from the dialog base units and the
// message font, and run modally until a button answers it (Esc and the close box do nothing).
// Ctrl+C copies the whole box as text. The box is shown through the platform's modal box; the
// template keeps the layout and the items.
#pragma once
#include <string>

#include "platform/system.h"
#include "base/types.h"

// Options of a box; the quit question passes defaults apart from the visual style.
struct XMessageBoxParams {
    s32 x = 0, y = 0;                                       // 0, 0: centred over the owner
    u32 styleFlags = 0;                                     // XMB_NEWER_STYLE
    s32 icon = 0;                                           // none
    u32 textColour = 0xFFFFFFFFu, backColour = 0xFFFFFFFFu; // system colours
};
constexpr u32 XMB_NEWER_STYLE = 1u << 1;

// What the layout is made from: dialog base units, the screen width and the message font's
// character cell (headless: fixed-width measurement).
struct XMessageBoxMetrics {
    s32 baseX = 8, baseY = 16;
    s32 screenWidth = 1024;
    s32 charWidth = 7, lineHeight = 13;
};

struct XRect {
    s32 left, top, right, bottom;
};

constexpr s32 XMB_BUTTON_LABELS = 19;
constexpr s32 XMB_ITEM_MAX = 20;
constexpr s32 XMB_ID_YES = 6, XMB_ID_NO = 7, XMB_ID_CANCEL = 2, XMB_ID_MESSAGE = 1001;
constexpr s32 XMB_LABEL_YES = 17, XMB_LABEL_NO = 9;
constexpr u32 XMB_BOX_STYLE = 0x90C80880u;
constexpr u16 XMB_CLASS_BUTTON = 0x80, XMB_CLASS_STATIC = 0x82;

class CXDialogItem {
  public:
    CXDialogItem(u32 style, s32 x, s32 y, s32 cx, s32 cy, s32 id, u16 classCode, const std::string& text);
    virtual ~CXDialogItem() = default;
    u32 style;
    u32 exStyle = 0;
    s32 x, y, cx, cy; // dialog units
    s32 id;
    u16 classCode;
    std::string text;
};

class CXDialogTemplate {
  public:
    CXDialogTemplate(const std::string& caption, const std::string& message, const XMessageBoxParams& params,
                     const XMessageBoxMetrics& metrics);
    virtual ~CXDialogTemplate();
    bool NewerStyle() const { return (params.styleFlags & XMB_NEWER_STYLE) != 0; }
    // The text Ctrl+C puts on the clipboard (at most 8192 characters).
    std::string ClipboardText() const;

    u32 style = XMB_BOX_STYLE;
    std::string message, caption;
    std::string labels[XMB_BUTTON_LABELS];
    s32 labelWidths[XMB_BUTTON_LABELS] = {};
    CXDialogItem* items[XMB_ITEM_MAX] = {};
    s32 itemCount = 0;
    s32 nextId = XMB_ID_MESSAGE;
    s32 defaultButton = 2;
    s32 defaultButtonId = 0;
    XMessageBoxParams params;
    XMessageBoxMetrics metrics;
    XRect messageRect = {};
    s32 boxWidth = 0, boxHeight = 0;     // pixels
    s32 boxWidthDu = 0, boxHeightDu = 0; // dialog units
    s32 result = -1;
    s32 done = 0;

  private:
    bool ItemAdd(CXDialogItem* item);
};

// The default text of a button label (0-18); empty outside.
const char* XMessageBoxLabel(s32 index);
// Width and height in pixels of text wrapped at wrapWidth (tabs every eight cells).
void XMessageBoxMeasure(const std::string& text, s32 wrapWidth, const XMessageBoxMetrics& metrics, s32* width,
                        s32* height);

// The metrics of this system: the primary screen's width from the platform; the dialog base
// units and the font cell are the fixed ones of the headless measurement.
XMessageBoxMetrics XMessageBoxSystemMetrics();
// The window a box is shown over: the given one, else the program's main window; none when that
// window is a full-screen (pop-up) window.
plat::WindowId XMessageBoxOwner(plat::WindowId given);

// Shows text with caption "ZELVARO 2", the buttons "&Yes" and "&No" and a beep as it opens;
// returns the pressed button's identifier (6 or 7; -1 when no box could be shown).
int XMessageBoxShow(plat::WindowId owner, const char* text);
// Runs a built box until a button answers it; the pressed button's identifier.
int XMessageBoxRun(CXDialogTemplate* dialog, plat::WindowId owner);
// Puts the box's text on the clipboard (Ctrl+C). Tests may replace where it goes.
extern void (*XMessageBoxClipboardSet)(const std::string& text);
void XMessageBoxCopy(const CXDialogTemplate& dialog);
