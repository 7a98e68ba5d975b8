#include "people/PeopleViewController.h"

#include <gtest/gtest.h>

#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/MessageViewController.h"
#include "people/P2PPaymentManager.h"
#include "people/P2pUser.h"
#include "people/TransactionListCustomCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "service/world/P2PLedger.h"
#include "shell/AppDelegate.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellScreens.h"
#include "ui/UISearchBarDisabledCP.h"
#include "tests/people/PeopleTabFixture.h"
#include "tests/support/ServicePaths.h"

namespace tovan {
namespace {

using plat::ui::IndexPath;
namespace SwipeDirection = plat::ui::SwipeDirection;

class PeopleTabTest : public test::PeopleTabFixture {
protected:
    std::vector<std::pair<std::string, std::string>> pageWindows() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : requestsAt(test::kRecentPeople)) {
            const plat::Json body = plat::Json::parse(r.body);
            if (body.value("searchText", "").empty()) out.emplace_back(body["startIndex"], body["endIndex"]);
        }
        return out;
    }
};

// The list pages when a drag ends near its end, and asks no page beyond the people the service holds.
TEST_F(PeopleTabTest, ADragThatEndsNearTheEndAsksTheNextPageUntilAllPeopleAreShown) {
    const int64_t people = service::P2PLedger::kDemoHistoryPeople + 1;
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(screen->totalNumberTransaction, people);
    ASSERT_EQ(screen->listofTransaction.size(), 11u);

    // A drag that ends far from the end asks nothing.
    dragBy(-40);
    EXPECT_EQ(pageWindows().size(), 1u);

    const std::vector<std::pair<std::string, std::string>> expected = {{"0", "10"}, {"11", "21"}, {"22", "32"}};
    for (size_t shown : {22u, 31u}) {
        dragToEnd();
        ASSERT_TRUE(test::runMainUntil([&] { return screen->listofTransaction.size() == shown; }))
            << screen->listofTransaction.size();
        settle();
    }
    EXPECT_EQ(pageWindows(), expected);
    EXPECT_EQ(table().numberOfRowsInSection(0), people);

    // All people are shown: a drag to the end asks nothing more.
    dragToEnd();
    settle();
    EXPECT_EQ(pageWindows().size(), 3u);
}

// A drag released with the strip half shown ends with it shown or away, by the last movement.
TEST_F(PeopleTabTest, AHalfShownStripSnapsByTheLastMovement) {
    ASSERT_NO_FATAL_FAILURE(load());
    struct Case {
        const char* name;
        double from;
        double dy;  // finger movement: negative moves the content up
        double rest;
    };
    const Case cases[] = {{"moving up", -133, -60, 0}, {"moving down", 0, 60, -133}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table().setContentOffset({0, c.from});
        dragBy(c.dy);
        EXPECT_EQ(table().contentOffset().y, c.rest);
    }
}

// The home tab bar's first tab is the people tab; on appearing it asks the home tab bar for
// the user's line, and the answer reloads its people.
TEST_F(PeopleTabTest, TheFirstTabOfTheHomeTabBarIsThePeopleTabAndLoadsOnAppearing) {
    registerShellScreens();
    auto home = std::dynamic_pointer_cast<HomeTabBarController>(
        plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")->instantiateViewControllerWithIdentifier(
            "HomeTabBarController"));
    ASSERT_TRUE(home);
    home->homeActionSelector = 1;
    auto root = std::make_shared<plat::ui::NavigationController>(home);
    window->setRootViewController(root);
    AppDelegate::sharedDelegate().navigationController = root;
    ASSERT_EQ(home->viewControllers().size(), 3u);
    auto people = std::dynamic_pointer_cast<PeopleViewController>(home->viewControllers()[0]);
    ASSERT_TRUE(people);
    EXPECT_EQ(people->storyboardIdentifier, "PeopleViewController");
    EXPECT_TRUE(people->customCollectionViewController);
    EXPECT_FALSE(std::dynamic_pointer_cast<PeopleViewController>(home->viewControllers()[1]));

    home->setSelectedIndex(0);
    ASSERT_TRUE(test::runMainUntil([&] {
        plat::Clock::advance(0.1);
        return people->listofTransaction.size() == 11;
    }, 30.0));
    settle();
    EXPECT_EQ(people->totalNumberTransaction, service::P2PLedger::kDemoHistoryPeople + 1);
    AppDelegate::sharedDelegate().removeAllAlert();
    plat::Clock::advance(1);
}

