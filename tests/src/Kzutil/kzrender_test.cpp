// Render state: blend codes, draw-mode cache, translucent preparer, clear colour, colours.
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>
#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"

namespace {

std::vector<std::pair<s32, s32>> g_states;
void Record(s32 id, s32 value) {
    g_states.push_back({id, value});
}

class KzRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitLibrary();
        kzResetDrawState();
        kzRenderStateSetHook = Record;
        KzDrawModeLock = 0;
        g_states.clear();
    }
    void TearDown() override { kzRenderStateSetHook = nullptr; }
    static u32 Src() { return kzCurrentTexState->attribute >> 29; }
    static u32 Dst() { return (kzCurrentTexState->attribute >> 26) & 7; }
};

TEST_F(KzRenderTest, BlendCodeTable) {
    struct Case {
        s32 code;
        u32 value;
    } cases[] = {{2, 6}, {3, 2}, {4, 7}, {5, 2}, {6, 5}, {7, 3}, {8, 4}, {9, 2}, {10, 1}, {11, 0}};
    for (const Case& c : cases) {
        kzInitLibrary();
        kzSetBlend(c.code, 0);
        EXPECT_EQ(Src(), c.value) << c.code;
        kzSetBlend(c.code, 1);
        EXPECT_EQ(Dst(), c.value) << c.code;
        EXPECT_EQ(kzCurrentTexState->attribute & 0x03FFFFFFu, KZATTR_START & 0x03FFFFFFu);
    }
}

TEST_F(KzRenderTest, BlendCodeZeroAndUndefinedCodes) {
    kzSetBlend(0, 1);
    EXPECT_EQ(Src(), 5u);
    EXPECT_EQ(Dst(), 4u);
    u32 before = kzCurrentTexState->attribute;
    kzSetBlend(1, 0);
    kzSetBlend(12, 1);
    kzSetBlend(-3, 0);
    EXPECT_EQ(kzCurrentTexState->attribute, before);
}

TEST_F(KzRenderTest, OrdinaryTransparencyKeepsStartValue) {
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
    EXPECT_EQ(kzCurrentTexState->attribute, 0x949004C0u);
}

TEST_F(KzRenderTest, DrawModeSentOnceAndAgainAfterReapply) {
    kzSetDrawModeOpaque();
    std::vector<std::pair<s32, s32>> opaque = {{3, 1}, {4, 1}, {5, 1}};
    EXPECT_EQ(g_states, opaque);
    kzSetDrawModeOpaque();
    EXPECT_EQ(g_states.size(), 3u);
    kzReapplyDrawMode();
    EXPECT_EQ(g_states.size(), 6u);
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_OPAQUE);

    g_states.clear();
    kzSetDrawModeAlphaTest();
    std::vector<std::pair<s32, s32>> alpha = {{6, 1}, {10, 4}, {11, 64}, {3, 1}, {4, 1}, {5, 1}};
    EXPECT_EQ(g_states, alpha);
    g_states.clear();
    kzSetDrawModeTranslucent();
    std::vector<std::pair<s32, s32>> trans = {{6, 0}, {3, 1}, {4, 3}, {5, 0}};
    EXPECT_EQ(g_states, trans);
}

TEST_F(KzRenderTest, LockedSettersSendNothing) {
    kzSetDrawModeOpaque();
    g_states.clear();
    KzDrawModeLock = 1;
    kzSetDrawModeTranslucent();
    kzSetDrawModeAlphaTest();
    kzReapplyDrawMode();
    EXPECT_TRUE(g_states.empty());
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_OPAQUE);
    KzDrawModeLock = 0;
}

TEST_F(KzRenderTest, TranslucentStatePicksAlphaTestForPalettisedEvenDest) {
    KZS_TEXTURE_SURFACE surface = {};
    surface.format = KZ_TEXFORMAT_PALETTISED;
    struct Case {
        s32 destCode; // kzSetBlend code for the destination
        s32 mode;
    } cases[] = {{8, KZ_DRAWMODE_ALPHATEST}, {6, KZ_DRAWMODE_TRANSLUCENT}, {10, KZ_DRAWMODE_TRANSLUCENT}};
    for (const Case& c : cases) {
        kzInitLibrary();
        kzCurrentTexState->surface = &surface;
        kzSetBlend(c.destCode, 1);
        kzSetTranslucentState();
        EXPECT_EQ(KzDrawMode, c.mode) << c.destCode;
    }
    // Without a texture the translucent mode is used.
    kzInitLibrary();
    kzSetBlend(8, 1);
    kzSetTranslucentState();
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_TRANSLUCENT);
}

