/*
 * Runs the screen where an amount and a message are entered before money is sent, requested or
 * paid to a merchant. Merchant mode works on initiateP2bTransaction, the other modes on
 * initiateP2PTransaction; a valid typed amount is written there, and fee requests and limit checks
 * read it back through storedAmount. The type decides whether the amount is typed or preset. Next
 * checks the limits, fetches the fee again for outgoing money and then pushes the process screen,
 * while a request for money goes there without a fee. keyboardMode remembers which field gets the
 * keyboard back, and isNextPressed stops the layout from following the keyboard.
 */
#include "p2p/InitiatePaymentViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionInfo.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/BankIDValidationViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/P2PProcessViewController.h"
#include "p2p/detail/CounterpartHeader.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Types.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextMetrics.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/LazypicView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// alertViewTagWithClickedButtonAtIndex reacts to this tag alone, so the send limit alert has to be
// shown with the same number.
constexpr int64_t kBankIdAlertTag = 100025;
constexpr int32_t kBankIdScreenDetails = 2;
// Used for both the field's first frame and its width constraint, so that the two agree until the
// text is first measured.
constexpr double kInitialAmountWidth = 90;

// Blanks only (line breaks stay), from both ends.
std::string trimBlanks(const std::string& text) {
    // "  hi  " gives first 2 and last 3, so two characters are kept. A text of blanks only has no
    // first character and must return here, because substr would throw on npos.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Blanks and line breaks, from both ends.
std::string trimBlanksAndLineBreaks(const std::string& text) {
    const char* kSpace = " \t\r\n";
    // Tabs and carriage returns go too. Line breaks inside the message stay, so "\n a\nb \n"
    // becomes "a\nb".
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Turns the weak reference held by a callback back into the screen. The result is null when the
// screen is gone or is not a T, so each caller tests it before use; while it is held, the screen
// stays alive.
template <class T>
std::shared_ptr<T> self(const std::weak_ptr<plat::ui::ViewController>& weak) {
    return std::dynamic_pointer_cast<T>(weak.lock());
}

std::shared_ptr<plat::ui::Label> label(Rect frame, const std::string& text, Font font, Color color) {
    auto l = std::make_shared<plat::ui::Label>(frame);
    l->setText(text);
    l->font = font;
    l->textColor = color;
    return l;
}

}  // namespace

// Stops what could still fire for a screen that is gone. Both callbacks hold the screen weakly and
// would do nothing, but the timer would keep running and the observer would stay registered.
InitiatePaymentViewController::~InitiatePaymentViewController() {
    if (feeTimer) feeTimer->invalidate();
    if (keyboardObserver_) plat::NotificationCenter::defaultCenter().removeObserver(keyboardObserver_);
}

// Accepts typed digits as well as the locale's way of writing a preset amount, because both end up
// in the same field. Text that does not parse, zero and negative values are all invalid.
bool InitiatePaymentViewController::isValidAmount(const std::string& text) {
    // A preset amount shows as the locale writes it, grouped by no-break spaces ("1 250,50").
    std::string dotted;
    // The two kinds of no-break space are two and three bytes long in UTF-8. Each branch skips the
    // extra bytes and the loop's own step skips the last one, so "1 250,50" written with either
    // becomes "1250.50". An ordinary space is copied as it is.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\xC2\xA0") == 0) ++i;
        else if (text.compare(i, 3, "\xE2\x80\xAF") == 0) i += 2;
        else dotted += text[i] == ',' ? '.' : text[i];
    }
    // The NaN test comes first, so unreadable text is refused whatever a comparison with NaN would
    // give.
    const plat::Decimal value = plat::Decimal::fromString(dotted);
    return !value.isNaN() && value > plat::Decimal(0);
}

// The one source of the amount for the fee request and the limit checks, whichever mode is on.
// Without a transaction it is empty, which isValidAmount refuses. It can differ from the field's
// text, since invalid input is not stored.
std::string InitiatePaymentViewController::storedAmount() const {
    if (isMerchantMode()) return initiateP2bTransaction->transaction ? initiateP2bTransaction->transaction->amount : "";
    if (initiateP2PTransaction && initiateP2PTransaction->transaction)
        return initiateP2PTransaction->transaction->strTransactionAmount;
    return {};
}

// --- set-up

void InitiatePaymentViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    isNextPressed = false;
    keyboardMode = kKeyboardNone;
    if (auto* nav = navigationController()) nav->setNavigationBarHiddenAnimated(false, false);
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    // The end frame is used, so the layout aims at where the keyboard will come to rest. The
    // destructor removes this observer.
    keyboardObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        this, plat::ui::KeyboardDidChangeFrameNotification, [weak](const plat::Notification& n) {
            if (auto s = self<InitiatePaymentViewController>(weak))
                s->keyboardFrameDidChange(
                    plat::ui::keyboardFrameFromUserInfo(n.userInfo, plat::ui::KeyboardFrameEndUserInfoKey).size.height);
        });

    navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
            if (auto s = self<InitiatePaymentViewController>(weak)) s->cancelButtonClicked();
        }));
    navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("NEXT_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
            if (auto s = self<InitiatePaymentViewController>(weak)) s->nextButtonClick();
        }));

    const double width = view()->bounds().size.width;
    // The page scrolls under the status and navigation bars, which the view lies under.
    scrollView = std::make_shared<plat::ui::ScrollView>(boundsBelowBars());
    view()->addSubview(scrollView);
    imgUser = std::make_shared<plat::ui::ImageView>(Rect{width / 2 - 35, 20, 70, 70});
    scrollView->addSubview(imgUser);
    // The screen is near-white: its texts take the app's teal and a dark grey, the amount's
    // "Kr" and decimals the typed digits' black.
    lblUserName = label({10, 95, width - 20, 24}, "", Font::fontWithNameSize("FedraSansStd-Medium", 18),
                        Color::rgb255(0, 114, 115));
    lblUserName->textAlignment = plat::ui::TextAlignment::Center;
    scrollView->addSubview(lblUserName);
    lblMobileNumber = label({10, 119, width - 20, 20}, "", Font::fontWithNameSize("FedraSansStd-Light", 14),
                            Color::rgb255(85, 85, 85));
    lblMobileNumber->textAlignment = plat::ui::TextAlignment::Center;
    scrollView->addSubview(lblMobileNumber);

    // The amount reads "Kr ", the digits, then ",00": the labels are the field's side views.
    txtAmount = std::make_shared<UITextFieldDiabledCP>(Rect{0, 150, kInitialAmountWidth, 44});
    txtAmount->font = Font::fontWithNameSize("FedraSansStd-Book", 30);
    txtAmount->keyboardType = plat::ui::KeyboardType::NumberPad;
    txtAmount->accessibilityIdentifier = "amount";
    const Font amountFont = txtAmount->font;
    lblKr = label({0, 0, 0, 44}, "Kr ", amountFont, Color::blackColor());
    // The side views need their real widths now, because changeWidthofAmountfieldAtRuntime adds
    // them to the width of the typed text.
    lblKr->sizeToFit();
    txtAmount->leftView = lblKr;
    txtAmount->leftViewMode = plat::ui::TextFieldViewMode::Always;
    auto decimals = std::make_shared<plat::ui::View>(Rect{});
    lblComma = label({0, 0, 0, 44}, ",", amountFont, Color::blackColor());
    lblComma->sizeToFit();
    lblDecimal = label({0, 0, 0, 44}, "00", amountFont, Color::blackColor());
    lblDecimal->sizeToFit();
    // The "00" starts where the comma ends, and the container is as wide as both together, so they
    // read as one ",00" and are measured as one right view.
    lblDecimal->frame.origin.x = lblComma->frame.size.width;
    decimals->frame.size = {lblComma->frame.size.width + lblDecimal->frame.size.width, 44};
    decimals->addSubview(lblComma);
    decimals->addSubview(lblDecimal);
    txtAmount->rightView = decimals;
    txtAmount->rightViewMode = plat::ui::TextFieldViewMode::Always;
    // Right alignment keeps the digits directly in front of the decimals when the field is wider
    // than its text.
    txtAmount->textAlignment = plat::ui::TextAlignment::Right;
    scrollView->addSubview(txtAmount);
    // These two constants are the input of layoutAmountRow, which turns them into the field's
    // frame. They must exist before startByType, since a preset amount is measured and laid out
    // there.
    amountWidthConstraint = std::make_shared<plat::ui::LayoutConstraint>("amountWidth", kInitialAmountWidth);
    amountTrailingConstraint = std::make_shared<plat::ui::LayoutConstraint>("amountTrailing", 0);

    lblFee = label({10, 200, width - 20, 20}, "", Font::fontWithNameSize("FedraSansStd-Light", 14),
                   Color::rgb255(85, 85, 85));
    lblFee->textAlignment = plat::ui::TextAlignment::Center;
    scrollView->addSubview(lblFee);
    lblAmountHint = label({10, 220, width - 20, 18}, "", Font::fontWithNameSize("FedraSansStd-Light", 13),
                          Color::rgb255(224, 0, 118));
    lblAmountHint->textAlignment = plat::ui::TextAlignment::Center;
    lblAmountHint->accessibilityIdentifier = "amountHint";
    lblAmountHint->hidden = true;
    scrollView->addSubview(lblAmountHint);

    messageView = std::make_shared<plat::ui::View>(Rect{0, 240, width, 60});
    messageView->backgroundColor = Color::whiteColor();
    scrollView->addSubview(messageView);
    txtMessage = std::make_shared<plat::ui::TextView>(Rect{10, 5, width - 20, 50});
    txtMessage->font = Font::fontWithNameSize("FedraSansStd-Light", 15);
    txtMessage->accessibilityIdentifier = "message";
    messageView->addSubview(txtMessage);
    lblMessagePlaceholder = label({15, 5, width - 30, 40}, "", txtMessage->font, Color::rgb255(120, 120, 120));
    messageView->addSubview(lblMessagePlaceholder);
    messageHeightConstraint = std::make_shared<plat::ui::LayoutConstraint>("messageHeight", 50);
    messageBottomConstraint = std::make_shared<plat::ui::LayoutConstraint>("messageBottom", 0);

    // The button is created before designScreen and startByType because layoutAmountRow reads its
    // hidden state to choose the space on the right.
    btnMenu = std::make_shared<plat::ui::Button>(Rect{width - 50, 150, 40, 40});
    btnMenu->accessibilityIdentifier = "menu";
    btnMenu->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = self<InitiatePaymentViewController>(weak)) s->menuButtonTapped();
        },
        plat::ui::ControlEvents::TouchUpInside);
    scrollView->addSubview(btnMenu);

    // Title by mode and type.
    std::string title;
    // Merchant mode is tested first, so the person-to-person type only counts outside it. A type
    // in none of the three groups leaves the title empty.
    if (isMerchantMode()) {
        title = L("PAY_TO_TEXT");
    } else if (MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(personType())) {
        title = L("SEND_TO_TEXT");
    } else if (MerchantTransactionCategory::isP2PRequestTrasnactionType(personType())) {
        title = L("REQUEST_FROM_TEXT");
    } else if (MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(personType())) {
        title = L("ACCEPT_AND_SEND_TITLE");
    }
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(title, true, true);
    // Next starts disabled and has to be disabled before startByType, which enables it again for
    // the types whose amount is preset.
    disableNextButton();
    designScreen();
    startByType();
    configureMenuButton();
    // Laid out once more at the end, because configureMenuButton has just settled the button's
    // visibility and the trailing space that an earlier layout in startByType could not know.
    layoutAmountRow();
}

