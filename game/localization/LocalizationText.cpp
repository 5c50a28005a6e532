#include "game/localization/LocalizationText.h"

#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace game {
namespace {

struct Table {
    std::unordered_map<std::string, std::string> content;
    std::string language = LocalizationText::kDefaultLanguage;
    int loads = 0;
    std::string lastProblem;  // the failure logged last; the same one is not logged again
};

Table& table() {
    static Table t;
    return t;
}

// While the table is empty every lookup reloads the resource, so a broken resource would otherwise write one
// line per label.
void Report(const std::string& problem) {
    Table& t = table();
    if (problem == t.lastProblem) return;
    t.lastProblem = problem;
    engine::Log::Warning("Localization", problem);
}

std::string_view LocalName(const char* name) {
    std::string_view n(name);
    size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Elements inside a text deeper than this are markup gone wrong, not writing; their text is left out.
constexpr int kMaxTextDepth = 32;

// All text below the element, as the author wrote it (plain text and CDATA alike). The walk keeps no stack of
// its own, so a resource nested 50 000 deep costs no more than a flat one; false when text was left out.
bool AppendText(const pugi::xml_node& node, std::string& out) {
    bool complete = true;
    int depth = 1;  // of `c` below `node`
    pugi::xml_node c = node.first_child();
    while (c) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            out += c.value();
        } else if (c.type() == pugi::node_element && c.first_child()) {
            if (depth < kMaxTextDepth) {
                c = c.first_child();
                ++depth;
                continue;
            }
            complete = false;
        }
        while (!c.next_sibling()) {
            c = c.parent();
            if (--depth == 0) return complete;
        }
        c = c.next_sibling();
    }
    return complete;
}

const std::string kResourceFile = std::string(LocalizationText::kResource) + ".xml";

}  // namespace

const std::string& LocalizationText::GetLanguage() { return table().language; }

void LocalizationText::SetLanguage(const std::string& language) {
    Table& t = table();
    if (language == t.language) return;
    t.language = language;
    CreateContent();
}

const std::unordered_map<std::string, std::string>& LocalizationText::GetContent() {
    if (table().content.empty()) CreateContent();
    return table().content;
}

void LocalizationText::CreateContent() {
    Table& t = table();
    t.content.clear();
    ++t.loads;

    std::optional<std::string> text = engine::Resources::LoadText(kResource);
    if (!text) {
        Report(kResourceFile + " is missing from the resource folder; every label shows its key");
        return;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text->data(), text->size());
    if (!parsed) {
        Report(kResourceFile + " is not well-formed XML (" + parsed.description() + " at byte " +
               std::to_string(parsed.offset) + "); every label shows its key");
        return;
    }
    // The root element's first child holds the entries; names of both are free.
    pugi::xml_node container = doc.document_element().first_child();
    if (container.type() != pugi::node_element) {
        Report(kResourceFile + " has no element of entries inside its root element; every label shows its key");
        return;
    }
    AddContent(container);
    if (t.content.empty()) {
        Report(kResourceFile + " has no texts for the language \"" + t.language + "\"; every label shows its key");
        return;
    }
    t.lastProblem.clear();
}

void LocalizationText::AddContent(const pugi::xml_node& container) {
    Table& t = table();
    for (pugi::xml_node entry : container.children()) {
        if (entry.type() != pugi::node_element || LocalName(entry.name()) != "TextKey") continue;
        std::string key = entry.attribute("name").value();

        pugi::xml_node textNode;
        for (pugi::xml_node c : entry.children()) {
            if (c.type() == pugi::node_element && LocalName(c.name()) == t.language) {
                textNode = c;
                break;
            }
        }
        if (!textNode) continue;
        std::string text;
        if (!AppendText(textNode, text))
            Report(kResourceFile + ": the text of \"" + key + "\" nests elements deeper than " +
                   std::to_string(kMaxTextDepth) + " levels; the deeper text is left out");

        auto found = t.content.find(key);
        if (found != t.content.end()) {
            found->second = key + " has been found multiple times in the XML allowed only once!";
            continue;
        }
        if (text.empty()) text = "No Text for " + key + " found";
        t.content.emplace(std::move(key), std::move(text));
    }
}

std::string LocalizationText::GetText(const std::string& key) {
    const auto& content = GetContent();
    auto found = content.find(key);
    if (found == content.end() || found->second.empty())
        return key + "[" + table().language + "] No Text defined";
    return found->second;
}

int LocalizationText::LoadCount() { return table().loads; }

void LocalizationText::Reset() { table() = Table{}; }

}  // namespace game
