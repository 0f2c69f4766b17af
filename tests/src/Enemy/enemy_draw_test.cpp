// The enemies' robot draws: the matrix a one-node model is posed under, for the heading-and-pitch
// draw (also through Ai's display, and squeezed and faded through Gold's) and for the three-axis
// draw of the path fliers through their own display; a waiting flier draws nothing.
#include <gtest/gtest.h>

#include <vector>

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/task.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/texture_archive.h"

namespace {
std::vector<KZS_MATRIX> Posed;
std::vector<bool> Faded; // the constant material was on while the node was posed
s32 RecordNode(KZS_OBJECT*) {
    Posed.push_back(*kzMatrixStack.current);
    Faded.push_back((DrawCtrlFlags & DRAWCTRL_CONST_MATERIAL) != 0);
    return 0;
}

class EnemyDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        Posed.clear();
        Faded.clear();
        kzSetNodeHook(RecordNode);
        node.evalFlags = KZOBJ_HIDE; // posed and hooked, no model drawn
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
        motion.table = table;
        motion.object = &node;
        motion.mode = EMOT_LOOP;
    }
    void TearDown() override {
        kzSetNodeHook(nullptr);
        TaskReleaseAll();
    }
    // The matrix the draw should pose the node under: the stack's base moved to the point, then
    // each turn in the order given.
    static KZS_MATRIX Expected(const KZS_VECTOR& at,
                               std::initializer_list<std::pair<char, KZS_ANGLE>> turns) {
        KZS_MATRIX m = *kzMatrixStack.base;
        kzTranslate(&m, at.x, at.y, at.z);
        for (const auto& [axis, a] : turns) {
            if (axis == 'x') kzRotateX(&m, a);
            if (axis == 'y') kzRotateY(&m, a);
            if (axis == 'z') kzRotateZ(&m, a);
        }
        return m;
    }
    // An enemy task with its work record running the one-entry motion.
    Task* Enemy(const KZS_VECTOR& at, KZS_ANGLE x, KZS_ANGLE y, KZS_ANGLE z) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "enemy");
        EnemyWork* w = t ? EnemyWorkNew(t) : nullptr;
        if (!w) return nullptr;
        w->motion = motion;
        t->data1->pos = at;
        t->data1->ang[0] = x;
        t->data1->ang[1] = y;
        t->data1->ang[2] = z;
        return t;
    }
    static void ExpectPosed(const KZS_MATRIX& want) {
        ASSERT_EQ(Posed.size(), 1u);
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(Posed[0].m[i], want.m[i]) << "element " << i;
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    KZS_OBJECT node{};
    KZS_MOTION still{nullptr, 10, 0, 0};
    EnemyMotionEntry table[1] = {{&still, EMOT_LOOP, 0, 0, 0, 1.0f, 1.0f}};
    EnemyMotion motion{};
    FakeTextureSlots slots;
    EnemyListsLoaded lists{{&AiTexList, &GoldTexList, &EPathKumiTexList, &EPathKyokoTexList}};
};
} // namespace

TEST_F(EnemyDraw, HeadingDrawTurnsAboutYAQuarterOnThenPitches) {
    const KZS_VECTOR at = {10.0f, -4.0f, 25.0f};
    EnemyMotionDrawAt(&at, 0x1234, 0x0800, &motion, nullptr);
    ExpectPosed(Expected(at, {{'y', 0x1234 + 0x4000}, {'x', 0x0800}}));

    // Ai's display: the heading alone, its x and z angles unused.
    Posed.clear();
    Task* ai = Enemy(at, 0x0400, -0x1800, 0x0200);
    ASSERT_NE(ai, nullptr);
    AiDisp(ai);
    ExpectPosed(Expected(at, {{'y', -0x1800 + 0x4000}}));
}

TEST_F(EnemyDraw, PathFlierTurnsAboutZThenXThenYAndDrawsNothingWhileWaiting) {
    Task* t = Enemy({-30.0f, 12.5f, 7.0f}, 0x0c00, -0x2100, 0x0300);
    ASSERT_NE(t, nullptr);
    TaskData1* d = t->data1;
    d->action = EPATH_FLY;
    EPathDraw(t);
    ExpectPosed(Expected(d->pos, {{'z', 0x0300}, {'x', 0x0c00}, {'y', -0x2100 + 0x4000}}));

    Posed.clear();
    d->action = EPATH_WAIT;
    EPathDraw(t);
    EXPECT_TRUE(Posed.empty());
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

TEST_F(EnemyDraw, GoldBodyIsSqueezedToItsLeashAndFadedOnlyWhileAppearing) {
    const KZS_VECTOR at = {5.0f, 2.0f, -8.0f};
    Task* t = Enemy(at, 0, 0x3000, 0);
    ASSERT_NE(t, nullptr);
    EnemyWorkOf(t)->leash = 0.25f;
    KZS_MATRIX want = Expected(at, {{'y', 0x3000 + 0x4000}});
    ASSERT_TRUE(kzPushMatrix());
    *kzMatrixStack.current = want;
    kzScale(0.25f, 1.0f, 0.25f);
    want = *kzMatrixStack.current;
    kzPopMatrix();

    const struct {
        u8 action;
        bool faded;
    } cases[] = {{GOLD_HOVER, false}, {GOLD_APPEAR, true}, {GOLD_VANISH, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Posed.clear();
        Faded.clear();
        t->data1->action = c.action;
        EGoldDraw(t);
        ExpectPosed(want);
        ASSERT_EQ(Faded.size(), 1u);
        EXPECT_EQ(Faded[0], c.faded);
        EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_CONST_MATERIAL, 0u); // restored after the body
    }
    Posed.clear();
    t->data1->action = GOLD_HIDDEN;
    EGoldDraw(t);
    EXPECT_TRUE(Posed.empty());
}
