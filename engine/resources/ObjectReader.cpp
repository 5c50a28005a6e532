/*
 * Builds game objects from JSON in two phases. Build walks the tree, creating objects, transforms
 * and components, and queues each component's remaining fields in pending_. When the whole tree
 * stands, LoadPending fills those fields through a codec made from the finished roots, so a
 * reference may name an object that comes later in the file. Faulty input is logged and counted
 * through Fault, and reading goes on with what is left.
 */
#include "engine/resources/ObjectReader.h"

#include <map>

#include "engine/core/JsonInput.h"
#include "engine/core/Log.h"
#include "engine/resources/PathRefCodec.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {
// Loads into a copy that starts from the current value and assigns it only on success, so a failed
// read leaves `out` as it was. The empty object exists just to give FieldIO a Reflector in load
// mode.
template <class T>
bool ReadValue(const Json& j, T& out, std::string& why) {
    Json none = Json::object();
    Reflector r(Reflector::Mode::Load, none);
    T tmp = out;
    if (!FieldIO<T>::Load(j, tmp, r, why)) return false;
    out = tmp;
    return true;
}
}  // namespace

void ObjectReader::Fault(const std::string& object, const std::string& field, const std::string& problem) {
    ++faults_;
    std::string line = file_ + ": object \"" + object + "\"";
    if (!field.empty()) line += ", field \"" + field + "\"";
    Log::Warning("Resources", line + ": " + problem);
}

// Keys that are absent or faulty leave that part of the transform as it is, which lets a placed
// template keep its own position, rotation or scale.
void ObjectReader::ReadTransform(const Json& j, Transform* t, const std::string& object) {
    if (!j.is_object()) {
        Fault(object, "transform", "expected {\"position\", \"euler\", \"scale\"}");
        return;
    }
    std::string why;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string field = "transform." + key;
        why.clear();
        if (key == "position") {
            Vec3 p = t->localPosition();
            if (ReadValue(*it, p, why)) t->SetLocalPosition(p);
            else Fault(object, field, why);
        } else if (key == "euler" || key == "rotation") {
            // The two keys set the same rotation, so the result must not hang on which one is
            // visited first: euler steps aside whenever rotation is present, even if rotation then
            // fails to read.
            if (key == "euler" && j.contains("rotation")) {
                Fault(object, field, "both \"euler\" and \"rotation\" given; \"rotation\" is used");
                continue;
            }
            Quat q = t->localRotation();
            if (key == "euler") {
                Vec3 e;
                if (ReadValue(*it, e, why)) t->SetLocalRotation(Euler(e.x, e.y, e.z));
                else Fault(object, field, why);
            } else if (ReadValue(*it, q, why)) {
                t->SetLocalRotation(q);
            } else {
                Fault(object, field, why);
            }
        } else if (key == "scale") {
            // A bare number scales uniformly: 2 gives Vec3(2).
            if (it->is_number()) {
                if (auto k = JsonNumberAs<float>(*it, &why)) t->SetLocalScale(Vec3(*k));
                else Fault(object, field, why);
                continue;
            }
            Vec3 s = t->localScale();
            if (ReadValue(*it, s, why)) t->SetLocalScale(s);
            else Fault(object, field, why);
        } else {
            Fault(object, field, "unknown field");
        }
    }
}

// For a placed template copy, entries first claim the components the copy already has, matched by
// type and order, and only surplus entries add new ones. Fields are queued here, not loaded.
void ObjectReader::ReadComponents(const Json& list, GameObject* go, const std::string& object, bool placed) {
    if (!list.is_array()) {
        Fault(object, "components", "expected an array");
        return;
    }
    std::map<std::string, int> overridden;  // per type, how many of a placed copy's components were claimed
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string slot = "components[" + std::to_string(i) + "]";
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            Fault(object, slot, "expected {\"type\": \"ComponentName\", ...fields}");
            continue;
        }
        const std::string type = entry["type"].get<std::string>();
        Component* c = nullptr;
        if (placed) {
            // The count rises per entry and `skip` falls only on components of the same type. With
            // one existing component of a type and two entries for it, the first has skip 0 and
            // claims it; the second has skip 1, runs out of matches and falls through to adding a
            // component.
            int skip = overridden[type]++;
            for (auto& existing : go->components())
                if (existing->TypeName() == type && skip-- == 0) {
                    c = existing.get();
                    break;
                }
        }
        if (!c) {
            if (!ComponentRegistry::Has(type)) {
                Fault(object, slot + ".type", "unknown component type \"" + type + "\"; skipped");
                continue;
            }
            c = go->AddComponentByName(type);
            if (!c) continue;
        }
        // Works on a copy, because "type" and "enabled" are dealt with here and must not reach
        // LoadFields as fields of the component.
        Json fields = entry;
        fields.erase("type");
        if (auto en = fields.find("enabled"); en != fields.end()) {
            if (en->is_boolean()) c->SetEnabled(en->get<bool>());
            else Fault(object, type + ".enabled", "expected true or false");
            fields.erase(en);
        }
        pending_.push_back({c, type, object, std::move(fields)});
    }
}

