// Writer of cut-scene files for tests (see event_writer.h).
#include "tests/support/event_writer.h"

#include <cstdio>
#include <cstring>

#include "tests/support/console_image.h"
#include "tests/support/console_model.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"

namespace {
constexpr uint32_t kSceneBase = 0x8125FE60u;
constexpr uint32_t kMessageBase = 0x817AFE60u;

std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}
std::string Packed(const std::vector<uint8_t>& v) {
    return Bytes(PrsEncode(v));
}

// A one-node tree with a chunk model; its offset.
uint32_t PutTree(ConsoleImage& img, float cx) {
    const uint32_t model = PutChunkModel(img, cx);
    return PutNode(img, 0, model, 0, 0);
}

// Blocks go in from the inside out, values, keys, table, then header, because each pointer needs
// the offset of something already placed. Both keys point at the same vertices, so the shape holds
// still for the whole motion.
uint32_t PutShapeMotion(ConsoleImage& img, const EventMotionSpec& m) {
    const uint32_t values = img.Size();
    for (float v : m.shapeVertices)
        img.PutF(v);
    const uint32_t keys = img.Put32(0);
    img.PutPtr(values);
    // The last key sits on the last frame: 30 frames give keys at 0 and 29. With 0 frames it stays
    // at 0 instead of wrapping below it.
    img.Put32(m.frames > 0 ? m.frames - 1 : 0);
    img.PutPtr(values);
    const uint32_t table = img.PutPtr(keys); // vertex keys
    img.PutPtr(0);                           // no normal keys
    img.Put32(2);
    img.Put32(0);
    const uint32_t header = img.PutPtr(table);
    img.Put32(m.frames);
    img.Put16(0x30); // vertex and normal shapes
    img.Put16(2);    // two channels a node
    return header;
}

// Shape vertices take precedence: when they are given, from and to are ignored. Otherwise two
// position keys, from at frame 0 and to at the last frame, make the movement. The returned offset
// is that of the header, which is what callers link to.
uint32_t PutMotion(ConsoleImage& img, const EventMotionSpec& m) {
    if (!m.shapeVertices.empty()) return PutShapeMotion(img, m);
    const uint32_t keys = img.Put32(0); // frame 0
    for (float v : m.from)
        img.PutF(v);
    img.Put32(m.frames > 0 ? m.frames - 1 : 0);
    for (float v : m.to)
        img.PutF(v);
    const uint32_t table = img.PutPtr(keys); // position keys
    img.PutPtr(0);                           // no angle keys
    img.Put32(2);
    img.Put32(0);
    const uint32_t header = img.PutPtr(table);
    img.Put32(m.frames);
    img.Put16(3); // position and angles
    img.Put16(2); // two channels a node
    return header;
}
} // namespace

