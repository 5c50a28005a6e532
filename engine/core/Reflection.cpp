/*
 * Moves component fields to and from JSON and creates components by name. SaveFields and
 * LoadFields run the component's own Reflect with a Reflector in the matching mode, so one field
 * list serves both directions. Loading marks the names that Reflect asks for, and UnknownFields
 * lists the rest. The registry is a separate map from name to factory.
 */
#include "engine/core/Reflection.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

std::vector<std::string> Reflector::UnknownFields() const {
    std::vector<std::string> out;
    if (!fields_.is_object()) return out;
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        if (it.key() != "type" && !visited_.count(it.key())) out.push_back(it.key());
    return out;
}

bool FieldIO<Color>::Load(const Json& j, Color& c, Reflector&, std::string& why) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) return why = "expected \"#RRGGBB\" or \"#RRGGBBAA\"", false;
        unsigned v[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < s.size() / 2; ++i) {
            char* end = nullptr;
            std::string byte = s.substr(i * 2, 2);
            v[i] = static_cast<unsigned>(std::strtoul(byte.c_str(), &end, 16));
            // strtoul stops at the first character it cannot use, so for "0G" end points at the G
            // and the text is refused.
            if (*end) return why = "expected hexadecimal digits", false;
        }
        // "#FF8000" gives 1, 128/255 (about 0.5) and 0, with alpha 1 from the preset 255.
        c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return why = "expected [r,g,b] or [r,g,b,a]", false;
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return why = "expected numbers", false;
        auto n = JsonNumberAs<float>(j[i], &why);
        if (!n) return false;
        f[i] = *n;
    }
    c = {f[0], f[1], f[2], f[3]};
    return true;
}

Json SaveFields(Component& c, RefCodec* codec) {
    Json j = Json::object();
    Reflector r(Reflector::Mode::Save, j, codec);
    c.Reflect(r);
    return j;
}

// A field that is absent or refused keeps the component's present value. With an empty onError,
// problems and unknown names pass silently.
void LoadFields(Component& c, const Json& fields, RefCodec* codec, const Reflector::ErrorFn& onError) {
    Json copy = fields;
    Reflector r(Reflector::Mode::Load, copy, codec, onError);
    c.Reflect(r);
    if (onError)
        for (auto& u : r.UnknownFields()) onError(u, "unknown field");
}

namespace {
// A local static is built on first use, so registration can already run during static
// initialisation.
std::map<std::string, ComponentRegistry::Factory>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory> f;
    return f;
}

}  // namespace

// Registering a name again replaces its factory.
void ComponentRegistry::Register(const std::string& name, Factory f) { Factories()[name] = std::move(f); }
Component* ComponentRegistry::Create(const std::string& name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}
bool ComponentRegistry::Has(const std::string& name) { return Factories().count(name) != 0; }
std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    out.reserve(Factories().size());
    for (const auto& [name, factory] : Factories()) out.push_back(name);
    return out;
}

}  // namespace engine
