/*
 * Runs the conversation with one person: a list of messages and payments by day, an input bar that
 * follows the keyboard, and a drop-down menu to send or request money. The table reads
 * arrListOfTransaction, which is replaced from the history model after a load or a sent message
 * and is followed by a reload. viewDidLoad builds the views first; appearing then starts the
 * keyboard observer and the load. Answers to requests hold the screen weakly and do nothing once
 * it is gone. Flags for sending, paging and the open menu keep overlapping actions apart.
 */
#include "people/MessageViewController.h"

#include <algorithm>
#include <cmath>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/P2PCommonLazyLoader.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2pTransactionInfo.h"
#include "people/KLV_MoneyTransferPopOver.h"
#include "people/MessageReceiveCell.h"
#include "people/MessageSendCell.h"
#include "people/P2pUser.h"
#include "people/PaymentHistoryDetailP2pViewController.h"
#include "people/detail/PersonPicture.h"
#include "platform/base/Types.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/LazypicView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"
#include "ui/ReadableGrey.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// Turns the weak reference kept by a callback into a strong one that lasts for the call. The
// result is null when the screen has been destroyed or is of another type, so it has to be tested
// before members are used.
template <class T>
std::shared_ptr<T> self(const std::weak_ptr<plat::ui::ViewController>& weak) {
    return std::dynamic_pointer_cast<T>(weak.lock());
}

// The send title while nothing can be sent: dimmed, yet readable on the white input bar.
const Color kGreyTitle = readableGrey();
const Color kActiveTitle = Color::rgb255(71, 72, 73);
const char* const kPlaceholderKey = "ADD_MESSAGE_TEXT";
constexpr double kInputBarHeight = 50;
constexpr double kPersonHeaderHeight = 70;

void showLengthAlert() {
    AppDelegate::sharedDelegate().customAlertMessageButton("", L("MAX_LENGTH_OF_MESSAGE"), L("OK_BUTTON_TEXT"));
}

// The message without line breaks and without white space at either end.
std::string trimmedMessage(const std::string& text) {
    // Line breaks are dropped with nothing put in their place: " a\nb " first becomes " ab ".
    std::string flat;
    for (char c : text)
        if (c != '\n' && c != '\r') flat += c;
    const auto first = flat.find_first_not_of(" \t");
    // Text that is empty or holds only spaces and tabs ends here, because substr with npos as its
    // start would throw. For " ab " the first position is 1 and the last 2, so the length is 2 - 1
    // + 1 = 2 and the result "ab".
    if (first == std::string::npos) return {};
    return flat.substr(first, flat.find_last_not_of(" \t") - first + 1);
}

}  // namespace

MessageViewController::MessageViewController() { setTitle(kIdentifier); }

MessageViewController::~MessageViewController() {
    removeKeyBoardNotification();
    // An answer that never reaches a screen that is gone must not leave its overlay behind.
    while (loaderShown_ > 0) hideScreenLoader();
    // The table and the menu were given this screen as a bare pointer, and either can live on
    // through another shared_ptr, as the menu does inside a running animation. Cutting the links
    // keeps them from calling a destroyed object.
    if (tblSendMesage) {
        tblSendMesage->dataSource = nullptr;
        tblSendMesage->delegate = nullptr;
    }
    if (viewPopOver) viewPopOver->callBackPopover = nullptr;
}

// Without a detail the result is 0, which matches none of the types compared in this file, so such
// a screen gets the default buttons and the plain dismissal on back.
int64_t MessageViewController::transactionType() const { return transctionDetail ? transctionDetail->transactionType : 0; }

// Tells a typed key from a longer paste by counting characters as a reader sees them, not code
// units. An emoji of two UTF-16 units, or a letter with a combining accent, is one character.
// Empty text is none.
bool MessageViewController::isSingleCharacter(const std::string& text) {
    if (text.empty()) return false;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // If ICU can't supply the iterator, only text of one UTF-16 unit counts as a single character,
    // so an emoji of two units then passes for a paste.
    if (U_FAILURE(status)) return plat::utf16Length(text) == 1;
    characters->setText(unicode);
    characters->first();
    // next() gives the end of the first character as a UTF-16 offset. For "ab" that is 1 against a
    // length of 2, hence false; for an emoji of two units both are 2, hence true.
    return characters->next() == unicode.length();
}

void MessageViewController::showScreenLoader() {
    // The count records how many overlays this screen has put up and not yet taken down, so that
    // the destructor can remove just those.
    ++loaderShown_;
    showLoader();
}

void MessageViewController::hideScreenLoader() {
    // A hide without a matching show is ignored. Otherwise the count would drop below zero and the
    // call could take down an overlay that this screen did not put up.
    if (loaderShown_ == 0) return;
    --loaderShown_;
    hideLoader();
}

// --- set-up

void MessageViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(247, 247, 247);
    createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(false, "", false, "");
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("TRANSACTION_HISTORY_TITLE_TEXT"), false, false);
    // Cleared so that the first appearance loads the conversation.
    isFromTransactionInfo = false;
    const int64_t type = transactionType();
    const int32_t origin = transctionDetail ? transctionDetail->enumAplicationNavigation : 0;
    // Types 12 and 13, and origin 5 below, get a back title but no menu button. btnRightBar and
    // btnImageView are not created for them, which is why later code tests both for null.
    if (type == 12 || type == 13) {
        customBackButton(L("PIVOT_SETTLEMENT_PAGE_HEADING_TEXT"));
    } else if (origin == 5) {
        customBackButton(L("HOME_SCREEN_TITLE"));
    } else {
        customBackButton(L("HOME_SCREEN_TITLE"));
        btnRightBar = std::make_shared<plat::ui::Button>(Rect{0, 0, 40, 40});
        btnRightBar->exclusiveTouch = true;
        btnRightBar->accessibilityIdentifier = "moneyMenu";
        btnImageView = std::make_shared<plat::ui::ImageView>(Rect{15, 5, 30, 30});
        ViewHelpers::showImageNamed(*btnImageView, "plussbutton");
        btnRightBar->addSubview(btnImageView);
        // The screen owns the button and the button owns this action; a strong reference here
        // would form a cycle and the screen would never be freed.
        std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
        btnRightBar->addTargetActionForControlEvents(
            this,
            [weak](plat::ui::Control&) {
                if (auto s = self<MessageViewController>(weak)) s->rightButtonClick();
            },
            plat::ui::ControlEvents::TouchUpInside);
        auto item = plat::ui::BarButtonItem::initWithCustomView(btnRightBar);
        item->accessibilityIdentifier = "moneyMenu";
        navigationItem.setRightBarButtonItem(item);
    }
    // Comes after the bar button is made, because the blocked states applied at its end may have
    // to disable that button.
    designScreen();
}

