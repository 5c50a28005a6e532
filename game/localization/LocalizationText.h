#pragma once
// The text table of the current language. One per process: it is filled on the first lookup, refilled when the
// language changes, and stays filled across scene changes.
#include <string>
#include <unordered_map>

namespace pugi {
class xml_node;
}

namespace game {

class LocalizationText {
public:
    // The text resource, a path in the resource folder without extension.
    static constexpr const char* kResource = "Language/LocalizationText";
    static constexpr const char* kDefaultLanguage = "EN";

    // The current language code ("EN", "RU" ...). Setting a different code reloads the table; setting the code
    // already in force does nothing.
    static const std::string& GetLanguage();
    static void SetLanguage(const std::string& language);

    // The entries of the current language, loaded first when the table is empty.
    static const std::unordered_map<std::string, std::string>& GetContent();

    // Reads the resource and rebuilds the table. A missing or broken resource leaves the table empty and logs
    // one line (repeated failures of the same kind stay quiet until a load succeeds).
    static void CreateContent();
    // Adds the entries of the current language found among the children of `container`.
    static void AddContent(const pugi::xml_node& container);

    // The text of `key` in the current language, or key + "[" + code + "] No Text defined".
    static std::string GetText(const std::string& key);

    // How often the resource has been read since the last Reset; lets callers check that a lookup did not
    // reparse it.
    static int LoadCount();
    // Back to the start of the process: empty table, English, nothing logged yet.
    static void Reset();
};

}  // namespace game
