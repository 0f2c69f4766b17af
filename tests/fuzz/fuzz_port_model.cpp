// Fuzz target: port model files. The file is parsed, its meshes' vertex shares are summed
// against the vertices kept, and the model is freed.
#include <cstdlib>

#include "port/port_model.h"
#include "port/render_glue.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_port_model {

int FuzzOne(const uint8_t* data, size_t size) {
    PortModel* model = PortModelParse(data, (uint32_t)size);
    if (!model) return 0;
    size_t shares = 0;
    for (TextureBinding* mesh : model->meshes)
        if (mesh && mesh->reserved > 0) shares += (size_t)mesh->reserved;
    if (shares != model->vertices.size()) std::abort();
    PortModelFree(model);
    delete model;
    return 0;
}

FuzzTargetRegistrar registrar({"port_model", FuzzOne, nullptr});

} // namespace fuzz_port_model
