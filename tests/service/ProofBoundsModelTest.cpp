// The proof-bounds model (fuzz/service/ProofBoundsModel.h, run by the ProofBoundsFuzzer target)
// catches the faults it was built for. Each planted input (under fuzz/planted/ProofBoundsFuzzer/,
// or one of the seeds CI replays from fuzz/corpus/ProofBoundsFuzzer/) runs against services
// into which this test puts a wrong variant of one route, by wrapping the operator's own handler
// as tests do (no request and no settings file reaches it), and the model must report, on one
// line that names it, the promise it breaks:
// - a code check that keeps each token's SMS code for as long as the token is used and judges
//   guesses against it, counted nowhere: a code kept alive 25 hours is then proved;
// - a code check whose codes live a day: a code answered 8 minutes after it was sent is proved;
// - a BankID answer that counts only answers naming the person's own identity number (each
//   other one judged as if named for the first time): her answers freeze where another's do
//   not, which tells a stranger whose identity number is hers;
// - the strangers' share of SMS codes (a copy of its rules, with one fault planted, decides in
//   place of the service's own for every phone that proved nothing): without the bound of twice
//   the places, more than 10 go in an hour from eight addresses; with an address taking from
//   the one holding the most more than once in a window, four addresses reach the bound and her
//   phone from a fifth is refused; with an address taking every place, one address is sent
//   more than 5 in an hour;
// - a 3-D Secure payment that pays whatever became of the card the page checked: paid after the
//   card was replaced while the issuer asked;
// - a card report that registers the card typed on the page whatever number the registration
//   names now: the page opened for her first number registers a card after she corrected it.
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/service/ProofBoundsModel.h"
#include "platform/base/JsonReader.h"
#include "platform/net/Url.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/RegistrationRoutes.h"
#include "tests/support/TovanTest.h"

