#pragma once
// Components that the rules look up by their type name, where the order of a search matters or the type lives in
// a subsystem above the one asking. The component found must be built on the interface it is looked up by: a
// component of that name that is not is a mistake in the code and trips an assert.
#include <string>
#include <string_view>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

// The component of that type name on `go`, as `Api`; null when absent.
template <class Api>
Api* FindByTypeName(const engine::GameObject* go, std::string_view typeName) {
    if (!go) return nullptr;
    for (auto& c : go->components()) {
        if (typeName != c->TypeName()) continue;
        auto* api = dynamic_cast<Api*>(c.get());
        RIGSMITH_ASSERT(api,
                        "the component " + std::string(typeName) + " is not built on the interface it is looked up by");
        return api;
    }
    return nullptr;
}

inline bool HasTypeName(const engine::GameObject* go, std::string_view typeName) {
    if (!go) return false;
    for (auto& c : go->components())
        if (typeName == c->TypeName()) return true;
    return false;
}

}  // namespace game
