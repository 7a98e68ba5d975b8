#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/objectstore/ManagedObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// One row: a text the watch confirmed (stored) or a text typed in this visit.
struct MessageTemplateRow {
    std::shared_ptr<plat::objectstore::ManagedObject> stored;
    std::string text;  // a new text when stored is none
};

// The paired watch's ready-made messages, at most ten texts of at most 50 UTF-16 units.
// Edits stay in memory until the sync button sends the new texts and then the removals; the
// watch store changes only after the watch answered "Success". Main thread only.
class AddMessageTemplateViewController : public BaseViewViewController,
                                         public plat::ui::TableViewDataSource,
                                         public plat::ui::TableViewDelegate,
                                         public plat::ui::TableViewHeightForRowAtIndexPath,
                                         public plat::ui::TableViewCommitEditingStyleForRowAtIndexPath,
                                         public plat::ui::TextViewShouldBeginEditing,
                                         public plat::ui::TextViewShouldChangeText {
public:
    static constexpr const char* kIdentifier = "AddMessageTemplateViewController";
    static constexpr size_t kMaximumMessages = 10;
    static constexpr size_t kMaximumLength = 50;  // UTF-16 units

    AddMessageTemplateViewController();
    ~AddMessageTemplateViewController() override;

    std::vector<MessageTemplateRow> arrMessages;
    std::vector<std::shared_ptr<plat::objectstore::ManagedObject>> arrRemoveObject;
    bool isKeyboardHiding = false;  // the screen is dismissing the keyboard
    std::shared_ptr<plat::ui::TextView> textViwMessage;
    std::shared_ptr<plat::ui::Button> btnSendMessage;
    std::shared_ptr<plat::ui::Label> lblNoMessage;
    std::shared_ptr<plat::ui::TableView> tblSendMesage;
    std::shared_ptr<plat::ui::View> viewSendMesage;

    void viewDidLoad() override;
    void designUI();
    void btnMessageClick();
    bool textViewShouldBeginEditing(plat::ui::TextView& textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView, plat::ui::Range range,
                                                         const std::string& replacement) override;
    void hideKeyBoard() override;
    void rightButtonClick() override;
    void deleteMessage();
    // Both report whether the phone's store took the change the watch confirmed; when it did
    // not, the edits stay pending and the list shows the store with them.
    bool saveMessageToDataBase(const std::vector<std::string>& texts);
    bool deleteFavoriteMessageList(const std::vector<std::shared_ptr<plat::objectstore::ManagedObject>>& records);
    void retriveTemplateMessage();
    // The stored records not marked for removal, then the new texts the store does not hold.
    void showStoredAndPending();
    void showAndHideTableView();
    void enableAndDisableSyncButton();
    void backButtonClickForHome() override;
    void reloadiWatchMessageConfigurationData();
    void removeAllContactAfterLoginIwatch();

    std::vector<std::string> newTexts() const;

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 50; }
    void tableViewCommitEditingStyleForRowAtIndexPath(plat::ui::TableView& tableView,
                                                      plat::ui::TableViewCellEditingStyle style,
                                                      const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

private:
    void finishWithAlert(const std::string& messageKey, const std::string& titleKey);
    void leave();
};

}  // namespace tovan