// Left on a received request that waits opens two buttons' width, any other swipe one; a
// second swipe anywhere only closes the open row.
TEST_F(PeopleTabTest, SwipesOpenOneRowAtATimeByTheRowsKind) {
    ASSERT_NO_FATAL_FAILURE(load());
    struct Case {
        const char* row;
        unsigned direction;
        double offset;
    };
    const Case cases[] = {{"Per Olsen", SwipeDirection::Left, -140},
                          {"Øystein Haugen", SwipeDirection::Left, -70},
                          {"Per Olsen", SwipeDirection::Right, 70},
                          {"Øystein Haugen", SwipeDirection::Right, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.direction == SwipeDirection::Left ? " left" : " right"));
        ASSERT_TRUE(driver.swipe(c.row, c.direction)) << driver.lastError;
        EXPECT_EQ(cellOf(c.row)->centerView->constant, c.offset);
        EXPECT_TRUE(screen->isCellOpen);
        // A swipe on another row closes this one and opens nothing.
        ASSERT_TRUE(driver.swipe("Bjørn Dahl", SwipeDirection::Left)) << driver.lastError;
        EXPECT_EQ(cellOf(c.row)->centerView->constant, 0);
        EXPECT_EQ(cellOf("Bjørn Dahl")->centerView->constant, 0);
        EXPECT_FALSE(screen->isCellOpen);
    }
    // Scrolling closes an open row too.
    ASSERT_TRUE(driver.swipe("Per Olsen", SwipeDirection::Left));
    dragBy(-10);
    EXPECT_FALSE(screen->isCellOpen);
    EXPECT_EQ(cellOf("Per Olsen")->centerView->constant, 0);
}

// A row tap opens the conversation, view only, from the people tab; the row counts as read
// at once, the tab's badge only after the next refresh.
TEST_F(PeopleTabTest, ARowTapOpensTheConversationWithThatPerson) {
    ASSERT_NO_FATAL_FAILURE(load());
    const int64_t unread = screen->totalPendingTrasnaction;
    EXPECT_GT(unread, 0);
    EXPECT_EQ(badge(), std::to_string(unread));
    auto per = rowOf("Per Olsen");
    ASSERT_TRUE(per);
    EXPECT_EQ(per->unreadCount, 1);

    ASSERT_TRUE(driver.tap("Per Olsen")) << driver.lastError;
    plat::Clock::advance(1);
    auto* conversation = dynamic_cast<MessageViewController*>(navigation->topViewController().get());
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(conversation->transctionDetail);
    EXPECT_EQ(conversation->transctionDetail->transactionType, 15);
    EXPECT_EQ(conversation->transctionDetail->enumAplicationNavigation, 2);
    EXPECT_EQ(conversation->transctionDetail->p2pUser, per->p2pUser);
    EXPECT_EQ(per->unreadCount, 0);
    EXPECT_EQ(badge(), std::to_string(unread));

    // The next refresh brings the service's count.
    navigation->popViewControllerAnimated(false);
    plat::Clock::advance(1);
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(badge(), std::to_string(screen->totalPendingTrasnaction));
}

