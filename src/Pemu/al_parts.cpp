// Animal parts a creature takes on (an extra object drawn at one or two body nodes in place of
// the node's own model) and objects behaviours attach to body nodes, which grow in and shrink out.
#include <cstring>

#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/datalib.h"

namespace {
// Body nodes and part-object indexes of the eight part positions (-1 none).
const s8 kPositionNodes[PEMU_PART_POSITIONS][2] = {{3, 10}, {24, 26}, {29, -1}, {30, 31},
                                                   {6, 13}, {8, -1},  {37, 39}, {28, -1}};
// Read with kPositionNodes at the same position and place: position 3 puts objects 5 and 6 on
// nodes 30 and 31. A -1 stands at the same place in both tables, so NodeOf passes over it before
// the object is looked at.
const s8 kPositionObjects[PEMU_PART_POSITIONS][2] = {{0, 1}, {2, 3}, {4, -1}, {5, 6},
                                                     {7, 8}, {9, -1}, {10, 11}, {12, -1}};
// The part models of the data module by animal row and part object (null: the animal has no such
// part). Children share the grown creatures' models, except that they lack row 2's object 12. A
// missing model is logged once and the node draws its own model.
const char* const kPartNames[PEMU_PART_ROWS][PEMU_PART_OBJECTS] = {
    {"object_al_part00_00", "object_al_part00_01", nullptr, nullptr, "object_al_part00_04", nullptr, nullptr, "object_al_part00_07", "object_al_part00_08", nullptr, nullptr, nullptr, nullptr},
    {"object_al_part01_00", "object_al_part01_01", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "object_al_part01_09", nullptr, nullptr, nullptr},
    {"object_al_part02_00", "object_al_part02_01", "object_al_part02_02", "object_al_part02_03", nullptr, nullptr, nullptr, "object_al_part02_07", "object_al_part02_08", "object_al_part02_09", nullptr, nullptr, "object_al_part02_12"},
    {"object_al_part03_00", "object_al_part03_01", "object_al_part03_02", "object_al_part03_03", nullptr, nullptr, nullptr, "object_al_part03_07", "object_al_part03_08", "object_al_part03_09", nullptr, nullptr, nullptr},
    {"object_al_part04_00", "object_al_part04_01", "object_al_part04_02", "object_al_part04_03", nullptr, nullptr, nullptr, "object_al_part04_07", "object_al_part04_08", "object_al_part04_09", nullptr, nullptr, nullptr},
    {"object_al_part05_00", "object_al_part05_01", "object_al_part05_02", "object_al_part05_03", nullptr, nullptr, nullptr, "object_al_part05_07", "object_al_part05_08", "object_al_part05_09", nullptr, nullptr, "object_al_part05_12"},
    {"object_al_part06_00", "object_al_part06_01", "object_al_part06_02", "object_al_part06_03", nullptr, nullptr, nullptr, "object_al_part06_07", "object_al_part06_08", nullptr, nullptr, nullptr, nullptr},
    {"object_al_part07_00", "object_al_part07_01", "object_al_part07_02", "object_al_part07_03", nullptr, nullptr, nullptr, "object_al_part07_07", "object_al_part07_08", "object_al_part07_09", nullptr, nullptr, nullptr},
    {"object_al_part08_00", "object_al_part08_01", "object_al_part08_02", "object_al_part08_03", "object_al_part08_04", nullptr, nullptr, "object_al_part08_07", "object_al_part08_08", nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, "object_al_part09_04", nullptr, nullptr, "object_al_part09_07", "object_al_part09_08", "object_al_part09_09", "object_al_part09_10", "object_al_part09_11", nullptr},
    {nullptr, nullptr, nullptr, nullptr, "object_al_part10_04", nullptr, nullptr, "object_al_part10_07", "object_al_part10_08", "object_al_part10_09", "object_al_part10_10", "object_al_part10_11", nullptr},
    {nullptr, nullptr, "object_al_part11_02", "object_al_part11_03", nullptr, nullptr, nullptr, "object_al_part11_07", "object_al_part11_08", "object_al_part11_09", "object_al_part11_10", "object_al_part11_11", nullptr},
    {"object_al_part12_00", "object_al_part12_01", nullptr, nullptr, "object_al_part12_04", nullptr, nullptr, "object_al_part12_07", "object_al_part12_08", "object_al_part12_09", nullptr, nullptr, nullptr},
    {"object_al_part13_00", "object_al_part13_01", "object_al_part13_02", "object_al_part13_03", nullptr, "object_al_part13_05", "object_al_part13_06", "object_al_part13_07", "object_al_part13_08", "object_al_part13_09", nullptr, nullptr, nullptr},
    {"object_al_part14_00", "object_al_part14_01", "object_al_part14_02", "object_al_part14_03", nullptr, nullptr, nullptr, "object_al_part14_07", "object_al_part14_08", nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"object_al_part18_00", "object_al_part18_01", "object_al_part18_02", "object_al_part18_03", nullptr, "object_al_part18_05", "object_al_part18_06", "object_al_part18_07", "object_al_part18_08", "object_al_part18_09", "object_al_part18_10", "object_al_part18_11", nullptr},
    {"object_al_part19_00", "object_al_part19_01", "object_al_part19_02", "object_al_part19_03", "object_al_part19_04", nullptr, nullptr, "object_al_part19_07", "object_al_part19_08", "object_al_part19_09", nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, "object_al_part20_04", nullptr, nullptr, "object_al_part20_07", "object_al_part20_08", "object_al_part20_09", "object_al_part20_10", "object_al_part20_11", nullptr},
};
DataExportCache g_partModels[PEMU_PART_ROWS][PEMU_PART_OBJECTS] = {};

// Null for a null task, a task without a body, a node number out of range (the tables' -1 among
// them) or an empty node entry. The other functions lean on this and test only the result.
PemuNode* NodeOf(Task* task, s32 n) {
    PemuBody* b = task ? PemuBodyOf(task) : nullptr;
    return b && n >= 0 && n < PEMU_NODE_COUNT ? b->nodes[n] : nullptr;
}

// Drops the object at once instead of letting it shrink. The zero scale makes the next object grow
// from nothing; the offset and angles stay as they were, since both attaching functions set
// attachedOffsetOn anew.
void AttachClear(PemuNode* node) {
    node->attached = nullptr;
    node->attachedTex = nullptr;
    node->attachedScale = 0.0f;
    node->attachedGrow = 0;
}
} // namespace

