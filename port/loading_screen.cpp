// The loading screen the engine's waiting loops draw, the loading overlay and the tips pictures.
#include "port/loading_screen.h"

#include <cstdio>

#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/vertex_batch.h"
#include "port/launch_config.h"
#include "port/texture_file.h"

// The overlay's state is shared between LoadingOverlayLayout, which advances the counters by one
// step per call, and the tips functions, which switch the panel and icon off and on. The animation
// is therefore timed in passes, not in seconds, and an extra layout call makes it run faster.
// LoadingOverlayDraw turns the resulting rectangles into textured draws, both inside the two
// loading passes and through the overlay hook.
uint8_t LoadingIconReady = 1;
int32_t TipsShown = 0;
int32_t LoadingIconCounter = 2;
int32_t TipIndex = 0;
int32_t TipFrame = 0;
int32_t TipTimer = 0;
TextureBinding* TipRobotTexture = nullptr;
TextureBinding* TipTextTexture = nullptr;

// Fourteen entries for thirteen tips: the last one is only the end of tip 12. The 13 in
// LoadingOverlayLayout has to change together with this table.
const int32_t kTipRows[14] = {0, 3, 5, 8, 10, 12, 15, 18, 20, 22, 24, 27, 29, 31};

namespace {
// The loading screen is in from the start; the graphics set-up puts it in again.
struct LoadingScreenInstaller {
    LoadingScreenInstaller() { LoadingScreenInstall(); }
} gLoadingScreenInstaller;
} // namespace

// Goes through Instance(), so repeating the installation keeps a replacement set by SetInstance.
void LoadingScreenInstall() {
    LoadingPassesSet(LoadingScreen::Instance());
    LoadingOverlayDrawHook = &LoadingOverlayDraw;
}

// ---------------------------------------------------------------------------------------------
// What the loops draw

namespace {
// Null means the default screen. The constant initializer matters: the installer above runs during
// static initialization and already reads this pointer through Instance().
LoadingScreen* gScreen = nullptr;

// Window pixels per unit of the 640-wide virtual screen: a 1280-pixel window gives 2.0. A size of
// zero or less gives 1, which also keeps the division in CurrentFramePass away from zero.
float WindowScaleX() {
    return WindowWidth > 0 ? WindowWidth / 640.0f : 1.0f;
}
float WindowScaleY() {
    return WindowHeight > 0 ? WindowHeight / 480.0f : 1.0f;
}

void ClearAll(Orvex::RenderCore::RenderDevice* device) {
    device->Clear(Orvex::RenderCore::CLEAR_TARGET | Orvex::RenderCore::CLEAR_DEPTH |
                      Orvex::RenderCore::CLEAR_STENCIL,
                  0xFF000000u, 1.0f, 0);
}

// End of a loading pass: end the scene, present, reset the batch, clear, begin the next scene.
void PassPresent(Orvex::RenderCore::RenderDevice* device) {
    // The pass is entered with a scene already open and leaves a new one open, so the waiting loop
    // can carry on drawing. The batch is reset between the two scenes.
    device->EndScene();
    device->Present();
    VertexBatchReset();
    ClearAll(device);
    device->BeginScene();
}
} // namespace

LoadingScreen::~LoadingScreen() = default;

// Saves the viewport and scissor first and puts them back after the present, because the loop
// interrupts whatever the engine was drawing. Without a device nothing is touched.
void LoadingScreen::NowLoadingPass() {
    Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice();
    if (!device) return;
    ViewportRecord viewport{};
    ViewportGet(&viewport);
    ViewportSet(0, 0, 1280, 720, 0, 1);
    float scissor[4] = {0, 0, 0, 0};
    ScissorGetClamped(scissor);
    // This comes to twice the window's width and one and a half times its height, so nothing
    // inside the window is clipped.
    device->SetScissorRect(0, 0, 1280 * WindowScaleX(), 720 * WindowScaleY());
    ClearAll(device);
    LoadingOverlayDraw();
    PassPresent(device);
    ViewportSet(viewport.x, viewport.y, viewport.w, viewport.h, viewport.minZ, viewport.maxZ);
    // The saved scissor values are multiplied by the window scale again, as SetScissorRect is
    // given scaled values here.
    device->SetScissorRect(scissor[0] * WindowScaleX(), scissor[1] * WindowScaleY(),
                           scissor[2] * WindowScaleX(), scissor[3] * WindowScaleY());
}

