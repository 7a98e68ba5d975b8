// The due list a logged-in user sees: the demo world's merchant payments that wait, read
// through the list model against the local service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merchant/P2BMerchantInfo.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/LooseValue.h"
#include "purchases/P2PPaymentBMO.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

using Done = P2BTransactionBMO::ResponseBlock;

class DuePaymentListTest : public test::MerchantServiceTest {
protected:
    std::shared_ptr<P2PPaymentBMO> load(int64_t from = 0) {
        auto list = std::make_shared<P2PPaymentBMO>();
        list->setIsDataRefreshNeeded(true);
        auto response = run([&](Done d) { list->loadDuePaymentListFromIndexWithCompletionHandler(from, d); });
        EXPECT_TRUE(response && response->isSuccess());
        return list;
    }
    static std::string idOf(const std::shared_ptr<P2BTransactionBMO>& row) {
        const std::string& invoice = row->transaction->tovanInvoiceId;
        return invoice.empty() ? row->transaction->tovanTransactionId : invoice;
    }
    // The kind a tap on the row opens the payment screen with, by the merchant's kind.
    static int64_t openedType(const std::shared_ptr<P2BTransactionBMO>& row) {
        return MerchantTransactionCategory::getTransactionTypeWithIdentifierFromApplication(row->merchant->merchantType,
                                                                                           "TAPONNOTIFICATION");
    }
};

TEST_F(DuePaymentListTest, TheUserSeesEveryKindThatWaitsAndPaidOrRemovedOnesLeave) {
    struct Row {
        const char* id;
        const char* merchant;
        int64_t openedAs;  // 9 a shop's request, 15 a web shop's checkout, 19 an invoice
        int64_t status;    // 5 waiting, 21 expired, 22 scheduled
        const char* dueIn;
    };
    const Row rows[] = {
        {"7001", "Tovan Kaffebar", 9, 5, nullptr},   {"7002", "Nettbutikken", 15, 5, nullptr},
        {"INV7006", "Tovan Energi", 19, 5, "-2"},    {"INV7005", "Tovan Energi", 19, 5, "0"},
        {"INV7003", "Tovan Energi", 19, 5, "12"},    {"INV7008", "Tovan Energi", 19, 22, "20"},
        {"INV7007", "Tovan Energi", 19, 21, "-40"},
    };
    auto list = load();
    ASSERT_TRUE(list->paymentArray);
    ASSERT_EQ(list->paymentArray->size(), std::size(rows));
    EXPECT_EQ(list->totalRequestCount, "5") << "expired and scheduled invoices wait for nothing";
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = (*list->paymentArray)[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(idOf(row), rows[i].id);
        EXPECT_EQ(row->merchant->saleUnitName, rows[i].merchant);
        EXPECT_EQ(openedType(row), rows[i].openedAs);
        EXPECT_EQ(row->transaction->tovanTransactionStatus, rows[i].status);
        EXPECT_EQ(row->transaction->dueIn, rows[i].dueIn ? rows[i].dueIn : "");
    }
    // Pages follow the window asked for.
    auto tail = load(5);
    ASSERT_EQ(tail->paymentArray->size(), 2u);
    EXPECT_EQ(idOf((*tail->paymentArray)[0]), "INV7008");

    // The coffee bar's request paid and an invoice removed: neither waits any more.
    auto request = payment(9);
    ASSERT_TRUE(run([&](Done d) { request->approveTransaction(d); })->isSuccess());
    auto invoice = payment(19);
    invoice->transaction->tovanInvoiceId = "INV7003";
    ASSERT_TRUE(run([&](Done d) { invoice->archiveTransactionwithCompletionHandler(d); })->isSuccess());
    list = load();
    std::vector<std::string> ids;
    for (const auto& row : *list->paymentArray) ids.push_back(idOf(row));
    EXPECT_EQ(ids, (std::vector<std::string>{"7002", "INV7006", "INV7005", "INV7008", "INV7007"}));
    EXPECT_EQ(list->totalRequestCount, "3");
}

}  // namespace
}  // namespace tovan
