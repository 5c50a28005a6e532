// The shipped text resource: every label of both scenes has a real text in every language, and the UI fonts
// can draw every character of it.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/localization/Localization.h"
#include "game/menu/Menu.h"
#include "game/localization/LocalizationText.h"
#include "game/services/ConsentPanel.h"

using game::Localization;
using game::LocalizationText;

namespace {

// Checks the shipped texts against the code that shows them, with the real resource folder as
// root. AllKeys gathers the keys that the screens ask for, and the first test compares them with
// the loaded content in both directions. The second test goes through the Localization component
// and inspects the arrays it fills. The third decodes the texts with CodePoints and looks up their
// characters in the UI fonts. The order of this list matters, because its indexes are also stored
// as the gameLang preference.
const std::vector<std::string> kLangs = {"EN", "RU", "PT", "JA", "FR"};

struct ShippedTexts : ::testing::Test {
    void SetUp() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        LocalizationText::Reset();
        engine::Resources::SetRoot(RIGSMITH_RESOURCES);
    }
    void TearDown() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        LocalizationText::Reset();
    }
};

// Joins keys from the tables in the code with keys derived from the resource folder, so the
// resource root must be set before the call. A key may turn up more than once; the caller removes
// duplicates with a set.
std::vector<std::string> AllKeys() {
    std::vector<std::string> keys;
    for (const auto* arrays : {&Localization::MenuArrays(), &Localization::GameArrays()})
        for (const auto& a : *arrays)
            for (auto k : a.keys) keys.emplace_back(k);
    keys.emplace_back(Localization::kSetBlockInfoKey);
    for (const char* k : game::ConsentPanel::kKeys) keys.emplace_back(k);
    keys.emplace_back(game::ConsentPanel::kSettingsKey);
    // The settings panel's title names the block: every template has its name in the resource.
    for (const std::string& block : engine::Resources::List("Blocks")) keys.push_back(Localization::BlockNameKey(block));
    for (const std::string& k : game::Menu::kExtraKeys()) keys.push_back(k);  // the menu's own labels
    // Captions written for one level: a caption template under MapObjects/ names its own key.
    for (const std::string& name : engine::Resources::List("MapObjects")) {
        const auto text = engine::Resources::LoadText("MapObjects/" + name);
        // With exceptions off, a parse error gives a discarded value, for which is_object() is
        // false. A missing or malformed template is therefore passed over by the next line instead
        // of throwing.
        const auto templ = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!templ.is_object() || !templ.contains("components")) continue;
        for (const auto& c : templ["components"])
            if (c.value("type", "") == "TaskText" && c.contains("textKey")) keys.push_back(c["textKey"].get<std::string>());
    }
    return keys;
}

bool IsFallback(const std::string& text) {
    return text.find("No Text defined") != std::string::npos || text.rfind("No Text for ", 0) == 0 ||
           text.find("has been found multiple times") != std::string::npos;
}

