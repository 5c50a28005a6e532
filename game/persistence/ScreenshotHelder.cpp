/*
 * Turns a camera's rendering into a stored preview in two steps. TakeScreenshot only prepares a
 * request: it enables the camera, lends it a pooled target, aims it and raises a flag.
 * OnPostRender later finds the flag, reads the target back, writes the picture and calls Finish,
 * which returns the target and disables the camera. The flag and target_ together mark a pending
 * request, and OnDestroy gives the target back if that rendering has not come.
 */
#include "game/persistence/ScreenshotHelder.h"

#include <filesystem>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Png.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/foundations/SceneSlot.h"

namespace fs = std::filesystem;
using engine::Camera;
using engine::Log;
using engine::RenderTexture;

namespace game {

// Both callers ignore the result and go on to Finish, so a failed preview still frees the target
// and switches the camera off.
bool WritePreview(const RenderTexture& target, const std::string& path, const char* tag) {
    const engine::PixelImage image = target.ReadPixels();
    const std::vector<uint8_t> png = engine::Png::Encode(image);
    if (png.empty()) {
        Log::Error(tag, "the preview for " + path + " could not be encoded; the picture stays as it was");
        return false;
    }
    if (!engine::AtomicFile::Write(path, png)) {
        Log::Error(tag, "the preview " + path + " could not be written (is the data folder writable?); it stays as it was");
        return false;
    }
    return true;
}

namespace {

// The camera draws into a fresh pooled target; one still pending goes back to the pool first.
void Retarget(Camera& cam, std::shared_ptr<RenderTexture>& target, int width, int height, int depthBits) {
    if (target) {
        // Only our own target is detached; if the camera has been pointed elsewhere since, that
        // assignment stays.
        if (cam.targetTexture == target) cam.targetTexture.reset();
        RenderTexture::ReleaseTemporary(target);
    }
    target = RenderTexture::GetTemporary(width, height, depthBits);
    cam.targetTexture = target;
}

// The camera stops drawing into the target, and the target goes back to the pool.
void ReleaseTarget(Camera* cam, std::shared_ptr<RenderTexture>& target) {
    // The camera may be gone by now; the target goes back to the pool all the same.
    if (cam) {
        if (cam->targetTexture == target) cam->targetTexture.reset();
        cam->SetEnabled(false);
    }
    RenderTexture::ReleaseTemporary(target);
}

}  // namespace

// --- ScreenshotHelder ---

void ScreenshotHelder::Reflect(engine::Reflector& r) {
    r("CoM", CoM)("screenCam", screenCam)("takeScreenOnNextFrame", takeScreenOnNextFrame)("nameCell", nameCell);
}

void ScreenshotHelder::Awake() {
    // The slot works with the interface type, so this registers, and OnDestroy clears, through a
    // ScreenshotHelderApi pointer.
    ScreenshotHelderApi* self = this;
    RegisterInSlot(scr, self);
}

void ScreenshotHelder::OnDestroy() {
    const ScreenshotHelderApi* self = this;
    ClearSlot(scr, self);
    // A request may still be waiting for its rendering here, and nothing else would return its
    // target.
    RenderTexture::ReleaseTemporary(target_);
}

// Saves no picture itself; the file appears after the camera's next rendering. A second call
// before that replaces name and target, so only the machine named last gets a picture.
void ScreenshotHelder::TakeScreenshot(const std::string& _nameCell) {
    // A camera that is already assigned wins; the lookup on the own object only fills a gap.
    if (!screenCam) screenCam = gameObject()->GetComponent<Camera>();
    Camera* c = screenCam.Get();
    if (!c) {
        Log::Warning("ScreenshotHelder", "no camera on " + gameObject()->name + "; the machine " + _nameCell +
                                             " gets no preview (put a Camera on the preview object)");
        return;
    }
    // Set only after the camera check, so a request that fails leaves the stored name untouched.
    nameCell = _nameCell;
    c->SetEnabled(true);
    // A request while one is pending takes over its rendering: the earlier target goes back to the pool.
    Retarget(*c, target_, kWidth, kHeight, kDepthBits);
    // Without a CoM the camera keeps the direction it has.
    if (const engine::Transform* com = CoM.Get()) c->transform()->LookAt(com->position());
    takeScreenOnNextFrame = true;
}

void ScreenshotHelder::OnPostRender(Camera& cam) {
    // Renderings by another camera, or into another target, are passed over with the flag left up,
    // so the request still waits for its own rendering.
    if (!takeScreenOnNextFrame || &cam != screenCam.Get() || !target_ || cam.targetTexture != target_) return;
    takeScreenOnNextFrame = false;
    // Has to come before Finish, which clears nameCell and gives the target away.
    WritePreview(*target_, GetFilepathScreen(nameCell), "ScreenshotHelder");
    Finish();
}

void ScreenshotHelder::Finish() {
    ReleaseTarget(screenCam.Get(), target_);
    nameCell.clear();
}

// --- LevelScreen ---

void LevelScreen::Reflect(engine::Reflector& r) {
    r("cam", cam)("takeScreenOnNextFrame", takeScreenOnNextFrame)("startPos", startPos)("startRot", startRot);
}

// Returns the path even when the folder could not be created. The error_code overloads report file
// system errors through ec instead of throwing.
std::string LevelScreen::GetDirScreen() {
    const std::string dir = (fs::path(engine::DataFolder::Path()) / kFolder).string();
    std::error_code ec;
    if (!fs::is_directory(dir, ec) && !fs::create_directories(dir, ec))
        Log::Error("LevelScreen", "could not create " + dir + ": " + ec.message() + "; level previews are not kept");
    return dir;
}

// The file name is the bare mission number without an extension: mission 7 gives "7" inside
// kFolder. Going through GetDirScreen also recreates a folder deleted in the meantime.
std::string LevelScreen::GetFilepathScreen() {
    return (fs::path(GetDirScreen()) / std::to_string(PlayerPrefsSafe::GetInt(std::string(keys::mission)))).string();
}

void LevelScreen::Start() {
    // In mode 1 no level preview is taken, and the camera and its pose are left alone.
    if (PlayerPrefsSafe::GetInt(std::string(keys::modeGame)) == 1) return;
    GetDirScreen();
    cam = gameObject()->GetComponent<Camera>();
    // The pose must be recorded before TakeScreenshot moves the object, because Finish restores
    // exactly these values.
    startPos = transform()->localPosition();
    startRot = transform()->localEulerAngles();
    TakeScreenshot();
}

void LevelScreen::OnDestroy() { RenderTexture::ReleaseTemporary(target_); }

// Relies on Start having found the camera and recorded the pose. It records neither itself, so
// after a later call Finish still returns to the pose from Start.
void LevelScreen::TakeScreenshot() {
    Camera* c = cam.Get();
    if (!c) {
        Log::Warning("LevelScreen", "no camera on " + gameObject()->name + "; the level gets no preview (put a Camera on it)");
        return;
    }
    c->SetEnabled(true);
    Retarget(*c, target_, kWidth, kHeight, kDepthBits);
    transform()->SetPosition(kViewPosition);
    transform()->SetEulerAngles(kViewEuler);
    takeScreenOnNextFrame = true;
}

void LevelScreen::OnPostRender(Camera& camera) {
    if (!takeScreenOnNextFrame || &camera != cam.Get() || !target_ || camera.targetTexture != target_) return;
    takeScreenOnNextFrame = false;
    WritePreview(*target_, GetFilepathScreen(), "LevelScreen");
    Finish();
}

// Runs whether or not the picture could be written, so the object does not stay at the preview
// viewpoint.
void LevelScreen::Finish() {
    ReleaseTarget(cam.Get(), target_);
    transform()->SetLocalPosition(startPos);
    transform()->SetLocalEulerAngles(startRot);
}

}  // namespace game
