// The two-player character select's stage of the synthetic data module: fifteen character
// records ("_charaObject": a box each, with idle, chosen and looped motions, a star rating, a
// message base, a panel frame and a cursor scale; the treasure hunters, slots 4 and 5, carry a
// ring at their root), the two players' cursors ("cursorObj": a disc with a smaller disc as its
// first child), seven camera motions ("cameraMoion": 40 frames from high behind the stage down
// towards its middle), the screen's 90 sprite frames ("battleAPvrs", 32 x 32 on the list's one
// entry) and the presentation defaults ("battleADefault": all zero). Host-order records.
#include <vector>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzsprite.h"
#include "tools/stage_data/shape_writer.h"

namespace {
constexpr int kSlots = 15;
constexpr int kKinds = 7;
constexpr int kFrames = 90;

// A character record as the select screen reads it (fifteen 32-bit words).
struct CharaRecord {
    const KZS_OBJECT* model;
    const KZS_MOTION* idle;
    const KZS_MOTION* chosen;
    const KZS_MOTION* looped;
    const KZS_OBJECT* carried;
    const KZS_OBJECT* carryNode;
    unsigned unused[5];
    int stars;
    int messageBase;
    int panelFrame;
    float cursorScale;
};
static_assert(sizeof(CharaRecord) == 60);

// The presentation record: fade, scroll, layer alpha, 15 frames, 15 states, camera frame and
// motion, 15 scales, spin.
struct WorkRecord {
    float backdropFade;
    int scroll;
    float menuLayerAlpha;
    float motionFrame[kSlots];
    int motionState[kSlots];
    float cameraFrame;
    const void* cameraMotion;
    float slotScale[kSlots];
    int spin;
};
static_assert(sizeof(WorkRecord) == 204);

std::vector<ShapeQuad> Box(uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -2.0f, 0.0f, -2.0f, 2.0f, 8.0f, 2.0f, argb);
    return q;
}
std::vector<ShapeQuad> Ring(uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeRing(q, 1.5f, 0.4f, 12, argb);
    return q;
}
std::vector<ShapeQuad> Disc(float radius, uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeDisc(q, radius, 0.1f, 12, argb);
    return q;
}

ShapeStore g_body(Box(0xFF4080C0u), ShapeForm::Object, 4.0f, 6.0f);
ShapeStore g_carry(Ring(0xFFE0C040u), ShapeForm::Object, 0.0f, 2.0f);
ShapeStore g_cursorOuter(Disc(3.0f, 0xFFE04040u), ShapeForm::Object, 0.0f, 3.5f);
ShapeStore g_cursorInner(Disc(2.0f, 0xFF40E040u), ShapeForm::Object, 0.0f, 2.5f);
// Motion key sets of the characters: the shapes' turn (idle 60 frames, chosen 20, looped 40).
ShapeStore g_turn("motion_battle_select_turn", ShapeForm::Motion);

KZS_OBJECT g_bodies[kSlots];
KZS_OBJECT g_carried[2];
KZS_OBJECT g_cursors[2][2];
KZS_MOTION g_idle, g_chosen, g_looped;

// Camera motions: position and target, two keys each (a node entry holds the channels' key
// pointers, then their counts).
KZS_KEY_VECTOR g_cameraPos[2] = {{0, 0.0f, 60.0f, 90.0f}, {39, 10.0f, 20.0f, 45.0f}};
KZS_KEY_VECTOR g_cameraTarget[2] = {{0, 10.0f, 0.0f, 0.0f}, {39, 10.0f, 4.0f, 0.0f}};
void* g_cameraNodes[4] = {g_cameraPos, g_cameraTarget, reinterpret_cast<void*>(2),
                          reinterpret_cast<void*>(2)};
} // namespace

#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))
ZEL_EXPORT CharaRecord _charaObject[kSlots];
ZEL_EXPORT KZS_OBJECT* cursorObj[2];
ZEL_EXPORT KZS_MOTION cameraMoion[kKinds];
ZEL_EXPORT KZS_SPRITE_FRAME battleAPvrs[kFrames];
ZEL_EXPORT WorkRecord battleADefault;

CharaRecord _charaObject[kSlots];
KZS_OBJECT* cursorObj[2];
KZS_MOTION cameraMoion[kKinds];
KZS_SPRITE_FRAME battleAPvrs[kFrames];
WorkRecord battleADefault;

namespace {
struct Builder {
    Builder() {
        g_idle = {g_turn.nodes, 60, 0x2, 1};
        g_chosen = {g_turn.nodes, 20, 0x2, 1};
        g_looped = {g_turn.nodes, 40, 0x2, 1};
        for (int i = 0; i < 2; i++)
            g_carried[i] = ShapeNode(&g_carry.chunkModel);
        for (int s = 0; s < kSlots; s++) {
            g_bodies[s] = ShapeNode(&g_body.chunkModel);
            const bool hunter = s == 4 || s == 5;
            _charaObject[s] = {&g_bodies[s],
                               &g_idle,
                               &g_chosen,
                               &g_looped,
                               hunter ? &g_carried[s - 4] : nullptr,
                               hunter ? &g_bodies[s] : nullptr,
                               {},
                               s % 6,
                               100 + 10 * s,
                               58 + s % 12,
                               s < 12 ? 1.0f : 0.5f};
        }
        for (int p = 0; p < 2; p++) {
            g_cursors[p][0] = ShapeNode(&g_cursorOuter.chunkModel);
            g_cursors[p][1] = ShapeNode(&g_cursorInner.chunkModel);
            g_cursors[p][0].child = &g_cursors[p][1];
            // the screen lets the rotation angles take effect
            g_cursors[p][0].evalFlags = g_cursors[p][1].evalFlags = KZOBJ_NO_ROTATE;
            cursorObj[p] = &g_cursors[p][0];
        }
        for (KZS_MOTION& m : cameraMoion)
            m = {g_cameraNodes, 40, 0x41, 2};
        for (KZS_SPRITE_FRAME& f : battleAPvrs)
            f = {32, 32, 0, 0, 0, 0, 32, 32, 0, 0};
    }
} g_builder;
} // namespace
