// Writer of the players' packed model and motion files (see player_file_writer.h).
#include "tests/support/player_file_writer.h"

#include <algorithm>
#include <iterator>

#include "src/player_file.h"
#include "src/player_motion.h"

#include "tests/support/chunk_shapes.h"
#include "tests/support/console_image.h"
#include "tests/support/prs_encoder.h"

namespace {

// A chunk model of one strip of n vertices (n above 2) along x, textured by entry 0; centre
// and radius 0, so it is never culled. Returns the model's offset.
uint32_t PutStripModel(ConsoleImage& img, int n) {
    // The upper half counts the words after this one: the vertex count and six floats per vertex,
    // so n = 3 gives 1 + 18 = 19.
    const uint32_t vl = img.Put32(((1u + (uint32_t)n * 6u) << 16) | 41);
    img.Put32((uint32_t)n << 16);
    for (int i = 0; i < n; i++) {
        // Vertex i lies at x = i / 2, y = i % 2, so the strip zigzags through (0, 0), (0, 1), (1,
        // 0), (1, 1).
        img.PutF((float)(i / 2)), img.PutF((float)(i % 2)), img.PutF(0.0f);
        img.PutF(0.0f), img.PutF(0.0f), img.PutF(1.0f);
    }
    img.Put32(0xFF);
    const uint32_t pl = img.Put16((0x20 << 8) | 8);
    img.Put16(0);
    img.Put16(65);
    // Counts the 16-bit words after it: two, then three per vertex, so n = 3 gives 11.
    img.Put16((uint16_t)(2 + 3 * n));
    img.Put16(1);
    img.Put16((uint16_t)n);
    for (int i = 0; i < n; i++)
        img.Put16((uint16_t)i), img.Put16((uint16_t)((i / 2) & 0xFF)), img.Put16((uint16_t)((i % 2) * 255));
    img.Put16(0x00FF);
    // The list is made of 16-bit words: n = 4 writes 19 of them, 38 bytes, which would leave the
    // pointers below off a 4-byte boundary.
    img.Align(4);
    const uint32_t model = img.PutPtr(vl);
    img.PutPtr(pl);
    for (int k = 0; k < 4; ++k)
        img.PutF(0.0f);
    return model;
}

std::string Packed(const std::vector<uint8_t>& image) {
    const std::vector<uint8_t> prs = PrsEncode(image);
    return std::string(prs.begin(), prs.end());
}

} // namespace

// Works in two passes: first an index of number, node count and a zero offset per entry, then the
// data, with the offsets filled in through slots. An empty entry keeps offset 0 unless it has a
// raw offset.
std::vector<uint8_t> PlayerMotionFileImage(const std::vector<PlayerFileEntry>& entries, bool terminator) {
    ConsoleImage img;
    std::vector<uint32_t> slots;
    for (const PlayerFileEntry& e : entries) {
        img.Put16((uint16_t)e.number);
        img.Put16((uint16_t)e.nodeCount);
        slots.push_back(img.Put32(0));
    }
    // The end mark is a full 8-byte index entry; without it the first entry's data follows the
    // index directly.
    if (terminator) {
        img.Put16(0xFFFF);
        img.Put16(0);
        img.Put32(0);
    }
    for (size_t i = 0; i < entries.size(); i++) {
        const PlayerFileEntry& e = entries[i];
        if (e.empty) continue;
        // Node data first: per node its key arrays, then the node table of {position keys,
        // angle keys, position count, angle count}.
        uint32_t table = 0;
        if (!e.shapeVertices.empty()) {
            // Both keys point at this one block of values, so the shape stays the same through the
            // motion. With 10 frames the keys are at frames 0 and 9.
            const uint32_t values = img.Size();
            for (float v : e.shapeVertices)
                img.PutF(v);
            const uint32_t keys = img.Put32(0);
            img.PutPtr(values);
            // The count is unsigned, so 0 frames must not reach the subtraction, which would wrap
            // round.
            img.Put32(e.frames > 0 ? e.frames - 1 : 0);
            img.PutPtr(values);
            table = img.PutPtr(keys); // vertex keys
            img.PutPtr(0);            // no normal keys
            img.Put32(2);
            img.Put32(0);
        } else if (!e.nodes.empty()) {
            std::vector<uint32_t> posAt, angAt;
            for (const PlayerMotionNodeKeys& n : e.nodes) {
                // The size before writing is where the keys will start. A node without keys gets
                // pointer 0 here and count 0 in the table.
                posAt.push_back(n.pos.empty() ? 0 : img.Size());
                for (const PlayerMotionKey& k : n.pos) {
                    img.Put32(k.frame);
                    for (float v : k.pos)
                        img.PutF(v);
                }
                angAt.push_back(n.ang.empty() ? 0 : img.Size());
                for (const PlayerMotionKey& k : n.ang) {
                    img.Put32(k.frame);
                    for (int32_t v : k.ang)
                        img.Put32((uint32_t)v);
                }
            }
            table = img.Size();
            for (size_t n = 0; n < e.nodes.size(); n++) {
                img.PutPtr(posAt[n]);
                img.PutPtr(angAt[n]);
                img.Put32((uint32_t)e.nodes[n].pos.size());
                img.Put32((uint32_t)e.nodes[n].ang.size());
            }
        }
        // The motion header: data pointer, frame count, type, channel info.
        const uint32_t at = img.PutPtr(table);
        img.Put32(e.frames);
        // The type follows what was written: 0x30 for vertex keys, 3 for position and angle keys,
        // 0 without a table. The 2 matches the table's two pointers and two counts.
        img.Put16(!table ? 0 : e.shapeVertices.empty() ? 3 : 0x30);
        img.Put16(table ? 2 : 0);
        // A raw offset of 0 or more replaces the real one in the index, though the data has still
        // been written.
        img.Set32(slots[i], e.rawOffset >= 0 ? (uint32_t)e.rawOffset : at);
    }
    // Empty entries left the loop above before their slot was set, so their raw offsets are put in
    // here.
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i].empty && entries[i].rawOffset >= 0)
            img.Set32(slots[i], (uint32_t)entries[i].rawOffset);
    return img.Bytes();
}

