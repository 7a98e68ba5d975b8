/*
 * Takes an object store from a parsed model to a SQLite file and back, using real database files
 * in the per-test folder. A coordinator is built over the model, the file is attached to it, and a
 * context on top holds inserts, edits and deletes as pending changes until a save writes them.
 * What really reached the file is checked by opening a second context with its own coordinator,
 * while fetches on the first context show stored rows merged with pending changes. The later
 * scenarios disturb that path with a removed store, another connection's write lock and a file
 * that is no database.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include "platform/base/Files.h"
#include "platform/objectstore/ManagedObjectContext.h"
#include "tests/support/TovanTest.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::objectstore;

// Note has one attribute of each kind used here, so that a value of the wrong kind can be tried on
// it.
std::shared_ptr<const ObjectModel> notesModel() {
    return ObjectModel::fromJson(plat::Json::parse(R"({"entities": {
        "Note": {"title": "string", "body": "binary"},
        "Tag": {"name": "string"}}})"));
}

class ObjectStoreTest : public tovan::test::TovanTest {
protected:
    fs::path file() const { return tempDir / "notes.sqlite"; }
    // Each call builds a new coordinator and context on the same file, so a second call shares no
    // objects with the first and sees only what was saved. EXPECT_TRUE does not end the function,
    // so a context is returned even when attaching failed.
    std::shared_ptr<ManagedObjectContext> open() {
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(notesModel());
        std::string error;
        EXPECT_TRUE(coordinator->addPersistentStoreWithSQLiteURL(file(), &error)) << error;
        return std::make_shared<ManagedObjectContext>(coordinator);
    }
};

TEST_F(ObjectStoreTest, ModelDescriptionsAreChecked) {
    // In order: the root is no object, the entities are no object, an entity name is empty, a kind
    // is unknown, a kind is no string, an attribute name is empty.
    const char* bad[] = {
        R"([])",
        R"({"entities": []})",
        R"({"entities": {"": {}}})",
        R"({"entities": {"A": {"x": "integer"}}})",
        R"({"entities": {"A": {"x": 1}}})",
        R"({"entities": {"A": {"": "string"}}})",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_EQ(ObjectModel::fromJson(plat::Json::parse(text), &error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    auto model = notesModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->entity("Note")->attributes.at("body"), AttributeType::Binary);
    EXPECT_EQ(model->entity("Missing"), nullptr);
    EXPECT_EQ(ObjectModel::load(tempDir / "absent.json"), nullptr);
}

TEST_F(ObjectStoreTest, ValuesSurviveReopeningAndKeepTheirKind) {
    {
        auto context = open();
        auto note = context->insertNewObjectForEntityForName("Note");
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->setValueForKey(std::string("Title with 'quotes'; DROP"), "title"));
        EXPECT_TRUE(note->setValueForKey(plat::Bytes{}, "body"));
        EXPECT_FALSE(note->setValueForKey(plat::Bytes{1}, "title"));     // wrong kind
        EXPECT_FALSE(note->setValueForKey(std::string("x"), "missing"));  // no such attribute
        auto other = context->insertNewObjectForEntityForName("Note");
        other->setValueForKey(plat::Bytes{0, 1, 2, 0}, "body");
        EXPECT_EQ(context->insertNewObjectForEntityForName("Unknown"), nullptr);
        EXPECT_TRUE(context->hasChanges());
        ASSERT_TRUE(context->save());
        EXPECT_FALSE(context->hasChanges());
        EXPECT_GT(note->objectID(), 0);
    }
    // The pointer from open() is dropped when this statement ends, so the fetched objects have to
    // stay readable without the caller holding their context.
    auto notes = open()->executeFetchRequestForEntityName("Note");
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2u);
    EXPECT_EQ((*notes)[0]->stringForKey("title"), "Title with 'quotes'; DROP");
    EXPECT_EQ((*notes)[0]->dataForKey("body"), plat::Bytes{});  // empty, not absent
    EXPECT_FALSE((*notes)[1]->stringForKey("title").has_value());
    // The zero bytes at both ends would be lost if the value were treated as a C string anywhere
    // on its way.
    EXPECT_EQ((*notes)[1]->dataForKey("body"), (plat::Bytes{0, 1, 2, 0}));
}

TEST_F(ObjectStoreTest, FetchSeesPendingChangesAndHandsBackTheSameObjects) {
    auto context = open();
    auto saved = context->insertNewObjectForEntityForName("Tag");
    saved->setValueForKey(std::string("saved"), "name");
    ASSERT_TRUE(context->save());
    auto pending = context->insertNewObjectForEntityForName("Tag");
    pending->setValueForKey(std::string("pending"), "name");
    // The file still holds "saved" at this point; the fetch has to give the context's newer value
    // without a save in between.
    saved->setValueForKey(std::string("renamed"), "name");

    auto tags = context->executeFetchRequestForEntityName("Tag");
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 2u);
    // Comparing shared pointers compares addresses, so an equal copy of the object would not pass.
    EXPECT_EQ((*tags)[0], saved);
    EXPECT_EQ((*tags)[0]->stringForKey("name"), "renamed");
    EXPECT_EQ((*tags)[1], pending);

    // One of these is a stored row and the other was never saved; both must vanish from the fetch
    // before the save.
    context->deleteObject(saved);
    context->deleteObject(pending);
    EXPECT_TRUE(context->executeFetchRequestForEntityName("Tag")->empty());
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(open()->executeFetchRequestForEntityName("Tag")->empty());
    EXPECT_TRUE(open()->executeFetchRequestForEntityName("Note")->empty());
}

TEST_F(ObjectStoreTest, RemovedStoreTakesItsObjectsAlong) {
    auto context = open();
    auto note = context->insertNewObjectForEntityForName("Note");
    ASSERT_TRUE(context->save());
    auto coordinator = context->persistentStoreCoordinator();
    auto store = coordinator->persistentStores().back();
    ASSERT_TRUE(coordinator->removePersistentStore(store));
    EXPECT_FALSE(coordinator->removePersistentStore(store));
    // The object's store is gone, so the edit must not count as a pending change.
    note->setValueForKey(std::string("late"), "title");
    EXPECT_FALSE(context->hasChanges());
    std::string error;
    auto extra = context->insertNewObjectForEntityForName("Note");
    EXPECT_FALSE(context->save(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(context->hasChanges());  // still pending
    ASSERT_TRUE(coordinator->addPersistentStoreWithSQLiteURL(file()));
    EXPECT_TRUE(context->save());
    // Removing the store left its file alone: the note saved before the removal and the one
    // inserted after it make two.
    EXPECT_EQ(context->executeFetchRequestForEntityName("Note")->size(), 2u);
}

// A save that another writer of the file holds off fails whole; rollback gives back the saved
// state on the same objects, so that nothing unsaved is read or written later.
TEST_F(ObjectStoreTest, RollbackAfterABlockedSaveKeepsTheSavedState) {
    auto context = open();
    auto kept = context->insertNewObjectForEntityForName("Tag");
    kept->setValueForKey(std::string("kept"), "name");
    auto gone = context->insertNewObjectForEntityForName("Tag");
    gone->setValueForKey(std::string("gone"), "name");
    ASSERT_TRUE(context->save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything, and holds it
    // until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // An insert, an update and a delete are pending together, so the rollback has to undo each
    // kind of change.
    auto added = context->insertNewObjectForEntityForName("Tag");
    added->setValueForKey(std::string("added"), "name");
    kept->setValueForKey(std::string("renamed"), "name");
    context->deleteObject(gone);
    std::string error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_FALSE(error.empty());
    context->rollback();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);

    EXPECT_FALSE(context->hasChanges());
    // The inserted object has no saved state to go back to, so it ends up deleted.
    EXPECT_TRUE(added->isDeleted());
    const auto tags = context->executeFetchRequestForEntityName("Tag");
    ASSERT_TRUE(tags);
    EXPECT_EQ(*tags, (std::vector<std::shared_ptr<ManagedObject>>{kept, gone}));
    EXPECT_EQ(kept->stringForKey("name"), "kept");
    // With the lock released this save succeeds, and the count of two read from the file shows
    // that neither the insert nor the delete slipped through.
    EXPECT_TRUE(context->save());
    EXPECT_EQ(open()->executeFetchRequestForEntityName("Tag")->size(), 2u);
}

TEST_F(ObjectStoreTest, AFileThatIsNotAStoreIsRefused) {
    // A run of one letter lacks the header that a plain SQLite database begins with.
    ASSERT_TRUE(plat::files::writeAtomically(file(), std::string(2048, 'q')));
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(notesModel());
    std::string error;
    EXPECT_EQ(coordinator->addPersistentStoreWithSQLiteURL(file(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(coordinator->persistentStores().empty());
}

}  // namespace
