#pragma once
// The resource folder: templates (object trees in JSON), scenes, text resources, sprites and sound files,
// addressed by their path inside the folder without extension ("Blocks/Cabin", "Levels/Level_3").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/resources/Sprite.h"

namespace engine {

class Resources {
public:
    // The folder in use; by default "resources" beside the executable. Setting another one forgets every
    // cached template and sprite.
    static void SetRoot(const std::string& dir);
    static const std::string& Root();
    static std::string DefaultRoot();

    // The template at `path` (from "<path>.json"), loaded once and kept under an inactive holder, so it never
    // wakes and GameObject::Find never sees it; Instantiate() it to use it. Null and one log line when missing
    // or unreadable. With `error` given nothing is logged for a missing template; the reason goes there.
    static GameObject* Load(const std::string& path, std::string* error = nullptr);
    // The template's root component of type T (null when the template has none).
    template <class T>
    static T* Load(const std::string& path) {
        GameObject* t = Load(path);
        return t ? t->GetComponent<T>() : nullptr;
    }
    // Every template of `folder`, in byte-wise order of the file names.
    static std::vector<GameObject*> LoadAll(const std::string& folder);
    // True for a template loaded by this class (or a part of one).
    static bool IsTemplate(const GameObject* go);
    // The path a template root was loaded from, "" for any other object.
    static std::string PathOf(const GameObject* templateRoot);

    // The text of "<path>.json", ".txt", ".xml" or ".csv" (or of `path` itself when it names a file).
    static std::optional<std::string> LoadText(const std::string& path);
    // A PNG picture, with the pixels-per-unit and pivot of its "<path>.sprite.json" beside it when present.
    // Shared while something holds it, read anew after; null and one log line when missing (with `error`
    // given: the reason goes there instead).
    static std::shared_ptr<Sprite> LoadSprite(const std::string& path, std::string* error = nullptr);
    static size_t LoadedSpriteCount();  // sprites loaded by path and still held

    // Names (without extension) of the files in `folder`, each once, in byte-wise order. Hidden files,
    // sprite settings and folders are not entries.
    static std::vector<std::string> List(const std::string& folder);
    static int Count(const std::string& folder);
    // The absolute file for `path`: `path` itself when it names a file, else the first of `path` + extension
    // that exists ("Sounds/click", {".wav", ".ogg"}). "" when none does.
    static std::string FindFile(const std::string& path, const std::vector<std::string>& extensions);

    // Fills the active scene from "Scenes/<name>.json"; the loader given to SceneManager.
    static bool LoadScene(const std::string& name);
    static void InstallSceneLoader();

    // Forgets the cached templates (destroying them) and sprites.
    static void ClearCache();
};

// The resources module's start: the folder `dir` (empty: beside the executable) and scene loading by name;
// StopResources forgets the cache and the loader. The app runs them as its resources layer.
void StartResources(const std::string& dir);
void StopResources();

}  // namespace engine
