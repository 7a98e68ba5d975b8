/*
 * Turns the service's profile and limits answers into the fields of the one shared user object,
 * and holds its logout reset and a few display readers. Both parsers fill a copy of the fields and
 * put it in place with a single assignment once the reading is through; an UnreadableAnswer thrown
 * on the way drops the copy, so screens do not see a half-read user. The profile parser reports
 * through the waiting block or the error path, while the limits parser reports only by its return
 * value.
 */
#include "onboarding/CustomerProfile.h"

#include <mutex>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "onboarding/detail/CardObjectReader.h"
#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"
#include "platform/graphics/Image.h"

namespace tovan {

namespace {

using detail::answerFlag;
using detail::answerText;
using detail::NullText;
using detail::UnreadableAnswer;

// The readings of a profile or limits member, the business objects' null rule throughout.
std::optional<std::string> text(const plat::Json& answer, const char* key) {
    return answerText(answer, key, NullText::Empty);
}
std::string textOrEmpty(const plat::Json& answer, const char* key) { return text(answer, key).value_or(""); }
int64_t integer(const plat::Json& answer, const char* key) {
    return plat::loose::integerValue(textOrEmpty(answer, key));
}
// A text that is absent stays absent instead of turning into zero, so a reader of the yearly
// amounts can tell "not reported" from 0.
std::optional<plat::Decimal> decimal(const plat::Json& answer, const char* key) {
    auto value = text(answer, key);
    if (!value) return std::nullopt;
    return plat::Decimal::fromString(*value);
}
// A value that cannot be decrypted ends up as empty text, just like a missing one, and does not
// make the answer unreadable.
std::string decrypted(const plat::Json& answer, const char* key) {
    auto value = text(answer, key);
    if (!value) return {};
    return Utils::decryptData(*value).value_or(std::string());
}

}  // namespace

// Creates the object on first use and registers a reset that drops it, so the next call builds a
// new one and registers again. Holders of the old pointer keep the old object alive. The
// registration runs with the mutex held and the reset locks the same non-recursive mutex, so the
// reset must not be run from inside registerReset.
std::shared_ptr<CustomerProfile> CustomerProfile::customerProfileShareInstance() {
    static std::mutex m;
    static std::shared_ptr<CustomerProfile> instance;
    std::lock_guard lock(m);
    if (!instance) {
        instance = std::make_shared<CustomerProfile>();
        plat::ProcessState::registerReset([] {
            std::lock_guard l(m);
            instance.reset();
        });
    }
    return instance;
}

void CustomerProfile::parserObjectForCustomerProfile(const std::optional<std::string>& body) {
    const std::optional<plat::Json> parsed = body ? plat::readJsonObject(*body) : std::nullopt;
    // An answer without a status of the service's own is no answer to act on: the error path
    // (and its logout) is for real service statuses only. The status is read as every other
    // answer's is.
    const int64_t status = parsed ? serviceStatusOfReply(*parsed) : kUnreadableAnswer;
    // Only the status code changes here; the user read earlier stays in place, and the block still
    // gets its call.
    if (status == kUnreadableAnswer) {
        statusCode = kUnreadableAnswer;
        callBlock(std::any(), kUnreadableAnswer, kProfileTag);
        return;
    }
    const plat::Json& answer = *parsed;
    // The copy starts from the current values, so a field that no step below assigns, such as
    // profileId or isUserdetailmodified, comes through the final assignment unchanged.
    CustomerProfileFields scratch = *this;
    // Held back until the whole answer is read, because the card id is stored outside the copy and
    // could not be dropped along with it.
    std::string defaultCardId;
    bool defaultCardFound = false;
    try {
        scratch.statusCode = status;
        // 9000 is the one status that carries a profile. For any other, the status alone is
        // recorded and profileErrorPath takes over, so the block is not called from here. After a
        // good answer statusCode holds 9000, while the block is told 0.
        if (scratch.statusCode != 9000) {
            statusCode = scratch.statusCode;
            profileErrorPath(scratch.statusCode);
            return;
        }
        scratch.intTotalLoyatyCount = integer(answer, "userLoyaltyCount");
        // A missing photo id is no photo.
        scratch.profilePhotoId = textOrEmpty(answer, "profilePhotoId");
        scratch.ProfilePhotoUpdatedTime = textOrEmpty(answer, "profilePhotoUpdatedDate");
        scratch.isImageLoaded = false;
        scratch.firstName = textOrEmpty(answer, "firstName");
        scratch.lastName = textOrEmpty(answer, "lastName");
        scratch.mobileNumber = decrypted(answer, "mobileNumber");
        scratch.emailAddress = textOrEmpty(answer, "emailAddress");
        scratch.accountNumber = decrypted(answer, "bankAccountNumber");
        scratch.strBalanceLimit = textOrEmpty(answer, "balanceAmount");
        scratch.invoiceStatus = getInvoiceStatusFromServerValue(textOrEmpty(answer, "invoiceOpted"));
        scratch.strtotalAvailableLimit = textOrEmpty(answer, "totalAvailableLimit");
        {
            // Formatted without the null rule: a missing or null status reads as 0.
            auto it = answer.find("bankAccountStatus");
            // An object or array has no text form to read a number from, so it makes the whole
            // answer unreadable. The 0 for a missing status differs from 300, the value the field
            // has before any answer and after logout.
            if (it != answer.end() && it->is_structured()) throw UnreadableAnswer{"bankAccountStatus"};
            scratch.accountSatus = it == answer.end() ? 0 : plat::loose::intValue(plat::loose::textOf(*it));
        }
        scratch.dailyRequestPaymentCountLimit = integer(answer, "dailyRequestPaymentCountLimit");
        scratch.weeklyRequestPaymentCountLimit = integer(answer, "weeklyRequestPaymentCountLimit");
        scratch.dailyRequestPaymentCount = integer(answer, "dailyRequestPaymentCount");
        scratch.weeklyRequestPaymentCount = integer(answer, "weeklyRequestPaymentCount");
        scratch.isCardExpirationAlertRequired = answerFlag(answer, "isCardExpirationAlertRequired");
        scratch.isBankIDAuthenticated = answerFlag(answer, "isBankIdAuthenticated");

        // Emptied first because the copy still holds the cards of the previous answer; without
        // this the new ones would be added to them. A missing or null list therefore leaves no
        // cards. The live list is untouched until the final assignment.
        scratch.paymentCardInfoArray.clear();
        if (auto it = answer.find("paymentCardInfoList"); it != answer.end() && !it->is_null()) {
            if (!it->is_array()) throw UnreadableAnswer{"paymentCardInfoList"};
            for (const auto& element : *it) {
                auto card = std::make_shared<CardInfoBO>(detail::readCardObject(element, NullText::Empty));
                card->strLast4CardNumber = CardInfoBO::lastFiveWithDot(card->strCardNumber);
                scratch.paymentCardInfoArray.push_back(std::move(card));
            }
        }
        scratch.receiverbankIDAmountLimit = textOrEmpty(answer, "receiverbankIDAmountLimit");
        scratch.senderbankIDAmountLimit = textOrEmpty(answer, "senderbankIDAmountLimit");
        scratch.dailySentTransactionCount = integer(answer, "dailySentTransactionCount");
        scratch.weeklySentTransactionCount = integer(answer, "weeklySentTransactionCount");
        scratch.currentYear = textOrEmpty(answer, "currentYear");
        scratch.strDefaultpayment = textOrEmpty(answer, "defaultPaymentSourceDetails");

        // When this member is missing or null, creditCard and paymentCardStatus keep their earlier
        // values, unlike the card list above.
        if (auto it = answer.find("paymentCardInfo"); it != answer.end() && !it->is_null()) {
            if (!it->is_object()) throw UnreadableAnswer{"paymentCardInfo"};
            const plat::Json& info = *it;
            auto card = std::make_shared<CardInfoBO>();
            card->strCardNumber = decrypted(info, "paymentCardNumber");
            card->strExpYear = textOrEmpty(info, "paymentCardExpiryYear");
            card->strExpMonth = textOrEmpty(info, "paymentCardExpiryMonth");
            card->strCardType = textOrEmpty(info, "paymentCardType");
            // Kept optional on purpose: an absent status and an empty one mean different things to
            // the yearly send check.
            scratch.paymentCardStatus = text(info, "paymentCardStatus");
            card->strCardId = textOrEmpty(info, "paymentCardDetailID");
            scratch.creditCard = std::move(card);
        }

        // A missing, null or empty object is skipped and the limits read earlier stay. Any other
        // type that is not an object is refused in the branch below.
        if (auto it = answer.find("transactionViewDTO"); it != answer.end() && it->is_object() && !it->empty()) {
            const plat::Json& view = *it;
            // Case counts here, unlike the other flags.
            if (auto it = view.find("forcedBankIDAuthenticationRequired"); it != view.end() && it->is_boolean()) {
                // The flag is expected as text; a real JSON boolean makes the whole answer
                // unreadable.
                throw UnreadableAnswer{"forcedBankIDAuthenticationRequired"};
            }
            // An absent text never equals "true", so a missing member reads as false.
            scratch.isForcedBankIDAuthenticationRequired = text(view, "forcedBankIDAuthenticationRequired") == "true";
            scratch.maxReceivedAmountWithBankId = textOrEmpty(view, "maxReceivedAmountWithBankId");
            scratch.maxReceivedAmountWithoutBankId = textOrEmpty(view, "maxReceivedAmountWithoutBankId");
            scratch.maxSentAmountWithBankId = textOrEmpty(view, "maxSentAmountWithBankId");
            scratch.maxSentAmountWithoutBankId = textOrEmpty(view, "maxSentAmountWithoutBankId");
            scratch.yearlySentAmount = decimal(view, "sentYearlyAmount");
            scratch.yearlyReceiveAmount = decimal(view, "receivedYearlyAmount");
            scratch.weeklySentAmount = integer(view, "sentWeeklyAmount");
            scratch.maxYearlyReceiveLimit = decimal(view, "yearlyReceivedAmountLimit");
            scratch.maxWeeklySendLimit = integer(view, "weeklySentAmountLimit");
            scratch.maxYearlySendLimit = decimal(view, "yearlySentAmountLimit");
            scratch.transferLimitText = text(view, "transferLimitText");
            scratch.maxDailySentTransactionCountLimit = textOrEmpty(view, "dailySentTransactionCountLimit");
            scratch.maxWeeklySentTransactionCountLimit = textOrEmpty(view, "weeklySentTransactionCountLimit");
        } else if (it != answer.end() && !it->is_null() && !it->is_object()) {
            throw UnreadableAnswer{"transactionViewDTO"};
        }

        // The first card marked as default wins: if the second and third of three are marked, the
        // second is taken. With none marked, the displayed number, type and expiry flag keep their
        // earlier values.
        for (const auto& card : scratch.paymentCardInfoArray) {
            if (!card->isDefaultCard) continue;
            scratch.isCardExpire = card->isCardExpired;
            scratch.strCardNumber = CardInfoBO::lastFiveWithDot(card->strCardNumber);
            scratch.strCardType = card->strCardType;
            defaultCardId = card->strCardId;
            defaultCardFound = true;
            break;
        }
        scratch.maxNumberOfPaymentCard = integer(answer, "maximumNumberOfCard");
        // Must follow the reading of accountNumber, from which it is derived.
        scratch.accountNumberDisplay = accountNumberForDisplay(scratch.accountNumber);
    } catch (const UnreadableAnswer&) {
        statusCode = kUnreadableAnswer;
        callBlock(std::any(), kUnreadableAnswer, kProfileTag);
        return;
    }
    // The registered number is the keychain's, whatever the answer says.
    scratch.strUserMobileNumber = strUserMobileNumber;
    // Replaces only the data base class; the request slot, the delegate and the picture path
    // belong to CustomerProfile itself and are not part of the copy.
    static_cast<CustomerProfileFields&>(*this) = std::move(scratch);
    // The stored picture path goes together with isImageLoaded, which the copy has just set to
    // false; setProfileImage sets both again.
    profileImage_.reset();
    // Without a default card in the list, the id stored earlier is left alone.
    if (defaultCardFound) Utils::setCardID(defaultCardId);
    // Comes last so that the block already finds the new fields and card id. The result is empty
    // because the data is read from this object.
    callBlock(std::any(), 0, kProfileTag);
}

// Looks at no service status and calls no block; the caller must act on the returned value.
// Members missing from the answer still overwrite their fields, with empty text or an absent
// amount, while fields not listed here, such as the yearly limits, keep what the profile answer
// gave.
bool CustomerProfile::parserObjectForCustomerProfileLimits(const plat::Json& answer) {
    if (!answer.is_object()) return false;
    CustomerProfileFields scratch = *this;
    try {
        scratch.dailyRequestPaymentCountLimit = integer(answer, "dailyRequestPaymentCountLimit");
        scratch.weeklyRequestPaymentCountLimit = integer(answer, "weeklyRequestPaymentCountLimit");
        scratch.dailyRequestPaymentCount = integer(answer, "dailyRequestPaymentCount");
        scratch.weeklyRequestPaymentCount = integer(answer, "weeklyRequestPaymentCount");
        // Spelled differently from the profile answer's keys.
        scratch.receiverbankIDAmountLimit = textOrEmpty(answer, "receiverBankIdAmountLimit");
        scratch.senderbankIDAmountLimit = textOrEmpty(answer, "senderBankIdAmountLimit");
        scratch.dailySentTransactionCount = integer(answer, "dailySentTransactionCount");
        scratch.weeklySentTransactionCount = integer(answer, "weeklySentTransactionCount");
        scratch.yearlySentAmount = decimal(answer, "sentYearlyAmount");
        scratch.yearlyReceiveAmount = decimal(answer, "receivedYearlyAmount");
        scratch.weeklySentAmount = integer(answer, "sentWeeklyAmount");
        scratch.maxWeeklySendLimit = integer(answer, "weeklySentAmountLimit");
        scratch.maxDailySentTransactionCountLimit = textOrEmpty(answer, "dailySentTransactionCountLimit");
        scratch.maxWeeklySentTransactionCountLimit = textOrEmpty(answer, "weeklySentTransactionCountLimit");
        scratch.isBankIDAuthenticated = answerFlag(answer, "isBankIdAuthenticated");
    } catch (const UnreadableAnswer&) {
        return false;
    }
    static_cast<CustomerProfileFields&>(*this) = std::move(scratch);
    return true;
}

// Resets field by field, so a field added to CustomerProfileFields is cleared only once it is
// listed here. The registered number goes too, and no profile answer brings it back: the parser
// carries over whatever the object holds. The pending request and its block are not touched.
void CustomerProfile::makeCustomerProfileobjectNilAfterlogout() {
    paymentCardInfoArray.clear();
    profilePhotoId.clear();
    ProfilePhotoUpdatedTime.clear();
    profileImage_.reset();
    isImageLoaded = false;
    accountSatus = 300;
    for (std::string* field :
         {&firstName, &lastName, &mobileNumber, &emailAddress, &accountNumber, &strBalanceLimit,
          &strtotalAvailableLimit, &strDefaultpayment, &receiverbankIDAmountLimit, &senderbankIDAmountLimit,
          &currentYear, &maxReceivedAmountWithBankId, &maxReceivedAmountWithoutBankId, &maxSentAmountWithBankId,
          &maxSentAmountWithoutBankId, &maxDailySentTransactionCountLimit, &maxWeeklySentTransactionCountLimit,
          &strUserMobileNumber}) {
        field->clear();
    }
    // Empty rather than absent, as in a new object: an absent status would let the yearly send
    // check pass.
    paymentCardStatus = std::string();
    transferLimitText.reset();
    statusCode = 0;
    // The yearly figures go back to "not reported", not to zero.
    maxYearlySendLimit.reset();
    maxYearlyReceiveLimit.reset();
    yearlySentAmount.reset();
    yearlyReceiveAmount.reset();
    for (int64_t* field : {&maxWeeklySendLimit, &weeklySentAmount, &dailySentTransactionCount,
                           &dailyRequestPaymentCountLimit, &weeklyRequestPaymentCountLimit, &dailyRequestPaymentCount,
                           &weeklyRequestPaymentCount, &intTotalLoyatyCount, &maxNumberOfPaymentCard}) {
        *field = 0;
    }
    isBankIDAuthenticated = false;
    isForcedBankIDAuthenticationRequired = false;
    isCardExpirationAlertRequired = false;
    isUserdetailmodified = false;
    isCardExpire = false;
}

// Picks the first marked card, the same choice the profile parser makes for the displayed number
// and type. Returns null when no card is marked, so callers must check. The null test is needed
// because the list is public and can be filled from elsewhere.
std::shared_ptr<CardInfoBO> CustomerProfile::getDefaultCard() const {
    for (const auto& card : paymentCardInfoArray) {
        if (card && card->isDefaultCard) return card;
    }
    return nullptr;
}

std::string CustomerProfile::getCardTypeName() const {
    return CardInfoBO::smallTypeImageNameForType(strCardType.value_or(""));
}

// An empty name means there is no logo for the type; the result is then null without an image
// lookup.
std::shared_ptr<plat::Image> CustomerProfile::getCardType() const {
    const std::string name = getCardTypeName();
    return name.empty() ? nullptr : plat::Image::imageNamed(name);
}

// The comparison is exact, so "y" or the empty text of a missing member gives 3.
int32_t CustomerProfile::getInvoiceStatusFromServerValue(const std::string& value) {
    if (value == "Y") return 1;
    if (value == "N") return 2;
    return 3;
}

std::string CustomerProfile::accountNumberForDisplay(const std::string& accountNumber) {
    std::string display = accountNumber;
    // Dots between bytes of one character would break it: only plain digits and letters.
    for (char c : display) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // never reach 0x80. One such byte returns the text unchanged.
        if (static_cast<unsigned char>(c) >= 0x80) return display;
    }
    if (display.size() >= 11) {
        // The second position counts the dot just inserted: "12345678903" becomes "1234.5678903",
        // then index 7 falls after "56" and gives "1234.56.78903". A longer text gets its dots at
        // the same places.
        display.insert(4, ".");
        display.insert(7, ".");
    }
    return display;
}

}  // namespace tovan