// The header and the scene array are reserved first so that they stand at the front, and are
// filled in once the blocks they point to have offsets. Throughout, an offset of 0 means the block
// was not made; no real block can have it, as the header occupies that place.
std::vector<uint8_t> EventSceneImage(const EventFiles& ev) {
    ConsoleImage img(kSceneBase);
    const uint32_t header = img.Reserve(44);
    const int32_t scenes = (int32_t)ev.scenes.size();
    // One record is kept even without scenes, so the header's scene pointer still leads to room of
    // its own.
    const uint32_t sceneArr = img.Reserve(32 * (uint32_t)(scenes > 0 ? scenes : 1));
    // Raised by one before each model built below, so that no two models in the file are made from
    // the same value.
    float cx = 0.0f;
    for (int32_t s = 0; s < scenes; s++) {
        const EventSceneSpec& sc = ev.scenes[s];
        const uint32_t at = sceneArr + 32 * (uint32_t)s;
        uint32_t entities = 0;
        if (!sc.entities.empty()) {
            // The trees and coordinate blocks of all entities are placed before the first entity
            // record. The records form one array and must follow each other without a gap, so
            // nothing else may be put between them.
            std::vector<uint32_t> trees, casters, uvs;
            for (const EventEntitySpec& e : sc.entities) {
                trees.push_back(e.tree ? PutTree(img, cx += 1.0f) : 0);
                casters.push_back(e.caster ? PutTree(img, cx += 1.0f) : 0);
                uint32_t uv = 0;
                if (!e.uvIndex.empty()) {
                    const uint32_t index = img.Size();
                    for (int16_t w : e.uvIndex)
                        img.Put16((uint16_t)w);
                    // The indexes are 16 bits wide and the record after them is made of 32-bit
                    // words: three indexes take 6 bytes and need 2 more.
                    img.Align(4);
                    uv = img.Put32(e.uvFlags);
                    img.Put32(0); // period
                    img.Put32(e.uvTick);
                    img.PutPtr(0); // key times
                    img.PutPtr(0); // key sets
                    img.PutPtr(0); // scroll sets
                    img.PutPtr(index);
                }
                uvs.push_back(uv);
            }
            entities = img.Size();
            for (size_t i = 0; i < sc.entities.size(); i++) {
                const EventEntitySpec& e = sc.entities[i];
                img.PutPtr(trees[i]);
                img.Put32(e.motion);
                img.Put32(e.shape);
                img.PutPtr(0);
                img.PutPtr(casters[i]);
                img.PutPtr(uvs[i]);
                for (float v : e.pos)
                    img.PutF(v);
                img.Put32(e.flags);
                img.Put32((uint32_t)e.layer);
            }
        }
        // Puts the numbers in a row and gives the offset of the first. An empty list gives 0,
        // which goes into the scene record next to a count of 0.
        auto words = [&](const std::vector<uint32_t>& list) -> uint32_t {
            if (list.empty()) return 0;
            const uint32_t first = img.Size();
            for (uint32_t n : list)
                img.Put32(n);
            return first;
        };
        const uint32_t cameras = words(sc.cameras);
        const uint32_t tracks = words(sc.tracks);
        uint32_t cutList = 0;
        // Two empty cases differ: without the flag the scene has no cut list at all, while the
        // flag with no cuts gives a real record with null tree and pairs and a count of 0.
        if (sc.cutList) {
            uint32_t pairs = 0;
            if (!sc.cuts.empty()) {
                pairs = img.Size();
                for (const EventCutSpec& c : sc.cuts) {
                    img.Put32(c.motion);
                    img.Put32(c.shape);
                }
            }
            const uint32_t tree = sc.cuts.empty() ? 0 : PutTree(img, cx += 1.0f);
            cutList = img.PutPtr(tree);
            img.PutPtr(pairs);
            img.Put32((uint32_t)sc.cuts.size());
            img.Put32((uint32_t)sc.cutLoop);
        }
        // The record is eight words: three pairs of pointer and count for entities, cameras and
        // tracks, then the cut list and the scene's length in frames.
        img.SetPtr(at, entities);
        img.Set32(at + 4, (uint32_t)sc.entities.size());
        img.SetPtr(at + 8, cameras);
        img.Set32(at + 12, (uint32_t)sc.cameras.size());
        img.SetPtr(at + 16, tracks);
        img.Set32(at + 20, (uint32_t)sc.tracks.size());
        img.SetPtr(at + 24, cutList);
        img.Set32(at + 28, (uint32_t)sc.frames);
    }
    uint32_t planes = 0;
    // A planeCount of 0 or more forces the block even when no planes are given, and is written in
    // place of the true number. One plane with planeCount 3 therefore gives a count of 3 over one
    // real set of corners and three zero ones.
    if (!ev.planes.empty() || ev.planeCount >= 0) {
        // Room for four planes at least: the library's conversion reads four.
        const size_t n = ev.planes.size() < 4 ? 4 : ev.planes.size();
        const uint32_t corners = img.Size();
        for (size_t i = 0; i < n; i++)
            for (int c = 0; c < 4; c++)
                for (int k = 0; k < 3; k++)
                    img.PutF(i < ev.planes.size() ? ev.planes[i].corner[c][k] : 0.0f);
        planes = img.Put32((uint32_t)(ev.planeCount >= 0 ? ev.planeCount : (int32_t)ev.planes.size()));
        // The opacity table has a fixed 32 words between the count and the corner pointer, so it
        // is filled up with zeros whatever the number of planes.
        for (int i = 0; i < 32; i++)
            img.Put32((uint32_t)(i < (int)ev.planes.size() ? ev.planes[i].opacity : 0));
        img.PutPtr(corners);
    }
    uint32_t upgrades = 0;
    if (!ev.upgradeTrees.empty()) {
        // The table has 93 slots whatever is asked for: numbers outside 0 to 92 are passed over
        // and slots not named stay null. It is written after the trees, as it must be one unbroken
        // run of pointers.
        std::vector<uint32_t> trees(93, 0);
        for (int32_t k : ev.upgradeTrees)
            if (k >= 0 && k < 93) trees[k] = PutTree(img, cx += 1.0f);
        upgrades = img.Size();
        for (uint32_t t : trees)
            img.PutPtr(t);
    }
    uint32_t deform = 0;
    if (ev.deformTree) {
        // Built backwards, since a node is given the offset of the next one: second has to exist
        // before first, and first before root.
        const uint32_t second = PutNode(img, 0, PutChunkModel(img, cx += 1.0f), 0, 0);
        const uint32_t first = PutNode(img, 0, PutChunkModel(img, cx += 1.0f), 0, second);
        const uint32_t root = PutNode(img, 0, 0, first, 0);
        deform = img.PutPtr(root);
    }
    uint32_t texAnim = 0;
    if (!ev.texAnimCounts.empty()) {
        const uint32_t model = PutChunkModel(img, cx += 1.0f);
        // Relies on the layout PutChunkModel writes, where this word lies 6 bytes before the
        // offset it returns; a change there must be followed here. The word is then overwritten
        // with the animation's first texture under two set top bits, so base 5 gives 0xC005.
        const uint32_t word = model - 6; // the texture chunk's texture word
        img.Set16(word, (uint16_t)(0xC000 | ev.texAnimBase));
        const uint32_t tree = PutNode(img, 0, model, 0, 0);
        const uint32_t emptyTree = ev.texAnimEmptyFirst ? PutTree(img, cx += 1.0f) : 0;
        const uint32_t ref = img.Put32((uint32_t)ev.texAnimBase);
        img.PutPtr(word);
        img.Put32(0);
        img.PutPtr(0);
        const uint32_t refs = img.PutPtr(ref);
        const uint32_t models = img.Size();
        // This entry has a tree but a count of 0 and no references, so a reader must step over it
        // to reach the animated one. The list ends at a null tree, not at a count of 0.
        if (ev.texAnimEmptyFirst) {
            img.PutPtr(emptyTree);
            img.Put32(0);
            img.PutPtr(0);
        }
        img.PutPtr(tree);
        img.Put32(1);
        img.PutPtr(refs);
        img.Put32(0); // the end of the list
        img.Put32(0);
        img.Put32(0);
        const uint32_t pairs = img.Size();
        // All pairs share the same first texture and differ just in their count.
        for (int32_t c : ev.texAnimCounts) {
            img.Put32((uint32_t)ev.texAnimBase);
            img.Put32((uint32_t)c);
        }
        texAnim = img.PutPtr(models);
        img.PutPtr(pairs);
        img.Put32((uint32_t)ev.texAnimCounts.size());
    }
    uint32_t ownList = 0, sizes = 0;
    if (!ev.textureSizes.empty()) {
        const uint32_t name = img.Size();
        // The last byte of the word is the string's terminating zero, and all entries share this
        // one name.
        img.Put32(0x65766500u); // "eve"
        const uint32_t entries = img.Size();
        for (size_t i = 0; i < ev.textureSizes.size(); i++) {
            img.PutPtr(name);
            img.Put32(0);
            img.Put32(0);
        }
        ownList = img.PutPtr(entries);
        // ownListTextures can make the list state another number of textures than it has entries;
        // a negative value keeps the true number.
        img.Put32((uint32_t)(ev.ownListTextures >= 0 ? ev.ownListTextures : (int32_t)ev.textureSizes.size()));
        sizes = img.Size();
        for (const auto& [w, h] : ev.textureSizes) {
            img.Put16((uint16_t)w);
            img.Put16((uint16_t)h);
        }
    }
    img.SetPtr(header + 12, sizes);
    img.SetPtr(header + 24, upgrades);
    img.SetPtr(header + 28, deform);
    img.SetPtr(header + 36, texAnim);
    img.SetPtr(header, sceneArr);
    img.SetPtr(header + 4, ownList);
    // This is the index of the last scene, not a count: three scenes give 2, and none give -1,
    // stored as 0xFFFFFFFF.
    img.Set32(header + 8, (uint32_t)(ev.lastScene >= 0 ? ev.lastScene : scenes - 1));
    img.SetPtr(header + 16, planes);
    img.Set32(header + 40, (uint32_t)ev.shadowPass);
    std::vector<uint8_t> bytes = img.Bytes();
    // A smaller size cuts the finished image short, a larger one pads it with zeros, and the
    // pointers inside keep their values either way.
    if (ev.sceneFileBytes >= 0) bytes.resize((size_t)ev.sceneFileBytes);
    return bytes;
}

