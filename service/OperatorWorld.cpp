#include "service/OperatorWorld.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "service/GroupLedger.h"
#include "service/P2PLedger.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using namespace detail;

// Result codes of the world's own answers.
constexpr int kChannelRefused = 2001;     // exchange values out of range, no channel
constexpr int kWrongCredentials = 2002;   // PIN, code or number that does not match
constexpr int kUnknownUser = 4002;        // no profile for the number
constexpr int kWrongPin = 4041;           // a wrong PIN or fingerprint proof
constexpr int kProfileLocked = 4042;      // too many wrong PINs in a row
constexpr int kWrongPinLimit = 3;
constexpr int kLoggedInElsewhere = 1031;  // the person has since logged in on another device
constexpr int kWrongProofLimit = 3;    // SMS codes, card digits and BankID answers, per number
constexpr int kStepUpRequired = 1026;   // BankID authentication required
constexpr double kCodeWindowSeconds = 3600;

// When things were last used, so that what has been idle too long can be let go without a
// walk over all of them: each key is queued once, at its first use; a sweep looks only at the
// front of the queue, lets go of the keys idle past the limit and queues the others again at
// their last use. Every key idle past the limit is gone within twice the limit.
class IdleTimes {
public:
    void touch(const std::string& key, double now) {
        auto [it, added] = lastUse_.try_emplace(key, now);
        if (added) order_.emplace_back(now, key);
        else it->second = now;
    }
    // Whether the key is unknown or idle past the limit.
    bool idle(const std::string& key, double now, double limit) const {
        auto it = lastUse_.find(key);
        return it == lastUse_.end() || now - it->second >= limit;
    }
    // Calls drop(key) for each key let go.
    template <class Drop>
    void sweep(double now, double limit, Drop drop) {
        while (!order_.empty() && now - order_.front().first >= limit) {
            std::string key = std::move(order_.front().second);
            order_.pop_front();
            auto it = lastUse_.find(key);
            if (it == lastUse_.end()) continue;
            if (now - it->second >= limit) {
                lastUse_.erase(it);
                drop(key);
            } else {
                order_.emplace_back(it->second, std::move(key));
            }
        }
    }

private:
    std::map<std::string, double> lastUse_;
    std::deque<std::pair<double, std::string>> order_;
};

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;
struct CtxDeleter {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

BnPtr newBn() { return BnPtr(BN_new()); }

BnPtr bnFromDecimal(const std::string& text) {
    if (text.empty() || text.size() > 4096) return nullptr;
    for (char c : text) {
        if (c < '0' || c > '9') return nullptr;
    }
    BIGNUM* bn = nullptr;
    if (BN_dec2bn(&bn, text.c_str()) != static_cast<int>(text.size())) {
        BN_free(bn);
        return nullptr;
    }
    return BnPtr(bn);
}

std::string bnDecimal(const BIGNUM* bn) {
    char* text = BN_bn2dec(bn);
    std::string out = text ? text : "";
    OPENSSL_free(text);
    return out;
}

plat::Bytes fieldIV() {
    const std::string iv = plat::Settings::string("fieldIV");
    return plat::Bytes(iv.begin(), iv.end());
}

// AES-256-CBC with PKCS#7 padding under the field IV, the cipher of every encrypted field.
std::optional<plat::Bytes> aesCipher(const plat::Bytes& key, const plat::Bytes& input, bool encrypt) {
    const plat::Bytes iv = fieldIV();
    if (key.size() != 32 || iv.size() < 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    plat::Bytes out(input.size() + 32);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::optional<plat::Bytes> aesDecrypt(const plat::Bytes& key, const plat::Bytes& input) {
    return aesCipher(key, input, false);
}

std::optional<plat::Bytes> aesEncrypt(const plat::Bytes& key, const plat::Bytes& input) {
    return aesCipher(key, input, true);
}

// Base64 of HMAC-SHA512 over the message: the proofs of the fingerprint requests.
std::string hmacSha512(const plat::Bytes& key, const plat::Bytes& message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), mac, &length)) {
        return {};
    }
    return base64(plat::Bytes(mac, mac + length));
}

std::string randomHex(size_t bytes) {
    plat::Bytes raw(bytes);
    RAND_bytes(raw.data(), static_cast<int>(raw.size()));
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : raw) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Every default reply speaks both envelopes: "errorCode" for the connection transport's
// parsers and "responseInfo" for the data handlers.
Reply answer(int code, plat::Json result = plat::Json::object()) {
    plat::Json reply = plat::Json::object();
    reply["errorCode"] = code;
    reply["responseInfo"] = {{"responseCode", std::to_string(code)}, {"responseMessage", ""}};
    if (result.is_object()) {
        for (auto& [key, value] : result.items()) reply[key] = value;
    }
    reply["result"] = std::move(result);
    return Reply::json(reply);
}

// The same endpoint table the application reads, so both agree on every path.
std::map<std::string, std::string> loadEndpointTable() {
    std::map<std::string, std::string> table;
    const auto json = plat::files::readJsonObject(plat::files::resourcePath("ServiceURL.json"));
    if (!json) return table;
    for (auto& [key, value] : json->items()) {
        if (value.is_string()) table[key] = value.get<std::string>();
    }
    return table;
}

enum class FieldKind { Text, KeyBytes, TextArray };
struct EncryptedField {
    const char* name;
    FieldKind kind = FieldKind::Text;
};

// Members that travel encrypted under the payload key, by endpoint key or literal path.
const std::vector<std::pair<std::string, std::vector<EncryptedField>>>& encryptedFields() {
    static const std::vector<std::pair<std::string, std::vector<EncryptedField>>> table = {
        {"GENERATE_OTP_URL", {{"mobileNumber"}}},
        {"VALIDATE_OTP_URL", {{"otpCode"}, {"mobileNumber"}}},
        {"LOGIN_P2P_USER_URL", {{"pinNumber"}, {"mobileNumber"}, {"encryptionKey", FieldKind::KeyBytes}}},
        {"utility/getBankIdURL", {{"mobileNumber"}}},
        {"VALIDATE_BANKID_URL", {{"mobileNumber"}}},
        {"VALIDATE_SSN_URL", {{"socialSecurityNumber"}, {"mobileNumber"}}},
        {"SEARCH_P2P_PROFILE_URL", {{"searchMobileNumbers", FieldKind::TextArray}}},
        {"ADD_PIN_URL", {{"pinNumber"}}},
        {"UPDATE_PIN_URL", {{"pinNumber"}, {"oldPinNumber"}}},
        {"VALIDATE_PIN_USER_URL", {{"pinNumber"}, {"mobileNumber"}}},
        {"ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber"}}},
        {"UPDATE_ACCOUNT_NUMBER_URL", {{"bankAccountNumber"}, {"cardNumber"}}},
        {"GET_REACTIVE_PROFILE_BY_CARD_URL", {{"cardNumber"}, {"mobileNumber"}, {"newPinNumber"}}},
        {"GET_CARD_INFO_URL", {{"mobileNumber"}}},
        {"GET_VALIDATE_CARD_URL", {{"paymentCardNumber"}, {"mobileNumber"}}},
        {"GET_REACTIVE_PROFILE_BY_BANKID_URL", {{"mobileNumber"}, {"newPinNumber"}}},
        {"GET_ACCOUNT_NUMBER_CHECK_URL", {{"bankAccountNumber"}}},
        {"GET_BANK_NAME", {{"accountNumber"}}},
        {"chatV01/sendMessageV01", {{"mobileNumber"}}},
        {"touchId/enableTouchId", {{"clientNonce", FieldKind::KeyBytes}}},
        // Person-to-person payments: the counterpart's number.
        {"v1/payment/p2p/approve", {{"receiverMobileNumber"}}},
        {"v1/payment/splitbill/approve", {{"receiverMobileNumber"}}},
        {"v1/payment/p2p/authenticate", {{"receiverMobileNumber"}}},
        {"v1/payment/splitbill/authenticate", {{"receiverMobileNumber"}}},
        {"payment/requestPaymentV02", {{"senderMobileNumber"}}},
        {"splitBillPayment/requestPayment", {{"senderMobileNumber"}}},
        {"chatV02/getMessagesByUserV02", {{"mobileNumber"}}},
        // Groups: the numbers of people without a profile.
        {"SplitBillGroup/createGroup", {{"unregisteredUsersList", FieldKind::TextArray}}},
        {"SplitBillGroup/editGroup", {{"unregisteredUsersList", FieldKind::TextArray}}},
    };
    return table;
}

