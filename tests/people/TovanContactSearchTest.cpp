/*
 * Drives the contact search screen as a user does, by taps, typed texts and alert buttons, and
 * checks what it shows, what it asks the service and where it leads. A tapped person, or a typed
 * number that no contact has, goes through a look-up unless it is the user's own number or already
 * confirmed. The search type then decides whether a tap opens the amount screen or hands the
 * person to the opener. A test calls open first, and lets answer() run after an action before it
 * reads the outcome. Recent people live in the shared cache and carry over to the next opening.
 */
#include "people/TovanContactSearchViewController.h"

#include <gtest/gtest.h>

#include "core/store/HXDBDataBaseCache.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/InitiatePaymentViewController.h"
#include "people/P2pUser.h"
#include "platform/devices/AddressBook.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/p2p/P2PFixture.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {
namespace {

using plat::devices::AddressBook;

plat::devices::Person contact(const std::string& first, const std::string& last, const std::string& phone) {
    plat::devices::Person p;
    p.firstName = first;
    p.lastName = last;
    p.phoneNumbers = {{"mobile", phone}};
    return p;
}

// An opener of the participant and favourite searches.
class Taker : public TovanContactSearchViewController_Delegate, public TovanContactSearchAddParticipant {
public:
    std::vector<std::shared_ptr<P2pUser>> taken;
    void addParticipant(const std::shared_ptr<P2pUser>& person) override { taken.push_back(person); }
};
// An opener that implements the delegate alone and so has no way to take a person; the screen
// still has to store the person and close.
class Silent : public TovanContactSearchViewController_Delegate {};

// The search screen presented over a screen of the app, against the local service with a
// session open; the demo user's number is the user's own.
class ContactSearchTest : public test::P2PServiceTest {
protected:
    void SetUp() override {
        P2PServiceTest::SetUp();
        // This is what makes me() the user's own number for the screen; the refusals tested below
        // depend on it.
        CustomerProfile::customerProfileShareInstance()->mobileNumber = me();
        AddressBook::setAuthorizationStatus(plat::devices::AddressBookAuthorizationStatus::Authorized);
        AddressBook::addPerson(contact("Per", "Olsen", "+47 412 34 567"));
        AddressBook::addPerson(contact("Sofie", "Berg", "0047 45678901"));
        window = std::make_shared<plat::ui::Window>(plat::ui::Rect{0, 0, 320, 568});
        root = plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Work still under way gets to end while the screen, the window and the service exist.
        // They are released after that, the base class last.
        settle();
        screen.reset();
        window.reset();
        P2PServiceTest::TearDown();
    }