TEST_F(ShippedTexts, EveryKeyHasATextInEveryLanguage) {
    // The capture opens before the first SetLanguage, so messages logged while the texts load
    // count in the final check.
    engine::LogCapture log;
    std::set<std::string> used;
    for (const auto& k : AllKeys()) used.insert(k);
    for (const std::string& code : kLangs) {
        SCOPED_TRACE(code);
        LocalizationText::SetLanguage(code);
        const auto& content = LocalizationText::GetContent();
        for (const std::string& key : used) {
            auto found = content.find(key);
            if (found == content.end()) {
                ADD_FAILURE() << "no text for " << key;
                continue;
            }
            EXPECT_FALSE(IsFallback(found->second)) << key << ": " << found->second;
            // An empty or blank text fails here, because the search gives npos and not 0. The
            // check after this one would let an empty text pass, as size() - 1 wraps round to npos
            // as well.
            EXPECT_EQ(found->second.find_first_not_of(" \t\r\n"), 0u) << key << " starts with blanks";
            EXPECT_EQ(found->second.find_last_not_of(" \t\r\n"), found->second.size() - 1)
                << key << " ends with blanks";
        }
        // The reverse direction: a text left behind after its label was removed fails too.
        for (const auto& [key, text] : content) EXPECT_TRUE(used.count(key)) << "no screen shows " << key;
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ShippedTexts, BothScenesFillEveryLabelInEveryLanguage) {
    for (size_t id = 0; id < kLangs.size(); ++id) {
        SCOPED_TRACE(kLangs[id]);
        for (bool menu : {true, false}) {
            engine::PlayerPrefs::SetInt("gameLang", static_cast<int>(id));
            Localization* l;
            {
                // menu is assigned while the scope is still open, and the texts are read after it
                // has closed. The flag also picks which list of arrays is compared below.
                engine::Runtime::ConstructionScope scope;
                l = engine::GameObject::Create("Localization")->AddComponent<Localization>();
                l->menu = menu;
            }
            // Guards the use of id as gameLang: if the component's order differed, index 1 would
            // no longer mean RU and the trace would name the wrong language.
            ASSERT_EQ(l->langs, kLangs);
            size_t labels = 0;
            for (const auto& a : menu ? Localization::MenuArrays() : Localization::GameArrays()) {
                const std::vector<std::string>& texts = l->*a.field;
                ASSERT_EQ(texts.size(), a.keys.size()) << a.name;
                // labels runs on across all the arrays while i starts again for each one.
                for (size_t i = 0; i < texts.size(); ++i, ++labels)
                    EXPECT_FALSE(texts[i].empty() || IsFallback(texts[i])) << a.name << "[" << i << "]";
            }
            // The fixed totals catch an array dropped from the tables, which the loop above could
            // not notice. They must be changed along with the tables.
            EXPECT_EQ(labels, menu ? 22u : 93u);
            if (!menu) {
                EXPECT_FALSE(IsFallback(l->text_set_block_info));
            }
            // Ends this round's component, so the next one is created after its own gameLang has
            // been set.
            engine::Runtime::Get().Shutdown();
        }
    }
}

// Code points of a UTF-8 text; an invalid sequence fails the test.
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte tell how many bytes follow: 0xD0 >> 5 is 6, so one; 0xE3
        // >> 4 is 14, so two. A continuation byte such as 0x98 matches none of the patterns and
        // gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // i + extra is the index of the sequence's last byte, so it must lie inside the string
        // before the inner loop reads that far.
        if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
            ADD_FAILURE() << "not UTF-8 at byte " << i << " of \"" << s << "\"";
            return out;
        }
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes. For D0 98, 0xD0 & 0x1F is 0x10; shifted by six and joined with 0x18 it
        // gives U+0418.
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) {
                ADD_FAILURE() << "not UTF-8 at byte " << i + k << " of \"" << s << "\"";
                return out;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

struct Font {
    std::string family, file;
    FT_Face face = nullptr;
};

TEST_F(ShippedTexts, UiFontsHaveAGlyphForEveryCharacter) {
    ASSERT_TRUE(FcInit());
    FT_Library ft;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    // The UI draws with the first and falls back to the second (Japanese).
    std::vector<Font> fonts = {{"DejaVu Sans", ""}, {"Droid Sans Fallback", ""}};
    for (Font& f : fonts) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(f.family.c_str()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        ASSERT_NE(match, nullptr) << f.family;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &file), FcResultMatch);
        ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
        // fontconfig answers with the closest font it has when the family is absent, so a
        // successful match proves nothing until the names are compared.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(family)), f.family) << "font not installed, got a substitute";
        // The string belongs to match, so it is copied before the pattern is destroyed.
        f.file = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        ASSERT_EQ(FT_New_Face(ft, f.file.c_str(), 0, &f.face), 0) << f.file;
    }

    size_t checked = 0;
    std::set<char32_t> missing;
    for (const std::string& code : kLangs) {
        LocalizationText::SetLanguage(code);
        for (const auto& [key, text] : LocalizationText::GetContent()) {
            for (char32_t cp : CodePoints(text)) {
                ++checked;
                bool drawn = false;
                // FreeType returns glyph index 0 for a character the font lacks. One of the two
                // fonts is enough.
                for (const Font& f : fonts) drawn = drawn || FT_Get_Char_Index(f.face, cp) != 0;
                // The set lets each missing character be reported once, with the first language
                // and key where it was met.
                if (!drawn && missing.insert(cp).second)
                    ADD_FAILURE() << "no glyph for U+" << std::hex << static_cast<uint32_t>(cp) << " in " << code
                                  << " " << key;
            }
        }
    }
    // Without this floor, an empty or barely loaded resource would pass, as there would be nothing
    // to look up.
    EXPECT_GT(checked, 5000u);
    for (Font& f : fonts) FT_Done_Face(f.face);
    FT_Done_FreeType(ft);
}

}  // namespace