void MessageViewController::buildViews() {
    const double width = view()->bounds().size.width;
    // The person's header starts under the status and navigation bars, which the view lies under.
    viewHeader = std::make_shared<plat::ui::View>(Rect{0, boundsBelowBars().origin.y, width, kPersonHeaderHeight});
    viewHeader->backgroundColor = Color::whiteColor();
    imgUser = std::make_shared<LazypicView>(Rect{15, 10, 50, 50});
    lblUserName = std::make_shared<plat::ui::Label>(Rect{75, 14, width - 90, 22});
    lblMobileNumber = std::make_shared<plat::ui::Label>(Rect{75, 40, width - 90, 18});
    lblMobileNumberTop = std::make_shared<plat::ui::LayoutConstraint>("lblMobileNumberTop", 4);
    heightUserName = std::make_shared<plat::ui::LayoutConstraint>("heightUserName", 22);
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{imgUser, lblUserName, lblMobileNumber})
        viewHeader->addSubview(v);
    view()->addSubview(viewHeader);

    // The height of 0 is only a start value; layoutInputBar at the end of this method gives the
    // list the space between the header and the input bar.
    tblSendMesage = std::make_shared<plat::ui::TableView>(Rect{0, viewHeader->frame.maxY(), width, 0});
    tblSendMesage->accessibilityIdentifier = "conversation";
    tblSendMesage->registerClassForCellReuseIdentifier<MessageSendCell>(MessageSendCell::kReuseIdentifier);
    tblSendMesage->registerClassForCellReuseIdentifier<MessageReceiveCell>(MessageReceiveCell::kReuseIdentifier);
    view()->addSubview(tblSendMesage);

    viewSendMessage = std::make_shared<plat::ui::View>(Rect{0, 0, width, kInputBarHeight});
    viewSendMessage->backgroundColor = Color::whiteColor();
    textViwMessage = std::make_shared<plat::ui::TextView>(Rect{10, 7, width - 90, kInputBarHeight - 14});
    textViwMessage->accessibilityIdentifier = "message";
    lblPlaceholder = std::make_shared<plat::ui::Label>(Rect{15, 7, width - 100, kInputBarHeight - 14});
    // The placeholder is added after the text view and so lies on top of it. With interaction off,
    // a tap on it reaches the text view beneath and starts editing.
    lblPlaceholder->userInteractionEnabled = false;
    btnSendMessage = std::make_shared<plat::ui::Button>(Rect{width - 75, 7, 65, kInputBarHeight - 14});
    btnSendMessage->accessibilityIdentifier = "sendMessage";
    for (const auto& v :
         std::initializer_list<std::shared_ptr<plat::ui::View>>{textViwMessage, lblPlaceholder, btnSendMessage})
        viewSendMessage->addSubview(v);
    view()->addSubview(viewSendMessage);
    // The two constraints hold the numbers from which layoutInputBar works out the frames: the
    // height of the bar, and how far it is lifted off the bottom. Changing a constant shows only
    // after that method has run, and both must exist before its first call.
    messageViewHeight = std::make_shared<plat::ui::LayoutConstraint>("messageViewHeight", kInputBarHeight);
    sendMessageViewBottom = std::make_shared<plat::ui::LayoutConstraint>("sendMessageViewBottom", 0);
    layoutInputBar();
}

void MessageViewController::layoutInputBar() {
    // The other views are used without a test, since buildViews creates them all before it calls
    // this method.
    if (!viewSendMessage) return;
    const Rect bounds = view()->bounds();
    const double barHeight = messageViewHeight->constant;
    // The layout works upwards from the bottom. With a view height of 800, a keyboard of 300 and a
    // bar of 50, the bar starts at 450; under a header that ends at 134 the list is then 316 high.
    const double barTop = bounds.size.height - sendMessageViewBottom->constant - barHeight;
    viewSendMessage->frame = Rect{0, barTop, bounds.size.width, barHeight};
    textViwMessage->frame.size.height = barHeight - 14;
    lblPlaceholder->frame.size.height = barHeight - 14;
    // The button keeps its own height and stays 7 above the lower edge while the bar grows. At a
    // height of 36 its top is at 7 in a bar of 50, and at 37 in a bar of 80.
    btnSendMessage->frame.origin.y = barHeight - 7 - btnSendMessage->frame.size.height;
    const double listTop = viewHeader->frame.maxY();
    // When the keyboard and a tall bar leave no room under the header, the list gets height 0
    // instead of a negative one.
    tblSendMesage->frame = Rect{0, listTop, bounds.size.width, std::max(0.0, barTop - listTop)};
}

void MessageViewController::designScreen() {
    // viewHeader is the first view that buildViews creates, so it serves as the sign that the
    // views exist and must not be added a second time.
    if (!viewHeader) buildViews();
    designHeader();

    tblSendMesage->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));
    tblSendMesage->backgroundColor = Color::whiteColor();
    tblSendMesage->separatorColor = Color::clearColor();
    tblSendMesage->dataSource = this;
    tblSendMesage->delegate = this;
    // Taps on the list put the keyboard away; the rows' buttons still get theirs.
    auto tap = std::make_shared<plat::ui::TapGestureRecognizer>();
    tap->cancelsTouchesInView = false;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    tap->addTargetAction(this, [weak](plat::ui::GestureRecognizer&) {
        if (auto s = self<MessageViewController>(weak)) s->hideKeyBoard();
    });
    tblSendMesage->addGestureRecognizer(tap);

    designInput();
    // Has to come last: it switches off the input bar and Send, whose normal state is set up just
    // before.
    applyBlockedStates();
}

