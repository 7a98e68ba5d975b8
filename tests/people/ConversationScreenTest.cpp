// The conversation with one person, opened as the people tab and the payment flow open it,
// with the demo user logged in against the local service.
#include "people/MessageViewController.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/P2PCommonLazyLoader.h"
#include "p2p/P2pTransactionInfo.h"
#include "people/KLV_MoneyTransferPopOver.h"
#include "people/MessageReceiveCell.h"
#include "people/MessageSendCell.h"
#include "people/PaymentHistoryDetailP2pViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenCheck.h"
#include "tests/p2p/P2PFlowFixture.h"

namespace tovan::test {
namespace {

constexpr const char* kHistory = "chatV02/getMessagesByUserV02";
constexpr const char* kSend = "chatV01/sendMessageV01";
constexpr const char* kReject = "payment/rejectRequestPayment";
constexpr const char* kDetail = "payment/getTransactionDetailsV02";

class ConversationScreenTest : public P2PFlowTest {
protected:
    void TearDown() override {
        settle();
        screen.reset();
        P2PFlowTest::TearDown();
    }

    std::shared_ptr<plat::ui::NavigationController> home() {
        return std::dynamic_pointer_cast<plat::ui::NavigationController>(window->rootViewController());
    }
    // Waits until what is under way has answered and what the answer started has run.
    void answer() {
        ASSERT_TRUE(runMainUntil([this] {
            return !plat::ui::Application::sharedApplication().networkActivityIndicatorVisible &&
                   !(screen && (screen->isSendingMessage || screen->isWebserviceCall));
        }));
        quiet();
    }
    // The conversation with the person as the people tab opens it (view only, pushed) or as
    // another opener does (presented in a navigation controller of its own).
    std::shared_ptr<MessageViewController> open(std::shared_ptr<P2pUser> person, int64_t type = 15) {
        auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, std::move(person));
        payment->enumAplicationNavigation = 2;
        screen = std::dynamic_pointer_cast<MessageViewController>(
            plat::ui::Storyboard::storyboardWithNameBundle(MessageViewController::kStoryboard)
                ->instantiateViewControllerWithIdentifier(MessageViewController::kIdentifier));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        screen->setTransctionDetail(payment);
        if (type == 15) {
            home()->pushViewControllerAnimated(screen, false);
        } else {
            flow = std::make_shared<plat::ui::NavigationController>(screen);
            topScreen()->presentViewControllerAnimatedCompletion(flow, false);
        }
        settle();
        answer();
        return screen;
    }
    void tapAndAnswer(const std::string& what) {
        tap(what);
        answer();
    }

    // The rows shown, oldest first.
    std::vector<std::shared_ptr<P2pTransactionInfo>> rows() {
        std::vector<std::shared_ptr<P2pTransactionInfo>> out;
        if (!screen->arrListOfTransaction) return out;
        for (const auto& s : *screen->arrListOfTransaction) out.insert(out.end(), s.rows.begin(), s.rows.end());
        return out;
    }
    std::shared_ptr<P2pTransactionInfo> rowWithId(const std::string& id) {
        for (const auto& r : rows())
            if (r->strTransactionId == id) return r;
        return nullptr;
    }
    std::optional<plat::ui::IndexPath> pathOf(const std::shared_ptr<P2pTransactionInfo>& row) {
        const auto& sections = *screen->arrListOfTransaction;
        for (size_t s = 0; s < sections.size(); ++s)
            for (size_t r = 0; r < sections[s].rows.size(); ++r)
                if (sections[s].rows[r] == row) return plat::ui::IndexPath{int64_t(s), int64_t(r)};
        return std::nullopt;
    }
    // The cell of the row, scrolled into view.
    template <class Cell>
    std::shared_ptr<Cell> cellOf(const std::shared_ptr<P2pTransactionInfo>& row) {
        const auto path = pathOf(row);
        if (!path) return nullptr;
        screen->tblSendMesage->simulateScrollToRow(*path);
        quiet();
        return std::dynamic_pointer_cast<Cell>(screen->tblSendMesage->cellForRowAtIndexPath(*path));
    }
    // Per's request to the user that waits to be paid.
    std::shared_ptr<P2pTransactionInfo> pendingRequest() { return rowWithId("R1001"); }

    void typeMessage(const std::string& text) {
        tap("message");
        ASSERT_TRUE(driver.type(text)) << driver.lastError;
    }

