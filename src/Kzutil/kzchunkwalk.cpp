// The bounded polygon chunk walker.
#include "src/Kzutil/kzchunkwalk.h"

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/gamelog.h"

// Steps through a polygon chunk list without reading past the room it is known to have. That room
// is what is left of the image holding the list, halved from bytes to halfwords, or a fixed cap
// for a list in no image. Each kzPolyChunkNext call checks header, count word and data against it
// before handing out a chunk, so the caller may read all the data of a chunk it receives.
u32 kzPolyChunkRoom(const void* list) {
    const u32 bytes = ConvertRoomHeld(nullptr, list, "polygon list");
    return bytes == CONVERT_ROOM_MADE ? (u32)KZ_POLY_CHUNK_TRUSTED_ROOM : bytes / 2;
}

void kzPolyChunkWalkBegin(KzPolyChunkWalk* walk, const u16* list, u32 room, const char* who) {
    if (!walk) return;
    walk->list = list;
    walk->room = room;
    walk->next = 0;
    walk->state = list ? 1 : 0;
    walk->who = who ? who : "polygon list";
    walk->consoleOrder = 0;
}

static u16 Word(const KzPolyChunkWalk* walk, u32 i) {
    return walk->consoleOrder ? kzSwap16(walk->list[i]) : walk->list[i];
}

// Keeps the fault in the walk, so later calls return -1 without logging again.
static s32 Stop(KzPolyChunkWalk* walk) {
    walk->state = -1;
    return -1;
}

s32 kzPolyChunkNext(KzPolyChunkWalk* walk, KzPolyChunk* chunk) {
    if (!walk || !chunk) return 0;
    if (walk->state != 1) return walk->state;
    const u32 i = walk->next, room = walk->room;
    if (i >= room) {
        GameLogRefuse(walk->who, "%s: polygon list at %p has no end within its %u halfwords", walk->who,
                    (const void*)walk->list, room);
        return Stop(walk);
    }
    const u16 header = Word(walk, i);
    // The whole halfword must match: 0x01FF is a sized chunk of type 255. The cursor stays on the
    // marker, and ByteSwapPolygonChunks relies on that to convert up to and including it.
    if (header == 0x00FF) {
        walk->state = 0;
        return 0;
    }
    chunk->index = i;
    chunk->type = header & 0xFFu;
    chunk->flags = header >> 8;
    chunk->body = i + 1;
    chunk->size = 0;
    if (chunk->type >= 8) {
        // Tiny and sized chunks need their second halfword.
        if (room - i < 2) {
            GameLogRefuse(walk->who, "%s: chunk of type %u at halfword %u runs past its list of %u", walk->who,
                        chunk->type, i, room);
            return Stop(walk);
        }
        chunk->size = 1;
        if (chunk->type >= 16) {
            chunk->body = i + 2;
            chunk->size = Word(walk, i + 1);
            if (chunk->size > room - i - 2) {
                GameLogRefuse(walk->who, "%s: chunk of type %u at halfword %u runs past its list of %u", walk->who,
                            chunk->type, i, room);
                return Stop(walk);
            }
        }
    }
    // A sized chunk at halfword 10 with a count of 6 has its body at 12 and the next header at 18.
    walk->next = chunk->body + chunk->size;
    return 1;
}
