#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "people/KLV_MoneyTransferPopOver_delegate.h"
#include "people/PeopleTransctionHistoryBMO.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class KLV_MoneyTransferPopOver;
class LazypicView;
class P2PCommonLazyLoader;
class P2PPaymentInfo;
class P2pTransactionInfo;

// The conversation with one person: chat messages, money sent and money requests in one list
// grouped by day, newest at the bottom, under a header with the person. The user writes chat
// messages (at most 512 UTF-16 units), sends or requests money through the plus menu (the
// amount screen of the payment flow), accepts or rejects the person's pending requests and
// opens the receipt of a money row. Every appearance reloads the conversation, except the
// return from a receipt. Main thread only.
class MessageViewController : public BaseViewViewController,
                              public plat::ui::TableViewDataSource,
                              public plat::ui::TableViewDelegate,
                              public plat::ui::NumberOfSectionsInTableView,
                              public plat::ui::TableViewHeightForRowAtIndexPath,
                              public plat::ui::TableViewHeightForHeaderInSection,
                              public plat::ui::TableViewViewForHeaderInSection,
                              public plat::ui::TextViewShouldBeginEditing,
                              public plat::ui::TextViewShouldChangeText,
                              public plat::ui::TextViewDidChange,
                              public plat::ui::TextViewDidEndEditing,
                              public KLV_MoneyTransferPopOverTableViewDidselectIndexpath,
                              public KLV_MoneyTransferPopOverDismissPopover {
public:
    static constexpr const char* kStoryboard = "P2PPayment";
    static constexpr const char* kIdentifier = "MessageViewController";
    static constexpr size_t kMaxMessageLength = 512;  // UTF-16 units
    static constexpr double kHeaderHeight = 35;
    static constexpr double kAcceptRejectHeight = 45;
    static constexpr double kLoadOlderPull = 40;      // points past the top that load older rows
    static constexpr double kPopoverDuration = 0.3;  // the money menu slides in and out
    static constexpr double kKeyboardDuration = 0.3;

    MessageViewController();
    ~MessageViewController() override;

    // Set by the opener before the screen loads: the person, the transaction type (15 from
    // the people tab, the payment's own after a payment) and the navigation origin.
    std::shared_ptr<P2PPaymentInfo> transctionDetail;
    void setTransctionDetail(std::shared_ptr<P2PPaymentInfo> payment) { transctionDetail = std::move(payment); }

    bool isSelectPopOver = false;        // the money menu is open
    bool isFromTransactionInfo = false;  // a receipt was opened: the next appearance keeps the list
    // A next page is under way; cleared by every answer, including the dropped one.
    bool isWebserviceCall = false;
    // A chat message is under way: the send button waits for its answer.
    bool isSendingMessage = false;
    plat::ui::TextView* textViewTemp = nullptr;
    std::shared_ptr<KLV_MoneyTransferPopOver> viewPopOver;
    std::shared_ptr<plat::ui::ImageView> btnImageView;
    std::shared_ptr<plat::ui::Button> btnRightBar;
    std::shared_ptr<P2PCommonLazyLoader> lazyLoaderForLatestTransaction;
    std::shared_ptr<PeopleTransctionHistoryBMO> transctionHistoryBMO;
    // The day sections shown: the model's own list, so a sent message shows at once.
    std::shared_ptr<PeopleTransctionHistoryBMO::Sections> arrListOfTransaction;

    std::shared_ptr<plat::ui::View> viewHeader;
    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Label> lblMobileNumber, lblUserName;
    std::shared_ptr<plat::ui::LayoutConstraint> lblMobileNumberTop, heightUserName;
    std::shared_ptr<plat::ui::View> viewSendMessage;
    std::shared_ptr<plat::ui::TextView> textViwMessage;
    std::shared_ptr<plat::ui::Label> lblPlaceholder;
    std::shared_ptr<plat::ui::Button> btnSendMessage;
    std::shared_ptr<plat::ui::LayoutConstraint> messageViewHeight, sendMessageViewBottom;
    std::shared_ptr<plat::ui::TableView> tblSendMesage;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void designScreen();
    void removeKeyBoardNotification();

    // --- loading
    void retriveTransactionRecords();
    void fetchNextTransactionRecords();
    void reloadScrollToBottomPositon(bool animated);
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView,
                                                                  plat::ui::Point velocity,
                                                                  plat::ui::Point* targetContentOffset) override;

    // --- the money menu
    void rightButtonClick() override;
    void dismissPopover() override;
    void removePopOver();
    void rotateBarButtonItem(bool open);
    void disableButtons(bool disable);
    void tableViewDidselectIndexpath(int64_t row) override;
    void initiatePayment(const std::shared_ptr<P2PPaymentInfo>& payment);

    // --- the message input
    void btnMessageClick();
    bool isValidMessageLengthWithTextView(const plat::ui::TextView& textView);
    bool textViewShouldBeginEditing(plat::ui::TextView& textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView, plat::ui::Range range,
                                                        const std::string& text) override;
    void textViewDidChange(plat::ui::TextView& textView) override;
    void textViewDidEndEditing(plat::ui::TextView& textView) override;
    void changekeyBoardforMessage(double keyboardHeight);
    void updateFrameOfMessage(plat::ui::TextView& textView);
    void hideKeyBoard() override;

    // --- the list
    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    // The row at the index path, or none.
    std::shared_ptr<P2pTransactionInfo> rowAt(const plat::ui::IndexPath& indexPath) const;

    // --- row actions (the button's row is found through its cell)
    void transactionDetailClickTouchUpinsight(plat::ui::View& button);
    void navigateToMessageDetailScreen(const std::shared_ptr<P2PPaymentInfo>& payment);
    void acceptButtonClicked(plat::ui::View& button);
    void acceptMoneyRequest(const std::shared_ptr<P2pTransactionInfo>& row);
    void rejectButtonClicked(plat::ui::View& button);
    void reloadTableCell(const std::shared_ptr<P2pTransactionInfo>& row);

    void backButtonClickForHome() override;

    // A typed key (not a paste or a deletion): one user-perceived character.
    static bool isSingleCharacter(const std::string& text);

private:
    void buildViews();
    void designHeader();
    void designInput();
    void applyBlockedStates();
    // Places the input bar and the list from the two constraints.
    void layoutInputBar();
    void setSendButtonEnabled(bool enabled);
    void showScreenLoader();
    void hideScreenLoader();
    std::optional<plat::ui::IndexPath> indexPathOfButton(plat::ui::View& button) const;
    int64_t transactionType() const;

    std::shared_ptr<void> imageListener_;
    plat::NotificationCenter::Token keyboardObserver_ = 0;
    int loaderShown_ = 0;  // overlays this screen showed and has not hidden yet
};

}  // namespace tovan
