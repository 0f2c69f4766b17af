// Shared set-up of the headless cue kit's tests: the library started, a heap over the test's
// area, a renderer, one sound object and an empty sheet to load cues into.
#pragma once
#include <vector>

#include "platform/audio.h"
#include "platform/audio_headless.h"

namespace cuetest {

struct CueScene {
    plat::CueObject heap, renderer, object, sheet;
};

// False when the kit's library does not start; the objects are made either way.
[[nodiscard]] inline bool CueSceneStart(plat::HeadlessCueKit& kit, std::vector<char>& area, CueScene* s) {
    const bool started = kit.HeapLibraryStart();
    s->heap = kit.HeapCreate(area.data(), area.size());
    s->renderer = kit.RendererCreate(s->heap);
    s->object = kit.SoundObjectCreate(s->heap, "Tutorial", s->renderer);
    s->sheet = kit.SheetCreate(s->heap);
    return started;
}

} // namespace cuetest