// The information card the world publishes: three pages, each in Norwegian and English, with
// a picture from the operator's pages.
plat::Json activeInfoCard(const std::string& root) {
    struct Page {
        const char *nbTitle, *nbText, *nbButton, *enTitle, *enText, *enButton;
    };
    const Page pages[] = {
        {"Velkommen til Tovan", "Send og motta penger med mobilnummeret.", "Neste", "Welcome to Tovan",
         "Send and receive money with a mobile number.", "Next"},
        {"Betal i butikken", "Betal butikker og nettbutikker rett fra appen.", "Neste", "Pay in shops",
         "Pay shops and web shops straight from the app.", "Next"},
        {"Del utgifter", "Lag en gruppe og gjør opp med vennene dine.", "Ferdig", "Share expenses",
         "Make a group and settle up with your friends.", "Done"},
    };
    plat::Json list = plat::Json::array();
    int n = 1;
    for (const auto& page : pages) {
        const std::string picture = root + "p2pMobileWebService/pages/infocard-picture?page=" + std::to_string(n++);
        list.push_back({{"nb", {{"title", page.nbTitle}, {"description", page.nbText}, {"image", picture},
                                {"button", page.nbButton}}},
                        {"en", {{"title", page.enTitle}, {"description", page.enText}, {"image", picture},
                                {"button", page.enButton}}}});
    }
    return {{"infoCardId", "1"},
            {"publishedDate", "01.12.2026"},
            {"infoCardName", "Velkommen"},
            {"infoCardTemplate", {{"infocard", {{"page", list}}}}}};
}

}  // namespace

struct OperatorWorld::Impl {
    struct Channel {
        BnPtr secret;       // b
        BnPtr serverValue;  // B
        std::string clientValue, sharedSecret, channelKey;
    };

    mutable std::mutex mutex;
    BnPtr prime, generator;
    int length = 2048;
    std::map<std::string, Channel> channels;  // by device id
    std::map<std::string, plat::Bytes> payloadKeys;  // by request token
    std::string lastToken;
    plat::Json configuration;
    User user;
    std::map<std::string, std::string> endpoints = loadEndpointTable();
    // Resolved path -> encrypted members.
    std::map<std::string, std::vector<EncryptedField>> fieldsByPath;
    std::vector<std::string> tokenPaths;
    // What the world keeps per mobile number: the login's wrong PINs in a row and the lock
    // they lead to, the phone the profile is registered on, and the proofs of the number
    // (wrong ones in a row, the freeze they lead to, the times codes were sent).
    struct Account {
        int wrongPins = 0;
        bool locked = false;
        std::string device;
        int wrongProofs = 0;
        double frozenUntil = 0;
        std::deque<double> codesSent;
    };
    std::map<std::string, Account> accounts;
    std::map<std::string, std::string> tokenDevices;  // request token -> device id
    // BankID pages by id: one per token at most.
    struct BankIdPage {
        std::string token;
        std::string number;
        BankIdStep step = BankIdStep::StepUp;
        double until = 0;  // the page, and from its approval the approval, lasts until then
        bool approved = false;
        std::string code;  // the one-time code sent to the person with the page
    };
    std::map<std::string, BankIdPage> bankIdPages;
    std::string lastBankIdNumber, lastBankIdCode;
    // Tokens whose login was answered 1026, and the person that step-up is owed for; persons
    // whose limits a limit raise lifted to those with BankID.
    std::map<std::string, std::string> stepUpsOwed;
    std::set<std::string> raisedLimits;
    std::string lastSmsNumber, lastSmsCode;
    std::map<std::string, PageCard> pageCards;  // by provider transaction id
    // The fingerprint tokens issued per device (clear text), the codes scripted for the next
    // logins and the lock-screen token issued last (clear text).
    std::map<std::string, std::string> fingerprintTokens;
    std::map<std::string, std::string> fingerprintOwners;  // device id -> the number that enabled it
    std::deque<int> scriptedLoginCodes;
    std::string lastLockScreenToken;
    std::map<std::string, std::string> lockScreenTokens;  // by alias
    P2PLedger ledger;
    GroupLedger groups;
    CardsOf cardsOf;  // set before the service starts; read without the lock
    // People who registered while the service ran (and the second demo person), by mobile
    // number.
    std::map<std::string, User> newcomers;
    int nextNewcomerCard = 7001;
    bool infoCardActive = false;
    // The logged-in tokens, and the tokens whose person logged in on another device since.
    struct Session {
        std::string number;
        std::string device;
    };
    std::map<std::string, Session> sessions;
    std::map<std::string, std::string> forcedOut;  // token -> the person's number
    // The last use of each token (payload key, device, session, forced-out mark) and of each
    // device's channel: what is idle too long is let go (sweepLocked).
    mutable IdleTimes tokenTimes, channelTimes;
    std::set<std::string> beforeLoginPaths;
    // Profiles deleted while the service runs (mobile numbers), and pictures uploaded (id ->
    // PNG).
    std::set<std::string> deletedProfiles;
    std::map<std::string, plat::Bytes> uploadedPictures;

    std::string path(const std::string& keyOrPath) const {
        auto it = endpoints.find(keyOrPath);
        return it != endpoints.end() ? it->second : keyOrPath;
    }

    // One of a device's channel texts; empty when the device has no channel.
    std::string channelText(const std::string& deviceID, std::string Channel::*text) const {
        std::lock_guard lock(mutex);
        auto it = channels.find(deviceID);
        return it != channels.end() && channelLiveLocked(deviceID) ? it->second.*text : std::string();
    }

    plat::Bytes keyForToken(const std::string& token) const {
        std::lock_guard lock(mutex);
        auto it = payloadKeys.find(token);
        return it != payloadKeys.end() && liveLocked(token) ? it->second : plat::Bytes{};
    }

    // Caller holds mutex. A token's records last while it is used: one idle for twice the
    // app's own idle logout ("inactiveTimeOutPeriod") answers as an unknown one. The app
    // counts touches that send nothing as activity, hence the margin.
    double tokenIdleSeconds() const { return 2 * minutesSetting("inactiveTimeOutPeriod", 5); }
    bool liveLocked(const std::string& token) const {
        return payloadKeys.count(token) && !tokenTimes.idle(token, plat::Clock::now(), tokenIdleSeconds());
    }
    bool channelLiveLocked(const std::string& deviceID) const {
        return channels.count(deviceID) && !channelTimes.idle(deviceID, plat::Clock::now(), kChannelIdleSeconds);
    }
    // Caller holds mutex. Lets go of everything of the token.
    void dropTokenLocked(const std::string& token) {
        payloadKeys.erase(token);
        tokenDevices.erase(token);
        sessions.erase(token);
        forcedOut.erase(token);
    }
    // Caller holds mutex. A new token: it counts as used now.
    void issueTokenLocked(const std::string& token, plat::Bytes key, const std::string& device) {
        sweepLocked();
        payloadKeys[token] = std::move(key);
        tokenDevices[token] = device;
        tokenTimes.touch(token, plat::Clock::now());
    }
    // Caller holds mutex. Lets go of the tokens and channels idle too long; run as they are
    // issued, so what is held follows what is in use.
    void sweepLocked() {
        const double now = plat::Clock::now();
        tokenTimes.sweep(now, tokenIdleSeconds(), [&](const std::string& token) { dropTokenLocked(token); });
        channelTimes.sweep(now, kChannelIdleSeconds, [&](const std::string& device) { channels.erase(device); });
    }

