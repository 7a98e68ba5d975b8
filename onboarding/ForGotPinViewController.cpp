/*
 * Lets the customer prove who she is by card digits or BankID, for the purpose in ForgotScreen: 0
 * a bank-account change, 1 reactivation, 2 a forgotten PIN. viewDidLoad builds a table of two
 * sections and, except for 0, has the card fetched. Typed keys pass through cardDisplayAfterKey
 * into strAccountNumber, which together with objCard decides whether Next is enabled. An accepted
 * proof opens PasscodeNewViewController, or for 0 sends the new account through
 * updateAccountNumber. isCardCheckElsewhere switches the card row off and leaves BankID.
 * Completions hold the screen weakly, so a late answer finds nothing to change.
 */
#include "onboarding/ForGotPinViewController.h"

#include <algorithm>
#include <cmath>

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/GetBankNameParser.h"
#include "onboarding/GetCardInfoParser.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/ValidateCardParser.h"
#include "p2p/InitiatePaymentViewController.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/NavigationController.h"
#include "profile/MyProfileAccountViewController.h"
#include "profile/MyProfileViewController.h"
#include "shell/AppDelegate.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ValidationClass.h"
#include "ui/ReadableGrey.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;
namespace Form = RegistrationForm;

// Put in after the sixth digit: two stars that fill the second group, the third group, and the
// spaces around it. These 8 characters take the display from 7 to 15.
constexpr const char* kCardMask = "** **** ";
// Set by every login and completed registration on this phone; emptied when the profile leaves it.
constexpr const char* kLaunchedFirstTimeKey = "Application Launched First Time";
constexpr const char* kCardRowIdentifier = "tableCellIndifier";
constexpr const char* kBankIdRowIdentifier = "CellReactivate";
constexpr int64_t kCardFieldTag = 1000;
constexpr double kRowHeight = 45;
// The card check and the fetch wait this long after the screen (or a new session) is ready.
constexpr double kCardInfoDelay = 0.3;

// Action sheet buttons: the older sheet puts the others first and cancel last.
constexpr int64_t kBankIdMobileButton = 0;
// The indexes follow the order of the titles in showBankIdChoice, with cancel after them. Change
// the titles there and these values together.
constexpr int64_t kBankIdButton = 1;
constexpr int64_t kBankIdCancelButton = 2;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

// Card digits are checked only on the phone the service knows as hers, where wrong ones count
// on her phone's own tries: a freeze here is hers, as long as the configuration says, and
// BankID, counted apart, still proves her at once. Every other refusal has its code's text.
void showCardProofRefusal(int64_t code) {
    if (code != ForGotPinViewController::kCardProofsFrozen) {
        Utils::showErrorMessage(code);
        return;
    }
    // Seconds are rounded up to whole minutes, and at least 1 is shown: 61 gives 120 / 60 = 2, 60
    // gives 119 / 60 = 1, and 0 gives 0, which the max raises to 1.
    const int64_t minutes = std::max<int64_t>(1, (Utils::getOtpFreezeTime() + 59) / 60);
    std::string text = L("FORGOT_PIN_CARD_FROZEN_TEXT");
    if (const size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, std::to_string(minutes));
    delegate().customAlertMessageButton(L("ERROR_TEXT"), text, L("OK_BUTTON_TEXT"));
}

Color separatorColor() { return Color::rgb255(178, 179, 183); }

// Taken off both sides when the label is placed and also when the header is measured. If the two
// widths differed, the text could wrap into more lines than the height allows for.
constexpr double kHeaderInset = 15;
// Room above and below a header's text that takes more lines than the 50 points hold.
constexpr double kHeaderPadding = 8;

Font headerFont() { return Font::fontWithNameSize("FedraSansStd-Medium", 12); }

