/*
 * Tests how a person record is filled, judged, shown, looked up and remembered. Service answers go
 * in through writeToObjectWithParams, either straight from a test or through
 * getUserInformationFromTovan and a local service double, and the tests then read the person's
 * fields. The storage tests write through the shared database and compare three views of it: raw
 * row counts, the list read back, and the cached latestSearchedUserList. Those tests count rows
 * from zero, so they need a database that starts empty. Encrypted numbers are made and read back
 * under the key that the fixtures set in SetUp.
 */
#include "people/P2pUser.h"

#include <gtest/gtest.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "tests/core/net/PinnedService.h"
#include "tests/support/TovanTest.h"
#include "ui/LazypicCacheIndex.h"

namespace tovan {
namespace {

using People = std::vector<std::shared_ptr<P2pUser>>;

// Derives each field from i, so a test can name the expected value without keeping the object:
// person(2, true) has profile 1002, number 40000002 and photo 502. Without a picture both photo
// fields are left as the constructor set them, which the storage tests rely on to get a person
// with no picture reference.
std::shared_ptr<P2pUser> person(int i, bool withPicture = false) {
    auto p = std::make_shared<P2pUser>();
    p->strProfileId = std::to_string(1000 + i);
    p->strUserName = "Person " + std::to_string(i);
    p->strMobileNumber = std::to_string(40000000 + i);
    p->strRegisterInP2P = "Y";
    p->profileStatus = "100";
    if (withPicture) {
        p->profilePhotoId = std::to_string(500 + i);
        // The remainder keeps the seconds at two digits: 2 gives 10:00:02 and 20 gives 10:00:00.
        // Times repeat ten people apart, but the photo ids still differ.
        p->ProfilePhotoUpdatedTime = "2026-12-01 10:00:0" + std::to_string(i % 10);
    }
    return p;
}

// Reduces a list to its numbers in list order, so one comparison checks both who is in it and how
// they are sorted. A missing number shows up as a marker in the failure text instead of throwing.
std::vector<std::string> numbers(const People& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(p->strMobileNumber.value_or("<none>"));
    return out;
}

class P2pUserTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        Utils::setRandomKey("a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s=");  // 32 bytes
    }
    static HXDBFunctions& db() { return HXDBFunctions::sharedDBFunctions(); }
    // Gives -1 when the query fails or does not return exactly one row, so a failed read can't
    // pass for an empty table. The table name goes into the SQL as it is, so pass a literal.
    static long count(const std::string& table) {
        auto rows = db().readFromTableExecutingQuery("SELECT count(*) AS n FROM " + table);
        if (!rows || rows->rowCount() != 1) return -1;
        return std::stol(rows->getStringForRowAndForColumnName(0, "n").value_or("-1"));
    }
    // The handler writes to a local by reference, so it has to run before the insert returns. The
    // optional tells a handler that was not called from one that reported false.
    static bool store(const std::shared_ptr<P2pUser>& p) {
        std::optional<bool> stored;
        P2pUser::insertUserIntoLocalDBWithCompletionHandler(p, [&](bool ok) { stored = ok; });
        EXPECT_TRUE(stored.has_value());  // synchronous
        return stored.value_or(false);
    }
    // Two layers of optional: the outer one says whether the handler ran, the inner one is the
    // answer itself. An inner nullopt means that the database could not be read, while an empty
    // list means that nobody is stored. A handler that did not run also comes out as nullopt, but
    // has already failed the check.
    static std::optional<People> read() {
        std::optional<std::optional<People>> answer;
        P2pUser::fetchSearchUserListFromLocalDBWithCompletionHandler([&](auto people) { answer = std::move(people); });
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(std::nullopt);
    }
    // Advancing by 0 gives work that is already due its turn without moving time, before the
    // visible alerts are read.
    static std::vector<std::shared_ptr<plat::ui::Alert>> alerts() {
        plat::Clock::advance(0);
        return plat::ui::Application::sharedApplication().visibleAlerts();
    }
};

