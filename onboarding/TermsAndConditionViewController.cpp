/*
 * Takes an e-mail address twice, has the terms accepted, then activates the profile and performs
 * the first login. Valid, matching addresses let the box be ticked, which enables the create
 * button; an edit clears the tick again. From there control runs through createProfileAction,
 * activationAnswered, loginUser and loginAnswered to loginSucceeded, each step starting only after
 * the one before has succeeded. The new payload key travels along in the callbacks and is stored
 * at the end, together with the tokens. A failure on the way shows an alert or informs the waiting
 * in-app payment, and leaves the screen open.
 */
#include "onboarding/TermsAndConditionViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/InterAppCommunicationManager.h"
#include "onboarding/LoginP2PUserParser.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "onboarding/TextFieldCustomCell.h"
#include "onboarding/UpdateEmailAddressParser.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"
#include "platform/security/SecretWipe.h"
#include "shell/AppDelegate.h"
#include "shell/HomeTabBarController.h"
#include "shell/PendingInAppPayment.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

constexpr const char* kBankIdNotification = "BankID_Notification";
constexpr const char* kLaunchedFirstTimeKey = "Application Launched First Time";
constexpr int64_t kAnalyticsParameter = 11;
constexpr double kRowHeight = 45;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

Color errorColor() { return Color::rgb255(224, 0, 118); }
Color teal() { return Color::rgb255(0, 114, 114); }
// The button before the terms are accepted: still a grey that its white title reads on at 3:1.
Color grey() { return Color::rgb255(140, 140, 140); }

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Lowercased for the test only; the text in the field stays as typed.
bool isValidAddress(const std::string& text) {
    return !text.empty() && ValidationClass::validateEmailWithString(lowercased(text));
}

}  // namespace

TermsAndConditionViewController::TermsAndConditionViewController() {
    storyboardIdentifier = "TermsAndConditionViewController";
}