void MessageViewController::designHeader() {
    imgUser->layer.cornerRadius = imgUser->frame.size.width / 2;
    imgUser->layer.borderWidth = 1;
    imgUser->layer.borderColor = Color::rgb255(197, 197, 197);
    imgUser->setClipsToBounds(true);
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    imageListener_ = detail::showPersonPictureWhenLoaded(imgUser, person);
    const std::string name = person ? person->strUserName.value_or("") : std::string();
    lblUserName->font = Font::fontWithNameSize("FedraSansStd-Light", 16);
    lblUserName->setText(name);
    lblMobileNumber->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    lblMobileNumber->setText("+47 " + (person ? person->strMobileNumber.value_or("") : std::string()));
    // Without a name the phone number takes its place: the name label shrinks to nothing and the
    // number gets the larger font.
    if (name.empty()) {
        lblMobileNumberTop->constant = 2;
        heightUserName->constant = 0;
        lblMobileNumber->font = Font::fontWithNameSize("FedraSansStd-Light", 16);
    }
    lblUserName->frame.size.height = heightUserName->constant;
    // With a name the number's top is 14 + 22 + 4 = 40, the value it was created with; without one
    // it moves up to 14 + 0 + 2 = 16.
    lblMobileNumber->frame.origin.y = lblUserName->frame.origin.y + heightUserName->constant + lblMobileNumberTop->constant;
}

void MessageViewController::designInput() {
    textViwMessage->layer.cornerRadius = 5;
    textViwMessage->layer.borderWidth = 1;
    textViwMessage->layer.borderColor = Color::rgb255(200, 200, 200);
    textViwMessage->font = Font::fontWithNameSize("FedraSansStd-Light", 15);
    textViwMessage->textAlignment = plat::ui::TextAlignment::Center;
    textViwMessage->delegate = this;
    lblPlaceholder->font = textViwMessage->font;
    lblPlaceholder->textColor = Color::rgb255(101, 102, 105);
    lblPlaceholder->textAlignment = plat::ui::TextAlignment::Center;
    lblPlaceholder->setText(L(kPlaceholderKey));

    btnSendMessage->setTitleForState(L("SEND_TEXT"), plat::ui::ControlState::Normal);
    btnSendMessage->titleLabel->font = Font::fontWithNameSize("FedraSansStd-Medium", 15);
    // The input starts out empty, so there is nothing to send until textViewDidChange sees text.
    setSendButtonEnabled(false);
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    btnSendMessage->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = self<MessageViewController>(weak)) s->btnMessageClick();
        },
        plat::ui::ControlEvents::TouchUpInside);
}

// Keeps the enabled state and the title colour in step. It leaves userInteractionEnabled alone,
// which the length check switches separately; the button has to have both before it reacts.
void MessageViewController::setSendButtonEnabled(bool enabled) {
    btnSendMessage->enabled = enabled;
    btnSendMessage->setTitleColorForState(enabled ? kActiveTitle : kGreyTitle, plat::ui::ControlState::Normal);
}

// A blocked person (fraud) or a deleted profile cannot be written to; a deleted profile can
// still be paid. A person without a profile who has not begun registering cannot be written to.
void MessageViewController::applyBlockedStates() {
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    if (!person) return;
    // A missing status becomes an empty string, which matches no code below and so blocks nothing.
    const std::string account = person->accountStatus.value_or("");
    const std::string profile = person->profileStatus.value_or("");
    if (account == "200" || profile == "300") {
        if (btnRightBar) btnRightBar->enabled = false;
        if (auto item = navigationItem.rightBarButtonItem()) item->enabled = false;
        setSendButtonEnabled(false);
        // Disabling Send alone would not last, because textViewDidChange enables it as soon as
        // there is text. With the whole bar switched off, the user can't begin to type.
        viewSendMessage->userInteractionEnabled = false;
        // Has to follow the lines that disable the menu, since both kinds of status pass through
        // the same branch and this one gives the menu back.
        if (profile == "300") {
            if (btnRightBar) btnRightBar->enabled = true;
            if (auto item = navigationItem.rightBarButtonItem()) item->enabled = true;
        }
    }
    // A missing profile id turns into an empty string, not "0", and so doesn't block the input
    // here.
    if (person->strProfileId.value_or("") == "0" && profile != "100") {
        viewSendMessage->userInteractionEnabled = false;
        setSendButtonEnabled(false);
    }
}

void MessageViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // A non-zero id means that the observer is already registered. Adding another would overwrite
    // the id, and the first observer could no longer be removed.
    if (keyboardObserver_) return;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    keyboardObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        this, plat::ui::KeyboardWillChangeFrameNotification, [weak](const plat::Notification& n) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            // What the keyboard covers at the end: nothing once it has left the screen (its
            // end frame then lies below the screen with its full height).
            const auto end = plat::ui::keyboardFrameFromUserInfo(n.userInfo, plat::ui::KeyboardFrameEndUserInfoKey);
            const double screen = plat::ui::Screen::mainScreen().bounds.size.height;
            // On a screen 800 high, a keyboard that ends at y 500 with height 300 covers 300; one
            // that ends at y 800 covers 0. The clamp also keeps an end frame further down from
            // giving a negative height.
            s->changekeyBoardforMessage(std::clamp(screen - end.origin.y, 0.0, end.size.height));
        });
}

void MessageViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    // The flag is set when a receipt is opened, so coming back from it skips one load and leaves
    // the list where it was. It is cleared straight afterwards, and the next appearance loads
    // again.
    if (!isFromTransactionInfo) retriveTransactionRecords();
    isFromTransactionInfo = false;
}

void MessageViewController::viewDidDisappear(bool animated) {
    BaseViewViewController::viewDidDisappear(animated);
    removeKeyBoardNotification();
}

