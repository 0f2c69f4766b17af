// Drawing shared by the on-foot modules (villain and fox): the state kept while a body draws,
// the marked-node table and its recording, the body pose and the silhouette pass.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/player.h"

struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

// What the node hook needs while a body draws.
struct FootDrawState {
    KZS_MATRIX inverseView; // inverse of the view matrix current when the display began
    PlayerWork* pw;         // the player being drawn, null outside a draw
    TaskData1* data1;
    // Entries of the drawn player's action-motion table that a body's motion id is looked up in a
    // second time (the villain's and the fox's drawing); 0: the id names the motion at once.
    s32 motionCount;
    u32 savedFlags;  // draw-control flags before the draw
    u32 savedAttr;   // texture attribute word before the draw
};
extern FootDrawState FootDraw;

// Node axes, negative for the opposite direction.
enum : s32 {
    FOOT_AXIS_X = 1,
    FOOT_AXIS_Y = 2,
    FOOT_AXIS_Z = 3,
    FOOT_AXIS_NEG_X = -1,
    FOOT_AXIS_NEG_Y = -2,
    FOOT_AXIS_NEG_Z = -3
};

// A marked node: nodePos[pos] = its origin, nodeDir[dirA] = axisA, nodeDir[dirB] = axisB (dirB -1: none).
struct FootMark {
    s16 model;
    s8 pos;
    s8 dirA;
    s32 axisA;
    s8 dirB;
    s32 axisB;
};

// Records the marks that name this node (world points and unit axes).
void FootNodeRecord(KZS_OBJECT* node, const FootMark* marks, s32 count);
void FootNodeAxis(s32 axis, KZS_VECTOR* out);
// Translation to the position and the rotations z, x, then y by 0x8000 minus the heading.
void FootPoseBase(const TaskData1* data1);
// Draws the object posed as the motion controller says (special pose, blend or entry).
void FootPoseDraw(const TaskData1* data1, const PlayerWork* pw, KZS_OBJECT* object);
// Saves and sets the draw state for a player's body; FootStateEnd restores it and the light.
void FootStateBegin(const PlayerWork* pw);
void FootStateEnd();
// Keeps the inverse of the current view matrix and the drawn player for the node hook.
void FootViewStore(TaskData1* data1, PlayerWork* pw, s32 motionCount);
// The body blinks while invulnerable: hidden when bit 1 of the timer is set.
bool FootBlinkHidden(const TaskData1* data1);
// The silhouette pass: the square render target of side 128 around the player, the body drawn
// by pose unless blinking, and the point light that carries the target.
void FootSilhouette(TaskData1* data1, PlayerWork* pw, KZS_TEXTURE_LIST* texList,
                    void (*pose)(TaskData1*, PlayerWork*));
// The same pass with a module's choices: the side of the square target, the turn of the view
// about x and y (null: straight down), whether a blinking body is drawn anyway and whether the
// point light is added.
struct FootSilhouetteOpts {
    s32 side;
    const KZS_ANGLE* tiltX;
    const KZS_ANGLE* tiltY;
    bool drawBlinking;
    bool light;
};
void FootSilhouetteWith(TaskData1* data1, PlayerWork* pw, KZS_TEXTURE_LIST* texList,
                        void (*pose)(TaskData1*, PlayerWork*), const FootSilhouetteOpts& opts);
// The lean of the silhouette's view with the body: about y to the heading of the body's up axis,
// about x none while that axis stands above 0.1, else the angle whose cosine (bySine: sine) is
// (up.y + 0.45) / 0.55, clamped to [-1, 1].
void FootSilhouetteLean(const TaskData1* data1, bool bySine, KZS_ANGLE* x, KZS_ANGLE* y);
// A module's choices for its body display.
struct FootDisplayRules {
    s32 motionCount;                                    // entries of the action-motion table
    s32 (*hook)(KZS_OBJECT* node);                      // the node hook while the body draws
    s16 bodyModel;                                      // the model before the table is set
    void (*pose)(TaskData1*, PlayerWork*, KZS_OBJECT*); // poses and draws the body model
    void (*after)(PlayerWork*);                         // after the body, unless blinking; null: none
};
// The body display: the draw state and the stage light for the player, the view kept for the node
// hook, the current entry's model posed unless blinking, and the held object placed.
void FootBodyDisplay(TaskData1* data1, PlayerWork* pw, KZS_TEXTURE_LIST* texList,
                     const FootDisplayRules& rules);
