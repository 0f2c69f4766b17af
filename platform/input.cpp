// The process-wide input instance (see input.h).
#include "platform/input.h"

#include "platform/scripted_input.h"

namespace plat {

static Input* g_override;

Input& InputGet() {
    if (g_override) return *g_override;
    static ScriptedInput* defaultInput = new ScriptedInput();
    return *defaultInput;
}

void InputSet(Input* input) { g_override = input; }

} // namespace plat
