// The path records a stage takes from the data module: a record, and the points it names, are
// read only inside their image; a record or points that run past it end the list there.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "src/Kzutil/kzconvert.h"
#include "src/path.h"
#include "src/stage_paths.h"

namespace {

TEST(StagePathRecords, RecordsAndPointsAreReadOnlyInsideTheirImage) {
    static PathPoint0 p0[4] = {};
    static PathPoint1 p1[4] = {};
    static PathPoint2 p2[4] = {};
    static PathData list[4] = {};
    list[0] = {0, 4, 10.0f, p0, nullptr};
    list[1] = {1, 4, 10.0f, p1, nullptr};
    list[2] = {2, 4, 10.0f, p2, nullptr};
    list[3] = {0, 4, 10.0f, p0, nullptr};
    // Memory the program made is read as it stands.
    for (s32 i = 0; i < 4; i++) EXPECT_TRUE(StagePathRecordUsable(list, i, STAGE_PATH_ANY_FORM, "list")) << i;
    EXPECT_FALSE(StagePathRecordUsable(list, 1, 0, "list")); // of another form
    // Images of three records and of three points of each form: the fourth record lies past the
    // list's image, and four points run past theirs, whatever their size.
    ASSERT_EQ(ConvertImageRegister(list, 3 * sizeof(PathData)), 1);
    ASSERT_EQ(ConvertImageRegister(p0, 3 * sizeof(PathPoint0)), 1);
    ASSERT_EQ(ConvertImageRegister(p1, 3 * sizeof(PathPoint1)), 1);
    ASSERT_EQ(ConvertImageRegister(p2, 3 * sizeof(PathPoint2)), 1);
    for (s32 i = 0; i < 4; i++) EXPECT_FALSE(StagePathRecordUsable(list, i, STAGE_PATH_ANY_FORM, "list")) << i;
    for (s32 i = 0; i < 3; i++) list[i].count = 3;
    for (s32 i = 0; i < 3; i++) EXPECT_TRUE(StagePathRecordUsable(list, i, STAGE_PATH_ANY_FORM, "list")) << i;
    list[3].count = 3;
    EXPECT_FALSE(StagePathRecordUsable(list, 3, STAGE_PATH_ANY_FORM, "list"));
    for (void* p : {static_cast<void*>(list), static_cast<void*>(p0), static_cast<void*>(p1), static_cast<void*>(p2)})
        ConvertRegionRelease(p);
}

// A record of an image leads only into images: points it names elsewhere (the heap here) are not
// read, however many it says.
TEST(StagePathRecords, PointsARecordNamesOutsideEveryImageAreNotRead) {
    static PathData list[1] = {};
    auto points = std::make_unique<PathPoint0[]>(4);
    list[0] = {0, 4, 10.0f, points.get(), nullptr};
    ASSERT_EQ(ConvertImageRegister(list, sizeof list), 1);
    EXPECT_FALSE(StagePathRecordUsable(list, 0, STAGE_PATH_ANY_FORM, "list"));
    ConvertRegionRelease(list);
    EXPECT_TRUE(StagePathRecordUsable(list, 0, STAGE_PATH_ANY_FORM, "list")); // the program's own record
}

// A record whose point lies at no place (a coordinate that is not a number, infinite or beyond
// any stage: damaged data) is not a path, whatever its form; points far out but within reach are.
TEST(StagePathRecords, APointAtNoPlaceEndsTheList) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    struct Case {
        f32 value;
        bool usable;
    } cases[] = {{nan, false}, {inf, false}, {-inf, false}, {2.0e20f, false}, {-1.0e9f, false}, {9.0e8f, true}, {0.0f, true}};
    for (const Case& c : cases) {
        for (s32 axis = 0; axis < 3; axis++) {
            static PathPoint0 p0[3] = {};
            static PathPoint1 p1[3] = {};
            static PathPoint2 p2[3] = {};
            static PathData list[3] = {};
            p0[2] = {};
            p1[2] = {};
            p2[2] = {};
            (&p0[2].pos.x)[axis] = c.value;
            (&p1[2].pos.x)[axis] = c.value;
            (&p2[2].pos.x)[axis] = c.value;
            list[0] = {0, 3, 10.0f, p0, nullptr};
            list[1] = {1, 3, 10.0f, p1, nullptr};
            list[2] = {2, 3, 10.0f, p2, nullptr};
            for (s32 i = 0; i < 3; i++)
                EXPECT_EQ(StagePathRecordUsable(list, i, STAGE_PATH_ANY_FORM, "list"), c.usable)
                    << c.value << " on axis " << axis << ", form " << i;
        }
    }
}

} // namespace
