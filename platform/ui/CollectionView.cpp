#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ListUpdate.h"

namespace plat::ui {

// --- cells ---

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect{0, 0, 50, 50}) {}

CollectionViewCell::CollectionViewCell(Rect frame) : CollectionReusableView(frame) {
    contentView = std::make_shared<View>(Rect{0, 0, frame.size.width, frame.size.height});
    addSubview(contentView);
}

void CollectionViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
}

void CollectionViewCell::layoutSubviews() {
    contentView->frame = Rect{0, 0, frame.size.width, frame.size.height};
    if (backgroundView) backgroundView->frame = contentView->frame;
    View::layoutSubviews();
}

std::optional<VisibleElement> CollectionViewCell::visibleElement() const {
    return VisibleElement{"cell", "", selected_ ? "selected" : "", true};
}

CollectionView* CollectionViewCell::collectionView() const {
    for (View* v = superview(); v; v = v->superview())
        if (auto* c = dynamic_cast<CollectionView*>(v)) return c;
    return nullptr;
}

bool CollectionViewCell::driverTap() {
    auto* collection = collectionView();
    if (!collection) return false;
    auto path = collection->indexPathForCell(this);
    if (!path) return false;
    collection->simulateTapItemAtIndexPath(*path);
    return true;
}

// --- collection ---

namespace {

std::string cellKey(const std::string& identifier) { return "cell/" + identifier; }
std::string supplementaryKey(const std::string& kind, const std::string& identifier) { return kind + "/" + identifier; }

}  // namespace

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), collectionViewLayout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

std::shared_ptr<CollectionView> CollectionView::initWithFrameCollectionViewLayout(
    Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
}

void CollectionView::registerCellFactoryForCellWithReuseIdentifier(CellFactory factory, const std::string& identifier) {
    cellFactories_[identifier] = std::move(factory);
}

void CollectionView::registerFactoryForSupplementaryViewOfKindWithReuseIdentifier(SupplementaryFactory factory,
                                                                                   const std::string& kind,
                                                                                   const std::string& identifier) {
    supplementaryFactories_[supplementaryKey(kind, identifier)] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, const IndexPath&) {
    auto factory = cellFactories_.find(identifier);
    if (factory == cellFactories_.end())
        throw Exception(kInternalInconsistencyException,
                        "could not dequeue a view of kind: UICollectionElementKindCell with identifier " + identifier +
                            " - must register a nib or a class for the identifier");
    auto& queue = reuseQueues_[cellKey(identifier)];
    if (!queue.empty()) {
        auto view = std::dynamic_pointer_cast<CollectionViewCell>(queue.front());
        queue.erase(queue.begin());
        if (view) {
            view->prepareForReuse();
            return view;
        }
    }
    auto cell = factory->second();
    if (!cell) throw Exception(kInternalInconsistencyException, "the registered cell factory made no cell");
    cell->reuseIdentifier = identifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
    const std::string& kind, const std::string& identifier, const IndexPath&) {
    std::string key = supplementaryKey(kind, identifier);
    auto factory = supplementaryFactories_.find(key);
    if (factory == supplementaryFactories_.end())
        throw Exception(kInternalInconsistencyException, "could not dequeue a view of kind: " + kind +
                                                             " with identifier " + identifier +
                                                             " - must register a nib or a class for the identifier");
    auto& queue = reuseQueues_[key];
    if (!queue.empty()) {
        auto view = queue.front();
        queue.erase(queue.begin());
        view->prepareForReuse();
        return view;
    }
    auto view = factory->second();
    if (!view) throw Exception(kInternalInconsistencyException, "the registered view factory made no view");
    view->reuseIdentifier = identifier;
    return view;
}

void CollectionView::ensureLoaded() {
    if (!loaded_) reloadData();
}

void CollectionView::loadCounts(std::vector<int64_t>& counts) {
    counts.clear();
    if (!dataSource.get()) return;
    int64_t sections = 1;
    if (auto* n = dataSource.as<NumberOfSectionsInCollectionView>())
        sections = std::max<int64_t>(0, n->numberOfSectionsInCollectionView(*this));
    for (int64_t s = 0; s < sections; ++s) {
        auto* source = dataSource.get();
        if (!source) break;
        counts.push_back(std::max<int64_t>(0, source->collectionViewNumberOfItemsInSection(*this, s)));
    }
}