void LoadingScreen::CaptureFrame() {
    BackBufferCapture();
}

void LoadingScreen::CurrentFramePass() {
    Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice();
    if (!device) return;
    // Alpha test, blending and depth test are off for the captured picture and for the overlay
    // drawn over it. The old values return before PassPresent.
    const int32_t states[3] = {Orvex::RenderCore::RS_ALPHATESTENABLE, Orvex::RenderCore::RS_ALPHABLENDENABLE,
                               Orvex::RenderCore::RS_ZENABLE};
    int32_t saved[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        device->GetRenderState(states[i], &saved[i]);
        device->SetRenderState(states[i], 0);
    }
    ClearAll(device);
    // Widens the picture by the window's aspect relative to 4:3 and keeps it centred on x = 320.
    // At 1280 x 720, r is 2 / 1.5 = 1.333, so it starts at -106.7 and is 853.3 wide. Without a
    // capture texture only the overlay appears on the cleared screen.
    float r = WindowScaleX() / WindowScaleY();
    TextureBinding capture{};
    capture.texture = CaptureTexture();
    capture.palette = -1;
    if (capture.texture)
        TextureRectDraw(&capture, (r - 1) * -320.0f, 0, 640 * r, 480, 0.9f, 0, 0, 1, 1, 0xFFFFFFFFu);
    LoadingOverlayDraw();
    for (int i = 0; i < 3; ++i)
        device->SetRenderState(states[i], saved[i]);
    PassPresent(device);
}

bool LoadingScreen::FullScreen() {
    return FullScreenFlag != 0;
}

bool LoadingScreen::PlayerUsesPad() {
    return PlayerInputWay[0] != 0;
}

// Null for an index outside 0-1 or a picture without a texture; LoadingOverlayDraw then skips that
// rectangle.
TextureBinding* LoadingScreen::NowLoadingPicture(int index) {
    if (index < 0 || index > 1 || !NowLoadingBindings[index].texture) return nullptr;
    return &NowLoadingBindings[index];
}

LoadingScreen* LoadingScreen::Instance() {
    static LoadingScreen defaultScreen;
    return gScreen ? gScreen : &defaultScreen;
}

// Registers the passes again, since the loops would otherwise keep the previous object. A
// replacement must be taken out with null before its owner destroys it.
void LoadingScreen::SetInstance(LoadingScreen* screen) {
    gScreen = screen;
    LoadingPassesSet(Instance());
}

// ---------------------------------------------------------------------------------------------
// The overlay

int LoadingOverlayLayout(float windowWidth, float windowHeight, OverlayRect* out, int capacity) {
    // Counts rectangles that did not fit as well, so the result can exceed capacity and a caller
    // must bound its loop by both.
    int count = 0;
    auto add = [&](int picture, float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
        if (count < capacity) out[count] = OverlayRect{picture, x, y, w, h, u0, v0, u1, v1};
        ++count;
    };
    float sx = windowWidth > 0 ? windowWidth / 640.0f : 1.0f;
    float sy = windowHeight > 0 ? windowHeight / 480.0f : 1.0f;

    // The counter runs from 2 to 29 and a from 1 to 14, each value lasting two passes. When the
    // counter reaches 30 it goes back to 2 with a = 1, so the cycle takes 28 passes.
    LoadingIconCounter += 1;
    int a;
    if (LoadingIconCounter < 30) {
        a = LoadingIconCounter / 2;
    } else {
        LoadingIconCounter = 2;
        a = 1;
    }

    if (TipsShown) {
        // The tip moves on before it is drawn, so the first panel of a run shows tip 1, not tip 0.
        if (TipTimer == 0) TipIndex = (TipIndex + 1) % 13;
        TipFrame = (TipFrame + 1) % 24;
        // The panel is laid out 960 units wide and brought to 640 by k. Windows of 4:3 or narrower
        // shrink it to 0.9; X centres its 947 units, giving 6.5 at full size and 53.85 at 0.9.
        float s = (sx / sy) <= 1.0f ? 0.9f : 1.0f;
        const float k = 2.0f / 3.0f;
        float X = (960.0f - 947.0f * s) / 2.0f;
        // Robot frames lie nine to a row: frame 20 is column 2 of row 2. The third row uses only
        // six cells.
        int c = TipFrame % 9, r = TipFrame / 9;
        add(OVERLAY_TIP_ROBOT, (X - 5) * k, 240 - (67.6f * s / 2) * k, 52 * s * k, 67.6f * s * k, c / 9.0f,
            76.0f * r / 256.0f, (c + 1) / 9.0f, 76.0f * (r + 1) / 256.0f);
        int tip = TipIndex >= 0 && TipIndex < 13 ? TipIndex : 0;
        float A = float(kTipRows[tip]), B = float(kTipRows[tip + 1]);
        add(OVERLAY_TIP_TEXT, (X + 50) * k, 240 - (52 * s / 2) * k, 890 * s * k, 30 * (B - A) * s * k,
            30 / 1024.0f, 30 * A / 1024.0f, 920 / 1024.0f, 30 * B / 1024.0f);
        TipTimer = (TipTimer + 1) % 180;
    }

    if (LoadingIconReady) {
        // Picks a cell of a 4 x 4 grid: a = 14 gives frame 13, at u = 0.25 and v = 0.75.
        int frame = a - 1;
        float u = (frame % 4) * 0.25f, v = (frame / 4) * 0.25f;
        add(OVERLAY_ICON, 340, 400, 54.4f, 54.4f, u, v, u + 0.25f, v + 0.25f);
        add(OVERLAY_CAPTION, 403, 412, 256, 64, 0, 0, 1, 1);
    }
    return count;
}

