#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

class TabBarController;

// The bar's data: one item view per tab, from each controller's tab bar item.
class TabBar : public View {
public:
    TabBar() { frame = {0, 519, 320, 49}; }
    std::optional<Color> barTintColor;
    std::optional<Color> selectedImageTintColor;
    std::shared_ptr<plat::Image> backgroundImage;
    std::shared_ptr<plat::Image> selectionIndicatorImage;
    bool translucent = true;
    std::vector<std::shared_ptr<TabBarItem>> items;
    std::shared_ptr<TabBarItem> selectedItem;
    // Gives the items' views equal shares of the bar's width, as the phone lays them out.
    void layoutItems();
};

class TabBarControllerDelegate : public virtual Object {};
class TabBarControllerShouldSelectViewController : public virtual TabBarControllerDelegate {
public:
    virtual bool tabBarControllerShouldSelectViewController(TabBarController& tabBarController,
                                                            ViewController& viewController) = 0;
};
class TabBarControllerDidSelectViewController : public virtual TabBarControllerDelegate {
public:
    virtual void tabBarControllerDidSelectViewController(TabBarController& tabBarController,
                                                         ViewController& viewController) = 0;
};

// Tabs of controllers. Setting the selection in code switches at once without asking the
// delegate; a tap on an item (selectTabByUser) asks should-select, switches, then did-select
// (also when the tab was already selected, as the platform does).
class TabBarController : public ViewController {
public:
    TabBarController() = default;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
        setViewControllersAnimated(std::move(controllers), false);
    }
    void setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

    size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
    // A person's tap on the item at index. False when refused or out of range.
    bool selectTabByUser(size_t index);

    std::shared_ptr<TabBar> tabBar() { view(); return bar_; }
    Weak<TabBarControllerDelegate> delegate;

    void loadView() override;
    std::vector<ViewController*> childViewControllersForAppearance() const override;
    ViewController* visibleContentController() override;

private:
    void show(size_t index);
    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::shared_ptr<TabBar> bar_;
    size_t selected_ = 0;
};

}  // namespace plat::ui
