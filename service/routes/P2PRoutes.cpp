#include "service/routes/P2PRoutes.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "service/routes/ListRoutes.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/GroupLedger.h"
#include "service/world/P2PLedger.h"
#include "service/routes/PageRoutes.h"
#include "service/world/SecureValidationRecords.h"
#include "service/routes/ProfileRoutes.h"
#include "service/world/detail/Amounts.h"
#include "service/routes/Replies.h"

namespace tovan::service {

using detail::kronerText;

namespace {

using detail::bodyOf;
using detail::envelope;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::tokenOf;

// An amount in kroner as the app sends it ("150", "150.5", "1234.50"): øre, or none for
// anything else, zero, negative and too large amounts included.
std::optional<int64_t> oereOf(const std::string& text) { return detail::paymentOre(text, detail::AmountIn::Kroner); }

// The eight-digit form of a Norwegian mobile number written alone or after "+47", "0047" or
// "47"; none for anything else.
std::optional<std::string> localMobileNumber(const std::string& typed) {
    std::string digits = typed;
    if (digits.starts_with("+47")) digits = digits.substr(3);
    else if (digits.starts_with("0047")) digits = digits.substr(4);
    else if (digits.size() == 10 && digits.starts_with("47")) digits = digits.substr(2);
    if (digits.size() != 8 || (digits[0] != '4' && digits[0] != '9')) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return digits;
}

// 1 % of amounts above 200 kr, to the nearest øre.
int64_t feeOf(int64_t oere) { return oere > 20000 ? (oere + 50) / 100 : 0; }

// A card payment that waits for the card issuer's 3-D Secure check. It is held by the check's
// page (SecureValidationRecords), as a text, so that it goes with the page and counts among
// the person's pages.
struct HeldPayment {
    std::string from, to, amount, fee, message, requestId, settlementId;
    P2PLedger::Card card;  // the card that pays, as the payer held it when they approved
    int64_t oere = 0;

    std::string text() const {
        return plat::Json{{"from", from},
                          {"to", to},
                          {"amount", amount},
                          {"fee", fee},
                          {"message", message},
                          {"cardId", card.id},
                          {"cardNumber", card.maskedNumber},
                          {"cardType", card.type},
                          {"requestId", requestId},
                          {"settlementId", settlementId},
                          {"oere", oere}}
            .dump();
    }
    // None for a text no held payment wrote (the page of another road holds none).
    static std::optional<HeldPayment> read(const std::string& text) {
        const plat::Json json = plat::Json::parse(text, nullptr, false);
        if (!json.is_object() || !json.contains("oere") || !json["oere"].is_number_integer()) return std::nullopt;
        return HeldPayment{member(json, "from"),
                           member(json, "to"),
                           member(json, "amount"),
                           member(json, "fee"),
                           member(json, "message"),
                           member(json, "requestId"),
                           member(json, "settlementId"),
                           {member(json, "cardId"), member(json, "cardNumber"), member(json, "cardType")},
                           json["oere"].get<int64_t>()};
    }
};

// The acquirer's id of a held payment: "N" and digits, as the app has always been given, drawn
// from a secure source so that nobody learns one payment's id from another's.
constexpr size_t kNetsIdDigits = 10;

struct State {
    // Held while a new acquirer's id is drawn and its page opened, so that two payments never
    // get one id.
    std::mutex mutex;
    // Held from the check of a settlement row to the payment or request that names it, so
    // that a row is paid or asked for once.
    std::mutex settling;
};

// A payment or money request of the person refused by one of their limits, with the reason in
// the phone's language and, past the week's sum, what still goes this week.
Reply limitReached(LocalService& service, const std::string& person, int code, const Request& request, bool asking) {
    return envelope(code, plat::Json::object(),
                    limitRefusalText(code, service.world().hasRaisedLimits(person), asking,
                                     detail::prefersNorwegian(request), weekLeftOre(limitUseOf(service, person))));
}

plat::Json window(const std::vector<plat::Json>& rows, const plat::Json& body) {
    const ListWindow w = windowOf(body);
    plat::Json out = plat::Json::array();
    for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(rows.size()); ++i) out.push_back(rows[i]);
    return out;
}

}  // namespace

