#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "service/world/BankId.h"
#include "service/LocalService.h"
#include "service/world/Proofs.h"

namespace tovan::service {

// The operator's side of the start-up chain and a small world behind the default routes:
// the Diffie-Hellman channel per device (OpenSSL BN), the payload key per request token
// (unwrapped from "encryptionKey"), the configuration, and one registered user. Every
// method is thread-safe: routes run on the service's threads.
class P2PLedger;
class GroupLedger;

class OperatorWorld {
public:
    // The user the world knows. The phone that talks to it is new until it logs in.
    struct User {
        std::string mobileNumber = "91234567";
        std::string pin = "1357";  // checked by the service only
        std::string firstName = "Kari";
        std::string lastName = "Nordmann";
        std::string socialSecurityNumber = "01019012480";
        std::string email = "kari@example.no";
        std::string bankAccountNumber = "12345678903";
        std::string bankName = "Tovan Sparebank";
        std::string cardId = "5001";
        std::string maskedCardNumber = "4571XXXXXXXX1234";
        // The card's scheme ("VISA" or "MASTERCARD"), alias and expiry ("MM", "YY") as the
        // profile answers them: a newcomer's are those of the card she registered.
        std::string cardType = "VISA";
        std::string cardAlias;
        std::string cardExpiryMonth = "08";
        std::string cardExpiryYear = "29";
        // The first six and last four digits of the card she typed at registration, as the card
        // field sends them ("555555******4444"); empty for a card typed nowhere (the demo
        // world's), proved by its masked number.
        std::string cardProvenNumber;
        std::string otp = "123456";
        // "Y" invoices come to the app, "N" they do not, empty: not decided yet.
        std::string invoiceOpted = "N";
    };
    // The alias the login gives a person's phone ("tovanAnonymousId"): the phone sends it to a
    // shop's terminal and in the lock-screen payments in place of the mobile number.
    static std::string aliasProfileId(const User& person);
    // The lock-screen token (clear text) that the last successful login with this alias gave;
    // empty when none has logged in while the service runs.
    std::string lockScreenTokenForAlias(const std::string& alias) const;
    // Records the nonce of a lock-screen request proved with the alias's lock-screen token;
    // false when a request proved with that token sent it before, or the alias has none. A
    // nonce is kept only while its token can prove anything: the next login's token starts
    // with none, and a deleted profile's go with hers.
    bool takeLockScreenNonce(const std::string& alias, const std::string& nonce);

    // A second registered person, who has not decided whether invoices should come to the
    // app (the action card after the login). Her card, and so her alias, is her own.
    static User undecidedInvoiceUser();

    OperatorWorld();
    ~OperatorWorld();
    OperatorWorld(const OperatorWorld&) = delete;
    OperatorWorld& operator=(const OperatorWorld&) = delete;

    // Adds the default routes and the field decoder of the request log.
    void install(LocalService& service);

    // The group of the open reply: decimal prime and generator, and the length L sent with
    // them. Defaults: the 2048-bit MODP group of RFC 3526 (group 14), g = 2, L = 2048.
    void setGroup(const std::string& primeDecimal, const std::string& generatorDecimal, int length);
    std::string primeDecimal() const;

    // What the service holds for a device after the exchange (empty when none): the decimal
    // texts of A and K, and the channel key as Base64.
    std::string clientValueFor(const std::string& deviceID) const;
    std::string sharedSecretFor(const std::string& deviceID) const;
    std::string channelKeyFor(const std::string& deviceID) const;
    // The payload key (Base64) bound to a request token; empty for an unknown token.
    std::string payloadKeyForToken(const std::string& token) const;
    // A text encrypted as a field of an answer to a call under the token (Base64); empty for
    // an unknown token.
    std::string encryptForToken(const std::string& token, const std::string& text) const;
    // Whether a payload key is bound to the token: the check of every route behind a token.
    bool knowsToken(const std::string& token) const;
    // The token issued last; empty before any.
    std::string lastIssuedToken() const;
    // The path of an endpoint key of the shared table (a literal path stays as it is).
    std::string path(const std::string& keyOrPath) const;

