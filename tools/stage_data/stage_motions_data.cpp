// Stage 10's motion table "header_stg10" (also run by the two-player harbour, stage 57): one row
// for slot 250 of the shared motion table with a motion of one node and no keys, then the end row.
// In both the tests' data module and the demo set's, so a start of either stage finds it.
#include "src/Kzutil/kzmotion.h"
#include "src/stage_frame.h"

namespace {
KZS_MOTION g_stage10Motion = {};
} // namespace

extern "C" {
__attribute__((visibility("default")))
StageMotionRecord header_stg10[2] = {{250, 1, &g_stage10Motion}, {-1, 0, nullptr}};
}
