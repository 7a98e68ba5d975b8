#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/objectstore/ManagedObjectContext.h"

namespace tovan {

class P2pUser;

// The watch configuration kept on the phone: favourite contacts ("FavoriteContact"), message
// templates ("MessageTemplate") and the maximum amount ("Maximumprice"), in the object store
// "iWatchConfigure.sqlite" of the documents directory with the model "iWatchConfigure".
// Main thread only.
class CoredataConstant {
public:
    using ObjectList = std::vector<std::shared_ptr<plat::objectstore::ManagedObject>>;

    static constexpr const char* kStoreFileName = "iWatchConfigure.sqlite";
    static constexpr const char* kInitErrorDescription = "Failed to initialize the application's saved data";
    static constexpr const char* kInitErrorReason = "There was an error creating or loading the application's saved data.";

    static CoredataConstant& sharedDBManager();

    std::shared_ptr<plat::objectstore::ManagedObjectContext> coredataGetpath();
    std::filesystem::path applicationDocumentsDirectory();
    std::shared_ptr<const plat::objectstore::ObjectModel> managedObjectModel();
    std::shared_ptr<plat::objectstore::PersistentStoreCoordinator> persistentStoreCoordinator();
    // Nothing when the store cannot be opened.
    std::shared_ptr<plat::objectstore::ManagedObjectContext> managedObjectContext();
    void saveContext();

    // Every object of the entity, unfiltered and unordered; nothing when the fetch fails.
    static std::optional<ObjectList> retriveMessageTemplateWithmanagedObjectContextRetivevalue(
        const std::string& entity, const std::shared_ptr<plat::objectstore::ManagedObjectContext>& context);

    // Wipes the store: removes it, deletes its file and adds a new empty store in its place.
    void clearAlltheData();
    // One favourite contact as the watch keeps it.
    struct WatchContact {
        std::string userName;
        std::string phoneNumber;
        // The contact's loaded picture file; a picture that is not there or not a PNG is
        // stored as the placeholder.
        std::optional<std::string> picturePath;
        std::string isP2PRegistered = "N";
    };
    // The writes below report whether the store took them. A write that fails leaves nothing
    // unsaved behind in the context (what was saved before it stays saved).
    //
    // Adds each contact whose number is not stored yet (compared exactly, ignoring case, also
    // against contacts added earlier in the same call).
    bool saveContacts(const std::vector<WatchContact>& contacts);
    // The same for people. A template only so that it is compiled where the person class is
    // complete (the argument is never deduced nor given): the store knows it by name only.
    template <class Person = P2pUser>
    bool saveContactList(const std::vector<std::shared_ptr<std::type_identity_t<Person>>>& persons) {
        std::vector<WatchContact> contacts;
        for (const auto& person : persons) {
            if (!person) continue;
            WatchContact contact{person->strUserName.value_or(""), person->strMobileNumber.value_or(""), std::nullopt,
                                 person->strRegisterInP2P.value_or("N")};
            if (person->isImageAvailable && person->isImageLoaded) contact.picturePath = person->profileImage;
            contacts.push_back(std::move(contact));
        }
        return saveContacts(contacts);
    }
    bool deleteContactList(const ObjectList& objects);
    // Adds each text not stored yet, by the same rule.
    bool saveMessageList(const std::vector<std::string>& messages);
    bool deleteMessageList(const ObjectList& objects);
    // Saves the context; on failure its unsaved changes are rolled back.
    static bool saveOrRollBack(plat::objectstore::ManagedObjectContext& context);

    void setManagedObjectContext(std::shared_ptr<plat::objectstore::ManagedObjectContext> context);
    void setManagedObjectModel(std::shared_ptr<const plat::objectstore::ObjectModel> model);
    void setPersistentStoreCoordinator(std::shared_ptr<plat::objectstore::PersistentStoreCoordinator> coordinator);

    // Why the store could not be opened ("" when it could): description, reason and the
    // underlying error.
    const std::string& lastInitError() const { return initError_; }

private:
    CoredataConstant() = default;
    bool deleteObjects(const ObjectList& objects);

    std::shared_ptr<plat::objectstore::ManagedObjectContext> context_;
    std::shared_ptr<const plat::objectstore::ObjectModel> model_;
    std::shared_ptr<plat::objectstore::PersistentStoreCoordinator> coordinator_;
    bool coordinatorTried_ = false;
    std::string initError_;
};

}  // namespace tovan
