#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace plat::ui {

NavigationBar::NavigationBar() {
    frame = {0, 20, 320, 44};
    auto background = std::make_shared<View>(bounds());
    background->userInteractionEnabled = false;
    background->addSubview(std::make_shared<ImageView>(Rect{0, frame.size.height, frame.size.width, 0.5}));
    addSubview(background);
}

bool NavigationBar::seeThrough() const {
    return translucent && backgroundImage && !backgroundImage->hasBitmap() &&
           !(backgroundColor && backgroundColor->alpha > 0);
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        stack_.push_back(root);
        attachChild(root);
    }
}

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(
    std::shared_ptr<ViewController> root) {
    return std::make_shared<NavigationController>(std::move(root));
}

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen().bounds);
    bar_ = std::make_shared<NavigationBar>();
    bar_->frame.size.width = v->frame.size.width;
    bar_->hidden = barHidden_;
    v->addSubview(bar_);
    setView(v);
    if (auto top = topViewController()) install(top);
}

void NavigationController::install(const std::shared_ptr<ViewController>& controller) {
    auto container = viewIfLoaded();
    if (!container) return;
    auto v = controller->view();
    v->frame = container->bounds();
    if (v->superview() == container.get()) return;
    if (bar_ && bar_->superview() == container.get())
        container->insertSubviewBelowSubview(v, bar_);
    else
        container->addSubview(v);
}

ViewController* NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (auto presented = presentedViewController()) return presented.get();
    return top.get();
}

std::vector<ViewController*> NavigationController::childViewControllersForAppearance() const {
    if (stack_.empty()) return {};
    return {stack_.back().get()};
}

ViewController* NavigationController::visibleContentController() {
    auto top = topViewController();
    return top ? top->visibleContentController() : this;
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      bool animated, std::vector<std::shared_ptr<ViewController>> removed) {
    const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (to) install(to);
    if (onScreen && from != to) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    if (auto* d = delegate.as<NavigationControllerWillShowViewController>(); d && to)
        d->navigationControllerWillShowViewControllerAnimated(*this, *to, animated);
    ++transitions_;
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    afterTransition(animated, [self, from, to, removed, onScreen, animated] {
        auto container = self->viewIfLoaded();
        auto top = self->topViewController();
        if (container) {
            auto detachView = [&](const std::shared_ptr<ViewController>& c) {
                if (c == top) return;
                if (auto v = c->viewIfLoaded(); v && v->superview() == container.get()) v->removeFromSuperview();
            };
            for (const auto& c : self->stack_) detachView(c);
            for (const auto& c : removed) detachView(c);
        }
        if (onScreen && from != to) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        for (const auto& c : removed) {
            if (std::find(self->stack_.begin(), self->stack_.end(), c) != self->stack_.end()) continue;
            self->detachChild(c.get());
            c->didMoveToParentViewController(nullptr);
            c->setMovingFromParent(false);
        }
        if (to && to->isMovingToParentViewController()) {
            to->setMovingToParent(false);
            to->didMoveToParentViewController(self.get());
        }
        if (auto* d = self->delegate.as<NavigationControllerDidShowViewController>(); d && to)
            d->navigationControllerDidShowViewControllerAnimated(*self, *to, animated);
        --self->transitions_;
    });
}

void NavigationController::pushViewControllerAnimated(std::shared_ptr<ViewController> controller, bool animated) {
    if (!controller) return;
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
        throw plat::Exception(kInvalidArgumentException,
                              "Pushing the same view controller instance more than once is not supported");
    auto from = topViewController();
    controller->willMoveToParentViewController(this);
    attachChild(controller);
    controller->setMovingToParent(true);
    stack_.push_back(controller);
    transition(from, controller, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() <= 1) return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    popped->setMovingFromParent(true);
    popped->willMoveToParentViewController(nullptr);
    transition(popped, stack_.back(), animated, {popped});
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewControllerAnimated(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewControllerAnimated(
    ViewController* controller, bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(),
                           [controller](const std::shared_ptr<ViewController>& c) { return c.get() == controller; });
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
    auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    for (auto& c : removed) {
        c->setMovingFromParent(true);
        c->willMoveToParentViewController(nullptr);
    }
    transition(from, stack_.back(), animated, removed);
    return removed;
}

void NavigationController::setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers,
                                                      bool animated) {
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->setMovingFromParent(true);
            c->willMoveToParentViewController(nullptr);
            removed.push_back(c);
        }
    for (auto& c : controllers)
        if (c->parentViewController() != this) {
            c->willMoveToParentViewController(this);
            attachChild(c);
        }
    stack_ = std::move(controllers);
    auto to = topViewController();
    if (to && to != from) to->setMovingToParent(true);
    transition(from, to, animated, removed);
}

void NavigationController::setNavigationBarHiddenAnimated(bool hidden, bool) {
    barHidden_ = hidden;
    if (bar_) bar_->hidden = hidden;
}

bool NavigationController::tapBackButton() {
    auto top = topViewController();
    if (!top) return false;
    const NavigationItem& item = top->navigationItem;
    if (auto left = item.leftBarButtonItem(); left && !item.leftItemsSupplementBackButton) return left->tap();
    if (stack_.size() > 1 && !item.hidesBackButton) {
        popViewControllerAnimated(true);
        return true;
    }
    return false;
}

}  // namespace plat::ui
