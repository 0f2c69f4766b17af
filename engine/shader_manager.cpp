// Shader manager: program choice from the draw mode and feature bits, the constant registers
// the programs read, and the two functors that restore shader state after a device reset.
#include "engine/shader_manager.h"
#include <cmath>
#include <cstring>
#include <string>
#include "engine/log.h"
#include "engine/package.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/vertex_batch.h"
#include "platform/gpu.h"
#include "platform/system.h"

using namespace Orvex::RenderCore;

// Turns draw modes, matrices, lights, fog, colours and texture-stage settings into a program
// choice and constant-register uploads on one render device. The free functions reach the single
// manager and its device through ShaderManagerPtr and ShaderRenderDevice; without a device nothing
// is uploaded. Matrices come in by rows and go to the registers transposed, and State keeps copies
// of what was set. The fog setting changes a feature bit, and the feature bits with the draw mode
// pick the program. After a device loss, DeviceLostCheck hands two functors to the device, and the
// reset functor sets viewport, mode, lights and fog again.
ShaderManager* ShaderManagerPtr = nullptr;
RenderDevice* ShaderRenderDevice = nullptr;
uint32_t ShaderFeatureBits = 0;
int32_t ShaderDrawMode = 0;
uint8_t ShaderModeLock = 0;
int32_t FogLock = 0;
ShaderLightTableEntry ShaderLightTable[5];
ShaderLibraryFog ShaderLibFog = {0, 0.0f, 100000.0f, 0, 1};
float ShaderWindowWidth = 640.0f;
float ShaderWindowHeight = 480.0f;
const char* ShaderPackagePath = "./resource//shader/win32/obj.pak";

// The row is the program number: row 0 serves draw mode 0, rows 1 to 8 serve mode 1 in the order
// of the feature bits, and rows 9 to 12 serve modes 2 to 5. Feature bits 1 and 4 together give row
// 1 + 5 = 6, the "_s_p" shader, so the rows must keep this order.
static const char* const kProgramFiles[ShaderProgramCount][2] = {
    {"obj/TarvoUIVS.wvu", "obj/TarvoUIPS.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_s.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_f.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_s_f.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_p.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_s_p.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_f_p.wpu"},
    {"obj/TarvoVS.wvu", "obj/TarvoPS_s_f_p.wpu"},
    {"obj/TarvoVS_NoLighting.wvu", "obj/TarvoPS_Simple.wpu"},
    {"obj/TarvoVS_NoLighting.wvu", "obj/TarvoPS_Smoke.wpu"},
    {"obj/TarvoVS_ShadowGen.wvu", "obj/TarvoPS_ShadowGen.wpu"},
    {"obj/TarvoVS_NormalUV.wvu", "obj/TarvoPS_ca.wpu"},
};

constexpr int kMatrixSlots = 32;
// Blend (texture) matrix sets: the library uses 0 to 3 for its texture layers, the point lights
// the sets after the mesh's texture stages; set j lives in registers 160 + 4j to 163 + 4j,
// which stay inside both register files up to set 15.
constexpr int kBlendSets = 16;