void InitiatePaymentViewController::designScreen() {
    lblFee->hidden = true;
    // The delegates are set in this method, before startByType moves the focus, so that the first
    // focus change already passes through textFieldShouldBeginEditing or
    // textViewShouldBeginEditing.
    lblMessagePlaceholder->setText(L("ADD_MESSAGE_TEXT"));
    txtMessage->textContainerInset.top = 11;
    txtMessage->delegate = this;
    txtAmount->delegate = this;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    // EditingChanged comes after an edit was accepted.
    // textFieldShouldChangeCharactersInRangeReplacementString therefore filters first, and
    // textFieldChangeValue sees the new text.
    txtAmount->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = self<InitiatePaymentViewController>(weak)) s->textFieldChangeValue();
        },
        plat::ui::ControlEvents::EditingChanged);
    if (isMerchantMode()) {
        const auto& merchant = initiateP2bTransaction->merchant;
        // Without a merchant the name, number and picture stay empty, but the field delegates
        // above are already in place.
        if (!merchant) return;
        lblUserName->setText(merchant->saleUnitName.value_or(""));
        lblMobileNumber->setText("#" + merchant->serialNumber.value_or("") + " " + merchant->companyName.value_or(""));
        // A logoId of 0 means there is no logo of the merchant's own, and the bundled business
        // icon is shown instead.
        if (merchant->merchantImage.logoId != 0) {
            imgUser->imageName = merchant->merchantImage.logoUrl;
        } else {
            imgUser->image = plat::Image::imageNamed("icnbusinessmain");
            imgUser->imageName = "icnbusinessmain";
        }
        return;
    }
    updateUserInfo();
}

void InitiatePaymentViewController::updateUserInfo() {
    // Without a transaction or a user the header keeps its empty texts.
    auto user = initiateP2PTransaction ? initiateP2PTransaction->p2pUser : nullptr;
    if (user) imageListener_ = detail::showCounterpart(*user, *lblUserName, *lblMobileNumber, imgUser, "tovan_contact");
}

void InitiatePaymentViewController::startByType() {
    if (isMerchantMode()) {
        txtAmount->becomeFirstResponder();
        return;
    }
    // Outside merchant mode initiateP2PTransaction has to be set before the view loads. Only the
    // transaction inside it is created here when absent, so that the message and the amount can be
    // read below.
    const int64_t type = personType();
    auto& transaction = initiateP2PTransaction->transaction;
    if (!transaction) transaction = std::make_shared<P2pTransactionInfo>();
    // These three types arrive with amount and message filled in, so Next is enabled at once. Type
    // 12 also fetches the fee, which 13 and 14 do not. The other person is then looked up, and a
    // failed look-up can close the screen in processTovanUserInfo.
    if (type == 12 || type == 13 || type == 14) {
        if (type == 12) fetchSurchargefeeForTransaction();
        txtMessage->setText(transaction->strMessage);
        updateTransactionAmount();
        enableNextButton();
        auto user = initiateP2PTransaction->p2pUser;
        if (!user) return;
        showLoader();
        std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
        user->getUserInformationFromTovan([weak](std::shared_ptr<Response> response, bool) {
            if (auto s = self<InitiatePaymentViewController>(weak)) {
                // The loader is taken down before the answer is judged, so an error alert or a
                // closing screen is not left under it.
                s->hideLoader();
                s->processTovanUserInfo(response);
            }
        });
    } else if (MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(type)) {
        txtMessage->setText(transaction->strMessage);
        updateTransactionAmount();
        fetchSurchargefeeForTransaction();
        enableNextButton();
    } else {
        txtAmount->becomeFirstResponder();
    }
    // Decided from the text itself, since a message set above in code has to hide the placeholder
    // just as a typed one does.
    lblMessagePlaceholder->hidden = !txtMessage->text().empty();
}