    void open(int64_t type, TovanContactSearchViewController_Delegate* opener = nullptr) {
        screen = std::make_shared<TovanContactSearchViewController>();
        // Type and opener are given before the screen is presented, so they are in place when it
        // loads its view. The screen sits in a navigation controller of its own, and that
        // controller is what root presents.
        screen->setSearchType(type);
        screen->setCallbackValidateuser(opener);
        root->presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), false);
        plat::Clock::advance(1);
    }
    // Closes what the screen presents.
    static void close(plat::ui::ViewController& presenter) {
        presenter.dismissViewControllerAnimatedCompletion(false);
        plat::Clock::advance(1);
    }
    bool searchShown() const { return root->presentedViewController() != nullptr; }
    // The text as the search field reports it.
    void search(const std::string& text) {
        // Both pointers are weak and have to be locked. The text is put into the field and then
        // passed to searchList by hand, so the search does not depend on the field reporting a
        // change made by code.
        auto field = screen->searchView.lock()->searchTextField.lock();
        field->setText(text);
        screen->searchList(text);
    }
    // Waits for the look-up under way (the network indicator is on while it runs) and what
    // its answer started.
    void answer() {
        // The condition holds at once when no look-up is running, so tap() can call this after
        // every tap. A time-out ends just this helper, as ASSERT_TRUE returns from the function it
        // stands in; the test itself goes on and fails at the end.
        ASSERT_TRUE(test::runMainUntil([] { return !plat::ui::Application::sharedApplication().networkActivityIndicatorVisible; }));
        settle();
        plat::Clock::advance(1);
    }
    bool tap(const std::string& text) {
        const bool tapped = driver.tap(text);
        EXPECT_TRUE(tapped) << driver.lastError;
        answer();
        return tapped;
    }
    // Walks from root to the search's navigation controller, then to the one presented over it and
    // its top screen. The casts give null for a null pointer or another kind of screen, so null
    // means that no amount screen is open.
    std::shared_ptr<InitiatePaymentViewController> amountScreen() const {
        auto search = root->presentedViewController();
        auto navigation =
            std::dynamic_pointer_cast<plat::ui::NavigationController>(search ? search->presentedViewController() : nullptr);
        return navigation ? std::dynamic_pointer_cast<InitiatePaymentViewController>(navigation->topViewController())
                          : nullptr;
    }
    bool dismissAlert() {
        const bool answered = driver.answerAlert("OK_BUTTON_TEXT");
        plat::Clock::advance(1);
        return answered;
    }
    // Without an alert a fixed text comes back, so a comparison fails with a readable value, and a
    // test can ask for some alert without knowing its message.
    std::string alertMessage() {
        auto alert = driver.alert();
        return alert ? alert->alertMessage() : std::string("<no alert>");
    }
    std::vector<std::string> sectionTitles() const {
        std::vector<std::string> out;
        for (const auto& s : screen->retriveAllLocalContact->arrContactCategory) out.push_back(s.title);
        return out;
    }
    std::vector<std::string> lookedUp() {
        std::vector<std::string> out;
        // Covers the requests made since the test began, so the counts add up over several taps
        // and openings. The number is read from the decrypted body, as the first of the list that
        // is sent.
        for (const auto& r : requestsAt("profile/searchP2PProfile"))
            out.push_back(r.decrypted["searchMobileNumbers"][0].get<std::string>());
        return out;
    }
    static std::vector<std::string> recentNumbers() {
        std::vector<std::string> out;
        // The cached list may be unset, which reads here as no recent people.
        for (const auto& p : HXDBDataBaseCache::sharedDBCache().latestSearchedUserList.value_or(
                 std::vector<std::shared_ptr<P2pUser>>{}))
            out.push_back(p->strMobileNumber.value_or(""));
        return out;
    }

    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> root;
    std::shared_ptr<TovanContactSearchViewController> screen;
    plat::ui::Driver driver;
};

TEST_F(ContactSearchTest, TheScreenListsTheContactsUnderTheTypesTitle) {
    const std::pair<int64_t, const char*> titles[] = {
        {1, "SEND_TO_TEXT"}, {2, "REQUEST_FROM_TEXT"}, {3, "ADD_PARTICIPANTS_TEXT"}, {4, "ADD_CONTACTS_WATCH_APP_TITLE"}};
    for (const auto& [type, title] : titles) {
        open(type);
        EXPECT_EQ(screen->navigationItem.title, title);
        EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"P", "S"}));
        // The entry "+47 412 34 567" from the address book shows as its eight digits behind the
        // prefix.
        EXPECT_NE(driver.screenText().find("MOBILE_TEXT +47 41234567"), std::string::npos) << driver.screenText();
        close(*root);
    }
}

// Send: the tapped contact is confirmed by the server, the amount screen opens with a new
// send payment and the person joins the recent people; a second tap acts without asking again.
TEST_F(ContactSearchTest, SendConfirmsTheContactAndOpensTheAmountScreen) {
    open(1);
    tap("Per Olsen");
    EXPECT_EQ(lookedUp(), (std::vector<std::string>{"41234567"}));
    auto amount = amountScreen();
    ASSERT_TRUE(amount);
    ASSERT_TRUE(amount->initiateP2PTransaction);
    EXPECT_EQ(amount->initiateP2PTransaction->transactionType, 1);
    EXPECT_EQ(amount->initiateP2PTransaction->enumAplicationNavigation, 1);
    // The address book entry has no profile id, so this one comes from the service's answer.
    EXPECT_EQ(amount->initiateP2PTransaction->p2pUser->strProfileId, "2001");
    EXPECT_TRUE(amount->initiateP2PTransaction->p2pUser->isSerchCompleted);
    EXPECT_EQ(recentNumbers(), (std::vector<std::string>{"41234567"}));

    // Dismisses what the search screen presents, the amount screen; close(*root) would take away
    // the search itself and with it the confirmed contact.
    close(*screen);
    tap("Per Olsen");
    // Still one request in all: the contact confirmed by the first tap is used again.
    EXPECT_EQ(lookedUp().size(), 1u);
    EXPECT_TRUE(amountScreen());

    // The next opening shows that person first, in the strip.
    close(*root);
    open(1);
    // Per is now listed twice, in the strip and still under P, because the strip does not take a
    // person out of the contacts.
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"RECENTLY_USED_TEXT", "P", "S"}));
    ASSERT_EQ(screen->menuViewController->dataArray.size(), 1u);
    EXPECT_EQ(screen->menuViewController->dataArray[0]->getMenuTitle(), "Per Olsen");
}