    std::optional<plat::Bytes> unwrapPayloadKey(const plat::Json& body) const {
        std::string channelKey;
        {
            std::lock_guard lock(mutex);
            const std::string device = member(body, "deviceID");
            auto it = channels.find(device);
            if (it == channels.end() || !channelLiveLocked(device)) return std::nullopt;
            channelTimes.touch(device, plat::Clock::now());
            channelKey = it->second.channelKey;
        }
        const auto key = unbase64(channelKey);
        const auto wrapped = unbase64(member(body, "encryptionKey"));
        if (!key || !wrapped) return std::nullopt;
        auto plain = aesDecrypt(*key, *wrapped);
        if (!plain || plain->size() != 32) return std::nullopt;
        return plain;
    }

    plat::Json decode(const Request& request) const;
    Reply openChannel(const Request& request);
    Reply finalizeChannel(const Request& request);
    Reply requestToken(const Request& request);
    Reply configParameters(const Request& request);
    Reply withToken(const Request& request, const std::function<Reply(const plat::Json& body, const Request&)>& next);
    Reply login(const plat::Json& body, const Request& request);
    Reply enableFingerprint(const plat::Json& body, const Request& request);
    // Caller holds mutex. Counts a wrong proof of the number; true when it froze the number.
    bool countWrongProofLocked(const std::string& mobileNumber) {
        Account& account = accounts[mobileNumber];
        if (++account.wrongProofs < kWrongProofLimit) return false;
        account.wrongProofs = 0;
        account.frozenUntil = plat::Clock::now() + freezeSeconds();
        return true;
    }
    bool isFrozenLocked(const std::string& mobileNumber) const {
        auto it = accounts.find(mobileNumber);
        return it != accounts.end() && plat::Clock::now() < it->second.frozenUntil;
    }
    // Caller holds mutex. Takes the approval of the person under the token when it was made
    // for one of the steps.
    bool takeBankIdApprovalLocked(const std::string& token, const std::string& mobileNumber,
                                  std::initializer_list<BankIdStep> steps) {
        const double now = plat::Clock::now();
        for (auto it = bankIdPages.begin(); it != bankIdPages.end(); ++it) {
            const BankIdPage& page = it->second;
            if (!page.approved || page.token != token || page.number != mobileNumber || now >= page.until) continue;
            if (std::find(steps.begin(), steps.end(), page.step) == steps.end()) return false;
            bankIdPages.erase(it);
            return true;
        }
        return false;
    }
    // Caller holds mutex. The PIN of a person the world knows; null for any other number.
    std::string* pinOf(const std::string& mobileNumber) {
        User* person = personLocked(mobileNumber);
        return person ? &person->pin : nullptr;
    }
    // Caller holds mutex. The number of the person logged in on the token; empty when none is.
    std::string numberForToken(const std::string& token) const {
        auto session = sessions.find(token);
        return session != sessions.end() && liveLocked(token) ? session->second.number : std::string();
    }
    // Caller holds mutex. The person a number names; null for a number the world does not know.
    // A deleted profile is no person; a number registered anew is the newcomer's.
    const User* personLocked(const std::string& mobileNumber) const {
        if (mobileNumber.empty() || deletedProfiles.count(mobileNumber)) return nullptr;
        if (auto it = newcomers.find(mobileNumber); it != newcomers.end()) return &it->second;
        return mobileNumber == user.mobileNumber ? &user : nullptr;
    }
    User* personLocked(const std::string& mobileNumber) {
        return const_cast<User*>(std::as_const(*this).personLocked(mobileNumber));
    }
    // Caller holds mutex. Whether a person other than the one of mobileNumber holds the
    // account, among the registered persons and the people to pay (read before the lock).
    bool accountHeldByAnotherLocked(const std::vector<P2PLedger::Person>& people, const std::string& mobileNumber,
                                    const std::string& account) const {
        if (account == kTakenAccountNumber) return true;
        auto holds = [&](const std::string& number, const std::string& held) {
            return number != mobileNumber && held == account;
        };
        if (holds(user.mobileNumber, user.bankAccountNumber)) return true;
        for (const auto& [number, person] : newcomers)
            if (holds(number, person.bankAccountNumber)) return true;
        for (const auto& person : people)
            if (holds(person.mobileNumber, person.bankAccountNumber)) return true;
        return false;
    }
    // Caller holds mutex. One person, one session: a login on another device forces the
    // earlier device's tokens out; the same phone's earlier tokens stay (its requests under
    // way still land).
    void startSessionLocked(const std::string& token, const std::string& mobileNumber) {
        const std::string device = tokenDevices.count(token) ? tokenDevices[token] : std::string();
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (it->second.number == mobileNumber && it->second.device != device) {
                forcedOut[it->first] = mobileNumber;
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
        forcedOut.erase(token);
        sessions[token] = {mobileNumber, device};
    }
    // Caller holds mutex. A wrong PIN counts towards the person's lock.
    int wrongPin(const std::string& mobileNumber) {
        Account& account = accounts[mobileNumber];
        if (++account.wrongPins >= kWrongPinLimit) account.locked = true;
        return account.locked ? kProfileLocked : kWrongPin;
    }
    // Caller holds mutex: the PIN check of the login and the PIN routes, for any person the
    // world knows (wrong credentials for another number).
    int checkPin(const std::string& mobileNumber, const std::string& pin) {
        const std::string* expected = pinOf(mobileNumber);
        if (!expected) return kWrongCredentials;
        Account& account = accounts[mobileNumber];
        if (account.locked) return kProfileLocked;
        if (pin.empty() || pin != *expected) return wrongPin(mobileNumber);
        account.wrongPins = 0;
        return kSuccess;
    }
    // Caller holds mutex. A time of the configuration given in minutes, in seconds; the
    // fallback's when it is missing or out of range (a day at most).
    double minutesSetting(const char* key, double fallbackMinutes) const {
        const plat::Json value = configuration.value(key, plat::Json(fallbackMinutes));
        double minutes = fallbackMinutes;
        if (value.is_number()) minutes = value.get<double>();
        else if (value.is_string()) minutes = std::strtod(value.get<std::string>().c_str(), nullptr);
        return (minutes > 0 && minutes < 24 * 60 ? minutes : fallbackMinutes) * 60;
    }
    double freezeSeconds() const { return minutesSetting("otpFreezeTime", 2); }
};

Reply OperatorWorld::Impl::login(const plat::Json& body, const Request& request) {
    const plat::Json& f = request.decrypted;
    const std::string token = tokenOf(request, body);
    const plat::Bytes key = keyForToken(token);
    std::lock_guard lock(mutex);
    const std::string mobileNumber = member(f, "mobileNumber");
    if (!scriptedLoginCodes.empty()) {
        const int code = scriptedLoginCodes.front();
        scriptedLoginCodes.pop_front();
        // A step-up is owed for a person the world knows, on the token that was asked for it.
        if (code == kStepUpRequired && personLocked(mobileNumber)) stepUpsOwed[token] = mobileNumber;
        if (code != kSuccess) return answer(code);
    }
    const User* found = personLocked(mobileNumber);
    if (!found) return answer(kUnknownUser);
    const User person = *found;
    const std::string touchToken = member(body, "touchToken");
    int code = kSuccess;
    if (!touchToken.empty()) {
        // The fingerprint proof: the device's token keyed with the payload key of the token,
        // for the person who switched it on on that device.
        const std::string deviceID = member(body, "deviceID");
        auto it = fingerprintTokens.find(deviceID);
        auto owner = fingerprintOwners.find(deviceID);
        const std::string ownerNumber = owner != fingerprintOwners.end() ? owner->second : user.mobileNumber;
        if (accounts[mobileNumber].locked) code = kProfileLocked;
        else if (it == fingerprintTokens.end() || ownerNumber != mobileNumber ||
                 hmacSha512(key, plat::toBytes(it->second)) != touchToken)
            code = kWrongPin;
    } else {
        code = checkPin(mobileNumber, member(f, "pinNumber"));
    }
    if (code != kSuccess) return answer(code);
    const auto next = unbase64(member(f, "encryptionKey"));
    if (!next || next->size() != 32) return answer(kChannelRefused);
    // The step-up goes before the session: only the person's own BankID approval under this
    // token settles it, whatever the phone says it did.
    auto owed = stepUpsOwed.find(token);
    if (owed != stepUpsOwed.end() && owed->second == mobileNumber) {
        if (!takeBankIdApprovalLocked(token, mobileNumber, {BankIdStep::StepUp})) return answer(kStepUpRequired);
        stepUpsOwed.erase(owed);
    }
    // The logged-in session gets a token of its own, bound to the key sent with the login.
    const std::string authorised = randomHex(16);
    // The phone that proved the PIN is the one the profile is registered on from now on.
    const std::string device = tokenDevices.count(token) ? tokenDevices[token] : std::string();
    issueTokenLocked(authorised, *next, device);
    if (!device.empty()) accounts[mobileNumber].device = device;
    startSessionLocked(authorised, mobileNumber);
    lastToken = authorised;
    lastLockScreenToken = randomHex(16);
    lockScreenTokens[aliasProfileId(person)] = lastLockScreenToken;
    const auto lockToken = aesEncrypt(key, plat::toBytes(lastLockScreenToken));
    return answer(kSuccess, {{"tokenID", authorised},
                             {"isNewDevice", "false"},
                             {"termsUpdated", "false"},
                             {"infoCardId", infoCardActive ? "1" : ""},
                             {"tovanAnonymousId", aliasProfileId(person)},
                             {"lockScreenToken", lockToken ? base64(*lockToken) : std::string()}});
}

Reply OperatorWorld::Impl::enableFingerprint(const plat::Json& body, const Request& request) {
    const plat::Bytes key = keyForToken(tokenOf(request, body));
    const auto nonce = unbase64(member(request.decrypted, "clientNonce"));
    const std::string clientNonce = member(body, "clientNonce");
    const std::string deviceId = member(body, "deviceId");
    if (!nonce || nonce->size() != 32 || deviceId.empty()) return answer(kWrongCredentials);
    std::lock_guard lock(mutex);
    const std::string number = numberForToken(tokenOf(request, body));
    const User* person = personLocked(number);
    if (!person) return answer(kSessionExpired);
    // The proof: the PIN encrypted with the payload key, keyed with the client-nonce text.
    const auto encryptedPin = aesEncrypt(key, plat::toBytes(person->pin));
    if (!encryptedPin || hmacSha512(plat::toBytes(clientNonce), *encryptedPin) != member(body, "touchToken")) {
        return answer(kWrongPin);
    }
    const std::string issued = randomHex(32);
    const auto wrapped = aesEncrypt(key, plat::toBytes(issued));
    if (!wrapped) return answer(kChannelRefused);
    fingerprintTokens[deviceId] = issued;
    fingerprintOwners[deviceId] = number;
    return answer(kSuccess, {{"touchIdToken", base64(*wrapped)}});
}

plat::Json OperatorWorld::Impl::decode(const Request& request) const {
    const auto parsed = plat::readJsonObject(request.body);
    if (!parsed) return nullptr;
    const plat::Json& body = *parsed;
    plat::Json out = plat::Json::object();
    for (const auto& tokenPath : tokenPaths) {
        if (request.path == tokenPath && body.contains("encryptionKey")) {
            const auto key = unwrapPayloadKey(body);
            out["encryptionKey"] = key ? plat::Json(base64(*key)) : plat::Json();
            return out;
        }
    }
    auto fields = fieldsByPath.find(request.path);
    if (fields == fieldsByPath.end()) return nullptr;
    const plat::Bytes key = keyForToken(tokenOf(request, body));
    for (const auto& field : fields->second) {
        auto it = body.find(field.name);
        if (it == body.end()) continue;
        auto decryptText = [&](const plat::Json& value) -> plat::Json {
            if (!value.is_string()) return nullptr;
            auto cipher = unbase64(value.get<std::string>());
            auto plain = cipher ? aesDecrypt(key, *cipher) : std::nullopt;
            if (!plain) return nullptr;
            if (field.kind == FieldKind::KeyBytes) return base64(*plain);
            std::string text(plain->begin(), plain->end());
            return plat::isValidUtf8(text) ? plat::Json(text) : plat::Json();
        };
        if (field.kind == FieldKind::TextArray) {
            plat::Json list = plat::Json::array();
            if (it->is_array()) {
                for (const auto& item : *it) list.push_back(decryptText(item));
            }
            out[field.name] = list;
        } else {
            out[field.name] = decryptText(*it);
        }
    }
    return out;
}

Reply OperatorWorld::Impl::openChannel(const Request& request) {
    const plat::Json body = bodyOf(request);
    const std::string deviceID = member(body, "deviceID");
    if (deviceID.empty()) return answer(kChannelRefused);

    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    Channel channel;
    channel.secret = newBn();
    channel.serverValue = newBn();
    std::string p, g;
    int l = 0;
    {
        std::lock_guard lock(mutex);
        // A 256-bit secret exponent, as for L = 2048 on the client.
        if (BN_priv_rand(channel.secret.get(), 256, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) != 1 ||
            BN_mod_exp(channel.serverValue.get(), generator.get(), channel.secret.get(), prime.get(), ctx.get()) != 1) {
            return answer(kChannelRefused);
        }
        p = bnDecimal(prime.get());
        g = bnDecimal(generator.get());
        l = length;
    }
    const std::string b = bnDecimal(channel.serverValue.get());
    {
        std::lock_guard lock(mutex);
        sweepLocked();
        channels[deviceID] = std::move(channel);
        channelTimes.touch(deviceID, plat::Clock::now());
    }
    plat::Json reply = {{"modulo", base64(plat::toBytes(p))},
                        {"primitiveRootModulo", base64(plat::toBytes(g))},
                        {"publicKey", base64(plat::toBytes(b))},
                        {"length", l},
                        {"errorCode", kSuccess}};
    return Reply::json(reply);
}

Reply OperatorWorld::Impl::finalizeChannel(const Request& request) {
    const plat::Json body = bodyOf(request);
    const std::string deviceID = member(body, "deviceID");
    const auto digits = unbase64(member(body, "publicKey"));
    const auto salt = unbase64(member(body, "cNonce"));
    if (!digits || !salt || salt->size() != 16) return answer(kChannelRefused);
    BnPtr a = bnFromDecimal(plat::toString(*digits));
    if (!a) return answer(kChannelRefused);

    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    BnPtr k = newBn();
    BnPtr upper = newBn();
    std::lock_guard lock(mutex);
    auto it = channels.find(deviceID);
    if (it == channels.end() || !channelLiveLocked(deviceID) || !it->second.secret) return answer(kChannelRefused);
    channelTimes.touch(deviceID, plat::Clock::now());
    // 2 <= A <= p - 2: anything else leaks or fixes the shared secret.
    BN_copy(upper.get(), prime.get());
    BN_sub_word(upper.get(), 2);
    if (BN_cmp(a.get(), BN_value_one()) <= 0 || BN_cmp(a.get(), upper.get()) > 0) return answer(kChannelRefused);
    if (BN_mod_exp(k.get(), a.get(), it->second.secret.get(), prime.get(), ctx.get()) != 1) {
        return answer(kChannelRefused);
    }
    const std::string secretText = bnDecimal(k.get());
    plat::Bytes derived(32);
    if (PKCS5_PBKDF2_HMAC(secretText.data(), static_cast<int>(secretText.size()), salt->data(),
                          static_cast<int>(salt->size()), 256, EVP_sha1(), 32, derived.data()) != 1) {
        return answer(kChannelRefused);
    }
    Channel& channel = it->second;
    channel.clientValue = plat::toString(*digits);
    channel.sharedSecret = secretText;
    channel.channelKey = base64(derived);
    channel.secret.reset();
    return Reply::json({{"errorCode", kSuccess}});
}

Reply OperatorWorld::Impl::requestToken(const Request& request) {
    const plat::Json body = bodyOf(request);
    const auto key = unwrapPayloadKey(body);
    if (!key) return answer(kChannelRefused);
    const std::string token = randomHex(16);
    {
        std::lock_guard lock(mutex);
        issueTokenLocked(token, *key, member(body, "deviceID"));
        lastToken = token;
    }
    return answer(kSuccess, {{"tokenID", token}});
}

Reply OperatorWorld::Impl::configParameters(const Request& request) {
    const plat::Json body = bodyOf(request);
    if (keyForToken(member(body, "tokenID")).empty()) return Reply::json({{"errorCode", kSessionExpired}});
    plat::Json reply;
    {
        std::lock_guard lock(mutex);
        reply = configuration;
    }
    // The terms page lives on the host the phone reached the service at, unless a world
    // file names another address.
    if (!reply.contains("termsAndConditionURL"))
        reply["termsAndConditionURL"] = "https://" + request.header("Host") + "/" + kP2PBasePath + "pages/terms";
    reply["errorCode"] = kSuccess;
    return Reply::json(reply);
}

Reply OperatorWorld::Impl::withToken(const Request& request,
                                     const std::function<Reply(const plat::Json& body, const Request&)>& next) {
    const plat::Json body = bodyOf(request);
    if (keyForToken(tokenOf(request, body)).empty()) return answer(kSessionExpired);
    return next(body, request);
}

OperatorWorld::OperatorWorld() : impl_(std::make_unique<Impl>()) {
    impl_->prime = newBn();
    BN_get_rfc3526_prime_2048(impl_->prime.get());
    impl_->generator = newBn();
    BN_set_word(impl_->generator.get(), 2);
    impl_->configuration = {{"inactiveTimeOutPeriod", 5},
                            {"otpFreezeTime", 2},
                            {"faqURL", "https://www.tovan.no/faq"},
                            {"privacyURL", "https://www.tovan.no/privacy"},
                            {"redirectURL", "https://psp.tovan.no/redirect"},
                            {"contactsURL", "https://www.tovan.no/contact"},
                            {"tutorialURL", "https://www.tovan.no/tutorial"},
                            {"timeOutConfigParam", {{"INAPP", 3}, {"INSTORE", 5}, {"ECOMMERCE", 10}}},
                            {"isP2BEnabled", "true"},
                            {"receiptValidationTime", "30"}};
    for (const auto& [keyOrPath, fields] : encryptedFields()) {
        impl_->fieldsByPath[impl_->path(keyOrPath)] = fields;
    }
    impl_->tokenPaths = {impl_->path("REQUEST_UNAUTHORIZED_TOKEN_URL"), "login/requestUnAuthenticedToken"};
    // What a phone calls before its login: the channel, the token and the configuration, the
    // login itself, the registration and re-activation steps, the forgotten PIN, BankID and the
    // merchant check of another application's request (made when it arrives, before the login
    // it waits for); the operator's pages are plain GETs without a token.
    for (const char* keyOrPath :
         {"OPEN_CHANNEL_FOR_DHA_URL", "FINALIZE_CHANNEL_FOR_DHA_URL", "GET_CONFIG_PARAMETERS_URL", "LOGIN_P2P_USER_URL",
          "VALIDATE_SSN_URL", "GENERATE_OTP_URL", "VALIDATE_OTP_URL", "GET_BANK_NAME", "GET_BANK_NAME_URL",
          "GET_ACCOUNT_NUMBER_CHECK_URL", "ADD_ACCOUNT_NUMBER_URL", "ADD_PIN_URL", "REGISTER_CREDIT_CARD_URL",
          "psp/initializePSP", "ACTIVATE_PROFILE_URL", "ADD_EMAIL_AND_ACTIVATE_PROFILE_URL",
          "DELETE_INCOMPLETE_P2P_PROFILE_URL", "GET_CARD_INFO_URL", "GET_VALIDATE_CARD_URL",
          "GET_REACTIVE_PROFILE_BY_CARD_URL", "GET_REACTIVE_PROFILE_BY_BANKID_URL", "VALIDATE_BANKID_URL",
          "utility/getBankIdURL", "validate/v01/inApp"}) {
        impl_->beforeLoginPaths.insert(impl_->path(keyOrPath));
    }
    for (const auto& tokenPath : impl_->tokenPaths) impl_->beforeLoginPaths.insert(tokenPath);
    const User undecided = undecidedInvoiceUser();
    impl_->newcomers[undecided.mobileNumber] = undecided;
    impl_->ledger.addRegisteredPerson(undecided.firstName, undecided.lastName, undecided.mobileNumber);
    // A group names its creator as the ledger knows them.
    P2PLedger* ledger = &impl_->ledger;
    impl_->groups.setPersonByNumber([ledger](const std::string& number) -> std::optional<GroupLedger::Person> {
        const auto person = ledger->personByNumber(number);
        if (!person || person->profileId == "0") return std::nullopt;
        return GroupLedger::Person{person->profileId, person->firstName, person->lastName, person->mobileNumber};
    });
}

OperatorWorld::User OperatorWorld::undecidedInvoiceUser() {
    User person;
    person.mobileNumber = "92345678";
    person.pin = "2468";
    person.firstName = "Ingrid";
    person.lastName = "Hansen";
    person.socialSecurityNumber = "02028512345";
    person.email = "ingrid@example.no";
    person.bankAccountNumber = "15032345678";
    person.cardId = "5011";
    person.maskedCardNumber = "4571XXXXXXXX5678";
    person.invoiceOpted = "";
    return person;
}

OperatorWorld::~OperatorWorld() = default;

void OperatorWorld::install(LocalService& service) {
    Impl* w = impl_.get();
    service.setRequestDecoder([w](const Request& request) { return w->decode(request); });
    service.setRoute(w->path("OPEN_CHANNEL_FOR_DHA_URL"), [w](const Request& r) { return w->openChannel(r); });
    service.setRoute(w->path("FINALIZE_CHANNEL_FOR_DHA_URL"), [w](const Request& r) { return w->finalizeChannel(r); });
    for (const auto& path : w->tokenPaths) {
        service.setRoute(path, [w](const Request& r) { return w->requestToken(r); });
    }
    service.setRoute(w->path("GET_CONFIG_PARAMETERS_URL"), [w](const Request& r) { return w->configParameters(r); });

    auto plain = [w](plat::Json result = plat::Json::object()) {
        return [w, result](const Request& request) {
            return w->withToken(request, [&](const plat::Json&, const Request&) { return answer(kSuccess, result); });
        };
    };
    const User& u = w->user;
    // Answers that need nothing but a valid request token.
    for (const char* key : {"GENERATE_OTP_URL", "LOGOUT_P2P_URL", "ACTIVATE_PROFILE_URL", "ADD_PIN_URL",
                            "ADD_ACCOUNT_NUMBER_URL", "UPDATE_ACCOUNT_NUMBER_URL",
                            "REGISTER_CREDIT_CARD_URL", "UPDATE_CREDIT_CARD_URL", "DELETE_P2P_PROFILE_URL",
                            "DELETE_INCOMPLETE_P2P_PROFILE_URL", "UPDATE_EMAIL_URL",
                            "ADD_EMAIL_AND_ACTIVATE_PROFILE_URL", "GET_REACTIVE_PROFILE_BY_CARD_URL",
                            "GET_REACTIVE_PROFILE_BY_BANKID_URL", "ADD_PAYMENT_CARD", "MAKE_PAYMENT_CARD_DEFAULT",
                            "UPDATE_CARD_EXPIRATION_ALERT", "VALIDATE_BANKID_URL", "GET_VALIDATE_CARD_URL"}) {
        service.setRoute(w->path(key), plain());
    }
    for (const char* path : {"profile/UpdateP2PProfilePhoto", "psp/initializePSP", "paymentCard/deletePaymentCard",
                             "v1/paymentCard/updateAlias", "login/UpdateNotificationToken", "chatV01/sendMessageV01",
                             "v1/profile/togglelockscreenpayment"}) {
        service.setRoute(path, plain());
    }
    service.setRoute("utility/getBankIdURL", plain({{"bankIdURL", "https://bankid.tovan.no/start"}}));
    // The invoice choice of the action card: the next profile answer tells it.
    for (const bool receive : {true, false}) {
        service.setRoute(receive ? "profile/invoice/true" : "profile/invoice/false",
                         [w, receive, owner = &service](const Request& request) {
                             return w->withToken(request, [&](const plat::Json& body, const Request& r) {
                                 owner->world().setInvoiceOptedForToken(tokenOf(r, body), receive ? "Y" : "N");
                                 return answer(kSuccess);
                             });
                         });
    }
    service.setRoute("login/getActiveInfoCardDetails", [w, owner = &service](const Request& request) {
        return w->withToken(request, [&](const plat::Json&, const Request&) {
            return answer(kSuccess, activeInfoCard(owner->rootUrl()));
        });
    });
    // Answers about the person logged in on the token.
    auto ofPerson = [owner = &service](std::function<plat::Json(const User&)> result) {
        return [owner, result](const Request& request) {
            const auto person = owner->world().userForToken(tokenOf(request, bodyOf(request)));
            if (!person) return answer(kSessionExpired);
            return answer(kSuccess, result(*person));
        };
    };
    service.setRoute(w->path("GET_PROFILE_URL_KEY"), ofPerson([](const User& p) -> plat::Json {
                         return {{"firstName", p.firstName}, {"lastName", p.lastName}, {"emailAddress", p.email}};
                     }));
    service.setRoute(w->path("BALANCE_DETAILS_URL"), plain({{"balance", "0.00"}}));
    service.setRoute(w->path("GET_BANK_NAME_URL"), plain({{"bankName", u.bankName}}));
    service.setRoute(w->path("GET_BANK_NAME"), plain({{"bankName", u.bankName}, {"isAccountExists", "false"}}));
    service.setRoute(w->path("GET_ACCOUNT_NUMBER_CHECK_URL"), plain({{"isAccountExists", "false"}}));
    service.setRoute(w->path("GET_ALL_PAYMENT_SOURCE"), ofPerson([](const User& p) -> plat::Json {
                         return {{"paymentCards", plat::Json::array({{{"paymentCardDetailID", p.cardId},
                                                                      {"maskedCardNumber", p.maskedCardNumber}}})}};
                     }));

    // Answers that look at the decrypted members.
    auto checked = [w](std::function<Reply(const plat::Json& fields)> decide) {
        return [w, decide](const Request& request) {
            return w->withToken(request, [&](const plat::Json&, const Request& r) { return decide(r.decrypted); });
        };
    };
    // A new phone: any well-formed number may register.
    service.setRoute(w->path("VALIDATE_SSN_URL"), checked([](const plat::Json& f) {
                         return answer(member(f, "mobileNumber").size() == 8 ? kSuccess : kWrongCredentials);
                     }));
    service.setRoute(w->path("VALIDATE_OTP_URL"), checked([w](const plat::Json& f) {
                         return answer(member(f, "otpCode") == w->user.otp ? kSuccess : kWrongCredentials);
                     }));
    // The PIN of the session's person, whatever number the body names.
    service.setRoute(w->path("VALIDATE_PIN_USER_URL"), [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) {
            std::lock_guard lock(w->mutex);
            const std::string number = w->numberForToken(tokenOf(r, body));
            if (number.empty()) return answer(kSessionExpired);
            return answer(w->checkPin(number, member(r.decrypted, "pinNumber")));
        });
    });
    // A change proves the current PIN of the session's person again.
    service.setRoute(w->path("UPDATE_PIN_URL"), [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) {
            std::lock_guard lock(w->mutex);
            const std::string number = w->numberForToken(tokenOf(r, body));
            if (number.empty()) return answer(kSessionExpired);
            const int code = w->checkPin(number, member(r.decrypted, "oldPinNumber"));
            const std::string next = member(r.decrypted, "pinNumber");
            if (code != kSuccess) return answer(code);
            if (next.size() != 4) return answer(kWrongCredentials);
            if (std::string* pin = w->pinOf(number)) *pin = next;
            return answer(kSuccess);
        });
    });
    service.setRoute("touchId/enableTouchId", [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) { return w->enableFingerprint(body, r); });
    });
    service.setRoute("touchId/disableTouchId", [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) {
            std::lock_guard lock(w->mutex);
            const std::string deviceId = member(body, "deviceId");
            auto owner = w->fingerprintOwners.find(deviceId);
            const std::string ownerNumber = owner != w->fingerprintOwners.end() ? owner->second : w->user.mobileNumber;
            // Only the person who switched it on switches it off.
            if (w->fingerprintTokens.count(deviceId) && ownerNumber != w->numberForToken(tokenOf(r, body)))
                return answer(kWrongCredentials);
            w->fingerprintTokens.erase(deviceId);
            w->fingerprintOwners.erase(deviceId);
            return answer(kSuccess);
        });
    });
    service.setRoute(w->path("GET_CARD_INFO_URL"), checked([w](const plat::Json& f) {
                         if (member(f, "mobileNumber") != w->user.mobileNumber) return answer(kWrongCredentials);
                         return answer(kSuccess, {{"paymentCardDetailID", w->user.cardId},
                                                  {"maskedCardNumber", w->user.maskedCardNumber}});
                     }));
    service.setRoute(w->path("SEARCH_P2P_PROFILE_URL"), checked([w](const plat::Json& f) {
                         plat::Json found = plat::Json::array();
                         if (f.is_object() && f.contains("searchMobileNumbers")) {
                             for (const auto& number : f["searchMobileNumbers"]) {
                                 if (number == w->user.mobileNumber) {
                                     found.push_back({{"firstName", w->user.firstName},
                                                      {"lastName", w->user.lastName},
                                                      {"isRegistered", "true"}});
                                 }
                             }
                         }
                         return answer(kSuccess, {{"profiles", found}});
                     }));
    // Login: the registered user's PIN or fingerprint proof; a success opens a session
    // token of its own under the key sent with it.
    service.setRoute(w->path("LOGIN_P2P_USER_URL"), [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) { return w->login(body, r); });
    });
}