void InitiatePaymentViewController::configureMenuButton() {
    // The button appears only for a merchant of sub type 2. The checks run from left to right, so
    // the merchant is not read before it is known to exist.
    const bool miniStore = isMerchantMode() && initiateP2bTransaction->merchant &&
                           initiateP2bTransaction->merchant->merchantSubType == 2;
    btnMenu->hidden = !miniStore;
    if (miniStore) {
        // Half the width makes the 40 by 40 button a circle with a radius of 20.
        btnMenu->layer.cornerRadius = btnMenu->frame.size.width / 2;
        btnMenu->layer.borderWidth = 1;
        btnMenu->layer.borderColor = Color::rgb255(227, 227, 227);
    } else {
        // Applies only while the button is hidden; with the button shown, layoutAmountRow uses 60
        // instead.
        amountTrailingConstraint->constant = 12;
    }
}

void InitiatePaymentViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // The limits are fetched each time the screen appears, also on the way back from a later
    // screen, and the field that last had the keyboard gets it again.
    refreshLimits();
    showKeyBoard();
}

void InitiatePaymentViewController::refreshLimits() {
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    CustomerProfile::customerProfileShareInstance()->getUserLimitsdetailfromWebservice(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            if (auto s = self<InitiatePaymentViewController>(weak))
                s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
        });
}

// --- amount

void InitiatePaymentViewController::updateTransactionAmount() {
    // A preset amount (a settlement row, a request to pay) may carry øre: the field shows it
    // whole, as the locale writes it, in place of the ",00" beside a typed amount of kroner.
    txtAmount->setText(Utils::convertCurrencyToLocale(plat::Decimal::fromString(storedAmount())));
    // Once the decimals are hidden, changeWidthofAmountfieldAtRuntime leaves their width out of
    // the sum.
    txtAmount->rightViewMode = plat::ui::TextFieldViewMode::Never;
    txtAmount->userInteractionEnabled = false;
    // The focus can move only now that the amount is in the field, because
    // textViewShouldBeginEditing refuses the message while the amount's text is not valid.
    txtMessage->becomeFirstResponder();
    keyboardMode = kKeyboardMessage;
    // Measured last, after the text and the visibility of the decimals have changed, or the field
    // would keep a width that fits neither.
    changeWidthofAmountfieldAtRuntime();
}

void InitiatePaymentViewController::changeWidthofAmountfieldAtRuntime() {
    const std::string type = AppDelegate::sharedDelegate().iPhoneType;
    const bool narrow = type == "splus" || type == "iPhone4s";
    const double margin = narrow ? 12 : 7;
    if (narrow) {
        // On the narrow models the digits are centred while the last edit was a deletion and go
        // back to the right with the next typed digit or when the message gets the focus.
        txtAmount->textAlignment = isDeletion ? plat::ui::TextAlignment::Center : plat::ui::TextAlignment::Right;
    } else {
        txtAmount->textAlignment = plat::ui::TextAlignment::Right;
    }
    // The font's own size is measured with a very large width limit, so the amount is taken as a
    // single line.
    const double textWidth = plat::ui::TextMetrics::sizeOfText(txtAmount->text(), txtAmount->font, 10000).width;
    const double left = txtAmount->leftView ? txtAmount->leftView->frame.size.width : 0;
    const bool decimalsShown = txtAmount->rightView && txtAmount->rightViewMode != plat::ui::TextFieldViewMode::Never;
    const double right = decimalsShown ? txtAmount->rightView->frame.size.width : 0;
    // With a text 80 wide, a "Kr " of 40, decimals of 50 and a margin of 7 the field becomes 177
    // wide; with the decimals hidden it is 127.
    amountWidthConstraint->constant = textWidth + left + right + margin;
    layoutAmountRow();
}

void InitiatePaymentViewController::layoutAmountRow() {
    const double width = view()->bounds().size.width;
    const double trailing = btnMenu->hidden ? amountTrailingConstraint->constant : 60;
    txtAmount->frame.size.width = amountWidthConstraint->constant;
    // Centres the field and moves it left by half the trailing space. On a view 375 wide, a field
    // of 90 and a trailing space of 12 give 142.5 - 6 = 136.5; with the menu button shown it is
    // 142.5 - 30 = 112.5. A field too wide for the row starts at 0 instead of outside the view.
    txtAmount->frame.origin.x = std::max(0.0, (width - amountWidthConstraint->constant) / 2 - trailing / 2);
}

