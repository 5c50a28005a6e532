#pragma once
// One mechanism for component fields: loading templates and scenes, copying in Instantiate, state dumps.
// A component lists its fields once in Reflect(); the reflector moves them to or from JSON.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/JsonInput.h"
#include "engine/math/Math.h"

namespace engine {

using Json = nlohmann::json;

// Turns handles into JSON and back. Templates write "@path"; copies map ids of the source tree to the copy.
class RefCodec {
public:
    virtual ~RefCodec() = default;
    virtual Json Encode(const Object* target) = 0;
    // The object a stored reference names (a GameObject, or a component when the reference names one exactly);
    // null for a null reference. Sets `error` when the reference names nothing.
    virtual Object* Decode(const Json& j, std::string& error) = 0;
};

class Reflector {
public:
    enum class Mode { Save, Load };
    using ErrorFn = std::function<void(const std::string& field, const std::string& problem)>;

    Reflector(Mode mode, Json& fields, RefCodec* codec = nullptr, ErrorFn onError = {})
        : mode_(mode), fields_(fields), codec_(codec), onError_(std::move(onError)) {}

    bool IsLoading() const { return mode_ == Mode::Load; }
    bool IsSaving() const { return mode_ == Mode::Save; }

    template <class T>
    Reflector& operator()(const char* name, T& value);

    // Keys present in the JSON that no field claimed (loading only).
    std::vector<std::string> UnknownFields() const;
    RefCodec* codec() const { return codec_; }
    void Error(const std::string& field, const std::string& problem) const {
        if (onError_) onError_(field, problem);
    }
    // A fault inside the value of the field being loaded (a member of a nested record): reported as
    // "field.member" so the log line names the whole path.
    void NestedError(const std::string& member, const std::string& problem) const {
        Error(loading_ ? std::string(loading_) + "." + member : member, problem);
    }

private:
    Mode mode_;
    Json& fields_;
    RefCodec* codec_;
    ErrorFn onError_;
    std::set<std::string> visited_;
    const char* loading_ = nullptr;  // the field whose value is being read
};

// Value conversions, one overload set per field kind. Load returns false with a reason on a wrong value.
template <class T, class = void>
struct FieldIO;

template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.Reflect(r); };

namespace detail {
inline bool IsNum(const Json& j) { return j.is_number(); }
template <size_t N>
bool ReadFloats(const Json& j, float* out, std::string& why) {
    if (!j.is_array() || j.size() != N) {
        why = "expected an array of " + std::to_string(N) + " numbers";
        return false;
    }
    for (size_t i = 0; i < N; ++i) {
        if (!j[i].is_number()) {
            why = "expected numbers";
            return false;
        }
        auto f = JsonNumberAs<float>(j[i], &why);
        if (!f) return false;
        out[i] = *f;
    }
    return true;
}
}  // namespace detail

template <>
struct FieldIO<bool> {
    static Json Save(const bool& v, Reflector&) { return v; }
    static bool Load(const Json& j, bool& v, Reflector&, std::string& why) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_unsigned()) v = j.get<uint64_t>() != 0;
        else if (j.is_number_integer()) v = j.get<int64_t>() != 0;
        else return why = "expected true or false", false;
        return true;
    }
};

template <class T>
struct FieldIO<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json Save(const T& v, Reflector&) { return v; }
    static bool Load(const Json& j, T& v, Reflector&, std::string& why) {
        // Files are outside input: a value the field cannot hold is refused rather than cast.
        if (!j.is_number()) return why = "expected a whole number", false;
        auto n = JsonNumberAs<T>(j, &why);
        if (!n) return false;
        v = *n;
        return true;
    }
};

template <class T>
struct FieldIO<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Json Save(const T& v, Reflector&) { return v; }
    static bool Load(const Json& j, T& v, Reflector&, std::string& why) {
        auto n = JsonNumberAs<T>(j, &why);
        if (!n) return false;
        v = *n;
        return true;
    }
};

template <class T>
struct FieldIO<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static Json Save(const T& v, Reflector&) { return static_cast<U>(v); }
    static bool Load(const Json& j, T& v, Reflector& r, std::string& why) {
        U u{};
        if (!FieldIO<U>::Load(j, u, r, why)) return false;
        v = static_cast<T>(u);
        return true;
    }
};

template <>
struct FieldIO<std::string> {
    static Json Save(const std::string& v, Reflector&) { return v; }
    static bool Load(const Json& j, std::string& v, Reflector&, std::string& why) {
        if (!j.is_string()) return why = "expected a text", false;
        v = j.get<std::string>();
        return true;
    }
};

template <>
struct FieldIO<Vec2> {
    static Json Save(const Vec2& v, Reflector&) { return {v.x, v.y}; }
    static bool Load(const Json& j, Vec2& v, Reflector&, std::string& why) {
        float f[2];
        if (!detail::ReadFloats<2>(j, f, why)) return false;
        v = {f[0], f[1]};
        return true;
    }
};

template <>
struct FieldIO<Vec3> {
    static Json Save(const Vec3& v, Reflector&) { return {v.x, v.y, v.z}; }
    static bool Load(const Json& j, Vec3& v, Reflector&, std::string& why) {
        float f[3];
        if (!detail::ReadFloats<3>(j, f, why)) return false;
        v = {f[0], f[1], f[2]};
        return true;
    }
};

