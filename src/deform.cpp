// Deformable model copies and 3D lines: the copy set-up and release, the twenty vertex
// deformation modes, the line and strip batches with their drawing tasks, and small vector
// helpers.
#include "src/deform.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/utility.h"

static const char kSource[] = "misc";

// Vertices of the one-chunk view: 24 bytes {position, normal} from 8 bytes into the list.
enum : u32 { DEFORM_VERTEX_FIRST = 8, DEFORM_VERTEX_BYTES = 24, DEFORM_LIST_MAX_WORDS = 0x100000 };

namespace {

struct ListInfo {
    u32 bytes;    // up to and including the end header
    u32 vertices; // vertices of all chunks
};

// Walks the vertex chunk list of the chunk model at holder, bounded by what bounds it (its image,
// or the copy this file made); false when it does not end, or when a file's model leads outside
// every image.
bool VertexListInfo(const void* holder, const void* list, ListInfo* out) {
    *out = {0, 0};
    // A list off a word boundary has no room: none of its words is read.
    if (!list || (uintptr_t)list % 4 != 0) return false;
    const u32* w = (const u32*)list;
    const u32 bytes = ConvertRoomHeld(holder, list, "deform: vertex list");
    if (bytes == 0) return false;
    u32 room = bytes == CONVERT_ROOM_MADE ? DEFORM_LIST_MAX_WORDS : bytes / 4;
    if (room > DEFORM_LIST_MAX_WORDS) room = DEFORM_LIST_MAX_WORDS;
    for (u32 i = 0; i < room;) {
        const u32 header = w[i];
        if ((header & 0xFF) == 0xFF) {
            out->bytes = (i + 1) * 4;
            return true;
        }
        const u32 size = header >> 16;
        if (size >= 1 && i + 1 < room) out->vertices += w[i + 1] >> 16;
        i += 1 + size;
    }
    return false;
}

KZS_CHUNK_MODEL* ChunkModel(const KZS_OBJECT* node) {
    return node ? (KZS_CHUNK_MODEL*)node->model : nullptr;
}

f32* VertexAt(void* list, s32 i) {
    return (f32*)((u8*)list + DEFORM_VERTEX_FIRST + (u32)i * DEFORM_VERTEX_BYTES);
}

// Number of one-chunk vertices a node's list can supply (0 without a list).
s32 NodeVertexRoom(const KZS_OBJECT* node) {
    const KZS_CHUNK_MODEL* m = ChunkModel(node);
    ListInfo info;
    if (!m || !VertexListInfo(m, m->vertexChunks, &info) || info.bytes < DEFORM_VERTEX_FIRST) return 0;
    return (s32)((info.bytes - DEFORM_VERTEX_FIRST) / DEFORM_VERTEX_BYTES);
}

// Float to int, truncating, saturating instead of overflowing.
s32 ToInt(f32 f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return 0x7FFFFF80;
    if (f <= -2147483520.0f) return -0x7FFFFF80;
    return (s32)f;
}
// A phase moved on by a step of the float paths (the random rates). Only its low bits count (the
// angle, the half angle, the beat in bits 16 to 18), so it is taken within 2^19 first: grown
// without end it would lose the step to the float's precision and then stand still at the largest
// integer, freezing the motion after a few hours.
s32 PhaseStep(s32 phase, f32 step) {
    return ToInt((f32)(phase & 0x7FFFF) + step);
}
f32 S(s32 a) {
    return kzSin(a & 0xFFFF);
}
f32 C(s32 a) {
    return kzCos(a & 0xFFFF);
}
f32 Clamp(f32 v, f32 lo, f32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
f32 Abs(f32 v) {
    return v < 0 ? -v : v;
}

// ---- Pulses (modes 0-4) ----

void Pulse(ModelDeform* w, f32* const* src, f32* const* dst, s32 n) {
    const f32 a = w->amplitude;
    const s32 P = w->phase;
    if (w->mode == 0) {
        w->phase += w->speed;
        const f32 r = ChunkModel(w->copy)->radius;
        for (s32 i = 0; i < n; ++i) {
            const f32* v = src[i];
            const f32 k = a + S(ToInt((f32)w->frequency * (v[1] - r)) + P) * (1 - a);
            dst[i][0] = v[0] * k;
            dst[i][1] = r + (v[1] - r) * k;
            dst[i][2] = v[2] * k;
        }
        return;
    }
    const f32 rnd = (f32)GameRandom() / 32768.0f;
    w->phase = PhaseStep(w->phase, (rnd + 3.0f) * (f32)w->speed / 4.0f);
    for (s32 i = 0; i < n; ++i) {
        const f32* v = src[i];
        const s32 ang = ToInt((f32)w->frequency * v[1]);
        const f32 k = a + S(ang + P) * (1 - a);
        dst[i][0] = v[0] * k;
        if (w->mode == 2 && v[1] < -3.0f) {
            const f32 dz = S(ang + P);
            dst[i][1] = v[1];
            dst[i][2] = v[0] > 0 ? v[2] + dz : v[2] - dz;
        } else if (w->mode == 4 && v[1] < -25.0f) {
            const f32 dz = 5.0f * S(ang + P / 2);
            dst[i][1] = v[1];
            dst[i][2] = v[0] > 0 ? v[2] + dz : v[2] - dz;
        } else {
            dst[i][1] = v[1] * k;
            dst[i][2] = v[2] * k;
        }
    }
}

// ---- Bend (modes 5, 10, 11) ----

void Bend(ModelDeform* w, f32* const* src, f32* const* dst, s32 n, bool smooth) {
    const f32 wt = 1.0f;
    const f32 pi = 3.14159265f;
    const s32 c = (w->frequency + w->phase) & 0xFFFF;
    w->phase += smooth ? 1 : w->speed;
    const f32 H = 2.0f * ChunkModel(w->copy)->radius;
    const s32 c2 = c >= 32768 ? c - 32768 : c;
    const f32 g = H * (f32)c2 / 32768.0f;
    const f32 e = H - g;
    const f32 A = g * (1 - wt) + g * wt * pi / 2;
    const f32 B = e * (1 - wt) + e * wt * pi / 2;
    for (s32 i = 0; i < n; ++i) {
        const f32* v = src[i];
        f32 dx = 0, y = v[1];
        if (v[1] < 0) {
        } else if (v[1] < A) {
            const s32 t = ToInt(v[1] / A * 32768.0f);
            dx = S(t) * wt * g / 2;
            const f32 y2 = (1 - C(t)) * g / 2;
            const s32 t2 = (t + 16384) >> 1;
            const f32 d = 2 * C(t2) * v[0];
            if (c < 32768) {
                y = y2 - S(t2) * d;
            } else {
                dx = -dx;
                y = y2 + S(t2) * d;
            }
            dx -= C(t2) * d;
        } else if (B == 0) {
            y = v[1] - A + g;
        } else {
            const s32 t = 65536 - ToInt((v[1] - A) / B * 32768.0f);
            dx = S(t) * wt * e / 2;
            const f32 y2 = g + (1 - C(t)) * e / 2;
            const s32 t2 = (16384 - t) >> 1;
            const f32 d = 2 * C(t2) * v[0];
            if (c < 32768) {
                y = y2 + S(t2) * d;
            } else {
                dx = -dx;
                y = y2 - S(t2) * d;
            }
            dx -= C(t2) * d;
        }
        const f32 nx = v[0] + 0.8f * dx, ny = 1.15f * y, nz = v[2];
        if (smooth) {
            dst[i][0] = 0.9f * dst[i][0] + 0.1f * nx;
            dst[i][1] = 0.9f * dst[i][1] + 0.1f * ny;
            dst[i][2] = 0.9f * dst[i][2] + 0.1f * nz;
        } else {
            dst[i][0] = nx;
            dst[i][1] = ny;
            dst[i][2] = nz;
        }
    }
    if (!smooth) {
        static const s32 kBeat[8] = {768, 544, 704, 640, 320, 448, 576, 672};
        w->speed = kBeat[(w->phase >> 16) & 7];
    }
}

// ---- Blend (modes 8-10) ----

void Blend(ModelDeform* w, f32* const* target, f32* const* dst, s32 n, f32 weight) {
    w->phase += 1;
    for (s32 i = 0; i < n; ++i)
        for (s32 j = 0; j < 3; ++j)
            dst[i][j] = weight * dst[i][j] + (1 - weight) * target[i][j];
}

// ---- Sway (modes 6, 7, 12) ----

void Sway(ModelDeform* w, f32* const* src, f32* const* dst, s32 n, s32 variant) {
    static const f32 kLength[DEFORM_CHAIN_POINTS] = {0, 1, 4, 3, 3, 2, 2, 2, 2, 2, 1};
    KZS_VECTOR* P = w->chain;
    KZS_VECTOR* V = w->velocity;
    const f32 m1 = w->motion[0], m2 = w->motion[1], m3 = w->motion[2];
    const f32 mag = std::sqrt(m1 * m1 + m2 * m2 + m3 * m3);
    const bool moving = mag >= 0.03f;
    bool resting = mag < 0.001f;
    for (s32 k = 2; k < DEFORM_CHAIN_POINTS && resting; ++k)
        if (!(Abs(V[k].x) < 4.0f)) resting = false;
    f32 F = 1.0f;
    for (s32 i = 1; i < DEFORM_CHAIN_POINTS; ++i) {
        F *= 0.94f;
        KZS_VECTOR q;
        if (moving) {
            V[i] = {m2, m1, -m3};
            q = {P[i].x + V[i].x, P[i].y + V[i].y, P[i].z + V[i].z};
        } else if (i == 1) {
            V[1].x = FloatApproach(V[1].x, 0, 0.035f);
            V[1].y = FloatApproach(V[1].y, 0, 0.035f);
            V[1].z = FloatApproach(V[1].z, 0, 0.035f);
            q = {0.9f * P[1].x + 0.3f, 1.1f * P[1].y, 0.9f * P[1].z};
        } else {
            const f32 G = 0.07f * std::pow(0.5f, (f32)i);
            const f32 push = Abs(P[i].x) > 12.0f ? 0.8f * (f32)i : 0.0001f * (f32)i;
            V[i].x = FloatApproach(V[i].x, P[i - 1].x - P[i].x, G) + push + 0.17f * V[i - 1].x;
            V[i].y = FloatApproach(V[i].y, 0, G);
            V[i].z = FloatApproach(V[i].z, 0, G);
            q.x = resting ? 0.96f * P[i].x + 0.012f * std::pow((f32)i, 0.17f) : P[i].x + V[i].x;
            q.y = 1.1f * P[i].y + V[i].y;
            q.z = 0.9f * P[i].z + V[i].z;
        }
        KZS_VECTOR d = {q.x - P[i - 1].x, q.y - P[i - 1].y, q.z - P[i - 1].z};
        kzUnitVector(&d);
        d.x *= kLength[i];
        d.y *= kLength[i];
        d.z *= kLength[i];
        if (d.y < F * F) d.y = F * F;
        kzUnitVector(&d);
        P[i] = {P[i - 1].x + d.x, P[i - 1].y + d.y, P[i - 1].z + d.z};
        if (variant == 2 && P[i].x > w->amplitude) P[i].x = w->amplitude;
    }
    const s32 last = DEFORM_CHAIN_POINTS - 1;
    for (s32 i = 0; i < n; ++i) {
        const f32* v = src[i];
        f32 nx, ny;
        const f32 y0 = v[1] > 0 ? v[1] : 0;
        if (y0 >= (f32)last) {
            // Above the chain's end: carried by the last point, keeping the height beyond it.
            nx = v[0] + P[last].x;
            ny = P[last].y + (y0 - (f32)last);
        } else {
            const s32 i0 = (s32)std::floor(y0), i1 = (s32)std::ceil(y0);
            const f32 f = y0 - (f32)i0;
            nx = v[0] + (1 - f) * P[i0].x + f * P[i1].x;
            ny = (1 - f) * P[i0].y + f * P[i1].y;
        }
        if (variant == 1) {
            dst[i][0] = 0.92f * dst[i][0] + 0.08f * nx;
            dst[i][1] = 0.92f * dst[i][1] + 0.08f * ny;
            dst[i][2] = 0.92f * dst[i][2] + 0.08f * v[2];
        } else {
            dst[i][0] = nx;
            dst[i][1] = ny;
            dst[i][2] = v[2];
        }
    }
}

// ---- Region pulses (modes 13, 14) ----

void RegionPulse(ModelDeform* w) {
    const s32 P = w->phase;
    w->phase += 1152;
    const f32 a = Clamp(w->amplitude, -0.9f, 0.9f);
    w->amplitude *= Abs(w->amplitude) > 0.01f ? 0.92f : 0.9f;
    if (Abs(w->amplitude) < 0.0001f) w->amplitude = 0;
    const f32 f = S(w->frequency + P) * a;
    u32* s = (u32*)ChunkModel(w->source)->vertexChunks;
    u32* d = (u32*)ChunkModel(w->copy)->vertexChunks;
    ListInfo info;
    if (!VertexListInfo(ChunkModel(w->source), s, &info)) return;
    const u32 words = info.bytes / 4;
    for (u32 i = 0; i < words;) {
        const u32 header = s[i];
        const u32 type = header & 0xFF;
        if (type == 0xFF) break;
        const u32 size = header >> 16;
        //! Strides as the deformation has always used them (type 42 read with 4 words).
        const u32 stride = type == 41 ? 6 : type == 44 ? 7 : type == 42 ? 4 : 0;
        if (stride && size >= 1) {
            u32 count = s[i + 1] >> 16;
            if (count * stride > size - 1) count = (size - 1) / stride;
            for (u32 k = 0; k < count; ++k) {
                const f32* v = (const f32*)&s[i + 2 + k * stride];
                f32* o = (f32*)&d[i + 2 + k * stride];
                const f32 x = v[0], y = v[1], z = v[2];
                f32 nx = x, ny = y, nz = z;
                const f32 fy = f * y;
                if (w->mode == 13) {
                    if (0.4f < y && y < 0.6f && 0.8f < x && x < 1 && -0.2f < z && z < 0.2f) {
                    } else if (0.3f < y && y < 0.7f && 0.7f < x && x < 1 && -0.6f < z && z < 0.6f) {
                        nx = x + Abs(0.25f * fy);
                        ny = y - 0.05f * Abs(fy);
                        nz = z + Abs(0.1f * f) * z;
                    } else if (0 < y && y < 5 && -0.6f < x && x < 1 && -1 < z && z < 1) {
                        nx = x + Abs(0.5f * fy);
                        ny = y - 0.1f * Abs(fy);
                        nz = z + Abs(0.2f * f) * z;
                    }
                } else if (0.24f < y && y < 5 && -0.5f < x && x < 0.6f && -1.5f < z && z < 1.5f) {
                    nx = x + Abs(0.5f * fy);
                    ny = y - 0.1f * Abs(fy);
                    nz = z + Abs(0.2f * f) * z;
                }
                o[0] = nx;
                o[1] = ny;
                o[2] = nz;
            }
        }
        i += 1 + size;
    }
}

// ---- Segment-chain bends (modes 15-19) ----

enum RowKind { ROW_BEND, ROW_SOURCE, ROW_DIRECT };

// One segment of a straight chain along u: the lower segments turned by their angles.
void ChainSeg(f32 u, f32 p, const f32* start, const f32* len, s32 k, const f32* Sk, const f32* Ck, f32* uo,
              f32* po) {
    f32 su = 0, sp = 0;
    for (s32 j = 0; j < k; ++j) {
        su += len[j] * Ck[j];
        sp += len[j] * Sk[j];
    }
    *po = p - sp - (u - start[k]) * Sk[k];
    *uo = su + (u - start[k]) * Ck[k];
}

RowKind SegmentVertex(s32 mode, const f32* v, const f32* S1, const f32* C1, f32* out) {
    const f32 x = v[0], y = v[1], z = v[2];
    const f32 S_1 = S1[0], S_2 = S1[1], S_3 = S1[2], S_4 = S1[3];
    const f32 C_1 = C1[0], C_2 = C1[1], C_3 = C1[2], C_4 = C1[3];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    switch (mode) {
    case 15:
        if (y >= 5 || y <= -1) return ROW_SOURCE;
        if (0 < x && x < 2.2f && Abs(z) > 1) {
            if (y <= 0.8f) {
                out[0] = x - y * S_1;
                out[1] = y * C_1;
            } else {
                out[0] = x - (y - 0.8f) * S_4 + 0.7f * S_3 + 0.1f * S_2 - 1.6f * S_1;
                out[1] = (y - 0.8f) * C_4 - 0.7f * C_3 - 0.1f * C_2 + 1.6f * C_1;
            }
            return ROW_BEND;
        }
        if (x >= 1.5f || x <= -5) return ROW_SOURCE;
        {
            static const f32 start[4] = {0, 1.8f, 2.5f, 3.0f}, len[3] = {1.8f, 0.7f, 0.5f};
            const s32 k = y <= 1.8f ? 0 : y <= 2.5f ? 1 : y <= 3.0f ? 2 : 3;
            ChainSeg(y, x, start, len, k, S1, C1, &out[1], &out[0]);
        }
        return ROW_BEND;
    case 16:
        if (y >= 5) return ROW_DIRECT;
        if (y > -1 && -0.1f < x && x < 2.2f && Abs(z) > 1.4f) {
            if (y <= 0) {
                out[0] = x - (y + 2) * S_1;
                out[1] = (y + 2) * C_1;
            } else {
                out[0] = x - y * S_4 + 1.5f * S_3 + 0.1f * S_2 - 3.6f * S_1;
                out[1] = y * C_4 - 1.5f * C_3 - 0.1f * C_2 + 3.6f * C_1;
            }
            return ROW_BEND;
        }
        if (y <= -2 || x >= 0 || x <= -5) return ROW_DIRECT;
        {
            static const f32 start[4] = {-2, 0, 2.5f, 3.0f}, len[3] = {2, 2.5f, 0.5f};
            const s32 k = y <= 0 ? 0 : y <= 2.5f ? 1 : y <= 3.0f ? 2 : 3;
            ChainSeg(y, x, start, len, k, S1, C1, &out[1], &out[0]);
        }
        return ROW_BEND;
    case 17: {
        const bool row1 = -5 < y && y < 0.8f && -2 < x && x < 2 && Abs(z) > 1.58f;
        if (!row1 && (y >= -1.9f || y <= -5)) return ROW_SOURCE;
        if (row1 && y >= -1.4f) {
            out[0] = x - y * S_1;
            out[1] = y * C_1;
        } else if (row1 && y >= -1.9f) {
            out[0] = x - (y + 1.4f) * S_2 + 1.4f * S_1;
            out[1] = (y + 1.4f) * C_2 - 1.4f * C_1;
        } else if (y >= -2.9f) {
            out[0] = x - (y + 1.9f) * S_3 + 0.5f * S_2 + 1.4f * S_1;
            out[1] = (y + 1.9f) * C_3 - 0.5f * C_2 - 1.4f * C_1;
        } else {
            out[0] = x - (y + 2.9f) * S_4 + S_3 + 0.5f * S_2 + 1.4f * S_1;
            out[1] = (y + 2.9f) * C_4 - C_3 - 0.5f * C_2 - 1.4f * C_1;
        }
        return ROW_BEND;
    }
    case 18:
        if (x < -1 && Abs(z) > 1) {
            if (x >= -1.6f) {
                out[1] = y - x * S_1;
                out[0] = x * C_1;
            } else if (x >= -2.2f) {
                out[1] = y - (x + 1.6f) * S_2 + 1.6f * S_1;
                out[0] = (x + 1.6f) * C_2 - 1.6f * C_1;
            } else if (x >= -2.8f) {
                out[1] = y - (x + 2.2f) * S_3 + 0.6f * S_2 + 1.6f * S_1;
                out[0] = (x + 2.2f) * C_3 - 0.6f * C_2 - 1.6f * C_1;
            } else {
                out[1] = y - (x + 2.8f) * S_4 + 0.6f * S_3 + 0.6f * S_2 + 1.6f * S_1;
                out[0] = (x + 2.8f) * C_4 - 0.6f * C_3 - 0.6f * C_2 - 1.6f * C_1;
            }
            return ROW_BEND;
        }
        if (x >= -0.1f) return ROW_SOURCE;
        if (x >= -1.5f) {
            out[1] = y - x * S_1;
            out[0] = x * C_1;
        } else if (x >= -2.5f) {
            out[1] = y - (x + 1.5f) * S_2 + 1.5f * S_1;
            out[0] = (x + 1.5f) * C_2 - 1.5f * C_1;
        } else if (x >= -3.5f) {
            out[1] = y - (x + 2.5f) * S_3 + S_2 + 1.5f * S_1;
            out[0] = (x + 2.5f) * C_3 - C_2 - 1.5f * C_1;
        } else {
            out[1] = y - (x + 3.5f) * S_4 + S_3 + S_2 + 1.5f * S_1;
            out[0] = (x + 3.5f) * C_4 - C_3 - C_2 - 1.5f * C_1;
        }
        return ROW_BEND;
    default: // 19
        if (Abs(z) > 1.5f) {
            if (z > 0) {
                if (z <= 1.6f) {
                    out[0] = x - z * S_1;
                    out[2] = z * C_1;
                } else if (z <= 2.3f) {
                    out[0] = x - (z - 1.6f) * S_2 - 1.6f * S_1;
                    out[2] = 1.6f * C_1 + (z - 1.6f) * C_2;
                } else if (z <= 3) {
                    out[0] = x - (z - 2.3f) * S_3 - 0.7f * S_2 - 1.6f * S_1;
                    out[2] = 1.6f * C_1 + 0.7f * C_2 + (z - 2.3f) * C_3;
                } else {
                    out[0] = x - (z - 3) * S_4 - 0.7f * S_3 - 0.7f * S_2 - 1.6f * S_1;
                    out[2] = 1.6f * C_1 + 0.7f * C_2 + 0.7f * C_3 + (z - 3) * C_4;
                }
            } else if (z >= -1.6f) {
                out[0] = x + z * S_1;
                out[2] = z * C_1;
            } else if (z >= -2.3f) {
                out[0] = x + (z + 1.6f) * S_2 - 1.6f * S_1;
                out[2] = (z + 1.6f) * C_2 - 1.6f * C_1;
            } else if (z >= -3) {
                out[0] = x + (z + 2.3f) * S_3 - 0.7f * S_2 - 1.6f * S_1;
                out[2] = (z + 2.3f) * C_3 - 0.7f * C_2 - 1.6f * C_1;
            } else {
                out[0] = x + (z + 3) * S_4 - 0.7f * S_3 - 0.7f * S_2 - 1.6f * S_1;
                out[2] = (z + 3) * C_4 - 0.7f * C_3 - 0.7f * C_2 - 1.6f * C_1;
            }
            return ROW_BEND; // bent along z: y stays
        }
        if (x >= -1) return ROW_SOURCE;
        if (x >= -1.8f) {
            out[1] = y - x * S_1;
            out[0] = x * C_1;
        } else if (x >= -2.5f) {
            out[1] = y - (x + 1.8f) * S_2 + 1.8f * S_1;
            out[0] = (x + 1.8f) * C_2 - 1.8f * C_1;
        } else if (x >= -6) {
            out[1] = y - (x + 2.5f) * S_3 + 0.7f * S_2 + 1.8f * S_1;
            out[0] = (x + 2.5f) * C_3 - 0.7f * C_2 - 1.8f * C_1;
        } else {
            out[1] = y - (x + 6) * S_4 + 3.5f * S_3 + 0.7f * S_2 + 1.8f * S_1;
            out[0] = (x + 6) * C_4 - 3.5f * C_3 - 0.7f * C_2 - 1.8f * C_1;
        }
        return ROW_BEND;
    }
}

s32 AsinAngle(f32 v) {
    return ToInt(std::asin(Clamp(v, -1.0f, 1.0f)) * KZ_RADIANS_TO_ANGLE);
}

void SegmentBend(ModelDeform* w, f32* const* src, f32* const* dst, s32 n) {
    const s32 mode = w->mode;
    s32 ang[4];
    if (mode == 16) {
        w->frequency = 120;
        const f32 rnd = (f32)GameRandom() / 32768.0f;
        w->phase = PhaseStep(w->phase, 2048.0f * (1.0f + rnd));
        for (s32 k = 0; k < 4; ++k)
            ang[k] = AsinAngle(0.5f * S(w->phase - 4096 * k));
    } else {
        const s32 P = w->phase;
        f32 a = w->amplitude;
        f32 factor, limit, div;
        s32 step;
        switch (mode) {
        case 15:
            step = 1024, factor = 0.99f, limit = 1.4f, div = 1 / 1.5f;
            break;
        case 17:
            step = 2048, factor = 0.98f, limit = 1.8f, div = 1 / 1.5f;
            break;
        case 18:
            step = 1024, factor = 0.99f, limit = 1.0f, div = 1 / 2.5f;
            break;
        default:
            step = 1536, factor = 0.97f, limit = 1.0f, div = 0.5f;
            break;
        }
        w->phase += step;
        a = Clamp(a, -limit, limit);
        w->amplitude *= factor;
        if (Abs(w->amplitude) < 0.001f) w->amplitude = 0;
        // A swing over 1.5 would leave asin's range: held at a quarter turn.
        const s32 theta = AsinAngle(S(P) * a * div);
        ang[0] = theta >> 2;
        ang[1] = theta >> 1;
        ang[2] = theta;
        ang[3] = theta;
    }
    f32 Sk[4], Ck[4];
    for (s32 k = 0; k < 4; ++k) {
        Sk[k] = S(ang[k]);
        Ck[k] = Abs(C(ang[k]));
    }
    f32 wgt = 0.9f;
    if (mode == 15 || mode == 18 || mode == 19) {
        const bool counting = w->frequency > 0;
        if (counting) w->frequency -= 1;
        if (mode != 15) wgt = counting ? 0.9f : 0.1f;
    }
    for (s32 i = 0; i < n; ++i) {
        const f32* v = src[i];
        f32* o = dst[i];
        f32 nv[3];
        const RowKind row = SegmentVertex(mode, v, Sk, Ck, nv);
        if (row == ROW_DIRECT) {
            o[0] = v[0], o[1] = v[1], o[2] = v[2];
            continue;
        }
        switch (mode) {
        case 15:
        case 16:
            o[0] = 0.9f * o[0] + 0.1f * nv[0];
            o[1] = 0.9f * o[1] + 0.1f * (mode == 16 && row == ROW_BEND ? nv[1] - 2 : nv[1]);
            o[2] = v[2];
            break;
        case 17:
            o[0] = nv[0], o[1] = nv[1], o[2] = nv[2];
            break;
        default:
            if (mode == 19 && row == ROW_BEND && Abs(v[2]) > 1.5f) {
                o[0] = wgt * o[0] + (1 - wgt) * nv[0];
                o[2] = wgt * o[2] + (1 - wgt) * nv[2];
                o[1] = v[1];
            } else {
                o[0] = wgt * o[0] + (1 - wgt) * nv[0];
                o[1] = wgt * o[1] + (1 - wgt) * nv[1];
                o[2] = v[2];
            }
            break;
        }
    }
}

} // namespace

ModelDeform* ModelDeformCreate(KZS_OBJECT* node) {
    KZS_CHUNK_MODEL* model = ChunkModel(node);
    ListInfo info;
    if (!model || !VertexListInfo(model, model->vertexChunks, &info)) {
        GameLogWarn("ModelDeformCreate: node %p has no vertex list", (void*)node);
        return nullptr;
    }
    u32 count = info.vertices;
    const u32 room =
        info.bytes >= DEFORM_VERTEX_FIRST ? (info.bytes - DEFORM_VERTEX_FIRST) / DEFORM_VERTEX_BYTES : 0;
    if (count > room || count > 0x7FFF) {
        GameLogWarn("ModelDeformCreate: %u vertices do not fit the list's %u bytes", count, info.bytes);
        count = room > 0x7FFF ? 0x7FFF : room;
    }
    const u32 listBytes = (info.bytes + 3) & ~3u;
    void* list = MemAllocG(listBytes, kSource, 1124);
    if (!list) return nullptr;
    KZS_CHUNK_MODEL* mcopy = (KZS_CHUNK_MODEL*)MemAllocG(sizeof(KZS_CHUNK_MODEL), kSource, 1129);
    if (!mcopy) {
        MemFreeG(list, kSource, 1131);
        return nullptr;
    }
    KZS_OBJECT* ncopy = (KZS_OBJECT*)MemCallocG(1, sizeof(KZS_OBJECT), kSource, 1135);
    if (!ncopy) {
        MemFreeG(mcopy, kSource, 1137);
        MemFreeG(list, kSource, 1138);
        return nullptr;
    }
    ModelDeform* w = (ModelDeform*)MemCallocG(1, sizeof(ModelDeform), kSource, 1142);
    if (!w) {
        MemFreeG(ncopy, kSource, 1144);
        MemFreeG(mcopy, kSource, 1145);
        MemFreeG(list, kSource, 1146);
        return nullptr;
    }
    std::memcpy(list, model->vertexChunks, info.bytes);
    ConvertMadeRegister(list, info.bytes); // the copy's readers end where it does
    kzChunkModelCopy(mcopy, model); // its polygon list only where the model may name it
    mcopy->vertexChunks = list;
    std::memcpy(ncopy, node, KZS_OBJECT_CHUNK_SIZE); // chunk-model nodes have no quatW
    ncopy->model = mcopy;
    w->mode = 0;
    w->vertexCount = (s16)count;
    w->amplitude = 0.9f;
    w->frequency = 4096;
    w->phase = 0;
    w->speed = 1024;
    w->source = node;
    w->copy = ncopy;
    for (s32 k = 0; k < DEFORM_CHAIN_POINTS; ++k)
        w->chain[k] = {0, (f32)k, 0};
    return w;
}

void ModelDeformFree(ModelDeform* w) {
    if (!w || !w->copy) return;
    KZS_CHUNK_MODEL* m = ChunkModel(w->copy);
    if (m) {
        ConvertMadeRelease(m->vertexChunks);
        MemFreeG(m->vertexChunks, kSource, 1199);
    }
    MemFreeG(m, kSource, 1202);
    MemFreeG(w->copy, kSource, 1205);
    w->copy = nullptr;
}

void ModelDeformApply(ModelDeform* w) {
    if (!w || !w->copy || w->mode >= DEFORM_MODE_COUNT) return;
    KZS_CHUNK_MODEL* cm = ChunkModel(w->copy);
    KZS_CHUNK_MODEL* sm = ChunkModel(w->source);
    if (!cm || !sm || !cm->vertexChunks || !sm->vertexChunks) return;
    if (w->mode == 13 || w->mode == 14) {
        RegionPulse(w);
        return;
    }
    s32 n = w->vertexCount;
    const s32 srcRoom = NodeVertexRoom(w->source);
    if (n > srcRoom) n = srcRoom;
    if (n <= 0) return;
    // Vertex pointer tables keep the modes free of the list layout.
    static f32* src[0x8000];
    static f32* dst[0x8000];
    static f32* tgt[0x8000];
    const KZS_OBJECT* targetNode = w->mode == 8    ? w->target1
                                   : w->mode == 9  ? w->target2
                                   : w->mode == 16 ? w->target1
                                                   : nullptr;
    if (w->mode == 8 || w->mode == 9 || w->mode == 16) {
        const s32 room = NodeVertexRoom(targetNode);
        if (room <= 0) {
            // Applied every frame: the refusal is said at most once a second.
            GameLogRefuse("model deform", "ModelDeformApply: mode %d without a target model", w->mode);
            return;
        }
        if (n > room) n = room;
        for (s32 i = 0; i < n; ++i)
            tgt[i] = VertexAt(ChunkModel(targetNode)->vertexChunks, i);
    }
    for (s32 i = 0; i < n; ++i) {
        src[i] = VertexAt(sm->vertexChunks, i);
        dst[i] = VertexAt(cm->vertexChunks, i);
    }
    switch (w->mode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        Pulse(w, src, dst, n);
        break;
    case 5:
        Bend(w, src, dst, n, false);
        break;
    case 6:
        Sway(w, src, dst, n, 0);
        break;
    case 7:
        Sway(w, src, dst, n, 2);
        break;
    case 12:
        Sway(w, src, dst, n, 1);
        break;
    case 8:
        Blend(w, tgt, dst, n, 0.9f);
        break;
    case 9:
        Blend(w, tgt, dst, n, 0.5f);
        break;
    case 10:
        Blend(w, src, dst, n, 0.9f);
        Bend(w, src, dst, n, true);
        break;
    case 11:
        Bend(w, src, dst, n, true);
        break;
    case 16:
        SegmentBend(w, tgt, dst, n);
        break;
    default:
        SegmentBend(w, src, dst, n);
        break;
    }
}

// ---- 3D lines ----

Task* LineBatchTasks[LINE_BATCH_COUNT];
LineBatch LineBatches[LINE_BATCH_COUNT];

static s32 BatchSlot(const Task* t) {
    const u32 slot = t ? t->userWord : (u32)LINE_BATCH_COUNT;
    return slot < LINE_BATCH_COUNT && LineBatchTasks[slot] == t ? (s32)slot : -1;
}

static void FogOffAround(bool begin, u8* saved) {
    if (begin) {
        *saved = KzFogEnable;
        if (*saved) {
            KzFogEnable = 0;
            kzUpdateFog();
        }
    } else if (*saved) {
        KzFogEnable = *saved;
        kzUpdateFog();
    }
}

static void LineBatchReset(LineBatch& b) {
    if (SplitDrawSingle || CameraCurScreen >= CameraScreenCount - 1) b.count = 0;
}

// Kind 3 batches hold the dots of unrelated particles (dust, sparks): they are drawn as points, since
// one strip through them would fill triangles between particles far apart.
static void DotsDraw(const KZS_VECTOR* points, u32 count, u32 colour) {
    u8 fog;
    FogOffAround(true, &fog);
    kzResetDrawState();
    kzBeginPoint3D(colour);
    kzDrawPoints3D((s32)count, points, 1.0f);
    kzResetDrawState();
    FogOffAround(false, &fog);
}

// The streaks of kind 5: every colour channel below 160 raised by 96, the others 255, alpha kept;
// each pair of points a line of its own, drawn blended.
static void StreaksDraw(const KZS_VECTOR* points, u32 count, u32 colour) {
    u32 c = colour & 0xFF000000u;
    for (s32 shift = 16; shift >= 0; shift -= 8) {
        const u32 ch = (colour >> shift) & 0xFF;
        c |= (ch < 160 ? ch + 96 : 255u) << shift;
    }
    u8 fog;
    FogOffAround(true, &fog);
    kzResetDrawState();
    kzBeginLine3D(c, 1);
    kzDrawLines3D((s32)(count & ~1u), points);
    kzResetDrawState();
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    FogOffAround(false, &fog);
}

static void StripDraw(const KZS_VECTOR* points, u32 count, s32 kind, u32 colour) {
    if (kind == 3) {
        DotsDraw(points, count, colour);
        return;
    }
    if (kind == LINE_KIND_STREAK) {
        StreaksDraw(points, count, colour);
        return;
    }
    static KzWorldColVertex v[LINE_BATCH_POINTS];
    const u32 shaderColour = kzArgbToShaderColour(colour);
    for (u32 i = 0; i < count; ++i)
        v[i] = {points[i].x, points[i].y, points[i].z, shaderColour};
    u8 fog;
    FogOffAround(true, &fog);
    kzResetDrawState();
    kzBeginPolygon3D(1);
    kzDrawColorStrip3D(v, (s32)count);
    kzResetDrawState();
    FogOffAround(false, &fog);
}

static void LineBatchDrawLines(Task* t) {
    const s32 slot = BatchSlot(t);
    if (slot < 0) return;
    LineBatch& b = LineBatches[slot];
    if (b.count >= 1 && b.count <= LINE_BATCH_POINTS) {
        u8 fog;
        FogOffAround(true, &fog);
        kzResetDrawState();
        if (b.kind == 2 && kzCurrentTexState)
            kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0xE7FFFFFFu) | 0x04000000u;
        kzBeginLine3D(b.colour, b.kind == 1 || b.kind == 2);
        kzDrawLines3D((s32)b.count, b.points);
        if (b.kind == 2 && kzCurrentTexState)
            kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
        kzResetDrawState();
        FogOffAround(false, &fog);
    }
    LineBatchReset(b);
}

