// Routines of the dark base's objects shared with the engine stage (see o_nb_common.h).
#include "src/stg27_Nimbrel/o_nb_common.h"

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/task.h"

// Offers the stage's objects separate helpers: a shutter test, a cull step with a nearness bit,
// and the set-up and texture lists of table decorations. For these, KazObjSetup installs the
// callbacks, KazObjListTake fills a list that the records point to, and KazObjListSet tells a
// display whether it may draw.
bool ShutterOpenCondition(const Task* shutter) {
    const TaskData1* d = shutter ? shutter->data1 : nullptr;
    if (!d) return false;
    const u32 number = (u32)d->ang[0] & 0xFF;
    switch (d->ang[2] & 3) {
    case 0:
        // The number can reach 255, so it is checked against SWITCH_COUNT before it indexes
        // SwitchFlags; a number past the end counts as off.
        return number < (u32)SWITCH_COUNT && (SwitchFlags[number] & SWITCH_ON) != 0;
    case 1:
        return EnemyGroupCount[number] == 0;
    case 2:
        return DynamiteCountGroup(number) == 0;
    default:
        for (s32 i = 0; i < 2; i++) {
            const TaskData1* p = PlayerData1Tbl[i];
            if (!p) continue;
            KZS_VECTOR l;
            ColliToLocal(&d->pos, &p->pos, (KZS_ANGLE)-d->ang[1], &l);
            if (l.x > -100.0f && l.x < 100.0f && l.y > -10.0f && l.y < 80.0f && l.z > -80.0f && l.z < 150.0f)
                return true;
        }
        return false;
    }
}

void NearFlagExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    ComObjNearBit(d, &d->pos, 100.0f);
}

void KazObjSetup(Task* task, const RoadObjTable* table) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !table || !table->records || table->count == 0) {
        // Without a usable table the exec becomes TaskRelease, so the task ends itself and neither
        // shapes nor a display are attached.
        if (task) task->exec = TaskRelease;
        return;
    }
    SlotSet(task->work16, table);
    task->exec = DecoObjExec;
    task->dest = DecoTableFree;
    const s32 i = RoadObjIndexClamp(d->scale.x, table->count);
    d->scale.x = (f32)i;
    const RoadObjRecord* r = &table->records[i];
    if (r->shapes && r->shapeCount > 0) ColliAttach(task, r->shapes, r->shapeCount, 4);
    task->disp = r->display ? r->display : NullRoutine;
    if (task->setStatus) d->index = task->setStatus->userByte;
}

void KazObjListTake(KZS_TEXTURE_LIST* out, DataExportCache* cache, const char* name, const char* user) {
    // Only the list record is copied into out; its entries pointer still leads into the module's
    // data, so out must not be used after that data is gone.
    const auto* list = static_cast<const KZS_TEXTURE_LIST*>(DataExportOnce(cache, name, user));
    // Only a list holding its textures is taken: an empty one draws nothing (KazObjListSet).
    *out = DataTextureListHolds(list, user) ? *list : KZS_TEXTURE_LIST{nullptr, 0};
}

bool KazObjListSet(const RoadObjRecord* record) {
    if (!record || !record->texList || !record->texList->entries) return false;
    kzSetTextureList(record->texList);
    return true;
}
