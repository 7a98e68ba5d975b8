/*
 * Fills a person from a server reply or from a row of the recent-picks tables, and turns a person
 * back into a batch of SQL statements that records the pick. A filled person asks for its profile
 * picture, and the answer arrives in imageDidUpdate, which records the path before it calls the
 * listeners. The listener list has a second role: callbacks hold weak pointers to it and take its
 * disappearance as the sign that the person is gone. The database functions work synchronously and
 * touch the shared in-memory list only after the database step has succeeded.
 */
#include "people/P2pUser.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "platform/base/LooseValue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "ui/LazypicView.h"

namespace tovan {

namespace {

constexpr int kProfilePictureType = 1;

// The member's text when it is present and not JSON null.
std::optional<std::string> member(const plat::Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    return plat::loose::textOf(*it);
}

// An absent or null member leaves the field alone, so a partial reply does not erase what is
// known. Of two calls on the same field, the later one that finds a value wins.
void assign(std::optional<std::string>& field, const plat::Json& json, const char* key) {
    if (auto value = member(json, key)) field = std::move(*value);
}

// The tag has to be both the key and its string value; params of any other shape count as
// untagged.
bool isTag(const plat::Json& params, const char* tag) {
    if (!params.is_object()) return false;
    auto it = params.find(tag);
    return it != params.end() && it->is_string() && it->get<std::string>() == tag;
}

void showRegisteredAlert(const char* message) {
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        L("ERROR_TEXT"), L(message), nullptr, L("OK_BUTTON_TEXT"));
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
}

// The number without a leading "+47" or "0047", or "47" before eight more characters.
std::string_view withoutCountryCode(std::string_view number) {
    // The longer prefixes go by their text alone, but a bare "47" needs the length test:
    // "4791234567" has ten characters and becomes "91234567", while the eight-digit local number
    // "47123456" merely begins with 47 and stays whole.
    if (number.starts_with("+47")) return number.substr(3);
    if (number.starts_with("0047")) return number.substr(4);
    if (number.starts_with("47") && number.size() == 10) return number.substr(2);
    return number;
}

// True for an empty text as well, so a caller that needs digits has to check the length itself, as
// mobileNumberKey does.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The last eight digits of a mobile number; the text itself when it is no such number.
std::string_view mobileNumberKey(std::string_view number) {
    // "+4791234567" and "004791234567" both give "91234567". "+46701234567" keeps its plus sign,
    // fails the digit test and is returned whole, so it equals only the identical text. The result
    // is a view into the argument and must not outlive it.
    const std::string_view local = withoutCountryCode(number);
    if (local.size() >= 8 && allDigits(local)) return local.substr(local.size() - 8);
    return number;
}

}  // namespace

// The picture listeners, in the order they were added, each under its own number.
struct P2pUser::Listeners {
    // Raised before each use and never lowered, so a number is not handed out twice and a late
    // release cannot remove somebody else's listener.
    uint64_t next = 0;
    std::vector<std::pair<uint64_t, ImageUpdateCallback>> entries;
};

// The listener list is made when first needed: most people (every address-book contact of
// the contact list) never get a listener or a picture request.
P2pUser::ImageState::ImageState() = default;

// Both loadImage and addImageUpdateCallback come through here: a picture request needs the list to
// exist even when nobody listens, because its answer checks that the list is still alive.
std::shared_ptr<P2pUser::Listeners>& P2pUser::ImageState::heldListeners() {
    if (!listeners) listeners = std::make_shared<Listeners>();
    return listeners;
}

P2pUser::P2pUser() = default;
P2pUser::~P2pUser() = default;

plat::Json P2pUser::readObject(const plat::Json&) { return plat::Json::object(); }

