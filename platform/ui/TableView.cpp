#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/base/Exception.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListUpdate.h"

namespace plat::ui {

namespace {

// Marks the delete button a swipe uncovers, so it can be found and removed again.
constexpr int64_t kDeleteButtonTag = -7301;

std::string sectionText(int64_t s) { return std::to_string(s); }

void removeDeleteButton(View& cell) {
    if (auto del = cell.viewWithTag(kDeleteButtonTag); del && del.get() != &cell) del->removeFromSuperview();
}

}  // namespace

double TableView::Section::height() const {
    return headerHeight + std::accumulate(rowHeights.begin(), rowHeights.end(), 0.0) + footerHeight;
}

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style(style) {
    if (style == TableViewStyle::Grouped) {
        sectionHeaderHeight = 35;
        sectionFooterHeight = 17;
    }
}

std::shared_ptr<TableView> TableView::initWithFrameStyle(Rect frame, TableViewStyle style) {
    return std::make_shared<TableView>(frame, style);
}

TableView::~TableView() = default;

void TableView::relayout() {
    std::vector<int64_t> counts;
    for (auto& s : sections_) counts.push_back(s.rows);
    computeGeometry(counts);
    tile();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) { replaceTableView(tableHeaderView_, std::move(view)); }

void TableView::setTableFooterView(std::shared_ptr<View> view) { replaceTableView(tableFooterView_, std::move(view)); }

void TableView::replaceTableView(std::shared_ptr<View>& slot, std::shared_ptr<View> view) {
    if (slot) slot->removeFromSuperview();
    slot = std::move(view);
    if (slot) addSubview(slot);
    if (loaded_) relayout();
}

// --- reuse ---

void TableView::registerCellFactoryForCellReuseIdentifier(CellFactory factory, const std::string& identifier) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto& queue = reuseQueues_[identifier];
    if (!queue.empty()) {
        auto cell = queue.front();
        queue.erase(queue.begin());
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end()) return nullptr;
    auto cell = factory->second(identifier);
    if (cell && cell->reuseIdentifier.empty()) cell->reuseIdentifier = identifier;
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                        const IndexPath&) {
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        throw Exception(kInternalInconsistencyException,
                        "unable to dequeue a cell with identifier " + identifier +
                            " - must register a nib or a class for the identifier");
    return cell;
}

// --- loading and geometry ---

void TableView::ensureLoaded() {
    if (!loaded_) reloadData();
}

void TableView::loadCounts(std::vector<int64_t>& counts) {
    counts.clear();
    auto* source = dataSource.get();
    if (!source) return;
    int64_t sections = 1;
    if (auto* n = dataSource.as<NumberOfSectionsInTableView>()) sections = std::max<int64_t>(0, n->numberOfSectionsInTableView(*this));
    for (int64_t s = 0; s < sections; ++s) {
        if (!(source = dataSource.get())) break;
        counts.push_back(std::max<int64_t>(0, source->tableViewNumberOfRowsInSection(*this, s)));
    }
}

std::optional<std::string> TableView::sectionTitle(int64_t section, bool header) {
    if (header) {
        if (auto* t = dataSource.as<TableViewTitleForHeaderInSection>())
            return t->tableViewTitleForHeaderInSection(*this, section);
    } else if (auto* t = dataSource.as<TableViewTitleForFooterInSection>()) {
        return t->tableViewTitleForFooterInSection(*this, section);
    }
    return std::nullopt;
}

bool TableView::hasHeaderContent(int64_t section, bool header) {
    if (header ? delegate.as<TableViewViewForHeaderInSection>() != nullptr
               : delegate.as<TableViewViewForFooterInSection>() != nullptr)
        return true;
    auto title = sectionTitle(section, header);
    return title && !title->empty();
}