static void LineBatchDrawStrip(Task* t) {
    const s32 slot = BatchSlot(t);
    if (slot < 0) return;
    LineBatch& b = LineBatches[slot];
    if (b.count >= 1 && b.count <= LINE_BATCH_POINTS) StripDraw(b.points, b.count, b.kind, b.colour);
    LineBatchReset(b);
}

static void LineBatchExec(Task* t) {
    const s32 slot = BatchSlot(t);
    if (slot < 0 || LineBatches[slot].count == 0) TaskRetire(t);
}

static void LineBatchDestroy(Task* t) {
    const s32 slot = BatchSlot(t);
    if (slot >= 0) {
        LineBatchTasks[slot] = nullptr;
        LineBatches[slot].count = 0;
    }
}

void DrawLine3D(const KZS_VECTOR* points, const u32* colour, s32 kind) {
    if (!points || !colour) return;
    const u32 need = kind <= 2 || kind == LINE_KIND_STREAK ? 2 : 1;
    s32 found = -1, free = -1;
    for (s32 i = 0; i < LINE_BATCH_COUNT; ++i) {
        // A batch that marked itself for release is freed (with what it holds) before the next
        // draw: its slot counts as free, and its destructor leaves a new batch there alone.
        if (!TaskManagerLive(&LineBatchTasks[i])) {
            if (free < 0) free = i;
            continue;
        }
        const LineBatch& b = LineBatches[i];
        if (b.kind == kind && b.colour == *colour && b.count + need <= LINE_BATCH_POINTS) {
            found = i;
            break;
        }
    }
    if (found < 0 && free >= 0) {
        Task* t = TaskNewLinked(5, LineBatchExec, "DrawLine3DExec");
        if (t) {
            t->userWord = (u32)free;
            t->dest = LineBatchDestroy;
            if (kind == 0)
                t->disp = LineBatchDrawLines;
            else if (kind <= 2)
                t->disp2 = LineBatchDrawLines;
            else
                t->disp = LineBatchDrawStrip;
            LineBatchTasks[free] = t;
            LineBatches[free].count = 0;
            LineBatches[free].kind = kind;
            LineBatches[free].colour = *colour;
            found = free;
        }
    }
    if (found < 0) {
        if (kind > 2) StripDraw(points, need, kind, *colour);
        return;
    }
    LineBatch& b = LineBatches[found];
    for (u32 i = 0; i < need; ++i)
        b.points[b.count++] = points[i];
}

// ---- Vector helpers ----

f32 PointDot(const KZS_VECTOR* o, const KZS_VECTOR* a, const KZS_VECTOR* b) {
    return (a->x - o->x) * (b->x - o->x) + (a->y - o->y) * (b->y - o->y) + (a->z - o->z) * (b->z - o->z);
}

void VecSub(KZS_VECTOR* out, const KZS_VECTOR* a, const KZS_VECTOR* b) {
    *out = {b->x - a->x, b->y - a->y, b->z - a->z};
}

s32 MatrixPushUnit() {
    if (!kzPushMatrix()) return 0;
    *kzMatrixStack.current = kzUnitMatrix;
    return 1;
}

f32 PointDistance(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    const f32 dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    const f32 sq = dx * dx + dy * dy + dz * dz;
    return sq > 0 ? std::sqrt(sq) : 0.0f;
}

void ConstMaterialSet(f32 alpha, f32 red, f32 green, f32 blue) {
    ConstMaterialColour = {alpha, red, green, blue};
}
