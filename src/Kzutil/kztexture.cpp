#include "src/Kzutil/kztexture.h"

KZS_TEXTURE_SLOT* kzTextureSlots{};
KZS_TEXTURE_SURFACE* kzTextureSurfaces{};
s32 KzLoadedTextureCount{};
s32 KzTextureError{};
s32 KzTextureErrorIndex{};
void kzInitTextureSlots(KZS_TEXTURE_SLOT* buffer) {  }
void kzInitTextureSurfaces(KZS_TEXTURE_SURFACE* buffer) {  }
s32 kzSetTextureList(KZS_TEXTURE_LIST* list) { return {}; }
s32 kzSetTexture(s32 n) { return {}; }
s32 kzFindTextureByIndex(s32 globalIndex) { return {}; }
s32 kzFindFreeTexture(KZS_TEXTURE_SLOT** slot, KZS_TEXTURE_SURFACE** surface) { return {}; }
void kzReleaseAllTextures() {  }
s32 kzReleaseTextureList(KZS_TEXTURE_LIST* list) { return {}; }
s32 kzTexArchiveEntryIndex(const u8* header, s32 i) { return {}; }
s32 kzLoadTextureArchive(u8* archive, u32 size, KZS_TEXTURE_LIST* list, u32 capacity) { return {}; }
