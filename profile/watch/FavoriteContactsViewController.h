#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/objectstore/ManagedObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "people/TovanContactSearchViewController.h"
#include "shell/BaseViewViewController.h"

namespace plat {
class Image;
}

namespace tovan {

class P2pUser;

// One row: a favourite the watch confirmed (stored) or a person added in this visit.
struct FavoriteContactRow {
    std::shared_ptr<plat::objectstore::ManagedObject> stored;
    std::shared_ptr<P2pUser> person;
};

// The paired watch's favourite people, at most ten. Edits stay in memory until the sync
// button sends the additions and then the removals; the watch store changes only after the
// watch answered "Success". Main thread only.
class FavoriteContactsViewController : public BaseViewViewController,
                                       public plat::ui::TableViewDataSource,
                                       public plat::ui::TableViewDelegate,
                                       public plat::ui::TableViewHeightForRowAtIndexPath,
                                       public plat::ui::TableViewCommitEditingStyleForRowAtIndexPath,
                                       public TovanContactSearchViewController_Delegate,
                                       public TovanContactSearchAddParticipant {
public:
    static constexpr const char* kIdentifier = "FavoriteContactsViewController";
    static constexpr size_t kMaximumContacts = 10;
    static constexpr int64_t kLeaveAlertTag = 1234567;

    FavoriteContactsViewController();
    ~FavoriteContactsViewController() override;

    std::vector<FavoriteContactRow> arrFavoriteContact;
    std::vector<std::shared_ptr<plat::objectstore::ManagedObject>> arrRemoveObject;
    std::shared_ptr<plat::ui::Button> btnSync;
    std::shared_ptr<plat::ui::Label> lblNocontact;
    std::shared_ptr<plat::ui::TableView> listOfcontact;

    void viewDidLoad() override;
    void rightButtonClick() override;
    void addParticipant(const std::shared_ptr<P2pUser>& person) override;
    void syncAllContacts();
    void removeContactFromDatabase();
    // Both report whether the phone's store took the change the watch confirmed; when it did
    // not, the edits stay pending and the list shows the store with them.
    bool saveContactDataBase(const std::vector<std::shared_ptr<P2pUser>>& people);
    bool deleteContactList(const std::vector<std::shared_ptr<plat::objectstore::ManagedObject>>& records);
    void retriveAllFavoriteContactsContacts();
    // The stored records not marked for removal, then the additions the store does not hold.
    void showStoredAndPending();
    void showAndHideTableView();
    void enableAndDisableSyncButton();
    void backButtonClickForHome() override;
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void reloadiWatchContactConfigurationData();
    void removeAllContactAfterLoginIwatch();
    void viewRemoveobserver();
    // Scaled by the larger side ratio and drawn from the top-left corner into the size at
    // scale 1; what reaches past the right or bottom edge is cut off.
    static std::shared_ptr<plat::Image> imageByScalingAndCroppingForSizeForImage(plat::ui::Size size,
                                                                                const plat::Image& image);
    // JPEG at falling quality until it fits 1000 bytes or the quality reaches 0.1.
    static plat::Bytes getImageFile(const plat::Image& image);

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 50; }
    void tableViewCommitEditingStyleForRowAtIndexPath(plat::ui::TableView& tableView,
                                                      plat::ui::TableViewCellEditingStyle style,
                                                      const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

    std::vector<std::shared_ptr<P2pUser>> pendingAdditions() const;
    // The message for the people, as the watch takes it.
    static plat::Json syncMessageForPeople(const std::vector<std::shared_ptr<P2pUser>>& people);

private:
    void finishWithAlert(const std::string& messageKey, const std::string& titleKey);
};

}  // namespace tovan
