#pragma once
// UI events: listeners added from code, plus calls bound in scene and template files ("persistent calls")
// that name a component's method registered with EventMethods.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

// The fixed argument a scene binds to a call.
struct CallArg {
    enum class Kind { None, Int, Float, Bool, String, Object };
    Kind kind = Kind::None;
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Ref<Object> obj;

    static CallArg Of(int v) { CallArg a; a.kind = Kind::Int; a.i = v; a.f = float(v); return a; }
    static CallArg Of(float v) { CallArg a; a.kind = Kind::Float; a.f = v; a.i = int(v); return a; }
    static CallArg Of(bool v) { CallArg a; a.kind = Kind::Bool; a.b = v; return a; }
    static CallArg Of(const std::string& v) { CallArg a; a.kind = Kind::String; a.s = v; return a; }
    static CallArg Of(Object* o) { CallArg a; a.kind = Kind::Object; a.obj = o; return a; }
};

// One call bound in a file: {"target": "@Root", "type": "UIgame", "method": "SelectedTypeBlocks", "arg": 2}.
// "object": "@path" passes an object instead; "dynamic": true passes the event's own value.
struct PersistentCall {
    Ref<Object> target;
    std::string type;  // component type on the target; "" = the first component with that method
    std::string method;
    CallArg arg;
    bool dynamic = false;
};

namespace detail {
template <class A>
bool FromCallArg(const CallArg& a, std::decay_t<A>& out) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        if (a.kind == CallArg::Kind::Bool) return out = a.b, true;
        if (a.kind == CallArg::Kind::Int) return out = a.i != 0, true;
        return false;
    } else if constexpr (std::is_integral_v<D>) {
        if (a.kind == CallArg::Kind::Int || a.kind == CallArg::Kind::Float) return out = D(a.i), true;
        if (a.kind == CallArg::Kind::Bool) return out = D(a.b), true;
        return false;
    } else if constexpr (std::is_floating_point_v<D>) {
        if (a.kind == CallArg::Kind::Float) return out = D(a.f), true;
        if (a.kind == CallArg::Kind::Int) return out = D(a.i), true;
        return false;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (a.kind != CallArg::Kind::String) return false;
        return out = a.s, true;
    } else if constexpr (std::is_pointer_v<D>) {
        using T = std::remove_const_t<std::remove_pointer_t<D>>;
        if (a.kind != CallArg::Kind::Object) return false;
        out = ResolveAs<T>(a.obj.Get());
        return true;
    } else {
        static_assert(sizeof(D) == 0, "unsupported argument type for a bound UI call");
    }
}

template <class A>
CallArg ToCallArg(A&& v) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) return CallArg::Of(bool(v));
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return CallArg::Of(int(v));
    else if constexpr (std::is_floating_point_v<D>) return CallArg::Of(float(v));
    else if constexpr (std::is_convertible_v<D, std::string>) return CallArg::Of(std::string(v));
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>)
        return CallArg::Of(const_cast<Object*>(static_cast<const Object*>(v)));
    else return CallArg{};
}
}  // namespace detail

// Methods that files may bind to events, by component type and method name.
class EventMethods {
public:
    using Fn = std::function<void(Component*, const CallArg&)>;
    static void RegisterRaw(const std::string& type, const std::string& method, Fn fn);
    static const Fn* Find(const std::string& type, const std::string& method);
    static bool HasMethod(const std::string& method);

    template <class T, class R>
    static void Register(const std::string& method, R (T::*fn)()) {
        RegisterRaw(T::kTypeName, method, [fn](Component* c, const CallArg&) { (static_cast<T*>(c)->*fn)(); });
    }
    template <class T, class R, class A>
    static void Register(const std::string& method, R (T::*fn)(A)) {
        const std::string name = method;
        RegisterRaw(T::kTypeName, method, [fn, name](Component* c, const CallArg& a) {
            std::decay_t<A> v{};
            if (!detail::FromCallArg<A>(a, v)) {
                ReportBadArgument(T::kTypeName, name);
                return;
            }
            (static_cast<T*>(c)->*fn)(v);
        });
    }

    // Runs one bound call; `dynamicArg` is the event's own value, when it has one.
    static void Call(const PersistentCall& call, const CallArg* dynamicArg);
    static void ReportBadArgument(const std::string& type, const std::string& method);
};

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener l) {
        listeners_.push_back({++nextId_, std::move(l)});
        return nextId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    // Listeners added from code; calls bound in the file stay, as they are part of the scene.
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    // Bound calls first, then code listeners, in the order they were added. A listener may add or remove
    // listeners; the change applies from the next Invoke. Any call may destroy the event's owner (a button
    // that closes its own window), so everything is copied first and `this` is not read after a call.
    void Invoke(Args... args) {
        std::vector<PersistentCall> calls = persistentCalls;
        std::vector<Entry> copy = listeners_;
        if (!calls.empty()) {
            if constexpr (sizeof...(Args) > 0) {
                CallArg dyn = detail::ToCallArg(std::get<0>(std::forward_as_tuple(args...)));
                for (const PersistentCall& c : calls) EventMethods::Call(c, &dyn);
            } else {
                for (const PersistentCall& c : calls) EventMethods::Call(c, nullptr);
            }
        }
        for (Entry& e : copy)
            if (e.fn) e.fn(args...);
    }

    std::vector<PersistentCall> persistentCalls;

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 0;
};

namespace detail {
Json SavePersistentCalls(const std::vector<PersistentCall>& calls, Reflector& r);
bool LoadPersistentCalls(const Json& j, std::vector<PersistentCall>& calls, Reflector& r, std::string& why);
}  // namespace detail

// Only the bound calls are written and read; listeners added from code belong to the running object.
template <class... Args>
struct FieldIO<Event<Args...>> {
    static Json Save(const Event<Args...>& e, Reflector& r) { return detail::SavePersistentCalls(e.persistentCalls, r); }
    static bool Load(const Json& j, Event<Args...>& e, Reflector& r, std::string& why) {
        return detail::LoadPersistentCalls(j, e.persistentCalls, r, why);
    }
};

}  // namespace engine
