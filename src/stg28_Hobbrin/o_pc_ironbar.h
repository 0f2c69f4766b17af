// The stone halls' iron bar ("IRONBAR"): a horizontal bar between two posts. A player who
// touches it grabs it and swings around it; jumping while the swing passes the release window
// (a red arc lights beside the bar) throws him along the precomputed arc to the bar's target
// point (its three SET parameters), somersaulting under the bar's camera; jumping outside the
// window lets go, a hurt player drops off. Its swing, throw and camera run on the city stage's
// bar (src/stg13_brisvale/o_ironbar.h) under the halls' rules; the shapes, the posts, the
// spinning bar and the arc are its own.
#pragma once

#include "src/stg13_brisvale/o_ironbar.h"

struct Task;
struct CameraScreen;
struct CameraSlot;

// The bar's record: the city bar's (swing speed and angle, throw heading and release angle, launch
// velocity, rise / fall / total frames, grip, camera level, player).
using IronBarWork = BarWork;

void IronBarCreate(Task* task);
void IronBarExec(Task* task);
void IronBarDisplay(Task* task);
void IronBarDestruct(Task* task);
// The throw's user camera.
void IronBarCamera(CameraScreen* screen, CameraSlot* slot);
