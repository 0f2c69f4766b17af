// Fuzz target: cut-scene files, played as a story plays them. Input: five little-endian words (the
// story window, then the lengths of the expanded scene file, the motion file, the expanded plane
// overlay of movie 409 and the expanded texture-list file), the four files, then the expanded
// message list. A texture-list length of 0 takes a fixed valid list; a plane length of 0 takes a
// valid plane without a texture list of its own.
//
// The window word picks a story (its low byte, of the 15) and the first of two of its cut-scene
// steps in a row (the next byte); their numbers are queued and loaded one after the other as the
// story's steps ask for them, in one process, so that what one event leaves (texture states,
// lists, converted buffers) is met by the next. Every real-time number reads the same files;
// each one loaded has its deformable copies made, its scenes' layers drawn at a few frames with
// every cut and through the event's display, its cameras posed and its subtitles measured, and is
// then ended as the event mode ends it. Movie numbers play their (short, headless) movie through
// the loader, movie 409 of the first story with the plane overlay drawn on it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/deferred_free.h"
#include "engine/sound_system.h"
#include "engine/vertex_batch.h"
#include "platform/audio.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/story.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/event_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_event {

ResourceFolder* folder = nullptr;
std::string defaultList, defaultPlane;

// The files the last input wrote: removed before the next one writes its own, so that the folder
// stays small (every file name is looked up without regard to case, folder by folder).
std::vector<std::string> written;

void Put(const std::string& name, const std::string& bytes) {
    folder->Put(name, bytes);
    written.push_back(name);
}

std::string Packed(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packed = PrsEncode(data, size);
    return std::string(packed.begin(), packed.end());
}
std::string Packed(const std::vector<uint8_t>& v) {
    return Packed(v.data(), v.size());
}

void SetUp() {
    folder = FuzzResourceFolder();
    TextLanguage = 0; // the files below are the Japanese set
    defaultList = Packed(EventTexListImage(2));
    defaultPlane = Packed(MoviePlaneImage(false, 8));
    kzInitMatrixStack();
    VertexBatchBufferAlloc(0x40000); // as the game's start makes it
    if (SoundSystem* s = SoundSystem::Instance())
        if (s->movie) s->movie->Initialize(0, 1);
}

struct Parts {
    uint32_t window;
    const uint8_t* scene;
    size_t sceneSize;
    const uint8_t* motion;
    size_t motionSize;
    const uint8_t* plane;
    size_t planeSize;
    const uint8_t* list;
    size_t listSize;
    const uint8_t* messages;
    size_t messagesSize;
};

// The input's parts; each length is cut to what is left.
Parts Split(const uint8_t* data, size_t size) {
    size_t at = 0;
    Parts p{};
    p.window = FuzzTakeWord(data, size, &at);
    size_t lengths[4];
    for (size_t& n : lengths)
        n = FuzzTakeWord(data, size, &at);
    if (at > size) at = size;
    const uint8_t** starts[4] = {&p.scene, &p.motion, &p.plane, &p.list};
    size_t* sizes[4] = {&p.sceneSize, &p.motionSize, &p.planeSize, &p.listSize};
    for (int i = 0; i < 4; i++) {
        const size_t n = lengths[i] < size - at ? lengths[i] : size - at;
        *starts[i] = data + at;
        *sizes[i] = n;
        at += n;
    }
    p.messages = data + at;
    p.messagesSize = size - at;
    return p;
}

