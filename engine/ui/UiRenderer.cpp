/*
 * Turns the canvases' graphics into batches of screen-space triangles and draws them with OpenGL.
 * BuildBatches itself makes no GL calls, so its result can be inspected without a window. The
 * overlay added by Install calls Gl::Draw, which takes those batches, prepares the shader and
 * buffers when first needed and issues one draw call per batch. Sprites of one size become layers
 * of a shared array texture, while other pictures get 2D textures looked up by address; weak
 * pointers tell when a picture is gone. Draw needs the window's GL context to be current, since
 * Init compares it with the one its GL names came from.
 */
#include "engine/ui/UiRenderer.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Sprite.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Written by each Gl::Draw before it can return early, so it also counts batches that were built
// but not drawn because the shader failed.
int UiRenderer::batchesLastFrame = 0;
bool UiRenderer::joinBatches = true;

namespace {

bool Overlap(const Rect& a, const Rect& b) {
    // Touching counts: a pixel on the shared edge may be covered by both.
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

}  // namespace

// Walks the graphics in draw order, moves each mesh part into screen pixels and either appends it
// to an earlier batch or opens a new one. The order of the returned batches is the drawing order.
std::vector<UiBatch> UiRenderer::BuildBatches() {
    std::vector<UiBatch> batches;
    // The screen area each batch's parts cover, part by part. A part joins the latest batch of its texture and
    // clip when no batch after that one covers any of its area: drawn earlier, it ends up under nothing it
    // was not under before, so the picture stays the same and sprites or text of one texture share one call.
    std::vector<std::vector<Rect>> areas;
    // Must come before any mesh is read, so that the meshes are made from updated canvases.
    Canvas::ForceUpdateCanvases();
    for (Canvas* canvas : Canvas::RootCanvases()) {
        for (Graphic* g : canvas->GraphicsInDrawOrder()) {
            // Only the mask's own graphic is skipped; other graphics are visited on their own turn
            // and are not affected here.
            if (auto* m = g->GetComponent<Mask>(); m && m->enabled() && !m->showMaskGraphic) continue;
            UiMesh mesh;
            g->PopulateMesh(mesh);
            if (mesh.parts.empty()) continue;
            Rect clip;
            bool clipped = UiClipRectOf(g->gameObject(), clip);
            // An empty clip rectangle lets nothing through, so its parts would only add draw calls
            // without pixels.
            if (clipped && (clip.width <= 0 || clip.height <= 0)) continue;
            const Transform* t = g->transform();
            for (UiMesh::Part& part : mesh.parts) {
                if (part.indices.empty()) continue;
                std::vector<UiVertex> placed;
                placed.reserve(part.vertices.size());
                // Start values beyond any vertex, so the first one sets both corners. It has to be
                // lowest() and not min(), which for floats is the smallest positive number.
                Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
                for (UiVertex v : part.vertices) {
                    // The depth is dropped, and a rotated graphic is later represented by its
                    // upright bounding box. That box may be larger than the shape, which can
                    // prevent a join but never permits a wrong one.
                    Vec3 w = t->TransformPoint({v.position.x, v.position.y, 0});
                    v.position = {w.x, w.y};
                    lo = glm::min(lo, v.position);
                    hi = glm::max(hi, v.position);
                    placed.push_back(v);
                }
                Rect area{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
                // Only the visible part of the area counts, so content clipped away does not block
                // joins elsewhere. With an area from x 0 to 100 and a clip from 20 to 60, x 20 to
                // 60 remains; an area ending at 10 would give a width of -10, which is held at 0.
                if (clipped) {
                    const float x0 = std::max(area.xMin(), clip.xMin()), y0 = std::max(area.yMin(), clip.yMin());
                    const float x1 = std::min(area.xMax(), clip.xMax()), y1 = std::min(area.yMax(), clip.yMax());
                    area = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                }
                // Sprites of one size share an array texture, so they share a batch.
                const bool layer = joinBatches && part.texture.kind == UiTexture::Kind::Sprite && part.texture.sprite;
                // A part can share a batch only under the same clip, because the scissor is set
                // once per draw call. Two layered sprites need just equal width and height, as
                // each vertex carries its own layer; anything else needs the same texture.
                auto fits = [&](const UiBatch& b) {
                    if (b.clipped != clipped || (clipped && !(b.clip == clip))) return false;
                    if (!layer || !b.layered) return b.texture == part.texture;
                    return b.texture.sprite->width == part.texture.sprite->width &&
                           b.texture.sprite->height == part.texture.sprite->height;
                };
                // An index one past the end means that no batch was found to join.
                size_t into = batches.size();
                // Goes from the newest batch backwards and tests the fit before the overlap:
                // overlapping the batch being joined does no harm, since the part's triangles come
                // after those already in it. Say batch 0 has texture A, batch 1 has texture B and
                // a part with A arrives. If it touches nothing in batch 1 it joins batch 0; if it
                // does touch, the search stops and the part gets batch 2, so it stays on top.
                for (size_t i = batches.size(); i-- > 0;) {
                    if (fits(batches[i])) {
                        into = i;
                        break;
                    }
                    if (!joinBatches ||
                        std::any_of(areas[i].begin(), areas[i].end(), [&](const Rect& r) { return Overlap(r, area); }))
                        break;
                }
                if (into == batches.size()) {
                    // areas grows together with batches, as the search above reads both with the
                    // same index.
                    batches.push_back({part.texture, clipped, clip, {}, {}, layer, {}});
                    areas.emplace_back();
                }
                UiBatch& b = batches[into];
                areas[into].push_back(area);
                // Taken before the vertices are appended, since part indices count from the part's
                // own first vertex. With 8 vertices already in the batch, indices 0, 1, 2 become
                // 8, 9, 10.
                const uint32_t base = uint32_t(b.vertices.size());
                // Neighbouring parts with the same sprite share one run. Parts of 4 vertices with
                // sprites A, A, B give the runs (0, A) and (8, B). The first-vertex numbers always
                // rise, and Gl::Draw relies on that to read the runs in a single pass.
                if (layer && (b.sprites.empty() || b.sprites.back().second != part.texture.sprite))
                    b.sprites.push_back({base, part.texture.sprite});
                b.vertices.insert(b.vertices.end(), placed.begin(), placed.end());
                for (uint32_t i : part.indices) b.indices.push_back(base + i);
            }
        }
    }
    return batches;
}

namespace {

// Has no version line because Init puts one in front. Pixels map to clip space with the origin at
// the bottom left: on a screen 800 wide, x 0 becomes -1, 400 becomes 0 and 800 becomes 1. The
// layer is flat so that it reaches the fragments without interpolation.
const char* kVertex = R"(
in vec2 aPos;
in vec2 aUv;
in vec4 aColor;
in float aLayer;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vLayer;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLayer = aLayer;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With uCoverage set, the red channel of a one-channel texture becomes the alpha of a white texel,
// so the vertex colour alone tints the text. The array sampler names its precision because GLSL ES
// has no default for that type.
const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in float vLayer;
uniform sampler2D uTex;
uniform mediump sampler2DArray uLayers;
uniform int uCoverage;
uniform int uLayered;
out vec4 fragColor;
void main() {
    vec4 t = uLayered == 1 ? texture(uLayers, vec3(vUv, vLayer)) : texture(uTex, vUv);
    if (uCoverage == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    fragColor = t * vColor;
}
)";

// The layout is fixed by the attribute pointers in Init: position at byte 0, uv at 8, colour at
// 16, layer at 20, 24 bytes in all. Change both together.
struct GpuVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float layer;
};

// The sprites of one size as the layers of one array texture.
struct SpriteLayers {
    GLuint id = 0;
    int capacity = 0;
    // The index is the layer number in the texture. Entries are never removed, only reused once
    // their sprite has died, so a live sprite keeps its number.
    std::vector<std::weak_ptr<Sprite>> layers;
    bool overflowSaid = false;
};

// A 2D texture made from a sprite or a glyph texture. The version is used for glyph textures only;
// the owner pointer is typed void so that it can watch either kind.
struct GlTexture {
    GLuint id = 0;
    uint64_t version = 0;
    std::weak_ptr<void> owner;
};

// Holds the GL objects of one context. Apart from Forget, its work needs a current context, which
// is why setup happens inside Draw and not on construction.
class Gl {
public:
    // GL names belong to the context they were made in; a new context (a new window) starts over.
    void Forget() { *this = Gl(); }

    // Returns whether drawing is possible, and is cheap once it has succeeded or failed for the
    // current context. A changed context clears everything first, including an earlier failure.
    bool Init() {
        void* ctx = SDL_GL_GetCurrentContext();
        if (ctx != context_) {
            Forget();
            context_ = ctx;
        }
        // A nonzero program doubles as the sign that setup is complete, so the failed link below
        // has to set it back to 0.
        if (program_) return true;
        if (failed_) return false;  // said once; this context will not do better on the next frame
        const bool es = Renderer::Get().gles();
        // GLSL requires the version line first, and ES fragment shaders have no default precision
        // for floats, hence the second ES line.
        std::string head = es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
        GLuint vs = Compile(GL_VERTEX_SHADER, head + kVertex, "vertex");
        GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, head + kFragment, "fragment") : 0;
        // Only the vertex shader may need deleting: the fragment shader is 0 in both failing
        // cases.
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            failed_ = true;
            return false;
        }
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        // Attribute locations take effect at the next link, so they are bound before it. The
        // numbers must match the attribute pointers set up below.
        glBindAttribLocation(program_, 0, "aPos");
        glBindAttribLocation(program_, 1, "aUv");
        glBindAttribLocation(program_, 2, "aColor");
        glBindAttribLocation(program_, 3, "aLayer");
        glLinkProgram(program_);
        // The program keeps attached shaders alive, so they can be released right after linking
        // and go away with it.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            Log::Error("UiRenderer", "the UI shader did not link, the UI is not drawn: " + InfoLog(program_, true));
            glDeleteProgram(program_);
            program_ = 0;
            failed_ = true;
            return false;
        }
        uScreen_ = glGetUniformLocation(program_, "uScreen");
        uTex_ = glGetUniformLocation(program_, "uTex");
        uCoverage_ = glGetUniformLocation(program_, "uCoverage");
        uLayered_ = glGetUniformLocation(program_, "uLayered");
        uLayers_ = glGetUniformLocation(program_, "uLayers");
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers_);
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ebo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // The vertex array object remembers the element buffer binding, so it has to be bound
        // while vao_ is.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(2);
        // GL_TRUE scales the bytes to 0..1, so 255 arrives in the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<void*>(16));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(20));
        glBindVertexArray(0);
        const uint8_t white[4] = {255, 255, 255, 255};
        // One white texel leaves the vertex colour unchanged when multiplied, so untextured parts
        // go through the same shader as textured ones.
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        SetParams(false);
        return true;
    }

    void Draw(int width, int height) {
        // The batches hold shared pointers to their pictures until Draw returns, so no sprite in
        // use this frame can expire and lose its layer to another.
        std::vector<UiBatch> batches = UiRenderer::BuildBatches();
        UiRenderer::batchesLastFrame = int(batches.size());
        if (batches.empty() || !Init()) return;
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        // With culling on, triangles that a mirroring transform turns the other way round would
        // vanish.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha is blended with its own factors to keep an opaque target opaque: half-transparent
        // over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program_);
        glUniform2f(uScreen_, float(width), float(height));
        // The two samplers have different types and must not share a texture unit, or GL refuses
        // the draw call, even though the shader reads just one of them per batch.
        glUniform1i(uTex_, 0);
        glUniform1i(uLayers_, 1);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
        std::vector<GpuVertex> verts;
        int calls = 0;
        for (const UiBatch& b : batches) {
            verts.clear();
            verts.reserve(b.vertices.size());
            size_t run = 0;
            float layer = 0;
            GLuint layers = 0;
            // Steps through the sprite runs alongside the vertices; at the first vertex of a run
            // the layer changes and then holds until the next run begins.
            for (uint32_t i = 0; i < b.vertices.size(); ++i) {
                if (b.layered && run < b.sprites.size() && b.sprites[run].first == i)
                    layer = float(LayerOf(b.sprites[run++].second, layers));
                const UiVertex& v = b.vertices[i];
                // Clamping keeps the value within a byte and rounding picks the nearest step:
                // 0.196 * 255 = 49.98 becomes 50.
                auto q = [](float c) { return uint8_t(std::lround(Mathf::Clamp01(c) * 255.0f)); };
                verts.push_back({v.position.x, v.position.y, v.uv.x, v.uv.y, q(v.color.r), q(v.color.g), q(v.color.b),
                                 q(v.color.a), layer});
            }
            glUniform1i(uLayered_, b.layered ? 1 : 0);
            // Bound only after all vertices are done, because LayerOf may replace the array
            // texture while it grows. Layer numbers handed out before that stay valid, as growing
            // keeps every slot in place.
            if (b.layered) {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D_ARRAY, layers);
                glActiveTexture(GL_TEXTURE0);
            }
            // Each batch replaces the whole contents of both buffers, so one pair serves them all.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(GpuVertex)), verts.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * sizeof(uint32_t)), b.indices.data(),
                         GL_STREAM_DRAW);
            bool coverage = false;
            // TextureFor reports through coverage whether the texture has one channel. Layered
            // batches skip it and keep false, with the white texel standing in on the unused
            // sampler.
            glBindTexture(GL_TEXTURE_2D, b.layered ? white_ : TextureFor(b.texture, coverage));
            glUniform1i(uCoverage_, coverage ? 1 : 0);
            if (b.clipped) {
                glEnable(GL_SCISSOR_TEST);
                // Clip and vertices share the same pixel space with y upwards from the bottom, as
                // glScissor expects, so nothing is flipped.
                glScissor(GLint(std::floor(b.clip.x)), GLint(std::floor(b.clip.y)), GLsizei(std::ceil(b.clip.width)),
                          GLsizei(std::ceil(b.clip.height)));
            } else {
                // The scissor of a preceding clipped batch would otherwise still cut this one.
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawElements(GL_TRIANGLES, GLsizei(b.indices.size()), GL_UNSIGNED_INT, nullptr);
            ++calls;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
        glUseProgram(0);
        Renderer::Get().CountDrawCalls(calls);
        // A picture released elsewhere loses its texture here, at the end of the next frame that
        // draws something.
        Collect();
    }

