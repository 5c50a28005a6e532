/*
 * Maps paths inside the resource folder to files and keeps what was loaded from them. Paths are
 * normalized first, so different spellings share one cache entry, and FindFile then settles on a
 * file. Templates are built by ObjectReader under an inactive holder object and stay cached with
 * it, while sprites are cached only as long as someone else owns them. Scenes are built straight
 * into the active scene and not cached. All of it shares one State, whose cache keys are relative
 * to the current root, so changing the root clears the caches.
 */
#include "engine/resources/Resources.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/JsonInput.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/resources/ObjectReader.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// Cache keys in both maps are normalized paths. The templates belong to the holder's object tree,
// and the map only refers to them, so an entry can outlive its object and must be checked with
// Get().
struct State {
    std::string root;
    Ref<GameObject> holder;
    std::map<std::string, Ref<GameObject>> templates;
    // Held weakly, as clips are: a scene's pictures (the menu's alone are megabytes decoded) go with the last
    // object showing them instead of staying for the run, filling memory as play reaches more panels.
    std::map<std::string, std::weak_ptr<Sprite>> sprites;
    std::set<std::string> loading;  // templates being read, to stop a template from placing itself
};
State& St() {
    static State s;
    return s;
}

// "Blocks//Cabin/" -> "Blocks/Cabin"; paths that leave the folder are refused.
bool Normalize(const std::string& in, std::string& out, std::string& error) {
    std::string p = in;
    // Backslashes are turned first, so that "..\x" is split and refused just like "../x".
    for (char& c : p)
        if (c == '\\') c = '/';
    if (!p.empty() && p[0] == '/') {
        error = "resource path \"" + in + "\" must be relative to the resource folder";
        return false;
    }
    std::string result, part;
    std::istringstream ss(p);
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            error = "resource path \"" + in + "\" leaves the resource folder";
            return false;
        }
        result += (result.empty() ? "" : "/") + part;
    }
    // Written only on success; a refused path leaves the caller's string as it was.
    out = result;
    return true;
}

// A path naming one resource: as Normalize, and not empty.
bool NormalizeEntry(const std::string& in, std::string& out, std::string& error) {
    if (!Normalize(in, out, error)) return false;
    if (out.empty()) {
        error = "empty resource path";
        return false;
    }
    return true;
}

// Reads the bytes unchanged. An empty file gives an empty string, and nullopt is kept for a file
// that cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

// The file's path as log lines show it, from the resource folder; the given path is returned when
// no relative one can be formed.
std::string Relative(const std::string& file) {
    std::error_code ec;
    fs::path rel = fs::relative(file, Resources::Root(), ec);
    return ec || rel.empty() ? file : rel.generic_string();
}

bool ParseJson(const std::string& file, Json& out, std::string& error) {
    auto text = ReadFile(file);
    if (!text) {
        error = Relative(file) + ": cannot be read";
        return false;
    }
    // Depth is measured on the raw text, so a file nested too deeply is refused before a Json
    // value is built from it.
    if (const size_t depth = JsonNestingDepth(*text); depth > kMaxJsonNesting) {
        error = Relative(file) + ": nested " + std::to_string(depth) + " levels deep, more than the " +
                std::to_string(kMaxJsonNesting) + " a file may have; not loaded";
        return false;
    }
    try {
        out = Json::parse(*text);
    } catch (const Json::exception& e) {
        error = Relative(file) + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

// Returns the living holder or makes a new one. The Ref comes back null once the object is
// destroyed, and the templates below it went too, which is why the map is emptied along with the
// replacement.
GameObject* Holder() {
    State& s = St();
    if (GameObject* h = s.holder.Get()) return h;
    // Templates hang below this inactive object: they stay active-self for the copies, yet never wake.
    GameObject* h = GameObject::Create("Resources (templates)");
    h->SetActive(false);
    DontDestroyOnLoad(h);
    s.holder = h;
    s.templates.clear();
    return h;
}

// Applies the optional settings file beside a picture. Each field is judged alone: a bad or
// unknown one costs a warning and leaves the sprite's present value, while the others still apply.
// The name must end in a four-character extension, which is cut off here: "a.png" leads to
// "a.sprite.json".
void ReadSpriteSettings(const std::string& pngFile, Sprite& sprite) {
    const std::string sidecar = pngFile.substr(0, pngFile.size() - 4) + ".sprite.json";
    std::error_code ec;
    if (!fs::is_regular_file(sidecar, ec)) return;
    Json j;
    std::string error;
    if (!ParseJson(sidecar, j, error)) {
        Log::Warning("Resources", error + "; default sprite settings used");
        return;
    }
    const std::string label = Relative(sidecar);
    if (!j.is_object()) {
        Log::Warning("Resources", label + ": expected {\"pixelsPerUnit\": 100, \"pivot\": [0.5, 0.5]}");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "pixelsPerUnit") {
            const auto ppu = JsonNumberAs<float>(*it);
            if (ppu && *ppu > 0) sprite.pixelsPerUnit = *ppu;
            else Log::Warning("Resources", label + ": field \"pixelsPerUnit\": expected a number above 0");
        } else if (it.key() == "pivot") {
            const Json& p = *it;
            // The shape is tested before indexing, so a pivot that is no array of two gives
            // nullopt and ends in the warning below.
            const auto x = p.is_array() && p.size() == 2 ? JsonNumberAs<float>(p[0]) : std::nullopt;
            const auto y = p.is_array() && p.size() == 2 ? JsonNumberAs<float>(p[1]) : std::nullopt;
            if (x && y)
                sprite.pivot = {*x, *y};
            else Log::Warning("Resources", label + ": field \"pivot\": expected [x, y]");
        } else {
            Log::Warning("Resources", label + ": field \"" + it.key() + "\": unknown field");
        }
    }
}
}  // namespace

