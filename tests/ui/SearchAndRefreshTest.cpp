/*
 * Drives a search screen, its text field and header, and a pull-to-refresh control by calling what
 * the platform would call, then reads back their state. In the Search tests, edits to the field
 * travel through the search view to the screen's searchList, and scroll offsets of its table lead
 * to requests for the next page. In the Refresh tests the owner's part is played by hand: the list
 * is moved, dragging tells the control to look at it, and beginRefresh and endRefresh mark the
 * work. The control moves through Idle, Pulling, Armed and Refreshing, and its frames and texts
 * follow that state.
 */
#include <gtest/gtest.h>

#include "platform/base/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"
#include "ui/BaseSearchViewController.h"
#include "ui/HeaderSearchHeaderFooterView.h"
#include "ui/TVNPullToRefreshControl.h"
#include "ui/TVNSearchView.h"

namespace {

using plat::ui::Rect;
using tovan::TVNPullToRefreshControl;

// Records the two calls the base screen makes to its subclass, so that tests can count them
// without any service being asked.
class RecordingSearch : public tovan::BaseSearchViewController {
public:
    std::vector<std::string> searches;
    int nextPageRequests = 0;
    void searchList(const std::string& text) override { searches.push_back(text); }
    void callWebserviceNextRecord() override { ++nextPageRequests; }
};

class Search : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        window = std::make_shared<plat::ui::Window>(Rect{0, 0, 320, 568});
        screen = std::make_shared<RecordingSearch>();
        window->setRootViewController(screen);
        // The screen has to be loaded before the next line, since its search view does not exist
        // until then. If the field is missing, the assertion fails here and the test body is not
        // run.
        window->makeKeyAndVisible();
        field = screen->searchView.lock()->searchTextField.lock();
        ASSERT_TRUE(field);
    }
    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<RecordingSearch> screen;
    std::shared_ptr<tovan::UITextFieldDiabledCP> field;
};

TEST_F(Search, TypingStopsAtThirtyCharactersAndEveryEditReachesTheScreen) {
    ASSERT_TRUE(field->becomeFirstResponder());
    const std::string twentyNine(29, 'a');
    // Setting the text in code is not reported as a search, which is why the count at the end is
    // three.
    field->setText(twentyNine);
    EXPECT_TRUE(field->insertText("b"));  // 29 -> 30
    EXPECT_EQ(field->text(), twentyNine + "b");
    EXPECT_FALSE(field->insertText("c"));  // refused at 30
    EXPECT_EQ(field->text().size(), 30u);
    // The limit applies to single characters: with the field at 30, "c" is refused, yet the two
    // characters of "xy" go in and bring it to 32.
    EXPECT_TRUE(field->insertText("xy"));  // longer replacements pass (a paste-like insertion)
    EXPECT_EQ(field->text().size(), 32u);
    // Deleting must still work above the limit, or a text of 32 could never be shortened.
    field->deleteBackward();
    EXPECT_EQ(field->text().size(), 31u);
    EXPECT_EQ(screen->searches.back(), field->text());
    // The three are "b", "xy" and the backspace; the refused "c" did not reach the screen.
    EXPECT_EQ(screen->searches.size(), 3u);
}

TEST_F(Search, NextPageIsAskedFromThirtyPointsPastTheEndOnEveryScrollEvent) {
    auto table = screen->searchTable.lock();
    ASSERT_TRUE(table);
    table->contentSize = {320, 1000};
    const double visible = table->frame.size.height;
    // The lower visible edge is the offset plus the table's height, here 1029 for content that
    // ends at 1000. That is 29 points past the end, one short of the trigger.
    table->setContentOffset({0, 1000 + 29 - visible});
    EXPECT_EQ(screen->nextPageRequests, 0);
    table->setContentOffset({0, 1000 + 30 - visible});
    EXPECT_EQ(screen->nextPageRequests, 1);
    // Nothing remembers that a page was already asked for, so a subclass gets one request per
    // scroll event past the mark and has to cope with repeats.
    table->setContentOffset({0, 1000 + 31 - visible});
    EXPECT_EQ(screen->nextPageRequests, 2);
}

