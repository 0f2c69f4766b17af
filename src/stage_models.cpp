// Stage objects' models from the data module (see stage_models.h).
#include "src/stage_models.h"

#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/datalib.h"

void* StageObjectModel(DataExportCache* cache, const char* name, const char* user) {
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user));
    return tree ? tree->model : nullptr;
}

void StageShapeTreeDraw(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* tree, f32 frame) {
    if (!tree) return;
    MotionStateCurrent = &MotionStateA;
    MotionStateShape = &kzShapeStateA;
    kzNodeDrawRoutine = kzNodeDrawModel;
    kzSetMotion(motion, frame);
    kzSetMotion2(shape, frame);
    kzDrawShapeTree(0, tree);
}
