/*
 * Fills a scene's label arrays with the texts of the current language. Two static tables pair each
 * array member with its keys, and the menu flag decides which table an instance works from. Awake
 * claims the shared static slot, sets the language of the text table from the stored index and
 * then copies the texts; ChangeLang moves to the next language and copies them again. GameText and
 * BlockName are static, so they also work without a live instance by asking the text table
 * directly.
 */
#include "game/localization/Localization.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Reflection.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/foundations/PrefKeys.h"
#include "game/foundations/SceneSlot.h"
#include "game/localization/LocalizationText.h"

namespace game {

engine::Ref<Localization> Localization::localization;

namespace {
const std::string kGameLang(keys::gameLang);
}

const std::vector<Localization::Array>& Localization::MenuArrays() {
    // Built once, on the first call. The entries hold pointers to members rather than to strings,
    // so one table serves any instance. A key's position is the index its text is read by, so
    // inserting one in the middle shifts the texts after it.
    static const std::vector<Array> arrays = {
        {"text_info_pnl_game", &Localization::text_info_pnl_game,
         {"campaing_info", "sandbox_info", "btn_campaing", "btn_sandbox"}},
        {"text_mission", &Localization::text_mission,
         {"mis_bnt_play", "mis_info_mission", "mis_info_time", "mis_info_notconquered", "mis_info_blocked"}},
        {"text_setting", &Localization::text_setting,
         {"set_text_audio", "set_text_snd", "set_text_msc", "set_text_graphic", "set_text_quality", "set_text_high",
          "set_text_medium", "set_text_low", "set_text_other", "set_text_lang", "set_text_change"}},
        {"text_shop", &Localization::text_shop, {"shop_button_choose", "shop_free"}},
    };
    return arrays;
}

const std::vector<Localization::Array>& Localization::GameArrays() {
    // The same key may stand in several arrays: set_text_quit_btn_cancel is at index 3 of both
    // text_exit and text_save_load, and each array gets its own copy of the text.
    static const std::vector<Array> arrays = {
        {"text_exit", &Localization::text_exit,
         {"set_text_quit_game", "set_text_quit_game_info", "set_text_quit_btn_exit", "set_text_quit_btn_cancel"}},
        {"text_save_load", &Localization::text_save_load,
         {"text_save_load", "text_btn_save", "text_btn_load", "set_text_quit_btn_cancel", "text_delete",
          "text_rewrite"}},
        {"text_training", &Localization::text_training, {"text_basics", "text_control", "text_flight"}},
        {"text_hint", &Localization::text_hint, {"text_hint_basics", "text_hint_control", "text_hint_flight"}},
        {"text_task", &Localization::text_task,
         {"text_destroy", "text_get_to_point", "text_deliver_ore", "text_blow_up", "text_drive_through",
          "text_task_rotate", "text_task_pull", "text_task_birds"}},
        {"text_level_completed", &Localization::text_level_completed,
         {"text_level_completed", "text_btn_next", "text_btn_replay", "text_level_mission", "text_best_time"}},
        {"text_tutorial", &Localization::text_tutorial,
         {"text_tutorial_step", "text_tutorial_h_cam_control", "text_tutorial_v_cam_control",
          "text_tutorial_cam_zoom", "text_tutorial_cam_move", "text_tutorial_building",
          "text_tutorial_change_block_type", "text_tutorial_swivel_construction", "text_tutorial_wheels",
          "text_tutorial_save", "text_tutorial_close_save_panel", "text_tutorial_start_game"}},
        {"text_rate_us", &Localization::text_rate_us,
         {"text_rate_thanks", "text_rate_please_rate", "text_rate_estimate"}},
        {"text_edit_block", &Localization::text_edit_block,
         {"text_forward", "text_back", "text_autobracke", "text_automatically", "text_on_off", "text_speed",
          "text_reverse", "text_spring", "text_to_uncover", "text_disconnect", "text_let_go",
          "text_automatic_capture", "text_shrink", "text_compression", "text_shot", "text_power",
          "text_fire_rate", "text_set_fire", "text_range", "text_launch", "text_flight_time", "text_thrust",
          "text_explosion_power", "text_undermine", "text_rotate", "text_flight_speed", "text_mass", "text_climb",
          "text_rope_length", "text_to_left", "text_to_right", "text_auto_return", "text_rotational_speed",
          "text_turn_min", "text_turn_max"}},
        {"text_edit_panel", &Localization::text_edit_panel,
         {"text_btn_clear", "text_btn_ok", "text_btn_settings", "text_btn_delete", "text_btn_undo", "text_btn_save"}},
        {"text_machines", &Localization::text_machines,
         {"text_yes", "text_machine_name", "text_control_set", "text_save_failed", "text_load_busy",
          "text_load_damaged", "text_load_lists", "text_load_number", "text_load_block"}},
    };
    return arrays;
}

// The key's position in the key list is also its index in the live array: "set_text_quit_btn_exit"
// in text_exit is found at 2, so element 2 is returned.
std::string Localization::GameText(std::vector<std::string> Localization::*field, std::string_view key) {
    for (const Array& a : GameArrays()) {
        if (a.field != field) continue;
        for (size_t i = 0; i < a.keys.size(); ++i) {
            if (a.keys[i] != key) continue;
            // The size check covers an instance whose Awake has not sized its arrays yet, the
            // empty check one that was sized but never filled. Both end in the table lookup below.
            if (const Localization* loc = localization.Get(); loc && !loc->menu && i < (loc->*field).size() &&
                                                              !(loc->*field)[i].empty())
                return (loc->*field)[i];
            break;
        }
    }
    return LocalizationText::GetText(std::string(key));
}

// Only the inputs are reflected; Awake rebuilds the label arrays from them.
void Localization::Reflect(engine::Reflector& r) { r("langs", langs)("menu", menu); }

// A second Localization removes itself and nothing more: its object goes only when it carries nothing else.
// One left over from an earlier scene (on an object kept across scenes) gives way to the scene's own, which
// has the arrays this scene's screens read.
bool Localization::TakeSlot() {
    // An instance already marked for destruction counts as gone, so it cannot keep a new one out
    // of the slot.
    Localization* held = localization.Get();
    if (held && held != this && !held->IsMarkedForDestroy()) {
        if (held->gameObject()->scene() != gameObject()->scene()) {
            // Only the component is destroyed here, since its object may carry other things that
            // must survive.
            engine::Destroy(held);
        } else {
            engine::GameObject* go = gameObject();
            const bool alone = go->components().size() == 1 && go->transform()->childCount() == 0;
            if (alone) engine::Destroy(go);
            else engine::Destroy(this);
            // The slot stays with the instance that holds it, and Awake stops before filling
            // anything.
            return false;
        }
    }
    localization = this;
    return true;
}

void Localization::Awake() {
    if (!TakeSlot()) return;
    // Sizing comes before the check on langs, so reading a listed index stays in range and gives
    // an empty string even when no language is offered.
    for (const Array& a : menu ? MenuArrays() : GameArrays()) (this->*a.field).assign(a.keys.size(), std::string());
    if (langs.empty()) return;
    // The language must be set before SelectLang, which reads whatever table is in force. If the
    // code has not changed, SetLanguage returns without reloading the resource.
    LocalizationText::SetLanguage(langs[GetIDLang()]);
    SelectLang();
}

void Localization::OnDestroy() { ClearSlot(localization, this); }

void Localization::SelectLang() {
    for (const Array& a : menu ? MenuArrays() : GameArrays()) {
        std::vector<std::string>& texts = this->*a.field;
        texts.resize(a.keys.size());
        // A key without a text does not give an empty string: GetText returns the key with a "No
        // Text defined" note, and that is what lands in the array.
        for (size_t i = 0; i < a.keys.size(); ++i) texts[i] = LocalizationText::GetText(std::string(a.keys[i]));
    }
    // This text is a single string outside the array tables, so the loop above does not reach it.
    if (!menu) text_set_block_info = LocalizationText::GetText(std::string(kSetBlockInfoKey));
}

std::string Localization::BlockName(const std::string& templateName) {
    const auto& content = LocalizationText::GetContent();
    // The map is searched directly because GetText answers a missing key with a placeholder, which
    // would hide that the block has no name.
    if (auto found = content.find(BlockNameKey(templateName)); found != content.end() && !found->second.empty())
        return found->second;
    // A block added without a name in the text resource still reads as words.
    std::string name = templateName;
    // "Wooden_block" becomes "Wooden block".
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

void Localization::ChangeLang() {
    if (langs.empty()) return;
    // With five languages, index 4 gives (4 + 1) % 5 = 0, back to the first.
    int next = (GetIDLang() + 1) % static_cast<int>(langs.size());
    LocalizationText::SetLanguage(langs[next]);
    engine::PlayerPrefs::SetInt(kGameLang, next);
    SelectLang();
}

int Localization::GetIDLang() const {
    int id = engine::PlayerPrefs::GetInt(kGameLang, 0);
    // A stored 7 with five languages reads as 0. Empty langs give 0 as well, which is no valid
    // index then, so callers check for that first.
    return id >= 0 && id < static_cast<int>(langs.size()) ? id : 0;
}

bool Localization::StoreLangCode(const std::string& code) {
    std::string upper = code;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t i = 0; i < kLangs.size(); ++i) {
        if (kLangs[i] == upper) {
            // "ja" is stored as 3, its place in kLangs. GetIDLang applies that number to langs, so
            // both lists need the same order. The loaded table is untouched; the choice is picked
            // up when Awake next reads it.
            engine::PlayerPrefs::SetInt(kGameLang, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void RegisterLocalization() { engine::ComponentRegistry::Register<Localization>(); }

std::string Localization::GetNameLang() const { return langs.empty() ? std::string() : langs[GetIDLang()]; }

}  // namespace game
