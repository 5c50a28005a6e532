/*
 * Turns the blocks of the building into a JSON record and back, and keeps the panel's list in step
 * with the machine folder. Saving runs SaveData, BuildRecord, SaveArrData; loading runs
 * ReadChecked, clears all but the core, then lets CreateBlocks place blocks over many frames while
 * rebuilding_ turns away further saves and loads. Overwriting and deleting first park the request
 * in nameCell, resaveCell and delete_, which DeleteAndResaveCell carries out and clears. Start has
 * to run first, because it finds the building and fills countShopMech, which decides which names
 * count as ready-made.
 */
#include "game/persistence/SaveLoadData.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/app/StateDump.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/blocks/BlockControl.h"
#include "game/blocks/Spring.h"
#include "game/construction/Building.h"
#include "game/construction/Collaborators.h"
#include "game/construction/ConnectionPoints.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/persistence/SaveCellButton.h"
#include "game/ui/UIgame.h"

namespace game {

using namespace engine;
namespace fs = std::filesystem;

namespace {
constexpr const char* kTag = "SaveLoadData";

// A null transform gives a null control, which is what lets GetReverceBlock, GetSettingBlock and
// their two setters accept a null block.
BlockControl* ControlOf(const Transform* obj) { return obj ? BlockControl::Find(obj->gameObject()) : nullptr; }

void SetActive(const Ref<GameObject>& o, bool value) {
    if (GameObject* go = o.Get()) go->SetActive(value);
}

Image* ImageOf(Transform* t) { return t ? t->gameObject()->GetComponent<Image>() : nullptr; }

// The player's line for a refused file.
const char* FaultKey(MachineFault::Kind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a new Kind
    // without a text. The return after the switch covers a value outside the enumerators.
    switch (kind) {
        case MachineFault::Kind::Unreadable: return "text_load_damaged";
        case MachineFault::Kind::Lists: return "text_load_lists";
        case MachineFault::Kind::Number: return "text_load_number";
        case MachineFault::Kind::Block: return "text_load_block";
    }
    return "text_load_damaged";
}

// Texts of the panel in the current language.
std::string MachineText(std::string_view key) { return Localization::GameText(&Localization::text_machines, key); }
std::string SaveLoadText(std::string_view key) { return Localization::GameText(&Localization::text_save_load, key); }
}  // namespace

void SaveLoadData::Reflect(Reflector& r) {
    // The strings are the field names seen from outside the code. The key "delete" belongs to
    // delete_, since delete is a C++ keyword. The private state, such as rebuilding_ and the
    // listing counter, is not reflected.
    r("building", building)("nameCell", nameCell)("countShopMech", countShopMech)("resaveCell", resaveCell)(
        "delete", delete_)("uIgame", uIgame)("contracPointSpring", contracPointSpring)(
        "contracPointBrace", contracPointBrace);
}

void SaveLoadData::Start() {
    building = GetComponent<Building>();
    uIgame = GetComponent<UIgame>();
    if (UIgame* ui = uIgame.Get()) {
        if (InputField* field = ui->saveLoadBlocks.InputNameSave.Get()) {
            // The listener holds a Ref instead of this, so a field that outlives the controller
            // finds null and does nothing.
            Ref<SaveLoadData> self(this);
            field->onValueChanged.AddListener([self](const std::string&) {
                if (SaveLoadData* s = self.Get()) s->CheckNameLat();
            });
        }
        if (Text* yes = ui->saveLoadBlocks.TextYes.Get()) yes->SetText(MachineText("text_yes"));
        if (Text* hint = ui->saveLoadBlocks.TextNameHint.Get())
            hint->SetText(MachineText("text_machine_name"));
    }
    // This also sets countShopMech. Until it has run the count is 0, and no name passes the
    // ready-made test in FillCell or DeleteAndResaveCell.
    LoadPurchasedMechanisms();
}

// --- files ---

std::string SaveLoadData::GetDirectory() { return (fs::path(DataFolder::Path()) / kMachineFolder).string(); }
std::string SaveLoadData::GetFilepath(const std::string& _nameSave) {
    return (fs::path(GetDirectory()) / (_nameSave + ".json")).string();
}
std::string SaveLoadData::GetDirScreen() { return (fs::path(DataFolder::Path()) / kScreenFolder).string(); }
std::string SaveLoadData::GetFilepathScreen(const std::string& _nameSave) {
    return (fs::path(GetDirScreen()) / _nameSave).string();
}

bool SaveLoadData::FileExists(const std::string& _nameSave) {
    // A name that breaks the rule counts as a missing file and is never looked up on disk. The
    // error_code overload below turns a file system error into false instead of an exception.
    if (!MachineNames::IsValid(_nameSave)) return false;
    std::error_code ec;
    return fs::is_regular_file(GetFilepath(_nameSave), ec);
}

bool SaveLoadData::SaveArrData(const SaveArrVehicle& saveArr, const std::string& _nameSave) {
    // Only names by the rule become file names.
    if (!MachineNames::IsValid(_nameSave)) {
        Log::Error(kTag, "refused to write a machine under \"" + _nameSave + "\": not a machine name");
        return false;
    }
    return AtomicFile::Write(GetFilepath(_nameSave), saveArr.ToJson());
}

std::optional<SaveArrVehicle> SaveLoadData::LoadArrData(const std::string& _nameSave, std::string* error) {
    if (!MachineNames::IsValid(_nameSave) || !FileExists(_nameSave)) {
        if (error) *error = "no such machine file";
        return std::nullopt;
    }
    std::optional<std::string> text = AtomicFile::Read(GetFilepath(_nameSave));
    if (!text) {
        if (error) *error = "the file cannot be read";
        return std::nullopt;
    }
    return SaveArrVehicle::FromJson(*text, error);
}

std::vector<std::string> SaveLoadData::ListMachines() {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets ec and gives an empty list. An error on a single entry only skips that
    // entry, because a successful increment clears ec again before the loop tests it.
    for (fs::directory_iterator it(GetDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string file = it->path().filename().string();
        // The suffix ".json" has 5 characters, so a file called just ".json" is dropped, while
        // "a.json" has 6 and leaves the name "a". The size test also keeps the substr start from
        // wrapping below zero.
        if (AtomicFile::IsTemporaryName(file) || file.size() <= 5 || file.substr(file.size() - 5) != ".json") continue;
        std::string name = file.substr(0, file.size() - 5);
        if (MachineNames::IsValid(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

BlockTemplateInfo SaveLoadData::TemplateInfo(const std::string& name) {
    BlockTemplateInfo info;
    std::string error;
    // Looks at the template itself and makes no copy. A template that does not load returns the
    // untouched info, and the loader's error text is dropped.
    const GameObject* t = Resources::Load("Blocks/" + name, &error);
    if (!t) return info;
    info.exists = true;
    info.isBlock = t->GetComponent<ConnectionPoints>() != nullptr;
    info.functional = FindControl(t) != nullptr;
    return info;
}

std::optional<SaveArrVehicle> SaveLoadData::ReadChecked(const std::string& _nameSave, MachineFault* fault) const {
    std::string error;
    std::optional<SaveArrVehicle> record = LoadArrData(_nameSave, &error);
    if (!record) {
        // A missing file, a failed read and text that does not parse all become Unreadable, told
        // apart only by the detail text. Faults found by CheckMachine keep their own kind. The
        // caller may pass a null fault.
        if (fault) *fault = {MachineFault::Kind::Unreadable, error};
        return std::nullopt;
    }
    if (std::optional<MachineFault> f = CheckMachine(*record, &SaveLoadData::TemplateInfo)) {
        if (fault) *fault = *f;
        return std::nullopt;
    }
    return record;
}

// --- the panel ---

std::string SaveLoadData::NameField() const {
    const UIgame* ui = uIgame.Get();
    const InputField* field = ui ? ui->saveLoadBlocks.InputNameSave.Get() : nullptr;
    return field ? field->text() : std::string();
}

void SaveLoadData::SetNameField(const std::string& text) {
    UIgame* ui = uIgame.Get();
    if (InputField* field = ui ? ui->saveLoadBlocks.InputNameSave.Get() : nullptr) field->SetText(text);
}

void SaveLoadData::ShowInfo(const std::string& text) {
    UIgame* ui = uIgame.Get();
    if (Text* info = ui ? ui->saveLoadBlocks.TextLoadInfo.Get() : nullptr) info->SetText(text);
}

// Shows the panel without filling it; the cells come from LoadAllSave, which is started by
// ShowMachineList, a finished save or a confirmed delete. The info line is emptied so that a
// message from an earlier visit does not reappear.
void SaveLoadData::ButtonOpenPanel() {
    UIgame* ui = uIgame.Get();
    if (!ui) return;
    ui->SndPlay(TypeSnd::ChangePoint);
    ShowInfo("");
    SetActive(ui->saveLoadBlocks.panelSaveLoad, true);
}

void SaveLoadData::ButtonClosePanel() {
    UIgame* ui = uIgame.Get();
    if (!ui) return;
    ui->SndPlay(TypeSnd::ChangePoint);
    SetActive(ui->saveLoadBlocks.ConfirmationPanel, false);
    SetActive(ui->saveLoadBlocks.panelSaveLoad, false);
}

// Runs on each change of the name field and uses nameCell as the last accepted text. If "Car" was
// accepted and the next text is refused, the field goes back to "Car". Setting the field runs this
// method again, and that inner call ends at once when nameCell is empty or passes the filter.
void SaveLoadData::CheckNameLat() {
    const std::string text = NameField();
    if (text.empty()) {
        nameCell.clear();
    } else if (!MachineNames::FilterAccepts(text)) {
        SetNameField(nameCell);  // the field never shows a refused text
    } else {
        nameCell = text;
    }
}

// Writes two groups of parallel lists. Name, position and the four rotation lists get one entry
// for each saved block, in listBlocks order, so the core at index 0 stays first as CreateBlocks
// expects. A skipped block leaves no gap, and totalBlock counts only the blocks written. Without a
// building the record is empty.
SaveArrVehicle SaveLoadData::BuildRecord() const {
    SaveArrVehicle record;
    const Building* b = building.Get();
    if (!b) return record;
    for (const Ref<ConnectionPoints>& ref : b->listBlocks) {
        const ConnectionPoints* cp = ref.Get();
        if (!cp) continue;
        const GameObject* go = cp->gameObject();
        // An end of a spring or brace that found no partner is never saved.
        if (const Spring* spring = go->GetComponent<Spring>()) {
            if (!spring->GetAttachmentPoint()) continue;
        } else if (const Brace* brace = go->GetComponent<Brace>(); brace && !brace->GetAttachmentPoint()) {
            continue;
        }
        const Transform* t = cp->transform();
        record.nameBlock.push_back(go->name);
        record.pos.push_back(t->position());
        const Quat q = t->rotation();
        record.rotX.push_back(RoundRotation(q.x));
        record.rotY.push_back(RoundRotation(q.y));
        record.rotZ.push_back(RoundRotation(q.z));
        record.rotW.push_back(RoundRotation(q.w));
        // Reverse flags and settings are stored only for blocks with a control component, so these
        // two lists can be shorter than the others. A control without a reverse flag still stores
        // false, which keeps the two lists equally long. CreateBlocks must ask the same question
        // in the same order to match them up again.
        if (GetReverceBlock(t, true)) {
            record.reverse.push_back(GetReverceBlock(t, false));
            record.blockSetting.push_back(GetSettingBlock(t));
        }
        ++record.totalBlock;
    }
    return record;
}

void SaveLoadData::SaveData() {
    UIgame* ui = uIgame.Get();
    const std::string name = NameField();
    if (MachineNames::IsReserved(name)) {
        SetNameField("");
        return;
    }
    const Building* b = building.Get();
    // A list of one block is the bare core, which is not worth a file; such a save ends without a
    // message.
    if (!b || b->listBlocks.size() <= 1 || name.empty()) return;
    // Half a machine is not saved over a whole one.
    if (rebuilding_) {
        ShowInfo(MachineText("text_load_busy"));
        return;
    }
    // An existing file leads to the question first. On yes, DeleteAndResaveCell calls this method
    // again while resaveCell is still true, and the second pass goes on to write.
    if (!resaveCell && FileExists(name)) {
        OpenConfirmationPanel(name, true, false);
        return;
    }
    if (!SaveArrData(BuildRecord(), name)) {
        // The field keeps the name, so the player can try again.
        ShowInfo(MachineText("text_save_failed"));
        return;
    }
    ++savesWritten_;
    if (ScreenshotHelderApi* shot = ScreenshotHelderApi::scr.Get()) shot->TakeScreenshot(name);
    if (ui) ui->SndPlay(TypeSnd::ChangePoint);
    ShowInfo("");
    SetNameField("");
    // Started after the file is written, so the new machine is in the folder when the listing
    // reads it; the listing's own delay leaves time for the screenshot.
    StartRoutine(LoadAllSave());
}

// Shows the question and stores what a yes will do. With both flags set, delete wins in the text
// here as it does in DeleteAndResaveCell. The three fields are set even when there is no UI.
void SaveLoadData::OpenConfirmationPanel(const std::string& _nameCell, bool _resaveCell, bool _delete) {
    UIgame* ui = uIgame.Get();
    if (ui) {
        SetActive(ui->saveLoadBlocks.ConfirmationPanel, true);
        if (Text* q = ui->saveLoadBlocks.TextConfirmationInfo.Get()) {
            if (_delete) q->SetText(SaveLoadText("text_delete") + " " + _nameCell + "?");
            else if (_resaveCell) q->SetText(SaveLoadText("text_rewrite") + " " + _nameCell + "?");
        }
    }
    resaveCell = _resaveCell;
    nameCell = _nameCell;
    delete_ = _delete;
}

// Answers the open question. The three fields are cleared only after the action, because the
// delete reads nameCell and SaveData reads resaveCell; cleared earlier, the save would ask again.
// A no skips the action and clears the same state.
void SaveLoadData::DeleteAndResaveCell(int _idButton) {
    UIgame* ui = uIgame.Get();
    if (ui) ui->SndPlay(TypeSnd::ChangePoint);
    if (_idButton == 0) {
        if (delete_) {
            std::error_code ec;
            if (FileExists(nameCell) && !fs::remove(GetFilepath(nameCell), ec))
                Log::Error(kTag, "could not delete " + GetFilepath(nameCell) + ": " + ec.message());
            const int j = MachineNames::ReadyMadeNumber(nameCell);
            // LoadPurchasedMechanisms copies in each machine whose key is 1 and whose file is
            // missing, so without this reset a deleted ready-made machine would return at the next
            // start. Names count from 1 and keys from 0: M_7 resets key index 6.
            if (j >= 1 && j <= countShopMech) PlayerPrefsSafe::SetInt(keys::BuyMech(j - 1), 0);
            StartRoutine(LoadAllSave());
        } else if (resaveCell) {
            SaveData();
        }
    }
    nameCell.clear();
    resaveCell = false;
    delete_ = false;
    if (ui) SetActive(ui->saveLoadBlocks.ConfirmationPanel, false);
    SetNameField("");
}

void SaveLoadData::LoadData() {
    UIgame* ui = uIgame.Get();
    const std::string name = NameField();
    if (name.empty() || !FileExists(name)) return;
    if (rebuilding_) {
        ShowInfo(MachineText("text_load_busy"));
        return;
    }
    // The whole file first: a file that cannot be rebuilt must not cost the player the machine on screen.
    MachineFault fault;
    std::optional<SaveArrVehicle> record = ReadChecked(name, &fault);
    // The panel is still open at this point, so the player can read the message; it closes only
    // once the record has passed the check.
    if (!record) {
        Log::Warning(kTag, GetFilepath(name) + ": " + fault.detail +
                               "; the machine on screen is kept. Fix the file or delete the machine.");
        ShowInfo(MachineText(FaultKey(fault.kind)) + " (" + name + ")");
        return;
    }
    if (ui) {
        ui->SndPlay(TypeSnd::ChangePoint);
        SetActive(ui->saveLoadBlocks.panelSaveLoad, false);
    }
    ShowInfo("");
    SetNameField("");
    // Index 0 is the core, which stays and is moved later by CreateBlocks. The size test also
    // protects the unsigned index: on an empty list, size() - 1 would wrap to a huge number.
    if (Building* b = building.Get(); b && b->listBlocks.size() > 1) {
        for (size_t i = b->listBlocks.size() - 1; i >= 1; --i)
            if (ConnectionPoints* cp = b->listBlocks[i].Get()) Destroy(cp->gameObject());
        b->CheckNullBlock();
    }
    // Set here as well as inside the routine, so the block on saving and loading does not depend
    // on when the routine's body first runs.
    rebuilding_ = true;
    StartRoutine(CreateBlocks(std::move(*record)));
}

void SaveLoadData::PairEnd(Transform* block) { Building::PairEnd(block, contracPointSpring, contracPointBrace); }

// The record is taken by value because the coroutine outlives LoadData's local variable; a
// reference parameter would dangle after the first wait.
Routine SaveLoadData::CreateBlocks(SaveArrVehicle record) {
    rebuilding_ = true;
    co_await Wait(kRebuildDelay);
    // PairEnd hands these two refs to Building for each new block, so an end left over from an
    // earlier rebuild must not be there when the first one is placed.
    contracPointSpring = nullptr;
    contracPointBrace = nullptr;
    size_t k = 0;
    const size_t count = static_cast<size_t>(std::max(record.totalBlock, 0));
    for (size_t i = 0; i < count; ++i) {
        // The building is fetched again for each block, since it may have gone during the wait
        // between frames. The size tests stop the rebuild at the shortest list instead of reading
        // past its end.
        Building* b = building.Get();
        if (!b || i >= record.nameBlock.size() || i >= record.pos.size() || i >= record.rotX.size() ||
            i >= record.rotY.size() || i >= record.rotZ.size() || i >= record.rotW.size())
            break;
        Quat q(record.rotW[i], record.rotX[i], record.rotY[i], record.rotZ[i]);
        // The components were rounded one by one when saved, so the length may be slightly off 1;
        // it is restored before the value is used as a rotation.
        q = glm::normalize(q);
        const Vec3 p = record.pos[i];
        if (i == 0) {
            if (ConnectionPoints* core = b->listBlocks.empty() ? nullptr : b->listBlocks[0].Get())
                core->transform()->SetPositionAndRotation(p, q);
        } else {
            const std::string& name = record.nameBlock[i];
            GameObject* templ = Resources::Load("Blocks/" + name);
            if (!templ) {
                Log::Error(kTag, "the rebuild stops at block " + std::to_string(i) + ": no template Blocks/" + name);
                break;
            }
            GameObject* copy = Instantiate(templ);
            // BuildRecord saves the object's name, and a load looks up the template by it. The
            // copy therefore needs the exact template name, or the next save could not be rebuilt.
            copy->name = name;
            Transform* t = copy->transform();
            t->SetPositionAndRotation(p, q);
            PairEnd(t);
            // k counts the settings entries used so far and i counts blocks. In a machine of core,
            // plain, functional, plain, functional, block 2 takes entry 0 and block 4 takes entry
            // 1.
            if (GetReverceBlock(t, true)) {
                if (k >= record.reverse.size() || k >= record.blockSetting.size()) {
                    Log::Error(kTag, "the rebuild stops at block " + std::to_string(i) + ": no settings entry " +
                                         std::to_string(k));
                    Destroy(copy);
                    break;
                }
                SetReverceBlock(t, record.reverse[k]);
                SetSettingBlock(t, record.blockSetting[k]);
                ++k;
            }
            b->listBlocks.emplace_back(copy->GetComponent<ConnectionPoints>());
        }
        co_await EndOfFrame();
    }
    // Each early stop above is a break, not a return, so that this line is reached; otherwise
    // saving and loading would stay refused.
    rebuilding_ = false;
}

// --- the listing ---

Routine SaveLoadData::LoadAllSave() {
    if (!uIgame) uIgame = GetComponent<UIgame>();
    std::error_code ec;
    if (!fs::is_directory(GetDirectory(), ec)) {
        fs::create_directories(GetDirectory(), ec);
        fs::create_directories(GetDirScreen(), ec);
    }
    UIgame* ui = uIgame.Get();
    Transform* content = ui && ui->saveLoadBlocks.CellsSaveContent ? ui->saveLoadBlocks.CellsSaveContent->transform()
                                                                   : nullptr;
    Transform* templ = ui ? ui->saveLoadBlocks.objCell.Get() : nullptr;
    if (!content || !templ) {
        Log::Warning(kTag, "the save panel has no cell container or template cell; the list stays empty");
        co_return;
    }
    // A listing started later replaces one still waiting.
    const int generation = ++listings_;
    templ->gameObject()->SetActive(false);
    // The template cell is spared because the first machine is shown in it and the other cells are
    // copied from it. Counting down keeps the remaining indexes valid even if a child leaves the
    // list at once.
    for (int i = content->childCount() - 1; i >= 0; --i)
        if (Transform* c = content->GetChild(i); c && c != templ) Destroy(c->gameObject());
    // The picture frame is read only once, before FillCell first touches it. FillCell writes new
    // offsets into the template cell too, so a later reading could return the ready-made insets
    // instead of the original frame.
    if (!templateFrameTaken_) {
        if (Transform* pic = templ->GetChild(1))
            if (auto* rt = pic->gameObject()->GetComponent<RectTransform>()) {
                templateOffsetMin_ = rt->offsetMin();
                templateOffsetMax_ = rt->offsetMax();
            }
        templateFrameTaken_ = true;
    }
    co_await Wait(kListDelay);
    // Each listing keeps the number it drew. If number 4 is waiting when number 5 starts, 4 wakes,
    // sees listings_ at 5 and leaves, so the cells are not filled twice.
    if (generation != listings_) co_return;
    // The objects may have been destroyed during the wait, so the pointers taken before it are not
    // reused.
    ui = uIgame.Get();
    if (!ui || !ui->saveLoadBlocks.objCell || !ui->saveLoadBlocks.CellsSaveContent) co_return;
    templ = ui->saveLoadBlocks.objCell.Get();
    content = ui->saveLoadBlocks.CellsSaveContent->transform();

    int c = 0;
    for (const std::string& name : ListMachines()) {
        // The first machine uses the template cell and each later one a copy of it, made after the
        // template was filled. With no machines the template stays hidden and the list is empty.
        Transform* cell = templ;
        if (c == 0) {
            templ->gameObject()->SetActive(true);
        } else {
            cell = Instantiate(templ->gameObject())->transform();
            cell->SetParent(content, true);
            cell->SetLocalScale(Vec3(1));
        }
        FillCell(cell, name);
        ++c;
    }
    RecalculateRectTransform(content->gameObject()->GetComponent<RectTransform>());
}

// A cell may be the reused template or a copy of a filled one, so whatever depends on the machine
// is written again here: name, label, picture, frame, button name and listener. The layout is
// fixed by position: the label is the first child of child 0, the picture is child 1.
void SaveLoadData::FillCell(Transform* cell, const std::string& name) {
    cell->gameObject()->name = "Cell_" + name;
    if (Transform* label = cell->GetChild(0) ? cell->GetChild(0)->GetChild(0) : nullptr)
        if (Text* t = label->gameObject()->GetComponent<Text>()) t->SetText(name);

    const int j = MachineNames::ReadyMadeNumber(name);
    const bool readyMade = j >= 1 && j <= countShopMech;
    std::shared_ptr<Sprite> picture;
    std::string error;
    // A screenshot file comes before the shop icon. One that exists but cannot be decoded leaves
    // the cell without a picture, even for a ready-made machine.
    if (std::error_code ec; fs::is_regular_file(GetFilepathScreen(name), ec)) {
        picture = Sprite::FromPngFile(GetFilepathScreen(name), &error);
        if (picture) {
            picture->pixelsPerUnit = 1000;
            picture->pivot = {0.5f, 0.5f};
        } else {
            Log::Warning(kTag, GetFilepathScreen(name) + " is no picture (" + error + "); the cell shows none");
        }
    } else if (readyMade) {
        picture = Resources::LoadSprite(kShopIcons + name, &error);
    }
    if (Transform* picT = cell->GetChild(1)) {
        if (Image* img = ImageOf(picT)) {
            img->SetSprite(picture);
            // Without a picture the cell shows its name alone, not an empty white frame.
            img->SetEnabled(picture != nullptr);
        }
        if (auto* rt = picT->gameObject()->GetComponent<RectTransform>()) {
            // Both cases write the offsets, since the cell may still hold those of another
            // machine. A ready-made one gets (0, 25) and (0, -60); the top inset is negative
            // because offsetMax is measured from the upper anchor.
            rt->SetOffsetMin(readyMade ? Vec2(0, kReadyMadeInsetBottom) : templateOffsetMin_);
            rt->SetOffsetMax(readyMade ? Vec2(0, -kReadyMadeInsetTop) : templateOffsetMax_);
        }
    }
    SaveCellButton* button = cell->gameObject()->GetComponent<SaveCellButton>();
    if (!button) button = cell->gameObject()->AddComponent<SaveCellButton>();
    button->nameBlock = name;
    // The delete button of this very cell; copies do not carry listeners added from code.
    for (Button* del : cell->gameObject()->GetComponentsInChildren<Button>(true)) {
        if (del->gameObject()->name != SaveCellButton::kDeleteButton) continue;
        // The template cell is filled again by each listing, and without this its delete button
        // would collect one more listener every time.
        del->onClick.RemoveAllListeners();
        Ref<SaveCellButton> ref(button);
        del->onClick.AddListener([ref] {
            if (SaveCellButton* b = ref.Get()) b->DeleteCell();
        });
    }
}

void SaveLoadData::RecalculateRectTransform(RectTransform* content) {
    if (!content) return;
    const auto* grid = content->gameObject()->GetComponent<GridLayoutGroup>();
    const float spacing = grid ? grid->spacing.y : 0.0f;
    const Transform* t = content->transform();
    const int n = t->childCount();
    // Rounds up to whole rows: 12 children in 5 columns give (12 + 4) / 5 = 3.
    const int rows = (n + kGridColumns - 1) / kGridColumns;
    float height = 0;
    // The first children stand in for the rows, one for each, which relies on all cells having the
    // same height. A hidden child adds nothing, so an empty list with its hidden template has
    // height 0 here.
    for (int i = 0; i < rows && i < n; ++i) {
        const GameObject* child = t->GetChild(i)->gameObject();
        if (!child->activeSelf()) continue;
        const auto* rt = child->GetComponent<RectTransform>();
        height += (rt ? rt->sizeDelta().y : 0.0f) + spacing;
    }
    // Takes back the spacing after the last row and adds a margin of 20. Three rows of height 100
    // with spacing 10 give 330 - 10 + 20 = 340.
    content->SetSizeDelta({content->sizeDelta().x, height - spacing + 20});
}

// --- ready-made machines ---

void SaveLoadData::LoadPurchasedMechanisms() {
    // The shop's size is its highest machine number, not the count of its files: a shop whose middle machines
    // are not made yet (M_1, M_2, M_7) still sells and copies in M_7.
    countShopMech = 0;
    for (const std::string& file : Resources::List(kShopMachines))
        countShopMech = std::max(countShopMech, MachineNames::ReadyMadeNumber(file));
    for (int i = 0; i < countShopMech; ++i) {
        // By name, not by listing position: byte order puts M_10 before M_2.
        const std::string name = MachineNames::ReadyMadeName(i);
        // Skips machines that were not bought and those already in the folder, so a copy the
        // player has saved over is not replaced.
        if (PlayerPrefsSafe::GetInt(keys::BuyMech(i)) != 1 || FileExists(name)) continue;
        std::optional<std::string> text = Resources::LoadText(std::string(kShopMachines) + "/" + name);
        if (!text) {
            Log::Error(kTag, "bought machine " + std::to_string(i) + " has no resource " + kShopMachines + "/" + name +
                                 "; name the shop's machines M_1, M_2 ... in shop order");
            continue;
        }
        std::string error;
        // The text is parsed and written out again rather than copied, so a broken resource never
        // reaches the machine folder. A failure skips only this machine. Whether its blocks can be
        // rebuilt is checked later, by ReadChecked.
        std::optional<SaveArrVehicle> record = SaveArrVehicle::FromJson(*text, &error);
        if (!record) {
            Log::Error(kTag, std::string(kShopMachines) + "/" + name + " is no machine file: " + error);
            continue;
        }
        SaveArrData(*record, name);
    }
}

// --- dispatchers ---

bool SaveLoadData::GetReverceBlock(const Transform* obj, bool parameterAvailability) {
    const BlockControl* c = ControlOf(obj);
    // The same call answers two questions: true asks whether a settings entry exists for the
    // block, false asks for the flag stored in it.
    if (parameterAvailability) return c != nullptr;
    return c && c->HasReverse() && c->GetReverse();
}

SaveLoadBlockSetting SaveLoadData::GetSettingBlock(const Transform* obj) {
    const BlockControl* c = ControlOf(obj);
    return c ? c->GetSaveBlock() : SaveLoadBlockSetting{};
}

void SaveLoadData::SetSettingBlock(const Transform* obj, const SaveLoadBlockSetting& loadBlockSetting) {
    if (BlockControl* c = ControlOf(obj)) c->SetSettingBlock(NumParametersInput::FromStored(loadBlockSetting));
}

void SaveLoadData::SetReverceBlock(const Transform* obj, bool reverse) {
    BlockControl* c = ControlOf(obj);
    if (c && c->HasReverse()) c->SetReverse(reverse);
}

void RegisterMachineSettingsSection() {
    // The function runs when a dump is taken, not at registration, so it reports the machine of
    // that moment, or null when there is no building.
    StateDump::AddSection("machineSettings", [] {
        const Building* b = Building::scr.Get();
        if (!b) return Json(nullptr);
        Json blocks = Json::array();
        for (const Ref<ConnectionPoints>& ref : b->listBlocks) {
            const ConnectionPoints* cp = ref.Get();
            if (!cp) {
                // A null entry holds the place of a lost block, so positions in the dump still
                // match those in listBlocks.
                blocks.push_back(nullptr);
                continue;
            }
            const Transform* t = cp->transform();
            Json e = {{"name", cp->gameObject()->name}, {"functional", SaveLoadData::GetReverceBlock(t, true)}};
            if (e["functional"]) {
                e["reverse"] = SaveLoadData::GetReverceBlock(t, false);
                e["setting"] = Json(SaveLoadData::GetSettingBlock(t).ToJson());
            }
            blocks.push_back(std::move(e));
        }
        return Json{{"blocks", std::move(blocks)}};
    });
}

}  // namespace game
