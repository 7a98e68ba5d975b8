#include <gtest/gtest.h>

#include "expenses/ExpensesBO.h"
#include "expenses/SplitAmountViewController.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::Decimal;

// The split screen pushed over a screen of the app for an expense of the current group,
// whose members are "1", "2" and "3".
class SplitAmountScreenTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        GroupInfoBase row;
        row.strGroupId = "301";
        auto group = GroupBO::createGroupshareInstance(row);
        group->arrGroupParticipant = GroupBO::Participants{test::member("1", false), test::member("2", false),
                                                           test::member("3", false)};
        window = std::make_shared<plat::ui::Window>(plat::ui::Rect{0, 0, 320, 568});
        root = plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        plat::NotificationCenter::defaultCenter().addObserver(this, "isValueModified", [this](const auto&) { ++modified; });
    }
    void TearDown() override {
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        screen.reset();
        window.reset();
        TovanTest::TearDown();
    }
    // An expense with rows of the given amounts ("" leaves the row inactive), in the mode; the
    // group has one member per row.
    void open(const std::string& total, int64_t mode, const std::vector<std::string>& amounts) {
        auto& members = *GroupBO::groupShardInstance()->arrGroupParticipant;
        members.clear();
        for (size_t i = 0; i < amounts.size(); ++i) members.push_back(test::member(std::to_string(i + 1), false));
        expense = std::make_shared<ExpensesBO>();
        expense->strTotalAmount = total;
        expense->intDisbutionValue = mode;
        expense->getAllexpensesList();
        for (size_t i = 0; i < amounts.size(); ++i) {
            auto& row = *expense->arrExpensesDistribution[i];
            row["amount"] = amounts[i].empty() ? "0" : amounts[i];
            row["isActive"] = amounts[i].empty() ? "false" : "true";
            row["p2pGrpExpnsUserMappingId"] = "m" + std::to_string(i);
        }
        screen = std::make_shared<SplitAmountViewController>();
        screen->setObjExpensesBO(expense);
        screen->setSplitAmountSelectScreen(1);
        screen->setISAEDITABLE(true);
        root->pushViewControllerAnimated(screen, false);
        plat::Clock::advance(1);
    }
    void typeInto(int row, const std::string& text) {
        // The list ends above the total bar: a row below it is scrolled up first, as by a finger.
        if (!driver.tap("splitField" + std::to_string(row))) {
            ASSERT_TRUE(driver.scroll("", 200)) << driver.lastError;
            plat::Clock::advance(0.5);
            ASSERT_TRUE(driver.tap("splitField" + std::to_string(row))) << driver.lastError << driver.screenText();
        }
        auto field = std::dynamic_pointer_cast<plat::ui::TextField>(find("splitField" + std::to_string(row)).view);
        while (field && !field->text().empty()) {
            ASSERT_TRUE(driver.backspace());
        }
        // A text with a separator arrives as one paste: the number pad has no key for it.
        if (text.find(',') != std::string::npos) {
            field->insertText(text);
        } else if (!text.empty()) {
            ASSERT_TRUE(driver.type(text)) << driver.lastError;
        }
    }
    plat::ui::Driver::Element find(const std::string& what) const {
        for (const auto& e : driver.elements())
            if (e.identifier == what || e.text == what) return e;
        return {};
    }
    bool doneEnabled() const { return screen->navigationItem.rightBarButtonItem()->enabled; }
    // The line over the bottom bar, "" while hidden.
    std::string hint() const { return screen->lblFieldHint->hidden ? "" : screen->lblFieldHint->text(); }
    std::string bar() const { return screen->amountInfoLabel->text(); }
    std::string row(size_t i, const char* key) const {
        const auto& r = *expense->arrExpensesDistribution[i];
        if (!r.contains(key)) return "-";
        return r[key].is_string() ? r[key].get<std::string>() : r[key].dump();
    }

    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> root;
    std::shared_ptr<SplitAmountViewController> screen;
    std::shared_ptr<ExpensesBO> expense;
    plat::ui::Driver driver;
    int modified = 0;
};

