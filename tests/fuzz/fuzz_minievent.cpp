// Fuzz target: mini-event files. Input: the little-endian length of the expanded mini-event file,
// that file, then the expanded message list; the script is a fixed valid one. Mini event 117 is
// loaded as a stage loads it (file converted, messages found); its camera motion is posed at a
// few frames and run for a few frames through the camera's motion mode as the event starts it,
// every actor's groups are drawn with their motions, and the subtitle texts of its message list
// are measured.
#include <cstring>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Event/loader.h"
#include "src/Event/minievent.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Text.h"
#include "src/keyframe.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/task.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/event_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_minievent {

ResourceFolder* folder = nullptr;
TaskData1 player;
PlayerWork playerWork;
const KZS_VECTOR kOrigin = {0.0f, 0.0f, 0.0f};

// The camera motion as the event starts it (turned about the origin), run for a few frames by
// the camera task and ended again.
void CameraMotionRun(const KZS_MOTION* motion) {
    const CameraMotionRequest request = {1.0f, 0x2000, motion, &kOrigin, CAMERA_MOTION_PIVOT, nullptr};
    for (s32 level = 14; level < 16; level++)
        CameraReleaseLevel(0, level);
    if (CameraStartMotion(0, &request) != 1) return;
    for (s32 frame = 0; frame < 4; frame++)
        TaskRunLevel(0);
    CameraEndMotion(0);
}

std::string Packed(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packed = PrsEncode(data, size);
    return std::string(packed.begin(), packed.end());
}

void SetUp() {
    folder = FuzzResourceFolder();
    TextLanguage = 0; // the files below are the Japanese set
    MiniEventSpec spec;
    spec.subtitles = {{2, 30}, {10, 30}};
    const std::vector<uint8_t> script = MiniEventScriptImage(spec);
    folder->Put("EVENT/me0117_0.scr", std::string(script.begin(), script.end()));
    kzInitMatrixStack();
    SplineTablesInit();
    PlayerData1Tbl[0] = &player;
    PlayerWorkTbl[0] = &playerWork;
    CameraCreate(1);
    TaskRunLevel(0); // the camera's first exec installs its base mode
}

int FuzzOne(const uint8_t* data, size_t size) {
    size_t at = 0;
    size_t first = FuzzTakeWord(data, size, &at);
    if (at > size) return 0;
    if (first > size - at) first = size - at;
    folder->Put("EVENT/me0117.prs", Packed(data + at, first));
    folder->Put("EVENT/evmesD0.prs", Packed(data + at + first, size - at - first));
    if (MiniEventLoad(117) == 1) {
        const MiniEventHeader* h = MiniEventLoaded();
        CameraMotionRun(h->camera);
        for (f32 frame : {0.0f, 5.0f, 1000.0f}) {
            KZS_CAMERA camera{};
            KZS_VECTOR pos, vector;
            KZS_ANGLE roll = 0, angle = 0;
            const KzCameraMotionOut out = {&pos, &vector, &roll, &angle};
            kzGetMotionCamera(&out, &camera, h->camera, frame);
            for (const PlayerEventParts* actor : h->actor) {
                if (!actor) continue;
                for (const PlayerEventPartGroup& g : actor->group) {
                    if (!g.object) continue;
                    kzInitMatrixStack();
                    kzDrawMotion(static_cast<const KZS_MOTION*>(g.motion), static_cast<KZS_OBJECT*>(g.object),
                                 frame);
                }
            }
        }
    }
    const EventMessageList* list = EventMessageListFind(117);
    for (s32 i = 0; list && i < list->count && i < 64; i++)
        if (const char* text = list->entries[i].text) (void)std::strlen(text);
    MiniEventReset();
    return 0;
}

FuzzTargetRegistrar registrar({"minievent", FuzzOne, SetUp});

} // namespace fuzz_minievent