struct ShaderManager::State {
    std::string folder = "/shader/win32/";
    int32_t fogEnable = 0;
    float fogFar = 100000.0f, fogNear = 0.0f;
    float fogColour[4] = {};
    LightRecord lights[4] = {};
    float stageEnable[4] = {}, stageA[4] = {}, stageB[4] = {}, stageC[4] = {}, stageD[4] = {}, stageE[4] = {};
    float stageMask[4][4] = {};
    float material[2][4] = {};
    float ambient[4] = {};
    float world[16] = {}, projection[16] = {}, blend[kBlendSets][16] = {};
    // The blend matrix last chosen for each of the stages 0 to 7; a stage starts with the matrix
    // of its own number.
    int32_t ints[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    SamplerStates sampler = {2, 2, 2, 2, 2, 2, 2};
    Texture* samplerTexture = nullptr;
    ShaderProgram* programs[ShaderProgramCount] = {};
    struct {
        int32_t x, y, w, h;
        float minZ, maxZ;
    } viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    DisplaySettings settings = {};
    // Kept as handed in, not transposed, at index id / 3. An entry is all zeros until it is
    // stored.
    float matrixTable[kMatrixSlots][16] = {};
    // The inverse transposes of the last two world matrices and the matrices they were made from:
    // objects of several parts set one matrix again and again, and the library sets the identity
    // between objects.
    float normalSource[2][16] = {}, normalMatrix[2][16] = {};
    bool normalValid[2] = {};
    int normalLast = 0; // the entry used last (a new matrix replaces the other)
};

static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static RenderDevice* Dev() {
    return ShaderRenderDevice;
}
// Null without a manager, so a free function that has tested this result may also use
// ShaderManagerPtr.
static ShaderManager::State* St() {
    return ShaderManagerPtr ? ShaderManagerPtr->state : nullptr;
}

static void VecX(bool pixel, int32_t reg, float x) {
    float v[4] = {x, 0.0f, 0.0f, 0.0f};
    if (Dev()) Dev()->SetConstantVector(pixel, reg, v);
}

// The lowest byte becomes out[0]: 0x80FF0000 gives {0, 0, 1, 0.502}.
void ColourToFloats(float out[4], uint32_t colour) {
    for (int i = 0; i < 4; ++i)
        out[i] = (float)((colour >> (8 * i)) & 0xFF) / 255.0f;
}

// ---------------------------------------------------------------------------------------------

ShaderManager::ShaderManager(RenderDevice* d) : device(d), state(new State()) {
    // Both globals are set before the calls below, since ShaderProjectionSet and
    // ShaderViewportReset find the state and the device through them and would otherwise return
    // without effect.
    ShaderManagerPtr = this;
    ShaderRenderDevice = d;
    SetWorldMatrix(kIdentity);
    ShaderProjectionSet(kIdentity);
    LoadPrograms();
    ShaderViewportReset();
}

ShaderManager::~ShaderManager() {
    for (ShaderProgram*& p : state->programs) {
        delete p;
        p = nullptr;
    }
    // The vertex caches hold this device's buffers and declarations: they go before the device,
    // or a display list cached now would draw with freed declarations on the next device.
    VertexCacheClear();
    // The current declaration may be one that went with the caches, so no pointer to it is kept.
    VertexDeclCurrent = nullptr;
    VertexDeclDirty = 1;
    if (ShaderRenderDevice == CurrentRenderDevice()) ReleaseCurrentRenderDevice();
    // The manager owns the device it was given, so the caller must not delete it as well.
    delete device;
    delete state;
    if (ShaderManagerPtr == this) ShaderManagerPtr = nullptr;
    ShaderRenderDevice = nullptr;
}

ShaderManager* ShaderManagerCreate(RenderDevice* device) {
    // The constructor stores the new object in ShaderManagerPtr, so the result of new is not
    // needed here. When a manager exists already, that one is returned and the device passed in is
    // not taken over.
    if (!ShaderManagerPtr) new ShaderManager(device);
    return ShaderManagerPtr;
}

void ShaderManagerDestroy() {
    delete ShaderManagerPtr;
}

ShaderProgram* ShaderManager::Program(int n) const {
    // Null for a number out of range, which makes UseProgram leave the shaders already set in
    // place.
    return (n >= 0 && n < ShaderProgramCount) ? state->programs[n] : nullptr;
}

void ShaderManager::UseProgram(int n) {
    ShaderProgram* p = Program(n);
    if (!p || !device) return;
    // A device with programs of its own draws with the one of this number.
    plat::GpuInstance().SelectProgram(n);
    device->SetShaders(p->vertexShader, p->pixelShader);
}

// Builds a program object for each row of the table even when the package or a member is missing,
// so a valid program number finds an object after this call. A shader whose member is missing is
// attached without code. A repeated call replaces the earlier programs.
void ShaderManager::LoadPrograms() {
    Package* package = PackageCreate();
    PakIndex* index = package ? package->Open(ShaderPackagePath) : nullptr;
    if (!index || index->MemberCount() == 0)
        EngineLogWrite(LOG_WARNING_2, "shader",
                       "shader package %s is missing or empty; drawing without shaders (build/shader_pak "
                       "resource/shader/win32/obj.pak writes one; build/demo_data writes it with a whole "
                       "demo data set)",
                       ShaderPackagePath);
    // Members a present package lacks (or holds empty), each named once in one line.
    std::string missing;
    auto member = [&](const char* name, PakEntry* entry) {
        if (!index) return false;
        if (index->PakFindMember(name, entry) && entry->data && entry->size > 0) return true;
        // Several programs share one vertex shader, so a name already in the list is not added
        // again. An empty package has had its own warning above, and its members are not listed.
        if (index->MemberCount() != 0 && missing.find(name) == std::string::npos)
            missing += std::string(missing.empty() ? "" : ", ") + name;
        return false;
    };
    for (int n = 0; n < ShaderProgramCount; ++n) {
        PakEntry entry;
        auto* vs = new VertexShader();
        if (member(kProgramFiles[n][0], &entry) && device &&
            device->CreateVertexShader(vs, entry.data, (int32_t)entry.size))
            vs->byteCount = (int32_t)entry.size;
        auto* ps = new PixelShader();
        ps->name = kProgramFiles[n][1];
        if (member(kProgramFiles[n][1], &entry) && device &&
            device->CreatePixelShader(ps, entry.data, (int32_t)entry.size))
            ps->byteCount = (int32_t)entry.size;
        delete state->programs[n];
        state->programs[n] = new ShaderProgram();
        state->programs[n]->AttachShaders(vs, ps);
    }
    if (!missing.empty())
        EngineLogWrite(LOG_WARNING_2, "shader",
                       "shader package %s lacks %s; the programs using them draw without that shader",
                       ShaderPackagePath, missing.c_str());
    // The member bytes belong to the package index; the device keeps its own copy of the code.
    delete package;
}

void ShaderManager::TransposeMatrix(const float m[16], float r[16]) {
    // Built in a local array, so r may be the same array as m.
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[j * 4 + i] = m[i * 4 + j];
    std::memcpy(r, t, sizeof(t));
}

float* ShaderManager::InvertMatrix(const float m[16], float r[16]) {
    float inv[16];
    Adjugate<0xFFFFu>(m, inv);
    // Expansion along the first row of m, with the cofactors from the adjugate. For a scale of 2
    // on three axes, det is 8 and inv[0] is 4, so r[0] becomes 4 / 8 = 0.5.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (std::fabs(det) <= 1.1920929e-7f) {
        // Zeros replace a division by almost zero, and the caller gets no other sign of it. A
        // scale of 0.004 on three axes has the determinant 6.4e-8 and ends here too.
        std::memset(r, 0, 16 * sizeof(float));
        return r;
    }
    float s = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        r[i] = inv[i] * s;
    return r;
}