// Rejecting asks first; the service's answer decides whether the row turns into a rejected
// request (no pending mark, the request button offered again) or stays as it was.
TEST_F(PeopleTabTest, RejectingAWaitingRequestAsksFirstAndKeepsTheRowOnAFailedAnswer) {
    constexpr const char* kReject = "payment/rejectRequestPayment";
    ASSERT_NO_FATAL_FAILURE(load());
    auto per = rowOf("Per Olsen");
    ASSERT_TRUE(per);
    auto reject = [&](const char* answer) {
        ASSERT_TRUE(driver.swipe("Per Olsen", SwipeDirection::Left)) << driver.lastError;
        ASSERT_TRUE(driver.tap("REJECT_TEXT")) << driver.lastError;
        auto alert = driver.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), "REJECT_PAYMENT_REQUEST_TITLE");
        EXPECT_EQ(alert->alertMessage(), "REJECT_PAYMENT_REQUEST_SUBTITLE");
        ASSERT_TRUE(driver.answerAlert(answer)) << driver.lastError;
        plat::Clock::advance(1);  // the alert goes away before its answer runs
        EXPECT_FALSE(screen->isCellOpen);
    };

    reject("NO_TEXT");
    EXPECT_EQ(requestsTo(kReject), 0u);

    // A refused rejection is not one of the errors the tab speaks of: the row stays waiting.
    service().setCannedReply(kReject, service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}));
    reject("YES_TEXT");
    waitFor([&] { return requestsTo(kReject) == 1; });
    plat::Clock::advance(1);
    EXPECT_EQ(per->transaction->strTransactionStatus, "5");
    EXPECT_FALSE(driver.alert());
    EXPECT_FALSE(cellOf("Per Olsen")->pendIngTransaction->hidden);

    service().clearCannedReply(kReject);
    reject("YES_TEXT");
    waitFor([&] { return requestsTo(kReject) == 2; });
    plat::Clock::advance(1);
    EXPECT_EQ(plat::Json::parse(requestsAt(kReject).back().body)["requestPaymentId"], "R1001");
    EXPECT_EQ(per->transaction->strTransactionStatus, "7");
    auto cell = cellOf("Per Olsen");
    EXPECT_TRUE(cell->pendIngTransaction->hidden);
    ASSERT_TRUE(driver.swipe("Per Olsen", SwipeDirection::Left));
    EXPECT_EQ(cell->centerView->constant, -70);
    EXPECT_FALSE(cell->requestMoneybtn->hidden);
    EXPECT_TRUE(cell->rejectMoneyRequest->hidden);
}

