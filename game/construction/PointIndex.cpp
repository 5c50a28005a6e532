/*
 * Sorts connection points into cubic cells of a hash map, so that a neighbour query reads 27 cells
 * instead of the whole list. Build copies the points into a flat entry list and files the index of
 * each entry under its cell. Near looks up the cells around a position and keeps the entries that
 * pass a distance test.
 */
#include "game/construction/PointIndex.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "game/construction/ConnectionPoints.h"

namespace game {

// Packs 21 bits per axis, which also takes negative cells: -1 becomes 2097151. Cells 2^21 apart
// share a key, which costs only extra distance tests in Near.
int64_t PointIndex::Key(int x, int y, int z) {
    auto u = [](int v) { return static_cast<int64_t>(static_cast<uint32_t>(v) & 0x1FFFFF); };
    return (u(x) << 42) | (u(y) << 21) | u(z);
}

void PointIndex::Build(const std::vector<engine::Ref<ConnectionPoints>>& blocks) {
    entries_.clear();
    cells_.clear();
    for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
        ConnectionPoints* cp = blocks[b].Get();
        if (!cp) continue;
        auto points = cp->Points();
        for (int k = 0; k < static_cast<int>(points.size()); ++k) {
            engine::Vec3 p = points[k]->position();
            int id = static_cast<int>(entries_.size());
            entries_.push_back({b, k, cp, p});
            // Floor, not a plain cast: x = -0.2 belongs to cell -1, while truncation would put it
            // in cell 0.
            cells_[Key(static_cast<int>(std::floor(p.x / kCell)), static_cast<int>(std::floor(p.y / kCell)),
                       static_cast<int>(std::floor(p.z / kCell)))]
                .push_back(id);
        }
    }
}

void PointIndex::Near(const engine::Vec3& p, float radius, std::vector<Entry>& out) const {
    const int cx = static_cast<int>(std::floor(p.x / kCell));
    const int cy = static_cast<int>(std::floor(p.y / kCell));
    const int cz = static_cast<int>(std::floor(p.z / kCell));
    // Slightly wider than the radius so a point on a cell border is never missed by rounding.
    const float r = radius * 1.01f + 1e-4f;
    for (int x = cx - 1; x <= cx + 1; ++x)
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int z = cz - 1; z <= cz + 1; ++z) {
                auto it = cells_.find(Key(x, y, z));
                if (it == cells_.end()) continue;
                for (int id : it->second) {
                    const Entry& e = entries_[id];
                    if (engine::Distance(e.position, p) <= r) out.push_back(e);
                }
            }
}

}  // namespace game
