#pragma once
#include <memory>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

class NavigationController;

// The bar's data: the navigation controller shows the top controller's navigation item.
// As on the platform, the bar draws its background in a child view whose own child, an
// image view, is the hairline along the bar's bottom edge; screens that want no line remove
// that image view.
class NavigationBar : public View {
public:
    NavigationBar();
    bool translucent = true;
    std::optional<Color> barTintColor;
    Font titleFont = Font::boldSystemFontOfSize(17);
    Color titleColor = Color::blackColor();
    std::shared_ptr<plat::Image> backgroundImage;
    std::shared_ptr<plat::Image> shadowImage;

    // Whether what lies under the bar shows through it: a translucent bar whose background
    // picture is empty and that has no background colour. A bar that is not translucent puts
    // its tint (or white) behind such a picture, and one without a picture draws its tint.
    bool seeThrough() const;
};

// Delegate operations, each optional.
class NavigationControllerDelegate : public virtual Object {};
class NavigationControllerWillShowViewController : public virtual NavigationControllerDelegate {
public:
    virtual void navigationControllerWillShowViewControllerAnimated(NavigationController& navigationController,
                                                                   ViewController& viewController, bool animated) = 0;
};
class NavigationControllerDidShowViewController : public virtual NavigationControllerDelegate {
public:
    virtual void navigationControllerDidShowViewControllerAnimated(NavigationController& navigationController,
                                                                  ViewController& viewController, bool animated) = 0;
};

// A stack of controllers; the top one's view fills the controller's view. Pushes and pops
// take kTransitionDuration when animated and end at the next turn otherwise; the leaving
// controller gets will/did disappear and the arriving one will/did appear, when the
// navigation controller itself is on screen.
class NavigationController : public ViewController {
public:
    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> root);
    static std::shared_ptr<NavigationController> initWithRootViewController(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
        setViewControllersAnimated(std::move(controllers), false);
    }
    void setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top of the stack, or what it presents.
    ViewController* visibleViewController() const;

    void pushViewControllerAnimated(std::shared_ptr<ViewController> controller, bool animated);
    // The popped controller, or null when the root is on top.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    // Pops the controllers above the given one; nothing when it is not on the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewControllerAnimated(ViewController* controller, bool animated);
    // The first controller on the stack (from the root) of type T.
    template <class T>
    std::shared_ptr<T> firstViewControllerOfClass() const {
        for (const auto& c : stack_)
            if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return nullptr;
    }

    std::shared_ptr<NavigationBar> navigationBar() { view(); return bar_; }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHiddenAnimated(hidden, false); }
    void setNavigationBarHiddenAnimated(bool hidden, bool animated);
    bool toolbarHidden = true;
    Weak<NavigationControllerDelegate> delegate;
    bool isTransitioning() const { return transitions_ > 0; }

    // The back action of the bar: the top controller's custom left item when it has one,
    // else a pop when there is something to go back to and the back button is not hidden.
    // False when there is no back button.
    bool tapBackButton();

    void loadView() override;
    std::vector<ViewController*> childViewControllersForAppearance() const override;
    ViewController* visibleContentController() override;

private:
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool animated,
                    std::vector<std::shared_ptr<ViewController>> removed);
    void install(const std::shared_ptr<ViewController>& controller);
    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    int transitions_ = 0;
};

}  // namespace plat::ui