void TableView::computeGeometry(const std::vector<int64_t>& counts) {
    sections_.assign(counts.size(), Section{});
    for (size_t i = 0; i < counts.size(); ++i) {
        int64_t s = int64_t(i);
        Section& sec = sections_[i];
        sec.rows = counts[i];
        if (auto* h = delegate.as<TableViewHeightForHeaderInSection>())
            sec.headerHeight = std::max(0.0, h->tableViewHeightForHeaderInSection(*this, s));
        else
            sec.headerHeight = (style == TableViewStyle::Grouped || hasHeaderContent(s, true)) ? sectionHeaderHeight : 0;
        sec.rowHeights.resize(size_t(sec.rows));
        auto* h = delegate.as<TableViewHeightForRowAtIndexPath>();
        for (int64_t r = 0; r < sec.rows; ++r)
            sec.rowHeights[size_t(r)] =
                h ? std::max(0.0, h->tableViewHeightForRowAtIndexPath(*this, IndexPath{s, r})) : rowHeight;
        if (auto* f = delegate.as<TableViewHeightForFooterInSection>())
            sec.footerHeight = std::max(0.0, f->tableViewHeightForFooterInSection(*this, s));
        else
            sec.footerHeight = (style == TableViewStyle::Grouped || hasHeaderContent(s, false)) ? sectionFooterHeight : 0;
    }
    double y = tableHeaderView_ ? tableHeaderView_->frame.size.height : 0;
    for (auto& sec : sections_) {
        sec.y = y;
        y += sec.height();
    }
    if (tableFooterView_) y += tableFooterView_->frame.size.height;
    contentSize = Size{frame.size.width, y};
}

void TableView::reloadData() {
    for (auto& [path, cell] : std::map(visible_)) recycle(path, cell);
    visible_.clear();
    for (auto& [s, v] : headers_) v->removeFromSuperview();
    for (auto& [s, v] : footers_) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
    selected_.clear();
    swipedRow_.reset();
    std::vector<int64_t> counts;
    loadCounts(counts);
    loaded_ = true;
    computeGeometry(counts);
    tile();
}

int64_t TableView::numberOfSections() {
    ensureLoaded();
    return int64_t(sections_.size());
}

int64_t TableView::numberOfRowsInSection(int64_t section) {
    ensureLoaded();
    if (section < 0 || section >= int64_t(sections_.size())) return 0;
    return sections_[size_t(section)].rows;
}

bool TableView::validPath(const IndexPath& p) const {
    return p.section >= 0 && p.section < int64_t(sections_.size()) && p.row >= 0 &&
           p.row < sections_[size_t(p.section)].rows;
}

Rect TableView::rectForHeaderInSection(int64_t section) {
    ensureLoaded();
    if (section < 0 || section >= int64_t(sections_.size())) return Rect{};
    const Section& sec = sections_[size_t(section)];
    return Rect{0, sec.y, frame.size.width, sec.headerHeight};
}

Rect TableView::rectForFooterInSection(int64_t section) {
    ensureLoaded();
    if (section < 0 || section >= int64_t(sections_.size())) return Rect{};
    const Section& sec = sections_[size_t(section)];
    return Rect{0, sec.y + sec.height() - sec.footerHeight, frame.size.width, sec.footerHeight};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
    ensureLoaded();
    if (!validPath(p)) return Rect{};
    const Section& sec = sections_[size_t(p.section)];
    double y = sec.y + sec.headerHeight;
    for (int64_t r = 0; r < p.row; ++r) y += sec.rowHeights[size_t(r)];
    return Rect{0, y, frame.size.width, sec.rowHeights[size_t(p.row)]};
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(Rect rect) {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        if (sec.y >= rect.maxY() || sec.y + sec.height() <= rect.minY()) continue;
        double y = sec.y + sec.headerHeight;
        for (int64_t r = 0; r < sec.rows; ++r) {
            double h = sec.rowHeights[size_t(r)];
            if (h > 0 && y < rect.maxY() && y + h > rect.minY() && rect.width() > 0) out.push_back(IndexPath{int64_t(s), r});
            y += h;
        }
    }
    return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    ensureLoaded();
    if (point.x < 0 || point.x >= frame.size.width) return std::nullopt;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        double y = sec.y + sec.headerHeight;
        for (int64_t r = 0; r < sec.rows; ++r) {
            double h = sec.rowHeights[size_t(r)];
            if (point.y >= y && point.y < y + h) return IndexPath{int64_t(s), r};
            y += h;
        }
    }
    return std::nullopt;
}

// --- tiling ---

