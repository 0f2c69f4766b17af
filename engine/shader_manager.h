// The shader manager: turns the graphics library's fixed-function settings (matrices, lights,
// fog, colours, texture stages) into one of thirteen shader programs and its constant
// registers, and restores that state after a device reset.
#pragma once
#include <cstdint>

namespace Orvex::RenderCore {
class RenderDevice;
class ShaderProgram;
class VertexDeclaration;
struct SamplerStates;
} // namespace Orvex::RenderCore

// A light as the graphics library keeps it (17 floats). Floats 6-9 are the colour, 10-12 the
// spot coefficients, 13 the cosine of the spot cut-off.
struct LightRecord {
    float f[17];
};
static_assert(sizeof(LightRecord) == 68, "LightRecord is 17 floats");

constexpr int ShaderProgramCount = 13;

class ShaderManager {
  public:
    explicit ShaderManager(Orvex::RenderCore::RenderDevice* device);
    ~ShaderManager();

    void UseProgram(int n);
    void SetWorldMatrix(const float m[16]);
    void SetBlendMatrix(int index, const float m[16], int mode);
    void SetFog(int32_t enable, float nearZ, float farZ, const float colour[4]);
    void LoadPrograms();

    static void TransposeMatrix(const float m[16], float r[16]);
    // Inverse by cofactors; a matrix whose |determinant| <= 1.1920929e-7 gives all zeros.
    static float* InvertMatrix(const float m[16], float r[16]);
    // The entries of m's adjugate (row-major, inv[k] the cofactor of m[k % 4 * 4 + k / 4]) whose
    // bit k is set in wanted, each by its full cofactor expansion.
    template <uint32_t wanted>
    static void Adjugate(const float m[16], float inv[16]);

    Orvex::RenderCore::ShaderProgram* Program(int n) const;

    Orvex::RenderCore::RenderDevice* device; // the device it was given (null: none)
    struct State;
    State* state;
};

// The manager (made at start-up, or null) and its device (the draw glue uses it too).
extern ShaderManager* ShaderManagerPtr;
extern Orvex::RenderCore::RenderDevice* ShaderRenderDevice;

// Start-up and shutdown helpers: make the manager on the device; delete it, which shuts the
// device down and deletes it.
ShaderManager* ShaderManagerCreate(Orvex::RenderCore::RenderDevice* device);
void ShaderManagerDestroy();

// Feature bits (bit 1 "_s", bit 2 fog, bit 4 palette), the stored draw mode and its lock.
extern uint32_t ShaderFeatureBits;
extern int32_t ShaderDrawMode;
extern uint8_t ShaderModeLock;
// The port's fog lock: set by kzFogOffLocked, cleared by stage loading.
extern int32_t FogLock;

// The graphics library's light table entries and fog settings as the port sees them.
struct ShaderLightTableEntry {
    int32_t type; // 1, 2, 4 or 8 (other values map to no slot)
    LightRecord* record;
};
extern ShaderLightTableEntry ShaderLightTable[5];
struct ShaderLibraryFog {
    int32_t mode;
    float nearZ, farZ;
    uint32_t colour;
    uint8_t enable;
};
extern ShaderLibraryFog ShaderLibFog;

void ShaderModeSet(int32_t mode);
void ShaderProjectionSet(const float m[16]);
// Stores a 4 x 4 matrix (row vectors, as the device takes it) for id in the matrix table; Set
// also uploads it as the world matrix. The graphics library hands its matrices in through
// ShaderModelMatrixSet and ShaderModelMatrixStore (src/Kzutil/kzmath.h).
void ShaderModelMatrixSet4x4(int32_t id, const float m[16]);
void ShaderModelMatrixStore4x4(int32_t id, const float m[16]);
// Uploads the matrix stored for id as the world matrix again.
void ShaderModelMatrixUpload(int32_t id);
void ShaderBlendMatrixSelect(int32_t kind, int32_t index, int32_t id);
// Records blend matrix set `index` for texture stage `stage` (the stage-to-matrix table) and
// uploads that set's stored matrix to the stage's vertex block 160 + 4 x stage.
void ShaderStageMatrixSet(int32_t stage, int32_t index);
// The blend matrix that the register block of a stage (0-7) was last given; -1 for none.
int32_t ShaderStageMatrixGet(int32_t stage);
void ShaderLightSet(const LightRecord* light, int32_t k);
int32_t LightSpotInit(LightRecord* light, int32_t type, float angleDegrees);
void LightColorSet(LightRecord* light, uint32_t colour);
void ShaderFogSet(int32_t enable, float nearZ, float farZ, uint32_t colour);
void ShaderMaterialColorSet(int32_t index, uint32_t colour);
void ShaderAmbientSet(uint32_t colour);
void ColourScaleSet(float x);
void ShaderPixelConstIntSet(int32_t reg, int32_t value);
void ShaderVertexByteSet(uint8_t value);
void ShaderTexStageSet(int32_t stage, float a, float b, float c, const float mask[4], float d, float e);
void TexStageSetup(int32_t kind, int32_t modeA, int32_t flagB, int32_t flagC, uint32_t maskBits,
                   int32_t flagD, int32_t valueSel);
void kzFogOffLocked();
void ShaderViewportReset();
void ViewportSetPixels(const int32_t rect[4]);
void ViewportGetPixels(int32_t rect[4]);
void ColourToFloats(float out[4], uint32_t colour);
void DrawUserPrimitivesForward(Orvex::RenderCore::VertexDeclaration* decl, int32_t primitive,
                               int32_t primitiveCount, const void* data);

// The texture binder's sampler record (seven values, initially 2 each).
Orvex::RenderCore::SamplerStates* ShaderSamplerStates();

// Window client size the virtual screen maps into, taken from the device at viewport reset.
extern float ShaderWindowWidth;
extern float ShaderWindowHeight;

// Where the shader package is read from (tests point it at their own package).
extern const char* ShaderPackagePath;

// The cofactor expansion of ShaderManager::Adjugate, only the wanted entries compiled in.
template <uint32_t wanted>
inline void ShaderManager::Adjugate(const float m[16], float inv[16]) {
    if constexpr ((wanted & (1u << 0)) != 0)
        inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
                 m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    if constexpr ((wanted & (1u << 4)) != 0)
        inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
                 m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    if constexpr ((wanted & (1u << 8)) != 0)
        inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
                 m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    if constexpr ((wanted & (1u << 12)) != 0)
        inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
                  m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    if constexpr ((wanted & (1u << 1)) != 0)
        inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
                 m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    if constexpr ((wanted & (1u << 5)) != 0)
        inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
                 m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    if constexpr ((wanted & (1u << 9)) != 0)
        inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
                 m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    if constexpr ((wanted & (1u << 13)) != 0)
        inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
                  m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    if constexpr ((wanted & (1u << 2)) != 0)
        inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
                 m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    if constexpr ((wanted & (1u << 6)) != 0)
        inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
                 m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    if constexpr ((wanted & (1u << 10)) != 0)
        inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
                  m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    if constexpr ((wanted & (1u << 14)) != 0)
        inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
                  m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    if constexpr ((wanted & (1u << 3)) != 0)
        inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
                 m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    if constexpr ((wanted & (1u << 7)) != 0)
        inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
                 m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    if constexpr ((wanted & (1u << 11)) != 0)
        inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
                  m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    if constexpr ((wanted & (1u << 15)) != 0)
        inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
                  m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}
