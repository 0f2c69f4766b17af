// Collision shape tests: contact, hit recording, push and damage rules, resting and side cases.
#include <gtest/gtest.h>

#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/memory_probe.h"

namespace {

// Runs collision code on pairs of hand-made objects and reads back what it leaves in them:
// positions, contact flags, contact direction, hit entries. Most tests build both objects through
// `Object`, call either the general `ColliShapePairTest` or one routine directly, and look at the
// results through `S` and `I`. The matrix stack and collision system are global, so they are reset
// before each test, and tasks that a test leaves alive are released after it. Table-driven tests
// that create objects release them per case, so one case's pair cannot affect the next.
class ColliShapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        ColliSystemReset();
    }
    void TearDown() override { TaskReleaseAll(); }
    // The shape is a by-value parameter that is gone after the return, so tests make later edits
    // through `S(t)`. The check is an EXPECT because gtest's fatal assertions cannot be used in a
    // function that returns a value.
    Task* Object(s32 kind, ColliShape shape, KZS_VECTOR pos = {0, 0, 0}) {
        Task* t = ColliTestObject(kind, &shape, 1, pos);
        EXPECT_NE(t, nullptr);
        return t;
    }
    static ColliShape* S(Task* t, int i = 0) { return &t->data1->colli->shapes[i]; }
    static ColliInfo* I(Task* t) { return t->data1->colli; }
    MemoryProbe probe;
};

