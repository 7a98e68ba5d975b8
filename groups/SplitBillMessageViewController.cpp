/*
 * Runs a group's screen, with chat, expenses and settlements as three stacked views of which one
 * is shown. All of them work on the shared GroupBO instance. Each appearance starts a chain of
 * requests: participants first, then chat messages, then settlements, each sent once the previous
 * answer is in. The answers come back through resultBlock and are told apart by tag in
 * webserviceResponceWithServiceTag. Settling a row may first mark the whole group as settled, so
 * the picked row is kept in objSeleteSettlement across those requests until the payment screen
 * opens.
 */
#include "groups/SplitBillMessageViewController.h"

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "expenses/ExpencesDetailViewController.h"
#include "expenses/ExpensesViewController.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupChatBO.h"
#include "groups/GroupParticipantBO.h"
#include "groups/SplitBillViewController.h"
#include "groups/detail/GroupViews.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "platform/base/LooseValue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;

namespace {

const Color kTeal = Color::rgb255(0, 114, 114);
// The view lies under the status and navigation bars, which take this many points at its top.
constexpr double kBarsHeight = 64;

// Looked up on each use and not stored, because backButtonClickForHome gives up the shared group
// while answers may still be on their way. Callers therefore check for null.
std::shared_ptr<GroupBO> current() { return GroupBO::groupShardInstance(); }

// The screen in a navigation controller of its own without the bar's hairline.
std::shared_ptr<plat::ui::NavigationController> wrapped(const std::shared_ptr<plat::ui::ViewController>& screen) {
    auto navigation = plat::ui::NavigationController::initWithRootViewController(screen);
    BaseViewViewController::removeNavigationBarDefaultLine(navigation.get());
    return navigation;
}

}  // namespace

SplitBillMessageViewController::SplitBillMessageViewController() = default;

// removememoryFromView may already have run on the same views, so their removeMemory has to stand
// a second call.
SplitBillMessageViewController::~SplitBillMessageViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    if (chatMesageSlite) chatMesageSlite->removeMemory();
    if (settlementSpliteView) settlementSpliteView->removeMemory();
}

// The amount goes through Decimal and not through float, which would already turn 16777217 into
// 16777216.
std::string SplitBillMessageViewController::settlementAmountText(const std::string& amount) {
    return Utils::convertStringToTwoDigit(plat::Decimal::fromString(amount).toString());
}

// The callback holds the screen weakly: a request in flight doesn't keep it alive, and an answer
// that arrives after it is gone is dropped. shared_from_this needs a shared owner, so this can't
// be called from the constructor.
BaseBO::WebserviceCallback SplitBillMessageViewController::resultBlock() {
    std::weak_ptr<ViewController> weak = shared_from_this();
    return [weak](const std::any& result, int64_t code, int64_t tag) {
        if (auto self = std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock()))
            self->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
    };
}

void SplitBillMessageViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // While this flag is set, keyboard changes don't move the chat view. It stays set until
    // hideKeyBoard(false) is called.
    hideKeyBoardFlag = true;
    isGetSettlementlist = false;
    view()->backgroundColor = kTeal;
    // designAllUI subtracts this from its vertical positions, so it has to be set before that
    // call.
    yDifference = 25;
    auto& center = plat::NotificationCenter::defaultCenter();
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock()); };
    // These two observers last until the screen is torn down, not just while it is visible, so
    // they also work while another screen covers this one.
    center.addObserver(this, "updateGroup", [self](const auto&) {
        if (auto s = self()) s->checkWebserviceforUPdate();
    });
    center.addObserver(this, "deleteGroup", [self](const auto&) {
        if (auto s = self()) s->backButtonClickForHome();
    });
    customBackButton(L("HOME_SCREEN_TITLE"));
    checkIamDoneLoginUser();
    designAllUI();
}

