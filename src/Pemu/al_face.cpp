// The creature's face and emotion ball. Minimal stand-in until the face and the ball are built:
// the face keeps its eyes open and its lids shut (not drawn), and no ball is set up or stepped.
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"

void PemuFaceInit(Task*) {}
void PemuFaceStep(Task*) {}
void PemuEmoteInit(Task*) {}
void PemuEmoteStep(Task*) {}
