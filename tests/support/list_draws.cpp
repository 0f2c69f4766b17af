/*
 * Counts how many draws a display makes with the data module whole and with one texture list taken
 * out of it. DrawsWithAndWithoutList runs both passes, each with its own device, folder and module
 * load; the object variant wraps a task's creation, display and release in a callback for it.
 */
#include "tests/support/list_draws.h"

#include <gtest/gtest.h>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

ListDraws DrawsWithAndWithoutList(const char* list, const std::function<void()>& display) {
    ListDraws out;
    for (const bool lacking : {false, true}) {
        GpuFixture fx;
        ResourceFolder res;
        res.Put("DLL/Win32/Data_DLL.dll", lacking ? StageDataModuleWithout({list}) : StageDataModuleBytes());
        if (LoadDataLibrary() != 1) {
            ADD_FAILURE() << "the data module did not load";
            // The count of a pass that could not load stays zero, and the other pass still runs.
            continue;
        }
        EXPECT_EQ(GetDataExport(list) == nullptr, lacking) << list;
        // The module's lists hold their textures, as the stage's texture table binds them.
        std::optional<TextureListsLoaded> loaded(std::in_place, DataModuleTextureLists());
        KZS_TEXTURE_LIST other = {nullptr, 0};
        kzSetTextureList(&other);
        kzInitMatrixStack();
        // Counted from here, so that draws made during set-up are left out.
        const size_t before = fx.gpu.draws.size();
        display();
        LateDrawFlush();
        (lacking ? out.lacking : out.whole) = fx.gpu.draws.size() - before;
        // The textures are let go while the module whose lists they were bound to is still loaded.
        loaded.reset();
        DataLibraryUnload();
    }
    return out;
}

ListDraws CreatedObjectDrawsWithAndWithoutList(const char* list, u8 records, TaskRoutine create, const char* name) {
    return DrawsWithAndWithoutList(list, [&] {
        SetStatus status{};
        status.flags = SET_STATUS_NOCULL; // placed beside the camera
        Task* task = TaskSpawn(records, 2, create, name);
        // A failed assertion leaves only this callback; the surrounding pass still flushes and
        // unloads.
        ASSERT_NE(task, nullptr);
        ASSERT_NE(task->data1, nullptr);
        task->setStatus = &status;
        task->data1->pos = {0.0f, 0.0f, -60.0f};
        task->exec(task);
        ASSERT_NE(task->disp, nullptr) << name;
        task->disp(task);
        // The status is a local of this callback, so the task must not keep pointing to it.
        task->setStatus = nullptr;
        TaskRelease(task);
    });
}