// yAxis is the running vertical position, and everything below the photo is placed yDifference
// higher than it says. On a 320 by 568 window with a ratio of 1, the photo starts at 79, the
// segment control at 149 and the separator at 178, and the pivots fill 179 to 568.
void SplitBillMessageViewController::designAllUI() {
    const double r = AppDelegate::sharedDelegate().ratioHeight;
    const double W = plat::ui::Screen::mainScreen().bounds.size.width;
    const double H = plat::ui::Screen::mainScreen().bounds.size.height;
    const double photo = 60 * r;
    // The group's photo starts below the bars.
    yAxis = kBarsHeight + 15;
    imgUserGroup = std::make_shared<LazypicView>(Rect{(W - photo) / 2, yAxis, photo, photo});
    imgUserGroup->backgroundColor = Color::clearColor();
    imgUserGroup->layer.cornerRadius = photo / 2;
    imgUserGroup->layer.masksToBounds = true;
    imgUserGroup->layer.borderWidth = 1.5;
    imgUserGroup->layer.borderColor = Color::whiteColor();
    view()->addSubview(imgUserGroup);
    // An invisible button of the same frame, added after the photo so that it lies on top and
    // takes the taps.
    auto settings = std::make_shared<plat::ui::Button>(Rect{(W - photo) / 2, yAxis, photo, photo});
    settings->accessibilityIdentifier = "groupSettings";
    std::weak_ptr<ViewController> weak = shared_from_this();
    // The button belongs to this screen's own view, so a strong capture would make a cycle and the
    // screen would never be freed. The other handlers capture weakly for the same reason.
    settings->addTargetActionForControlEvents(
        this, [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock()))
                s->btnGroupSettingClickTouchupInsight();
        },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(settings);
    // The badge overlaps the photo's lower right: for a 60-point photo on a 320-point window it
    // covers 171 to 191 across and 112 to 132 down.
    auto badge = std::make_shared<plat::ui::View>(Rect{(W - photo) / 2 + photo - 19, kBarsHeight + photo - 12, 20, 20});
    badge->layer.cornerRadius = 10;
    badge->backgroundColor = kTeal;
    auto gear = std::make_shared<plat::ui::ImageView>(Rect{2, 2, 16, 16});
    detail::showImageNamed(*gear, "splitt_bill_settings");
    badge->addSubview(gear);
    view()->addSubview(badge);
    updateGroupImage();
    yAxis += photo + 3 + 32;

    // The order of the titles has to match the indexes in pivotAt: chat 0, expenses 1, settlements
    // 2.
    segmentContol = std::make_shared<plat::ui::SegmentedControl>(std::vector<std::string>{
        L("PIVOT_CHAT_PAGE_HEADING_TEXT"), L("PIVOT_EXPENSES_PAGE_HEADING_TEXT"), L("PIVOT_SETTLEMENT_PAGE_HEADING_TEXT")});
    segmentContol->frame = {20, yAxis - yDifference, W - 40, 22 * r};
    segmentContol->tintColor = Color::whiteColor();
    segmentContol->selectedSegmentIndex = 0;
    segmentContol->addTargetActionForControlEvents(
        this, [weak](plat::ui::Control& control) {
            if (auto s = std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock()))
                s->selectSplitOption(static_cast<plat::ui::SegmentedControl&>(control).selectedSegmentIndex);
        },
        plat::ui::ControlEvents::ValueChanged);
    view()->addSubview(segmentContol);
    yAxis += 22 * r + 8;
    auto separator = std::make_shared<plat::ui::View>(Rect{0, yAxis - yDifference - 1, W, 1});
    separator->backgroundColor = Color::rgb255(179, 178, 183);
    view()->addSubview(separator);

    const double top = yAxis - yDifference;
    // Kept as the chat view's resting frame, to which hideKeyBoard returns it after the keyboard
    // has enlarged it.
    pivotFrame = {0, top, W, H - top};
    // All three pivots are built at once and stay alive, so switching between them only changes
    // what is hidden. Each is handed this screen as its callback, which removememoryFromView takes
    // back.
    chatMesageSlite = std::make_shared<ChatMesageView>(pivotFrame);
    chatMesageSlite->designSelfView();
    chatMesageSlite->setCallBackChart(this);
    chatMesageSlite->getAllMessageChatHistory();
    chatMesageSlite->backgroundColor = Color::whiteColor();
    expencesSlite = std::make_shared<ExpencesSpilteView>(pivotFrame);
    expencesSlite->designSelfView();
    expencesSlite->setCallBackExpences(this);
    expencesSlite->updateExpences();
    settlementSpliteView = std::make_shared<SettlementSpliteView>(pivotFrame);
    settlementSpliteView->setCallbackSettlement(this);
    settlementSpliteView->designSelfView();
    settlementSpliteView->updateSettlement();
    for (const auto& pivot : std::initializer_list<std::shared_ptr<plat::ui::View>>{chatMesageSlite, expencesSlite,
                                                                                    settlementSpliteView})
        view()->addSubview(pivot);
    // Until this call the three views lie over each other in the same frame, with the settlements
    // on top.
    selectSplitOption(0);
}