void OperatorWorld::setGroup(const std::string& primeDecimal, const std::string& generatorDecimal, int length) {
    BnPtr p = bnFromDecimal(primeDecimal);
    BnPtr g = bnFromDecimal(generatorDecimal);
    if (!p || !g) return;
    std::lock_guard lock(impl_->mutex);
    impl_->prime = std::move(p);
    impl_->generator = std::move(g);
    impl_->length = length;
}

std::string OperatorWorld::primeDecimal() const {
    std::lock_guard lock(impl_->mutex);
    return bnDecimal(impl_->prime.get());
}

std::string OperatorWorld::clientValueFor(const std::string& deviceID) const {
    return impl_->channelText(deviceID, &Impl::Channel::clientValue);
}

std::string OperatorWorld::sharedSecretFor(const std::string& deviceID) const {
    return impl_->channelText(deviceID, &Impl::Channel::sharedSecret);
}

std::string OperatorWorld::channelKeyFor(const std::string& deviceID) const {
    return impl_->channelText(deviceID, &Impl::Channel::channelKey);
}

bool OperatorWorld::knowsToken(const std::string& token) const { return !impl_->keyForToken(token).empty(); }

std::string OperatorWorld::payloadKeyForToken(const std::string& token) const {
    const plat::Bytes key = impl_->keyForToken(token);
    return key.empty() ? std::string() : base64(key);
}