TEST_F(P2pUserTest, TheSearchAnswerFillsThePersonFromItsFirstEntry) {
    const std::string secret = Utils::encryptData("41234567");
    // An unset optional in a case means the field is expected to have no value afterwards, which
    // is different from an expected "0" or "".
    struct Case {
        const char* name;
        plat::Json list;
        std::optional<std::string> userName, number, profileId, photoId, registered, status;
    };
    // The person starts as "Old name", "old" and profile 55. The name is rebuilt as soon as there
    // is an entry, even one without names, which gives "". The number survives when the entry has
    // none. Both ids fall back to "0" when the answer supplies none, even for an empty or missing
    // list, so 55 never survives.
    const Case cases[] = {
        {"first entry only",
         plat::Json::array({{{"firstName", "Kari"}, {"lastName", "Nordmann"}, {"mobileNumber", secret},
                             {"profileId", 77}, {"profileStatus", "100"}, {"profilePhotoId", "9"},
                             {"profilePhotoUpdatedDate", "2026-12-01 10:00:00"}, {"bankAccountStatus", "100"},
                             {"isRegistredInP2P", "Y"}},
                            {{"firstName", "Other"}, {"profileId", "78"}}}),
         "Kari Nordmann", "41234567", "77", "9", "Y", "100"},
        {"first name only keeps a blank", plat::Json::array({{{"firstName", "Kari"}}}), "Kari ", "old", "0", "0", std::nullopt,
         std::nullopt},
        {"no first name", plat::Json::array({{{"firstName", ""}, {"lastName", "Nordmann"}}}), "Nordmann", "old", "0", "0",
         std::nullopt, std::nullopt},
        {"nulls leave fields", plat::Json::array({{{"lastName", nullptr}, {"mobileNumber", nullptr}, {"profileId", nullptr}}}),
         "", "old", "0", "0", std::nullopt, std::nullopt},
        {"empty list", plat::Json::array(), "Old name", "old", "0", "0", std::nullopt, std::nullopt},
        {"no list", nullptr, "Old name", "old", "0", "0", std::nullopt, std::nullopt},
        {"entry that is no object", plat::Json::array({"x"}), "Old name", "old", "0", "0", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = std::make_shared<P2pUser>();
        p->strUserName = "Old name";
        p->strMobileNumber = "old";
        p->strProfileId = "55";
        plat::Json reply = plat::Json::object();
        // A null list leaves the key out of the reply altogether, so "no list" tests a missing key
        // and not a null value.
        if (!c.list.is_null()) reply["searchProfileList"] = c.list;
        // The SearchUser entry makes the person read from searchProfileList. The list row tests
        // pass nullptr or SearchTransaction instead, and there the fields are taken from the top
        // level.
        p->writeToObjectWithParams(reply, {{"SearchUser", "SearchUser"}});
        EXPECT_EQ(p->strUserName, c.userName);
        EXPECT_EQ(p->strMobileNumber, c.number);
        EXPECT_EQ(p->strProfileId, c.profileId);
        EXPECT_EQ(p->profilePhotoId, c.photoId);
        EXPECT_EQ(p->strRegisterInP2P, c.registered);
        // Comparing an unset optional with "Y" gives false, so a person without the field must
        // count as not registered.
        EXPECT_EQ(p->isRegisterP2P, c.registered == "Y");
        EXPECT_EQ(p->profileStatus, c.status);
        // The picture is asked for whatever the photo id.
        EXPECT_TRUE(p->isImageAvailable);
    }
}

TEST_F(P2pUserTest, AListRowFillsThePerson) {
    const std::string secret = Utils::encryptData("91234567");
    auto p = std::make_shared<P2pUser>();
    p->strUserName = "Kept";
    // Mixes forms on purpose: the numeric 200 must arrive as the text "200", the null date must
    // leave its field unset, and the unknown key must be passed over.
    p->writeToObjectWithParams({{"profileID", "1"}, {"profileId", "2"}, {"mobileNumber", secret},
                                {"accountStatus", 200}, {"profileStatus", "300"}, {"isKLVAccount", "YES"},
                                {"profilePhotoUpdatedDate", nullptr}, {"unknown", "x"}},
                               nullptr);
    EXPECT_EQ(p->strProfileId, "2");  // "profileId" wins over "profileID"
    EXPECT_EQ(p->strUserName, "Kept");
    EXPECT_EQ(p->strMobileNumber, "91234567");
    EXPECT_EQ(p->accountStatus, "200");
    EXPECT_EQ(p->profileStatus, "300");
    EXPECT_TRUE(p->isKLVAccount);
    // The row carried no photo id, so it becomes "0", which isImageSentFromServer treats as no
    // picture.
    EXPECT_EQ(p->profilePhotoId, "0");
    EXPECT_FALSE(p->ProfilePhotoUpdatedTime.has_value());
    EXPECT_EQ(p->readObject(nullptr), plat::Json::object());

    P2pUser row;
    // With "profileId" absent, "profileID" is the fallback. The person's name comes from "name"
    // here, not from a first and last name.
    row.writeToObjectWithParams({{"profileID", "1"}, {"name", "Ola"}, {"isKLVAccount", "n"}}, {{"SearchTransaction", "SearchTransaction"}});
    EXPECT_EQ(row.strProfileId, "1");
    EXPECT_EQ(row.strUserName, "Ola");
    EXPECT_FALSE(row.isKLVAccount);
    // Not an object at all: only the two ids are reset.
    row.writeToObjectWithParams(plat::Json::array({1, 2}), nullptr);
    EXPECT_EQ(row.strProfileId, "0");
    EXPECT_EQ(row.strUserName, "Ola");
}

TEST_F(P2pUserTest, StatusChecksAndTheirAlerts) {
    struct Case {
        const char* name;
        std::optional<std::string> profileId, profileStatus, accountStatus;
        bool mayRequest, blocked;
        std::string message;
    };
    // The order of the checks shows in the cases. Profile "0" with status 200 gets the
    // unregistered message although it counts as blocked, so the profile id is judged before the
    // status. An account status of 200 makes checkProfileStatusBlock true but does not stop
    // checkUserStatus, so "blocked account only" expects true from both and no alert.
    const Case cases[] = {
        {"no profile", std::nullopt, std::nullopt, std::nullopt, false, false, "UNREGISTERED_USER_MONEY_REQUEST"},
        {"profile 0", "0", "200", std::nullopt, false, true, "UNREGISTERED_USER_MONEY_REQUEST"},
        {"empty profile", "", std::nullopt, std::nullopt, false, false, "UNREGISTERED_USER_MONEY_REQUEST"},
        {"blocked profile", "7", "200", std::nullopt, false, true, "FRAUD_MESSAGE"},
        {"deleted profile", "7", "300", std::nullopt, false, false, "DELETED_USER_MONEY_REQUEST"},
        {"blocked account only", "7", "100", "200", true, true, ""},
        {"fine", "7", "100", "100", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2pUser p;
        p.strProfileId = c.profileId;
        p.profileStatus = c.profileStatus;
        p.accountStatus = c.accountStatus;
        // Both checks run before the alerts are read. Exactly one alert in the refused cases, and
        // none for "blocked account only", shows that this first check reports without showing
        // anything.
        EXPECT_EQ(p.checkProfileStatusBlock(), c.blocked);
        EXPECT_EQ(p.checkUserStatus(), c.mayRequest);
        auto shown = alerts();
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->alertMessage(), c.message);
        EXPECT_EQ(shown[0]->shownButtonTitles(), std::vector<std::string>{"OK_BUTTON_TEXT"});
        // The alert has to be closed before the next case, which counts the visible ones and would
        // otherwise find two. The second on the clock lets the dismissal finish.
        ASSERT_TRUE(shown[0]->tapShownButton(0));
        plat::Clock::advance(1);
        EXPECT_TRUE(alerts().empty());
    }
}

TEST_F(P2pUserTest, DisplayTextAndIdentity) {
    P2pUser p;
    p.strMobileNumber = "41234567";
    EXPECT_EQ(p.getMenuTitle(), "+47 41234567");
    p.strUserName = "";
    EXPECT_EQ(p.getMenuTitle(), "+47 41234567");
    p.strUserName = "Kari";
    EXPECT_EQ(p.getMenuTitle(), "Kari");
    EXPECT_EQ(p.fetchUniqueId(), "41234567");
    // Both the empty text and "0" stand for no picture; "0" is what writeToObjectWithParams leaves
    // when no photo id came.
    for (const char* id : {"", "0"}) {
        p.profilePhotoId = id;
        EXPECT_FALSE(p.isImageSentFromServer()) << id;
    }
    p.profilePhotoId = "12";
    EXPECT_TRUE(p.isImageSentFromServer());
}

TEST_F(P2pUserTest, TheOwnNumberIsRecognisedWithEveryPrefix) {
    struct Case {
        const char* typed;
        const char* own;
        bool same;
    };
    // A +47, 0047 or 47 prefix is dropped from either side, so 4791234567 and 004791234567 both
    // come down to 91234567. The eight digits 47123456 keep their leading 47, as they are a whole
    // number already, and so equal 4747123456. Another country's prefix stays and makes the
    // numbers differ. Two empty texts are not the same number, which keeps a blank field from
    // passing as the user's own.
    const Case cases[] = {
        {"41234567", "41234567", true},     {"+4741234567", "41234567", true}, {"004741234567", "41234567", true},
        {"4741234567", "41234567", true},   {"41234567", "+4741234567", true}, {"4791234567", "004791234567", true},
        {"47123456", "47123456", true},     {"47123456", "4747123456", true},  {"41234568", "41234567", false},
        {"+4641234567", "41234567", false}, {"", "", false},                   {"1234", "1234", true},
        {"1234", "01234", false},           {"abc", "ABC", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P2pUser::isSameMobileNumber(c.typed, c.own), c.same) << c.typed << " / " << c.own;
    }
}

// The look-up of the user's own number, typed with any allowed prefix, answers at once and
// sends nothing; another number is looked up by its encrypted form and fills the person.
class P2pUserLookupTest : public test::PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        Utils::setRandomKey("a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s=");  // 32 bytes
        Utils::setDeviceTokenId("token-1");
        // The own number that getUserInformationFromTovan compares the typed one with. The route
        // below answers with a different person, so the two paths can't be confused.
        CustomerProfile::customerProfileShareInstance()->strUserMobileNumber = "41234567";
        service().setRoute("profile/searchP2PProfile", [](const service::Request&) {
            return service::Reply::json(
                {{"responseInfo", {{"responseCode", "9000"}}},
                 {"result",
                  {{"searchProfileList",
                    plat::Json::array({{{"firstName", "Ola"}, {"lastName", "Hansen"}, {"profileId", "88"},
                                        {"mobileNumber", Utils::encryptData("99887766")},
                                        {"isRegistredInP2P", "Y"}}})}}}});
        }, service::RouteAccess::Open);
    }
};

