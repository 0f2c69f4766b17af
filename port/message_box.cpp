// The custom message box of the quit question.
//! Placeholder: see the header.
#include "port/message_box.h"

int XMessageBoxShow(plat::WindowId owner, const char* text) {
    plat::MessageBeep();
    return plat::MessageBoxShow(owner, text, "ZELVARO 2", plat::MessageButtons::YesNo, plat::MessageIcon::None);
}