TermsAndConditionViewController::~TermsAndConditionViewController() {
    // The notification centre was given this object as observer, so the registration must end with
    // it.
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void TermsAndConditionViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    isCancelButtonClick = false;
    backGroudColorForCreateProfile();
    // The buttons, the tap recogniser and the observer may outlive the screen or be owned by it. A
    // weak reference avoids a cycle and turns a late call into nothing.
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    auto call = [weak](void (TermsAndConditionViewController::*action)()) {
        return [weak, action] {
            if (auto self = std::dynamic_pointer_cast<TermsAndConditionViewController>(weak.lock()))
                (self.get()->*action)();
        };
    };
    navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain,
        [action = call(&TermsAndConditionViewController::cancelButtonClicked)](plat::ui::BarButtonItem&) { action(); }));
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("TERMS_OF_SERVICE_SCREEN_TITLE"), true, false);

    const double width = view()->bounds().size.width;
    // Three heights of 45 make room for the section header and the two address rows. The table
    // ends at 199, which puts the terms link at 219, the box at 279 and the create button at 329.
    informationTableView = std::make_shared<plat::ui::TableView>(Rect{0, 64, width, kRowHeight * 3});
    informationTableView->rowHeight = kRowHeight;
    informationTableView->dataSource = this;
    informationTableView->delegate = this;
    view()->addSubview(informationTableView);

    double y = 64 + kRowHeight * 3 + 20;
    termLabel = std::make_shared<plat::ui::Label>(Rect{15, y, width - 30, 40});
    termLabel->setText(L("THE_TERMS_LABEL"));
    termLabel->textColor = teal();
    termLabel->backgroundColor = Color::whiteColor();
    termLabel->layer.cornerRadius = 5;
    // Switched on so that the label can receive the tap added below.
    termLabel->userInteractionEnabled = true;
    termLabel->accessibilityIdentifier = "termsLink";
    termLabel->addGestureRecognizer(std::make_shared<plat::ui::TapGestureRecognizer>(
        [action = call(&TermsAndConditionViewController::termsAndConditionAction)](plat::ui::GestureRecognizer&) {
            action();
        }));
    view()->addSubview(termLabel);

    y += 60;
    checkboxButton = std::make_shared<plat::ui::Button>(Rect{15, y, 30, 30});
    checkboxButton->accessibilityIdentifier = "acceptTerms";
    checkboxButton->addTargetActionForControlEvents(
        this, [action = call(&TermsAndConditionViewController::checkboxButtonAction)](plat::ui::Control&) { action(); },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(checkboxButton);
    acceptTermLabel = std::make_shared<plat::ui::Label>(Rect{55, y, width - 70, 30});
    acceptTermLabel->setText(L("I_ACCEPT_TEXT"));
    view()->addSubview(acceptTermLabel);

    y += 50;
    createProfileBtn = std::make_shared<plat::ui::Button>(Rect{15, y, width - 30, 45});
    createProfileBtn->setTitleForState(L("CREATE_PROFILE_BUTTON_TITLE"), plat::ui::ControlState::Normal);
    createProfileBtn->layer.cornerRadius = 3;
    createProfileBtn->accessibilityIdentifier = "createProfile";
    createProfileBtn->addTargetActionForControlEvents(
        this, [action = call(&TermsAndConditionViewController::createProfileAction)](plat::ui::Control&) { action(); },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(createProfileBtn);
    // Comes after both controls are created, as it changes the box and the create button together.
    setBoxTicked(false);

    errorLabel = std::make_shared<plat::ui::Label>(Rect{0, 0, width, 30});
    errorLabel->textAlignment = plat::ui::TextAlignment::Center;
    errorLabel->textColor = errorColor();
    errorLabel->accessibilityIdentifier = "errorLabel";
    errorLabel->hidden = true;
    view()->addSubview(errorLabel);
    placeErrorLine();

    // The notification starts the same activation as the create button. loginSucceeded removes
    // this observer, and the destructor does so for a screen left earlier.
    plat::NotificationCenter::defaultCenter().addObserver(this, kBankIdNotification, [weak](const auto&) {
        if (auto self = std::dynamic_pointer_cast<TermsAndConditionViewController>(weak.lock()))
            self->createProfileAction();
    });
}

void TermsAndConditionViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    // The address field takes the focus once, when its row is first shown.
    if (focusedOnce_) return;
    focusedOnce_ = true;
    if (auto cell = cellForRow(0)) cell->txtInputFields->becomeFirstResponder();
}

// --- table

std::shared_ptr<TextFieldCustomCell> TermsAndConditionViewController::cellForRow(int64_t row) {
    // Only rows 0 and 1 exist; others give null, which checkAddress does not test for, so it must
    // be called with these two.
    if (row < 0 || row > 1) return nullptr;
    // A reference into the screen's own store: the cell built below is kept and handed out again
    // at the next call. The address fields therefore keep their text, and validation can reach
    // them without asking the table.
    auto& cell = cells_[size_t(row)];
    if (cell) return cell;
    double width = view()->bounds().size.width;
    if (auto* window = plat::ui::Application::sharedApplication().keyWindow()) width = window->bounds().size.width;
    cell = TextFieldCustomCell::initWithStyleReuseIdentifierWithWidthWithHeight(plat::ui::TableViewCellStyle::Default,
                                                                                "tableCellIndifier", float(width),
                                                                                float(kRowHeight));
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    cell->lblterm->setText(L(row == 0 ? "E-MAIL_LABEL" : "CONFIRM_EMAIL_LABEL_TEXT"));
    auto& field = *cell->txtInputFields;
    // The field callbacks get the row back as tag minus kEmailTag, so the confirm tag must be
    // exactly one higher than kEmailTag.
    field.tag = row == 0 ? kEmailTag : kConfirmEmailTag;
    field.setReadablePlaceholder(L("EMAIL_PLACEHOLDER_TEXT"));
    field.autocorrectionType = plat::ui::TextAutocorrectionType::No;
    field.autocapitalizationType = plat::ui::TextAutocapitalizationType::None;
    field.accessibilityIdentifier = row == 0 ? "email" : "confirmEmail";
    field.delegate = this;
    return cell;
}