TEST_F(ColliShapeTest, SphereContactTouchesAndJustMisses) {
    struct Case {
        // Order matters: formA belongs to the first argument of the pair test. Sphere then swept
        // gives no hit even at the same point, while swept then sphere does.
        u8 formA, formB;
        // A stays at the origin, so this is also the offset between the two. With radii 1 and 2
        // the spheres' limit is 3, and it is exclusive: 2.999 hits, 3.0 does not.
        KZS_VECTOR posB;
        bool hit;
    } cases[] = {
        {COLLI_FORM_SPHERE, COLLI_FORM_SPHERE, {2.999f, 0, 0}, true},
        {COLLI_FORM_SPHERE, COLLI_FORM_SPHERE, {3.0f, 0, 0}, false},
        {COLLI_FORM_SPHERE, COLLI_FORM_SPHERE, {0, 0, -2.9f}, true},
        {COLLI_FORM_BODY, COLLI_FORM_SPHERE, {0, 2.9f, 0}, true},
        {COLLI_FORM_SPHERE, COLLI_FORM_CYLINDER, {2.9f, 0, 0}, true}, // side
        {COLLI_FORM_SPHERE, COLLI_FORM_CYLINDER, {3.0f, 0, 0}, false},
        {COLLI_FORM_SPHERE, COLLI_FORM_CYLINDER, {0, 3.1f, 0}, false}, // below the cylinder
        {COLLI_FORM_CYLINDER, COLLI_FORM_SPHERE, {2.9f, 0, 0}, true},
        {COLLI_FORM_SPHERE, COLLI_FORM_BOX, {0, 0, 2.9f}, true},
        {COLLI_FORM_SPHERE, COLLI_FORM_BOX, {0, 0, 3.0f}, false},
        {COLLI_FORM_SPHERE, COLLI_FORM_SEGMENT, {2.9f, 0, 0}, true},
        {COLLI_FORM_SPHERE, COLLI_FORM_SEGMENT, {3.1f, 0, 0}, false},
        {COLLI_FORM_SPHERE, COLLI_FORM_CAPSULE, {0, -2.9f - 2.0f, 0}, true},  // round end
        {COLLI_FORM_SPHERE, COLLI_FORM_SEGMENT, {0, -2.9f - 2.0f, 0}, false}, // flat end
        {COLLI_FORM_SWEPT, COLLI_FORM_SPHERE, {0, 0, 2.9f}, true},
        {COLLI_FORM_SPHERE, COLLI_FORM_SWEPT, {0, 0, 0}, false}, // (0, 8) is never tested
        {COLLI_FORM_SLOPE, COLLI_FORM_SPHERE, {0, 0, 0}, false},
        {10, COLLI_FORM_SPHERE, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // A: radius 1 (half height 1); B: radius 2, half height or half length 2, box half sizes 2.
        Task* a = Object(0, ColliTestShape(c.formA, 1.0f, 1.0f, 1.0f));
        Task* b = Object(4, ColliTestShape(c.formB, 2.0f, 2.0f, 2.0f), c.posB);
        // Only the two horizontal half sizes change, to 1.999; the half height stays 2. With A's
        // radius of 1 the reach ends just short of 3, so z = 2.9 touches and 3.0 misses.
        if (c.formB == COLLI_FORM_BOX) S(b)->a = S(b)->c = 1.0f + 0.999f; // expanded by A's radius
        ColliShapePairTest(a, S(a), b, S(b));
        EXPECT_EQ(ColliWasHit(a) == 1, c.hit)
            << (int)c.formA << "/" << (int)c.formB << " " << c.posB.x << "," << c.posB.y << "," << c.posB.z;
        TaskRelease(a);
        TaskRelease(b);
    }
}

// The centres share x and z and differ by 1 in y, so there is no horizontal direction to push
// along, yet the depth still counts the vertical distance.
TEST_F(ColliShapeTest, ConcentricSpheresPushAlongTheFallbackDirection) {
    // Mask 0x04 lets A push kind 4 and B's 0x01 lets it push kind 0, so both objects move, each by
    // 0.49 of the depth times the direction: 0.1 x 2 x 0.49 = 0.098.
    Task* a = Object(0, ColliTestShape(COLLI_FORM_SPHERE, 1.0f, 0, 0, {0, 0, 0}, 0, 0x04));
    Task* b = Object(4, ColliTestShape(COLLI_FORM_SPHERE, 2.0f, 0, 0, {0, 0, 0}, 0, 0x01), {0, 1, 0});
    ColliTestSphereSphere(a, S(a), b, S(b));
    // depth 3 - 1 = 2; direction (0, 0, 0.1), not of unit length.
    EXPECT_FLOAT_EQ(a->data1->pos.z, 0.1f * 2.0f * 0.49f);
    EXPECT_FLOAT_EQ(b->data1->pos.z, -0.1f * 2.0f * 0.49f);
    EXPECT_FLOAT_EQ(I(a)->contactDir.z, 0.1f);
    EXPECT_EQ(I(a)->flags & COLLI_SIDE, 0);
    EXPECT_EQ(I(a)->flags & COLLI_PUSHED, COLLI_PUSHED);
    EXPECT_EQ(I(b)->flags & COLLI_PUSHED, COLLI_PUSHED);
    // The push vector is marked as this step's; the next step's reset keeps it but unmarks it.
    EXPECT_EQ(I(a)->flags & COLLI_PUSH_DIR, COLLI_PUSH_DIR);
    // The mark goes to the first object alone here, although both were pushed.
    EXPECT_EQ(I(b)->flags & COLLI_PUSH_DIR, 0);
    // After a reset the old vector is still readable, so code that wants this step's direction
    // must test COLLI_PUSH_DIR and not look for a zero vector.
    ColliReset(a);
    EXPECT_EQ(I(a)->flags & COLLI_PUSH_DIR, 0);
    EXPECT_FLOAT_EQ(I(a)->contactDir.z, 0.1f);
}

TEST_F(ColliShapeTest, PushRules) {
    struct Case {
        s32 kindX, kindY;
        // X is the object to be pushed, Y the pusher. maskY selects the kinds that Y pushes; X's
        // own mask works the other way too and refuses pushers of the kinds it selects.
        u8 maskX, maskY;
        u32 attrX, attrY;
        // Bit 0x10 is the one that `ColliDamageCheck` sets on a damaged shape. It blocks the push
        // only together with attribute 0x4000 on both shapes: dropping the bit or X's attribute
        // allows the push again.
        u8 stateY;
        s32 allowed;
    } cases[] = {
        {0, 4, 0x00, 0x01, 0, 0, 0, 1}, // Y pushes kinds 0 and 9
        {9, 4, 0x00, 0x01, 0, 0, 0, 1},
        {0, 4, 0x00, 0x02, 0, 0, 0, 0},
        {3, 4, 0x00, 0x02, 0, 0, 0, 1},
        {5, 0, 0x00, 0x04, 0, 0, 0, 1},
        {7, 0, 0x00, 0x08, 0, 0, 0, 1},
        {1, 0, 0x00, 0xFF, 0, 0, 0, 0}, // kind 1 is never pushed
        {8, 0, 0x00, 0x10, 0, 0, 0, 1}, // kind 8 by any non-zero mask
        {0, 4, 0x40, 0x01, 0, 0, 0, 0}, // X refuses kinds 4 and 5
        {0, 5, 0x40, 0x01, 0, 0, 0, 0},
        {0, 3, 0x40, 0x01, 0, 0, 0, 1},
        {0, 1, 0x01, 0x01, 0, 0, 0, 0},              // every non-zero mask refuses kind 1
        {0, 8, 0xF0, 0x01, 0, 0, 0, 1},              // nobody is immune to kind 8
        {0, 4, 0x00, 0x01, 0x4000, 0x4000, 0x10, 0}, // both 0x4000 and the pusher beaten
        {0, 4, 0x00, 0x01, 0x4000, 0x4000, 0x00, 1},
        {0, 4, 0x00, 0x01, 0x0000, 0x4000, 0x10, 1},
    };
    for (const Case& c : cases) {
        ColliInfo x{}, y{};
        x.kind = (u16)c.kindX;
        y.kind = (u16)c.kindY;
        ColliShape sx = ColliTestShape(0, 1, 0, 0, {0, 0, 0}, c.attrX, c.maskX);
        ColliShape sy = ColliTestShape(0, 1, 0, 0, {0, 0, 0}, c.attrY, c.maskY, c.stateY);
        EXPECT_EQ(ColliPushAllowed(&x, &y, &sx, &sy), c.allowed) << c.kindX << " by " << c.kindY;
        // The question has side effects: asking marks X as hit even when the answer is no, and
        // marks it as pushed only when the answer is yes.
        EXPECT_EQ(x.flags & COLLI_HIT, COLLI_HIT);
        EXPECT_EQ((x.flags & COLLI_PUSHED) != 0, c.allowed == 1);
    }
}

TEST_F(ColliShapeTest, DamageNeedsVulnerabilityAHigherAttackAndTheKindBit) {
    struct Case {
        s32 kindX;
        u32 attrX;
        // The byte packs several values. Bits 0-1 are the attack and bits 2-3 the guard, while
        // bits 5-7 choose which kinds are damaged. Attack 0x42 against guard 0x04 is 2 > 1 and
        // damages; 0x43 against 0x0C is 3 against 3 and does not.
        u8 stateX, stateY;
        bool damaged;
    } cases[] = {
        {3, 0x400, 0x00, 0x41, true},  // attack 1 > guard 0, bit 6 damages kinds 2 and 3
        {3, 0x000, 0x00, 0x41, false}, // not vulnerable
        {3, 0x400, 0x04, 0x41, false}, // guard 1 = attack 1
        {3, 0x400, 0x04, 0x42, true},  {3, 0x400, 0x0C, 0x43, false},
        {3, 0x400, 0x00, 0x21, false}, // bit 5 damages kinds 0 and 9 only
        {0, 0x400, 0x00, 0x21, true},  {9, 0x400, 0x00, 0x21, true},
        {4, 0x400, 0x00, 0x81, true},  {7, 0x400, 0x00, 0xE3, false}, // rings are never damaged
        {1, 0x400, 0x00, 0xE3, false},
    };
    for (const Case& c : cases) {
        Task* x =
            Object(c.kindX, ColliTestShape(COLLI_FORM_SPHERE, 1, 0, 0, {0, 0, 0}, c.attrX, 0, c.stateX));
        Task* y = Object(1, ColliTestShape(COLLI_FORM_SPHERE, 1, 0, 0, {0, 0, 0}, 0, 0, c.stateY));
        // The attacker comes first, the victim second. No positions are compared here: both
        // spheres sit at the origin, and the rules alone decide.
        ColliDamageCheck(y, S(y), x, S(x));
        EXPECT_EQ(ColliCheckFlag20(x) == 1, c.damaged)
            << c.kindX << " " << (int)c.stateX << " " << (int)c.stateY;
        // None of the stateX values contains 0x10, so the bit found here was set by the check.
        // Damage leaves three marks on the victim: the collision flag, this shape bit and status
        // bit 0x4.
        EXPECT_EQ((S(x)->state & 0x10) != 0, c.damaged);
        EXPECT_EQ((x->data1->status & 0x4) != 0, c.damaged);
        EXPECT_EQ(ColliCheckFlag20(y), 0);
        TaskRelease(x);
        TaskRelease(y);
    }
}

// An entry on one side needs two things: its own shape lacks NO_TAKE and the other shape lacks
// NO_GIVE. So NO_GIVE on B removes A's entry and leaves B's in place.
TEST_F(ColliShapeTest, HitRecordingHonoursTheEntryAttributesAndTheTableSize) {
    struct Case {
        u32 attrA, attrB;
        bool onA, onB;
    } cases[] = {
        {0, 0, true, true},
        {COLLI_ATTR_NO_TAKE, 0, false, true},
        {COLLI_ATTR_NO_GIVE, 0, true, false},
        {0, COLLI_ATTR_NO_GIVE, false, true},
        {0, COLLI_ATTR_NO_TAKE, true, false},
    };
    for (const Case& c : cases) {
        // A's second shape takes the hit so that its index, 1, differs from B's, 0; swapped
        // ownShape and otherShape values would otherwise go unnoticed.
        ColliShape two[2] = {ColliTestShape(0, 1), ColliTestShape(0, 1, 0, 0, {0, 0, 0}, c.attrA)};
        Task* a = ColliTestObject(0, two, 2);
        Task* b = Object(4, ColliTestShape(0, 1, 0, 0, {0, 0, 0}, c.attrB));
        ColliHitRecord(a, S(a, 1), b, S(b));
        EXPECT_EQ(ColliHitCount(a), c.onA ? 1 : 0);
        EXPECT_EQ(ColliHitCount(b), c.onB ? 1 : 0);
        if (c.onA) {
            EXPECT_EQ(I(a)->hits[0].ownShape, 1);
            EXPECT_EQ(I(a)->hits[0].otherShape, 0);
            EXPECT_EQ(I(a)->hits[0].other, b);
            // The two links differ in type: the entry holds the other object's task, while
            // lastOther points to its collision info.
            EXPECT_EQ(I(a)->lastOther, I(b));
            EXPECT_EQ(I(a)->lastOwnShape, 1);
        }
        if (c.onB) {
            EXPECT_EQ(I(b)->hits[0].ownShape, 0);
        }
        if (c.onB) {
            EXPECT_EQ(I(b)->hits[0].otherShape, 1);
        }
        TaskRelease(a);
        TaskRelease(b);
    }
    // A full table keeps 16 entries; the last-hit fields still follow.
    Task* a = Object(0, ColliTestShape(0, 1));
    Task* last = nullptr;
    // Hits 17 to 20 find the table full. They are dropped and do not overwrite older entries, so
    // code that needs the newest contact cannot rely on the last entry.
    for (int i = 0; i < 20; i++) {
        last = Object(4, ColliTestShape(0, 1));
        ColliHitRecord(a, S(a), last, S(last));
    }
    EXPECT_EQ(ColliHitCount(a), 16);
    EXPECT_EQ(I(a)->lastOther, I(last));
    EXPECT_NE(I(a)->hits[15].other, last);
}

TEST_F(ColliShapeTest, RestingPlacesTheUpperObjectOnTheTop) {
    struct Case {
        u8 formA, formB;
        f32 startY;              // A's position (the shape centre) above B's top
        // The resting height depends on the pair: a sphere sits exactly on a cylinder but 0.01
        // deep in a box, and a cylinder 0.001 deep in another.
        f32 finalBottomAboveTop; // where A's bottom ends relative to B's top
    } cases[] = {
        {COLLI_FORM_SPHERE, COLLI_FORM_CYLINDER, -0.1f, 0.0f},
        {COLLI_FORM_SPHERE, COLLI_FORM_BOX, -0.1f, -0.01f},
        {COLLI_FORM_CYLINDER, COLLI_FORM_CYLINDER, -0.1f, -0.001f},
    };
    for (const Case& c : cases) {
        // B: top at y = 2; A: radius / half height 1.
        Task* b = Object(4, ColliTestShape(c.formB, 3.0f, 2.0f, 3.0f));
        // A's centre starts at 2 + 1 - 0.1 = 2.9, which puts its bottom at 1.9, a shallow 0.1
        // below B's top.
        Task* a = Object(0, ColliTestShape(c.formA, 1.0f, 1.0f, 0, {0, 0, 0}, 0, 0x00),
                         {0, 2.0f + 1.0f + c.startY, 0});
        S(b)->pushMask = 0x01;
        b->data1->colli->kind = 4;
        ColliShapePairTest(a, S(a), b, S(b));
        EXPECT_NEAR(a->data1->pos.y - 1.0f - 2.0f, c.finalBottomAboveTop, 1e-5f)
            << (int)c.formA << "/" << (int)c.formB;
        EXPECT_EQ(I(a)->flags & COLLI_ON_TOP, COLLI_ON_TOP);
        EXPECT_EQ(I(b)->flags & COLLI_UNDER, COLLI_UNDER);
        // Entry flag 1 marks the object on top and 2 the one beneath, so each side can tell its
        // role from its own table.
        EXPECT_EQ(I(a)->hits[0].flags, 1); // A rests on B
        EXPECT_EQ(I(b)->hits[0].flags, 2);
        EXPECT_EQ(b->data1->status & 0x10, 0x10);
        ColliHitCursorReset();
        EXPECT_EQ(ColliHitStandOn(a)->other, b);
        TaskRelease(a);
        TaskRelease(b);
    }
}

TEST_F(ColliShapeTest, ASphereExactlyOnTheRestingLineFallsToTheSideCase) {
    // Cylinder: bottom 0, top 10, so the line is 0.2 x 0 + 0.8 x 10 = 8.
    Task* b = Object(4, ColliTestShape(COLLI_FORM_CYLINDER, 2.0f, 5.0f, 0, {0, 0, 0}, 0, 0x01), {0, 5, 0});
    // The sphere's bottom is at 9 - 1 = 8, right on the line, and resting needs it to be above.
    // The height is written out as the line's own formula so that float rounding does not move it
    // to either side.
    Task* a =
        Object(0, ColliTestShape(COLLI_FORM_SPHERE, 1.0f), {1.0f, 0.2f * 0.0f + 0.8f * 10.0f + 1.0f, 0});
    ColliTestSphereCylinder(a, S(a), b, S(b));
    EXPECT_EQ(I(a)->flags & COLLI_ON_TOP, 0);
    EXPECT_EQ(I(a)->flags & COLLI_SIDE, COLLI_SIDE);
    // depth 3 - 1 = 2 along +x, 0.45 of it.
    EXPECT_FLOAT_EQ(a->data1->pos.x, 1.0f + 2.0f * 0.45f);
    EXPECT_FLOAT_EQ(I(a)->contactDir.x, 1.0f);
}

TEST_F(ColliShapeTest, BoxSidesUseTheNearestFace) {
    struct Case {
        KZS_VECTOR p;
        f32 ex, ez;
        // Sides are numbered 0 for -x, 1 for +x, 2 for -z and 3 for +z. At (3.5, 1.9) in a 4 by 2
        // rectangle the +x face is 0.5 away and the +z face 0.1, so the answer is 3.
        s32 side;
    } cases[] = {
        {{-3.5f, 0, 0}, 4, 2, 0},
        {{3.5f, 0, 1.9f}, 4, 2, 3},
        {{3.5f, 0, 0.5f}, 4, 2, 1},
        {{0, 0, -1.5f}, 4, 2, 2},
        {{0, 0, 1.5f}, 4, 2, 3},
        // ez >= ex: the x faces are chosen by the swapped rule.
        {{-1.5f, 0, 0}, 2, 4, 0},
        {{1.5f, 0, 0}, 2, 4, 1},
        {{0, 0, 3.5f}, 2, 4, 3},
        {{1.9f, 0, -3.5f}, 2, 4, 1},
        {{0.1f, 0, -3.5f}, 2, 4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColliBoxNearestSide(&c.p, c.ex, c.ez), c.side) << c.p.x << "," << c.p.z;
    // A point exactly on the border counts as outside.
    const KZS_VECTOR edge = {4, 0, 0};
    EXPECT_EQ(ColliInRect(&edge, 4, 2), 0);
}

TEST_F(ColliShapeTest, SphereAgainstATurnedBoxSideIsPlacedOutsideAndFacesIn) {
    // Box half sizes 2 (x) by 6 (z), turned a quarter turn: in the world it is 12 wide along x.
    ColliShape box = ColliTestShape(COLLI_FORM_BOX, 2.0f, 2.0f, 6.0f, {0, 0, 0}, 0, 0);
    box.angle[1] = 0x4000;
    Task* b = Object(4, box);
    Task* a = Object(0, ColliTestShape(COLLI_FORM_SPHERE, 1.0f, 0, 0, {0, 0, 0}, 0, 0x00), {0, 0, 2.5f});
    S(b)->pushMask = 0x01;
    ColliTestSphereBox(a, S(a), b, S(b));
    EXPECT_EQ(I(a)->flags & COLLI_SIDE, COLLI_SIDE);
    // Turned, the box reaches 2 along z, so the sphere ends at 2 + 1 - 0.001.
    EXPECT_NEAR(a->data1->pos.z, 3.0f - 0.001f, 1e-4f);
    // Without the turn the nearest way out would be through an x face, so an unchanged x shows
    // that the angle was used.
    EXPECT_NEAR(a->data1->pos.x, 0.0f, 1e-4f);
    // The direction points from the sphere into the box, unlike the cylinder's side case, where it
    // points away from the cylinder.
    EXPECT_NEAR(I(a)->contactDir.z, -1.0f, 1e-4f);
}

TEST_F(ColliShapeTest, SweptSegmentStartsOneThousandthAlongX) {
    ColliShape w = ColliTestShape(COLLI_FORM_SWEPT, 0.5f);
    Task* a = Object(1, w, {0, 0, 0});
    // The radii add up to 0.9, so a sphere 0.85 from the path is hit, and the later one at 0.95 is
    // missed.
    Task* b = Object(3, ColliTestShape(COLLI_FORM_SPHERE, 0.4f), {0.0f, 0, 0.85f});
    ColliShapePairTest(a, S(a), b, S(b));
    EXPECT_EQ(ColliWasHit(a), 1);
    EXPECT_NE(S(a)->attr & COLLI_ATTR_SWEPT_START, 0u);
    EXPECT_EQ(S(a)->centre.x, 0.0f); // the owner keeps the start point
    // With a start point a long way back, a sphere passed on the way is caught; nothing moves.
    ColliReset(a);
    // The path now runs from x = -20 to 20. Both ends are about 20 from the sphere, so only a test
    // along the whole path can find it.
    S(a)->centre = {-20, 0, 0};
    a->data1->pos = {20, 0, 0};
    b->data1->pos = {0, 0, 0.5f};
    ColliShapePairTest(a, S(a), b, S(b));
    EXPECT_EQ(ColliWasHit(a), 1);
    EXPECT_EQ(b->data1->pos.z, 0.5f);
    // Clears the previous hit; otherwise the miss that follows could not be seen.
    ColliReset(a);
    b->data1->pos = {0, 0, 0.95f};
    ColliShapePairTest(a, S(a), b, S(b));
    EXPECT_EQ(ColliWasHit(a), 0);
}

TEST_F(ColliShapeTest, SegmentMiddlePushesBothApart) {
    // Upright segment of half length 5 and radius 1 at the origin; sphere of radius 1 beside it.
    Task* b = Object(4, ColliTestShape(COLLI_FORM_SEGMENT, 1.0f, 5.0f, 0, {0, 0, 0}, 0, 0x01));
    Task* a = Object(0, ColliTestShape(COLLI_FORM_SPHERE, 1.0f, 0, 0, {0, 0, 0}, 0, 0x04), {1.5f, 0, 0});
    ColliTestSphereSegment(a, S(a), b, S(b));
    EXPECT_EQ(I(b)->flags & COLLI_SIDE, COLLI_SIDE);
    // Each object moves by the full 0.4, not by half of it, so they end 2.3 apart although the
    // radii add up to 2.
    EXPECT_FLOAT_EQ(a->data1->pos.x, 1.5f + (2.0f - 1.5f - 0.1f));
    EXPECT_FLOAT_EQ(b->data1->pos.x, -(2.0f - 1.5f - 0.1f));
}

TEST_F(ColliShapeTest, PlayerSpheresTakeThePushAsTheirCarriedMove) {
    static PlayerWork work{};
    // The static is initialised only once per process, so a repeated run needs this to start with
    // no carried move.
    work = PlayerWork{};
    Task* a = Object(0, ColliTestShape(COLLI_FORM_SPHERE, 1.0f, 0, 0, {0, 0, 0}, 0, 0x00));
    a->work16 = reinterpret_cast<TaskWork16*>(&work); // the player's record sits in the 16-byte slot
    work.pl = 0;
    // Kind 1 together with the record in work16 makes this object a player. Its push then goes
    // into the record: depth 2 - 1 = 1 gives -0.49, and the position stays for the player's own
    // movement to change.
    a->data1->kind = 1;
    PlayerWorkTbl[0] = &work;
    Task* b = Object(4, ColliTestShape(COLLI_FORM_SPHERE, 1.0f, 0, 0, {0, 0, 0}, 0, 0x01), {1.0f, 0, 0});
    ColliTestSphereSphere(a, S(a), b, S(b));
    EXPECT_FLOAT_EQ(work.carriedMove.x, -1.0f * 0.49f);
    EXPECT_EQ(a->data1->pos.x, 0.0f);
    // Both links are cut before TearDown releases the task: the record is static storage, not the
    // task's own, and the global table would carry it into later tests.
    PlayerWorkTbl[0] = nullptr;
    a->work16 = nullptr;
}

} // namespace
