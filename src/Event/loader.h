// Event loader: picks the next cut-scene number (story queue or the event selector), counts
// the viewing, plays movie numbers, and for real-time events reads the files of the "EVENT"
// folder, expands and converts them in place. Also the layouts of the event files as the
// scene player and the effect timeline read them once converted.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;
struct UvAnim;

// ---- Scene file ("e%04d.prs"), loaded at console address 0x8125FE60 ----
struct EventCutPair {
    KZS_MOTION* motion; // motion number in the file
    KZS_MOTION* shape;  // shape-motion number in the file, 0 none
};
static_assert(sizeof(EventCutPair) == 8);

struct EventCutList {
    KZS_OBJECT* tree;   // the object the cuts pose
    EventCutPair* cuts; // one pair per cut
    s32 count;          // 0: a list without cuts
    s32 loop;           // 1: back to the first cut after the last
};
static_assert(sizeof(EventCutList) == 16);

// Entity flag bits.
enum : u32 {
    EVENT_ENT_DRAWFLAGS = 0x1,   // the per-event drawing flags (with 0x200)
    EVENT_ENT_NOFOG = 0x2,       // a motionless entity drawn with fog off
    EVENT_ENT_LIGHT2 = 0x4,      // lit kinds also use the second light
    EVENT_ENT_LIT = 0x3C,        // any of these: the lit drawing kinds
    EVENT_ENT_HIDDEN = 0x40,     // kind 9: nothing drawn
    EVENT_ENT_REFLECTED = 0x80,  // mirrored in the reflection planes
    EVENT_ENT_UNLIT = 0x200,     // forces the unlit kinds
};

struct EventEntity {
    KZS_OBJECT* tree;   // chunk-model object tree, or null
    KZS_MOTION* motion; // 0 none
    KZS_MOTION* shape;  // shape motion, 0 none
    KZS_OBJECT* mesh;   // mesh-model object tree, or null
    KZS_OBJECT* caster; // shadow-caster object tree, or null
    UvAnim* uv;         // UV animation of the entity's model, or null
    f32 pos[3];         // used when the entity has no motion
    u32 flags;          // EVENT_ENT_*
    s32 layer;          // draw layer 0-4
};
static_assert(sizeof(EventEntity) == 44 && offsetof(EventEntity, pos) == 24);
static_assert(offsetof(EventEntity, flags) == 36);

struct EventSceneRec {
    EventEntity* entities;
    s32 entityCount;
    KZS_MOTION** cameras; // camera motions (motion numbers in the file)
    s32 cameraCount;
    KZS_MOTION** tracks; // track motions: where the effects are placed
    s32 trackCount;
    EventCutList* cuts; // scenes 1..last always have one
    s32 frameCount;     // scene 0: frames of the whole event
};
static_assert(sizeof(EventSceneRec) == 32 && offsetof(EventSceneRec, cuts) == 24);

enum : s32 { EVENT_PLANES_MAX = 32, EVENT_ATTACHMENTS = 18, EVENT_UPGRADE_TREES = 31, EVENT_AFTERIMAGE_TARGETS = 64 };

struct EventPlane {
    f32 corner[4][3]; // corners 0, 1 and 2 fix the plane
};
static_assert(sizeof(EventPlane) == 48);

struct EventPlanes {
    s32 count;                      // at most 32
    s32 opacity[EVENT_PLANES_MAX];  // percent per plane
    EventPlane* planes;
};
static_assert(sizeof(EventPlanes) == 136);

struct EventAttachment {
    KZS_OBJECT* carrier; // chunk tree of the entity that bears it
    KZS_OBJECT* nodeA;
    KZS_OBJECT* treeA; // drawn at node A
    KZS_OBJECT* nodeB;
    KZS_OBJECT* treeB; // drawn at node B
};
static_assert(sizeof(EventAttachment) == 20);

struct EventTexAnimRef {
    s32 texture; // texture number the entry shows
    u16* word;   // the model's texture word
    s32 spare;
    void* spare2;
};
static_assert(sizeof(EventTexAnimRef) == 16);