TEST_F(P2pUserLookupTest, TheOwnNumberAnswersAtOnceAndSendsNothing) {
    for (const char* typed : {"41234567", "+4741234567", "004741234567", "4741234567"}) {
        auto p = std::make_shared<P2pUser>();
        p->strMobileNumber = typed;
        std::optional<bool> own;
        p->getUserInformationFromTovan([&](std::shared_ptr<Response> response, bool isOwn) {
            EXPECT_EQ(response, nullptr);
            own = isOwn;
        });
        // Checked without running the main loop first, so the handler must have been called inside
        // getUserInformationFromTovan. An optional that is still unset would fail here too.
        EXPECT_EQ(own, true) << typed;
    }
    // Runs what is queued on the main loop before counting, so a request that was merely postponed
    // would still be noticed.
    plat::RunLoop::main().drain();
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(P2pUserLookupTest, AnotherNumberIsLookedUpEncryptedAndFillsThePerson) {
    auto p = std::make_shared<P2pUser>();
    p->strMobileNumber = "99887766";
    std::shared_ptr<Response> answer;
    // Starts as true so that the false checked later can only have come from the handler.
    bool own = true;
    p->getUserInformationFromTovan([&](std::shared_ptr<Response> response, bool isOwn) {
        answer = std::move(response);
        own = isOwn;
    });
    // The indicator must be on as soon as the call returns, while the answer is still out; it is
    // checked again after the answer, when it must be off.
    EXPECT_TRUE(plat::ui::Application::sharedApplication().networkActivityIndicatorVisible);
    ASSERT_TRUE(test::runMainUntil([&] { return answer != nullptr; }));
    settle();
    EXPECT_FALSE(own);
    EXPECT_TRUE(answer->isSuccess());
    // The response carries the very person that was asked about, filled in place, and not a new
    // object.
    EXPECT_EQ(answer->result, p);
    EXPECT_EQ(p->strUserName, "Ola Hansen");
    EXPECT_EQ(p->strProfileId, "88");
    EXPECT_FALSE(plat::ui::Application::sharedApplication().networkActivityIndicatorVisible);
    auto sent = requestsAt("profile/searchP2PProfile");
    ASSERT_EQ(sent.size(), 1u);
    const auto body = plat::Json::parse(sent[0].body);
    EXPECT_EQ(body["tokenID"], "token-1");
    EXPECT_EQ(body["isImageNotRequired"], "Y");
    ASSERT_EQ(body["searchMobileNumbers"].size(), 1u);
    // Compared after decrypting, so the test depends on the number sent and not on the exact
    // cipher text.
    EXPECT_EQ(Utils::decryptData(body["searchMobileNumbers"][0].get<std::string>()), "99887766");

    // A failed look-up changes nothing of the person.
    service().setCannedReply("profile/searchP2PProfile", service::Reply::json({}, 500));
    // Must be cleared before the second look-up: the wait below ends when answer is set, and the
    // first response would end it at once.
    answer.reset();
    p->getUserInformationFromTovan([&](std::shared_ptr<Response> response, bool) { answer = std::move(response); });
    ASSERT_TRUE(test::runMainUntil([&] { return answer != nullptr; }));
    settle();
    EXPECT_EQ(answer->responseInfo->clientErrorCode, "CE_1000");
    EXPECT_EQ(p->strUserName, "Ola Hansen");
}

TEST_F(P2pUserTest, PictureListenersAreToldUntilTheirHandleIsReleased) {
    auto p = person(1, true);
    std::vector<std::string> told;
    auto first = p->addImageUpdateCallback([&](P2pUser& who) { told.push_back("first " + who.profileImage.value_or("-")); });
    auto second = p->addImageUpdateCallback([&](P2pUser&) { told.push_back("second"); });
    // An empty callback gets no handle and is not registered, which is why the count below stays
    // at two.
    EXPECT_EQ(p->addImageUpdateCallback(nullptr), nullptr);
    EXPECT_EQ(p->imageListenerCount(), 2u);

    p->imageDidUpdate("/pictures/1.jpg");
    EXPECT_TRUE(p->isImageLoaded);
    EXPECT_TRUE(p->isImageAvailable);
    // Listeners are called in the order they were added, and the new picture path is already on
    // the person when they run.
    EXPECT_EQ(told, (std::vector<std::string>{"first /pictures/1.jpg", "second"}));

    // A reused cell releases its handle: the listener is gone, the other stays.
    first.reset();
    EXPECT_EQ(p->imageListenerCount(), 1u);
    told.clear();
    // An empty path reports that there is no picture: the load counts as finished, the picture as
    // unavailable, and the earlier path is cleared. The remaining listener is still told.
    p->imageDidUpdate(std::string());
    EXPECT_FALSE(p->isImageAvailable);
    EXPECT_TRUE(p->isImageLoaded);
    EXPECT_FALSE(p->profileImage.has_value());
    EXPECT_EQ(told, std::vector<std::string>{"second"});

    // A copy starts without listeners; a handle that outlives its person does no harm.
    P2pUser copy = *p;
    EXPECT_EQ(copy.imageListenerCount(), 0u);
    p.reset();
    second.reset();
}

TEST_F(P2pUserTest, LoadImageAnswersFromThePictureCache) {
    auto p = person(2, true);
    // The cache key joins the photo id and the update time with blanks and colons taken out but
    // hyphens kept: 2026-12-01 10:00:02 becomes 2026-12-01100002. The file must lie under exactly
    // this key, or loadImage won't find it.
    const std::string url = *p->profilePhotoId + "/2026-12-01100002/Userimage";
    auto file = LazypicCacheIndex::cacheFileForURL(url);
    ASSERT_TRUE(file);
    std::filesystem::create_directories(file->parent_path());
    ASSERT_TRUE(plat::files::writeAtomically(*file, std::string("picture")));
    int told = 0;
    auto listener = p->addImageUpdateCallback([&](P2pUser&) { ++told; });
    p->loadImage();
    // Read straight after the call, so a cached picture has to be delivered before loadImage
    // returns.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(p->isImageLoaded);
    EXPECT_EQ(p->profileImage, file->string());
    // Every later load tells the listeners again.
    p->loadImage();
    EXPECT_EQ(told, 2);
}

TEST_F(P2pUserTest, StoringTwentyOnePeopleKeepsTheTwentyNewestInStep) {
    People stored;
    // Even numbers get a picture, so 2 to 20 make ten pictures and person 1, the oldest, has none.
    // The 21st store pushes person 1 out.
    for (int i = 1; i <= 21; ++i) {
        auto p = person(i, i % 2 == 0);
        ASSERT_TRUE(store(p)) << i;
        stored.push_back(p);
    }
    EXPECT_EQ(count("Latest_Selected_User_Table"), 20);
    EXPECT_EQ(count("User_Table"), 20);
    // Person 1, the one dropped, had no picture: the ten pictures are all in use.
    EXPECT_EQ(count("Image_Table"), 10);

    auto& cached = HXDBDataBaseCache::sharedDBCache().latestSearchedUserList;
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->size(), 20u);
    // Compares pointers: the cache holds the object passed to the insert, not a copy, so a later
    // change to that object is seen through the cache as well.
    EXPECT_EQ(cached->front(), stored.back());  // the very object stored
    EXPECT_EQ(numbers(*cached).back(), "40000002");

    // Emptying the cache means that the list compared next must come from the database. The read
    // also has to fill the cache again, which the check after it relies on.
    HXDBDataBaseCache::sharedDBCache().latestSearchedUserList.reset();
    auto people = read();
    ASSERT_TRUE(people);
    EXPECT_EQ(numbers(*people), numbers(*cached));
    EXPECT_EQ(numbers(*HXDBDataBaseCache::sharedDBCache().latestSearchedUserList), numbers(*people));
    const auto& newest = *people->front();
    EXPECT_EQ(newest.strUserName, "Person 21");
    EXPECT_EQ(newest.strProfileId, "1021");
    EXPECT_EQ(newest.strRegisterInP2P, "Y");
    EXPECT_EQ(newest.profileStatus, "100");
    // A person stored without a picture comes back with no photo id at all, not with the "0" that
    // a service answer leaves.
    EXPECT_FALSE(newest.profilePhotoId.has_value());
    EXPECT_FALSE(newest.isImageAvailable);
    // The second newest is person 20: photo 500 + 20 = 520, and seconds 20 % 10 = 0.
    const auto& withPicture = *(*people)[1];
    EXPECT_EQ(withPicture.profilePhotoId, "520");
    EXPECT_EQ(withPicture.ProfilePhotoUpdatedTime, "2026-12-01 10:00:00");
    EXPECT_TRUE(withPicture.isImageAvailable);  // asked for
}

