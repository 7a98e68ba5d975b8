#pragma once
#include <memory>
#include <string>
#include <vector>

#include "onboarding/CardInfoBO.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace tovan {

// A payment-card scene of the main storyboard that no screen opens: the card its opener hands
// it (number and expiry) and a remove button. Remove asks first, removes the card at the
// service and leaves only once the service has removed it. Main thread only.
class SettingKLVVisaCardViewController : public plat::ui::ViewController,
                                         public plat::ui::TableViewDataSource,
                                         public plat::ui::NumberOfSectionsInTableView,
                                         public plat::ui::TableViewDelegate,
                                         public plat::ui::TableViewHeightForRowAtIndexPath,
                                         public plat::ui::TableViewHeightForHeaderInSection,
                                         public plat::ui::TableViewTitleForHeaderInSection,
                                         public plat::ui::AlertViewClickedButtonAtIndex {
public:
    static constexpr int64_t kRemoveAlertTag = 789;
    static constexpr int64_t kSwitchTagBase = 1000;

    SettingKLVVisaCardViewController();

    std::shared_ptr<plat::ui::TableView> cardKLVListOfSettingTVC;
    std::shared_ptr<plat::ui::Label> lblDetCardList;
    std::shared_ptr<plat::ui::Button> btnUpdate;
    std::shared_ptr<plat::ui::Label> lblInfo;
    std::shared_ptr<CardInfoBO> objcardSeleted;
    std::vector<std::string> arrayKLVCardListOfSetting;
    std::vector<std::string> arrOptions;

    void viewDidLoad() override;
    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 40; }
    double tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override { return 40; }
    std::optional<std::string> tableViewTitleForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void settingKLVCardClickWithIndex(const plat::ui::IndexPath&) {}
    void switchOptionClick(plat::ui::Switch&) {}

    void deleteCreditCard();
    // One OK button without a delegate, or with this screen as delegate, the tag and the
    // cancel and OK buttons.
    void ShowAlertViewWithisDelegateWithTagWithtitle(const std::string& message, bool isDelegate, int64_t tag,
                                                     const std::string& title);
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    // Removes the shown card at the service; after its "9000" the screen leaves.
    void removeCard();
};

}  // namespace tovan
