/*
 * Builds one JSON document from the running game and writes it to a file. Build collects the
 * clock, screen and input, walks the object trees of the active and persistent scenes, then calls
 * the registered section functions. Those functions live in a shared map and run only at build
 * time, so whatever they use must still exist then, or the section must be removed first.
 */
#include "engine/app/StateDump.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Input.h"

namespace engine {

namespace {
// A static inside the function exists from the first call on, whatever the order of start-up. The
// map is sorted, so sections are filled in name order and not in order of registration.
std::map<std::string, std::function<Json()>>& Sections() {
    static std::map<std::string, std::function<Json()>> s;
    return s;
}

// Walks up the parents and puts each name in front: Child gives "Child", then "Root/Child".
// Siblings with the same name get the same path, so a path need not be unique.
std::string PathOf(const GameObject* go) {
    std::string path = go->name;
    for (const Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    return path;
}

// References in the dump name their target by path: "@Root/Child", or "@Root/Child:Type" for a component.
class DumpCodec final : public RefCodec {
public:
    Json Encode(const Object* target) override {
        if (!target) return nullptr;
        if (auto* go = dynamic_cast<const GameObject*>(target)) return "@" + PathOf(go);
        if (auto* c = dynamic_cast<const Component*>(target))
            return "@" + PathOf(c->gameObject()) + ":" + c->TypeName();
        // Targets that are neither game objects nor components have no path and are written as
        // null, just like an empty reference.
        return nullptr;
    }
    Object* Decode(const Json&, std::string& error) override {
        error = "a state dump is not read back";
        return nullptr;
    }
};

Json V3(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Writes a flat list, parent before children; the hierarchy shows only in the paths. Inactive
// objects are included.
void DumpTree(GameObject* go, DumpCodec& codec, Json& out) {
    Json o;
    Transform* t = go->transform();
    o["path"] = PathOf(go);
    o["active"] = go->activeSelf();
    o["activeInHierarchy"] = go->activeInHierarchy();
    o["layer"] = go->layer();
    o["position"] = V3(t->position());
    o["rotation"] = V3(t->eulerAngles());
    o["localScale"] = V3(t->localScale());
    Json comps = Json::array();
    for (auto& c : go->components()) {
        // The pose is already written above, so the transform is not repeated as a component.
        if (dynamic_cast<Transform*>(c.get())) continue;
        Json cj;
        cj["type"] = c->TypeName();
        cj["enabled"] = c->enabled();
        cj["fields"] = SaveFields(*c, &codec);
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    out.push_back(std::move(o));
    for (int i = 0; i < t->childCount(); ++i) DumpTree(t->GetChild(i)->gameObject(), codec, out);
}

Json InputState() {
    Json keys = Json::array();
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k)
        if (Input::GetKey(static_cast<KeyCode>(k))) keys.push_back(KeyCodeName(static_cast<KeyCode>(k)));
    Vec2 m = Input::mousePosition(), p = Input::pointerPosition();
    // The JSON library reads a list of pairs that start with a string as an object, and a plain
    // pair of numbers such as {m.x, m.y} as an array.
    return {{"mousePosition", {m.x, m.y}},
            {"pointerPosition", {p.x, p.y}},
            {"pointerHeld", Input::pointerHeld()},
            {"keysHeld", keys},
            {"touchCount", Input::touchCount()}};
}
}  // namespace

void StateDump::AddSection(const std::string& name, std::function<Json()> fill) { Sections()[name] = std::move(fill); }
void StateDump::RemoveSection(const std::string& name) { Sections().erase(name); }
void StateDump::ClearSections() { Sections().clear(); }

Json StateDump::Build() {
    Json dump;
    Runtime& rt = Runtime::Get();
    dump["scene"] = rt.activeScene().name;
    dump["frame"] = Time::frameCount;
    dump["time"] = Time::time;
    dump["fixedSteps"] = Time::fixedStepCount;
    dump["screen"] = {Screen::width, Screen::height};
    dump["input"] = InputState();
    DumpCodec codec;
    Json objects = Json::array();
    for (GameObject* root : rt.activeScene().roots()) DumpTree(root, codec, objects);
    Json persistent = Json::array();
    for (GameObject* root : rt.persistentScene().roots()) DumpTree(root, codec, persistent);
    dump["objects"] = std::move(objects);
    dump["persistentObjects"] = std::move(persistent);
    Json sections = Json::object();
    for (auto& [name, fill] : Sections()) {
        try {
            // A section registered with an empty function becomes null instead of throwing on the
            // call.
            sections[name] = fill ? fill() : Json(nullptr);
        } catch (const std::exception& e) {
            // One faulty section must not cost the whole dump.
            Log::Error("StateDump", "section " + name + " failed: " + e.what());
            // The key stays with a null value, so a failed section can be told from one that was
            // never registered.
            sections[name] = nullptr;
        }
    }
    dump["sections"] = std::move(sections);
    return dump;
}

bool StateDump::Write(const std::string& path) {
    // Names and texts may hold bytes that are not valid UTF-8; the replace handler substitutes
    // them, where the default would throw and lose the dump.
    std::string text = Build().dump(1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    if (!AtomicFile::Write(path, text)) return false;
    Log::Info("StateDump", "wrote " + path);
    return true;
}

}  // namespace engine