void MessageViewController::removeKeyBoardNotification() {
    // Leaving the screen can reach this method more than once: before navigation, on disappearing
    // and on destruction. The zero id makes the repeats do nothing and lets viewWillAppear
    // register anew.
    if (!keyboardObserver_) return;
    plat::NotificationCenter::defaultCenter().removeObserver(keyboardObserver_);
    keyboardObserver_ = 0;
}

// --- loading

void MessageViewController::retriveTransactionRecords() {
    showScreenLoader();
    // The refresh, the older pages and the send path share one loader, and so one history model;
    // whichever needs it first creates it.
    if (!lazyLoaderForLatestTransaction) lazyLoaderForLatestTransaction = P2PCommonLazyLoader::initWithType(9);
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    lazyLoaderForLatestTransaction->refreshTableWithParamAndCompletionHandler(
        P2PCommonLazyLoader::Params{{"user", person}},
        [weak](std::optional<P2PCommonLazyLoader::Rows> rows, std::shared_ptr<ResponseInfo> info,
               std::optional<P2PCommonLazyLoader::Extras> extras) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            // The overlay was put up for this very call, so it comes down before the test for a
            // dropped answer; behind that test it would stay up when the answer is dropped.
            s->hideScreenLoader();
            // Dropped because a page is under way: that page's answer updates the list.
            if (P2PCommonLazyLoader::isDroppedAnswer(extras)) return;
            // The model is taken from the loader again after each answer that counts. If it has no
            // list yet, the array shown so far stays in place.
            s->transctionHistoryBMO = s->lazyLoaderForLatestTransaction->transactionHistory();
            if (s->transctionHistoryBMO && s->transctionHistoryBMO->transactionHistory)
                s->arrListOfTransaction = s->transctionHistoryBMO->transactionHistory;
            // The model's list may have changed even when the answer is an error: the table
            // always follows it.
            s->tblSendMesage->reloadData();
            if (rows && info && info->isSuccess()) {
                // Only a successful load with rows jumps to the end of the list. After an error
                // the user keeps the current position.
                if (s->arrListOfTransaction && !s->arrListOfTransaction->empty()) s->reloadScrollToBottomPositon(false);
                return;
            }
            ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, true, [](bool) {});
        });
}

void MessageViewController::fetchNextTransactionRecords() {
    // Set before the request, so that further drags start nothing until its answer has come.
    // Unlike the refresh, loading older rows puts up no overlay, and the user can go on reading
    // meanwhile.
    isWebserviceCall = true;
    if (!lazyLoaderForLatestTransaction) lazyLoaderForLatestTransaction = P2PCommonLazyLoader::initWithType(9);
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    lazyLoaderForLatestTransaction->updateTableWithParamAndCompletionHandler(
        P2PCommonLazyLoader::Params{{"user", person}},
        [weak](std::optional<P2PCommonLazyLoader::Rows> rows, std::shared_ptr<ResponseInfo> info,
               std::optional<P2PCommonLazyLoader::Extras> extras) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            // Every ending, the dropped one included, lets the next drag load again.
            s->isWebserviceCall = false;
            if (P2PCommonLazyLoader::isDroppedAnswer(extras)) return;
            s->transctionHistoryBMO = s->lazyLoaderForLatestTransaction->transactionHistory();
            if (s->transctionHistoryBMO && s->transctionHistoryBMO->transactionHistory)
                s->arrListOfTransaction = s->transctionHistoryBMO->transactionHistory;
            // The list keeps its offset: older rows come in above what is shown.
            const plat::ui::Point offset = s->tblSendMesage->contentOffset();
            s->tblSendMesage->reloadData();
            s->tblSendMesage->setContentOffset(offset);
            if (rows && info && info->isSuccess()) return;
            ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, true, [](bool) {});
        });
}

void MessageViewController::scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView,
                                                                                      plat::ui::Point,
                                                                                      plat::ui::Point*) {
    // This screen is the delegate of both the table and the text view, so the sender is checked
    // before anything is loaded.
    if (&scrollView != tblSendMesage.get()) return;
    // A negative offset means that the list is pulled down past its top. The pull has to exceed
    // kLoadOlderPull when the drag ends, so a small bounce at the top loads nothing.
    if (scrollView.contentOffset().y < -kLoadOlderPull && !isWebserviceCall) fetchNextTransactionRecords();
}

void MessageViewController::reloadScrollToBottomPositon(bool animated) {
    // Content 1000 high in a list of 400 scrolls to 600. Content of 300 would give -100, which the
    // maximum turns into 0, so a short conversation stays at the top.
    const double bottom = tblSendMesage->contentSize.height - tblSendMesage->frame.size.height;
    tblSendMesage->setContentOffsetAnimated({0, std::max(0.0, bottom)}, animated);
}

// --- the money menu

void MessageViewController::rightButtonClick() {
    hideKeyBoard();
    // The flag becomes true only when the opening animation has ended, so this branch closes a
    // menu that is fully open. It is cleared before the closing animation starts.
    if (isSelectPopOver) {
        isSelectPopOver = false;
        dismissPopover();
        return;
    }
    rotateBarButtonItem(true);
    // Takes down a menu that may be left from before, so that the screen holds one at most.
    removePopOver();
    // The menu drops down from under the bars, over the person's header and the list.
    const Rect bounds = boundsBelowBars();
    viewPopOver = std::make_shared<KLV_MoneyTransferPopOver>(bounds);
    viewPopOver->designPopOverScreenWithImageDataWithHeightOfPopover({L("SEND_MONEY_TEXT"), L("REQUEST_MONEY_TEXT")},
                                                                     {"icntovanmenu", "icnrequestmenu"}, 110);
    viewPopOver->setClipsToBounds(true);
    viewPopOver->callBackPopover = this;
    viewPopOver->alpha = 1;
    // The menu starts a full height above its place and slides down. With bounds that begin at 64
    // and are 736 high, it starts at -672 and ends at 64.
    viewPopOver->frame.origin.y = bounds.origin.y - bounds.size.height;
    view()->addSubview(viewPopOver);
    viewPopOver->imgBackground->alpha = 0;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    // The copy keeps the menu alive until the animation has ended, even if removePopOver resets
    // the member in the meantime.
    auto popover = viewPopOver;
    plat::ui::View::animate(
        kPopoverDuration, 0, 0,
        [this, popover, bounds] {
            // The bar items and the list are off while the menu moves, so a second tap can't start
            // another animation; the completion switches them on again.
            disableButtons(true);
            popover->frame.origin = bounds.origin;
        },
        [weak, popover](bool) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            s->disableButtons(false);
            popover->imgBackground->backgroundColor = Color::blackColor();
            popover->imgBackground->alpha = popover->lessIos8 ? 0.2 : 0.7;
            // Only the current menu may count as open. If it was removed or replaced during the
            // animation, the late completion must not set the flag.
            if (s->viewPopOver == popover) s->isSelectPopOver = true;
        });
}

