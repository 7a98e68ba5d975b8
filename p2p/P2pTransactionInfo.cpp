/*
 * Reads service answers into one transaction or conversation row, sends the reject and detail
 * requests, and turns category, type and status into the status line on screen. Both requests give
 * this object to a data handler as the caller reference, and a tag in the params tells
 * writeToObjectWithParams which fields an answer carries. The codes are kept as text and become
 * numbers only when getTransactonStatusWithProfileId is asked for a status.
 */
#include "p2p/P2pTransactionInfo.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "people/P2pUser.h"
#include "platform/base/LooseValue.h"
#include "p2p/detail/ModelSupport.h"
#include "ui/ReadableGrey.h"

namespace tovan {

namespace {

using detail::hasTag;
using detail::showNetworkActivity;
using plat::ui::Color;

// The text of a present, non-null reply value into the field.
void read(const plat::Json& json, const char* key, std::string& field) {
    // An absent or null value leaves the field alone, so a partial answer does not wipe what an
    // earlier one stored.
    auto it = json.find(key);
    if (it != json.end() && !it->is_null()) field = plat::loose::textOf(*it);
}

void readFlag(const plat::Json& json, const char* key, bool& field) {
    auto it = json.find(key);
    if (it != json.end() && !it->is_null()) field = toBool(plat::loose::textOf(*it));
}

// A field that travels encrypted under the payload key, in clear text; empty when it does not
// decrypt.
void readEncrypted(const plat::Json& json, const char* key, std::string& field) {
    auto it = json.find(key);
    // Absent keeps the old text, whereas a value that fails to decrypt clears it.
    if (it == json.end() || it->is_null()) return;
    field = Utils::decryptData(plat::loose::textOf(*it)).value_or("");
}

Color teal() { return Color::rgb255(0, 114, 114); }
Color pink() { return Color::rgb255(224, 0, 118); }

// Two texts as one status line.
std::string text(const char* a, const char* b) { return L(a) + " - " + L(b); }

}  // namespace

plat::Json P2pTransactionInfo::readObject(const plat::Json&) { return plat::Json::object(); }

// The first matching tag decides and returns; an answer with none of these tags is read as a row
// at the end. Anything but a JSON object changes nothing.
void P2pTransactionInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    if (!json.is_object()) return;
    if (hasTag(params, "surchargeFee")) {
        read(json, "surchargeFee", strTransactionFee);
        return;
    }
    if (hasTag(params, "rejectTransactionrequest")) {
        // The row becomes rejected by the caller once the service's code says so: an answer
        // that refuses the reject must not show the request as rejected.
        return;
    }
    if (hasTag(params, "approvePayment")) {
        read(json, "tovanTransactionId", strTransactionId);
        read(json, "terminalURL", autheticateUrl);
        read(json, "netsTransactionId", netstransactionId);
        // P2PProcessViewController reads this flag and autheticateUrl to decide whether the 3-D
        // Secure page comes next.
        readFlag(json, "secureValidationRequired", isAutheticateRequired);
        return;
    }
    if (hasTag(params, "TransactionDetail")) {
        if (auto it = json.find("senderCardNumber"); it != json.end() && !it->is_null()) {
            // The full number lives only in this local; the object keeps just the masked form.
            std::string number;
            readEncrypted(json, "senderCardNumber", number);
            strCardNumber = maskedCardNumber(number);
        }
        readEncrypted(json, "receiverAccountNumber", strAccountNumber);
        read(json, "cardType", strCardType);
        read(json, "surchargeFee", strTransactionFee);
        return;
    }
    read(json, "category", strCategory);
    read(json, "type", strType);
    read(json, "transactionId", strTransactionId);
    read(json, "messageTimeStamp", strdateTime);
    // Order matters where two keys share a field: if an answer has both, lastMessageTimeStamp wins
    // over messageTimeStamp, and lastMessage over message.
    read(json, "lastMessageTimeStamp", strdateTime);
    read(json, "message", strMessage);
    read(json, "lastMessage", strMessage);
    read(json, "transactionStatus", strTransactionStatus);
    read(json, "transactionAmount", strTransactionAmount);
    readFlag(json, "isKLVAccount", isKLVAccount);
    // Needs the type and the id read above. Type "300" with id "A1" gives the request id "A1";
    // another type clears it, so a row that is not a request keeps no old request id.
    strRequestId = strType == "300" ? strTransactionId : std::string();
}

std::string P2pTransactionInfo::maskedCardNumber(const std::string& number) {
    if (number.empty()) return {};
    // "12345678" becomes "x.5678" and "12" becomes "x.12". Without the min, a number shorter than
    // four characters would make the unsigned start wrap round and substr throw.
    return "x." + number.substr(number.size() - std::min<size_t>(4, number.size()));
}

// The object must be owned by a shared_ptr, as shared_from_this requires; the captured self then
// keeps it alive until the answer.
void P2pTransactionInfo::rejectTransactionCompleteHandler(const std::string& requestId, ResponseInfoBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    showNetworkActivity(true);
    handler->rejectTransactionAndAuthTokenIdCompleteHandler(
        requestId, Utils::getTokenID(), [self, completion = std::move(completion)](std::shared_ptr<ResponseInfo> info) {
            // "7" is the code the status tables below show as rejected. It is set before the
            // completion runs, so the caller already sees the new status.
            if (info && info->isSuccess()) self->strTransactionStatus = "7";
            if (completion) completion(info);
            showNetworkActivity(false);
        });
}

// Holds the object until the answer, as the reject call does, but its block changes no field
// itself.
void P2pTransactionInfo::getTransactionDetailCompleteHandler(const std::string& transactionId,
                                                             ResponseInfoBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    showNetworkActivity(true);
    handler->transactionDetailAndAuthTokenIdCompleteHandler(
        transactionId, Utils::getTokenID(),
        [self, completion = std::move(completion)](std::shared_ptr<ResponseInfo> info) {
            if (completion) completion(info);
            showNetworkActivity(false);
        });
}

