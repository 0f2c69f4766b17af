// Fuzz target: records laid over other records. Each input starts from a valid file of one of
// three kinds and turns some of its pointer words to other records of the same file (chosen by the
// input), so that records overlap as a damaged or edited file makes them: a freed-animal file
// (vertex lists over the mesh records' pointer words), a console tree (nodes over other nodes'
// models, for the conversion, the draw and the deformable copies), an event's motion file (keys
// over the motion table, for the event loader and its draw). The rest of the input is laid over
// the file's bytes. What loads is drawn.
//
// Input: byte 0 the kind (mod 3), byte 1 the number of redirections (mod 16), then per redirection
// a byte naming the word to turn into a pointer (one of the kind's pointer words, or past them any
// word of the record) and a little-endian halfword naming the target (an offset in words, mod the
// record's words), then bytes XORed over the record from its start.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "src/Event/event_mode.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/card.h"
#include "src/deform.h"
#include "src/minimal/minimal.h"
#include "src/Text.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/animal_file.h"
#include "tests/support/chunk_file_writer.h"
#include "tests/support/console_image.h"
#include "tests/support/console_model.h"
#include "tests/support/event_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_overlap {

ResourceFolder* folder = nullptr;

std::string Packed(const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> packed = PrsEncode(bytes.data(), bytes.size());
    return std::string(packed.begin(), packed.end());
}

void SetUp() {
    folder = FuzzResourceFolder();
    TextLanguage = 0;
    const std::vector<uint8_t> list = EventTexListImage(2);
    folder->Put("EVENT/e0002texlist.prs", Packed(list));
    kzInitMatrixStack();
}

void SetBe32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

// The input's redirections: (pointer word index, target word).
struct Edits {
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    const uint8_t* rest = nullptr;
    size_t restSize = 0;
};
Edits Parse(const uint8_t* data, size_t size) {
    Edits e;
    size_t at = 2;
    const uint32_t n = size > 1 ? data[1] % 16 : 0;
    for (uint32_t i = 0; i < n && at + 3 <= size; i++, at += 3)
        e.moves.push_back({data[at], (uint32_t)data[at + 1] | (uint32_t)data[at + 2] << 8});
    if (at < size) {
        e.rest = data + at;
        e.restSize = size - at;
    }
    return e;
}
// The byte offset of the word a redirection names.
uint32_t WordAt(uint32_t which, const std::vector<uint32_t>& pointers, uint32_t words) {
    return which < pointers.size() ? pointers[which] : 4 * ((which - (uint32_t)pointers.size()) % words);
}
void Overlay(std::vector<uint8_t>& b, const Edits& e, uint32_t from) {
    for (size_t i = 0; i < e.restSize && from + i < b.size(); i++)
        b[from + i] ^= e.rest[i];
}

// ---- Freed animals ----------------------------------------------------------------------------
void Animal(const Edits& e) {
    AnimalFileSpec spec;
    spec.mesh = true;
    std::vector<uint8_t> file = AnimalFileImage(spec);
    // The model chunk: its data behind the file's header and its own, then its relocation chunk.
    const uint32_t size = (uint32_t)file[36] | (uint32_t)file[37] << 8 | (uint32_t)file[38] << 16;
    const uint32_t archiveAt =
        (uint32_t)file[4] << 24 | (uint32_t)file[5] << 16 | (uint32_t)file[6] << 8 | file[7];
    std::vector<uint8_t> node(file.begin() + 40, file.begin() + 40 + size);
    std::vector<uint32_t> pointers = {4, 56, 64, 100, 160, 168};
    const uint32_t words = size / 4;
    for (const auto& [which, target] : e.moves) {
        const uint32_t word = which % words;
        SetBe32(node, 4 * word, 4 * (target % words));
        pointers.push_back(4 * word);
    }
    std::sort(pointers.begin(), pointers.end());
    pointers.erase(std::unique(pointers.begin(), pointers.end()), pointers.end());
    Overlay(node, e, 0);
    ChunkFileWriter model;
    model.Add("KZCM", node, pointers);
    std::vector<uint8_t> out(file.begin(), file.begin() + 32);
    SetBe32(out, 4, (uint32_t)model.Bytes().size());
    out.insert(out.end(), model.Bytes().begin(), model.Bytes().end());
    out.insert(out.end(), file.begin() + 32 + archiveAt, file.end());
    folder->Put("MINIMAL_OV.PRS", Packed(out));
    if (MinimalSlotLoad(0, "MINIMAL_OV.PRS", 1.0f)) {
        MinimalSlot& s = MinimalSlots[0];
        FuzzTreeNodes(s.model, 256);
        kzSetTextureList(s.texList);
        kzInitMatrixStack();
        kzDrawMeshObject(s.model);
        for (f32 frame : {0.0f, 5.0f}) {
            kzInitMatrixStack();
            kzDrawMeshMotion(s.motion, s.model, frame);
        }
        kzSetTextureList(nullptr);
    }
    MinimalModelsFree();
}