void MessageViewController::dismissPopover() {
    rotateBarButtonItem(false);
    if (!viewPopOver) return;
    auto popover = viewPopOver;
    popover->imgBackground->backgroundColor = Color::clearColor();
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    const double height = view()->bounds().size.height;
    plat::ui::View::animate(
        kPopoverDuration, 0, 0,
        [this, popover, height] {
            // The target is minus the height of the whole view, which takes the menu completely
            // out of sight above the top edge.
            popover->frame.origin.y = -height;
            disableButtons(true);
        },
        [weak, popover](bool) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            // The menu is removed only when it has left the screen, and only if it is still the
            // one that this animation moved.
            if (s->viewPopOver == popover) s->removePopOver();
            s->disableButtons(false);
        });
}

void MessageViewController::removePopOver() {
    if (viewPopOver) {
        while (!viewPopOver->subviews().empty()) viewPopOver->subviews().back()->removeFromSuperview();
        // An animation may still hold the menu after the member is reset, so its link back to this
        // screen is cut first.
        viewPopOver->callBackPopover = nullptr;
        viewPopOver->removeFromSuperview();
        viewPopOver.reset();
    }
    isSelectPopOver = false;
}

void MessageViewController::rotateBarButtonItem(bool open) {
    // Conversations opened without the menu button have no picture to turn.
    if (!btnImageView) return;
    auto image = btnImageView;
    plat::ui::View::animate(0.4, 0, plat::ui::AnimationOptions::CurveLinear, [image, open] {
        // Opening turns the picture by 45 degrees, with about 0.707 for both cosine and sine.
        // Closing uses angle 0, which gives the identity matrix and so the upright picture.
        const double angle = open ? M_PI / 4 : 0;
        image->transform = {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
    });
}

void MessageViewController::disableButtons(bool disable) {
    for (const auto& item : {navigationItem.leftBarButtonItem(), navigationItem.rightBarButtonItem()}) {
        // Either item can be missing; the right one is not set for types 12 and 13 or origin 5.
        if (!item) continue;
        item->enabled = !disable;
        // The right item wraps a button of its own, so that view is switched along with the item.
        if (item->customView) item->customView->userInteractionEnabled = !disable;
    }
    tblSendMesage->userInteractionEnabled = !disable;
}

void MessageViewController::tableViewDidselectIndexpath(int64_t row) {
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    if (!person) return;
    int64_t type = 0;
    // The rows follow the order of the titles passed in rightButtonClick: 0 sends money as type 7,
    // 1 requests it as type 8. A change of order there has to be made here as well.
    if (row == 0) {
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("MessageScreen", "Start payment", 11);
        type = 7;
    } else if (row == 1) {
        if (!person->checkUserStatus()) return;  // its alert says why; the menu stays open
        type = 8;
    } else {
        return;
    }
    initiatePayment(P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, person));
    dismissPopover();
}

void MessageViewController::initiatePayment(const std::shared_ptr<P2PPaymentInfo>& payment) {
    // Keyboard notifications reach every registered observer, so without this the keyboard of the
    // payment screen could still move the input bar here. viewWillAppear registers again on
    // return.
    removeKeyBoardNotification();
    auto screen = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
    if (!screen) return;
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get())) {
        amount->setInitiateP2PTransaction(payment);
        amount->isFromTransactionHistory = true;
    }
    // The payment flow is presented over the conversation, not pushed, and so needs a navigation
    // controller of its own for its further steps.
    auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
    removeNavigationBarDefaultLine(navigation.get());
    presentViewControllerAnimatedCompletion(navigation, true);
}

// --- the message input

bool MessageViewController::isValidMessageLengthWithTextView(const plat::ui::TextView& textView) {
    // A text of exactly kMaxMessageLength units still passes. A longer one shows the alert here,
    // so callers only have to stop.
    if (plat::utf16Length(textView.text()) <= kMaxMessageLength) return true;
    showLengthAlert();
    return false;
}

bool MessageViewController::textViewShouldBeginEditing(plat::ui::TextView& textView) {
    // Remembered so that hideKeyBoard can end the editing. The pointer doesn't own the view; it
    // refers to the input field, which lives as long as the screen holds it.
    textViewTemp = &textView;
    textView.textAlignment = plat::ui::TextAlignment::Left;
    lblPlaceholder->hidden = true;
    return true;
}

// The limit counts UTF-16 units, as the service does: an emoji counts 2. A typed key that
// would pass the limit is refused; a paste is taken and refused at send time.
bool MessageViewController::textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView,
                                                                           plat::ui::Range range,
                                                                           const std::string& text) {
    const size_t current = plat::utf16Length(textView.text());
    // Gives the length after the edit: 10 units with 3 replaced by "ab" make 10 - 3 + 2 = 9. The
    // lengths are unsigned, so the minimum keeps a range longer than the text from wrapping round
    // to a huge number.
    const size_t after = current - std::min(current, static_cast<size_t>(range.length)) + plat::utf16Length(text);
    // The last condition lets an edit through that doesn't lengthen the text. After a paste beyond
    // the limit, the user can thus still replace a selected character with a typed one; deletions
    // arrive as empty text and pass as well.
    if (!text.empty() && isSingleCharacter(text) && after > kMaxMessageLength && after > current) {
        showLengthAlert();
        btnSendMessage->userInteractionEnabled = false;
        btnSendMessage->setTitleColorForState(kGreyTitle, plat::ui::ControlState::Normal);
        return false;
    }
    // Any accepted edit lifts the block that a refused key has put on the button. The title colour
    // comes back through textViewDidChange.
    btnSendMessage->userInteractionEnabled = true;
    return true;
}

