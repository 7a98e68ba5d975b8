#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;

// A small list screen as the app's screens build them: a table filling the view, rows from
// a registered cell, selection and swipe-to-delete answered by the screen.
class ListScreen : public ViewController, public TableViewDataSource, public TableViewDelegate,
                   public TableViewCommitEditingStyleForRowAtIndexPath {
public:
    std::vector<std::string> rows;
    std::vector<std::string> log;
    std::shared_ptr<TableView> table;

    void viewDidLoad() override {
        for (int i = 0; i < 30; ++i) rows.push_back("Person " + std::to_string(i));
        table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
        table->registerClassForCellReuseIdentifier<TableViewCell>("Person");
        table->dataSource = this;
        table->delegate = this;
        view()->addSubview(table);
        table->reloadData();
    }
    int64_t tableViewNumberOfRowsInSection(TableView&, int64_t) override { return int64_t(rows.size()); }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifierForIndexPath("Person", p);
        cell->textLabel()->setText(rows[size_t(p.row)]);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& p) override { log.push_back("open " + rows[size_t(p.row)]); }
    void tableViewCommitEditingStyleForRowAtIndexPath(TableView& t, TableViewCellEditingStyle, const IndexPath& p) override {
        log.push_back("delete " + rows[size_t(p.row)]);
        rows.erase(rows.begin() + long(p.row));
        t.deleteRowsAtIndexPathsWithRowAnimation({p}, TableViewRowAnimation::Left);
    }
};

class ListDriverTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        screen = std::make_shared<ListScreen>();
        window = std::make_shared<Window>(Rect{0, 0, 320, 480});
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        plat::Clock::advance(0);
    }
    std::shared_ptr<ListScreen> screen;
    std::shared_ptr<Window> window;
    Driver driver;
};

TEST_F(ListDriverTest, APersonSeesTapsScrollsAndDeletesRows) {
    std::string text = driver.screenText();
    EXPECT_NE(text.find("Person 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Person 9"), std::string::npos);
    EXPECT_EQ(text.find("Person 10"), std::string::npos) << "below the fold";

    ASSERT_TRUE(driver.tap("Person 3")) << driver.lastError;
    EXPECT_EQ(screen->log, (std::vector<std::string>{"open Person 3"}));

    ASSERT_TRUE(driver.swipe("Person 2", SwipeDirection::Left)) << driver.lastError;
    EXPECT_NE(driver.screenText().find("delete shown"), std::string::npos);
    ASSERT_TRUE(driver.tap("Delete")) << driver.lastError;
    EXPECT_EQ(screen->log.back(), "delete Person 2");
    EXPECT_EQ(screen->table->numberOfRowsInSection(0), 29);
    EXPECT_EQ(driver.screenText().find("\"Person 2\""), std::string::npos);

    ASSERT_TRUE(driver.scroll("Person 3", 440)) << driver.lastError;
    text = driver.screenText();
    EXPECT_NE(text.find("Person 15"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"Person 3\""), std::string::npos);
    ASSERT_TRUE(driver.scroll("Person 15", -1000));
    EXPECT_FALSE(driver.scroll("Person 1", -10)) << "already at the top";
}

// A screen that listens for a two-finger tap on its view still opens a row on a one-finger tap,
// and a one-finger tap recogniser that cancels touches keeps the row from opening.
TEST_F(ListDriverTest, ARowOpensUnderAGestureThatDoesNotTakeTheTap) {
    int twoFingerTaps = 0;
    auto twoFingers = std::make_shared<TapGestureRecognizer>([&twoFingerTaps](GestureRecognizer&) { ++twoFingerTaps; });
    twoFingers->numberOfTouchesRequired = 2;
    screen->view()->addGestureRecognizer(twoFingers);
    ASSERT_TRUE(driver.tap("Person 4")) << driver.lastError;
    EXPECT_EQ(screen->log, (std::vector<std::string>{"open Person 4"}));
    EXPECT_EQ(twoFingerTaps, 0);

    int oneFingerTaps = 0;
    auto oneFinger = std::make_shared<TapGestureRecognizer>([&oneFingerTaps](GestureRecognizer&) { ++oneFingerTaps; });
    screen->view()->addGestureRecognizer(oneFinger);
    ASSERT_TRUE(driver.tap("Person 5")) << driver.lastError;
    EXPECT_EQ(oneFingerTaps, 1);
    EXPECT_EQ(screen->log.size(), 1u) << "the recogniser took the touch";
}

}  // namespace