// Index first and offsets later, as in the motion file, but here the number takes a full 32-bit
// word and the end mark is a single word. nodeAt keeps each node's offset so that the last pass
// can link the tree.
std::vector<uint8_t> PlayerModelFileImage(const std::vector<PlayerFileEntry>& entries, bool terminator) {
    ConsoleImage img;
    std::vector<uint32_t> slots;
    for (const PlayerFileEntry& e : entries) {
        img.Put32((uint32_t)e.number);
        slots.push_back(img.Put32(0));
    }
    if (terminator) img.Put32(0xFFFFFFFFu);
    std::vector<uint32_t> nodeAt(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); i++) {
        const PlayerFileEntry& e = entries[i];
        if (e.empty) continue;
        // Written before the node, whose model pointer needs this offset. Lengths up to 2 make no
        // strip and leave the pointer 0.
        const uint32_t model = e.stripLength > 2 ? PutStripModel(img, e.stripLength) : 0;
        // One node (with its model when asked): flags, model, position, angles, scale 1, child,
        // sibling.
        const uint32_t at = img.Put32(0);
        nodeAt[i] = at;
        img.PutPtr(model);
        // Without a position of its own a node gets its number on all three axes, so number 5 sits
        // at (5, 5, 5) and can be told by its place.
        for (int k = 0; k < 3; k++)
            img.PutF(e.hasPos ? e.pos[k] : (float)e.number);
        for (int k = 0; k < 3; k++)
            img.Put32(0);
        for (int k = 0; k < 3; k++)
            img.PutF(1.0f);
        img.Put32(0);
        img.Put32(0);
        img.Set32(slots[i], e.rawOffset >= 0 ? (uint32_t)e.rawOffset : at);
    }
    // Nodes placed inside another entry's tree: the parent's child, or the last sibling's sibling.
    std::vector<uint32_t> lastChild(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); i++) {
        // An offset of 0 can mean "no node" because the index takes up the start of the image.
        if (entries[i].parent < 0 || !nodeAt[i]) continue;
        for (size_t j = 0; j < entries.size(); j++) {
            if (entries[j].number != entries[i].parent || !nodeAt[j]) continue;
            // Flags and model take 4 bytes each, and position, angles and scale 12 each, so child
            // is at 44 and sibling at 48. A parent's first child goes into its own child field,
            // the second into the first child's sibling field, and so on in entry order.
            img.Set32(lastChild[j] ? lastChild[j] + 48 : nodeAt[j] + 44, nodeAt[i]);
            lastChild[j] = nodeAt[i];
            break;
        }
    }
    return img.Bytes();
}