template <>
struct FieldIO<Vec4> {
    static Json Save(const Vec4& v, Reflector&) { return {v.x, v.y, v.z, v.w}; }
    static bool Load(const Json& j, Vec4& v, Reflector&, std::string& why) {
        float f[4];
        if (!detail::ReadFloats<4>(j, f, why)) return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

// A rotation is written as [x,y,z,w]; three numbers are read as Euler angles in degrees.
template <>
struct FieldIO<Quat> {
    static Json Save(const Quat& q, Reflector&) { return {q.x, q.y, q.z, q.w}; }
    static bool Load(const Json& j, Quat& q, Reflector&, std::string& why) {
        float f[4];
        if (j.is_array() && j.size() == 3) {
            if (!detail::ReadFloats<3>(j, f, why)) return false;
            q = Euler(f[0], f[1], f[2]);
            return true;
        }
        if (!detail::ReadFloats<4>(j, f, why)) return false;
        q = glm::normalize(Quat(f[3], f[0], f[1], f[2]));
        return true;
    }
};

// Colours: [r,g,b] or [r,g,b,a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldIO<Color> {
    static Json Save(const Color& c, Reflector&) { return {c.r, c.g, c.b, c.a}; }
    static bool Load(const Json& j, Color& c, Reflector&, std::string& why);
};

template <class T>
struct FieldIO<std::vector<T>> {
    static Json Save(const std::vector<T>& v, Reflector& r) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldIO<T>::Save(e, r));
        return a;
    }
    static bool Load(const Json& j, std::vector<T>& v, Reflector& r, std::string& why) {
        if (!j.is_array()) return why = "expected an array", false;
        std::vector<T> out;
        out.reserve(j.size());
        for (auto& e : j) {
            T item{};
            if (!FieldIO<T>::Load(e, item, r, why)) return false;
            out.push_back(std::move(item));
        }
        v = std::move(out);
        return true;
    }
};

template <class T, size_t N>
struct FieldIO<std::array<T, N>> {
    static Json Save(const std::array<T, N>& v, Reflector& r) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldIO<T>::Save(e, r));
        return a;
    }
    static bool Load(const Json& j, std::array<T, N>& v, Reflector& r, std::string& why) {
        if (!j.is_array() || j.size() > N) return why = "expected an array of at most " + std::to_string(N), false;
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldIO<T>::Load(j[i], v[i], r, why)) return false;
        return true;
    }
};

// Resolves a decoded reference to the handle's type: a GameObject, its Transform or one of its components.
template <class T>
T* ResolveAs(Object* o) {
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    GameObject* go = dynamic_cast<GameObject*>(o);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObject();
    }
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
        return go;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return go->transform();
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return go->GetComponent<T>();
    } else {
        return nullptr;
    }
}

template <class T>
struct FieldIO<Ref<T>> {
    static Json Save(const Ref<T>& v, Reflector& r) {
        if (!r.codec()) return v.Get() ? Json(v.Get()->GetId().index) : Json(nullptr);
        return r.codec()->Encode(v.Get());
    }
    static bool Load(const Json& j, Ref<T>& v, Reflector& r, std::string& why) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!r.codec()) return why = "references cannot be read here", false;
        Object* o = r.codec()->Decode(j, why);
        if (!o) {
            v = nullptr;
            return why.empty();
        }
        T* t = ResolveAs<T>(o);
        if (!t) return why = "the referenced object has no component of the field's type", false;
        v = t;
        return true;
    }
};

template <class T>
struct FieldIO<T, std::enable_if_t<Reflectable<T> && !std::is_base_of_v<Object, T>>> {
    static Json Save(const T& v, Reflector& r) {
        Json j = Json::object();
        Reflector sub(Reflector::Mode::Save, j, r.codec());
        const_cast<T&>(v).Reflect(sub);
        return j;
    }
    static bool Load(const Json& j, T& v, Reflector& r, std::string& why) {
        if (!j.is_object()) return why = "expected an object", false;
        Json copy = j;
        Reflector sub(Reflector::Mode::Load, copy, r.codec(), [&r](const std::string& f, const std::string& p) {
            r.NestedError(f, p);
        });
        v.Reflect(sub);
        for (auto& u : sub.UnknownFields()) r.NestedError(u, "unknown field");
        return true;
    }
};

template <class T>
Reflector& Reflector::operator()(const char* name, T& value) {
    if (mode_ == Mode::Save) {
        fields_[name] = FieldIO<T>::Save(value, *this);
        return *this;
    }
    visited_.insert(name);
    auto it = fields_.find(name);
    if (it == fields_.end()) return *this;
    std::string why;
    T tmp = value;
    const char* outer = loading_;
    loading_ = name;
    const bool loaded = FieldIO<T>::Load(*it, tmp, *this, why);
    loading_ = outer;
    if (loaded) {
        value = std::move(tmp);
        if (!why.empty()) Error(name, why);
    } else {
        Error(name, why);
    }
    return *this;
}

// Writes every reflected field of a component.
Json SaveFields(Component& c, RefCodec* codec = nullptr);
// Reads fields into a component; returns the names it did not know.
void LoadFields(Component& c, const Json& fields, RefCodec* codec, const Reflector::ErrorFn& onError);

// Component types by name, for templates and scenes.
class ComponentRegistry {
public:
    using Factory = std::function<Component*()>;
    static void Register(const std::string& name, Factory f);
    template <class T>
    static void Register() {
        Register(T::kTypeName, [] { return new T(); });
    }
    static Component* Create(const std::string& name);
    static bool Has(const std::string& name);
    // Every registered name, in byte order.
    static std::vector<std::string> Names();
};

}  // namespace engine
