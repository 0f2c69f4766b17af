// Form 3 creatures: a special model of the garden's own, posed by a four-entry motion table of
// its own that the creature copies into its work record at creation.
//
// The garden's tables are data-module exports under names of our own choosing:
//   "al_form_model_count"  s32, the number of special models;
//   "al_form_model_list"   KZS_OBJECT* [count], the special models;
//   "al_form_motion_list"  MotionEntry [count][4], each model's motion table (112 bytes).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/pemu.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"

namespace {
constexpr s32 kFormEntries = 4;
static_assert(sizeof(MotionEntry) * kFormEntries == sizeof(PemuWork::formMotionTable));

bool g_formWarned = false;

// The number of special models the data module holds; 0 (logged once) when it holds none.
// The count is cut to the rows both tables hold within the module's data.
s32 FormModelCount() {
    const auto* count = static_cast<const s32*>(GetDataExport("al_form_model_count"));
    const void* models = GetDataExport("al_form_model_list");
    const void* motions = GetDataExport("al_form_motion_list");
    if (count && *count > 0 && models && motions) {
        const u32 held = std::min(DataTableRows(models, count, sizeof(KZS_OBJECT*), "PemuForm models"),
                                  DataTableRows(motions, count, kFormEntries * sizeof(MotionEntry), "PemuForm motions"));
        if (held > 0) return (s32)held;
    }
    if (!g_formWarned) {
        GameLogWarn("PemuForm: no special-model tables in the data module; form 3 draws nothing");
        g_formWarned = true;
    }
    return 0;
}
} // namespace

s32 PemuFormMotionTableSet(Task* task, s32 index) {
    PemuWork* w = PemuWorkOf(task);
    std::memset(w->formMotionTable, 0, sizeof w->formMotionTable);
    const s32 count = FormModelCount();
    if (count == 0) return 0;
    if (index < 0 || index >= count) {
        GameLogWarn("PemuForm: special model %d is not among the %d held", static_cast<int>(index),
                    static_cast<int>(count));
        return 0;
    }
    const auto* tables = static_cast<const MotionEntry*>(GetDataExport("al_form_motion_list"));
    const MotionEntry* rows = tables + index * kFormEntries;
    std::memcpy(w->formMotionTable, rows, sizeof w->formMotionTable);
    // The copy in the work record no longer says where its rows came from: a row's motion is kept
    // only where the module's row may lead (within the images).
    for (s32 k = 0; k < kFormEntries; ++k) {
        const KZS_MOTION* m = rows[k].motion;
        if (m && ConvertCountWithin(m, 1, sizeof(KZS_MOTION), "PemuForm motions", &rows[k]) < 1) {
            KZS_MOTION* none = nullptr;
            std::memcpy(w->formMotionTable + k * sizeof(MotionEntry) + offsetof(MotionEntry, motion), &none, sizeof none);
        }
    }
    return 1;
}

void PemuFormMotionInit(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const bool held = PemuFormMotionTableSet(task, PemuSlotOf(task)->formModel) != 0;
    // The table lives in the work record, whose layout keeps it four-byte aligned.
    MotionCtrlInit(&w->formMotion, held ? reinterpret_cast<MotionEntry*>(w->formMotionTable) : nullptr);
    if (held) MotionCtrlBlendTo(&w->formMotion, 1);
}

KZS_OBJECT* PemuFormModel(s32 index) {
    const s32 count = FormModelCount();
    if (index < 0 || index >= count) return nullptr;
    // The model is drawn by hand: it is taken only where its entry of the table may lead.
    KZS_OBJECT* const* entry = static_cast<KZS_OBJECT**>(GetDataExport("al_form_model_list")) + index;
    return *entry && kzTreeNodeHeld(entry, *entry, "PemuForm models") ? *entry : nullptr;
}