void InitiatePaymentViewController::textFieldChangeValue() {
    const std::string text = txtAmount->text();
    // A typed nought leaves Next off and the line under the amount says why, until the amount
    // is valid; an emptied field needs no word.
    const std::string nothingToPay = L("AMOUNT_NOT_VALID");
    // Tells this hint apart from the refusals that share the label. A valid amount removes only
    // its own message; a refusal about letters or length stays until the next deletion.
    const bool saysNothingToPay = !lblAmountHint->hidden && lblAmountHint->text() == nothingToPay;
    if (isValidAmount(text)) {
        if (saysNothingToPay) lblAmountHint->hidden = true;
        enableNextButton();
        if (isMerchantMode()) {
            if (!initiateP2bTransaction->transaction) initiateP2bTransaction->transaction = std::make_shared<P2BTransactionInfo>();
            initiateP2bTransaction->transaction->amount = text;
        } else if (initiateP2PTransaction) {
            if (!initiateP2PTransaction->transaction)
                initiateP2PTransaction->transaction = std::make_shared<P2pTransactionInfo>();
            initiateP2PTransaction->transaction->strTransactionAmount = text;
        }
        // Comes after the amount is stored, because the delayed request reads storedAmount and not
        // the field.
        getSurchargeFee();
    } else {
        // The transaction still holds the last valid amount: after "5" is typed and deleted it is
        // still "5". Next must therefore stay disabled until the field is valid again.
        disableNextButton();
        lblFee->hidden = true;
        // A refusal already on show is not overwritten. An emptied field shows no hint, as the
        // deletion has hidden it beforehand.
        if (!text.empty() && lblAmountHint->hidden) {
            lblAmountHint->setText(nothingToPay);
            lblAmountHint->hidden = false;
        }
    }
    changeWidthofAmountfieldAtRuntime();
}

bool InitiatePaymentViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& field,
                                                                                          plat::ui::Range,
                                                                                          const std::string& string) {
    // An empty replacement is a deletion. It is accepted even when the field is full and clears
    // whatever hint was on show.
    if (string.empty()) {
        isDeletion = true;
        lblAmountHint->hidden = true;
        return true;
    }
    // Digits are checked before length, so a letter typed into a full field is answered with the
    // whole kroner text and not with the length text. A null result means the input is accepted.
    const char* refused = !ValidationClass::validateNumericString(string) ? "AMOUNT_WHOLE_KRONER_TEXT"
                          : field.text().size() >= kMaxAmountDigits       ? "AMOUNT_MAX_DIGITS_TEXT"
                                                                          : nullptr;
    if (refused) {
        lblAmountHint->setText(L(refused));
        lblAmountHint->hidden = false;
        return false;
    }
    // Set before the edit takes effect, because changeWidthofAmountfieldAtRuntime reads it
    // afterwards when it chooses the alignment.
    isDeletion = false;
    return true;
}

bool InitiatePaymentViewController::textFieldShouldBeginEditing(plat::ui::TextField&) {
    // Editing has resumed after Next, so keyboardFrameDidChange may move the page again.
    isNextPressed = false;
    keyboardMode = kKeyboardAmount;
    changeWidthofAmountfieldAtRuntime();
    return true;
}

// --- fee

void InitiatePaymentViewController::getSurchargeFee() {
    // Starts the wait for a fee, while the overload with a text shows the fee that came back.
    // Requests for money show no fee and ask for none.
    if (!isMerchantMode() && MerchantTransactionCategory::isP2PRequestTrasnactionType(personType())) return;
    // Each valid change restarts the wait. Typing "250" passes through "2", "25" and "250", and if
    // the keys follow each other faster than kFeeDelay only "250" is asked for.
    if (feeTimer) feeTimer->invalidate();
    // The screen holds the timer, so the timer holds the screen weakly: a screen closed with
    // a fee pending goes away and asks for nothing.
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    feeTimer = plat::Timer::scheduled(kFeeDelay, false, [weak](plat::Timer&) {
        if (auto s = self<InitiatePaymentViewController>(weak)) s->fetchSurchargefeeForTransaction();
    });
}

void InitiatePaymentViewController::fetchSurchargefeeForTransaction(bool navigate) {
    // This request replaces a waiting one, so pressing Next before the delay is over does not ask
    // twice for the same amount.
    if (feeTimer) {
        feeTimer->invalidate();
        feeTimer.reset();
    }
    // On the way to the next screen the overlay is up: whatever ends the request here takes it
    // down again.
    if (!isValidAmount(storedAmount())) {
        if (navigate) hideLoader();
        return;
    }
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    // navigate travels with the request and comes back with the answer, so one method serves both
    // the fee line under a typed amount and the step to the next screen.
    if (isMerchantMode()) {
        initiateP2bTransaction->getSurchrgeFeeOftheTrasnactionWithCompletionHandler(
            [weak, navigate](std::shared_ptr<Response> response) {
                if (auto s = self<InitiatePaymentViewController>(weak))
                    s->processSurchargeFeeP2BTransactionNavigateToPeocessController(response, navigate);
            });
        return;
    }
    if (!initiateP2PTransaction) {
        if (navigate) hideLoader();
        return;
    }
    // On the way to the next screen the answer must arrive while the screen waits for it.
    auto strong = navigate ? std::dynamic_pointer_cast<InitiatePaymentViewController>(shared_from_this()) : nullptr;
    initiateP2PTransaction->getTransactionFeeOfTransactonWithCompleteHandler(
        [weak, strong, navigate](std::shared_ptr<Response> response) {
            // With navigate set, the callback owns the screen until it is released. Otherwise a
            // closed screen is gone by now and the answer is dropped.
            auto s = strong ? strong : self<InitiatePaymentViewController>(weak);
            if (s) s->processSurchargeFeeP2PTransactionNavigateToPeocessController(response, navigate);
        });
}