// Returns null for an index outside 0 to 2, and also for a pivot that designAllUI hasn't built
// yet.
std::shared_ptr<plat::ui::View> SplitBillMessageViewController::pivotAt(int64_t index) const {
    switch (index) {
        case 0: return chatMesageSlite;
        case 1: return expencesSlite;
        case 2: return settlementSpliteView;
        default: return nullptr;
    }
}

// An index without a view changes nothing, so one pivot stays visible. Expenses are brought up to
// date each time they are shown, whereas settlements are updated when their answer arrives.
void SplitBillMessageViewController::selectSplitOption(int64_t index) {
    if (!pivotAt(index)) return;
    for (int64_t i = 0; i < 3; ++i)
        if (auto pivot = pivotAt(i)) pivot->hidden = i != index;
    if (index == 1 && expencesSlite) expencesSlite->updateExpences();
}

// A photo id that reads as 0 counts as no photo and shows the default picture, as does a missing
// group.
void SplitBillMessageViewController::updateGroupImage() {
    auto group = current();
    if (group && plat::loose::integerValue(group->strGroupImageId) != 0) {
        imgUserGroup->getImagefromCacheWithP2bUserorNot(group->strGroupImageId, 3);
    } else {
        detail::showImageNamed(*imgUserGroup, "Default_Group");
    }
}

void SplitBillMessageViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    showLoader();
    auto group = current();
    // The screen goes by its group's name, also where its title is read rather than drawn.
    setTitle(group ? group->strGroupName : std::string());
    // A new label is made for each appearance, because viewWillDisappear hides the old one. It
    // leaves 80 points on each side of the bar for the buttons.
    lblTitle = std::make_shared<plat::ui::Label>(Rect{80, 0, view()->frame.size.width - 160, 44});
    lblTitle->setText(title());
    lblTitle->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 20);
    lblTitle->adjustsFontSizeToFitWidth = true;
    lblTitle->textAlignment = plat::ui::TextAlignment::Center;
    lblTitle->textColor = Color::whiteColor();
    navigationItem.titleView = lblTitle;
    // The flag keeps a repeated appearance from registering a second keyboard observer. The
    // returned token lets viewWillDisappear remove this observer alone and leave the group's two
    // in place.
    if (!observingKeyboard_) {
        std::weak_ptr<ViewController> weak = shared_from_this();
        keyboardObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
            this, plat::ui::KeyboardWillChangeFrameNotification, [weak](const plat::Notification& n) {
                auto s = std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock());
                if (!s) return;
                const auto end = plat::ui::keyboardFrameFromUserInfo(n.userInfo, plat::ui::KeyboardFrameEndUserInfoKey);
                s->keyboardWillChangeFrame(end.size.height);
            });
        observingKeyboard_ = true;
    }
    // Allows one settlement request in this appearance, sent with the first chat answer. A row
    // picked before the screen was left is forgotten, so a later settlement answer can't open a
    // payment for it.
    isGetSettlementlist = true;
    objSeleteSettlement.reset();
}

// Runs on each return to the screen too, so changes made to the group elsewhere are picked up.
void SplitBillMessageViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    callwebserviceForNumberofParticipant();
}

void SplitBillMessageViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    if (lblTitle) lblTitle->hidden = true;
    hideLoader();
    // Skipped after removememoryFromView, which has already removed the observer and cleared the
    // flag.
    if (observingKeyboard_) {
        plat::NotificationCenter::defaultCenter().removeObserver(keyboardObserver_);
        observingKeyboard_ = false;
    }
}

