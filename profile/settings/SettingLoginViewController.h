#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace tovan {

// A login-settings list of the main storyboard that no screen opens: two rows that do
// nothing but deselect. Main thread only.
class SettingLoginViewController : public plat::ui::ViewController,
                                   public plat::ui::TableViewDataSource,
                                   public plat::ui::TableViewDelegate {
public:
    SettingLoginViewController();

    std::shared_ptr<plat::ui::TableView> loginOfSettingTVC;
    std::vector<std::string> loginListOfSetting;
    std::shared_ptr<plat::ui::Label> loginListLabel;

    void viewDidLoad() override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
};

}  // namespace tovan
