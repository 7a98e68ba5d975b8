/*
 * Builds the controls of a purchases tab child and does the arithmetic of its collapsing header.
 * The header has no scroll state of its own: its position is read from the list's vertical offset,
 * which is -183 with the header open, nearer zero as it collapses and below -183 in a pull. The
 * builders add their views to the child, and the scroll helpers are meant to be called from the
 * child's scroll callbacks with the same heights. endPull is the counterpart of
 * holdWhileRefreshing, which stops the scrolling that endPull allows again.
 */
#include "purchases/PurchaseTabLayout.h"

#include <algorithm>

#include "core/Localized.h"
#include "platform/base/RunLoop.h"

namespace tovan::purchasetab {

void hideUserLine(BaseTabViewController& child) {
    // Each of the three views may be null, so a child without one of them is accepted.
    for (const auto& own : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             child.userImageBtn, child.userNameLabel, child.profileNameBGImageView})
        if (own) own->hidden = true;
}

std::shared_ptr<plat::ui::SegmentedControl> makeSegments(BaseTabViewController& child, int64_t selected,
                                                         std::function<void()> onChange) {
    const double width = child.view()->frame.size.width;
    auto segments = std::make_shared<plat::ui::SegmentedControl>(
        std::vector<std::string>{L("DUE_PAYMENT_SEGMENT_TEXT"), L("PURCHASES_SEGMENT_TEXT")});
    segments->frame = {10, kSegmentTop, width - 20, 30};
    segments->selectedSegmentIndex = selected;
    segments->addTargetActionForControlEvents(
        &child,
        [onChange = std::move(onChange)](plat::ui::Control&) {
            if (onChange) onChange();
        },
        plat::ui::ControlEvents::ValueChanged);
    child.view()->addSubview(segments);
    return segments;
}

std::shared_ptr<plat::ui::TableView> makeList(BaseTabViewController& child, plat::ui::TableViewDataSource* source,
                                              plat::ui::TableViewDelegate* delegate, const char* identifier,
                                              std::function<void(plat::ui::GestureRecognizer&)> onLeft,
                                              std::function<void(plat::ui::GestureRecognizer&)> onRight) {
    const double width = child.view()->frame.size.width, height = child.view()->frame.size.height;
    // The list reaches up under the header; its rows start below the open header.
    auto list = std::make_shared<plat::ui::TableView>(plat::ui::Rect{0, kListFrameTop, width, height - kListFrameTop});
    // The frame starts at 230 - 183 = 47, so an inset of 183 puts the first row at 230, just under
    // the segments.
    list->contentInset.top = kHeaderHeight;
    // The offset must match the inset, or the list would start with its rows under the header.
    list->setContentOffset({0, -kHeaderHeight});
    list->accessibilityIdentifier = identifier;
    list->backgroundColor = plat::ui::Color::clearColor();
    list->dataSource = source;
    list->delegate = delegate;
    list->setTableFooterView(std::make_shared<plat::ui::View>(plat::ui::Rect{}));
    for (const auto& [direction, handler] :
         {std::pair{plat::ui::SwipeDirection::Left, std::move(onLeft)}, {plat::ui::SwipeDirection::Right, std::move(onRight)}}) {
        auto recognizer = std::make_shared<plat::ui::SwipeGestureRecognizer>(handler);
        recognizer->direction = direction;
        list->addGestureRecognizer(recognizer);
    }
    child.view()->addSubview(list);
    return list;
}

void endPull(std::weak_ptr<plat::ui::TableView> list, std::weak_ptr<TVNPullToRefreshControl> control, bool hasRows,
             bool immediate) {
    // Weak pointers keep the queued block from prolonging the life of a closed screen's list; if
    // either object is gone, nothing is reset.
    plat::dispatchMainAsync([list = std::move(list), control = std::move(control), hasRows, immediate] {
        auto table = list.lock();
        auto pull = control.lock();
        if (!table || !pull) return;
        // Holds strong pointers, so both objects last until an animated reset has run.
        auto reset = [table, pull, hasRows] {
            table->scrollEnabled = hasRows;
            table->userInteractionEnabled = true;
            table->setContentOffset({0, -table->contentInset.top});
            pull->endRefresh();
        };
        if (immediate) reset();
        else plat::ui::View::animateWithDurationAnimations(kResetDuration, reset);
    });
}

double headerContentShift(const plat::ui::ScrollView& list, double height, double minHeight, bool anchoredAtBottom) {
    if (!anchoredAtBottom) return 0;
    // With heights 183 and 50, an offset of -100 gives a shift of 83, an offset of 0 is clamped to
    // 50 and gives the largest shift, 133, and a pull to -250 is clamped to 183 and gives 0.
    return height - std::clamp(-list.contentOffset().y, minHeight, height);
}

bool stretchContentToList(plat::ui::ScrollView& list) {
    if (list.contentSize.height >= list.frame.size.height) return false;
    list.contentSize.height = list.frame.size.height;
    return true;
}

void holdWhileRefreshing(plat::ui::ScrollView& list, double height) {
    const double y = list.contentOffset().y;
    // With a height of 183 the band rests at -233 and the limit is -234, so a list already at the
    // band still matches the second case. One pulled to -240 is left alone until it has come back
    // far enough.
    if (y == -height) {
        list.setContentOffsetAnimated({0, -height}, true);
    } else if (y > -(height + 51)) {
        list.setContentOffsetAnimated({0, -(height + TVNPullToRefreshControl::kRefreshingHeight)}, true);
        list.scrollEnabled = false;
    }
}

void snapHeader(plat::ui::ScrollView& list, double height, double minHeight, bool upward) {
    const double y = list.contentOffset().y;
    // At -120 the list goes to -50 when moving up and to -183 when moving down. From 0 on the
    // header is fully collapsed and the rows scroll freely.
    if (y > -height && y < 0) list.setContentOffsetAnimated({0, upward ? -minHeight : -height}, true);
}

}  // namespace tovan::purchasetab