void Play() {
    const EventHeader* h = EventData;
    for (s32 s = 0; h && s <= h->lastScene && s < 8; s++) {
        const EventSceneRec& sc = h->scenes[s];
        EventScene = s;
        for (f32 frame : {1.0f, 7.0f}) {
            EventSceneFrame = frame;
            EventFrame = frame;
            EventCutTimer = frame;
            const s32 cuts = sc.cuts ? (sc.cuts->count < 4 ? sc.cuts->count : 4) : 1;
            for (s32 c = 0; c < (cuts > 0 ? cuts : 1); c++) {
                EventCutIndex = c;
                for (s32 layer = 0; layer < EVENT_LAYERS; layer++) {
                    kzInitMatrixStack();
                    EventDrawLayer(s, layer, 0);
                }
            }
            kzInitMatrixStack();
            EventDeformApply();
            EventDisplay(nullptr);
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

// The queues of two cut-scene steps in a row of the window's story, as the story step fills them.
std::vector<std::vector<s32>> WindowQueues(uint32_t window, s32* story) {
    *story = (s32)(window & 0xFF) % STORY_COUNT + 1;
    s32 length = 0;
    const StoryStep* steps = StoryTable(*story, &length);
    std::vector<const StoryStep*> cutScenes;
    for (s32 i = 0; steps && i < length; i++)
        if (steps[i].kind == STORY_CUTSCENE) cutScenes.push_back(&steps[i]);
    std::vector<std::vector<s32>> queues;
    if (cutScenes.empty()) return queues;
    const size_t first = ((window >> 8) & 0xFF) % cutScenes.size();
    for (size_t k = first; k < first + 2 && k < cutScenes.size(); k++) {
        std::vector<s32> q = {cutScenes[k]->event};
        for (s16 n : cutScenes[k]->param)
            if (n >= 0) q.push_back(n);
        if ((q[0] == 360 || q[0] == 361) && !EventClosingLive) q[0] = 401; // as the story step does
        queues.push_back(q);
    }
    return queues;
}

void PutFiles(const Parts& p, const std::vector<std::vector<s32>>& queues) {
    std::error_code ignored;
    for (const std::string& name : written)
        std::filesystem::remove(folder->Folder().Path() + "/resource/gd_PC/" + name, ignored);
    written.clear();
    const std::string scene = Packed(p.scene, p.sceneSize);
    const std::string motion((const char*)p.motion, p.motionSize);
    const std::string list = p.listSize ? Packed(p.list, p.listSize) : defaultList;
    char name[48];
    std::vector<s32> numbers;
    for (const std::vector<s32>& q : queues)
        numbers.insert(numbers.end(), q.begin(), q.end());
    numbers.push_back(361); // the closing event's number as the loader turns 360
    for (s32 n : numbers) {
        if (n >= EVENT_MOVIE_FIRST) {
            std::snprintf(name, sizeof(name), "EVENT/e%04d_m.sfd", (int)n);
            Put(name, plat::MovieHeaderImage({64, 32, 2, 30000}));
            continue;
        }
        std::snprintf(name, sizeof(name), "EVENT/e%04dtexlist.prs", (int)n);
        Put(name, list);
        std::snprintf(name, sizeof(name), "EVENT/e%04d.prs", (int)n);
        Put(name, scene);
        std::snprintf(name, sizeof(name), "EVENT/e%04dmotion.bin", (int)n);
        Put(name, motion);
    }
    Put("EVENT/pibboPlain.prs", p.planeSize ? Packed(p.plane, p.planeSize) : defaultPlane);
    const std::string messages = Packed(p.messages, p.messagesSize);
    for (const char* file : {"EVENT/evmesH0.prs", "EVENT/evmesD0.prs", "EVENT/evmesL0.prs"})
        Put(file, messages);
}

int FuzzOne(const uint8_t* data, size_t size) {
    const Parts p = Split(data, size);
    s32 story = 1;
    const std::vector<std::vector<s32>> queues = WindowQueues(p.window, &story);
    PutFiles(p, queues);
    Progress.currentStory = (u8)story;
    for (const std::vector<s32>& q : queues) {
        for (s32 i = 0; i < EVENT_QUEUE_LENGTH; i++)
            EventQueue[i] = i < (s32)q.size() ? q[i] : -1;
        EventQueueIndex = 0;
        while (EventQueueIndex < EVENT_QUEUE_LENGTH && EventQueue[EventQueueIndex] >= 0) {
            EventLoadState = 0;
            s32 r = -1;
            for (int i = 0; i < 8 && r == -1; i++)
                r = EventLoad();
            EventCurrent = r;
            if (r >= 0 && r < EVENT_MOVIE_FIRST) {
                EventDeformCreate();
                Play();
                EventEnd();
            }
            // The frames before the next number (the end, the save wait) give back what was freed.
            DeferredFreeTick(1);
        }
        MovieAllPads = 0;
    }
    EventLoadState = 0;
    return 0;
}

FuzzTargetRegistrar registrar({"event", FuzzOne, SetUp});

} // namespace fuzz_event
