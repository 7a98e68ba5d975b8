#pragma once
#include <functional>
#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "shell/BaseTabViewController.h"
#include "ui/TVNPullToRefreshControl.h"

// What the purchases tab's two children share: their place under the container's menu strip,
// the two-segment control, the list with its row swipes and pull to refresh.
namespace tovan::purchasetab {

// Places in a child's view, which the container puts below the navigation bar: the segments
// sit under the user's line (50) and the strip (140).
inline constexpr double kSegmentTop = 195;
inline constexpr double kListTop = 230;
// The collapsing header above the rows: open it reaches from the list's top edge down to
// kListTop, collapsed it keeps the segments (and a banner) in view.
inline constexpr double kHeaderHeight = 183;
inline constexpr double kMinHeaderHeight = 50;
inline constexpr double kMaxDragHeight = 270;
inline constexpr double kListFrameTop = kListTop - kHeaderHeight;
inline constexpr double kResetDuration = 0.25;

// Points the header's content has moved up: while the header collapses its content keeps to
// the header's bottom edge (anchoredAtBottom), while it is pulled down it keeps to its top.
double headerContentShift(const plat::ui::ScrollView& list, double height, double minHeight, bool anchoredAtBottom);
// Makes the content at least as tall as the list, so the header can always collapse; true
// when it had to be stretched.
bool stretchContentToList(plat::ui::ScrollView& list);

// The child shows its list only: the container shows the user's line.
void hideUserLine(BaseTabViewController& child);
// "Due" and "Purchases", the given one selected; a change calls onChange.
std::shared_ptr<plat::ui::SegmentedControl> makeSegments(BaseTabViewController& child, int64_t selected,
                                                         std::function<void()> onChange);
// The child's list under the segments, with the child as data source and delegate, no
// separators after the last row, left and right swipes and the pull-to-refresh control.
std::shared_ptr<plat::ui::TableView> makeList(BaseTabViewController& child, plat::ui::TableViewDataSource* source,
                                              plat::ui::TableViewDelegate* delegate, const char* identifier,
                                              std::function<void(plat::ui::GestureRecognizer&)> onLeft,
                                              std::function<void(plat::ui::GestureRecognizer&)> onRight);
// Ends a pull on the main queue's next turn, at once or in a short animation: the list scrolls
// again when it has rows and goes back to its open header.
void endPull(std::weak_ptr<plat::ui::TableView> list, std::weak_ptr<TVNPullToRefreshControl> control, bool hasRows,
             bool immediate);
// While a reload runs: a list resting at its open header stays there; one pulled less than 51
// points past it shows the refresh band (50 points) and holds still until the reload ends.
void holdWhileRefreshing(plat::ui::ScrollView& list, double height);
// Snapping after a move: the header never rests half open.
void snapHeader(plat::ui::ScrollView& list, double height, double minHeight, bool upward);

}  // namespace tovan::purchasetab
