// Stage 34's flip-book tables of the data modules ("sUn0Tuuro0" ... "sUn5Denki"): arrays of chunk
// model pointers that the background draws one entry of at a time, as many entries as its
// frame counter reaches in each table. Every entry of a table points at one shape of the
// writers' own, its kind and colour from the table's name.
#include <cstddef>
#include <utility>

#include "tools/stage_data/shape_writer.h"

namespace {
template <size_t N>
struct FlipTable {
    KZS_CHUNK_MODEL* entry[N];
};
template <size_t... I>
constexpr FlipTable<sizeof...(I)> FlipFill(KZS_CHUNK_MODEL* model, std::index_sequence<I...>) {
    return {{((void)I, model)...}};
}
} // namespace

#define ZEL_FLIP34(n, frames)                                                                           \
    namespace {                                                                                         \
    ShapeModelStore n##_frame(#n);                                                                      \
    KZS_CHUNK_MODEL n##_model = {n##_frame.vertexWords, n##_frame.polyWords, {0.0f, kShapeCentreY, 0.0f}, \
                                 kShapeRadius};                                                         \
    }                                                                                                   \
    extern "C" {                                                                                        \
    __attribute__((visibility("default"))) constinit FlipTable<frames> n =                              \
        FlipFill(&n##_model, std::make_index_sequence<frames>());                                       \
    }

ZEL_FLIP34(sUn0Tuuro0, 16)
ZEL_FLIP34(sUn0Tuuro1, 16)
ZEL_FLIP34(sUn0Tuuro2, 16)
ZEL_FLIP34(sUn1Back, 16)
ZEL_FLIP34(sUn2Kabe, 8)
ZEL_FLIP34(sUn3Kabe, 16)
ZEL_FLIP34(sUn4Kabe, 8)
ZEL_FLIP34(sUn5Kabe1, 16)
ZEL_FLIP34(sUn5Kabe2, 16)
ZEL_FLIP34(sUn5Kabe3, 16)
ZEL_FLIP34(sUn5Kabe4, 16)
ZEL_FLIP34(sUn5Water6, 30)
ZEL_FLIP34(sUn5Water5, 60)
ZEL_FLIP34(sUn5Water5_2, 60)
ZEL_FLIP34(sUn1Beam, 49)
ZEL_FLIP34(sUn2Beam, 79)
ZEL_FLIP34(sUn3Beam, 80)
ZEL_FLIP34(sUn5Denki, 30)