namespace tovan::service {
namespace {

// An input of the target's, by its folder under fuzz/ ("planted" or "corpus") and its name.
std::vector<uint8_t> proofBoundsInput(const std::string& folder, const std::string& name) {
    std::ifstream in(std::string(TOVAN_SOURCE_DIR) + "/fuzz/" + folder + "/ProofBoundsFuzzer/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string tokenIn(const Request& request) {
    const auto body = plat::readJsonObject(request.body);
    return body ? body->value("tokenID", "") : std::string();
}

std::string fieldOf(const Request& request, const char* name) {
    return request.decrypted.is_object() ? request.decrypted.value(name, "") : std::string();
}

int resultCode(const Reply& reply) {
    const auto body = plat::readJsonObject(reply.body);
    return body && body->contains("errorCode") && (*body)["errorCode"].is_number_integer()
               ? (*body)["errorCode"].get<int>()
               : -1;
}

// An SMS code the service sent, kept by a wrong code check with the token that asked for it (a
// token keeps the code it asked for last) and when it went.
struct KeptCode {
    std::string number, code;
    double sentAt = 0;
};

// A wrong code check: each SMS code the service sends is kept with its token, and a guess the
// service refused (`answered`) is proved by the token's kept code, once, when `stillAnswers` says
// that code answers it still.
void proveByKeptCodes(LocalService& service,
                      std::function<bool(LocalService&, const std::string& token, const KeptCode&, int answered)> stillAnswers) {
    struct Kept {
        uint64_t mark = 0;
        std::map<std::string, KeptCode> byToken;
    };
    auto kept = std::make_shared<Kept>();
    LocalService* s = &service;
    for (const char* key : {"VALIDATE_SSN_URL", "GENERATE_OTP_URL"}) {
        const std::string path = service.world().path(key);
        Handler real = service.route(path);
        service.setRoute(path, [s, kept, real](const Request& request) {
            Reply reply = real(request);
            for (const auto& sent : s->world().codesSentSince(kept->mark))
                if (!sent.bankId) kept->byToken[tokenIn(request)] = {sent.mobileNumber, sent.code, plat::Clock::now()};
            return reply;
        });
    }
    const std::string path = service.world().path("VALIDATE_OTP_URL");
    Handler real = service.route(path);
    service.setRoute(path, [s, kept, real, stillAnswers](const Request& request) {
        Reply reply = real(request);
        const std::string token = tokenIn(request);
        auto it = kept->byToken.find(token);
        const int answered = resultCode(reply);
        if (answered == 9000 || it == kept->byToken.end() || !stillAnswers(*s, token, it->second, answered)) return reply;
        if (it->second.number != fieldOf(request, "mobileNumber") || it->second.code != fieldOf(request, "otpCode"))
            return reply;
        kept->byToken.erase(it);
        return Reply::json({{"errorCode", 9000}});
    });
}

// Every SMS code stays with the token that asked for it while the token is in use, and a guess
// the service refused is judged against it.
void keepCodesWithTheirTokens(LocalService& service) {
    proveByKeptCodes(service, [](LocalService& s, const std::string& token, const KeptCode&, int) {
        return s.world().knowsToken(token);
    });
}

// An SMS code answers for a day after it was sent, where the service would have answered that
// none was live.
void codesLiveADay(LocalService& service) {
    proveByKeptCodes(service, [](LocalService&, const std::string&, const KeptCode& code, int answered) {
        return answered == kWrongSmsCode && plat::Clock::now() < code.sentAt + 24 * 60 * 60;
    });
}

// The fields of a form body, decoded; empty when one does not decode.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t from = 0;
    while (from <= body.size()) {
        const size_t end = std::min(body.find('&', from), body.size());
        const std::string piece = body.substr(from, end - from);
        const size_t eq = piece.find('=');
        const auto name = plat::net::percentDecode(piece.substr(0, eq), true);
        const auto value = plat::net::percentDecode(eq == std::string::npos ? "" : piece.substr(eq + 1), true);
        if (!name || !value) return {};
        if (!name->empty()) fields.emplace_back(*name, *value);
        from = end + 1;
    }
    return fields;
}

// Identity numbers with valid check digits, each once: 01.01.1900 onwards.
class FreshIdentities {
public:
    std::string next() {
        for (;; ++counter_) {
            const int individual = counter_ % 500, day = counter_ / 500 % 28 + 1, month = counter_ / 14000 % 12 + 1;
            const std::string head = std::to_string(100 + day).substr(1) + std::to_string(100 + month).substr(1) + "00" +
                                     std::to_string(1000 + individual).substr(1);
            for (int k = 0; k < 100; ++k) {
                const std::string n = head + std::to_string(100 + k).substr(1);
                if (valid(n)) {
                    ++counter_;
                    return n;
                }
            }
        }
    }

private:
    static bool valid(const std::string& n) {
        auto check = [&](std::initializer_list<int> weights) {
            int sum = 0, i = 0;
            for (int w : weights) sum += (n[size_t(i++)] - '0') * w;
            return sum % 11 == 0 ? 0 : 11 - sum % 11;
        };
        const int k1 = check({3, 7, 6, 1, 8, 9, 4, 5, 2}), k2 = check({5, 4, 3, 2, 7, 6, 5, 4, 3, 2});
        return k1 < 10 && k2 < 10 && n[9] - '0' == k1 && n[10] - '0' == k2;
    }
    int counter_ = 0;
};

// The wrong BankID answer: an answer naming an identity number no person holds is judged as if
// that number were named for the first time, so only the persons' own ones ever freeze.
void countOnlyHerIdentityNumber(LocalService& service) {
    std::set<std::string> theirs;
    for (const char* number : {"91234567", "92345678"})
        if (const auto person = service.world().person(number)) theirs.insert(person->socialSecurityNumber);
    auto fresh = std::make_shared<FreshIdentities>();
    Handler real = service.route("pages/bankid/approve");
    service.setRoute("pages/bankid/approve", [theirs, fresh, real](const Request& request) {
        auto fields = formFields(request.body);
        std::string named;
        for (auto& [name, value] : fields)
            if (name == "socialSecurityNumber" && value.size() == 11 && !theirs.count(value)) {
                named = value;
                value = fresh->next();
            }
        if (named.empty()) return real(request);
        std::string stand;
        for (const auto& [name, value] : fields)
            if (name == "socialSecurityNumber") stand = value;
        Request instead = request;
        instead.body = plat::net::formEncode(fields);
        Reply reply = real(instead);
        for (size_t at = reply.body.find(stand); at != std::string::npos; at = reply.body.find(stand, at + named.size()))
            reply.body.replace(at, stand.size(), named);
        return reply;
    });
}

// The faults planted in the copy of the strangers' share below.
enum class SharePlant { NoBound, TakesTwice, OneAddressTakesAll };

// The strangers' share of one number's SMS codes as the service keeps it (StrangersShare: per
// window of P places, an address at most P; a free place while fewer than P are held; then an
// address holding fewer than the address holding the most takes the most's oldest place, once
// in the window; nobody past 2 P), copied with one fault planted, so that the plant stays what
// it is whatever the service's share becomes.
class PlantedShare {
public:
    explicit PlantedShare(SharePlant plant) : plant_(plant) {}