void TableView::recycle(const IndexPath& path, const std::shared_ptr<TableViewCell>& cell) {
    removeDeleteButton(*cell);
    cell->removeFromSuperview();
    if (auto* d = tableDelegate()) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, path);
    if (!cell->reuseIdentifier.empty()) {
        auto& queue = reuseQueues_[cell->reuseIdentifier];
        if (std::find(queue.begin(), queue.end(), cell) == queue.end()) queue.push_back(cell);
    }
}

std::shared_ptr<View> TableView::makeHeaderFooter(int64_t section, bool header) {
    if (header) {
        if (auto* v = delegate.as<TableViewViewForHeaderInSection>())
            if (auto view = v->tableViewViewForHeaderInSection(*this, section)) return view;
    } else {
        if (auto* v = delegate.as<TableViewViewForFooterInSection>())
            if (auto view = v->tableViewViewForFooterInSection(*this, section)) return view;
    }
    auto title = sectionTitle(section, header);
    if (!title || title->empty()) return nullptr;
    auto view = std::make_shared<View>();
    auto label = std::make_shared<Label>();
    label->setText(*title);
    label->frame = Rect{15, 0, std::max(0.0, frame.size.width - 30), 22};
    view->addSubview(label);
    view->accessibilityIdentifier = (header ? "header " : "footer ") + sectionText(section);
    return view;
}

void TableView::tile() {
    if (tiling_ || !loaded_) return;
    tiling_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{tiling_};

    contentSize.width = frame.size.width;
    if (backgroundView) {
        if (backgroundView->superview() != this) insertSubviewAtIndex(backgroundView, 0);
        backgroundView->frame = Rect{contentOffset(), frame.size};
    }
    if (tableHeaderView_) {
        tableHeaderView_->frame.origin = Point{0, 0};
        tableHeaderView_->frame.size.width = frame.size.width;
    }
    if (tableFooterView_) {
        double y = sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame.size.height : 0)
                                     : sections_.back().y + sections_.back().height();
        tableFooterView_->frame.origin = Point{0, y};
        tableFooterView_->frame.size.width = frame.size.width;
    }

    Rect visibleRect = bounds();
    std::vector<IndexPath> wanted;
    if (frame.size.width > 0 && frame.size.height > 0) wanted = indexPathsForRowsInRect(visibleRect);
    std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    for (auto& [path, cell] : std::map(visible_)) {
        if (!wantedSet.count(path)) {
            visible_.erase(path);
            recycle(path, cell);
        }
    }
    for (const auto& path : wanted) {
        Rect rect = rectForRowAtIndexPath(path);
        auto found = visible_.find(path);
        if (found != visible_.end()) {
            if (found->second->frame != rect) {
                found->second->frame = rect;
                found->second->setNeedsLayout();
                found->second->layoutIfNeeded();
            }
            continue;
        }
        auto* source = dataSource.get();
        if (!source) break;
        auto cell = source->tableViewCellForRowAtIndexPath(*this, path);
        if (!cell)
            throw Exception(kInternalInconsistencyException,
                            "table view dataSource must return a cell from tableViewCellForRowAtIndexPath");
        cell->frame = rect;
        cell->setSelected(selected_.count(path) > 0);
        if (cell->isEditing() != editing_) cell->setEditingAnimated(editing_, false);
        visible_[path] = cell;
        if (auto* d = tableDelegate()) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, path);
        if (cell->superview() != this) addSubview(cell);
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
    }

    auto placeHeaders = [&](std::map<int64_t, std::shared_ptr<View>>& views, bool header) {
        for (auto& [s, view] : std::map(views)) {
            Rect r = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
            if (s >= int64_t(sections_.size()) || r.height() <= 0 || !r.intersects(visibleRect)) {
                view->removeFromSuperview();
                views.erase(s);
            } else {
                view->frame = r;
            }
        }
        if (frame.size.width <= 0 || frame.size.height <= 0) return;
        for (int64_t s = 0; s < int64_t(sections_.size()); ++s) {
            if (views.count(s)) continue;
            Rect r = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
            if (r.height() <= 0 || !r.intersects(visibleRect)) continue;
            auto view = makeHeaderFooter(s, header);
            if (!view) continue;
            view->frame = r;
            views[s] = view;
            addSubview(view);
            if (auto* d = tableDelegate()) {
                if (header) d->tableViewWillDisplayHeaderViewForSection(*this, *view, s);
                else d->tableViewWillDisplayFooterViewForSection(*this, *view, s);
            }
        }
    };
    placeHeaders(headers_, true);
    placeHeaders(footers_, false);
}