// A 50- or 55-point section header: the registration background, thin lines at top and
// bottom, and the text.
std::shared_ptr<plat::ui::View> makeHeader(double width, double height, const std::string& text,
                                           plat::ui::TextAlignment alignment) {
    auto header = std::make_shared<plat::ui::View>(Rect{0, 0, width, height});
    header->backgroundColor = Color::rgb255(249, 249, 249);
    // The lower line starts half a point above the bottom edge, so that it lies inside the header.
    for (double y : {0.0, height - 0.5}) {
        auto line = std::make_shared<plat::ui::View>(Rect{0, y, width, 0.5});
        line->backgroundColor = separatorColor();
        header->addSubview(line);
    }
    auto label = std::make_shared<plat::ui::Label>(Rect{kHeaderInset, 0, width - 2 * kHeaderInset, height});
    label->setText(text);
    label->textAlignment = alignment;
    label->font = headerFont();
    label->textColor = readableGrey();
    // Lets the text wrap into as many lines as it needs, which the measured height of the card
    // header relies on.
    label->numberOfLines = 0;
    header->addSubview(label);
    return header;
}

// "1234XXXXXXXX5678" -> "1234 XXXX XXXX 5678": the placeholder shows the number in fours.
std::string groupedInFours(const std::string& number) {
    // The positions 4, 9 and 14 already count the spaces put in before them, so they must be taken
    // in rising order. 16 characters become 19. A shorter number gets fewer spaces and never one
    // at its end: "1234" stays as it is.
    std::string out = number;
    for (size_t at : {4u, 9u, 14u}) {
        if (out.size() > at) out.insert(at, " ");
    }
    return out;
}

}  // namespace

ForGotPinViewController::ForGotPinViewController() { storyboardIdentifier = "ForGotPinViewController"; }

// Works only while a shared_ptr owns the screen, so it must not be called from the constructor.
std::shared_ptr<ForGotPinViewController> ForGotPinViewController::self() {
    return std::static_pointer_cast<ForGotPinViewController>(shared_from_this());
}

// --- the card field's text

std::optional<std::string> ForGotPinViewController::cardDisplayAfterKey(const std::string& display,
                                                                         const std::string& replacement) {
    // No value means that the key is refused and the display stays as it was.
    if (!ValidationClass::validateNumericString(replacement)) return std::nullopt;
    std::string text = display;
    // An empty replacement is a backspace. From "1234 56** **** 7" the first one leaves 15
    // characters and the second 14, which end in the mask; the third finds 14 and empties the
    // field, so a half-erased mask is never left.
    if (replacement.empty()) {
        // A backspace that reaches back into the mask clears the whole field.
        if (text.size() == 14) text.clear();
        if (!text.empty()) text.pop_back();
        return text;
    }
    // One digit at a time, so that a longer replacement keeps the layout.
    for (char digit : replacement) {
        if (text.empty()) {
            text = std::string(1, digit);
            continue;
        }
        // Digits beyond the full length are dropped without refusing those before them.
        if (text.size() >= kCardDisplayLength) break;
        // At 4 the space opens the second group. At 14, which two backspaces from "1234 56** ****
        // 7" lead to, it puts back the erased space, so a new 8 gives "1234 56** **** 8".
        if (text.size() == 4 || text.size() == 9 || text.size() == 14) text += ' ';
        text += digit;
        // The sixth digit makes "1234 56", 7 characters, and the mask follows at once: "1234 56**
        // **** ". The seventh digit then lands in the last group, at length 16, where no second
        // mask is added.
        if (text.size() >= 7 && text.size() <= 14) text += kCardMask;
    }
    return text;
}

std::string ForGotPinViewController::maskedCardNumber(const std::string& fieldText) {
    // "1234 56** **** 7890" becomes "123456******7890". An X is turned into a star as well, so
    // both ways of masking give the same text.
    std::string masked;
    for (char c : fieldText) {
        if (c == ' ') continue;
        masked += c == 'X' ? '*' : c;
    }
    return masked;
}

// --- set-up

void ForGotPinViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    auto weak = std::weak_ptr<ForGotPinViewController>(self());
    // Turns a member function into a button action that holds the screen weakly; a strong pointer
    // kept by the screen's own buttons would keep the screen alive.
    auto call = [weak](void (ForGotPinViewController::*method)()) {
        return [weak, method] {
            if (auto s = weak.lock()) (s.get()->*method)();
        };
    };
    // The action is chosen once, here, so ForgotScreen must be set before the view loads. For 0
    // Next sends the account change itself; otherwise it has the card checked first.
    navigationItem.setRightBarButtonItem(
        Form::barButton(L("NEXT_BUTTON_TEXT"), call(ForgotScreen == 0 ? &ForGotPinViewController::updateAccountNumber
                                                                      : &ForGotPinViewController::nextButtonClick)));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "next";
    navigationItem.setLeftBarButtonItem(
        Form::barButton(L("CANCEL_BUTTON_TEXT"), call(&ForGotPinViewController::forGotPincancelButtonClick)));
    navigationItem.hidesBackButton = true;
    const char* title = ForgotScreen == 0 ? "CONFIRM_IDENTITY"
                        : ForgotScreen == 1 ? "RE-ACTIVATE_SCREEN_TITLE"
                                            : "FORGOT_PIN_SCREEN_TITLE";
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L(title), true, true);
    // Next starts disabled; updateNextButton enables it once the digits are complete and the card
    // is known.
    disableNextButton();
    backGroudColorForCreateProfile();

    tblForgotlist = std::make_shared<plat::ui::TableView>(boundsBelowBars(), plat::ui::TableViewStyle::Plain);
    tblForgotlist->setTableFooterView(std::make_shared<plat::ui::View>());
    tblForgotlist->scrollEnabled = false;
    tblForgotlist->backgroundColor = Color::clearColor();
    tblForgotlist->separatorColor = Color::clearColor();
    tblForgotlist->accessibilityIdentifier = "forgotPinTable";
    // Set before reloadData, which needs them to build the rows.
    tblForgotlist->dataSource = this;
    tblForgotlist->delegate = this;
    view()->addSubview(tblForgotlist);
    tblForgotlist->reloadData();

    // The account change fetches no card here. For a card proof on that screen, objCard has to be
    // set from outside this method.
    if (ForgotScreen == 0) return;
    // A fresh session unless the screen already holds one that is not the last login's.
    const std::string token = Utils::getTokenID();
    // Runs either directly or after the channel has been opened. The screen is looked up again
    // after the delay, as it may have been closed meanwhile.
    auto fetch = [weak] {
        plat::dispatchMainAfter(kCardInfoDelay, [weak] {
            if (auto s = weak.lock()) s->callWebserviceForGetCardNumber();
        });
    };
    // A token equal to the one of the last login is not reused, nor is an empty one: both lead to
    // a new channel, with the fetch as its follow-up.
    if (!token.empty() && token != Utils::getAuthToken()) {
        fetch();
    } else {
        DelegateChannel::openChannelforDHA(fetch);
    }
}

void ForGotPinViewController::callWebserviceForGetCardNumber() {
    auto weak = std::weak_ptr<ForGotPinViewController>(self());
    std::make_shared<ProfileServiceAccess>()->getCardInfoForTokenIdMobileNumberCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(Utils::getMobileNumberFromKeychain()),
        [weak](const auto& response, const auto& body, const auto& error) {
            auto s = weak.lock();
            // When the transport failed, objCard stays as it was, so without a card Next stays
            // disabled.
            if (!s || Form::transportFailed(response, error)) return;
            GetCardInfoParser reply;
            const int64_t code = reply.parseJSONResponse(body);
            // Tested before the general refusal, because this code leads to BankID instead of an
            // error message.
            if (code == kCardCheckOnRegisteredPhone) return s->offerBankIdInPlaceOfTheCard();
            if (code != 9000) {
                Utils::showErrorMessage(code);
                return;
            }
            s->objCard = reply.objCardDetail;
            s->tblForgotlist->reloadData();
            // The digits may have been completed before the card arrived, so the button is judged
            // again here and not only on a key press.
            s->updateNextButton();
        });
}

