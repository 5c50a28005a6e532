/*
 * Connects calls named in scene files to component methods at run time. Registration fills one
 * shared map from a type and method name to a function; Call() finds the target object, picks a
 * component whose type has that entry, and runs it with either the fixed argument or the event's
 * own value. The two functions in detail write these calls to JSON and read them back. Binding
 * mistakes are reported as warnings when the call runs, and do not stop the event's other calls.
 */
#include "engine/ui/Event.h"

#include <map>
#include <set>

#include "engine/core/JsonInput.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// A function-local static is built on first use, so a registration made during static
// initialization already finds the map.
std::map<std::pair<std::string, std::string>, EventMethods::Fn>& Methods() {
    static std::map<std::pair<std::string, std::string>, EventMethods::Fn> m;
    return m;
}
// A broken binding logs once, not once per press.
void LogOnce(const std::string& message) {
    static std::set<std::string> seen;
    if (seen.insert(message).second) Log::Warning("UI", message);
}
}  // namespace

// Registering the same pair again replaces the earlier function.
void EventMethods::RegisterRaw(const std::string& type, const std::string& method, Fn fn) {
    Methods()[{type, method}] = std::move(fn);
}

// The pointer stays valid while other methods are registered, because std::map does not move its
// entries.
const EventMethods::Fn* EventMethods::Find(const std::string& type, const std::string& method) {
    auto it = Methods().find({type, method});
    return it == Methods().end() ? nullptr : &it->second;
}

// Scans the whole map, since its keys are ordered by type first and the type is not known here.
bool EventMethods::HasMethod(const std::string& method) {
    for (auto& [key, fn] : Methods())
        if (key.second == method) return true;
    return false;
}

void EventMethods::ReportBadArgument(const std::string& type, const std::string& method) {
    LogOnce("bound call " + type + "." + method + " got an argument of the wrong kind; check the scene file");
}

// The event's value is used only if the call is marked dynamic and the event has one; otherwise
// the fixed argument applies.
void EventMethods::Call(const PersistentCall& call, const CallArg* dynamicArg) {
    Object* o = call.target.Get();
    if (!o) return;  // the bound object is gone: nothing to call, as with any destroyed reference
    GameObject* go = dynamic_cast<GameObject*>(o);
    Component* direct = dynamic_cast<Component*>(o);
    if (!go && direct) go = direct->gameObject();
    if (!go) return;
    // Close buttons switch panels on and off; that is the object's own operation, not a component's.
    if (call.type == "GameObject" && call.method == "SetActive") {
        CallArg a = call.dynamic && dynamicArg ? *dynamicArg : call.arg;
        // An int counts as on when it is not 0. A call bound without an argument has i at 0 and so
        // switches the object off.
        go->SetActive(a.kind == CallArg::Kind::Bool ? a.b : a.i != 0);
        return;
    }
    auto tryOn = [&](Component* c) -> bool {
        // The lookup uses the component's own type name, so a method registered under another type
        // name is not found.
        const Fn* fn = Find(c->TypeName(), call.method);
        if (!fn) return false;
        (*fn)(c, call.dynamic && dynamicArg ? *dynamicArg : call.arg);
        return true;
    };
    // A component named as the target goes first; this matters when its object carries several of
    // the same type.
    if (direct && (call.type.empty() || call.type == direct->TypeName()) && tryOn(direct)) return;
    for (auto& c : go->components()) {
        if (!call.type.empty() && call.type != c->TypeName()) continue;
        // Returns straight after a successful call, because the method may have destroyed the
        // object whose components are being walked.
        if (tryOn(c.get())) return;
    }
    LogOnce("bound call " + (call.type.empty() ? std::string("?") : call.type) + "." + call.method + " on '" +
            go->name + "' names no registered method of its components");
}

namespace detail {

// Target and method are written for each call; type, argument and dynamic are left out at their
// defaults, which the loader restores.
Json SavePersistentCalls(const std::vector<PersistentCall>& calls, Reflector& r) {
    Json a = Json::array();
    for (const PersistentCall& c : calls) {
        Json j = Json::object();
        j["target"] = FieldIO<Ref<Object>>::Save(c.target, r);
        if (!c.type.empty()) j["type"] = c.type;
        j["method"] = c.method;
        switch (c.arg.kind) {
            case CallArg::Kind::Int: j["arg"] = c.arg.i; break;
            case CallArg::Kind::Float: j["arg"] = c.arg.f; break;
            case CallArg::Kind::Bool: j["arg"] = c.arg.b; break;
            case CallArg::Kind::String: j["arg"] = c.arg.s; break;
            case CallArg::Kind::Object: j["object"] = FieldIO<Ref<Object>>::Save(c.arg.obj, r); break;
            case CallArg::Kind::None: break;
        }
        if (c.dynamic) j["dynamic"] = true;
        a.push_back(std::move(j));
    }
    return a;
}

// Calls are gathered in a local vector and moved over at the end, so a failed load leaves the
// caller's list as it was. The `return why = ..., false` form stores the reason and returns false.
bool LoadPersistentCalls(const Json& j, std::vector<PersistentCall>& calls, Reflector& r, std::string& why) {
    if (!j.is_array()) return why = "expected an array of calls", false;
    std::vector<PersistentCall> out;
    for (const Json& e : j) {
        if (!e.is_object() || !e.contains("method") || !e["method"].is_string())
            return why = "each call needs a \"method\" name", false;
        PersistentCall c;
        c.method = e["method"].get<std::string>();
        if (e.contains("type") && e["type"].is_string()) c.type = e["type"].get<std::string>();
        // Without a target the reference stays null, and Call() then does nothing.
        if (e.contains("target") && !FieldIO<Ref<Object>>::Load(e["target"], c.target, r, why)) return false;
        // An "object" entry wins over "arg" if both are present.
        if (e.contains("object")) {
            c.arg.kind = CallArg::Kind::Object;
            if (!FieldIO<Ref<Object>>::Load(e["object"], c.arg.obj, r, why)) return false;
        } else if (e.contains("arg")) {
            const Json& a = e["arg"];
            if (a.is_boolean()) {
                c.arg = CallArg::Of(a.get<bool>());
            } else if (a.is_number()) {
                std::string bad;
                // The JSON number type decides the kind: 2 becomes an Int, 2.5 a Float. A number
                // that cannot be converted fails the whole load with the converter's reason.
                if (a.is_number_integer()) {
                    if (auto i = JsonNumberAs<int>(a, &bad)) c.arg = CallArg::Of(*i);
                    else return why = "a call's \"arg\": " + bad, false;
                } else if (auto f = JsonNumberAs<float>(a, &bad)) {
                    c.arg = CallArg::Of(*f);
                } else {
                    return why = "a call's \"arg\": " + bad, false;
                }
            } else if (a.is_string()) {
                c.arg = CallArg::Of(a.get<std::string>());
            } else if (!a.is_null()) {
                // A null "arg" is accepted and leaves the kind at None.
                return why = "a call's \"arg\" must be a number, true/false or a text", false;
            }
        }
        // A value that is not a boolean is ignored, not rejected; "type" is treated the same way
        // when it is not a string.
        if (e.contains("dynamic") && e["dynamic"].is_boolean()) c.dynamic = e["dynamic"].get<bool>();
        out.push_back(std::move(c));
    }
    calls = std::move(out);
    return true;
}

}  // namespace detail
}  // namespace engine
