/*
 * Binds the split-bill group requests to the GroupLedger in the service's world. Each handler runs
 * inside a session wrapper that parses the body, turns the token into the caller's number and
 * refuses when there is none. The handler then takes its arguments from the loose JSON, calls one
 * ledger method with that number as the acting person, and wraps the result in the reply envelope.
 * What lies outside the group ledger, such as encryption, registered people and payments, is
 * handed to it as callables. The handlers reach the world through a pointer or reference, so the
 * service must outlive them.
 */
#include "service/routes/GroupRoutes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/LooseValue.h"
#include "service/world/GroupLedger.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kSessionExpired;
using detail::member;
using detail::tokenOf;

// Members that are not an object, such as null from an answer that carries only a code, become an
// empty object, so the envelope is given an object in either case.
Reply answer(const GroupLedger::Answer& a) {
    return detail::envelope(a.code, a.members.is_object() ? a.members : plat::Json::object());
}

Reply refused(int code) { return answer({code, plat::Json::object()}); }

// An index the app sends as text ("10") or as a number (10).
int64_t indexOf(const plat::Json& body, const char* key) {
    // A missing index counts as 0, so a body that names neither index asks the ledger for 0 to 0.
    if (!body.contains(key)) return 0;
    return plat::loose::integerValue(plat::loose::nullSafeMember(body, key));
}

// A missing or non-array member gives an empty list, not an error. Items that are neither text nor
// integer are skipped: of [12, "7", null, 1.5] only the first two are kept.
std::vector<std::string> textsOf(const plat::Json& body, const char* key) {
    std::vector<std::string> out;
    if (!body.is_object() || !body.contains(key) || !body[key].is_array()) return out;
    for (const auto& item : body[key]) {
        if (item.is_string() || item.is_number_integer()) out.push_back(plat::loose::textOf(item));
    }
    return out;
}

}  // namespace

// The returned function holds the world by reference and asks the payment ledger anew at each
// call, so a payment made after the routes were installed still counts.
GroupLedger::RowSettled paidRows(OperatorWorld& world) {
    return [&world](const std::string& settlementId) { return world.ledger().madeForSettlement(settlementId).paid; };
}