void MessageViewController::textViewDidChange(plat::ui::TextView& textView) {
    lblPlaceholder->hidden = true;
    // While a message is under way, typing must not switch Send on again; its answer does that.
    // Emptying the field switches it off in either case.
    if (!textView.text().empty() && !isSendingMessage) setSendButtonEnabled(true);
    else if (textView.text().empty()) setSendButtonEnabled(false);
    updateFrameOfMessage(textView);
}

void MessageViewController::textViewDidEndEditing(plat::ui::TextView& textView) {
    // Typed text keeps its left alignment when editing ends; only an empty field goes back to the
    // centred placeholder.
    if (textView.text().empty()) {
        textView.textAlignment = plat::ui::TextAlignment::Center;
        lblPlaceholder->hidden = false;
    }
    updateFrameOfMessage(textView);
}

void MessageViewController::updateFrameOfMessage(plat::ui::TextView& textView) {
    const double content = textView.contentSize().height;
    // The 14 is the margin of 7 above and below the field, so content of 36 gives a bar of 50 and
    // content of 60 one of 74. From 80 on the bar keeps its last height and the text scrolls
    // inside it.
    if (content < 80) messageViewHeight->constant = content + 14;
    layoutInputBar();
}

void MessageViewController::changekeyBoardforMessage(double keyboardHeight) {
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    plat::ui::View::animate(
        kKeyboardDuration, 0, plat::ui::AnimationOptions::CurveLinear,
        [this, keyboardHeight] {
            sendMessageViewBottom->constant = keyboardHeight;
            layoutInputBar();
        },
        [weak](bool) {
            // Runs after the list has its new height, because the scroll target is worked out from
            // that height.
            if (auto s = self<MessageViewController>(weak)) s->reloadScrollToBottomPositon(true);
        });
}

void MessageViewController::hideKeyBoard() {
    // textViewTemp stays null until the field has been edited once, hence the test before the
    // keyboard is put away.
    if (textViewTemp && textViewTemp->isFirstResponder()) textViewTemp->resignFirstResponder();
    if (textViwMessage && textViwMessage->text().empty()) lblPlaceholder->hidden = false;
    if (sendMessageViewBottom) {
        // The bar drops at once and doesn't wait for the keyboard notification, whose observer may
        // be removed right after this call when a receipt or a payment opens.
        sendMessageViewBottom->constant = 0;
        layoutInputBar();
    }
}

void MessageViewController::btnMessageClick() {
    // The sending flag is tested first, so a tap during a send does nothing and brings up no
    // length alert. The length check is what stops a paste that was let in over the limit.
    if (isSendingMessage || !isValidMessageLengthWithTextView(*textViwMessage)) return;
    setSendButtonEnabled(false);
    const std::string typed = textViwMessage->text();
    // The trimmed form only decides whether there is anything to send; the model is handed the
    // text as typed. For a message of blanks, Send stays off until the text changes.
    if (trimmedMessage(typed).empty()) return;
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    if (!person) return;
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("send_logg page", "New message", 11);
    if (!transctionHistoryBMO) {
        if (!lazyLoaderForLatestTransaction) lazyLoaderForLatestTransaction = P2PCommonLazyLoader::initWithType(9);
        transctionHistoryBMO = lazyLoaderForLatestTransaction->transactionHistory();
    }
    // Before the first page there is no model yet: the message goes through one of its own,
    // and the next refresh shows it.
    auto model = transctionHistoryBMO ? transctionHistoryBMO : std::make_shared<PeopleTransctionHistoryBMO>();
    // Set before the call, so that neither another tap nor further typing can start a second send
    // while this one is open.
    isSendingMessage = true;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    // The callback holds the model as well, since one made just for this message has no other
    // owner and has to live until its answer comes.
    model->sendMessageAndreceiverMoberNumberWithCompletionHandler(
        typed, person->strMobileNumber.value_or(""),
        [weak, model](std::shared_ptr<ResponseInfo>, std::shared_ptr<PeopleTransctionHistoryBMO::Sections> sections) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            // Every ending gives the input back: a failure keeps the text for another try.
            s->isSendingMessage = false;
            // Missing sections mean that the send failed. Send becomes active again only if there
            // is still text in the field.
            if (!sections) {
                s->btnSendMessage->userInteractionEnabled = true;
                s->setSendButtonEnabled(!s->textViwMessage->text().empty());
                return;
            }
            // Only the model behind the list may replace it. If the message went through one of
            // its own, or a load has brought in another model meanwhile, the list on screen stays
            // as it is.
            if (model == s->transctionHistoryBMO) s->arrListOfTransaction = sections;
            s->tblSendMesage->reloadData();
            s->textViwMessage->setText("");
            s->setSendButtonEnabled(false);
            // While the user is still in the field the placeholder stays hidden, as it does at the
            // start of editing.
            if (!s->textViwMessage->isFirstResponder()) s->lblPlaceholder->hidden = false;
            // Measured again so that the bar shrinks back from the height of a long message,
            // before the scroll target is worked out.
            s->updateFrameOfMessage(*s->textViwMessage);
            s->reloadScrollToBottomPositon(true);
        });
}

// --- the list

int64_t MessageViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    return arrListOfTransaction ? static_cast<int64_t>(arrListOfTransaction->size()) : 0;
}

int64_t MessageViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    // A missing list or an index outside it counts as an empty section, so the table gets 0 rows
    // and no access goes past the end.
    if (!arrListOfTransaction || section < 0 || static_cast<size_t>(section) >= arrListOfTransaction->size()) return 0;
    return static_cast<int64_t>((*arrListOfTransaction)[static_cast<size_t>(section)].rows.size());
}

