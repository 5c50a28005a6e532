#pragma once
// Some components are found on a block by their type name (the control components in a fixed order, the two
// kinds of paired ends that share one interface) and then used through an interface. A type registered under such
// a name without implementing the interface would make every lookup come back empty without a word, and the
// behaviour behind it would simply never happen. So each looked-up name is declared once together with its
// interface, the lookups go through that declaration, and the game refuses to start when a registered type
// breaks one.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

// A type name the rules look up, bound to the interface its callers use.
template <class Api>
struct NamedComponent {
    std::string_view typeName;
    std::string_view apiName;
};

// One row of the start-up check.
struct ComponentContract {
    std::string_view typeName;
    std::string_view apiName;
    bool (*implements)(const engine::Component&);
};

template <class Api>
constexpr ComponentContract ContractOf(NamedComponent<Api> named) {
    return {named.typeName, named.apiName,
            [](const engine::Component& c) { return dynamic_cast<const Api*>(&c) != nullptr; }};
}

// One line per fault found among the registered component types: a type whose own type name differs from the
// name it is registered under (no lookup by name would ever find it), or a type registered under a name of
// `contracts` that does not implement the interface declared there. A declared name nobody registered is no
// fault: its type is not part of the game yet.
std::vector<std::string> CheckComponentContracts(std::span<const ComponentContract> contracts);

// For a component that escaped the start-up check (registered later, or added by code): one log line per name.
void ReportBrokenContract(std::string_view typeName, std::string_view apiName);

// The component registered under `named` on `go`, through its interface; null when `go` carries none.
template <class Api>
Api* FindNamed(const engine::GameObject* go, NamedComponent<Api> named) {
    if (!go) return nullptr;
    for (auto& c : go->components()) {
        if (named.typeName != c->TypeName()) continue;
        auto* api = dynamic_cast<Api*>(c.get());
        if (!api) ReportBrokenContract(named.typeName, named.apiName);
        return api;
    }
    return nullptr;
}

template <class Api>
bool HasNamed(const engine::GameObject* go, NamedComponent<Api> named) {
    if (!go) return false;
    for (auto& c : go->components())
        if (named.typeName == c->TypeName()) return true;
    return false;
}

}  // namespace game