void InitiatePaymentViewController::processSurchargeFeeP2PTransactionNavigateToPeocessController(
    const std::shared_ptr<Response>& response, bool navigate) {
    // Matches the showLoader in checkAmountLimitValidatonforSendMoney and comes before the result
    // is looked at, so a failure does not leave the overlay up.
    if (navigate) hideLoader();
    if (response && response->isSuccess()) {
        // The fee is read from the transaction, not from the answer passed in, so the request must
        // have stored it there before it calls back.
        getSurchargeFee(initiateP2PTransaction->transaction->strTransactionFee);
        // The next screen opens only after a successful fee. On failure the person stays here and
        // the error goes to ErrorHandler, whose result is not used.
        if (navigate) navigateToP2PProcessController();
        return;
    }
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(response ? response->responseInfo : nullptr,
                                                                           true, [](bool) {});
}

void InitiatePaymentViewController::processSurchargeFeeP2BTransactionNavigateToPeocessController(
    const std::shared_ptr<Response>& response, bool navigate) {
    if (navigate) hideLoader();
    if (response && response->isSuccess()) {
        // In merchant mode the fee lies on initiateP2bTransaction itself, not on the transaction
        // inside it as in the person-to-person case.
        getSurchargeFee(initiateP2bTransaction->surchrgeFee);
        if (navigate) navigateP2BProcessViewController();
        return;
    }
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(response ? response->responseInfo : nullptr,
                                                                           true, [](bool) {});
}

void InitiatePaymentViewController::getSurchargeFee(const std::string& fee) {
    // A fee that answers after the amount became invalid is not shown.
    if (!isValidAmount(txtAmount->text())) return;
    lblFee->setText("( " + L("INITIAL_TRANSACTION_FEE_TEXT") + " kr " +
                    Utils::convertCurrencyToLocale(plat::Decimal::fromString(fee)) + " )");
    lblFee->hidden = false;
}

// --- message

bool InitiatePaymentViewController::textViewShouldBeginEditing(plat::ui::TextView& textView) {
    // A message can be written only once there is an amount. A refusal leaves keyboardMode alone,
    // so the keyboard still belongs to the amount.
    if (!isValidAmount(txtAmount->text())) return false;
    isNextPressed = false;
    isDeletion = false;
    textView.textAlignment = plat::ui::TextAlignment::Left;
    keyboardMode = kKeyboardMessage;
    changeWidthofAmountfieldAtRuntime();
    return true;
}

bool InitiatePaymentViewController::textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView,
                                                                                 plat::ui::Range,
                                                                                 const std::string& text) {
    // Deleting must work at the limit too, so it is let through before the lengths are added.
    if (text.empty()) return true;
    // Counted in UTF-16 units and not in bytes: "ø" counts as one, most emoji as two or more.
    if (plat::utf16Length(textView.text()) + plat::utf16Length(text) > kMaxMessageLength) {
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("MAX_LENGTH_OF_MESSAGE"), L("OK_BUTTON_TEXT"));
        return false;
    }
    return true;
}

void InitiatePaymentViewController::textViewDidChange(plat::ui::TextView& textView) {
    lblMessagePlaceholder->hidden = !textView.text().empty();
    const double content = textView.contentSize().height;
    // The box grows with its text up to a fixed height. Content of 40 gives 50 and a message area
    // of 60, the sizes set in viewDidLoad; content of 120 gives 78 and an area of 88.
    messageHeightConstraint->constant = content < 80 ? content + 10 : 78;
    txtMessage->frame.size.height = messageHeightConstraint->constant;
    messageView->frame.size.height = messageHeightConstraint->constant + 10;
    // The keyboard has not moved. Passing its stored height again makes the scroll offset fit the
    // new height of the message area.
    keyboardFrameDidChange(messageBottomConstraint->constant);
}

void InitiatePaymentViewController::textViewDidEndEditing(plat::ui::TextView& textView) {
    // Only blanks are cut here and line breaks stay; those at the ends go when the next screen is
    // opened. A message of blanks becomes empty, which is why the placeholder is decided again.
    textView.setText(trimBlanks(textView.text()));
    lblMessagePlaceholder->hidden = !textView.text().empty();
}

// --- Next