void ShaderManager::SetWorldMatrix(const float m[16]) {
    float t[16], inv[16], it[16];
    TransposeMatrix(m, t);
    int k = 0;
    // The comparison is bitwise, so a matrix that differs only in -0 against 0 counts as new. That
    // costs another inversion but gives no wrong hit.
    while (k < 2 && !(state->normalValid[k] && std::memcmp(state->normalSource[k], t, sizeof(t)) == 0))
        ++k;
    if (k == 2) {
        // The entry not used last is overwritten, so an object's matrix and the identity can
        // alternate without either being inverted again.
        k = 1 - state->normalLast;
        // The inverse is taken of t, the transposed form the shaders receive, so that the normal
        // matrix matches the world matrix in their registers.
        InvertMatrix(t, inv);
        TransposeMatrix(inv, it);
        std::memcpy(state->normalSource[k], t, sizeof(t));
        std::memcpy(state->normalMatrix[k], it, sizeof(it));
        state->normalValid[k] = true;
    }
    state->normalLast = k;
    if (device) {
        // The matrix to the vertex and pixel shaders, then its inverse transpose, under one lock.
        const RenderDevice::ConstantRun runs[3] = {
            {false, 0, 4, t}, {true, 100, 4, t}, {false, 12, 4, state->normalMatrix[k]}};
        device->SetConstantRuns(runs, 3);
    }
    std::memcpy(state->world, m, sizeof(state->world));
}