// The profile is there, but its card is checked only on the phone the service knows as hers,
// and it does not know this one yet (another phone, or hers started again before a PIN login):
// the card row cannot help now, so it says why and what works, takes no digits, and BankID is
// offered at once, with the reason as the sheet's title.
void ForGotPinViewController::offerBankIdInPlaceOfTheCard() {
    // Set before the reload and the button update, since the header text, the row and
    // updateNextButton all read it.
    isCardCheckElsewhere = true;
    strAccountNumber.clear();
    tblForgotlist->reloadData();
    updateNextButton();
    showBankIdChoice(cardCheckElsewhereText());
}

std::string ForGotPinViewController::cardCheckElsewhereText() {
    // The two facts give one of two texts. The first is used only when a login on this phone is on
    // record and none has been made since the start; the other three combinations get the second.
    const bool loggedInHereBefore = !plat::UserDefaults::standard().stringForKey(kLaunchedFirstTimeKey).empty();
    const bool loggedInSinceStart = !Utils::getAuthToken().empty();
    return L(loggedInHereBefore && !loggedInSinceStart ? "FORGOT_PIN_CARD_ELSEWHERE_INFO"
                                                       : "FORGOT_PIN_CARD_OTHER_PHONE_INFO");
}

// --- the table

int64_t ForGotPinViewController::numberOfSectionsInTableView(plat::ui::TableView&) { return 2; }

// Each section holds a single row: section 0 the card field, section 1 the BankID button. The
// other table methods tell the rows apart by the section alone.
int64_t ForGotPinViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) { return 1; }

double ForGotPinViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return kRowHeight;
}

double ForGotPinViewController::tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) {
    if (section == 1) return 55;
    // The card's text grows with the language: the header takes as many lines as it needs, so
    // the card's ending is never cut off.
    const double width = tableView.frame.size.width - 2 * kHeaderInset;
    // Measured with the text, font and width that makeHeader uses, so a change to one of them
    // there has to be made here too.
    const double text = plat::ui::TextMetrics::sizeOfText(cardInfoText(), headerFont(), width).height;
    // A text 30 points high needs 30 + 16 = 46 and gets the minimum of 50; one of 44.2 is rounded
    // up to 45 and gets 61.
    return std::max(50.0, std::ceil(text) + 2 * kHeaderPadding);
}

std::string ForGotPinViewController::cardInfoText() const {
    // A reason in sentences, read as written: not in the capitals of the short headers.
    if (isCardCheckElsewhere) return cardCheckElsewhereText();
    // Until the card is known (while it loads, or when it could not be loaded) the text asks
    // for the digits without naming a card, rather than show its places empty.
    if (!objCard || objCard->strCardNumber.empty())
        return plat::uppercasedForLanguage(
            L(ForgotScreen == 2 ? "FORGOT_PIN_SCREEN_INFO_NO_CARD" : "RE-ACTIVATE_SCREEN_INFO_NO_CARD"));
    // Capitals are applied to the template before the values go in, so the card type keeps its own
    // spelling.
    std::string text = plat::uppercasedForLanguage(L(ForgotScreen == 2 ? "FORGOT_PIN_SCREEN_INFO" : "RE-ACTIVATE_SCREEN_INFO"));
    const std::string type = objCard->strCardType;
    const std::string digits = CardInfoBO::lastFiveWithDot(objCard->strCardNumber);
    // The two places in order; the values are never searched again for a place.
    size_t from = 0;
    // The type goes into the first place and the digits into the second, so a translation has to
    // name them in that order.
    for (const std::string* value : {&type, &digits}) {
        const size_t at = text.find("%@", from);
        // A text with fewer places simply leaves the remaining values out.
        if (at == std::string::npos) break;
        text.replace(at, 2, *value);
        from = at + value->size();
    }
    return text;
}