    std::shared_ptr<MessageViewController> screen;
};

// A message is sent as typed and shows at the end of the thread; a message of blanks and line
// breaks is not sent.
TEST_F(ConversationScreenTest, SendsAMessageAndAppendsItToTheThread) {
    ASSERT_TRUE(open(per()));
    EXPECT_EQ(requestsTo(kHistory), 1u);
    ASSERT_TRUE(pendingRequest()) << "the demo request shows";
    EXPECT_FALSE(screen->btnSendMessage->enabled) << "nothing typed yet";

    typeMessage(" \n ");
    tap("SEND_TEXT");
    EXPECT_EQ(requestsTo(kSend), 0u);

    // The input bar rides on the keyboard, and comes down however the keyboard leaves.
    const auto& app = plat::ui::Application::sharedApplication();
    ASSERT_TRUE(app.isKeyboardVisible());
    const double height = screen->view()->bounds().size.height;
    EXPECT_EQ(screen->viewSendMessage->frame.maxY(), height - app.keyboardHeight);
    screen->textViwMessage->resignFirstResponder();
    quiet();
    EXPECT_EQ(screen->viewSendMessage->frame.maxY(), height);

    screen->textViwMessage->setText("");
    typeMessage("Takk for\nkinoen");
    EXPECT_TRUE(screen->btnSendMessage->enabled);
    tapAndAnswer("SEND_TEXT");
    ASSERT_EQ(requestsTo(kSend), 1u);
    EXPECT_EQ(member(requestsAt(kSend)[0], "message"), "Takk for\nkinoen") << "sent as typed";
    EXPECT_EQ(decrypted(requestsAt(kSend)[0], "mobileNumber"), kPer);
    const auto last = rows().back();
    EXPECT_EQ(last->strMessage, "Takk for\nkinoen");
    EXPECT_EQ(last->strCategory, "Sent");
    EXPECT_EQ(last->strType, "100");
    EXPECT_EQ(screen->textViwMessage->text(), "");
    EXPECT_FALSE(screen->btnSendMessage->enabled);
    EXPECT_EQ(screen->tblSendMesage->numberOfSections(), int64_t(screen->arrListOfTransaction->size()));
    EXPECT_EQ(ledger().conversation(kPer, service().world().user().mobileNumber).front().message, "Takk for\nkinoen");
}

// The limit is 512 UTF-16 units: an emoji counts 2. A typed key that would pass it is refused
// with the alert; deleting always works; a paste may pass it, and then sending refuses.
TEST_F(ConversationScreenTest, MessageLimitCountsUtf16Units) {
    ASSERT_TRUE(open(per()));
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    struct Case {
        const char* name;
        std::string before;
        std::string typed;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"a letter up to 512", std::string(511, 'a'), "b", true},
        {"a letter past 512", std::string(512, 'a'), "b", false},
        {"an emoji up to 512", std::string(510, 'a'), emoji, true},
        {"an emoji past 512", std::string(511, 'a'), emoji, false},
        {"an accented letter (2 bytes, 1 unit)", std::string(511, 'a'), "\xC3\xB8", true},
    };
    tap("message");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->textViwMessage->setText(c.before);
        ASSERT_TRUE(driver.type(c.typed));
        EXPECT_EQ(screen->textViwMessage->text(), c.taken ? c.before + c.typed : c.before);
        EXPECT_EQ(visibleAlerts(), c.taken ? std::vector<std::string>{}
                                           : std::vector<std::string>{"ALERT_TITLE_TEXT|MAX_LENGTH_OF_MESSAGE"});
        if (!c.taken) {
            EXPECT_FALSE(screen->btnSendMessage->userInteractionEnabled);
            ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
            quiet();
            ASSERT_TRUE(driver.backspace());
            EXPECT_EQ(plat::utf16Length(screen->textViwMessage->text()), plat::utf16Length(c.before) - 1);
            EXPECT_TRUE(screen->btnSendMessage->userInteractionEnabled) << "a deletion gives the button back";
        }
    }

    // A paste past the limit is taken; sending refuses it and sends nothing.
    screen->textViwMessage->setText(std::string(500, 'a'));
    ASSERT_TRUE(screen->textViwMessage->insertText(std::string(20, 'b')));
    EXPECT_EQ(plat::utf16Length(screen->textViwMessage->text()), 520u);
    tap("SEND_TEXT");
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|MAX_LENGTH_OF_MESSAGE"});
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
    quiet();
    EXPECT_EQ(requestsTo(kSend), 0u);

    // Exactly 512 units, emoji included, is sent.
    screen->textViwMessage->setText(std::string(508, 'a') + emoji + emoji);
    screen->textViewDidChange(*screen->textViwMessage);
    tapAndAnswer("SEND_TEXT");
    EXPECT_EQ(requestsTo(kSend), 1u);
    EXPECT_TRUE(visibleAlerts().empty());
}

