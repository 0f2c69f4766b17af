// Texture holders of the enemies: one "ManTex" task per loaded list.
#include "src/Enemy/enemy_tex.h"

#include <cstdint>

#include "port/texture_file.h"
#include "src/gamelog.h"
#include "src/task.h"
#include "src/texture.h"

void EnemyTexLoad(Task** holder, const char* archive, KZS_TEXTURE_LIST* list) {
    if (!holder || *holder || !archive || !list) return;
    const bool loaded = TexArchiveLoad(archive, list) == 1;
    Task* task = TaskNewLinked(0, NullRoutine, "ManTex");
    if (!task) {
        if (loaded) kzReleaseTextureList(list);
        return;
    }
    if (!loaded) GameLogWarn("enemy textures: archive \"%s\" not loaded; not drawn", archive);
    task->userWord = (u32)(uintptr_t)holder;
    task->spare = (u32)(uintptr_t)list;
    task->dest = EnemyTexHolderFree;
    *holder = task;
}

void EnemyPakTexLoad(Task** holder, KZS_TEXTURE_LIST* list) {
    if (!holder || *holder || !list) return;
    Task* task = TaskNewLinked(0, NullRoutine, "ManTex");
    if (!task) return;
    TexListLoadPak(list);
    task->userWord = (u32)(uintptr_t)holder;
    task->spare = (u32)(uintptr_t)list;
    task->dest = EnemyTexHolderFree;
    *holder = task;
}

void EnemyTexHolderFree(Task* task) {
    Task** holder = reinterpret_cast<Task**>((uintptr_t)task->userWord);
    KZS_TEXTURE_LIST* list = reinterpret_cast<KZS_TEXTURE_LIST*>((uintptr_t)task->spare);
    if (list) kzReleaseTextureList(list);
    if (holder && *holder == task) *holder = nullptr;
    task->userWord = task->spare = 0;
}

bool EnemyTexReady(const KZS_TEXTURE_LIST* list) {
    return TexListHoldsTexture(list);
}