int64_t TermsAndConditionViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) { return 2; }

std::shared_ptr<plat::ui::TableViewCell> TermsAndConditionViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    return cellForRow(indexPath.row);
}

double TermsAndConditionViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) {
    return kRowHeight;
}

std::shared_ptr<plat::ui::View> TermsAndConditionViewController::tableViewViewForHeaderInSection(plat::ui::TableView&,
                                                                                                 int64_t) {
    const double width = view()->bounds().size.width;
    auto header = std::make_shared<plat::ui::View>(Rect{0, 0, width, kRowHeight});
    auto title = std::make_shared<plat::ui::Label>(Rect{15, 0, width - 30, kRowHeight});
    title->textColor = Color::rgb255(146, 146, 146);
    header->addSubview(title);
    auto line = std::make_shared<plat::ui::View>(Rect{0, kRowHeight - 0.5, width, 0.5});
    line->backgroundColor = Color::rgb255(146, 146, 146);
    header->addSubview(line);
    return header;
}

double TermsAndConditionViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&,
                                                                         const plat::ui::IndexPath&) {
    return kRowHeight;
}

// --- marking rows and the error line

void TermsAndConditionViewController::placeErrorLine() {
    Rect frame = errorLabel->frame;
    // The line rests on the keyboard: a view of 667 points, a keyboard of 258 and a line of 30
    // give y = 379. It is called again on edits, since the keyboard height may differ by then.
    frame.origin.y = view()->bounds().size.height - delegate().sizeKeyboard.height - frame.size.height;
    errorLabel->frame = frame;
}

// Marks the row, if one is given, and reports the message in one of two ways. Where isIphone4or4s
// is true the line stays hidden and an alert carries the text; elsewhere the line shows it. The
// show argument governs the line alone.
void TermsAndConditionViewController::showErrorMessageWithShowErrorMessageWitnTableCell(
    const std::string& message, bool show, const std::shared_ptr<plat::ui::TableViewCell>& cell) {
    errorLabel->setText(message);
    errorLabel->hidden = !show || Utils::isIphone4or4s();
    if (auto row = std::dynamic_pointer_cast<TextFieldCustomCell>(cell)) {
        row->backgroundColor = Color::rgb255(254, 221, 229);
        row->lblterm->textColor = errorColor();
    }
    if (Utils::isIphone4or4s()) delegate().customAlertMessageButton("", message, "OK");
}

// Undoes the row colours set with an error. A cell of another type, or null, is ignored because
// the cast then gives null.
void TermsAndConditionViewController::hideTableCellColor(const std::shared_ptr<plat::ui::TableViewCell>& cell) {
    if (auto row = std::dynamic_pointer_cast<TextFieldCustomCell>(cell)) {
        row->backgroundColor = Color::whiteColor();
        row->lblterm->textColor = Color::blackColor();
    }
}

// Marks the row when its address fails. A row that passes keeps the colours it had; they are reset
// on an edit or when the box is tapped with valid addresses.
bool TermsAndConditionViewController::checkAddress(int64_t row) {
    auto cell = cellForRow(row);
    if (isValidAddress(cell->txtInputFields->text())) return true;
    showErrorMessageWithShowErrorMessageWitnTableCell(L("ERROR_VALID_EMAILID"), true, cell);
    return false;
}

bool TermsAndConditionViewController::validateEmailIDs() {
    errorLabel->hidden = Utils::isIphone4or4s();
    // Stops at the first bad address, so one row is marked at a time and the comparison below sees
    // two valid ones.
    if (!checkAddress(0) || !checkAddress(1)) return false;
    // Capitals make no difference between the two addresses. On a mismatch the second row is the
    // one marked.
    if (lowercased(cellForRow(0)->txtInputFields->text()) != lowercased(cellForRow(1)->txtInputFields->text())) {
        showErrorMessageWithShowErrorMessageWitnTableCell(L("ERROR_EMAILID_NOTCORRECT"), true, cellForRow(1));
        return false;
    }
    errorLabel->hidden = true;
    return true;
}