std::shared_ptr<plat::ui::View> ForGotPinViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                        int64_t section) {
    const double width = tableView.frame.size.width;
    if (section == 1) return makeHeader(width, 55, plat::uppercasedForLanguage(L("OR_TEXT")), plat::ui::TextAlignment::Center);
    // Takes the height from the same method the table asks, so that the label fills the header
    // exactly.
    return makeHeader(width, tableViewHeightForHeaderInSection(tableView, section), cardInfoText(),
                      plat::ui::TextAlignment::Left);
}

std::shared_ptr<plat::ui::TableViewCell> ForGotPinViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto cell = tableView.dequeueReusableCellWithIdentifier(kCardRowIdentifier);
        // makeCardRow also sets txtInputFields and imgViewCard, used just below. A reused row came
        // from it earlier, so both are already set then.
        if (!cell) cell = makeCardRow();
        const bool hasNumber = objCard && !objCard->strCardNumber.empty();
        // The known number appears as a placeholder, behind what is typed; without a card it is
        // cleared.
        txtInputFields->setReadablePlaceholder(hasNumber ? groupedInFours(objCard->strCardNumber) : std::string());
        txtInputFields->enabled = !isCardCheckElsewhere;
        // offerBankIdInPlaceOfTheCard has emptied strAccountNumber, and this empties the visible
        // field to match.
        if (isCardCheckElsewhere) txtInputFields->setText("");
        const std::string logo = objCard ? objCard->getCardSmallTypeImageName() : std::string();
        // Without a logo name the image is removed, so a reused row cannot show the logo of an
        // earlier card.
        imgViewCard->image = logo.empty() ? nullptr : plat::Image::imageNamed(logo);
        imgViewCard->imageName = logo;
        if (imgViewCard->image) {
            const auto size = imgViewCard->image->size;
            const double width = delegate().window ? delegate().window->bounds().size.width : tableView.frame.size.width;
            // Centres the logo in the row at its own size: one 15 points high starts at (45 - 15)
            // / 2 = 15.
            imgViewCard->frame = Rect{width - 45, (kRowHeight - size.height) / 2, size.width, size.height};
        }
        return cell;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier(kBankIdRowIdentifier);
    if (!cell) cell = makeBankIdRow();
    cell->textLabel()->setText(L(ForgotScreen == 1 ? "REACTIVATE_USING_BANKID_BUTTON_TITLE" : "VERIFY_USING_BANKID"));
    return cell;
}

std::shared_ptr<plat::ui::TableViewCell> ForGotPinViewController::makeCardRow() {
    // Falls back to the view's own width while there is no window.
    const double width = delegate().window ? delegate().window->bounds().size.width : view()->bounds().size.width;
    auto cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default, kCardRowIdentifier);
    cell->frame = Rect{0, 0, width, kRowHeight};
    cell->backgroundColor = Color::whiteColor();
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;

    auto field = std::make_shared<UITextFieldDiabledCP>(Rect{15, 0, width - 20, kRowHeight});
    field->delegate = this;
    field->keyboardType = plat::ui::KeyboardType::NumberPad;
    field->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    field->tag = kCardFieldTag;
    field->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    field->accessibilityIdentifier = "cardNumber";
    auto title = std::make_shared<plat::ui::Label>(Rect{15, 0, width * 0.5 - 40, kRowHeight});
    title->setText(L("NUMBER_TEXT"));
    title->font = Font::fontWithNameSize("FedraSansStd-Medium", 15);
    field->leftView = title;
    field->leftViewMode = plat::ui::TextFieldViewMode::Always;
    // Digits typed before the row was built are shown again, since strAccountNumber outlives the
    // row.
    field->setText(strAccountNumber);
    auto image = std::make_shared<plat::ui::ImageView>(Rect{width - 45, 15, 27, 15});
    cell->contentView->addSubview(field);
    cell->contentView->addSubview(image);
    // Kept as members because the typing, checking and keyboard methods reach the field without
    // going through the table.
    txtInputFields = field;
    imgViewCard = image;
    return cell;
}

