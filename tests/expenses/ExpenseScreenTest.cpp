/*
 * Drives the add expense screen through simulated taps and typing, and checks it against the local
 * service it talks to. The fixture loads group 301, puts an empty root controller in a window, and
 * openAdd presents the screen over it; the tests then look at the fields, the alerts, the working
 * ExpensesBO and the expenses stored in the service. Screen work is finished by moving the clock
 * or waiting for a condition, so a check made too early would see the old state. One test stands
 * apart and compares burden lists without any screen.
 */
#include <gtest/gtest.h>

#include "expenses/ExpenseScreens.h"
#include "expenses/ExpensesBO.h"
#include "expenses/ExpensesViewController.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "tests/groups/GroupFixture.h"

namespace tovan {
namespace {

// The add expense screen over "Hytteturen" of the local service, opened as the group
// screen's plus button opens it.
class ExpenseScreenTest : public test::GroupServiceTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the participant request below needs its service
        // running.
        GroupServiceTest::SetUp();
        registerExpenseScreens();
        GroupInfoBase row;
        row.strGroupId = "301";
        group = GroupBO::createGroupshareInstance(row);
        ASSERT_EQ(run([&](auto block) { group->webserviceCallgetAllParticipantForGroup(block); }).code, 0);
        window = std::make_shared<plat::ui::Window>(plat::ui::Rect{0, 0, 320, 568});
        root = plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Lets outstanding work finish while the screen and window still exist; only then are they
        // released, and the base fixture is taken down last.
        settle();
        screen.reset();
        window.reset();
        GroupServiceTest::TearDown();
    }
    void openAdd() {
        // The screen gets its settings and the user's participant before it is presented, so they
        // are in place when it loads.
        screen = std::make_shared<ExpensesViewController>();
        screen->setExpenseType(0);
        screen->setSelectScreenDetail(0);
        screen->setObjSeletedGroupParticipant(group->getLoginUser());
        root->presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), false);
        plat::Clock::advance(1);
        waitFor([&] { return service().requestCount() > 0; });  // the burden at load
    }
    // Taps each field before typing, since typing goes to the field that has the focus. Text is
    // added to what the field already holds. It returns void because the ASSERT macros require
    // that.
    void typeExpense(const char* amount, const char* description) {
        ASSERT_TRUE(driver.tap("expenseAmount")) << driver.lastError;
        driver.type(amount);
        ASSERT_TRUE(driver.tap("expenseDescription")) << driver.lastError;
        driver.type(description);
    }
    // Counts in the service's own world, so it shows what was really stored, whatever the screen
    // believes.
    size_t expensesInService() { return service().world().groups().group("301")->expenses.size(); }
    bool saveEnabled() const { return screen->navigationItem.rightBarButtonItem()->enabled; }

    std::shared_ptr<GroupBO> group;
    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> root;
    std::shared_ptr<ExpensesViewController> screen;
    plat::ui::Driver driver;
};

// The amount takes six digits, the description fifty units; save waits for both.
TEST_F(ExpenseScreenTest, FieldsAndSaveState) {
    openAdd();
    ASSERT_TRUE(driver.tap("expenseAmount")) << driver.lastError;
    driver.type("1234567");
    // The seventh digit is dropped and the first six stay.
    EXPECT_EQ(screen->amountField->text(), "123456");
    // An amount alone is not enough to save.
    EXPECT_FALSE(saveEnabled());
    ASSERT_TRUE(driver.tap("expenseDescription"));
    driver.type("   ");
    // Blanks alone do not count as a description.
    EXPECT_FALSE(saveEnabled());
    driver.type(std::string(60, 'x'));
    // The three blanks typed before still count towards the limit, so 47 of the 60 letters fit: 3
    // + 47 = 50.
    EXPECT_EQ(plat::utf16Length(screen->descriptionField->text()), 50u);
    EXPECT_TRUE(saveEnabled());
}

