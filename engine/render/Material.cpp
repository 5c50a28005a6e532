/*
 * Builds materials from JSON text and shares them by name through one program-wide cache. On a
 * cache miss Find gets the text from textLoader and hands it to FromJson, while Register puts in a
 * ready-made material. Textures wait until mainTexture is first called.
 */
#include "engine/render/Material.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace {
std::map<std::string, std::shared_ptr<Material>>& Cache() {
    static std::map<std::string, std::shared_ptr<Material>> c;
    return c;
}
}  // namespace

void Material::SetColor(const std::string& property, const Color& c) {
    if (property == "_Color") color = c;
    else Log::Warning("Material", "material \"" + name + "\" has no colour \"" + property + "\"");
}

Color Material::GetColor(const std::string& property) const {
    if (property == "_Color") return color;
    return Color::Black();
}

const std::shared_ptr<Texture>& Material::mainTexture() {
    // A texture already set wins over the path. The flag is raised before loading, so a failed
    // load is not tried again on later calls.
    if (!texture && !texturePath.empty() && !textureTried_) {
        textureTried_ = true;
        texture = Texture::Load(texturePath);
    }
    return texture;
}

std::shared_ptr<Material> Material::FromJson(const std::string& name, const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        if (error) *error = why;
        return nullptr;
    };
    // With exceptions turned off by the last argument, malformed text comes back as a discarded
    // value.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto m = std::make_shared<Material>(name);
    // Keys are mapped to the names the reflector reads: {"_Color": c, "name": n} becomes {"color":
    // c}. The name comes from the argument, not the JSON.
    Json fields = Json::object();
    for (auto& [key, value] : j.items()) {
        if (key == "_Color") fields["color"] = value;
        else if (key == "_MainTex") fields["texture"] = value;
        else if (key == "unlit" || key == "transparent" || key == "renderQueue" || key == "opacity") fields[key] = value;
        else if (key != "name") Log::Warning("Material", "material \"" + name + "\": unknown key \"" + key + "\"");
    }
    std::string problem;
    Reflector r(Reflector::Mode::Load, fields, nullptr, [&](const std::string& f, const std::string& p) {
        // Keeps the first problem only; one is enough to reject the whole material.
        if (problem.empty()) problem = f + ": " + p;
    });
    r("color", m->color)("texture", m->texturePath)("unlit", m->unlit)("transparent", m->transparent)(
        "renderQueue", m->renderQueue)("opacity", m->opacity);
    if (!problem.empty()) return fail(problem);
    return m;
}

std::shared_ptr<Material> Material::Find(const std::string& name) {
    auto& cache = Cache();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Material> m;
    std::optional<std::string> text = textLoader ? textLoader("Materials/" + name) : std::nullopt;
    if (!text) {
        Log::Warning("Material", "material \"" + name + "\" not found");
    } else {
        std::string why;
        m = FromJson(name, *text, &why);
        if (!m) Log::Warning("Material", "material \"" + name + "\" could not be read: " + why);
    }
    // Null is stored too, so later calls return it without asking the loader until Register
    // replaces it or ClearCache runs.
    cache[name] = m;  // a missing material is reported once
    return m;
}

void Material::Register(std::shared_ptr<Material> m) {
    // An entry with the same name is replaced, but holders of the old material keep it.
    if (m) Cache()[m->name] = std::move(m);
}

void Material::ClearCache() { Cache().clear(); }

std::shared_ptr<Material> Material::Default() {
    // One instance shared by all callers, so a change to it shows everywhere. It lives outside the
    // cache and survives ClearCache.
    static std::shared_ptr<Material> d = std::make_shared<Material>("Default", Color(0.7f, 0.7f, 0.7f, 1));
    return d;
}

}  // namespace engine
