#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/objectstore/ManagedObject.h"
#include "platform/objectstore/PersistentStoreCoordinator.h"

namespace plat::objectstore {

// A scratch pad of objects over a coordinator: objects are made, changed and deleted in
// memory and written together by save(). A fetch hands back the same object for the same
// stored row, with its unsaved changes. Confined to the thread that uses it.
class ManagedObjectContext {
public:
    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
        : coordinator_(std::move(coordinator)) {}
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }

    // nullptr for an entity the model does not have.
    std::shared_ptr<ManagedObject> insertNewObjectForEntityForName(const std::string& entity);
    void deleteObject(const std::shared_ptr<ManagedObject>& object);
    bool hasChanges() const;
    // On failure the changes stay pending and *error says why.
    bool save(std::string* error = nullptr);
    // Every object of the entity (saved ones not deleted, then unsaved new ones); nullopt when
    // the entity is unknown or a store cannot be read.
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> executeFetchRequestForEntityName(
        const std::string& entity, std::string* error = nullptr);
    // Forgets every object and pending change.
    void reset();
    // Discards every unsaved change and keeps the objects: new ones are dropped (and read as
    // deleted), deleted ones come back, changed ones take their saved values again.
    void rollback();

private:
    bool isLive(const ManagedObject& object) const;
    void dropObjectsOfRemovedStores();

    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::vector<std::shared_ptr<ManagedObject>> registered_;  // saved objects, by identity
    std::vector<std::shared_ptr<ManagedObject>> inserted_;    // new objects not yet saved
};

}  // namespace plat::objectstore