void InitiatePaymentViewController::nextButtonClick() {
    // Must be set before the keyboard is hidden, or keyboardFrameDidChange would follow the
    // closing keyboard and scroll the page during the step to the next screen.
    isNextPressed = true;
    hideKeyBoard();
    if (isMerchantMode()) {
        checkAmountLimitValidatonforSendMoney(storedAmount());
        return;
    }
    if (!initiateP2PTransaction) return;
    // A blocked profile ends here, before any limit is checked or fee requested. This applies only
    // to person-to-person payments, as merchant mode has already returned.
    if (initiateP2PTransaction->p2pUser && initiateP2PTransaction->p2pUser->checkProfileStatusBlock()) {
        alertThenKeyboard(L("FRAUD_MESSAGE"));
        return;
    }
    const int64_t type = personType();
    // Sending money and accepting a request both move money out of the account, so they share the
    // send limits and the fee request.
    if (MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(type) || MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(type)) {
        checkAmountLimitValidatonforSendMoney(storedAmount());
    } else if (MerchantTransactionCategory::isP2PRequestTrasnactionType(type)) {
        // A request has its own limits and no fee, so it goes straight to the next screen.
        if (CustomerProfile::customerProfileShareInstance()->checkRequestPaymentLimits(storedAmount()))
            navigateToP2PProcessController();
    }
}

// Next hid the keyboard; an alert that keeps the person on this screen gives it back when read,
// so the amount can be typed again.
void InitiatePaymentViewController::alertThenKeyboard(const std::string& message) {
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    AppDelegate::sharedDelegate().customAlertMessageButton("", message, L("OK_BUTTON_TEXT"), [weak] {
        if (auto s = self<InitiatePaymentViewController>(weak)) s->showKeyBoard();
    });
}

void InitiatePaymentViewController::checkAmountLimitValidatonforSendMoney(const std::string& amount) {
    auto profile = CustomerProfile::customerProfileShareInstance();
    // The profile gets its way back to this screen before the check runs. After a refusal it stays
    // registered; once the check passes it is removed.
    profile->setCallBackUserDetail(this);
    if (!profile->checkUserAmountValidationBeforMakePayment(amount)) return;
    // From here the loader is up, and fetchSurchargefeeForTransaction(true) has to take it down on
    // each way out, including those where no request is sent.
    showLoader();
    profile->setCallBackUserDetail(nullptr);
    fetchSurchargefeeForTransaction(true);
}

void InitiatePaymentViewController::alertViewTagWithClickedButtonAtIndex(int64_t tag, int64_t buttonIndex) {
    // The send limit alert's own button leaves the person here, typing another amount.
    if (tag == kBankIdAlertTag && buttonIndex == 0) showKeyBoard();
    if (tag != kBankIdAlertTag || buttonIndex == 0) return;
    if (buttonIndex != 1 && buttonIndex != 2) return;
    // Button 1 passes true and button 2 false for the first argument; other buttons have returned
    // above. The outcome arrives in bankIDValidationCompletedWithSuccessClickOnCancelButton, since
    // this screen is also the delegate.
    AppDelegate::sharedDelegate().setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(
        buttonIndex == 1, shared_from_this(), kBankIdScreenDetails, this, BankIdStep::LimitRaise);
}

void InitiatePaymentViewController::bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) {
    if (success) {
        // The limits held so far date from before the validation, so they are fetched again.
        refreshLimits();
        return;
    }
    alertThenKeyboard(L(BankIDValidationViewController::endTextKey(cancelled)));
}

void InitiatePaymentViewController::processTovanUserInfo(const std::shared_ptr<Response>& response) {
    txtAmount->becomeFirstResponder();
    // A missing response counts as a failure, just like one that reports an error.
    if (response && response->isSuccess()) return;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
        response ? response->responseInfo : nullptr, true, [weak](bool taken) {
            // When the handler has dealt with the error itself, the screen stays. Otherwise the
            // flow closes, as the other person could not be confirmed.
            if (taken) return;
            if (auto s = self<InitiatePaymentViewController>(weak)) s->disMissViewControllerForNewPaymnet(true);
        });
}

// --- next screens

void InitiatePaymentViewController::navigateToP2PProcessController() {
    // Next is finished, so the page follows the keyboard again when the person comes back to this
    // screen.
    isNextPressed = false;
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Send_start screen", "Send_start_next", 11);
    // The message is stored before the transaction is handed to the process screen. An empty one
    // is passed on as it is, unlike in merchant mode.
    initiateP2PTransaction->updateTransactionMessage(trimBlanksAndLineBreaks(txtMessage->text()));
    auto next = instantiateRegisteredScreen("P2PPayment", "P2PProcessViewController");
    if (auto* process = dynamic_cast<P2PProcessViewController*>(next.get()))
        process->setProcessTransaction(initiateP2PTransaction);
    if (next && navigationController()) navigationController()->pushViewControllerAnimated(next, true);
}

void InitiatePaymentViewController::navigateP2BProcessViewController() {
    const std::string message = trimBlanksAndLineBreaks(txtMessage->text());
    if (!initiateP2bTransaction->transaction) initiateP2bTransaction->transaction = std::make_shared<P2BTransactionInfo>();
    // A merchant payment always carries a text: a message that is empty after trimming is replaced
    // by the localized default.
    initiateP2bTransaction->transaction->transactionText = message.empty() ? L("TOVAN_TEXT") : message;
    auto next = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(next.get()))
        process->setTransactionInProcess(initiateP2bTransaction);
    if (next && navigationController()) navigationController()->pushViewControllerAnimated(next, true);
}

