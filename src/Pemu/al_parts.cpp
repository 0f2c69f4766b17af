// Animal parts a creature takes on (an extra object drawn at one or two body nodes in place of
// the node's own model) and objects behaviours attach to body nodes, which grow in and shrink out.
#include <cstring>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"

namespace {
// Body nodes and part-object indexes of the eight part positions (-1 none).
const s8 kPositionNodes[PEMU_PART_POSITIONS][2] = {{3, 10}, {24, 26}, {29, -1}, {30, 31},
                                                   {6, 13}, {8, -1},  {37, 39}, {28, -1}};
const s8 kPositionObjects[PEMU_PART_POSITIONS][2] = {{0, 1}, {2, 3}, {4, -1}, {5, 6},
                                                     {7, 8}, {9, -1}, {10, 11}, {12, -1}};
// Part objects each animal row has (x) for grown creatures; children lack row 2's object 12.
const char* const kGrownParts[PEMU_PART_ROWS] = {
    "xx..x..xx....", "xx.......x...", "xxxx...xxx..x", "xxxx...xxx...", "xxxx...xxx...",
    "xxxx...xxx..x", "xxxx...xx....", "xxxx...xxx...", "xxxxx..xx....", "....x..xxxxx.",
    "....x..xxxxx.", "..xx...xxxxx.", "xx..x..xxx...", "xxxx.xxxxx...", "xxxx...xx....",
    ".............", ".............", ".............", "xxxx.xxxxxxx.", "xxxxx..xxx...",
    "....x..xxxxx.",
};

// The part models: one small plate per present entry, all sharing one model.
u32 g_plateVertices[15];
u16 g_plateStrips[12];
KZS_CHUNK_MODEL g_plate;
KZS_OBJECT g_partObjects[2][PEMU_PART_ROWS][PEMU_PART_OBJECTS];
KZS_OBJECT* g_partTable[2][PEMU_PART_ROWS][PEMU_PART_OBJECTS];
bool g_partsMade = false;

void PartsMake() {
    if (g_partsMade) return;
    g_partsMade = true;
    static const f32 kCorners[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    g_plateVertices[0] = 34;
    g_plateVertices[1] = 4u << 16;
    std::memcpy(&g_plateVertices[2], kCorners, sizeof kCorners);
    g_plateVertices[14] = 255;
    const u16 strips[] = {64, 6, 1, 4, 0, 1, 2, 3, 255};
    std::memcpy(g_plateStrips, strips, sizeof strips);
    g_plate = {g_plateVertices, g_plateStrips, {0, 0, 0}, 0.0f};
    for (s32 t = 0; t < 2; ++t)
        for (s32 r = 0; r < PEMU_PART_ROWS; ++r)
            for (s32 o = 0; o < PEMU_PART_OBJECTS; ++o) {
                const bool present = kGrownParts[r][o] == 'x' && !(t == 1 && r == 2 && o == 12);
                KZS_OBJECT& obj = g_partObjects[t][r][o];
                obj = {};
                obj.model = &g_plate;
                obj.scale[0] = obj.scale[1] = obj.scale[2] = 1.0f;
                g_partTable[t][r][o] = present ? &obj : nullptr;
            }
}

PemuNode* NodeOf(Task* task, s32 n) {
    PemuBody* b = task ? PemuBodyOf(task) : nullptr;
    return b && n >= 0 && n < PEMU_NODE_COUNT ? b->nodes[n] : nullptr;
}

void AttachClear(PemuNode* node) {
    node->attached = nullptr;
    node->attachedTex = nullptr;
    node->attachedScale = 0.0f;
    node->attachedGrow = 0;
}
} // namespace

KZS_OBJECT* PemuPartObject(s32 child, s32 row, s32 object) {
    if (row < 0 || row >= PEMU_PART_ROWS || object < 0 || object >= PEMU_PART_OBJECTS) return nullptr;
    PartsMake();
    return g_partTable[child ? 1 : 0][row][object];
}

void PemuPartSet(Task* task, s32 position, s32 row) {
    if (!task || position < 0 || position >= PEMU_PART_POSITIONS) return;
    PemuSlot* s = PemuSlotOf(task);
    const bool none = row < 0 || row >= PEMU_PART_ROWS;
    s->bodyParts[position] = static_cast<u8>(none ? 255 : row);
    for (s32 k = 0; k < 2; ++k) {
        PemuNode* node = NodeOf(task, kPositionNodes[position][k]);
        if (!node) continue;
        node->part = none ? nullptr : PemuPartObject(s->kind == 2, row, kPositionObjects[position][k]);
    }
}

void PemuPartsClearAll(Task* task) {
    if (!task) return;
    std::memset(PemuSlotOf(task)->bodyParts, 255, sizeof PemuSlotOf(task)->bodyParts);
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (PemuNode* node = NodeOf(task, n)) node->part = nullptr;
}

void PemuPartsRebuild(Task* task) {
    if (!task) return;
    for (s32 p = 0; p < PEMU_PART_POSITIONS; ++p) PemuPartSet(task, p, PemuSlotOf(task)->bodyParts[p]);
    PemuNodeAttachClearAll(task);
}

void PemuPartMotionSet(Task* task, KZS_OBJECT* object, s32 node) {
    PemuNode* n = NodeOf(task, node);
    if (!n) return;
    if (n->attached != object) n->attachedScale = 0.0f;
    n->attached = object;
    n->attachedTex = AlTexList("AL_TOY");
    n->attachedGrow = 1;
    n->attachedOffsetOn = 0;
}

void PemuNodeAttach(Task* task, const PemuAttachSpec* spec, s32 node) {
    PemuNode* n = NodeOf(task, node);
    if (!n || !spec) return;
    if (n->attached != spec->object) n->attachedScale = 0.0f;
    n->attached = spec->object;
    n->attachedTex = spec->textureList;
    n->attachedGrow = 1;
    n->attachedOffsetOn = 1;
    n->attachedOffset = {spec->offsetX, spec->offsetY, spec->offsetZ};
    n->attachedAngles[0] = static_cast<KZS_ANGLE>(spec->angleX);
    n->attachedAngles[1] = static_cast<KZS_ANGLE>(spec->angleY);
    n->attachedAngles[2] = static_cast<KZS_ANGLE>(spec->angleZ);
}

void PemuPropShapeMake(KZS_OBJECT* object, s32 shape, f32 sx, f32 sy, f32 sz) {
    *object = {};
    const KZS_OBJECT* plain = kzFixedTree(shape);
    object->model = plain ? plain->model : nullptr;
    object->scale[0] = sx;
    object->scale[1] = sy;
    object->scale[2] = sz;
}

void PemuNodeAttachReleaseAll(Task* task) {
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (PemuNode* node = NodeOf(task, n)) node->attachedGrow = 0;
}

void PemuNodeAttachClearAll(Task* task) {
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (PemuNode* node = NodeOf(task, n)) AttachClear(node);
}