std::shared_ptr<plat::ui::TableViewCell> ForGotPinViewController::makeBankIdRow() {
    const double width = delegate().window ? delegate().window->bounds().size.width : view()->bounds().size.width;
    auto cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default, kBankIdRowIdentifier);
    cell->frame = Rect{0, 0, width, kRowHeight};
    cell->backgroundColor = Color::whiteColor();
    cell->accessibilityIdentifier = "bankId";
    auto label = cell->textLabel();
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->font = Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    label->textColor = Color::rgb255(0, 114, 114);
    auto line = std::make_shared<plat::ui::View>(Rect{0, kRowHeight - 0.7, width, 0.7});
    line->backgroundColor = separatorColor();
    cell->contentView->addSubview(line);
    return cell;
}

bool ForGotPinViewController::tableViewShouldHighlightRowAtIndexPath(plat::ui::TableView&,
                                                                     const plat::ui::IndexPath& indexPath) {
    // Only the BankID row acts as a button, so only it lights up when touched.
    return indexPath.section == 1;
}

void ForGotPinViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView&,
                                                               const plat::ui::IndexPath& indexPath) {
    if (indexPath.section != 1) return;
    // Chosen by hand, the sheet needs no reason as its title; offerBankIdInPlaceOfTheCard passes
    // one.
    showBankIdChoice("");
}

void ForGotPinViewController::showBankIdChoice(const std::string& title) {
    hideKeyBoard();
    // The two titles come out as buttons 0 and 1 and cancel as 2, which is how
    // actionSheetClickedButtonAtIndex reads them.
    auto sheet = plat::ui::ActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        title, this, L("CANCEL_BUTTON_TEXT"), std::nullopt, {L("BANKID_MOBILE_SCREEN_TITLE"), L("BANKID_SCREEN_TITLE")});
    delegate().setSharedActionSheet(sheet);
    sheet->showInView(view().get());
}

// --- typing

bool ForGotPinViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField,
                                                                                      plat::ui::Range,
                                                                                      const std::string& string) {
    if (isCardCheckElsewhere) return false;
    // The range is ignored: a digit is added at the end and a backspace removes from the end,
    // wherever the cursor stands. strAccountNumber is the text that counts, and the field only
    // shows it.
    const auto next = cardDisplayAfterKey(strAccountNumber, string);
    if (!next) return false;
    strAccountNumber = *next;
    textFieldTextValueWithTextFiled(strAccountNumber, textField);
    // False even for an accepted key, because the field already has its new text; true would let
    // it insert the key a second time.
    return false;
}

void ForGotPinViewController::textFieldTextValueWithTextFiled(const std::string& text, plat::ui::TextField& field) {
    field.setText(text);
    updateNextButton();
}

void ForGotPinViewController::updateNextButton() {
    // The check names the card by its id: until the card is known there is nothing to check.
    const bool cardKnown = objCard && !objCard->strCardId.empty() && !isCardCheckElsewhere;
    if (strAccountNumber.size() == kCardDisplayLength && cardKnown) {
        enableNextButton();
    } else {
        disableNextButton();
    }
}

// --- proof by card

