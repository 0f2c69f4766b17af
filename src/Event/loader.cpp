// Event loader (see loader.h). Each call of EventLoad does one step; reading the event's files
// happens in one call, after three waiting calls.
#include "src/Event/loader.h"

#include <cstdio>
#include <cstring>

#include "engine/vertex_batch.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/event_timeline.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzword.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/deform.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/staffroll.h"
#include "src/model_fix.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/texture.h"

s32 EventLoadState = 0;
EventHeader* EventData = nullptr;
EventEffects EventEffectTables;
EventMessageList* EventMessages = nullptr;
KZS_TEXTURE_LIST* EventTexList = nullptr;
s32 EventTextLanguage = 0;
s32 EventSelectorIndex = 0;

namespace {
const char kNewEvent[] = "newevent";
const char kLoader[] = "loader";

alignas(32) u8 g_sceneBuf[EVENT_SCENE_BUFFER_SIZE];
alignas(4) u8 g_messageBuf[EVENT_MESSAGE_BUFFER_SIZE];
u32 g_sceneSize = 0;
u8* g_motionBase = nullptr;
u32 g_motionSize = 0;
s32 g_motionCount = 0;
u32 g_messageSize = 0;
s32 g_messagesConverted = 0; // records of the message list converted so far
s32 g_number = -1;           // the number being loaded
s32 g_wait = 0;
s32 g_upgradeSwitch = 0;
u8* g_workBlock = nullptr;

enum : u32 { EVEFF_TEXTURES = 64, COMMON_TEXTURES = 256 };
KZS_TEXTURE_NAME g_evEffNames[EVEFF_TEXTURES];
KZS_TEXTURE_LIST g_evEffList = {g_evEffNames, EVEFF_TEXTURES};
KZS_TEXTURE_NAME g_commonNames[COMMON_TEXTURES];
KZS_TEXTURE_LIST g_commonList = {g_commonNames, COMMON_TEXTURES};
TexTableEntry g_commonTable[] = {{"efftex_common", &g_commonList}, {nullptr, nullptr}};
s32 g_effectsLoaded = 0; // "eveff" and "efftex_common" are loaded

// The events of the selector (the flags of the built-in event table), in number order.
const s16 kSelector[] = {0,   2,   3,   4,   5,   6,   11,  14,  15,  16,  17,  19,  21,  22,  24,  25,  26,
                         27,  28,  100, 101, 102, 103, 105, 106, 107, 109, 111, 112, 113, 116, 118, 119,
                         120, 122, 123, 124, 126, 127, 128, 129, 130, 131, 200, 201, 203, 204, 205, 206,
                         207, 208, 210, 211, 350, 360, 361, 409, 411, 420, 428, 429, 430, 499, 524, 532,
                         602, 609};
constexpr s32 kSelectorCount = (s32)(sizeof(kSelector) / sizeof(kSelector[0]));
static_assert(kSelectorCount == 67);

using kzword::Be32;

// Reads a PRS file of the current folder and expands it; the expanded size, or -1 (logged).
s32 PrsRead(const char* name, void* destination, u32 capacity) {
    s32 size = 0;
    if (FileLoadWhole(name, &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0) return -1;
    const s32 expanded = PrsExpand(FileWorkBuffer, (u32)size, destination, capacity);
    if (expanded < 0) GameLogWarn("event: %s does not expand", name);
    return expanded;
}

void EffectFileName(char* out, u32 capacity, s32 n, s32 language) {
    if (language == 0)
        std::snprintf(out, capacity, "e%04d_j.prs", (int)n);
    else
        std::snprintf(out, capacity, "e%04d_%1d.prs", (int)n, (int)language);
}

// A cue that plays nothing but a voice.
bool CueOnlyVoiceLeft(const EventSoundCue& c) {
    return c.se < 0 && c.staffRoll < 0 && c.voice < 0 && c.music[0] == 0 && c.jingle[0] == 0;
}

// Voices of the voice language into the text-language tables.
void VoiceMerge(EventEffects* text, const EventEffects* voice) {
    for (EventSoundCue& c : text->cues) {
        if (c.voice < 0) continue;
        c.voice = -1;
        if (CueOnlyVoiceLeft(c)) c.frame = 0;
    }
    u32 next = 0;
    for (const EventSoundCue& v : voice->cues) {
        if (v.frame == 0 || v.voice < 0) continue;
        while (next < EVENT_CUES && text->cues[next].frame != 0)
            next++;
        if (next == EVENT_CUES) {
            GameLogWarn("event: no free cue for voice %d at frame %d; the voice is dropped", (int)v.voice,
                        (int)v.frame);
            continue;
        }
        EventSoundCue& c = text->cues[next];
        std::memset(&c, 0, sizeof(c));
        c.frame = v.frame;
        c.se = -1;
        c.staffRoll = -1;
        c.voice = v.voice;
    }
}

// Whether count records of size bytes from offset at lie within an image of room bytes (no sum or
// difference that can wrap).
bool SpanFits(u32 at, u64 count, u32 size, u32 room) {
    return at <= room && count * size <= room - at;
}
// Whether the bytes [a, a + aBytes) and [b, b + bBytes) share one.
bool SpansMeet(uintptr_t a, u64 aBytes, uintptr_t b, u64 bBytes) {
    return a < b ? b - a < aBytes : a - b < bBytes;
}

// The texture list of "e%04dtexlist.prs" in the work block (size bytes): offsets become
// pointers. Null when the list header or its entries do not fit in what was read or lie over each
// other; a name that does not end inside the block, or that runs over the converted words, is
// taken as none.
KZS_TEXTURE_LIST* TexListConvert(u8* block, u32 size) {
    if (size < 4) return nullptr;
    const u32 at = Be32(block);
    if (!SpanFits(at, 1, 8, size) || (at & 3)) return nullptr;
    KZS_TEXTURE_LIST* list = (KZS_TEXTURE_LIST*)(block + at);
    const u32 entries = Be32(block + at);
    const u32 count = Be32(block + at + 4);
    if (!SpanFits(entries, count, 12, size) || (entries & 3) || SpansMeet(at, 8, entries, 12ull * count))
        return nullptr;
    KZS_TEXTURE_NAME* e = (KZS_TEXTURE_NAME*)(block + entries);
    u32 unnamed = 0;
    for (u32 i = 0; i < count; i++) {
        const u32 name = Be32(&e[i].name);
        const u32 attributes = Be32(&e[i].attributes);
        const u8* end = name < size ? (const u8*)std::memchr(block + name, 0, size - name) : nullptr;
        const u64 length = end ? (u64)(end - (block + name)) + 1 : 0;
        const bool named = end && !SpansMeet(name, length, at, 8) && !SpansMeet(name, length, entries, 12ull * count);
        e[i].name = named ? (const char*)(block + name) : nullptr;
        e[i].attributes = attributes;
        e[i].slot = nullptr;
        if (!named) unnamed++;
    }
    if (unnamed) GameLogWarn("event: %u texture names of the texture list lie outside it or over its words", unnamed);
    list->entries = e;
    list->count = count;
    return list;
}

// Converts a 32-bit word once in the pass.
void Swap(void* p) {
    if (ByteSwapSeen(p) || !ConvertClaim(p, 4)) return;
    u32 v;
    std::memcpy(&v, p, 4);
    v = kzSwap32(v);
    std::memcpy(p, &v, 4);
}
// Converts a console pointer word once in the pass.
void SwapPtr(void* p) {
    if (ByteSwapSeen(p)) return;
    u32 v = 0;
    if (!ConvertClaim(p, 4)) { // part of another converted record: taken as null
        std::memcpy(p, &v, 4);
        return;
    }
    std::memcpy(&v, p, 4);
    void* host = ConsoleAddressToHost(kzSwap32(v));
    const u32 w = (u32)(uintptr_t)host;
    std::memcpy(p, &w, 4);
}

// Whether count records of size bytes lie at p inside the file on a word (the records of the scene
// file are read as words).
bool Fits(const void* p, s64 count, u32 size) {
    return p && ((uintptr_t)p & 3) == 0 && count >= 0 && (u64)count * size <= ConvertRoomFrom(p);
}
bool Holds(const void* p, u32 size) {
    return Fits(p, 1, size);
}

// What the library's conversion of the header leaves: the after-image targets, every corner of
// the counted reflection planes, every cut pair, every texture-animation frame pair and model, and
// the size pairs of every texture of the event list. Each loop reads its array's address and count
// once: a word it converts may be one of them.
void SceneExtrasConvert(EventHeader* h) {
    KZS_OBJECT** const targets = h->afterImageTargets;
    if (targets && !Fits(targets, EVENT_AFTERIMAGE_TARGETS, 4)) {
        GameLogWarn("event: the after-image target list runs past the scene file or lies inside a word; left out");
        h->afterImageTargets = nullptr;
    } else if (targets) {
        for (s32 i = 0; i < EVENT_AFTERIMAGE_TARGETS; i++) {
            SwapPtr(&targets[i]);
            if (KZS_OBJECT* tree = targets[i]) ByteSwapObjectTree(tree, nullptr);
        }
    }
    if (EventPlanes* pl = h->planes) {
        const s32 count = Holds(pl, sizeof(EventPlanes)) ? pl->count : 0;
        EventPlane* const planes = count > 0 ? pl->planes : nullptr;
        if (count <= EVENT_PLANES_MAX && Fits(planes, count, sizeof(EventPlane)))
            for (s32 i = 0; i < count; i++)
                for (s32 w = 0; w < 12; w++)
                    Swap(&planes[i].corner[w / 3][w % 3]);
    }
    const s32 last = h->lastScene;
    EventSceneRec* const scenes = h->scenes;
    if (!scenes || last < 0 || !Fits(scenes, (s64)last + 1, sizeof(EventSceneRec))) return;
    for (s32 s = 0; s <= last; s++) {
        EventCutList* cl = scenes[s].cuts;
        if (!cl || !Holds(cl, sizeof(EventCutList))) continue;
        EventCutPair* const cuts = cl->cuts;
        const s32 count = cl->count;
        if (!Fits(cuts, count, 8)) continue;
        for (s32 i = 0; i < count; i++) {
            Swap(&cuts[i].motion);
            Swap(&cuts[i].shape);
        }
    }
    if (EventTexAnim* ta = h->texAnim) {
        EventTexFrame* const frames = Holds(ta, sizeof(EventTexAnim)) ? ta->frames : nullptr;
        const s32 count = frames ? ta->pairCount : 0;
        if (Fits(frames, count, 8))
            for (s32 i = 0; i < count; i++) {
                Swap(&frames[i].base);
                Swap(&frames[i].count);
            }
        // The animation walks its model list to the first model without a tree; the library's
        // conversion ends at the first model without entries, before the ones behind it.
        u8* const models = Holds(ta, sizeof(EventTexAnim)) ? (u8*)ta->models : nullptr;
        const u32 room = models ? ConvertRoomFrom(models) / sizeof(EventTexAnimModel) : 0;
        for (u32 m = 0; m < room; m++) {
            u8* const model = models + m * sizeof(EventTexAnimModel);
            if (kzword::Rd32(model) == 0) break; // a null tree in either order
            ByteSwapEventGroup(model);
        }
    }
    // The sprites read a size for every texture of the event list; the library converts the pairs
    // of the scene file's own list, which may hold fewer.
    if (u8* const pairs = (u8*)h->texSizes; pairs && EventTexList && ((uintptr_t)pairs & 1) == 0) {
        const u32 room = ConvertRoomFrom(pairs) / 4;
        const u32 count = EventTexList->count < room ? EventTexList->count : room;
        for (u32 i = 0; i < 2 * count; i++)
            if (ConvertStep(pairs + 2 * i, 2, CONVERT_UNIT_HALF) == CONVERT_STEP_NOW)
                kzword::Wr16(pairs + 2 * i, kzword::Be16(pairs + 2 * i));
    }
}

// Motion number n of the motion file, or null (logged) for a number beyond the table.
KZS_MOTION* MotionOf(u32 n) {
    if (n == 0) return nullptr;
    if ((s64)n >= g_motionCount) {
        GameLogWarn("event: motion number %u is not in the motion file (%d motions)", n, (int)g_motionCount);
        return nullptr;
    }
    u32 off;
    std::memcpy(&off, g_motionBase + 8 + 8 * n, 4); // converted and claimed by MotionTableConvert
    if (off == 0) return nullptr;
    if (off > g_motionSize - sizeof(KZS_MOTION) || (off & 3)) {
        GameLogRefuse("motion file",
                      "event: motion %u of the motion file lies outside it (0x%X); taken as null", n, off);
        return nullptr;
    }
    return (KZS_MOTION*)(g_motionBase + off);
}
void ResolveMotion(KZS_MOTION** field) {
    const u32 n = (u32)(uintptr_t)*field;
    *field = MotionOf(n);
}

// The motion table: entries converted (offset and node count) and claimed, so that no motion
// laid over the table turns them again; each motion relocated and converted once. Entries whose
// motion lies outside the file end up null.
void MotionTableConvert() {
    g_motionCount = 0;
    if (g_motionSize < 16) return;
    const u32 room = (g_motionSize - 8) / 8;
    u32 k = 0;
    for (; k < room; k++) {
        u8* e = g_motionBase + 8 + 8 * k;
        const u32 off = Be32(e);
        if (off == 0) break;
        const u32 nodes = Be32(e + 4);
        u32 keep = off;
        if (off > g_motionSize - sizeof(KZS_MOTION) || (off & 3)) {
            GameLogWarn("event: motion %u lies outside the motion file (offset 0x%X); taken as null", k, off);
            keep = 0;
        }
        std::memcpy(e, &keep, 4);
        std::memcpy(e + 4, &nodes, 4);
        g_motionCount = (s32)k + 1;
    }
    // The table with its end word is one unit of the pass, claimed before any motion is taken.
    ConvertStep(g_motionBase + 8, 8 * k + (k < room ? 4 : 0), CONVERT_UNIT_WORDS);
    for (k = 0; k < (u32)g_motionCount; k++) {
        u8* e = g_motionBase + 8 + 8 * k;
        u32 keep, nodes;
        std::memcpy(&keep, e, 4);
        std::memcpy(&nodes, e + 4, 4);
        if (!keep) continue;
        KZS_MOTION* m = (KZS_MOTION*)(g_motionBase + keep);
        if (ByteSwapSeen((u8*)m + 1)) continue; // shared by two entries
        MotionRelocate(m, g_motionBase, (s32)(nodes > 4095 ? 4095 : nodes));
        ByteSwapMotion(m);
    }
}

// Words of the scene file the motion numbers' resolution has claimed, one bit a word: the header,
// the scene array and the cut lists first, then each array as it is resolved.
u32 g_claimed[EVENT_SCENE_BUFFER_SIZE / 128];
// The first words of the cut lists whose pairs are still to be resolved: scenes may share one
// cut list, whose pairs are resolved once.
u32 g_cutListsDue[EVENT_SCENE_BUFFER_SIZE / 128];

// Sets (set > 0), clears (set < 0) or reads the bit of the scene file's word at p in a word map;
// the bit as it was (false outside the scene file).
bool WordBit(u32* map, const void* p, s32 set) {
    const uintptr_t at = (uintptr_t)p - (uintptr_t)g_sceneBuf;
    if ((uintptr_t)p < (uintptr_t)g_sceneBuf || at >= g_sceneSize) return false;
    const u32 w = (u32)(at / 4);
    const bool was = (map[w / 32] >> (w % 32)) & 1;
    if (set > 0) map[w / 32] |= 1u << (w % 32);
    if (set < 0) map[w / 32] &= ~(1u << (w % 32));
    return was;
}

// Claims the words of bytes at p; false (nothing claimed) when they do not lie on a word inside
// the scene file or one of them is claimed already: a record over another one is refused, so no
// resolution turns the words of a record read before or after it.
bool SceneClaim(const void* p, u64 bytes) {
    const uintptr_t base = (uintptr_t)g_sceneBuf;
    const uintptr_t at = (uintptr_t)p - base;
    if ((uintptr_t)p < base || (at & 3) || at > g_sceneSize || bytes > g_sceneSize - at) return false;
    const u32 first = (u32)(at / 4), end = (u32)((at + bytes + 3) / 4);
    for (u32 w = first; w < end; w++)
        if (g_claimed[w / 32] & (1u << (w % 32))) return false;
    for (u32 w = first; w < end; w++)
        g_claimed[w / 32] |= 1u << (w % 32);
    return true;
}

// Whether count records of size bytes at p lie in the scene file clear of every record claimed
// so far; claims them when they do.
bool ArrayClaim(const void* p, s32 count, u32 size) {
    return count >= 0 && Fits(p, count, size) && SceneClaim(p, (u64)count * size);
}

// Motion numbers of the scenes become motion pointers; a bad count, or an array that runs past
// the scene file or lies over another record, gets the count 0 (logged). Each loop reads its
// array's address and count once, into locals. False (logged) when the scene array lies over
// the header.
bool MotionNumbersResolve(EventHeader* h) {
    const s32 last = h->lastScene;
    EventSceneRec* const scenes = h->scenes;
    std::memset(g_claimed, 0, sizeof(u32) * ((g_sceneSize + 127) / 128));
    std::memset(g_cutListsDue, 0, sizeof(u32) * ((g_sceneSize + 127) / 128));
    SceneClaim(h, sizeof(EventHeader));
    if (!SceneClaim(scenes, ((u64)last + 1) * sizeof(EventSceneRec))) {
        GameLogWarn("event: the scene array of event %d lies over the scene file's header", (int)g_number);
        return false;
    }
    for (s32 s = 0; s <= last; s++) {
        EventSceneRec& sc = scenes[s];
        if (!sc.cuts) continue;
        if (SceneClaim(sc.cuts, sizeof(EventCutList))) {
            WordBit(g_cutListsDue, sc.cuts, 1);
        } else if (!WordBit(g_cutListsDue, sc.cuts, 0)) {
            GameLogWarn("event: the cut list of scene %d runs past the scene file or lies over another record", (int)s);
            sc.cuts = nullptr;
        }
    }
    for (s32 s = 0; s <= last; s++) {
        EventSceneRec& sc = scenes[s];
        EventEntity* const entities = sc.entities;
        const s32 entityCount = sc.entityCount;
        if (entityCount != 0 && !ArrayClaim(entities, entityCount, sizeof(EventEntity))) {
            GameLogWarn("event: scene %d has a bad entity count %d or its entities lie over another record", (int)s,
                        (int)entityCount);
            sc.entityCount = 0;
        } else {
            for (s32 i = 0; i < entityCount; i++) {
                ResolveMotion(&entities[i].motion);
                ResolveMotion(&entities[i].shape);
                if (entities[i].layer < 0 || entities[i].layer > 4) entities[i].layer = -1;
            }
        }
        KZS_MOTION** const cameras = sc.cameras;
        const s32 cameraCount = sc.cameraCount;
        if (cameraCount != 0 && !ArrayClaim(cameras, cameraCount, 4)) {
            GameLogWarn("event: scene %d has a bad camera count %d or its cameras lie over another record", (int)s,
                        (int)cameraCount);
            sc.cameraCount = 0;
        } else {
            for (s32 i = 0; i < cameraCount; i++)
                ResolveMotion(&cameras[i]);
        }
        KZS_MOTION** const tracks = sc.tracks;
        const s32 trackCount = sc.trackCount;
        if (trackCount != 0 && !ArrayClaim(tracks, trackCount, 4)) {
            GameLogWarn("event: scene %d has a bad track count %d or its tracks lie over another record", (int)s,
                        (int)trackCount);
            sc.trackCount = 0;
        } else {
            for (s32 i = 0; i < trackCount; i++)
                ResolveMotion(&tracks[i]);
        }
        EventCutList* const cl = sc.cuts;
        if (cl && WordBit(g_cutListsDue, cl, -1)) { // a shared list is resolved with its first scene
            EventCutPair* const cuts = cl->cuts;
            const s32 count = cl->count;
            if (count != 0 && !ArrayClaim(cuts, count, sizeof(EventCutPair))) {
                GameLogWarn("event: scene %d has a bad cut count %d or its cuts lie over another record", (int)s,
                            (int)count);
                cl->count = 0;
            } else {
                for (s32 i = 0; i < count; i++) {
                    ResolveMotion(&cuts[i].motion);
                    ResolveMotion(&cuts[i].shape);
                }
            }
        }
    }
    if (EventPlanes* pl = h->planes) {
        if (!Holds(pl, sizeof(EventPlanes))) {
            h->planes = nullptr;
        } else if (pl->count < 0 || pl->count > EVENT_PLANES_MAX ||
                   (pl->count > 0 && !Fits(pl->planes, pl->count, sizeof(EventPlane)))) {
            GameLogWarn("event: bad reflection plane count %d", (int)pl->count);
            pl->count = 0;
        }
    }
    if (EventTexAnim* ta = h->texAnim) {
        if (!Holds(ta, sizeof(EventTexAnim)) || ta->pairCount < 0 ||
            (ta->pairCount > 0 && !Fits(ta->frames, ta->pairCount, sizeof(EventTexFrame))))
            h->texAnim = nullptr;
    }
    if (h->attachments && !Fits(h->attachments, EVENT_ATTACHMENTS, sizeof(EventAttachment))) h->attachments = nullptr;
    if (h->upgradeTrees && !Fits(h->upgradeTrees, 3 * EVENT_UPGRADE_TREES, 4)) h->upgradeTrees = nullptr;
    if (h->deformTree && !Holds(h->deformTree, 4)) h->deformTree = nullptr;
    return true;
}

// Converts the scene file and resolves its motion numbers; false (logged) when its header or
// scene array is unusable.
bool SceneFileConvert() {
    ConsoleBufferRegister(EVENT_SCENE_LOAD_ADDRESS, g_sceneBuf, g_sceneSize);
    ConvertImageRegister(g_motionBase, g_motionSize);
    EventHeader* h = (EventHeader*)g_sceneBuf;
    ConvertResolveOnly(EVENT_SCENE_LOAD_ADDRESS);
    ByteSwapBegin();
    ByteSwapEventHeader(h);
    SceneExtrasConvert(h);
    MotionTableConvert();
    bool ok = true;
    if (h->lastScene < 0 || !Fits(h->scenes, (s64)h->lastScene + 1, sizeof(EventSceneRec))) {
        GameLogWarn("event: scene file of event %d has %d scenes that it does not hold", (int)g_number,
                    (int)h->lastScene);
        ok = false;
    } else {
        ok = MotionNumbersResolve(h);
    }
    ByteSwapEnd();
    ConvertResolveOnly(0);
    return ok;
}

// The read of one real-time event; n or -2.
s32 EventRead(s32 n) {
    char name[32];
    // 1. Message list.
    EventMessagesRead(n);
    // 2. Timeline state.
    EventTimelineClear();
    // 3. Effect tables of the text language.
    std::memset(&EventEffectTables, 0, sizeof(EventEffectTables));
    std::snprintf(name, sizeof(name), "e%04d_0.prs", (int)n);
    PrsRead(name, &EventEffectTables, sizeof(EventEffectTables));
    EffectFileName(name, sizeof(name), n, TextLanguage);
    PrsRead(name, &EventEffectTables, sizeof(EventEffectTables));
    EventEffectSwap(&EventEffectTables);
    // 4. Voices of another language.
    if (VoiceLanguage != TextLanguage) {
        EventEffects* voice = (EventEffects*)g_sceneBuf;
        std::memset(voice, 0, sizeof(EventEffects));
        EffectFileName(name, sizeof(name), n, VoiceLanguage);
        if (PrsRead(name, voice, sizeof(EventEffects)) > 0) {
            EventEffectSwap(voice);
            VoiceMerge(&EventEffectTables, voice);
        }
    }
    // 5. Work block.
    g_workBlock = (u8*)MemAllocG(EVENT_WORK_BLOCK_SIZE, kLoader, 1198);
    if (!g_workBlock) {
        if (MusicStatePtr && MusicStatePtr->work) {
            MemFreeG(MusicStatePtr->work, "adx", 1605);
            MusicStatePtr->work = nullptr;
        }
        g_workBlock = (u8*)MemAllocG(EVENT_WORK_BLOCK_SIZE, kLoader, 1202);
    }
    if (!g_workBlock) {
        kzChangeDirectory("..");
        DebugPrintf("Can not Allocate\n");
        GameLogWarn("event %d: the work block cannot be allocated; the event is skipped", (int)n);
        return -2;
    }
    // 6-7. Texture list and archive.
    std::snprintf(name, sizeof(name), "e%04dtexlist.prs", (int)n);
    const s32 listSize = PrsRead(name, g_workBlock, EVENT_WORK_BLOCK_SIZE);
    EventTexList = listSize > 0 ? TexListConvert(g_workBlock, (u32)listSize) : nullptr;
    // 8-9. Scene and motion files.
    std::snprintf(name, sizeof(name), "e%04dtexture.prs", (int)n);
    if (EventTexList) TexArchiveLoadByFile(name, EventTexList, g_sceneBuf, sizeof(g_sceneBuf));
    std::snprintf(name, sizeof(name), "e%04d.prs", (int)n);
    const s32 sceneSize = EventTexList ? PrsRead(name, g_sceneBuf, sizeof(g_sceneBuf) - 32) : -1;
    s32 motionSize = 0;
    if (sceneSize >= (s32)sizeof(EventHeader)) {
        g_sceneSize = (u32)sceneSize;
        g_motionBase = g_sceneBuf + ((g_sceneSize + 31) & ~31u);
        std::snprintf(name, sizeof(name), "e%04dmotion.bin", (int)n);
        if (FileLoadWhole(name, &motionSize, g_motionBase, (u32)(g_sceneBuf + sizeof(g_sceneBuf) - g_motionBase)) != 0)
            motionSize = 0;
        g_motionSize = (u32)motionSize;
    }
    if (!EventTexList || sceneSize < (s32)sizeof(EventHeader) || motionSize < 16 || !SceneFileConvert()) {
        GameLogWarn("event %d: texture list, scene or motion file missing or short; the event is skipped", (int)n);
        kzChangeDirectory("..");
        EventEnd();
        return -2;
    }
    EventData = (EventHeader*)g_sceneBuf;
    EventData->texList = EventTexList;
    // 12. Effect textures and the sound bank.
    TexArchiveLoad("eveff", &g_evEffList);
    kzChangeDirectory("..");
    TexTableLoad(g_commonTable, nullptr);
    g_effectsLoaded = 1;
    kzChangeDirectory("EVENT");
    std::snprintf(name, sizeof(name), "e%04d.mlt", (int)n);
    SeEventBankLoad(name);
    kzChangeDirectory("..");
    // 13. The closing event's staff roll: its glyphs, without pictures.
    if (n == 210) StaffRollLoad(STAFF_ROLL_TEXT_ONLY);
    EventTextLanguage = TextLanguage;
    return n;
}

// The event selector outside story mode; true once a number was chosen.
bool SelectorStep() {
    const u32 press = PadPress[0];
    if (press & 0x10) EventSelectorIndex -= 1;
    if (press & 0x20) EventSelectorIndex += 1;
    if (press & 0x40) EventSelectorIndex -= 25;
    if (press & 0x80) EventSelectorIndex += 25;
    if (EventSelectorIndex < 0) EventSelectorIndex = 0;
    if (EventSelectorIndex >= kSelectorCount) EventSelectorIndex = kSelectorCount - 1;
    if (press & 0x400) g_upgradeSwitch ^= 1;
    std::memset(Progress.upgrades, g_upgradeSwitch ? 1 : 0, 30);
    if (!(PadHeld[0] & 0x4)) return false;
    g_number = kSelector[EventSelectorIndex];
    return true;
}
} // namespace

void EventEffectSwap(EventEffects* t) {
    if (!t) return;
    auto w = [](void* p) {
        u32 v;
        std::memcpy(&v, p, 4);
        v = kzSwap32(v);
        std::memcpy(p, &v, 4);
    };
    auto h = [](s16* p) { *p = (s16)kzSwap16((u16)*p); };
    for (EventSubtitleTiming& r : t->subtitles) {
        w(&r.start);
        w(&r.time);
    }
    for (EventSoundCue& r : t->cues) {
        w(&r.frame);
        h(&r.voice);
    }
    for (EventScreenRecord& r : t->screens) {
        w(&r.frame);
        w(&r.colour);
        h(&r.texture);
        w(&r.duration);
        h(&r.x);
        h(&r.y);
        w(&r.scaleX);
        w(&r.scaleY);
    }
    for (EventParticleRecord& r : t->particles) {
        w(&r.frame);
        for (f32& v : r.value)
            w(&v);
    }
    for (auto& channel : t->lights)
        for (EventLightKey& r : channel) {
            w(&r.frame);
            w(&r.kind);
            for (f32& v : r.value)
                w(&v);
        }
    for (EventBlareTrigger& r : t->blares) {
        w(&r.frame);
        w(&r.count);
        w(&r.life);
    }
    for (EventModelEffect& r : t->modelEffects) {
        for (s32 i = 0; i < 3; i++) {
            w(&r.start[i]);
            w(&r.accel[i]);
        }
        h(&r.unused24);
        h(&r.angleY);
        h(&r.angleX);
        h(&r.unused30);
        w(&r.frame);
        w(&r.spread);
        w(&r.speed);
        w(&r.scale);
        w(&r.pieces);
        w(&r.model);
        w(&r.particle);
        w(&r.period);
    }
    for (EventMovieRecord& r : t->movies) {
        w(&r.frame);
        h(&r.x);
        h(&r.y);
        w(&r.depth);
    }
}

namespace {
s32 LoadStep();
}

s32 EventLoad() {
    kzChangeDirectory("EVENT");
    const s32 r = LoadStep();
    //! the folder is switched back after every call, not only after a read: other loads of the
    //! waiting frames must not look into "EVENT"
    kzChangeDirectory("..");
    return r;
}

namespace {
s32 LoadStep() {
    if (EventQueueIndex >= 0 && EventQueueIndex < EVENT_QUEUE_LENGTH) {
        s32& q = EventQueue[EventQueueIndex];
        if (q == 429 && SaveImageBuf[13460]) q = 430;
        if (q == 532 && SaveImageBuf[13459]) q = 430;
        if (q == 360) q = 361;
    }
    switch (EventLoadState) {
    case 0:
        EventLoadState = 1;
        g_wait = 0;
        [[fallthrough]];
    case 1:
        if (Progress.currentStory != 0) {
            if (EventQueueIndex < 0 || EventQueueIndex >= EVENT_QUEUE_LENGTH) {
                //! the module never asks beyond the queue; a stray call ends the step as a skip
                GameLogWarn("event: no queue entry %d", (int)EventQueueIndex);
                kzChangeDirectory("..");
                return -2;
            }
            g_number = EventQueue[EventQueueIndex++];
            EventLoadState = 2;
        } else if (SelectorStep()) {
            g_wait = 0;
            EventLoadState = 2;
        }
        return -1;
    case 2: {
        const s32 n = g_number;
        //! counted once per viewing, in the first call of this state
        if (g_wait == 0) {
            if (n >= 0 && n < EVENT_NUMBER_COUNT) {
                if (Emblems[n] < EVENT_SEEN_MAX) Emblems[n]++;
            } else {
                GameLogWarn("event: number %d is not counted", (int)n);
            }
        }
        if (n >= EVENT_MOVIE_FIRST) {
            char name[32];
            std::snprintf(name, sizeof(name), "e%04d_m.sfd", (int)n);
            MoviePlaneOverlay = (Progress.currentStory == 1 && n == 409) ? 1 : 0;
            MoviePlayBlocking(name, n);
            kzChangeDirectory("..");
            EventLoadState = 0;
            return n;
        }
        if (++g_wait > 2) EventLoadState = 3;
        return -1;
    }
    case 3: {
        EventLoadState = 0;
        const s32 r = EventRead(g_number);
        return r;
    }
    default:
        return -1;
    }
}
} // namespace

bool EventMessagesRead(s32 n) {
    char name[32];
    const char range = n < 100 ? 'H' : n < 200 ? 'D' : 'L';
    std::snprintf(name, sizeof(name), "evmes%c%1d.prs", range, (int)TextLanguage);
    ConvertRegionRelease(g_messageBuf);
    const s32 msgSize = PrsRead(name, g_messageBuf, sizeof(g_messageBuf));
    g_messageSize = msgSize > 0 ? (u32)msgSize : 0;
    g_messagesConverted = 0;
    EventMessages = nullptr;
    if (g_messageSize) ConsoleBufferRegister(EVENT_MESSAGE_LOAD_ADDRESS, g_messageBuf, g_messageSize);
    return g_messageSize != 0;
}

EventMessageList* EventMessageListFind(s32 n) {
    if (!g_messageSize) return nullptr;
    u8* p = g_messageBuf;
    const u32 records = g_messageSize / sizeof(EventMessageList);
    for (u32 i = 0; i < records; i++, p += sizeof(EventMessageList)) {
        EventMessageList* rec = (EventMessageList*)p;
        s32 r;
        if ((s32)i < g_messagesConverted) {
            r = rec->event < 0 ? -1 : rec->event == n ? 1 : 0;
        } else {
            ConvertResolveOnly(EVENT_MESSAGE_LOAD_ADDRESS);
            r = ByteSwapIdEntry(p, n);
            ConvertResolveOnly(0);
            g_messagesConverted = (s32)i + 1;
        }
        if (r < 0) return nullptr;
        if (r == 1) {
            if (rec->count < 0 || (rec->count > 0 && (!Fits(rec->entries, rec->count, 8) ||
                                                      ((uintptr_t)rec->entries & 3) != 0))) {
                GameLogWarn("event: the message list of event %d is damaged; no subtitles", (int)n);
                rec->count = 0;
            }
            // A text must end inside the loaded messages: one that runs to their end is not shown.
            for (s32 k = 0; k < rec->count; k++) {
                const char* text = rec->entries[k].text;
                if (!text) continue;
                const u32 room = ConvertRoomFrom(text);
                if (room == 0 || !std::memchr(text, 0, room)) {
                    GameLogWarn("event: subtitle %d of event %d has no end within the message file; not shown",
                                (int)k, (int)n);
                    rec->entries[k].text = nullptr;
                }
            }
            return rec;
        }
    }
    return nullptr;
}

KZS_TEXTURE_LIST* EventEffectTextures() {
    return &g_evEffList;
}

void EventWordConvert(void* p) {
    Swap(p);
}

void EventPointerConvert(void* p) {
    SwapPtr(p);
}

void EventMotionConvert(void* motionField) {
    void* motion = nullptr;
    std::memcpy(&motion, motionField, sizeof motion);
    if (!motion) return;
    if (!ConvertSpanValid(motion, sizeof(KZS_MOTION)) || ((uintptr_t)motion & 3) != 0) {
        GameLogWarn("event: a motion at %p runs past its file or lies inside a word; left out", motion);
        std::memset(motionField, 0, sizeof motion);
        return;
    }
    ByteSwapMotionHeader(static_cast<KZS_MOTION*>(motion));
    ByteSwapMotionKeys(static_cast<KZS_MOTION*>(motion));
}

bool EventNameField(char* out, const char* field, u32 size) {
    std::memcpy(out, field, size);
    out[size] = '\0';
    return out[0] != '\0' && out[0] != ' ';
}

void EventMessageListSelect() {
    EventMessages = EventMessageListFind(EventCurrent);
}

void EventEnd() {
    // The closing event's staff roll ends with the event, also when the event was skipped; any
    // roll task still running is released with it.
    if (EventCurrent == 210 || StaffRoll.task) StaffRollUnload();
    EventMovieTasksRelease();
    EventTimelineTasksRelease();
    JingleTasksRelease();
    VoiceStopAll();
    const s32 n = EventCurrent;
    if (n != 28 && n != 208 && n != 210 && n != 211) MusicStop();
    EventShadowSlotsRelease();
    for (ModelDeform*& d : EventDeformCopies) {
        if (!d) continue;
        ModelDeformFree(d);
        MemFreeG(d, kNewEvent, 1890);
        d = nullptr;
    }
    if (EventTexList) kzReleaseTextureList(EventTexList);
    EventTexList = nullptr;
    EventData = nullptr;
    if (g_workBlock) MemFreeG(g_workBlock, kNewEvent, 1896);
    g_workBlock = nullptr;
    if (g_effectsLoaded) {
        kzReleaseTextureList(&g_evEffList);
        TexTableRelease(nullptr, g_commonTable);
        g_effectsLoaded = 0;
    }
    ConvertRegionRelease(g_sceneBuf);
    ConvertRegionRelease(g_motionBase);
    // The cached vertex batches are keyed by the models' addresses in the scene buffer, where the
    // next event puts models of its own.
    VertexCacheClear();
    g_motionBase = nullptr;
    g_motionSize = 0;
    g_motionCount = 0;
}
