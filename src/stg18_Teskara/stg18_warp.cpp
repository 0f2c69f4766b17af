// Stage 18's warp rings (see stg18_warp.h).
#include "src/stg18_Teskara/stg18_warp.h"

#include "src/stg16_Koruna/o_wc_warp.h"

void Stage18WarpExec(Task* task) {
    WarpHoleStep(task, 2, false, false);
}
