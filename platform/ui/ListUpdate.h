#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace plat::ui {

// Where the rows (or items) of a list go when some are deleted (at their old indexes) and
// some inserted (at their new indexes) in one update: survivors keep their order and fill
// the new indexes that are not insertions. Tables and collections share it.
class RowRemap {
public:
    // Raises NSInternalInconsistencyException, as the platform does, when a deleted path is not
    // an old row, an inserted path is not a new row, or a section's new count is not its old
    // count minus its deletions plus its insertions. `noun` ("row", "item") words the messages;
    // `explainCounts` adds the counts to the message of a count mismatch.
    RowRemap(const std::vector<int64_t>& oldCounts, const std::vector<int64_t>& newCounts,
             const std::vector<IndexPath>& deleted, const std::vector<IndexPath>& inserted, const std::string& noun,
             bool explainCounts = false);

    // The new path of an old row; nullopt when it was deleted.
    std::optional<IndexPath> operator()(const IndexPath& old) const;

    // Moves the visible cells to their rows' new paths; those of deleted rows go to recycle.
    template <class Cell, class Recycle>
    void remapVisible(std::map<IndexPath, std::shared_ptr<Cell>>& visible, Recycle&& recycle) const {
        std::map<IndexPath, std::shared_ptr<Cell>> kept;
        for (auto& [p, cell] : visible) {
            if (auto to = (*this)(p)) kept[*to] = cell;
            else recycle(p, cell);
        }
        visible = std::move(kept);
    }
    // Keeps the selection on the same rows; deleted rows leave it.
    void remapSelected(std::set<IndexPath>& selected) const;

private:
    std::vector<std::map<int64_t, int64_t>> moves_;  // per section: old row -> new row
};

}  // namespace plat::ui