// --- fields

bool TermsAndConditionViewController::textFieldShouldBeginEditing(plat::ui::TextField& textField) {
    // A plain pointer, valid because the screen keeps the cells that own the fields. hideKeyBoard
    // uses it to find the field to leave.
    txtTemp = &textField;
    return true;
}

// Runs before the new text is in the field, so it judges nothing; it removes the old error from
// the line and from the edited row and lets the change through.
bool TermsAndConditionViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& field,
                                                                                               plat::ui::Range,
                                                                                               const std::string&) {
    errorLabel->hidden = true;
    hideTableCellColor(cellForRow(field.tag - kEmailTag));
    placeErrorLine();
    // An address changed after the box was ticked has not been checked: tick again.
    setBoxTicked(false);
    return true;
}

// Checks just the field being left, so an untouched second address is not reported early. The
// answer is true in every case: a bad address is marked but does not hold the user in the field.
bool TermsAndConditionViewController::textFieldShouldEndEditing(plat::ui::TextField& field) {
    placeErrorLine();
    // hideKeyBoard sets this flag to have the field left without another check and its error.
    if (isCancelButtonClick) return true;
    if (field.tag == kEmailTag || field.tag == kConfirmEmailTag) {
        checkAddress(field.tag - kEmailTag);
    } else {
        errorLabel->hidden = true;
    }
    return true;
}

void TermsAndConditionViewController::hideKeyBoard() {
    // Must be set before the field resigns, because resigning leads to textFieldShouldEndEditing,
    // which reads the flag.
    isCancelButtonClick = true;
    if (txtTemp && txtTemp->isFirstResponder()) txtTemp->resignFirstResponder();
}

// --- the box and the link

void TermsAndConditionViewController::setBoxTicked(bool ticked) {
    // The box and the button change here together, so the button is enabled exactly when the box
    // is ticked.
    checkboxButton->selected = ticked;
    createProfileBtn->enabled = ticked;
    createProfileBtn->backgroundColor = ticked ? teal() : grey();
}

void TermsAndConditionViewController::checkboxButtonAction() {
    // With a bad or differing address the box keeps its state and the error stays visible.
    if (!validateEmailIDs()) return;
    hideTableCellColor(cellForRow(0));
    hideTableCellColor(cellForRow(1));
    errorLabel->hidden = true;
    // Toggles, so a second tap on a ticked box takes the acceptance back and disables the button.
    setBoxTicked(!checkboxButton->selected);
    // Both addresses have just been checked, so the field can be left without repeating that.
    hideKeyBoard();
}