std::vector<uint8_t> EventMotionImage(const EventFiles& ev) {
    ConsoleImage img;
    img.Put32(0);
    img.Put32(0);
    const uint32_t table = img.Reserve(8 * (uint32_t)(ev.motions.size() + 2));
    std::vector<uint32_t> at;
    // Entry 0 is a default motion, so the first of ev.motions is number 1. The table has room for
    // one entry more than is filled, after the last motion.
    at.push_back(PutMotion(img, EventMotionSpec{}));
    for (const EventMotionSpec& m : ev.motions)
        at.push_back(PutMotion(img, m));
    for (size_t k = 0; k < at.size(); k++) {
        // Written with Set32, as a plain offset from the start of the file and not through the
        // image's pointer call.
        img.Set32(table + 8 * (uint32_t)k, at[k]);
        img.Set32(table + 8 * (uint32_t)k + 4, 1);
    }
    std::vector<uint8_t> bytes = img.Bytes();
    if (ev.motionFileBytes >= 0) bytes.resize((size_t)ev.motionFileBytes);
    return bytes;
}

// The first word is the offset 4 of the pair behind it, and that pair holds the offset 12 of the
// entries and their number. With two textures the entries end at 36, the first name takes 8 bytes
// with its zero, and the second starts at 44.
std::vector<uint8_t> EventTexListImage(uint16_t textures) {
    ConsoleImage img;
    img.Put32(4);
    img.Put32(12);
    img.Put32(textures);
    const uint32_t entries = img.Reserve(12u * textures);
    for (uint16_t i = 0; i < textures; i++) {
        char name[16];
        std::snprintf(name, sizeof(name), "evtex%02u", (unsigned)i);
        img.Set32(entries + 12u * i, img.Size());
        for (const char* p = name; *p; p++)
            img.Put8((uint8_t)*p);
        img.Put8(0);
        img.Align(4);
    }
    return img.Bytes();
}