void ShaderManager::SetBlendMatrix(int index, const float m[16], int mode) {
    if (index < 0 || index >= kBlendSets || !m) {
        EngineLogRefusal(LOG_WARNING_2, "shader", "blend matrix", "blend matrix set %d does not exist", index);
        return;
    }
    // Kept untransposed, because ShaderStageMatrixSet transposes it again when it gives this set
    // to a stage.
    std::memcpy(state->blend[index], m, sizeof(state->blend[index]));
    float t[16];
    TransposeMatrix(m, t);
    if (device) {
        device->SetConstantMatrix(false, 160 + 4 * index, t);
        device->SetConstantMatrix(true, 160 + 4 * index, t);
    }
    // Only set 0 carries the mode, with 0.5 added: mode 2 is sent as 2.5. Calls for the other sets
    // leave register 140 as it was.
    if (index == 0) VecX(false, 140, (float)mode + 0.5f);
}

void ShaderStageMatrixSet(int32_t stage, int32_t index) {
    ShaderManager::State* s = St();
    if (!s || stage < 0 || stage >= kBlendSets || index < 0 || index >= kBlendSets) {
        EngineLogRefusal(LOG_WARNING_2, "shader", "stage matrix", "stage %d cannot take blend matrix %d", stage,
                         index);
        return;
    }
    // The table has eight entries. Stages 8 to 15 get the upload but no record, and
    // ShaderStageMatrixGet answers -1 for them.
    if (stage < 8) s->ints[stage] = index;
    float t[16];
    ShaderManager::TransposeMatrix(s->blend[index], t);
    // Stage 2 with matrix 5 puts blend[5] into vertex registers 168 to 171. This is a copy, so a
    // later change of set 5 does not reach stage 2 until this function is called again.
    if (Dev()) Dev()->SetConstantMatrix(false, 160 + 4 * stage, t);
}

int32_t ShaderStageMatrixGet(int32_t stage) {
    ShaderManager::State* s = St();
    return s && stage >= 0 && stage < 8 ? s->ints[stage] : -1;
}

void ShaderManager::SetFog(int32_t enable, float nearZ, float farZ, const float colour[4]) {
    state->fogEnable = enable;
    state->fogNear = nearZ;
    state->fogFar = farZ;
    std::memcpy(state->fogColour, colour, sizeof(state->fogColour));
    uint32_t old = ShaderFeatureBits;
    if (enable)
        ShaderFeatureBits |= 2;
    else
        ShaderFeatureBits &= ~2u;
    // The fog bit is part of the program number, so a change of it needs a new choice of program.
    // Unless the mode is locked, this also makes 1 the stored draw mode. When the bit stays the
    // same, program and mode are left alone and only the constants are sent.
    if (ShaderFeatureBits != old) ShaderModeSet(1);
    float c50[4] = {(float)enable, nearZ, farZ, 0.0f};
    // With fog off the shader gets the fixed range 0 to 100000, while the state keeps the range
    // the caller gave.
    if (!enable) {
        c50[0] = 0.0f;
        c50[1] = 0.0f;
        c50[2] = 100000.0f;
    }
    if (device) {
        device->SetConstantVector(true, 50, c50);
        device->SetConstantVector(true, 51, colour);
    }
}

// ---------------------------------------------------------------------------------------------

void ShaderModeSet(int32_t mode) {
    // Under the lock the requested mode is dropped, but the program of the stored mode is chosen
    // again, so a change of the feature bits still takes effect.
    if (ShaderModeLock)
        mode = ShaderDrawMode;
    else
        ShaderDrawMode = mode;
    if (!ShaderManagerPtr) return;
    // Mode 1 adds the feature bits to 1, so bits 3 give program 4. Modes 2 to 5 give programs 9 to
    // 12. Another mode is stored but leaves the current program in place.
    if (mode == 0)
        ShaderManagerPtr->UseProgram(0);
    else if (mode == 1)
        ShaderManagerPtr->UseProgram(1 + (int)(ShaderFeatureBits & 7));
    else if (mode >= 2 && mode <= 5)
        ShaderManagerPtr->UseProgram(7 + mode);
}

void ShaderProjectionSet(const float m[16]) {
    ShaderManager::State* s = St();
    if (!s || !m) return;
    // Stored already transposed, unlike the world and blend matrices in the same state.
    ShaderManager::TransposeMatrix(m, s->projection);
    if (Dev()) Dev()->SetConstantMatrix(false, 8, s->projection);
}

