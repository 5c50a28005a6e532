/*
 * Checks that component types looked up by name implement the interface their callers use.
 * CheckComponentContracts makes one instance of each registered type, compares its own name with
 * the registered one and tests it against the declared rows, gathering the faults as text;
 * ReportBrokenContract logs a mismatch met later, during a lookup.
 */
#include "game/construction/ComponentContract.h"

#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace game {

std::vector<std::string> CheckComponentContracts(std::span<const ComponentContract> contracts) {
    std::vector<std::string> faults;
    for (const std::string& name : engine::ComponentRegistry::Names()) {
        std::unique_ptr<engine::Component> c(engine::ComponentRegistry::Create(name));
        if (!c) {
            faults.push_back("the component type registered as " + name + " cannot be made");
            continue;
        }
        if (name != c->TypeName()) {
            faults.push_back("the component type registered as " + name + " calls itself " + c->TypeName() +
                             "; register it under its own type name");
            // Lookups compare TypeName(), so testing the rows under the registered name would say
            // nothing about what they find.
            continue;
        }
        for (const ComponentContract& k : contracts)
            if (k.typeName == name && !k.implements(*c))
                faults.push_back(name + " is looked up as " + std::string(k.apiName) + " but does not derive from it; " +
                                 "derive " + name + " from " + std::string(k.apiName));
    }
    return faults;
}

void ReportBrokenContract(std::string_view typeName, std::string_view apiName) {
    static std::set<std::string, std::less<>> reported;
    // The set lasts as long as the program and is keyed by type name alone, so a lookup repeated
    // every frame logs once.
    if (!reported.emplace(typeName).second) return;
    engine::Log::Error("ComponentContract", std::string(typeName) + " is looked up as " + std::string(apiName) +
                                                " but does not derive from it; its behaviour is skipped until it does");
}

}  // namespace game