TEST_F(ContactSearchTest, RequestFromAnUnregisteredPersonIsRefused) {
    open(2);
    tap("Sofie Berg");
    // The service is asked first, and its answer leads to the refusal. A refused person does not
    // join the recent people, so the list stays empty until Per is accepted below.
    EXPECT_EQ(alertMessage(), "UNREGISTERED_USER_MONEY_REQUEST");
    EXPECT_FALSE(amountScreen());
    EXPECT_TRUE(recentNumbers().empty());
    // The alert has to go before the next tap can reach the list.
    ASSERT_TRUE(dismissAlert());

    tap("Per Olsen");
    ASSERT_TRUE(amountScreen());
    EXPECT_EQ(amountScreen()->initiateP2PTransaction->transactionType, 2);
    EXPECT_EQ(recentNumbers(), (std::vector<std::string>{"41234567"}));
}

// Participant and favourite: the opener gets the person (when it takes one), the person is
// stored, and the screen closes.
TEST_F(ContactSearchTest, ParticipantAndFavouriteAreHandedToTheOpener) {
    for (int64_t type : {3, 4}) {
        Taker taker;
        open(type, &taker);
        tap("Per Olsen");
        ASSERT_EQ(taker.taken.size(), 1u) << type;
        EXPECT_EQ(taker.taken[0]->strUserName, "Per Olsen");
        // The screen has let go of the opener. That matters here, because taker ends with this
        // pass of the loop while the fixture still holds the screen.
        EXPECT_FALSE(screen->callbackValidateuser);
        EXPECT_FALSE(searchShown());
        EXPECT_FALSE(amountScreen());
    }
    Silent silent;
    open(3, &silent);
    // Sofie, whom a money request refuses, is accepted as a participant.
    tap("Sofie Berg");
    EXPECT_FALSE(searchShown());
    // The latest comes first, and Per is there once although both passes of the loop stored him.
    EXPECT_EQ(recentNumbers(), (std::vector<std::string>{"45678901", "41234567"}));
}

// The user's own number, typed alone or with "+47", "0047" or "47" in front, is refused with
// the type's message before anything is sent; so is a contact holding it.
TEST_F(ContactSearchTest, TheOwnNumberIsRefusedWithEveryPrefix) {
    const std::pair<int64_t, const char*> messages[] = {{1, "SEND_MONEY_TO_SELF_ERROR"},
                                                        {2, "CANNOT_REQUEST_FROM_OWN_ACCOUNT_TEXT"},
                                                        {3, "YOUARE_ALREADY_PARTICIPANT_THIS_GROUP_TEXT"},
                                                        {4, "can not perform same mobile number"}};
    for (const auto& [type, message] : messages) {
        open(type);
        // Four ways to write the number for each of four types, so the refusal has to compare the
        // number without its prefix.
        for (const std::string& typed : {me(), "+47" + me(), "0047" + me(), "47" + me()}) {
            search(typed);
            answer();
            EXPECT_EQ(alertMessage(), message) << typed;
            // The list is left blank, without even a no-record section, since the number was
            // refused and not searched in vain.
            EXPECT_TRUE(screen->retriveAllLocalContact->arrContactCategory.empty()) << typed;
            EXPECT_FALSE(screen->dataReceivingInProgress);
            EXPECT_TRUE(dismissAlert());
        }
        close(*root);
    }
    AddressBook::addPerson(contact("Meg", "Selv", "+47 " + me()));
    // The screen is opened after Meg was added, so that her entry is among the contacts it reads.
    open(1);
    tap("Meg Selv");
    EXPECT_EQ(alertMessage(), "SEND_MONEY_TO_SELF_ERROR");
    // The requests are collected over the whole test, so this covers the sixteen typed searches
    // above as well as the tap on Meg.
    EXPECT_TRUE(lookedUp().empty());
    EXPECT_FALSE(amountScreen());
}

