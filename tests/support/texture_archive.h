// Console texture archives for tests: a "PVMH" header of n entries (flags 8, global index
// firstIndex + i) followed by n tiny texture chunks, and a fake slot maker that gives every
// chunk a slot of its own in private tables (no device texture is made).
#pragma once
#include <cstdint>
#include <vector>

#include "src/Kzutil/kztexture.h"

std::vector<uint8_t> TextureArchiveImage(uint16_t n, uint32_t firstIndex = 500);

// While alive: the library's slot and surface tables are private ones and kzTexSlotMaker fills
// them one slot per chunk; the previous maker comes back at the end.
class FakeTextureSlots {
  public:
    FakeTextureSlots();
    ~FakeTextureSlots();
    FakeTextureSlots(const FakeTextureSlots&) = delete;
    FakeTextureSlots& operator=(const FakeTextureSlots&) = delete;
    int made = 0; // slots handed out

  private:
    std::vector<KZS_TEXTURE_SLOT> slots_;
    std::vector<KZS_TEXTURE_SURFACE> surfaces_;
    KzTexSlotMakerFn previous_;
    KZS_TEXTURE_SLOT* previousSlots_;
    KZS_TEXTURE_SURFACE* previousSurfaces_;
};