TEST_F(P2pUserTest, StoringTheSameNumberAgainKeepsOneRowAndMovesItFirst) {
    ASSERT_TRUE(store(person(1)));
    ASSERT_TRUE(store(person(2)));
    // Both picks were made earlier than this second.
    ASSERT_TRUE(db().executeDMQueries(
        {HXSQLQuery("UPDATE Latest_Selected_User_Table SET update_timestamp = '2000-01-01 00:00:00'")}));
    // A new object with the same profile id and number but another name, so the stored row has to
    // be updated and not just found again. With the older picks set back to 2000, its fresh time
    // alone puts it first.
    auto again = person(1);
    again->strUserName = "Renamed";
    ASSERT_TRUE(store(again));
    EXPECT_EQ(count("User_Table"), 2);
    EXPECT_EQ(count("Latest_Selected_User_Table"), 2);
    auto people = read();
    ASSERT_TRUE(people);
    EXPECT_EQ(numbers(*people), (std::vector<std::string>{"40000001", "40000002"}));
    EXPECT_EQ(people->front()->strUserName, "Renamed");
    // The cache must have moved the person to the front as well, without a second entry for the
    // old object.
    EXPECT_EQ(numbers(*HXDBDataBaseCache::sharedDBCache().latestSearchedUserList), numbers(*people));
}

