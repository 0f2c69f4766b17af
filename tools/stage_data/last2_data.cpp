// The second final boss of the synthetic data module: its four-entry motion table
// "BossLast2MotionTable" (empty key-frame motions with the boss's frame ranges, play modes and
// speeds: intro 0-139 at 0.22 once, hover 0-63 at 0.34 looping, down 0-63 at 0.25 into the
// hover, defeat 0-159 at 0.22 once; each blends in over 15 steps).
// Built with ZEL_DRAWN_BOSSES (the demo set's module), "object_bosslast2" is a box of the
// creature's size (160 across) in place of the writers' small box, so that it is seen far out in
// its space arena; the tests' module keeps the writers' shape.
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"
#ifdef ZEL_DRAWN_BOSSES
#include <vector>

#include "tools/stage_data/shape_writer.h"
#endif

namespace {
KZS_MOTION g_plain = {nullptr, 160, 3, 0};

struct MotionTable {
    MotionEntry e[4];
    MotionTable() : e{} {
        e[0] = {&g_plain, MOTION_PLAY_STOP, 0, -1, 15, 0.0f, 139.0f, 0.22f};
        e[1] = {&g_plain, MOTION_PLAY_LOOP1, 0, -1, 15, 0.0f, 63.0f, 0.34f};
        e[2] = {&g_plain, MOTION_PLAY_BLENDNEXT, 0, 1, 15, 0.0f, 63.0f, 0.25f};
        e[3] = {&g_plain, MOTION_PLAY_STOP, 0, -1, 15, 0.0f, 159.0f, 0.22f};
    }
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) MotionTable BossLast2MotionTable;
}

#ifdef ZEL_DRAWN_BOSSES
namespace {
std::vector<ShapeQuad> CreatureBox() {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -80.0f, -60.0f, -80.0f, 80.0f, 60.0f, 80.0f, 0xFFB04838u);
    return quads;
}
ShapeStore g_creature(CreatureBox(), ShapeForm::Object, 0.0f, 140.0f);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_bosslast2 = ShapeNode(&g_creature.chunkModel);
}
#endif
