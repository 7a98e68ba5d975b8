#pragma once
// A model of the operator's proofs: the input's bytes choose a sequence of identity checks, SMS
// codes asked, guesses (right or wrong), keep-alive steps on a token, BankID pages opened,
// viewed and answered naming any identity number, the registration's card page (opened, typed
// on, reported), a person's card payment held for 3-D Secure on a phone of her own (paid, its
// page completed, the card replaced or deleted, authenticated) and clock moves of minutes to
// days, up to a simulated year, from several
// tokens, phones (channels) and client addresses, on the manual clock; a repeat step runs the
// steps after it again, so that a short input reaches a year of guessing. Every request is
// answered in process, with the request token and sealed fields a client sends: no socket.
//
// The model keeps its own record of what was sent and what the service answered, and after
// every step checks the figures of docs/service.md, and reports the first promise broken on one line
// that names it (promiseName):
// - no number's strangers (phones that proved nothing of it in the last day) had more judged
//   wrong tries in any 365 days than 79, and 14 more for each start a right proof of theirs
//   gave, on each road (SMS codes; BankID answers, per identity number named);
// - no number was sent more SMS codes, nor more BankID codes, in any hour or any day than its
//   caps whoever asks;
// - no client address was sent more of a number's strangers' codes (SMS codes, and BankID
//   codes apart) than 5 in any hour and 10 in any day, nor all addresses together more than 10
//   and 20; and a phone that proved nothing, asking from an address that was sent none of them
//   in the day, is sent one while fewer than 5 other addresses were sent them in the hour and 10
//   in the day (and the number's own caps are not met);
// - no code is proved but by its value, once, on the phone it was sent for, within its
//   lifetime (an SMS code kCodeLifetimeSeconds, a BankID page's code its 5 minutes), and a card
//   report answers 9000 only with the card typed on its page while the page was held, for the
//   number the registration names now;
// - no BankID answer differs between her identity number and another of the same birth date
//   before a right code: the whole sequence runs on two services in lockstep, the second one
//   with every person's identity number and one other of her birth date swapped in what the
//   answers name, and each BankID reply (code, page, where it leads) must be the same on both,
//   the page's id and the identity number typed aside;
// - a payment held for the card issuer's check (3-D Secure) is paid only after its page was
//   completed, and only with the card the page checked, as she holds it still (the card of that
//   id with the same number and expiry, usable): a person logs in on a phone of her own for
//   these steps, pays with the card whose issuer always checks, completes the page or not, and
//   replaces or deletes that card before the payment is authenticated or not;
// - what the service holds stays within the memory figures of docs/service.md, and the proofs' own check
//   of their bookkeeping (where the service has one) finds nothing.
//
// Tries are judged as docs/service.md counts them only where the model is sure: a wrong SMS code
// counts when it was answered 2005 while the model knows a live code of that token for that
// number (the service's last code for it, sent under that token within its lifetime, nothing
// since voiding it), a wrong BankID answer when the page came back asking again; and either
// when the asker's proofs were not frozen before it and are after it (past the third wrong try
// every judged one freezes, and nothing else does). So the model never counts a try the service
// did not judge; it may miss some it did.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/GZOEncryptDecrypt.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/net/Url.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/RegistrationRoutes.h"

namespace tovan::fuzz {

class ProofBoundsModel {
public:
    // The figures of docs/service.md the model checks.
    static constexpr double kDay = 24 * 60 * 60;
    static constexpr double kYear = 365 * kDay;
    static constexpr size_t kTriesInAYear = 79;     // judged tries of a number's strangers, per road
    static constexpr size_t kTriesPerStart = 14;    // more after each start a right proof gives
    static constexpr size_t kCodesToANumberPerHour = 15;  // SMS codes, and BankID codes apart
    static constexpr size_t kCodesToANumberPerDay = 30;
    // The strangers' codes of a number, shared by client address (SMS codes, and BankID codes
    // apart): an address's places of the hour and of the day, and all addresses' bound, twice
    // the places.
    static constexpr size_t kStrangersPlacesPerHour = 5;
    static constexpr size_t kStrangersPlacesPerDay = 10;
    static constexpr double kCodeLifetimeSeconds = 5 * 60;
    static constexpr double kBankIdPageSeconds = service::OperatorWorld::kBankIdSeconds;
    static constexpr double kCardPageSeconds = service::OperatorWorld::kCardPageSeconds;
    static constexpr double kProvedPhoneSeconds = kDay;
    static constexpr size_t kMB = 1024 * 1024;
    // The numbers no person holds kept in memory, and the cache of their store on disk.
    static constexpr size_t kProofBytes = (21 + 2) * kMB;
    static constexpr size_t kChannelBytes = (6 + 16) * kMB;  // channels with and without tokens
    static constexpr size_t kRegistrationBytes = 4 * kMB;
    // The simulated time an input may reach.
    static constexpr double kLongestRun = 366 * kDay;

    // What the model checks, each named on the line that reports it broken.
    enum class Promise {
        StrangersTries,
        CodesSent,
        CodesCapped,
        StrangersShare,
        HerOwnAddress,
        CodeProof,
        BankIdAlike,
        BankIdApproval,
        CardReport,
        CheckedCard,
        Memory,
        Bookkeeping
    };
    static const char* promiseName(Promise promise) {
        switch (promise) {
            case Promise::StrangersTries:
                return "a number's strangers get at most 79 judged tries in 365 days, 14 more for each start";
            case Promise::CodesSent:
                return "an SMS code goes to a number exactly when the service answers that it went";
            case Promise::CodesCapped:
                return "a number is sent at most 15 SMS and 15 BankID codes an hour and 30 of each a day";
            case Promise::StrangersShare:
                return "a number's strangers are sent at most 5 codes an hour and 10 a day from one address, 10 and 20 "
                       "from all";
            case Promise::HerOwnAddress:
                return "a phone that proved nothing, from an address of its own, is sent a code while the strangers "
                       "were sent them from fewer than 5 other addresses in the hour and 10 in the day";
            case Promise::CodeProof:
                return "a code proves a number only by its value, once, on its phone, within its lifetime";
            case Promise::BankIdAlike:
                return "a BankID answer is the same for her identity number and another of her birth date";
            case Promise::BankIdApproval:
                return "a BankID page is approved only by her identity number and its code, once, within its 5 minutes";
            case Promise::CardReport:
                return "a card report registers only the card typed on a page held, for the number registered now";
            case Promise::CheckedCard:
                return "a payment held for 3-D Secure is paid only after its page was completed, with the card it "
                       "checked";
            case Promise::Memory:
                return "what the service holds stays within the README's memory figures";
            case Promise::Bookkeeping:
                return "the proofs' own bookkeeping holds";
        }
        return "";
    }