std::string OperatorWorld::path(const std::string& keyOrPath) const { return impl_->path(keyOrPath); }

std::string OperatorWorld::encryptForToken(const std::string& token, const std::string& text) const {
    const plat::Bytes key = impl_->keyForToken(token);
    if (key.empty()) return {};
    const auto sealed = aesEncrypt(key, plat::toBytes(text));
    return sealed ? base64(*sealed) : std::string();
}

std::string OperatorWorld::lastIssuedToken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastToken;
}

void OperatorWorld::setCardsOf(CardsOf cards) { impl_->cardsOf = std::move(cards); }

namespace {

std::vector<OperatorWorld::HeldCard> heldCards(const OperatorWorld::CardsOf& cardsOf, const OperatorWorld::User& person) {
    if (cardsOf) return cardsOf(person);
    return {{person.cardId, true, false}};
}

}  // namespace

bool OperatorWorld::holdsUsableCard(const User& person, const std::string& cardId) const {
    if (cardId.empty()) return false;
    for (const auto& card : heldCards(impl_->cardsOf, person))
        if (card.id == cardId) return !card.isExpired;
    return false;
}

std::string OperatorWorld::usableDefaultCard(const User& person) const {
    for (const auto& card : heldCards(impl_->cardsOf, person))
        if (card.isDefault) return card.isExpired ? std::string() : card.id;
    return {};
}