    // A copy: the PIN changes when the user changes it.
    User user() const;
    // The world's user or a newcomer with that number; none for a number the world does not
    // know (a deleted profile's included).
    std::optional<User> person(const std::string& mobileNumber) const;
    // A new PIN after the person proved who they are again; it lifts the lock of wrong PINs.
    // Nothing happens for a number the world does not know.
    void setNewPin(const std::string& mobileNumber, const std::string& pin);
    // A person who registered while the service runs (PIN added, profile activated): logs in
    // with the number and PIN like the user, with a lock of their own. A number the world
    // already knows is refused. Their card gets an id no other person's card has (so their
    // alias is theirs alone); answers the person as added, none when refused.
    std::optional<User> addNewcomer(User person);
    // --- sessions. A token is logged in once the PIN login (or a finished registration or
    // re-activation) bound it to a person and the device its channel was made on; only the
    // routes a phone uses before login answer a token that is not.
    // What is not used is let go: a token (its payload key, a login's included) that no
    // request named for twice the configuration's "inactiveTimeOutPeriod" (the app's idle
    // logout, which keeps her session open with a request while she touches the app) answers
    // as an unknown token; a login answers as an expired session twelve hours after it was made
    // whatever its use (Sessions::kLoginSeconds), and one forced out by her login on another
    // phone answers 1031 for a day from then (Sessions::kForcedOutSeconds); and a device's
    // channel unused for
    // kChannelIdleSeconds is gone (the app keeps its channel key while it runs, so a phone
    // left alone for an hour must still get a token); a channel that gave no token within the
    // token's idle time goes then; a channel no login was made on counts in its client's share
    // (NoLoginCaps), one a login was made on is that person's (a few phones each, the oldest
    // going); and a phone's earlier login token a minute after a newer
    // login of the person on it (Sessions::kSupersededSeconds: its requests under way still
    // land). Each ends at its own time, whatever else is asked meanwhile; what ended is removed
    // as new ones are issued, so what is held follows what is in use. Time is plat::Clock's.
    static constexpr double kChannelIdleSeconds = 24 * 60 * 60;
    // How long a token lasts unused: twice the configuration's "inactiveTimeOutPeriod".
    double tokenIdleSeconds() const;
    // What no login may hold in count, beside its window: channels no login was made on (those
    // that gave no token and those that gave one, each kind on its own) and registration starts,
    // each per client address (Request::peer) and in all. Past its share a client lets go of its least recently used one idle for a few
    // seconds; past the total the client holding the most lets go of its own; a new one is
    // always taken (detail::ClientShares). Tests set them low.
    struct NoLoginCaps {
        size_t channelsPerClient = 256;
        size_t channelsInAll = 4096;
        size_t registrationsPerClient = 64;
        size_t registrationsInAll = 1024;
    };
    void setNoLoginCaps(const NoLoginCaps& caps);
    NoLoginCaps noLoginCaps() const;
    // What the world holds now, for tests of the bound.
    struct Holdings {
        size_t tokens = 0;  // payload keys
        size_t channels = 0;
        size_t sessions = 0;
        size_t forcedOut = 0;
        size_t nonces = 0;  // of lock-screen requests
        size_t numbers = 0;  // with logins counted, and with proofs counted (a number may be both)
        // The places the channels and tokens take in the queues of their idle times (one per
        // key), and about what all of the above takes in bytes.
        size_t queued = 0;
        size_t bytes = 0;
        // About what the numbers' proofs take in bytes (counts, codes of the day, proved phones,
        // the login's counts), all that is kept per number in memory.
        size_t proofBytes = 0;
        // The numbers whose counts memory does not hold, in the service's store on disk, and
        // about what its file takes.
        size_t proofsStored = 0;
        uint64_t proofStoreBytes = 0;
    };
    Holdings holdings() const;
    // What does not hold of the proofs' own bookkeeping (Proofs::checkConsistent); empty when all
    // holds. Walks everything: for tests and property targets.
    std::string checkProofsConsistent() const;
    // The person logged in on the token; none for a token that is not logged in.
    std::optional<User> userForToken(const std::string& token) const;
    // Their mobile number; empty for a token that is not logged in.
    std::string numberForToken(const std::string& token) const;
    // 9000 for a logged-in token; 1031 for one whose person has since logged in on another
    // device; 1003 for any other (unknown, bare, logged out, deleted).
    int sessionCode(const std::string& token) const;
    // Binds the token to the person and its phone (its channel). Their sessions on other phones
    // end: those tokens answer 1031 from now on.
    void startSession(const std::string& token, const std::string& mobileNumber);
    // A registration or re-activation completed under the token: the session starts as above,
    // and the token's phone becomes the one her profile is registered on.
    void completeOnPhone(const std::string& token, const std::string& mobileNumber);
    // The person logs in with the PIN on another phone of theirs, as the console plays it:
    // their session on every other phone ends. The login's code (9000, or the PIN check's
    // refusal, 4002 for a number the world does not know, 1026 while a step-up is owed) and
    // the token that phone goes on with.
    struct PhoneLogin {
        int code = 0;
        std::string token;  // the other phone's logged-in token; empty when refused
    };
    PhoneLogin logInOnAnotherPhone(const std::string& mobileNumber, const std::string& pin);
    // Logout: the session of every token of the token's person on the token's phone ends
    // (each login on a phone gave one); they answer 1003 past the login from now on.
    void endSession(const std::string& token);
    // Whether the path (after the base path) is one a phone calls before it has logged in.
    bool isBeforeLoginPath(const std::string& path) const;
    // The session check of every route: none when the request may go on to its route, else
    // the refusal (1003 or 1031) it gets instead. A request under a live token keeps it in use.
    std::optional<Reply> admit(const Request& request) const;
    // The mobile number of the person logged in on the request's token; empty when none.
    std::string personOfRequest(const Request& request) const;
    // Whether the login names the operator's active information card ("infoCardId" "1"; off:
    // the empty text), which the app then shows once per phone. Off unless set.
    void setActiveInfoCard(bool active);
    // The invoice choice of the person whose login authorised the token ("Y" or "N").
    void setInvoiceOptedForToken(const std::string& token, const std::string& opted);