void P2pUser::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    // Resetting first keeps the ids of an earlier reply from surviving one that lacks them. A
    // look-up without a hit therefore ends with profile id "0", which checkUserStatus treats as
    // unregistered, while the number that was looked up stays.
    profilePhotoId = "0";
    strProfileId = "0";
    if (isTag(params, "SearchUser")) {
        // Stays null when the list is missing, is empty or starts with something other than an
        // object; the person's fields are then left alone apart from the two ids reset above.
        const plat::Json* entry = nullptr;
        if (json.is_object()) {
            auto list = json.find("searchProfileList");
            if (list != json.end() && list->is_array() && !list->empty() && list->front().is_object())
                entry = &list->front();
        }
        if (entry) {
            const std::string firstName = member(*entry, "firstName").value_or("");
            const std::string lastName = member(*entry, "lastName").value_or("");
            if (auto number = member(*entry, "mobileNumber")) strMobileNumber = Utils::decryptData(*number);
            assign(strProfileId, *entry, "profileId");
            assign(profileStatus, *entry, "profileStatus");
            assign(profilePhotoId, *entry, "profilePhotoId");
            assign(ProfilePhotoUpdatedTime, *entry, "profilePhotoUpdatedDate");
            assign(isAccountActive, *entry, "bankAccountStatus");
            // The raw text is kept next to the flag because the raw text is what the database
            // stores; the flag is true for exactly "Y".
            if (auto registered = member(*entry, "isRegistredInP2P")) {
                isRegisterP2P = *registered == "Y";
                strRegisterInP2P = *registered;
            }
            // Without a first name the last name stands alone, so the name does not begin with a
            // space.
            strUserName = firstName.empty() ? lastName : firstName + " " + lastName;
        }
    } else if (json.is_object()) {
        assign(profilePhotoId, json, "profilePhotoId");
        assign(ProfilePhotoUpdatedTime, json, "profilePhotoUpdatedDate");
        // Two spellings of the key are accepted; if a reply carries both, "profileId" wins because
        // it is read second.
        assign(strProfileId, json, "profileID");
        assign(strProfileId, json, "profileId");
        assign(strUserName, json, "name");
        if (auto number = member(json, "mobileNumber")) strMobileNumber = Utils::decryptData(*number);
        assign(accountStatus, json, "accountStatus");
        assign(profileStatus, json, "profileStatus");
        if (auto klv = member(json, "isKLVAccount")) isKLVAccount = toBool(*klv);
    }
    loadImage();
}

// An unset status does not equal "200", so a person whose status was never filled in does not
// count as blocked.
bool P2pUser::checkProfileStatusBlock() const { return accountStatus == "200" || profileStatus == "200"; }

bool P2pUser::checkUserStatus() const {
    // The missing profile is tested first and each failed test returns, so the user sees one
    // reason at a time. Every refusal has already shown its message when the call returns false.
    if (!strProfileId || strProfileId->empty() || *strProfileId == "0") {
        showRegisteredAlert("UNREGISTERED_USER_MONEY_REQUEST");
        return false;
    }
    if (profileStatus == "200") {
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("FRAUD_MESSAGE"), L("OK_BUTTON_TEXT"));
        return false;
    }
    if (profileStatus == "300") {
        showRegisteredAlert("DELETED_USER_MONEY_REQUEST");
        return false;
    }
    return true;
}

bool P2pUser::isImageSentFromServer() const {
    return profilePhotoId && !profilePhotoId->empty() && *profilePhotoId != "0";
}

bool P2pUser::isSameMobileNumber(std::string_view a, std::string_view b) {
    // Two empty texts would otherwise have equal keys, and a person without a number would pass
    // for the user whenever the profile has no number either.
    if (a.empty() || b.empty()) return false;
    return mobileNumberKey(a) == mobileNumberKey(b);
}

void P2pUser::getUserInformationFromTovan(LookupCompletion completion) {
    // The user's number as the profile reports it, or as registered on this phone.
    const auto profile = CustomerProfile::customerProfileShareInstance();
    const std::string number = strMobileNumber.value_or("");
    if (isSameMobileNumber(number, profile->mobileNumber) || isSameMobileNumber(number, profile->strUserMobileNumber)) {
        // Here the completion runs before the call returns, and neither the network indicator nor
        // a request is started. Callers must cope with both this and the later answer.
        if (completion) completion(nullptr, true);
        return;
    }
    plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = true;
    // shared_from_this needs the person to be owned by a shared_ptr already; on a person created
    // any other way it throws.
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, shared_from_this());
    handler->getUserInformationFromTovanAndMobileNumberWithCompletionHandler(
        Utils::getTokenID(), Utils::encryptData(number), [completion = std::move(completion)](std::shared_ptr<Response> response) {
            // Cleared before the completion runs, so a completion that starts another request can
            // switch the indicator on again without it being cleared afterwards.
            plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = false;
            if (completion) completion(std::move(response), false);
        });
}

std::string P2pUser::fetchUniqueId() const { return strMobileNumber.value_or(""); }

std::string P2pUser::getMenuTitle() const {
    if (strUserName && !strUserName->empty()) return *strUserName;
    return "+47 " + strMobileNumber.value_or("");
}

