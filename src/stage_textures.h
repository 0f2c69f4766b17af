// A stage's texture table together with the lists it loads into: one empty list per named
// archive, the table's rows over them in the order given, then `Slots` rows that the data
// module's lists are bound into (StageFrame's textureExports; a slot may carry the name its list
// is bound under, e.g. "landtx44_uv") and the closing row. A stage writes
// `constinit StageTextures<N, Slots> g_tex{{"objtex_stgNN", "efftex_common", ...}};` and hands
// `g_tex.rows` (and `g_tex.Slot(0)`) to its frame in place of a list per archive and a table
// written out by hand; `g_tex.lists[i]` is the list of archive i (unless the row was given a list
// of its own).
#pragma once
#include <cstddef>
#include <initializer_list>

#include "src/texture.h"

template <std::size_t N, std::size_t Slots = 1> struct StageTextures {
    KZS_TEXTURE_LIST lists[N];
    TexTableEntry rows[N + Slots + 1];

    constexpr explicit StageTextures(const char* const (&names)[N], std::initializer_list<const char*> slotNames = {})
        : lists{}, rows{} {
        for (std::size_t i = 0; i < N; i++)
            rows[i] = {names[i], &lists[i]};
        std::size_t i = N;
        for (const char* name : slotNames)
            if (i < N + Slots) rows[i++].name = name;
    }
    // A row whose archive loads into a list that lives elsewhere (one a common routine draws
    // with, such as the boss gauge's); the row's own list stays unused. The list must be a real
    // one: the address of an object outside this unit cannot be tested in a constant initializer.
    struct Own {
        std::size_t row;
        KZS_TEXTURE_LIST* list;
    };
    constexpr StageTextures(const char* const (&names)[N], std::initializer_list<const char*> slotNames,
                            std::initializer_list<Own> own)
        : StageTextures(names, slotNames) {
        for (const Own& o : own)
            if (o.row < N) rows[o.row].list = o.list;
    }
    // The row data-module list i is bound into.
    constexpr TexTableEntry* Slot(std::size_t i) { return &rows[N + i]; }
};