struct EventTexAnimModel {
    KZS_OBJECT* tree; // null ends the list
    s32 count;
    EventTexAnimRef** refs;
};
static_assert(sizeof(EventTexAnimModel) == 12);

struct EventTexFrame {
    s32 base;  // base texture number
    s32 count; // frames, 1 or more
};

struct EventTexAnim {
    EventTexAnimModel* models;
    EventTexFrame* frames;
    s32 pairCount;
};
static_assert(sizeof(EventTexAnim) == 12);

struct EventHeader {
    EventSceneRec* scenes;              // scenes 0..lastScene; scene 0 runs throughout
    KZS_TEXTURE_LIST* texList;       // replaced by the list of "e%04dtexlist.prs"
    s32 lastScene;                   // number of real scenes
    void* texSizes;                  // (s16 width, s16 height) per texture
    EventPlanes* planes;             // reflection planes, or null
    KZS_OBJECT** afterImageTargets;  // 64 object trees
    KZS_OBJECT** upgradeTrees;       // A[31], B[31], C[31]
    KZS_OBJECT** deformTree;         // points at the deformable tree (null inside: none)
    EventAttachment* attachments;    // 18 records
    EventTexAnim* texAnim;           // may be null
    s32 shadowPass;                  // non-zero: the shadow-texture pass runs
};
static_assert(sizeof(EventHeader) == 44 && offsetof(EventHeader, shadowPass) == 40);

// ---- Effect file ("e%04d_0.prs" and the language files): fixed tables, no pointers ----
struct EventSubtitleTiming {
    s32 start; // -1: the opening text
    s32 time;  // display frames; x of the opening text
};
struct EventSoundCue {
    s32 frame;      // 0: free record
    s8 se;          // sound-effect id, < 0 none
    s8 staffRoll;   // staff-roll speed value, < 0 none
    s16 voice;      // < 0 none
    char music[16]; // "" or blank: none; "-" fades the music out
    char jingle[16];
    u32 unused[8];
};
static_assert(sizeof(EventSoundCue) == 72);
struct EventScreenRecord {
    s32 frame;
    s8 type; // 1-6
    u8 pad[3];
    u32 colour; // ARGB
    u8 fadeOut;
    u8 unused13;
    s16 texture;
    s32 duration;
    s16 x, y; // from the screen centre
    f32 scaleX, scaleY;
    u32 unused[8];
};
static_assert(sizeof(EventScreenRecord) == 64);
struct EventParticleRecord {
    s32 frame;
    s8 type;  // 1-18
    s8 track; // track-motion index in the current scene
    u8 unused[2];
    f32 value[4]; // scale and velocity, or the glare words
    u32 unused2[8];
};
static_assert(sizeof(EventParticleRecord) == 56);
struct EventLightKey {
    s32 frame;
    s32 kind;      // 2: interpolated
    f32 value[10]; // direction, colour, ambient intensity, ambient colour
    u32 unused[5];
};
static_assert(sizeof(EventLightKey) == 68);
struct EventBlareTrigger {
    s32 frame;
    s32 count;
    s8 slot[6]; // < 0 none
    u8 pad[2];
    s32 life;
    u32 unused[11];
};
static_assert(sizeof(EventBlareTrigger) == 64);
struct EventModelEffect {
    f32 start[3];
    f32 accel[3];
    s16 unused24, angleY, angleX, unused30;
    s32 frame;
    s32 spread;
    f32 speed;
    f32 scale;
    s32 pieces;
    s32 model;
    s32 particle;
    s32 period;
};
static_assert(sizeof(EventModelEffect) == 64);
struct EventMovieRecord {
    s32 frame;
    s16 x, y;
    f32 depth;
    s8 kind;
    s8 texture;
    s16 unused14;
    char name[32];
    u32 unused[4];
};
static_assert(sizeof(EventMovieRecord) == 64);