void P2pUser::loadImage() {
    // Both flags are set before the request goes out, so an answer delivered during the call is
    // not overwritten. Until the answer comes, "available" only means that a picture is expected.
    isImageAvailable = true;
    isImageLoaded = false;
    // The picture view may answer after this person is gone (the loader keeps it queued):
    // the answer then finds no listener list and is dropped.
    image_.loader = std::make_shared<LazypicView>();
    std::weak_ptr<Listeners> alive = image_.heldListeners();
    image_.loader->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(
        profilePhotoId.value_or(""), kProfilePictureType, ProfilePhotoUpdatedTime.value_or(""),
        [this, alive](LazypicView&, const std::optional<std::string>& path) {
            // Must stay ahead of any use of this. Registrations hold the list weakly, so it goes
            // away with the person, and this would then point to freed memory.
            if (alive.expired()) return;
            imageDidUpdate(path);
        });
}

P2pUser::ImageListener P2pUser::addImageUpdateCallback(ImageUpdateCallback callback) {
    if (!callback) return nullptr;
    auto& list = *image_.heldListeners();
    const uint64_t id = ++list.next;
    list.entries.emplace_back(id, std::move(callback));
    // Returned as shared_ptr<void>, which still remembers the real type, so the last release runs
    // this destructor. Copying is forbidden because a destroyed copy would remove the listener
    // while the original is still held.
    struct Registration {
        Registration(std::weak_ptr<Listeners> list, uint64_t id) : list(std::move(list)), id(id) {}
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        std::weak_ptr<Listeners> list;
        uint64_t id;
        ~Registration() {
            // The lock fails when the person went first, so a registration may outlive its person.
            // Removal goes by number, since positions shift as other listeners leave.
            if (auto held = list.lock()) {
                std::erase_if(held->entries, [this](const auto& entry) { return entry.first == id; });
            }
        }
    };
    return std::make_shared<Registration>(image_.listeners, id);
}

size_t P2pUser::imageListenerCount() const { return image_.listeners ? image_.listeners->entries.size() : 0; }

// The fields are settled before anyone is told, so listeners can read them from the person. A
// missing or empty path also clears the path of an earlier picture.
void P2pUser::imageDidUpdate(const std::optional<std::string>& path) {
    isImageLoaded = true;
    if (path && !path->empty()) {
        profileImage = path;
        isImageAvailable = true;
    } else {
        profileImage.reset();
        isImageAvailable = false;
    }
    if (!image_.listeners) return;
    // A listener may add or remove listeners: those present now are told, each once.
    const auto entries = image_.listeners->entries;
    std::weak_ptr<Listeners> alive = image_.listeners;
    for (const auto& [id, callback] : entries) {
        // A callback may drop the last reference to the person, so this is checked before every
        // call; the copied entries and the weak pointer are locals and remain valid.
        if (alive.expired()) return;
        callback(*this);
    }
}

// --- the recently picked people

