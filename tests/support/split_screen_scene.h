// A tiny synthetic split-screen scene for the display passes: two camera screens side by side,
// each with a body of two camera-facing panels, a sprite, and a translucent quad
// queued in the late list (drawn after the opaque scene). Begin sets the library up and spawns
// the scene's tasks; TaskDrawSplitScreens then draws it (four draws per screen: the two panels,
// the late quad, the sprite); End releases the tasks and puts the one-screen set-up back.
#pragma once

void SplitScreenSceneBegin();
void SplitScreenSceneEnd();