std::optional<P2pTransactionInfo::StatusPresentation> P2pTransactionInfo::getTransactonStatusWithProfileId(
    const P2pUser& counterpart) const {
    const auto profile = CustomerProfile::customerProfileShareInstance();
    // Read from the profile at each call, so a changed limit or a new BankID login shows the next
    // time. The overload below holds the rules and takes the limits as arguments.
    const ReceiveLimits limits{profile->isBankIDAuthenticated, profile->yearlyReceiveAmount,
                               profile->receiverbankIDAmountLimit};
    return getTransactonStatusWithProfileId(counterpart, limits);
}

// Tests whether this amount on top of the year's total passes the limit. With a limit of 10000 and
// 9800 received, 200 gives exactly 10000 and is not over, while 201 is. An unknown yearly total
// counts as not over.
bool P2pTransactionInfo::isOverReceiveLimit(const ReceiveLimits& limits, const std::string& amount) {
    if (!limits.yearlyReceiveAmount) return false;
    const plat::Decimal limit = plat::Decimal::fromString(limits.receiverbankIDAmountLimit);
    const plat::Decimal total = limits.yearlyReceiveAmount->adding(plat::Decimal::fromString(amount));
    // A limit or an amount that is no number cannot hold money back.
    if (limit.isNaN() || total.isNaN()) return false;
    return total > limit;
}

// Picks the status line by direction, then kind (200 money, 300 a request), then status code.
// Combinations outside the tables give no value, so callers must be ready to show no status.
std::optional<P2pTransactionInfo::StatusPresentation> P2pTransactionInfo::getTransactonStatusWithProfileId(
    const P2pUser& counterpart, const ReceiveLimits& limits) const {
    const bool sent = strCategory == "Sent";
    const int64_t kind = plat::loose::integerValue(strType);
    const int64_t status = plat::loose::integerValue(strTransactionStatus);
    // Only the id "0" means no profile; a missing id does not count as one.
    const bool noProfile = counterpart.strProfileId.value_or("") == "0";
    const std::string name = counterpart.strUserName.value_or("");
    // "Anna Berg" gives "Anna". With no space, find returns npos and the whole name is kept.
    const std::string firstName = name.substr(0, name.find(' '));
    auto byName = [&](const char* key) { return firstName + " " + L(key); };
    const std::string receivedMoney = L(isKLVAccount ? "MONEY_RECEIVED" : "MONEY_SENT_TEXT");
    using P = StatusPresentation;

    if (sent && kind == 200) {
        switch (status) {
            case 1:
                // Money sent to someone without a profile waits until they create one; with a
                // profile the same status 1 already counts as delivered.
                if (noProfile) return P{"pending", text("PENDING_TEXT", "RECEIVER_MUST_CREATE_PROFILE"), readableGrey()};
                return P{"delivered", L("MONEY_SENT_TEXT"), teal()};
            case 2: return P{"rejected", text("REFUNDED_TEXT", "MONEY_HAS_REFUNDED"), pink()};
            case 3: return P{"delivered", L("MONEY_SENT_TEXT"), teal()};
            case 4:
                if (noProfile) return P{"rejected", text("REJECTED_TEXT", "RECEIVER_DID_NOT_CREATE_PROFILE"), pink()};
                return P{"rejected", text("REJECTED_TEXT", "MONEY_WILL_REFUNDED"), pink()};
            default: return std::nullopt;
        }
    }
    if (sent && kind == 300) {
        switch (status) {
            case 5: return P{"pending", text("PENDING_TEXT", "RECEIVER_MUST_ACCEPT"), readableGrey()};
            case 6: return P{"delivered", byName("ACCEPTED_TEXT"), teal()};
            case 7: return P{"rejected", byName("REQUEST_REJECTED_TEXT"), pink()};
            case 8: return P{"rejected", L("MONEY_REQUEST_FAILED"), pink()};
            case 9: return P{"rejected", L("MONEY_REQUEST_CANCELED"), pink()};
            default: return std::nullopt;
        }
    }
    if (!sent && kind == 300) {
        switch (status) {
            case 5: return P{"pending", text("PENDING_TEXT", "PLEASE_ACCEPT"), readableGrey()};
            case 6: return P{"delivered", L("YOU_ACCEPTED_TEXT"), teal()};
            case 7: return P{"rejected", L("YOU_REJECTED_TEXT"), pink()};
            case 8: return P{"rejected", L("MONEY_REQUEST_FAILED"), pink()};
            case 9: return P{"rejected", L("MONEY_REQUEST_CANCELED"), pink()};
            default: return std::nullopt;
        }
    }
    if (!sent && kind == 200) {
        switch (status) {
            case 2: return P{"rejected", text("REFUNDED_TEXT", "MONEY_HAS_REFUNDED"), pink()};
            case 3: return P{"delivered", receivedMoney, teal()};
            case 4:
                // For this case there is no status line at all.
                if (noProfile) return std::nullopt;
                return P{"rejected", text("REFUNDED_TEXT", "MONEY_HAS_REFUNDED"), pink()};
            default:
                // Status 1 and other codes not listed above land here. Received money shows as
                // pending only when the profile has no BankID login and this amount would take the
                // year's total over the limit; otherwise it shows as delivered.
                if (!limits.isBankIDAuthenticated && isOverReceiveLimit(limits, strTransactionAmount))
                    return P{"pending", L("MONEY_PENDING_LABEL_BANKID"), readableGrey()};
                return P{"delivered", receivedMoney, teal()};
        }
    }
    return std::nullopt;
}

}  // namespace tovan
