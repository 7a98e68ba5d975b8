#include "platform/ui/Carousel.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/base/RunLoop.h"

namespace plat::ui {

// As the platform's 3-D transforms compose: the translation (or scale) is applied first,
// then this transform (row vectors, p' = p * S * M).
Transform3D Transform3D::translatedBy(double x, double y, double z) const {
    Transform3D t = *this;
    for (int j = 0; j < 4; ++j) t.m[12 + j] += x * m[j] + y * m[4 + j] + z * m[8 + j];
    return t;
}

Transform3D Transform3D::scaledBy(double x, double y, double z) const {
    Transform3D t = *this;
    for (int j = 0; j < 4; ++j) {
        t.m[j] *= x;
        t.m[4 + j] *= y;
        t.m[8 + j] *= z;
    }
    return t;
}

Carousel::Carousel() : Carousel(Rect{}) {}

Carousel::Carousel(Rect frame) : View(frame) {
    contentView = std::make_shared<View>(Rect{0, 0, frame.size.width, frame.size.height});
    addSubview(contentView);
}

Carousel::~Carousel() { cancelPending(); }

void Carousel::cancelPending() {
    if (pending_) RunLoop::main().cancel(pending_);
    pending_ = 0;
    scrolling_ = false;
}

double Carousel::valueForOption(CarouselOption option, double value) {
    if (auto* d = delegate.as<CarouselValueForOptionWithDefault>()) return d->carouselValueForOptionWithDefault(*this, option, value);
    return value;
}

bool Carousel::wraps() {
    bool byType = false;
    switch (type) {
    case CarouselType::Rotary:
    case CarouselType::InvertedRotary:
    case CarouselType::Cylinder:
    case CarouselType::InvertedCylinder:
    case CarouselType::Wheel:
    case CarouselType::InvertedWheel: byType = true; break;
    default: break;
    }
    return valueForOption(CarouselOption::Wrap, byType ? 1 : 0) != 0;
}

int64_t Carousel::clampedIndex(int64_t index) const {
    if (count_ <= 0) return -1;
    if (const_cast<Carousel*>(this)->wraps()) return ((index % count_) + count_) % count_;
    return std::clamp<int64_t>(index, 0, count_ - 1);
}

int64_t Carousel::currentItemIndex() const {
    if (count_ <= 0) return -1;
    return clampedIndex(int64_t(std::lround(scrollOffset_)));
}

void Carousel::reloadData() {
    cancelPending();
    for (auto& [i, view] : itemViews_) {
        view->removeFromSuperview();
        reusePool_.push_back(view);
    }
    itemViews_.clear();
    transforms_.clear();
    count_ = 0;
    if (auto* source = dataSource.get()) count_ = std::max<int64_t>(0, source->numberOfItemsInCarousel(*this));
    if (count_ == 0) scrollOffset_ = 0;
    else if (wraps()) scrollOffset_ = std::fmod(std::fmod(scrollOffset_, double(count_)) + count_, double(count_));
    else scrollOffset_ = std::clamp(scrollOffset_, 0.0, double(count_ - 1));
    if (auto* w = delegate.as<CarouselItemWidth>()) itemWidth_ = w->carouselItemWidth(*this);
    else itemWidth_ = 0;
    loadVisibleViews();
    int64_t current = currentItemIndex();
    if (current != lastIndex_) {
        lastIndex_ = current;
        if (auto* d = delegate.get()) d->carouselCurrentItemIndexDidChange(*this);
    }
}

std::vector<int64_t> Carousel::indexesForVisibleItems() const {
    std::vector<int64_t> out;
    for (auto& [i, v] : itemViews_) out.push_back(i);
    return out;
}

std::vector<std::shared_ptr<View>> Carousel::visibleItemViews() const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& [i, v] : itemViews_) out.push_back(v);
    return out;
}

std::shared_ptr<View> Carousel::itemViewAtIndex(int64_t index) const {
    auto found = itemViews_.find(index);
    return found == itemViews_.end() ? nullptr : found->second;
}

int64_t Carousel::indexOfItemView(const View* view) const {
    for (auto& [i, v] : itemViews_)
        if (v.get() == view) return i;
    return -1;
}

