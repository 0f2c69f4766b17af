// PC-side models: a textured model file from the port's model folder (triangle lists with one
// texture per mesh), a disc made in code, and the routine that places a model and draws it
// through the immediate-mode batch with the normal-and-texture shader program.
#pragma once
#include <cstdint>
#include <vector>

#include "src/Kzutil/kztypes.h"

struct TextureBinding;

// One vertex as stored in the model file and as drawn (nine words).
struct PortVertex {
    float x, y, z;    // position
    float nx, ny, nz; // normal
    uint32_t colour;  // 0xRRGGBBAA; rotated to ARGB when drawn
    float s, t;       // texture coordinates
};
static_assert(sizeof(PortVertex) == 36, "PortVertex is nine words");

struct PortModel {
    int32_t meshCount = 0;            // meshes of the last object read; each is drawn in turn
    std::vector<PortVertex> vertices; // plain triangle-list vertices, mesh after mesh
    // One binding per mesh, owned by the model; its `reserved` word holds the mesh's vertex count.
    std::vector<TextureBinding*> meshes;
};

// The model file "qel\model\cube2"; null when it is missing or malformed (a log line says which).
PortModel* PortModelLoad();
// Builds a model from a model file image of size bytes; null (with a log line) when malformed.
PortModel* PortModelParse(const uint8_t* data, uint32_t size);
// A unit disc in the x-z plane for a triangle fan: the centre, then 18 points on the rim.
PortModel* PortDiscModelCreate();
// Deletes the texture and binding of every mesh and empties both lists (the record remains).
void PortModelFree(PortModel* model);
// Draws the model at (x, y, z), rotated by az, ay, ax (in that order) and scaled; primitive 0
// draws fans, 1 triangle lists, any other value strips.
void PortModelDraw(const PortModel* model, float x, float y, float z, KZS_ANGLE ax, KZS_ANGLE ay,
                   KZS_ANGLE az, float sx, float sy, float sz, int32_t primitive);