void SplitBillMessageViewController::viewDidDisappear(bool animated) {
    BaseViewViewController::viewDidDisappear(animated);
    if (lblTitle) lblTitle->hidden = true;
}

// First link of the request chain. The paging range and the message list are reset together, so
// that the list and its start index both describe an empty chat. The loader stays up until the
// chat answer or an alert hides it.
void SplitBillMessageViewController::callwebserviceForNumberofParticipant() {
    auto group = current();
    if (!group) return;
    showLoader();
    group->intStartIndex = 0;
    group->intEndIndex = GroupBO::kChatPageSize;
    if (group->arrChatMessageList) group->arrChatMessageList->clear();
    group->webserviceCallgetAllParticipantForGroup(resultBlock());
}

// Clears the button before deciding, so it can be called again at any time. viewDidLoad calls it
// with what is known then, and the participants' answer calls it again, since that may change the
// result.
void SplitBillMessageViewController::checkIamDoneLoginUser() {
    navigationItem.setRightBarButtonItem(nullptr);
    auto group = current();
    if (!group || !group->showPlusButtonAndEditANDDeleteAction()) return;
    auto button = std::make_shared<plat::ui::Button>(Rect{0, 0, 40, 40});
    button->accessibilityIdentifier = "plussbutton";
    button->setImageForState(plat::Image::imageNamed("plussbutton"), plat::ui::ControlState::Normal);
    // The opposite insets of 20 and -20 move the picture 20 points to the right without shrinking
    // it.
    button->imageEdgeInsets = {0, 20, 0, -20};
    std::weak_ptr<ViewController> weak = shared_from_this();
    button->addTargetActionForControlEvents(
        this, [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock())) s->rightButtonClick();
        },
        plat::ui::ControlEvents::TouchUpInside);
    navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(button));
}

// Takes the key of a text, not the text itself. Its only button leads through
// alertViewClickedButtonAtIndex to backButtonClickForHome, so confirming it leaves the screen.
void SplitBillMessageViewController::showBackAlert(const std::string& messageKey) {
    hideLoader();
    showRegisteredAlert(L("ALERT_TITLE_TEXT"), L(messageKey), L("OK_BUTTON_TEXT"), {}, this, kBackAlertTag);
}

void SplitBillMessageViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    auto group = current();
    if (!group) return;
    switch (tag) {
        case GroupBO::kParticipantsTag:
            // Three outcomes: with the user among the members the chain goes on to the chat;
            // members without the user mean they were removed from the group; an empty or absent
            // list means the group is gone. The last two end in an alert that leaves the screen.
            if (group->arrGroupParticipant && !group->arrGroupParticipant->empty() && group->getLoginUser()) {
                checkIamDoneLoginUser();
                callWebservicefroMessageHistory();
                if (expencesSlite) expencesSlite->updateExpences();
            } else if (group->arrGroupParticipant && !group->arrGroupParticipant->empty()) {
                showBackAlert("DELETE_FROM_THIS_GROUP");
            } else {
                showBackAlert("GROUP_DELETED");
            }
            return;
        case GroupBO::kChatTag:
            // Cleared before the request goes out, so further chat answers in the same appearance,
            // such as later pages, don't ask for the settlements again.
            if (isGetSettlementlist) {
                isGetSettlementlist = false;
                group->callWebserviceAllSettleMentList(resultBlock());
            }
            if (chatMesageSlite) chatMesageSlite->getAllMessageChatHistory();
            hideLoader();
            return;
        case GroupBO::kSettlementTag:
            if (settlementSpliteView) settlementSpliteView->updateSettlement();
            // A row is still picked here when the user agreed to mark the group as settled first.
            // The reloaded list is searched for its counterpart, which then goes straight to
            // payment without a second question. If there is none, the user is told that the
            // settlement changed and the row is dropped.
            if (objSeleteSettlement) {
                navigationItem.setRightBarButtonItem(nullptr);
                if (auto fresh = group->getSettlementBO(*objSeleteSettlement)) {
                    objSeleteSettlement = fresh;
                    makeSettlementToparticularUser();
                } else {
                    hideLoader();
                    showRegisteredAlert(L("ALERT_TITLE_TEXT"), L("MODIFIED_EXPENSE_SETTLEMENT"), L("OK_BUTTON_TEXT"), {},
                                        nullptr, 0);
                    objSeleteSettlement.reset();
                }
            }
            hideLoader();
            return;
        // Second step after the user's yes: the settlements are loaded again, and
        // objSeleteSettlement stays set so that their answer can carry on with the picked row.
        case GroupParticipantBO::kMarkAllAsSettledTag:
            navigationItem.setRightBarButtonItem(nullptr);
            group->callWebserviceAllSettleMentList(resultBlock());
            group->makeAllparticipantSettled();
            return;
        default:
            return;
    }
}