enum : u32 { EVENT_SUBTITLES = 256, EVENT_CUES = 512, EVENT_SCREENS = 64, EVENT_PARTICLES = 2048 };
struct EventEffects {
    EventSubtitleTiming subtitles[EVENT_SUBTITLES];
    EventSoundCue cues[EVENT_CUES];
    EventScreenRecord screens[EVENT_SCREENS];
    EventParticleRecord particles[EVENT_PARTICLES];
    EventLightKey lights[4][256];
    EventBlareTrigger blares[64];
    EventModelEffect modelEffects[64];
    EventMovieRecord movies[64];
};
static_assert(sizeof(EventEffects) == 239616);
static_assert(offsetof(EventEffects, cues) == 0x800 && offsetof(EventEffects, screens) == 0x9800);
static_assert(offsetof(EventEffects, particles) == 0xA800 && offsetof(EventEffects, lights) == 0x26800);
static_assert(offsetof(EventEffects, blares) == 0x37800 && offsetof(EventEffects, modelEffects) == 0x38800);
static_assert(offsetof(EventEffects, movies) == 0x39800);

// ---- Event message list ("evmesH%1d.prs" ...), loaded at console address 0x817AFE60 ----
struct EventMessageEntry {
    u32 word;
    const char* text;
};
struct EventMessageList {
    s32 event; // negative ends the list
    EventMessageEntry* entries;
    s32 count;
};
static_assert(sizeof(EventMessageList) == 12);

enum : u32 {
    EVENT_SCENE_LOAD_ADDRESS = 0x8125FE60u,
    EVENT_MESSAGE_LOAD_ADDRESS = 0x817AFE60u,
    EVENT_WORK_BLOCK_SIZE = 12292,
    EVENT_SCENE_BUFFER_SIZE = 0x400000, // scene file, then the motion file behind it
    EVENT_MESSAGE_BUFFER_SIZE = 0x40000,
};

extern s32 EventLoadState;            // 0-4
extern EventHeader* EventData;        // the converted scene file of the loaded event, or null
extern EventEffects EventEffectTables; // the effect tables of the text language
extern EventMessageList* EventMessages; // the current event's message list, or null
extern KZS_TEXTURE_LIST* EventTexList;  // the loaded event's texture list (in the work block)
extern s32 EventTextLanguage;           // text language the loaded event was read in
extern s32 EventSelectorIndex;          // the event selector's entry outside story mode

// One step of loading: -1 busy, the event number once loaded, the movie number once played,
// -2 when the work block cannot be allocated; a scene, motion or texture-list file that cannot
// be read also gives -2 (logged): the event is skipped.
s32 EventLoad();
// Makes the message list of the current event the current list (none: null).
void EventMessageListSelect();
// Reads the message list of event (or mini event) n's range, "evmesH%1d.prs" below 100,
// "evmesD%1d.prs" to 199, else "evmesL%1d.prs" in the text language; false when none was read.
bool EventMessagesRead(s32 n);
// The record of event n in the list read (its count checked against the buffer), or null.
EventMessageList* EventMessageListFind(s32 n);
// Inside a conversion pass: a 32-bit word to host order, and a console pointer word to a host
// pointer (null, logged, when it leads outside every registered buffer); each once per pass.
void EventWordConvert(void* p);
void EventPointerConvert(void* p);
// Inside a conversion pass: a motion of console addresses (its header, then its node table and
// keys); null does nothing. The field holding the motion's address is cleared (logged) when the
// header does not lie whole inside a buffer on a word, so that nothing reads it unconverted.
void EventMotionConvert(void* motionField);
// A fixed-size name field of an effect or script record (not always terminated) copied into out,
// which holds size + 1 bytes; false when the field names nothing (empty or blank-first).
bool EventNameField(char* out, const char* field, u32 size);
// The event effects' own texture list ("eveff").
KZS_TEXTURE_LIST* EventEffectTextures();
// Releases what a loaded event holds.
void EventEnd();
// Converts the effect tables of a loaded effect file to host order.
void EventEffectSwap(EventEffects* tables);
