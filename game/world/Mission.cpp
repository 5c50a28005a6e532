/*
 * Loads a campaign level from its record, resets it between runs and writes the placed objects
 * back to a file. LoadLevel settles the name, checks the whole record, clears the parent and then
 * places the objects. The record keeps one list entry per object, plus shorter lists holding
 * entries only for objects of one kind. LoadLevel and SaveLevel must therefore walk the objects
 * and test the kinds by the same rules. DefaultObjects relies on the same order, matching the
 * children of the parent to the record by index. The two counters feed the label on the game
 * screen.
 */
#include "game/world/Mission.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/AtomicFile.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/ui/UIgame.h"
#include "game/world/MapObjectApis.h"
#include "game/world/MeshCombiner.h"
#include "game/world/MissionChecker.h"
#include "game/world/TaskText.h"

namespace game {

using namespace engine;

namespace {
constexpr const char* kTag = "Mission";
constexpr const char* kLevelsFolder = "Levels";

// Removes every occurrence and searches again from the start each time, so "Level_5.json.json"
// becomes "Level_5".
std::string WithoutJsonExtension(std::string name) {
    for (size_t at; (at = name.find(".json")) != std::string::npos;) name.erase(at, 5);
    return name;
}

std::string CounterText(int32_t current, int32_t total) {
    return std::to_string(current) + "/" + std::to_string(total);
}
}  // namespace

void Mission::Reflect(Reflector& r) {
    r("nameLevel", nameLevel)("InputForExecution", InputForExecution)("TextTotalObject", TextTotalObject)(
        "TextObjectWithMissionChecker", TextObjectWithMissionChecker)("TextTotalLevel", TextTotalLevel)(
        "parentObject", parentObject)("Groung", Groung)("beamCountTotal", beamCountTotal)(
        "beamCountCurrent", beamCountCurrent)("listTaskText", listTaskText)("saveFolder", saveFolder);
}

void Mission::Start() {
    // In any other mode nothing is loaded here, and LoadLevel has to be called from elsewhere.
    if (PlayerPrefsSafe::GetInt(std::string(keys::modeGame)) != 0) return;
    GetNameLevel();
    const int32_t index = PlayerPrefsSafe::GetInt(std::string(keys::mission));
    LoadLevel(index);
    StartRoutine(StartTutorial(index));
}

int32_t Mission::LevelCount() const { return CampaignLevelCount(); }

void Mission::GetNameLevel() {
    if (Text* t = TextTotalLevel.Get()) t->SetText(std::to_string(LevelCount() - 1));
}

// The field wins over the stored copy whenever it exists, so what a designer types takes effect
// without a call to SetNameLevel.
std::string Mission::NameLevel() const {
    if (const InputField* f = nameLevel.Get()) return f->text();
    return nameLevel_;
}

void Mission::SetNameLevel(const std::string& name) {
    nameLevel_ = name;
    if (InputField* f = nameLevel.Get()) f->SetText(name);
}

// Every check that can refuse the level comes before ClearAll, so a refused load leaves the placed
// objects and dataSaveObj untouched. The name field may already have changed by then.
void Mission::LoadLevel(int32_t _idLevel) {
    Transform* parent = parentObject.Get();
    if (!parent) {
        Log::Warning(kTag, "Не назначен parentObject!");
        return;
    }
    // Id 4 gives "Level_4" and the path "Levels/Level_4". Id 99 skips this line and keeps the name
    // already in the field.
    if (_idLevel != kTypedName) SetNameLevel("Level_" + std::to_string(_idLevel));
    const std::string name = WithoutJsonExtension(NameLevel());
    if (!IsLevelName(name)) {
        Log::Warning(kTag, "\"" + NameLevel() + "\" is not a level name; type Level_ and the level number");
        return;
    }
    const std::string path = std::string(kLevelsFolder) + "/" + name;
    const std::optional<std::string> text = Resources::LoadText(path);
    if (!text) {
        Log::Warning(kTag, "Настройки уровня не найдены! (" + path + ".json)");
        return;
    }
    // Read and checked in full first: a broken file leaves the level being played as it is.
    std::string why;
    // Parsing and checking share `why`: a failed parse leaves no record, while a parsed record
    // fails when CheckLevel returns a non-empty reason.
    std::optional<DataSave> record = DataSave::FromText(*text, &why);
    if (record) why = CheckLevel(*record);
    if (!record || !why.empty()) {
        Log::Error(kTag, path + ".json cannot be placed: " + why + "; fix the file, the current level stays");
        return;
    }
    // Only a warning, since the objects can still be placed and looked at.
    if (record->targetMission <= 0)
        Log::Warning(kTag, path + ".json needs " + std::to_string(record->targetMission) +
                               " objective events (\"targetMission\"), so it can never be completed");

    if (PlayerPrefsSafe::GetInt(std::string(keys::modeGame)) == 0)
        if (Transform* ground = Groung.Get())
            ground->SetPosition(PlayerPrefsSafe::GetInt(std::string(keys::mission)) == kSunkenLevel
                                    ? Vec3(0, -50, 0)
                                    : Vec3(0));
    // Must come before the placing loop, because it empties listTaskText, which the loop fills,
    // and marks whatever is under the parent at that moment. Called later, it would take the new
    // objects too.
    ClearAll();
    dataSaveObj = std::move(*record);
    beamCountTotal = dataSaveObj.targetMission;

    // One read position for each per-kind list. They advance separately from i: if objects 0 and 4
    // are the only soldiers, they read AiMove[0] and AiMove[1].
    size_t checker = 0, soldier = 0, beam = 0, task = 0, bird = 0;
    for (int32_t i = 0; i < dataSaveObj.totalBlock; ++i) {
        GameObject* templ = Resources::Load(kMapObjectsFolder + dataSaveObj.nameObj[i]);
        if (!templ) break;  // checked above; gone only if the folder changed under us
        GameObject* go = Instantiate(templ);
        go->name = dataSaveObj.nameObj[i];
        go->transform()->SetPosition(dataSaveObj.pos[i]);
        go->transform()->SetEulerAngles(dataSaveObj.rot[i]);
        go->transform()->SetLocalScale(dataSaveObj.scale[i]);
        go->transform()->SetParent(parent, true);
        const MapObjectKinds kinds = MapObjectKinds::Of(go);
        if (kinds.missionChecker) {
            // Both checker lists share this index. It advances even when the component is not
            // found, so later checkers still read their own entries.
            const size_t k = checker++;
            if (auto* mc = go->GetComponent<MissionChecker>()) {
                mc->useMission = dataSaveObj.useMission[k];
                mc->TypePoint = static_cast<typePoint>(dataSaveObj.idMissionPointer[k]);
            }
        }
        if (kinds.infantryAI) {
            // The value is taken and the index moved on before the component is looked up, for the
            // same reason as above; the beam, caption and bird blocks do likewise.
            const bool v = dataSaveObj.AiMove[soldier++];
            if (auto* ai = FindNamed(go, kInfantryAI)) ai->NoMove = v;
        }
        if (kinds.beam) {
            const bool v = dataSaveObj.dontDestroyWall[beam++];
            if (auto* b = FindNamed(go, kBeam)) b->dontDestroy = v;
        }
        if (kinds.taskText) {
            const int32_t v = dataSaveObj.idTask[task++];
            if (auto* t = go->GetComponent<TaskText>()) {
                t->typeTask = static_cast<TypeTask>(v);
                t->levelKey = Localization::LevelTaskKey(name);
            }
            // Kept so that TaskOff and DefaultObjects can hide and show the captions without
            // searching the children.
            listTaskText.emplace_back(go);
        }
        if (kinds.aiBird) {
            const float v = dataSaveObj.radiusFly[bird++];
            if (auto* b = FindNamed(go, kAIBird)) b->radius = v;
        }
    }
    // The static meshes are drawn combined (every level but kNoCombineLevel); without a combiner on the level
    // parent the objects stay separate.
    if (auto* combiner = parent->gameObject()->GetComponent<MeshCombiner>()) {
        // Runs for the uncombined level as well, otherwise the combined meshes of the level before
        // it would stay on screen.
        combiner->DestroyCombined();
        std::string number = name.substr(std::string("Level_").size());
        // Drops leading zeros but keeps at least one digit: "013" becomes "13" and matches
        // kNoCombineLevel, while "000" finds no other digit, erases two characters and leaves "0".
        number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
        if (number != std::to_string(kNoCombineLevel)) combiner->SetCombiner();
    }
    if (UIgame* ui = UIgame::scr.Get())
        if (Text* label = ui->TextNumTask.Get()) label->SetText(CounterText(beamCountCurrent, beamCountTotal));
    StartRoutine(SetMissionInfo());
}

// Destroyed children stay under the parent for the rest of the frame, which is why the index loop
// skips none of them. Code that walks the children in that frame has to test IsMarkedForDestroy.
void Mission::ClearAll() {
    Transform* parent = parentObject.Get();
    if (!parent) {
        Log::Warning(kTag, "Не назначен parentObject!");
        return;
    }
    listTaskText.clear();
    for (int i = 0; i < parent->childCount(); ++i) Destroy(parent->GetChild(i)->gameObject());
}

// Puts the level back to its loaded state without reading the file again. Positions and rotations
// come from dataSaveObj, scale is left alone, and each component then undoes its own changes.
void Mission::DefaultObjects() {
    Transform* parent = parentObject.Get();
    if (parent) {
        size_t at = 0;  // children of a level cleared this frame are still there; they take no entry
        for (int i = 0; i < parent->childCount(); ++i, ++at) {
            GameObject* go = parent->GetChild(i)->gameObject();
            if (go->IsMarkedForDestroy()) {
                // Cancels the ++at of the loop header, so the entry goes to the next living child.
                // At zero the unsigned value wraps round and the increment brings it back to zero.
                --at;
                continue;
            }
            // Something the record does not describe (a sandbox map, an object added while authoring) keeps its
            // place.
            if (at < dataSaveObj.pos.size() && at < dataSaveObj.rot.size()) {
                go->transform()->SetPosition(dataSaveObj.pos[at]);
                go->transform()->SetEulerAngles(dataSaveObj.rot[at]);
                // Clears the motion left from play, or the body would drift off from its restored
                // place. Kinematic bodies are passed over; an object still held by a drop zone is
                // one of them, and its speeds are cleared when the zone gives it back.
                if (auto* rb = go->GetComponent<Rigidbody>(); rb && !rb->isKinematic) {
                    rb->SetVelocity(Vec3(0));
                    rb->SetAngularVelocity(Vec3(0));
                }
            }
            // False reopens the point and also returns the objects a drop zone took.
            if (auto* mc = go->GetComponent<MissionChecker>()) mc->SetActive(false);
            if (auto* b = FindNamed(go, kBeam)) b->DefaultObject();
            if (auto* b = FindNamed(go, kBomb)) b->DefaultBomb();
            if (auto* s = FindNamed(go, kInfantryAI)) s->Default();
            if (auto* b = FindNamed(go, kAIBird)) b->Default();
            if (auto* b = FindNamed(go, kBurning)) b->DefaultBlock();
        }
    }
    // Undoes TaskOff. The captions were only deactivated, so their references still hold.
    for (auto& t : listTaskText)
        if (GameObject* go = t.Get()) go->SetActive(true);
    beamCountCurrent = 0;
    if (UIgame* ui = UIgame::scr.Get()) {
        if (Image* fill = ui->ProgresLevelFill.Get()) fill->SetFillAmount(0);
        if (Text* label = ui->TextNumTask.Get()) label->SetText(CounterText(beamCountCurrent, beamCountTotal));
    }
}

void Mission::TaskOff() {
    for (auto& t : listTaskText)
        if (GameObject* go = t.Get()) go->SetActive(false);
}

Routine Mission::StartTutorial(int32_t _curMis) {
    co_await Wait(1.0f);
    // Fetched after the wait, since the screen may have appeared or gone during that second.
    UIgame* ui = UIgame::scr.Get();
    if (!ui) co_return;
    if (_curMis == 17) ui->ButtonTutorial(2);
    else if (_curMis == 3) ui->ButtonTutorial(1);
}

// The wait lets children destroyed by ClearAll disappear first; counted at once, they would be
// added to the objects of the new level.
Routine Mission::SetMissionInfo() {
    co_await Wait(0.1f);
    Transform* parent = parentObject.Get();
    if (!parent) co_return;
    int counting = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        if (auto* mc = parent->GetChild(i)->gameObject()->GetComponent<MissionChecker>(); mc && mc->useMission)
            ++counting;
    if (Text* t = TextTotalObject.Get()) t->SetText("Объектов на сцене: " + std::to_string(parent->childCount()));
    if (Text* t = TextObjectWithMissionChecker.Get()) t->SetText("Цели миссии: " + std::to_string(counting));
    // SaveLevel reads this field as the objective total. It receives the number of checkers in
    // use, replacing whatever was typed, so a different total has to be entered after this has
    // run.
    if (InputField* f = InputForExecution.Get()) f->SetText(std::to_string(counting));
}

void Mission::InfoForSaveLevel() { StartRoutine(SetMissionInfo()); }

// Name, parent and total are checked before anything is collected, so a refused save writes
// nothing. Objects are recorded in child order, which is the order LoadLevel will place them in.
void Mission::SaveLevel() {
    const std::string name = NameLevel();
    if (name.empty()) {
        Log::Warning(kTag, "Название уровня не заполнено!");
        return;
    }
    Transform* parent = parentObject.Get();
    if (!parent) {
        Log::Warning(kTag, "Не назначен parentObject!");
        return;
    }
    // The name becomes a file name: anything but Level_<digits> could point outside the level folder.
    if (!IsLevelName(name)) {
        Log::Warning(kTag, "\"" + name + "\" is not a level name; name it Level_ and the level number");
        return;
    }
    DataSave d;
    // Without the input field the total of the loaded level is kept.
    const std::string target = InputForExecution ? InputForExecution->text() : std::to_string(beamCountTotal);
    try {
        size_t used = 0;
        d.targetMission = std::stoi(target, &used, 10);
        // stoi stops at the first character that is not a digit: "12abc" gives 12 with used at 2
        // of 5, and is refused here. Empty and out-of-range text already throws inside stoi and
        // reaches the same catch.
        if (used != target.size()) throw std::invalid_argument(target);
    } catch (const std::exception&) {
        Log::Warning(kTag, "\"" + target + "\" is not a whole number of objective events; nothing saved");
        return;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        GameObject* go = parent->GetChild(i)->gameObject();
        if (go->IsMarkedForDestroy()) continue;
        // LoadLevel uses this name to find the template, so a renamed object is saved under a name
        // that must exist in the map object folder.
        d.nameObj.push_back(go->name);
        d.pos.push_back(go->transform()->position());
        d.rot.push_back(go->transform()->eulerAngles());
        d.scale.push_back(go->transform()->localScale());
        const MapObjectKinds k = MapObjectKinds::Of(go);
        if (k.missionChecker) {
            auto* mc = go->GetComponent<MissionChecker>();
            // An entry is written for each object of the kind even when its component is missing,
            // with a default in its place. Leaving it out would shift the values of all later
            // objects of that kind.
            d.useMission.push_back(mc ? mc->useMission : true);
            d.idMissionPointer.push_back(mc ? static_cast<int32_t>(mc->TypePoint) : 0);
        }
        if (k.infantryAI) {
            auto* ai = FindNamed(go, kInfantryAI);
            d.AiMove.push_back(ai ? ai->NoMove : false);
        }
        if (k.beam) {
            auto* b = FindNamed(go, kBeam);
            d.dontDestroyWall.push_back(b ? b->dontDestroy : false);
        }
        if (k.taskText) {
            auto* t = go->GetComponent<TaskText>();
            d.idTask.push_back(t ? static_cast<int32_t>(t->typeTask) : 0);
        }
        if (k.aiBird) {
            auto* b = FindNamed(go, kAIBird);
            d.radiusFly.push_back(b ? b->radius : 0.0f);
        }
    }
    d.totalBlock = static_cast<int32_t>(d.nameObj.size());
    const std::string folder = saveFolder.empty() ? Resources::Root() + "/" + kLevelsFolder : saveFolder;
    // A failed write ends here, so the success message below appears only for a written file.
    if (!AtomicFile::Write(folder + "/" + name + ".json", d.ToJson().dump(1) + "\n")) return;
    Log::Info(kTag, name + ": Сохранено " + std::to_string(d.totalBlock) + " объектов.");
}

}  // namespace game