bool OperatorWorld::cardPaymentNeedsSecureValidation(const std::string& cardId, int64_t oere) {
    return cardId == kSecureCardId || oere > kSecureValidationKroner * 100;
}

OperatorWorld::User OperatorWorld::user() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->user;
}

std::optional<OperatorWorld::User> OperatorWorld::person(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    const User* found = impl_->personLocked(mobileNumber);
    if (!found) return std::nullopt;
    return *found;
}

void OperatorWorld::setNewPin(const std::string& mobileNumber, const std::string& pin) {
    std::lock_guard lock(impl_->mutex);
    std::string* current = impl_->pinOf(mobileNumber);
    if (!current) return;
    *current = pin;
    Impl::Account& account = impl_->accounts[mobileNumber];
    account.wrongPins = 0;
    account.locked = false;
}

std::string OperatorWorld::deviceForToken(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->tokenDevices.find(token);
    return it != impl_->tokenDevices.end() && impl_->liveLocked(token) ? it->second : std::string();
}

void OperatorWorld::setRegisteredDevice(const std::string& mobileNumber, const std::string& deviceID) {
    std::lock_guard lock(impl_->mutex);
    impl_->accounts[mobileNumber].device = deviceID;
}

std::string OperatorWorld::registeredDevice(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->accounts.find(mobileNumber);
    return it != impl_->accounts.end() ? it->second.device : std::string();
}

