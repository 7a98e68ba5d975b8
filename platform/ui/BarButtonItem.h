#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/BarItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace plat {
class Image;
}

namespace plat::ui {

enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply,
                                 Action, Organize, Bookmarks, Search, Refresh, Stop, Camera, Trash, Play,
                                 Pause, Rewind, FastForward, Undo, Redo };

// An item of a navigation bar or tool bar: a title or image, or a custom view, with an action.
class BarButtonItem : public BarItem, public std::enable_shared_from_this<BarButtonItem> {
public:
    // How opaque a disabled item's title is drawn when the item gives no colour for that state:
    // white at this alpha still stands out 3:1 on a dark bar.
    static constexpr double kDimmedTitleAlpha = 0.7;
    using Action = std::function<void(BarButtonItem& sender)>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> initWithTitleStyleTargetAction(std::string title, BarButtonItemStyle style,
                                                                         Action action);
    static std::shared_ptr<BarButtonItem> initWithImageStyleTargetAction(std::shared_ptr<plat::Image> image,
                                                                         BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> initWithBarButtonSystemItemTargetAction(BarButtonSystemItem item,
                                                                                  Action action);
    static std::shared_ptr<BarButtonItem> initWithCustomView(std::shared_ptr<View> view);

    std::string title;
    std::shared_ptr<plat::Image> image;
    std::string imageName;  // for the driver, when known
    BarButtonItemStyle style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> systemItem;
    std::shared_ptr<View> customView;
    bool enabled = true;
    int64_t tag = 0;
    double width = 0;
    std::optional<Color> tintColor;
    std::string accessibilityIdentifier;
    Action action;

    // Runs the action when enabled (a tap on the item). A custom view's own controls get the
    // tap instead: a custom view that is a Control receives touch-up-inside. True when handled.
    bool tap();
    // The text a person reads on the item: the title, else the custom view's button title.
    std::string displayText() const;
};

}  // namespace plat::ui