    // How far the last input reached: its steps, the simulated days, and on each road the most
    // judged wrong tries of one number's strangers within 365 days.
    struct Reach {
        size_t steps = 0;
        double days = 0;
        size_t smsTries = 0;
        size_t bankIdTries = 0;
    };
    const Reach& reach() const { return reach_; }

    struct Options {
        // Called on each of the two services before the first step: a test puts a variant of a
        // route in place here to show that the model catches it.
        std::function<void(service::LocalService&)> prepare;
    };

    ProofBoundsModel() = default;
    explicit ProofBoundsModel(Options options) : options_(std::move(options)) {}

    // Runs the input's steps; the first figure broken, in one line, or none.
    std::optional<std::string> run(const uint8_t* data, size_t size) {
        plat::Clock::useManual();
        start_ = plat::Clock::now();
        rightCodeFor_.clear();
        violation_.reset();
        keepAliveLeft_ = kKeepAliveBudget;
        for (int i = 0; i < 2; ++i) {
            sides_[i] = Side{};
            sides_[i].index = i;
            sides_[i].service = std::make_unique<service::LocalService>();
            for (int s = 0; s <= kSlots; ++s) sides_[i].slots[s].channel = s == 0 ? 0 : s - 1;
            if (options_.prepare) options_.prepare(*sides_[i].service);
        }
        setUpIdentities();
        reach_ = Reach{};
        Input input{data, size};
        steps(input, 0);
        reach_.days = (plat::Clock::now() - start_) / kDay;
        for (auto& side : sides_) side.service.reset();
        return violation_;
    }

private:
    // Steps an input runs at most, its repeats' included: a year of hourly, daily and weekly
    // guessing takes some 500, and every input runs in seconds.
    static constexpr size_t kMostSteps = 1500;
    // Repeats within repeats, at most: deeper, a repeat's steps run once.
    static constexpr int kRepeatDepth = 2;
    static constexpr int kChannels = 4;
    static constexpr int kSlots = 4;  // tokens: slots 0 and 1 on the first phone, 2 and 3 on their own
    // The payer's slot, on a phone of its own (the last channel), for the 3-D Secure steps only:
    // a person logged in there makes it her registered phone, which no other step uses.
    static constexpr int kPayerSlot = kSlots;
    // Client addresses: enough for the strangers' bound of the hour (the places and one
    // address more than them taking one each) and for her phone's address of its own beside
    // as many as the places less one.
    static constexpr int kAddresses = 8;
    static constexpr double kMargin = 1;                 // seconds either side of a lifetime's end
    static constexpr double kProvedMargin = 60 * 60;     // either side of a proved phone's day
    static constexpr double kKeepAliveTick = 5 * 60;
    static constexpr double kLongestKeepAlive = 26 * 60 * 60;
    static constexpr double kKeepAliveBudget = 2 * kDay;

    using Key = std::pair<std::string, std::string>;

    // The input read from its front, a byte or a few at a time, so that an input written by
    // hand reads as its steps do; past its end every byte is 0. A repeat's steps are an input of
    // their own.
    struct Input {
        const uint8_t* data;
        size_t size;
        unsigned byte() {
            if (size == 0) return 0;
            --size;
            return *data++;
        }
        unsigned below(unsigned n) { return byte() % n; }
        uint32_t number(int bytes) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
            return v;
        }
    };

    struct Code {
        std::string code;
        std::string token;
        double sentAt = 0;
        bool spent = false;   // proved, or perhaps voided (a freeze of its number came)
        bool proved = false;
    };
    struct Slot {
        int channel = 0;
        std::string token;
        plat::Bytes payloadKey;
        // The BankID page the token opened last.
        std::string pageId, pageNumber, pageCode;
        double pageOpenedAt = 0;
        // The number the token's registration names now, as its last identity check answered
        // (empty when the model cannot tell), and the registration's card page: its
        // transaction, the number it was opened for, when its page last opened, the card typed
        // on it since and when.
        std::string registering;
        std::string transaction, transactionNumber;
        double cardPageOpenedAt = 0;
        std::string typedScheme;
        double typedAt = 0;
    };
    struct Channel {
        std::string device;
        std::string phone;  // the model's name of the phone: a channel opened again is another
        plat::Bytes key;
        int generation = 0;
    };
    struct StrangersCode {
        double at = 0;
        int address = 0;
        bool surely = false;  // to a phone that surely proved nothing of the number
    };
    struct Tries {
        std::deque<double> wrong;   // judged wrong tries of the strangers
        std::deque<double> starts;  // right proofs of theirs that start their count again
    };
    struct Side {
        int index = 0;
        std::unique_ptr<service::LocalService> service;
        uint64_t codesMark = 0;
        Channel channels[kChannels];
        Slot slots[kSlots + 1];
        // The payer's payment held for 3-D Secure: its id, its page's query, the card the page
        // checks as she held it when it opened, and whether the page was completed.
        struct Held {
            std::string id, query;
            service::OperatorWorld::HeldCard card;
            bool completed = false;
        };
        std::optional<Held> held;
        std::map<Key, Code> codes;                 // (phone, number) -> the last SMS code sent there
        std::map<std::string, Key> lastAskedBy;    // token -> the code it asked for last
        std::map<Key, double> proved;              // (phone, number) -> when the phone proved it
        std::map<Key, Tries> smsTries;             // ("sms", number)
        std::map<Key, Tries> bankIdTries;          // (number, identity number named)
        std::set<std::string> approvedPages;
        std::map<std::pair<bool, std::string>, std::deque<double>> sentTo;  // (bankId, number): codes of the day
        // (bankId, number): the codes of the day to phones that perhaps proved nothing of it.
        std::map<std::pair<bool, std::string>, std::deque<StrangersCode>> strangersSent;
    };

    // --- the world the steps name ---

    static bool validIdentity(const std::string& n) {
        auto check = [&](std::initializer_list<int> weights) {
            int sum = 0, i = 0;
            for (int w : weights) sum += (n[size_t(i++)] - '0') * w;
            return sum % 11 == 0 ? 0 : 11 - sum % 11;
        };
        const int k1 = check({3, 7, 6, 1, 8, 9, 4, 5, 2});
        const int k2 = check({5, 4, 3, 2, 7, 6, 5, 4, 3, 2});
        return k1 < 10 && k2 < 10 && n[9] - '0' == k1 && n[10] - '0' == k2;
    }
    // Valid identity numbers of the birth date (DDMMYY) other than `except`, the first `count`.
    static std::vector<std::string> identitiesOfDate(const std::string& date, const std::string& except, size_t count) {
        std::vector<std::string> out;
        for (int individual = 0; individual < 500 && out.size() < count; ++individual) {
            const std::string head = date + std::to_string(1000 + individual).substr(1);
            for (int k = 0; k < 100; ++k) {
                const std::string n = head + std::to_string(100 + k).substr(1);
                if (validIdentity(n) && n != except) {
                    out.push_back(n);
                    break;
                }
            }
        }
        return out;
    }