std::string PlayerMotionFileBytes(const std::vector<PlayerFileEntry>& entries, bool terminator) {
    return Packed(PlayerMotionFileImage(entries, terminator));
}

std::string PlayerModelFileBytes(const std::vector<PlayerFileEntry>& entries, bool terminator) {
    return Packed(PlayerModelFileImage(entries, terminator));
}

// Gives every node the same pose at the first and the last frame, so it holds still; x = i tells
// the nodes apart. With 10 frames the keys are at 0 and 9, with 0 or 1 frames both are at 0.
std::vector<PlayerMotionNodeKeys> PlayerMotionNodeData(int nodes, uint32_t frames, float y, int32_t turn) {
    std::vector<PlayerMotionNodeKeys> out((size_t)nodes);
    for (int i = 0; i < nodes; i++) {
        for (uint32_t frame : {0u, frames > 1 ? frames - 1 : 0u}) {
            out[(size_t)i].pos.push_back({frame, {(float)i, y, 0.0f}, {0, 0, 0}});
            out[(size_t)i].ang.push_back({frame, {0.0f, 0.0f, 0.0f}, {0, turn, 0}});
        }
    }
    return out;
}

// Makes one entry for each different motion number in the table, in order of first use: motions 5,
// 7, 5 give two entries.
std::string PlayerMotionFileForTable(const PlayerMotionEntry* table, int count, uint32_t frames,
                                     const std::map<int, std::vector<float>>& shapes) {
    std::vector<PlayerFileEntry> entries;
    std::vector<bool> seen(PLAYER_MOTION_MAX, false);
    for (int i = 0; i < count; i++) {
        const int m = table[i].motion;
        // The range test comes before seen[m], which it keeps inside the vector.
        if (m < 0 || m >= PLAYER_MOTION_MAX || seen[m]) continue;
        seen[m] = true;
        PlayerFileEntry e{m};
        e.frames = frames;
        // A motion listed in shapes is written with vertex keys; the others get no key data here.
        if (const auto s = shapes.find(m); s != shapes.end()) e.shapeVertices = s->second;
        entries.push_back(e);
    }
    return PlayerMotionFileBytes(entries);
}

// The first node is the root and all later ones become its direct children, chained as siblings in
// list order.
std::string PlayerModelTreeBytes(const std::vector<PlayerModelNode>& nodes) {
    std::vector<PlayerFileEntry> entries;
    for (size_t i = 0; i < nodes.size(); i++) {
        PlayerFileEntry e{nodes[i].number};
        e.parent = i == 0 ? -1 : nodes[0].number;
        e.hasPos = true;
        e.pos[0] = nodes[i].x;
        e.pos[1] = nodes[i].y;
        e.pos[2] = nodes[i].z;
        entries.push_back(e);
    }
    return PlayerModelFileBytes(entries);
}

std::string HeroineModelFileBytes() {
    PlayerFileEntry body{171}, head{191}, face{190};
    // Without this the numbers would serve as positions, and the face would land at (190, 190,
    // 190).
    body.hasPos = head.hasPos = face.hasPos = true;
    body.stripLength = 3;
    // The head hangs under the body, 10 above it, and is given no strip; the strips of 3 and 5
    // vertices tell body and face apart.
    head.parent = 171;
    head.pos[1] = 10.0f;
    face.stripLength = 5;
    return PlayerModelFileBytes({body, head, face});
}

