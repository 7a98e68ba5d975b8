// The information and action cards after a login, from the tab screen's check to the seen list
// and the invoice choice reaching the service.
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/net/detail/PinningHook.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Device.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/P2BInfoCardBMO.h"
#include "purchases/P2BInfoCardViewController.h"
#include "purchases/P2BInfocardCollectionViewCell.h"
#include "purchases/P2PActionCardViewController.h"
#include "shell/BaseTabViewController.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

using plat::Json;

// Fixture that puts a tab screen inside a navigation controller in a key window, so a card is
// really presented and can be found afterwards. check() runs the tab screen's check and leaves the
// number of requests it caused in asked. seen() and seenIds() write and read the stored list that
// decides whether a card is due.
class CardsTest : public test::MerchantServiceTest {
protected:
    void SetUp() override {
        MerchantServiceTest::SetUp();
        tab = std::make_shared<BaseTabViewController>();
        navigation = std::make_shared<plat::ui::NavigationController>(tab);
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        Utils::setInfoCardId("1");
        // With status 2 the check goes on to the information card. The action card test overwrites
        // it with 3, which brings the other card.
        CustomerProfile::customerProfileShareInstance()->invoiceStatus = 2;
    }
    // The card presented after the check, once the service has answered.
    plat::ui::ViewController* check() {
        // Counted first, so that asked is a difference and requests from an earlier check in the
        // same test do not disturb it.
        const size_t before = requestsTo("login/getActiveInfoCardDetails");
        tab->checkForActiveInfoOrActionCard();
        // Ends on a presented card or on a new request, whichever comes first. When the card was
        // already seen neither comes and the wait runs out; its result is ignored because having
        // no card is a valid outcome. A counted request does not yet mean a card on screen, hence
        // the settling and the clock step that follow.
        test::runMainUntil(
            [&] { return presented() != nullptr || requestsTo("login/getActiveInfoCardDetails") > before; }, 2.0);
        settle();
        plat::Clock::advance(1);  // the presentation's animation
        plat::RunLoop::main().drain();
        // Taken after everything has settled, so a second, unwanted request would be counted too
        // and fail a test that expects 1.
        asked = requestsTo("login/getActiveInfoCardDetails") - before;
        return presented();
    }
    // What the tab screen presents (the platform presents from the navigation controller).
    plat::ui::ViewController* presented() {
        auto screen = tab->presentedViewController();
        if (!screen) screen = navigation->presentedViewController();
        // The raw pointer does not keep the card alive. Use it only while the card is still
        // presented.
        return screen.get();
    }
    // Replaces the whole stored entry. The ids are one string joined with "||", so "a||1||c" holds
    // the three ids a, 1 and c.
    static void seen(const std::string& ids) {
        plat::UserDefaults::standard().setObject("INFOCARD", Json{{"infoCardIds", ids}});
    }
    // An empty result means that no entry is stored (or that its list is empty), while "-" means
    // an entry without the infoCardIds key. A test comparing with "" therefore also fails on a
    // half-written entry.
    static std::string seenIds() {
        auto stored = plat::UserDefaults::standard().objectForKey("INFOCARD");
        return stored ? stored->value("infoCardIds", std::string("-")) : std::string();
    }
    // Presses the button of the information cells on show, skipping other kinds of cell. The same
    // button turns the page or, on the last page, finishes the card, so the clock step afterwards
    // covers both the scroll and the dismissal.
    static void tapNext(plat::ui::CollectionView& pages) {
        for (const auto& cell : pages.visibleCells()) {
            if (auto* info = dynamic_cast<P2BInfocardCollectionViewCell*>(cell.get()))
                info->infocardCloseOrAcceptButton->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
        }
        plat::Clock::advance(1);
        plat::RunLoop::main().drain();
    }

    std::shared_ptr<BaseTabViewController> tab;
    std::shared_ptr<plat::ui::NavigationController> navigation;
    std::shared_ptr<plat::ui::Window> window;
    // Requests sent during the latest check(), not a running total.
    size_t asked = 0;
};