// Whatever ends a send (a refusal of the service, an HTTP error, a broken connection), the
// input comes back with the text kept, so the user can try again; nothing is added.
TEST_F(ConversationScreenTest, FailedSendKeepsTheTextAndUnblocksTheInput) {
    ASSERT_TRUE(open(per()));
    const size_t shown = rows().size();
    struct Case {
        const char* name;
        service::Reply reply;
    };
    service::Reply broken = service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}});
    broken.closeMidBody = true;
    const std::vector<Case> cases = {
        {"refused", service::Reply::json({{"responseInfo", {{"responseCode", "1025"}}}})},
        {"HTTP 500", service::Reply::json({{"error", "down"}}, 500)},
        {"broken answer", broken},
    };
    typeMessage("Hei");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setCannedReply(kSend, c.reply);
        const size_t sent = requestsTo(kSend);
        ASSERT_TRUE(driver.tap("SEND_TEXT")) << driver.lastError;
        if (screen->isSendingMessage) {
            EXPECT_FALSE(screen->btnSendMessage->enabled) << "no second send while one is under way";
        }
        answer();
        EXPECT_EQ(requestsTo(kSend), sent + 1);
        EXPECT_FALSE(screen->isSendingMessage);
        EXPECT_EQ(screen->textViwMessage->text(), "Hei");
        EXPECT_TRUE(screen->btnSendMessage->enabled);
        EXPECT_TRUE(screen->btnSendMessage->userInteractionEnabled);
        EXPECT_EQ(rows().size(), shown);
    }
    service().clearCannedReply(kSend);
    tapAndAnswer("SEND_TEXT");
    EXPECT_EQ(rows().back()->strMessage, "Hei");
}

// A drag more than 40 points past the top loads the next page once; every ending of that
// page (an answer, an error, the loader dropping it) lets the next drag load again.
TEST_F(ConversationScreenTest, OlderRowsLoadOnAPullAndEveryEndingAllowsTheNext) {
    ASSERT_TRUE(open(per()));
    auto& table = *screen->tblSendMesage;
    const auto pull = [&](double past) {
        table.setContentOffset({0, -past});
        screen->scrollViewWillEndDraggingWithVelocityTargetContentOffset(table, {}, nullptr);
    };
    pull(40);
    EXPECT_FALSE(screen->isWebserviceCall);
    EXPECT_EQ(requestsTo(kHistory), 1u);

    pull(41);
    EXPECT_TRUE(screen->isWebserviceCall);
    pull(80);  // a second drag meanwhile sends nothing
    answer();
    ASSERT_EQ(requestsTo(kHistory), 2u);
    EXPECT_EQ(member(requestsAt(kHistory)[1], "startIndex"), std::to_string(screen->transctionHistoryBMO->intEndIndex));

    service().setCannedReply(kHistory, service::Reply::json({{"error", "down"}}, 500));
    pull(60);
    answer();
    EXPECT_EQ(requestsTo(kHistory), 3u);
    EXPECT_FALSE(screen->isWebserviceCall) << "a failed page ends the call";
    service().clearCannedReply(kHistory);

    // A refresh under way: the loader drops the page at once, and paging goes on afterwards.
    screen->retriveTransactionRecords();
    pull(60);
    EXPECT_FALSE(screen->isWebserviceCall) << "the dropped page ends the call";
    answer();
    EXPECT_EQ(requestsTo(kHistory), 4u);
    pull(60);
    answer();
    EXPECT_EQ(requestsTo(kHistory), 5u);
}

