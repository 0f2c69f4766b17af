// Freed-animal files for tests: the expanded image (a 32-byte big-endian header whose word 1 is
// the texture archive's offset from byte 32 and word 2 the motion's offset from the archive; the
// model as a chunk file of one node at byte 32; a texture archive; a motion chunk) and its PRS
// file written under the name the stage loader asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ResourceFolder;

struct AnimalFileSpec {
    uint16_t textures = 2;      // entries of the texture archive
    uint32_t motionFrames = 12; // frame count of the motion; 0 leaves the motion out
    int32_t archiveOffset = -1; // >= 0: header word 1 as given instead of the true offset
    int32_t motionOffset = -1;  // >= 0: header word 2 as given instead of the true offset
    uint32_t nodeBytes = 56;    // bytes of the model's node written (56: the whole node)
    // The node carries a mesh model: one attribute of three positions and one opaque mesh of two
    // parameters and a display list of one triangle (a whole node is written then).
    bool mesh = false;
};

std::vector<uint8_t> AnimalFileImage(const AnimalFileSpec& spec = {});
// Writes "MINIMAL_<name>.PRS" (the image PRS-compressed).
void AnimalFileWrite(const ResourceFolder& res, const std::string& name, const AnimalFileSpec& spec = {});
// Writes the files of the five kinds of a stage.
void AnimalFilesWriteForStage(const ResourceFolder& res, int stage, const AnimalFileSpec& spec = {});
