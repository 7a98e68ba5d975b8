#include "service/routes/RouteMembers.h"

#include <algorithm>
#include <cmath>

#include "platform/base/JsonReader.h"
#include "platform/net/Url.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace {

bool isIdChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '+' || c == '/' || c == '=' || c == '-';
}

bool allOf(const std::string& text, bool (*fits)(unsigned char)) {
    for (unsigned char c : text)
        if (!fits(c)) return false;
    return true;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isWordChar(unsigned char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isBase64Char(unsigned char c) {
    return isWordChar(c) || c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n';
}

// Text of one line (no control character), or with line breaks and tabs when lines is set.
bool isText(const std::string& text, bool lines) {
    if (!plat::isValidUtf8(text)) return false;
    for (unsigned char c : text) {
        if (c == 0x7f) return false;
        if (c < 0x20 && !(lines && (c == '\n' || c == '\r' || c == '\t'))) return false;
    }
    return true;
}

// A number as people write it: digits, with the blanks, dots, dashes, plus and masking stars
// that phone, account and card numbers are written with (a masked card number's X too). The route judges the exact form.
bool isNumberChar(unsigned char c) {
    return isDigit(c) || c == ' ' || c == '.' || c == '-' || c == '+' || c == '*' || c == '/' || c == 'X' || c == 'x';
}

// The length of a text of `clear` bytes sealed as the app seals members: AES-CBC (a padded
// block more at most), then Base64.
size_t sealedLength(size_t clear) { return 4 * ((clear + 16 + 2) / 3); }

std::string fits(const plat::Json& value, const MemberRule& rule, size_t depth);

std::string fitsMembers(const plat::Json& object, const std::vector<MemberRule>& rules, size_t depth,
                        const plat::Json* decrypted = nullptr) {
    for (const auto& [name, value] : object.items()) {
        const MemberRule* rule = nullptr;
        for (const auto& r : rules)
            if (r.name == name) rule = &r;
        if (!rule) return name + " is not one of the route's members";
        if (decrypted && decrypted->is_object() && decrypted->contains(name)) {
            // A sealed member: the sealed text no longer than its clear text sealed, and the
            // clear text of its shape.
            const plat::Json& clear = (*decrypted)[name];
            auto sealedFits = [&](const plat::Json& sealed, size_t clearBytes) {
                return sealed.is_null() ||
                       (sealed.is_string() && sealed.get_ref<const std::string&>().size() <= sealedLength(clearBytes) &&
                        allOf(sealed.get_ref<const std::string&>(), isBase64Char));
            };
            if (rule->shape == Shape::List) {
                if (!value.is_array() || value.size() > rule->largest) return name + " is not a list of its size";
                const size_t itemBytes = rule->members.empty() ? 0 : rule->members.front().largest;
                for (const auto& item : value)
                    if (!sealedFits(item, itemBytes)) return name + " holds a sealed text too long";
            } else {
                const size_t clearBytes = rule->shape == Shape::Base64 ? rule->largest * 3 / 4 + 3 : rule->largest;
                if (!sealedFits(value, clearBytes)) return name + " is sealed text too long";
            }
            if (!clear.is_null())
                if (std::string why = fits(clear, *rule, depth); !why.empty()) return why;
            continue;
        }
        if (std::string why = fits(value, *rule, depth); !why.empty()) return why;
    }
    return {};
}

// Empty when the value fits the rule; else why not.
std::string fits(const plat::Json& value, const MemberRule& rule, size_t depth) {
    const std::string& name = rule.name;
    if (value.is_null()) return {};
    if (depth > RouteMembers::kDeepest) return name + " is nested too deep";
    auto sized = [&](const std::string& text, bool shaped) -> std::string {
        if (text.size() > rule.largest) return name + " is longer than " + std::to_string(rule.largest);
        if (!shaped) return name + " is not of its shape";
        return {};
    };
    auto integerText = [](const plat::Json& v) -> std::optional<std::string> {
        if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
        if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
        return std::nullopt;
    };
    switch (rule.shape) {
    case Shape::Object:
        if (!value.is_object()) return name + " is not an object";
        if (value.size() > rule.largest) return name + " has too many members";
        return fitsMembers(value, rule.members, depth + 1);
    case Shape::List:
        if (!value.is_array()) return name + " is not a list";
        if (value.size() > rule.largest) return name + " has more than " + std::to_string(rule.largest) + " entries";
        for (const auto& item : value)
            if (std::string why = rule.members.empty() ? name + " takes no entries" : fits(item, rule.members.front(), depth + 1);
                !why.empty())
                return why.empty() ? why : name + ": " + why;
        return {};
    case Shape::Flag:
        if (value.is_boolean()) return {};
        if (const auto n = integerText(value)) return sized(*n, *n == "0" || *n == "1");
        if (!value.is_string()) return name + " is not a flag";
        return sized(value.get_ref<const std::string&>(), allOf(value.get_ref<const std::string&>(), isWordChar));
    case Shape::Amount:
        // Its reading is the route's (an unreadable amount has a code of its own): here only
        // its size and that it is one line.
        if (value.is_number()) return std::isfinite(value.get<double>()) ? std::string() : name + " is not an amount";
        if (!value.is_string()) return name + " is not an amount";
        return sized(value.get_ref<const std::string&>(), isText(value.get_ref<const std::string&>(), false));
    case Shape::Digits:
        if (const auto n = integerText(value)) return sized(*n, true);
        if (!value.is_string()) return name + " is not a number";
        return sized(value.get_ref<const std::string&>(), allOf(value.get_ref<const std::string&>(), isNumberChar));
    case Shape::Id:
        if (const auto n = integerText(value)) return sized(*n, true);
        if (!value.is_string()) return name + " is not an id";
        return sized(value.get_ref<const std::string&>(), allOf(value.get_ref<const std::string&>(), isIdChar));
    case Shape::Base64:
        if (!value.is_string()) return name + " is not Base64";
        return sized(value.get_ref<const std::string&>(), allOf(value.get_ref<const std::string&>(), isBase64Char));
    case Shape::Name:
    case Shape::Text:
        if (!value.is_string()) return name + " is not a text";
        return sized(value.get_ref<const std::string&>(),
                     isText(value.get_ref<const std::string&>(), rule.shape == Shape::Text));
    }
    return name + " is not of its shape";
}

// The parameters of a query or form: name=value pairs split at "&", percent-decoded ("+" a
// space); none when one does not decode.
std::optional<plat::Json> parameters(const std::string& text) {
    plat::Json out = plat::Json::object();
    if (text.empty()) return out;
    auto decode = [](const std::string& piece) { return plat::net::percentDecode(piece, true); };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        if (!piece.empty()) {
            const size_t equals = piece.find('=');
            const auto name = decode(piece.substr(0, equals));
            const auto value = decode(equals == std::string::npos ? std::string() : piece.substr(equals + 1));
            if (!name || !value) return std::nullopt;
            // A parameter named twice is one member given twice: its texts must each fit.
            if (out.contains(*name)) return std::nullopt;
            out[*name] = *value;
        }
        start = end + 1;
    }
    return out;
}

// Every JSON route takes the request token and the phone's id in its body.
const std::vector<MemberRule>& commonMembers() {
    static const std::vector<MemberRule> members = {{"tokenID", Shape::Id, 128, {}}, {"deviceID", Shape::Id, 64, {}}};
    return members;
}

// Bounds of what a client may write for a member at its largest. A text's characters may each
// be escaped (a "\u00e5" is six bytes); an id, a number or Base64 has only "/" and line breaks
// to escape. A sealed member is Base64 of its clear text sealed. A JSON number may be written
// with more digits than the text the route reads.
constexpr size_t kEscapedText = 6;
constexpr size_t kEscapedPlain = 2;
constexpr size_t kNumberText = 32;
// Blanks a client may write around each member or entry.
constexpr size_t kBlanks = 8;
// Room left above the members' sum for the body as a whole.
constexpr size_t kBodyRoom = 256;

size_t writtenBytes(const MemberRule& rule);

// A member as "name": value, with its comma and blanks.
size_t entryBytes(const MemberRule& rule) { return rule.name.size() + 4 + kBlanks + writtenBytes(rule); }

size_t membersBytes(const std::vector<MemberRule>& members) {
    size_t bytes = 2;
    for (const auto& member : members) bytes += entryBytes(member);
    return bytes;
}

size_t writtenBytes(const MemberRule& rule) {
    switch (rule.shape) {
    case Shape::Object:
        return membersBytes(rule.members);
    case Shape::List:
        return 2 + rule.largest * (2 + kBlanks + (rule.members.empty() ? 4 : writtenBytes(rule.members.front())));
    case Shape::Base64:
        return 2 + kEscapedPlain * std::max(rule.largest, sealedLength(rule.largest * 3 / 4 + 3));
    case Shape::Name:
    case Shape::Text:
        return 2 + std::max(kEscapedText * rule.largest, kEscapedPlain * sealedLength(rule.largest));
    case Shape::Id:
    case Shape::Digits:
    case Shape::Amount:
    case Shape::Flag:
        break;
    }
    return 2 + std::max({kNumberText, kEscapedPlain * rule.largest, kEscapedPlain * sealedLength(rule.largest)});
}

// Every value a member may bring, itself included.
size_t mostValues(const MemberRule& rule) {
    switch (rule.shape) {
    case Shape::Object: {
        size_t values = 1;
        for (const auto& member : rule.members) values += mostValues(member);
        return values;
    }
    case Shape::List:
        return 1 + rule.largest * (rule.members.empty() ? 1 : mostValues(rule.members.front()));
    default:
        return 1;
    }
}

// An upper bound of the values of a JSON text, read without building them: one, and one more
// for each comma and each opened array or object outside strings. Stops once past `limit`.
size_t valuesAtMost(std::string_view text, size_t limit) {
    size_t values = 1;
    for (size_t i = 0; i < text.size() && values <= limit; ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
        } else if (c == ',' || c == '[' || c == '{') {
            ++values;
        }
    }
    return values;
}

}  // namespace

