// The play stages that have land in the synthetic data modules (stages 3-59): one list that the
// stage writer's and the demo set's data modules both expand, so they export the same tables.
#pragma once

#define PLAY_STAGE_NUMBERS(X) \
    X(03) X(04) X(05) X(06) X(07) X(08) X(09) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) \
    X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) \
    X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) \
    X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59)

// The play stages that draw their land as chunk models (plain land, the mesh mode off); the others
// draw mesh models. A data module's drawn land models for a stage must be of the kind it draws.
#define PLAIN_LAND_STAGE(n) ((n) == 25 || (n) == 26 || (n) == 34 || (n) == 35 || (n) == 36 || (n) == 39)

// The height of the demo set's ground on a play stage: -20, except where the program holds a
// battle at an arena floor of its own (stage 19's rival arena at -45, stage 20's walker arena at
// -170, stage 29's walker arena at -50, stage 33's pit at -340), so that the battles' cameras look at the ground from above.
constexpr float DemoGroundHeight(int stage) {
    return stage == 19   ? -45.0f
           : stage == 20 ? -170.0f
           : stage == 29 ? -50.0f
           : stage == 33 ? -340.0f
                         : -20.0f;
}