    // The phone a person's profile is registered on is a channel, known by its key, never the
    // device id a request names (anyone may name it): the channel her registration or
    // re-activation was completed on (completeOnPhone), or the last one she logged in on with the
    // right PIN. Every other channel, whatever device id it names, is not her phone: the card
    // proofs of a forgotten PIN answer it 4051, and its proofs of her number count as a
    // stranger's. The app keeps its channel key while it runs, so after the app starts again
    // her phone is known once she logs in (or completes a re-activation) on its new channel.
    // Here a phone set up as registered before (the console's, a test's): the live channel
    // whose key (Base64) this is; false, nothing set, when none is.
    bool setRegisteredPhone(const std::string& mobileNumber, const std::string& channelKey);
    // Her registered phone's channel key (Base64); empty while she has none, or once that
    // channel has gone.
    std::string registeredPhoneKey(const std::string& mobileNumber) const;
    // Whether the token was issued on her registered phone's channel.
    bool onRegisteredPhone(const std::string& token, const std::string& mobileNumber) const;

    // BankID as the service records it. A page is opened for one step of one person under one
    // token (a token holds one page at a time; a new one replaces the earlier), and a one-time
    // BankID code goes to the person with it. The approval exists only once the person completed
    // that page with what only she holds, her identity number and that code; it serves its step
    // once, and the page, its code and the approval each last kBankIdSeconds on plat::Clock.
    using BankIdStep = service::BankIdStep;
    static constexpr double kBankIdSeconds = 5 * 60;
    static constexpr size_t kBankIdCodeDigits = 8;
    // Wrong answers are counted per identity number named, alike for every identity number
    // (BankIdCounts): the third in a row freezes the asker's answers naming it, and past
    // kBankIdWrongAnswersPerDay in any 24 hours none of them is judged until the oldest is a day
    // old. Phones that neither are her registered phone nor proved her SMS code are one asker,
    // the number's strangers: with a fresh 8-digit code per page, a stranger who knows her
    // identity number but gets none of her codes is held to their 9 a day, within the judged
    // tries their growing freezes leave; one who does not know it closes nothing of hers. BankID
    // answers count apart from SMS codes and card digits, whose freeze withholds no BankID page.
    static constexpr size_t kBankIdWrongAnswersPerDay = BankIdCounts::kWrongAnswersPerDay;
    // The new page's id: random, carried by its address and its approve form. The page counts
    // for the asker its token's phone is (askerFor), the strangers' shared by the client address
    // that asked. Past a cap on pages (BankIdCounts) the page is opened without a code (none is
    // sent): it says which cap and when to try again, and can only be closed (bankIdPageCap).
    std::string openBankIdPage(const std::string& token, const std::string& mobileNumber, BankIdStep step,
                               const std::string& client = "");
    // The BankID code sent last and the number it went to (held here: the log keeps it
    // masked); none before any page was opened.
    std::optional<std::pair<std::string, std::string>> lastBankIdCode() const;
    // The step of a page the person may still approve (opened with a code, not approved, in
    // time); none otherwise.
    std::optional<BankIdStep> openBankIdPageStep(const std::string& pageId) const;
    // The person's answer on the page: her identity number and the page's code. Until the code
    // is right, an answer is judged and answered alike whatever identity number it names: a
    // wrong one counts for the identity number named, by the page's asker; the third in a row
    // freezes that asker's answers naming it and voids the asking phone's open pages (a fresh
    // page, with a fresh code, is needed); while frozen no answer naming it is judged (Frozen),
    // nor past the day's wrong answers (Spent). A page takes BankIdCounts::kAnswersPerPage
    // answers: the last one ends it. Only Approved records the approval.
    enum class BankIdAnswer { Approved, NotOpen, Wrong, Frozen, Spent, Capped };
    BankIdAnswer approveBankIdPage(const std::string& pageId, const std::string& identityNumber,
                                   const std::string& code);
    // Why the page cannot be answered now (NotOpen, or Capped for a page opened past the
    // number's pages, which got no code); none when it can.
    std::optional<BankIdAnswer> bankIdPageRefusal(const std::string& pageId) const;
    // A code withheld by a cap (an SMS code's, a BankID page's): which cap it met and how long
    // until a new one may go.
    struct CapWait {
        Proofs::Cap cap = Proofs::Cap::None;
        double secondsLeft = 0;
    };
    // For a page opened past a cap (no code went out) and still open: its cap and wait, whether
    // it was opened by a stranger (neither her registered nor a proved phone), and whether its
    // phone was sent a code for the number by an earlier page still open then; none otherwise.
    struct BankIdCap : CapWait {
        bool stranger = false;
        bool askedBefore = false;
    };
    std::optional<BankIdCap> bankIdPageCap(const std::string& pageId) const;
    // Whether the asker's answers naming the identity number on the number's pages are frozen
    // (without an asker: her registered phone's).
    bool isBankIdFrozen(const std::string& mobileNumber, const std::string& identityNumber,
                        const ProofAsker& asker = {}) const;
    // What BankID keeps now, for tests of the bound: pages, counts of identity numbers, numbers
    // with pages counted, and about what the counts take in bytes.
    struct BankIdHoldings {
        size_t pages = 0;
        size_t counts = 0;
        size_t numbers = 0;
        size_t bytes = 0;
    };
    BankIdHoldings bankIdHoldings() const;
    // Whether an approval of the person waits under the token, whatever its step: all the
    // app's validation of a BankID step may learn.
    bool hasBankIdApproval(const std::string& token, const std::string& mobileNumber) const;
    // Takes the approval of the person under the token when it was made for one of the steps.
    bool takeBankIdApproval(const std::string& token, const std::string& mobileNumber,
                            std::initializer_list<BankIdStep> steps);
    // A limit raise: the person's limits become those with BankID once a limit-raise approval
    // under the token is taken; false (nothing changes) without one.
    bool raiseLimits(const std::string& token, const std::string& mobileNumber);
    bool hasRaisedLimits(const std::string& mobileNumber) const;

