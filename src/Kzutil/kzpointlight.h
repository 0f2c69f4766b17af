// Dynamic point lights: local lights that objects cast for one frame by projecting a light or
// shade texture onto the models around them. A lit draw picks at most five lights that reach
// its bounding sphere, gives them their matrices for its own world matrix, draws and switches
// them off; while they are on, the mesh drawer calls the two hooks installed here.
#pragma once
#include <cstddef>
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"

struct TextureBinding;
namespace Orvex::RenderCore {
class Texture;
}

// DrawCtrlFlags bit: the draw wants point lights.
constexpr u32 KZ_DRAWCTRL_WANT_POINTLIGHTS = 0x400;

struct PointLight {
    u32 active;                    // takes part when the low byte is nonzero (callers pass 1 or 2)
    KZS_VECTOR position;           // world-space centre
    f32 range;                     // lit when centre distance <= range + the model's radius
    const TextureBinding* texture; // the light texture's binding
    u32 user;                      // the owner's, not read here
    const KZS_MATRIX* matrix;      // world space into the light texture's coordinates
};
static_assert(sizeof(PointLight) == 32);
static_assert(offsetof(PointLight, range) == 16);
static_assert(offsetof(PointLight, matrix) == 28);

enum { POINTLIGHT_MAX = 64, POINTLIGHT_CHOSEN_MAX = 5 };

struct PointLightTableRec {
    PointLight lights[POINTLIGHT_MAX];
    s16 count;
};
extern PointLightTableRec PointLightTable;
extern PointLight PointLightChosen[POINTLIGHT_CHOSEN_MAX];
extern s16 PointLightChosenCount;

// Texture stage and shader matrix slot (as stored: 3 x slot) of chosen light i.
extern const s32 PointLightStage[POINTLIGHT_CHOSEN_MAX];      // 5, 6, 7, 3, 4
extern const s32 PointLightMatrixSlot[POINTLIGHT_CHOSEN_MAX]; // 15 .. 19

void PointLightAdd(const KZS_VECTOR* position, u32 active, f32 range, const TextureBinding* texture, u32 user,
                   const KZS_MATRIX* matrix);
// Empties the table (the special display pass does this once per frame).
void PointLightReset();
void PointLightPick(const KZS_VECTOR* centre, f32 radius);
void PointLightPickBand(const KZS_VECTOR* centre, f32 radius, f32 top, f32 bottom);
void PointLightSwitchOn(const KZS_VECTOR* position, const KZS_ANGLE* angles);
void PointLightSwitchOnMatrix(const KZS_MATRIX* world);
void PointLightSwitchOff();
void PointLightHookMatrices(s32 first);
void PointLightHookEnable(s32 first);
// A projected light's texture matrix: world points into the texture coordinates of a view from eye
// toward at (up as given) through the frustum -1..1 at near.
void PointLightProjector(const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up, f32 near,
                         KZS_MATRIX* out);
// Drawing into a square target of n pixels (viewport and scissor) as seen from eye toward at
// through the frustum -1..1 at near..far: pushes a matrix holding that view, uploads the
// projection and begins the target; out (when given) gets the projector's texture matrix. The
// caller draws, ends the target and pops the matrix. 1 when begun; 0 when no level is left, and
// then nothing is set, begun or pushed (the caller neither draws nor ends nor pops).
s32 DrawToTargetFrom(s32 n, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up, f32 near,
                     f32 far, KZS_MATRIX* out, Orvex::RenderCore::Texture* target);
// The same from 8000 (n 128) or 13000 above a point, the offset turned by the angles when given
// (0 also without a point or an out matrix).
s32 DrawToSquareTarget(s32 size, const KZS_VECTOR* point, KZS_MATRIX* out, const KZS_ANGLE* angleX,
                       const KZS_ANGLE* angleY, Orvex::RenderCore::Texture* target);
