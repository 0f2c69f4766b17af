// Cost of a logic step: a synthetic stage of 1,000 tasks on the task levels objects use, about
// half of them with collision records of mixed shapes and kinds, over a synthetic land held by the
// real land manager, stepped with the real task pass and collision pass. Beside it, a baseline of
// the same number of indirect calls over plain records doing the same movement, in the same run.
// Usage: bench_logic_step [steps]   (default 300)
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/headless_run.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/land_builder.h"

namespace {

const char kUsage[] = "usage: bench_logic_step [steps]\n"
                      "  steps a synthetic stage of 1000 tasks 10..100000 logic steps (default 300)\n"
                      "  and prints the time per step, a baseline of plain indirect calls, their\n"
                      "  ratio, the share of a 16.7 ms frame and the collision pair tests per step\n";

constexpr int kTasks = 1000;
constexpr int kGrid = 8;        // ground tiles per side
constexpr f32 kTile = 500.0f;   // tile size
constexpr f32 kArena = 1800.0f; // tasks live in [-kArena, kArena] on x and z

// Collision records per kind: players, objects, enemies and the rest, 500 in all, each list
// within its capacity.
constexpr int kPerKind[COLLI_KIND_COUNT] = {2, 60, 60, 70, 200, 40, 30, 20, 15, 3};

// What every moving record carries, for the task and for the baseline alike.
struct Mover {
    f32 cx, cz;      // centre of its circle
    f32 radius;      // circle radius
    KZS_ANGLE phase; // position on the circle
    KZS_ANGLE speed; // angle step per logic step
    s32 probe;       // asks the land for its ground height every step
};

inline void MoverStep(Mover* m, KZS_VECTOR* pos) {
    m->phase += m->speed;
    pos->x = m->cx + m->radius * kzCos(m->phase);
    pos->z = m->cz + m->radius * kzSin(m->phase);
}

// Deterministic little generator of the layout (the game's generator is left untouched).
u32 layoutSeed = 12345;
u32 NextLayout() {
    layoutSeed = layoutSeed * 1103515245u + 12345u;
    return layoutSeed >> 8;
}
f32 Spread(f32 half) {
    return ((f32)(NextLayout() % 10000) / 10000.0f * 2.0f - 1.0f) * half;
}

void MoverInit(Mover* m) {
    m->cx = Spread(kArena);
    m->cz = Spread(kArena);
    m->radius = 10.0f + (f32)(NextLayout() % 60);
    m->phase = (KZS_ANGLE)(NextLayout() & 0xFFFF);
    m->speed = (KZS_ANGLE)(64 + NextLayout() % 512);
    m->probe = NextLayout() % 10 == 0;
}

void BenchTaskExec(Task* task) {
    TaskData1* d = task->data1;
    MoverStep(reinterpret_cast<Mover*>(task->work64), &d->pos);
    if (reinterpret_cast<Mover*>(task->work64)->probe) {
        const f32 h = LandGetGroundHeight(d->pos.x, d->pos.y + 20.0f, d->pos.z, d->ang);
        if (h > LAND_NO_FLOOR) d->pos.y = h;
    }
    if (d->colli) ColliEnlist(task);
}

ColliShape ShapeFor(u32 which) {
    ColliShape s{};
    s.centre = {0.0f, 5.0f, 0.0f};
    switch (which % 4) {
    case 0:
        s.form = COLLI_FORM_SPHERE, s.a = 6.0f + (f32)(which % 7);
        break;
    case 1:
        s.form = COLLI_FORM_CYLINDER, s.a = 5.0f, s.b = 10.0f;
        break;
    case 2:
        s.form = COLLI_FORM_BOX, s.a = 8.0f, s.b = 6.0f, s.c = 8.0f;
        break;
    default:
        s.form = COLLI_FORM_CAPSULE, s.a = 4.0f, s.b = 8.0f;
        break;
    }
    s.pushMask = (u8)(which & 0x0F);
    s.state = (u8)((which >> 2) & 0x0F);
    return s;
}

// Plain records of the baseline: the same movement through a function pointer.
struct PlainRecord {
    void (*step)(PlainRecord*);
    Mover mover;
    KZS_VECTOR pos;
};
void PlainStep(PlainRecord* r) {
    MoverStep(&r->mover, &r->pos);
}

} // namespace

