#pragma once
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "service/world/BankId.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/world/Proofs.h"
#include "service/world/Sessions.h"
#include "service/world/detail/ClientShares.h"
#include "service/world/detail/IdleTimes.h"

namespace tovan::service {

namespace detail {

// Result codes of the world's own answers.
inline constexpr int kChannelRefused = 2001;     // exchange values out of range, no channel
inline constexpr int kWrongCredentials = 2002;   // PIN, code or number that does not match
inline constexpr int kUnknownUser = 4002;        // no profile for the number
inline constexpr int kWrongPin = 4041;           // a wrong PIN or fingerprint proof
inline constexpr int kProfileLocked = 4042;      // too many wrong PINs in a row
inline constexpr int kWrongPinLimit = 3;
inline constexpr int kStepUpRequired = 1026;  // BankID authentication required

enum class FieldKind { Text, KeyBytes, TextArray };
struct EncryptedField {
    const char* name;
    FieldKind kind = FieldKind::Text;
};

}  // namespace detail

// The world's state under one lock, in rooms of one concern: the phones' channels, tokens and
// sessions (Sessions), the BankID pages (BankIdPages), and the persons with their ledger here.
// Its members are defined beside the room they serve (OperatorWorld.cpp, Sessions.cpp,
// BankId.cpp, Login.cpp for the login and the PIN, Proofs.cpp for the proofs of a number and
// their freezes). "Locked" members and the rooms expect the caller to hold the mutex.
struct OperatorWorld::Impl {
    mutable std::mutex mutex;
    Sessions sessions;
    BankIdPages bankId;
    BankIdCounts bankIdCounts;
    plat::Json configuration;
    User user;
    std::map<std::string, std::string> endpoints;
    // Resolved path -> encrypted members.
    std::map<std::string, std::vector<detail::EncryptedField>> fieldsByPath;
    std::vector<std::string> tokenPaths;
    std::set<std::string> beforeLoginPaths;
    // What the world keeps per mobile number for the login: the wrong PINs in a row and the
    // lock they lead to, and the phone the profile is registered on (its channel's id). The
    // proofs of the number, by the phone that asks, are the room of their own (Proofs).
    struct Account {
        int wrongPins = 0;
        bool locked = false;
        std::string phone;
    };
    std::map<std::string, Account> accounts;
    Proofs proofs;
    // When each number was last counted: a number that is no person's is let go once nothing
    // of its proofs can still count (touchAccountLocked).
    detail::IdleTimes accountTimes;
    std::string lastBankIdNumber, lastBankIdCode;
    // Persons (mobile numbers) whose login was answered 1026: the step-up is theirs to give,
    // whatever token or phone asks next, until a step-up approval is taken; persons whose
    // limits a limit raise lifted to those with BankID.
    std::set<std::string> stepUpsOwed;
    std::set<std::string> raisedLimits;
    std::string lastSmsNumber, lastSmsCode;
    // The newest codes sent, and the number the next one gets.
    std::deque<SentCode> sentCodes;
    uint64_t sentCodesEnd = 0;
    // The provider transactions opened, by id, with the card taken on the page once it is.
    std::map<std::string, std::optional<PageCard>> pageCards;
    detail::IdleTimes pageCardTimes;
    detail::ClientShares pageCardShares{{64, 4096}};
    // The codes scripted for the next logins.
    std::deque<int> scriptedLoginCodes;
    P2PLedger ledger;
    GroupLedger groups;
    CardsOf cardsOf;  // set before the service starts; read without the lock
    // People who registered while the service ran (and the second demo person), by mobile
    // number.
    std::map<std::string, User> newcomers;
    int nextNewcomerCard = 7001;
    bool infoCardActive = false;
    // Profiles deleted while the service runs (mobile numbers), and pictures uploaded (id ->
    // PNG).
    std::set<std::string> deletedProfiles;
    std::map<std::string, plat::Bytes> uploadedPictures;

    std::string path(const std::string& keyOrPath) const {
        auto it = endpoints.find(keyOrPath);
        return it != endpoints.end() ? it->second : keyOrPath;
    }

    // Takes the lock.
    plat::Bytes keyForToken(const std::string& token) const;
    // The payload key a token request wrapped and the channel (id) whose key wrapped it.
    std::optional<std::pair<plat::Bytes, std::string>> unwrapPayloadKey(const plat::Json& body) const;

    plat::Json decode(const Request& request, const plat::Json& body) const;
    Reply openChannel(const Request& request);
    Reply finalizeChannel(const Request& request);
    Reply requestToken(const Request& request);
    Reply configParameters(const Request& request);
    Reply withToken(const Request& request, const std::function<Reply(const plat::Json& body, const Request&)>& next);
    Reply login(const plat::Json& body, const Request& request);
    Reply enableFingerprint(const plat::Json& body, const Request& request);

    bool isFrozenLocked(const std::string& mobileNumber, const Asker& asker) const;
    // The number's proofs were counted now; the accounts of no person idle past the code window
    // and the freeze go, and of every number's proofs what no longer counts (Proofs::touch).
    void touchAccountLocked(const std::string& mobileNumber);
    Asker askerLocked(const std::string& token, const std::string& mobileNumber) const;
    std::optional<BankIdAnswer> bankIdPageRefusalLocked(const std::string& pageId, double now);
    void noteSentCodeLocked(bool bankId, const std::string& mobileNumber, const std::string& code);
    // The PIN of a person the world knows; null for any other number.
    std::string* pinOf(const std::string& mobileNumber);
    // The person a number names; null for a number the world does not know. A deleted profile
    // is no person; a number registered anew is the newcomer's.
    const User* personLocked(const std::string& mobileNumber) const;
    User* personLocked(const std::string& mobileNumber);
    // Whether a person other than the one of mobileNumber holds the account, among the
    // registered persons and the people to pay (read before the lock).
    bool accountHeldByAnotherLocked(const std::vector<P2PLedger::Person>& people, const std::string& mobileNumber,
                                    const std::string& account) const;
    // Whether the person owes no step-up, or settles it now with a step-up approval of hers
    // under the token or made on the token's phone (which it takes).
    bool settleStepUpLocked(const std::string& token, const std::string& mobileNumber);
    // A wrong PIN counts towards the person's lock.
    int wrongPin(const std::string& mobileNumber);
    // The PIN check of the login and the PIN routes, for any person the world knows (wrong
    // credentials for another number).
    int checkPin(const std::string& mobileNumber, const std::string& pin);
    // A time of the configuration given in minutes, in seconds; the fallback's when it is
    // missing or out of range (a day at most).
    double minutesSetting(const char* key, double fallbackMinutes) const;
    double freezeSeconds() const { return minutesSetting("otpFreezeTime", 2); }
    // How long a token lasts unused, a login's too: twice the app's own idle logout
    // ("inactiveTimeOutPeriod"), after which it answers as an unknown one. The app restarts its
    // idle logout at every touch, and sends a request to keep her session open when she touches
    // it past half this time since its last one.
    double tokenIdleSeconds() const { return 2 * minutesSetting("inactiveTimeOutPeriod", 5); }
};

}  // namespace tovan::service
