#pragma once
// The save/load controller of the game scene: saves the machine on screen under a name, lists the saved machines
// in the panel's grid, loads one in place of the machine (rebuilt one block per frame), deletes one, and copies
// the bought ready-made machines into the machine folder at start. Saving and loading reach a block's settings
// only through the dispatchers below, which find the block's control component without knowing its kind.
#include <optional>
#include <string>
#include <vector>

#include "game/ui/MachineListApi.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/blocks/SaveLoadBlockSetting.h"
#include "game/persistence/MachineFile.h"

namespace engine {
class RectTransform;
}

namespace game {

class Building;
class UIgame;

// The preview camera that photographs a machine after it is saved; the scene may have none.
class ScreenshotHelderApi : public engine::Component {
public:
    static inline engine::Ref<ScreenshotHelderApi> scr;
    virtual void TakeScreenshot(const std::string& nameSave) = 0;
};

class SaveLoadData : public MachineListApi {
    RIGSMITH_COMPONENT(SaveLoadData)
public:
    static constexpr const char* kMachineFolder = "SavedMashines";
    static constexpr const char* kScreenFolder = "SavedScreen";
    static constexpr const char* kShopMachines = "ShopMechanism/saveJson";
    static constexpr const char* kShopIcons = "ShopMechanism/saveIcon/";
    static constexpr float kListDelay = 1.0f;     // the list waits for the copy-in and the new picture
    static constexpr float kRebuildDelay = 0.1f;  // the rebuild waits for the cleared blocks to go
    static constexpr int kGridColumns = 5;
    static constexpr float kReadyMadeInsetBottom = 25, kReadyMadeInsetTop = 60;

    engine::Ref<Building> building;
    std::string nameCell;  // the machine the confirmation asks about; else the last accepted name
    int32_t countShopMech = 0;
    bool resaveCell = false;
    bool delete_ = false;
    engine::Ref<UIgame> uIgame;
    engine::Ref<engine::Transform> contracPointSpring;
    engine::Ref<engine::Transform> contracPointBrace;

    void Reflect(engine::Reflector& r) override;
    void Start() override;

    // The panel's buttons and name field.
    void SaveData();
    void LoadData();
    void DeleteAndResaveCell(int _idButton);  // 0 yes, any other no
    void CheckNameLat();
    // Opens and closes the panel (the editor's save button, the panel's close button).
    void ButtonOpenPanel();
    void ButtonClosePanel();

    engine::Routine LoadAllSave();
    void ShowMachineList() override { StartRoutine(LoadAllSave()); }
    int32_t GetSavesWritten() const override { return savesWritten_; }
    void OpenConfirmationPanel(const std::string& _nameCell, bool _resaveCell, bool _delete);
    // Rebuilds a checked machine block by block; the machine was cleared to its core before.
    engine::Routine CreateBlocks(SaveArrVehicle record);
    static void RecalculateRectTransform(engine::RectTransform* content);
    void LoadPurchasedMechanisms();
    bool GetRebuilding() const { return rebuilding_; }

    // The machine record of the blocks on screen, as SaveData writes it.
    SaveArrVehicle BuildRecord() const;
    // The file of `_nameSave` read and checked whole. Nullopt with the fault when it cannot be rebuilt.
    std::optional<SaveArrVehicle> ReadChecked(const std::string& _nameSave, MachineFault* fault) const;
    // What a machine file needs of a block template, from the resource folder.
    static BlockTemplateInfo TemplateInfo(const std::string& name);

    // File operations.
    static std::string GetDirectory();
    static std::string GetFilepath(const std::string& _nameSave);
    static std::string GetDirScreen();
    static std::string GetFilepathScreen(const std::string& _nameSave);
    static bool FileExists(const std::string& _nameSave);
    static bool SaveArrData(const SaveArrVehicle& saveArr, const std::string& _nameSave);
    static std::optional<SaveArrVehicle> LoadArrData(const std::string& _nameSave, std::string* error = nullptr);
    // The saved machines: top-level "*.json" files of the folder whose names pass the name rule, in byte order.
    static std::vector<std::string> ListMachines();

    // With `parameterAvailability` true: whether the block carries any control component (weapons included).
    // With false: the reverse flag of its wheel, steering hinge, flight or mechanical component; false for a
    // weapon or a block without one.
    static bool GetReverceBlock(const engine::Transform* obj, bool parameterAvailability);
    // The stored record of the block's control component; all zero when it has none.
    static SaveLoadBlockSetting GetSettingBlock(const engine::Transform* obj);
    // Applies a stored record as a description without labels or limits. A block without a control component
    // (or a null one) is left alone.
    static void SetSettingBlock(const engine::Transform* obj, const SaveLoadBlockSetting& loadBlockSetting);
    // Writes the reverse flag; a weapon block is left unchanged.
    static void SetReverceBlock(const engine::Transform* obj, bool reverse);

private:
    void ShowInfo(const std::string& text);
    void SetNameField(const std::string& text);
    std::string NameField() const;
    void PairEnd(engine::Transform* block);
    void FillCell(engine::Transform* cell, const std::string& name);

    bool rebuilding_ = false;
    int32_t savesWritten_ = 0;
    int listings_ = 0;
    bool templateFrameTaken_ = false;
    engine::Vec2 templateOffsetMin_{0, 0}, templateOffsetMax_{0, 0};
};

// The blocks' settings records of the machine on screen, for state dumps.
void RegisterMachineSettingsSection();

}  // namespace game
