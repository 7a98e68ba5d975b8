#include <gtest/gtest.h>

#include "expenses/ExpenseScreens.h"
#include "expenses/ExpencesDetailViewController.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "platform/base/Localization.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "tests/groups/GroupFixture.h"

namespace tovan {
namespace {

// A participant's expense details in a demo group of the local service, pushed as the group
// screen's pivot pushes them.
class ExpenseDetailsTest : public test::GroupServiceTest {
protected:
    void SetUp() override {
        GroupServiceTest::SetUp();
        registerExpenseScreens();
        window = std::make_shared<plat::ui::Window>(plat::ui::Rect{0, 0, 320, 568});
        root = plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        settle();
        screen.reset();
        window.reset();
        GroupServiceTest::TearDown();
    }
    void openPageOf(const std::string& groupId, const std::string& participantId) {
        GroupInfoBase row;
        row.strGroupId = groupId;
        group = GroupBO::createGroupshareInstance(row);
        ASSERT_EQ(run([&](auto block) { group->webserviceCallgetAllParticipantForGroup(block); }).code, 0);
        screen = std::make_shared<ExpencesDetailViewController>();
        screen->setObjSeletedGroupParticipant(group->getParticpantByParticipantId(participantId));
        screen->setScreenExpense(0);
        root->pushViewControllerAnimated(screen, false);
        plat::Clock::advance(1);
        waitFor([&] { return !screen->objSeletedGroupParticipant->arrExpenses.empty(); });
    }
    bool canDelete(int64_t section) {
        return screen->tableViewCanEditRowAtIndexPath(*screen->tblExpencesList, {section, 0});
    }
    bool doneAtService(const std::string& participantId) {
        const auto stored = service().world().groups().group(group->strGroupId);
        for (const auto& p : stored->participants)
            if (p.participantId == participantId) return p.hasSettled;
        return false;
    }

