// Console model records (see console_model.h).
#include "tests/support/console_model.h"

// Appends records field by field, pointed-to data first, because a pointer field needs the offset
// its target already got.
uint32_t PutChunkModel(ConsoleImage& img, float cx) {
    // The 7 counts the entry word and six floats, not the end word.
    uint32_t vl = img.Put32((7u << 16) | 41); // header: 7 words follow
    img.Put32((1u << 16) | 0);                // 1 vertex at entry 0
    img.PutF(1.0f);
    img.PutF(2.0f);
    img.PutF(3.0f);
    img.PutF(0.0f);
    img.PutF(1.0f);
    img.PutF(0.0f);
    img.Put32(0xFF);                 // end
    uint32_t pl = img.Put16(0x0008); // texture chunk, 2 halfwords
    img.Put16(0x0003);
    img.Put16(0x00FF);
    // Three halfwords fill 6 bytes; padding to 8 puts the model's pointers on a word boundary.
    img.Align(4);
    uint32_t m = img.PutPtr(vl);
    img.PutPtr(pl);
    img.PutF(cx);
    img.PutF(0.0f);
    img.PutF(0.0f);
    img.PutF(5.0f);
    return m;
}

// Build trees from the leaves up: child and sibling offsets must exist before this call.
uint32_t PutNode(ConsoleImage& img, uint32_t flags, uint32_t model, uint32_t child, uint32_t sibling) {
    uint32_t n = img.Put32(flags);
    img.PutPtr(model);
    for (int i = 0; i < 3; i++)
        img.PutF(1.5f);
    for (int i = 0; i < 3; i++)
        img.Put32(0x100);
    for (int i = 0; i < 3; i++)
        img.PutF(2.0f);
    img.PutPtr(child);
    img.PutPtr(sibling);
    return n;
}