std::optional<Transform3D> Carousel::transformForItemAtIndex(int64_t index) const {
    auto found = transforms_.find(index);
    if (found == transforms_.end()) return std::nullopt;
    return found->second;
}

void Carousel::loadVisibleViews() {
    if (count_ <= 0) return;
    bool wrap = wraps();
    double spacing = valueForOption(CarouselOption::Spacing, 1.0);
    double extent = vertical ? frame.size.height : frame.size.width;
    double defaultVisible = double(count_);
    if (type == CarouselType::Linear && itemWidth_ > 0 && spacing > 0)
        defaultVisible = std::min(double(count_), std::ceil(extent / (itemWidth_ * spacing)) + 2);
    int64_t visible = std::clamp<int64_t>(int64_t(valueForOption(CarouselOption::VisibleItems, defaultVisible)), 1, count_);
    int64_t centre = int64_t(std::lround(scrollOffset_));
    // Without wrap-around the window of items in sight stays inside the list, so that near an
    // end it reaches further to the other side (as many items load as are visible).
    int64_t first = centre - visible / 2;
    if (!wrap) first = std::clamp<int64_t>(first, 0, count_ - visible);
    std::set<int64_t> wanted;
    for (int64_t k = 0; k < visible; ++k) {
        int64_t i = first + k;
        if (wrap) wanted.insert(((i % count_) + count_) % count_);
        else if (i >= 0 && i < count_) wanted.insert(i);
    }
    for (auto& [i, view] : std::map(itemViews_)) {
        if (wanted.count(i)) continue;
        view->removeFromSuperview();
        reusePool_.push_back(view);
        itemViews_.erase(i);
        transforms_.erase(i);
    }
    for (int64_t i : wanted) {
        if (itemViews_.count(i)) continue;
        auto* source = dataSource.get();
        if (!source) return;
        std::shared_ptr<View> reusing;
        if (!reusePool_.empty()) {
            reusing = reusePool_.back();
            reusePool_.pop_back();
        }
        auto view = source->carouselViewForItemAtIndexReusingView(*this, i, reusing);
        if (!view) view = std::make_shared<View>();
        itemViews_[i] = view;
        contentView->addSubview(view);
        if (itemWidth_ <= 0) itemWidth_ = vertical ? view->frame.size.height : view->frame.size.width;
    }
    placeViews();
}

void Carousel::placeViews() {
    contentView->frame = Rect{0, 0, frame.size.width, frame.size.height};
    double spacing = valueForOption(CarouselOption::Spacing, 1.0);
    bool wrap = wraps();
    auto* custom = delegate.as<CarouselItemTransformForOffsetBaseTransform>();
    for (auto& [i, view] : itemViews_) {
        double offset = double(i) - scrollOffset_;
        if (wrap && count_ > 0) {
            // The nearest turn of the wheel.
            offset = std::fmod(offset, double(count_));
            if (offset > count_ / 2.0) offset -= count_;
            if (offset < -count_ / 2.0) offset += count_;
        }
        Transform3D t;
        t.m[11] = perspective;
        if (type == CarouselType::Custom && custom) {
            t = custom->carouselItemTransformForOffsetBaseTransform(*this, offset, t);
        } else {
            double d = offset * itemWidth_ * spacing;
            t = vertical ? t.translatedBy(0, d, 0) : t.translatedBy(d, 0, 0);
        }
        transforms_[i] = t;
        Size s = view->frame.size;
        view->frame.origin = Point{frame.size.width / 2 - s.width / 2 + t.tx(), frame.size.height / 2 - s.height / 2 + t.ty()};
    }
}

void Carousel::setScrollOffset(double offset) {
    scrollOffset_ = offset;
    if (count_ > 0 && wraps()) scrollOffset_ = std::fmod(std::fmod(offset, double(count_)) + count_, double(count_));
    loadVisibleViews();
    if (auto* d = delegate.get()) d->carouselDidScroll(*this);
    int64_t current = currentItemIndex();
    if (current != lastIndex_) {
        lastIndex_ = current;
        if (auto* d = delegate.get()) d->carouselCurrentItemIndexDidChange(*this);
    }
}

void Carousel::setCurrentItemIndex(int64_t index) {
    cancelPending();
    if (count_ <= 0) return;
    setScrollOffset(double(clampedIndex(index)));
}

