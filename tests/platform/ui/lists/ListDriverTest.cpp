#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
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
    // What the list's delegate saw of drags: "begin", "end" with the target, "decelerate".
    std::vector<std::string> drags;
    void scrollViewWillBeginDragging(ScrollView&) override { drags.push_back("begin"); }
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(ScrollView&, Point, Point* target) override {
        drags.push_back("end " + std::to_string(static_cast<int>(target->y)));
    }
    void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override {
        if (decelerate) drags.push_back("decelerate");
    }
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

// A gesture of the screen that does not take a one-finger tap (the base screens carry a
// two-finger one) lets the tap through to the row; one that takes it cancels the touch.
TEST_F(ListDriverTest, ATapReachesTheRowBeneathAScreensGestureUnlessTheGestureTakesIt) {
    for (size_t fingers : {2u, 1u}) {
        auto gesture = std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {});
        gesture->numberOfTouchesRequired = fingers;
        screen->view()->addGestureRecognizer(gesture);
        screen->log.clear();
        ASSERT_TRUE(driver.tap("Person 4")) << driver.lastError;
        EXPECT_EQ(screen->log, fingers == 2 ? std::vector<std::string>{"open Person 4"} : std::vector<std::string>{})
            << fingers;
        screen->view()->removeGestureRecognizer(gesture);
    }
}

// A drag lets go where the finger stopped; past the end the list bounces back, and the
// delegate sees every drag begin and end, also the ones scroll refuses at an end.
TEST_F(ListDriverTest, ADragEndsWhereTheFingerStopsOrBouncesBackPastAnEnd) {
    auto& table = *screen->table;
    const double bottom = table.maximumContentOffset().y;  // 30 rows of 44 in 440 points
    ASSERT_EQ(bottom, 30 * 44 - 440);

    ASSERT_TRUE(driver.drag("Person 1", 300)) << driver.lastError;
    EXPECT_EQ(table.contentOffset().y, 300);
    EXPECT_EQ(screen->drags, (std::vector<std::string>{"begin", "end 300"}));

    screen->drags.clear();
    ASSERT_TRUE(driver.drag("", 1000)) << driver.lastError;
    EXPECT_EQ(table.contentOffset().y, bottom) << "bounced back to the end";
    EXPECT_EQ(screen->drags, (std::vector<std::string>{"begin", "end " + std::to_string(int(bottom)), "decelerate"}));

    // At the end, scroll has nowhere to go; a drag still reaches the delegate.
    EXPECT_FALSE(driver.scroll("", 100));
    screen->drags.clear();
    ASSERT_TRUE(driver.drag("", 100)) << driver.lastError;
    EXPECT_EQ(screen->drags.front(), "begin");
    EXPECT_EQ(table.contentOffset().y, bottom);

    table.scrollEnabled = false;
    EXPECT_FALSE(driver.drag("", -100));
    EXPECT_EQ(driver.lastError.text(), "nothing there moves with a drag");
    EXPECT_FALSE(driver.drag("nobody", -100));
}

// A pull from anywhere in the list goes past its top by the refresh distance, once per pull;
// a list without a refresh control is not pulled.
TEST_F(ListDriverTest, APullRefreshesTheListThatHasARefreshControl) {
    auto& table = *screen->table;
    EXPECT_FALSE(driver.pull(""));
    EXPECT_EQ(driver.lastError.text(), "nothing there refreshes when pulled down");
    EXPECT_TRUE(screen->drags.empty());

    auto refresh = std::make_shared<RefreshControl>();
    int refreshes = 0;
    refresh->addTargetActionForControlEvents(this, [&](Control&) { ++refreshes; }, ControlEvents::ValueChanged);
    table.addSubview(refresh);
    table.contentInset.top = 133;  // a list behind a header: the pull starts from its inset
    for (double from : {-133.0, 200.0}) {
        table.setContentOffset({0, from});
        ASSERT_TRUE(driver.pull("Person 5")) << driver.lastError;
        EXPECT_EQ(refreshes, 1);
        EXPECT_TRUE(refresh->isRefreshing());
        EXPECT_EQ(table.contentOffset().y, -133) << "back at the top";
    }
    refresh->endRefreshing();
    ASSERT_TRUE(driver.pull(""));
    EXPECT_EQ(refreshes, 2);
}

}  // namespace