// Send from the plus menu: the amount screen of the payment flow, 100 kr, the card, pay; the
// flow closes and the new payment shows at the end of the thread.
TEST_F(ConversationScreenTest, PaysHundredKronerFromTheMenuAndSeesItInTheThread) {
    ASSERT_TRUE(open(per()));
    tap("moneyMenu");
    plat::Clock::advance(MessageViewController::kPopoverDuration);
    quiet();
    ASSERT_TRUE(screen->isSelectPopOver);
    tap("SEND_MONEY_TEXT");
    plat::Clock::advance(MessageViewController::kPopoverDuration);
    quiet();
    EXPECT_FALSE(screen->viewPopOver) << "the menu closed";
    flow = std::dynamic_pointer_cast<plat::ui::NavigationController>(home()->presentedViewController());
    auto amount = flowTopAs<InitiatePaymentViewController>();
    ASSERT_TRUE(amount) << driver.screenText();
    EXPECT_EQ(amount->initiateP2PTransaction->transactionType, 7);
    EXPECT_TRUE(amount->isFromTransactionHistory);
    typeAmount("100");
    tap("NEXT_BUTTON_TEXT");
    ASSERT_TRUE(flowTopAs<P2PProcessViewController>()) << driver.screenText();
    const size_t loads = requestsTo(kHistory);
    tap("TOVAN_IT_BUTTON_TEXT");
    answer();
    EXPECT_EQ(requestsTo(kApprove), 1u);
    EXPECT_FALSE(flowShown()) << "a payment started in the conversation closes its flow";
    EXPECT_EQ(driver.topScreen(), screen.get());
    EXPECT_EQ(requestsTo(kHistory), loads + 1) << "the conversation reloads when it shows again";
    const auto last = rows().back();
    EXPECT_EQ(last->strCategory, "Sent");
    EXPECT_EQ(last->strType, "200");
    EXPECT_EQ(last->strTransactionAmount, "100.00");
    auto cell = cellOf<MessageSendCell>(last);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->transactionDetailBtn->hidden);

    // Its receipt: the details, then the receipt pushed; back from it keeps the list as it was.
    const size_t before = requestsTo(kHistory);
    ASSERT_TRUE(driver.tapView(cell->transactionDetailBtn)) << driver.lastError;
    answer();
    EXPECT_EQ(requestsTo(kDetail), 1u);
    auto receipt = std::dynamic_pointer_cast<PaymentHistoryDetailP2pViewController>(home()->topViewController());
    ASSERT_TRUE(receipt) << driver.screenText();
    EXPECT_EQ(receipt->transctionDetail->transaction, last);
    // Paid with the default card: its number and its scheme's logo, as the payment recorded them.
    EXPECT_EQ(receipt->paymentInfo->text(), "x.1234");
    EXPECT_EQ(receipt->cardInfo->imageName, "logo_visa_small");
    home()->popViewControllerAnimated(false);
    quiet();
    EXPECT_EQ(requestsTo(kHistory), before) << "back from a receipt does not reload";
}

// The conversation, its money menu and the payment screens it opens keep their content below
// the bars, and every text stands out from what lies under it.
TEST_F(ConversationScreenTest, ConversationAndItsPaymentScreensAreClearOfTheBars) {
    // The fixture shows text keys in place of texts: a key longer than its text may be cut.
    const auto problems = [this](const std::string& only = "") {
        std::string list;
        for (const auto& line : plat::ui::screenProblems(*window)) {
            const bool cutKey = line.rfind("cut: \"", 0) == 0 && line.find('_') != std::string::npos;
            if (!cutKey && line.rfind(only, 0) == 0) list += "\n  " + line;
        }
        return list;
    };
    ASSERT_TRUE(open(per()));
    ASSERT_TRUE(cellOf<MessageReceiveCell>(pendingRequest()));
    EXPECT_EQ(problems(), "") << "the conversation with a pending request";
    tap("moneyMenu");
    plat::Clock::advance(MessageViewController::kPopoverDuration);
    quiet();
    // The menu's strip blurs the header under it and its backdrop dims the thread on purpose:
    // neither is read, the menu's own rows are.
    EXPECT_EQ(problems(), "") << "the money menu";
    tap("SEND_MONEY_TEXT");
    plat::Clock::advance(MessageViewController::kPopoverDuration);
    quiet();
    flow = std::dynamic_pointer_cast<plat::ui::NavigationController>(home()->presentedViewController());
    ASSERT_TRUE(flowTopAs<InitiatePaymentViewController>()) << driver.screenText();
    typeAmount("100");
    EXPECT_EQ(problems("under a bar"), "") << "the amount screen";
    tap("NEXT_BUTTON_TEXT");
    ASSERT_TRUE(flowTopAs<P2PProcessViewController>()) << driver.screenText();
    EXPECT_EQ(problems(), "") << "the confirmation with its card";
}

