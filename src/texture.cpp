#include "src/texture.h"

KZS_TEXTURE_NAME TexArchiveScratch[TEX_ARCHIVE_SCRATCH_COUNT];
TexTableEntry* SessionTextureTable;
KZS_TEXTURE_LIST* ModeTexturesLoaded[MODE_TEXTURES_MAX];

s32 TexArchiveLoad(const char*, KZS_TEXTURE_LIST*) { return -1; }
KZS_TEXTURE_LIST* TexArchiveLoadNew(const char*) { return nullptr; }
s32 TexArchiveLoadByFile(const char*, KZS_TEXTURE_LIST*, void*, u32) { return -1; }
s32 TexArchivePrsLoad(KZS_TEXTURE_LIST*, const char*) { return -1; }
s32 TexArchiveLoadFile(KZS_TEXTURE_LIST*, const char*, void*, u32) { return -1; }
void TexTableLoad(TexTableEntry*, KZS_TEXTURE_LIST***) {}
void TexTableRelease(KZS_TEXTURE_LIST***, TexTableEntry*) {}
s32 TexListBindByName(KZS_TEXTURE_LIST* modelList, const KZS_TEXTURE_LIST*) { return modelList ? (s32)modelList->count : 0; }
s32 TexNameEqualNoCase(const char*, const char*) { return 0; }
void ModeTexturesLoad(TexTableEntry*) {}
void ModeTexturesRelease() {}
