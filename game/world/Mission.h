#pragma once
// The campaign level of the game scene: reads the level file, places its map objects under the level parent,
// hands the objective total to the game screen, hides the captions in play and puts every object back when
// play stops. Designers save the placed objects back to a level file with it.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/construction/Collaborators.h"
#include "game/world/LevelData.h"

namespace engine {
class InputField;
class Text;
class Transform;
}  // namespace engine

namespace game {

class Mission : public MissionApi {
    RIGSMITH_COMPONENT(Mission)
public:
    static constexpr int kTypedName = 99;       // LoadLevel with this id takes the name typed into nameLevel
    static constexpr int kNoCombineLevel = 13;  // its loose crates and ore stay separate objects
    static constexpr int kSunkenLevel = 17;     // the flight level: the ground lies far below

    engine::Ref<engine::InputField> nameLevel;
    engine::Ref<engine::InputField> InputForExecution;
    engine::Ref<engine::Text> TextTotalObject;
    engine::Ref<engine::Text> TextObjectWithMissionChecker;
    engine::Ref<engine::Text> TextTotalLevel;
    engine::Ref<engine::Transform> parentObject;
    engine::Ref<engine::Transform> Groung;
    int32_t beamCountTotal = 0;
    int32_t beamCountCurrent = 0;
    DataSave dataSaveObj;
    std::vector<engine::Ref<engine::GameObject>> listTaskText;

    void Reflect(engine::Reflector& r) override;
    void Start() override;

    int32_t GetBeamCount() const override { return beamCountTotal; }
    int32_t GetBeamCountCur() const override { return beamCountCurrent; }
    void SetBeamCountCur(int32_t value) override { beamCountCurrent = value; }
    int32_t LevelCount() const override;

    void GetNameLevel();
    void LoadLevel(int32_t _idLevel) override;
    void ClearAll();
    void DefaultObjects() override;
    void TaskOff() override;
    void SaveLevel();
    void InfoForSaveLevel();
    engine::Routine SetMissionInfo();
    engine::Routine StartTutorial(int32_t _curMis);

    // The level file's name: the text of nameLevel, or the loader's own copy when the scene has no such field.
    std::string NameLevel() const;
    void SetNameLevel(const std::string& name);
    // Where SaveLevel writes: the resource folder's Levels/ unless set.
    std::string saveFolder;

private:
    std::string nameLevel_;
};

// Makes the world's components known to scene and template loading.
void RegisterWorld();

}  // namespace game
