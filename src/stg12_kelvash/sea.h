// The open sea around the weapons base: one square grid mesh drawn around the camera whose vertex
// colours flow one row on every 50 frames and whose texture cycles through twenty pictures.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"

enum : s32 {
    SEA_TEXTURES = 20,
    SEA_ROW_FRAMES = 50,
    SEA_MAX_SIDE = 32, // the largest grid side the work buffer holds
};

// The sea object (a node whose model is the grid's chunk model) that the sea is drawn from: the
// data module's, taken by the sea display; null draws nothing.
extern KZS_OBJECT* Stage12SeaObject;
extern KZS_TEXTURE_LIST Stage12SeaTextures;
// The sea's named list as a group of the stages that draw the sea: bound by name to the archives
// of their tables (the sea's textures lie in one of them).
extern KZS_TEXTURE_LIST* Stage12SeaTextureLists[];
// The frame's copy of the vertex list: header word, count word, S x S vertices, end word.
extern u32 SeaWorkVertices[2 + 4 * SEA_MAX_SIDE * SEA_MAX_SIDE + 1];

// Takes the sea object from the data module ("object_stg12_sea"; one line when it is missing) into
// Stage12SeaObject and returns it.
KZS_OBJECT* Stage12SeaTake();
// The grid of a sea model, read as the draw reads it: the first chunk of its vertex list, a
// chunk of positions and colours (header word, count word, the vertices) lying within the list's
// image. The sea of the rocket ride reads its grid through these too.
struct SeaGrid {
    const u32* list; // the model's vertex list
    u32 room;        // words the list may take
    u32 count;       // vertices the chunk holds
};
// False when the model's list does not start with such a chunk (a line, rate-limited, naming who).
bool SeaGridOf(const KZS_CHUNK_MODEL* model, SeaGrid* out, const char* who);
// The word after the first used vertices, for the copy's end: the end marker 0xFF when that word
// is no end marker or lies outside the list's image.
u32 SeaGridEndWord(const SeaGrid& grid, u32 used);
// Sets the texture id (low 14 bits of the polygon list's halfword at byte 14, its top two bits
// kept); a list too short for that word is left alone.
void SeaTextureIdSet(KZS_CHUNK_MODEL* model, u32 id);
// Rebuilds the work copy (colours blended from the rows the frame counter has reached), sets the
// texture of the frame and draws the sea at the current matrix.
void WaterMeshRipplesUpdate();