// Pictures nobody uses any more are deleted, although people without a picture hold NULL.
TEST_F(P2pUserTest, OrphanedPicturesArePruned) {
    // In SQL, NOT IN is never true against a list that holds a NULL. A prune written that way
    // would delete nothing once this person is stored, so this row is what gives the test its
    // point.
    ASSERT_TRUE(store(person(1)));  // no picture: a NULL reference
    ASSERT_TRUE(store(person(2, true)));
    EXPECT_EQ(count("Image_Table"), 1);
    // The same person stored again without a picture drops the reference, and the picture.
    ASSERT_TRUE(store(person(2)));
    EXPECT_EQ(count("Image_Table"), 0);
    // A merchant's logo stays.
    ASSERT_TRUE(db().executeDMQueries(
        {HXSQLQuery("INSERT INTO Image_Table (image_id, image_update_date) VALUES ('logo', 't')"),
         HXSQLQuery("INSERT INTO Merchant_Table (sale_unit_id, image_table_id) VALUES ('7', "
                    "(SELECT pk_image_id FROM Image_Table WHERE image_id = 'logo'))")}));
    ASSERT_TRUE(store(person(3, true)));
    // Drops the reference to picture 503 and so sets off another prune. The one picture left
    // afterwards is the logo, held by the merchant's row although no person uses it.
    ASSERT_TRUE(store(person(3)));
    EXPECT_EQ(count("Image_Table"), 1);
}

