// The OpenGL side of the renderer: one source for desktop GL 3.3 core and GL ES 3.0 shaders, meshes and
// textures uploaded on first use, a shadow map for the sun, off-screen targets, and the screen drawn into a
// target of its own so it can be read back at any time after the frame.
#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

namespace engine {

namespace {

uint64_t gGeneration = 0;  // of the live device; GPU objects of an older one are not ours to delete
bool gAlive = false;

// An object's ids mean something just in the device that made them. After that device is gone, the
// same numbers may name nothing or something else, so the destructors below ask here first.
bool Current(uint64_t gen) { return gAlive && gen == gGeneration; }

// A mesh's buffers, with one vertex array that records both the buffers and the attribute layout.
// MeshOf stores it on the mesh, so it can outlive the device.
struct GpuMesh {
    uint64_t gen = gGeneration;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<std::pair<size_t, GLsizei>> ranges;  // byte offset and index count per sub-mesh
    ~GpuMesh() {
        if (!Current(gen)) return;
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
    }
};

// Held by the Texture it was made for; TextureOf keeps the id while the pixels change and makes a
// new one for a new device.
struct GpuTexture {
    uint64_t gen = gGeneration;
    GLuint id = 0;
    ~GpuTexture() {
        if (Current(gen)) glDeleteTextures(1, &id);
    }
};

// A colour texture and a depth buffer to draw into. The colour is a texture so that it can be
// sampled afterwards; the depth is not read back and can be a renderbuffer.
struct GpuTarget {
    uint64_t gen = gGeneration;
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
    void Release() {
        if (!Current(gen)) return;
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        // Zeroed so a second Release, such as the one from the destructor, deletes nothing.
        fbo = color = depth = 0;
    }
    ~GpuTarget() { Release(); }
    // Leaves the new framebuffer bound. On false the ids are still held, and Release or the
    // destructor frees them.
    bool Create(int width, int height, GLenum depthFormat) {
        w = width;
        h = height;
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // There are no mipmaps, and the default minifying filter expects them; without this the
        // texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

// Shader texts carry no version line, as Shader puts the right one in front. The shadow position
// is moved along the unit normal by uShadowBias so a surface does not shade itself; a zero normal
// gives no shift instead of a division by zero.
const char* kSurfaceVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;      // per instance (or one value for a whole sprite batch)
layout(location = 8) in mat3 aNormalMat;  // per instance
uniform mat4 uViewProj;
uniform mat4 uShadowVP;
uniform float uShadowBias;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 world = aModel * vec4(aPos, 1.0);
    vNormal = aNormalMat * aNormal;
    vUv = aUv;
    vColor = aColor;
    float len = length(vNormal);
    vec3 n = len > 0.0 ? vNormal / len : vec3(0.0);
    vShadow = uShadowVP * vec4(world.xyz + n * uShadowBias, 1.0);
    gl_Position = uViewProj * world;
}
)";

// With uTexMode 1 the red channel becomes alpha over white, as font atlases need. uShadows is 0
// for none, 1 for one lookup and 2 for the average of 5 x 5 lookups; points outside the map count
// as lit. A strength of 0.6 leaves a fully shadowed surface 0.4 of the direct light, with ambient
// untouched. Back faces turn their normal round.
const char* kSurfaceFS = R"(
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uTexMode;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uShadows;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
out vec4 fragColor;
float Lit() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    if (uShadows == 1) return texture(uShadowMap, p);
    float sum = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z));
    return sum / 25.0;
}
void main() {
    vec4 t = texture(uTex, vUv);
    vec4 base = uTexMode == 1 ? vec4(1.0, 1.0, 1.0, t.r) : t;
    vec4 c = uColor * vColor * base;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float d = max(dot(n, -uLightDir), 0.0);
        float s = uShadows > 0 ? mix(1.0, Lit(), uShadowStrength) : 1.0;
        c.rgb *= uAmbient + uLightColor * (d * s);
    }
    fragColor = c;
}
)";

// Uses the same attribute locations as the surface shader, so a mesh's vertex array serves both.
const char* kDepthVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * aModel * vec4(aPos, 1.0); }
)";

// The shadow framebuffer draws to no colour buffer, so this output goes nowhere; the depth is what
// is kept.
const char* kDepthFS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A triangle over the whole viewport, made from the vertex index alone.
const char* kFullscreenVS = R"(
out vec2 vUv;
out vec2 vClip;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    vClip = p * 2.0 - 1.0;
    gl_Position = vec4(vClip, 1.0, 1.0);
}
)";