void CollectionView::computeLayout(const std::vector<int64_t>& counts) {
    counts_ = counts;
    itemFrames_.assign(counts.size(), {});
    supplementaryFrames_.clear();
    auto& layout = *collectionViewLayout;
    bool horizontal = layout.scrollDirection == CollectionViewScrollDirection::Horizontal;
    // Computed with "main" as the scrolling axis and "cross" across it, then turned back.
    auto toRect = [horizontal](double main, double cross, double mainLen, double crossLen) {
        return horizontal ? Rect{main, cross, mainLen, crossLen} : Rect{cross, main, crossLen, mainLen};
    };
    double crossExtent = horizontal ? frame.size.height : frame.size.width;
    double pos = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        int64_t s = int64_t(i);
        EdgeInsets inset = layout.sectionInset;
        double lineSpacing = layout.minimumLineSpacing, interSpacing = layout.minimumInteritemSpacing;
        Size header = layout.headerReferenceSize, footer = layout.footerReferenceSize;
        if (auto* d = delegate.as<CollectionViewLayoutInsetForSectionAtIndex>())
            inset = d->collectionViewLayoutInsetForSectionAtIndex(*this, layout, s);
        if (auto* d = delegate.as<CollectionViewLayoutMinimumLineSpacingForSectionAtIndex>())
            lineSpacing = d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*this, layout, s);
        if (auto* d = delegate.as<CollectionViewLayoutMinimumInteritemSpacingForSectionAtIndex>())
            interSpacing = d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*this, layout, s);
        if (auto* d = delegate.as<CollectionViewLayoutReferenceSizeForHeaderInSection>())
            header = d->collectionViewLayoutReferenceSizeForHeaderInSection(*this, layout, s);
        if (auto* d = delegate.as<CollectionViewLayoutReferenceSizeForFooterInSection>())
            footer = d->collectionViewLayoutReferenceSizeForFooterInSection(*this, layout, s);
        double mainBefore = horizontal ? inset.left : inset.top, mainAfter = horizontal ? inset.right : inset.bottom;
        double crossBefore = horizontal ? inset.top : inset.left, crossAfter = horizontal ? inset.bottom : inset.right;
        double headerLen = horizontal ? header.width : header.height;
        double footerLen = horizontal ? footer.width : footer.height;

        if (headerLen > 0) {
            supplementaryFrames_[{CollectionElementKindSectionHeader, s}] = toRect(pos, 0, headerLen, crossExtent);
            pos += headerLen;
        }
        pos += mainBefore;
        double lineStart = pos, lineLen = 0, cross = crossBefore;
        double crossLimit = crossExtent - crossAfter;
        auto* sizer = delegate.as<CollectionViewLayoutSizeForItemAtIndexPath>();
        for (int64_t item = 0; item < counts[i]; ++item) {
            Size size = sizer ? sizer->collectionViewLayoutSizeForItemAtIndexPath(*this, layout, IndexPath{s, item})
                              : layout.itemSize;
            double itemMain = horizontal ? size.width : size.height;
            double itemCross = horizontal ? size.height : size.width;
            if (cross > crossBefore && cross + itemCross > crossLimit + 1e-9) {
                lineStart += lineLen + lineSpacing;
                lineLen = 0;
                cross = crossBefore;
            }
            itemFrames_[i].push_back(toRect(lineStart, cross, itemMain, itemCross));
            cross += itemCross + interSpacing;
            lineLen = std::max(lineLen, itemMain);
        }
        pos = (counts[i] > 0 ? lineStart + lineLen : lineStart) + mainAfter;
        if (footerLen > 0) {
            supplementaryFrames_[{CollectionElementKindSectionFooter, s}] = toRect(pos, 0, footerLen, crossExtent);
            pos += footerLen;
        }
    }
    contentSize = horizontal ? Size{pos, frame.size.height} : Size{frame.size.width, pos};
}

void CollectionView::reloadData() {
    for (auto& [p, cell] : std::map(visible_)) recycle(p, cell);
    visible_.clear();
    for (auto& [key, view] : visibleSupplementary_) {
        view->removeFromSuperview();
        reuseQueues_[supplementaryKey(key.kind, view->reuseIdentifier)].push_back(view);
    }
    visibleSupplementary_.clear();
    selected_.clear();
    std::vector<int64_t> counts;
    loadCounts(counts);
    loaded_ = true;
    computeLayout(counts);
    tile();
}

void CollectionView::recycle(const IndexPath& path, const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    if (auto* d = collectionDelegate()) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(*this, *cell, path);
    if (!cell->reuseIdentifier.empty()) {
        auto& queue = reuseQueues_[cellKey(cell->reuseIdentifier)];
        if (std::find(queue.begin(), queue.end(), cell) == queue.end()) queue.push_back(cell);
    }
}

bool CollectionView::validPath(const IndexPath& p) const {
    return p.section >= 0 && p.section < int64_t(counts_.size()) && p.row >= 0 && p.row < counts_[size_t(p.section)];
}

