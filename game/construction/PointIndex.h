#pragma once
// Every connection point of a machine, hashed by position, so joining a block to its neighbours looks only at
// points nearby instead of at every point of every block.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace game {

class ConnectionPoints;

class PointIndex {
public:
    struct Entry {
        int block;  // position in the block list
        int point;  // index of the point on that block
        ConnectionPoints* cp;
        engine::Vec3 position;
    };

    // Reads the world positions of the points of every live block now; they must not move while it is used.
    void Build(const std::vector<engine::Ref<ConnectionPoints>>& blocks);
    // Appends every entry within `radius` (at most the cell size) of `p`, in no particular order.
    void Near(const engine::Vec3& p, float radius, std::vector<Entry>& out) const;
    size_t size() const { return entries_.size(); }

private:
    static constexpr float kCell = 0.5f;
    static int64_t Key(int x, int y, int z);
    std::vector<Entry> entries_;
    std::unordered_map<int64_t, std::vector<int>> cells_;
};

}  // namespace game
