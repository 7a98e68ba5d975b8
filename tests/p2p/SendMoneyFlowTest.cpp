// A person sends and requests money through the amount screen, the confirmation screen, the
// card picker and the 3-D Secure page, against the local service.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onboarding/CardInfoBO.h"
#include "p2p/P2pTransactionInfo.h"
#include "service/world/OperatorWorld.h"
#include "tests/p2p/P2PFlowFixture.h"
#include "ui/CardInfoTablCell.h"

namespace tovan::test {
namespace {

class SendMoneyFlowTest : public P2PFlowTest {
protected:
    // The amount screen with 100 kr typed and Next pressed: the confirmation screen.
    std::shared_ptr<P2PProcessViewController> confirmHundredKroner() {
        openSend(3);
        typeAmount("100");
        tap("NEXT_BUTTON_TEXT");
        auto confirmation = flowTopAs<P2PProcessViewController>();
        EXPECT_TRUE(confirmation) << driver.screenText();
        return confirmation;
    }
    // What the user made with Per, of a kind ("200" money, "300" a request), as Per sees it.
    std::vector<service::P2PLedger::Entry> fromUserToPer(const std::string& type) {
        std::vector<service::P2PLedger::Entry> out;
        for (const auto& e : ledger().conversation(kPer, service().world().user().mobileNumber))
            if (e.type == type && e.to == kPer) out.push_back(e);
        return out;
    }
};

TEST_F(SendMoneyFlowTest, SendsHundredKronerWithTheDefaultCardWithout3DSecure) {
    auto amount = openSend(3);
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->navigationItem.title, "SEND_TO_TEXT");
    EXPECT_EQ(amount->lblUserName->text(), "Per Olsen");
    EXPECT_EQ(amount->lblMobileNumber->text(), std::string("+47 ") + kPer);
    EXPECT_FALSE(amount->navigationItem.rightBarButtonItem()->enabled);

    // One fee request, 0.5 s after the last digit, for the whole amount.
    ASSERT_TRUE(driver.type("1")) << driver.lastError;
    plat::Clock::advance(0.2);
    ASSERT_TRUE(driver.type("00"));
    plat::Clock::advance(0.49);
    settle();
    EXPECT_EQ(requestsTo(kFee), 0u);
    plat::Clock::advance(0.01);
    quiet();
    ASSERT_EQ(requestsTo(kFee), 1u);
    EXPECT_EQ(member(requestsAt(kFee)[0], "transactionAmount"), "100");
    EXPECT_FALSE(amount->lblFee->hidden);
    EXPECT_EQ(payment->transaction->strTransactionAmount, "100");

    tap("NEXT_BUTTON_TEXT");
    auto confirmation = flowTopAs<P2PProcessViewController>();
    ASSERT_TRUE(confirmation) << driver.screenText();
    EXPECT_EQ(requestsTo(kFee), 2u) << "Next asks for the final fee";
    EXPECT_EQ(payment->selectedCard->strCardId, "5001");
    EXPECT_EQ(payment->transaction->strMessage, "TOVAN_TEXT");

    tap("TOVAN_IT_BUTTON_TEXT");
    ASSERT_EQ(requestsTo(kApprove), 1u);
    EXPECT_EQ(member(requestsAt(kApprove)[0], "cardId"), "5001");
    EXPECT_EQ(member(requestsAt(kApprove)[0], "transactionAmount"), "100");
    EXPECT_EQ(requestsTo(kAuthenticate), 0u);
    auto conversation = flowTopAs<MessageViewController>();
    ASSERT_TRUE(conversation) << driver.screenText();
    EXPECT_EQ(conversation->transctionDetail, payment);
    EXPECT_FALSE(payment->selectedCard) << "the flow's end clears the card";

    // The payment shows on both sides.
    const auto mine = ledger().conversation(service().world().user().mobileNumber, kPer);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.front().amount, "100.00");
    const plat::Json theirs = ledger().rowFor(mine.front(), kPer, [](const std::string& n) { return n; });
    EXPECT_EQ(theirs["category"], "Received");
}