    // Proofs of a number (SMS codes and card digits; BankID answers on a count of their own) are
    // counted by who asks (Proofs, ProofAsker): the phone the number's profile is registered on
    // (its channel) and a phone that proved the number by an SMS code sent to it in the last day
    // each count on their own; every other phone (anyone may name the number, from any channel
    // and device id) counts for the number's strangers, one count and one freeze. The third wrong proof in a row freezes the asker's
    // proofs for the configuration's "otpFreezeTime" minutes, during which they are refused
    // unjudged; the strangers' freeze then doubles with each further wrong proof, up to
    // Proofs::kLongestFreezeSeconds, until a right one or a quiet window. At most kCodesPerHour
    // SMS codes go out an hour to each of her phones; the strangers' are shared by the client
    // address that asked (Proofs), and a number gets at most Proofs::kNumberCodesPerHour an hour
    // and Proofs::kNumberCodesPerDay a day. So what a stranger sends never freezes, or uses up
    // the codes of, her registered phone or a phone she proved; a new phone she has not proved
    // yet counts with the strangers, and gets a code from an address of its own while they asked
    // from fewer addresses than the places. Time is plat::Clock's.
    using Asker = ProofAsker;
    Asker askerFor(const std::string& token, const std::string& mobileNumber) const;
    // Without an asker: the registered phone's, as for a logged-in session; of SMS codes and
    // card digits (BankID answers freeze apart: isBankIdFrozen).
    bool isFrozen(const std::string& mobileNumber, const Asker& asker = {}) const;
    // Counts a wrong proof; true when it froze the asker's proofs.
    bool countWrongProof(const std::string& mobileNumber, const Asker& asker = {});
    void countRightProof(const std::string& mobileNumber, const Asker& asker = {});
    // A wrong or a right SMS code of the asker: a right one makes its phone a proved phone of
    // the number for a day (Proofs::countRightCode).
    bool countWrongCode(const std::string& mobileNumber, const Asker& asker);
    void countRightCode(const std::string& mobileNumber, const Asker& asker);
    // Whether a new SMS code may go to the number for the asker, asking from the client address,
    // now: Sent (counted), Capped by the caps above (`capped` then says which and how long it
    // lasts), or NoPlace: the number is no person's and
    // not counted yet, and the new numbers' places of the hour or of the service are taken
    // (Proofs: such a number is counted only once a code goes to it, and every count binds
    // until it is spent).
    static constexpr int kCodesPerHour = static_cast<int>(Proofs::kCodesPerHour);
    using CodeVerdict = Proofs::CodeVerdict;
    CodeVerdict mayIssueCode(const std::string& mobileNumber, const Asker& asker = {}, const std::string& client = "",
                             CapWait* capped = nullptr);