// Unprojects the pixel at the near and far planes to get its view direction. Above the horizon the
// colour runs to the zenith; below, it reaches the ground colour at d.y = -0.125. The sun is a
// tight disc, from the power of 600, within a wide faint glow.
const char* kSkyFS = R"(
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSun;
uniform vec3 uSunDir;
in vec2 vUv;
in vec2 vClip;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vClip, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vClip, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.55)) : mix(uHorizon, uGround, clamp(-d.y * 8.0, 0.0, 1.0));
    float s = max(dot(d, uSunDir), 0.0);
    c += uSun * (pow(s, 600.0) * 1.5 + pow(s, 12.0) * 0.18);
    fragColor = vec4(c, 1.0);
}
)";

const char* kFinishFS = R"(
uniform sampler2D uScene;
uniform int uPost;
uniform float uSaturation;
uniform float uContrast;
uniform float uVignette;
in vec2 vUv;
in vec2 vClip;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    if (uPost == 1) {
        float l = dot(c, vec3(0.299, 0.587, 0.114));
        c = mix(vec3(l), c, uSaturation);
        c = (c - 0.5) * uContrast + 0.5;
        c *= 1.0 - uVignette * 0.5 * dot(vClip, vClip);
    }
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// Twelve floats, 48 bytes, uploaded as they lie in memory; SetLayout must describe the same
// fields.
struct Vertex {
    float p[3], n[3], t[2], c[4];
};

// What each copy of an instanced draw reads: the model matrix and the one for its normals.
struct Instance {
    // Column by column, as glm stores matrices: 25 floats, so one instance takes 100 bytes.
    float model[16], normal[9];
};
// A matrix attribute takes one location per column: the model uses 4 to 7 and the normal matrix 8
// to 10, matching the layout lines in the shaders.
constexpr GLuint kModelAttr = 4, kNormalAttr = 8;

// Draws a frame in steps that share state. BeginFrame clears the screen target, SetScene may
// redirect the screen cameras into a separate picture, Render draws one camera, BeginOverlays
// brings that picture onto the screen target and sets up blending for the UI, and EndFrame copies
// the result to the window. BeginFrame resets the redirection, so SetScene has to follow it in
// each frame that wants one.
class GlDevice final : public Renderer::Device {
public:
    explicit GlDevice(int shadowSize) : shadowSize_(std::max(256, shadowSize)) {}
    // The targets are released by hand because member destructors run after this body, when gAlive
    // is already false and they would delete nothing. Meshes and textures that outlive the device
    // skip their GL calls for the same reason.
    ~GlDevice() override {
        screen_.Release();
        scene_.Release();
        glDeleteProgram(sky_);
        glDeleteProgram(finish_);
        if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
        if (shadowTex_) glDeleteTextures(1, &shadowTex_);
        glDeleteProgram(surface_);
        glDeleteProgram(depth_);
        glDeleteVertexArrays(1, &dynVao_);
        glDeleteBuffers(1, &dynVbo_);
        glDeleteBuffers(1, &dynEbo_);
        glDeleteBuffers(1, &instVbo_);
        gAlive = false;
    }

