// The heroine's face in play: when the face motion changes, her exec fills both blend records
// (poses and shapes of the face she shows and of the one she turns to) and the display draws
// the blended face until the blend has run its course.
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "src/Kzutil/kzmotionblend.h"

#include "tests/src/figure/grotha/grotha_fixture.h"
#include "tests/support/gpu_fixture.h"

namespace {

class GrothaFace : public Grotha {
  protected:
    // Her body (a strip of 3), the head node under it and the face (a strip of 5).
    void Prepare() override {
        gpu = std::make_unique<GpuFixture>();
        Grotha::Prepare();
        res.Put("VIREENMDL.PRS", HeroineModelFileBytes());
        res.Put("VIREENMTN.PRS", PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT));
    }
    void TearDown() override {
        Grotha::TearDown();
        gpu.reset();
    }
    // Faces drawn on screen in one frame of play.
    int FacesDrawn() {
        gpu->gpu.draws.clear();
        Frame();
        int n = 0;
        const plat::GpuSurfaceRef back = gpu->gpu.BackBuffer();
        for (const plat::GpuDrawRecord& d : gpu->gpu.draws)
            n += d.target == back && d.vertexCount == 5;
        return n;
    }
    std::unique_ptr<GpuFixture> gpu;
};

KZS_MOTION* Shared(s32 entry, s32 second) {
    return PlayerMotionTbl[VireenMotionTable[entry].motion + second].motion;
}

TEST_F(GrothaFace, ChangedFaceBlendsInPlay) {
    ASSERT_TRUE(StartAndPlay(12, VIREEN_ID, kMission));
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_EQ(gw->head.motion.cur, 16); // the fall's motion: her face turns to entry 205
    for (s32 entry : {205, 206, 207, 208})
        ASSERT_NE(Shared(entry, 0), nullptr) << entry;
    gw->faceMotion = 207; // her face on the ground, at frame 1.5
    gw->faceFrame = 1.5f;
    gw->faceState = 3;
    EXPECT_EQ(FacesDrawn(), 1);
    EXPECT_EQ(gw->faceState, 2);
    EXPECT_EQ(gw->faceMotion, 205);
    const GrothaFaceBlend poses = gw->faceBlend[0], shapes = gw->faceBlend[1];
    EXPECT_EQ(poses.a, Shared(207, 0));
    EXPECT_EQ(poses.b, Shared(205, 0));
    EXPECT_EQ(shapes.a, Shared(207, 1));
    EXPECT_EQ(shapes.b, Shared(205, 1));
    for (const GrothaFaceBlend& b : {poses, shapes}) {
        EXPECT_FLOAT_EQ(b.frame, 1.5f);
        EXPECT_FLOAT_EQ(b.factor, 0.0f);
    }
    // Twenty frames of blending, each drawing the face, then the target face plays.
    for (int i = 0; i < 19; i++)
        ASSERT_EQ(FacesDrawn(), 1) << i;
    EXPECT_EQ(gw->faceState, 2);
    EXPECT_EQ(FacesDrawn(), 1);
    EXPECT_EQ(gw->faceState, 3);
    EXPECT_FLOAT_EQ(gw->faceFrame, 0.0f);
}

// The face's shape motions come from her motion file, whose shape keys lead to vertex positions
// in the file's byte order: the blended face is drawn with them, vertex 0 at (10, 20, 30).
class GrothaFaceShaped : public GrothaFace {
  protected:
    void Prepare() override {
        GrothaFace::Prepare();
        std::map<int, std::vector<float>> shapes;
        for (s32 entry : {205, 207})
            shapes[VireenMotionTable[entry].motion + 1] = {10.0f, 20.0f, 30.0f};
        res.Put("VIREENMTN.PRS",
                PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT, 10, shapes));
    }
};

TEST_F(GrothaFaceShaped, TheBlendedFaceTakesTheShapeKeysPositions) {
    ASSERT_TRUE(StartAndPlay(12, VIREEN_ID, kMission));
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_EQ(gw->head.motion.cur, 16); // the fall's motion: her face turns to entry 205
    gw->faceMotion = 207;
    gw->faceFrame = 1.5f;
    gw->faceState = 3;
    Frame();
    ASSERT_EQ(gw->faceState, 2);
    ASSERT_NE(kzMorphBuffer, nullptr);
    std::memset(kzMorphBuffer, 0, 64);
    EXPECT_EQ(FacesDrawn(), 1);
    f32 pos[3];
    std::memcpy(pos, kzMorphBuffer + 2, sizeof pos); // behind the chunk's header and count words
    EXPECT_EQ(kzMorphBuffer[0] & 0xFF, 41u);
    EXPECT_FLOAT_EQ(pos[0], 10.0f);
    EXPECT_FLOAT_EQ(pos[1], 20.0f);
    EXPECT_FLOAT_EQ(pos[2], 30.0f);
}

} // namespace