TEST_F(P2pUserTest, APersonWithoutProfileIdIsNotRemembered) {
    ASSERT_TRUE(store(person(1)));
    auto nobody = person(2);
    nobody->strProfileId.reset();
    EXPECT_FALSE(store(nobody));
    EXPECT_FALSE(store(nullptr));
    // A refused store must leave the cache alone too, or the list on show would differ from the
    // table.
    EXPECT_EQ(numbers(*HXDBDataBaseCache::sharedDBCache().latestSearchedUserList),
              std::vector<std::string>{"40000001"});
    EXPECT_EQ(count("User_Table"), 1);
}

// A person whose number did not decrypt is not remembered; a pick left without a person (as an
// earlier build stored it) does not stop the people nobody picked any more from going.
TEST_F(P2pUserTest, APersonWithoutANumberIsNotRememberedAndAPickWithoutAPersonPrunesNothingAway) {
    ASSERT_TRUE(store(person(1)));
    // Unset and empty are separate cases, as a check for just one of them would let the other
    // through.
    for (const std::optional<std::string>& number : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto nobody = person(2);
        nobody->strMobileNumber = number;
        EXPECT_FALSE(store(nobody));
    }
    EXPECT_EQ(count("User_Table"), 1);
    EXPECT_EQ(count("Latest_Selected_User_Table"), 1);
    EXPECT_EQ(numbers(*HXDBDataBaseCache::sharedDBCache().latestSearchedUserList),
              std::vector<std::string>{"40000001"});

    // The newest pick has no person: the 19 picks beside it keep their people, the rest go.
    ASSERT_TRUE(db().executeDMQueries({HXSQLQuery(
        "INSERT INTO Latest_Selected_User_Table (user_id, update_timestamp) VALUES (NULL, '2999-01-01 00:00:00')")}));
    // Together with person 1 and the pick without a person this makes 22 picks, of which 20 are
    // kept. The one dated 2999 sorts first and takes a place, leaving 19 for people 3 to 21.
    // People 1 and 2 must then leave User_Table, even though the list of kept picks contains a
    // NULL.
    for (int i = 2; i <= 21; ++i) ASSERT_TRUE(store(person(i))) << i;
    EXPECT_EQ(count("Latest_Selected_User_Table"), 20);
    EXPECT_EQ(count("User_Table"), 19);
}

TEST_F(P2pUserTest, AnAlteredDatabaseReadsAsNothingAnEmptyOneAsNoPeople) {
    auto people = read();
    ASSERT_TRUE(people);
    EXPECT_TRUE(people->empty());
    ASSERT_TRUE(store(person(1)));
    {
        // Opened for update, so one byte is replaced in place and the file keeps its length.
        // Closing it writes the byte out before the next read.
        std::FILE* f = std::fopen(db().getDBFilePath().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 100, SEEK_SET);
        std::fputc(0x5a, f);
        std::fclose(f);
    }
    // The store above had put person 1 in the cache, so this also shows that the answer comes from
    // the database and not from the cached list.
    EXPECT_FALSE(read().has_value());
}

}  // namespace
}  // namespace tovan
