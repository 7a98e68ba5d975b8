#include "platform/objectstore/ManagedObjectContext.h"

#include <algorithm>

namespace plat::objectstore {

bool ManagedObjectContext::isLive(const ManagedObject& object) const {
    auto store = object.store_.lock();
    if (!store || !coordinator_) return false;
    const auto& stores = coordinator_->persistentStores();
    return std::find(stores.begin(), stores.end(), store) != stores.end();
}

// Objects whose store was removed have nothing left to save or fetch.
void ManagedObjectContext::dropObjectsOfRemovedStores() {
    std::erase_if(registered_, [this](const std::shared_ptr<ManagedObject>& o) { return !isLive(*o); });
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObjectForEntityForName(const std::string& entity) {
    if (!coordinator_ || !coordinator_->managedObjectModel()) return nullptr;
    const EntityDescription* description = coordinator_->managedObjectModel()->entity(entity);
    if (!description) return nullptr;
    std::shared_ptr<ManagedObject> object(new ManagedObject(*description));
    object->changed_ = true;
    inserted_.push_back(object);
    return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    if (!object) return;
    auto it = std::find(inserted_.begin(), inserted_.end(), object);
    if (it != inserted_.end()) {
        inserted_.erase(it);
        object->deleted_ = true;
        return;
    }
    if (std::find(registered_.begin(), registered_.end(), object) != registered_.end()) object->deleted_ = true;
}

bool ManagedObjectContext::hasChanges() const {
    if (!inserted_.empty()) return true;
    return std::any_of(registered_.begin(), registered_.end(), [this](const std::shared_ptr<ManagedObject>& o) {
        return isLive(*o) && (o->deleted_ || o->changed_);
    });
}

bool ManagedObjectContext::save(std::string* error) {
    dropObjectsOfRemovedStores();
    if (!hasChanges()) return true;
    if (!coordinator_ || coordinator_->persistentStores().empty()) {
        if (error) *error = "no store to save into";
        return false;
    }
    // Writes grouped by store, in one transaction per store.
    struct Pending {
        std::vector<PersistentStore::Write> writes;
        std::vector<std::shared_ptr<ManagedObject>> objects;
    };
    std::vector<std::pair<std::shared_ptr<PersistentStore>, Pending>> byStore;
    auto pendingFor = [&byStore](const std::shared_ptr<PersistentStore>& store) -> Pending& {
        for (auto& [s, p] : byStore) {
            if (s == store) return p;
        }
        byStore.emplace_back(store, Pending{});
        return byStore.back().second;
    };
    for (const auto& object : registered_) {
        if (!object->deleted_ && !object->changed_) continue;
        auto& pending = pendingFor(object->store_.lock());
        using Kind = PersistentStore::Write::Kind;
        pending.writes.push_back({object->deleted_ ? Kind::Delete : Kind::Update, object->entity_.name, object->pk_,
                                  &object->values_});
        pending.objects.push_back(object);
    }
    const auto& target = coordinator_->persistentStores().front();
    for (const auto& object : inserted_) {
        auto& pending = pendingFor(target);
        pending.writes.push_back({PersistentStore::Write::Kind::Insert, object->entity_.name, 0, &object->values_});
        pending.objects.push_back(object);
    }
    for (auto& [store, pending] : byStore) {
        if (!store->apply(pending.writes, error)) return false;
        for (size_t i = 0; i < pending.objects.size(); ++i) {
            auto& object = pending.objects[i];
            object->changed_ = false;
            if (pending.writes[i].kind == PersistentStore::Write::Kind::Insert) {
                object->pk_ = pending.writes[i].pk;
                object->store_ = store;
                registered_.push_back(object);
                std::erase(inserted_, object);
            }
        }
        std::erase_if(registered_, [](const std::shared_ptr<ManagedObject>& o) { return o->deleted_; });
    }
    return true;
}

std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequestForEntityName(
    const std::string& entity, std::string* error) {
    if (!coordinator_ || !coordinator_->managedObjectModel()) {
        if (error) *error = "no coordinator";
        return std::nullopt;
    }
    const EntityDescription* description = coordinator_->managedObjectModel()->entity(entity);
    if (!description) {
        if (error) *error = "unknown entity " + entity;
        return std::nullopt;
    }
    dropObjectsOfRemovedStores();
    std::vector<std::shared_ptr<ManagedObject>> result;
    for (const auto& store : coordinator_->persistentStores()) {
        auto rows = store->fetchRows(entity, error);
        if (!rows) return std::nullopt;
        for (auto& row : *rows) {
            auto known = std::find_if(registered_.begin(), registered_.end(), [&](const std::shared_ptr<ManagedObject>& o) {
                return o->pk_ == row.pk && o->store_.lock() == store;
            });
            std::shared_ptr<ManagedObject> object;
            if (known != registered_.end()) {
                object = *known;
            } else {
                object.reset(new ManagedObject(*description));
                object->pk_ = row.pk;
                object->store_ = store;
                for (auto& [name, value] : row.values) {
                    if (description->attributes.count(name)) object->values_[name] = std::move(value);
                }
                registered_.push_back(object);
            }
            if (!object->deleted_) result.push_back(object);
        }
    }
    for (const auto& object : inserted_) {
        if (object->entity_.name == entity) result.push_back(object);
    }
    return result;
}

void ManagedObjectContext::reset() {
    registered_.clear();
    inserted_.clear();
}

void ManagedObjectContext::rollback() {
    for (const auto& object : inserted_) object->deleted_ = true;
    inserted_.clear();
    dropObjectsOfRemovedStores();
    for (const auto& object : registered_) {
        object->deleted_ = false;
        if (!object->changed_) continue;
        auto store = object->store_.lock();
        auto rows = store ? store->fetchRows(object->entity_.name, nullptr) : std::nullopt;
        if (!rows) continue;  // unreadable now: the change stays pending, as after a failed save
        auto saved = std::find_if(rows->begin(), rows->end(), [&](const PersistentStore::Row& row) { return row.pk == object->pk_; });
        if (saved == rows->end()) continue;
        object->values_.clear();
        for (auto& [name, value] : saved->values)
            if (object->entity_.attributes.count(name)) object->values_[name] = std::move(value);
        object->changed_ = false;
    }
}

}  // namespace plat::objectstore