    // The last SMS code the service sent and its number (held here: the log keeps it masked).
    void rememberSms(const std::string& mobileNumber, const std::string& code);
    std::optional<std::pair<std::string, std::string>> lastSms() const;
    // Every code sent (SMS codes and BankID codes), each with its own number and code, in the
    // order sent, so that each can be shown for what it is (two sent close together are two
    // codes). Each has a number; the mark is the next one to read (0 at first) and moves past
    // those returned. Only the newest kSentCodesKept are held.
    struct SentCode {
        bool bankId = false;  // a BankID code; an SMS code otherwise
        std::string mobileNumber;
        std::string code;
    };
    static constexpr size_t kSentCodesKept = 64;
    std::vector<SentCode> codesSentSince(uint64_t& mark) const;

    // A card a person typed on the card acquirer's page and the acquirer took: the number masked
    // as the service reports numbers ("4925XXXXXXXX0004"), the scheme and the expiry. The last
    // one taken per provider transaction is kept (the request log masks the typed number).
    struct PageCard {
        std::string maskedNumber;
        std::string type;         // "MASTERCARD" or "VISA"
        std::string expiryMonth;  // "MM"
        std::string expiryYear;   // "YY"
        // The first six and last four digits, as the card field of a later card check sends
        // them ("555555******4444"): what proves the card.
        std::string provenNumber;
    };
    // A provider transaction the service opened for the client (its address): only an opened one
    // takes a card, and it goes after kCardPageSeconds. Pages are shared out per client and in
    // all as channels are (detail::ClientShares): the new one is always opened, what makes room
    // goes. False, nothing opened, for an empty id or one open already.
    static constexpr double kCardPageSeconds = 10 * 60;
    bool openCardPage(const std::string& transactionId, const std::string& client);
    // False, nothing kept, for a transaction the service did not open or that has gone.
    bool rememberCardFromPage(const std::string& transactionId, const PageCard& card);
    std::optional<PageCard> cardFromPage(const std::string& transactionId) const;