std::string OperatorWorld::openBankIdPage(const std::string& token, const std::string& mobileNumber,
                                          BankIdStep step) {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    // The token's earlier page goes, and so does every page past its time.
    std::erase_if(impl_->bankIdPages,
                  [&](const auto& entry) { return entry.second.token == token || entry.second.until <= now; });
    std::string id;
    do {
        id = randomHex(16);
    } while (impl_->bankIdPages.count(id));
    const std::string code = randomDigits(kBankIdCodeDigits);
    impl_->bankIdPages[id] = {token, mobileNumber, step, now + kBankIdSeconds, false, code};
    impl_->lastBankIdNumber = mobileNumber;
    impl_->lastBankIdCode = code;
    return id;
}

std::optional<std::pair<std::string, std::string>> OperatorWorld::lastBankIdCode() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lastBankIdCode.empty()) return std::nullopt;
    return std::make_pair(impl_->lastBankIdNumber, impl_->lastBankIdCode);
}

std::optional<OperatorWorld::BankIdStep> OperatorWorld::openBankIdPageStep(const std::string& pageId) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->bankIdPages.find(pageId);
    if (it == impl_->bankIdPages.end() || it->second.approved || plat::Clock::now() >= it->second.until)
        return std::nullopt;
    return it->second.step;
}

OperatorWorld::BankIdAnswer OperatorWorld::approveBankIdPage(const std::string& pageId,
                                                             const std::string& identityNumber,
                                                             const std::string& code) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->bankIdPages.find(pageId);
    const double now = plat::Clock::now();
    if (it == impl_->bankIdPages.end() || it->second.approved || now >= it->second.until) return BankIdAnswer::NotOpen;
    Impl::BankIdPage& page = it->second;
    if (impl_->isFrozenLocked(page.number)) return BankIdAnswer::Frozen;
    const User* person = impl_->personLocked(page.number);
    const bool right = person && !identityNumber.empty() && identityNumber == person->socialSecurityNumber &&
                       code.size() == page.code.size() &&
                       CRYPTO_memcmp(code.data(), page.code.data(), code.size()) == 0;
    if (!right) return impl_->countWrongProofLocked(page.number) ? BankIdAnswer::Frozen : BankIdAnswer::Wrong;
    impl_->accounts[page.number].wrongProofs = 0;
    page.approved = true;
    page.until = now + kBankIdSeconds;
    return BankIdAnswer::Approved;
}

bool OperatorWorld::hasBankIdApproval(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    for (const auto& [id, page] : impl_->bankIdPages)
        if (page.approved && page.token == token && page.number == mobileNumber && now < page.until) return true;
    return false;
}

bool OperatorWorld::takeBankIdApproval(const std::string& token, const std::string& mobileNumber,
                                       std::initializer_list<BankIdStep> steps) {
    std::lock_guard lock(impl_->mutex);
    return impl_->takeBankIdApprovalLocked(token, mobileNumber, steps);
}

bool OperatorWorld::raiseLimits(const std::string& token, const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->takeBankIdApprovalLocked(token, mobileNumber, {BankIdStep::LimitRaise})) return false;
    impl_->raisedLimits.insert(mobileNumber);
    return true;
}

bool OperatorWorld::hasRaisedLimits(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->raisedLimits.count(mobileNumber) > 0;
}

bool OperatorWorld::isFrozen(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->isFrozenLocked(mobileNumber);
}

bool OperatorWorld::countWrongProof(const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    return impl_->countWrongProofLocked(mobileNumber);
}

void OperatorWorld::countRightProof(const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    impl_->accounts[mobileNumber].wrongProofs = 0;
}

bool OperatorWorld::mayIssueCode(const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    auto& sent = impl_->accounts[mobileNumber].codesSent;
    const double now = plat::Clock::now();
    while (!sent.empty() && sent.front() <= now - kCodeWindowSeconds) sent.pop_front();
    if (sent.size() >= size_t(kCodesPerHour)) return false;
    sent.push_back(now);
    return true;
}

void OperatorWorld::rememberSms(const std::string& mobileNumber, const std::string& code) {
    std::lock_guard lock(impl_->mutex);
    impl_->lastSmsNumber = mobileNumber;
    impl_->lastSmsCode = code;
}

std::optional<std::pair<std::string, std::string>> OperatorWorld::lastSms() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lastSmsCode.empty()) return std::nullopt;
    return std::make_pair(impl_->lastSmsNumber, impl_->lastSmsCode);
}

void OperatorWorld::rememberCardFromPage(const std::string& transactionId, const PageCard& card) {
    std::lock_guard lock(impl_->mutex);
    impl_->pageCards[transactionId] = card;
}

std::optional<OperatorWorld::PageCard> OperatorWorld::cardFromPage(const std::string& transactionId) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->pageCards.find(transactionId);
    if (it == impl_->pageCards.end()) return std::nullopt;
    return it->second;
}

plat::Json OperatorWorld::decryptedFields(const Request& request) const { return impl_->decode(request); }

void OperatorWorld::scriptLoginCodes(std::vector<int> codes) {
    std::lock_guard lock(impl_->mutex);
    impl_->scriptedLoginCodes.assign(codes.begin(), codes.end());
}

std::string OperatorWorld::fingerprintTokenFor(const std::string& deviceID) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->fingerprintTokens.find(deviceID);
    return it != impl_->fingerprintTokens.end() ? it->second : std::string();
}

void OperatorWorld::setFingerprintToken(const std::string& deviceID, const std::string& token) {
    std::lock_guard lock(impl_->mutex);
    impl_->fingerprintTokens[deviceID] = token;
}

std::string OperatorWorld::aliasProfileId(const User& person) { return "A" + person.cardId; }

std::string OperatorWorld::lockScreenTokenForAlias(const std::string& alias) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->lockScreenTokens.find(alias);
    return it != impl_->lockScreenTokens.end() ? it->second : std::string();
}

std::string OperatorWorld::lastLockScreenToken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastLockScreenToken;
}

P2PLedger& OperatorWorld::ledger() { return impl_->ledger; }

GroupLedger& OperatorWorld::groups() { return impl_->groups; }

std::optional<OperatorWorld::User> OperatorWorld::addNewcomer(User person) {
    std::lock_guard lock(impl_->mutex);
    if (person.mobileNumber.empty() || impl_->personLocked(person.mobileNumber)) return std::nullopt;
    // A deleted profile's number registers as a new person.
    impl_->deletedProfiles.erase(person.mobileNumber);
    auto cardTaken = [&](const std::string& cardId) {
        if (impl_->user.cardId == cardId) return true;
        for (const auto& [number, other] : impl_->newcomers)
            if (other.cardId == cardId) return true;
        return false;
    };
    if (person.cardId.empty() || cardTaken(person.cardId)) {
        do {
            person.cardId = std::to_string(impl_->nextNewcomerCard++);
        } while (cardTaken(person.cardId));
    }
    impl_->newcomers[person.mobileNumber] = person;
    impl_->accounts[person.mobileNumber].wrongPins = 0;
    impl_->accounts[person.mobileNumber].locked = false;
    // Registered, they can be paid and are named where others see them.
    impl_->ledger.addRegisteredPerson(person.firstName, person.lastName, person.mobileNumber);
    return person;
}