static bool MatrixSlot(int32_t id, int32_t* slot) {
    // Three ids share a slot: 60, 61 and 62 give slot 20, and 95 is the last valid id. Negative
    // ids need their own test, because -1 / 3 is 0 in C++ and would pass as slot 0.
    if (id < 0 || id / 3 >= kMatrixSlots) {
        EngineLogRefusal(LOG_WARNING_2, "shader", "matrix id", "matrix id %d is outside the matrix table", id);
        return false;
    }
    *slot = id / 3;
    return true;
}

// Fills the table only; the registers keep their values until ShaderModelMatrixUpload or
// ShaderBlendMatrixSelect uses the id.
void ShaderModelMatrixStore4x4(int32_t id, const float m[16]) {
    ShaderManager::State* s = St();
    int32_t slot;
    if (!s || !m || !MatrixSlot(id, &slot)) return;
    std::memcpy(s->matrixTable[slot], m, sizeof(s->matrixTable[slot]));
}

void ShaderModelMatrixUpload(int32_t id) {
    ShaderManager::State* s = St();
    int32_t slot;
    if (!s || !MatrixSlot(id, &slot)) return;
    ShaderManagerPtr->SetWorldMatrix(s->matrixTable[slot]);
}

void ShaderModelMatrixSet4x4(int32_t id, const float m[16]) {
    ShaderManager::State* s = St();
    int32_t slot;
    if (!s || !m || !MatrixSlot(id, &slot)) return;
    std::memcpy(s->matrixTable[slot], m, sizeof(s->matrixTable[slot]));
    ShaderManagerPtr->SetWorldMatrix(s->matrixTable[slot]);
}

void ShaderBlendMatrixSelect(int32_t kind, int32_t index, int32_t id) {
    ShaderManager::State* s = St();
    if (!s) return;
    int mode;
    // Kinds 0, 1 and 4 become modes 0, 1 and 2; another kind changes nothing.
    if (kind == 0)
        mode = 0;
    else if (kind == 1)
        mode = 1;
    else if (kind == 4)
        mode = 2;
    else
        return;
    // For kind 4, id 60 means the identity, whatever slot 20 of the table holds.
    if (kind == 4 && id == 60) {
        ShaderManagerPtr->SetBlendMatrix(index, kIdentity, mode);
        return;
    }
    int32_t slot;
    if (!MatrixSlot(id, &slot)) return;
    ShaderManagerPtr->SetBlendMatrix(index, s->matrixTable[slot], mode);
}

void ShaderLightSet(const LightRecord* light, int32_t k) {
    ShaderManager::State* s = St();
    if (!s || !light || k < 0 || k > 3) return;
    s->lights[k] = *light;
    const float* f = s->lights[k].f;
    float v[4];
    // First float of each of the five vectors. The first two start three apart, so the fourth
    // component of vector 0 repeats f[3] and that of vector 1 repeats f[6]. The last vector takes
    // three floats, because f[16] ends the record, and its fourth component is 0. Light k = 1
    // fills registers 21, 25, 29, 33 and 37.
    static const int kFirst[5] = {0, 3, 6, 10, 14};
    for (int i = 0; i < 5; ++i) {
        int n = i == 4 ? 3 : 4;
        for (int j = 0; j < 4; ++j)
            v[j] = j < n ? f[kFirst[i] + j] : 0.0f;
        if (Dev()) Dev()->SetConstantVector(false, 20 + 4 * i + k, v);
    }
}