// A typed number that no contact has is looked up as typed; the person the server confirms is
// the result, and tapping it acts without a new look-up.
TEST_F(ContactSearchTest, ATypedNumberIsConfirmedAndShownAsTheResult) {
    open(1);
    search("+4792345678");
    // The look-up has started but its answer is not in yet; the flag is read before answer() lets
    // it arrive.
    EXPECT_TRUE(screen->dataReceivingInProgress);
    answer();
    EXPECT_EQ(lookedUp(), (std::vector<std::string>{"+4792345678"}));
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"RESULTANT_TEXT"}));
    // The request carried the number with its prefix, but the person shown is the one from the
    // answer, whose number is 92345678.
    EXPECT_NE(driver.screenText().find("MOBILE_TEXT +47 92345678"), std::string::npos) << driver.screenText();
    EXPECT_FALSE(amountScreen()) << "the result waits for a tap";
    tap("Ingrid Hansen");
    ASSERT_TRUE(amountScreen());
    EXPECT_EQ(amountScreen()->initiateP2PTransaction->p2pUser->strMobileNumber, "92345678");
    // The count still stands at the one request of the typed search, so the tap used the person
    // already confirmed.
    EXPECT_EQ(lookedUp().size(), 1u);

    // Later searches find the confirmed person among the contacts.
    close(*screen);
    // This search needs no answer(): the name is matched against the contacts held by the screen,
    // which Ingrid has joined.
    search("ingrid");
    ASSERT_EQ(screen->retriveAllLocalContact->arrContactCategory.size(), 1u);
    EXPECT_EQ(screen->retriveAllLocalContact->arrContactCategory[0].people.size(), 1u);
}

TEST_F(ContactSearchTest, CancelWaitsForARunningLookup) {
    open(1);
    search("92345678");
    ASSERT_TRUE(screen->dataReceivingInProgress);
    screen->cancelButtonClicked();
    // Gives a dismissal the time it would need, so that the check below does not pass just because
    // the screen had not closed yet.
    plat::Clock::advance(1);
    EXPECT_TRUE(searchShown());
    answer();
    // With the look-up answered, the same call now closes the screen.
    screen->cancelButtonClicked();
    plat::Clock::advance(1);
    EXPECT_FALSE(searchShown());
}

// A failed look-up shows the error and redraws the list, empty after a typed number.
TEST_F(ContactSearchTest, AFailedLookupShowsTheErrorAndKeepsTheScreen) {
    open(1);
    // Set before the search, so that the look-up meets the failing reply.
    service().setCannedReply("profile/searchP2PProfile", service::Reply::json({}, 500));
    search("92345678");
    answer();
    EXPECT_NE(alertMessage(), "<no alert>");
    EXPECT_TRUE(screen->retriveAllLocalContact->arrContactCategory.empty());
    EXPECT_FALSE(screen->dataReceivingInProgress);
    EXPECT_FALSE(amountScreen());
    EXPECT_TRUE(searchShown());
}

// The strip of recent people: every tap asks the server again; with no contacts the
// no-record row shows without a header of its own.
TEST_F(ContactSearchTest, EveryTapOnARecentPersonAsksTheServer) {
    // The two contacts from SetUp stay in the book but can no longer be read, which leaves the
    // strip and the no-record section.
    AddressBook::setAuthorizationStatus(plat::devices::AddressBookAuthorizationStatus::Denied);
    auto per = std::make_shared<P2pUser>();
    per->strUserName = "Per Olsen";
    per->strMobileNumber = "41234567";
    // Even a recent person whose profile id is known is looked up again.
    per->strProfileId = "2001";
    HXDBDataBaseCache::sharedDBCache().latestSearchedUserList = std::vector{per};
    open(1);
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"RECENTLY_USED_TEXT", "RESULTANT_TEXT"}));
    EXPECT_TRUE(screen->hideDefaultHeader);
    auto table = screen->searchTable.lock();
    // Section 0 is the strip, with a header of 50 and a single tall row for all its people.
    // Section 1 holds the no-record row, whose header gets height 0.
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(*table, 0), 50);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(*table, 1), 0);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*table, {0, 0}), 167);
    EXPECT_NE(driver.screenText().find("NO_RECORD_FOUND_TEXT"), std::string::npos) << driver.screenText();
    // The no-record row can be tapped but stands for no person, so nothing is asked.
    tap("NO_RECORD_FOUND_TEXT");
    EXPECT_TRUE(lookedUp().empty());

    for (int i = 1; i <= 2; ++i) {
        tap("Per Olsen");
        EXPECT_EQ(lookedUp().size(), static_cast<size_t>(i));
        EXPECT_TRUE(amountScreen());
        // The cached person is not marked as confirmed, unlike a contact after its look-up, and so
        // the second pass raises the count to 2.
        EXPECT_FALSE(per->isSerchCompleted);
        // The amount screen has to close before the strip can be tapped again.
        close(*screen);
    }
}

}  // namespace
}  // namespace tovan