// Creates one object and, by recursion, its children, and returns null when the object has to be
// skipped. Its components' fields are still unloaded on return, so a caller must run LoadPending
// afterwards. The path, such as "House/Door", is used in fault messages.
GameObject* ObjectReader::Build(const Json& j, Transform* parent, const std::string& parentPath, int depth) {
    const std::string here = parentPath.empty() ? "" : parentPath + "/";
    // Each level keeps its path of names while its children load, so the nesting is bounded as well as the
    // stack: a file nested thousands deep is a broken file, not a scene.
    if (depth >= kMaxDepth) {
        // The flag holds this to one warning and one counted fault, however many objects lie too
        // deep.
        if (!depthReported_) {
            depthReported_ = true;
            ++faults_;
            Log::Warning("Resources", file_ + ": objects nested deeper than " + std::to_string(kMaxDepth) +
                                          " levels below " + (parentPath.empty() ? std::string("the root") : parentPath) +
                                          "; the deeper objects are skipped");
        }
        return nullptr;
    }
    if (!j.is_object()) {
        Fault(here + "?", "", "expected an object {\"name\": ..., \"components\": [...]}");
        return nullptr;
    }
    std::string name = "GameObject";
    bool named = false;
    if (auto n = j.find("name"); n != j.end()) {
        if (n->is_string()) {
            name = n->get<std::string>();
            named = true;
        } else {
            Fault(here + name, "name", "expected a text");
        }
    }

    // Reported as an object is begun: four plain objects give 0.25, 0.5, 0.75 and 1, and the 1
    // arrives before any component fields are loaded. The total stays 0 unless ReadScene counted,
    // which also rules out dividing by zero.
    if (onProgress && objectsTotal_ > 0) onProgress(float(++objectsBuilt_) / float(objectsTotal_));
    GameObject* go = nullptr;
    const bool placed = j.contains("template");
    if (placed) {
        const Json& tj = j["template"];
        if (!tj.is_string()) {
            Fault(here + name, "template", "expected a template path such as \"Blocks/Cabin\"");
            return nullptr;
        }
        std::string error;
        GameObject* t = Resources::Load(tj.get<std::string>(), &error);
        if (!t) {
            Fault(here + name, "template", error + "; object skipped");
            return nullptr;
        }
        go = Instantiate(t, parent);
        // Without a valid name of its own, the copy takes the template's.
        go->name = named ? name : t->name;
    } else {
        go = GameObject::Create(name, parent);
    }
    const std::string path = here + go->name;

    bool inactive = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name" || key == "template") continue;
        if (key == "layer") {
            // Only JSON integers pass, so 3.0 is refused as well as 32 or -1.
            const auto layer = it->is_number_integer() ? JsonNumberAs<int>(*it) : std::nullopt;
            if (layer && *layer >= 0 && *layer < 32) go->SetLayer(*layer);
            else Fault(path, key, "expected a layer number from 0 to 31");
        } else if (key == "active") {
            if (it->is_boolean()) inactive = !it->get<bool>();
            else Fault(path, key, "expected true or false");
        } else if (key == "transform") {
            ReadTransform(*it, go->transform(), path);
        } else if (key == "components") {
            ReadComponents(*it, go, path, placed);
        } else if (key == "children") {
            if (!it->is_array()) {
                Fault(path, key, "expected an array");
                continue;
            }
            // A child that fails returns null and is simply left out; its siblings are still
            // built.
            for (const Json& child : *it) Build(child, go->transform(), path, depth + 1);
        } else {
            Fault(path, key, "unknown field");
        }
    }
    // Applied last, once components and children are in place, and only if the key is given, so a
    // placed copy otherwise keeps the state it was instantiated with.
    if (j.contains("active")) go->SetActive(!inactive);
    return go;
}

// Second phase: loads the queued fields in the order they were queued. The codec must already know
// the complete tree. Clearing the queue at the end keeps a later read from loading the same fields
// again.
void ObjectReader::LoadPending(RefCodec& codec) {
    for (PendingFields& p : pending_) {
        Component* c = p.component.Get();
        // The component may have gone since it was queued; its fields are then dropped.
        if (!c) continue;
        LoadFields(*c, p.fields, &codec, [&](const std::string& field, const std::string& problem) {
            Fault(p.object, p.type + "." + field, problem);
        });
    }
    pending_.clear();
}

// Returns the root of the built tree, or null if the root itself could not be built. Faults
// further down still return a root.
GameObject* ObjectReader::ReadTemplate(const Json& j, Transform* parent) {
    GameObject* root = Build(j, parent, "", 0);
    if (!root) {
        pending_.clear();
        return nullptr;
    }
    PathRefCodec codec = PathRefCodec::ForTemplate(root);
    LoadPending(codec);
    return root;
}

// False means only that the top level is not an object. Any other fault still gives true, with the
// faulty parts left out, so success does not mean a faultless file.
bool ObjectReader::ReadScene(const Json& j) {
    if (!j.is_object()) {
        Fault("(scene)", "", "expected {\"name\": ..., \"objects\": [...]}");
        return false;
    }
    std::vector<GameObject*> roots;
    if (onProgress) {
        // Counts an object with everything below it: one with two childless children gives 3. This
        // extra walk is made only when someone listens for progress.
        std::function<size_t(const Json&)> count = [&](const Json& o) -> size_t {
            size_t n = 1;
            if (o.is_object())
                if (auto c = o.find("children"); c != o.end() && c->is_array())
                    for (const Json& child : *c) n += count(child);
            return n;
        };
        objectsTotal_ = 0;
        if (auto objects = j.find("objects"); objects != j.end() && objects->is_array())
            for (const Json& o : *objects) objectsTotal_ += count(o);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "name") {
            if (!it->is_string()) Fault("(scene)", "name", "expected a text");
        } else if (it.key() == "objects") {
            if (!it->is_array()) {
                Fault("(scene)", "objects", "expected an array");
                continue;
            }
            // Skipped objects return null and must stay out of the roots handed to the codec.
            for (const Json& o : *it)
                if (GameObject* go = Build(o, nullptr, "", 0)) roots.push_back(go);
        } else {
            Fault("(scene)", it.key(), "unknown field");
        }
    }
    // Made after the last root is built, so fields of the first object can refer to the last.
    PathRefCodec codec = PathRefCodec::ForScene(roots);
    LoadPending(codec);
    return true;
}

}  // namespace engine
