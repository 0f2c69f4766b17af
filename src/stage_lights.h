// The preset light rows the stage modules share (a stage frame's lightA and lightB); a stage with
// rows of its own writes them in its module.
#pragma once
#include "src/stagelight.h"

// The usual pair: from (0.3, 0.1, 1.0) in white, record A at full strength, B at half.
inline constexpr StageLightRecord kStageLightA = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}};
inline constexpr StageLightRecord kStageLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}};
// The same light with less ambient (the jungle, lake, pumpkin, mountain, mine and prison stages).
inline constexpr StageLightRecord kStageLightDimA = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}};
inline constexpr StageLightRecord kStageLightDimB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}};
// Light from above, (0.2, -1.0, 0.3).
inline constexpr StageLightRecord kStageLightHighA = {{0.2f, -1.0f, 0.3f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}};
inline constexpr StageLightRecord kStageLightHighB = {{0.2f, -1.0f, 0.3f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}};