// The page type is not set and stays at kReadingPage, so the page gets a back button and needs no
// delegate. Title and address go in before the push, because the page reads them when its view
// loads.
void TermsAndConditionViewController::termsAndConditionAction() {
    auto page = std::dynamic_pointer_cast<TermConditonDetailViewController>(
        instantiateShellScreen("MainStoryboard", "TermConditonDetailViewController"));
    // Null when the storyboard gives no screen or one of another type; the tap then does nothing.
    if (!page) return;
    page->setTitle(L("TERMS_OF_SERVICE_SCREEN_TITLE"));
    page->setStrMessage(Utils::getTermsURL());
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

void TermsAndConditionViewController::cancelButtonClicked() { cancelButtonClickToRoot(); }

// --- activation and the first login

void TermsAndConditionViewController::createProfileAction() {
    if (!Utils::isReachableOnNetWork()) {
        delegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"), L("OK_BUTTON_TEXT"));
        return;
    }
    const std::string email = cellForRow(0)->txtInputFields->text();
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->activateProfileForTokenIDWithEmailCompletionBlock(
        Utils::getTokenID(), email, [weak](const auto& response, const auto& body, const auto& error) {
            if (auto self = std::dynamic_pointer_cast<TermsAndConditionViewController>(weak.lock()))
                self->activationAnswered(response, body, error);
        });
}

// Passes two gates before the login: the transport must have worked, and the answer's code must be
// 9000. Either failure shows its alert and ends the chain with the screen still open, so the user
// can try again.
void TermsAndConditionViewController::activationAnswered(const std::optional<plat::net::HttpResponse>& response,
                                                         const std::optional<std::string>& body,
                                                         const std::optional<plat::net::HttpError>& error) {
    if (RegistrationForm::transportFailed(response, error)) return;
    const int64_t code = UpdateEmailAddressParser().parseJSONResponse(body);
    if (code != 9000) {
        Utils::showErrorMessage(code);
        return;
    }
    const std::string token = Utils::getTokenID();
    // A token that is present and differs from the stored auth token is used for the login
    // directly. If it is empty or equal to the auth token, a channel is opened first and the login
    // waits for its callback.
    if (!token.empty() && token != Utils::getAuthToken()) {
        loginUser();
        return;
    }
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    DelegateChannel::openChannelforDHA([weak] {
        if (auto self = std::dynamic_pointer_cast<TermsAndConditionViewController>(weak.lock())) self->loginUser();
    });
}

// Makes a new 32-byte key for each attempt and sends it wrapped, along with the encrypted PIN and
// mobile number. The same key goes into the callback as text, so an answer is paired with the key
// of its own request even after a repeated attempt.
void TermsAndConditionViewController::loginUser() {
    const auto nextKey = Utils::generateRandomData(32);
    const std::string wrappedKey = nextKey ? Utils::encryptKeyData(*nextKey) : std::string();
    // Without a key or its wrapped form nothing is sent. The failure is reported as a transport
    // one with code 0.
    if (!nextKey || wrappedKey.empty()) {
        firstLoginFailed(0, true);
        return;
    }
    delegate().notificationTokenDuringLogin = Utils::getDeviceTokenForRemoteNotification();
    // The 32 bytes become 44 characters of Base64. This text is what loginSucceeded stores.
    const std::string nextKeyText = GZOEncodeDecode::encodeByBase64(*nextKey);
    // The held PIN is copied out only for the encryption, and the copy wiped at once.
    std::string pin = Utils::getPinNumber();
    const std::string encryptedPin = Utils::encryptData(pin);
    plat::wipeSecret(pin);
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    std::make_shared<UtilityServiceAccess>()
        ->loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
            Utils::getTokenID(), encryptedPin, DelegateChannel::kApplicationShortVersion,
            deviceVendorIdentifier(), "", Utils::encryptData(Utils::getMobileNumber()), wrappedKey,
            delegate().notificationTokenDuringLogin, false, std::nullopt,
            [weak, nextKeyText](const auto& response, const auto& body, const auto& error) {
                if (auto self = std::dynamic_pointer_cast<TermsAndConditionViewController>(weak.lock()))
                    self->loginAnswered(response, body, error, nextKeyText);
            });
}

// An in-app payment that is waiting gets the failure first, through its manager and with the code,
// and no alert is shown from here. Otherwise a transport failure gives the general alert, and a
// refusal by the service gives the message for its code.
void TermsAndConditionViewController::firstLoginFailed(int64_t code, bool transport) {
    if (hasPendingInAppPayment()) {
        InterAppCommunicationManager::sharedManager().checkErrorForInappWithErrorMessage(code,
                                                                                        L("SERVER_PROCESSING_ERROR"));
    } else if (transport) {
        delegate().customAlertMessageButton(L("ERROR_TEXT"), L("SERVER_PROCESSING_ERROR"), L("OK_BUTTON_TEXT"));
    } else {
        Utils::showErrorMessage(code);
    }
}

