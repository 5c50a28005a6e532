#include "game/persistence/SaveLoadData.h"

#include "game/blocks/BlockControl.h"

namespace game {

namespace {
BlockControl* ControlOf(const engine::Transform* obj) { return obj ? BlockControl::Find(obj->gameObject()) : nullptr; }
}  // namespace

bool SaveLoadData::GetReverceBlock(const engine::Transform* obj, bool parameterAvailability) {
    const BlockControl* c = ControlOf(obj);
    if (parameterAvailability) return c != nullptr;
    return c && c->HasReverse() && c->GetReverse();
}

SaveLoadBlockSetting SaveLoadData::GetSettingBlock(const engine::Transform* obj) {
    const BlockControl* c = ControlOf(obj);
    return c ? c->GetSaveBlock() : SaveLoadBlockSetting{};
}

void SaveLoadData::SetSettingBlock(const engine::Transform* obj, const SaveLoadBlockSetting& loadBlockSetting) {
    if (BlockControl* c = ControlOf(obj)) c->SetSettingBlock(NumParametersInput::FromStored(loadBlockSetting));
}

void SaveLoadData::SetReverceBlock(const engine::Transform* obj, bool reverse) {
    BlockControl* c = ControlOf(obj);
    if (c && c->HasReverse()) c->SetReverse(reverse);
}

}  // namespace game
