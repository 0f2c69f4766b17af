// Freed-animal files for tests (see animal_file.h).
#include "tests/support/animal_file.h"

#include "src/minimal/minimal.h"
#include "tests/support/chunk_file_writer.h"
#include "tests/support/console_image.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/texture_archive.h"

std::vector<uint8_t> AnimalFileImage(const AnimalFileSpec& spec) {
    // The model: one node (with a mesh model behind it when asked), unit scale.
    ConsoleImage node;
    node.Put32(0);                    // eval flags
    node.PutPtr(spec.mesh ? 56 : 0); // model
    for (int i = 0; i < 3; i++)
        node.PutF(0.0f);
    for (int i = 0; i < 3; i++)
        node.Put32(0);
    for (int i = 0; i < 3; i++)
        node.PutF(1.0f);
    node.PutPtr(0);  // child
    node.PutPtr(0);  // sibling
    node.PutF(0.0f); // quaternion w
    std::vector<uint32_t> pointers;
    if (spec.mesh) {
        // Mesh model at 56: attributes, extra, opaque and translucent meshes, counts, bounds.
        node.PutPtr(92);
        node.PutPtr(0);
        node.PutPtr(160);
        node.PutPtr(0);
        node.Put16(1);
        node.Put16(0);
        for (float f : {0.0f, 0.0f, 0.0f, 2.0f})
            node.PutF(f);
        // Attributes at 92: positions (kind 1, 12 bytes, 3 of them), then the end.
        node.Put32(0x010C0003u);
        node.Put32(0);
        node.PutPtr(124);
        node.Put32(36);
        node.Put32(0xFF000000u);
        node.Reserve(12);
        for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
            node.PutF(f);
        // The opaque mesh at 160: parameters at 176, display list at 192.
        node.PutPtr(176);
        node.Put32(2);
        node.PutPtr(192);
        node.Put32(8);
        node.Put32(0x00000000u); // an attribute description
        node.Put32(0x00013500u);
        node.Put32(0x01000000u); // the index codes
        node.Put32(0x00000004u);
        for (uint8_t b : {0x90, 0x00, 0x03, 0x00, 0x01, 0x02, 0x00, 0x00})
            node.Put8(b);
        pointers = {4, 56, 64, 100, 160, 168};
    }
    std::vector<uint8_t> nodeBytes = node.Bytes();
    if (!spec.mesh && spec.nodeBytes < nodeBytes.size()) nodeBytes.resize(spec.nodeBytes);
    ChunkFileWriter model;
    model.Add("KZCM", nodeBytes, pointers);

    const std::vector<uint8_t> archive = TextureArchiveImage(spec.textures);

    ChunkFileWriter motion;
    if (spec.motionFrames) {
        // The header and the node table of one node: two channels without keys.
        ConsoleImage head;
        head.PutPtr(12);
        head.Put32(spec.motionFrames);
        head.Put16(2); // angles
        head.Put16(2); // two channels
        head.Reserve(16);
        motion.Add("NMDM", head.Bytes(), {0});
    }

    const uint32_t archiveAt = (uint32_t)model.Bytes().size();
    const uint32_t motionAt = (uint32_t)archive.size();
    ConsoleImage header;
    header.Put32(0);
    header.Put32(spec.archiveOffset >= 0 ? (uint32_t)spec.archiveOffset : archiveAt);
    header.Put32(spec.motionOffset >= 0 ? (uint32_t)spec.motionOffset : motionAt);
    for (int i = 3; i < 8; i++)
        header.Put32(0);

    std::vector<uint8_t> out = header.Bytes();
    out.insert(out.end(), model.Bytes().begin(), model.Bytes().end());
    out.insert(out.end(), archive.begin(), archive.end());
    out.insert(out.end(), motion.Bytes().begin(), motion.Bytes().end());
    return out;
}

void AnimalFileWrite(const ResourceFolder& res, const std::string& name, const AnimalFileSpec& spec) {
    const std::vector<uint8_t> prs = PrsEncode(AnimalFileImage(spec));
    res.Put("MINIMAL_" + name + ".PRS", std::string(prs.begin(), prs.end()));
}

void AnimalFilesWriteForStage(const ResourceFolder& res, int stage, const AnimalFileSpec& spec) {
    const int row = stage >= 0 && stage < MINIMAL_STAGE_ROWS ? stage : 0;
    for (int slot = 0; slot < MINIMAL_SLOT_COUNT; slot++)
        AnimalFileWrite(res, MinimalTypeTable[MinimalStageTable[row][slot]].name, spec);
}
