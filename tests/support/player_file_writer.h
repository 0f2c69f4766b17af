// Writer of the players' packed model and motion files for tests: an index of numbered entries
// and small big-endian records behind it, PRS-compressed as the game reads them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PlayerMotionEntry;

// One key of a motion's position or angle channel: the frame and three values (floats for a
// position, angle units for an angle).
struct PlayerMotionKey {
    uint32_t frame;
    float pos[3];
    int32_t ang[3];
};
// The keys of one node of a motion (an empty channel writes a null key pointer).
struct PlayerMotionNodeKeys {
    std::vector<PlayerMotionKey> pos, ang;
};

struct PlayerFileEntry {
    int32_t number;
    int16_t nodeCount = 1;  // motions only
    uint32_t frames = 10;   // motions: frame count; models: unused
    bool empty = false;     // offset 0
    int64_t rawOffset = -1; // when >= 0 written as the offset instead of the record's
    // Models only: a node inside the tree of the entry numbered parent (its child, or the next
    // sibling of that child's chain), at position pos when hasPos is set (else number each).
    int32_t parent = -1;
    bool hasPos = false;
    float pos[3] = {0.0f, 0.0f, 0.0f};
    // Models only: when above 2, the node carries a chunk model of one textured triangle strip
    // of that many vertices, so a draw of it shows in the draw log by its vertex count.
    int16_t stripLength = 0;
    // Motions only: node data of a position-and-angle motion (type 3, two channels), one record
    // per node (nodeCount should match); empty writes a motion without node data.
    std::vector<PlayerMotionNodeKeys> nodes = {};
    // Motions only, non-empty: a shape motion of one node instead (type 0x30, vertex keys only)
    // whose keys at frame 0 and at the last frame give the node's vertices these positions (x, y,
    // z a vertex), big-endian as the file holds them.
    std::vector<float> shapeVertices = {};
};

// The expanded file images.
std::vector<uint8_t> PlayerMotionFileImage(const std::vector<PlayerFileEntry>& entries,
                                           bool terminator = true);
std::vector<uint8_t> PlayerModelFileImage(const std::vector<PlayerFileEntry>& entries,
                                          bool terminator = true);
// The same, PRS-compressed (the bytes of a ".PRS" file).
std::string PlayerMotionFileBytes(const std::vector<PlayerFileEntry>& entries, bool terminator = true);
std::string PlayerModelFileBytes(const std::vector<PlayerFileEntry>& entries, bool terminator = true);
// The node data of a still position-and-angle motion of `nodes` nodes: node i at (i, y, 0),
// turned by `turn` about y, with the same two keys per channel (frames 0 and frames - 1).
std::vector<PlayerMotionNodeKeys> PlayerMotionNodeData(int nodes, uint32_t frames, float y, int32_t turn);
// A motion file with every motion an action-motion table names, each of the given frame count;
// the motions numbered in shapes are shape motions of those vertex positions.
std::string PlayerMotionFileForTable(const PlayerMotionEntry* table, int count, uint32_t frames = 10,
                                     const std::map<int, std::vector<float>>& shapes = {});
// A model file of one tree: the first node is the root (at its place), the others its children.
struct PlayerModelNode {
    int32_t number;
    float x, y, z;
};
std::string PlayerModelTreeBytes(const std::vector<PlayerModelNode>& nodes);
// The heroine's model file of a body (entry 171, a strip of 3), the head node under it (191,
// 10 above) and her face (190, a strip of 5): body and face show in the draw log by their strips.
std::string HeroineModelFileBytes();
// A number of the figure's file that names one of its nodes instead of its root: a part of the
// figure (arm and leg A on its +z side), or FIGURE_GUN, a small gun of its own beside the figure
// (a tree of one node at the end of its barrel; drawn from arm A's node it sits in that hand).
enum FigurePart : int {
    FIGURE_BODY,
    FIGURE_HEAD,
    FIGURE_NOSE,
    FIGURE_ARM_A,
    FIGURE_ARM_B,
    FIGURE_LEG_A,
    FIGURE_LEG_B,
    FIGURE_GUN,
};
struct FigureMark {
    int32_t number;
    FigurePart part;
};
// A model file of one figure under every number given (all index entries point at its root): a
// body with a head, a nose pointing the way the character runs (-x of the model), two arms and two
// legs, flat-shaded boxes in the given colour (head and nose in fixed ones), feet at the origin.
// The marks name nodes of the figure (and the gun) under numbers of their own.
std::string PlayerFigureModelFileBytes(const std::vector<int32_t>& numbers, uint32_t argb,
                                       const std::vector<FigureMark>& marks = {});