// The range test comes first because the name table is indexed right after it. Row 2 with object
// 12 is present for a grown creature and absent for a child, while row 5 with object 12 is present
// for both.
bool PemuPartPresent(s32 child, s32 row, s32 object) {
    if (row < 0 || row >= PEMU_PART_ROWS || object < 0 || object >= PEMU_PART_OBJECTS) return false;
    return kPartNames[row][object] && !(child && row == 2 && object == 12);
}

KZS_OBJECT* PemuPartObject(s32 child, s32 row, s32 object) {
    if (!PemuPartPresent(child, row, object)) return nullptr;
    return static_cast<KZS_OBJECT*>(
        DataExportOnce(&g_partModels[row][object], kPartNames[row][object], "creature animal parts"));
}

// Notes the row in the slot and puts its models on the position's one or two nodes. The slot is
// written even when the creature has no body, which lets PemuPartsRebuild apply the choice later.
// A row out of range takes the part off.
void PemuPartSet(Task* task, s32 position, s32 row) {
    if (!task || position < 0 || position >= PEMU_PART_POSITIONS) return;
    PemuSlot* s = PemuSlotOf(task);
    const bool none = row < 0 || row >= PEMU_PART_ROWS;
    // 255 marks an empty position. It lies past the rows of the table, so PemuPartsRebuild can
    // hand it back as a row and gets none again.
    s->bodyParts[position] = static_cast<u8>(none ? 255 : row);
    for (s32 k = 0; k < 2; ++k) {
        PemuNode* node = NodeOf(task, kPositionNodes[position][k]);
        if (!node) continue;
        // A row without this part stores its number all the same but leaves null on the node: row
        // 15 has no models, so the slot reads 15 and the nodes draw their own.
        node->part = none ? nullptr : PemuPartObject(s->kind == 2, row, kPositionObjects[position][k]);
    }
}

void PemuPartsClearAll(Task* task) {
    if (!task) return;
    std::memset(PemuSlotOf(task)->bodyParts, 255, sizeof PemuSlotOf(task)->bodyParts);
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (PemuNode* node = NodeOf(task, n)) node->part = nullptr;
}

// Brings the nodes in line with the rows held in the slot. Attached objects have no place in the
// slot, so they are dropped rather than restored.
void PemuPartsRebuild(Task* task) {
    if (!task) return;
    for (s32 p = 0; p < PEMU_PART_POSITIONS; ++p) PemuPartSet(task, p, PemuSlotOf(task)->bodyParts[p]);
    PemuNodeAttachClearAll(task);
}

void PemuPartMotionSet(Task* task, KZS_OBJECT* object, s32 node) {
    PemuNode* n = NodeOf(task, node);
    if (!n) return;
    // Compared before the new object is stored: the same object again keeps its present scale, so
    // a repeated call does not restart the growth, while another object starts from zero.
    if (n->attached != object) n->attachedScale = 0.0f;
    n->attached = object;
    n->attachedTex = AlTexList("AL_TOY");
    n->attachedGrow = 1;
    n->attachedOffsetOn = 0;
}

// Copies each value out of the spec, so the spec may be a local of the caller, as in CrayonAttach.
// Unlike PemuPartMotionSet it takes the texture list from the caller and turns the offset on.
void PemuNodeAttach(Task* task, const PemuAttachSpec* spec, s32 node) {
    PemuNode* n = NodeOf(task, node);
    if (!n || !spec) return;
    if (n->attached != spec->object) n->attachedScale = 0.0f;
    n->attached = spec->object;
    n->attachedTex = spec->textureList;
    n->attachedGrow = 1;
    n->attachedOffsetOn = 1;
    n->attachedOffset = {spec->offsetX, spec->offsetY, spec->offsetZ};
    // Angles count 65536 to a full turn, so the crayons' 0x4000 is a quarter turn about x.
    n->attachedAngles[0] = static_cast<KZS_ANGLE>(spec->angleX);
    n->attachedAngles[1] = static_cast<KZS_ANGLE>(spec->angleY);
    n->attachedAngles[2] = static_cast<KZS_ANGLE>(spec->angleZ);
}

// Only turns the growth off: the object and its textures stay on the node so there is something to
// draw while it shrinks. Attaching the same object again meanwhile goes on from the scale it has
// reached.
void PemuNodeAttachReleaseAll(Task* task) {
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (PemuNode* node = NodeOf(task, n)) node->attachedGrow = 0;
}

// The immediate counterpart of PemuNodeAttachReleaseAll: objects vanish without shrinking.
void PemuNodeAttachClearAll(Task* task) {
    for (s32 n = 0; n < PEMU_NODE_COUNT; ++n)
        if (PemuNode* node = NodeOf(task, n)) AttachClear(node);
}