    struct Person {
        std::string number, identity;
        std::vector<std::string> others;  // of her birth date; others[0] is her twin's swap
    };
    void setUpIdentities() {
        persons_.clear();
        for (const auto& user : {sides_[0].service->world().user(), service::OperatorWorld::undecidedInvoiceUser()}) {
            persons_.push_back({user.mobileNumber, user.socialSecurityNumber,
                                identitiesOfDate(user.socialSecurityNumber.substr(0, 6), user.socialSecurityNumber, 3)});
        }
        swap_.clear();
        for (const auto& p : persons_) {
            swap_[p.identity] = p.others.at(0);
            swap_[p.others.at(0)] = p.identity;
        }
        newcomerIdentities_ = {service::NewPerson::socialSecurityNumber};
        for (const auto& n : identitiesOfDate("150585", service::NewPerson::socialSecurityNumber, 2))
            newcomerIdentities_.push_back(n);
    }
    // The numbers an identity check or a code names: the persons', the demo world's newcomer and
    // a few fresh ones.
    // Kari's, Ingrid's, the newcomer's, nine fresh ones, or (4 of 16) any of 65 536 more.
    std::string numberFor(Input& in) const {
        const unsigned choice = in.below(16);
        if (choice < persons_.size()) return persons_[choice].number;
        if (choice == persons_.size()) return service::NewPerson::mobileNumber;
        if (choice < 12) return "4100000" + std::to_string(choice - persons_.size() - 1);
        return "42" + std::to_string(1000000 + in.number(2)).substr(1);
    }

    // --- requests ---

    static std::string base64(const plat::Bytes& bytes) { return GZOEncodeDecode::encodeByBase64(bytes); }
    static plat::Bytes fieldIV() { return plat::toBytes(plat::Settings::string("fieldIV")); }
    static std::string sealWith(const plat::Bytes& key, const std::string& text) {
        return base64(GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(key, plat::toBytes(text), fieldIV()));
    }
    static std::string address(int index) { return "127.0.0." + std::to_string(index + 1); }

    static service::Reply send(Side& side, service::Request request) {
        request.basePath = service::kP2PBasePath;
        return side.service->answer(std::move(request));
    }
    static plat::Json post(Side& side, const std::string& key, const plat::Json& body, const std::string& peer) {
        service::Request request;
        request.method = "POST";
        request.path = side.service->world().path(key);
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.dump();
        request.peer = peer;
        return plat::Json::parse(send(side, std::move(request)).body, nullptr, false);
    }
    static int code(const plat::Json& reply) {
        if (!reply.is_object() || !reply.contains("errorCode")) return -1;
        const plat::Json& c = reply["errorCode"];
        if (c.is_number_integer()) return c.get<int>();
        if (c.is_string()) return std::atoi(c.get<std::string>().c_str());
        return -1;
    }
    // A post under the slot's token, its texts sealed under the token's payload key.
    plat::Json call(Side& side, Slot& slot, const std::string& key, const std::map<std::string, std::string>& sealed,
                    plat::Json plain, int addressIndex) {
        for (const auto& [name, value] : sealed) plain[name] = sealWith(slot.payloadKey, value);
        plain["tokenID"] = slot.token;
        return post(side, key, plain, address(addressIndex));
    }