TEST_F(Search, ScrollingClosesTheKeyboardAndCancelDismisses) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // Any movement of the table is enough, even 5 points set from code.
    screen->searchTable.lock()->setContentOffset({0, 5});
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(screen->navigationItem.leftBarButtonItem()->title, "CANCEL_BUTTON_TEXT");
    EXPECT_EQ(screen->menuViewController->menuTitleColor, plat::ui::Color::blackColor());
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->searchTable.lock(), {0, 0}), 50);
}

TEST_F(Search, ViewsWithoutDelegateOrSearchViewStayQuiet) {
    auto view = tovan::TVNSearchView::initWithFrame(Rect{0, 0, 320, 44});
    auto f = view->searchTextField.lock();
    f->becomeFirstResponder();
    EXPECT_TRUE(f->insertText("a"));  // no delegate: the text change is swallowed
    RecordingSearch bare;
    bare.hideKeyBoard();  // no search view loaded yet: nothing happens
}

TEST_F(Search, FormFieldHasNoEditMenuAndReportsABackspaceWhenEmpty) {
    struct Recorder : plat::ui::TextFieldShouldChangeCharacters {
        std::vector<std::pair<plat::ui::Range, std::string>> changes;
        bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField&, plat::ui::Range range,
                                                                     const std::string& s) override {
            changes.emplace_back(range, s);
            return true;
        }
    } recorder;
    tovan::UITextFieldDiabledCP formField;
    formField.delegate = &recorder;
    EXPECT_FALSE(formField.canPerformActionWithSender("copy:", nullptr));
    EXPECT_FALSE(formField.paste("1234"));
    // Only the paste target is withheld. Copy still finds a target and is stopped by
    // canPerformActionWithSender instead.
    EXPECT_EQ(formField.targetForActionWithSender("paste:", nullptr), nullptr);
    EXPECT_NE(formField.targetForActionWithSender("copy:", nullptr), nullptr);
    // There is nothing to delete, but the delegate is still asked, with the empty range {0, 0} and
    // an empty replacement. Without this call a form could not notice a backspace in an empty
    // field.
    formField.deleteBackward();
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].first, (plat::ui::Range{0, 0}));
    EXPECT_EQ(recorder.changes[0].second, "");
    EXPECT_EQ(formField.tintColor, tovan::UITextFieldDiabledCP::caretColor());
}

TEST(SearchHeader, MoreLessButtonKeepsItsRightEdgeSevenPointsIn) {
    auto header = tovan::HeaderSearchHeaderFooterView::initWithReuseIdentifierWithWidthWithHeight("h", 320, 33);
    // Before a title is given the button has a fixed width of 70 and ends at 310. The edge at 313,
    // which is 320 - 7, holds once headerViewLessAndMore has set a title.
    EXPECT_EQ(header->btnMoreLess->frame, (Rect{240, 0, 70, 33}));
    EXPECT_EQ(header->lblHeaderName->frame, (Rect{7, 0, 230, 33}));
    header->headerViewLessAndMore("MORE");
    const Rect shortTitle = header->btnMoreLess->frame;
    header->headerViewLessAndMore("SHOW FEWER RESULTS");
    const Rect longTitle = header->btnMoreLess->frame;
    // The right edge is the same for both titles, so a longer one widens the button to the left.
    EXPECT_LT(longTitle.origin.x, shortTitle.origin.x);
    EXPECT_DOUBLE_EQ(shortTitle.maxX(), 313);
    EXPECT_DOUBLE_EQ(longTitle.maxX(), 313);
}

