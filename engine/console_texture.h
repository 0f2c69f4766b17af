// Console textures: chunk files with a "GBIX" chunk (global texture index) and a "PVRT" or
// "GVRT" picture chunk, parsed into a texture surface of the graphics library and converted
// into a device texture (de-twiddling, code books, palette indices, bump maps, tiled layouts,
// compressed blocks rewritten as DXT1).
#pragma once
#include <cstdint>

struct KZS_TEXTURE_SLOT;
