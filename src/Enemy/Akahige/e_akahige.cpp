// E AKAHIGE: the robot's record for the shared orb-robot code (models, break-up parts, orb model,
// texture list, points and rules) and its object-list routine.
#include "src/Enemy/Akahige/e_akahige.h"

#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmodel.h"

namespace {
KZS_TEXTURE_NAME g_texNames[7];

// One model tree per type and the break-up parts (body, two jets, gun).
KZS_CHUNK_MODEL g_bodies[2] = {{nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 30.0f},
                               {nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 32.0f}};
KZS_CHUNK_MODEL g_parts[4] = {{nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 10.0f},
                              {nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 8.0f},
                              {nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 8.0f},
                              {nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 6.0f}};
KZS_OBJECT g_models[2] = {{0, &g_bodies[0], {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f},
                          {0, &g_bodies[1], {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f}};
KZS_CHUNK_MODEL* const g_partLists[2][6] = {
    {&g_parts[0], &g_parts[1], &g_parts[2], &g_parts[3], nullptr, nullptr},
    {&g_parts[0], &g_parts[1], &g_parts[2], &g_parts[3], nullptr, nullptr}};
KZS_CHUNK_MODEL g_orbModel = {nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 5.0f};
} // namespace

KZS_TEXTURE_LIST AkahigeTexList = {g_texNames, 7};
Task* AkahigeTexHolder = nullptr;
const NamieRobotKind AkahigeKind = {2,
                                    {100, 200, 100, 100},
                                    g_models,
                                    g_partLists,
                                    &g_orbModel,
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