// Each row button opens the amount screen with the payment of its kind, from the people tab.
TEST_F(PeopleTabTest, RowButtonsOpenTheAmountScreenForTheirKindOfPayment) {
    ASSERT_NO_FATAL_FAILURE(load());
    struct Case {
        const char* row;
        unsigned direction;
        const char* button;
        int64_t type;
    };
    const Case cases[] = {{"Per Olsen", SwipeDirection::Right, "SEND_TEXT", 3},
                          {"Øystein Haugen", SwipeDirection::Left, "REQUEST_TEXT", 4},
                          {"Per Olsen", SwipeDirection::Left, "ACCEPT_TEXT", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(driver.swipe(c.row, c.direction)) << driver.lastError;
        ASSERT_TRUE(driver.tap(c.button)) << driver.lastError;
        plat::Clock::advance(1);
        EXPECT_FALSE(screen->isCellOpen);
        auto presented = std::dynamic_pointer_cast<plat::ui::NavigationController>(navigation->presentedViewController());
        ASSERT_TRUE(presented);
        auto* amount = dynamic_cast<InitiatePaymentViewController*>(presented->topViewController().get());
        ASSERT_TRUE(amount);
        auto payment = amount->initiateP2PTransaction;
        ASSERT_TRUE(payment);
        EXPECT_EQ(payment->transactionType, c.type);
        EXPECT_EQ(payment->enumAplicationNavigation, 3);
        EXPECT_EQ(payment->p2pUser, rowOf(c.row)->p2pUser);
        if (c.type == 5) {
            EXPECT_EQ(payment->transaction, rowOf(c.row)->transaction);
        } else {
            EXPECT_NE(payment->transaction, rowOf(c.row)->transaction);
        }
        navigation->dismissViewControllerAnimatedCompletion(false);
        plat::Clock::advance(1);
    }
}

// A blocked person gets the fraud message instead of the amount screen, for every kind.
TEST_F(PeopleTabTest, BlockedPeopleGetTheFraudMessageInsteadOfTheAmountScreen) {
    ASSERT_NO_FATAL_FAILURE(load());
    rowOf("Per Olsen")->p2pUser->accountStatus = "200";
    rowOf("Øystein Haugen")->p2pUser->profileStatus = "200";
    struct Case {
        const char* row;
        unsigned direction;
        const char* button;
    };
    const Case cases[] = {{"Per Olsen", SwipeDirection::Right, "SEND_TEXT"},
                          {"Per Olsen", SwipeDirection::Left, "ACCEPT_TEXT"},
                          {"Øystein Haugen", SwipeDirection::Left, "REQUEST_TEXT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(driver.swipe(c.row, c.direction)) << driver.lastError;
        ASSERT_TRUE(driver.tap(c.button)) << driver.lastError;
        auto alert = driver.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertMessage(), "FRAUD_MESSAGE");
        EXPECT_FALSE(navigation->presentedViewController());
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
        plat::Clock::advance(1);
    }
}

// Search mode hides the strip and the navigation bar, filters the people shown as the user
// types, asks no further page however far the list is dragged, and gives the whole list
// back when it closes.
TEST_F(PeopleTabTest, SearchModeFiltersThePeopleAndGivesTheListBackWhenItCloses) {
    ASSERT_NO_FATAL_FAILURE(load());
    const size_t all = screen->listofTransaction.size();
    ASSERT_TRUE(driver.tap("searchButton")) << driver.lastError;
    plat::Clock::advance(1);
    EXPECT_TRUE(screen->isSearchStart);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(screen->menuCollectionView->hidden);
    EXPECT_TRUE(screen->btnCancel->enabled);
    // The keyboard came up with the focused field; the list ends above it.
    const double keyboardTop = window->frame.size.height - plat::ui::Application::sharedApplication().keyboardHeight;
    EXPECT_EQ(screen->tblTransaction->frame.maxY(), keyboardTop);

    ASSERT_TRUE(driver.type("åse")) << driver.lastError;
    ASSERT_EQ(screen->listofTransaction.size(), 1u);
    EXPECT_EQ(screen->listofTransaction[0]->p2pUser->strUserName, "Åse Lien");
    EXPECT_NE(driver.screenText().find("label \"Åse Lien\""), std::string::npos) << driver.screenText();
    // A row swiped open on the local hits stays open when the service's hits draw the list again.
    ASSERT_TRUE(driver.swipe("Åse Lien", SwipeDirection::Right)) << driver.lastError;
    const size_t searches = requestsTo(test::kRecentPeople);
    plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);
    waitFor([&] { return requestsTo(test::kRecentPeople) > searches; });
    settle();
    EXPECT_TRUE(screen->isCellOpen);
    EXPECT_EQ(cellOf("Åse Lien")->centerView->constant, 70);
    EXPECT_NE(driver.screenText().find("button \"SEND_TEXT\""), std::string::npos) << driver.screenText();
    ASSERT_TRUE(driver.swipe("Åse Lien", SwipeDirection::Right)) << driver.lastError;
    EXPECT_FALSE(screen->isCellOpen);

    // Nobody matches: the empty-list view speaks of no hits.
    ASSERT_TRUE(driver.type("x")) << driver.lastError;
    EXPECT_TRUE(screen->listofTransaction.empty());
    EXPECT_EQ(screen->noSearchRecordFoundLable->text(), "NO_RECORD_FOUND_TEXT");
    EXPECT_TRUE(screen->noSearchIcon->hidden);
    ASSERT_TRUE(driver.backspace(4));
    EXPECT_EQ(screen->listofTransaction.size(), all);
    const size_t pages = requestsTo(test::kRecentPeople);
    dragToEnd();
    dragBy(-200);
    EXPECT_EQ(requestsTo(test::kRecentPeople), pages) << "no page while searching";

    ASSERT_TRUE(driver.tap("cancelSearch")) << driver.lastError;
    plat::Clock::advance(1);
    EXPECT_FALSE(screen->isSearchStart);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(screen->menuCollectionView->hidden);
    EXPECT_EQ(screen->userSearchBar->text(), "");
    EXPECT_EQ(screen->tableViewBottom->constant, 0);
    EXPECT_EQ(screen->listofTransaction.size(), all);
    EXPECT_FALSE(screen->peoplePaymentInfo->searchTransactionArray.has_value());
}