void TableView::contentOffsetDidChange() {
    if (loaded_) tile();
}

void TableView::layoutSubviews() {
    ensureLoaded();
    tile();
    View::layoutSubviews();
}

// --- what is on screen ---

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& p) {
    ensureLoaded();
    auto found = visible_.find(p);
    return found == visible_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (auto& [p, c] : visible_)
        if (c.get() == cell) return p;
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int64_t section) {
    ensureLoaded();
    auto found = headers_.find(section);
    return found == headers_.end() ? nullptr : found->second;
}

void TableView::scrollToRowAtIndexPathAtScrollPositionAnimated(const IndexPath& p, TableViewScrollPosition position,
                                                               bool animated) {
    ensureLoaded();
    if (!validPath(p))
        throw Exception(kRangeException, "attempt to scroll to invalid index path");
    Rect r = rectForRowAtIndexPath(p);
    Point offset = contentOffset();
    double h = frame.size.height;
    switch (position) {
    case TableViewScrollPosition::Top: offset.y = r.minY() - contentInset.top; break;
    case TableViewScrollPosition::Middle: offset.y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: offset.y = r.maxY() - h + contentInset.bottom; break;
    case TableViewScrollPosition::None:
        if (r.minY() < offset.y + contentInset.top) offset.y = r.minY() - contentInset.top;
        else if (r.maxY() > offset.y + h - contentInset.bottom) offset.y = r.maxY() - h + contentInset.bottom;
        break;
    }
    setContentOffsetAnimated(clampedOffset(offset), animated);
}

// --- updates ---

void TableView::reloadRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    if (!loaded_) return reloadData();
    std::vector<int64_t> counts;
    loadCounts(counts);
    bool same = counts.size() == sections_.size();
    for (size_t s = 0; same && s < counts.size(); ++s) same = counts[s] == sections_[s].rows;
    if (!same)
        throw Exception(kInternalInconsistencyException,
                        "Invalid update: the number of rows changed in a reload of rows");
    for (const auto& p : paths) {
        if (!validPath(p)) throw Exception(kInternalInconsistencyException, "attempt to reload a row that does not exist");
        auto found = visible_.find(p);
        if (found == visible_.end()) continue;
        auto cell = found->second;
        visible_.erase(found);
        recycle(p, cell);
    }
    computeGeometry(counts);
    tile();
}

void TableView::insertRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    pending_.inserted.insert(pending_.inserted.end(), paths.begin(), paths.end());
    if (updateDepth_ == 0) flushPending();
}

void TableView::deleteRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    pending_.deleted.insert(pending_.deleted.end(), paths.begin(), paths.end());
    if (updateDepth_ == 0) flushPending();
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    if (!pending_.deleted.empty() || !pending_.inserted.empty()) flushPending();
    // An empty update block re-reads the heights (a common way to animate a height change).
    else if (loaded_) relayout();
}

void TableView::flushPending() {
    Update u = std::move(pending_);
    pending_ = {};
    applyUpdate(u);
}

void TableView::applyUpdate(const Update& u) {
    if (!loaded_) return reloadData();
    std::vector<int64_t> counts, before;
    loadCounts(counts);
    for (auto& s : sections_) before.push_back(s.rows);
    RowRemap remap(before, counts, u.deleted, u.inserted, "row", true);
    remap.remapVisible(visible_, [this](const IndexPath& p, const auto& cell) { recycle(p, cell); });
    remap.remapSelected(selected_);
    if (swipedRow_) {
        if (auto to = remap(*swipedRow_)) swipedRow_ = to;
        else swipedRow_.reset();
    }
    computeGeometry(counts);
    tile();
}

// --- selection ---

