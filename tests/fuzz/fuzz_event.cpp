// Fuzz target: cut-scene files. Input: the little-endian lengths of the expanded scene file and of
// the motion file, the scene file, the motion file, then the expanded message list; the texture
// list is a fixed valid one. Event 2 is loaded as a story step's queue asks for it (scene and
// motion files converted, motion numbers resolved, the message list found); each scene's layers
// are drawn at a few frames with every cut, its cameras posed and its subtitle texts measured;
// then the event is released.
#include <cstring>
#include <string>
#include <vector>

#include "src/Event/event_mode.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Text.h"
#include "src/card.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/event_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_event {

ResourceFolder* folder = nullptr;

std::string Packed(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packed = PrsEncode(data, size);
    return std::string(packed.begin(), packed.end());
}

void SetUp() {
    folder = new ResourceFolder();
    TextLanguage = 0; // the files below are the Japanese set
    const std::vector<uint8_t> list = EventTexListImage(2);
    folder->Put("EVENT/e0002texlist.prs", Packed(list.data(), list.size()));
    kzInitMatrixStack();
}

// The input's three parts; false when the lengths do not fit.
bool Split(const uint8_t* data, size_t size, size_t* scene, size_t* motion, size_t* at) {
    *at = 0;
    *scene = FuzzTakeWord(data, size, at);
    *motion = FuzzTakeWord(data, size, at);
    if (*at > size) return false;
    if (*scene > size - *at) *scene = size - *at;
    if (*motion > size - *at - *scene) *motion = size - *at - *scene;
    return true;
}

void Play() {
    const EventHeader* h = EventData;
    for (s32 s = 0; h && s <= h->lastScene && s < 8; s++) {
        const EventSceneRec& sc = h->scenes[s];
        EventScene = s;
        for (f32 frame : {1.0f, 7.0f}) {
            EventSceneFrame = frame;
            EventCutTimer = frame;
            const s32 cuts = sc.cuts ? (sc.cuts->count < 4 ? sc.cuts->count : 4) : 1;
            for (s32 c = 0; c < (cuts > 0 ? cuts : 1); c++) {
                EventCutIndex = c;
                for (s32 layer = 0; layer < EVENT_LAYERS; layer++) {
                    kzInitMatrixStack();
                    EventDrawLayer(s, layer, 0);
                }
            }
            for (s32 i = 0; i < sc.cameraCount && i < 4; i++) {
                KZS_CAMERA camera{};
                KZS_VECTOR pos, vector;
                KZS_ANGLE roll = 0, angle = 0;
                const KzCameraMotionOut out = {&pos, &vector, &roll, &angle};
                kzGetMotionCamera(&out, &camera, sc.cameras[i], frame);
            }
        }
    }
    EventMessageListSelect();
    for (s32 i = 0; EventMessages && i < EventMessages->count && i < 64; i++)
        if (const char* text = EventMessages->entries[i].text) (void)std::strlen(text);
}

int FuzzOne(const uint8_t* data, size_t size) {
    size_t scene = 0, motion = 0, at = 0;
    if (!Split(data, size, &scene, &motion, &at)) return 0;
    folder->Put("EVENT/e0002.prs", Packed(data + at, scene));
    folder->Put("EVENT/e0002motion.bin", std::string((const char*)data + at + scene, motion));
    const size_t rest = at + scene + motion;
    folder->Put("EVENT/evmesH0.prs", Packed(data + rest, size - rest));
    Progress.currentStory = 1;
    for (s32& q : EventQueue)
        q = -1;
    EventQueue[0] = 2;
    EventQueueIndex = 0;
    EventLoadState = 0;
    s32 r = -1;
    for (int i = 0; i < 8 && r == -1; i++)
        r = EventLoad();
    if (r == 2) {
        EventCurrent = 2;
        Play();
    }
    EventEnd();
    EventLoadState = 0;
    return 0;
}

FuzzTargetRegistrar registrar({"event", FuzzOne, SetUp});

} // namespace fuzz_event
