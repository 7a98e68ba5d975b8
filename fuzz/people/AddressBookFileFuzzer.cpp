// An address-book file as the contacts stand-in reads it, then its people as the contact
// list takes them: numbers kept or dropped, names sorted and sectioned, and a search whose
// text is taken from the front of the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/store/HXDBDataBaseCache.h"
#include "fuzz/FuzzProcess.h"
#include "people/P2pUser.h"
#include "people/RetriveAllContactsBL.h"
#include "platform/devices/AddressBook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    // The recent people come from memory, so the database is never opened.
    tovan::HXDBDataBaseCache::sharedDBCache().latestSearchedUserList =
        std::vector<std::shared_ptr<tovan::P2pUser>>{std::make_shared<tovan::P2pUser>()};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string typed = input.ConsumeRandomLengthString(40);
    const std::string file = input.ConsumeRemainingBytesAsString();
    plat::Problem why;
    const auto people = plat::devices::AddressBook::peopleFromJson(file, &why);
    (void)why.text();
    if (!people) return 0;
    tovan::RetriveAllContactsBL list;
    list.arrangeContactsFromPeople(*people);
    list.searchUserFromLocalContacts(typed);
    list.searchUserFromLocalContacts("");
    for (const auto& person : list.arrListOfConatct) (void)list.sectionTitleForName(person->strUserName.value_or(""));
    return 0;
}