// Button 0 is the cancel button and button 1 the first of the others: for the settlement question,
// no forgets the picked row and yes keeps it for the answers that follow.
void SplitBillMessageViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    if (alertView.tag == kBackAlertTag && buttonIndex == 0) {
        backButtonClickForHome();
    } else if (alertView.tag == kStartSettlementTag) {
        if (buttonIndex == 1) makeDoneByadminUser();
        else if (buttonIndex == 0) objSeleteSettlement.reset();
    }
}

// --- chat

void SplitBillMessageViewController::hideKeyBoard(bool hide) {
    // Passing false only lets keyboardWillChangeFrame act from now on. Passing true also puts the
    // chat view back, its frame first and then its inner layout.
    hideKeyBoardFlag = hide;
    if (hide && chatMesageSlite) {
        chatMesageSlite->frame = pivotFrame;
        chatMesageSlite->gobackOriginalFrame();
    }
}

// Only the keyboard's height is used. On a 320 by 568 window the chat view takes 64 to 568, and it
// is then given the height to arrange its contents above the keyboard.
void SplitBillMessageViewController::keyboardWillChangeFrame(double height) {
    if (hideKeyBoardFlag || !chatMesageSlite) return;
    heightkeyBoard = height;
    const double W = plat::ui::Screen::mainScreen().bounds.size.width;
    const double H = plat::ui::Screen::mainScreen().bounds.size.height;
    // Over the photo and the pivot control, up to the bars but not under them.
    chatMesageSlite->frame = {0, kBarsHeight, W, H - kBarsHeight};
    chatMesageSlite->changeSpiltbillchatView(height);
}

void SplitBillMessageViewController::callWebservicefroMessageHistory() {
    if (auto group = current()) group->webserviceCallretiveGroupMessages(resultBlock());
}

// Each way out tells the chat view whether the message was sent, unless the screen itself is gone.
// The callback is separate from resultBlock because it needs the message, which it shares so that
// it can be added to the list later.
void SplitBillMessageViewController::sendMessage(const std::shared_ptr<GroupChatBO>& message) {
    auto group = current();
    if (!group || !message) {
        if (chatMesageSlite) chatMesageSlite->messageNotSent();
        return;
    }
    std::weak_ptr<ViewController> weak = shared_from_this();
    group->sendMesageWithCallBackBlock(*message, [weak, message](const std::any&, int64_t code, int64_t) {
        auto self = std::dynamic_pointer_cast<SplitBillMessageViewController>(weak.lock());
        // Looked up again, since the shared group may have been given up while the message was on
        // its way.
        auto group = current();
        if (!self) return;
        if (!group) {
            if (self->chatMesageSlite) self->chatMesageSlite->messageNotSent();
            return;
        }
        if (code == 0) {
            // The list grows by a message that no page delivered, so the paging start moves along,
            // for instance from 10 to 11. The group gets the message before the chat view is told
            // to show it.
            group->intStartIndex += 1;
            group->addMessageToGroupChat(message);
            if (self->chatMesageSlite) {
                self->chatMesageSlite->addMessageTogroupChat();
                self->chatMesageSlite->messageSent();
            }
        } else if (code == kNotInGroupCode) {
            if (self->chatMesageSlite) self->chatMesageSlite->messageNotSent();
            self->showBackAlert("DELETE_FROM_THIS_GROUP");
        } else {
            // The typed text stays in the box for another try.
            self->hideLoader();
            if (self->chatMesageSlite) self->chatMesageSlite->messageNotSent();
            Utils::showErrorMessage(code);
        }
    });
}