Reply badRequest(const std::string& why, bool norwegian) { return detail::statusRefusal(400, norwegian, why); }

const RouteMembers::Declared& RouteMembers::declared(const std::string& path) const {
    static const Declared kNothing{{BodyForm::None, {}, {}}, kNoBodyBytes, 0, {}};
    auto it = rules_.find(path);
    return it == rules_.end() ? kNothing : it->second;
}

const RouteRule* RouteMembers::rule(const std::string& path) const {
    auto it = rules_.find(path);
    return it == rules_.end() ? nullptr : &it->second.rule;
}

size_t RouteMembers::largestBody(const std::string& path) const { return declared(path).largestBody; }

std::optional<std::string> RouteMembers::read(const Request& request, plat::Json& body) const {
    body = nullptr;
    const Declared& d = declared(request.path);
    const RouteRule& r = d.rule;

    const auto query = parameters(request.query);
    if (!query) return "the address's parameters do not decode";
    if (std::string why = fitsMembers(*query, r.query, 1); !why.empty()) return why;

    // What the front lets in is held to this already; a request made in process is too.
    if (request.body.size() > d.largestBody) return "the body is larger than its route's members";
    const bool emptyBody = request.body.find_first_not_of(" \t\r\n") == std::string::npos;
    switch (r.body) {
    case BodyForm::None:
        if (emptyBody || request.body == "{}") return std::nullopt;
        return "the route takes no body";
    case BodyForm::Form: {
        const auto form = parameters(emptyBody ? std::string() : request.body);
        if (!form) return "the form does not decode";
        if (std::string why = fitsMembers(*form, r.members, 1); !why.empty()) return why;
        return std::nullopt;
    }
    case BodyForm::Json:
        break;
    }
    if (emptyBody) return std::nullopt;
    // Counted before any tree is built: a body of many small values costs many times its bytes
    // as a tree.
    if (valuesAtMost(request.body, d.mostValues) > d.mostValues) return "the body holds more values than its route's members";
    plat::JsonLimits limits;
    limits.maxDepth = kDeepest;
    auto tree = plat::readJsonObject(request.body, nullptr, limits);
    if (!tree) return "the body is not a JSON object of its depth";
    body = std::move(*tree);
    return std::nullopt;
}

