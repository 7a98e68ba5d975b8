#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Object.h"
#include "platform/ui/TableView.h"
#include "people/RetriveAllContactsBL.h"
#include "ui/BaseSearchViewController.h"
#include "ui/TVNCustomCollectionViewController.h"

namespace tovan {

class P2pUser;
class Response;

// The opener of a participant or favourite search (types 3 and 4).
class TovanContactSearchViewController_Delegate : public virtual plat::ui::Object {};
// Optional on that opener: takes the chosen person.
class TovanContactSearchAddParticipant {
public:
    virtual ~TovanContactSearchAddParticipant() = default;
    virtual void addParticipant(const std::shared_ptr<P2pUser>& person) = 0;
};

inline constexpr const char* kRecentP2PTransactionCellIdentifier = "RecentP2PTransaction";
inline constexpr const char* kNoHitsCellIdentifier = "nohitstableCell";

// The screen on which the user picks a person: to send money to (search type 1), to ask for
// money (2), to add to a group (3) or to the watch favourites (4). Shows the recently picked
// people as a strip, the phone's contacts by letter, filters them as the user types and looks
// a typed number that no contact has up on the server. Every chosen person is confirmed by the
// server first; then the amount screen opens (1, 2) or the opener gets the person and the
// screen closes (3, 4). Main thread only.
class TovanContactSearchViewController : public BaseSearchViewController,
                                         public RetriveAllContactsBL_delegate,
                                         public TVNCumstomMenuDelegate,
                                         public plat::ui::TableViewDataSource,
                                         public plat::ui::NumberOfSectionsInTableView,
                                         public plat::ui::TableViewViewForHeaderInSection {
public:
    TovanContactSearchViewController();
    ~TovanContactSearchViewController() override;

    std::unique_ptr<RetriveAllContactsBL> retriveAllLocalContact;
    bool hideDefaultHeader = false;
    bool searchStart = false;
    // A look-up of a list row or a typed number is running: Cancel does nothing meanwhile.
    bool dataReceivingInProgress = false;
    int64_t searchType = 0;  // 1 send money, 2 request money, 3 group participant, 4 watch favourite
    plat::ui::Weak<TovanContactSearchViewController_Delegate> callbackValidateuser;

    void setSearchType(int64_t type) { searchType = type; }
    void setCallbackValidateuser(TovanContactSearchViewController_Delegate* delegate) { callbackValidateuser = delegate; }

    void viewDidLoad() override;

    // --- the contact list's answers
    void retriveAllContactFromPhone() override;
    void callWebserviceForValidMobileNumber(const std::shared_ptr<P2pUser>& person) override;
    void canNotPerformActionSameMobileNumber() override;

    // --- the strip and the search field
    void customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
        TVNCustomCollectionViewController& controller, const plat::ui::IndexPath& indexPath,
        const std::shared_ptr<TVNMenuProtocol>& item) override;
    void searchList(const std::string& text) override;

    // --- the steps of a choice
    void validateUserWithTovanServerWithLocalSearchProgress(const std::shared_ptr<P2pUser>& person, bool typedNumber);
    void processValidateUserResponseWithLocalSearchProgress(const std::shared_ptr<P2pUser>& person,
                                                           const std::shared_ptr<Response>& response, bool isOwnNumber,
                                                           bool typedNumber);
    void reflectDataOnlist(const std::shared_ptr<P2pUser>& person);
    void perfomActionOnValidateUser(const std::shared_ptr<P2pUser>& person);
    void navigateInitiatePaymentViewController(const std::shared_ptr<P2pUser>& person);
    static void saveRecentUserDataBase(const std::shared_ptr<P2pUser>& person);
    void validateRecentUsedUser(const std::shared_ptr<P2pUser>& person);
    void requestToUnregisterdUserAlert();
    void cancelButtonClicked() override;

    // --- the table
    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

private:
    const ContactSection* sectionAt(int64_t section) const;
};

}  // namespace tovan
