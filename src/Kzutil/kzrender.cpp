#include "src/Kzutil/kzrender.h"

u32 DrawCtrlFlags{};
KzColourF ConstMaterialColour{};
u32 StripFlagAndMask{};
u32 StripFlagOrMask{};
KzTexState kzTexStates[KZ_TEXSTATE_COUNT]{};
KzTexState* kzCurrentTexState{};
KzBackColourRec KzBackColour{};
u8 KzBackColour3Enabled{};
s32 KzDrawMode{};
u8 KzDrawModeLock{};
void kzSetBlend(s32 code, s32 which) {  }
void kzApplyBlend(s32 enable) {  }
void kzEnableBackColor3() {  }
void kzDisableBackColor3() {  }
u32 kzSetBackColor3(u32 c0, u32 c1, u32 c2) { return {}; }
void kzSetBackColor(s32 red, s32 green, s32 blue) {  }
void kzSetDrawModeOpaque() {  }
void kzSetDrawModeAlphaTest() {  }
void kzSetDrawModeTranslucent() {  }
void kzReapplyDrawMode() {  }
void kzSetOpaqueState() {  }
void kzSetOpaqueUntexturedState() {  }
void kzSetTranslucentState() {  }
void kzBindTextureState() {  }
void kzSetUntexturedState() {  }
void kzResetTextureStages() {  }
void kzPrepareTextureStage() {  }
void kzApplyTextureAddress() {  }
void kzInitLibrary() {  }
void kzResetDrawState() {  }
u32 kzArgbToShaderColour(u32 argb) { return {}; }
u32 kzColourFToShaderColour(const KzColourF& c) { return {}; }
