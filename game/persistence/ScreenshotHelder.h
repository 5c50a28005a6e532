#pragma once
// The preview pictures: the machine photographed by its own camera when it is saved (shown in its save cell),
// and the level photographed from a fixed viewpoint when the game scene opens on it (shown in the menu's level
// list). Each camera renders once into an off-screen target, the picture is read back after that rendering,
// written as a PNG and the camera switched off again.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "game/persistence/SaveLoadData.h"

namespace game {

// Writes what `target` holds as a PNG to `path`. False with one log line when it cannot be encoded or written.
bool WritePreview(const engine::RenderTexture& target, const std::string& path, const char* tag);

class ScreenshotHelder : public ScreenshotHelderApi, public engine::CameraListener {
    RIGSMITH_COMPONENT(ScreenshotHelder)
public:
    static constexpr int kWidth = 200, kHeight = 200, kDepthBits = 16;

    engine::Ref<engine::Transform> CoM;
    engine::Ref<engine::Camera> screenCam;
    bool takeScreenOnNextFrame = false;
    std::string nameCell;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;

    void TakeScreenshot(const std::string& _nameCell) override;
    void OnPostRender(engine::Camera& cam) override;
    // The picture of machine `_nameCell`.
    static std::string GetFilepathScreen(const std::string& _nameCell) { return SaveLoadData::GetFilepathScreen(_nameCell); }

private:
    void Finish();
    std::shared_ptr<engine::RenderTexture> target_;
};

class LevelScreen : public engine::Component, public engine::CameraListener {
    RIGSMITH_COMPONENT(LevelScreen)
public:
    static constexpr const char* kFolder = "SavedScreenLvl";
    static constexpr int kWidth = 450, kHeight = 300, kDepthBits = 16;
    static inline const engine::Vec3 kViewPosition{16, 15, -21};
    static inline const engine::Vec3 kViewEuler{20, -18, 0};

    engine::Ref<engine::Camera> cam;
    bool takeScreenOnNextFrame = false;
    engine::Vec3 startPos{0, 0, 0};
    engine::Vec3 startRot{0, 0, 0};

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void OnDestroy() override;

    void TakeScreenshot();
    void OnPostRender(engine::Camera& camera) override;
    // The level preview folder, created when missing, and the file of the current level.
    static std::string GetDirScreen();
    static std::string GetFilepathScreen();

private:
    void Finish();
    std::shared_ptr<engine::RenderTexture> target_;
};

}  // namespace game
