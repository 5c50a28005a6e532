/*
 * Wraps the renderer singleton in free functions, so that callers handle plain ScreenPixels and no
 * renderer types. ReadScreen moves the pixel buffer out of the renderer's image instead of copying
 * it.
 */
#include "ScreenAccess.h"

#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"

namespace uitest {
bool StartRendererGL() { return engine::Renderer::Get().StartGL(); }
void MakeBlackCamera() {
    auto* cam = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    cam->clearColor = {0, 0, 0, 1};
    cam->isMain = true;
}
bool RendererIsGLES() { return engine::Renderer::Get().gles(); }
void StopRendererGL() { engine::Renderer::Get().StopGL(); }
ScreenPixels ReadScreen() {
    auto img = engine::Renderer::Get().ReadScreenPixels();
    return {img.width, img.height, std::move(img.rgba)};
}
void SavePng(const ScreenPixels& s, const std::string& path) {
    std::vector<uint8_t> png = engine::Png::Encode(s.rgba, s.width, s.height);
    // Binary mode matters: text mode may translate newline bytes on some platforms and corrupt the
    // PNG.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}
}  // namespace uitest