void CollectionView::tile() {
    if (tiling_ || !loaded_) return;
    tiling_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{tiling_};
    if (backgroundView) {
        if (backgroundView->superview() != this) insertSubviewAtIndex(backgroundView, 0);
        backgroundView->frame = Rect{contentOffset(), frame.size};
    }
    Rect visibleRect = bounds();
    bool hasArea = frame.size.width > 0 && frame.size.height > 0;
    std::vector<IndexPath> wanted;
    if (hasArea)
        for (size_t s = 0; s < itemFrames_.size(); ++s)
            for (size_t i = 0; i < itemFrames_[s].size(); ++i)
                if (itemFrames_[s][i].intersects(visibleRect)) wanted.push_back(IndexPath{int64_t(s), int64_t(i)});
    std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    for (auto& [p, cell] : std::map(visible_)) {
        if (wantedSet.count(p)) continue;
        visible_.erase(p);
        recycle(p, cell);
    }
    for (const auto& p : wanted) {
        Rect rect = itemFrames_[size_t(p.section)][size_t(p.row)];
        if (auto found = visible_.find(p); found != visible_.end()) {
            found->second->frame = rect;
            continue;
        }
        auto* source = dataSource.get();
        if (!source) break;
        auto cell = source->collectionViewCellForItemAtIndexPath(*this, p);
        if (!cell)
            throw Exception(kInternalInconsistencyException,
                            "the collection view's data source did not return a valid cell");
        cell->frame = rect;
        cell->setSelected(selected_.count(p) > 0);
        visible_[p] = cell;
        if (auto* d = collectionDelegate()) d->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, p);
        if (cell->superview() != this) addSubview(cell);
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
    }
    for (auto& [key, view] : std::map(visibleSupplementary_)) {
        auto f = supplementaryFrames_.find(key);
        if (f != supplementaryFrames_.end() && hasArea && f->second.intersects(visibleRect)) {
            view->frame = f->second;
            continue;
        }
        view->removeFromSuperview();
        reuseQueues_[supplementaryKey(key.kind, view->reuseIdentifier)].push_back(view);
        visibleSupplementary_.erase(key);
    }
    auto* supplier = dataSource.as<CollectionViewViewForSupplementaryElementOfKindAtIndexPath>();
    if (hasArea && supplier) {
        for (auto& [key, rect] : supplementaryFrames_) {
            if (visibleSupplementary_.count(key) || !rect.intersects(visibleRect)) continue;
            auto view = supplier->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*this, key.kind,
                                                                                           IndexPath{key.section, 0});
            if (!view) continue;
            view->frame = rect;
            visibleSupplementary_[key] = view;
            addSubview(view);
        }
    }
}

void CollectionView::contentOffsetDidChange() {
    if (loaded_) tile();
}

void CollectionView::layoutSubviews() {
    ensureLoaded();
    tile();
    View::layoutSubviews();
}

int64_t CollectionView::numberOfSections() {
    ensureLoaded();
    return int64_t(counts_.size());
}

int64_t CollectionView::numberOfItemsInSection(int64_t section) {
    ensureLoaded();
    return section >= 0 && section < int64_t(counts_.size()) ? counts_[size_t(section)] : 0;
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& p) {
    ensureLoaded();
    return validPath(p) ? itemFrames_[size_t(p.section)][size_t(p.row)] : Rect{};
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    ensureLoaded();
    for (size_t s = 0; s < itemFrames_.size(); ++s)
        for (size_t i = 0; i < itemFrames_[s].size(); ++i)
            if (itemFrames_[s][i].contains(point)) return IndexPath{int64_t(s), int64_t(i)};
    return std::nullopt;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& p) {
    ensureLoaded();
    auto found = visible_.find(p);
    return found == visible_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    for (auto& [p, c] : visible_)
        if (c.get() == cell) return p;
    return std::nullopt;
}

void CollectionView::scrollToItemAtIndexPathAtScrollPositionAnimated(const IndexPath& p,
                                                                     CollectionViewScrollPosition position,
                                                                     bool animated) {
    ensureLoaded();
    if (!validPath(p)) throw Exception(kInvalidArgumentException, "attempt to scroll to invalid index path");
    Rect r = frameForItemAtIndexPath(p);
    Point offset = contentOffset();
    double w = frame.size.width, h = frame.size.height;
    switch (position) {
    case CollectionViewScrollPosition::Top: offset.y = r.minY(); break;
    case CollectionViewScrollPosition::CenteredVertically: offset.y = r.midY() - h / 2; break;
    case CollectionViewScrollPosition::Bottom: offset.y = r.maxY() - h; break;
    case CollectionViewScrollPosition::Left: offset.x = r.minX(); break;
    case CollectionViewScrollPosition::CenteredHorizontally: offset.x = r.midX() - w / 2; break;
    case CollectionViewScrollPosition::Right: offset.x = r.maxX() - w; break;
    case CollectionViewScrollPosition::None:
        scrollRectToVisibleAnimated(r, animated);
        return;
    }
    setContentOffsetAnimated(clampedOffset(offset), animated);
}