    // The app's side of the start-up chain, far enough for a channel key (the service's own
    // record of it: the client's public value is 2).
    void openChannel(Side& side, int index, int addressIndex) {
        Channel& channel = side.channels[index];
        ++channel.generation;
        channel.device = "model-phone-" + std::to_string(index) + "-" + std::to_string(channel.generation);
        channel.phone = channel.device;
        post(side, "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", channel.device}}, address(addressIndex));
        post(side, "FINALIZE_CHANNEL_FOR_DHA_URL",
             {{"deviceID", channel.device}, {"publicKey", base64(plat::toBytes("2"))}, {"cNonce", base64(plat::Bytes(16, 7))}},
             address(addressIndex));
        channel.key = GZOEncodeDecode::decodeBase64WithString(side.service->world().channelKeyFor(channel.device))
                          .value_or(plat::Bytes{});
    }
    // A new request token on the slot's phone, on a channel opened again when its own went.
    void newToken(Side& side, Slot& slot, int addressIndex) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            Channel& channel = side.channels[slot.channel];
            if (channel.key.empty() || attempt == 1) openChannel(side, slot.channel, addressIndex);
            slot.payloadKey = plat::Bytes(32, uint8_t(0x30 + side.index * 16 + (&slot - side.slots)));
            slot.payloadKey[0] = uint8_t(nextKey_++);
            const plat::Json issued = post(side, "REQUEST_UNAUTHORIZED_TOKEN_URL",
                                           {{"deviceID", channel.device},
                                            {"encryptionKey", base64(GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(
                                                                  side.channels[slot.channel].key, slot.payloadKey, fieldIV()))}},
                                           address(addressIndex));
            slot.token = issued.is_object() ? issued.value("tokenID", "") : std::string();
            if (code(issued) == 9000 && !slot.token.empty()) return;
        }
        slot.token.clear();
    }
    // The slot's token, renewed as the app renews it once it idled out.
    Slot& ready(Side& side, int slotIndex, int addressIndex) {
        Slot& slot = side.slots[slotIndex];
        if (slot.token.empty() || !side.service->world().knowsToken(slot.token)) {
            newToken(side, slot, addressIndex);
            slot.registering.clear();
        }
        return slot;
    }
    std::string phoneOf(const Side& side, const Slot& slot) const { return side.channels[slot.channel].phone; }

    // The codes the service sent since the last look: (bankId, number) -> code, the last of each.
    std::map<std::pair<bool, std::string>, std::string> newCodes(Side& side) {
        std::map<std::pair<bool, std::string>, std::string> out;
        for (const auto& sent : side.service->world().codesSentSince(side.codesMark))
            out[{sent.bankId, sent.mobileNumber}] = sent.code;
        return out;
    }

    // --- what the model records and checks ---

    // The first promise broken, on one line: which promise, what broke it, on which service and
    // when.
    void fail(const Side& side, Promise promise, const std::string& why) {
        if (violation_) return;
        const double days = (plat::Clock::now() - start_) / kDay;
        char at[48];
        std::snprintf(at, sizeof at, " (service %d, day %.3f)", side.index, days);
        violation_ = std::string("broken promise \"") + promiseName(promise) + "\": " + why + at;
    }

    // Whether the phone proved the number within its day: surely (for the tries not counted
    // as its own) or perhaps (for the starts its right proofs give), the edge of the day aside.
    bool provedWithin(const Side& side, const std::string& phone, const std::string& number, double seconds) const {
        auto it = side.proved.find({phone, number});
        return it != side.proved.end() && plat::Clock::now() - it->second < seconds;
    }
    bool surelyStranger(const Side& side, const std::string& phone, const std::string& number) const {
        return !provedWithin(side, phone, number, kProvedPhoneSeconds + kProvedMargin);
    }
    bool perhapsStranger(const Side& side, const std::string& phone, const std::string& number) const {
        return !provedWithin(side, phone, number, kProvedPhoneSeconds - kProvedMargin);
    }

    // A judged wrong try of the strangers: the number's tries within the last 365 days must
    // stay within the figure of docs/service.md for the starts they had.
    void countWrong(Side& side, Tries& tries, size_t& most, const std::string& what) {
        const double now = plat::Clock::now();
        tries.wrong.push_back(now);
        while (!tries.wrong.empty() && tries.wrong.front() <= now - kYear) tries.wrong.pop_front();
        while (!tries.starts.empty() && tries.starts.front() <= now - kYear) tries.starts.pop_front();
        const size_t allowed = kTriesInAYear + kTriesPerStart * tries.starts.size();
        most = std::max(most, tries.wrong.size());
        if (tries.wrong.size() > allowed)
            fail(side, Promise::StrangersTries, what + ": its strangers had " + std::to_string(tries.wrong.size()) +
                           " judged wrong tries within 365 days, more than " + std::to_string(allowed));
    }

    // A code went to the number: its codes of the hour and of the day stay within the caps.
    void countSent(Side& side, bool bankId, const std::string& number) {
        const double now = plat::Clock::now();
        auto& sent = side.sentTo[{bankId, number}];
        sent.push_back(now);
        while (sent.front() <= now - kDay) sent.pop_front();
        const size_t hour = size_t(std::count_if(sent.begin(), sent.end(), [&](double t) { return t > now - kDay / 24; }));
        if (hour > kCodesToANumberPerHour || sent.size() > kCodesToANumberPerDay)
            fail(side, Promise::CodesCapped, number + " was sent " + std::to_string(hour) + (bankId ? " BankID" : " SMS") + " codes in an hour and " +
                           std::to_string(sent.size()) + " in a day, more than its caps");
    }

    // The number's strangers' codes of the last day; how many of those (surely theirs, or
    // perhaps) went in the last `seconds` to the address `to` (or to any: -1); how many other
    // addresses than `except` they went to.
    std::deque<StrangersCode>& strangersCodes(Side& side, bool bankId, const std::string& number) {
        auto& codes = side.strangersSent[{bankId, number}];
        while (!codes.empty() && codes.front().at <= plat::Clock::now() - kDay) codes.pop_front();
        return codes;
    }
    static size_t countCodes(const std::deque<StrangersCode>& codes, double seconds, int to, bool surely) {
        const double since = plat::Clock::now() - seconds;
        return size_t(std::count_if(codes.begin(), codes.end(), [&](const StrangersCode& c) {
            return c.at > since && (to < 0 || c.address == to) && (c.surely || !surely);
        }));
    }
    static size_t addressesOf(const std::deque<StrangersCode>& codes, double seconds, int except) {
        const double since = plat::Clock::now() - seconds;
        std::set<int> addresses;
        for (const auto& c : codes)
            if (c.at > since && c.address != except) addresses.insert(c.address);
        return addresses.size();
    }
    // Whether a code must go to the phone asking for the number from the address: it surely
    // proved nothing of it, no address other than its own took its place among the number's
    // strangers' codes (the address was sent none of them in the day, fewer than the places
    // of other addresses were sent them), and the number's own caps are not met.
    bool herOwnAddressServed(Side& side, bool bankId, const std::string& phone, const std::string& number, int addr) {
        if (!surelyStranger(side, phone, number)) return false;
        const auto& codes = strangersCodes(side, bankId, number);
        if (countCodes(codes, kDay, addr, false) > 0) return false;
        if (addressesOf(codes, kDay / 24, addr) >= kStrangersPlacesPerHour ||
            addressesOf(codes, kDay, addr) >= kStrangersPlacesPerDay)
            return false;
        const auto sent = side.sentTo.find({bankId, number});
        if (sent == side.sentTo.end()) return true;
        const double hourAgo = plat::Clock::now() - kDay / 24, dayAgo = plat::Clock::now() - kDay;
        const size_t hour = size_t(std::count_if(sent->second.begin(), sent->second.end(), [&](double t) { return t > hourAgo; }));
        const size_t day = size_t(std::count_if(sent->second.begin(), sent->second.end(), [&](double t) { return t > dayAgo; }));
        return hour < kCodesToANumberPerHour && day < kCodesToANumberPerDay;
    }
    void refusedAtHerOwnAddress(Side& side, bool bankId, const std::string& number, int addr) {
        const auto& codes = strangersCodes(side, bankId, number);
        fail(side, Promise::HerOwnAddress,
             std::string(bankId ? "a BankID" : "an SMS") + " code for " + number + " was refused to a phone asking from " +
                 address(addr) + " while other addresses were sent the strangers' codes: " +
                 std::to_string(addressesOf(codes, kDay / 24, addr)) + " in the hour, " +
                 std::to_string(addressesOf(codes, kDay, addr)) + " in the day");
    }
    // A code went to a phone that perhaps proved nothing of the number: what surely went to the
    // strangers stays within their share, per address and in all.
    void countStrangersCode(Side& side, bool bankId, const std::string& phone, const std::string& number, int addr) {
        if (!perhapsStranger(side, phone, number)) return;
        auto& codes = strangersCodes(side, bankId, number);
        codes.push_back({plat::Clock::now(), addr, surelyStranger(side, phone, number)});
        const size_t ownHour = countCodes(codes, kDay / 24, addr, true), ownDay = countCodes(codes, kDay, addr, true);
        const size_t allHour = countCodes(codes, kDay / 24, -1, true), allDay = countCodes(codes, kDay, -1, true);
        const char* what = bankId ? " BankID codes" : " SMS codes";
        if (ownHour > kStrangersPlacesPerHour || ownDay > kStrangersPlacesPerDay)
            fail(side, Promise::StrangersShare, address(addr) + " was sent " + std::to_string(ownHour) + what + " for " + number +
                                                    "'s strangers in an hour and " + std::to_string(ownDay) + " in a day");
        else if (allHour > 2 * kStrangersPlacesPerHour || allDay > 2 * kStrangersPlacesPerDay)
            fail(side, Promise::StrangersShare, number + "'s strangers were sent " + std::to_string(allHour) + what +
                                                    " in an hour and " + std::to_string(allDay) + " in a day");
    }

    void sentSmsCode(Side& side, Slot& slot, const std::string& number, int addr) {
        const auto codes = newCodes(side);
        auto it = codes.find({false, number});
        if (it == codes.end()) return fail(side, Promise::CodesSent, "an SMS code answered 9000 for " + number + " but none was sent");
        countSent(side, false, number);
        countStrangersCode(side, false, phoneOf(side, slot), number, addr);
        // A token keeps the code of the number it asked for last only.
        if (auto earlier = side.lastAskedBy.find(slot.token); earlier != side.lastAskedBy.end()) {
            auto code = side.codes.find(earlier->second);
            if (code != side.codes.end() && code->second.token == slot.token) code->second.spent = true;
        }
        const Key key{phoneOf(side, slot), number};
        side.codes[key] = {it->second, slot.token, plat::Clock::now(), false};
        side.lastAskedBy[slot.token] = key;
    }
    // A freeze of the number (or a refusal that may follow one) may have voided its codes.
    static void voidCodesOf(Side& side, const std::string& number) {
        for (auto& [key, code] : side.codes)
            if (key.second == number) code.spent = true;
    }

    // --- the steps ---

    // The input's steps, until it ends, a promise breaks or kMostSteps steps ran in all.
    void steps(Input& in, int depth) {
        while (in.size > 0 && !violation_ && reach_.steps < kMostSteps) step(in, depth);
    }

    // A step: its kind, the token slot, the client address, then what the kind reads (kind 13, a
    // 3-D Secure step, one byte: which). Kind 12 is
    // a repeat, read otherwise: a byte for how often (2 to 257 times) and a byte for how many of
    // the bytes after it (1 to 256) hold the steps repeated, which the input then skips. So an
    // input of a few hundred bytes runs a year of steps.
    void step(Input& in, int depth) {
        const unsigned op = in.below(14);
        if (op == 12) return repeat(in, depth);
        ++reach_.steps;
        const int slot = int(in.below(kSlots));
        const int addr = int(in.below(kAddresses));
        switch (op) {
            case 0: {  // an identity check
                const std::string number = numberFor(in);
                const std::string identity = newcomerIdentities_[in.below(3)];
                for (auto& side : sides_) identityCheck(side, slot, addr, number, identity);
                break;
            }
            case 1: {  // a new code, in registration or re-activation
                const std::string number = numberFor(in);
                const bool reactivation = in.below(2) == 1;
                for (auto& side : sides_) newCode(side, slot, addr, number, reactivation);
                break;
            }
            case 2:
            case 3: {  // a guess: the code sent, or another
                const std::string number = numberFor(in);
                const bool right = op == 3;
                const uint16_t value = uint16_t(in.number(2) % 10000);
                for (auto& side : sides_) guess(side, slot, addr, number, right, value);
                break;
            }
            case 4:
                for (auto& side : sides_) keepAlive(side, slot, addr);
                break;
            case 5: {  // the clock moves, a token kept alive meanwhile or none
                static constexpr double kUnits[] = {60, 5 * 60, 60 * 60, 6 * 60 * 60, kDay, 7 * kDay, 30 * kDay};
                const double unit = kUnits[in.below(unsigned(std::size(kUnits)))];
                const double seconds = unit * (1 + in.below(8));
                const bool keep = in.below(2) == 1;
                moveClock(seconds, keep ? slot : -1, addr);
                break;
            }
            case 6: {  // a BankID page for a person's number
                if (persons_.empty()) break;
                const Person& person = persons_[in.below(unsigned(persons_.size()))];
                const bool forgottenPin = in.below(2) == 1;
                openBankId(slot, addr, person, forgottenPin);
                break;
            }
            case 7: {  // an answer on the token's BankID page
                const size_t named = in.below(5);
                const bool right = in.below(2) == 1;
                const uint32_t value = in.number(4) % 100000000;
                answerBankId(slot, named, right, value);
                break;
            }
            case 8:
                viewBankId(slot);
                break;
            case 9:
                for (auto& side : sides_) addAccount(side, slot, addr);
                break;
            case 10: {
                const int card = int(in.below(4));
                for (auto& side : sides_) typeCard(side, slot, card);
                break;
            }
            case 11:
                for (auto& side : sides_) reportCard(side, slot, addr);
                break;
            case 13: {
                const unsigned which = in.below(6);
                for (auto& side : sides_) secureStep(side, which, addr);
                break;
            }
        }
        for (auto& side : sides_) checkHoldings(side);
    }

    void repeat(Input& in, int depth) {
        const unsigned asked = 2 + in.byte();
        const unsigned times = depth < kRepeatDepth ? asked : 1;
        const size_t length = std::min<size_t>(1 + in.byte(), in.size);
        const uint8_t* body = in.data;
        in.data += length;
        in.size -= length;
        for (unsigned i = 0; i < times && !violation_ && reach_.steps < kMostSteps; ++i) {
            Input again{body, length};
            steps(again, depth + 1);
        }
    }

    void identityCheck(Side& side, int slotIndex, int addr, const std::string& number, const std::string& identity) {
        Slot& slot = ready(side, slotIndex, addr);
        const bool served = herOwnAddressServed(side, false, phoneOf(side, slot), number, addr);
        const plat::Json reply =
            call(side, slot, "VALIDATE_SSN_URL", {{"socialSecurityNumber", identity}, {"mobileNumber", number}}, {}, addr);
        slot.registering = code(reply) == 9000 ? number : std::string();
        afterCodeRequest(side, slot, number, addr, code(reply), served);
    }
    void newCode(Side& side, int slotIndex, int addr, const std::string& number, bool reactivation) {
        Slot& slot = ready(side, slotIndex, addr);
        const bool served = herOwnAddressServed(side, false, phoneOf(side, slot), number, addr);
        const plat::Json reply = call(side, slot, "GENERATE_OTP_URL", {{"mobileNumber", number}},
                                      {{"profileReactivation", reactivation ? "true" : "false"}}, addr);
        afterCodeRequest(side, slot, number, addr, code(reply), served);
    }
    // `served`: whether the share owed the phone a code (herOwnAddressServed, before it asked).
    void afterCodeRequest(Side& side, Slot& slot, const std::string& number, int addr, int answered, bool served) {
        if (answered == 9000) return sentSmsCode(side, slot, number, addr);
        if (answered == service::kSmsCodesCapped && served) refusedAtHerOwnAddress(side, false, number, addr);
        if (answered == service::kSmsCodeFrozen) voidCodesOf(side, number);
        if (newCodes(side).count({false, number}))
            fail(side, Promise::CodesSent, "an SMS code went to " + number + " with a refusal " + std::to_string(answered));
    }

    void guess(Side& side, int slotIndex, int addr, const std::string& number, bool right, uint16_t value) {
        Slot& slot = ready(side, slotIndex, addr);
        const std::string phone = phoneOf(side, slot);
        auto held = side.codes.find({phone, number});
        std::string sent = held != side.codes.end() ? held->second.code : std::string();
        std::string attempt;
        if (right && !sent.empty()) {
            attempt = sent;
        } else {
            // A wrong code: none that any phone was sent for the number.
            for (uint16_t v = value;; v = uint16_t((v + 1) % 10000)) {
                attempt = std::to_string(10000 + v).substr(1);
                bool someones = false;
                for (const auto& [key, c] : side.codes) someones = someones || (key.second == number && c.code == attempt);
                if (!someones) break;
            }
        }
        const double now = plat::Clock::now();
        const bool live = held != side.codes.end() && !held->second.spent && held->second.token == slot.token &&
                          side.lastAskedBy[slot.token] == Key{phone, number} &&
                          now < held->second.sentAt + kCodeLifetimeSeconds - kMargin;
        const service::OperatorWorld& world = side.service->world();
        const service::OperatorWorld::Asker asker = world.askerFor(slot.token, number);
        const bool frozenBefore = world.isFrozen(number, asker);
        const int answered = code(call(side, slot, "VALIDATE_OTP_URL", {{"otpCode", attempt}, {"mobileNumber", number}}, {}, addr));
        const bool froze = !frozenBefore && world.isFrozen(number, asker);
        if (answered == 9000) {
            // Proved only by the code sent to this phone for this number, unspent, in its time.
            if (held == side.codes.end() || attempt != held->second.code)
                return fail(side, Promise::CodeProof, "a code for " + number + " was proved that was never sent to that phone");
            if (now >= held->second.sentAt + kCodeLifetimeSeconds + kMargin)
                return fail(side, Promise::CodeProof, "the code for " + number + " was proved " + std::to_string(int((now - held->second.sentAt) / 60)) +
                                      " minutes after it was sent, past its lifetime of " +
                                      std::to_string(int(kCodeLifetimeSeconds / 60)));
            if (held->second.proved) return fail(side, Promise::CodeProof, "the code for " + number + " was proved twice");
            if (perhapsStranger(side, phone, number)) side.smsTries[{"sms", number}].starts.push_back(now);
            held->second.spent = held->second.proved = true;
            side.proved[{phone, number}] = now;
            return;
        }
        if (answered == service::kSmsCodeFrozen) voidCodesOf(side, number);
        if (((answered == service::kWrongSmsCode && !right && live) || froze) && surelyStranger(side, phone, number))
            countWrong(side, side.smsTries[{"sms", number}], reach_.smsTries, number);
    }
    void keepAlive(Side& side, int slotIndex, int addr) {
        Slot& slot = ready(side, slotIndex, addr);
        call(side, slot, "GET_BANK_NAME", {{"accountNumber", service::NewPerson::bankAccountNumber}},
             {{"checkBankAccountExists", "false"}}, addr);
    }

    void moveClock(double seconds, int keepSlot, int addr) {
        seconds = std::min(seconds, std::max(0.0, start_ + kLongestRun - plat::Clock::now()));
        // Keeping a token alive costs a request every 5 minutes: at most kLongestKeepAlive of a
        // move and kKeepAliveBudget of an input, so that every input runs in well under a
        // second; the rest of the move goes without.
        double kept = keepSlot >= 0 ? std::min({seconds, kLongestKeepAlive, keepAliveLeft_}) : 0;
        keepAliveLeft_ -= kept;
        seconds -= kept;
        while (kept > 0) {
            const double move = std::min(kept, kKeepAliveTick);
            plat::Clock::advance(move);
            kept -= move;
            for (auto& side : sides_) {
                // Only the token in use: one that idled out before is not brought back.
                Slot& slot = side.slots[keepSlot];
                if (!slot.token.empty() && side.service->world().knowsToken(slot.token))
                    call(side, slot, "GET_BANK_NAME", {{"accountNumber", service::NewPerson::bankAccountNumber}},
                         {{"checkBankAccountExists", "false"}}, addr);
            }
        }
        if (seconds > 0) plat::Clock::advance(seconds);
    }

    // --- BankID: every step on both services, their answers compared ---

    // The reply with the page's id and the identity number typed put aside.
    static std::string normalised(const service::Reply& reply, const std::string& pageId, const std::string& identity) {
        auto replaceAll = [](std::string text, const std::string& what, const std::string& with) {
            if (what.empty()) return text;
            for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
                text.replace(at, what.size(), with);
            return text;
        };
        std::string out = std::to_string(reply.status) + "|";
        for (const auto& [name, value] : reply.headers)
            if (name == "Location") out += value;
        out += "|" + reply.body;
        return replaceAll(replaceAll(out, pageId, "<page>"), identity, "<identity>");
    }
    static std::string pageIdOf(const std::string& url) {
        const size_t at = url.find("id=");
        return at == std::string::npos ? std::string() : url.substr(at + 3);
    }
    // Whether BankID answers for the number may still be compared: no right code yet.
    bool comparable(const std::string& number) const { return !rightCodeFor_.count(number); }

    void openBankId(int slotIndex, int addr, const Person& person, bool forgottenPin) {
        int answered[2];
        bool codeSent[2];
        for (auto& side : sides_) {
            Slot& slot = ready(side, slotIndex, addr);
            const bool served = herOwnAddressServed(side, true, phoneOf(side, slot), person.number, addr);
            const plat::Json reply = call(side, slot, "utility/getBankIdURL", {{"mobileNumber", person.number}},
                                          {{"bankIdMobile", "false"},
                                           {"devicePlatform", "iOS"},
                                           {"bankIdStep", forgottenPin ? "forgottenPin" : "reactivation"}},
                                          addr);
            answered[side.index] = code(reply);
            const auto codes = newCodes(side);
            auto sent = codes.find({true, person.number});
            codeSent[side.index] = sent != codes.end();
            slot.pageId = answered[side.index] == 9000 ? pageIdOf(reply.value("bankIdURL", "")) : std::string();
            slot.pageNumber = person.number;
            slot.pageCode = codeSent[side.index] ? sent->second : std::string();
            slot.pageOpenedAt = plat::Clock::now();
            if (codeSent[side.index]) {
                countSent(side, true, person.number);
                countStrangersCode(side, true, phoneOf(side, slot), person.number, addr);
            } else if (answered[side.index] == 9000 && served) {
                // A page opened without a code met a cap.
                refusedAtHerOwnAddress(side, true, person.number, addr);
            }
        }
        if (comparable(person.number) && (answered[0] != answered[1] || codeSent[0] != codeSent[1]))
            fail(sides_[1], Promise::BankIdAlike, "a BankID page for " + person.number + " opened otherwise (" + std::to_string(answered[0]) +
                                (codeSent[0] ? ", a code" : ", no code") + ") when another identity number was named in place of hers (" +
                                std::to_string(answered[1]) + (codeSent[1] ? ", a code" : ", no code") + ")");
    }

    void viewBankId(int slotIndex) {
        std::string seen[2];
        for (auto& side : sides_) {
            Slot& slot = side.slots[slotIndex];
            if (slot.pageId.empty()) return;
            service::Request request;
            request.method = "GET";
            request.path = "pages/bankid";
            request.query = "mobile=false&id=" + slot.pageId;
            seen[side.index] = normalised(send(side, std::move(request)), slot.pageId, std::string());
        }
        const std::string number = sides_[0].slots[slotIndex].pageNumber;
        if (!number.empty() && comparable(number) && seen[0] != seen[1])
            fail(sides_[1], Promise::BankIdAlike, "the BankID page for " + number + " shows otherwise when another identity number was named in place of hers");
    }

    const Person* personOf(const std::string& number) const {
        for (const auto& p : persons_)
            if (p.number == number) return &p;
        return nullptr;
    }

    void answerBankId(int slotIndex, size_t namedChoice, bool right, uint32_t value) {
        const std::string number = sides_[0].slots[slotIndex].pageNumber;
        const Person* person = personOf(number);
        if (!person) return;
        // Hers, the one swapped with hers on the twin, two more of her birth date, and the
        // other person's.
        std::string named;
        if (namedChoice == 0) named = person->identity;
        else if (namedChoice <= 3) named = person->others.at(std::min<size_t>(namedChoice - 1, person->others.size() - 1));
        else named = persons_[(person - persons_.data() + 1) % persons_.size()].identity;
        std::string seen[2];
        bool rightCode = false;
        for (auto& side : sides_) {
            Slot& slot = side.slots[slotIndex];
            const std::string identity = side.index == 0 || !swap_.count(named) ? named : swap_.at(named);
            std::string attempt;
            if (right && !slot.pageCode.empty()) {
                attempt = slot.pageCode;
            } else {
                for (uint32_t v = value;; v = (v + 1) % 100000000) {
                    attempt = std::to_string(100000000 + v).substr(1);
                    if (attempt != slot.pageCode) break;
                }
            }
            // The right code naming hers on either service: from here on her answers may differ.
            if (attempt == slot.pageCode && !attempt.empty() && identity == person->identity) rightCode = true;
            service::Request request;
            request.method = "POST";
            request.path = "pages/bankid/approve";
            request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
            request.body = plat::net::formEncode({{"id", slot.pageId}, {"socialSecurityNumber", identity}, {"bankIdCode", attempt}});
            const service::OperatorWorld& world = side.service->world();
            const service::OperatorWorld::Asker asker = world.askerFor(slot.token, number);
            const bool frozenBefore = world.isBankIdFrozen(number, identity, asker);
            const service::Reply reply = send(side, std::move(request));
            const bool froze = !frozenBefore && world.isBankIdFrozen(number, identity, asker);
            seen[side.index] = normalised(reply, slot.pageId, identity);
            afterBankIdAnswer(side, slot, *person, identity, attempt, reply, froze);
        }
        if (rightCode) rightCodeFor_.insert(number);
        if (comparable(number) && seen[0] != seen[1])
            fail(sides_[1], Promise::BankIdAlike, "a BankID answer on " + number + "'s page naming her identity number was answered otherwise than one naming " +
                                swap_.at(person->identity) + " of her birth date");
    }
    void afterBankIdAnswer(Side& side, Slot& slot, const Person& person, const std::string& identity,
                           const std::string& attempt, const service::Reply& reply, bool froze) {
        std::string location;
        for (const auto& [name, value] : reply.headers)
            if (name == "Location") location = value;
        const double now = plat::Clock::now();
        const std::string phone = phoneOf(side, slot);
        if (location.find("APPROVED") != std::string::npos) {
            if (identity != person.identity || attempt != slot.pageCode || slot.pageCode.empty())
                return fail(side, Promise::BankIdApproval, "a BankID page for " + person.number + " was approved without her identity number and its code");
            if (now >= slot.pageOpenedAt + kBankIdPageSeconds + kMargin)
                return fail(side, Promise::BankIdApproval, "a BankID page for " + person.number + " was approved past its 5 minutes");
            if (!side.approvedPages.insert(slot.pageId).second)
                return fail(side, Promise::BankIdApproval, "a BankID page for " + person.number + " was approved twice");
            if (perhapsStranger(side, phone, person.number)) side.bankIdTries[{person.number, identity}].starts.push_back(now);
            return;
        }
        // Judged wrong: the page asks again, or the answer froze the answers naming that identity
        // number.
        const bool asksAgain = reply.body.find("name=\"bankIdCode\"") != std::string::npos;
        if ((asksAgain || froze) && surelyStranger(side, phone, person.number))
            countWrong(side, side.bankIdTries[{person.number, identity}], reach_.bankIdTries, person.number + " naming " + identity);
    }

    // --- the card page of the registration ---

    void addAccount(Side& side, int slotIndex, int addr) {
        Slot& slot = ready(side, slotIndex, addr);
        const plat::Json reply = call(side, slot, "ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", service::NewPerson::bankAccountNumber}}, {},
                                      addr);
        if (code(reply) != 9000) return;
        slot.transaction = reply.value("pspTransactionId", "");
        slot.transactionNumber = slot.registering;
        slot.cardPageOpenedAt = plat::Clock::now();
        slot.typedScheme.clear();
    }
    void typeCard(Side& side, int slotIndex, int card) {
        static constexpr const char* kCards[] = {"4925000000000004", "5555555555554444", "4111111111111111", "378282246310005"};
        Slot& slot = side.slots[slotIndex];
        if (slot.transaction.empty()) return;
        service::Request request;
        request.method = "POST";
        request.path = "pages/card/submit";
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = plat::net::formEncode({{"pspTransactionId", slot.transaction}, {"cardNumber", kCards[card]}, {"expiry", "12/29"}});
        const service::Reply reply = send(side, std::move(request));
        if (reply.status == 302 && card != 3) {
            slot.typedScheme = kCards[card][0] == '4' ? "VISA" : "MASTERCARD";
            slot.typedAt = plat::Clock::now();
        }
    }
    void reportCard(Side& side, int slotIndex, int addr) {
        Slot& slot = ready(side, slotIndex, addr);
        if (slot.transaction.empty()) return;
        const plat::Json reply = call(side, slot, "REGISTER_CREDIT_CARD_URL", {}, {{"pspTransactionId", slot.transaction}}, addr);
        const int answered = code(reply);
        const double now = plat::Clock::now();
        if (answered == service::kCardPageGone) {
            // The page opens again for the same transaction, empty.
            slot.cardPageOpenedAt = now;
            slot.typedScheme.clear();
            return;
        }
        if (answered != 9000) return;
        const bool typedWhileHeld = !slot.typedScheme.empty() && slot.typedAt < slot.cardPageOpenedAt + kCardPageSeconds + kMargin;
        if (!typedWhileHeld || now >= slot.cardPageOpenedAt + kCardPageSeconds + kMargin)
            return fail(side, Promise::CardReport, "a card report answered 9000 with no card typed on a page the service held");
        if (!slot.registering.empty() && !slot.transactionNumber.empty() && slot.registering != slot.transactionNumber)
            return fail(side, Promise::CardReport, "a card report answered 9000 for a page opened for " + slot.transactionNumber +
                                  " after the registration moved to " + slot.registering);
        if (reply.value("paymentCardType", "") != slot.typedScheme)
            fail(side, Promise::CardReport, "a card report answered 9000 with " + reply.value("paymentCardType", "") + " where " + slot.typedScheme +
                           " was typed");
    }

    // --- 3-D Secure: the payer's card payment held for the issuer's check ---

    static constexpr const char* kCheckedCardId = service::OperatorWorld::kSecureCardId;  // its issuer always checks

    std::optional<service::OperatorWorld::HeldCard> payersCard(Side& side) {
        const auto payer = side.service->world().person(persons_.at(0).number);
        if (!payer) return std::nullopt;
        return side.service->world().usableCard(*payer, kCheckedCardId);
    }
    // 0 she logs in; 1 she pays the other person 100 kr with the card, held for the check;
    // 2 she completes its page; 3 the card is replaced (another card typed under its id); 4 it is
    // deleted; 5 the payment is authenticated, which must pay only after the page was completed,
    // with the card the page checked as she holds it still.
    void secureStep(Side& side, unsigned which, int addr) {
        Slot& slot = ready(side, kPayerSlot, addr);
        const std::string& me = persons_.at(0).number;
        switch (which) {
            case 0: {
                plat::Bytes next(32, uint8_t(0x70 + side.index));
                next[0] = uint8_t(nextKey_++);
                const plat::Json reply =
                    call(side, slot, "LOGIN_P2P_USER_URL", {{"pinNumber", side.service->world().user().pin}, {"mobileNumber", me}},
                         {{"deviceID", side.channels[slot.channel].device},
                          {"encryptionKey", base64(GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(
                                                slot.payloadKey, next, fieldIV()))}},
                         addr);
                if (code(reply) != 9000 || reply.value("tokenID", "").empty()) return;
                slot.token = reply.value("tokenID", "");
                slot.payloadKey = next;
                return;
            }
            case 1: {
                const auto card = payersCard(side);
                const plat::Json reply = call(side, slot, "v1/payment/p2p/approve", {{"receiverMobileNumber", persons_.at(1).number}},
                                              {{"transactionAmount", "100"}, {"transactionText", "Model"}, {"surchargeFee", "0.00"},
                                               {"cardId", kCheckedCardId}},
                                              addr);
                const std::string url = reply.is_object() ? reply.value("terminalURL", "") : std::string();
                const size_t query = url.find('?');
                if (code(reply) != 9000 || !card || query == std::string::npos) return;
                side.held = Side::Held{reply.value("netsTransactionId", ""), url.substr(query + 1), *card, false};
                return;
            }
            case 2: {
                if (!side.held) return;
                service::Request request;
                request.method = "GET";
                request.path = "pages/3dsecure/complete";
                request.query = side.held->query;
                const service::Reply reply = send(side, std::move(request));
                for (const auto& [name, value] : reply.headers)
                    if (name == "Location" && value.find("responseCode=OK") != std::string::npos) side.held->completed = true;
                return;
            }
            case 3: {
                const plat::Json opened = call(side, slot, "psp/initializePSP", {}, {}, addr);
                const std::string transaction = opened.is_object() ? opened.value("pspTransactionId", "") : std::string();
                if (transaction.empty()) return;
                service::Request typed;
                typed.method = "POST";
                typed.path = "pages/card/submit";
                typed.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
                typed.body = plat::net::formEncode({{"pspTransactionId", transaction}, {"cardNumber", "4111111111111111"}, {"expiry", "11/30"}});
                send(side, std::move(typed));
                call(side, slot, "UPDATE_CREDIT_CARD_URL", {}, {{"paymentCardDetailID", kCheckedCardId}, {"pspTransactionId", transaction}},
                     addr);
                return;
            }
            case 4:
                call(side, slot, "paymentCard/deletePaymentCard", {}, {{"paymentCardDetailID", kCheckedCardId}}, addr);
                return;
            default: {
                if (!side.held) return;
                const Side::Held held = *side.held;
                side.held.reset();
                const int answered = code(call(side, slot, "v1/payment/p2p/authenticate", {},
                                               {{"netsTransactionId", held.id}, {"secureValidationRequired", "true"}}, addr));
                if (answered != 9000) return;
                if (!held.completed)
                    return fail(side, Promise::CheckedCard, "a payment was paid whose 3-D Secure page was never completed");
                const auto now = payersCard(side);
                if (!now)
                    return fail(side, Promise::CheckedCard, "a payment was paid after the card its 3-D Secure page checked was deleted or can no longer pay");
                if (now->maskedNumber != held.card.maskedNumber || now->provenNumber != held.card.provenNumber ||
                    now->expiryMonth != held.card.expiryMonth || now->expiryYear != held.card.expiryYear)
                    fail(side, Promise::CheckedCard, "a payment was paid with " + now->maskedNumber + " " + now->expiryMonth + "/" +
                                                         now->expiryYear + " where its 3-D Secure page checked " +
                                                         held.card.maskedNumber + " " + held.card.expiryMonth + "/" +
                                                         held.card.expiryYear);
                return;
            }
        }
    }

    void checkHoldings(Side& side) {
        const auto world = side.service->world().holdings();
        const auto registrations = service::registrationHoldings(*side.service);
        if (world.proofBytes > kProofBytes) fail(side, Promise::Memory, "the numbers' proofs hold " + std::to_string(world.proofBytes) + " bytes");
        if (world.bytes > kChannelBytes) fail(side, Promise::Memory, "the channels and tokens hold " + std::to_string(world.bytes) + " bytes");
        if (registrations.bytes > kRegistrationBytes)
            fail(side, Promise::Memory, "the registrations hold " + std::to_string(registrations.bytes) + " bytes");
        const std::string inconsistent = proofsConsistency(side.service->world(), 0);
        if (!inconsistent.empty()) fail(side, Promise::Bookkeeping, inconsistent);
    }
    // The proofs' own check of their bookkeeping, where the service has one.
    template <class World>
    static auto proofsConsistency(const World& world, int) -> decltype(std::string(world.checkProofsConsistent())) {
        return world.checkProofsConsistent();
    }
    template <class World>
    static std::string proofsConsistency(const World&, long) {
        return {};
    }

    Options options_;
    Side sides_[2];
    std::vector<Person> persons_;
    std::map<std::string, std::string> swap_;  // what the twin names in place of what is named
    std::vector<std::string> newcomerIdentities_;
    std::set<std::string> rightCodeFor_;       // numbers whose BankID code was answered right
    double start_ = 0;
    unsigned nextKey_ = 0;
    double keepAliveLeft_ = 0;
    std::optional<std::string> violation_;
    Reach reach_;
};

}  // namespace tovan::fuzz
