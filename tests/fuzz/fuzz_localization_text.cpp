// Fuzz target of the text resource: any bytes parse as XML or not; the entries of a parsed one go into the table
// of two languages the way the game loads them, and every entry reads back.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "engine/core/Log.h"
#include "game/localization/LocalizationText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetQuiet(true), true);
    (void)quiet;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    const pugi::xml_node container = doc.document_element().first_child();
    if (container.type() != pugi::node_element) return 0;
    for (const char* language : {"EN", "JA"}) {
        game::LocalizationText::Reset();
        game::LocalizationText::SetLanguage(language);  // no resource folder: the table starts empty
        game::LocalizationText::AddContent(container);
        for (const auto& [key, text] : game::LocalizationText::GetContent()) {
            if (game::LocalizationText::GetText(key) != text) __builtin_trap();
        }
    }
    return 0;
}