// --- the other pivots and the header

void SplitBillMessageViewController::tableSeletedtableCell(const std::shared_ptr<GroupParticipantBO>& participant) {
    hideKeyBoard(true);
    if (!plat::ui::Storyboard::hasIdentifier("MainStoryboard", "ExpencesDetailViewController")) return;
    auto screen = Utils::getViewControllerObjectFromStoryBoard("ExpencesDetailViewController");
    if (auto* details = dynamic_cast<ExpencesDetailViewController*>(screen.get())) {
        details->setObjSeletedGroupParticipant(participant);
        details->setScreenExpense(0);
    }
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

// The form starts with the logged-in user as its participant, or with none if there is no group.
void SplitBillMessageViewController::rightButtonClick() {
    hideKeyBoard(true);
    if (!plat::ui::Storyboard::hasIdentifier("MainStoryboard", "ExpensesViewController")) return;
    auto screen = Utils::getViewControllerObjectFromStoryBoard("ExpensesViewController");
    if (auto* expense = dynamic_cast<ExpensesViewController*>(screen.get())) {
        expense->setSelectScreenDetail(0);
        expense->setExpenseType(0);
        auto group = GroupBO::groupShardInstance();
        expense->setObjSeletedGroupParticipant(group ? group->getLoginUser() : nullptr);
    }
    if (screen) presentViewControllerAnimatedCompletion(wrapped(screen), true);
}

void SplitBillMessageViewController::btnGroupSettingClickTouchupInsight() {
    hideKeyBoard(true);
    auto screen = Utils::getViewControllerObjectFromStoryBoard("SplitBillViewController");
    if (auto* editor = dynamic_cast<SplitBillViewController*>(screen.get())) {
        editor->setParentScreen(2);
        editor->setGroupScreenStatus(2);
    }
    if (screen) presentViewControllerAnimatedCompletion(wrapped(screen), true);
}

// Empties the chat and resets its paging range but sends no request; the next viewDidAppear loads
// the messages.
void SplitBillMessageViewController::checkWebserviceforUPdate() {
    auto group = current();
    if (!group) return;
    group->intStartIndex = 0;
    group->intEndIndex = GroupBO::kChatPageSize;
    if (group->arrChatMessageList) group->arrChatMessageList->clear();
    updateGroupImage();
}

// The callbacks are taken back before the views are detached, so they can't call into a screen
// that is closing. Removing all observers includes the keyboard's, hence the cleared flag.
void SplitBillMessageViewController::removememoryFromView() {
    hideLoader();
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    observingKeyboard_ = false;
    objSeleteSettlement.reset();
    if (chatMesageSlite) {
        chatMesageSlite->setCallBackChart(nullptr);
        chatMesageSlite->removeMemory();
        chatMesageSlite->removeFromSuperview();
    }
    if (expencesSlite) {
        expencesSlite->setCallBackExpences(nullptr);
        expencesSlite->removeFromSuperview();
    }
    if (settlementSpliteView) {
        settlementSpliteView->setCallbackSettlement(nullptr);
        settlementSpliteView->removeMemory();
        settlementSpliteView->removeFromSuperview();
    }
}

// Clean-up comes first, whichever way the screen closes. With 1 it was pushed, so the shared group
// is given up and the screen popped. With 2 it sits in a modal stack, and the shared group is
// kept. Other values only clean up.
void SplitBillMessageViewController::backButtonClickForHome() {
    removememoryFromView();
    if (GroupDetailScreenNavigation == 1) {
        if (auto group = current()) group->removeShareInstanceBO();
        if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    } else if (GroupDetailScreenNavigation == 2) {
        hideKeyBoardFlag = true;
        // The whole modal stack of the editor that created the group goes, with whatever this
        // screen presented over it.
        auto* navigation = navigationController();
        auto* presenter = navigation ? navigation->presentingViewController() : nullptr;
        // Dismissing from the presenter takes down everything above it in one go; without a
        // presenter the navigation controller dismisses itself.
        if (presenter) presenter->dismissViewControllerAnimatedCompletion(true);
        else if (navigation) navigation->dismissViewControllerAnimatedCompletion(true);
    }
}

// --- settling a row

void SplitBillMessageViewController::meakeSettlementFroUser(const std::shared_ptr<SplitSettlementBO>& row) {
    if (!row) return;
    objSeleteSettlement = row;
    if (row->strSettlementid.empty()) {
        auto group = current();
        showRegisteredAlert(L("ALERT_TITLE_TEXT"), group ? group->getStringMessageForsettlement() : std::string(),
                            L("NO_TEXT"), {L("YES_TEXT")}, this, kStartSettlementTag);
        return;
    }
    makeSettlementToparticularUser();
}

// The request is made on the administrator's entry, whoever is logged in, and its answer arrives
// under kMarkAllAsSettledTag.
void SplitBillMessageViewController::makeDoneByadminUser() {
    auto group = current();
    auto admin = group ? group->getAdminUser() : nullptr;
    if (!admin) return;
    showLoader();
    admin->webserviceCallFormarkAsSettleAllForAdminwithBlock(resultBlock());
}

void SplitBillMessageViewController::makeSettlementToparticularUser() {
    auto group = current();
    // A local reference keeps the row usable after objSeleteSettlement is cleared.
    auto row = objSeleteSettlement;
    if (!group || !row) return;
    hideKeyBoard(true);
    navigationItem.setRightBarButtonItem(nullptr);
    const auto members = group->arrGroupParticipant.value_or(GroupBO::Participants{});
    std::shared_ptr<GroupParticipantBO> counterpart;
    // Status 1 asks the borrowing member for money, and status 2 pays the member in
    // strParticipantOweID. An unregistered member can't be sent a request, so that case ends with
    // an alert and the row is dropped. Any other status does nothing.
    if (row->settleMentStatus == 1) {
        counterpart = group->getparticiPantIdWithArrayofGroupMember(row->strParticipantBorrowID, members);
        if (counterpart && counterpart->isUnregisterUser) {
            AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("UNREGISTERED_USER_MONEY_REQUEST"),
                                                                   L("OK_BUTTON_TEXT"));
            objSeleteSettlement.reset();
            return;
        }
    } else if (row->settleMentStatus == 2) {
        counterpart = group->getparticiPantIdWithArrayofGroupMember(row->strParticipantOweID, members);
    } else {
        return;
    }
    // Reached with null when the row's member isn't in the participant list, which is empty if
    // none was loaded.
    if (!counterpart) return;
    auto person = std::make_shared<P2pUser>();
    person->strUserName = counterpart->strGroupUserName;
    person->strMobileNumber = counterpart->strMobileNumber;
    person->profilePhotoId = counterpart->strImageId;
    person->ProfilePhotoUpdatedTime = counterpart->strImageTimeStamp;
    person->loadImage();
    auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(15, person);
    payment->transaction = std::make_shared<P2pTransactionInfo>();
    payment->transaction->strRequestId = row->strSettlementid;
    // Exactly, in decimal: a single-precision reading would be off by øre for large amounts.
    payment->transaction->strTransactionAmount = settlementAmountText(row->strAmount);
    const bool request = row->settleMentStatus == 1;
    // Replaces the 15 given at creation: 13 for a request, 12 for a payment, and 14 below when the
    // user is neither party. With user 7 and a row between 3 and 5, the result is 14.
    payment->transactionType = request ? 13 : 12;
    // The group's name closes the message after a hash sign, so a group called Trip ends it with
    // "#Trip".
    payment->updateTransactionMessage(L(request ? "SETTLEMENT_REQUEST_MESSAGE_TEXT" : "SETTLEMENT_SEND_MESSAGE_TEXT") +
                                      " #" + group->strGroupName);
    const std::string me = group->getParticipantIdofLoginUser();
    if (me != row->strParticipantBorrowID && me != row->strParticipantOweID) payment->transactionType = 14;
    payment->enumAplicationNavigation = 6;
    auto screen = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get())) amount->setInitiateP2PTransaction(payment);
    if (screen) presentViewControllerAnimatedCompletion(wrapped(screen), true);
    // Cleared even if no screen could be created; otherwise the next settlement answer would start
    // the same payment again.
    objSeleteSettlement.reset();
}

}  // namespace tovan
