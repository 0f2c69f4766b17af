// The stone halls' sand glass ("SANDGLASS") and its doors ("DOOR"). The glass steps as the tomb's
// (src/stg25_Yorrik/o_dc_sandglass.h), drawn with its own models, under the hero's rule: a jump onto its top or the hero's
// attack (action 61-69) on its body hops it over, and a spin (61-68) stops him; then it runs for
// the frames of its first SET parameter. The doors are the tomb's sandglass doors opening within
// 12 frames (the tomb's take 20); kind |rotation x| mod 5, where kind 4 slides as kind 2.
#pragma once

struct Task;

void SandglassPcCreate(Task* task);
// The glass's stand, sand, streams and run-out flash, and (second pass) its bulb, at the glass's
// matrix.
void SandglassPcDisplay(Task* task);
void SandglassPcGlassDisplay(Task* task);
void SandDoorCreate(Task* task);
// The door's frame (kinds 0, 2 and 4) and, unless it hides the player, the door; the second pass
// draws it see-through when it does. Each of the kind and look's own models and lists.
void SandDoorDisplay(Task* task);
void SandDoorDisplayGhost(Task* task);