void TermsAndConditionViewController::loginAnswered(const std::optional<plat::net::HttpResponse>& response,
                                                    const std::optional<std::string>& body,
                                                    const std::optional<plat::net::HttpError>& error,
                                                    const std::string& nextPayloadKey) {
    if (error || !response || response->statusCode != 200) {
        // The code is the HTTP status when there was a response, for instance 500, and 0 when
        // there was none.
        firstLoginFailed(response ? response->statusCode : 0, true);
        return;
    }
    LoginP2PUserParser reply;
    const int64_t code = reply.parseJSONResponse(body);
    // Stored ahead of the code check, so a refused login can still supply the card id.
    if (!reply.infoCardId.empty()) Utils::setInfoCardId(reply.infoCardId);
    if (code != 9000) {
        firstLoginFailed(code, false);
        return;
    }
    // Everything is checked before anything is stored: a success the phone cannot use
    // leaves the registration where it was, and the held PIN with it.
    std::string lockScreenToken;
    // The authorised token is required. The lock screen token may be missing, but one that is
    // present must decrypt to a text that is not empty; otherwise the whole answer is unusable.
    bool usable = !reply.authorisedTokenID.empty();
    if (usable && !reply.lockScreenToken.empty()) {
        const auto clear = Utils::decryptData(reply.lockScreenToken);
        usable = clear && !clear->empty();
        if (usable) lockScreenToken = *clear;
    }
    if (!usable) {
        // Flagged as transport, so the user sees the general alert; the code 8787 reaches only a
        // waiting in-app payment.
        firstLoginFailed(8787, true);
        return;
    }
    loginSucceeded(reply, lockScreenToken, nextPayloadKey);
}

// Expects an answer that loginAnswered has fully checked, with the lock screen token already
// decrypted or empty. It stores the results without further tests that could stop it halfway, and
// then opens the home screen.
void TermsAndConditionViewController::loginSucceeded(const LoginP2PUserParser& reply,
                                                     const std::string& lockScreenToken,
                                                     const std::string& nextPayloadKey) {
    // Goes first, so that a BankID notification arriving later cannot start a second activation.
    plat::NotificationCenter::defaultCenter().removeObserver(this, kBankIdNotification);
    delegate().isLoginFromNewDevice = reply.isNewDevice;
    if (!lockScreenToken.empty()) Utils::setLockScreenToken(lockScreenToken);
    if (!reply.tovanAnonymousId.empty()) Utils::setAliasProfileIdKeychain(reply.tovanAnonymousId);
    // An existing value is left alone, so a setting made earlier survives a new registration.
    if (Utils::retriveInstorePayStausValue().empty()) {
        Utils::setPayInstoreStatusToUserDefault(1);
        delegate().setBluetooth(false);
    }
    // The key whose wrapped form went out with this login. Storing it earlier would replace the
    // current key even when the login failed.
    Utils::setRandomKey(nextPayloadKey);
    Utils::setDeviceTokenId(reply.authorisedTokenID);
    // The same token is stored as device token and as auth token; activationAnswered compares
    // against the latter.
    Utils::setAuthToken(reply.authorisedTokenID);
    Utils::setMobileNumberInKeychain(Utils::getMobileNumber());
    // The held PIN is cleared only after success. After a failed login it must still be there,
    // because loginUser reads it again at the next attempt.
    Utils::clearPinNumber();
    // The mark that writeRegisteredPhone also sets for a finished registration.
    plat::UserDefaults::standard().setObject(kLaunchedFirstTimeKey, "Already Launched First");

    auto home = instantiateShellScreen("TabMenu", "HomeTabBarController");
    // The cast serves the selector alone; the screen is pushed whatever its type.
    if (auto tabs = std::dynamic_pointer_cast<HomeTabBarController>(home)) tabs->homeActionSelector = 0;
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(home, true);
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Reg_terms", "Create profile", kAnalyticsParameter);
}

}  // namespace tovan
