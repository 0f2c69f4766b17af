// The custom message box of the quit question.
//! Placeholder: the box is the platform's Yes/No message box (the headless one answers by
//! script); the custom dialog comes later.
#pragma once
#include "platform/system.h"

// Shows text with the buttons "&Yes" (6) and "&No" (7), caption "ZELVARO 2", a beep as it
// opens; returns the pressed button's identifier.
int XMessageBoxShow(plat::WindowId owner, const char* text);