// ---- Console trees ----------------------------------------------------------------------------
void Tree(const Edits& e) {
    ConsoleImage img(CONSOLE_ADDR_EVENT_SCENE);
    img.Put32(0);
    const uint32_t m0 = PutChunkModel(img, 0.0f);
    const uint32_t m1 = PutChunkModel(img, 3.0f);
    const uint32_t n3 = PutNode(img, 0, m1, 0, 0);
    const uint32_t n2 = PutNode(img, 0, m0, 0, n3);
    const uint32_t n1 = PutNode(img, 0, m1, n2, 0);
    const uint32_t root = PutNode(img, 0, m0, n1, 0);
    // The pointer words: each node's model, child and sibling, each model's two lists.
    std::vector<uint32_t> pointers = {m0, m0 + 4, m1, m1 + 4};
    for (uint32_t n : {n3, n2, n1, root})
        for (uint32_t off : {4u, 44u, 48u})
            pointers.push_back(n + off);
    const uint32_t words = img.Size() / 4;
    for (const auto& [which, target] : e.moves)
        img.SetPtr(WordAt(which, pointers, words), 4 * (target % words));
    std::vector<uint8_t> bytes = img.Bytes();
    Overlay(bytes, e, 0);
    std::vector<uint32_t> host(bytes.size() / 4);
    std::memcpy(host.data(), bytes.data(), bytes.size());
    ConsoleBufferRegister(CONSOLE_ADDR_EVENT_SCENE, host.data(), (u32)bytes.size());
    KZS_OBJECT* tree = (KZS_OBJECT*)((uint8_t*)host.data() + root);
    ByteSwapBegin();
    ByteSwapObjectTree(tree, nullptr);
    ByteSwapEnd();
    FuzzTreeNodes(tree, 256);
    kzInitMatrixStack();
    kzDrawObject(tree);
    // Deformable copies of the nodes the tree reaches (at most four), drawn after a step.
    std::vector<KZS_OBJECT*> nodes;
    std::vector<KZS_OBJECT*> stack = {tree};
    while (!stack.empty() && nodes.size() < 4) {
        KZS_OBJECT* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        if (n->sibling) stack.push_back(n->sibling);
        if (n->child) stack.push_back(n->child);
    }
    for (KZS_OBJECT* n : nodes) {
        ModelDeform* d = ModelDeformCreate(n);
        if (!d) continue;
        for (s32 mode : {0, 13}) {
            d->mode = mode;
            ModelDeformApply(d);
        }
        kzInitMatrixStack();
        kzDrawObject(d->copy);
        ModelDeformFree(d);
    }
    ConvertRegionRelease(host.data());
}

// ---- Event motion files -----------------------------------------------------------------------
void Motions(const Edits& e) {
    EventFiles ev;
    ev.motions = {EventMotionSpec{20, {0, 0, 0}, {10, 0, 0}}, EventMotionSpec{30, {0, 5, 0}, {0, 5, 0}}};
    ev.scenes[1].entities = {{1}, {2}};
    ev.scenes[1].cameras = {2};
    ev.number = 2;
    std::vector<uint8_t> motion = EventMotionImage(ev);
    // The pointer words: the table's entries and each motion's header and node-table words.
    const uint32_t entries = (uint32_t)ev.motions.size() + 1;
    std::vector<uint32_t> pointers;
    for (uint32_t k = 0; k < entries; k++) {
        pointers.push_back(8 + 8 * k);
        const uint32_t header = (uint32_t)motion[8 + 8 * k] << 24 | (uint32_t)motion[9 + 8 * k] << 16 |
                                (uint32_t)motion[10 + 8 * k] << 8 | motion[11 + 8 * k];
        pointers.push_back(header);
        pointers.push_back(header - 16); // the node table's position keys
        pointers.push_back(header - 12);
    }
    const uint32_t words = (uint32_t)motion.size() / 4;
    for (const auto& [which, target] : e.moves)
        SetBe32(motion, WordAt(which, pointers, words), 4 * (target % words));
    Overlay(motion, e, 0);
    const std::vector<uint8_t> scene = EventSceneImage(ev);
    folder->Put("EVENT/e0002.prs", Packed(scene));
    folder->Put("EVENT/e0002motion.bin", std::string(motion.begin(), motion.end()));
    Progress.currentStory = 1;
    for (s32& q : EventQueue)
        q = -1;
    EventQueue[0] = 2;
    EventQueueIndex = 0;
    EventLoadState = 0;
    s32 r = -1;
    for (int i = 0; i < 8 && r == -1; i++)
        r = EventLoad();
    if (r == 2 && EventData) {
        EventCurrent = 2;
        for (s32 s = 0; s <= EventData->lastScene && s < 4; s++) {
            EventScene = s;
            for (f32 frame : {1.0f, 9.0f}) {
                EventSceneFrame = frame;
                for (s32 layer = 0; layer < EVENT_LAYERS; layer++) {
                    kzInitMatrixStack();
                    EventDrawLayer(s, layer, 0);
                }
            }
        }
    }
    EventEnd();
    EventLoadState = 0;
}

int FuzzOne(const uint8_t* data, size_t size) {
    const Edits e = Parse(data, size);
    switch (size ? data[0] % 3 : 0) {
    case 0:
        Animal(e);
        break;
    case 1:
        Tree(e);
        break;
    default:
        Motions(e);
        break;
    }
    return 0;
}

FuzzTargetRegistrar registrar({"overlap", FuzzOne, SetUp});

} // namespace fuzz_overlap
