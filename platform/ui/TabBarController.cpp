#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace plat::ui {

void TabBar::layoutItems() {
    if (items.empty()) return;
    const double width = frame.size.width / double(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->view()->frame = {double(i) * width, 0, width, frame.size.height};
        items[i]->placeBadge();
    }
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen().bounds);
    bar_ = std::make_shared<TabBar>();
    bar_->frame = {0, v->frame.size.height - 49, v->frame.size.width, 49};
    v->addSubview(bar_);
    setView(v);
    for (auto& tab : tabs_) bar_->items.push_back(tab->tabBarItem());
    for (auto& item : bar_->items) bar_->addSubview(item->view());
    bar_->layoutItems();
    if (!tabs_.empty()) {
        auto selectedView = tabs_[selected_]->view();
        selectedView->frame = v->bounds();
        v->insertSubviewBelowSubview(selectedView, bar_);
        bar_->selectedItem = tabs_[selected_]->tabBarItem();
    }
}

void TabBarController::setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    auto old = selectedViewController();
    const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    for (auto& c : tabs_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            if (c == old && onScreen) {
                c->beginAppearanceTransition(false, false);
                c->endAppearanceTransition();
            }
            if (auto v = c->viewIfLoaded()) v->removeFromSuperview();
            detachChild(c.get());
        }
    for (auto& c : controllers) attachChild(c);
    tabs_ = std::move(controllers);
    if (selected_ >= tabs_.size()) selected_ = 0;
    if (bar_) {
        for (auto& item : bar_->items) item->view()->removeFromSuperview();
        bar_->items.clear();
        for (auto& tab : tabs_) {
            bar_->items.push_back(tab->tabBarItem());
            bar_->addSubview(tab->tabBarItem()->view());
        }
        bar_->layoutItems();
    }
    if (old != selectedViewController() || (old && old->parentViewController() != this)) {
        auto keep = selected_;
        selected_ = tabs_.size();  // force the switch
        show(keep);
    }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::show(size_t index) {
    if (index >= tabs_.size()) return;
    auto old = selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
    selected_ = index;
    auto next = tabs_[index];
    if (bar_) bar_->selectedItem = next->tabBarItem();
    auto container = viewIfLoaded();
    if (!container || old == next) return;
    const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (onScreen) {
        if (old) old->beginAppearanceTransition(false, false);
        next->beginAppearanceTransition(true, false);
    }
    if (old)
        if (auto v = old->viewIfLoaded(); v && v->superview() == container.get()) v->removeFromSuperview();
    auto v = next->view();
    v->frame = container->bounds();
    if (bar_)
        container->insertSubviewBelowSubview(v, bar_);
    else
        container->addSubview(v);
    if (onScreen) {
        if (old) old->endAppearanceTransition();
        next->endAppearanceTransition();
    }
}

void TabBarController::setSelectedIndex(size_t index) {
    if (index >= tabs_.size()) return;
    if (index == selected_) return;
    show(index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
    auto it = std::find(tabs_.begin(), tabs_.end(), controller);
    if (it != tabs_.end()) setSelectedIndex(static_cast<size_t>(it - tabs_.begin()));
}

bool TabBarController::selectTabByUser(size_t index) {
    if (index >= tabs_.size()) return false;
    auto target = tabs_[index];
    if (!target->tabBarItem()->enabled) return false;
    if (auto* d = delegate.as<TabBarControllerShouldSelectViewController>())
        if (!d->tabBarControllerShouldSelectViewController(*this, *target)) return false;
    if (index == selected_) {
        if (auto* nav = dynamic_cast<NavigationController*>(target.get())) nav->popToRootViewControllerAnimated(true);
    } else {
        show(index);
    }
    if (auto* d = delegate.as<TabBarControllerDidSelectViewController>())
        d->tabBarControllerDidSelectViewController(*this, *target);
    return true;
}

std::vector<ViewController*> TabBarController::childViewControllersForAppearance() const {
    if (selected_ >= tabs_.size()) return {};
    return {tabs_[selected_].get()};
}

ViewController* TabBarController::visibleContentController() {
    auto selected = selectedViewController();
    return selected ? selected->visibleContentController() : this;
}

}  // namespace plat::ui