int32_t LightSpotInit(LightRecord* light, int32_t type, float angle) {
    if (!light) return -1;
    // An angle outside the range above 0 up to 90 degrees falls to the default case, whose
    // coefficients 1, 0, 0 do not depend on direction. The cosine is stored in f[13] all the same.
    if (angle <= 0.0f || angle > 90.0f) type = 0;
    float c = std::cos(angle * 3.14159265358979f / 180.0f);
    float d = 1.0f - c;
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    // Read the coefficients as a0 + a1 x + a2 x * x, where x is a cosine. At 60 degrees c and d
    // are both 0.5: type 2 gives -1 and 2, so the value is 0 at the cut-off x = 0.5 and 1 on the
    // axis x = 1. Types 3 and 4 join the same two ends by curves, while type 5 is 0 at both and
    // reaches 1 at x = 0.75.
    switch (type) {
    case 1:
        a0 = -1000.0f * c;
        a1 = 1000.0f;
        break;
    case 2:
        a0 = -c / d;
        a1 = 1.0f / d;
        break;
    case 3:
        a0 = 0.0f;
        a1 = -c / d;
        a2 = 1.0f / d;
        break;
    case 4:
        a0 = c * (c - 2.0f) / (d * d);
        a1 = 2.0f / (d * d);
        a2 = -1.0f / (d * d);
        break;
    case 5:
        a0 = -4.0f * c / (d * d);
        a1 = 4.0f * (c + 1.0f) / (d * d);
        a2 = -4.0f / (d * d);
        break;
    case 6:
        a0 = 1.0f - 2.0f * c * c / (d * d);
        a1 = 4.0f * c / (d * d);
        a2 = -2.0f / (d * d);
        break;
    default:
        type = 0;
        break;
    }
    light->f[10] = a0;
    light->f[11] = a1;
    light->f[12] = a2;
    light->f[13] = c;
    // Types 1 to 6 return 0 to 5. Type 0 returns -1, the same value as a null light.
    return type - 1;
}

void LightColorSet(LightRecord* light, uint32_t colour) {
    if (light) ColourToFloats(&light->f[6], colour);
}

void ShaderFogSet(int32_t enable, float nearZ, float farZ, uint32_t colour) {
    float c[4];
    ColourToFloats(c, colour);
    if (ShaderManagerPtr) ShaderManagerPtr->SetFog(enable, nearZ, farZ, c);
}

void kzFogOffLocked() {
    // The lock is read by the device reset functor, which then leaves the fog off. It does not
    // stop a later ShaderFogSet, and ShaderLibFog keeps its settings.
    FogLock = 1;
    ShaderFogSet(0, ShaderLibFog.nearZ, ShaderLibFog.farZ, ShaderLibFog.colour);
}

void ShaderMaterialColorSet(int32_t index, uint32_t colour) {
    ShaderManager::State* s = St();
    if (!s) return;
    float c[4];
    ColourToFloats(c, colour);
    if (index == 1) {
        // Colour 1 keeps its earlier fourth component, and the top byte of the new colour is
        // ignored. An index other than 1 sets colour 0 with all four components.
        c[3] = s->material[1][3];
        std::memcpy(s->material[1], c, sizeof(c));
        if (Dev()) Dev()->SetConstantVector(false, 67, c);
    } else {
        std::memcpy(s->material[0], c, sizeof(c));
        if (Dev()) Dev()->SetConstantVector(false, 66, c);
    }
}

void ShaderAmbientSet(uint32_t colour) {
    ShaderManager::State* s = St();
    if (!s) return;
    ColourToFloats(s->ambient, colour);
    if (Dev()) Dev()->SetConstantVector(false, 68, s->ambient);
}

void ColourScaleSet(float x) {
    // The fourth component stays 1, so only the first three are scaled.
    float v[4] = {x, x, x, 1.0f};
    if (Dev()) Dev()->SetConstantVector(true, 70, v);
}

void ShaderPixelConstIntSet(int32_t reg, int32_t value) {
    VecX(true, reg, (float)value);
}

void ShaderVertexByteSet(uint8_t value) {
    VecX(false, 155, (float)value);
}