// Request from a person without a profile: the check's alert, and the menu stays open.
TEST_F(ConversationScreenTest, RequestFromAPersonWithoutProfileIsRefusedInTheMenu) {
    auto sofie = std::make_shared<P2pUser>();
    sofie->strMobileNumber = "45678901";  // no profile yet
    sofie->strUserName = "Sofie Berg";
    sofie->strProfileId = "0";
    sofie->profileStatus = "100";
    ASSERT_TRUE(open(sofie));
    tap("moneyMenu");
    plat::Clock::advance(MessageViewController::kPopoverDuration);
    quiet();
    tap("REQUEST_MONEY_TEXT");
    EXPECT_EQ(visibleAlerts().size(), 1u);
    EXPECT_TRUE(screen->isSelectPopOver);
    EXPECT_FALSE(screen->presentedViewController());
}

// Accept of the person's pending request: the amount screen of the flow with the request,
// paid with the default card; the request becomes paid and shows so in the thread.
TEST_F(ConversationScreenTest, AcceptsARequestInTheThread) {
    ASSERT_TRUE(open(per()));
    auto request = pendingRequest();
    ASSERT_TRUE(request);
    auto cell = cellOf<MessageReceiveCell>(request);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->viewAcceptandReject->hidden);
    const auto path = *pathOf(request);
    const double pending = screen->tableViewHeightForRowAtIndexPath(*screen->tblSendMesage, path);

    ASSERT_TRUE(driver.tapView(cell->acceptRequest)) << driver.lastError;
    quiet();
    flow = std::dynamic_pointer_cast<plat::ui::NavigationController>(home()->presentedViewController());
    auto amount = flowTopAs<InitiatePaymentViewController>();
    ASSERT_TRUE(amount) << driver.screenText();
    EXPECT_EQ(amount->initiateP2PTransaction->transactionType, 9);
    EXPECT_EQ(amount->initiateP2PTransaction->transaction, request);
    answer();
    tap("NEXT_BUTTON_TEXT");
    ASSERT_TRUE(flowTopAs<P2PProcessViewController>()) << driver.screenText();
    tap("TOVAN_IT_BUTTON_TEXT");
    answer();
    ASSERT_EQ(requestsTo(kApprove), 1u);
    EXPECT_EQ(member(requestsAt(kApprove)[0], "requestPaymentId"), "R1001");
    EXPECT_EQ(ledger().entry("R1001")->status, "6");
    EXPECT_FALSE(flowShown());
    const auto paid = pendingRequest();
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->strTransactionStatus, "6");
    EXPECT_DOUBLE_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->tblSendMesage, *pathOf(paid)),
              pending - MessageViewController::kAcceptRejectHeight);
    EXPECT_TRUE(cellOf<MessageReceiveCell>(paid)->viewAcceptandReject->hidden);
}

// Reject asks first; "No" does nothing, "Yes" rejects at the service and the row shows the
// rejection without its buttons.
TEST_F(ConversationScreenTest, RejectsARequestInTheThreadAfterConfirming) {
    ASSERT_TRUE(open(per()));
    auto request = pendingRequest();
    ASSERT_TRUE(request);
    auto cell = cellOf<MessageReceiveCell>(request);
    ASSERT_TRUE(cell);

    ASSERT_TRUE(driver.tapView(cell->rejectRequest));
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"REJECT_PAYMENT_REQUEST_TITLE|REJECT_PAYMENT_REQUEST_SUBTITLE"});
    ASSERT_TRUE(driver.answerAlert("NO_TEXT"));
    quiet();
    EXPECT_EQ(requestsTo(kReject), 0u);

    // A refusal shows its error and changes nothing.
    service().setCannedReply(kReject, service::Reply::json({{"responseInfo", {{"responseCode", "1025"}}}}));
    ASSERT_TRUE(driver.tapView(cell->rejectRequest));
    ASSERT_TRUE(driver.answerAlert("YES_TEXT"));
    answer();
    EXPECT_EQ(visibleAlerts().size(), 1u);
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
    EXPECT_EQ(request->strTransactionStatus, "5");
    service().clearCannedReply(kReject);

    ASSERT_TRUE(driver.tapView(cell->rejectRequest));
    ASSERT_TRUE(driver.answerAlert("YES_TEXT"));
    answer();
    ASSERT_EQ(requestsTo(kReject), 2u);
    EXPECT_EQ(member(requestsAt(kReject)[1], "requestPaymentId"), "R1001");
    EXPECT_EQ(ledger().entry("R1001")->status, "7");
    EXPECT_EQ(request->strTransactionStatus, "7");
    auto shown = cellOf<MessageReceiveCell>(request);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->viewAcceptandReject->hidden);
    EXPECT_EQ(shown->transactionStatus->text(), "YOU_REJECTED_TEXT");
}

