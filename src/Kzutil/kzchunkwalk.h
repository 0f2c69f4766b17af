// Walking a polygon chunk list: one bounded cursor that hands out each chunk with its type,
// place and size, and stops with a log line (at most once a second for each walker and reason)
// at a chunk (or a list without its end marker) running past the room the list is known to have. The chunk drawer, the console-order
// converter and the game's own material edits walk their lists through it.
#pragma once
#include "src/Kzutil/kztypes.h"

// Halfwords a list outside every loaded image (one the program built) may take.
enum : u32 { KZ_POLY_CHUNK_TRUSTED_ROOM = 0x100000 };

// One chunk of a polygon list. Types below 8 are one-halfword bit chunks, types below 16
// two-halfword tiny chunks (a texture word after the header), the rest sized chunks: a count
// word after the header, then that many halfwords (materials below 64, strips from 64). The
// end marker is the header 0x00FF itself.
struct KzPolyChunk {
    u32 index; // halfword of the header in the list
    u32 type;  // low byte of the header
    u32 flags; // high byte of the header
    u32 body;  // halfword where the chunk's data starts (the one after the header or count word)
    u32 size;  // halfwords of data: 0 for bit chunks, 1 for tiny chunks, the count for sized ones
};

struct KzPolyChunkWalk {
    const u16* list;
    u32 room;         // halfwords the list may take
    u32 next;         // halfword of the next header (once the end is reached, of the end marker)
    s32 state;        // 1 walking, 0 end marker reached, -1 stopped at a fault
    const char* who;  // name in the log lines
    s32 consoleOrder; // 1: headers and counts are still in the console's byte order
};

// Halfwords a list may take: the rest of its loaded image, or the trusted room.
u32 kzPolyChunkRoom(const void* list);
// Starts a walk over room halfwords of list (a null list has no chunks), in host byte order.
void kzPolyChunkWalkBegin(KzPolyChunkWalk* walk, const u16* list, u32 room, const char* who);
// 1: *chunk holds the next chunk; 0: the end marker; -1: the list runs past its room (logged
// once). Once it has given 0 or -1 the walk keeps giving it.
s32 kzPolyChunkNext(KzPolyChunkWalk* walk, KzPolyChunk* chunk);