// A burden that changed at the service after the screen fetched it: the first save is refused
// and the split made again on the fresh burden; the second save goes through.
TEST_F(ExpenseScreenTest, StaleBurdenIsRefusedOnce) {
    openAdd();
    // 101 among four is 25.25 each, with no øre over. The refusal below therefore rests on the
    // changed burden alone, not on an øre of this expense.
    typeExpense("101", "Mat");
    // Meanwhile Per adds 1.00 among Per, Ingrid and Sofie; Per takes the leftover øre.
    const plat::Json perAdds = {
        {"groupId", "301"}, {"splitBillParticipantId", "3012"}, {"expenseAmount", "1.00"}, {"distributionMode", "100"},
        {"burden", "3012#0.01"},
        {"splitBillExpenseUserMappingViewDTOLst",
         {{{"splitBillParticipantId", "3012"}, {"amount", "0.34"}, {"isActive", "true"}},
          {{"splitBillParticipantId", "3013"}, {"amount", "0.33"}, {"isActive", "true"}},
          {{"splitBillParticipantId", "3014"}, {"amount", "0.33"}, {"isActive", "true"}}}},
        {"splitBillGroupBurdenViewDTOLst", {{{"participantID", "3012"}, {"groupID", "301"}, {"amount", "0.01"}}}}};
    // Goes straight to the service's world, so the open screen hears nothing of it. 3 × 0.33 is
    // 0.99, and the last øre lands on 3012, which changes the burden the screen fetched earlier.
    ASSERT_EQ(service().world().groups().addExpense("41234567", perAdds).code, 9000);
    // Counted after Per's expense, so any growth from here on comes from the screen.
    const size_t before = expensesInService();

    ASSERT_TRUE(driver.tap("saveExpense"));
    waitFor([&] { return driver.alert() != nullptr; });
    EXPECT_NE(driver.screenText().find("CONFIRMATION_MESSAGE_DISTRIBUTION_INVALID"), std::string::npos);
    // The alert alone is not proof of a refusal; the service must not have stored anything either.
    EXPECT_EQ(expensesInService(), before);
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;

    // Nothing is typed again: the amount and description survive the refusal, and the same button
    // now saves on the fresh burden.
    ASSERT_TRUE(driver.tap("saveExpense")) << driver.lastError;
    waitFor([&] { return expensesInService() == before + 1; });
    const auto added = service().world().groups().group("301")->expenses.back();
    EXPECT_EQ(added.name, "Mat");
    EXPECT_EQ(added.oere, 10100);
    // Whole kroner among four leave no øre over.
    EXPECT_TRUE(added.burden.empty());
    EXPECT_EQ(added.shares.size(), 4u);
}

// Changing the amount of an expense split by amounts resets the split to equal, once asked.
TEST_F(ExpenseScreenTest, AmountChangeResetsASplitByAmounts) {
    openAdd();
    typeExpense("100", "Ved");
    ASSERT_TRUE(driver.tap("splitType")) << driver.lastError;
    // The clock moves on after the tap so that the split screen is in place before its segment is
    // looked for.
    plat::Clock::advance(1);
    ASSERT_TRUE(driver.selectSegment("Kr")) << driver.lastError;
    // Only two of the four fields are filled, and 60 + 40 covers the 100. The rows left without an
    // amount become inactive, which is why two active participants are expected below.
    for (const auto& [field, amount] : {std::pair{"splitField0", "60"}, std::pair{"splitField1", "40"}}) {
        ASSERT_TRUE(driver.tap(field)) << driver.lastError;
        driver.type(amount);
    }
    ASSERT_TRUE(driver.tap("doneSplit")) << driver.lastError;
    plat::Clock::advance(1);
    ASSERT_EQ(screen->expensesBO->intDisbutionValue, ExpensesBO::kByAmounts);
    EXPECT_EQ(screen->expensesBO->getActiveParticipants().size(), 2u);

    ASSERT_TRUE(driver.tap("expenseAmount"));
    // The digit is added to the 100 already there, making 1000, and this first change already
    // raises the question.
    driver.type("0");
    ASSERT_TRUE(driver.alert() != nullptr);
    EXPECT_NE(driver.screenText().find("EXPENSE_MODIFIED_ALERT_TEXT"), std::string::npos);
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
    // Accepting brings back more than the mode: all four rows are active again, also the two that
    // the split by amounts had left out.
    EXPECT_EQ(screen->expensesBO->intDisbutionValue, ExpensesBO::kEqual);
    EXPECT_EQ(screen->expensesBO->getActiveParticipants().size(), 4u);
    EXPECT_EQ((*screen->expensesBO->arrExpensesDistribution[0])["amount"], "250");  // 1000 among four
}

