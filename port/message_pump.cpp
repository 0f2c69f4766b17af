// The window-message pump (see message_pump.h).
#include "port/message_pump.h"

#include "platform/window.h"

// Taking, translating and dispatching one waiting event at a time never blocks: EventPeek returns
// None first, and a false EventGet is reported as Quit.
PumpResult MessagePumpOne() {
    if (!plat::EventPeek()) return PumpResult::None;
    plat::Event event{};
    if (!plat::EventGet(&event)) return PumpResult::Quit;
    plat::EventTranslate(event);
    plat::EventDispatch(event);
    return PumpResult::Handled;
}

void MessageQuitPost() {
    plat::EventPostQuit(0);
}

void MessageFramePresented() {
    plat::WindowFramePresented();
}