void LoadingOverlayDraw() {
    OverlayRect rects[4];
    int n = LoadingOverlayLayout(WindowWidth, WindowHeight, rects, 4);
    LoadingScreen* screen = LoadingScreen::Instance();
    if (Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice()) {
        const float one[4] = {1, 1, 1, 1};
        device->SetConstantVector(true, 70, one);
    }
    // Rectangles are drawn in layout order, so the icon and caption come after the tips panel.
    for (int i = 0; i < n && i < 4; ++i) {
        TextureBinding* picture = nullptr;
        switch (rects[i].picture) {
        case OVERLAY_TIP_ROBOT:
            picture = TipRobotTexture;
            break;
        case OVERLAY_TIP_TEXT:
            picture = TipTextTexture;
            break;
        default:
            picture = screen->NowLoadingPicture(rects[i].picture == OVERLAY_ICON ? 1 : 0);
            break;
        }
        if (!picture) continue;
        const OverlayRect& r = rects[i];
        TextureRectDraw(picture, r.x, r.y, r.w, r.h, 0, r.u0, r.v0, r.u1, r.v1, 0xFFFFFFFFu);
    }
}

// ---------------------------------------------------------------------------------------------
// Tips

void TipsLoad(int n) {
    // Panel and icon stay off while the pictures are loaded. Only the icon is switched back on at
    // the end; showing the panel is left to whoever sets TipsShown.
    TipsShown = 0;
    LoadingIconReady = 0;
    const bool pad = LoadingScreen::Instance()->PlayerUsesPad();
    char path[64];
    std::snprintf(path, sizeof(path), pad ? "\\QEL\\tips%d.pak" : "\\QEL\\tipsK%d.pak", n);
    PakOpen(path);
    // A picture already loaded is kept, even if n or the input device has changed since; only
    // TipsRelease makes room for another set.
    if (!TipRobotTexture) {
        std::snprintf(path, sizeof(path), pad ? "\\tips%d\\blinke.dds" : "\\tipsK%d\\blinke.dds", n);
        TipRobotTexture = PakTextureLoad(path);
    }
    if (!TipTextTexture) {
        std::snprintf(path, sizeof(path), pad ? "\\tips%d\\tips.dds" : "\\tipsK%d\\tips.dds", n);
        TipTextTexture = PakTextureLoad(path);
    }
    PakCurrentRelease();
    LoadingActive = 0;
    LoadingAfterFrames = 0;
    LoadingIconReady = 1;
}

// Clearing the pointers lets LoadingOverlayDraw skip the pictures and lets a later TipsLoad load
// them again.
void TipsRelease() {
    TipsShown = 0;
    TextureBindingDestroy(TipRobotTexture);
    TextureBindingDestroy(TipTextTexture);
    TipRobotTexture = nullptr;
    TipTextTexture = nullptr;
}