void ForGotPinViewController::nextButtonClick() {
    // Asked again before sending, so the method does not rely on the state of the button. When the
    // card is checked elsewhere the digits have been cleared, and the length test fails.
    if (strAccountNumber.size() != kCardDisplayLength || !objCard || objCard->strCardId.empty()) return;
    // The masked text and the card id are copied now and go along with the completion, so later
    // typing cannot change what the PIN screen receives.
    const std::string masked = maskedCardNumber(txtInputFields ? txtInputFields->text() : strAccountNumber);
    const std::string cardId = objCard->strCardId;
    auto weak = std::weak_ptr<ForGotPinViewController>(self());
    std::make_shared<ProfileServiceAccess>()->validateCardForTokenIdMaskedCardNoMobileNumberCardIDCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(masked), Utils::encryptData(Utils::getMobileNumberFromKeychain()), cardId,
        [weak, masked, cardId](const auto& response, const auto& body, const auto& error) {
            auto s = weak.lock();
            if (!s || Form::transportFailed(response, error)) return;
            const int64_t code = ValidateCardParser().parseJSONResponse(body);
            if (code != 9000) {
                // Not every refusal is a plain message here: the frozen state gets a text with the
                // minutes left.
                showCardProofRefusal(code);
                return;
            }
            s->trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Forgot pin", "Forgot pin_enter_card",
                                                                            kAnalyticsParameter);
            // Stored only after the service has accepted the card, and before the PIN screen
            // opens.
            Utils::setMaskedCardID(cardId);
            auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(
                Utils::getViewControllerObjectFromStoryBoard("PasscodeNewViewController"));
            if (!pin) return;
            pin->setSelectScreen(7);
            // The PIN screen receives the masked number as the mark of a card proof; the BankID
            // way sets isForBankID instead.
            pin->maskedCardNo = masked;
            s->hideKeyBoard();
            if (auto* navigation = s->navigationController()) navigation->pushViewControllerAnimated(pin, true);
        });
}

// --- proof by BankID

void ForGotPinViewController::actionSheetClickedButtonAtIndex(plat::ui::ActionSheet&, int64_t buttonIndex) {
    // Cancel is only recorded for the statistics; the screen stays as it is.
    if (buttonIndex == kBankIdCancelButton) {
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Forgot pin", "Forgot pin_bankid_cancel",
                                                                      kAnalyticsParameter);
        return;
    }
    // Other indexes are ignored, so that they are not taken for one of the two BankID kinds.
    if (buttonIndex != kBankIdMobileButton && buttonIndex != kBankIdButton) return;
    const bool mobile = buttonIndex == kBankIdMobileButton;
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter(
        "Forgot pin", mobile ? "Forgot pin_bankidm" : "Forgot pin_bankid", kAnalyticsParameter);
    // Remembered until the proof ends, because the completion reports success or cancelling but
    // not which kind was used.
    isBankIdMobileSelected = mobile;
    // The page is opened for what this screen's proof leads to.
    const BankIdStep step = ForgotScreen == 0   ? BankIdStep::AccountChange
                            : ForgotScreen == 1 ? BankIdStep::Reactivation
                                                : BankIdStep::ForgottenPin;
    // The screen passes itself as the delegate; the outcome comes back to
    // bankIDValidationCompletedWithSuccessClickOnCancelButton.
    delegate().setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(mobile, self(), 0, this, step);
}

void ForGotPinViewController::bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) {
    isBankIdAuthenticated = success;
    if (!success) {
        // The text depends on whether the customer cancelled or the proof failed. Either way the
        // screen stays open for another try.
        delegate().customAlertMessageButton("", L(BankIDValidationViewController::endTextKey(cancelled)),
                                            L("OK_BUTTON_TEXT"));
        return;
    }
    CustomerProfile::customerProfileShareInstance()->isBankIDAuthenticated = true;
    if (ForgotScreen == 0) {
        // Must be set before the call: updateAccountNumber reads it to skip the card conditions
        // and to send the BankID status.
        isFromBankId = true;
        updateAccountNumber();
        return;
    }
    // Set before the PIN screen is created, and only for reactivation and a forgotten PIN; the
    // account change has returned above.
    Utils::setBankidAuthReqFor1026(true);
    loadPasscodeNewViewController(isBankIdMobileSelected);
}