std::vector<HXSQLQuery> P2pUser::insertQueriesForUser(const P2pUser& p) {
    // The order matters: the person row looks up the key of the picture row, and the pick looks up
    // the key of the person row. The clean-up follows in the opposite direction, picks, then
    // people, then pictures, since each step frees rows for the next.
    std::vector<HXSQLQuery> batch;
    if (p.isImageSentFromServer()) {
        // A known image_id keeps its key, so its row is replaced with the new date; an unknown one
        // gets the highest key plus one, for example 8 after 7.
        batch.emplace_back(
            "INSERT or REPLACE INTO Image_Table (pk_image_id,image_id,image_update_date)     VALUES (coalesce "
            "((SELECT pk_image_id FROM Image_Table WHERE image_id = ?1),(SELECT max(pk_image_id) from Image_Table "
            ")+1),?1,?2)",
            HXSQLQuery::Parameters{p.profilePhotoId, p.ProfilePhotoUpdatedTime});
        // The person is recognised by mobile number and keeps the key, so an existing pick still
        // points to the right row after the replacement. The picture is found by id and date
        // together, the pair written just before.
        batch.emplace_back(
            "INSERT or REPLACE INTO User_Table (pk_user_id,profile_status, profile_id, full_name, mobile_number, "
            "p2p_registration_status, image_table_id)     VALUES (coalesce ((SELECT pk_user_id FROM User_Table WHERE "
            "mobile_number = ?4),(SELECT max(pk_user_id) from User_Table )+1),?2, ?1, ?3, ?4, ?5, (SELECT pk_image_id "
            "FROM  Image_Table WHERE  image_id=?6 AND image_update_date=?7))",
            HXSQLQuery::Parameters{p.strProfileId, p.profileStatus, p.strUserName, p.strMobileNumber,
                                   p.strRegisterInP2P, p.profilePhotoId, p.ProfilePhotoUpdatedTime});
    } else {
        // Binds an empty text where status or name is unset. This statement does not name
        // image_table_id, and REPLACE builds a new row, so the link to a former picture is not
        // carried over.
        auto textOrEmpty = [](const std::optional<std::string>& v) { return std::optional<std::string>(v.value_or("")); };
        batch.emplace_back(
            "INSERT or REPLACE INTO User_Table (pk_user_id,profile_status, profile_id, full_name, mobile_number, "
            "p2p_registration_status)     VALUES (coalesce ((SELECT pk_user_id FROM User_Table WHERE mobile_number = "
            "?4),(SELECT max(pk_user_id) from User_Table )+1),?2, ?1, ?3, ?4,?5)",
            HXSQLQuery::Parameters{p.strProfileId, textOrEmpty(p.profileStatus), textOrEmpty(p.strUserName),
                                   p.strMobileNumber, p.strRegisterInP2P});
    }
    // One row per person: picking someone again reuses that person's pick and only renews its
    // time, so repeated picks do not use up the places of others.
    batch.emplace_back(
        "INSERT or REPLACE INTO Latest_Selected_User_Table (pk_latest_user_id,user_id, update_timestamp) VALUES "
        "(coalesce ((SELECT pk_latest_user_id FROM Latest_Selected_User_Table  WHERE user_id = (SELECT pk_user_id "
        "from User_Table WHERE mobile_number=?1)),(SELECT max(pk_latest_user_id) from Latest_Selected_User_Table "
        ")+1),(SELECT pk_user_id from User_Table WHERE mobile_number=?1), CURRENT_TIMESTAMP)",
        HXSQLQuery::Parameters{p.strMobileNumber});
    // The 20 newest picks stay; of picks made within the same second the later row wins.
    batch.emplace_back(
        "DELETE FROM Latest_Selected_User_Table WHERE pk_latest_user_id NOT IN (SELECT pk_latest_user_id FROM "
        "Latest_Selected_User_Table ORDER BY update_timestamp DESC, pk_latest_user_id DESC LIMIT 20)");
    // A pick without a person (NULL, as an earlier build could store) must not make NOT IN
    // false for every row.
    batch.emplace_back(
        "DELETE FROM User_Table WHERE pk_user_id NOT IN (SELECT user_id FROM Latest_Selected_User_Table WHERE user_id "
        "IS NOT NULL)");
    // Pictures that no person and no merchant uses any more.
    batch.push_back(HXDBFunctions::deleteUnusedImagesQuery());
    return batch;
}

void P2pUser::insertUserIntoLocalDBWithCompletionHandler(const std::shared_ptr<P2pUser>& person,
                                                         StoreCompletion completion) {
    bool stored = false;
    // A person whose number did not decrypt has no row to point at: the pick would be stored
    // without a person.
    if (person && !person->strMobileNumber.value_or("").empty()) {
        // The cached list follows only when the statements succeeded, so it does not show a pick
        // that the database refused.
        stored = HXDBFunctions::sharedDBFunctions().executeDMQueries(insertQueriesForUser(*person));
        if (stored) HXDBDataBaseCache::sharedDBCache().insertOrUpdateSearchedUserListWithUserInfo(person);
    }
    // Reached on every path, so a null person or one without a number is reported as not stored.
    if (completion) completion(stored);
}

void P2pUser::fetchSearchUserListFromLocalDBWithCompletionHandler(ReadCompletion completion) {
    auto table = HXDBFunctions::sharedDBFunctions().readFromTableExecutingQuery(kRecentPeopleQuery);
    // A failed read is passed on as nothing, which differs from an empty list of picks, and the
    // cached list stays as it was.
    if (!table) {
        if (completion) completion(std::nullopt);
        return;
    }
    std::vector<std::shared_ptr<P2pUser>> people;
    for (long row = 0; row < table->rowCount(); ++row) {
        auto person = std::make_shared<P2pUser>();
        auto column = [&](const char* name) { return table->getStringForRowAndForColumnName(row, name); };
        person->strUserName = column("full_name");
        person->strProfileId = column("profile_id");
        person->strRegisterInP2P = column("p2p_registration_status");
        person->strMobileNumber = column("mobile_number");
        person->profileStatus = column("profile_status");
        person->profilePhotoId = column("image_id");
        person->ProfilePhotoUpdatedTime = column("image_update_date");
        // The outer join also returns people without a picture row; those are marked as having no
        // picture and no request is started for them.
        if (person->isImageSentFromServer()) person->loadImage();
        else person->isImageAvailable = false;
        people.push_back(std::move(person));
    }
    // Has to come before the next line moves the vector away. If the list holds the same pointers,
    // cache and caller share these person objects.
    HXDBDataBaseCache::sharedDBCache().latestSearchedUserList = people;
    if (completion) completion(std::move(people));
}

}  // namespace tovan
