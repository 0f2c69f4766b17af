// Stage 4's forward swing vine TATETUTA (see o_fg_yokotuta.h, which both swing vines share).
#include "src/stg04_Quillmere/o_fg_yokotuta.h"

void TateTutaExec(Task* task) {
    SwingVineRun(task, SWINGVINE_TATE);
}
