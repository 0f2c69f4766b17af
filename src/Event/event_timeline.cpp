// Cut-scene effect timeline. Minimal stand-in (see event_timeline.h).
#include "src/Event/event_timeline.h"

#include "src/OBJECT/ef_message.h"
#include "src/Text.h"

u32 EventOverlayColour = 0;
u32 EventBackColour = 0;

namespace {
struct VoiceRow {
    s32 key;  // event x 1000 + voice; -1 ends the table
    s32 clip; // index in the event voice archive
};
// The rows run in clip order from the first event line to the last one of the staff-roll
// event. Only these two rows are known here; a key between them plays no voice.
const VoiceRow kVoiceTable[] = {{10, 0}, {210210, 719}, {-1, -1}};
} // namespace

void EventTimelineClear() {
    EventOverlayColour = 0;
    EventBackColour = 0;
}

void EventTimelineReset() {}

void EventTimelineStep() {}

s32 EventOpeningTextStart() {
    return 0;
}

s32 EventOpeningTextStep() {
    return 1;
}

s32 EventVoiceClip(s32 key) {
    for (const VoiceRow* r = kVoiceTable; r->key >= 0; r++)
        if (r->key == key) return r->clip;
    return -1;
}

Task* EventSubtitleOpen(s32 type, const char* text, s32 time) {
    Task* t = MsgWinOpen(type, text, time, TextLanguage);
    if (MsgWindow* w = MsgWinRecord(t)) {
        w->canvas.y = (u16)(w->canvas.y + 30);
        w->canvas.panelColour = 0;
    }
    return t;
}
