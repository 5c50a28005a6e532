/*
 * Walks an object tree depth first and turns it into JSON. One PathRefCodec serves the whole walk,
 * so references are all spelled from the same template root or set of scene roots. Layer 0, the
 * active state and enabled components count as defaults and are left out, as are empty component
 * and child lists.
 */
#include "engine/resources/ObjectWriter.h"

#include "engine/resources/PathRefCodec.h"

namespace engine {
namespace {
Json Write(const GameObject* go, RefCodec& codec) {
    Json j = Json::object();
    j["name"] = go->name;
    if (go->layer() != 0) j["layer"] = go->layer();
    if (!go->activeSelf()) j["active"] = false;
    const Transform* t = go->transform();
    const Vec3 p = t->localPosition(), s = t->localScale();
    const Quat q = t->localRotation();
    j["transform"] = {{"position", {p.x, p.y, p.z}}, {"rotation", {q.x, q.y, q.z, q.w}}, {"scale", {s.x, s.y, s.z}}};
    Json comps = Json::array();
    for (auto& c : go->components()) {
        // The transform is already written under its own key, so it must not appear again as a
        // component.
        if (dynamic_cast<const Transform*>(c.get())) continue;
        Json f = SaveFields(*c, &codec);
        // Set after SaveFields, because that call supplies the whole object these keys go into.
        f["type"] = c->TypeName();
        if (!c->enabled()) f["enabled"] = false;
        comps.push_back(std::move(f));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    if (t->childCount() > 0) {
        Json children = Json::array();
        for (int i = 0; i < t->childCount(); ++i) children.push_back(Write(t->GetChild(i)->gameObject(), codec));
        j["children"] = std::move(children);
    }
    return j;
}
}  // namespace

Json WriteObject(const GameObject* go) {
    if (!go) return nullptr;
    PathRefCodec codec = PathRefCodec::ForTemplate(const_cast<GameObject*>(go));
    return Write(go, codec);
}

Json WriteScene(const Scene& scene) {
    PathRefCodec codec = PathRefCodec::ForScene(scene.roots());
    Json objects = Json::array();
    for (GameObject* r : scene.roots()) objects.push_back(Write(r, codec));
    return {{"name", scene.name}, {"objects", std::move(objects)}};
}

}  // namespace engine
