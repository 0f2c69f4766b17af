// The stone halls' iron bar ("IRONBAR"): a horizontal bar between two posts. A player who
// touches it grabs it and swings around it; jumping while the swing passes the release window
// (a red arc lights beside the bar) throws him along the precomputed arc to the bar's target
// point (its three SET parameters), somersaulting under the bar's camera; jumping outside the
// window lets go, a hurt player drops off. Its swing, throw and camera are the city stage's bar
// (src/stg13_brisvale/o_ironbar.h); the posts, the spinning bar and the arc are its own.
#pragma once

struct Task;

void IronBarCreate(Task* task);
void IronBarExec(Task* task);
void IronBarDisplay(Task* task);
void IronBarPostsExec(Task* task);