// What the search field takes: names up to 30 characters, anything with a digit up to 8,
// other texts at any length, never a lone blank.
TEST_F(PeopleTabTest, TheSearchFieldTakesNamesAndNumbersUpToTheirLengths) {
    struct Case {
        std::string field;
        std::string typed;
        bool taken;
    };
    const std::string name30(30, 'a');
    const Case cases[] = {{"", " ", false},
                          {"", "a", true},
                          {name30.substr(1), "a", true},
                          {name30, "a", false},
                          {"a", "1", true},
                          {"1234567", "8", true},
                          {"12345678", "9", false},
                          {"a@b", std::string(40, 'c'), true},
                          {"Åse Lie", "n", true}};
    auto& bar = *screen->userSearchBar;
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.field + "' + '" + c.typed + "'");
        bar.setText(c.field);
        EXPECT_EQ(screen->searchBarShouldChangeTextInRangeReplacementText(bar, {c.field.size(), 0}, c.typed), c.taken);
    }
}

// A pull reloads the list from the top; a pull while a page is still loading is dropped by
// the loader, and its spinner ends at once rather than turning for ever.
TEST_F(PeopleTabTest, APullReloadsTheListAndADroppedPullEndsItsSpinner) {
    ASSERT_NO_FATAL_FAILURE(load());
    dragToEnd();  // the next page is under way
    ASSERT_TRUE(driver.pull("")) << driver.lastError;
    EXPECT_FALSE(screen->refreshControl->isRefreshing());
    waitFor([&] { return screen->listofTransaction.size() == 22; });
    plat::Clock::advance(1);
    EXPECT_EQ(pageWindows().size(), 2u);

    ASSERT_TRUE(driver.pull("")) << driver.lastError;
    EXPECT_TRUE(screen->refreshControl->isRefreshing());
    waitFor([&] { return !screen->refreshControl->isRefreshing(); });
    plat::Clock::advance(1);
    EXPECT_EQ(pageWindows().back(), std::make_pair(std::string("0"), std::string("10")));
    EXPECT_EQ(screen->listofTransaction.size(), 11u);
}

// A newcomer with nobody in the list yet reads why, and a pull there, on the explanation or
// on the list, refreshes as on a list of people: whoever has paid her since shows up.
TEST_F(PeopleTabTest, APullOnTheEmptyListRefreshesIt) {
    const plat::Json nobody = {{"total", "0"}, {"totalUnreadCount", "0"}, {"users", plat::Json::array()}};
    plat::Json reply = nobody;
    reply["responseInfo"] = {{"responseCode", "9000"}};
    reply["result"] = nobody;
    service().setCannedReply(test::kRecentPeople, service::Reply::json(reply));
    screen->callWebserviceForLatestTransaction();
    waitFor([&] { return requestsTo(test::kRecentPeople) == 1 && !screen->viewNorecordFound->hidden; });
    plat::Clock::advance(1);
    EXPECT_TRUE(screen->listofTransaction.empty());
    EXPECT_TRUE(driver.shows("NO_PEOPLE_TEXT")) << driver.screenText();
    for (const auto& problem : plat::ui::screenProblems(*window)) ADD_FAILURE() << problem;

    service().clearCannedReply(test::kRecentPeople);
    ASSERT_TRUE(driver.pull("noPeople")) << driver.lastError;
    waitFor([&] { return !screen->listofTransaction.empty(); });
    plat::Clock::advance(1);
    EXPECT_EQ(requestsTo(test::kRecentPeople), 2u);
    EXPECT_TRUE(screen->viewNorecordFound->hidden);
    EXPECT_FALSE(screen->refreshControl->isRefreshing());
}

