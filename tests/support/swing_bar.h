// A swing bar of the city and the highway swinging backward 500 short of its launch angle: inside
// its launch window, where its display draws the streak or the guide.
#pragma once
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/task.h"

struct SwingBarInWindowTask {
    Task task{};
    TaskData1 data{};
    BarWork bar{};
    SwingBarInWindowTask() {
        task.data1 = &data;
        task.work64 = reinterpret_cast<TaskWork64*>(&bar);
        data.action = BAR_SWING;
        data.pos = {0.0f, 0.0f, -60.0f};
        bar.swingSpeed = -3.0f;
        bar.launchAngle = 1000;
        bar.swingAngle = 500;
    }
};
