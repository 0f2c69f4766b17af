#include "src/Kzutil/kzscreen.h"

KZS_SCREEN kzScreen{};
f32 KzScreenX0, KzScreenY0, KzScreenX1, KzScreenY1{};
f32 KzEdgeRight, KzEdgeLeft, KzEdgeBottom, KzEdgeTop{};
KZS_ANGLE KzViewAngle{};
KZS_ANGLE KzViewAngleV{};
f32 KzAspectFactor, KzNear, KzFar{};
f32 KzScreenDist, KzScreenDistInv{};
f32 KzProjection[16]{};
f32 KzRendererProjection[16]{};
f32 KzClipNear, KzClipFar{};
KzVideoMode KzVideoModeDefault{};
KzVideoMode KzVideoModeCurrent{};
KzRendererConfig KzRendererSettings{};
u32 KzFrameSelect{};
f32 KzWindowWidth, KzWindowHeight{};
void kzInitCamera(KZS_CAMERA* camera) {  }
void kzSetCamera(const KZS_CAMERA* camera) {  }
void kzSetViewAngle(KZS_ANGLE angle) {  }
void kzSetPerspective(f32 aspect, f32 nearDist, f32 farDist) {  }
void kzSetProjectionFromAngle(KZS_ANGLE angle, f32 aspect, f32 nearDist, f32 farDist) {  }
void kzSetScreen(const KZS_SCREEN* screen) {  }
void kzSetClipZ(f32 nearZ, f32 farZ) {  }
void kzSetScreenSpaceMatrix() {  }
void kzInitRenderer(const KzRendererConfig* config) {  }
void kzMakeFrustum(f32* out4x4, f32 top, f32 bottom, f32 left, f32 right, f32 nearDist, f32 farDist) {  }
void kzMakeScreenFrustum(f32* out3x4, f32 top, f32 bottom, f32 left, f32 right, f32 nearDist, f32 scaleX, f32 scaleY, f32 offsetX, f32 offsetY) {  }
void kzColourWritesOn() {  }
void kzFrameReset() {  }
void kzScreenInitDefaults() {  }