class Refresh : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        list = std::make_shared<plat::ui::ScrollView>(Rect{0, 0, 320, 500});
        list->contentSize = {320, 2000};
        control = TVNPullToRefreshControl::initWithScrollView(list);
        // Taken from the view instead of written as a number, so the tests keep fitting if the
        // refresh image changes size.
        threshold = control->refreshView->frame.size.height;
    }
    // Pulling content down gives a negative offset, hence the sign. The control does not follow
    // the list by itself here: dragging must be called after the move.
    void pull(double distance) {
        list->setContentOffset({0, -distance});
        control->dragging();
    }
    std::shared_ptr<plat::ui::ScrollView> list;
    std::shared_ptr<TVNPullToRefreshControl> control;
    double threshold = 0;
};

// Under a header (a top inset) the pull is measured from where the content rests.
TEST_F(Refresh, APullUnderAHeaderCountsFromItsRestingTop) {
    list->contentInset.top = 183;
    // The list already rests at -183 under the inset, so this is a pull of exactly the threshold.
    // That is not enough; one more point arms the control, and the band is then threshold + 1
    // high, without the 183.
    pull(183 + threshold);
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Pulling);
    pull(183 + threshold + 1);
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Armed);
    EXPECT_EQ(control->refreshLoadingView->frame.size.height, threshold + 1);
}

TEST_F(Refresh, StatesFollowThePullAndTheOwnersCalls) {
    EXPECT_EQ(control->superview(), list.get());
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Idle);
    EXPECT_EQ(threshold, control->imgRefesh->frame.size.height + 35);
    EXPECT_EQ(control->imgRefesh->animationImages.size(), 25u);

    // Even a pull of zero takes the control out of Idle.
    pull(0);
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Pulling);
    pull(threshold);
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Pulling);
    EXPECT_EQ(control->lblRefreshtext->text(), "PULL_TO_REFRESH_TEXT");
    EXPECT_EQ(control->refreshView->frame.origin.y, 0);

    control->beginRefresh();  // not armed: nothing
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Pulling);

    pull(threshold + 1);
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Armed);
    EXPECT_EQ(control->lblRefreshtext->text(), "RELEASE_TO_UPDATE_TEXT");
    // The refresh view sits at the pull minus its own height: 0 at the threshold and 1 here, which
    // keeps it at the bottom edge of the band.
    EXPECT_EQ(control->refreshView->frame.origin.y, 1);
    EXPECT_EQ(control->refreshLoadingView->frame, (Rect{0, 0, 320, threshold + 1}));

    // Accepted now because the control is Armed; the same call while Pulling was ignored. The band
    // then goes from the pulled height to a fixed 50.
    control->beginRefresh();
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Refreshing);
    EXPECT_EQ(control->lblRefreshtext->text(), "UPDATE_TEXT");
    EXPECT_TRUE(control->imgRefesh->isAnimating());
    EXPECT_EQ(control->refreshLoadingView->frame.size.height, 50);

    pull(200);  // during a refresh the band and the text stay
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Refreshing);
    EXPECT_EQ(control->refreshLoadingView->frame.size.height, 50);
    EXPECT_EQ(control->lblRefreshtext->text(), "UPDATE_TEXT");

    // Ending returns to Idle whatever the list's offset is: it is still pulled by 200 here.
    control->endRefresh();
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Idle);
    EXPECT_FALSE(control->imgRefesh->isAnimating());
    EXPECT_EQ(control->refreshLoadingView->frame.size.height, 0) << "the band closes with the refresh";
    EXPECT_EQ(control->lblRefreshtext->text(), "PULL_TO_REFRESH_TEXT") << "no \"Refreshing...\" above the rows";
    control->endRefresh();  // a second end does nothing
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Idle);
}

TEST_F(Refresh, ThePlatformsBeginRefreshingHasNoEffect) {
    // This is not the control's own beginRefresh. It changes neither the platform's refreshing
    // flag nor currentState.
    control->beginRefreshing();
    EXPECT_FALSE(control->isRefreshing());
    EXPECT_EQ(control->currentState(), TVNPullToRefreshControl::Idle);
}

}  // namespace