TEST_F(CardsTest, AnIdThatIsMissingOrSeenAsksNothing) {
    // A null seenList stands for no stored entry. The texts "null" and "(null)" count as a missing
    // id just as the empty string does. Ids are compared whole: "b" is contained in "a||bc" but is
    // not one of its ids, so it is still fetched.
    const struct {
        const char* id;
        const char* seenList;
        bool fetched;
    } cases[] = {
        {"", nullptr, false},  {"null", nullptr, false}, {"(null)", nullptr, false},
        {"1", "1", false},     {"1", "a||1||c", false},  {"b", "a||bc", true},
        {"1", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " seen " + (c.seenList ? c.seenList : "none"));
        // The stored list outlives a round of the loop; without this the rows with no list would
        // see the one from the row before.
        plat::UserDefaults::standard().removeObject("INFOCARD");
        if (c.seenList) seen(c.seenList);
        Utils::setInfoCardId(c.id);
        auto card = std::make_shared<P2BInfoCardBMO>();
        // Two levels of absence: the optional is empty until the handler has run, and the pointer
        // inside is null when nothing was fetched. The handler has to run in both cases, or the
        // wait below fails.
        std::optional<std::shared_ptr<Response>> answer;
        const size_t before = requestsTo("login/getActiveInfoCardDetails");
        card->checkAndfetchActiveInfoCardWithCompletionHandler([&](auto r) { answer = r; });
        ASSERT_TRUE(test::runMainUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(requestsTo("login/getActiveInfoCardDetails") - before, c.fetched ? 1u : 0u);
        EXPECT_EQ(bool(*answer), c.fetched);
    }
    // Reads the latest request, which belongs to the last row of the table with id "1". Adding a
    // fetched row after it with another id would change what is compared here.
    const auto body = Json::parse(requestsAt("login/getActiveInfoCardDetails").back().body);
    EXPECT_EQ(body["infoCardId"], "1");
    EXPECT_EQ(requestsAt("login/getActiveInfoCardDetails").back().header("Authorization"), tokenHeader());
}

TEST_F(CardsTest, PagesComeInNorwegianOnlyForAnNbPhone) {
    // The first preferred language alone decides. "nb-NO" in front gives the Norwegian title,
    // while "nb" behind "en-GB" does not, and neither do "nn" or "no".
    const struct {
        std::vector<std::string> languages;
        const char* firstTitle;
    } cases[] = {{{"nb-NO", "en"}, "Velkommen til Tovan"}, {{"nn"}, "Welcome to Tovan"},
                 {{"no"}, "Welcome to Tovan"}, {{"en-GB", "nb"}, "Welcome to Tovan"}};
    for (const auto& c : cases) {
        plat::Device::setPreferredLanguages(c.languages);
        auto card = std::make_shared<P2BInfoCardBMO>();
        auto response = run([&](auto done) { card->fetchInfoCardDetailsWithCompletionHandler(done); });
        ASSERT_TRUE(response && response->isSuccess());
        // Assertions that stop the test, because the lines below dereference the pages and call
        // front(), which is undefined on an empty vector.
        ASSERT_TRUE(card->infoCardPages);
        ASSERT_EQ(card->infoCardPages->size(), 3u);
        EXPECT_EQ(card->infoCardPages->front()->infoCardTitle, c.firstTitle) << c.languages.front();
        EXPECT_EQ(card->infoCardIdString, "1");
        EXPECT_EQ(card->cardNameString, "Velkommen");
    }
    // A reply without pages: none read, and the screen shows three empty ones.
    for (const Json& templ : {Json(nullptr), Json{{"infocard", {{"page", Json::array()}}}},
                              Json{{"infocard", {{"page", "none"}}}}, Json::object()}) {
        SCOPED_TRACE(templ.dump());
        // The id is a number here on purpose: the model has to turn 9 into the text "9", as
        // checked below.
        service().setCannedReply("login/getActiveInfoCardDetails",
                                 service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                       {"result", {{"infoCardId", 9}, {"infoCardTemplate", templ}}}}));
        auto card = std::make_shared<P2BInfoCardBMO>();
        ASSERT_TRUE(run([&](auto done) { card->fetchInfoCardDetailsWithCompletionHandler(done); })->isSuccess());
        // The call still succeeds, since the reply carries code 9000; the pages stay null instead
        // of becoming an empty vector, even when the reply holds an empty array.
        EXPECT_FALSE(card->infoCardPages);
        EXPECT_EQ(card->infoCardIdString, "9");
        auto screen = std::make_shared<P2BInfoCardViewController>();
        screen->setMainBusinessCumDataModel(card);
        screen->loadViewIfNeeded();
        EXPECT_EQ(screen->totalNumberOfPages, 3);
    }
}