int main(int argc, char** argv) {
    const int steps = bench::OptionalCountArgument(argc, argv, 10, 100000, 300, kUsage);

    // The land: a grid of flat ground tiles, one collision model each, under the land manager.
    kzInitMatrixStack();
    std::memset(PlayerData1Tbl, 0, sizeof(PlayerData1Tbl));
    LandBuffersAlloc();
    LandPolyCacheInit();
    std::vector<TestColliModel> models(kGrid * kGrid);
    std::vector<KZS_OBJECT> objects(kGrid * kGrid);
    std::vector<LandEntry> entries;
    for (int i = 0; i < kGrid * kGrid; i++) {
        const f32 x = ((f32)(i % kGrid) - (kGrid - 1) * 0.5f) * kTile;
        const f32 z = ((f32)(i / kGrid) - (kGrid - 1) * 0.5f) * kTile;
        LandColliModel* model = FlatGround(models[i], kTile * 0.5f, (f32)(i % 3) * 2.0f);
        objects[i] = MakeObject(model, {x, 0.0f, z});
        entries.push_back(MakeEntry(&objects[i], {x, 0.0f, z}, kTile * 0.75f, 0x1));
    }
    LandTable table = MakeTable(entries, 0);
    if (LandManagerCreate(&table) != 1) {
        std::fprintf(stderr, "bench_logic_step: the land manager could not be made\n");
        return 1;
    }

    // The tasks: spread over levels 2-5 (objects, enemies, effects), half with collision.
    int kind = 0, ofKind = 0, colliding = 0;
    for (int i = 0; i < kTasks; i++) {
        const s32 level = 2 + i % 4;
        Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK64, level, BenchTaskExec, "BenchObject");
        if (!task) {
            std::fprintf(stderr, "bench_logic_step: out of task memory at task %d\n", i);
            return 1;
        }
        MoverInit(reinterpret_cast<Mover*>(task->work64));
        if (i % 2 == 0 && kind < COLLI_KIND_COUNT) {
            ColliShape shapes[2] = {ShapeFor((u32)i), ShapeFor((u32)i / 2 + 1)};
            const s32 count = 1 + (i / 2) % 2;
            if (ColliAttach(task, shapes, count, kind)) {
                ColliCalcRadius(task);
                colliding++;
            }
            if (++ofKind >= kPerKind[kind]) kind++, ofKind = 0;
        }
    }

    // Warm up, then the measured steps: the task levels, then the collision pass.
    for (int i = 0; i < 10; i++) {
        TaskRunLevels();
        ColliFrameRun();
    }
    const u32 pairs0 = ColliPairTests, shapes0 = ColliShapeTests;
    double t0 = bench::CpuMs();
    for (int i = 0; i < steps; i++) {
        TaskRunLevels();
        ColliFrameRun();
    }
    const double perStep = (bench::CpuMs() - t0) / steps;
    const double pairTests = (double)(ColliPairTests - pairs0) / steps;
    const double shapeTests = (double)(ColliShapeTests - shapes0) / steps;

    // The baseline: the same number of indirect calls a step over plain records (the tasks and
    // the land manager).
    std::vector<PlainRecord> plain(kTasks + 1);
    layoutSeed = 12345;
    for (PlainRecord& r : plain) {
        r.step = PlainStep;
        MoverInit(&r.mover);
        r.pos = {};
    }
    t0 = bench::CpuMs();
    f32 sink = 0.0f;
    for (int i = 0; i < steps; i++) {
        for (PlainRecord& r : plain)
            r.step(&r);
        sink += plain[(u32)i % plain.size()].pos.x;
    }
    const double base = (bench::CpuMs() - t0) / steps;

    TaskReleaseAll();
    LandBuffersFree();

    std::printf("logic_step.steps: %d steps\n", steps);
    std::printf("logic_step.tasks: %d tasks\n", kTasks);
    std::printf("logic_step.colliding: %d tasks\n", colliding);
    std::printf("logic_step.step: %.3f ms\n", perStep);
    std::printf("logic_step.baseline: %.4f ms\n", base);
    std::printf("logic_step.ratio: %.1f baselines\n", base > 0 ? perStep / base : 0.0);
    std::printf("logic_step.frame_share: %.1f %%\n", perStep / (1000.0 / 60.0) * 100.0);
    std::printf("logic_step.pair_tests: %.0f pairs\n", pairTests);
    std::printf("logic_step.shape_tests: %.0f tests\n", shapeTests);
    return sink == 12345.678f ? 3 : 0; // keeps the baseline from being optimised away
}
