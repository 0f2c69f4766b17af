// The loading screen: what the engine's waiting loops draw while a loading job runs (the
// now-loading screen, or the captured last frame) with the loading overlay (animated icon,
// caption and the tips panel), and the tips pictures. It puts itself in as the loops' passes.
#pragma once
#include <cstdint>

#include "engine/asyn_do.h"
#include "port/render_glue.h"

// What the waiting loops draw. The default draws through the render glue; tests put a fake in.
class LoadingScreen : public LoadingPasses {
  public:
    ~LoadingScreen() override;
    // One pass of the now-loading screen: viewport and scissor over the whole window, clear,
    // overlay, present, restore.
    void NowLoadingPass() override;
    // Copies the back buffer into the capture texture.
    void CaptureFrame() override;
    // One pass of the captured frame under the overlay.
    void CurrentFramePass() override;
    // True in full screen: the loops then sleep 20 ms per pass.
    bool FullScreen() override;
    // True while player 1 plays with a pad (tips pictures with pad buttons).
    virtual bool PlayerUsesPad();
    // The now-loading pictures: 0 the caption in the text language, 1 the icon.
    virtual TextureBinding* NowLoadingPicture(int index);

    static LoadingScreen* Instance();
    // Puts a replacement in (null: back to the default). The caller keeps ownership.
    static void SetInstance(LoadingScreen* screen);
};

// Puts the loading screen in as the waiting loops' passes and the end-of-frame overlay (also
// done when the program's image is loaded; the graphics set-up repeats it).
void LoadingScreenInstall();

// One rectangle of the overlay in the 640 x 480 virtual screen.
enum OverlayPicture { OVERLAY_TIP_ROBOT = 0, OVERLAY_TIP_TEXT = 1, OVERLAY_ICON = 2, OVERLAY_CAPTION = 3 };
struct OverlayRect {
    int picture; // OverlayPicture
    float x, y, w, h;
    float u0, v0, u1, v1;
};
// Advances the overlay's counters by one pass and lays it out for a window of the given size;
// returns the number of rectangles (at most 4; at most capacity are written).
int LoadingOverlayLayout(float windowWidth, float windowHeight, OverlayRect* out, int capacity);

// Draws the loading overlay once (icon, caption and, while TipsShown, the tips panel).
void LoadingOverlayDraw();
// Loads the tips pictures of tip set n (once per run).
void TipsLoad(int n);
// Releases the tips pictures (the game's shutdown); the panel is no longer drawn.
void TipsRelease();

// Tip rows of the tips text picture: tip i spans lines kTipRows[i] to kTipRows[i + 1].
extern const int32_t kTipRows[14];

// Overlay state (main thread only).
extern uint8_t LoadingIconReady;   // icon and caption are drawn only while 1; starts at 1
extern int32_t TipsShown;          // tips panel drawn while non-zero
extern int32_t LoadingIconCounter; // icon animation counter; starts at 2
extern int32_t TipIndex;           // tip shown, 0-12
extern int32_t TipFrame;           // robot picture frame, 0-23
extern int32_t TipTimer;           // passes since the tip changed, 0-179
extern TextureBinding* TipRobotTexture;
extern TextureBinding* TipTextTexture;
