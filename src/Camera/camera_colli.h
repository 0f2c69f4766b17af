// Camera adjusts and camera collision: the blend of a newly placed camera with the previous
// view, and the sweep that keeps the camera out of the level and the camera volumes.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct CameraScreen;
struct CameraSlot;

// Hit of one slide step.
struct CameraColliHit {
    KZS_VECTOR normal; // contact normal
    u32 attr[2];       // the hit polygon's two attribute words
};
static_assert(sizeof(CameraColliHit) == 20);

// Sweep of the camera from the stored position to the new one.
struct CameraColliRequest {
    KZS_VECTOR from;
    KZS_VECTOR to;
    u32 ignoreFlags; // land-entry flags whose entries are ignored
    f32 radius;
    KZS_VECTOR result; // position after collision
    CameraColliHit hit[3];
    KZS_VECTOR move; // to - from
    s32 lastHit;     // polygon hit by the previous slide step, -1 none
};
static_assert(sizeof(CameraColliRequest) == 120);
static_assert(offsetof(CameraColliRequest, result) == 32);

enum : u32 { CAMERA_COLLI_BUF_BYTES = 47616 };
enum : s32 { CAMERA_POLY_MAX = 128, CAMERA_SLIDES = 3 };

// One polygon collected for the camera sweep, in world space.
struct CameraPoly {
    KZS_VECTOR point;     // first corner: a point of the plane
    KZS_VECTOR normal;    // unit plane normal
    KZS_VECTOR corner[3]; // the triangle
    u32 attr[2];          // the polygon's attribute and its land entry's flags
    u32 spare[14];        // not used
};
static_assert(sizeof(CameraPoly) == 124);

// The camera polygon list kept in CameraColliBuf.
struct CameraPolyList {
    s32 count;
    CameraPoly poly[CAMERA_POLY_MAX];
};
static_assert(sizeof(CameraPolyList) <= CAMERA_COLLI_BUF_BYTES);

extern void* CameraColliBuf;   // camera polygon list, null until CameraColliBufNew
extern s32 CameraLRBlocked[4]; // 1 when this frame's target lies in a COLLI_LR volume

void CameraColliBufNew();
void CameraColliBufFree();
void CameraCollide();
void CameraAdjustHalf(CameraScreen* screen, CameraSlot* slot);
void CameraAdjustBlend(CameraScreen* screen, CameraSlot* slot);
// Land collision of a move from request->from to request->to; the number of slide steps that
// hit (0-3); request->result holds the final position.
s32 CameraColliSweep(CameraColliRequest* request);
// The same, collecting also the contacts that the sweep leaves out.
s32 CameraColliSweepAll(CameraColliRequest* request);
// COLLISION and COLLI_LR records of one region applied to CameraWork; the records seen.
s32 CameraColliRecords(s32 region, s32 s);
// Nearest polygon hit by the segment from -> to: the point in result, normal and attributes in
// hit[0]; 1 when found.
s32 CameraRayHit(CameraColliRequest* request);
// 1 when a point on the polygon's plane lies inside it.
s32 CameraPolyInside(const CameraPoly* polygon, const KZS_VECTOR* point);