std::string Resources::DefaultRoot() {
    char* base = SDL_GetBasePath();
    std::string dir = base ? base : "";
    // SDL allocates the base path and leaves it to the caller to free; it may also be null, and
    // then the current directory is used.
    if (base) SDL_free(base);
    return (fs::path(dir.empty() ? "." : dir) / "resources").lexically_normal().string();
}

void Resources::SetRoot(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    std::string root = (ec ? fs::path(dir) : p).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Setting the same folder again keeps the caches. The comparison works on the absolute,
    // normalized form without trailing slashes.
    if (root == St().root) return;
    // Cached entries are keyed by path inside the old folder and would answer for different files
    // in the new one.
    ClearCache();
    St().root = root;
    if (!fs::is_directory(root, ec)) Log::Warning("Resources", "no resource folder at \"" + root + "\"");
}

// Chooses the default folder on first use, so callers need not have called SetRoot before.
const std::string& Resources::Root() {
    if (St().root.empty()) SetRoot(DefaultRoot());
    return St().root;
}

size_t Resources::LoadedSpriteCount() {
    size_t n = 0;
    // Expired entries stay in the map until LoadSprite asks for their path again or the cache is
    // cleared, so the map's size would count too many.
    for (auto& [path, sprite] : St().sprites) n += sprite.expired() ? 0 : 1;
    return n;
}

void Resources::ClearCache() {
    State& s = St();
    // Destroying the holder takes the templates below it along. Sprites still held elsewhere live
    // on and are merely forgotten here.
    if (GameObject* h = s.holder.Get()) DestroyImmediate(h);
    s.holder = nullptr;
    s.templates.clear();
    s.sprites.clear();
}

std::string Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    std::string p, error;
    if (!NormalizeEntry(path, p, error)) {
        Log::Warning("Resources", error);
        return "";
    }
    std::error_code ec;
    const fs::path base = fs::path(Root()) / p;
    // An exact file name wins over the extensions, which are then tried in the order given.
    if (fs::is_regular_file(base, ec)) return base.string();
    for (const std::string& ext : extensions) {
        fs::path f = base;
        // Appends to the name rather than replacing an extension, so "Level.1" becomes
        // "Level.1.json".
        f += ext;
        if (fs::is_regular_file(f, ec)) return f.string();
    }
    return "";
}

std::vector<std::string> Resources::List(const std::string& folder) {
    std::string p, error;
    if (!Normalize(folder, p, error)) {
        Log::Warning("Resources", error);
        return {};
    }
    // The set also merges files that differ only in extension: "click.wav" and "click.ogg" give
    // one "click".
    std::set<std::string> names;  // std::string orders byte by byte
    std::error_code ec;
    // The error code form does not throw: a missing folder gives an empty list, and an error while
    // stepping ends the listing with the names found so far.
    for (fs::directory_iterator it(fs::path(Root()) / p, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (name.size() > 12 && name.compare(name.size() - 12, 12, ".sprite.json") == 0) continue;
        // Only the last extension goes, so "a.b.png" is listed as "a.b".
        const size_t dot = name.rfind('.');
        names.insert(dot == std::string::npos ? name : name.substr(0, dot));
    }
    return {names.begin(), names.end()};
}

int Resources::Count(const std::string& folder) { return static_cast<int>(List(folder).size()); }

// Looks in the cache, then reads and builds the template. Failures go either to `error` or to the
// log, and nothing is cached for them, so the next call tries the file again.
GameObject* Resources::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> GameObject* {
        if (error) *error = why;
        else Log::Warning("Resources", why);
        return nullptr;
    };
    std::string p, why;
    if (!NormalizeEntry(path, p, why)) return fail(why);
    State& s = St();
    if (auto it = s.templates.find(p); it != s.templates.end()) {
        // The entry may refer to an object destroyed since; it is then dropped and the template
        // read anew.
        if (GameObject* t = it->second.Get()) return t;
        s.templates.erase(it);
    }
    // Building a template can call Load again for those it refers to. If A leads to B and B back
    // to A, the second request finds A still in `loading` and fails instead of recursing without
    // end.
    if (s.loading.count(p)) return fail("template \"" + p + "\" places a copy of itself");
    const std::string file = FindFile(p, {".json"});
    if (file.empty()) return fail("no template \"" + p + "\" in " + Root());
    Json j;
    if (!ParseJson(file, j, why)) return fail(why);

    s.loading.insert(p);
    GameObject* root;
    {
        // The inner block ends the construction scope as soon as the tree is complete. Its objects
        // still do not wake, since they hang below the inactive holder.
        Runtime::ConstructionScope scope;
        root = ObjectReader(Relative(file)).ReadTemplate(j, Holder()->transform());
    }
    s.loading.erase(p);
    if (!root) {
        // The reader has said why in the file's own words; a placing file still needs a reason to name.
        if (error) *error = "template \"" + p + "\" could not be built";
        return nullptr;
    }
    // Entered only after the build, because Holder() may have emptied the map on the way.
    s.templates[p] = root;
    return root;
}