std::vector<uint8_t> MoviePlaneImage(bool texList, uint32_t frames) {
    ConsoleImage img(0x8162FE60u);
    const uint32_t header = img.Reserve(16);
    if (texList) {
        const uint32_t name = img.Size();
        for (char c : std::string("pibbo00"))
            img.Put8((uint8_t)c);
        img.Put8(0);
        img.Align(4);
        const uint32_t entries = img.PutPtr(name);
        img.Put32(0);
        img.Put32(0);
        const uint32_t list = img.PutPtr(entries);
        img.Put32(1);
        img.SetPtr(header, list);
    }
    img.SetPtr(header + 4, PutTree(img, 0.0f));
    // Start and end are the same point, so the plane stands still for the whole length.
    EventMotionSpec m = {frames, {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, -100.0f}}; // before the movie's camera
    img.SetPtr(header + 8, PutMotion(img, m));
    return img.Bytes();
}

// The size is fixed, and the parts have fixed places in it: 512 cues of 72 bytes from 0x800 end at
// 0x9800, where the screen effects begin. Cues past the 512th are dropped so they can't run into
// those. Numbers are stored high byte first.
std::vector<uint8_t> EventEffectImage(const std::vector<EventCueSpec>& cues) {
    ConsoleImage img;
    img.Reserve(239616);
    std::vector<uint8_t> bytes = img.Bytes();
    for (size_t i = 0; i < cues.size() && i < 512; i++) {
        uint8_t* c = bytes.data() + 0x800 + 72 * i;
        const uint32_t f = (uint32_t)cues[i].frame;
        c[0] = (uint8_t)(f >> 24), c[1] = (uint8_t)(f >> 16), c[2] = (uint8_t)(f >> 8), c[3] = (uint8_t)f;
        c[4] = (uint8_t)cues[i].se;
        c[5] = (uint8_t)cues[i].staffRoll;
        c[6] = (uint8_t)((uint16_t)cues[i].voice >> 8), c[7] = (uint8_t)cues[i].voice;
    }
    return bytes;
}