    // Needs a current GL context. On false the reason has been logged, and the caller drops the
    // device.
    bool Init() {
        es_ = !epoxy_is_desktop_gl();
        int version = epoxy_gl_version();
        // epoxy gives the version as major times ten plus minor, so 33 is 3.3.
        if ((es_ && version < 30) || (!es_ && version < 33)) {
            Log::Error("Renderer", "OpenGL " + std::string(es_ ? "ES 3.0" : "3.3") + " is needed; the context has " +
                                       std::to_string(version / 10) + "." + std::to_string(version % 10));
            return false;
        }
        // Raised before anything is created, so new objects carry this number and those of an
        // earlier device stop counting as current.
        ++gGeneration;
        gAlive = true;
        surface_ = Program(kSurfaceVS, kSurfaceFS, "surface");
        depth_ = Program(kDepthVS, kDepthFS, "depth");
        sky_ = Program(kFullscreenVS, kSkyFS, "sky");
        finish_ = Program(kFullscreenVS, kFinishFS, "picture finishing");
        if (!surface_ || !depth_ || !sky_ || !finish_) return false;
        // The order must match the enum of uniform indices below, since u_ is filled by position.
        const char* names[] = {"uViewProj", "uShadowVP", "uShadowBias", "uColor", "uTex",
                               "uTexMode", "uLit", "uLightDir", "uLightColor", "uAmbient", "uShadows", "uShadowMap",
                               "uShadowStrength", "uShadowTexel"};
        for (int i = 0; i < kUniformCount; ++i) u_[i] = glGetUniformLocation(surface_, names[i]);
        dViewProj_ = glGetUniformLocation(depth_, "uViewProj");
        glUseProgram(surface_);
        // Texture units are fixed once: 0 for the surface's texture, 1 for the shadow map. Left at
        // the default, both samplers would point at unit 0, which GL does not allow for samplers
        // of different types.
        glUniform1i(u_[kTex], 0);
        glUniform1i(u_[kShadowMap], 1);

        glGenVertexArrays(1, &dynVao_);
        glGenBuffers(1, &dynVbo_);
        glGenBuffers(1, &dynEbo_);
        glGenBuffers(1, &instVbo_);
        // The vertex array remembers the index buffer and the attribute pointers, so DrawSprites
        // just refills the buffers.
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynEbo_);
        SetLayout();
        glBindVertexArray(0);

        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        // With comparison on, linear filtering can blend neighbouring comparison results, which
        // softens the shadow's edge even with one lookup.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return whether the given depth is at or before the stored one, instead of
        // the depth itself; sampler2DShadow requires this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        GLenum none = GL_NONE;
        // The framebuffer has no colour attachment, so drawing and reading colour are switched off
        // for it.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) Log::Error("Renderer", "the shadow map cannot be created");
        return ok;
    }

    bool gl() const override { return true; }
    bool gles() const override { return es_; }

    void BeginFrame(int w, int h) override {
        w = std::max(1, w);
        h = std::max(1, h);
        // Made again when the size changes; otherwise the target is reused from frame to frame.
        if (!screen_.fbo || screen_.w != w || screen_.h != h) {
            screen_.Release();
            // The member was built before Init raised the generation, so its number must be
            // brought up to date or Release would skip it.
            screen_.gen = gGeneration;
            if (!screen_.Create(w, h, GL_DEPTH_COMPONENT24)) Log::Error("Renderer", "the screen target cannot be created");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, screen_.fbo);
        glViewport(0, 0, w, h);
        // Scissor and write masks also limit glClear, so they are reset first; otherwise state
        // left from earlier drawing could leave parts uncleared.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sceneActive_ = false;
    }

    // Sends the screen cameras into a picture of their own when it differs in size from the screen
    // or is to be finished. At the same size and without effects nothing changes, which saves the
    // extra copy.
    void SetScene(int sw, int sh, const PostFx* fx) override {
        sw = std::max(1, sw);
        sh = std::max(1, sh);
        if (sw == screen_.w && sh == screen_.h && !fx) return;
        if (!scene_.fbo || scene_.w != sw || scene_.h != sh) {
            scene_.Release();
            scene_.gen = gGeneration;
            if (!scene_.Create(sw, sh, GL_DEPTH_COMPONENT24)) {
                Log::Error("Renderer", "the scene picture of " + std::to_string(sw) + " x " + std::to_string(sh) +
                                           " cannot be created; drawing at the screen's size");
                scene_.Release();
                // sceneActive_ is still false here, so Render goes on drawing into the screen
                // target.
                return;
            }
        }
        sceneActive_ = true;
        fx_ = fx ? *fx : PostFx{};
        post_ = fx != nullptr;
        glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
        glViewport(0, 0, sw, sh);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // While a separate scene is active this reads it before finishing and without the UI;
    // otherwise it reads the screen target as it stands.
    PixelImage ReadScene() override {
        if (sceneActive_ && scene_.fbo) return Read(scene_.fbo, scene_.w, scene_.h);
        return ReadScreen();
    }

    // Draws one camera: shadow map, clear, opaque surfaces, transparent ones, then sprites. A
    // target that cannot be made skips the camera.
    void Render(const CameraPass& pass) override {
        softShadows_ = pass.softShadows;
        GLuint fbo = sceneActive_ ? scene_.fbo : screen_.fbo;
        if (pass.target) {
            GpuTarget* t = TargetOf(*pass.target);
            if (!t) return;
            fbo = t->fbo;
        }
        // Without light or casters the shadow pass is skipped, and the surfaces below are then
        // drawn without lookups.
        const bool shadows = pass.shadows && pass.lightOn && !pass.shadowCasters.empty();
        // Comes first because both the shadow map and the surfaces read their matrices from this
        // one buffer.
        UploadInstances(pass, shadows);
        if (shadows) DrawShadowMap(pass);

        // Bound after the shadow pass, which binds its own framebuffer and sets its own viewport.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLint vx = static_cast<GLint>(pass.viewport.x), vy = static_cast<GLint>(pass.viewport.y);
        GLsizei vw = std::max(1, static_cast<GLsizei>(pass.viewport.z)), vh = std::max(1, static_cast<GLsizei>(pass.viewport.w));
        glViewport(vx, vy, vw, vh);
        glScissor(vx, vy, vw, vh);
        // glClear ignores the viewport; the scissor keeps a camera with a partial rect from wiping
        // the rest of the target.
        glEnable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        if (pass.clearFlags == CameraClearFlags::SolidColor) {
            glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (pass.clearFlags == CameraClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        } else if (pass.clearFlags == CameraClearFlags::Skybox) {
            // The sky paints over the colour of the whole viewport, so clearing the depth is
            // enough.
            glClear(GL_DEPTH_BUFFER_BIT);
            DrawSky(pass);
        }

        // Selected after the shadow and sky passes, since both switch to programs of their own and
        // uniforms go to the one in use.
        glUseProgram(surface_);
        glUniformMatrix4fv(u_[kViewProj], 1, GL_FALSE, &pass.viewProjection[0][0]);
        glUniform3f(u_[kLightDir], pass.lightDirection.x, pass.lightDirection.y, pass.lightDirection.z);
        // With the light off, black leaves just the ambient part.
        Color lc = pass.lightOn ? pass.lightColor : Color(0, 0, 0, 1);
        glUniform3f(u_[kLightColor], lc.r, lc.g, lc.b);
        glUniform3f(u_[kAmbient], pass.ambient.r, pass.ambient.g, pass.ambient.b);
        glUniformMatrix4fv(u_[kShadowVP], 1, GL_FALSE, &pass.shadowViewProjection[0][0]);
        glUniform1f(u_[kShadowBias], shadows ? pass.shadowBias : 0.0f);
        glUniform1f(u_[kShadowStrength], pass.shadowStrength);
        glUniform2f(u_[kShadowTexel], 1.0f / static_cast<float>(shadowSize_), 1.0f / static_cast<float>(shadowSize_));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        // Back to unit 0, because the texture binds in DrawSurface and TextureOf act on whichever
        // unit is active.
        glActiveTexture(GL_TEXTURE0);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // left-handed: front faces wind clockwise on screen
        glDisable(GL_BLEND);
        // Null at the start, so the first draw sets the material uniforms whatever the previous
        // camera's sprites left in them.
        const Material* lastMat = nullptr;
        ForEachInstancedDraw(pass.opaque, pass.instancing, false, [&](size_t first, size_t count) {
            DrawSurface(pass.opaque, first, count, opaqueBase_, shadows, lastMat);
        });
        glEnable(GL_BLEND);
        // Alpha has its own factors so it adds up as coverage: 0.5 drawn over 0.5 gives 0.75.
        // Using the source alpha for both would square it.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by opaque ones but write no depth, so they do not
        // cut out others drawn after them.
        glDepthMask(GL_FALSE);
        lastMat = nullptr;
        ForEachInstancedDraw(pass.transparent, pass.instancing, false, [&](size_t first, size_t count) {
            DrawSurface(pass.transparent, first, count, transparentBase_, shadows, lastMat);
        });

        // Sprites show both sides and take no light or shadow. Blending stays on and depth writes
        // stay off from the transparent pass.
        glDisable(GL_CULL_FACE);
        glUniform1i(u_[kLit], 0);
        glUniform1i(u_[kShadows], 0);
        glUniform4f(u_[kColor], 1, 1, 1, 1);
        glBindVertexArray(dynVao_);
        // The sprite batches have no instance arrays: their model matrix is the attributes' current value.
        const glm::mat3 identity(1.0f);
        for (int i = 0; i < 3; ++i) glVertexAttrib3fv(kNormalAttr + static_cast<GLuint>(i), &identity[i][0]);
        for (const SpriteBatch& b : pass.sprites) DrawSprites(b);

        // Depth writes go back on because a depth clear obeys this mask.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

    // Finishes the scene if there is a separate one and leaves the state UI drawing needs: the
    // screen target, blending, and no depth test, culling or scissor.
    void BeginOverlays(int w, int h) override {
        glBindFramebuffer(GL_FRAMEBUFFER, screen_.fbo);
        glViewport(0, 0, w, h);
        if (sceneActive_) {
            // The smaller picture, scaled up (filtered) and finished, under the UI.
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glUseProgram(finish_);
            glUniform1i(glGetUniformLocation(finish_, "uScene"), 0);
            glUniform1i(glGetUniformLocation(finish_, "uPost"), post_ ? 1 : 0);
            glUniform1f(glGetUniformLocation(finish_, "uSaturation"), fx_.saturation);
            glUniform1f(glGetUniformLocation(finish_, "uContrast"), fx_.contrast);
            glUniform1f(glGetUniformLocation(finish_, "uVignette"), fx_.vignette);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, scene_.color);
            // A core profile draws nothing without a bound vertex array, even though the shader
            // takes its positions from the vertex index.
            glBindVertexArray(dynVao_);
            // The three indices give the corners (-1, -1), (3, -1) and (-1, 3); the part inside
            // the viewport fills it without a diagonal seam.
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_TRUE);
    }

    // Copies the screen target to the window one to one. The target keeps its content, so
    // ReadScreen still works afterwards.
    void EndFrame() override {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor would also clip the blit.
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, screen_.w, screen_.h, 0, 0, screen_.w, screen_.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    PixelImage ReadTarget(const RenderTexture& rt) override {
        GpuTarget* t = rt.gpu ? static_cast<GpuTarget*>(rt.gpu.get()) : nullptr;
        // A texture that was not drawn yet, or whose target belongs to an earlier device, gives an
        // empty image.
        if (!t || !Current(t->gen)) return {};
        return Read(t->fbo, t->w, t->h);
    }

    PixelImage ReadScreen() override { return screen_.fbo ? Read(screen_.fbo, screen_.w, screen_.h) : PixelImage{}; }

private:
    // Indices into u_, in the same order as the names in Init; the last entry is the count.
    enum {
        kViewProj, kShadowVP, kShadowBias, kColor, kTex, kTexMode, kLit, kLightDir, kLightColor,
        kAmbient, kShadows, kShadowMap, kShadowStrength, kShadowTexel, kUniformCount
    };

    GLuint Shader(GLenum type, const char* body, const char* what) {
        // The version must be the first line, so it is added here and one body serves both. ES has
        // no default float precision in fragment shaders and needs it stated.
        std::string src = es_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
        src += body;
        GLuint s = glCreateShader(type);
        const char* p = src.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error("Renderer", std::string("the ") + what + " shader does not compile: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Returns 0 when a shader does not compile or the pair does not link, with the GL log written
    // out; Init then gives up.
    GLuint Program(const char* vs, const char* fs, const char* what) {
        GLuint v = Shader(GL_VERTEX_SHADER, vs, what), f = Shader(GL_FRAGMENT_SHADER, fs, what);
        if (!v || !f) return 0;
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        // The shaders stay attached, so GL keeps them until the program itself is deleted.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(p, sizeof log, nullptr, log);
            Log::Error("Renderer", std::string("the ") + what + " shaders do not link: " + log);
            glDeleteProgram(p);
            return 0;
        }
        return p;
    }

    static void SetLayout() {
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, p)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, n)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, t)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, c)));
    }

    // Returns the mesh's buffers, building them when there are none, when they come from an
    // earlier device or when the mesh's version has moved on. The replaced buffers are freed once
    // nothing else holds them.
    GpuMesh* MeshOf(const Mesh& m) {
        auto* g = m.gpu ? static_cast<GpuMesh*>(m.gpu.get()) : nullptr;
        if (g && Current(g->gen) && m.gpuVersion == m.version()) return g;
        auto fresh = std::make_shared<GpuMesh>();
        std::vector<Vertex> verts(m.vertices.size());
        for (size_t i = 0; i < verts.size(); ++i) {
            Vertex& v = verts[i];
            std::memcpy(v.p, &m.vertices[i], sizeof v.p);
            // Meshes may have fewer normals, uvs or colours than vertices; the gaps get an upward
            // normal, uv 0 and white, which leaves the material's colour unchanged.
            Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
            Vec2 t = i < m.uv.size() ? m.uv[i] : Vec2(0);
            Color c = i < m.colors.size() ? m.colors[i] : Color::White();
            v.n[0] = n.x, v.n[1] = n.y, v.n[2] = n.z;
            v.t[0] = t.x, v.t[1] = t.y;
            v.c[0] = c.r, v.c[1] = c.g, v.c[2] = c.b, v.c[3] = c.a;
        }
        std::vector<uint32_t> indices;
        for (int s = 0; s < m.subMeshCount(); ++s) {
            const auto& tri = m.GetTriangles(s);
            // Taken before the indices are added, so the offset is where this sub-mesh starts:
            // after a first one with 6 indices, the second begins at byte 24.
            fresh->ranges.push_back({indices.size() * sizeof(uint32_t), static_cast<GLsizei>(tri.size())});
            // An index beyond the vertices is turned into 0, so a faulty triangle does not read
            // past the vertex buffer of a mesh that has vertices.
            for (uint32_t i : tri) indices.push_back(i < verts.size() ? i : 0);
        }
        glGenVertexArrays(1, &fresh->vao);
        glGenBuffers(1, &fresh->vbo);
        glGenBuffers(1, &fresh->ebo);
        // Bound before the index buffer, whose binding the vertex array records, and unbound
        // afterwards so later binds do not alter it.
        glBindVertexArray(fresh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh->ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        SetLayout();
        glBindVertexArray(0);
        m.gpu = fresh;
        m.gpuVersion = m.version();
        return fresh.get();
    }

    // Returns the GL id and uploads the pixels first if they changed. Binding is left to the
    // caller, since an unchanged texture returns early without being bound.
    GLuint TextureOf(const Texture* t) {
        // White multiplies to no change, so surfaces without a texture need no shader of their
        // own.
        if (!t) t = Texture::White().get();
        auto* g = t->gpu ? static_cast<GpuTexture*>(t->gpu.get()) : nullptr;
        if (g && Current(g->gen) && t->gpuVersion == t->version()) return g->id;
        // A changed texture keeps its id and just gets new pixels; a new id is made when there is
        // none from this device.
        if (!g || !Current(g->gen)) {
            auto fresh = std::make_shared<GpuTexture>();
            glGenTextures(1, &fresh->id);
            t->gpu = fresh;
            g = fresh.get();
        }
        // Pixels are stored from the top row down; textures are sampled with v = 0 at the bottom.
        const int ch = t->channels();
        const size_t row = static_cast<size_t>(t->width) * static_cast<size_t>(ch);
        std::vector<uint8_t> flipped(row * static_cast<size_t>(t->height));
        // If the pixel array is shorter than the size calls for, nothing is copied and the texture
        // is uploaded as zeros.
        for (int y = 0; y < t->height && t->pixels.size() >= flipped.size(); ++y)
            std::memcpy(&flipped[static_cast<size_t>(y) * row], &t->pixels[static_cast<size_t>(t->height - 1 - y) * row], row);
        glBindTexture(GL_TEXTURE_2D, g->id);
        // Rows are packed without padding. The default alignment of 4 would misread one-channel
        // images whose width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (ch == 4)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE, flipped.data());
        GLint filter = t->filterLinear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t->gpuVersion = t->version();
        return g->id;
    }

    // Creates the GPU side of a render texture on first use. On failure the partly made target
    // frees itself, and rt.gpu stays as it was.
    GpuTarget* TargetOf(const RenderTexture& rt) {
        auto* g = rt.gpu ? static_cast<GpuTarget*>(rt.gpu.get()) : nullptr;
        if (g && Current(g->gen)) return g;
        auto fresh = std::make_shared<GpuTarget>();
        GLenum depth = rt.depthBits() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
        if (!fresh->Create(rt.width(), rt.height(), depth)) {
            Log::Error("Renderer", "a render target of " + std::to_string(rt.width()) + " x " + std::to_string(rt.height()) +
                                       " cannot be created");
            return nullptr;
        }
        rt.gpu = fresh;
        return fresh.get();
    }

    // Fills the viewport behind everything else: depth is neither tested nor written, so what is
    // drawn next covers the sky. Changes the program in use.
    void DrawSky(const CameraPass& pass) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glUseProgram(sky_);
        const Mat4 inv = glm::inverse(pass.viewProjection);
        glUniformMatrix4fv(glGetUniformLocation(sky_, "uInvViewProj"), 1, GL_FALSE, &inv[0][0]);
        auto rgb = [&](const char* name, const Color& c) { glUniform3f(glGetUniformLocation(sky_, name), c.r, c.g, c.b); };
        rgb("uZenith", pass.sky.zenith);
        rgb("uHorizon", pass.sky.horizon);
        rgb("uGround", pass.sky.ground);
        rgb("uSun", pass.lightOn ? pass.sky.sun : Color(0, 0, 0, 1));
        // The light direction points away from the sun, while the shader compares view directions
        // with the way towards it.
        const Vec3 toSun = -pass.lightDirection;
        glUniform3f(glGetUniformLocation(sky_, "uSunDir"), toSun.x, toSun.y, toSun.z);
        glBindVertexArray(dynVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    // Fills the shadow map with the casters' depths as seen from the light. UploadInstances must
    // have put the casters into the instance buffer before.
    void DrawShadowMap(const CameraPass& pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, shadowSize_, shadowSize_);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);  // thin and open shapes cast shadows too
        glDisable(GL_BLEND);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, more on steep slopes, so lit
        // surfaces do not shade themselves in stripes.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(depth_);
        glUniformMatrix4fv(dViewProj_, 1, GL_FALSE, &pass.shadowViewProjection[0][0]);
        ForEachInstancedDraw(pass.shadowCasters, pass.instancing, true, [&](size_t first, size_t n) {
            const DrawItem& item = pass.shadowCasters[first];
            GpuMesh* g = MeshOf(*item.mesh);
            auto [offset, count] = g->ranges[static_cast<size_t>(item.subMesh)];
            // Casters lie at the start of the instance buffer, so first needs no base added. The
            // depth shader reads no normals.
            BindInstances(*g, first, false);
            glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset),
                                    static_cast<GLsizei>(n));
        });
        // Switched off again so the offset does not shift the depths of the visible surfaces.
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // The instances of a pass in one buffer, shadow casters first, then the opaque and the transparent draws.
    void UploadInstances(const CameraPass& pass, bool shadows) {
        instances_.clear();
        auto add = [&](const std::vector<DrawItem>& items, bool normals) {
            for (const DrawItem& item : items) {
                Instance in{};
                std::memcpy(in.model, &item.model[0][0], sizeof in.model);
                if (normals) {
                    // The inverse transpose keeps normals at right angles to the surface under
                    // uneven scaling, where the model matrix itself would tilt them.
                    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(item.model)));
                    std::memcpy(in.normal, &n[0][0], sizeof in.normal);
                }
                instances_.push_back(in);
            }
        };
        if (shadows) add(pass.shadowCasters, false);
        // Where each list starts in the buffer: with 10 casters and 40 opaque items, the opaque
        // base is 10 and the transparent base 50. DrawSurface adds these to its own index.
        opaqueBase_ = instances_.size();
        add(pass.opaque, true);
        transparentBase_ = instances_.size();
        add(pass.transparent, true);
        if (instances_.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
        // Replacing the whole store lets the driver hand out fresh memory instead of waiting for
        // draws that still read the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                     GL_STREAM_DRAW);
    }

    // Points the mesh's instance attributes at the instances from `first` on.
    void BindInstances(const GpuMesh& g, size_t first, bool normals) {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
        const GLsizei stride = sizeof(Instance);
        // Neither GL 3.3 nor ES 3.0 can start a draw at a later instance, so the pointers are
        // moved instead: first = 3 starts at byte 300.
        const size_t base = first * sizeof(Instance);
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(kModelAttr + i);
            // A mat4 goes in as four vec4 columns, 16 bytes apart.
            glVertexAttribPointer(kModelAttr + i, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(Instance, model) + i * 4 * sizeof(float)));
            // A divisor of 1 steps the attribute once per instance instead of once per vertex.
            glVertexAttribDivisor(kModelAttr + i, 1);
        }
        for (GLuint i = 0; i < 3; ++i) {
            if (!normals) {
                // The mesh's vertex array remembers the arrays a surface draw enabled, so the
                // shadow pass has to turn them off itself.
                glDisableVertexAttribArray(kNormalAttr + i);
                continue;
            }
            glEnableVertexAttribArray(kNormalAttr + i);
            glVertexAttribPointer(kNormalAttr + i, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(Instance, normal) + i * 3 * sizeof(float)));
            glVertexAttribDivisor(kNormalAttr + i, 1);
        }
    }

    // Draws n instances in one call. Mesh, material, winding and shadow setting come from the
    // first item, so the whole run has to agree on them.
    void DrawSurface(const std::vector<DrawItem>& items, size_t first, size_t n, size_t base, bool shadows,
                     const Material*& lastMat) {
        const DrawItem& item = items[first];
        GpuMesh* g = MeshOf(*item.mesh);
        Material* m = item.material;
        // Uniforms and texture stay in place between draws, so runs with the same material set
        // them once.
        if (m != lastMat) {
            lastMat = m;
            glUniform4f(u_[kColor], m->color.r, m->color.g, m->color.b, m->color.a * m->opacity);
            const auto& tex = m->mainTexture();
            glBindTexture(GL_TEXTURE_2D, TextureOf(tex.get()));
            glUniform1i(u_[kTexMode], tex && tex->format == Texture::Format::R8 ? 1 : 0);
            glUniform1i(u_[kLit], m->unlit ? 0 : 1);
        }
        // Picks the shader's shadow mode: 0 for none, 1 for one lookup, 2 for the soft average.
        glUniform1i(u_[kShadows], shadows && item.receiveShadows ? (softShadows_ ? 2 : 1) : 0);
        // A mirroring transform turns the winding round.
        glFrontFace(item.mirrored ? GL_CCW : GL_CW);
        auto [offset, count] = g->ranges[static_cast<size_t>(item.subMesh)];
        BindInstances(*g, base + first, true);
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset),
                                static_cast<GLsizei>(n));
    }

    // Expands each group of four vertices into two triangles and draws the batch from the shared
    // dynamic buffers, which are refilled for each batch.
    void DrawSprites(const SpriteBatch& b) {
        std::vector<Vertex> verts(b.vertices.size());
        for (size_t i = 0; i < verts.size(); ++i) {
            const SpriteVertex& s = b.vertices[i];
            verts[i] = {{s.position.x, s.position.y, s.position.z}, {0, 0, -1}, {s.uv.x, s.uv.y},
                        {s.color.r, s.color.g, s.color.b, s.color.a}};
        }
        std::vector<uint32_t> idx;
        idx.reserve(verts.size() / 4 * 6);
        // The second quad gets 4, 5, 6 and 4, 6, 7. The bound q + 3 drops a last group of fewer
        // than four vertices.
        for (uint32_t q = 0; q + 3 < verts.size(); q += 4) idx.insert(idx.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
        // Also brings back dynEbo_ as the index buffer, which the second upload below relies on.
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STREAM_DRAW);
        glBindTexture(GL_TEXTURE_2D, TextureOf(b.texture));
        glUniform1i(u_[kTexMode], b.texture && b.texture->format == Texture::Format::R8 ? 1 : 0);
        // The arrays at these locations are off in dynVao_, so the shader reads this constant for
        // each vertex of the batch.
        for (int i = 0; i < 4; ++i) glVertexAttrib4fv(kModelAttr + static_cast<GLuint>(i), &b.model[i][0]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
    }

    // Reads a framebuffer into an image with the top row first. GL delivers rows from the bottom
    // up, so they are copied in reverse. The call waits until the GPU has finished drawing.
    static PixelImage Read(GLuint fbo, int w, int h) {
        PixelImage img;
        img.width = w;
        img.height = h;
        std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        GLint previous = 0;
        // The read binding is put back afterwards, so reading in the middle of a frame does not
        // disturb what was bound.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        img.rgba.resize(raw.size());
        const size_t row = static_cast<size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
        return img;
    }

    bool es_ = false;
    int shadowSize_;
    GLuint surface_ = 0, depth_ = 0;
    GLint u_[kUniformCount] = {};
    GLint dViewProj_ = -1;
    GLuint dynVao_ = 0, dynVbo_ = 0, dynEbo_ = 0;
    GLuint instVbo_ = 0;
    // Kept between passes so its memory is reused; UploadInstances empties and refills it for each
    // camera.
    std::vector<Instance> instances_;
    size_t opaqueBase_ = 0, transparentBase_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    // Taken from the current pass by Render and read by DrawSurface.
    bool softShadows_ = false;
    GpuTarget screen_;
    GpuTarget scene_;  // the screen cameras' picture when it is smaller than the screen or finished
    // True from a SetScene that set up a separate picture until the next BeginFrame; Render,
    // ReadScene and BeginOverlays go by it.
    bool sceneActive_ = false;
    bool post_ = false;
    PostFx fx_;
    GLuint sky_ = 0, finish_ = 0;
};

}  // namespace

// Returns null when the context is too old or a shader or the shadow map cannot be made; the
// half-built device then frees what it had created.
std::unique_ptr<Renderer::Device> CreateGlDevice(int shadowMapSize) {
    auto dev = std::make_unique<GlDevice>(shadowMapSize);
    if (!dev->Init()) return nullptr;
    return dev;
}

}  // namespace engine