void ShaderTexStageSet(int32_t stage, float a, float b, float c, const float mask[4], float d, float e) {
    ShaderManager::State* s = St();
    if (!s || stage < 0 || stage > 3) return;
    s->stageC[stage] = c;
    s->stageA[stage] = a;
    // Each value in its register's x; the uploads go together (the mask's four registers as one).
    float x[5][4] = {{c}, {a}, {b}, {d}, {e}};
    // The runs point into x and regs, so both arrays must live until SetConstantRuns below has
    // been called.
    float regs[16] = {};
    RenderDevice::ConstantRun runs[6] = {{false, 40 + stage, 1, x[0]}, {false, 52 + stage, 1, x[1]}};
    int32_t n = 2;
    // With a at 0.5 or less only c and a are sent. The other values of the stage keep their
    // earlier contents, both in the state and in the registers.
    if (a > 0.5f) {
        s->stageB[stage] = b;
        s->stageD[stage] = d;
        s->stageE[stage] = e;
        runs[n++] = {false, 44 + stage, 1, x[2]};
        runs[n++] = {false, 48 + stage, 1, x[3]};
        runs[n++] = {false, 56 + stage, 1, x[4]};
        for (int i = 0; i < 4; ++i) {
            // A null mask counts as four zeros. Each mask value goes to the first component of its
            // own register, hence the step of 4 in regs.
            float v = mask ? mask[i] : 0.0f;
            s->stageMask[stage][i] = v;
            regs[4 * i] = v;
        }
        // Each stage has four mask registers of its own: stage 0 uses 70 to 73 and stage 3 uses 82
        // to 85. This is the sixth run at most, which fills the array.
        runs[n++] = {false, 70 + 4 * stage, 4, regs};
    }
    if (Dev()) Dev()->SetConstantRuns(runs, n);
}

void TexStageSetup(int32_t kind, int32_t modeA, int32_t flagB, int32_t flagC, uint32_t maskBits,
                   int32_t flagD, int32_t valueSel) {
    float a = modeA == 1 ? 1.0f : 0.0f;
    // flagB and flagC are inverted, so zero gives 1, while flagD keeps its sense. In the mask
    // below, bit i sets entry i: maskBits 5 gives {1, 0, 1, 0}.
    float b = flagB ? 0.0f : 1.0f;
    float c = flagC == 0 ? 1.0f : 0.0f;
    float d = flagD ? 1.0f : 0.0f;
    float e = valueSel == 0 ? 0.0f : (valueSel == 1 ? 0.5f : 1.0f);
    float mask[4];
    for (int i = 0; i < 4; ++i)
        mask[i] = (maskBits & (1u << i)) ? 1.0f : 0.0f;
    // Kinds 4 and 5 set a pair of stages alike, 0 with 2 and 1 with 3. Another kind is the stage
    // number itself, and ShaderTexStageSet ignores it outside 0 to 3.
    if (kind == 4) {
        ShaderTexStageSet(0, a, b, c, mask, d, e);
        ShaderTexStageSet(2, a, b, c, mask, d, e);
    } else if (kind == 5) {
        ShaderTexStageSet(1, a, b, c, mask, d, e);
        ShaderTexStageSet(3, a, b, c, mask, d, e);
    } else {
        ShaderTexStageSet(kind, a, b, c, mask, d, e);
    }
}

void ShaderViewportReset() {
    ShaderManager::State* s = St();
    RenderDevice* dev = Dev();
    if (!s || !dev) return;
    dev->GetPresentParams(&s->settings);
    s->viewport = {0, 0, s->settings.width, s->settings.height, 0.0f, 1.0f};
    dev->SetViewport(0.0f, 0.0f, (float)s->settings.width, (float)s->settings.height);
    // A size of zero keeps the last usable window size, so the divisions for register 104 do not
    // meet a zero width.
    if (s->settings.width > 0 && s->settings.height > 0) {
        ShaderWindowWidth = (float)s->settings.width;
        ShaderWindowHeight = (float)s->settings.height;
    }
    float w = ShaderWindowWidth, h = ShaderWindowHeight;
    // Window size, horizontal scale against 640, and the vertical scale divided by the horizontal
    // one. A window of 1280 x 720 gives {1280, 720, 2, 0.75}.
    float c104[4] = {w, h, w / 640.0f, (h / 480.0f) / (w / 640.0f)};
    dev->SetConstantVector(false, 104, c104);
}

void ViewportSetPixels(const int32_t rect[4]) {
    if (Dev() && rect) Dev()->SetViewport((float)rect[0], (float)rect[1], (float)rect[2], (float)rect[3]);
}

