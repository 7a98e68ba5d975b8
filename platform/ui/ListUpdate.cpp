#include "platform/ui/ListUpdate.h"

#include "platform/base/Exception.h"

namespace plat::ui {

RowRemap::RowRemap(const std::vector<int64_t>& oldCounts, const std::vector<int64_t>& newCounts,
                   const std::vector<IndexPath>& deletedPaths, const std::vector<IndexPath>& insertedPaths,
                   const std::string& noun, bool explainCounts) {
    size_t n = oldCounts.size();
    if (newCounts.size() != n)
        throw Exception(kInternalInconsistencyException, "Invalid update: invalid number of sections");
    std::string aNoun = (std::string("aeiou").find(noun.front()) == std::string::npos ? "a " : "an ") + noun;
    auto inList = [](const std::vector<int64_t>& counts, const IndexPath& p) {
        return p.section >= 0 && p.section < int64_t(counts.size()) && p.row >= 0 &&
               p.row < counts[size_t(p.section)];
    };
    std::vector<std::set<int64_t>> deleted(n), inserted(n);
    for (const auto& p : deletedPaths) {
        if (!inList(oldCounts, p))
            throw Exception(kInternalInconsistencyException, "attempt to delete " + aNoun + " that does not exist");
        deleted[size_t(p.section)].insert(p.row);
    }
    for (const auto& p : insertedPaths) {
        if (!inList(newCounts, p))
            throw Exception(kInternalInconsistencyException, "attempt to insert " + aNoun + " that does not exist");
        inserted[size_t(p.section)].insert(p.row);
    }
    for (size_t s = 0; s < n; ++s) {
        if (newCounts[s] == oldCounts[s] - int64_t(deleted[s].size()) + int64_t(inserted[s].size())) continue;
        std::string message = "Invalid update: invalid number of " + noun + "s in section " + std::to_string(s);
        if (explainCounts)
            message += ". The number of " + noun + "s contained in an existing section after the update (" +
                       std::to_string(newCounts[s]) + ") must be equal to the number of " + noun +
                       "s contained in that section before the update (" + std::to_string(oldCounts[s]) +
                       "), plus or minus the number of " + noun + "s inserted or deleted (" +
                       std::to_string(inserted[s].size()) + " inserted, " + std::to_string(deleted[s].size()) +
                       " deleted).";
        throw Exception(kInternalInconsistencyException, message);
    }
    moves_.resize(n);
    for (size_t s = 0; s < n; ++s) {
        int64_t next = 0;
        for (int64_t old = 0; old < oldCounts[s]; ++old) {
            if (deleted[s].count(old)) continue;
            while (inserted[s].count(next)) ++next;
            moves_[s][old] = next++;
        }
    }
}

std::optional<IndexPath> RowRemap::operator()(const IndexPath& old) const {
    auto& m = moves_[size_t(old.section)];
    auto f = m.find(old.row);
    if (f == m.end()) return std::nullopt;
    return IndexPath{old.section, f->second};
}

void RowRemap::remapSelected(std::set<IndexPath>& selected) const {
    std::set<IndexPath> moved;
    for (const auto& p : selected)
        if (auto to = (*this)(p)) moved.insert(*to);
    selected = std::move(moved);
}

}  // namespace plat::ui