TEST_F(SendMoneyFlowTest, SendsHundredKronerWith3DSecureCompleteThenAuthenticates) {
    auto confirmation = confirmHundredKroner();
    ASSERT_TRUE(confirmation);
    chooseCard("Kredittkort x.xx07");
    ASSERT_EQ(payment->selectedCard->strCardId, service::OperatorWorld::kSecureCardId);

    tap("TOVAN_IT_BUTTON_TEXT");
    ASSERT_EQ(requestsTo(kApprove), 1u);
    EXPECT_EQ(member(requestsAt(kApprove)[0], "cardId"), service::OperatorWorld::kSecureCardId);
    auto page = waitForSecurePage();
    ASSERT_TRUE(page) << driver.screenText();
    EXPECT_FALSE(page->isFromMerchnatPaymnet);
    EXPECT_TRUE(fromUserToPer("200").empty()) << "held until verified";

    tap("Complete");
    waitFor([this] { return flowTopAs<MessageViewController>() != nullptr; });
    quiet();
    ASSERT_EQ(requestsTo(kAuthenticate), 1u);
    EXPECT_EQ(member(requestsAt(kAuthenticate)[0], "secureValidationRequired"), "true");
    ASSERT_TRUE(flowTopAs<MessageViewController>()) << driver.screenText();
    const auto theirs = fromUserToPer("200");
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].card.id, service::OperatorWorld::kSecureCardId);

    // Its receipt names the card that paid, with the card's own scheme.
    auto receipt = std::make_shared<P2pTransactionInfo>();
    std::shared_ptr<ResponseInfo> info;
    receipt->getTransactionDetailCompleteHandler(theirs[0].id, [&info](auto answer) { info = answer; });
    waitFor([&info] { return info != nullptr; });
    ASSERT_TRUE(info->isSuccess());
    EXPECT_EQ(receipt->strCardNumber, "x.0007");
    EXPECT_EQ(receipt->strCardType, "MASTERCARD");
}

TEST_F(SendMoneyFlowTest, CancelOn3DSecureClosesTheWholeFlowAndSendsNothingMore) {
    confirmHundredKroner();
    chooseCard("Kredittkort x.xx07");
    tap("TOVAN_IT_BUTTON_TEXT");
    ASSERT_TRUE(waitForSecurePage());
    tap("Cancel");
    EXPECT_FALSE(flowShown());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(requestsTo(kAuthenticate), 0u);
}

TEST_F(SendMoneyFlowTest, ExpiredCardsAreRefused) {
    auto confirmation = confirmHundredKroner();
    ASSERT_TRUE(confirmation);
    // Chosen in the picker: the alert, and the card stays.
    chooseCard("Reisekort x.xx05");
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"CARD_EXPIRED_TITLE|CARD_EXPIRED_TEXT"});
    ASSERT_TRUE(driver.answerAlert("KEYPAD_OK_BUTTON_TEXT")) << driver.lastError;
    EXPECT_EQ(payment->selectedCard->strCardId, "5001");
    EXPECT_FALSE(confirmation->paymentSourcePopover) << "the picker closed";

    // The card in use expired: pay refuses at once.
    payment->selectedCard->isCardExpired = true;
    tap("TOVAN_IT_BUTTON_TEXT");
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"CARD_EXPIRED_TITLE|CARD_EXPIRED_TEXT"});
    ASSERT_TRUE(driver.answerAlert("KEYPAD_OK_BUTTON_TEXT"));
    // No card at all (a profile without a default card): nothing is sent either.
    payment->removeSeletcdCard();
    tap("TOVAN_IT_BUTTON_TEXT");
    EXPECT_TRUE(visibleAlerts().empty());
    EXPECT_EQ(requestsTo(kApprove), 0u);
    EXPECT_EQ(flowTop(), confirmation);
}

// The card picker is reached as a finger reaches it: while it is up nothing under it takes a
// tap (the pay button, the bar's back, the card button: no second picker); back closes it and
// the confirmation stays; the card then tapped in it is the card the button names, the
// approval carries and the service charges.
TEST_F(SendMoneyFlowTest, BackClosesThePickerAndTheCardThenTappedInItPays) {
    auto confirmation = confirmHundredKroner();
    ASSERT_TRUE(confirmation);
    tap("paymentCard");
    const auto picker = confirmation->paymentSourcePopover;
    ASSERT_TRUE(picker);
    for (const char* under : {"paymentCard", "TOVAN_IT_BUTTON_TEXT", "EDIT_BUTTON_TEXT"}) {
        SCOPED_TRACE(under);
        EXPECT_FALSE(driver.tap(under));
        EXPECT_EQ(driver.lastError.key(), "CONSOLE_UNDER_POPOVER");
    }
    EXPECT_EQ(confirmation->paymentSourcePopover, picker);
    EXPECT_EQ(picker->superview()->subviews().back(), picker) << "one picker, on top";
    EXPECT_EQ(requestsTo(kApprove), 0u);

    ASSERT_TRUE(driver.back()) << driver.lastError;
    plat::Clock::advance(P2PProcessViewController::kPickerFade);
    quiet();
    EXPECT_FALSE(confirmation->paymentSourcePopover);
    EXPECT_FALSE(picker->superview());
    EXPECT_EQ(flowTop(), confirmation) << "back closed the picker, not the screen";
    EXPECT_EQ(payment->selectedCard->strCardId, "5001");

    chooseCard("Kredittkort x.xx07");
    EXPECT_EQ(confirmation->btnCard->currentTitle(), "Kredittkort x.xx07");
    tap("TOVAN_IT_BUTTON_TEXT");
    ASSERT_EQ(requestsTo(kApprove), 1u);
    EXPECT_EQ(member(requestsAt(kApprove)[0], "cardId"), service::OperatorWorld::kSecureCardId);
    ASSERT_TRUE(waitForSecurePage()) << driver.screenText();
    tap("Complete");
    waitFor([this] { return flowTopAs<MessageViewController>() != nullptr; });
    const auto charged = fromUserToPer("200");
    ASSERT_EQ(charged.size(), 1u);
    EXPECT_EQ(charged[0].card.id, service::OperatorWorld::kSecureCardId);
}