private:
    static std::string InfoLog(GLuint id, bool program) {
        GLint len = 0;
        if (program) glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len);
        else glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(std::max(len, 1)), '\0');
        GLsizei got = 0;
        if (program) glGetProgramInfoLog(id, GLsizei(text.size()), &got, text.data());
        else glGetShaderInfoLog(id, GLsizei(text.size()), &got, text.data());
        // Cuts the string to the characters really written, dropping the space for the terminating
        // zero.
        text.resize(size_t(std::max(got, 0)));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        for (char& c : text)
            if (c == '\n') c = ' ';  // one line in the log
        return text.empty() ? "no details given" : text;
    }

    // Returns 0 after logging the reason and leaves no shader object behind in that case, so
    // callers need to test only for 0.
    static GLuint Compile(GLenum type, const std::string& src, const char* what) {
        GLuint s = glCreateShader(type);
        if (!s) {
            Log::Error("UiRenderer", std::string("no ") + what + " shader could be made, the UI is not drawn");
            return 0;
        }
        const char* p = src.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            Log::Error("UiRenderer", std::string("the UI ") + what + " shader did not compile, the UI is not drawn: " +
                                         InfoLog(s, false));
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Acts on whichever 2D texture is bound. The filters avoid mipmaps because only level 0 is
    // uploaded; with GL's default minifying filter such a texture would be incomplete.
    static void SetParams(bool linear) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Finds or uploads the 2D texture of a picture and returns its name; the caller binds it. A
    // kind without its picture falls through to the white texel.
    GLuint TextureFor(const UiTexture& t, bool& coverage) {
        coverage = false;
        if (t.kind == UiTexture::Kind::Sprite && t.sprite) {
            GlTexture& g = textures_[t.sprite.get()];
            // An expired owner means that a new sprite now sits at the address of a dead one, so
            // the entry is filled again under the same GL name. A live sprite is uploaded once;
            // later changes to its pixels are not noticed.
            if (!g.id || g.owner.expired()) {
                if (!g.id) glGenTextures(1, &g.id);
                glBindTexture(GL_TEXTURE_2D, g.id);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.sprite->width, t.sprite->height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, t.sprite->pixels.data());
                SetParams(true);
                g.owner = t.sprite;
            }
            return g.id;
        }
        if (t.kind == UiTexture::Kind::Glyphs && t.texture) {
            const Texture& tex = *t.texture;
            GlTexture& g = textures_[t.texture.get()];
            coverage = tex.format == Texture::Format::R8;
            // Glyph textures can change while alive, so a differing version also causes a full
            // upload.
            if (!g.id || g.version != tex.version() || g.owner.expired()) {
                if (!g.id) glGenTextures(1, &g.id);
                glBindTexture(GL_TEXTURE_2D, g.id);
                // Rows are packed without padding. A one-channel row 5 texels wide has 5 bytes,
                // but GL's default alignment of 4 would step 8 bytes per row.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                if (coverage)
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex.width, tex.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                                 tex.pixels.data());
                else
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width, tex.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                 tex.pixels.data());
                SetParams(true);
                g.version = tex.version();
                g.owner = t.texture;
            }
            return g.id;
        }
        return white_;
    }

    // The layer of the sprite in the array of its size, uploaded on first use; `id` gets the array texture. A
    // full array grows to twice its layers, the live sprites copied over.
    int LayerOf(const std::shared_ptr<Sprite>& s, GLuint& id) {
        SpriteLayers& a = layered_[{s->width, s->height}];
        int slot = -1;
        // Searches the whole list even after finding a free slot, since the sprite may already sit
        // in a later one.
        for (size_t i = 0; i < a.layers.size(); ++i) {
            std::shared_ptr<Sprite> held = a.layers[i].lock();
            if (held == s) {
                id = a.id;
                return int(i);
            }
            if (!held && slot < 0) slot = int(i);
        }
        if (slot < 0) {
            if (int(a.layers.size()) >= maxLayers_) {
                if (!a.overflowSaid)
                    Log::Error("UiRenderer", "more than " + std::to_string(maxLayers_) + " live pictures of " +
                                                 std::to_string(s->width) + " x " + std::to_string(s->height) +
                                                 " pixels; the rest show the first one's picture");
                a.overflowSaid = true;
                id = a.id;
                return 0;
            }
            slot = int(a.layers.size());
            a.layers.emplace_back();
        }
        // Stored before the texture grows, so that the copy loop below uploads the new sprite
        // along with the others.
        a.layers[size_t(slot)] = s;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (int(a.layers.size()) > a.capacity) {
            if (a.id) glDeleteTextures(1, &a.id);
            // Capacity goes 0, 8, 16, 32 and so on up to the context's limit; the ninth live
            // sprite of a size moves the array from 8 to 16 layers.
            a.capacity = std::min(std::max(8, a.capacity * 2), maxLayers_);
            glGenTextures(1, &a.id);
            glBindTexture(GL_TEXTURE_2D_ARRAY, a.id);
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, s->width, s->height, a.capacity, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Refills the new texture from the sprites' pixels in memory, not from the old
            // texture, which is already deleted. Layers of dead sprites stay unfilled until they
            // are reused.
            for (size_t i = 0; i < a.layers.size(); ++i)
                if (std::shared_ptr<Sprite> live = a.layers[i].lock())
                    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, GLint(i), live->width, live->height, 1, GL_RGBA,
                                    GL_UNSIGNED_BYTE, live->pixels.data());
        } else {
            glBindTexture(GL_TEXTURE_2D_ARRAY, a.id);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, slot, s->width, s->height, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            s->pixels.data());
        }
        id = a.id;
        return slot;
    }

    // Textures of pictures nobody holds any more.
    void Collect() {
        // Covers the 2D textures only. Array textures stay until Forget, their dead layers being
        // taken over by LayerOf. Erasing hands back the next iterator, so the loop advances itself
        // only when it keeps an entry.
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void* context_ = nullptr;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, white_ = 0;
    bool failed_ = false;  // the shaders failed in this context
    GLint uScreen_ = -1, uTex_ = -1, uCoverage_ = -1, uLayered_ = -1, uLayers_ = -1;
    // A starting value; Init replaces it with the limit of the context before LayerOf can run.
    GLint maxLayers_ = 256;
    // Keyed by the picture's address, which may be reused after its death; the owner in each entry
    // reveals that.
    std::map<const void*, GlTexture> textures_;
    std::map<std::pair<int, int>, SpriteLayers> layered_;
};

Gl& GetGl() {
    static Gl gl;
    return gl;
}
// Zero means no overlay is installed, which lets Install and Uninstall be called repeatedly.
int gOverlayId = 0;

}  // namespace

void UiRenderer::Install() {
    if (gOverlayId) return;
    gOverlayId = Renderer::Get().AddOverlay(
        [](int w, int h) {
            // Asked on every frame, so the overlay may be installed whichever way the renderer
            // draws.
            if (!Renderer::Get().usingGL()) return;
            GetGl().Draw(w, h);
        },
        100);
}

void UiRenderer::Uninstall() {
    if (!gOverlayId) return;
    Renderer::Get().RemoveOverlay(gOverlayId);
    gOverlayId = 0;
    // Forget makes no GL calls, so this works even if the context is already gone.
    GetGl().Forget();
}

}  // namespace engine