// Gives the row for a table position, or null for one that the list doesn't have. Negative values
// are turned away before the conversion to an unsigned type. Callers test the result, since a
// position may no longer fit after the list has been replaced.
std::shared_ptr<P2pTransactionInfo> MessageViewController::rowAt(const plat::ui::IndexPath& indexPath) const {
    if (!arrListOfTransaction || indexPath.section < 0 || indexPath.row < 0) return nullptr;
    const auto section = static_cast<size_t>(indexPath.section);
    if (section >= arrListOfTransaction->size()) return nullptr;
    const auto& rows = (*arrListOfTransaction)[section].rows;
    const auto row = static_cast<size_t>(indexPath.row);
    return row < rows.size() ? rows[row] : nullptr;
}

double MessageViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) { return kHeaderHeight; }

std::shared_ptr<plat::ui::View> MessageViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                       int64_t section) {
    const double width = tableView.frame.size.width;
    auto header = std::make_shared<plat::ui::View>(Rect{0, 0, width, kHeaderHeight});
    header->backgroundColor = Color::whiteColor();
    header->alpha = 0.8;
    std::string day;
    if (arrListOfTransaction && section >= 0 && static_cast<size_t>(section) < arrListOfTransaction->size())
        day = (*arrListOfTransaction)[static_cast<size_t>(section)].day;
    // A section without a day gets an empty heading and is not passed to the date conversion.
    const std::string text = day.empty() ? std::string()
                                         : Utils::relativeDateStringForDateWithdateForatterToconvert(day, "dd.MM.yyyy",
                                                                                                      "dd.MM.yyyy");
    const Font font = Font::fontWithNameSize("FedraSansStd-Light", 12);
    const double w = Utils::getSizeOftheStringWithFontWithSize(text, font, {width, kHeaderHeight}).width;
    auto line = std::make_shared<plat::ui::View>(Rect{0, kHeaderHeight / 2, width, 1});
    line->backgroundColor = Color::rgb255(178, 179, 183);
    header->addSubview(line);
    auto pill = std::make_shared<plat::ui::View>(Rect{(width - (w + 20)) / 2, 0, w + 30, kHeaderHeight});
    // The white background hides the line behind the day, so the line seems to break around the
    // text. For that the pill has to be added after the line.
    pill->backgroundColor = Color::whiteColor();
    auto label = std::make_shared<plat::ui::Label>(Rect{2, 4, w + 30, kHeaderHeight - 8});
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->font = font;
    label->textColor = Color::rgb255(101, 102, 105);
    label->setText(text);
    pill->addSubview(label);
    header->addSubview(pill);
    return header;
}

double MessageViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    const auto row = rowAt(indexPath);
    if (!row) return 0;
    // Width and font come from the cell class, so the text is measured with the same values that
    // class offers for showing it. The height of 1e9 is in effect no limit; only the width makes
    // the text wrap.
    const double width = TransactionHistoryCell::messageWidth(plat::ui::Screen::mainScreen().bounds.size.width);
    const double text =
        Utils::getSizeOftheStringWithFontWithSize(row->strMessage, TransactionHistoryCell::messageFont(), {width, 1e9}).height;
    // The fixed 41 and 70 leave room for what surrounds the message: a text 18 high gives a row of
    // 129. They have to be kept in step with the layout of the cells.
    double height = text + 41 + 70;
    // Only a request from the other person that is still pending gets the extra space for the
    // accept and reject buttons.
    if (row->strCategory != "Sent" && row->strType == "300" && row->strTransactionStatus == "5")
        height += kAcceptRejectHeight;
    return height;
}

std::shared_ptr<plat::ui::TableViewCell> MessageViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    const auto row = rowAt(indexPath);
    // An empty person to stand in when there is none. It is static so that the reference below
    // stays valid, and the cells can be filled without a test for null.
    static const P2pUser kNobody;
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    const P2pUser& counterpart = person ? *person : kNobody;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    const auto wire = [this, weak](const std::shared_ptr<plat::ui::Button>& button,
                                   void (MessageViewController::*action)(plat::ui::View&)) {
        // Cells are reused, so the button may still carry the action from an earlier row. Without
        // the removal, one tap would run the action once for each time the cell was shown.
        button->removeTargetActionForControlEvents(this, plat::ui::ControlEvents::TouchUpInside);
        // The button owns the action below; holding it weakly there keeps the button from keeping
        // itself alive.
        std::weak_ptr<plat::ui::Button> pressed = button;
        button->addTargetActionForControlEvents(
            this,
            [weak, pressed, action](plat::ui::Control&) {
                auto s = self<MessageViewController>(weak);
                auto b = pressed.lock();
                if (s && b) ((*s).*action)(*b);
            },
            plat::ui::ControlEvents::TouchUpInside);
    };
    if (row && row->strCategory == "Sent") {
        auto cell = std::dynamic_pointer_cast<MessageSendCell>(
            tableView.dequeueReusableCellWithIdentifier(MessageSendCell::kReuseIdentifier));
        cell->updateTransctionHistoryCellWithProfileInfo(*row, counterpart);
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        cell->transactionDetailBtn->accessibilityIdentifier = "receipt";
        wire(cell->transactionDetailBtn, &MessageViewController::transactionDetailClickTouchUpinsight);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MessageReceiveCell>(
        tableView.dequeueReusableCellWithIdentifier(MessageReceiveCell::kReuseIdentifier));
    // The table needs a cell even when the row is missing. Such a cell is not filled, and its
    // height is 0.
    if (row) cell->updateTransctionHistoryCellWithProfileInfo(*row, counterpart);
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    cell->transactionDetailBtn->accessibilityIdentifier = "receipt";
    wire(cell->transactionDetailBtn, &MessageViewController::transactionDetailClickTouchUpinsight);
    wire(cell->acceptRequest, &MessageViewController::acceptButtonClicked);
    wire(cell->rejectRequest, &MessageViewController::rejectButtonClicked);
    return cell;
}

// --- row actions

std::optional<plat::ui::IndexPath> MessageViewController::indexPathOfButton(plat::ui::View& button) const {
    // Walks up from the button to the cell around it and asks the table for that cell's position
    // at the time of the tap. A position stored when the cell was wired could be out of date once
    // older rows have been added.
    for (plat::ui::View* v = &button; v; v = v->superview())
        if (auto* cell = dynamic_cast<plat::ui::TableViewCell*>(v)) return tblSendMesage->indexPathForCell(cell);
    return std::nullopt;
}