TEST_F(CardsTest, TheInformationCardShowsOnceAndLeavingRecordsIt) {
    // The cast gives null both when no card came and when it was the other kind, so the assertion
    // below covers both.
    auto* card = dynamic_cast<P2BInfoCardViewController*>(check());
    ASSERT_TRUE(card);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(card->totalNumberOfPages, 3);
    tapNext(*card->infocardCollectionView);
    // Pages count from 0: one tap on the first of three pages leads to page 1, and the page
    // control has to agree.
    EXPECT_EQ(card->newPage, 1);
    EXPECT_EQ(card->infocardPageControl->currentPage, 1);
    // Closed on the second of three pages. The card is recorded as seen although its last page was
    // never reached.
    card->infocardCloseButtonTapped();
    plat::Clock::advance(1);
    plat::RunLoop::main().drain();
    EXPECT_FALSE(presented());
    EXPECT_EQ(seenIds(), "1");

    // Nothing but the stored "1" holds the card back now, and it does so before any request goes
    // out.
    EXPECT_FALSE(check()) << "the next login with the same card";
    EXPECT_EQ(asked, 0u);

    // A card of one page: its button finishes at once; a card seen again is appended again.
    seen("1");
    Utils::setInfoCardId("2");
    // The reply names no infoCardId, yet "2" is recorded below, so the id written down comes from
    // the active card id set above.
    service().setCannedReply(
        "login/getActiveInfoCardDetails",
        service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                              {"result", {{"infoCardTemplate", {{"infocard", {{"page", {{{"en", {{"title", "One"}}}}}}}}}}}}}));
    card = dynamic_cast<P2BInfoCardViewController*>(check());
    ASSERT_TRUE(card);
    // The count follows the pages that were read; three is used when there are none.
    EXPECT_EQ(card->totalNumberOfPages, 1);
    tapNext(*card->infocardCollectionView);
    EXPECT_FALSE(presented());
    EXPECT_EQ(seenIds(), "1||2");
    P2BInfoCardBMO::saveCardIDInLocalDBForCardID("2");
    EXPECT_EQ(seenIds(), "1||2||2");
}

// Page pictures come from the operator over https; any other address leaves the page without
// one, its spinner stopped.
TEST_F(CardsTest, PagePicturesComeFromTheOperatorOnly) {
    // Two languages, so that the header check below shows the whole list being sent in its order
    // and not just the first entry.
    plat::Device::setPreferredLanguages({"nb-NO", "en-US"});
    detail::pinOperatorPages();
    auto card = std::make_shared<P2BInfoCardBMO>();
    ASSERT_TRUE(run([&](auto done) { card->fetchInfoCardDetailsWithCompletionHandler(done); })->isSuccess());
    (*card->infoCardPages)[1]->infoCardImageURL = "https://pictures.example/2.png";
    auto screen = std::make_shared<P2BInfoCardViewController>();
    screen->setMainBusinessCumDataModel(card);
    // The screen is the window's root here, without a tab screen. It needs a size before cellFor
    // can work, as that multiplies the page by the view's width.
    window->setRootViewController(screen);
    plat::RunLoop::main().drain();
    // Scrolls to a page and returns its cell, or null when none is on show. Page n starts n view
    // widths to the right, and the layout is forced at once so that the cell exists before the
    // search. The search goes by tag, which holds the page index, because a neighbouring cell may
    // be visible too.
    auto cellFor = [&](int64_t page) {
        screen->infocardCollectionView->setContentOffset({screen->infocardCollectionView->bounds().width() * page, 0});
        screen->infocardCollectionView->layoutIfNeeded();
        for (const auto& cell : screen->infocardCollectionView->visibleCells())
            if (cell->tag == page) return std::static_pointer_cast<P2BInfocardCollectionViewCell>(cell);
        return std::shared_ptr<P2BInfocardCollectionViewCell>();
    };
    auto first = cellFor(0);
    ASSERT_TRUE(first);
    // The picture arrives later than the cell, so the test waits for it to appear in the page
    // model.
    waitFor([&] { return (*card->infoCardPages)[0]->infoCardImage != nullptr; });
    // Compares pointers: the cell shows the very image object kept by the page, not a second load
    // of it.
    EXPECT_EQ(first->infocardImageView->image, (*card->infoCardPages)[0]->infoCardImage);
    ASSERT_FALSE(requestsAt("pages/infocard-picture").empty());
    EXPECT_EQ(requestsAt("pages/infocard-picture").back().header("Accept-Language"), "nb-NO, en-US");
    EXPECT_TRUE(first->infoImageLoaderIndicator->hidden);
    auto second = cellFor(1);
    ASSERT_TRUE(second);
    // There is no picture to wait for on this page. The hidden spinner is the sign that the
    // address has been dealt with, and only then do the checks for a missing image mean anything.
    ASSERT_TRUE(test::runMainUntil([&] { return second->infoImageLoaderIndicator->hidden; }));
    EXPECT_FALSE((*card->infoCardPages)[1]->infoCardImage);
    EXPECT_FALSE(second->infocardImageView->image);
}

