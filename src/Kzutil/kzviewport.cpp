// Viewports of the virtual screen and the one saved copy.
#include "src/Kzutil/kzviewport.h"

#include "port/render_glue.h"
#include "src/Kzutil/kzlight.h"
#include "src/gamelog.h"
#include "src/stagelight.h"

// Keeps how the 640 x 480 virtual screen is split and pushes one part of it to the library screen,
// viewport, scissor and projection. ViewportSetRect only fills ViewportState; nothing drawn
// changes until ViewportApply reads it, so the split has to be set first. ViewportSave and
// ViewportRestore share a single copy, so a second save replaces the first and pairs cannot nest.
const ViewportSplitRect ViewportDefaultRect = {0.0f, 0.0f, 640.0f, 480.0f, 320.0f, 240.0f, 320.0f, 240.0f};
const ViewportSplitRect ViewportTwoPlayerRect = {0.0f, 0.0f, 320.0f, 480.0f, 160.0f, 240.0f, 480.0f, 240.0f};
ViewportStateRec ViewportState = {640.0f, 480.0f, 320.0f, 240.0f,         320.0f,
                                  240.0f, 0.0f,   0.0f,   639.0f / 32.0f, 479.0f / 32.0f};
ViewportSavedRec ViewportSaved;

// A null rect leaves the current split as it was. The end cells come from the last pixel inside
// the part, so x1 = 640 gives 639 / 32 = 19.96875.
void ViewportSetRect(const ViewportSplitRect* r) {
    if (!r) return;
    ViewportStateRec& s = ViewportState;
    s.w = r->x1 - r->x0;
    s.h = r->y1 - r->y0;
    s.p1x = r->p1x;
    s.p1y = r->p1y;
    s.p2x = r->p2x;
    s.p2y = r->p2y;
    s.cellX0 = r->x0 / 32.0f;
    s.cellY0 = r->y0 / 32.0f;
    s.cellX1 = (r->x1 - 1.0f) / 32.0f;
    s.cellY1 = (r->y1 - 1.0f) / 32.0f;
}

// Size of the second player's part: the rest of the screen beside (or below) the first part.
// The first part's edges come back from the cell values: start = cell0 x 32, end = cell1 x 32 + 1.
static f32 SecondPartSize(f32 size, f32 full, f32 cell0, f32 cell1, f32 lastCell) {
    // A part as large as the screen is not split on this axis: with the two-player rect the height
    // stays 480.
    if (size == full) return full;
    if (cell0 == 0.0f) return full + 1.0f - (cell1 * 32.0f + 1.0f);
    if (cell1 == lastCell) return cell0 * 32.0f;
    return full;
}

void ViewportApply(s32 type) {
    const ViewportStateRec& st = ViewportState;
    f32 cx, cy, w, h;
    switch (type) {
    case VIEWPORT_FULL:
        cx = 320.0f, cy = 240.0f, w = 640.0f, h = 480.0f;
        break;
    case VIEWPORT_PLAYER1:
        cx = st.p1x, cy = st.p1y, w = st.w, h = st.h;
        break;
    case VIEWPORT_PLAYER2:
        cx = st.p2x, cy = st.p2y;
        w = SecondPartSize(st.w, 640.0f, st.cellX0, st.cellX1, 20.0f);
        h = SecondPartSize(st.h, 480.0f, st.cellY0, st.cellY1, 15.0f);
        break;
    default:
        GameLogRefuse("viewport", "ViewportApply: viewport type %d does not exist", type);
        return;
    }
    // Written as a negated test so that NaN is refused too, and placed before the setters so that
    // a refusal changes nothing.
    if (!(w > 0.0f) || !(h > 0.0f)) {
        GameLogRefuse("viewport", "ViewportApply: empty viewport %g x %g", w, h);
        return;
    }
    // Starts from the current screen so that the fields not set here keep their values.
    KZS_SCREEN screen = kzScreen;
    screen.cx = cx;
    screen.cy = cy;
    screen.width = w;
    screen.height = h;
    kzSetScreen(&screen);
    StageLightSet(StageLightObjIndex);
    // From centre to top left corner: player 1 of the two-player rect has 160 - 320 / 2 = 0.
    f32 x = cx - w * 0.5f, y = cy - h * 0.5f;
    ViewportSet(x, y, w, h, 0.0f, 1.0f);
    ScissorSet(x, y, w, h);
    kzSetPerspective(w / h, 1.0f, 100000.0f);
}

void ViewportReset() {
    ViewportSetRect(&ViewportDefaultRect);
    ViewportApply(VIEWPORT_FULL);
}

void ViewportSave() {
    ViewportSaved.screen = kzScreen;
    ViewportSaved.state = ViewportState;
    ViewportSaved.viewAngle = KzViewAngle;
}

void ViewportRestore() {
    kzScreen = ViewportSaved.screen;
    ViewportState = ViewportSaved.state;
    KzViewAngle = ViewportSaved.viewAngle;
    const KZS_SCREEN& s = kzScreen;
    kzSetScreen(&s);
    f32 x = s.cx - s.width * 0.5f, y = s.cy - s.height * 0.5f;
    ViewportSet(x, y, s.width, s.height, 0.0f, 1.0f);
    ScissorSet(x, y, s.width, s.height);
    // An empty screen would divide by zero in the aspect ratio, so the projection then stays as it
    // is.
    if (s.width > 0.0f && s.height > 0.0f)
        kzSetProjectionFromAngle(ViewportSaved.viewAngle, s.width / s.height, 1.0f, 100000.0f);
}