void MessageViewController::transactionDetailClickTouchUpinsight(plat::ui::View& button) {
    const auto path = indexPathOfButton(button);
    const auto row = path ? rowAt(*path) : nullptr;
    if (!row) return;
    hideKeyBoard();
    showScreenLoader();
    // Set before the answer, so that the return from the receipt finds it and keeps the list. The
    // failure branch takes it back.
    isFromTransactionInfo = true;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    row->getTransactionDetailCompleteHandler(row->strTransactionId, [weak, row](std::shared_ptr<ResponseInfo> info) {
        auto s = self<MessageViewController>(weak);
        if (!s) return;
        s->hideScreenLoader();
        if (!info || !info->isSuccess()) {
            s->isFromTransactionInfo = false;  // no receipt opened: the next appearance reloads
            ErrorHandler::instance().handleErrorWithCompletion(info, [](bool) {});
            return;
        }
        auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(s->transactionType(),
                                                                               s->transctionDetail->p2pUser);
        payment->transaction = row;
        s->navigateToMessageDetailScreen(payment);
    });
}

void MessageViewController::navigateToMessageDetailScreen(const std::shared_ptr<P2PPaymentInfo>& payment) {
    removeKeyBoardNotification();
    auto screen = instantiateShellScreen(PaymentHistoryDetailP2pViewController::kStoryboard,
                                         PaymentHistoryDetailP2pViewController::kIdentifier);
    if (auto* receipt = dynamic_cast<PaymentHistoryDetailP2pViewController*>(screen.get()))
        receipt->setTransctionDetail(payment);
    // Without a screen or a navigation controller nothing opens and the conversation stays in
    // front.
    if (screen && navigationController()) navigationController()->pushViewControllerAnimated(screen, true);
}

void MessageViewController::acceptButtonClicked(plat::ui::View& button) {
    const auto path = indexPathOfButton(button);
    if (const auto row = path ? rowAt(*path) : nullptr) acceptMoneyRequest(row);
}

void MessageViewController::acceptMoneyRequest(const std::shared_ptr<P2pTransactionInfo>& row) {
    hideKeyBoard();
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    if (!person) return;
    // Code "200" on either the account or the profile ends here with an alert, before a payment is
    // made up. A missing status becomes an empty string and passes.
    if (person->accountStatus.value_or("") == "200" || person->profileStatus.value_or("") == "200") {
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("FRAUD_MESSAGE"), L("OK_BUTTON_TEXT"));
        return;
    }
    auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(9, person);
    // Unlike a payment begun from the menu, this one carries the row of the request that it
    // answers.
    payment->transaction = row;
    initiatePayment(payment);
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Homescreen", "Start payment", 11);
}

void MessageViewController::rejectButtonClicked(plat::ui::View& button) {
    const auto path = indexPathOfButton(button);
    const auto row = path ? rowAt(*path) : nullptr;
    if (!row) return;
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("REJECT_PAYMENT_REQUEST_TITLE"), L("REJECT_PAYMENT_REQUEST_SUBTITLE"), 1, L("YES_TEXT"), std::nullopt,
        {L("NO_TEXT")});
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    alert->showWithDismissHandler([weak, row](int64_t index, const std::string&) {
        auto s = self<MessageViewController>(weak);
        // Only index 0 goes on to reject; any other answer leaves the request as it was.
        if (!s || index != 0) return;
        s->showScreenLoader();
        row->rejectTransactionCompleteHandler(row->strTransactionId, [weak, row](std::shared_ptr<ResponseInfo> info) {
            auto s = self<MessageViewController>(weak);
            if (!s) return;
            s->hideScreenLoader();
            if (info && info->isSuccess()) {
                // Drawing the row again makes the table ask for its height and cell once more, so
                // both follow the status that the row has by then.
                s->reloadTableCell(row);
                return;
            }
            ErrorHandler::instance().handleErrorWithCompletion(info, [](bool) {});
        });
    });
}

// Looks the row up again instead of using the position of the tap, since the list may have grown
// during the request. Rows are compared as objects: if a load has put new ones in their place,
// none matches and nothing is redrawn.
void MessageViewController::reloadTableCell(const std::shared_ptr<P2pTransactionInfo>& row) {
    if (!arrListOfTransaction) return;
    for (size_t s = 0; s < arrListOfTransaction->size(); ++s) {
        const auto& rows = (*arrListOfTransaction)[s].rows;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r] != row) continue;
            tblSendMesage->reloadRowsAtIndexPathsWithRowAnimation({plat::ui::IndexPath{static_cast<int64_t>(s),
                                                                                       static_cast<int64_t>(r)}},
                                                                  plat::ui::TableViewRowAnimation::None);
            return;
        }
    }
}

// --- back, by how the conversation was opened

void MessageViewController::backButtonClickForHome() {
    const int64_t type = transactionType();
    // Type 15 goes back one step in the navigation controller it belongs to; the other types below
    // are closed by dismissal.
    if (type == 15) {
        if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
        return;
    }
    if (type == 1 || type == 2) {
        // Opened from the contact search: the payment flow and the search both close.
        auto* presenter = presentingViewController();
        auto keep = presenter ? presenter->shared_from_this() : nullptr;
        // The conversation closes first, without animation, and its completion then closes the
        // screen that presented it. The shared pointer keeps that screen alive in between.
        dismissViewControllerAnimatedCompletion(false, [keep] {
            if (keep) keep->dismissViewControllerAnimatedCompletion(true);
        });
        return;
    }
    dismissViewControllerAnimatedCompletion(true);
    // These two types also clear the external payment and announce "gotoHome"; both happen right
    // after the dismissal is started, not when it has finished.
    if (type == 6 || type == 11) {
        AppDelegateExtension::sharedManager().makeExternalPaymentNil();
        plat::NotificationCenter::defaultCenter().post("gotoHome");
    }
}

}  // namespace tovan