void TableView::selectRowAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>& p, bool animated,
                                                           TableViewScrollPosition position) {
    ensureLoaded();
    if (!p || !allowsMultipleSelection) {
        for (const auto& old : std::set(selected_)) {
            if (p && old == *p) continue;
            selected_.erase(old);
            if (auto cell = cellForRowAtIndexPath(old)) cell->setSelectedAnimated(false, animated);
        }
    }
    if (!p || !validPath(*p)) return;
    selected_.insert(*p);
    if (auto cell = cellForRowAtIndexPath(*p)) cell->setSelectedAnimated(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPathAtScrollPositionAnimated(*p, position, animated);
}

void TableView::deselectRowAtIndexPathAnimated(const IndexPath& p, bool animated) {
    if (!selected_.erase(p)) return;
    if (auto found = visible_.find(p); found != visible_.end()) found->second->setSelectedAnimated(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

void TableView::setEditingAnimated(bool editing, bool animated) {
    if (swipedRow_) endSwipe();
    editing_ = editing;
    for (auto& [p, cell] : visible_) cell->setEditingAnimated(editing, animated);
}

bool TableView::simulateTapRowAtIndexPath(const IndexPath& path) {
    ensureLoaded();
    if (!validPath(path) || !userInteractionEnabled) return false;
    if (swipedRow_) {
        endSwipe();
        return false;
    }
    if (editing_ ? !allowsSelectionDuringEditing : !allowsSelection) return false;
    if (auto* h = delegate.as<TableViewShouldHighlightRowAtIndexPath>(); h && !h->tableViewShouldHighlightRowAtIndexPath(*this, path))
        return false;
    if (auto cell = cellForRowAtIndexPath(path)) {
        cell->setHighlighted(true);
        cell->setHighlighted(false);
    }
    if (allowsMultipleSelection && selected_.count(path)) {
        std::optional<IndexPath> target = path;
        if (auto* w = delegate.as<TableViewWillDeselectRowAtIndexPath>()) target = w->tableViewWillDeselectRowAtIndexPath(*this, path);
        if (!target || !selected_.count(*target)) return false;
        deselectRowAtIndexPathAnimated(*target, false);
        if (auto* d = tableDelegate()) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
        return false;
    }
    std::optional<IndexPath> target = path;
    if (auto* w = delegate.as<TableViewWillSelectRowAtIndexPath>()) target = w->tableViewWillSelectRowAtIndexPath(*this, path);
    if (!target || !validPath(*target)) return false;
    if (!allowsMultipleSelection) {
        for (const auto& old : std::set(selected_)) {
            if (old == *target) continue;
            std::optional<IndexPath> leaving = old;
            if (auto* w = delegate.as<TableViewWillDeselectRowAtIndexPath>()) leaving = w->tableViewWillDeselectRowAtIndexPath(*this, old);
            if (!leaving || !selected_.count(*leaving)) continue;
            deselectRowAtIndexPathAnimated(*leaving, false);
            if (auto* d = tableDelegate()) d->tableViewDidDeselectRowAtIndexPath(*this, *leaving);
        }
    }
    selected_.insert(*target);
    if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelectedAnimated(true, false);
    if (auto* d = tableDelegate()) d->tableViewDidSelectRowAtIndexPath(*this, *target);
    return true;
}

void TableView::simulateTapAccessoryButtonForRowAtIndexPath(const IndexPath& path) {
    ensureLoaded();
    if (!validPath(path)) return;
    if (auto* d = tableDelegate()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, path);
}

// --- swipe to delete ---

bool TableView::simulateSwipeToDeleteRowAtIndexPath(const IndexPath& path) {
    ensureLoaded();
    if (!validPath(path) || editing_ || !userInteractionEnabled) return false;
    if (!dataSource.as<TableViewCommitEditingStyleForRowAtIndexPath>()) return false;
    if (auto* can = dataSource.as<TableViewCanEditRowAtIndexPath>(); can && !can->tableViewCanEditRowAtIndexPath(*this, path))
        return false;
    auto style = TableViewCellEditingStyle::Delete;
    if (auto* e = delegate.as<TableViewEditingStyleForRowAtIndexPath>()) style = e->tableViewEditingStyleForRowAtIndexPath(*this, path);
    if (style != TableViewCellEditingStyle::Delete) return false;
    if (swipedRow_) endSwipe();
    swipedRow_ = path;
    if (auto* d = tableDelegate()) d->tableViewWillBeginEditingRowAtIndexPath(*this, path);
    if (!swipedRow_ || *swipedRow_ != path) return false;
    if (auto cell = cellForRowAtIndexPath(path)) {
        cell->showingDeleteConfirmation_ = true;
        auto button = std::make_shared<Button>(Rect{cell->frame.size.width - 82, 0, 82, cell->frame.size.height});
        button->setTitleForState(deleteConfirmationTitle(), ControlState::Normal);
        button->tag = kDeleteButtonTag;
        std::weak_ptr<View> weakTable = weak_from_this();
        button->addTargetActionForControlEvents(
            nullptr,
            [weakTable](Control&) {
                if (auto table = std::dynamic_pointer_cast<TableView>(weakTable.lock())) table->simulateTapDeleteConfirmation();
            },
            ControlEvents::TouchUpInside);
        cell->addSubview(button);
    }
    return true;
}

std::string TableView::deleteConfirmationTitle() {
    if (!swipedRow_) return {};
    if (auto* t = delegate.as<TableViewTitleForDeleteConfirmationButtonForRowAtIndexPath>())
        return t->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, *swipedRow_);
    return "Delete";
}

void TableView::endSwipe() {
    if (!swipedRow_) return;
    IndexPath path = *swipedRow_;
    swipedRow_.reset();
    hideDeleteButton(path);
    if (auto* d = tableDelegate()) d->tableViewDidEndEditingRowAtIndexPath(*this, path);
}

void TableView::hideDeleteButton(const IndexPath& path) {
    auto found = visible_.find(path);
    if (found == visible_.end()) return;
    found->second->showingDeleteConfirmation_ = false;
    removeDeleteButton(*found->second);
}

bool TableView::simulateTapDeleteConfirmation() {
    if (!swipedRow_) return false;
    IndexPath path = *swipedRow_;
    auto* commit = dataSource.as<TableViewCommitEditingStyleForRowAtIndexPath>();
    if (!commit) {
        endSwipe();
        return false;
    }
    // The button goes before the data source edits the table; did-end-editing follows the commit.
    swipedRow_.reset();
    hideDeleteButton(path);
    commit->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, path);
    if (auto* d = tableDelegate()) d->tableViewDidEndEditingRowAtIndexPath(*this, path);
    return true;
}

void TableView::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    touchStart_.reset();
    if (touches.size() == 1) touchStart_ = touches.front().locationInView(this);
    ScrollView::touchesBegan(touches, event);
}

