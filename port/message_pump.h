// The window-message pump for loops that run outside the main loop (the blocking movie player):
// at most one waiting message a call is taken, translated and dispatched, as the main loop does.
#pragma once

enum class PumpResult { None, Handled, Quit };

// Handles one waiting message; Quit when the message was the quit message.
PumpResult MessagePumpOne();
// Posts the quit message that ends the main loop.
void MessageQuitPost();
// Counts a presented frame toward the headless window's controls.
void MessageFramePresented();
