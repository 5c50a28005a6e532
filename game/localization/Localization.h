#pragma once
// The labels of the current scene in the current language. Screens read their texts from these arrays by index,
// so nothing looks a key up once the scene runs.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class Localization : public engine::Component {
    RIGSMITH_COMPONENT(Localization)

public:
    // The live instance of the scene; empty once its object is gone.
    static engine::Ref<Localization> localization;

    static inline const std::vector<std::string> kLangs{"EN", "RU", "PT", "JA", "FR"};
    std::vector<std::string> langs = kLangs;  // cycle order of ChangeLang
    bool menu = true;  // menu scene arrays when true, game scene arrays when false

    // Menu scene.
    std::vector<std::string> text_info_pnl_game;  // mode carousel
    std::vector<std::string> text_mission;        // level list
    std::vector<std::string> text_setting;        // settings panel
    std::vector<std::string> text_shop;           // coins panel

    // Game scene.
    std::vector<std::string> text_exit;
    std::vector<std::string> text_save_load;
    std::vector<std::string> text_training;
    std::vector<std::string> text_hint;  // the training pages, in page order
    std::vector<std::string> text_task;  // indexed by TypeTask
    std::vector<std::string> text_level_completed;
    std::vector<std::string> text_tutorial;
    std::vector<std::string> text_rate_us;
    std::vector<std::string> text_edit_block;  // parameter names of the block settings panel
    std::vector<std::string> text_edit_panel;  // the editing buttons: clear, confirm, settings, delete, undo
    std::vector<std::string> text_machines;    // save/load panel: confirmation, refusals; the control-set row
    std::string text_set_block_info;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;

    // Fills every array of this scene from the text table, in key order.
    void SelectLang();
    // The next language in `langs` (after the last comes the first): stored and applied.
    void ChangeLang();
    // The stored language index; a value outside `langs` reads as 0.
    int GetIDLang() const;
    // The code of the current language, shown as its name ("EN" ...).
    std::string GetNameLang() const;

    // Stores the language to start in, by its code in any case ("ja", "FR"), for the command line's --lang;
    // false for a code that is not offered.
    static bool StoreLangCode(const std::string& code);

    // The keys behind every array, in index order.
    struct Array {
        const char* name;
        std::vector<std::string> Localization::*field;
        std::vector<std::string_view> keys;
    };
    static const std::vector<Array>& MenuArrays();
    static const std::vector<Array>& GameArrays();
    static constexpr std::string_view kSetBlockInfoKey = "text_set_block_info";

    // A block's name as the player reads it, for its template name ("Wooden_block"): the text of
    // BlockNameKey(name) in the current language; a block without one shows its name with spaces for "_".
    static std::string BlockName(const std::string& templateName);
    static std::string BlockNameKey(const std::string& templateName) { return "block_" + templateName; }
    // The key of a level's own objective caption, for the level's file name ("Level_11"); most levels have none.
    static std::string LevelTaskKey(const std::string& levelName) { return "text_task_" + levelName; }
    // The text of `key` from the game-scene array `field`, in the current language: from the scene's own
    // array when it is filled, else from the text table.
    static std::string GameText(std::vector<std::string> Localization::*field, std::string_view key);

private:
    bool TakeSlot();
};

// Makes the component known to scene and template loading.
void RegisterLocalization();

}  // namespace game
