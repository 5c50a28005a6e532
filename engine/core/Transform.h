#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

enum class Space { World, Self };

// Position, rotation and scale relative to a parent; the world pose is derived on demand.
class Transform final : public Component {
public:
    const char* TypeName() const override { return "Transform"; }
    Component* NewEmpty() const override { return nullptr; }  // made with its GameObject
    static inline const ComponentKind kTypeKind{};
    const ComponentKind* TypeKind() const override { return &kTypeKind; }

    Transform* parent() const { return parent_; }
    Transform* root();
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // null when out of range
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Transform* Find(const std::string& path) const;  // "a/b" by child names
    bool IsChildOf(const Transform* other) const;    // true for itself

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& e);

    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const;
    void SetEulerAngles(const Vec3& e);
    Vec3 lossyScale() const;
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec::forward; }
    Vec3 right() const { return rotation() * Vec::right; }
    Vec3 up() const { return rotation() * Vec::up; }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const;
    Vec3 InverseTransformDirection(const Vec3& d) const;
    Vec3 TransformVector(const Vec3& v) const;
    Vec3 InverseTransformVector(const Vec3& v) const;

    void Translate(const Vec3& d, Space relativeTo = Space::Self);
    void Rotate(const Vec3& euler, Space relativeTo = Space::Self);
    void Rotate(const Vec3& axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float angle);
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec::up);

    // Counts every change of this transform's own local pose; a parent's change is not counted here.
    uint64_t changeCount() const { return changeCount_; }
    // Changes whenever the world pose may have changed (its own pose, a parent's, or a new parent): caches of
    // anything derived from localToWorldMatrix compare it. Never the same for two different poses.
    uint64_t worldStamp() const { return worldStamp_; }

private:
    friend class GameObject;
    friend class Runtime;
    void Touch() {
        ++changeCount_;
        MarkWorldDirty();
    }
    // A dirty transform has dirty children, so marking stops where it finds one.
    void MarkWorldDirty();
    void DetachFromParent();

    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t changeCount_ = 0;
    static uint64_t NextWorldStamp();
    uint64_t worldStamp_ = NextWorldStamp();
    // The world matrix, kept until this transform or one above it changes: the renderer asks for it of every
    // mesh in every pass, and it used to be rebuilt up the whole chain of parents each time.
    mutable Mat4 world_{1.0f};
    mutable bool worldDirty_ = true;
};

}  // namespace engine
