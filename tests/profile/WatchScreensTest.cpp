/*
 * Edits favourites, message templates and the maximum amount on the three watch screens, and
 * compares what the faked watch holds with what the phone stores. An edit first waits on its
 * screen; the sync sends it to the watch, and the phone's store takes it after the watch has
 * answered with success. Failures are put in along that path: the watch refusing, staying silent
 * or answering late, and the store file being locked. Watch work runs apart from the screen, so a
 * test waits for the session to be idle and then runs step() before it checks the outcome.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include "core/store/CoredataConstant.h"
#include "people/P2pUser.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "profile/watch/AddMessageTemplateViewController.h"
#include "profile/watch/FavoriteContactsViewController.h"
#include "profile/watch/SetMaximumPriceViewController.h"
#include "service/devices/WatchApplication.h"
#include "tests/profile/ProfileScreenFixture.h"

namespace tovan::test {
namespace {

using plat::Json;
using plat::devices::FakeWatch;
using plat::devices::WatchSession;
using service::WatchApplication;

std::shared_ptr<P2pUser> personWith(const std::string& name, const std::string& number) {
    auto person = std::make_shared<P2pUser>();
    person->strUserName = name;
    person->strMobileNumber = number;
    person->strRegisterInP2P = "Y";
    return person;
}

// Another writer holds the watch store's file for as long as it lives: the phone can read it,
// but every write fails.
class StoreHeldElsewhere {
public:
    // The file is opened without leave to create it, so a missing store shows up as held() being
    // false and not as a new empty file. BEGIN IMMEDIATE takes SQLite's write lock at once
    // although nothing is written; a plain BEGIN would wait for the first write and hold nobody
    // off until then.
    StoreHeldElsewhere() {
        const auto file = CoredataConstant::sharedDBManager().applicationDocumentsDirectory() / CoredataConstant::kStoreFileName;
        held_ = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The rollback gives the write lock back with the file unchanged, so writes work again as soon
    // as the object's scope ends.
    ~StoreHeldElsewhere() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

// The watch paired, in reach and with its application, answering as its model does.
class WatchScreensTest : public ProfileScreenTest {
protected:
    void SetUp() override {
        ProfileScreenTest::SetUp();
        WatchApplication::shared().install();
        FakeWatch::shared().setPaired(true);
        FakeWatch::shared().setAppInstalled(true);
        FakeWatch::shared().setReachable(true);
        AppDelegate::sharedDelegate().setupWatchKitSession();
        ASSERT_TRUE(WatchSession::waitUntilIdle());
    }
    // The session has to be idle before the screens are let go, and both before the base fixture
    // tears down what they use.
    void TearDown() override {
        WatchSession::waitUntilIdle();
        favourites.reset();
        templates.reset();
        maximum.reset();
        ProfileScreenTest::TearDown();
    }
    // Puts the screen on a fresh navigation stack above a plain root, which makes a stack size of
    // 1 mean that the screen has been left. The cast gives null when the identifier belongs to
    // another type.
    template <class Screen>
    std::shared_ptr<Screen> push(const char* identifier) {
        auto screen = std::dynamic_pointer_cast<Screen>(instantiateShellScreen("MainStoryboard", identifier));
        window->setRootViewController(
            plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>()));
        navigation()->pushViewControllerAnimated(screen, false);
        step();
        return screen;
    }
    // Runs until the watch has answered and the screen has taken the answer.
    void sync(const std::function<void()>& tapSync) {
        tapSync();
        // A second message (the removals) may follow the first one's answer.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(WatchSession::waitUntilIdle());
            step();
        }
    }
    static size_t stored(const char* entity) {
        auto& store = CoredataConstant::sharedDBManager();
        return CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(entity, store.managedObjectContext())
            .value_or(CoredataConstant::ObjectList{})
            .size();
    }
    // Reading also clears: the alerts are removed, so the next call sees just those raised since.
    // With none or several the text becomes a count such as "<2 alerts>", which makes a failed
    // comparison say how many there were.
    std::string onlyAlert() {
        const auto alerts = visibleAlerts();
        std::string text = alerts.size() == 1 ? alerts[0] : "<" + std::to_string(alerts.size()) + " alerts>";
        AppDelegate::sharedDelegate().removeAllAlert();
        return text;
    }

    // One edit on each screen in turn: a favourite added, then removed on the same screen, a
    // template added and a maximum of 300, each with what the phone stores of its kind.
    struct WatchEdit {
        const char* name;
        std::function<void()> edit;  // makes the edit pending, opening its screen when needed
        std::function<void()> sync;
        std::function<bool()> pending;
        std::function<std::string()> stored;
        const char* storedAfter;  // once the phone has stored what the watch took
    };
    // The order matters: the second edit opens no screen and removes the favourite that the first
    // one added and stored, so the entries have to run from first to last. Both bank limits are
    // set to 5000 to let the maximum of 300 through. The functions capture the fixture and look up
    // its screen pointers when called, so a test may replace or reset a screen between entries.
    std::vector<WatchEdit> oneEditOfEachKind() {
        auto profile = CustomerProfile::customerProfileShareInstance();
        profile->senderbankIDAmountLimit = profile->receiverbankIDAmountLimit = "5000";
        auto storedOf = [](const char* entity) { return [entity] { return std::to_string(stored(entity)); }; };
        return {
            {"favourite added",
             [this] {
                 favourites = push<FavoriteContactsViewController>(FavoriteContactsViewController::kIdentifier);
                 favourites->addParticipant(personWith("Per Olsen", "41234567"));
             },
             [this] { favourites->syncAllContacts(); }, [this] { return favourites->pendingAdditions().size() == 1; },
             storedOf("FavoriteContact"), "1"},
            {"favourite removed",
             [this] {
                 favourites->tableViewCommitEditingStyleForRowAtIndexPath(*favourites->listOfcontact,
                                                                          plat::ui::TableViewCellEditingStyle::Delete, {0, 0});
             },
             [this] { favourites->syncAllContacts(); },
             [this] { return favourites->arrRemoveObject.size() == 1 && favourites->arrFavoriteContact.empty(); },
             storedOf("FavoriteContact"), "0"},
            {"template added",
             [this] {
                 templates = push<AddMessageTemplateViewController>(AddMessageTemplateViewController::kIdentifier);
                 templates->textViwMessage->setText("Hei");
                 templates->btnMessageClick();
             },
             [this] { templates->rightButtonClick(); }, [this] { return templates->newTexts() == std::vector<std::string>{"Hei"}; },
             storedOf("MessageTemplate"), "1"},
            {"maximum",
             [this] {
                 // This edit is pending as long as the field differs from the stored maximum, so
                 // it ends by itself once 300 is stored.
                 maximum = push<SetMaximumPriceViewController>(SetMaximumPriceViewController::kIdentifier);
                 maximum->txtFiledPrice->setText("300");
             },
             [this] { maximum->rightButtonClick(); },
             [this] { return maximum->txtFiledPrice->text() != SetMaximumPriceViewController::getMaximumLimit(); },
             [] { return SetMaximumPriceViewController::getMaximumLimit(); }, "300"},
        };
    }
    std::shared_ptr<FavoriteContactsViewController> favourites;
    std::shared_ptr<AddMessageTemplateViewController> templates;
    std::shared_ptr<SetMaximumPriceViewController> maximum;
};

// What the store and the overlay look like after each way the watch can answer an addition.
TEST_F(WatchScreensTest, FavouritesAreStoredOnlyAfterSuccessAndTheOverlayAlwaysGoes) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* alert;
        size_t stored;
    };
    // Success comes last because one added person serves all five cases: after each of the four
    // failures the addition is still pending and is offered again.
    const Case cases[] = {
        {"refused", [] { WatchApplication::shared().setAnswer(WatchApplication::Answer::Refuse); },
         "SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", 0},
        {"too large", [] { WatchApplication::shared().setAnswer(WatchApplication::Answer::TooLarge); },
         "SORRY_TEXT !|PAYLOAD_IS_TOO_LARGE", 0},
        {"silent", [] { WatchApplication::shared().setAnswer(WatchApplication::Answer::Silent); },
         "SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", 0},
        {"gone mid-send", [] { FakeWatch::shared().failNextMessageWithError(plat::devices::WatchErrorNotReachable); },
         "SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", 0},
        {"success", [] {}, "SUCCESS_TEXT|SYNCH_DATA_SUCCESSFULY_TEXT", 1},
    };
    auto screen = push<FavoriteContactsViewController>(FavoriteContactsViewController::kIdentifier);
    screen->addParticipant(personWith("Per Olsen", "41234567"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back first, since the answer chosen by one case would last into the next. "gone
        // mid-send" depends on it: the watch is ready to say yes, and just the sending fails.
        WatchApplication::shared().setAnswer(WatchApplication::Answer::Success);
        c.arrange();
        sync([&] { screen->syncAllContacts(); });
        EXPECT_FALSE(windowCovered()) << "the overlay goes on every answer";
        EXPECT_EQ(onlyAlert(), c.alert);
        EXPECT_EQ(stored("FavoriteContact"), c.stored);
        // Either stored or pending, never both: a failure gives 0 stored and 1 pending, success 1
        // stored and 0 pending.
        EXPECT_EQ(screen->pendingAdditions().size(), 1 - c.stored);
    }
    ASSERT_EQ(WatchApplication::shared().favourites().size(), 1u);
    EXPECT_EQ(WatchApplication::shared().favourites()[0].phoneNumber, "41234567");
}

// Follows one list through duplicates, a removal taken back, the limit of ten and a sync that
// sends additions and removals together. Each stage builds on the records left by the one before,
// so the counts below depend on the order.
TEST_F(WatchScreensTest, FavouriteEditsLimitDuplicatesRestoresAndOrder) {
    auto screen = push<FavoriteContactsViewController>(FavoriteContactsViewController::kIdentifier);
    screen->addParticipant(personWith("Per Olsen", "41234567"));
    screen->addParticipant(personWith("Ingrid Hansen", "92345678"));
    sync([&] { screen->syncAllContacts(); });
    AppDelegate::sharedDelegate().removeAllAlert();
    ASSERT_EQ(stored("FavoriteContact"), 2u);

    screen->addParticipant(personWith("Per again", "41234567"));
    EXPECT_EQ(onlyAlert(), "Alert|Contact is already present");
    // Remove a stored one and add the same person again: the record comes back, nothing pending.
    screen->tableViewCommitEditingStyleForRowAtIndexPath(*screen->listOfcontact, plat::ui::TableViewCellEditingStyle::Delete,
                                                         {0, 0});
    EXPECT_EQ(screen->arrRemoveObject.size(), 1u);
    // A removal alone is something to sync, so the button is on; once the removal is cancelled by
    // adding the person again, nothing is left to send and it goes off.
    EXPECT_TRUE(screen->btnSync->enabled);
    screen->addParticipant(personWith("Per Olsen", "41234567"));
    EXPECT_TRUE(screen->arrRemoveObject.empty());
    EXPECT_TRUE(screen->pendingAdditions().empty());
    EXPECT_FALSE(screen->btnSync->enabled);

    // Fill to ten: the add button refuses the eleventh before any search opens.
    for (int i = 0; i < 8; ++i) screen->addParticipant(personWith("P" + std::to_string(i), "9000000" + std::to_string(i)));
    // Two stored and eight new make ten. The eight stay unsynced, which gives the later sync
    // additions to send along with a removal.
    screen->rightButtonClick();
    EXPECT_EQ(onlyAlert(), "SORRY_TEXT !|MAXIMUM_LIMIT_CONTACTS_ALERT_TEXT");

    // Additions go first, then removals; a refused removal keeps the additions stored and the
    // removal pending, with the record still listed.
    screen->tableViewCommitEditingStyleForRowAtIndexPath(*screen->listOfcontact, plat::ui::TableViewCellEditingStyle::Delete,
                                                         {0, 0});
    const size_t before = FakeWatch::shared().receivedMessages().size();
    // Refuses the removal message alone; any other message goes on to the usual watch model, so
    // the additions succeed in the same sync.
    FakeWatch::shared().setMessageResponder([](const Json& message) -> std::optional<Json> {
        if (message.value("dataType", "") == "SyncFavoriteContactsDelete") return Json{{"Status", "Failure"}};
        return WatchApplication::shared().receive(message);
    });
    sync([&] { screen->syncAllContacts(); });
    const auto sent = FakeWatch::shared().receivedMessages();
    ASSERT_EQ(sent.size() - before, 2u);
    EXPECT_EQ(sent[before]["dataType"], "SyncFavoriteContacts");
    EXPECT_EQ(sent[before + 1]["dataType"], "SyncFavoriteContactsDelete");
    EXPECT_EQ(onlyAlert(), "SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT");
    EXPECT_EQ(stored("FavoriteContact"), 10u);
    EXPECT_EQ(screen->arrRemoveObject.size(), 1u);
    EXPECT_EQ(screen->arrFavoriteContact.size(), 10u);
}

// A picture is scaled by the larger side ratio from its top-left corner and cut to 60 x 60.
TEST_F(WatchScreensTest, WatchPicturesAreCutFromTheTopLeft) {
    struct Case {
        int width, height;
        plat::PixelBuffer::Rgba kept;
    };
    const plat::PixelBuffer::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // The larger ratio makes both sides reach 60. For 120 x 60 the ratios are 0.5 and 1, so the
    // picture keeps its size and its left 60 columns are used; for 30 x 60 they are 2 and 1, so it
    // grows to 60 x 120 and its top 60 rows are used. Both parts come from the red half.
    for (const Case c : {Case{120, 60, red}, Case{30, 60, red}}) {
        // Left (or top) half red, the other half blue.
        plat::PixelBuffer pixels(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) pixels.set(x, y, (c.width > c.height ? x < c.width / 2 : y < c.height / 2) ? red : blue);
        auto image = FavoriteContactsViewController::imageByScalingAndCroppingForSizeForImage({60, 60},
                                                                                            *plat::Image::withPixels(pixels));
        ASSERT_TRUE(image);
        const auto bitmap = image->bitmap();
        ASSERT_EQ(bitmap.width(), 60);
        ASSERT_EQ(bitmap.height(), 60);
        // The middle pixel tells the corner from the centre: a centred cut of the 120 x 60 picture
        // would start at column 30, and its pixel 30 would come from column 60, which is blue.
        EXPECT_EQ(bitmap.at(30, 30), c.kept) << c.width << "x" << c.height << ": only the first half shows";
    }
}

// Texts differing only in case are duplicates, and "*" is a character like any other.
TEST_F(WatchScreensTest, TemplatesCompareIgnoringCaseWithoutPatterns) {
    auto screen = push<AddMessageTemplateViewController>(AddMessageTemplateViewController::kIdentifier);
    auto add = [&](const std::string& text) {
        screen->textViwMessage->setText(text);
        screen->btnMessageClick();
    };
    add("Hei");
    add("Ha*");
    sync([&] { screen->rightButtonClick(); });
    EXPECT_EQ(onlyAlert(), "SUCCESS_TEXT|SYNCH_DATA_SUCCESSFULY_TEXT");
    ASSERT_EQ(stored("MessageTemplate"), 2u);

    add("HEI");
    EXPECT_EQ(onlyAlert(), "Alert|Message already present");
    EXPECT_EQ(screen->textViwMessage->text(), "HEI") << "the typed text stays";
    // Remove "Ha*"; "Hallo" is no match for it, "ha*" is.
    screen->tableViewCommitEditingStyleForRowAtIndexPath(*screen->tblSendMesage, plat::ui::TableViewCellEditingStyle::Delete,
                                                         {0, 1});
    // Read as a pattern, "Ha*" would match "Hallo", which would then cancel the removal in place
    // of becoming a new text; that is why one removal must still be pending.
    add("Hallo");
    EXPECT_EQ(screen->newTexts(), std::vector<std::string>{"Hallo"});
    EXPECT_EQ(screen->arrRemoveObject.size(), 1u);
    // Adding a removed text again brings back the stored record with its own spelling, so the
    // watch's list below has "Ha*" and not "ha*".
    add("ha*");
    EXPECT_TRUE(screen->arrRemoveObject.empty()) << "restored";
    sync([&] { screen->rightButtonClick(); });
    AppDelegate::sharedDelegate().removeAllAlert();
    EXPECT_EQ(stored("MessageTemplate"), 3u);
    EXPECT_EQ(WatchApplication::shared().templates(), (std::vector<std::string>{"Hei", "Ha*", "Hallo"}));

    WatchApplication::shared().setAnswer(WatchApplication::Answer::Refuse);
    add("Ny");
    sync([&] { screen->rightButtonClick(); });
    EXPECT_EQ(onlyAlert(), "SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT");
    EXPECT_EQ(stored("MessageTemplate"), 3u);
    EXPECT_FALSE(windowCovered());
}

// The watch took a change but the phone could not store it: the person hears that it failed,
// the edit stays pending, nothing unsaved is read back as stored, and the next sync stores it.
TEST_F(WatchScreensTest, AFailedStoreWriteAfterSuccessIsAFailure) {
    const char* failures[] = {"SORRY_TEXT !|UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE", "SORRY_TEXT !|UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE",
                              "SORRY_TEXT !|UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE", "Alert !|UNABLE_TO_SAVE_DATA_ON_PHONE"};
    const auto edits = oneEditOfEachKind();
    for (size_t i = 0; i < edits.size(); ++i) {
        const auto& e = edits[i];
        SCOPED_TRACE(e.name);
        e.edit();
        const std::string before = e.stored();
        {
            // The inner block ends before the second sync, which frees the file. The same edit is
            // then synced without being made again, so it succeeds just if the failed attempt left
            // it pending.
            StoreHeldElsewhere lock;
            ASSERT_TRUE(lock.held());
            sync(e.sync);
            EXPECT_EQ(onlyAlert(), failures[i]);
            EXPECT_FALSE(windowCovered());
            EXPECT_EQ(e.stored(), before) << "nothing unsaved reads as stored";
            EXPECT_TRUE(e.pending()) << "the edit stays to be offered again";
        }
        sync(e.sync);
        AppDelegate::sharedDelegate().removeAllAlert();
        EXPECT_EQ(e.stored(), e.storedAfter);
    }
    // The store file holds what the screens showed: read afresh, nothing was left unsaved.
    CoredataConstant::sharedDBManager().managedObjectContext()->reset();
    // The reset drops what the context holds in memory, so these counts come from the file. The
    // favourite was added and then removed, which leaves 0.
    EXPECT_EQ(stored("FavoriteContact"), 0u);
    EXPECT_EQ(stored("MessageTemplate"), 1u);
    EXPECT_EQ(SetMaximumPriceViewController::getMaximumLimit(), "300");
}

// The watch applied a change but answered only after the link's time-out: the person first
// hears that the sync failed; when the answer comes, the phone's store takes the change too
// (also when the screen was left meanwhile) and the person hears that.
TEST_F(WatchScreensTest, ALateSuccessIsTakenIntoThePhonesStore) {
    // One entry for each edit, in the same order. The favourite's removal and the template are the
    // two whose screen is left before the answer comes.
    const struct {
        const char* timeOut;
        bool leaveBeforeTheAnswer;
    } cases[] = {{"SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", false},
                 {"SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", true},
                 {"SORRY_TEXT !|UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", true},
                 {"Alert !|UNABLE_TO_SAVE_DATA_ON_IWATCH", false}};
    const auto edits = oneEditOfEachKind();
    for (size_t i = 0; i < edits.size(); ++i) {
        const auto& e = edits[i];
        SCOPED_TRACE(e.name);
        FakeWatch::shared().holdReplies(true);
        // The removal is made on a newly opened screen, so the favourite in its first row has to
        // come from the phone's store, where the late answer of the first round put it.
        if (i == 1) favourites = push<FavoriteContactsViewController>(FavoriteContactsViewController::kIdentifier);
        e.edit();
        const std::string before = e.stored();
        e.sync();
        ASSERT_TRUE(WatchSession::waitUntilIdle());
        plat::Clock::advance(11);  // past the link's time-out
        step();
        EXPECT_EQ(onlyAlert(), cases[i].timeOut);
        EXPECT_FALSE(windowCovered());
        EXPECT_EQ(e.stored(), before);
        if (cases[i].leaveBeforeTheAnswer) {
            // Replacing the root drops the navigation stack, and the resets drop the fixture's own
            // pointers; a pointer kept here would keep the screen alive, and the case would not
            // show that the store is updated without it.
            window->setRootViewController(
                plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>()));
            favourites.reset();
            templates.reset();
            step();
        }
        FakeWatch::shared().holdReplies(false);
        EXPECT_EQ(FakeWatch::shared().releaseHeldReplies(), 1u);
        ASSERT_TRUE(WatchSession::waitUntilIdle());
        step();
        EXPECT_EQ(onlyAlert(), "SUCCESS_TEXT|WATCH_ANSWERED_LATE_TEXT");
        EXPECT_EQ(e.stored(), e.storedAfter);
        // pending() goes through the fixture's screen pointer, which is null after the screen was
        // left, so it is asked just when the screen still stands.
        if (!cases[i].leaveBeforeTheAnswer) {
            EXPECT_FALSE(e.pending()) << "nothing of it is left to offer";
        }
    }
    EXPECT_TRUE(WatchApplication::shared().favourites().empty());
    EXPECT_EQ(WatchApplication::shared().templates(), std::vector<std::string>{"Hei"});
    EXPECT_EQ(WatchApplication::shared().maximum(), "300");
}

// A maximum may reach the lower of the sender's and the receiver's limit but not pass it. Typing
// is checked in the field, the limits at the sync, and the digits sent are the ones stored.
TEST_F(WatchScreensTest, MaximumIsCheckedAgainstTheLowerLimitAndSentAsStored) {
    auto profile = CustomerProfile::customerProfileShareInstance();
    auto screen = push<SetMaximumPriceViewController>(SetMaximumPriceViewController::kIdentifier);
    tap("maximumAmount");
    ASSERT_TRUE(driver.type("9999"));
    EXPECT_EQ(screen->txtFiledPrice->text(), "999");
    EXPECT_EQ(onlyAlert(), "Alert !|MAXIMUM_AMOUNT_INFO_TEXT");
    struct Case {
        const char* sender;
        const char* receiver;
        const char* typed;
        const char* alert;
        const char* kept;  // stored afterwards
    };
    // With 5000 and 300 the limit is 300 whichever side has it: 301 is refused, and 300 itself is
    // accepted. An empty limit lets nothing through, not even 1. Limits may carry decimals, and
    // "0500" is stored as "500".
    const Case cases[] = {
        {"5000", "300", "301", "Alert !|AMOUNT_TOO_HIGH_TEXT", ""},
        {"300", "5000", "301", "Alert !|AMOUNT_TOO_HIGH_TEXT", ""},
        {"", "5000", "1", "Alert !|AMOUNT_TOO_HIGH_TEXT", ""},
        {"5000", "300", "300", "SUCCESS_TEXT|SYNCH_DATA_SUCCESSFULY_TEXT", "300"},
        {"5000.00", "25000.00", "0500", "SUCCESS_TEXT|SYNCH_DATA_SUCCESSFULY_TEXT", "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        profile->senderbankIDAmountLimit = c.sender;
        profile->receiverbankIDAmountLimit = c.receiver;
        screen->txtFiledPrice->setText(c.typed);
        sync([&] { screen->rightButtonClick(); });
        EXPECT_EQ(onlyAlert(), c.alert);
        if (*c.kept) {
            EXPECT_EQ(SetMaximumPriceViewController::getMaximumLimit(), c.kept);
        }
    }
    EXPECT_EQ(WatchApplication::shared().maximum(), "500") << "the watch got the same digits as the store";
}

// The watch has the amount without its leading zeros; the field that still shows them holds the
// same amount: nothing more to sync, and Back leaves without asking.
TEST_F(WatchScreensTest, AnAmountTypedWithLeadingZerosIsTheSyncedOne) {
    auto profile = CustomerProfile::customerProfileShareInstance();
    profile->senderbankIDAmountLimit = profile->receiverbankIDAmountLimit = "5000";
    auto screen = push<SetMaximumPriceViewController>(SetMaximumPriceViewController::kIdentifier);
    tap("maximumAmount");
    ASSERT_TRUE(driver.type("0500"));
    ASSERT_EQ(screen->txtFiledPrice->text(), "0500");
    sync([&] { screen->rightButtonClick(); });
    EXPECT_EQ(onlyAlert(), "SUCCESS_TEXT|SYNCH_DATA_SUCCESSFULY_TEXT");
    ASSERT_EQ(SetMaximumPriceViewController::getMaximumLimit(), "500");
    EXPECT_EQ(WatchApplication::shared().maximum(), "500");

    // The field still shows "0500" while the store has "500"; comparing the two texts as they
    // stand would find a difference and send the amount again.
    sync([&] { screen->rightButtonClick(); });
    EXPECT_TRUE(visibleAlerts().empty()) << "nothing new to send";
    struct Case {
        const char* typed;
        bool syncEnabled;
    };
    for (const Case& c : {Case{"0500", false}, Case{"00500", false}, Case{"500", false}, Case{"050", true}, Case{"", true}}) {
        SCOPED_TRACE(c.typed);
        screen->txtFiledPrice->setText(c.typed);
        screen->maximumpriceChange();
        // An empty field is expected to leave the button off: *c.typed is false for it, whatever
        // syncEnabled says.
        EXPECT_EQ(screen->navigationItem.rightBarButtonItem()->enabled, c.syncEnabled && *c.typed);
    }
    // The last case emptied the field, so the synced amount is put back before Back is pressed; an
    // amount still to be synced would bring up the question.
    screen->txtFiledPrice->setText("0500");
    screen->backButtonClickForHome();
    step();
    EXPECT_TRUE(visibleAlerts().empty());
    EXPECT_EQ(navigation()->viewControllers().size(), 1u) << "back without the question";
}

}  // namespace
}  // namespace tovan::test
