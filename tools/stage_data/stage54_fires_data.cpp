// Stage 54's fire points in the data modules, made by hand: "object_stg54_fire_points", a root
// whose six children mark fires either side of the way ahead of the start (the players start at
// the origin facing +x, on the ground at -20); the stage draws its fire model at each of them.
// The two chimney trees "object_stg54_chimneys0" and "object_stg54_chimneys1", each a root whose
// two children stand a chimney in the stage's far area (x from 9840, z from 7500), where the stage
// draws its chimneys and stands their collision columns.
#include "tools/stage_data/shape_writer.h"

namespace {
constexpr KZS_OBJECT Point(float x, float z, KZS_OBJECT* next) {
    return {0, nullptr, {x, -20.0f, z}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, next, 0.0f};
}
KZS_OBJECT g_points[6] = {Point(180.0f, 45.0f, &g_points[1]),  Point(180.0f, -45.0f, &g_points[2]),
                          Point(260.0f, 45.0f, &g_points[3]),  Point(260.0f, -45.0f, &g_points[4]),
                          Point(340.0f, 45.0f, &g_points[5]),  Point(340.0f, -45.0f, nullptr)};
KZS_OBJECT g_chimneys[4] = {Point(10200.0f, 8000.0f, &g_chimneys[1]), Point(10400.0f, 8000.0f, nullptr),
                            Point(10200.0f, 8400.0f, &g_chimneys[3]), Point(10400.0f, 8400.0f, nullptr)};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_stg54_chimneys0 = {
    0, nullptr, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_chimneys[0], nullptr, 0.0f};
__attribute__((visibility("default"))) KZS_OBJECT object_stg54_chimneys1 = {
    0, nullptr, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_chimneys[2], nullptr, 0.0f};
__attribute__((visibility("default"))) KZS_OBJECT object_stg54_fire_points = {
    0, nullptr, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_points[0], nullptr, 0.0f};
}