// The card button names the card as the picker's rows and the merchant screens do.
TEST_F(SendMoneyFlowTest, BackToTheAmountAndForwardStartsAgainWithTheDefaultCard) {
    auto confirmation = confirmHundredKroner();
    ASSERT_TRUE(confirmation);
    const std::string defaultCard = CardInfoTablCell::cardText(*payment->selectedCard);
    EXPECT_EQ(confirmation->btnCard->currentTitle(), defaultCard);
    EXPECT_NE(defaultCard.find(" x.xx"), std::string::npos) << defaultCard;
    chooseCard("Kredittkort x.xx07");
    EXPECT_EQ(confirmation->btnCard->currentTitle(), "Kredittkort x.xx07");
    tap("EDIT_BUTTON_TEXT");
    auto amount = flowTopAs<InitiatePaymentViewController>();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->txtAmount->text(), "100") << "the fields are intact";
    tap("NEXT_BUTTON_TEXT");
    auto again = flowTopAs<P2PProcessViewController>();
    ASSERT_TRUE(again);
    EXPECT_EQ(payment->selectedCard->strCardId, "5001");
    EXPECT_EQ(again->btnCard->currentTitle(), defaultCard);
}

TEST_F(SendMoneyFlowTest, RequestsMoneyWithoutFeeOrCard) {
    payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(4, per());
    auto amount = openAmountScreen(payment);
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->navigationItem.title, "REQUEST_FROM_TEXT");
    typeAmount("250");
    EXPECT_EQ(requestsTo(kFee), 0u);
    tap("NEXT_BUTTON_TEXT");
    auto confirmation = flowTopAs<P2PProcessViewController>();
    ASSERT_TRUE(confirmation) << driver.screenText();
    EXPECT_EQ(requestsTo(kFee), 0u);
    EXPECT_TRUE(confirmation->cardView->hidden);
    EXPECT_EQ(confirmation->lblFee->text(), "MONEY_SENT_INFORMATION");
    EXPECT_EQ(payment->transaction->strMessage, "REQUEST_MONEY_DEFAULT_MESSAGE");

    tap("REQUEST_BUTTON_TEXT");
    ASSERT_EQ(requestsTo(kRequest), 1u);
    EXPECT_EQ(member(requestsAt(kRequest)[0], "transactionAmount"), "250");
    EXPECT_EQ(requestsTo(kApprove), 0u);
    ASSERT_TRUE(flowTopAs<MessageViewController>()) << driver.screenText();
    const auto asked = fromUserToPer("300");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].amount, "250.00");
}

// A failed approval, or a failed authentication after the 3-D Secure page, shows its error
// and still ends the flow as a success would.
TEST_F(SendMoneyFlowTest, FailedApprovalOrAuthenticationShowsTheErrorAndMovesOn) {
    struct Case {
        const char* refused;
        bool secureCard;
    };
    for (const Case& c : {Case{kApprove, false}, Case{kAuthenticate, true}}) {
        SCOPED_TRACE(c.refused);
        confirmHundredKroner();
        if (c.secureCard) chooseCard("Kredittkort x.xx07");
        service().setCannedReply(c.refused, service::Reply::json({{"responseInfo", {{"responseCode", "1025"}}}}));
        tap("TOVAN_IT_BUTTON_TEXT");
        if (c.secureCard) {
            ASSERT_TRUE(waitForSecurePage());
            tap("Complete");
            waitFor([this] { return flowTopAs<MessageViewController>() != nullptr; });
            quiet();
        }
        EXPECT_EQ(visibleAlerts().size(), 1u);
        ASSERT_TRUE(flowTopAs<MessageViewController>()) << driver.screenText();
        EXPECT_TRUE(fromUserToPer("200").empty()) << "nothing was paid";
        ASSERT_TRUE(driver.answerAlert(plat::ui::Application::sharedApplication().visibleAlerts().front()->shownButtonTitles().front()));
        service().clearCannedReply(c.refused);
        flow->dismissViewControllerAnimatedCompletion(false);
        quiet();
    }
}