// The alpha test mode keeps its alpha test through the translucent preparer's own switch-off: a
// palettised strip after another one (the mode already current) was drawn with the test off and
// depth writes on, so its clear texels hid what lay behind.
TEST_F(KzRenderTest, PalettisedTranslucentStripsInARowKeepTheAlphaTest) {
    KZS_TEXTURE_SURFACE surface = {};
    surface.format = KZ_TEXFORMAT_PALETTISED;
    kzCurrentTexState->surface = &surface;
    kzSetBlend(8, 1); // an even destination code
    auto alphaTest = [] {
        for (auto it = g_states.rbegin(); it != g_states.rend(); ++it)
            if (it->first == 6) return it->second;
        return -1;
    };
    for (s32 strip = 0; strip < 3; strip++) {
        kzSetTranslucentState();
        EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_ALPHATEST) << strip;
        EXPECT_EQ(alphaTest(), 1) << strip;
    }
    // Locked, the preparer still switches the test off and the setters send nothing.
    g_states.clear();
    KzDrawModeLock = 1;
    kzSetTranslucentState();
    EXPECT_EQ(alphaTest(), 0);
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_ALPHATEST);
    KzDrawModeLock = 0;
    kzCurrentTexState->surface = nullptr;
}

TEST_F(KzRenderTest, BackColour) {
    kzSetBackColor(0x12, 0x34, 0x56);
    EXPECT_EQ(KzBackColour.rgb, 0x123456u);
    kzDisableBackColor3();
    EXPECT_EQ(kzSetBackColor3(0x010203, 0xFFFFFF, 0), 0x010203u);
    EXPECT_EQ(KzBackColour.rgb, 0x123456u);
    kzEnableBackColor3();
    EXPECT_EQ(kzSetBackColor3(0x0A1400, 0x141E01, 0x1E2801), 0x1Eu);
    EXPECT_EQ(KzBackColour.rgb, 0x141E00u);
    EXPECT_EQ(KzBackColour.a, 0);
}

TEST_F(KzRenderTest, ColourWordsHaveRedInTheLowestByte) {
    EXPECT_EQ(kzArgbToShaderColour(0x80112233u), 0x80332211u);
    EXPECT_EQ(kzColourFToShaderColour({1.0f, 1.0f, 0.0f, 2.0f}), 0xFFFF00FFu);
    EXPECT_EQ(ConstMaterialColour.a, 255.0f);
}

// A material colour offset that is not a number (a fade from a damaged value) sends the channel
// as 0, under either material mode, and the sent channels stay within 0..1.
TEST_F(KzRenderTest, AMaterialColourThatIsNotANumberSendsZero) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    for (u32 mode : {(u32)DRAWCTRL_ADD_MATERIAL, (u32)DRAWCTRL_CONST_MATERIAL}) {
        DrawCtrlFlags = mode;
        ConstMaterialColour = {nan, nan, 0.5f, nan};
        f32 rgba[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        kzMaterialColourSend(rgba);
        for (f32 v : rgba) {
            EXPECT_GE(v, 0.0f) << mode;
            EXPECT_LE(v, 1.0f) << mode;
        }
        EXPECT_EQ(rgba[0], 0.0f) << mode; // red: the offset's red is not a number
    }
    DrawCtrlFlags = 0;
    ConstMaterialColour = {};
}

s32 AnyNode(KZS_OBJECT*) {
    return 0;
}

TEST_F(KzRenderTest, StartAndResetValuesOfLightsAndTheNodeHook) {
    kzSetNodeHook(AnyNode);
    KzLightMask = 0x1F;
    KzLightDistance = 5.0f;
    LightRecord* light0 = kzLightRecord(0);
    ASSERT_NE(light0, nullptr);
    for (f32& w : light0->f)
        w = 7.0f;
    kzInitLibrary();
    EXPECT_EQ(kzNodeHook, nullptr);
    kzResetDrawState();
    EXPECT_EQ(KzLightMask, 0u);
    EXPECT_EQ(KzLightDistance, 100000000.0f);
    EXPECT_EQ(light0->f[14], 1.0f);
    EXPECT_EQ(light0->f[15], 0.0f);
    EXPECT_EQ(light0->f[16], 0.0f);
    EXPECT_EQ(light0->f[13], 7.0f); // the other words are kept
    EXPECT_EQ(StripFlagAndMask, 0xFFFFFFFFu);
}

} // namespace