TEST_F(CardsTest, AFailedFetchShowsNoCardAndRecordsNothing) {
    service().setCannedReply("login/getActiveInfoCardDetails", service::Reply::json({}, 500));
    EXPECT_FALSE(check());
    EXPECT_EQ(asked, 1u);
    // With no list stored, the card remains due, as the last row of the first test shows for the
    // same id.
    EXPECT_EQ(seenIds(), "");
}

// An undecided user gets the action card, also while an information card is active; the
// choice reaches the service and the profile reloaded says what was chosen.
TEST_F(CardsTest, TheActionCardSendsTheChoiceAndReloadsTheProfile) {
    // Without a tap the answer is opt-in. Otherwise the latest valid tap wins: opt-out then opt-in
    // sends true, while a tap with tag 5 after opt-out leaves opt-out in place and sends false.
    const struct {
        std::vector<int64_t> taps;  // choice buttons by tag, in order
        const char* path;
        int32_t statusAfter;
    } cases[] = {
        {{}, "profile/invoice/true", 1},
        {{P2PActionCardCollectionViewCellAction::kOptOutTag, P2PActionCardCollectionViewCellAction::kOptInTag},
         "profile/invoice/true", 1},
        {{P2PActionCardCollectionViewCellAction::kOptOutTag, 5}, "profile/invoice/false", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Set again in each round, because the round before left the profile at 1 or 2 and the
        // action card would no longer come.
        CustomerProfile::customerProfileShareInstance()->invoiceStatus = 3;
        auto* card = dynamic_cast<P2PActionCardViewController*>(check());
        ASSERT_TRUE(card);
        EXPECT_EQ(asked, 0u) << "no information card is looked at";
        card->infocardNextOrFinishButtonTapped();
        // Lets the scroll end, so that the cell with the choice buttons is among the visible ones
        // searched below.
        plat::Clock::advance(1);
        EXPECT_EQ(card->newPage, 1);
        P2PActionCardCollectionViewCellAction* choice = nullptr;
        for (const auto& cell : card->actionCardCollectionView->visibleCells())
            if (auto* c2 = dynamic_cast<P2PActionCardCollectionViewCellAction*>(cell.get())) choice = c2;
        ASSERT_TRUE(choice);
        for (int64_t tag : c.taps) {
            // A bare button with nothing but a tag is enough, since the handler goes by the tag
            // and not by which button object was pressed.
            plat::ui::Button button;
            button.tag = tag;
            choice->selectectiveInvoiceOptButtonsTapped(button);
        }
        // The screen shows the answer that will be sent, and only that one.
        EXPECT_EQ(choice->invoiceOptInButton->selected, c.statusAfter == 1);
        EXPECT_EQ(choice->invoiceOptOutButton->selected, c.statusAfter == 2);
        // The first two rows send to the same path. Without clearing, the second round would start
        // with the first round's request already counted.
        service().clearRequestLog();
        card->infocardNextOrFinishButtonTapped();
        plat::RunLoop::main().drain();
        // Checked without moving the clock or waiting for the service: the card does not stay up
        // until the choice has been delivered.
        EXPECT_FALSE(presented()) << "the card goes at once";
        ASSERT_TRUE(test::runMainUntil([&] { return requestsTo(c.path) == 1; }));
        // The status started at 3, so reaching the expected value shows that the profile was
        // updated after the choice was sent.
        waitFor([&] { return CustomerProfile::customerProfileShareInstance()->invoiceStatus == c.statusAfter; });
    }
}

// Needs no service or screen, as the name is worked out from its two arguments. The first picks EN
// or NO, the second is the screen height: 480 adds "_4s" and 568 does not. Where between the two
// the change happens is not pinned down here.
TEST(ActionCardPictureTest, ThePictureFollowsTheLanguageAndTheSmallestScreens) {
    EXPECT_EQ(P2PActionCardViewController::invoicePictureName(true, 480), "infocard_Invoice_EN_4s");
    EXPECT_EQ(P2PActionCardViewController::invoicePictureName(false, 480), "infocard_Invoice_NO_4s");
    EXPECT_EQ(P2PActionCardViewController::invoicePictureName(false, 568), "infocard_Invoice_NO");
}

}  // namespace
}  // namespace tovan