    bool admit(const std::string& address, double now) {
        struct Window {
            double seconds;
            size_t places, bound;
        };
        static constexpr Window kWindows[] = {{60 * 60, 5, 10}, {24 * 60 * 60, 10, 20}};
        std::erase_if(sends_, [&](const Send& s) { return s.at <= now - kWindows[1].seconds; });
        const bool bounded = plant_ != SharePlant::NoBound, takesAll = plant_ == SharePlant::OneAddressTakesAll;
        const bool takesOnce = plant_ != SharePlant::TakesTwice && !takesAll;
        size_t givers[2] = {kNone, kNone};
        for (int w = 0; w < 2; ++w) {
            const Window& window = kWindows[w];
            const uint8_t bit = uint8_t(1u << w);
            size_t sent = 0, own = 0, held = 0, ownHeld = 0;
            bool ownTook = false;
            std::map<std::string, std::pair<size_t, size_t>> holdings;  // places, its oldest send
            for (size_t i = 0; i < sends_.size(); ++i) {
                const Send& send = sends_[i];
                if (send.at <= now - window.seconds) continue;
                const bool mine = send.address == address;
                ++sent;
                own += mine;
                ownTook = ownTook || (mine && (send.took & bit));
                if (send.gaveWay & bit) continue;
                ++held;
                ownHeld += mine;
                auto& h = holdings[send.address];
                if (h.first++ == 0) h.second = i;
            }
            if ((bounded && sent >= window.bound) || (!takesAll && own >= window.places)) return false;
            if (held < window.places) continue;
            const std::pair<size_t, size_t>* most = nullptr;
            for (const auto& [holder, h] : holdings)
                if (!most || h.first > most->first || (h.first == most->first && h.second < most->second)) most = &h;
            if ((takesOnce && ownTook) || (!takesAll && ownHeld >= most->first)) return false;
            givers[w] = most->second;
        }
        Send send{now, address};
        for (int w = 0; w < 2; ++w) {
            if (givers[w] == kNone) continue;
            sends_[givers[w]].gaveWay |= uint8_t(1u << w);
            send.took |= uint8_t(1u << w);
        }
        sends_.push_back(std::move(send));
        return true;
    }

private:
    static constexpr size_t kNone = size_t(-1);
    struct Send {
        double at = 0;
        std::string address;
        uint8_t gaveWay = 0, took = 0;  // per window, as the service's
    };
    SharePlant plant_;
    std::vector<Send> sends_;
};

// The planted share decides for the phones that proved nothing of the number: a code it refuses
// is refused as a cap (2008); one it admits is asked of the service's own routes from an address
// of its own each time (so that its share is left only its bound), and "sent" in the service's
// name (its record of codes sent, read as the model reads it) where that bound or a cap
// refuses it. Her own phones go to the service as they are.
std::function<void(LocalService&)> strangersShareWith(SharePlant plant) {
    return [plant](LocalService& service) {
        struct Shares {
            std::map<std::string, PlantedShare> byNumber;
            uint64_t fresh = 0;
        };
        auto shares = std::make_shared<Shares>();
        LocalService* s = &service;
        for (const char* key : {"VALIDATE_SSN_URL", "GENERATE_OTP_URL"}) {
            const std::string path = service.world().path(key);
            Handler real = service.route(path);
            service.setRoute(path, [s, shares, real, plant](const Request& request) {
                const std::string number = fieldOf(request, "mobileNumber");
                OperatorWorld& world = s->world();
                if (number.empty() || world.askerFor(tokenIn(request), number).kind != ProofAsker::Kind::OtherPhone)
                    return real(request);
                PlantedShare trial = shares->byNumber.try_emplace(number, plant).first->second;
                if (!trial.admit(request.peer, plat::Clock::now())) return Reply::json({{"errorCode", kSmsCodesCapped}});
                Request alone = request;
                alone.peer = "10.9." + std::to_string(shares->fresh / 256 % 256) + "." + std::to_string(shares->fresh % 256);
                ++shares->fresh;
                Reply reply = real(alone);
                const int answered = resultCode(reply);
                if (answered == kSmsCodesCapped) {
                    world.rememberSms(number, "0000");
                    reply = Reply::json({{"errorCode", 9000}});
                } else if (answered != 9000) {
                    return reply;
                }
                shares->byNumber.insert_or_assign(number, std::move(trial));
                return reply;
            });
        }
    };
}

// The wrong authenticate: a payment whose page was completed is paid even where the card it
// checked was replaced or deleted since (the service's refusal, 4070, answered as paid).
void payWhateverBecameOfTheCard(LocalService& service) {
    Handler real = service.route("v1/payment/p2p/authenticate");
    service.setRoute("v1/payment/p2p/authenticate", [real](const Request& request) {
        Reply reply = real(request);
        return resultCode(reply) == OperatorWorld::kNoSuchCard ? Reply::json({{"errorCode", 9000}}) : reply;
    });
}

// The wrong card report: a transaction opened for a number the registration has since left
// (the service's refusal, 4053, where a card was typed on its page) registers that card.
void reportWhateverTheNumberNow(LocalService& service) {
    const std::string path = service.world().path("REGISTER_CREDIT_CARD_URL");
    Handler real = service.route(path);
    LocalService* s = &service;
    service.setRoute(path, [s, real](const Request& request) {
        Reply reply = real(request);
        const auto body = plat::readJsonObject(request.body);
        const std::string transaction = body ? body->value("pspTransactionId", "") : std::string();
        if (resultCode(reply) != kCardPageGone || transaction.empty()) return reply;
        const auto typed = s->world().cardFromPage(transaction);
        return typed ? Reply::json({{"errorCode", 9000}, {"paymentCardType", typed->type}}) : reply;
    });
}

class ProofBoundsModelTest : public test::TovanTest {};

TEST_F(ProofBoundsModelTest, ThePlantedFaultsAreCaught) {
    using Promise = fuzz::ProofBoundsModel::Promise;
    struct Case {
        const char* folder;
        const char* input;
        std::function<void(LocalService&)> variant;
        Promise promise;     // the one the model names as broken
        const char* broken;  // and what its report says of it
    };
    const std::vector<Case> cases = {
        {"planted", "code-kept-25-hours", keepCodesWithTheirTokens, Promise::CodeProof, "past its lifetime"},
        {"corpus", "codes-answered-past-their-lifetime", codesLiveADay, Promise::CodeProof,
         "proved 8 minutes after it was sent, past its lifetime"},
        {"corpus", "codes-answered-past-their-lifetime", keepCodesWithTheirTokens, Promise::CodeProof, "past its lifetime"},
        {"planted", "bankid-three-answers-naming-hers", countOnlyHerIdentityNumber, Promise::BankIdAlike,
         "was answered otherwise than one naming"},
        {"corpus", "strangers-share-by-address", strangersShareWith(SharePlant::NoBound), Promise::StrangersShare,
         "91234567's strangers were sent 11 SMS codes in an hour"},
        {"corpus", "strangers-share-by-address", strangersShareWith(SharePlant::TakesTwice), Promise::HerOwnAddress,
         "an SMS code for 91234567 was refused to a phone asking from 127.0.0.5"},
        {"corpus", "strangers-share-by-address", strangersShareWith(SharePlant::OneAddressTakesAll),
         Promise::StrangersShare, "127.0.0.2 was sent 6 SMS codes for 91234567's strangers in an hour"},
        {"corpus", "payment-checked-then-card-replaced", payWhateverBecameOfTheCard, Promise::CheckedCard,
         "a payment was paid with 4111XXXXXXXX1111 11/30 where its 3-D Secure page checked"},
        {"corpus", "card-report-after-the-number-changed", reportWhateverTheNumberNow, Promise::CardReport,
         "a card report answered 9000 for a page opened for 98765432 after the registration moved to 41000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::vector<uint8_t> input = proofBoundsInput(c.folder, c.input);
        ASSERT_FALSE(input.empty());
        fuzz::ProofBoundsModel model({c.variant});
        const std::optional<std::string> broken = model.run(input.data(), input.size());
        ASSERT_TRUE(broken.has_value()) << "the model missed the planted fault";
        const std::string named = std::string("broken promise \"") + fuzz::ProofBoundsModel::promiseName(c.promise) + "\": ";
        EXPECT_EQ(broken->rfind(named, 0), 0u) << *broken;
        EXPECT_NE(broken->find(c.broken), std::string::npos) << *broken;
        EXPECT_EQ(broken->find('\n'), std::string::npos) << "one line";
    }
}

// The corpus's year-long seed reaches what the model checks, against the service as it is:
// strangers guessing one number's SMS codes and her BankID answers for a year come near the 79
// judged tries of a year on each road, every promise holding.
TEST_F(ProofBoundsModelTest, TheYearLongSeedComesNearTheYearsBound) {
    const std::vector<uint8_t> input = proofBoundsInput("corpus", "strangers-guess-for-a-year");
    ASSERT_FALSE(input.empty());
    fuzz::ProofBoundsModel model;
    EXPECT_EQ(model.run(input.data(), input.size()), std::nullopt);
    EXPECT_GE(model.reach().days, 365);
    EXPECT_GE(model.reach().smsTries, 60u);
    EXPECT_GE(model.reach().bankIdTries, 60u);
}

}  // namespace
}  // namespace tovan::service
