/*
 * Judges whether a level that already loads can also be won, and collects its complaints in one
 * list. The structural check runs first, because the rest indexes the level's lists without
 * testing their lengths. One pass over the objects then gathers ground rectangles, countable
 * events and the indices of the objectives, and a second pass tests those objectives against the
 * finished ground list.
 */
#include "game/world/LevelCheck.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshFilter.h"
#include "engine/resources/Resources.h"
#include "game/world/Beam.h"
#include "game/world/MissionChecker.h"

namespace game {

using engine::Vec3;

namespace {

constexpr float kBorder = 2000.0f;  // the map borders the editor warns at
constexpr float kSceneGroundHalf = 30.0f;  // the Map scene's own slab around the start

// The ground an object offers from above: its xz extent, when it is solid and rests on the ground plane or above.
struct Footprint {
    float minX, maxX, minZ, maxZ, top;
};

// False when the object has no mesh or no collider, or when its box is a trigger, even if it has a
// mesh collider too; such an object adds no ground. The rectangle is centred on the position.
bool FootprintOf(const engine::GameObject* templ, const Vec3& pos, const Vec3& rot, const Vec3& scale, Footprint& f) {
    const auto* mesh = templ->GetComponent<engine::MeshFilter>();
    const auto* box = templ->GetComponent<engine::BoxCollider>();
    const auto* hull = templ->GetComponent<engine::MeshCollider>();
    if (!mesh || (!box && !hull) || (box && box->isTrigger)) return false;
    const Vec3 size = mesh->size * scale;
    // Only turns about the vertical axis keep the box upright; the shipped ground pieces use those.
    const float yaw = rot.y * engine::Mathf::Deg2Rad;
    // The absolute values keep the half extents positive in every quadrant. A 10 by 4 piece turned
    // 90 degrees gets hx 2 and hz 5; at 45 degrees both are about 4.95, the upright box around the
    // turned piece.
    const float c = std::fabs(std::cos(yaw)), s = std::fabs(std::sin(yaw));
    const float hx = 0.5f * (size.x * c + size.z * s), hz = 0.5f * (size.x * s + size.z * c);
    f = {pos.x - hx, pos.x + hx, pos.z - hz, pos.z + hz, pos.y + 0.5f * size.y};
    return true;
}

}  // namespace

LevelSummary CheckLevelForRelease(const DataSave& level) {
    LevelSummary out;
    out.objects = level.totalBlock;
    if (std::string why = CheckLevel(level); !why.empty()) {
        out.problems.push_back(why);
        return out;
    }
    std::vector<Footprint> ground{{-kSceneGroundHalf, kSceneGroundHalf, -kSceneGroundHalf, kSceneGroundHalf, -0.5f}};
    std::vector<size_t> objectives;
    size_t checker = 0;
    int destroyTargets = 0;
    for (size_t i = 0; i < level.nameObj.size(); ++i) {
        const engine::GameObject* t = engine::Resources::Load(kMapObjectsFolder + level.nameObj[i]);
        Footprint f{};
        if (FootprintOf(t, level.pos[i], level.rot[i], level.scale[i], f)) ground.push_back(f);
        if (MissionChecker::IsDeliverable(level.nameObj[i])) ++out.deliverables;
        // The blade of a sword in its stone is delivered once it has been pulled out.
        const auto* beam = t ? t->GetComponent<Beam>() : nullptr;
        if (beam && beam->specialObjects == Beam::SpecialObjects::sword) ++out.deliverables;
        const MapObjectKinds k = MapObjectKinds::Of(t);
        if (k.taskText) objectives.push_back(i);
        if (!k.missionChecker) continue;
        const bool counts = level.useMission[checker];
        const auto kind = static_cast<typePoint>(level.idMissionPointer[checker]);
        // Advances for checkers that do not count as well, since useMission and idMissionPointer
        // have an entry for each object with a checker. Skipping one would give later objects the
        // wrong settings.
        ++checker;
        objectives.push_back(i);
        if (!counts) continue;
        switch (kind) {
            case typePoint::PointMove: ++out.points; break;
            case typePoint::Destroy: ++destroyTargets; break;
            case typePoint::DischargePoint: ++out.dropZones; break;
            case typePoint::Rotate: out.unbounded = true; break;
        }
    }
    // Deliverables are added once however many drop zones there are, and not at all without one: 3
    // points, 2 targets and 4 deliverables give 9 with a zone and 5 without.
    out.countable = out.points + destroyTargets + (out.dropZones > 0 ? out.deliverables : 0);

    if (level.targetMission <= 0)
        out.problems.push_back("\"targetMission\" is " + std::to_string(level.targetMission) +
                               ": the level can never be completed");
    else if (!out.unbounded && level.targetMission != out.countable)
        out.problems.push_back("\"targetMission\" is " + std::to_string(level.targetMission) + " but the objects give " +
                               std::to_string(out.countable) + " objective events");
    // Runs after the object loop because an objective may stand on a piece listed later. The
    // ground's top may be at most 0.05 above the objective; how far below it lies is not limited.
    for (size_t i : objectives) {
        const Vec3& p = level.pos[i];
        const bool inside = std::fabs(p.x) <= kBorder && std::fabs(p.z) <= kBorder;
        bool grounded = false;
        for (const Footprint& f : ground)
            grounded |= p.x >= f.minX && p.x <= f.maxX && p.z >= f.minZ && p.z <= f.maxZ && f.top <= p.y + 0.05f;
        if (!inside || !grounded)
            out.problems.push_back("object " + std::to_string(i) + " (" + level.nameObj[i] + ") at " +
                                   std::to_string(p.x) + ", " + std::to_string(p.z) +
                                   (inside ? " has no ground under it" : " lies outside the map"));
    }
    return out;
}

}  // namespace game