void installP2PRoutes(LocalService& service) {
    LocalService* owner = &service;
    auto state = std::make_shared<State>();
    // The handler runs for the number of the person logged in on the token; anything else
    // has expired.
    using Next = std::function<Reply(const plat::Json& body, const Request& request, const std::string& me)>;
    auto session = [owner](Next next) {
        return [owner, next = std::move(next)](const Request& request) {
            const plat::Json body = bodyOf(request);
            const std::string me = owner->world().numberForToken(tokenOf(request, body));
            if (me.empty()) return envelope(kSessionExpired);
            return next(body, request, me);
        };
    };
    auto ledger = [owner]() -> P2PLedger& { return owner->world().ledger(); };
    // Other people's numbers in an answer travel encrypted under the call's token.
    auto encrypter = [owner](const std::string& token) {
        return [owner, token](const std::string& number) { return owner->world().encryptForToken(token, number); };
    };
    // A payment for a settlement row is the row's payer paying its receiver the row's amount,
    // once; paying a request for the row, the money goes to the receiver the request names.
    // The refusal, or 0.
    auto paymentRefusal = [owner](const HeldPayment& p) {
        const auto row = owner->world().groups().settlementRow(p.settlementId, p.from);
        if (!row) return kNoSuchRequest;
        const bool toReceiver = !p.requestId.empty() || p.to == row->receiverNumber;
        if (p.from != row->payerNumber || !toReceiver || p.oere != row->oere) return GroupLedger::kNotTheRow;
        if (owner->world().ledger().madeForSettlement(p.settlementId).paid) return GroupLedger::kRowSettled;
        return 0;
    };
    // The refusal of a payment the ledger did not make: a limit the person met meanwhile (a
    // payment sent while the card issuer asked) says which, as at the approve; anything else
    // (a request paid or ended meanwhile) is no longer pending.
    auto notSent = [owner](const HeldPayment& p, const Request& request) {
        if (const int refusal = owner->world().ledger().refusalOf(p.from, "200", p.oere))
            return limitReached(*owner, p.from, refusal, request, false);
        return envelope(kNoSuchRequest);
    };
    // Someone the ledger pays: one of its people, every registered person included.
    auto payable = [owner](const std::string& number) { return owner->world().ledger().personByNumber(number).has_value(); };
    // The account money to the number goes into now: a registered person's is the world's
    // record, the other people's the ledger's.
    auto accountOf = [owner](const std::string& number) {
        if (const auto registered = owner->world().person(number)) return registered->bankAccountNumber;
        const auto person = owner->world().ledger().personByNumber(number);
        return person ? person->bankAccountNumber : std::string();
    };
    // The money moves: the entry keeps the card that paid and the account it went into.
    auto send = [owner, accountOf](const HeldPayment& p) {
        P2PLedger& ledger = owner->world().ledger();
        return ledger.sendMoney(p.from, p.to, p.amount, p.fee, p.message, p.card, p.requestId, p.settlementId,
                                accountOf(ledger.payeeOf(p.to, p.requestId)));
    };

    // Every number is looked up as the app sends it, typed with or without "+47", "0047" or
    // "47"; each answer carries the number in its eight-digit form, encrypted. A Norwegian
    // mobile number of no one the service knows answers as a person without profile.
    service.setRoute("profile/searchP2PProfile", [owner, ledger](const Request& r) {
        const plat::Json body = bodyOf(r);
        const std::string token = tokenOf(r, body);
        if (owner->world().numberForToken(token).empty()) return envelope(kSessionExpired);
        plat::Json found = plat::Json::array();
        const plat::Json& f = r.decrypted;
        if (f.is_object() && f.contains("searchMobileNumbers") && f["searchMobileNumbers"].is_array()) {
            for (const auto& typed : f["searchMobileNumbers"]) {
                if (!typed.is_string()) continue;
                const auto number = localMobileNumber(typed.get<std::string>());
                if (!number) continue;
                // Every registered person is one of the ledger's people, the caller too.
                P2PLedger::Person person{"0", "", "", *number, "", false};
                if (auto known = ledger().personByNumber(*number)) person = *known;
                const bool registered = person.profileId != "0";
                found.push_back({{"firstName", person.firstName},
                                 {"lastName", person.lastName},
                                 {"mobileNumber", owner->world().encryptForToken(token, person.mobileNumber)},
                                 {"profileId", person.profileId},
                                 {"profileStatus", "100"},
                                 {"profilePhotoId", "0"},
                                 {"bankAccountStatus", registered ? "100" : "0"},
                                 {"isRegistredInP2P", registered ? "Y" : "N"}});
            }
        }
        return envelope(kSuccess, {{"searchProfileList", found}});
    });

    // The two lists answer a session from the ledger (and a request without one 1003).
    service.setRoute("chatV01/getAllRecentMessagesV01", [owner, ledger, encrypter](const Request& request) {
        const plat::Json body = bodyOf(request);
        const std::string me = owner->world().numberForToken(tokenOf(request, body));
        if (me.empty()) return envelope(kSessionExpired);
        std::vector<plat::Json> rows;
        const std::string token = tokenOf(request, body);
        int64_t unread = 0;
        for (const auto& e : ledger().latestPerCounterpart(me, member(body, "searchText"))) {
            const std::string other = e.from == me ? e.to : e.from;
            plat::Json row = ledger().rowFor(e, me, encrypter(token));
            const int64_t count = ledger().unreadCount(me, other);
            unread += count;
            row["unreadCount"] = std::to_string(count);
            rows.push_back(std::move(row));
        }
        return envelope(kSuccess, {{"total", std::to_string(rows.size())},
                                   {"totalUnreadCount", std::to_string(unread)},
                                   {"users", window(rows, body)}});
    });
    service.setRoute("chatV02/getMessagesByUserV02", [owner, ledger, encrypter](const Request& request) {
        const plat::Json body = bodyOf(request);
        const std::string token = tokenOf(request, body);
        const std::string me = owner->world().numberForToken(token);
        if (me.empty()) return envelope(kSessionExpired);
        const std::string counterpart = member(request.decrypted, "mobileNumber");
        std::vector<plat::Json> rows;
        for (const auto& e : ledger().conversation(me, counterpart))
            rows.push_back(ledger().rowFor(e, me, encrypter(token)));
        ledger().markConversationRead(me, counterpart);
        return envelope(kSuccess, {{"messages", window(rows, body)}});
    });
    service.setRoute("chatV01/sendMessageV01", session([ledger](const plat::Json& body, const Request& r,
                                                                const std::string& me) {
        const std::string message = member(body, "message");
        if (message.empty()) return envelope(kNoSuchRequest);
        auto e = ledger().sendMessage(me, member(r.decrypted, "mobileNumber"), message);
        return e ? envelope(kSuccess, {{"transactionId", e->id}}) : envelope(kNoSuchPerson);
    }));

    service.setRoute("payment/getSurchargeFeeBeforePayment",
                     session([](const plat::Json& body, const Request&, const std::string&) {
                         const auto oere = oereOf(member(body, "transactionAmount"));
                         if (!oere) return envelope(kInvalidAmount);
                         return envelope(kSuccess, {{"surchargeFee", kronerText(feeOf(*oere))}});
                     }));

    // A payment names one of the payer's own usable cards, and a request it pays is one the
    // ledger issued to the payer, still pending, for exactly the amount paid.
    auto approve = [session, ledger, state, owner, paymentRefusal, payable, notSent, send](bool settlement) {
        return session([=](const plat::Json& body, const Request& r, const std::string& me) {
            const auto oere = oereOf(member(body, "transactionAmount"));
            const std::string cardId = member(body, "cardId");
            const std::string to = member(r.decrypted, "receiverMobileNumber");
            if (!oere) return envelope(kInvalidAmount);
            const auto payer = owner->world().person(me);
            const auto card = payer ? owner->world().usableCard(*payer, cardId) : std::nullopt;
            if (!card)
                return envelope(OperatorWorld::kNoSuchCard, plat::Json::object(),
                                detail::notOwnCardText(detail::prefersNorwegian(r)));
            HeldPayment p{me,
                          to,
                          kronerText(*oere),
                          kronerText(feeOf(*oere)),
                          member(body, "transactionText"),
                          member(body, "requestPaymentId"),
                          member(body, "expenseSettlementId"),
                          {card->id, card->maskedNumber, card->type},
                          *oere};
            // The settlement payment names its row; paying a request, the request names it.
            if (settlement) {
                p.requestId.clear();
                if (p.settlementId.empty()) return envelope(kNoSuchRequest);
            } else if (!p.requestId.empty()) {
                const auto request = ledger().requestFor(p.requestId, me);
                if (!request) return envelope(kNoSuchRequest);
                // A settlement row's request answers as its row does (below); any other is paid
                // as it stands.
                p.settlementId = request->settlementId;
                if (p.settlementId.empty() && !ledger().payableRequest(p.requestId, me, to, *oere))
                    return envelope(kNoSuchRequest);
            } else {
                p.settlementId.clear();
            }
            std::unique_lock settling(state->settling, std::defer_lock);
            if (!p.settlementId.empty()) {
                settling.lock();
                if (const int refusal = paymentRefusal(p)) return envelope(refusal);
            }
            if (!payable(to)) return envelope(kNoSuchPerson);
            if (const int refusal = ledger().refusalOf(me, "200", *oere))
                return limitReached(*owner, me, refusal, r, false);
            if (OperatorWorld::cardPaymentNeedsSecureValidation(cardId, *oere)) {
                std::lock_guard lock(state->mutex);
                const auto records = SecureValidationRecords::of(*owner);
                std::string netsId;
                do {
                    netsId = "N" + detail::randomDigits(kNetsIdDigits);
                } while (records->holds(netsId));
                return envelope(kSuccess, {{"tovanTransactionId", ""},
                                           {"terminalURL", secureValidationPageUrl(*owner, netsId, me, *card, p.text())},
                                           {"netsTransactionId", netsId},
                                           {"secureValidationRequired", "true"}});
            }
            auto e = send(p);
            if (!e) return notSent(p, r);
            return envelope(kSuccess, {{"tovanTransactionId", e->id},
                                       {"terminalURL", ""},
                                       {"netsTransactionId", ""},
                                       {"secureValidationRequired", "false"}});
        });
    };
    service.setRoute("v1/payment/p2p/approve", approve(false));
    service.setRoute("v1/payment/splitbill/approve", approve(true));

    // The check passed only when the person completed the issuer's page the service opened for
    // the held payment: the app's word alone is no check. Either way the hold and the page's
    // record are spent. A payment held past its page's time went with the page.
    auto authenticate = [session, ledger, state, paymentRefusal, encrypter, owner, notSent, send]() {
        return session([=](const plat::Json& body, const Request& r, const std::string& me) {
            const auto taken = takeSecureValidation(*owner, member(body, "netsTransactionId"), me);
            const auto held = taken ? HeldPayment::read(taken->held) : std::nullopt;
            if (!held) return envelope(kNoSuchRequest);
            HeldPayment p = *held;
            if (member(body, "secureValidationRequired") != "true" || !taken->completed)
                return envelope(kSecureValidationFailed);
            // Only the card the issuer checked pays, while it is still hers, can pay and has the
            // number it was checked with: it may have been deleted, replaced or have expired
            // while the issuer asked. The hold went with its page, as after a failed check.
            const auto payer = owner->world().person(me);
            const auto card = payer ? owner->world().usableCardAsChecked(*payer, taken->card) : std::nullopt;
            if (!card)
                return envelope(OperatorWorld::kNoSuchCard, plat::Json::object(),
                                detail::checkedCardGoneText(detail::prefersNorwegian(r)));
            p.card = {card->id, card->maskedNumber, card->type};
            // The row may have been paid while the card issuer asked.
            std::unique_lock settling(state->settling, std::defer_lock);
            if (!p.settlementId.empty()) {
                settling.lock();
                if (const int refusal = paymentRefusal(p)) return envelope(refusal);
            }
            auto e = send(p);
            if (!e) return notSent(p, r);
            return envelope(kSuccess, ledger().rowFor(*e, me, encrypter(tokenOf(r, body))));
        });
    };
    service.setRoute("v1/payment/p2p/authenticate", authenticate());
    service.setRoute("v1/payment/splitbill/authenticate", authenticate());

    // A request for a settlement row asks the row's payer for the row's amount, once, by its
    // receiver or by the group's admin on the receiver's behalf; the money goes to the receiver.
    auto requestMoney = [session, ledger, state, owner](bool settlement) {
        return session([=](const plat::Json& body, const Request& r, const std::string& me) {
            const auto oere = oereOf(member(body, "transactionAmount"));
            if (!oere) return envelope(kInvalidAmount);
            const std::string asked = member(r.decrypted, "senderMobileNumber");
            const std::string settlementId = settlement ? member(body, "expenseSettlementId") : std::string();
            std::string payee;
            std::unique_lock settling(state->settling, std::defer_lock);
            if (settlement) {
                settling.lock();
                const auto row = owner->world().groups().settlementRow(settlementId, me);
                if (!row) return envelope(kNoSuchRequest);
                const bool mayAsk = me == row->receiverNumber || (me == row->adminNumber && me != row->payerNumber);
                if (!mayAsk || asked != row->payerNumber || *oere != row->oere) return envelope(GroupLedger::kNotTheRow);
                const auto made = ledger().madeForSettlement(settlementId);
                if (made.paid || made.requested) return envelope(GroupLedger::kRowSettled);
                payee = row->receiverNumber;
            }
            if (const int refusal = ledger().refusalOf(me, "300", *oere))
                return limitReached(*owner, me, refusal, r, true);
            auto e = ledger().requestMoney(me, asked, kronerText(*oere), member(body, "transactionText"), settlementId,
                                           payee);
            return e ? envelope(kSuccess, {{"transactionId", e->id}}) : envelope(kNoSuchPerson);
        });
    };
    service.setRoute("payment/requestPaymentV02", requestMoney(false));
    service.setRoute("splitBillPayment/requestPayment", requestMoney(true));

    service.setRoute("payment/rejectRequestPayment", session([ledger](const plat::Json& body, const Request&,
                                                                      const std::string& me) {
        auto e = ledger().rejectRequest(member(body, "requestPaymentId"), me);
        return e ? envelope(kSuccess) : envelope(kNoSuchRequest);
    }));
    service.setRoute("chatV01/getUserDetailsV01", session([ledger, encrypter](const plat::Json& body, const Request& r,
                                                                              const std::string& me) {
        auto e = ledger().requestFor(member(body, "requestID"), me);
        if (!e) return envelope(kNoSuchRequest);
        return envelope(kSuccess,
                        {{"users", plat::Json::array({ledger().rowFor(*e, me, encrypter(tokenOf(r, body)))})}});
    }));
    // The receipt names what the money went through, as the entry recorded it: the card that
    // paid (to its payer only) and the account it went into.
    service.setRoute("payment/getTransactionDetailsV02", session([owner, ledger, accountOf](const plat::Json& body,
                                                                                            const Request& r,
                                                                                            const std::string& me) {
        auto e = ledger().entry(member(body, "transactionDetailId"));
        if (!e || e->type != "200" || (e->from != me && e->to != me)) return envelope(kNoSuchRequest);
        // Nothing of a deleted profile shows, its part in a payment included.
        if (P2PLedger::isForgotten(e->from) || P2PLedger::isForgotten(e->to)) return envelope(kNoSuchRequest);
        const auto user = owner->world().userForToken(tokenOf(r, body));
        if (!user) return envelope(kSessionExpired);
        const std::string token = tokenOf(r, body);
        // An entry that recorded no account (the demo history, money that waited for a receiver
        // without profile) went into the receiver's account as it is now.
        const std::string account = e->account.empty() ? accountOf(e->to) : e->account;
        plat::Json result = {{"surchargeFee", e->fee},
                             {"receiverAccountNumber", owner->world().encryptForToken(token, account)}};
        if (e->from == me) {
            P2PLedger::Card card = e->card;
            // The demo history, made up before the service ran, was paid with her registered card.
            if (card.maskedNumber.empty() && e->madeAt == 0) card = {user->cardId, user->maskedCardNumber, user->cardType};
            if (!card.type.empty()) result["cardType"] = card.type;
            if (!card.maskedNumber.empty())
                result["senderCardNumber"] = owner->world().encryptForToken(token, card.maskedNumber);
        }
        return envelope(kSuccess, result);
    }));
    service.setRoute("payment/getReceivePendingTransaction", session([ledger](const plat::Json&, const Request&,
                                                                              const std::string& me) {
        plat::Json list = plat::Json::array();
        for (const auto& e : ledger().pendingReceived(me)) {
            list.push_back({{"transactionId", e.id},
                            {"transactionAmount", e.amount},
                            {"isBankIDRequired", e.isBankIDRequired}});
        }
        return envelope(kSuccess, {{"lstTransactionDTO", list}});
    }));
}

}  // namespace tovan::service