std::vector<GameObject*> Resources::LoadAll(const std::string& folder) {
    std::vector<GameObject*> out;
    std::string p, error;
    if (!Normalize(folder, p, error)) {
        Log::Warning("Resources", error);
        return out;
    }
    for (const std::string& name : List(p)) {
        const std::string path = p.empty() ? name : p + "/" + name;
        std::error_code ec;
        // List drops extensions, so its names may come from pictures or sounds; those without a
        // .json file are passed over silently. A template that fails to load is logged by Load and
        // left out.
        if (!fs::is_regular_file(fs::path(Root()) / (path + ".json"), ec)) continue;
        if (GameObject* t = Load(path)) out.push_back(t);
    }
    return out;
}

bool Resources::IsTemplate(const GameObject* go) {
    if (!go) return false;
    // Reads the Ref directly instead of calling Holder(), so that asking does not create one. The
    // climb ends at the topmost object, which for a template is the holder.
    const GameObject* h = St().holder.Get();
    if (!h) return false;
    const Transform* t = go->transform();
    while (t->parent()) t = t->parent();
    return t->gameObject() == h;
}

std::string Resources::PathOf(const GameObject* templateRoot) {
    if (!templateRoot) return "";
    // Compares with template roots only, so a child inside a template gives "".
    for (auto& [path, ref] : St().templates)
        if (ref.Get() == templateRoot) return path;
    return "";
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    const std::string file = FindFile(path, {".json", ".txt", ".xml", ".csv"});
    if (file.empty()) return std::nullopt;
    auto text = ReadFile(file);
    if (!text) {
        Log::Warning("Resources", Relative(file) + ": cannot be read");
        return std::nullopt;
    }
    // Drops a leading UTF-8 byte order mark, so callers get text that starts with its first real
    // character.
    if (text->size() >= 3 && text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return text;
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Sprite> {
        if (error) *error = why;
        else Log::Warning("Resources", why);
        return nullptr;
    };
    std::string p, why;
    if (!NormalizeEntry(path, p, why)) return fail(why);
    State& s = St();
    if (auto it = s.sprites.find(p); it != s.sprites.end()) {
        // lock() succeeds only while someone still owns the sprite; otherwise the dead entry goes
        // and the file is decoded again.
        if (auto held = it->second.lock()) return held;
        s.sprites.erase(it);
    }
    const std::string file = FindFile(p, {".png"});
    if (file.empty()) return fail("no sprite \"" + p + "\" in " + Root());
    auto sprite = Sprite::FromPngFile(file, &why);
    if (!sprite) return fail(Relative(file) + ": not a usable PNG picture (" + why + ")");
    sprite->path = p;
    // FindFile may have matched an exact name with another ending, and ReadSpriteSettings relies
    // on cutting off exactly ".png".
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0) ReadSpriteSettings(file, *sprite);
    // Stored as a weak pointer: the returned one is the owner, and the sprite is freed when its
    // last holder lets go.
    s.sprites[p] = sprite;
    return sprite;
}

bool Resources::LoadScene(const std::string& name) {
    std::string p, why;
    // The prefix is added before normalizing, so a name such as "../x" is refused as well.
    if (!Normalize("Scenes/" + name, p, why)) {
        Log::Error("Resources", why);
        return false;
    }
    const std::string file = FindFile(p, {".json"});
    if (file.empty()) {
        Log::Error("Resources", "no scene file \"" + p + ".json\" in " + Root());
        return false;
    }
    Json j;
    if (!ParseJson(file, j, why)) {
        Log::Error("Resources", why);
        return false;
    }
    SceneManager::ReportProgress(0.1f);
    // Lives until the function returns, so the scene's objects wake only after ReadScene has
    // finished with all of them.
    Runtime::ConstructionScope scope;
    ObjectReader reader(Relative(file));
    // Maps the built share onto 0.1 to 0.9: half the objects report 0.5. The first tenth stands
    // for finding and parsing the file.
    reader.onProgress = [](float built) { SceneManager::ReportProgress(0.1f + 0.8f * built); };
    return reader.ReadScene(j);
}

void Resources::InstallSceneLoader() { SceneManager::SetLoader(&Resources::LoadScene); }

}  // namespace engine
