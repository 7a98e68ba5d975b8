#include "core/store/CoredataConstant.h"

#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"

namespace tovan {

namespace fs = std::filesystem;
using plat::objectstore::ManagedObjectContext;
using plat::objectstore::ObjectModel;
using plat::objectstore::PersistentStoreCoordinator;

namespace {

constexpr const char* kModelResource = "iWatchConfigure.json";
constexpr const char* kContactEntity = "FavoriteContact";
constexpr const char* kTemplateEntity = "MessageTemplate";
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Exact comparison that ignores case (full Unicode case folding).
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

bool containsIgnoringCase(const std::vector<std::string>& known, const std::string& text) {
    return std::any_of(known.begin(), known.end(), [&](const std::string& k) { return sameIgnoringCase(k, text); });
}

std::vector<std::string> storedTexts(const std::optional<CoredataConstant::ObjectList>& objects, const char* key) {
    std::vector<std::string> texts;
    if (!objects) return texts;
    for (const auto& object : *objects) {
        if (auto text = object->stringForKey(key)) texts.push_back(*text);
    }
    return texts;
}

// The contact's picture when it is there and is a PNG; else a single line feed.
plat::Bytes contactImage(const CoredataConstant::WatchContact& contact) {
    if (contact.picturePath && !contact.picturePath->empty()) {
        auto bytes = plat::files::readFile(*contact.picturePath);
        if (bytes && bytes->size() > sizeof kPngSignature &&
            std::memcmp(bytes->data(), kPngSignature, sizeof kPngSignature) == 0) {
            return *bytes;
        }
    }
    return plat::toBytes("\n");
}

std::unique_ptr<CoredataConstant>& instanceSlot() {
    static std::unique_ptr<CoredataConstant> slot;
    return slot;
}

}  // namespace

CoredataConstant& CoredataConstant::sharedDBManager() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new CoredataConstant());
        plat::ProcessState::registerReset([] { instanceSlot().reset(); });
        slot->coredataGetpath();
    }
    return *slot;
}

std::shared_ptr<ManagedObjectContext> CoredataConstant::coredataGetpath() { return managedObjectContext(); }

fs::path CoredataConstant::applicationDocumentsDirectory() { return plat::files::documentsDirectory(); }

std::shared_ptr<const ObjectModel> CoredataConstant::managedObjectModel() {
    if (!model_) model_ = ObjectModel::load(plat::files::resourcePath(kModelResource));
    return model_;
}

std::shared_ptr<PersistentStoreCoordinator> CoredataConstant::persistentStoreCoordinator() {
    if (coordinator_ || coordinatorTried_) return coordinator_;
    coordinatorTried_ = true;
    auto model = managedObjectModel();
    if (!model) {
        initError_ = std::string(kInitErrorDescription) + "; " + kInitErrorReason + "; the model cannot be loaded";
        return nullptr;
    }
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    const fs::path url = applicationDocumentsDirectory() / kStoreFileName;
    std::string error;
    if (!coordinator->addPersistentStoreWithSQLiteURL(url, &error)) {
        // A file that is not a store holds nothing we can read: start it afresh, once.
        std::error_code ec;
        fs::remove(url, ec);
        std::string retryError;
        if (!coordinator->addPersistentStoreWithSQLiteURL(url, &retryError)) {
            initError_ = std::string(kInitErrorDescription) + "; " + kInitErrorReason + "; " + retryError;
            return nullptr;
        }
    }
    coordinator_ = coordinator;
    return coordinator_;
}

std::shared_ptr<ManagedObjectContext> CoredataConstant::managedObjectContext() {
    if (context_) return context_;
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator) return nullptr;
    context_ = std::make_shared<ManagedObjectContext>(coordinator);
    return context_;
}

void CoredataConstant::saveContext() {
    auto context = managedObjectContext();
    if (context && context->hasChanges()) context->save();
}

std::optional<CoredataConstant::ObjectList> CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(
    const std::string& entity, const std::shared_ptr<ManagedObjectContext>& context) {
    if (!context) return std::nullopt;
    return context->executeFetchRequestForEntityName(entity);
}

void CoredataConstant::clearAlltheData() {
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator || coordinator->persistentStores().empty()) return;
    auto store = coordinator->persistentStores().back();
    const fs::path url = store->url();
    coordinator->removePersistentStore(store);
    std::error_code ec;
    fs::remove(url, ec);
    coordinator->addPersistentStoreWithSQLiteURL(url);
}

bool CoredataConstant::saveOrRollBack(ManagedObjectContext& context) {
    if (context.save()) return true;
    context.rollback();
    return false;
}

bool CoredataConstant::saveContacts(const std::vector<WatchContact>& contacts) {
    auto context = managedObjectContext();
    if (!context) return false;
    std::vector<std::string> known =
        storedTexts(retriveMessageTemplateWithmanagedObjectContextRetivevalue(kContactEntity, context), "phoneNumber");
    for (const auto& person : contacts) {
        const std::string& number = person.phoneNumber;
        if (containsIgnoringCase(known, number)) continue;
        auto contact = context->insertNewObjectForEntityForName(kContactEntity);
        if (!contact) return false;
        contact->setValueForKey(person.userName, "userName");
        contact->setValueForKey(number, "phoneNumber");
        contact->setValueForKey(contactImage(person), "userImage");
        contact->setValueForKey(person.isP2PRegistered, "isP2PRegistered");
        if (!saveOrRollBack(*context)) return false;
        known.push_back(number);
    }
    return true;
}

bool CoredataConstant::saveMessageList(const std::vector<std::string>& messages) {
    auto context = managedObjectContext();
    if (!context) return false;
    std::vector<std::string> known =
        storedTexts(retriveMessageTemplateWithmanagedObjectContextRetivevalue(kTemplateEntity, context), "message");
    for (const auto& message : messages) {
        if (containsIgnoringCase(known, message)) continue;
        auto entry = context->insertNewObjectForEntityForName(kTemplateEntity);
        if (!entry) return false;
        entry->setValueForKey(message, "message");
        if (!saveOrRollBack(*context)) return false;
        known.push_back(message);
    }
    return true;
}

bool CoredataConstant::deleteObjects(const ObjectList& objects) {
    auto context = managedObjectContext();
    if (!context) return false;
    for (const auto& object : objects) {
        context->deleteObject(object);
        if (!saveOrRollBack(*context)) return false;
    }
    return true;
}

bool CoredataConstant::deleteContactList(const ObjectList& objects) { return deleteObjects(objects); }

bool CoredataConstant::deleteMessageList(const ObjectList& objects) { return deleteObjects(objects); }

void CoredataConstant::setManagedObjectContext(std::shared_ptr<ManagedObjectContext> context) {
    context_ = std::move(context);
}

void CoredataConstant::setManagedObjectModel(std::shared_ptr<const ObjectModel> model) { model_ = std::move(model); }

void CoredataConstant::setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
    coordinator_ = std::move(coordinator);
}

}  // namespace tovan
