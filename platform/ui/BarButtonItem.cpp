#include "platform/ui/BarButtonItem.h"

#include "platform/ui/Button.h"

namespace plat::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::initWithTitleStyleTargetAction(std::string title, BarButtonItemStyle style,
                                                                             Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title = std::move(title);
    item->style = style;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithImageStyleTargetAction(std::shared_ptr<plat::Image> image,
                                                                             BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image = std::move(image);
    item->style = style;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithBarButtonSystemItemTargetAction(BarButtonSystemItem system,
                                                                                      Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem = system;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView = std::move(view);
    return item;
}

bool BarButtonItem::tap() {
    if (!enabled) return false;
    if (customView) {
        auto* control = dynamic_cast<Control*>(customView.get());
        if (!control) {
            for (const auto& sub : customView->subviews())
                if ((control = dynamic_cast<Control*>(sub.get()))) break;
        }
        if (!control || !control->enabled || customView->hidden) return false;
        control->sendActionsForControlEvents(ControlEvents::TouchUpInside);
        return true;
    }
    if (!action) return false;
    auto self = weak_from_this().lock();
    auto run = action;
    run(*this);
    return true;
}

std::string BarButtonItem::displayText() const {
    if (!title.empty()) return title;
    if (customView) {
        if (auto* button = dynamic_cast<Button*>(customView.get())) {
            if (auto e = button->visibleElement(); e && !e->text.empty()) return e->text;
        }
        for (const auto& sub : customView->subviews())
            if (auto e = sub->visibleElement(); e && !e->text.empty()) return e->text;
        return customView->accessibilityIdentifier;
    }
    if (!imageName.empty()) return imageName;
    if (systemItem) {
        static const char* names[] = {"Done", "Cancel", "Edit", "Save", "Add", "", "", "Compose", "Reply",
                                      "Action", "Organize", "Bookmarks", "Search", "Refresh", "Stop", "Camera",
                                      "Trash", "Play", "Pause", "Rewind", "FastForward", "Undo", "Redo"};
        return names[static_cast<int>(*systemItem)];
    }
    return accessibilityIdentifier;
}

}  // namespace plat::ui
