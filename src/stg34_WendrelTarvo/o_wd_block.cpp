// The sliding blocks' shared pieces (see o_wd_block.h).
#include "src/stg34_WendrelTarvo/o_wd_block.h"

#include "src/c_colli.h"
#include "src/task.h"

namespace stg34 {
void BlockPostExec(Task* task) {
    ColliEnlist(task);
}
} // namespace stg34
