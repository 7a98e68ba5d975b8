/*
 * Drives the transaction data handler against a test service and checks the request it posts, the
 * answer it gives its caller and what it changes on its owner. The owner is usually a payment,
 * whose type decides where an approve, reject or authenticate goes and from which the handler
 * reads further values. Several tests are tables whose cases hold the call as a function. run()
 * collects answers that arrive later, while calls that must not be sent are made directly and have
 * to be answered before they return. The service keeps its state within a test, so the order of
 * calls matters.
 */
#include <gtest/gtest.h>

#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/WebServiceHandler.h"
#include "merchant/P2BInvoiceSecureURLInfo.h"
#include "merchant/TransactionDataHandler.h"
#include "platform/net/Reachability.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "tests/merchant/MerchantServiceFixture.h"
#include "tests/support/SecureValidationPage.h"

namespace tovan {
namespace {

using Done = BaseDataHandler::ResponseCompletion;

class TransactionDataHandlerTest : public test::MerchantServiceTest {
protected:
    // The owner is the caller the handler works for: its type picks the path, and calls with few
    // arguments take the rest from it. The test keeps its own pointer and can check the owner
    // afterwards.
    std::shared_ptr<TransactionDataHandler> handlerFor(std::shared_ptr<iSerializableProtocol> owner) {
        return P2PDataHandlerFactory::createTransactionDataHandlerForTypeWithCallerReference(0, std::move(owner));
    }
};

TEST_F(TransactionDataHandlerTest, EveryOperationPostsItsPathHeaderAndBody) {
    // The in-app cases expect an order (12900, A17, Sokker) that their calls do not pass, so the
    // request has to be in place before the table runs.
    inAppRequest();
    const std::string token = Utils::getTokenID();
    // This is another card than the 5001 of the approve bodies. The in-app validate sends the id
    // set here, while the in-app approve sends the one of the payment, so mixing them up would
    // show.
    Utils::setCardID("5002");
    // Says whether the Authorization header is expected. The kNone operations carry the token as
    // tokenID in the body instead, and a few kToken ones send it in both places.
    enum Header { kToken, kNone };
    struct Case {
        const char* path;
        // Chooses between the paths of one method: an approve goes to p2b for type 9, to invoice
        // for 16, to ministore for 24 and to the in-store terminal for 30.
        int64_t type;  // of the owner
        // Gets the owner as well, so that a case can fill in fields the handler will read; it is
        // the same object the handler was made with.
        std::function<void(TransactionDataHandler&, std::shared_ptr<P2BTransactionBMO>, Done)> call;
        Header header;
        // The complete body is compared, so a field too many fails as well. Page indexes are
        // numbers in the list calls but texts in the searches, and an end index of 0 is left out:
        // the due list from 0 to 0 sends just startIndex.
        plat::Json body;
        // Stays null where a success is expected, and also for the authenticate paths, which the
        // loop holds to "1024" by the ending of their path.
        const char* refusal = nullptr;  // the service's answer when it is not a success
    };
    // A transaction the shop's terminal opened for this phone, for the in-store approve.
    ASSERT_EQ(service::openInstoreTransaction({"K201", "Tovan Kaffebar",
                                               service::OperatorWorld::aliasProfileId(service().world().user()), 25000,
                                               "7005"}),
              "7005");
    // The cases share one service, and their order is part of the expectation. INV7003 is approved
    // before the archive case, which is refused for that reason, and 7001 is rejected before its
    // check-out. Moving a case can change the answer to another.
    const Case cases[] = {
        {"v2/merchant/transaction/latest", 0,
         [](auto& h, auto, Done d) { h.fetchPurchaseListFromIndexToIndexWithCompletionHandler(0, 10, d); }, kToken,
         {{"pageInfo", {{"startIndex", 0}, {"endIndex", 10}}}}},
        {"v2/merchant/transaction", 0,
         [](auto& h, auto, Done d) { h.fetchTransactionsForSaleUnitIdFromIndexToIndexWithCompletionHandler("201", 0, 50, d); },
         kToken, {{"pageInfo", {{"startIndex", 0}, {"endIndex", 50}}}, {"merchantInfo", {{"saleUnitId", "201"}}}}},
        {"v2/merchant/transaction/details", 0,
         [](auto& h, auto, Done d) { h.fetchTransactionHistoryDetailsForTransactionIdWithCompletionHandler("7001", d); },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "7001"}}}}},
        {"v2/merchant/transaction/due", 0,
         [](auto& h, auto, Done d) { h.fetchDuePaymentListFromIndexToIndexWithCompletionHandler(0, 0, d); }, kToken,
         {{"pageInfo", {{"startIndex", 0}}}}},
        {"v2/merchant/transaction/archive", 0,
         [](auto& h, auto, Done d) { h.fetchArchivedPaymentListFromIndexToIndexWithCompletionHandler(11, 21, d); },
         kToken, {{"pageInfo", {{"startIndex", 11}, {"endIndex", 21}}}}},
        {"v1/payment/request/details", 0,
         [](auto& h, auto, Done d) { h.fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler("7001", d); },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "7001"}}}}},
        {"v1/payment/ecomm/reject", 12,
         [](auto& h, auto, Done d) { h.rejectRequestForIdWithCompletionHandler("7002", d); }, kToken,
         {{"transactionInfo", {{"tovanTransactionId", "7002"}}}}},
        {"v1/payment/p2b/reject", 4,
         [](auto& h, auto, Done d) { h.rejectRequestForIdWithCompletionHandler("7001", d); }, kToken,
         {{"transactionInfo", {{"tovanTransactionId", "7001"}}}}},
        {"v1/payment/p2b/approve", 9,
         [](auto& h, auto, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7011", "5001", d); },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "7011"}, {"paymentCardId", "5001"}}}}, "1024"},
        {"v1/payment/invoice/approve", 16,
         [](auto& h, auto, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("INV7003", "5001", d); },
         kToken, {{"transactionInfo", {{"tovanInvoiceId", "INV7003"}, {"paymentCardId", "5001"}}}}},
        {"v1/payment/ministore/approve", 24,
         [](auto& h, auto, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7004", "5001", d); },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "7004"}, {"paymentCardId", "5001"}}}}},
        {"v1/payment/instore/terminal/approve", 30,
         [](auto& h, auto, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7005", "5001", d); },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "7005"}, {"paymentCardId", "5001"}}}}},
        {"v1/payment/invoice/authenticate", 16,
         [](auto& h, auto, Done d) {
             // An authenticate names the invoice under tovanTransactionId, whereas approve and
             // archive send it as tovanInvoiceId.
             h.authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler("INV7013", true, d);
         },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "INV7013"}}}, {"authenticationInfo", {{"3DSecureStatus", "true"}}}}},
        {"v1/payment/ecomm/authenticate", 10,
         [](auto& h, auto, Done d) {
             // The boolean travels as text, "false" here and "true" above, and type 10 leads to
             // the ecomm path.
             h.authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler("7012", false, d);
         },
         kToken, {{"transactionInfo", {{"tovanTransactionId", "7012"}}}, {"authenticationInfo", {{"3DSecureStatus", "false"}}}}},
        {"v1/payment/process", 0,
         [](auto& h, auto, Done d) {
             // The amount is written the local way and must arrive in plain form: "1 250,50" loses
             // its blank and gets a point, giving "1250.50". The empty text is replaced by
             // "tovan".
             h.authenticateP2BRequestForTransactionIdAndPriceAndTransactionTextAnd3DSecureStatusWithCompletionHandler(
                 "N1", "1 250,50", "", true, d);
         },
         kNone,
         {{"tokenID", token}, {"netsTransactionId", "N1"}, {"transactionText", "tovan"},
          {"authenticatedVia3dSecure", "true"}, {"transactionAmount", "1250.50"}}},
        {"payment/surchargeFee", 2,
         [token](auto& h, auto, Done d) {
             h.fetchTrasnactionFeeP2BtransactionAndSalesIdAndSalesUnitNumberForTransactionAmountWithCompletionHandler(
                 token, "201", "K201", "250.00", d);
         },
         kNone, {{"tokenID", token}, {"transactionAmount", "250.00"}, {"salesUnitNumber", "K201"}, {"saleUnitId", "201"}}},
        {"v1/payment/p2bDirect/approve", 2,
         [token](auto& h, auto p, Done d) {
             // The fee has to be on the payment before the call, as the method has no argument for
             // it; the body carries it as surchargeFee.
             p->surchrgeFee = "2.50";
             h.approvePaymentforP2BSendTransactionAndTransactionInfoWithCompletionHandler(token, p, d);
         },
         kToken,
         {{"tokenID", token}, {"saleUnitId", "201"}, {"salesUnitNumber", "K201"}, {"transactionText", "Kaffe"},
          {"surchargeFee", "2.50"}, {"transactionAmount", "250.00"}, {"paymentCardId", "5001"}}},
        {"v1/payment/p2bDirect/authenticate", 2,
         [token](auto& h, auto p, Done d) {
             // Required: without this id the request is not sent, as the next test shows.
             p->netsTransactionId = "N9001";
             h.autheticatePaymentforP2BSendTransactionAndAutheticateStatusAndTransactionInfoWithCompletionHandler(
                 token, "true", p, d);
         },
         kToken,
         {{"tokenID", token}, {"authenticatedVia3dSecure", "true"}, {"transactionText", "Kaffe"},
          {"netsTransactionId", "N9001"}, {"transactionAmount", "250.00"}}},
        {"validate/v01/inApp", 22,
         [](auto& h, auto, Done d) { h.validateMerchantForMerchantSerialNoWithCompletionHandler("A205", d); }, kToken,
         {{"tokenID", token}, {"appId", "appbutikken"}, {"appIdentifier", "no.appbutikken.shop"}, {"deviceOS", "iOS"},
          {"serialNumber", "A205"}}},
        {"v1/payment/inapp/validate", 22,
         [](auto& h, auto, Done d) { h.validateInAppPaymentWithCompletionHandler("A205", d); }, kToken,
         {{"merchantInfo", {{"appId", "appbutikken"}, {"appIdentifier", "no.appbutikken.shop"}, {"serialNumber", "A205"}}},
          {"customerInfo", {{"deviceOS", "iOS"}, {"isSaleUnitDetailsRequired", "true"}}},
          {"transactionInfo",
           {{"action", "sale"}, {"amount", "12900"}, {"paymentCardId", "5002"},
            {"transactionSupportData", {{"orderId", "A17"}}}, {"transactionText", "Sokker"}}}}},
        {"v1/payment/inapp/approve", 22,
         [token](auto& h, auto p, Done d) {
             // The serial number in merchantInfo comes from the payment's merchant here, whereas
             // the validate call above gets it as an argument.
             p->merchant->serialNumber = "A205";
             h.approvePaymentforInAppTransactionAndTransactionInfoWithCompletionHandler(token, p, d);
         },
         kToken,
         {{"merchantInfo", {{"appId", "appbutikken"}, {"appIdentifier", "no.appbutikken.shop"}, {"serialNumber", "A205"}}},
          {"customerInfo", {{"deviceOS", "iOS"}, {"isSaleUnitDetailsRequired", "true"}}},
          {"transactionInfo",
           {{"action", "sale"}, {"amount", "12900"}, {"paymentCardId", "5001"},
            {"transactionSupportData", {{"orderId", "A17"}}}, {"transactionText", "Sokker"}}}}},
        {"v1/payment/inapp/authenticate", 22,
         [token](auto& h, auto p, Done d) {
             // Only id, action and status go out; amount, card and merchant are not repeated. The
             // status is passed on as given, with its capital letter.
             h.autheticatePaymentforInAppTransactionAutheticateStatusAndTransactionInfoWithCompletionHandler(token, "True",
                                                                                                          p, d);
         },
         kToken,
         {{"transactionInfo", {{"tovanTransactionId", "7001"}, {"action", "sale"}}},
          {"authenticationInfo", {{"3DSecureStatus", "True"}}}}},
        {"v1/payment/invoice/archive", 17,
         // Paid above: only an invoice that still waits is archived.
         [](auto& h, auto, Done d) { h.archiveTransactionForInvoiceIdWithCompletionHandler("INV7003", d); }, kToken,
         {{"transactionInfo", {{"tovanInvoiceId", "INV7003"}}}}, "1024"},
        {"v1/payment/invoice/details", 16,
         [](auto& h, auto, Done d) { h.fetchInvoiceDetailForInvoiceIdWithCompletionHandler("INV7003", d); }, kToken,
         {{"transactionInfo", {{"tovanInvoiceId", "INV7003"}}}}},
        {"v1/merchant/invoice/geturl", 16,
         [](auto& h, auto, Done d) {
             h.fetchInvoiceSecureURLForInvoiceIdAndURLWithCompletionHandler("INV7003", "https://faktura.example/7003", d);
         },
         kToken, {{"invoiceInfo", {{"tovanInvoiceId", "INV7003"}, {"invoiceURL", "https://faktura.example/7003"}}}}},
        {"v1/payment/invoice/schedulePayment", 16,
         [](auto& h, auto p, Done d) {
             // schedulePayment takes nothing but the completion, so invoice id and date must be on
             // the payment first.
             p->transaction->tovanInvoiceId = "INV7003";
             // Parsed with the pattern that the expected scheduledDate has, down to the
             // milliseconds, so the date must come out again as the same text.
             p->transaction->dueDateFromServer = Utils::dateFromStringWithDatFormat("31.12.2026 23:59:00:000",
                                                                                    "dd.MM.yyyy HH:mm:ss:SSS");
             h.schedulePaymentWithCompletionHandler(d);
         },
         kToken,
         {{"schedulingInfo",
           {{"tovanInvoiceId", "INV7003"}, {"paymentCardId", "5001"}, {"scheduledDate", "31.12.2026 23:59:00:000"}}}}},
        {"v1/payment/p2b/checkout", 0,
         [](auto& h, auto, Done d) { h.initiateCheckOutForTransactionIdAndSalesUnitNumberWithCompletionHandler("7001", "201", d); },
         kToken, {{"transactionId", "7001"}, {"saleUnitId", "201"}}, "1024"},
        {"saleUnit/searchWithLocation", 0,
         [token](auto& h, auto, Done d) {
             // An empty search text leaves searchString out of the body. The next case is the
             // reverse: it sends the text, has empty latitude and longitude, and asks for 0 to 20
             // without being given a range.
             h.fetchSearchMerchListFromWebServiceforTokenIdAndSearchTextWithStartIndexAndEndIndexAndLatituteAndLongituteWithCompletionHandler(
                 token, "", 0, 20, "59.91", "10.75", d);
         },
         kNone,
         {{"tokenID", token}, {"pageInfo", {{"endIndex", "20"}, {"startIndex", "0"}}},
          {"locationInfo", {{"latitude", "59.91"}, {"longitude", "10.75"}}}}},
        {"saleUnit/searchWithLocation", 0,
         [token](auto& h, auto, Done d) { h.fetchMerchantDetailsWithTokenIdSearchTextCompletionHandler(token, "Kaffe", d); },
         kNone,
         {{"tokenID", token}, {"pageInfo", {{"endIndex", "20"}, {"startIndex", "0"}}}, {"searchString", "Kaffe"},
          {"locationInfo", {{"latitude", ""}, {"longitude", ""}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto owner = payment(c.type);
        auto handler = handlerFor(owner);
        // Comes after the payment and handler are made, so the count and last() below speak only
        // of the call under test.
        service().clearRequestLog();
        auto response = run([&](Done d) { c.call(*handler, owner, d); });
        ASSERT_TRUE(response);
        // One request exactly: a second attempt or a follow-up call would fail here even if the
        // answer were good.
        ASSERT_EQ(service().requestCount(), 1u);
        const auto request = last();
        EXPECT_EQ(request.basePath, service::kP2BBasePath);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.header("Authorization"), c.header == kToken ? tokenHeader() : "");
        // Compared as serialised text, so the type of a value counts too: 0 and "0" are different.
        EXPECT_EQ(request.body, c.body.dump());
        // The service answers an authenticate only for a payment held for the card issuer's
        // check, and none is held here; it pays no id it never issued (7011), and checks out
        // only a purchase that waits for it (7001 was rejected above).
        if (std::string(c.path).ends_with("/authenticate"))
            EXPECT_EQ(response->responseInfo->responseCode, "1024");
        else if (c.refusal)
            EXPECT_EQ(response->responseInfo->responseCode, c.refusal);
        else
            EXPECT_TRUE(response->isSuccess()) << response->responseInfo->responseCode;
    }
}

// Whatever keeps a request from being sent, the caller must still get an answer, at once and with
// the same client code.
TEST_F(TransactionDataHandlerTest, RequestsMissingARequiredValueOrAPathAreNotSent) {
    inAppRequest();
    struct Case {
        const char* name;
        int64_t type;
        std::function<void(TransactionDataHandler&, std::shared_ptr<P2BTransactionBMO>, Done)> call;
    };
    const std::string token = Utils::getTokenID();
    const Case cases[] = {
        {"direct approve without amount and card", 2,
         [token](auto& h, auto p, Done d) {
             // Two values are missing at once, so the case shows that the request is held back but
             // not which of them does it.
             p->transaction->amount.clear();
             p->selectedCard.reset();
             h.approvePaymentforP2BSendTransactionAndTransactionInfoWithCompletionHandler(token, p, d);
         }},
        {"direct authenticate without the card processor's id", 2,
         [token](auto& h, auto p, Done d) {
             // Nothing is set on the payment here; the case that does get sent had to give it a
             // netsTransactionId first.
             h.autheticatePaymentforP2BSendTransactionAndAutheticateStatusAndTransactionInfoWithCompletionHandler(
                 token, "true", p, d);
         }},
        {"merchant validation without a serial number", 22,
         [](auto& h, auto, Done d) { h.validateMerchantForMerchantSerialNoWithCompletionHandler("", d); }},
        {"in-app approve without a card", 22,
         [token](auto& h, auto p, Done d) {
             p->selectedCard.reset();
             h.approvePaymentforInAppTransactionAndTransactionInfoWithCompletionHandler(token, p, d);
         }},
        {"approve of type 20 has no path", 20,
         [](auto& h, auto, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7001", "5001", d); }},
        {"approve of type 37 has no path", 37,
         [](auto& h, auto, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7001", "5001", d); }},
        {"reject of an invoice has no path", 16,
         [](auto& h, auto, Done d) { h.rejectRequestForIdWithCompletionHandler("INV7003", d); }},
        {"reject of a mini-store order has no path", 24,
         [](auto& h, auto, Done d) { h.rejectRequestForIdWithCompletionHandler("7004", d); }},
        {"authenticate of type 22 has no path", 22,
         [](auto& h, auto, Done d) {
             // In-app payments have an authenticate of their own, used in the test above with the
             // same type 22; this general one has no path for them.
             h.authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler("7001", true, d);
         }},
        {"search without a token", 0,
         [](auto& h, auto, Done d) { h.fetchMerchantDetailsWithTokenIdSearchTextCompletionHandler("", "Kaffe", d); }},
        {"a list without a transport", 0,
         [](auto& h, auto, Done d) {
             // Takes the transport away after the handler was made. The method has to notice this
             // and answer by itself, since no transport is left to call the completion.
             h.dataManager.reset();
             h.fetchPurchaseListFromIndexToIndexWithCompletionHandler(0, 10, d);
         }},
        {"an approve without a transport", 9,
         [](auto& h, auto, Done d) {
             // Type 9 has a path, as the first test shows, so here it is the missing transport
             // that stops the approve.
             h.dataManager.reset();
             h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7001", "5001", d);
         }},
        {"a fee without a transport", 2,
         [token](auto& h, auto, Done d) {
             h.dataManager.reset();
             h.fetchTrasnactionFeeP2BtransactionAndSalesIdAndSalesUnitNumberForTransactionAmountWithCompletionHandler(
                 token, "201", "K201", "250.00", d);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = payment(c.type);
        auto handler = handlerFor(owner);
        std::shared_ptr<Response> response;
        // There is no run() here, so a late answer would be missed. Capturing the local by
        // reference works because the completion is called before the statement ends.
        c.call(*handler, owner, [&](std::shared_ptr<Response> r) { response = std::move(r); });
        ASSERT_TRUE(response);  // answered before the call returned
        EXPECT_EQ(response->responseInfo->clientErrorCode, BaseDataHandler::kNotSentClientErrorCode);
        EXPECT_FALSE(owner->transaction->isNeedTobeRemoved);
    }
    // The log is not cleared between the cases, so this one count covers them all, together with
    // their preparation.
    EXPECT_EQ(service().requestCount(), 0u);
}

// Without the merchant service layer the invoice document's address still gets its answer.
TEST_F(TransactionDataHandlerTest, WithoutTheMerchantLayerTheInvoiceAddressAnswersNotSent) {
    // The maker returns an empty result, so the factory has no handler to give. The registration
    // belongs to the factory and not to this test, so it has to be undone.
    P2PDataHandlerFactory::registerTransactionDataHandlerMaker([] { return P2PDataHandlerFactory::MadeTransactionDataHandler{}; });
    auto info = std::make_shared<P2BInvoiceSecureURLInfo>();
    auto response = run([&](Done d) {
        info->fetchInvoiceSecureURLWithIdAndURLWithCompletionHandler("INV7003", "https://faktura.tovan.example/INV7003", d);
    });
    // Put back before the first ASSERT: leaving the test early would otherwise keep the empty
    // maker registered for the tests that follow.
    P2PDataHandlerFactory::registerTransactionDataHandlerClass<TransactionDataHandler>();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseInfo->clientErrorCode, BaseDataHandler::kNotSentClientErrorCode);
    // With no request there is no new model, so the answer carries the caller's own object. A real
    // answer brings another one, as the last test checks.
    EXPECT_EQ(response->result, info);
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(TransactionDataHandlerTest, ClientErrorCodesForTheTransportsOutcomes) {
    // The body is a well-formed service answer, so it is the HTTP status that turns this into an
    // error.
    service().setCannedReply("v1/payment/request/details", service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}}, 500));
    // A 201 is treated like the 500. The 200 below gets as far as its body, which then cannot be
    // read as JSON and has a code of its own.
    service().setCannedReply("v1/payment/invoice/details", service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}}, 201));
    service().setCannedReply("v2/merchant/transaction/details", {200, "<html>down</html>", {{"Content-Type", "text/html"}}});
    struct Case {
        const char* name;
        std::function<void(TransactionDataHandler&, Done)> call;
        const char* code;
    };
    const Case cases[] = {
        {"500", [](auto& h, Done d) { h.fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler("7001", d); },
         "CE_1000"},
        {"201", [](auto& h, Done d) { h.fetchInvoiceDetailForInvoiceIdWithCompletionHandler("INV7003", d); }, "CE_1000"},
        {"not JSON", [](auto& h, Done d) { h.fetchTransactionHistoryDetailsForTransactionIdWithCompletionHandler("7001", d); },
         "CE_999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = payment(4);
        // A known value set beforehand, so that a change made by the failed answer would show.
        owner->transaction->tovanTransactionStatus = 1;
        // The handler is a temporary that the test lets go of as soon as the call is made; the
        // answer must arrive all the same.
        auto response = run([&](Done d) { c.call(*handlerFor(owner), d); });
        ASSERT_TRUE(response);
        EXPECT_EQ(response->responseInfo->clientErrorCode, c.code);
        EXPECT_FALSE(response->isSuccess());
        EXPECT_EQ(owner->transaction->tovanTransactionStatus, 1);  // the owner is not touched
    }

    // Switched off only after the table, because without a network those calls would get the
    // offline code instead of their own.
    plat::net::Reachability::setReachable(false);
    plat::RunLoop::main().drain();  // the app hears of it
    std::shared_ptr<Response> offline;
    auto owner = payment(4);
    handlerFor(owner)->fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler(
        "7001", [&](std::shared_ptr<Response> r) { offline = std::move(r); });
    ASSERT_TRUE(offline);  // before the call returned
    EXPECT_EQ(offline->responseInfo->clientErrorCode, "CE_1234");
    EXPECT_EQ(requestsTo("v1/payment/request/details"), 1u);  // the 500 case only: offline sends nothing
}

// The real transport with a time-out short enough for a test.
class ShortTimeOutAccessor : public iDataAccessProtocol {
public:
    // Passes everything on unchanged. It makes a handler for each request so that the time-out can
    // be set before the request starts.
    void sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(const std::string& url, const HeaderDictionary& headers,
                                                                 const std::optional<std::string>& body,
                                                                 DataAccessCompletion completion) override {
        auto handler = std::make_shared<WebServiceHandler>();
        handler->timeOut = 1;
        handler->invokeRestfulPostWebServiceWithRequestURLWithHeadersAndRequestBodyCompletionHandler(url, headers, body,
                                                                                                   std::move(completion));
    }
    // Does nothing and never calls its completion, so this transport suits only operations that
    // post.
    void sendGETDataToURLWithHeadersAndParametersWithCompletionHandler(const std::string&, const HeaderDictionary&,
                                                                      const std::optional<std::string>&,
                                                                      DataAccessCompletion) override {}
};

TEST_F(TransactionDataHandlerTest, AnAnswerThatNeverComesIsATimeOut) {
    service::Reply slow = service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}});
    // The answer itself is complete; what goes wrong is only that it takes 30 seconds against a
    // time-out of 1.
    slow.delaySeconds = 30;
    service().setCannedReply("v1/payment/request/details", slow);
    auto owner = payment(4);
    auto handler = handlerFor(owner);
    // Must happen before the call, since the request is sent through the dataManager the handler
    // holds at that time.
    handler->dataManager = std::make_shared<ShortTimeOutAccessor>();
    auto response = run([&](Done d) { handler->fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler("7001", d); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseInfo->clientErrorCode, "CE_1001");
}

// Each case runs twice with one owner, first refused and then confirmed, so the mark is seen both
// unset and set.
TEST_F(TransactionDataHandlerTest, OnlyAConfirmedPaymentOrArchiveMarksTheTransactionForRemoval) {
    const plat::Json refused = {{"responseInfo", {{"responseCode", "6010"}, {"responseMessage", "Nei"}}}};
    struct Case {
        const char* name;
        const char* path;
        int64_t type;
        std::function<void(TransactionDataHandler&, Done)> call;
    };
    const Case cases[] = {
        {"approve", "v1/payment/p2b/approve", 4,
         [](auto& h, Done d) { h.approveRequestForIdAndSeletedCardIdWithCompletionHandler("7001", "5001", d); }},
        {"authenticate", "v1/payment/p2b/authenticate", 4,
         [](auto& h, Done d) {
             h.authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler("7002", true, d);
         }},
        {"archive", "v1/payment/invoice/archive", 17,
         [](auto& h, Done d) { h.archiveTransactionForInvoiceIdWithCompletionHandler("INV7003", d); }},
    };
    // The service authenticates only a payment held for the card issuer's check.
    auto held = payment(4);
    // This approve counts as a success although the payment is not finished: with this card the
    // service holds it, and the answer leaves the address of the issuer's page on the owner.
    ASSERT_TRUE(run([&](Done d) {
                    handlerFor(held)->approveRequestForIdAndSeletedCardIdWithCompletionHandler(
                        "7002", service::OperatorWorld::kSecureCardId, d);
                })->isSuccess());
    // ... and only after the person completed the issuer's page for it.
    ASSERT_FALSE(held->transaction->secure3dUrl.empty());
    // Completes the page for 7002 before the table runs, because the authenticate case uses that
    // same id and would be refused otherwise.
    ASSERT_FALSE(test::completeSecureValidationPage(*running, held->transaction->secure3dUrl).empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The canned reply takes the place of the service's own handling, so the refusal leaves
        // 7001, 7002 and INV7003 as they were and the real call can still succeed.
        service().setCannedReply(c.path, service::Reply::json(refused));
        auto owner = payment(c.type);
        auto response = run([&](Done d) { c.call(*handlerFor(owner), d); });
        EXPECT_EQ(response->responseInfo->responseCode, "6010");
        EXPECT_FALSE(owner->transaction->isNeedTobeRemoved);

        // Gives the path back to the service; otherwise the second call would be refused as well.
        service().clearCannedReply(c.path);
        response = run([&](Done d) { c.call(*handlerFor(owner), d); });
        EXPECT_TRUE(response->isSuccess());
        EXPECT_TRUE(owner->transaction->isNeedTobeRemoved);
    }
}

TEST_F(TransactionDataHandlerTest, InvoiceAddressArrivesInANewAnswerModel) {
    // The model starts the request itself, so no handlerFor is needed here.
    auto owner = std::make_shared<P2BInvoiceSecureURLInfo>();
    auto response = run([&](Done d) {
        owner->fetchInvoiceSecureURLWithIdAndURLWithCompletionHandler("INV7003", "https://faktura.tovan.example/INV7003", d);
    });
    ASSERT_TRUE(response && response->isSuccess());
    auto result = std::dynamic_pointer_cast<P2BInvoiceSecureURLInfo>(response->result);
    ASSERT_TRUE(result);
    // The answer must not be written into the asking object, which may be in use while the request
    // runs.
    EXPECT_NE(result, owner);
    EXPECT_EQ(result->invoiceSecureURL, "https://faktura.tovan.example/secure/INV7003");
    // Still without a value: the address is optional, and only the answer's model has it filled
    // in.
    EXPECT_FALSE(owner->invoiceSecureURL);
}

}  // namespace
}  // namespace tovan