void ViewportGetPixels(int32_t rect[4]) {
    if (!rect) return;
    // Without a device the whole window is the answer. The conversions below cut fractions off
    // towards zero.
    float x = 0, y = 0, w = ShaderWindowWidth, h = ShaderWindowHeight;
    if (Dev()) Dev()->GetViewport(&x, &y, &w, &h);
    rect[0] = (int32_t)x;
    rect[1] = (int32_t)y;
    rect[2] = (int32_t)w;
    rect[3] = (int32_t)h;
}

void DrawUserPrimitivesForward(VertexDeclaration* decl, int32_t primitive, int32_t primitiveCount,
                               const void* data) {
    if (Dev() && decl) Dev()->DrawUserPrimitives(decl, primitive, primitiveCount, data, decl->Stride());
}

SamplerStates* ShaderSamplerStates() {
    ShaderManager::State* s = St();
    return s ? &s->sampler : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Device functors and the main loop's lost check.

namespace {

struct CDeviceLostFunc : RenderDevice::OnDeviceLostFunc {
    bool operator()() override {
        if (Dev()) Dev()->NotifyDeviceLost();
        return true;
    }
};

int32_t LightSlotOfType(int32_t type) {
    switch (type) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

// Static storage, because ShaderLightTable keeps pointers to these records after the reset functor
// has returned.
LightRecord g_resetLights[5];

struct CDeviceResetFunc : RenderDevice::OnDeviceResetFunc {
    bool operator()() override {
        // The viewport comes first, so the window size and register 104 match the display settings
        // the device has now.
        ShaderViewportReset();
        ShaderModeSet(1);
        // Fresh light records: the library fills them again the next time it applies a light.
        for (int i = 0; i < 5; ++i) {
            g_resetLights[i] = LightRecord{};
            g_resetLights[i].f[6] = g_resetLights[i].f[7] = g_resetLights[i].f[8] = g_resetLights[i].f[9] =
                1.0f;
            ShaderLightTable[i].record = &g_resetLights[i];
        }
        // Sets pixel registers 0 to 7 to zero, so no value from before the reset is relied on.
        for (int r = 0; r < 8; ++r)
            VecX(true, r, 0.0f);
        ShaderLibFog.enable = 1;
        // A fog lock set by kzFogOffLocked holds across the reset; without it the fog settings of
        // the library are sent again.
        if (!FogLock)
            ShaderFogSet(ShaderLibFog.mode, ShaderLibFog.nearZ, ShaderLibFog.farZ, ShaderLibFog.colour);
        // Only table entry 0 is sent here, and only if its type is 1, 2, 4 or 8. Its record was
        // renewed above, so the slot gets colour 1 and zeros elsewhere.
        int32_t k = LightSlotOfType(ShaderLightTable[0].type);
        if (k >= 0) ShaderLightSet(ShaderLightTable[0].record, k);
        if (Dev()) {
            Dev()->NotifyDeviceReset();
            Dev()->SetRenderState(RS_CULLMODE, CULL_NONE);
        }
        return true;
    }
};

CDeviceLostFunc g_lostFunc;
CDeviceResetFunc g_resetFunc;

} // namespace

bool DeviceLostCheck(bool appActive) {
    // The main loop asks on every pass without sleeping: the check is named once per loss.
    static bool lossNamed = false;
    // True tells the caller not to draw. An inactive program gets it at once, and a lost device is
    // not checked until the program is active again.
    if (!appActive) return true;
    if (DeviceLostFlag) {
        if (!lossNamed) plat::DebugOutput("check device lost! \n");
        lossNamed = true;
        RenderDevice* dev = CurrentRenderDevice();
        // The flag falls only when CheckDevice reports success; until then each active pass tries
        // again.
        if (dev && dev->CheckDevice(&g_lostFunc, &g_resetFunc)) DeviceLostFlag = false;
    }
    // Allows the message again, so the next loss is named as well.
    if (!DeviceLostFlag) lossNamed = false;
    return DeviceLostFlag;
}

//! The shell's activity flag, read by the argument-less check; weak so that programs and tests
//! without the shell link (then the program counts as active).
extern int32_t AppActive __attribute__((weak));

bool DeviceLostCheck() {
    // The address is tested before the value, because a weak symbol that nothing defines has a
    // null address and must not be read.
    return DeviceLostCheck(&AppActive == nullptr || AppActive != 0);
}
