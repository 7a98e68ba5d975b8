/*
 * Checks the JSON bodies that merchant requests produce and the one value an invoice reply brings
 * back. A composite P2BRequest starts with its parts in place; each row sets fields on them or
 * drops a part by nulling its pointer, and readObject must merge what the remaining parts write
 * into one object. Two tests then build smaller bodies alone, where nothing to write gives a JSON
 * null. The last test runs the other way, from an answer through writeToObjectWithParams into a
 * field.
 */
#include <gtest/gtest.h>

#include "merchant/P2BInvoiceSchedulePaymentRequest.h"
#include "merchant/P2BInvoiceSecureURLInfo.h"
#include "merchant/P2BRequest.h"

namespace tovan {
namespace {

TEST(P2BRequestTest, CompositeBodiesMergeTheSectionsTheirPartsWrite) {
    struct Case {
        const char* name;
        std::function<void(P2BRequest&)> set;
        plat::Json body;
    };
    // The page part writes startIndex even at 0 but leaves out an endIndex that was not set, so an
    // untouched request still has a pageInfo section. The card id and 3-D Secure rows therefore
    // drop that part first, to keep their expected bodies to one section.
    const Case cases[] = {
        {"nothing set", [](P2BRequest&) {}, {{"pageInfo", {{"startIndex", 0}}}}},
        {"window 0 to 10", [](P2BRequest& r) { r.pageInfoRequest->endIndex = 10; },
         {{"pageInfo", {{"startIndex", 0}, {"endIndex", 10}}}}},
        {"start 11, end 0", [](P2BRequest& r) { r.pageInfoRequest->startIndex = 11; },
         {{"pageInfo", {{"startIndex", 11}}}}},
        {"no page part", [](P2BRequest& r) { r.pageInfoRequest = nullptr; }, plat::Json::object()},
        {"no parts at all",
         [](P2BRequest& r) {
             // With every pointer null the merge must skip each part and still answer an empty
             // object, not null as a part alone does.
             r.pageInfoRequest = nullptr;
             r.merchantInfoRequest = nullptr;
             r.transactionInfoRequest = nullptr;
             r.authInfoRequest = nullptr;
         },
         plat::Json::object()},
        {"sale unit and window",
         [](P2BRequest& r) {
             r.pageInfoRequest->endIndex = 50;
             r.merchantInfoRequest->saleUnitId = "201";
         },
         {{"pageInfo", {{"startIndex", 0}, {"endIndex", 50}}}, {"merchantInfo", {{"saleUnitId", "201"}}}}},
        {"both ids and an empty card id",
         [](P2BRequest& r) {
             r.pageInfoRequest = nullptr;
             r.transactionInfoRequest->tovanTransactionId = "7001";
             r.transactionInfoRequest->tovanInvoiceId = "INV1";
             // An empty string that was set counts as a value and is written; only a field left
             // unset is omitted.
             r.transactionInfoRequest->paymentCardId = "";
         },
         {{"transactionInfo", {{"tovanTransactionId", "7001"}, {"tovanInvoiceId", "INV1"}, {"paymentCardId", ""}}}}},
        {"3-D Secure passed",
         [](P2BRequest& r) {
             r.pageInfoRequest = nullptr;
             r.authInfoRequest->status = 2;
         },
         {{"authenticationInfo", {{"3DSecureStatus", "true"}}}}},
        {"3-D Secure failed",
         [](P2BRequest& r) {
             r.pageInfoRequest = nullptr;
             r.authInfoRequest->status = 1;
         },
         {{"authenticationInfo", {{"3DSecureStatus", "false"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2BRequest request;
        c.set(request);
        EXPECT_EQ(request.readObject(nullptr), c.body);
    }
    // Only 1 and 2 are outcomes; other numbers must leave the whole section out. The key alone is
    // checked because pageInfo is still in the body.
    for (int32_t status : {0, 3, -1}) {
        SCOPED_TRACE(status);
        P2BRequest request;
        request.authInfoRequest->status = status;
        EXPECT_FALSE(request.readObject(nullptr).contains("authenticationInfo"));
    }
}

TEST(P2BRequestTest, APartKeepsItsLastSectionWhenItHasNothingNewToWrite) {
    P2BMerchantRequest merchant;
    EXPECT_TRUE(merchant.readObject(nullptr).is_null());  // never built: nothing
    merchant.saleUnitId = "201";
    const plat::Json built = merchant.readObject(nullptr);
    EXPECT_EQ(built, (plat::Json{{"merchantInfo", {{"saleUnitId", "201"}}}}));
    // The part remembers the section it built last, so clearing a field does not take it out of
    // the next body. Use a fresh part when a value must disappear.
    merchant.saleUnitId.reset();
    EXPECT_EQ(merchant.readObject(nullptr), built);
}

TEST(P2BRequestTest, ScheduleBodyWritesOnlyWhatIsSet) {
    P2BInvoiceSchedulePaymentRequest schedule;
    EXPECT_TRUE(schedule.readObject(nullptr).is_null());  // nothing at all, not an empty object
    schedule.tovanInvoiceId = "INV7003";
    schedule.paymentCardId = "5001";
    schedule.scheduledDateString = "31.12.2026 23:59:00:000";
    EXPECT_EQ(schedule.readObject(nullptr),
              (plat::Json{{"schedulingInfo",
                           {{"tovanInvoiceId", "INV7003"}, {"paymentCardId", "5001"},
                            {"scheduledDate", "31.12.2026 23:59:00:000"}}}}));
}

TEST(P2BRequestTest, InvoiceAddressIsTakenOnlyFromAPresentInvoiceUrl) {
    struct Case {
        const char* name;
        plat::Json answer;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"text", {{"invoiceInfo", {{"invoiceURL", "https://faktura.example/1"}}}}, "https://faktura.example/1"},
        {"number", {{"invoiceInfo", {{"invoiceURL", 42}}}}, "42"},
        {"no invoice info", {{"other", 1}}, "kept"},
        {"null invoice info", {{"invoiceInfo", nullptr}}, "kept"},
        {"no url", {{"invoiceInfo", plat::Json::object()}}, "kept"},
        {"null url", {{"invoiceInfo", {{"invoiceURL", nullptr}}}}, "kept"},
        {"invoice info not an object", {{"invoiceInfo", "x"}}, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2BInvoiceSecureURLInfo info;
        // The seed tells "left alone" from "cleared": rows without a usable URL must still show it
        // afterwards.
        info.invoiceSecureURL = "kept";
        info.writeToObjectWithParams(c.answer, nullptr);
        EXPECT_EQ(info.invoiceSecureURL, c.url);
        // The object only receives data; whatever it has read, it adds nothing to a request body.
        EXPECT_EQ(info.readObject(nullptr), plat::Json::object());
    }
}

}  // namespace
}  // namespace tovan