void ForGotPinViewController::loadPasscodeNewViewController(bool bankIdMobile) {
    auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(
        Utils::getViewControllerObjectFromStoryBoard("PasscodeNewViewController"));
    if (!pin) return;
    pin->setSelectScreen(7);
    // These two flags stand in for the masked card number of the card way and must be set before
    // the screen is pushed.
    pin->isForBankID = true;
    pin->isForBankIDMobile = bankIdMobile;
    hideKeyBoard();
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(pin, true);
}

// --- the bank-account change

void ForGotPinViewController::updateAccountNumber() {
    if (!Utils::isReachableOnNetWork()) {
        delegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"), L("OK_BUTTON_TEXT"));
        return;
    }
    // The new number is read from that screen, so without it there is nothing to send.
    if (!objMyProfileAccountScreen) return;
    // A card proof names the card; without one only BankID can prove the change.
    if (!isFromBankId && (strAccountNumber.size() != kCardDisplayLength || !objCard || objCard->strCardId.empty()))
        return;
    // Copied before sending, so that the number stored on success is the one that was sent, even
    // if the account screen changes meanwhile.
    const std::string account = objMyProfileAccountScreen->strChangedAccountNumber;
    const std::string masked = maskedCardNumber(txtInputFields ? txtInputFields->text() : strAccountNumber);
    // Exactly one proof is filled in. With BankID the status is a number as text and the card id
    // is empty; with a card the status is empty and the id is given.
    const std::string status = isFromBankId ? std::to_string(Utils::getBankIDStatus()) : std::string();
    const std::string cardId = isFromBankId || !objCard ? std::string() : objCard->strCardId;
    auto weak = std::weak_ptr<ForGotPinViewController>(self());
    std::make_shared<ProfileServiceAccess>()->updateBankDetailsForTokenIDWithAccountNumberBankIDStatusCardIDMaskedCardNoCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(account), status, cardId, masked,
        [weak, account](const auto& response, const auto& body, const auto& error) {
            auto s = weak.lock();
            if (!s || Form::transportFailed(response, error)) return;
            GetBankNameParser reply;
            reply.parseJSONResponse(body);
            // An answer without a status counts as 0 and so takes the refusal way.
            const int64_t code = reply.statusCode ? plat::loose::integerValue(*reply.statusCode) : 0;
            if (code != 9000) {
                showCardProofRefusal(code);
                return;
            }
            // The notification carries the number from the reply, or an empty text when it has
            // none, while the profile below keeps the number that was sent.
            plat::NotificationCenter::defaultCenter().post(
                "ChangeAccountNumber", nullptr, {{"AccountNumber", reply._bankAccountNumber.value_or(std::string())}});
            auto profile = CustomerProfile::customerProfileShareInstance();
            profile->setIsUserdetailmodified(true);
            profile->accountNumber = account;
            auto* navigation = s->navigationController();
            // The profile is updated before this test, so the change is kept even when the screen
            // is no longer in a navigation stack.
            if (!navigation) return;
            for (const auto& screen : navigation->viewControllers()) {
                if (dynamic_cast<MyProfileViewController*>(screen.get()) ||
                    dynamic_cast<InitiatePaymentViewController*>(screen.get())) {
                    // The first match in the list wins. The method returns right after the pop,
                    // because the list must not be walked on once the stack has changed.
                    navigation->popToViewControllerAnimated(screen.get(), true);
                    return;
                }
            }
            // Neither screen is below: back to the screen that asked for the change.
            navigation->popViewControllerAnimated(true);
        });
}

void ForGotPinViewController::hideKeyBoard() {
    // The field does not exist until the card row has been built, hence the null test.
    if (txtInputFields && txtInputFields->isFirstResponder()) txtInputFields->resignFirstResponder();
}

void ForGotPinViewController::forGotPincancelButtonClick() {
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Forgot pin", "Forgot pin_cancel", kAnalyticsParameter);
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace tovan