std::optional<std::string> RouteMembers::fits(const Request& request, const plat::Json& body) const {
    const Declared& d = declared(request.path);
    if (d.rule.body != BodyForm::Json || !body.is_object()) return std::nullopt;
    if (std::string why = fitsMembers(body, d.jsonMembers, 1, &request.decrypted); !why.empty()) return why;
    return std::nullopt;
}

}  // namespace tovan::service

// The table: what each route takes, as the app sends it (and a little room: a phone number as
// the address book writes it, a message of the app's largest). Sizes are bytes of UTF-8.
namespace tovan::service {

namespace {

constexpr size_t kIdBytes = 64;          // ids, tokens, device ids (a UUID has 36)
constexpr size_t kProofBytes = 128;      // fingerprint and login tokens, Base64 of a few bytes
constexpr size_t kNameBytes = 128;       // names of people, groups, expenses, cards; a search text
constexpr size_t kEmailBytes = 254;
constexpr size_t kTextBytes = 2048;      // a message or payment text: 512 UTF-16 units at most
constexpr size_t kPhoneBytes = 32;       // a phone number, also as an address book writes it
constexpr size_t kCardNumberBytes = 32;  // a card number, also masked or with blanks
constexpr size_t kNumberBytes = 24;      // identity, account and card-id numbers, PINs, codes
constexpr size_t kAmountBytes = 24;      // an amount or a list index, as text
constexpr size_t kFlagBytes = 16;
constexpr size_t kPictureBytes = size_t{256} * 1024;  // Base64 of a 120 x 120 JPEG, with room
constexpr size_t kKeyBytes = 64;         // Base64 of a 32-byte key
constexpr size_t kListEntries = 1000;    // numbers of an address book, members of a group
constexpr size_t kTypedBytes = 8192;     // a field of a page's form, typed by a person
constexpr size_t kObjectMembers = 16;

MemberRule id(const char* name, size_t largest = kIdBytes) { return {name, Shape::Id, largest, {}}; }
MemberRule proof(const char* name) { return {name, Shape::Id, kProofBytes, {}}; }
MemberRule digits(const char* name, size_t largest = kNumberBytes) { return {name, Shape::Digits, largest, {}}; }
MemberRule phone(const char* name) { return {name, Shape::Digits, kPhoneBytes, {}}; }
MemberRule cardNumber(const char* name) { return {name, Shape::Digits, kCardNumberBytes, {}}; }
MemberRule name(const char* name, size_t largest = kNameBytes) { return {name, Shape::Name, largest, {}}; }
MemberRule email(const char* name) { return {name, Shape::Name, kEmailBytes, {}}; }
MemberRule text(const char* name) { return {name, Shape::Text, kTextBytes, {}}; }
MemberRule amount(const char* name) { return {name, Shape::Amount, kAmountBytes, {}}; }
MemberRule flag(const char* name) { return {name, Shape::Flag, kFlagBytes, {}}; }
MemberRule picture(const char* name) { return {name, Shape::Base64, kPictureBytes, {}}; }
MemberRule key(const char* name) { return {name, Shape::Base64, kKeyBytes, {}}; }
MemberRule object(const char* name, std::vector<MemberRule> members) {
    return {name, Shape::Object, kObjectMembers, std::move(members)};
}
MemberRule list(const char* name, MemberRule item, size_t largest = kListEntries) {
    return {name, Shape::List, largest, {std::move(item)}};
}

RouteRule json(std::vector<MemberRule> members) { return {BodyForm::Json, std::move(members), {}}; }
// A form: posted, or its fields in the address.
RouteRule form(std::vector<MemberRule> members) { return {BodyForm::Form, members, members}; }
RouteRule page(std::vector<MemberRule> query) { return {BodyForm::None, {}, std::move(query)}; }

// A list's window: the indices at the top, or in "pageInfo".
std::vector<MemberRule> window(std::vector<MemberRule> more = {}) {
    std::vector<MemberRule> members = {amount("startIndex"), amount("endIndex"),
                                       object("pageInfo", {amount("startIndex"), amount("endIndex")})};
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

// The members of a merchant payment's sections, as the app writes them for every road. A
// transaction id is a shop terminal's own, whatever its characters: only its size is ours.
MemberRule transactionInfo() {
    return object("transactionInfo",
                  {name("tovanTransactionId", kIdBytes), id("tovanInvoiceId"), id("paymentCardId"), amount("amount"),
                   text("transactionText"), name("action", 32), name("updateFor", 32),
                   object("transactionSupportData", {name("orderId", 800), text("message"), text("data")})});
}
MemberRule merchantInfo() {
    return object("merchantInfo", {id("saleUnitId"), id("serialNumber"), id("merchantProvidedId"), id("terminalId"),
                                   id("terminalSerial"), name("appId"), name("appIdentifier", 256)});
}
MemberRule authenticationInfo() { return object("authenticationInfo", {flag("3DSecureStatus")}); }
MemberRule customerInfo() {
    return object("customerInfo", {id("tovanUserId"), name("deviceOS", 32), flag("isSaleUnitDetailsRequired")});
}
MemberRule clientInfo() {
    return object("clientInfo",
                  {id("deviceId"), name("devicePlatform", 32), name("deviceOS", 32), name("applicationVersion", 32)});
}

// The phone's own description at the start and the login.
std::vector<MemberRule> phoneInfo(std::vector<MemberRule> more) {
    std::vector<MemberRule> members = {name("applicationVersion", 32), name("deviceOS", 32), name("devicePlatform", 32),
                                       name("languageCode", 16), id("notificationToken", 256)};
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

std::vector<std::pair<const char*, RouteRule>> table() {
    const auto merchantPayment = json({transactionInfo(), merchantInfo(), authenticationInfo(), customerInfo(),
                                       clientInfo()});
    const auto p2pPayment = json({amount("transactionAmount"), text("transactionText"), amount("surchargeFee"),
                                  phone("receiverMobileNumber"), id("cardId"), id("requestPaymentId"),
                                  id("expenseSettlementId"), id("netsTransactionId"), flag("secureValidationRequired"),
                                  flag("authenticated3dsecure")});
    const auto requestMoney = json({amount("transactionAmount"), text("transactionText"), phone("senderMobileNumber"),
                                    id("expenseSettlementId")});
    const auto expense = json({id("groupId"), id("p2pGroupExpenseId"), name("expenseName"), amount("expenseAmount"),
                               name("distributionMode", 16), flag("isActive"), id("loggedInUserParticipantId"),
                               id("splitBillParticipantId"), name("burden", 64),
                               list("splitBillExpenseUserMappingViewDTOLst",
                                    object("", {amount("amount"), flag("isActive"), id("splitBillParticipantId"),
                                                id("p2pGrpExpnsUserMappingId")})),
                               list("splitBillGroupBurdenViewDTOLst",
                                    object("", {amount("amount"), id("groupID"), id("participantID")})),
                               list("removeExpensesList", id(""))});
    const auto group = json({id("groupId"), name("groupName"), picture("groupImg"), flag("isDetailsRequired"),
                             list("registeredUsersList", id("")), list("unregisteredUsersList", phone("")),
                             list("deleteParticipantList", id(""))});
    const auto inGroup = json({id("groupId")});
    const auto directOutcome = json({id("netsTransactionId"), flag("authenticatedVia3dSecure"), amount("transactionAmount"),
                                     text("transactionText")});
    const auto tokenOnly = json({});
    const auto sealedNumber = json({phone("mobileNumber")});
    return {
        // --- the start-up chain and the login
        {"OPEN_CHANNEL_FOR_DHA_URL", json({})},
        {"FINALIZE_CHANNEL_FOR_DHA_URL", json({id("publicKey", 1024), id("cNonce")})},
        {"REQUEST_UNAUTHORIZED_TOKEN_URL", json(phoneInfo({key("encryptionKey")}))},
        {"login/requestUnAuthenticedToken", json(phoneInfo({key("encryptionKey")}))},
        {"GET_CONFIG_PARAMETERS_URL", json({name("languageCode", 16)})},
        {"LOGIN_P2P_USER_URL",
         json(phoneInfo({phone("mobileNumber"), digits("pinNumber"), key("encryptionKey"), proof("touchToken"),
                         flag("isLockScreenTokenRequired"), flag("isTermsConditionsAccepted"),
                         digits("forcedBankIDAuthenticated", 4)}))},
        {"LOGOUT_P2P_URL", tokenOnly},
        {"login/UpdateNotificationToken", json({id("notificationToken", 256), name("languageCode", 16)})},
        {"login/getActiveInfoCardDetails", json({id("infoCardId")})},
        {"touchId/enableTouchId", json({id("deviceId"), key("clientNonce"), proof("touchToken")})},
        {"touchId/disableTouchId", json({id("deviceId")})},
        {"VALIDATE_PIN_USER_URL", json({phone("mobileNumber"), digits("pinNumber")})},
        {"UPDATE_PIN_URL", json({digits("pinNumber"), digits("oldPinNumber")})},
        // --- registration, re-activation, the forgotten PIN and BankID
        {"VALIDATE_SSN_URL", json({digits("socialSecurityNumber"), phone("mobileNumber"), name("firstName"),
                                   name("lastName")})},
        {"GENERATE_OTP_URL", json({phone("mobileNumber"), flag("profileReactivation")})},
        {"VALIDATE_OTP_URL", json({phone("mobileNumber"), digits("otpCode")})},
        {"ADD_PIN_URL", json({digits("pinNumber")})},
        {"GET_BANK_NAME", json({digits("accountNumber"), flag("checkBankAccountExists")})},
        {"GET_BANK_NAME_URL", json({digits("accountNumber"), digits("bankAccountNumber")})},
        {"GET_ACCOUNT_NUMBER_CHECK_URL", json({digits("bankAccountNumber")})},
        {"ADD_ACCOUNT_NUMBER_URL", json({digits("bankAccountNumber")})},
        {"UPDATE_ACCOUNT_NUMBER_URL", json({digits("bankAccountNumber"), cardNumber("cardNumber"), id("cardId"),
                                            flag("isBankIdAuthenticated")})},
        {"REGISTER_CREDIT_CARD_URL", json({id("pspTransactionId"), name("pspStatus", 32)})},
        {"psp/initializePSP", tokenOnly},
        {"ACTIVATE_PROFILE_URL", json({email("emailAddress"), flag("invoiceOpted"), digits("forcedBankIDAuthenticated", 4)})},
        {"ADD_EMAIL_AND_ACTIVATE_PROFILE_URL", json({email("emailAddress"), flag("invoiceOpted"),
                                                     digits("forcedBankIDAuthenticated", 4)})},
        {"DELETE_INCOMPLETE_P2P_PROFILE_URL", tokenOnly},
        {"GET_CARD_INFO_URL", sealedNumber},
        {"GET_VALIDATE_CARD_URL", json({phone("mobileNumber"), cardNumber("paymentCardNumber"), id("paymentCardDetailID")})},
        {"GET_REACTIVE_PROFILE_BY_CARD_URL", json({phone("mobileNumber"), cardNumber("cardNumber"), id("cardID"),
                                                   digits("newPinNumber")})},
        {"GET_REACTIVE_PROFILE_BY_BANKID_URL", json({phone("mobileNumber"), digits("newPinNumber"), flag("bankIdStatus")})},
        {"utility/getBankIdURL", json({phone("mobileNumber"), flag("bankIdMobile"), name("bankIdStep", 32),
                                       name("devicePlatform", 32)})},
        {"VALIDATE_BANKID_URL", json({phone("mobileNumber"), flag("responseStatus")})},
        // --- the profile
        {"GET_PROFILE_URL_KEY", json({flag("isImageNotRequired")})},
        {"profile/getProfileInfoV03", json({flag("isImageNotRequired")})},
        {"profile/fetchLimits", tokenOnly},
        {"profile/getUnreadCounts", tokenOnly},
        {"BALANCE_DETAILS_URL", tokenOnly},
        {"profile/UpdateP2PProfilePhoto", json({picture("profileImage")})},
        {"profile/invoice/true", tokenOnly},
        {"profile/invoice/false", tokenOnly},
        {"UPDATE_EMAIL_URL", json({email("emailAddress")})},
        {"DELETE_P2P_PROFILE_URL", tokenOnly},
        {"v1/profile/togglelockscreenpayment", json({flag("isEnabled")})},
        {"GET_ALL_PAYMENT_SOURCE", tokenOnly},
        {"ADD_PAYMENT_CARD", json({id("pspTransactionId"), name("pspStatus", 32)})},
        {"UPDATE_CREDIT_CARD_URL", json({id("paymentCardDetailID"), id("pspTransactionId"), name("pspStatus", 32),
                                         flag("isDefault"), flag("isExpired")})},
        {"paymentCard/deletePaymentCard", json({id("paymentCardDetailID")})},
        {"MAKE_PAYMENT_CARD_DEFAULT", json({id("paymentCardDetailID")})},
        {"UPDATE_CARD_EXPIRATION_ALERT", json({id("paymentCardDetailID"), flag("isCardExpirationAlertRequired")})},
        {"v1/paymentCard/updateAlias", json({id("paymentCardDetailID"), name("cardAliasName"), flag("isDefault")})},
        // --- people and person-to-person payments
        {"SEARCH_P2P_PROFILE_URL", json({list("searchMobileNumbers", phone("")), flag("isImageNotRequired")})},
        {"LATEST_P2P_TRANSACTION_URL", json(window({name("searchText"), flag("isImageNotRequired")}))},
        {"USER_MESSAGES_URL", json(window({phone("mobileNumber"), id("profileID")}))},
        {"P2P_REQUEST_DETAIL_URL", json({id("requestID")})},
        {"chatV01/sendMessageV01", json({text("message"), phone("mobileNumber")})},
        {"payment/getSurchargeFeeBeforePayment", json({amount("transactionAmount")})},
        {"payment/getTransactionDetailsV02", json({id("transactionDetailId")})},
        {"payment/getReceivePendingTransaction", tokenOnly},
        {"REJECT_REQUEST_PAYMENT_URL", json({id("requestPaymentId")})},
        {"payment/requestPaymentV02", requestMoney},
        {"splitBillPayment/requestPayment", requestMoney},
        {"v1/payment/p2p/approve", p2pPayment},
        {"v1/payment/splitbill/approve", p2pPayment},
        {"v1/payment/p2p/authenticate", p2pPayment},
        {"v1/payment/splitbill/authenticate", p2pPayment},
        // --- groups and their expenses
        {"SplitBillGroup/fetchAllGroups", json(window())},
        {"SplitBillGroup/createGroup", group},
        {"SplitBillGroup/editGroup", group},
        {"SplitBillGroup/deleteGroup", inGroup},
        {"FETCH_REQUESTED_IMAGE_URL", json({id("photoId")})},
        {"SplitBillParticipants/fetchAllParticipants", inGroup},
        {"SplitBillParticipants/markAsSettled", json({id("groupId"), id("splitBillParticipantId"), flag("hasSettled"),
                                                      flag("settleAll")})},
        {"SplitBillGroupChat/fetchAllGroupChat", json(window({id("groupId")}))},
        {"SplitBillGroupChat/sendMessageOnGroupChat", json({id("groupId"), text("message")})},
        {"SplitBillExpense/addExpense", expense},
        {"SplitBillExpense/editExpense", expense},
        {"SplitBillExpense/removeExpense", expense},
        {"SplitBillExpense/fetchAllExpenseDistribution", json({id("groupId"), id("p2pGroupExpenseId")})},
        {"SplitBillExpense/fetchAllExpensesByParticipant", json({id("groupId"), id("splitBillParticipantId")})},
        {"SplitBillExpense/fetchGroupBurden", inGroup},
        {"SplitBillExpense/fetchSettlementExpense", inGroup},
        // --- merchants, their payments and lists
        {"PURCHASE_LIST_URL", json(window())},
        {"SALE_UNIT_TRANSACTION_URL", json(window({merchantInfo()}))},
        {"DUE_PAYMENT_LIST_URL", json(window())},
        {"ARCHIVED_PAYMENT_LIST_URL", json(window())},
        {"MERCHANT_SEARCH_LOCATION_URL",
         json(window({name("searchString"), object("locationInfo", {amount("latitude"), amount("longitude")})}))},
        {"SALE_UNIT_IMAGE_URL", json({id("saleUnitId"), id("logoId")})},
        {"PENDING_TRANSACTION_DETAIL_URL", merchantPayment},
        {"INVOICE_DETAIL_URL", merchantPayment},
        {"v2/merchant/transaction/details", merchantPayment},
        {"v1/payment/p2b/approve", merchantPayment},
        {"v1/payment/p2b/authenticate", merchantPayment},
        {"v1/payment/p2b/reject", merchantPayment},
        {"v1/payment/ecomm/approve", merchantPayment},
        {"v1/payment/ecomm/authenticate", merchantPayment},
        {"v1/payment/ecomm/reject", merchantPayment},
        {"v1/payment/invoice/approve", merchantPayment},
        {"v1/payment/invoice/authenticate", merchantPayment},
        {"v1/payment/invoice/archive", merchantPayment},
        {"v1/merchant/invoice/geturl", json({object("invoiceInfo", {id("tovanInvoiceId"), name("invoiceURL", 2048)})})},
        {"v1/payment/invoice/schedulePayment",
         json({object("schedulingInfo", {id("tovanInvoiceId"), id("paymentCardId"), name("scheduledDate", 32)})})},
        {"v1/payment/ministore/approve", merchantPayment},
        {"v1/payment/ministore/authenticate", merchantPayment},
        {"v1/payment/inapp/validate", merchantPayment},
        {"v1/payment/inapp/approve", merchantPayment},
        {"v1/payment/inapp/authenticate", merchantPayment},
        {"validate/v01/inApp", json({id("serialNumber"), name("appId"), name("appIdentifier", 256), name("deviceOS", 32)})},
        {"v1/payment/instore/terminal/approve", merchantPayment},
        {"v1/payment/instore/terminal/authenticate", merchantPayment},
        {"v1/payment/instore/terminal/validatemerchant", merchantPayment},
        {"v1/payment/instore/terminal/updatetransaction", merchantPayment},
        {"v1/payment/instore/terminal/lockscreen/validatemerchant", merchantPayment},
        {"v1/payment/instore/terminal/lockscreen/requestdetails", merchantPayment},
        {"v1/payment/instore/terminal/lockscreen/approve", merchantPayment},
        {"v1/payment/instore/terminal/lockscreen/updatetransaction", merchantPayment},
        {"v1/payment/process", directOutcome},
        {"payment/surchargeFee", json({id("saleUnitId"), id("salesUnitNumber"), id("paymentCardId"),
                                       amount("transactionAmount"), text("transactionText")})},
        {"v1/payment/p2bDirect/approve", json({id("saleUnitId"), id("salesUnitNumber"), id("paymentCardId"),
                                               amount("transactionAmount"), amount("surchargeFee"),
                                               text("transactionText")})},
        {"v1/payment/p2bDirect/authenticate", directOutcome},
        {"v1/payment/p2b/checkout", json({id("transactionId"), id("saleUnitId"), id("paymentCardId")})},
        // --- the operator's pages: their parameters in the address, and the forms they post
        {"pages/bankid", page({id("id"), flag("mobile")})},
        // What a person types into a page's form is the page's to judge, in her language and in
        // place: here only that it is one line of a size no one types.
        {"pages/bankid/approve", form({id("id"), flag("mobile"), name("socialSecurityNumber", kTypedBytes),
                                       name("bankIdCode", kTypedBytes)})},
        {"pages/card", page({id("pspTransactionId")})},
        {"pages/card/submit",
         form({id("pspTransactionId"), name("cardNumber", kTypedBytes), name("expiry", kTypedBytes)})},
        // A page's id is what its address says: the page escapes it and finds no payment for a
        // stranger's.
        {"pages/3dsecure", page({name("transactionId", kIdBytes), name("secret", kIdBytes)})},
        {"pages/3dsecure/complete", page({name("transactionId", kIdBytes), name("secret", kIdBytes)})},
        {"pages/terms", page({})},
        {"pages/infocard-picture", page({digits("page", 4)})},
        {"pages/ministore", page({id("saleUnitId")})},
        {"pages/ministore/paid", page({id("transactionId"), id("status")})},
        {"pages/ministore/receipt", page({id("transactionId")})},
    };
}

}  // namespace

RouteMembers::RouteMembers(const std::function<std::string(const std::string&)>& path) {
    for (auto& [keyOrPath, rule] : table()) {
        Declared d;
        switch (rule.body) {
        case BodyForm::Json: {
            d.jsonMembers = rule.members;
            d.jsonMembers.insert(d.jsonMembers.end(), commonMembers().begin(), commonMembers().end());
            d.largestBody = membersBytes(d.jsonMembers) + kBodyRoom;
            // Empty arrays and objects count once more than they hold.
            d.mostValues = mostValues(MemberRule{"", Shape::Object, 0, d.jsonMembers}) + kBlanks;
            break;
        }
        case BodyForm::Form:
            // name=value&..., every byte of either percent-encoded at worst.
            d.largestBody = kBodyRoom;
            for (const auto& member : rule.members) d.largestBody += 3 * (member.name.size() + member.largest) + 2;
            break;
        case BodyForm::None:
            break;
        }
        d.largestBody = std::min(d.largestBody, LocalService::kMaxBodyBytes);
        d.rule = std::move(rule);
        rules_[path(keyOrPath)] = std::move(d);
    }
}

}  // namespace tovan::service