// A payment that gets no answer says why in the app's words: the network is off, or the service
// cannot be reached; nothing is paid.
TEST_F(SendMoneyFlowTest, APaymentWithoutAnAnswerSaysWhy) {
    struct Case {
        const char* name;
        bool networkOff;  // else the service has gone
        const char* message;
    };
    for (const Case& c : {Case{"network off", true, "CE_1234"}, Case{"service gone", false, "CE_1004"}}) {
        SCOPED_TRACE(c.name);
        confirmHundredKroner();
        if (c.networkOff) driver.setNetworkReachable(false);
        else service().stop();
        tap("TOVAN_IT_BUTTON_TEXT");
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{std::string("ERROR_TEXT|") + c.message});
        if (c.networkOff) {
            driver.setNetworkReachable(true);
            EXPECT_TRUE(fromUserToPer("200").empty()) << "nothing was paid";
            ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
            flow->dismissViewControllerAnimatedCompletion(false);
            quiet();
        }
    }
}

// A settlement payment the operator refuses, for an amount the row no longer has or for a row
// already paid, says why in the words of its code and pays nothing.
TEST_F(SendMoneyFlowTest, ARefusedSettlementPaymentSaysWhyAndPaysNothing) {
    const std::string user = service().world().user().mobileNumber, lars = "93456789";
    struct Case {
        const char* name;
        const char* amount;
        bool paidBefore;
        const char* says;
    };
    for (const Case& c : {Case{"a stale amount", "300.00", false, "ERROR_CODE_8016"},
                          Case{"a row already paid", "350.00", true, "ERROR_CODE_8018"}}) {
        SCOPED_TRACE(c.name);
        if (c.paidBefore) {
            // Paid on another day: today's count of payments stays as it was.
            service::P2PLedger::Entry paid;
            paid.id = "T1999";
            paid.type = "200";
            paid.from = user;
            paid.to = lars;
            paid.amount = "350.00";
            paid.status = "3";
            paid.settlementId = "7001";
            ledger().addEntry(paid);
        }
        const auto before = ledger().entriesForSettlement("7001").size();
        auto receiver = std::make_shared<P2pUser>();
        receiver->strMobileNumber = lars;
        receiver->strUserName = "Lars Johansen";
        payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(15, receiver);
        payment->transaction = std::make_shared<P2pTransactionInfo>();
        payment->transaction->strRequestId = "7001";
        payment->transaction->strTransactionAmount = c.amount;
        payment->transactionType = 12;
        payment->updateTransactionMessage("SETTLEMENT_SEND_MESSAGE_TEXT #Middagsklubben");
        payment->enumAplicationNavigation = 6;
        ASSERT_TRUE(openAmountScreen(payment));
        tap("NEXT_BUTTON_TEXT");
        tap("TOVAN_IT_BUTTON_TEXT");
        ASSERT_EQ(requestsTo("v1/payment/splitbill/approve"), c.paidBefore ? 2u : 1u);
        EXPECT_EQ(visibleAlerts(), (std::vector<std::string>{"ERROR_TEXT|" + std::string(c.says)}));
        EXPECT_EQ(ledger().entriesForSettlement("7001").size(), before);
        ASSERT_TRUE(driver.answerAlert(plat::ui::Application::sharedApplication().visibleAlerts().front()->shownButtonTitles().front()));
        flow->dismissViewControllerAnimatedCompletion(false);
        quiet();
    }
}

// The end of the flow: payments started in the conversation, to a deleted person and on
// behalf of a group member close the flow; every other opens the conversation.
TEST_F(SendMoneyFlowTest, EndOfTheFlowClosesOrOpensTheConversation) {
    struct Case {
        int64_t type;
        const char* profileStatus;
        bool closes;
    };
    const std::vector<Case> cases = {{7, "", true},   {8, "", true},     {9, "", true},  {14, "", true},
                                     {3, "300", true}, {3, "", false},   {1, "", false}, {4, "", false},
                                     {12, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.profileStatus);
        auto person = per();
        if (*c.profileStatus) person->profileStatus = c.profileStatus;
        payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(c.type, person);
        auto confirmation = std::make_shared<P2PProcessViewController>();
        confirmation->setProcessTransaction(payment);
        flow = std::make_shared<plat::ui::NavigationController>(confirmation);
        topScreen()->presentViewControllerAnimatedCompletion(flow, false);
        quiet();
        confirmation->navigateToTransactionHistory();
        quiet();
        EXPECT_FALSE(payment->selectedCard);
        EXPECT_EQ(!flowShown(), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(flowTopAs<MessageViewController>());
            flow->dismissViewControllerAnimatedCompletion(false);
            quiet();
        }
    }
}

}  // namespace
}  // namespace tovan::test