    // The fields a request carried encrypted, in clear (the request log holds them masked);
    // null when it carried none.
    plat::Json decryptedFields(const Request& request) const;

    // The login: the next logins answer these codes in turn before any check (9000 goes on
    // to the real check). Wrong PINs answer 4041; the third in a row locks the person's
    // profile, which then answers 4042. A number the world does not know answers 4002.
    // A login answered 1026 (BankID step-up) for a person the world knows leaves the step-up
    // owed by that person: her next login with the right PIN, under any token on any phone, is
    // accepted only on a step-up approval of hers made on that login's phone (under its token,
    // or an earlier token of the phone: a phone takes a new token before each login), which it
    // takes;
    // without one it answers 1026 again. Only the approval (or deleting the profile) settles it.
    void scriptLoginCodes(std::vector<int> codes);
    // The fingerprint token (clear text) issued under a device id to the person of the number
    // (the demo user's when empty); empty when none. Setting one switches it on as in a session
    // her PIN opened now: a fingerprint login opens sessions for twelve hours from then.
    std::string fingerprintTokenFor(const std::string& deviceID, const std::string& mobileNumber = "") const;
    void setFingerprintToken(const std::string& deviceID, const std::string& token, const std::string& mobileNumber = "");
    // The lock-screen token (clear text) of the last successful login.
    std::string lastLockScreenToken() const;
    // The person a phone's alias belongs to; none for an alias no person has.
    std::optional<User> personForAlias(const std::string& alias) const;