void Carousel::scrollToItemAtIndexAnimated(int64_t index, bool animated) {
    scrollToItemAtIndexDuration(index, animated ? kScrollDuration : 0);
}

void Carousel::scrollToItemAtIndexDuration(int64_t index, double duration) {
    if (count_ <= 0) return;
    double target;
    if (wraps()) {
        // The shorter way round.
        double diff = std::fmod(double(clampedIndex(index)) - scrollOffset_, double(count_));
        if (diff > count_ / 2.0) diff -= count_;
        if (diff < -count_ / 2.0) diff += count_;
        target = scrollOffset_ + diff;
    } else {
        target = double(clampedIndex(index));
    }
    cancelPending();
    if (duration <= 0) {
        setScrollOffset(target);
        return;
    }
    scrolling_ = true;
    if (auto* d = delegate.get()) d->carouselWillBeginScrollingAnimation(*this);
    pending_ = RunLoop::main().postAfter(duration, [this, target] { finishScroll(target); });
}

void Carousel::finishScroll(double target) {
    pending_ = 0;
    scrolling_ = false;
    setScrollOffset(target);
    if (auto* d = delegate.get()) d->carouselDidEndScrollingAnimation(*this);
}

void Carousel::scrollByNumberOfItemsDuration(int64_t items, double duration) {
    if (count_ <= 0) return;
    scrollToItemAtIndexDuration(currentItemIndex() + items, duration);
}

void Carousel::reloadItemAtIndexAnimated(int64_t index, bool) {
    auto found = itemViews_.find(index);
    auto* source = dataSource.get();
    if (found == itemViews_.end() || !source) return;
    auto old = found->second;
    auto view = source->carouselViewForItemAtIndexReusingView(*this, index, old);
    if (!view) view = std::make_shared<View>();
    if (view != old) {
        old->removeFromSuperview();
        contentView->addSubview(view);
        found->second = view;
    }
    placeViews();
}

void Carousel::simulateTapItemAtIndex(int64_t index) {
    if (index < 0 || index >= count_ || !userInteractionEnabled) return;
    if (auto* s = delegate.as<CarouselShouldSelectItemAtIndex>(); s && !s->carouselShouldSelectItemAtIndex(*this, index))
        return;
    if (centerItemWhenSelected && index != currentItemIndex()) scrollToItemAtIndexAnimated(index, true);
    if (auto* d = delegate.get()) d->carouselDidSelectItemAtIndex(*this, index);
}

void Carousel::simulateSwipeByItems(int64_t items) {
    if (!scrollEnabled || !userInteractionEnabled || count_ <= 0) return;
    cancelPending();
    dragging_ = true;
    if (auto* d = delegate.get()) d->carouselWillBeginDragging(*this);
    dragging_ = false;
    int64_t target = currentItemIndex() + items;
    if (!wraps()) target = clampedIndex(target);
    if (auto* d = delegate.get()) d->carouselDidEndDraggingWillDecelerate(*this, target != currentItemIndex());
    if (target == currentItemIndex()) return;
    double to = scrollOffset_ + double(target - currentItemIndex());
    scrolling_ = true;
    pending_ = RunLoop::main().postAfter(kScrollDuration, [this, to] {
        pending_ = 0;
        scrolling_ = false;
        setScrollOffset(to);
        if (auto* d = delegate.get()) d->carouselDidEndDecelerating(*this);
    });
}

void Carousel::layoutSubviews() {
    placeViews();
    View::layoutSubviews();
}

bool Carousel::driverScroll(double dx, double dy) {
    double d = vertical ? dy : dx;
    if (d == 0 || !scrollEnabled || count_ <= 0) return false;
    int64_t items = itemWidth_ > 0 ? int64_t(std::lround(d / itemWidth_)) : 0;
    if (items == 0) items = d > 0 ? 1 : -1;
    int64_t before = currentItemIndex();
    if (!wraps() && clampedIndex(before + items) == before) return false;
    simulateSwipeByItems(items);
    return true;
}

std::optional<VisibleElement> Carousel::visibleElement() const {
    if (count_ <= 0) return std::nullopt;
    return VisibleElement{"carousel", "", std::to_string(currentItemIndex() + 1) + " of " + std::to_string(count_), true};
}

}  // namespace plat::ui