    std::shared_ptr<GroupBO> group;
    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> root;
    std::shared_ptr<ExpencesDetailViewController> screen;
    plat::ui::Driver driver;
};

// The admin on another member's page: the confirm section, worded for that member, deleting,
// and the declaration sent for that member; the value recorded is the one sent.
TEST_F(ExpenseDetailsTest, AdminDeclaresAnotherMemberDone) {
    plat::Localization::setEchoKeys(false);
    plat::Localization::loadTable(std::string(TOVAN_SOURCE_DIR) + "/resources/strings/en.json");
    openPageOf("301", "3012");  // Per paid "Ved"
    const std::string name = screen->objSeletedGroupParticipant->strGroupUserDisplayName;
    ASSERT_FALSE(name.empty());
    const std::string shown = driver.screenText();
    EXPECT_NE(shown.find(name + " is done adding expenses"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("I'm done"), std::string::npos) << "not in the admin's own words\n" << shown;
    EXPECT_TRUE(screen->navigationItem.rightBarButtonItem() != nullptr);
    EXPECT_TRUE(canDelete(1));
    EXPECT_FALSE(canDelete(0));
    ASSERT_TRUE(driver.tap("doneSwitch")) << driver.lastError;
    waitFor([&] { return doneAtService("3012"); });
    EXPECT_TRUE(screen->objSeletedGroupParticipant->isSettled);
    EXPECT_EQ(lastBodyAt("SplitBillParticipants/markAsSettled")["splitBillParticipantId"], "3012");
    EXPECT_EQ(screen->navigationItem.rightBarButtonItem(), nullptr);  // done: no more adding for Per
    EXPECT_TRUE(canDelete(1));                                         // but the admin still deletes
}

// A member who is not the admin: on another's page nothing is offered; once everybody is done
// ("Middagsklubben") neither the switch nor deleting is there.
TEST_F(ExpenseDetailsTest, RightsOfAMemberAndAfterSettlementStarted) {
    openPageOf("302", "3021");  // Lars's page, seen by the user
    EXPECT_FALSE(screen->isSettlementDone);
    EXPECT_EQ(screen->navigationItem.rightBarButtonItem(), nullptr);
    EXPECT_FALSE(canDelete(0));
    EXPECT_FALSE(canDelete(1));
    EXPECT_EQ(driver.screenText().find("doneSwitch"), std::string::npos);
}

// The last member's declaration starts the settlement: it asks first, and "Cancel" sends
// nothing. On her own page the question speaks to her; the admin declaring the last other
// member done is asked about that member, by name.
TEST_F(ExpenseDetailsTest, LastMemberConfirms) {
    plat::Localization::setEchoKeys(false);
    plat::Localization::loadTable(std::string(TOVAN_SOURCE_DIR) + "/resources/strings/en.json");
    const struct {
        const char* last;  // the member whose page it is, the last one not done
        bool named;        // the question names them (else: "You are the last one")
    } cases[] = {
        {"3011", false},  // the user's own page
        {"3012", true},   // Per's page, seen by the user as admin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        if (&c != cases) {
            TearDown();
            SetUp();
            plat::Localization::setEchoKeys(false);
            plat::Localization::loadTable(std::string(TOVAN_SOURCE_DIR) + "/resources/strings/en.json");
        }
        for (const char* id : {"3011", "3012", "3013", "3014"}) {
            if (std::string(id) == c.last) continue;
            ASSERT_EQ(service().world().groups().markAsSettled("91234567", "301", id, true, false).code, 9000);
        }
        openPageOf("301", c.last);
        const std::string name = screen->objSeletedGroupParticipant->strGroupUserDisplayName;
        service().clearRequestLog();
        ASSERT_TRUE(driver.tap("doneSwitch"));
        ASSERT_TRUE(driver.alert() != nullptr);
        EXPECT_EQ(driver.alert()->alertMessage(),
                  c.named ? name + " is the last one still adding expenses, so this starts the settlement. Continue?"
                          : "You are the last one: this starts the settlement. Continue?");
        ASSERT_TRUE(driver.answerAlert("Cancel"));
        EXPECT_TRUE(requestsAt("SplitBillParticipants/markAsSettled").empty());
        EXPECT_FALSE(screen->switchDone->on);
        ASSERT_TRUE(driver.tap("doneSwitch"));
        ASSERT_TRUE(driver.answerAlert("Yes"));
        waitFor([&] { return service().world().groups().group("301")->settlementStarted; });
        EXPECT_FALSE(screen->isSettlementDone);
        if (c.named) {
            EXPECT_EQ(lastBodyAt("SplitBillParticipants/markAsSettled")["splitBillParticipantId"], c.last);
        }
    }
}

// An expense opened from the details and saved: the edit goes to the service, the screen pops
// back to the details, which fetch their list again.
TEST_F(ExpenseDetailsTest, EditFromDetailsEndsOnTheDetails) {
    openPageOf("301", "3011");
    ASSERT_TRUE(driver.tap("Ved")) << driver.lastError << driver.screenText();
    plat::Clock::advance(1);
    waitFor([&] { return !requestsAt("SplitBillExpense/fetchAllExpenseDistribution").empty(); });
    ASSERT_TRUE(driver.tap("expenseDescription")) << driver.lastError;
    driver.type("!");
    const size_t fetched = requestsAt("SplitBillExpense/fetchAllExpensesByParticipant").size();
    ASSERT_TRUE(driver.tap("saveExpense")) << driver.lastError;
    waitFor([&] { return requestsAt("SplitBillExpense/fetchAllExpensesByParticipant").size() > fetched; });
    plat::Clock::advance(1);
    EXPECT_EQ(driver.topScreen(), screen.get());
    const auto stored = service().world().groups().group("301");
    EXPECT_EQ(stored->expenses.front().name, "Ved!");
    EXPECT_EQ(stored->expenses.front().payerId, "3012");
    EXPECT_EQ(stored->expenses.front().oere, 30000);  // shown as "300", saved as 300.00
}

}  // namespace
}  // namespace tovan
