// E AKAHIGE: the robot's record for the shared orb-robot code (models, break-up parts, orb model,
// texture list, points and rules) and its object-list routine.
#include "src/Enemy/Akahige/e_akahige.h"

#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmodel.h"

namespace {
KZS_TEXTURE_NAME g_texNames[7];

// From the data module: one model tree per type, the break-up parts (body, two jets, gun) and
// the orb.
const char* const kModelNames[NAMIE_NAME_COUNT] = {"object_enemy_akahige_type0",
                                                   "object_enemy_akahige_type1",
                                                   nullptr,
                                                   nullptr,
                                                   "object_enemy_akahige_part0",
                                                   "object_enemy_akahige_part1",
                                                   "object_enemy_akahige_part2",
                                                   "object_enemy_akahige_part3",
                                                   nullptr,
                                                   "object_enemy_akahige_orb"};
DataExportTable<NAMIE_NAME_COUNT> g_models = {kModelNames, "E AKAHIGE"};
} // namespace

KZS_TEXTURE_LIST AkahigeTexList = {g_texNames, 7};
Task* AkahigeTexHolder = nullptr;
const NamieRobotKind AkahigeKind = {2,
                                    {100, 200, 100, 100},
                                    &g_models,
                                    {4, 4, 0, 0},
                                    &AkahigeTexList,
                                    &AkahigeTexHolder,
                                    "E_AKAHIGETEX",
                                    AkahigeTexRelease,
                                    EnemyTaskDestructor,
                                    AkahigePodExec,
                                    AkahigePodDisplay,
                                    1,
                                    1,
                                    {0, 0}};

void AkahigeExec(Task* task) {
    NamieFamilyExec(task, &AkahigeKind);
}

void AkahigeTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