// Shares that reach save by any road are checked again there: a third decimal, which the
// service refuses, is never sent; the person hears why at once.
TEST_F(ExpenseScreenTest, SaveSendsOnlySharesInWholeOere) {
    openAdd();
    typeExpense("100", "Ved");
    // Outstanding work is finished before the rows are overwritten, so that a late answer cannot
    // replace the shares set by hand.
    settle();
    // Writes to the screen's working expense directly, past the input fields and the checks made
    // there.
    auto& working = *screen->expensesBO;
    working.intDisbutionValue = ExpensesBO::kByAmounts;
    // 33.333 + 33.333 + 33.334 is exactly 100, so the sum gives no ground for a refusal; only the
    // third decimal does. The fourth row is switched off.
    const char* shares[] = {"33.333", "33.333", "33.334", "0"};
    ASSERT_EQ(working.arrExpensesDistribution.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        (*working.arrExpensesDistribution[i])["amount"] = shares[i];
        (*working.arrExpensesDistribution[i])["isActive"] = i < 3 ? "true" : "false";
    }
    const size_t before = expensesInService();
    // Cleared right before the tap, so the count of 0 below speaks of the save alone.
    service().clearRequestLog();
    ASSERT_TRUE(driver.tap("saveExpense")) << driver.lastError;
    waitFor([&] { return driver.alert() != nullptr; });
    EXPECT_NE(driver.screenText().find("INVALID_AMOUNT"), std::string::npos) << driver.screenText();
    // Gives a request that might still be on its way time to arrive before the count is read.
    settle();
    EXPECT_EQ(service().requestCount(), 0u) << "nothing was sent";
    EXPECT_EQ(expensesInService(), before);
}

// The burden comparison is on sorted copies: the working list keeps its order by burden.
TEST(ExpenseBurdenComparison, ComparesWithoutReordering) {
    // Kept in order of burden, 0 before 1, whereas fresh holds the same two entries in order of
    // id.
    std::optional<std::vector<GroupBurdenEntry>> working =
        std::vector<GroupBurdenEntry>{{"3013", "301", 0}, {"3011", "301", 1}};
    const std::optional<std::vector<GroupBurdenEntry>> fresh =
        std::vector<GroupBurdenEntry>{{"3011", "301", 1}, {"3013", "301", 0}};
    EXPECT_TRUE(ExpensesViewController::checkEqualsWithBurdenArrayWithBurdenList(fresh, working));
    // 3013 must still be in front: if the comparison sorted the list itself, 3011 would stand here
    // and the next leftover øre could go to the wrong member.
    EXPECT_EQ(working->front().participantID, "3013");
    EXPECT_TRUE(ExpensesViewController::checkEqualsWithBurdenArrayWithBurdenList(std::nullopt, std::nullopt));
    EXPECT_TRUE(ExpensesViewController::checkEqualsWithBurdenArrayWithBurdenList(std::vector<GroupBurdenEntry>{},
                                                                                  std::vector<GroupBurdenEntry>{}));
    // A missing list equals another missing list, but never a list with entries.
    EXPECT_FALSE(ExpensesViewController::checkEqualsWithBurdenArrayWithBurdenList(fresh, std::nullopt));
    // Same members, but 3013 has gone from 0 to 1: a changed amount alone makes the lists differ.
    const std::optional<std::vector<GroupBurdenEntry>> moved =
        std::vector<GroupBurdenEntry>{{"3011", "301", 1}, {"3013", "301", 1}};
    EXPECT_FALSE(ExpensesViewController::checkEqualsWithBurdenArrayWithBurdenList(moved, working));
}

}  // namespace
}  // namespace tovan