void TableView::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    constexpr double kSwipeDistance = 30;
    constexpr double kTapSlop = 10;
    if (touchStart_ && touches.size() == 1) {
        Point start = *touchStart_, end = touches.front().locationInView(this);
        double dx = end.x - start.x, dy = end.y - start.y;
        touchStart_.reset();
        if (std::abs(dx) >= kSwipeDistance && std::abs(dx) > std::abs(dy)) {
            if (dx < 0) {
                if (auto row = indexPathForRowAtPoint(start)) simulateSwipeToDeleteRowAtIndexPath(*row);
            } else {
                endSwipe();
            }
            return;
        }
        // A touch that did not move selects its row, as it does when nothing else takes it.
        if (std::abs(dx) < kTapSlop && std::abs(dy) < kTapSlop) {
            if (auto row = indexPathForRowAtPoint(end)) {
                simulateTapRowAtIndexPath(*row);
                return;
            }
        }
    }
    ScrollView::touchesEnded(touches, event);
}

void TableView::simulateScrollToRow(const IndexPath& path) {
    ensureLoaded();
    if (!validPath(path)) return;
    Rect r = rectForRowAtIndexPath(path);
    Point offset = contentOffset();
    if (r.minY() < offset.y + contentInset.top) offset.y = r.minY() - contentInset.top;
    else if (r.maxY() > offset.y + frame.size.height) offset.y = r.maxY() - frame.size.height;
    simulateScrollTo(clampedOffset(offset));
}

}  // namespace plat::ui
