// Screen, camera and projection of the graphics library: the screen record that maps view
// space to the 640 x 480 virtual screen, the camera that becomes the view matrix, the
// projection uploaded to the renderer, the clip distances, the screen-space matrix and the
// renderer set-up.
#pragma once
#include <cstddef>
#include "src/Kzutil/kztypes.h"

struct KZS_SCREEN {
    f32 scaleX; // dist * aspectX: view x to screen pixels at depth 1
    f32 scaleY; // -dist * aspectY (screen y grows downward)
    f32 cx, cy; // screen centre in virtual pixels
    f32 invScaleX, invScaleY;
    f32 dist; // screen distance
    f32 aspectX, aspectY;
    f32 invAspect; // 1 / aspect factor
    f32 width, height;
};
static_assert(sizeof(KZS_SCREEN) == 48);
static_assert(offsetof(KZS_SCREEN, dist) == 24);

struct KZS_CAMERA {
    KZS_VECTOR pos;
    KZS_VECTOR vector; // view direction
    KZS_ANGLE roll;
    KZS_ANGLE angle; // view angle across the screen width
    f32 nearZ, farZ; // negative view-space z of the clip planes
};
static_assert(sizeof(KZS_CAMERA) == 40);

// Video-mode descriptor: the library reads the width and the two heights.
struct KzVideoMode {
    u32 mode;
    u16 width;
    u16 height1;
    u16 height2;
    u16 originX, originY;
    u16 displayWidth, displayHeight;
    u16 sample;
    u32 filter;
};
static_assert(sizeof(KzVideoMode) == 24);

// Renderer configuration record read by kzInitRenderer.
struct KzRendererConfig {
    const KzVideoMode* videoMode; // null = the library's default
    u32 flags;                    // replaced by 1 when the default is used
    u32 frameSelectAlt;
    u32 frameSelectFirst;
    u32 extra[4]; // kept, not read
};
static_assert(sizeof(KzRendererConfig) == 32);

extern KZS_SCREEN kzScreen;
// Screen rectangle and culling edge constants derived from the screen record.
extern f32 KzScreenX0, KzScreenY0, KzScreenX1, KzScreenY1;
extern f32 KzEdgeRight, KzEdgeLeft, KzEdgeBottom, KzEdgeTop;

extern KZS_ANGLE KzViewAngle;  // across the screen width
extern KZS_ANGLE KzViewAngleV; // across the screen height
extern f32 KzAspectFactor, KzNear, KzFar;
extern f32 KzScreenDist, KzScreenDistInv;
extern f32 KzProjection[16];         // library projection, column-vector form
extern f32 KzRendererProjection[16]; // renderer projection, row-vector form
extern f32 KzClipNear, KzClipFar;
extern KzVideoMode KzVideoModeDefault;
extern KzVideoMode KzVideoModeCurrent;
extern KzRendererConfig KzRendererSettings;
extern u32 KzFrameSelect;

// Window client size the library scales with (kept in step with the port's window).
extern f32 KzWindowWidth, KzWindowHeight;

void kzInitCamera(KZS_CAMERA* camera);
void kzSetCamera(const KZS_CAMERA* camera);
void kzSetViewAngle(KZS_ANGLE angle);
void kzSetPerspective(f32 aspect, f32 nearDist, f32 farDist);
void kzSetProjectionFromAngle(KZS_ANGLE angle, f32 aspect, f32 nearDist, f32 farDist);
void kzSetScreen(const KZS_SCREEN* screen);
void kzSetClipZ(f32 nearZ, f32 farZ);
void kzSetScreenSpaceMatrix();
void kzInitRenderer(const KzRendererConfig* config);
void kzMakeFrustum(f32* out4x4, f32 top, f32 bottom, f32 left, f32 right, f32 nearDist, f32 farDist);
void kzMakeScreenFrustum(f32* out3x4, f32 top, f32 bottom, f32 left, f32 right, f32 nearDist, f32 scaleX,
                         f32 scaleY, f32 offsetX, f32 offsetY);
void kzColourWritesOn();
void kzFrameReset();
// Screen record start values for a window of the given size (used by kzInitLibrary).
void kzScreenInitDefaults();
