/*
 * Translates between object pointers and the "@path" strings stored in JSON. A codec works in one
 * of two modes: with root_ set, paths start below that root; with root_ null, their first name
 * picks one of roots_. Encode climbs from the target through PathTo and falls back to a template
 * path for objects outside the tree, while Decode splits the text and descends through FindByPath.
 */
#include "engine/resources/PathRefCodec.h"

#include <cstring>

#include "engine/resources/Resources.h"

namespace engine {

GameObject* PathRefCodec::FindByPath(const std::string& path) const {
    if (root_) {
        if (path.empty()) return root_;
        Transform* t = root_->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    // Without a slash, find gives npos and substr takes the whole path, so "Root" alone names the
    // root object itself.
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (!r || r->name != first) continue;
        if (slash == std::string::npos) return r;
        // Roots may share a name: when the rest of the path is not found below this one, the
        // search goes on to the next.
        if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// Collects objects from the target upwards, then joins them in reverse: a chain of b, a becomes
// "@a/b". The root of a template yields "@" alone, so an empty result can only mean "outside".
std::string PathRefCodec::PathTo(const GameObject* go) const {
    std::vector<const GameObject*> chain;
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        const GameObject* g = t->gameObject();
        if (root_ && g == root_) {
            std::string p;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) p += (p.empty() ? "" : "/") + (*it)->name;
            return "@" + p;
        }
        chain.push_back(g);
    }
    // The climb ended without meeting root_, so the object is not part of this template.
    if (root_) return "";
    const GameObject* top = chain.back();
    bool isRoot = false;
    for (GameObject* r : roots_) isRoot = isRoot || r == top;
    if (!isRoot) return "";
    std::string p;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p += (p.empty() ? "" : "/") + (*it)->name;
    return "@" + p;
}

Json PathRefCodec::Encode(const Object* target) {
    if (!target) return nullptr;
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    const Component* comp = nullptr;
    if (!go) {
        comp = dynamic_cast<const Component*>(target);
        if (!comp) return nullptr;
        go = comp->gameObject();
        if (dynamic_cast<const Transform*>(comp)) comp = nullptr;  // "@path" already reads as its transform
    }
    std::string path = PathTo(go);
    if (path.empty()) {
        // Only the root object of a cached template can be named this way; a component of one is
        // written as null.
        std::string tmpl = Resources::PathOf(go);
        if (!tmpl.empty() && !comp) return Json{{"template", tmpl}};
        return nullptr;  // outside this tree: nothing a file could name
    }
    if (comp) {
        // Counts the components of the same type that come before this one. The first gets no
        // suffix, the second "[1]", matching the countdown in Decode.
        int index = 0;
        for (auto& c : go->components()) {
            if (c.get() == comp) break;
            if (std::strcmp(c->TypeName(), comp->TypeName()) == 0) ++index;
        }
        path += ":" + std::string(comp->TypeName());
        if (index > 0) path += "[" + std::to_string(index) + "]";
    }
    return path;
}

Object* PathRefCodec::Decode(const Json& j, std::string& error) {
    if (j.is_null()) return nullptr;
    if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
        const std::string path = j["template"].get<std::string>();
        GameObject* t = Resources::Load(path, &error);
        if (!t && error.empty()) error = "no template \"" + path + "\"";
        return t;
    }
    if (!j.is_string() || j.get_ref<const std::string&>().empty() || j.get_ref<const std::string&>()[0] != '@') {
        error = "expected a reference \"@path\" or {\"template\": path}";
        return nullptr;
    }
    const std::string& text = j.get_ref<const std::string&>();
    std::string path = text.substr(1), type;
    int index = 0;
    // "@a/b:BoxCollider[1]" is cut into path "a/b", type "BoxCollider" and index 1.
    if (size_t colon = path.find(':'); colon != std::string::npos) {
        type = path.substr(colon + 1);
        path.resize(colon);
        if (size_t br = type.find('['); br != std::string::npos) {
            char* end = nullptr;
            index = static_cast<int>(std::strtol(type.c_str() + br + 1, &end, 10));
            if (*end != ']' || end[1] != '\0' || index < 0) {
                error = "bad component index in \"" + text + "\"";
                return nullptr;
            }
            type.resize(br);
        }
    }
    GameObject* go = FindByPath(path);
    if (!go) {
        error = "nothing at \"" + text + "\"";
        return nullptr;
    }
    if (type.empty()) return go;
    if (type == "Transform") return go->transform();
    // The index drops only on a type match, since && skips the decrement otherwise. With index 1
    // the first match lowers it to 0 and the second is returned.
    for (auto& c : go->components())
        if (c->TypeName() == type && index-- == 0) return c.get();
    error = "no component " + type + " at \"" + text + "\"";
    return nullptr;
}

}  // namespace engine