// A failed refresh is silent unless it is one of the errors that must be acted on: the rows
// and the badge stay, and the rows still work. Before any load succeeded a search does nothing.
TEST_F(PeopleTabTest, AFailedRefreshKeepsTheRowsAndTheirActions) {
    service().setCannedReply(test::kRecentPeople, service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}));
    screen->callWebserviceForLatestTransaction();
    waitFor([&] { return requestsTo(test::kRecentPeople) == 1 && !plat::ui::Application::sharedApplication().networkActivityIndicatorVisible; });
    plat::Clock::advance(1);
    EXPECT_FALSE(driver.alert());
    EXPECT_FALSE(screen->peoplePaymentInfo);
    screen->transcationSearch("Per");
    EXPECT_TRUE(screen->listofTransaction.empty());

    service().clearCannedReply(test::kRecentPeople);
    ASSERT_NO_FATAL_FAILURE(load());
    const auto shown = screen->listofTransaction;
    const std::string badgeBefore = badge();
    service().setCannedReply(test::kRecentPeople, service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}));
    screen->callWebserviceForLatestTransaction();
    waitFor([&] { return requestsTo(test::kRecentPeople) == 3 && !plat::ui::Application::sharedApplication().networkActivityIndicatorVisible; });
    plat::Clock::advance(1);
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(screen->listofTransaction, shown);
    EXPECT_EQ(badge(), badgeBefore);
    ASSERT_TRUE(driver.swipe("Per Olsen", SwipeDirection::Right)) << driver.lastError;
    ASSERT_TRUE(driver.tap("SEND_TEXT")) << driver.lastError;
    plat::Clock::advance(1);
    EXPECT_TRUE(navigation->presentedViewController());
}

// The server search's failure is shown; the people found among the rows held stay.
TEST_F(PeopleTabTest, AFailedServerSearchIsShownAndTheLocalHitsStay) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_TRUE(driver.tap("searchButton")) << driver.lastError;
    plat::Clock::advance(1);
    service().setCannedReply(test::kRecentPeople, service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}));
    ASSERT_TRUE(driver.type("Per")) << driver.lastError;
    ASSERT_EQ(screen->listofTransaction.size(), 1u);
    plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);
    waitFor([&] { return driver.alert() != nullptr; });
    EXPECT_EQ(plat::Json::parse(requestsAt(test::kRecentPeople).back().body)["searchText"], "Per");
    EXPECT_EQ(driver.alert()->alertMessage(), "ERROR_CODE_1024");
    ASSERT_EQ(screen->listofTransaction.size(), 1u);
    EXPECT_EQ(screen->listofTransaction[0]->p2pUser->strUserName, "Per Olsen");
}

// A list shorter than the space below the strip keeps the strip shown when pulled upward.
TEST_F(PeopleTabTest, AShortListKeepsTheStripShown) {
    plat::Json users = plat::Json::array();
    for (const char* name : {"Per Olsen", "Ingrid Hansen"})
        users.push_back({{"profileId", name[0] == 'P' ? "2001" : "2002"}, {"name", name},
                         {"mobileNumber", Utils::encryptData(name[0] == 'P' ? kPer : kIngrid)},
                         {"category", "Received"}, {"type", "100"}, {"message", "Hei"}});
    service().setCannedReply(test::kRecentPeople, service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                          {"result", {{"users", users}, {"total", 2}, {"totalUnreadCount", 0}}}}));
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_EQ(screen->listofTransaction.size(), 2u);
    dragBy(-100);
    EXPECT_EQ(table().contentOffset().y, -PeopleViewController::kMenuHeight);
    EXPECT_FALSE(screen->menuCollectionView->hidden);
    EXPECT_EQ(badge(), "none") << "no unread messages, no badge";
}

}  // namespace
}  // namespace tovan
