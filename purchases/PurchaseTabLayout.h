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

inline constexpr double kSegmentTop = 195;
inline constexpr double kListTop = 230;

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
// Ends a pull on the main queue's next turn: the list scrolls again when it has rows and goes
// back to its top.
void endPull(std::weak_ptr<plat::ui::TableView> list, std::weak_ptr<TVNPullToRefreshControl> control, bool hasRows);

}  // namespace tovan::purchasetab
