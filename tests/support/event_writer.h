// Writer of cut-scene (event) files for tests, in the console's format: big-endian, the scene
// file's pointers as load addresses (0x8125FE60 + offset) and the message list's at 0x817AFE60,
// the texture-list and motion files with offsets from their own start, PRS-compressed where
// the game expands them. Models are the console chunk models of console_model.h; motions are
// one-node position motions.
//
// Use:
//   EventFiles ev;                               // event 2: two scenes of 20 frames
//   ev.scenes[1].entities.push_back({1});        // an entity posed by motion 1
//   EventFilesWrite(res, ev);                    // "EVENT/e0002.prs", ...
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/resource_folder.h"

// A one-node motion moving its root from `from` to `to` over its frames.
struct EventMotionSpec {
    uint32_t frames = 20;
    float from[3] = {0.0f, 0.0f, 0.0f};
    float to[3] = {0.0f, 0.0f, 0.0f};
    // Non-empty: a shape motion instead (vertex keys only) whose keys at its first and last
    // frame both give the node's vertices these positions (x, y, z a vertex), stored big-endian
    // as the file holds them.
    std::vector<float> shapeVertices = {};
};

struct EventEntitySpec {
    uint32_t motion = 0; // motion number (0 none)
    uint32_t shape = 0;  // shape-motion number (0 none)
    bool tree = true;    // a chunk-model tree
    bool caster = false; // a shadow-caster tree
    float pos[3] = {0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    int32_t layer = 0;
    // UV animation of the entity's model: an index animation ({count, then index, base, length}
    // per entry) under the record's flags and tick length; empty: none.
    std::vector<int16_t> uvIndex = {};
    uint32_t uvFlags = 0, uvTick = 1;
};

struct EventCutSpec {
    uint32_t motion = 0;
    uint32_t shape = 0;
};

struct EventSceneSpec {
    int32_t frames = 20;
    std::vector<EventEntitySpec> entities;
    std::vector<uint32_t> cameras; // camera-motion numbers
    std::vector<uint32_t> tracks;  // track-motion numbers
    bool cutList = true;           // a cut list (with the cuts below, maybe none)
    std::vector<EventCutSpec> cuts;
    int32_t cutLoop = 0;
};

struct EventPlaneSpec {
    int32_t opacity = 50;
    float corner[4][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {100, 0, 100}};
};

// Effect records written into the event's effect file besides its cues.
struct EventScreenSpec {
    int32_t frame;
    int8_t type;
    uint32_t colour;
    // A screen sprite's (types 3 and 4) texture of the event list, frames shown and scale.
    int16_t texture = 0;
    int32_t duration = 0;
    float scale = 1.0f;
};
struct EventLightKeySpec {
    int32_t channel, frame, kind;
    float value[10];
};

// A sound cue of the effect file: its frame, sound effect, voice and staff-roll speed value.
struct EventCueSpec {
    int32_t frame;
    int8_t se;
    int16_t voice;
    int8_t staffRoll = -1;
};

struct EventFiles {
    int32_t number = 2;
    std::vector<EventScreenSpec> screens;
    std::vector<EventLightKeySpec> lightKeys;
    std::vector<EventCueSpec> cues; // sound cues of the effect file
    // Scene 0 (the common scene; its frame count is the event's) and scenes 1..n.
    std::vector<EventSceneSpec> scenes = {EventSceneSpec{40, {}, {}, {}, false, {}, 0},
                                          EventSceneSpec{20, {}, {1}, {}, true, {}, 0},
                                          EventSceneSpec{20, {}, {1}, {}, true, {}, 0}};
    // Motions 1..n (entry 0 of the file is a spare motion that no number reaches).
    std::vector<EventMotionSpec> motions = {EventMotionSpec{}};
    std::vector<EventPlaneSpec> planes; // reflection planes (none: null)
    int32_t planeCount = -1;            // >= 0: the count written instead of planes.size()
    int32_t lastScene = -1;             // >= 0: the scene count written instead
    int32_t shadowPass = 0;             // header word 40: the shadow-texture pass runs
    // Upgrade trees (header word 24): one-node trees at these indexes of the 93 (A 0-30, B 31-61,
    // C 62-92), the others null. None: a null word.
    std::vector<int32_t> upgradeTrees;
    bool deformTree = false; // header word 28: a tree with a child and the child's sibling
    // Texture animation (header word 36): one model whose entry shows texture texAnimBase, its
    // texture word the texture chunk of the model (0xC000 | texAnimBase in the file), and these
    // frame counts as pairs with the same base. None: a null word.
    std::vector<int32_t> texAnimCounts;
    int32_t texAnimBase = 3;
    // The model list opens with a model of no entries (count 0) before the animated one.
    bool texAnimEmptyFirst = false;
    uint16_t textures = 2;              // textures of the list and the archive
    // The scene file's own texture list (header word 4) of these many textures, with a (width,
    // height) pair each (header word 12). None: both words null.
    std::vector<std::pair<int16_t, int16_t>> textureSizes;
    int32_t ownListTextures = -1; // >= 0: the own list counts these many textures instead
    bool texListFile = true, textureFile = true, sceneFile = true, motionFile = true, effectFile = true;
    int32_t sceneFileBytes = -1;  // >= 0: the expanded scene file cut to this size
    int32_t motionFileBytes = -1; // >= 0: the motion file cut to this size
    int32_t texListFileBytes = -1; // >= 0: the expanded texture-list file cut to this size
};

// The expanded scene file, the motion file and the texture-list file.
std::vector<uint8_t> EventSceneImage(const EventFiles& ev);
std::vector<uint8_t> EventMotionImage(const EventFiles& ev);
std::vector<uint8_t> EventTexListImage(uint16_t textures);
// An effect file of zeroed tables (239,616 bytes) with the given sound cues.
std::vector<uint8_t> EventEffectImage(const std::vector<EventCueSpec>& cues = {});
// The same with the event's screen records and light keys.
std::vector<uint8_t> EventEffectImage(const EventFiles& ev);
// The message list of some events: {event, texts}, written at console address 0x817AFE60.
struct EventMessageSpec {
    int32_t event;
    std::vector<std::string> texts;
};
std::vector<uint8_t> EventMessageImage(const std::vector<EventMessageSpec>& events);

// The plane overlay of movie 409 ("pibboPlain.prs" expanded, console address 0x8162FE60): its
// header, a one-node tree with a textured chunk model, a motion of `frames` frames and, when
// asked, a texture list of one entry ("pibbo00"); no camera motion.
std::vector<uint8_t> MoviePlaneImage(bool texList, uint32_t frames = 60);

// Writes the event's files below "EVENT/".
void EventFilesWrite(const ResourceFolder& res, const EventFiles& ev);
// Writes "EVENT/evmes<range><language>.prs".
void EventMessagesWrite(const ResourceFolder& res, char range, int language,
                        const std::vector<EventMessageSpec>& events);

// ---- Mini events: "EVENT/me%04d.prs" (console address 0x816DFE60) and "me%04d_%1d.scr" ----
struct MiniEventCueSpec {
    int32_t frame = 0;
    int8_t fade = 0;
    int8_t se = -1, se2 = -1;
    int16_t voice = -1;
    std::string music, jingle;
    int32_t vibration = 0;
};
struct MiniEventSpec {
    int32_t number = 117;
    uint32_t mask = 0;                      // characters taking part (each an actor record)
    EventMotionSpec camera = {120, {}, {}}; // its frames are the event's length
    std::vector<std::pair<int32_t, int32_t>> subtitles; // start frame, display time
    std::vector<MiniEventCueSpec> cues;
    float origin[3] = {0.0f, 0.0f, 0.0f};
    int32_t rotation[3] = {0, 0, 0};
    uint32_t cameraYaw = 0; // the camera motion's turn about the origin
    int language = 0; // the script's language digit
    bool file = true, script = true;
    // Non-empty: every actor's first part is also posed by a shape motion of these vertex
    // positions (as EventMotionSpec::shapeVertices).
    std::vector<float> actorShape;
};
std::vector<uint8_t> MiniEventImage(const MiniEventSpec& me);
std::vector<uint8_t> MiniEventScriptImage(const MiniEventSpec& me);
void MiniEventFilesWrite(const ResourceFolder& res, const MiniEventSpec& me);
