// The on-foot body in a cut-scene pose: posed by the motion of the parts record's first group at
// the pose frame, whatever the record's first word holds and wherever the motion controller is.
#include <gtest/gtest.h>

#include <vector>

#include "src/Event/event_mode.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/task.h"

namespace {

std::vector<float> PosedX; // x of each node's matrix as the walk reaches it
s32 RecordNode(KZS_OBJECT*) {
    PosedX.push_back(kzMatrixStack.current->m[3]);
    return 0;
}

// A one-node motion of position keys: x runs from `from` at frame 0 to `to` at frame 10.
struct PositionMotion {
    KZS_KEY_VECTOR keys[2];
    uintptr_t table[2];
    KZS_MOTION motion;
    PositionMotion(float from, float to)
        : keys{{0, from, 0, 0}, {10, to, 0, 0}}, table{(uintptr_t)keys, 2}, motion{table, 100, KZMOT_POSITION,
                                                                                   1} {}
};

} // namespace

TEST(FootPose, CutScenePoseTakesTheFirstGroupsMotionAtThePoseFrame) {
    KZS_OBJECT body{};
    body.pos[0] = 7.0f; // the rest pose
    body.scale[0] = body.scale[1] = body.scale[2] = 1.0f;
    PositionMotion parts0(1.0f, 3.0f), numbered(100.0f, 100.0f);

    // The record's first word as a motion number would name this motion.
    KZS_MOTION* const slotWas = PlayerMotionTbl[1].motion;
    PlayerMotionTbl[1].motion = &numbered.motion;

    static TaskData1 d;
    static PlayerWork pw;
    d = {};
    pw = {};
    d.action = PLACT_SPECIAL_POSE;
    pw.pl = 0;
    pw.motion.frame = 10.0f; // the controller's frame is not the pose's
    PlayerEventParts record{};
    record.unused = 1;
    pw.parts = &record;

    struct Case {
        const char* what;
        const KZS_MOTION* motion; // of group 0
        float poseFrame;
        float x;
    } cases[] = {
        {"group 0's motion at the pose frame", &parts0.motion, 5.0f, 2.0f},
        {"pose frame 0", &parts0.motion, 0.0f, 1.0f},
        {"no motion in group 0: the rest pose", nullptr, 5.0f, 7.0f},
    };
    const float poseWas = PoseFrame;
    kzSetNodeHook(RecordNode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record.group[0].motion = const_cast<KZS_MOTION*>(c.motion);
        PoseFrame = c.poseFrame;
        PosedX.clear();
        kzInitMatrixStack();
        FootPoseDraw(&d, &pw, &body);
        ASSERT_EQ(PosedX.size(), 1u);
        EXPECT_FLOAT_EQ(PosedX[0], c.x);
    }
    kzSetNodeHook(nullptr);
    PoseFrame = poseWas;
    PlayerMotionTbl[1].motion = slotWas;
}
