#pragma once
// References between objects of one template or scene, written "@path" by child names.
//   template: "@" is the root, "@a/b" the child b of the root's child a;
//   scene:    "@Root/a/b" starts at the scene's root object named Root;
//   "@a/b:BoxCollider" (or ":BoxCollider[1]" for the second one) names a component exactly;
//   {"template": "Bullets/cannonball"} names a template of the resource folder.
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class PathRefCodec final : public RefCodec {
public:
    static PathRefCodec ForTemplate(GameObject* root) { return PathRefCodec(root, {}); }
    static PathRefCodec ForScene(std::vector<GameObject*> roots) { return PathRefCodec(nullptr, std::move(roots)); }

    Json Encode(const Object* target) override;
    Object* Decode(const Json& j, std::string& error) override;

private:
    PathRefCodec(GameObject* root, std::vector<GameObject*> roots) : root_(root), roots_(std::move(roots)) {}
    GameObject* FindByPath(const std::string& path) const;
    std::string PathTo(const GameObject* go) const;  // "" when outside

    GameObject* root_;
    std::vector<GameObject*> roots_;
};

}  // namespace engine