std::vector<uint8_t> EventEffectImage(const EventFiles& ev) {
    std::vector<uint8_t> bytes = EventEffectImage(ev.cues);
    auto put32 = [&](size_t at, uint32_t v) {
        bytes[at] = (uint8_t)(v >> 24), bytes[at + 1] = (uint8_t)(v >> 16), bytes[at + 2] = (uint8_t)(v >> 8),
        bytes[at + 3] = (uint8_t)v;
    };
    for (size_t i = 0; i < ev.screens.size() && i < 64; i++) {
        const size_t at = 0x9800 + 64 * i;
        put32(at, (uint32_t)ev.screens[i].frame);
        bytes[at + 4] = (uint8_t)ev.screens[i].type;
        put32(at + 8, ev.screens[i].colour);
        bytes[at + 14] = (uint8_t)((uint16_t)ev.screens[i].texture >> 8);
        bytes[at + 15] = (uint8_t)ev.screens[i].texture;
        put32(at + 16, (uint32_t)ev.screens[i].duration);
        uint32_t scale;
        // Copies the float's bits, so that put32 can store them high byte first. The one scale
        // fills both words.
        std::memcpy(&scale, &ev.screens[i].scale, 4);
        put32(at + 24, scale);
        put32(at + 28, scale);
    }
    // Counts the keys per channel, because the keys may come with channels mixed while each
    // channel owns a block of 256. The third key of channel 1 lands in slot 256 + 2 = 258, at
    // 0x26800 + 68 * 258 = 0x2AC88. Keys with a channel outside 0 to 3, or beyond a full block,
    // are dropped.
    size_t used[4] = {};
    for (const EventLightKeySpec& k : ev.lightKeys) {
        if (k.channel < 0 || k.channel > 3 || used[k.channel] >= 256) continue;
        const size_t at = 0x26800 + 68 * (256 * (size_t)k.channel + used[k.channel]++);
        put32(at, (uint32_t)k.frame);
        put32(at + 4, (uint32_t)k.kind);
        for (int v = 0; v < 10; v++) {
            uint32_t f;
            std::memcpy(&f, &k.value[v], 4);
            put32(at + 8 + 4 * (size_t)v, f);
        }
    }
    return bytes;
}

std::vector<uint8_t> EventMessageImage(const std::vector<EventMessageSpec>& events) {
    ConsoleImage img(kMessageBase);
    // One record more than there are events, for the end mark written last.
    const uint32_t records = img.Reserve(12u * (uint32_t)(events.size() + 1));
    for (size_t i = 0; i < events.size(); i++) {
        // The texts go in before the entries, which point at them and must lie in one row.
        std::vector<uint32_t> texts;
        for (const std::string& t : events[i].texts) {
            texts.push_back(img.Size());
            for (char ch : t)
                img.Put8((uint8_t)ch);
            img.Put8(0);
            img.Align(4);
        }
        uint32_t entries = 0;
        if (!texts.empty()) {
            entries = img.Size();
            for (uint32_t t : texts) {
                img.Put32(0);
                img.PutPtr(t);
            }
        }
        const uint32_t r = records + 12u * (uint32_t)i;
        img.Set32(r, (uint32_t)events[i].event);
        img.SetPtr(r + 4, entries);
        img.Set32(r + 8, (uint32_t)texts.size());
    }
    // The list has no count, so an event number of -1 closes it; a real event must not use that
    // number.
    img.Set32(records + 12u * (uint32_t)events.size(), 0xFFFFFFFFu);
    return img.Bytes();
}

void EventFilesWrite(const ResourceFolder& res, const EventFiles& ev) {
    char name[64];
    // Number 5 with "e%04d.prs" gives EVENT/e0005.prs. The result is a copy, so the shared buffer
    // can be used again by the next call.
    auto path = [&](const char* format) {
        char file[32];
        std::snprintf(file, sizeof(file), format, (int)ev.number);
        std::snprintf(name, sizeof(name), "EVENT/%s", file);
        return std::string(name);
    };
    if (ev.texListFile) {
        std::vector<uint8_t> list = EventTexListImage(ev.textures);
        // Resized before packing: the compressed file itself stays whole, and it is the unpacked
        // list that comes out short or padded.
        if (ev.texListFileBytes >= 0) list.resize((size_t)ev.texListFileBytes);
        res.Put(path("e%04dtexlist.prs"), Packed(list));
    }
    if (ev.textureFile) res.Put(path("e%04dtexture.prs"), Packed(TextureArchiveImage(ev.textures)));
    if (ev.sceneFile) res.Put(path("e%04d.prs"), Packed(EventSceneImage(ev)));
    // The motion file is stored as it is, unlike the other four, so its size in the folder is the
    // image's own.
    if (ev.motionFile) res.Put(path("e%04dmotion.bin"), Bytes(EventMotionImage(ev)));
    if (ev.effectFile) res.Put(path("e%04d_0.prs"), Packed(EventEffectImage(ev)));
}