// Back leaves the conversation the way it was opened: popped from the people tab, the payment
// flow closed, the contact search closed with it, a notification's flow back home.
TEST_F(ConversationScreenTest, BackLeavesByHowTheConversationWasOpened) {
    // From the people tab.
    ASSERT_TRUE(open(per(), 15));
    const size_t depth = home()->viewControllers().size();
    ASSERT_TRUE(driver.tap("HOME_SCREEN_TITLE")) << driver.screenText();
    quiet();
    EXPECT_EQ(home()->viewControllers().size(), depth - 1);

    // After a payment of the people tab (type 3) and of a notification (type 11).
    for (int64_t type : {3, 11}) {
        SCOPED_TRACE(type);
        int homes = 0;
        auto token = plat::NotificationCenter::defaultCenter().addObserver(
            this, "gotoHome", [&homes](const plat::Notification&) { ++homes; });
        ASSERT_TRUE(open(per(), type));
        ASSERT_TRUE(flowShown());
        ASSERT_TRUE(driver.tap("HOME_SCREEN_TITLE"));
        quiet();
        EXPECT_FALSE(flowShown());
        EXPECT_EQ(homes, type == 11 ? 1 : 0);
        plat::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // From the contact search (type 1): the search, which presented the flow, closes too.
    auto search = std::make_shared<plat::ui::ViewController>();
    auto searchNavigation = std::make_shared<plat::ui::NavigationController>(search);
    topScreen()->presentViewControllerAnimatedCompletion(searchNavigation, false);
    quiet();
    auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(1, per());
    screen = std::dynamic_pointer_cast<MessageViewController>(
        plat::ui::Storyboard::storyboardWithNameBundle("P2PPayment")->instantiateViewControllerWithIdentifier("MessageViewController"));
    screen->setTransctionDetail(payment);
    search->presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), false);
    settle();
    answer();
    ASSERT_TRUE(driver.tap("HOME_SCREEN_TITLE"));
    quiet();
    EXPECT_FALSE(searchNavigation->presentingViewController());
    EXPECT_FALSE(home()->presentedViewController());
}

// A person who may not be written to: fraud or a deleted profile block the input (a deleted
// profile can still be paid); a settlement conversation and a payment resumed after the PIN
// screen have no menu.
TEST_F(ConversationScreenTest, BlockedPeopleAndFlowsWithoutMenu) {
    struct Case {
        const char* name;
        const char* accountStatus;
        const char* profileStatus;
        int64_t type;
        int32_t origin;
        bool inputOpen;
        bool menu;
        bool menuEnabled;
    };
    const std::vector<Case> cases = {
        {"ordinary", "", "", 15, 2, true, true, true},
        {"fraud", "200", "", 15, 2, false, true, false},
        {"deleted", "", "300", 15, 2, false, true, true},
        {"settlement", "", "", 12, 2, true, false, false},
        {"after the PIN screen", "", "", 3, 5, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto person = per();
        if (*c.accountStatus) person->accountStatus = c.accountStatus;
        if (*c.profileStatus) person->profileStatus = c.profileStatus;
        auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(c.type, person);
        payment->enumAplicationNavigation = c.origin;
        auto conversation = std::make_shared<MessageViewController>();
        conversation->setTransctionDetail(payment);
        conversation->loadViewIfNeeded();
        EXPECT_EQ(conversation->viewSendMessage->userInteractionEnabled, c.inputOpen);
        const auto item = conversation->navigationItem.rightBarButtonItem();
        EXPECT_EQ(item != nullptr, c.menu);
        if (item) {
            EXPECT_EQ(item->enabled, c.menuEnabled);
        }
    }
}

}  // namespace
}  // namespace tovan::test