// --- updates ---

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    pendingInserted_.insert(pendingInserted_.end(), paths.begin(), paths.end());
    if (batchDepth_ == 0) flushPending();
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    pendingDeleted_.insert(pendingDeleted_.end(), paths.begin(), paths.end());
    if (batchDepth_ == 0) flushPending();
}

void CollectionView::performBatchUpdatesCompletion(const std::function<void()>& updates,
                                                   std::function<void(bool)> completion) {
    ++batchDepth_;
    try {
        if (updates) updates();
    } catch (...) {
        --batchDepth_;
        throw;
    }
    --batchDepth_;
    if (!pendingDeleted_.empty() || !pendingInserted_.empty()) flushPending();
    else if (loaded_) {
        std::vector<int64_t> counts;
        loadCounts(counts);
        computeLayout(counts);
        tile();
    }
    if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

void CollectionView::flushPending() {
    auto d = std::move(pendingDeleted_), i = std::move(pendingInserted_);
    pendingDeleted_.clear();
    pendingInserted_.clear();
    applyUpdate(d, i);
}

void CollectionView::applyUpdate(const std::vector<IndexPath>& deletedPaths, const std::vector<IndexPath>& insertedPaths) {
    if (!loaded_) return reloadData();
    std::vector<int64_t> counts;
    loadCounts(counts);
    RowRemap remap(counts_, counts, deletedPaths, insertedPaths, "item");
    remap.remapVisible(visible_, [this](const IndexPath& p, const auto& cell) { recycle(p, cell); });
    remap.remapSelected(selected_);
    computeLayout(counts);
    tile();
}

// --- selection ---

void CollectionView::deselectItemAtIndexPathAnimated(const IndexPath& p, bool) {
    if (!selected_.erase(p)) return;
    if (auto found = visible_.find(p); found != visible_.end()) found->second->setSelected(false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }

void CollectionView::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    touchStart_.reset();
    if (touches.size() == 1) touchStart_ = touches.front().locationInView(this);
    ScrollView::touchesBegan(touches, event);
}

void CollectionView::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    constexpr double kTapSlop = 10;
    if (touchStart_ && touches.size() == 1) {
        const Point start = *touchStart_, end = touches.front().locationInView(this);
        touchStart_.reset();
        if (std::abs(end.x - start.x) < kTapSlop && std::abs(end.y - start.y) < kTapSlop) {
            if (auto item = indexPathForItemAtPoint(start)) {
                simulateTapItemAtIndexPath(*item);
                return;
            }
        }
    }
    ScrollView::touchesEnded(touches, event);
}

bool CollectionView::simulateTapItemAtIndexPath(const IndexPath& p) {
    ensureLoaded();
    if (!validPath(p) || !allowsSelection || !userInteractionEnabled) return false;
    if (auto* h = delegate.as<CollectionViewShouldHighlightItemAtIndexPath>();
        h && !h->collectionViewShouldHighlightItemAtIndexPath(*this, p))
        return false;
    auto cell = cellForItemAtIndexPath(p);
    if (cell) cell->setHighlighted(true);
    if (auto* d = collectionDelegate()) d->collectionViewDidHighlightItemAtIndexPath(*this, p);
    if (cell) cell->setHighlighted(false);
    if (auto* d = collectionDelegate()) d->collectionViewDidUnhighlightItemAtIndexPath(*this, p);

    if (allowsMultipleSelection && selected_.count(p)) {
        if (auto* s = delegate.as<CollectionViewShouldDeselectItemAtIndexPath>();
            s && !s->collectionViewShouldDeselectItemAtIndexPath(*this, p))
            return false;
        deselectItemAtIndexPathAnimated(p, false);
        if (auto* d = collectionDelegate()) d->collectionViewDidDeselectItemAtIndexPath(*this, p);
        return false;
    }
    if (auto* s = delegate.as<CollectionViewShouldSelectItemAtIndexPath>();
        s && !s->collectionViewShouldSelectItemAtIndexPath(*this, p))
        return false;
    if (!allowsMultipleSelection) {
        for (const auto& old : std::set(selected_)) {
            if (old == p) continue;
            if (auto* s = delegate.as<CollectionViewShouldDeselectItemAtIndexPath>();
                s && !s->collectionViewShouldDeselectItemAtIndexPath(*this, old))
                continue;
            deselectItemAtIndexPathAnimated(old, false);
            if (auto* d = collectionDelegate()) d->collectionViewDidDeselectItemAtIndexPath(*this, old);
        }
    }
    selected_.insert(p);
    if (auto c = cellForItemAtIndexPath(p)) c->setSelected(true);
    if (auto* d = collectionDelegate()) d->collectionViewDidSelectItemAtIndexPath(*this, p);
    return true;
}

}  // namespace plat::ui