    // A profile deleted by its user is gone: the world knows the number no more (login,
    // re-activation and the proofs answer as for a number without a profile), every session of
    // it and its lock-screen token end, and the number may register anew as a new person.
    void deleteProfile(const std::string& mobileNumber);
    // After deleteProfile: the number's counts, kept while they bind, are now held as any number
    // of no person's is (Proofs), in the same places of memory and store.
    void holdProofsOfDeletedProfile(const std::string& mobileNumber);
    // The first step of a deletion, before the ledgers forget her: every session of hers, her
    // lock-screen token and her fingerprint logins end, so that nothing more is asked in her
    // name; the world still knows her (her alias) until deleteProfile.
    void endSessionsOf(const std::string& mobileNumber);
    // Whether the number is the world's own demo user's, whose demo records (history,
    // requests, invoices, cards) are hers: not once her profile is deleted, nor for a person
    // who registers the number anew.
    bool isDemoUser(const std::string& mobileNumber) const;
    // Whether the number's profile was deleted and not registered anew.
    bool isProfileDeleted(const std::string& mobileNumber) const;
    // The person's payout account becomes the account at the bank named; refused (false,
    // nothing changes) when another person holds it or the world does not know the person.
    bool changeBankAccount(const std::string& mobileNumber, const std::string& account, const std::string& bankName);
    // Whether a person other than the one of mobileNumber holds the account: a registered
    // person, one of the people to pay, or the owner of kTakenAccountNumber.
    bool isAccountHeldByAnother(const std::string& mobileNumber, const std::string& account) const;
    // A picture uploaded to the service (PNG), served under its id in place of a made-up one.
    void setUploadedPicture(const std::string& id, plat::Bytes png);
    std::optional<plat::Bytes> uploadedPicture(const std::string& id) const;

    // A world file's changes (service/world/WorldFile.h). Call before the service starts: routes read
    // the user without a lock.
    void setUser(const User& user);
    // Members of the configuration reply, replacing those of the same name or added to them.
    void mergeConfiguration(const plat::Json& values);
    plat::Json configuration() const;

    // The people the user can pay and what has passed between them (service/world/P2PLedger.h).
    P2PLedger& ledger();
    // The groups, their members and their chat (service/world/GroupLedger.h).
    GroupLedger& groups();

    // The cards a person holds now, as their profile keeps them (the profile routes hand the
    // world their record with setCardsOf before the service starts; until then a person holds
    // the one card of their world record).
    struct HeldCard {
        std::string id;
        bool isDefault = false;
        bool isExpired = false;
        // Its number masked as the service reports numbers ("4571XXXXXXXX1234") and its scheme
        // ("VISA" or "MASTERCARD"): what a payment made with it records of the card.
        std::string maskedNumber;
        std::string type;
        // The first six and last four digits typed on the acquirer's page (empty for a card
        // typed nowhere) and the expiry ("MM", "YY"; empty when the card row has none): with the
        // masked number, all the service knows of the number, and what tells a card replaced
        // under the same id from the one it was.
        std::string provenNumber;
        std::string expiryMonth;
        std::string expiryYear;
    };
    using CardsOf = std::function<std::vector<HeldCard>(const User& person)>;
    void setCardsOf(CardsOf cards);
    // The card check of every payment: whether the id names a card the person holds now and
    // that can pay (not expired). Anything else is refused with kNoSuchCard.
    bool holdsUsableCard(const User& person, const std::string& cardId) const;
    // That card as the person holds it now, when it can pay; none otherwise.
    std::optional<HeldCard> usableCard(const User& person, const std::string& cardId) const;
    // The card a passed 3-D Secure check pays with: the person's card of the checked card's id,
    // as she holds it now, only while it can pay and still has the number and expiry the check
    // was made for. None when it was deleted, replaced (another number typed under the same id)
    // or has expired since: no issuer checked what she holds now (kNoSuchCard).
    std::optional<HeldCard> usableCardAsChecked(const User& person, const HeldCard& checked) const;
    // The person's default card when it can pay; empty when there is none.
    std::string usableDefaultCard(const User& person) const;
    static constexpr int kNoSuchCard = 4070;

    // The card issuer's answer to a card payment of the user: whether 3-D Secure comes first.
    // The user's second usable card (kSecureCardId) always asks for it, every card does
    // above kSecureValidationKroner; the default card below that does not. Person-to-person
    // and merchant payments ask here alike.
    static constexpr const char* kSecureCardId = "5003";
    // A valid bank account that another user of the service has registered.
    static constexpr const char* kTakenAccountNumber = "97101234561";
    static constexpr int64_t kSecureValidationKroner = 5000;
    static bool cardPaymentNeedsSecureValidation(const std::string& cardId, int64_t oere);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovan::service