void installGroupRoutes(LocalService& service) {
    LocalService* owner = &service;
    using Next = std::function<Reply(const plat::Json& body, const Request& request, const std::string& token,
                                     const std::string& me)>;
    // Turns a handler that wants a known caller into a plain route handler. The caller's number is
    // looked up from the token, not read from a body member, so naming a number in the body does
    // not change who acts.
    auto session = [owner](Next next) {
        return [owner, next = std::move(next)](const Request& request) {
            const plat::Json body = bodyOf(request);
            const std::string token = tokenOf(request, body);
            const std::string me = owner->world().numberForToken(token);
            // Refusing here, before the handler runs, lets every handler below rely on a caller
            // number that is not empty.
            if (me.empty()) return refused(kSessionExpired);
            return next(body, request, token, me);
        };
    };
    // The written return type matters: without it the lambda would return by value, and a change
    // would be made to a copy instead of the world's ledger.
    auto groups = [owner]() -> GroupLedger& { return owner->world().groups(); };
    // Made anew for each request, since the numbers in an answer are encrypted for the token that
    // asked.
    auto encrypter = [owner](const std::string& token) {
        return [owner, token](const std::string& number) { return owner->world().encryptForToken(token, number); };
    };
    // Finds a registered person by profile id: "1000" is the world's own user, any other id is
    // searched among the payment ledger's people. An unknown id gives nullopt, which the group
    // ledger has to handle.
    auto lookup = [owner](const std::string& profileId) -> std::optional<GroupLedger::Person> {
        const auto u = owner->world().user();
        if (profileId == "1000") return GroupLedger::Person{"1000", u.firstName, u.lastName, u.mobileNumber};
        for (const auto& p : owner->world().ledger().people()) {
            // A person whose profile id is "0" is passed over, so asking for "0" finds nobody.
            if (p.profileId != "0" && p.profileId == profileId)
                return GroupLedger::Person{p.profileId, p.firstName, p.lastName, p.mobileNumber};
        }
        return std::nullopt;
    };
    // The unregistered numbers as the service decrypted them; one that does not decrypt
    // refuses the call rather than adding a blank participant.
    auto numbersOf = [](const Request& r) -> std::optional<std::vector<std::string>> {
        std::vector<std::string> out;
        const plat::Json& f = r.decrypted;
        // No list at all is an empty list and not a refusal, so a group of registered people only
        // can be sent without it.
        if (!f.is_object() || !f.contains("unregisteredUsersList")) return out;
        for (const auto& n : f["unregisteredUsersList"]) {
            // The type is tested first because get would throw on a non-string. One bad entry
            // discards the whole list: with three numbers and the second empty, the result is
            // nullopt, not the other two.
            if (!n.is_string() || n.get<std::string>().empty()) return std::nullopt;
            out.push_back(n.get<std::string>());
        }
        return out;
    };

    service.setRoute("SplitBillGroup/fetchAllGroups", session([groups](const plat::Json& body, const Request&,
                                                                      const std::string&, const std::string& me) {
                         return answer(groups().groupList(me, indexOf(body, "startIndex"), indexOf(body, "endIndex")));
                     }));
    service.setRoute("SplitBillGroup/createGroup",
                     session([groups, encrypter, lookup, numbersOf](const plat::Json& body, const Request& r,
                                                                    const std::string& token, const std::string& me) {
                         const auto numbers = numbersOf(r);
                         // Checked before the ledger is called, so a refused request creates no
                         // group.
                         if (!numbers) return refused(GroupLedger::kBadRequest);
                         // Only whether a picture came is passed on, not the picture itself.
                         return answer(groups().createGroup(me, member(body, "groupName"), !member(body, "groupImg").empty(),
                                                            textsOf(body, "registeredUsersList"), *numbers, lookup,
                                                            encrypter(token)));
                     }));
    const GroupLedger::RowSettled rowSettled = paidRows(service.world());
    service.setRoute("SplitBillGroup/editGroup",
                     session([groups, lookup, numbersOf, rowSettled](const plat::Json& body, const Request& r,
                                                                     const std::string&, const std::string& me) {
                         const auto numbers = numbersOf(r);
                         if (!numbers) return refused(GroupLedger::kBadRequest);
                         // Keeps a name that was not sent (nullopt) apart from one sent empty
                         // (""). The picture has no such distinction: absent and empty both arrive
                         // as false.
                         std::optional<std::string> name;
                         if (body.contains("groupName")) name = member(body, "groupName");
                         return answer(groups().editGroup(me, member(body, "groupId"), name,
                                                          !member(body, "groupImg").empty(),
                                                          textsOf(body, "registeredUsersList"), *numbers,
                                                          textsOf(body, "deleteParticipantList"), lookup, rowSettled));
                     }));
    service.setRoute("SplitBillGroup/deleteGroup", session([groups, rowSettled](const plat::Json& body, const Request&,
                                                                                const std::string&, const std::string& me) {
                         return answer(groups().deleteGroup(me, member(body, "groupId"), rowSettled));
                     }));
    service.setRoute("SplitBillParticipants/fetchAllParticipants",
                     session([groups, encrypter](const plat::Json& body, const Request&, const std::string& token,
                                                 const std::string& me) {
                         // The group id goes on as a JSON value here, where editGroup and
                         // deleteGroup take it as text.
                         return answer(groups().participants(me, plat::loose::nullSafeMember(body, "groupId"), encrypter(token)));
                     }));
    service.setRoute("SplitBillGroupChat/fetchAllGroupChat",
                     session([groups, encrypter](const plat::Json& body, const Request&, const std::string& token,
                                                 const std::string& me) {
                         return answer(groups().chatPage(me, plat::loose::nullSafeMember(body, "groupId"),
                                                         indexOf(body, "startIndex"), indexOf(body, "endIndex"),
                                                         encrypter(token)));
                     }));
    service.setRoute("SplitBillGroupChat/sendMessageOnGroupChat",
                     session([groups](const plat::Json& body, const Request&, const std::string&, const std::string& me) {
                         return answer(groups().sendMessage(me, plat::loose::nullSafeMember(body, "groupId"),
                                                            member(body, "message")));
                     }));
    service.setRoute("SplitBillParticipants/markAsSettled",
                     session([groups](const plat::Json& body, const Request&, const std::string&, const std::string& me) {
                         // Both flags are true only for the exact text "True"; "true" or an absent
                         // member counts as false.
                         return answer(groups().markAsSettled(me, plat::loose::nullSafeMember(body, "groupId"),
                                                              plat::loose::nullSafeMember(body, "splitBillParticipantId"),
                                                              member(body, "hasSettled") == "True",
                                                              member(body, "settleAll") == "True"));
                     }));
    auto groupOf = [](const plat::Json& body) { return plat::loose::nullSafeMember(body, "groupId"); };
    using Change = GroupLedger::Answer (GroupLedger::*)(const std::string&, const plat::Json&);
    // These three share one signature, taking the caller and the whole body, so the ledger picks
    // out the members itself. A method with other parameters needs a route of its own.
    const std::pair<const char*, Change> changes[] = {{"SplitBillExpense/addExpense", &GroupLedger::addExpense},
                                                      {"SplitBillExpense/editExpense", &GroupLedger::editExpense},
                                                      {"SplitBillExpense/removeExpense", &GroupLedger::removeExpense}};
    for (const auto& [path, change] : changes) {
        // The method pointer is copied into the handler by an init capture, because the handler
        // outlives this loop and its table.
        service.setRoute(path, session([groups, change = change](const plat::Json& body, const Request&,
                                                                 const std::string&, const std::string& me) {
                             return answer((groups().*change)(me, body));
                         }));
    }
    service.setRoute("SplitBillExpense/fetchAllExpenseDistribution",
                     session([groups, groupOf](const plat::Json& body, const Request&, const std::string&,
                                               const std::string& me) {
                         return answer(groups().expenseDistribution(
                             me, groupOf(body), plat::loose::nullSafeMember(body, "p2pGroupExpenseId")));
                     }));
    service.setRoute("SplitBillExpense/fetchAllExpensesByParticipant",
                     session([groups, groupOf](const plat::Json& body, const Request&, const std::string&,
                                               const std::string& me) {
                         return answer(groups().expensesOf(me, groupOf(body),
                                                           plat::loose::nullSafeMember(body, "splitBillParticipantId")));
                     }));
    service.setRoute("SplitBillExpense/fetchGroupBurden",
                     session([groups, groupOf](const plat::Json& body, const Request&, const std::string&,
                                               const std::string& me) { return answer(groups().groupBurden(me, groupOf(body))); }));
    // A settlement row's state is that of the latest payment or request made for it.
    auto transferState = [owner](const std::string& settlementId) {
        // Each entry overwrites what an earlier one set, so the status is that of the last entry
        // in the ledger's order. The two ids are kept apart: a "300" entry followed by one of
        // another type fills both requestId and sendId, with the status of the second. Without
        // entries the default state is returned.
        GroupLedger::TransferState state;
        for (const auto& e : owner->world().ledger().entriesForSettlement(settlementId)) {
            std::string digits;
            // Only the digits of the id are kept, run together: "AB12-7" would give "127".
            for (char c : e.id)
                if (c >= '0' && c <= '9') digits += c;
            (e.type == "300" ? state.requestId : state.sendId) = digits;
            state.status = plat::loose::integerValue(e.status);
        }
        return state;
    };
    service.setRoute("SplitBillExpense/fetchSettlementExpense",
                     session([groups, groupOf, transferState](const plat::Json& body, const Request&, const std::string&,
                                                              const std::string& me) {
                         // The state is passed as a callable, so payments are looked up while the
                         // list is being made, not when the route is installed.
                         return answer(groups().settlementList(me, groupOf(body), transferState));
                     }));
}

}  // namespace tovan::service
