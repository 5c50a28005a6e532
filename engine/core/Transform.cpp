/*
 * Maintains a tree of poses, each stored relative to its parent, and answers questions about the
 * world pose. Writes to the pose end in a local setter, whose Touch counts the change and marks
 * the cached world matrices of the subtree out of date. World setters first convert into the
 * parent's frame, then use the local ones. Reads such as position and rotation walk the parent
 * chain, while localToWorldMatrix fills and reuses the cache. Sibling order lives in the parent's
 * child list, or in the Scene's root list when there is no parent.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    Scene* s = gameObject()->scene();
    return s ? s->RootIndex(gameObject()) : 0;
}

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
        // The clamp comes after the erase, so the largest index means append. With 3 children and
        // index 5, the list holds 2 after the erase and the transform lands at 2, the last place.
        index = std::clamp(index, 0, static_cast<int>(v.size()));
        v.insert(v.begin() + index, this);
    } else if (Scene* s = gameObject()->scene()) {
        s->RemoveRoot(gameObject());
        s->AddRoot(gameObject(), index);
    }
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Descends one name per step: "a/b" looks for "a" among the children, then "b" among those of "a".
// The first match in sibling order wins and a missing name gives null. An empty path still runs
// once and looks for a child with an empty name.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // The loop runs at least once, so the result is null or a pointer taken from a child list; the
    // cast never strips const from this object.
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Unlinks only. The cached matrix and the object's scene_ stay as they were, so the caller has to
// finish with Touch.
void Transform::DetachFromParent() {
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
        parent_ = nullptr;
    } else if (Scene* s = gameObject()->scene()) {
        s->RemoveRoot(gameObject());
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // The world pose has to be read before the detach, because these getters walk parent_.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    const bool wasActive = gameObject()->activeInHierarchy();
    DetachFromParent();
    parent_ = newParent;
    GameObject* go = gameObject();
    if (newParent) {
        newParent->children_.push_back(this);
        Scene* target = newParent->gameObject()->scene();
        if (go->scene_ != target) {
            // The whole subtree follows its new parent's scene.
            std::vector<Transform*> stack{this};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                t->gameObject()->scene_ = target;
                for (Transform* c : t->children_) stack.push_back(c);
            }
        }
    } else {
        // An object with no scene joins the active one when it becomes a root; otherwise it stays
        // in the scene it had.
        if (!go->scene_) go->scene_ = &Runtime::Get().activeScene();
        go->scene_->AddRoot(go);
    }
    // parent_ is the new parent by now, so the setters convert into its frame. Without this block
    // the local values stay and the object moves in the world.
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3(1);
        // A world scale of 2 under a parent scaled by 4 becomes a local scale of 0.5. On an axis
        // where the parent's scale is zero the world value is kept.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        SetLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
    }
    // Needed even when no setter ran above: the new chain gives another world pose, and a
    // transform hung below a dirty parent must be dirty too.
    Touch();
    go->RefreshActiveInHierarchy();
    if (wasActive != go->activeInHierarchy()) Runtime::Get().OnActiveChanged(go, wasActive);
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Kept at unit length because the inverse transforms use the conjugate as the inverse.
    localRotation_ = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Touch();
}
Vec3 Transform::localEulerAngles() const { return EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
void Transform::SetPosition(const Vec3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
Quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}
void Transform::SetRotation(const Quat& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * glm::normalize(q) : q);
}
Vec3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
// A plain product per axis that ignores rotation between the levels, so it is only approximate
// when a turned child sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

namespace {
// One counter shared by all transforms, so a stamp value is not handed out twice.
uint64_t gWorldStamps = 0;
}

uint64_t Transform::NextWorldStamp() { return ++gWorldStamps; }

void Transform::MarkWorldDirty() {
    // Stopping here is sound because localToWorldMatrix refreshes the parents before it clears its
    // own flag: a clean transform never sits below a dirty one.
    if (worldDirty_) {
        worldStamp_ = ++gWorldStamps;  // its children are dirty already
        return;
    }
    worldDirty_ = true;
    worldStamp_ = ++gWorldStamps;
    for (Transform* c : children_) c->MarkWorldDirty();
}

Mat4 Transform::localToWorldMatrix() const {
    if (worldDirty_) {
        Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1), localScale_);
        // The recursion cleans the chain from the root down, and local is applied first: scale,
        // then rotation, then translation.
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldDirty_ = false;
    }
    return world_;
}
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
Vec3 Transform::TransformPoint(const Vec3& p) const {
    // With localPosition_ (1,0,0), scale 2 and no rotation, the point (1,0,0) maps to (3,0,0) in
    // the parent's frame.
    Vec3 local = localPosition_ + localRotation_ * (localScale_ * p);
    return parent_ ? parent_->TransformPoint(local) : local;
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    // Undoes the outermost parent first, then this transform's translation, rotation and scale in
    // that order. An axis with zero scale yields 0 instead of infinity.
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vec3 r = glm::conjugate(localRotation_) * (inParent - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}
// Uses rotation alone, so length is kept; TransformVector applies scale as well.
Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::conjugate(rotation()) * d; }
Vec3 Transform::TransformVector(const Vec3& v) const {
    Vec3 local = localRotation_ * (localScale_ * v);
    return parent_ ? parent_->TransformVector(local) : local;
}
Vec3 Transform::InverseTransformVector(const Vec3& v) const {
    Vec3 inParent = parent_ ? parent_->InverseTransformVector(v) : v;
    Vec3 r = glm::conjugate(localRotation_) * inParent;
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

void Transform::Translate(const Vec3& d, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(d) : d));
}
void Transform::Rotate(const Vec3& euler, Space relativeTo) {
    Quat e = Euler(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * e);
    else SetRotation(e * rotation());
}
void Transform::Rotate(const Vec3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * AngleAxis(angle, axis));
    else SetRotation(AngleAxis(angle, axis) * rotation());
}
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float angle) {
    Quat q = AngleAxis(angle, axis);
    // Position and orientation both turn: 90 degrees about +Y around the origin takes (0,0,1) to
    // (1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}
void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    // A target closer than about 1e-6 gives no direction, so the present rotation is kept.
    if (SqrMagnitude(d) < 1e-12f) return;
    SetRotation(LookRotation(d, worldUp));
}

}  // namespace engine