void EventMessagesWrite(const ResourceFolder& res, char range, int language,
                        const std::vector<EventMessageSpec>& events) {
    char name[32];
    std::snprintf(name, sizeof(name), "EVENT/evmes%c%d.prs", range, language);
    res.Put(name, Packed(EventMessageImage(events)));
}

std::vector<uint8_t> MiniEventImage(const MiniEventSpec& me) {
    ConsoleImage img(0x816DFE60u);
    const uint32_t header = img.Reserve(44);
    img.Set32(header, me.mask);
    img.SetPtr(header + 4, PutMotion(img, me.camera));
    for (uint32_t c = 0; c < 9; c++) {
        // Bit c of the mask decides whether header word 8 + 4 * c gets an actor record: mask 5
        // fills the words at 8 and 16 and leaves the rest untouched.
        if (!(me.mask & (1u << c))) continue;
        const uint32_t tree = PutTree(img, (float)c);
        // Each actor's motion is as long as the camera's and has no movement of its own.
        const uint32_t motion = PutMotion(img, EventMotionSpec{me.camera.frames, {}, {}});
        const uint32_t shape = me.actorShape.empty()
                                   ? 0
                                   : PutMotion(img, EventMotionSpec{me.camera.frames, {}, {}, me.actorShape});
        const uint32_t record = img.Reserve(52);
        img.SetPtr(record + 4, tree);
        img.SetPtr(record + 8, motion);
        img.SetPtr(record + 12, shape);
        img.SetPtr(header + 8 + 4 * c, record);
    }
    return img.Bytes();
}

std::vector<uint8_t> MiniEventScriptImage(const MiniEventSpec& me) {
    // The parts fill the size exactly: 32 subtitles of 8 bytes up to 0x100, 64 cues of 76 bytes up
    // to 0x1400, then origin, rotation and the camera's yaw, 28 bytes together.
    std::vector<uint8_t> bytes(0x141C, 0);
    // Keeps the low 16 bits of v; put32 depends on this when it passes the whole value for its
    // second half.
    auto put16 = [&](size_t at, uint32_t v) { bytes[at] = (uint8_t)(v >> 8), bytes[at + 1] = (uint8_t)v; };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v >> 16);
        put16(at + 2, v);
    };
    for (size_t i = 0; i < me.subtitles.size() && i < 32; i++) {
        put32(8 * i, (uint32_t)me.subtitles[i].first);
        put32(8 * i + 4, (uint32_t)me.subtitles[i].second);
    }
    for (size_t i = 0; i < me.cues.size() && i < 64; i++) {
        const MiniEventCueSpec& c = me.cues[i];
        const size_t at = 0x100 + 76 * i;
        put32(at, (uint32_t)c.frame);
        bytes[at + 4] = (uint8_t)c.fade;
        bytes[at + 5] = (uint8_t)c.se;
        bytes[at + 6] = (uint8_t)c.se2;
        put16(at + 8, (uint16_t)c.voice);
        // The names have fixed fields, 16 bytes from 10 and 18 bytes from 26, ending just before
        // the word at 44. Shorter names are followed by the buffer's zeros; one that fills its
        // field has no zero after it.
        std::memcpy(&bytes[at + 10], c.music.data(), c.music.size() < 16 ? c.music.size() : 16);
        std::memcpy(&bytes[at + 26], c.jingle.data(), c.jingle.size() < 18 ? c.jingle.size() : 18);
        put32(at + 44, (uint32_t)c.vibration);
    }
    for (size_t k = 0; k < 3; k++) {
        uint32_t f;
        std::memcpy(&f, &me.origin[k], 4);
        put32(0x1400 + 4 * k, f);
        put32(0x140C + 4 * k, (uint32_t)me.rotation[k]);
    }
    put32(0x1418, me.cameraYaw);
    return bytes;
}

// The language is part of the script's name alone: number 3 in language 1 gives me0003.prs and
// me0003_1.scr. The script is stored unpacked.
void MiniEventFilesWrite(const ResourceFolder& res, const MiniEventSpec& me) {
    char name[48];
    if (me.file) {
        std::snprintf(name, sizeof(name), "EVENT/me%04d.prs", (int)me.number);
        res.Put(name, Packed(MiniEventImage(me)));
    }
    if (me.script) {
        std::snprintf(name, sizeof(name), "EVENT/me%04d_%1d.scr", (int)me.number, me.language);
        res.Put(name, Bytes(MiniEventScriptImage(me)));
    }
}
