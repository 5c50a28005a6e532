/*
 * Starts and stops the render module. StartRender registers the component types, installs the
 * hooks through which materials, textures and mesh colliders get their data, and then starts the
 * GL renderer if there is a context. StopRender undoes the GL part and empties the caches, but
 * leaves the registrations and hooks in place.
 */
#include "engine/render/RenderLayer.h"

#include <SDL2/SDL.h>

#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/TextMesh.h"
#include "engine/resources/Resources.h"
#include "engine/physics/Collider.h"

namespace engine {

void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshFilter>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<Light>();
    ComponentRegistry::Register<ParticleSystem>();
    ComponentRegistry::Register<TextMesh>();
    ComponentRegistry::Register<PostProcessVolume>();
}

namespace {

void InstallLoaders() {
    Material::textLoader = [](const std::string& path) { return Resources::LoadText(path); };
    Texture::pictureLoader = [](const std::string& path) -> std::shared_ptr<Texture> {
        std::shared_ptr<Sprite> s = Resources::LoadSprite(path);
        // A picture that cannot be loaded is passed on as null, not as an empty texture.
        if (!s) return nullptr;
        auto t = std::make_shared<Texture>();
        t->width = s->width;
        t->height = s->height;
        t->pixels = s->pixels;
        return t;
    };
    // Mesh colliders take the hull of the drawn mesh, in the object's own space.
    MeshCollider::pointsProvider = [](GameObject* go) {
        // Stays empty for a null object, an object without a MeshFilter or a filter without a
        // mesh.
        std::vector<Vec3> points;
        if (MeshFilter* f = go ? go->GetComponent<MeshFilter>() : nullptr)
            if (auto mesh = f->sharedMesh()) points = mesh->vertices;
        return points;
    };
}

}  // namespace

void StartRender(bool headless) {
    // This and the loaders also run headless, where the renderer keeps its device that draws
    // nothing.
    RegisterRenderComponents();
    InstallLoaders();
    // The window opened its GL context before the layers started.
    if (!headless && SDL_GL_GetCurrentContext()) Renderer::Get().StartGL();
}

void StopRender() {
    // Puts the device that draws nothing back in place before the cached materials and textures
    // are let go.
    Renderer::Get().StopGL();
    Material::ClearCache();
    Texture::ClearCache();
}

}  // namespace engine