void OperatorWorld::setActiveInfoCard(bool active) {
    std::lock_guard lock(impl_->mutex);
    impl_->infoCardActive = active;
}

void OperatorWorld::setInvoiceOptedForToken(const std::string& token, const std::string& opted) {
    std::lock_guard lock(impl_->mutex);
    if (User* person = impl_->personLocked(impl_->numberForToken(token))) person->invoiceOpted = opted;
}

std::optional<OperatorWorld::User> OperatorWorld::userForToken(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    const User* person = impl_->personLocked(impl_->numberForToken(token));
    if (!person) return std::nullopt;
    return *person;
}

std::string OperatorWorld::numberForToken(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->numberForToken(token);
}

int OperatorWorld::sessionCode(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    if (token.empty() || !impl_->liveLocked(token)) return kSessionExpired;
    if (impl_->sessions.count(token)) return kSuccess;
    return impl_->forcedOut.count(token) ? kLoggedInElsewhere : kSessionExpired;
}

void OperatorWorld::startSession(const std::string& token, const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    if (token.empty() || !impl_->personLocked(mobileNumber) || !impl_->liveLocked(token)) return;
    impl_->startSessionLocked(token, mobileNumber);
}

OperatorWorld::PhoneLogin OperatorWorld::logInOnAnotherPhone(const std::string& mobileNumber, const std::string& pin) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->personLocked(mobileNumber)) return {kUnknownUser, {}};
    if (const int code = impl_->checkPin(mobileNumber, pin); code != kSuccess) return {code, {}};
    const std::string token = randomHex(16);
    plat::Bytes key(32);
    RAND_bytes(key.data(), static_cast<int>(key.size()));
    impl_->issueTokenLocked(token, std::move(key), "other-phone-" + randomHex(8));
    impl_->startSessionLocked(token, mobileNumber);
    return {kSuccess, token};
}

void OperatorWorld::endSession(const std::string& token) {
    std::lock_guard lock(impl_->mutex);
    impl_->forcedOut.erase(token);
    auto session = impl_->sessions.find(token);
    if (session == impl_->sessions.end()) return;
    // Every login on the phone: each login gave it a token, and the app forgets them all.
    const Impl::Session ended = session->second;
    std::erase_if(impl_->sessions, [&](const auto& s) {
        return s.second.number == ended.number && s.second.device == ended.device;
    });
}

bool OperatorWorld::isBeforeLoginPath(const std::string& path) const {
    // The operator's pages (BankID, card, 3-D Secure, terms, the mini store) are opened by the
    // web view, which sends no token; the lock-screen routes prove the phone with the
    // lock-screen token instead of a session.
    if (path.rfind("pages/", 0) == 0) return true;
    if (path.rfind("v1/payment/instore/terminal/lockscreen/", 0) == 0) return true;
    return impl_->beforeLoginPaths.count(path) != 0;
}

std::optional<Reply> OperatorWorld::admit(const Request& request) const {
    const std::string token = tokenOf(request, bodyOf(request));
    {
        // A request under a live token keeps it, and its phone's channel, from going idle.
        std::lock_guard lock(impl_->mutex);
        if (impl_->liveLocked(token)) {
            const double now = plat::Clock::now();
            impl_->tokenTimes.touch(token, now);
            if (auto device = impl_->tokenDevices.find(token); device != impl_->tokenDevices.end() &&
                                                               impl_->channelLiveLocked(device->second))
                impl_->channelTimes.touch(device->second, now);
        }
    }
    if (isBeforeLoginPath(request.path)) return std::nullopt;
    const int code = sessionCode(token);
    if (code == kSuccess) return std::nullopt;
    return answer(code);
}

std::string OperatorWorld::personOfRequest(const Request& request) const {
    return numberForToken(tokenOf(request, bodyOf(request)));
}

OperatorWorld::Holdings OperatorWorld::holdings() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->payloadKeys.size(), impl_->channels.size(), impl_->sessions.size(), impl_->forcedOut.size()};
}

std::optional<OperatorWorld::User> OperatorWorld::personForAlias(const std::string& alias) const {
    std::lock_guard lock(impl_->mutex);
    if (alias.empty()) return std::nullopt;
    for (const auto& [number, person] : impl_->newcomers)
        if (aliasProfileId(person) == alias) return person;
    if (aliasProfileId(impl_->user) == alias && impl_->personLocked(impl_->user.mobileNumber) == &impl_->user)
        return impl_->user;
    return std::nullopt;
}

void OperatorWorld::deleteProfile(const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    Impl& w = *impl_;
    const User* person = w.personLocked(mobileNumber);
    if (!person) return;
    // Her phone's alias proves nothing at the terminals from now on.
    w.lockScreenTokens.erase(aliasProfileId(*person));
    // Every session of hers ends, and a token forced out of one answers as logged out.
    std::erase_if(w.sessions, [&](const auto& s) { return s.second.number == mobileNumber; });
    std::erase_if(w.forcedOut, [&](const auto& mark) { return mark.second == mobileNumber; });
    // So does the fingerprint login she switched on (a device without a recorded owner is
    // the demo user's).
    std::erase_if(w.fingerprintTokens, [&](const auto& entry) {
        auto owner = w.fingerprintOwners.find(entry.first);
        return (owner != w.fingerprintOwners.end() ? owner->second : w.user.mobileNumber) == mobileNumber;
    });
    std::erase_if(w.fingerprintOwners, [&](const auto& entry) { return entry.second == mobileNumber; });
    // The number may register anew as someone the world does not know; the freeze and the
    // count of codes sent stay with the number.
    Impl::Account& account = w.accounts[mobileNumber];
    account.wrongPins = 0;
    account.locked = false;
    account.device.clear();
    w.newcomers.erase(mobileNumber);
    w.raisedLimits.erase(mobileNumber);  // the limits a BankID raise gave were the profile's
    w.deletedProfiles.insert(mobileNumber);
}

bool OperatorWorld::isProfileDeleted(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->deletedProfiles.count(mobileNumber) != 0;
}

bool OperatorWorld::changeBankAccount(const std::string& mobileNumber, const std::string& account,
                                      const std::string& bankName) {
    const auto people = impl_->ledger.people();
    std::lock_guard lock(impl_->mutex);
    User* person = impl_->personLocked(mobileNumber);
    if (!person || impl_->accountHeldByAnotherLocked(people, mobileNumber, account)) return false;
    person->bankAccountNumber = account;
    person->bankName = bankName;
    return true;
}

bool OperatorWorld::isAccountHeldByAnother(const std::string& mobileNumber, const std::string& account) const {
    const auto people = impl_->ledger.people();
    std::lock_guard lock(impl_->mutex);
    return impl_->accountHeldByAnotherLocked(people, mobileNumber, account);
}

void OperatorWorld::setUploadedPicture(const std::string& id, plat::Bytes png) {
    std::lock_guard lock(impl_->mutex);
    impl_->uploadedPictures[id] = std::move(png);
}

std::optional<plat::Bytes> OperatorWorld::uploadedPicture(const std::string& id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->uploadedPictures.find(id);
    if (it == impl_->uploadedPictures.end()) return std::nullopt;
    return it->second;
}

void OperatorWorld::setUser(const User& user) {
    impl_->ledger.setUser(user.firstName, user.lastName, user.mobileNumber);
    impl_->groups.setUser({"1000", user.firstName, user.lastName, user.mobileNumber});
    std::lock_guard lock(impl_->mutex);
    impl_->user = user;
}

void OperatorWorld::mergeConfiguration(const plat::Json& values) {
    if (!values.is_object()) return;
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, value] : values.items()) impl_->configuration[key] = value;
}

plat::Json OperatorWorld::configuration() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->configuration;
}

}  // namespace tovan::service
