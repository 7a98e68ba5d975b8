/*
 * Pins the numbers that the transaction category functions work with. One half checks yes or no
 * tests against the full set of types each should accept, over a shared list of probe values. The
 * other half checks the two lookups that turn a kind and an action into a type, through tables
 * with a row for each kind and a column for each action. A new type usually touches both halves,
 * since a number returned by a lookup also has to sit in the right sets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "p2p/MerchantTransactionCategory.h"

namespace tovan {
namespace {

using M = MerchantTransactionCategory;

// One category function with the complete set of types it accepts; a type left out of members is
// expected to give no.
struct SetCase {
    const char* name;
    std::function<bool(int64_t)> test;
    std::set<int64_t> members;
};

// Every test answers yes exactly for its members over a range that covers the whole
// vocabulary, its neighbours, negatives and values beyond 32 bits.
void expectExactSets(const std::vector<SetCase>& cases, const std::vector<int64_t>& probes) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int64_t type : probes) EXPECT_EQ(c.test(type), c.members.count(type) > 0) << type;
    }
}

std::vector<int64_t> probes(int64_t last) {
    // Values beyond 32 bits catch a narrowed parameter: 4294967296 + 5 cut to 32 bits is 5, which
    // the accept test would wrongly take as a member.
    std::vector<int64_t> values = {INT64_MIN, -4294967296, -1, INT32_MAX, 4294967296 + 5, INT64_MAX};
    // Runs two past the last type, so probes(15) covers 0 to 17.
    for (int64_t v = 0; v <= last + 2; ++v) values.push_back(v);
    return values;
}

TEST(MerchantTransactionCategoryTest, PersonToPersonSets) {
    // Settlement adds 12 to the sends and 13 and 14 to the requests. Types 0, 10, 11 and 15 are in
    // none of these sets.
    expectExactSets({{"send", M::isP2PSendMoneyTrasnactionType, {1, 3, 7, 12}},
                     {"send without settlement", M::isP2PSendMoneyPeopleTrasnactionType, {1, 3, 7}},
                     {"request", M::isP2PRequestTrasnactionType, {2, 4, 8, 13, 14}},
                     {"request without settlement", M::isP2PRequestMoneyPeopleTrasnactionType, {2, 4, 8}},
                     {"accept", M::isP2PAcceptTrasnactionRequest, {5, 6, 9}}},
                    probes(15));
}

TEST(MerchantTransactionCategoryTest, MerchantSets) {
    // The sets overlap, so one type can answer yes to several tests: 4 is a merchant request, an
    // accept type and opened from a push. Types 20, 22 and 37 belong to none.
    expectExactSets(
        {{"direct payment", M::isTrancationP2bSend, {1, 2, 3}},
         {"merchant request", M::isTrancationTypeP2b, {4, 5, 6, 7, 8, 9}},
         {"checkout", M::isTrancationTypeEcomm, {10, 11, 12, 13, 14, 15}},
         {"invoice", M::isTrancationTypeInvoice, {16, 17, 18, 19, 21}},
         {"mini store", M::isTransactionTypeMiniStore, {23, 24, 25}},
         {"request or checkout", M::isTrancationP2bAndEcommRequest, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
         {"accept types", M::isTrancationProcessCall, {4, 7, 10, 13, 16, 18}},
         {"reject types", M::isTrancationRejectCall, {5, 8, 11, 14}},
         {"opened in the app", M::initiatePaymentP2BRequestFromHomeScreen, {7, 8, 9, 13, 14, 15, 18, 19, 21}},
         {"opened from a push", M::initiatePaymentP2BRequestFromNotificatonScreen, {4, 5, 6, 10, 11, 12, 16, 17}},
         {"in store", M::isInstoreTransactiontype, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}},
         {"remembered merchant", M::isMerchantTransactionIsNeedToSaveDataBase, {1, 2, 3, 4, 5, 6, 7, 8, 9, 23, 24, 25}}},
        probes(37));
}

TEST(MerchantTransactionCategoryTest, PushKindAndActionGiveTheMerchantType) {
    const char* kinds[] = {"ECOMM", "P2B", "INVOICE", "ecomm", "OTHER", ""};
    const char* actions[] = {"REJECT_ACTION", "ACCEPT_ACTION", "TAPONNOTIFICATION", "TAPONNOTIFICATION_FOREGROUND",
                             "accept_action", ""};
    // Rows follow kinds and columns follow actions, so P2B with ACCEPT_ACTION gives 4. A pair
    // without a type gives 37, and both tap actions give the same type.
    const int64_t expected[6][6] = {
        {11, 10, 12, 12, 37, 37},  // ECOMM
        {5, 4, 6, 6, 37, 37},      // P2B
        {37, 16, 17, 17, 37, 37},  // INVOICE: no reject from a push
        {37, 37, 37, 37, 37, 37},  // kinds compare with case
        {37, 37, 37, 37, 37, 37},
        {37, 37, 37, 37, 37, 37},
    };
    // The bounds are written out, so a row or column added to the table is tested only if they
    // grow too.
    for (size_t k = 0; k < 6; ++k) {
        for (size_t a = 0; a < 6; ++a) {
            EXPECT_EQ(M::getTransactionTypeWithIdentifier(kinds[k], actions[a]), expected[k][a])
                << kinds[k] << " " << actions[a];
        }
    }
}

TEST(MerchantTransactionCategoryTest, DuePaymentRowActionGivesTheMerchantType) {
    const int32_t merchantTypes[] = {6, 5, 1, 3, 0, -1};
    const char* actions[] = {"ACCEPT_ACTION", "REJECT_ACTION", "TAPONNOTIFICATION", "TAPONNOTIFICATION_FOREGROUND", ""};
    // Accept comes before reject here, the other way round from the push table. The same accept of
    // a merchant request gives 7 from a row but 4 from a push, and the foreground tap has no type
    // here.
    const int64_t expected[6][5] = {
        {18, 21, 19, 37, 37},  // invoice
        {13, 14, 15, 37, 37},  // checkout
        {7, 8, 9, 37, 37},     // merchant request
        {37, 37, 37, 37, 37},  // in-app payment has no row action
        {37, 37, 37, 37, 37},
        {37, 37, 37, 37, 37},
    };
    for (size_t m = 0; m < 6; ++m) {
        for (size_t a = 0; a < 5; ++a) {
            EXPECT_EQ(M::getTransactionTypeWithIdentifierFromApplication(merchantTypes[m], actions[a]), expected[m][a])
                << merchantTypes[m] << " " << actions[a];
        }
    }
}

}  // namespace
}  // namespace tovan