// Builds one figure of coloured boxes that many model numbers can share: each number's index entry
// points at the body unless a mark names another part. The index goes out with zero offsets, which
// are filled in at the end when the nodes' places are known.
std::string PlayerFigureModelFileBytes(const std::vector<int32_t>& numbers, uint32_t argb,
                                       const std::vector<FigureMark>& marks) {
    ConsoleImage img;
    // Each index entry and the part it names: the root, unless a mark names another.
    std::vector<std::pair<uint32_t, int>> slots;
    bool gun = false;
    // The first mark with the number wins if several name it.
    const auto partOf = [&](int32_t n) {
        for (const FigureMark& m : marks)
            if (m.number == n) return (int)m.part;
        return (int)FIGURE_BODY;
    };
    // Marked numbers missing from the list are added at its end, once each, so a mark works
    // without being in numbers.
    std::vector<int32_t> all = numbers;
    for (const FigureMark& m : marks)
        if (std::find(all.begin(), all.end(), m.number) == all.end()) all.push_back(m.number);
    for (int32_t n : all) {
        img.Put32((uint32_t)n);
        slots.push_back({img.Put32(0), partOf(n)});
        gun = gun || partOf(n) == FIGURE_GUN;
    }
    img.Put32(0xFFFFFFFFu);
    // The parts: boxes in the node's own space, placed at the node's position.
    struct Part {
        float pos[3];
        float box[6];
        uint32_t argb;
    };
    const uint32_t dark = ShapeShade(argb, 0.6f);
    // A part's value is used as an index into nodes below, so the order here must stay that of the
    // FIGURE_ values.
    const Part parts[] = {
        {{0.0f, 4.0f, 0.0f}, {-1.3f, 0.0f, -2.0f, 1.3f, 4.2f, 2.0f}, argb},           // body (root)
        {{0.0f, 4.4f, 0.0f}, {-1.6f, 0.0f, -1.6f, 1.6f, 3.0f, 1.6f}, 0xFFF0D0B0u},     // head
        {{-1.6f, 1.6f, 0.0f}, {-1.6f, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f}, 0xFFE03020u},   // nose (on the head)
        {{0.0f, 3.6f, 2.0f}, {-0.6f, -3.2f, 0.0f, 0.6f, 0.4f, 1.0f}, dark},            // arm
        {{0.0f, 3.6f, -2.0f}, {-0.6f, -3.2f, -1.0f, 0.6f, 0.4f, 0.0f}, dark},          // arm
        {{0.0f, 0.0f, 1.0f}, {-0.8f, -4.0f, -0.7f, 1.4f, 0.0f, 0.7f}, 0xFF303040u},    // leg
        {{0.0f, 0.0f, -1.0f}, {-0.8f, -4.0f, -0.7f, 1.4f, 0.0f, 0.7f}, 0xFF303040u},   // leg
        // The gun: at arm A's hand, its barrel along the way the figure faces, the node
        // at the barrel's end.
        {{-2.6f, -2.8f, 0.5f}, {0.0f, -0.4f, -0.4f, 2.6f, 0.4f, 0.4f}, 0xFF505058u},
    };
    // The gun is last in the table, so counting one less leaves it out when no number names it.
    const size_t partCount = gun ? std::size(parts) : std::size(parts) - 1;
    std::vector<uint32_t> nodes;
    for (size_t k = 0; k < partCount; k++) {
        const Part& p = parts[k];
        std::vector<ShapeQuad> quads;
        ShapeBox(quads, p.box[0], p.box[1], p.box[2], p.box[3], p.box[4], p.box[5], p.argb);
        const ChunkShape shape = ChunkShapeBuild(quads);
        img.Align(4);
        const uint32_t vl = img.Size();
        for (uint32_t w : shape.vertexWords)
            img.Put32(w);
        const uint32_t pl = img.Size();
        for (uint16_t w : shape.polyWords)
            img.Put16(w);
        // An odd number of 16-bit words would leave the pointers and floats of the model off a
        // 4-byte boundary.
        img.Align(4);
        const uint32_t model = img.PutPtr(vl);
        img.PutPtr(pl);
        for (int k = 0; k < 4; ++k)
            img.PutF(0.0f);
        // flags, model, position, angles, scale 1, child, sibling
        const uint32_t at = img.Put32(0);
        img.PutPtr(model);
        for (float v : p.pos)
            img.PutF(v);
        for (int k = 0; k < 3; k++)
            img.Put32(0);
        for (int k = 0; k < 3; k++)
            img.PutF(1.0f);
        img.Put32(0);
        img.Put32(0);
        nodes.push_back(at);
    }
    // The head and the limbs hang under the body; the nose under the head (head-relative: the
    // parts' positions above are placed for it).
    img.SetPtr(nodes[0] + 44, nodes[1]);
    img.SetPtr(nodes[1] + 44, nodes[2]);
    // Head, both arms and both legs form one sibling chain under the body, so a link left out here
    // would drop every part after it from the tree.
    img.SetPtr(nodes[1] + 48, nodes[3]);
    img.SetPtr(nodes[3] + 48, nodes[4]);
    img.SetPtr(nodes[4] + 48, nodes[5]);
    img.SetPtr(nodes[5] + 48, nodes[6]);
    // The gun is not linked into the tree, so it is reached just through the index entries that
    // name it.
    for (const auto& [slot, part] : slots)
        img.Set32(slot, nodes[(size_t)part]);
    return Packed(img.Bytes());
}
