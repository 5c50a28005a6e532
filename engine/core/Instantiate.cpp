/*
 * Builds a deep copy of a game object tree in two passes. CopyTree first creates the objects and
 * empty components and records which copy stands for which source id; CopyObject then carries the
 * fields over through JSON, with CopyCodec redirecting references as they are read. The second
 * pass needs the finished map, since a field may refer to an object that comes later in the tree.
 * Placement comes last, inside the same construction scope.
 */
#include <unordered_map>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {

// Handles between objects of the copied tree are redirected into the copy; others stay as they are.
class CopyCodec final : public RefCodec {
public:
    std::unordered_map<uint64_t, Object*> map;
    // Index in the high half, generation in the low half: index 5, generation 2 gives 5 * 2^32 + 2
    // = 21474836482.
    static uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
    Json Encode(const Object* target) override {
        if (!target) return nullptr;
        return Json::array({target->GetId().index, target->GetId().generation});
    }
    Object* Decode(const Json& j, std::string&) override {
        if (!j.is_array() || j.size() != 2) return nullptr;
        ObjectId id{j[0].get<uint32_t>(), j[1].get<uint32_t>()};
        auto it = map.find(Key(id));
        // An id missing from the map, such as that of an object outside the copied tree, resolves
        // to the live object itself.
        return it != map.end() ? it->second : Object::Lookup(id);
    }
};

using Pairs = std::vector<std::pair<const Component*, Component*>>;

GameObject* CopyTree(const GameObject* src, Transform* parent, CopyCodec& codec, Pairs& pairs) {
    GameObject* dst = GameObject::Create(src->name);
    if (parent) dst->transform()->SetParent(parent, false);
    dst->SetLayer(src->layer());
    const Transform* st = src->transform();
    dst->transform()->SetLocalPosition(st->localPosition());
    dst->transform()->SetLocalRotation(st->localRotation());
    dst->transform()->SetLocalScale(st->localScale());
    if (!src->activeSelf()) dst->SetActive(false);
    codec.map[CopyCodec::Key(src->GetId())] = dst;
    codec.map[CopyCodec::Key(st->GetId())] = dst->transform();
    for (auto& c : src->components()) {
        Component* copy = c->NewEmpty();
        if (!copy) continue;
        copy->SetEnabled(c->enabled());
        dst->AddComponentInstance(std::unique_ptr<Component>(copy));
        codec.map[CopyCodec::Key(c->GetId())] = copy;
        pairs.emplace_back(c.get(), copy);
    }
    for (int i = 0; i < st->childCount(); ++i) CopyTree(st->GetChild(i)->gameObject(), dst->transform(), codec, pairs);
    return dst;
}

GameObject* CopyObject(const GameObject* original, Transform* parent, bool worldSpace, const Vec3* pos,
                       const Quat* rot) {
    if (!original) return nullptr;
    GameObject* root;
    {
        Runtime::ConstructionScope scope;
        CopyCodec codec;
        Pairs pairs;
        // Copied without the parent: if the parent lay inside the original, attaching first would
        // let the child walk reach the copy and copy it again.
        root = CopyTree(original, nullptr, codec, pairs);
        root->name = original->name + "(Clone)";
        for (auto& [src, dst] : pairs) {
            Json fields = SaveFields(const_cast<Component&>(*src), &codec);
            LoadFields(*dst, fields, &codec, {});
            // Runs once this component's own fields are loaded; components later in the list may
            // still hold their defaults.
            dst->OnCopied(*src);
        }
        Transform* t = root->transform();
        if (pos) {
            // Parented first, so that the world position and rotation set next are the final ones.
            if (parent) t->SetParent(parent, false);
            t->SetPosition(*pos);
            t->SetRotation(*rot);
        } else if (parent) {
            // The world pose is written while the copy is still at the root, before it is
            // parented.
            if (worldSpace) {
                t->SetPosition(original->transform()->position());
                t->SetRotation(original->transform()->rotation());
                t->SetParent(parent, true);
            } else {
                t->SetParent(parent, false);
            }
        }
    }
    return root;
}

}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool instantiateInWorldSpace) {
    return CopyObject(original, parent, instantiateInWorldSpace, nullptr, nullptr);
}

GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation, Transform* parent) {
    return CopyObject(original, parent, true, &position, &rotation);
}

}  // namespace engine