// Typed amounts against a total of 100: Done only at a remaining value of exactly 0, the bar
// in its three states.
TEST_F(SplitAmountScreenTest, RemainingBarByAmounts) {
    const struct {
        const char* first;
        const char* second;
        bool done;
        const char* bar;
        plat::ui::Color colour;
    } cases[] = {
        {"60", "40", true, "TOTAL_CAPITAL_TEXT kr 100,00", plat::ui::Color::rgb255(0, 114, 114)},
        {"50", "40", false, "REMAINING_TEXT kr 10,00 OF_TEXT kr 100,00", plat::ui::Color::rgb255(88, 89, 91)},
        {"70", "40", false, "EXCEED_TEXT kr 10,00 OF_TEXT kr 100,00", plat::ui::Color::rgb255(224, 0, 118)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        open("100", ExpensesBO::kByAmounts, {"100", "", ""});
        typeInto(0, c.first);
        typeInto(1, c.second);
        EXPECT_EQ(doneEnabled(), c.done);
        EXPECT_EQ(bar(), c.bar);
        EXPECT_EQ(screen->amountInfoLabel->textColor, c.colour);
        root->popToRootViewControllerAnimated(false);
    }
    // 1 of 200 is below 1 %: the row shows "0 %".
    open("200", ExpensesBO::kByAmounts, {"200", "", ""});
    typeInto(0, "1");
    EXPECT_EQ(row(0, "percentage"), "0");
}

// The typing guard: digits only, an amount field stops once it holds the total or has two
// decimals, a percent field at six characters; deleting always works. Each refusal says why
// in the line over the bottom bar, which stays while the person types on and goes with a
// deletion, another field or a change of mode.
TEST_F(SplitAmountScreenTest, TypingGuard) {
    open("100", ExpensesBO::kByAmounts, {"100", "", ""});
    typeInto(0, "");
    EXPECT_EQ(hint(), "");
    // From an attached keyboard, so that the screen's own rule meets a letter.
    ASSERT_TRUE(driver.typeOnHardwareKeyboard("a")) << driver.lastError;
    EXPECT_EQ(row(0, "manualValue"), "0");
    EXPECT_EQ(hint(), "SPLIT_DIGITS_ONLY_TEXT");
    EXPECT_TRUE(driver.type("99"));
    EXPECT_EQ(hint(), "SPLIT_DIGITS_ONLY_TEXT") << "typing on keeps the line";
    EXPECT_TRUE(driver.type("9"));  // 99 is below the total: accepted, an exceeded split
    EXPECT_EQ(row(0, "manualValue"), "999");
    EXPECT_FALSE(doneEnabled());
    typeInto(1, "100");  // another field takes the line away
    EXPECT_EQ(hint(), "");
    driver.type("1");
    EXPECT_EQ(row(1, "manualValue"), "100");
    EXPECT_EQ(hint(), "SPLIT_SHARE_ABOVE_TOTAL_TEXT");
    EXPECT_TRUE(driver.backspace());
    EXPECT_EQ(row(1, "manualValue"), "10");
    EXPECT_EQ(hint(), "");

    // The bar rides above the keyboard with the line over it, and both come back when it hides.
    driver.type("00");
    driver.type("1");
    ASSERT_EQ(hint(), "SPLIT_SHARE_ABOVE_TOTAL_TEXT");
    const double bottom = screen->view()->frame.size.height - 50;
    plat::NotificationCenter::defaultCenter().post(plat::ui::KeyboardWillShowNotification, nullptr,
                                                   {{plat::ui::KeyboardFrameEndUserInfoKey, {0, 352, 320, 216}}});
    EXPECT_EQ(screen->viewDetailAmount->frame.origin.y, bottom - 216);
    EXPECT_EQ(screen->lblFieldHint->frame.maxY(), bottom - 216);
    EXPECT_TRUE(find("SPLIT_SHARE_ABOVE_TOTAL_TEXT").view) << driver.screenText();
    plat::NotificationCenter::defaultCenter().post(plat::ui::KeyboardWillHideNotification);
    EXPECT_EQ(screen->viewDetailAmount->frame.origin.y, bottom);
    EXPECT_EQ(screen->lblFieldHint->frame.maxY(), bottom);

    // An amount is whole øre: a third decimal is refused, typed or pasted.
    typeInto(1, "33,33");
    driver.type("3");
    EXPECT_EQ(row(1, "manualValue"), "33.33");
    EXPECT_EQ(hint(), "SPLIT_AMOUNT_TWO_DECIMALS_TEXT");

    // Another mode: the line about the amount goes.
    ASSERT_TRUE(screen->splitEquallySgmntCntrl->tapSegment(2));
    EXPECT_EQ(hint(), "");
    typeInto(0, "12,345");  // six characters in the field
    driver.type("6");
    EXPECT_EQ(row(0, "percent"), "12.345");
    EXPECT_EQ(hint(), "SPLIT_PERCENT_MAX_CHARACTERS_TEXT");
}

// Done by amounts: rows above 0 take part (also below one krone), the others not; the
// notification goes out and the rows add up.
TEST_F(SplitAmountScreenTest, DoneKeepsEveryShareAboveZero) {
    open("10", ExpensesBO::kByAmounts, {"10", "", ""});
    typeInto(0, "9,5");
    typeInto(1, "0,5");
    ASSERT_TRUE(doneEnabled());
    ASSERT_TRUE(driver.tap("doneSplit")) << driver.lastError;
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(row(0, "amount"), "9.5");
    EXPECT_EQ(row(1, "isActive"), "true");
    EXPECT_EQ(row(1, "amount"), "0.5");
    EXPECT_EQ(row(2, "isActive"), "false");
    EXPECT_EQ(row(2, "amount"), "0");
    EXPECT_EQ(expense->intDisbutionValue, ExpensesBO::kByAmounts);
}

// Done hands back only shares the service takes: whole øre, none below zero, together the
// total. Percentages rounded alone miss the total (33.33/33.33/33.34 of 11 would save 11.01);
// the øre left over go to the rows that lost most by rounding down.
TEST_F(SplitAmountScreenTest, DoneHandsBackWholeOereThatAddUp) {
    struct Case {
        const char* name;
        const char* total;
        int64_t mode;
        std::vector<std::string> opened;  // the expense's amounts when the screen opens
        std::vector<std::string> typed;   // then typed or pasted into the rows ("" leaves a row)
        bool handedBack;
        std::vector<std::string> amounts;  // afterwards
    };
    const Case cases[] = {
        {"percent leftovers", "11", ExpensesBO::kByPercentages, {"11", "", ""}, {"33,33", "33,33", "33,34"}, true,
         {"3.67", "3.66", "3.67"}},
        {"no share below zero", "10", ExpensesBO::kByPercentages, {"10", "", "", ""}, {"33,35", "33,35", "33,29", "0,01"},
         true, {"3.34", "3.33", "3.33", "0.00"}},
        {"pasted third decimals", "100", ExpensesBO::kByAmounts, {"", "", ""}, {"33,333", "33,333", "33,334"}, false,
         {"0", "0", "0"}},
        {"stored third decimals", "100", ExpensesBO::kByAmounts, {"33.333", "33.333", "33.334"}, {}, false,
         {"33.333", "33.333", "33.334"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modified = 0;
        open(c.total, c.mode, c.opened);
        for (size_t i = 0; i < c.typed.size(); ++i)
            if (!c.typed[i].empty()) typeInto(static_cast<int>(i), c.typed[i]);
        const bool offered = doneEnabled();
        if (offered) {
            ASSERT_TRUE(driver.tap("doneSplit")) << driver.lastError;
        }
        EXPECT_EQ(modified, c.handedBack ? 1 : 0);
        if (offered && !c.handedBack) {
            EXPECT_NE(driver.screenText().find("INVALID_AMOUNT"), std::string::npos) << driver.screenText();
        }
        for (size_t i = 0; i < c.amounts.size(); ++i) EXPECT_EQ(row(i, "amount"), c.amounts[i]) << "row " << i;
        if (c.handedBack) {
            Decimal sum;
            for (size_t i = 0; i < c.amounts.size(); ++i) sum = sum.adding(Decimal::fromString(row(i, "amount")));
            EXPECT_EQ(sum, Decimal::fromString(c.total));
        }
        AppDelegate::sharedDelegate().removeAllAlert();
        root->popToRootViewControllerAnimated(false);
    }
}

// Equal mode: switching a member off splits among the others; all off disables Done; Cancel
// gives back the opening mode and whole rows, and posts nothing.
TEST_F(SplitAmountScreenTest, EqualSwitchesAndCancel) {
    open("90", ExpensesBO::kEqual, {"30", "30", "30"});
    EXPECT_EQ(screen->splitEquallySgmntCntrl->selectedSegmentIndex, 0);
    ASSERT_TRUE(driver.tap("splitSwitch2")) << driver.lastError;
    EXPECT_EQ(row(0, "equalValue"), "45");
    EXPECT_EQ(row(1, "equalValue"), "45.00");
    EXPECT_TRUE(doneEnabled());
    ASSERT_TRUE(driver.tap("splitSwitch0"));
    ASSERT_TRUE(driver.tap("splitSwitch1"));
    EXPECT_FALSE(doneEnabled());

    ASSERT_TRUE(screen->splitEquallySgmntCntrl->tapSegment(1));
    typeInto(0, "12");
    ASSERT_TRUE(driver.tap("cancelSplit")) << driver.lastError;
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(expense->intDisbutionValue, ExpensesBO::kEqual);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(row(i, "isActive"), "true");
        EXPECT_EQ(row(i, "amount"), "30");
        EXPECT_EQ(row(i, "p2pGrpExpnsUserMappingId"), "m" + std::to_string(i));
    }
}

}  // namespace
}  // namespace tovan
