#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/RefreshControl.h"

namespace plat::ui {

// A scroll view shows its content only within its bounds, as on the phone: what is scrolled
// out of it (a list's rows above its top) is not drawn over its neighbours.
ScrollView::ScrollView() { setClipsToBounds(true); }
ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
    if (pendingTask_) RunLoop::main().cancel(pendingTask_);
}

void ScrollView::setContentOffset(Point offset) {
    if (offset == boundsOrigin) return;
    boundsOrigin = offset;
    contentOffsetDidChange();
    if (auto* d = delegate.get()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffsetAnimated(Point offset, bool animated) {
    if (pendingTask_) {
        RunLoop::main().cancel(pendingTask_);
        pendingTask_ = 0;
        decelerating_ = false;
    }
    setContentOffset(offset);
    if (!animated) return;
    pendingTask_ = RunLoop::main().postAfter(kScrollAnimationDuration, [this] {
        pendingTask_ = 0;
        if (auto* d = delegate.get()) d->scrollViewDidEndScrollingAnimation(*this);
    });
}

void ScrollView::scrollRectToVisibleAnimated(Rect rect, bool animated) {
    Point offset = contentOffset();
    double w = frame.size.width, h = frame.size.height;
    if (rect.minX() < offset.x) offset.x = rect.minX();
    else if (rect.maxX() > offset.x + w) offset.x = std::min(rect.minX(), rect.maxX() - w);
    if (rect.minY() < offset.y) offset.y = rect.minY();
    else if (rect.maxY() > offset.y + h) offset.y = std::min(rect.minY(), rect.maxY() - h);
    setContentOffsetAnimated(clampedOffset(offset), animated);
}

Point ScrollView::minimumContentOffset() const { return Point{-contentInset.left, -contentInset.top}; }

Point ScrollView::maximumContentOffset() const {
    Point min = minimumContentOffset();
    return Point{std::max(min.x, contentSize.width + contentInset.right - frame.size.width),
                 std::max(min.y, contentSize.height + contentInset.bottom - frame.size.height)};
}

Point ScrollView::clampedOffset(Point offset) const {
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return Point{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

Point ScrollView::restingOffsetForDrag(Point offset, Point velocity) const {
    // The platform's deceleration: each millisecond keeps decelerationRate of the speed, so
    // the distance travelled is v * rate / (1 - rate).
    double factor = decelerationRate < 1 ? decelerationRate / (1 - decelerationRate) : 0;
    Point target{offset.x + velocity.x * factor, offset.y + velocity.y * factor};
    if (pagingEnabled && frame.size.width > 0 && frame.size.height > 0) {
        // A flick turns one page in its direction; a slow release goes to the nearest page.
        auto page = [](double from, double v, double size) {
            double current = from / size;
            if (v > 0) return std::ceil(current - 1e-9) * size;
            if (v < 0) return std::floor(current + 1e-9) * size;
            return std::round(current) * size;
        };
        target = Point{page(offset.x, velocity.x, frame.size.width), page(offset.y, velocity.y, frame.size.height)};
    }
    return clampedOffset(target);
}

bool ScrollView::simulateDrag(Point translation, Point velocity) {
    if (!scrollEnabled || !userInteractionEnabled) return false;
    if (pendingTask_) {
        // A finger on moving content stops it where it is.
        RunLoop::main().cancel(pendingTask_);
        pendingTask_ = 0;
        decelerating_ = false;
    }
    dragging_ = true;
    if (auto* d = delegate.get()) d->scrollViewWillBeginDragging(*this);
    Point offset{contentOffset().x - translation.x, contentOffset().y - translation.y};
    if (!bounces) offset = clampedOffset(offset);
    setContentOffset(offset);

    Point target = restingOffsetForDrag(contentOffset(), velocity);
    if (auto* d = delegate.get()) d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity, &target);
    dragging_ = false;

    if (auto* rc = refreshControl.get()) {
        if (contentOffset().y <= -(contentInset.top + kRefreshPullDistance)) rc->pulled();
    }

    bool decelerate = target != contentOffset();
    if (auto* d = delegate.get()) d->scrollViewDidEndDraggingWillDecelerate(*this, decelerate);
    if (!decelerate) return true;
    decelerating_ = true;
    if (auto* d = delegate.get()) d->scrollViewWillBeginDecelerating(*this);
    pendingTask_ = RunLoop::main().postAfter(kDecelerationDuration, [this, target] {
        pendingTask_ = 0;
        finishDeceleration(target);
    });
    return true;
}

void ScrollView::finishDeceleration(Point target) {
    setContentOffset(target);
    decelerating_ = false;
    if (auto* d = delegate.get()) d->scrollViewDidEndDecelerating(*this);
}

bool ScrollView::simulateScrollTo(Point target) {
    Point from = contentOffset();
    return simulateDrag(Point{from.x - target.x, from.y - target.y});
}

bool ScrollView::driverScroll(double dx, double dy) {
    if (!scrollEnabled || !userInteractionEnabled) return false;
    Point from = contentOffset();
    Point target = clampedOffset(Point{from.x + dx, from.y + dy});
    if (target == from) return false;
    return simulateScrollTo(target);
}

void ScrollView::simulateStatusBarTap() {
    if (!scrollsToTop) return;
    if (auto* ask = delegate.as<ScrollViewShouldScrollToTop>(); ask && !ask->scrollViewShouldScrollToTop(*this))
        return;
    setContentOffsetAnimated(Point{contentOffset().x, minimumContentOffset().y}, true);
    if (auto* d = delegate.get()) d->scrollViewDidScrollToTop(*this);
}

}  // namespace plat::ui
