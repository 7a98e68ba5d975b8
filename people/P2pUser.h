#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"
#include "core/store/HXDBDataBaseCacheProtocol.h"
#include "core/store/HXSQLQuery.h"
#include "platform/ui/IndexPath.h"
#include "ui/TVNMenuProtocol.h"

namespace plat {
class Image;
}

namespace tovan {

class LazypicView;

// A person the user can pay, ask for money, chat with or add to a group: a registered user
// found on the server, the counterpart of a people-list row or a conversation, or a phone
// contact. Filled from server replies; looks the person up on the person-to-person service;
// loads the profile picture and tells its listeners; keeps the 20 people the user picked last
// in the encrypted database and in the shared in-memory cache. Text fields hold a text or
// nothing. Main thread only.
class P2pUser : public iSerializableProtocol,
                public HXDBDataBaseCacheProtocol,
                public TVNMenuProtocol,
                public std::enable_shared_from_this<P2pUser> {
public:
    // Told on the main thread each time the picture request has ended; the person's
    // profileImage holds the picture's path then (nothing when there is no picture).
    using ImageUpdateCallback = std::function<void(P2pUser& person)>;
    // Keeps a listener registered while it is held; releasing it removes the listener, so a
    // reused cell drops the listener it added for the person it showed before.
    using ImageListener = std::shared_ptr<void>;
    // (the reply envelope, or nothing for the user's own number; true for the user's own number)
    using LookupCompletion = std::function<void(std::shared_ptr<Response> response, bool isOwnNumber)>;
    using StoreCompletion = std::function<void(bool stored)>;
    // The recently picked people, newest first; nothing when the database was found altered.
    using ReadCompletion = std::function<void(std::optional<std::vector<std::shared_ptr<P2pUser>>> people)>;

    P2pUser();
    ~P2pUser() override;

    bool isRegisterP2P = false;
    // The person's bank account is held at the owning bank.
    bool isKLVAccount = false;
    bool isBankIDRequired = false;
    bool isPaymentProcess = false;
    // The person was confirmed by a server look-up.
    bool isSerchCompleted = false;
    // Server profile id; "0" or empty means no profile.
    std::optional<std::string> strProfileId;
    std::optional<std::string> strUserName;
    // Sort and group key of the contact list.
    std::optional<std::string> strFirstCharacter;
    // "Y" registered, "N" not, as received.
    std::optional<std::string> strRegisterInP2P;
    // Clear text.
    std::optional<std::string> strMobileNumber;
    // "200" blocked, "300" deleted.
    std::optional<std::string> profileStatus;
    // "200" blocked.
    std::optional<std::string> accountStatus;
    // Bank-account status as received ("bankAccountStatus").
    std::optional<std::string> isAccountActive;
    std::optional<std::string> profilePhotoId;
    std::optional<std::string> ProfilePhotoUpdatedTime;
    // File path of the cached picture once it is loaded.
    std::optional<std::string> profileImage;
    // The picture request has ended.
    bool isImageLoaded = false;
    // A picture is expected or present.
    bool isImageAvailable = false;
    // Free tag of list screens.
    int64_t tag = 0;
    // The list row that asked for the picture last (written by the cells).
    std::optional<plat::ui::IndexPath> index;

    // --- replies
    // A person is never sent as JSON: an empty object.
    plat::Json readObject(const plat::Json& params) override;
    // The look-up answer (params {"SearchUser": "SearchUser"}: the first entry of
    // "searchProfileList") or a people-list row or transaction detail (any other params).
    // Missing keys and JSON null leave fields as they are; the photo and profile ids start
    // from "0". Starts loading the picture.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

    // --- checks
    // The person's account or profile is blocked ("200"): no payment may start.
    bool checkProfileStatusBlock() const;
    // Money may be requested from the person; otherwise shows why and answers false.
    bool checkUserStatus() const;
    // The person has a server picture: a photo id that is neither empty nor "0".
    bool isImageSentFromServer() const;
    // The same Norwegian mobile number: the last eight digits agree once a leading "+47",
    // "0047" or "47" is removed. Texts that are not such numbers must be equal.
    static bool isSameMobileNumber(std::string_view a, std::string_view b);

    // --- the server look-up by the encrypted number
    // The user's own number answers at once (nothing, true) and sends nothing. Otherwise the
    // person-to-person service is asked; its answer fills this person, and the completion gets
    // (the envelope, false) once, on the main thread.
    void getUserInformationFromTovan(LookupCompletion completion);

    // --- display and picture
    // The user name, or "+47 " and the mobile number when the name is empty.
    std::string getMenuTitle() const override;
    std::string getMenuImageId() const override { return profilePhotoId.value_or(""); }
    // The mobile number: the person's identity in the recent-items lists.
    std::string fetchUniqueId() const override;
    // Asks the picture cache and loader for the profile picture; the listeners are told when
    // the answer comes (a picture that cannot be fetched gives no answer).
    void loadImage();
    [[nodiscard]] ImageListener addImageUpdateCallback(ImageUpdateCallback callback);
    size_t imageListenerCount() const;
    // The picture request ended with the path (nothing or empty: no picture): records it and
    // tells every listener, in the order they were added.
    void imageDidUpdate(const std::optional<std::string>& path);

    // --- the recently picked people
    // Stores the person as the newest pick: one transaction that keeps 20 picks, drops people
    // and pictures no longer used, and on success puts the person at the head of the cache's
    // list. Synchronous: the completion runs before the call returns.
    static void insertUserIntoLocalDBWithCompletionHandler(const std::shared_ptr<P2pUser>& person,
                                                           StoreCompletion completion);
    // Reads the picks, newest first, into new people and into the cache's list. Synchronous.
    static void fetchSearchUserListFromLocalDBWithCompletionHandler(ReadCompletion completion);
    // The statements that store the person, in the order they run.
    static std::vector<HXSQLQuery> insertQueriesForUser(const P2pUser& person);
    // The query that reads the picks, newest first (of equal times the later row first).
    static constexpr const char* kRecentPeopleQuery =
        "SELECT * from                               Latest_Selected_User_Table                               "
        "INNER JOIN User_Table ON Latest_Selected_User_Table.user_id=User_Table.pk_user_id                      "
        "         LEFT OUTER JOIN Image_Table ON User_Table.image_table_id = Image_table.pk_image_id            "
        "                   order by Latest_Selected_User_Table.update_timestamp DESC, "
        "Latest_Selected_User_Table.pk_latest_user_id DESC;";

private:
    struct Listeners;
    // The listeners and the picture view asked for the picture. A copy of a person starts
    // with none of either: listeners belong to the object they were added to.
    struct ImageState {
        ImageState();
        ImageState(const ImageState&) : ImageState() {}
        ImageState& operator=(const ImageState&) { return *this; }
        // Made on first use (heldListeners).
        std::shared_ptr<Listeners> listeners;
        std::shared_ptr<LazypicView> loader;
        std::shared_ptr<Listeners>& heldListeners();
    };
    ImageState image_;
};

// A person of the phone's address book, with the contact's photo.
class P2pUserLocal : public P2pUser {
public:
    // Provided, so that make_shared does not zero the whole object before constructing it.
    P2pUserLocal() {}
    std::shared_ptr<plat::Image> userImage;
    void setUserImage(std::shared_ptr<plat::Image> image) { userImage = std::move(image); }
};

}  // namespace tovan