// --- closing

void InitiatePaymentViewController::cancelButtonClicked() { disMissViewControllerForNewPaymnet(true); }

void InitiatePaymentViewController::disMissViewControllerForNewPaymnet(bool animated) {
    // Uses the field that currently has the keyboard, so it comes before the screen starts to
    // close.
    hideKeyBoard();
    // A closed screen asks for no fee.
    if (feeTimer) feeTimer->invalidate();
    feeTimer.reset();
    // Looked up before the dismissal, as a dismissed screen no longer has a presenter. It is held
    // weakly because it may itself be gone when the completion runs.
    auto* presenter = presentingViewController();
    std::weak_ptr<plat::ui::ViewController> presenterWeak =
        presenter ? presenter->weak_from_this() : std::weak_ptr<plat::ui::ViewController>();
    // Closes this flow, then the screen that presented it (the search it was opened from).
    auto closeBoth = [this, presenterWeak] {
        // The first dismissal is not animated and the second is, so the person sees a single
        // movement. The presenter is closed only once this screen is down.
        dismissViewControllerAnimatedCompletion(false, [presenterWeak] {
            if (auto p = presenterWeak.lock()) p->dismissViewControllerAnimatedCompletion(true);
        });
    };
    if (isMerchantMode()) {
        // Merchant type 2 also closes the screen underneath; other merchant payments return to it.
        if (initiateP2bTransaction->merchantTransactionType == 2) {
            closeBoth();
        } else {
            dismissViewControllerAnimatedCompletion(animated);
        }
        return;
    }
    const int64_t type = personType();
    if (type == 1 || type == 2) {
        closeBoth();
    } else if (type == 6 || type == 11) {
        // The external payment is cleared and "gotoHome" posted only after the dismissal has
        // finished, so whoever listens does not change screens while this one is still closing.
        dismissViewControllerAnimatedCompletion(true, [] {
            AppDelegateExtension::sharedManager().makeExternalPaymentNil();
            plat::NotificationCenter::defaultCenter().post("gotoHome");
        });
    } else {
        dismissViewControllerAnimatedCompletion(animated);
    }
}

void InitiatePaymentViewController::menuButtonTapped() {
    if (auto* d = initiatePaymentDelegate.get()) d->loadMiniStore();
}

// --- keyboard

void InitiatePaymentViewController::showKeyBoard() {
    // Gives the keyboard back to the field that had it last. This works after hideKeyBoard because
    // that method leaves keyboardMode unchanged; with kKeyboardNone nothing happens.
    if (keyboardMode == kKeyboardAmount) {
        txtAmount->becomeFirstResponder();
    } else if (keyboardMode == kKeyboardMessage) {
        txtMessage->becomeFirstResponder();
    }
}

void InitiatePaymentViewController::hideKeyBoard() {
    if (keyboardMode == kKeyboardAmount && txtAmount && txtAmount->isFirstResponder()) txtAmount->resignFirstResponder();
    if (keyboardMode == kKeyboardMessage && txtMessage && txtMessage->isFirstResponder()) txtMessage->resignFirstResponder();
    if (scrollView) scrollView->setContentOffsetAnimated({0, 0}, true);
    // Reset by hand, since keyboardFrameDidChange does nothing once Next is pressed and would
    // leave the old keyboard height in place.
    if (messageBottomConstraint) messageBottomConstraint->constant = 0;
}

void InitiatePaymentViewController::keyboardFrameDidChange(double keyboardHeight) {
    if (isNextPressed || !scrollView) return;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    plat::ui::View::animate(
        0.3, 0, plat::ui::AnimationOptions::CurveLinear,
        [this, keyboardHeight] { messageBottomConstraint->constant = keyboardHeight; },
        [weak](bool) {
            auto s = self<InitiatePaymentViewController>(weak);
            if (!s) return;
            // Keeps the fee label (and the amount's line under it) in sight above the message area,
            // and the message area above the keyboard, which covers the bottom of the page.
            const double feeBottom = (s->lblAmountHint->hidden ? s->lblFee : s->lblAmountHint)->frame.maxY();
            const double messageTop = s->messageView->frame.origin.y;
            // Read from the constraint when the animation ends, so the offset fits the latest
            // height if the keyboard changed again in between.
            const double keyboard = s->messageBottomConstraint->constant;
            const double aboveKeyboard =
                keyboard > 0 ? s->messageView->frame.maxY() - (s->scrollView->frame.size.height - keyboard) : 0;
            // The larger need wins and 0 keeps the page from scrolling the wrong way. With the
            // message area at 240 and 60 high, a page 400 high and a keyboard of 260, the area
            // ends at 300 but only 140 is visible, so the page moves 160. The fee line ends at
            // 220, above the area, and asks for nothing.
            const double offset = std::max({0.0, feeBottom - messageTop, aboveKeyboard});
            s->scrollView->setContentOffsetAnimated({0, offset}, true);
        });
}

}  // namespace tovan
