// The base's objects in the object-list rows where stage 12 places them (rows 18-34 of its list;
// one row later in stage 20's): shutters, stoppers, signals, radar dishes, containers, truck, walls,
// lamps and signs, and the MUKKA enemy after them. Stages 15 and 20 place the same objects.
#pragma once
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/object_list_head.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_lamp.h"
#include "src/stg12_kelvash/o_wb_shutter.h"
#include "src/stg12_kelvash/o_wb_signl.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg12_kelvash/o_wb_truck.h"

namespace stg12rows {
using namespace objrow;
inline constexpr SetObjListEntry kBaseRows[17] = {
    {2, 2, C, Sq(1000), BlastShutterCreate, "SHUT"},
    {6, 2, C, Sq(800), Stg12StopperCreate, "STOPPER"},
    {2, 2, C, Sq(800), Stg12SignalCreate, "SIGNAL"},
    {2, 2, C, Sq(2000), RadarDishCreate, "RADER"},
    {2, 2, C, Sq(1000), BlastShutterSmallCreate, "SHUTS"},
    {6, 2, C, Sq(800), Stg12ContACreate, "CONTA"},
    {6, 2, C, Sq(800), Stg12ContBCreate, "CONTB"},
    {6, 2, C, Sq(800), Stg12ContCCreate, "CONTC"},
    {6, 2, C, Sq(800), Stg12TruckCreate, "TRUCK"},
    {2, 2, C, Sq(1600), Stg12WallCreate, "WALL"},
    {2, 2, 0, 0.0f, BaseLampCreate, "LIGHT"},
    {2, 2, C, Sq(3000), Stg12SignCreate, "DUMMY"},
    {2, 2, 0, 0.0f, Stg12SignCreate, "SIGN"},
    {2, 2, C, Sq(1000), Stg12RadarSmallCreate, "RADERS"},
    {2, 2, C, Sq(800), SignalPostCreate, "SIGNL"},
    {2, 2, 0, 0.0f, BaseLampCreate, "LIGHTW"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, MukkaExec, "MUKKA"},
};
} // namespace stg12rows
