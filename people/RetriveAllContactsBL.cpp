#include "people/RetriveAllContactsBL.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/net/ServiceValueConverter.h"
#include "core/store/HXDBDataBaseCache.h"
#include "people/P2pUser.h"
#include "platform/base/Localization.h"
#include "platform/base/TextFolding.h"
#include "platform/base/Types.h"
#include "platform/devices/AddressBook.h"
#include "platform/graphics/Image.h"

namespace tovan {

namespace {

std::string L(const char* key) { return plat::Localization::localizedString(key); }

constexpr const char* kOtherTitle = "#";

icu::UnicodeString unicode(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

// The name of an address-book person: first and last name, else either, else the organisation.
std::string nameOf(const plat::devices::Person& person) {
    if (!person.firstName.empty() && !person.lastName.empty()) return person.firstName + " " + person.lastName;
    if (!person.firstName.empty()) return person.firstName;
    if (!person.lastName.empty()) return person.lastName;
    return person.organization;
}

const icu::Locale& norwegian() {
    static const icu::Locale locale("nb", "NO");
    return locale;
}

std::string digitsOf(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

}  // namespace

int64_t ContactSection::rowCount() const {
    if (kind == Kind::Recent || noRecord) return 1;
    return static_cast<int64_t>(people.size());
}

// The Norwegian collation: the full one orders the names, the base-letter one (primary
// strength, which ignores case and accents) finds a name's section letter.
struct RetriveAllContactsBL::Collation {
    std::unique_ptr<icu::Collator> order;
    std::unique_ptr<icu::Collator> letter;
    std::vector<icu::UnicodeString> titles;  // A..Z, Æ, Ø, Å: already in Norwegian order

    Collation() {
        UErrorCode status = U_ZERO_ERROR;
        order.reset(icu::Collator::createInstance(norwegian(), status));
        if (U_FAILURE(status) || !order) {
            status = U_ZERO_ERROR;
            order.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (order) {
            letter.reset(order->clone());
            if (letter) letter->setStrength(icu::Collator::PRIMARY);
        }
        for (const auto& title : sectionTitles())
            if (title != kOtherTitle) titles.push_back(unicode(title));
    }

    // The first character of the text with the marks that belong to it.
    static icu::UnicodeString firstCharacter(const icu::UnicodeString& text) {
        if (text.isEmpty()) return {};
        int32_t end = text.moveIndex32(0, 1);
        while (end < text.length()) {
            const UChar32 next = text.char32At(end);
            if (u_getCombiningClass(next) == 0 && u_charType(next) != U_NON_SPACING_MARK) break;
            end = text.moveIndex32(end, 1);
        }
        return text.tempSubString(0, end);
    }

    // The index of the section letter, or -1 for "#". Names share few first characters, so
    // each is compared with the letters once.
    int sectionIndex(const icu::UnicodeString& name) const {
        if (name.isEmpty() || !letter) return -1;
        // A Latin letter with no mark after it (marks start at U+0300): the usual case.
        const char16_t head = name.charAt(0);
        if (head < latinSections.size() && (name.length() == 1 || name.charAt(1) < 0x300)) {
            int& known = latinSections[head];
            if (known == kUnknown) known = letterIndex(name.tempSubString(0, 1));
            return known;
        }
        const icu::UnicodeString first = firstCharacter(name);
        std::u16string character(first.getBuffer(), static_cast<size_t>(first.length()));
        if (const auto known = sectionOfCharacter.find(character); known != sectionOfCharacter.end())
            return known->second;
        const int index = letterIndex(first);
        sectionOfCharacter.emplace(std::move(character), index);
        return index;
    }

private:
    static constexpr int kUnknown = -2;
    mutable std::array<int, 0x180> latinSections = [] {
        std::array<int, 0x180> all{};
        all.fill(kUnknown);
        return all;
    }();
    mutable std::unordered_map<std::u16string, int> sectionOfCharacter;

    int letterIndex(const icu::UnicodeString& first) const {
        UErrorCode status = U_ZERO_ERROR;
        auto less = [&](const icu::UnicodeString& title, const icu::UnicodeString& text) {
            return letter->compare(title, text, status) == UCOL_LESS;
        };
        auto it = std::lower_bound(titles.begin(), titles.end(), first, less);
        if (it == titles.end() || letter->compare(*it, first, status) != UCOL_EQUAL || U_FAILURE(status)) return -1;
        return static_cast<int>(it - titles.begin());
    }
};

struct RetriveAllContactsBL::SearchKey {
    std::string foldedName;  // folded once, as every search compares with it
    int section = -1;  // index into sectionTitles(); -1 for "#"
};

const std::vector<std::string>& RetriveAllContactsBL::sectionTitles() {
    static const std::vector<std::string> titles = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                                                    "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
                                                    "U", "V", "W", "X", "Y", "Z", "Æ", "Ø", "Å", kOtherTitle};
    return titles;
}

RetriveAllContactsBL::RetriveAllContactsBL(int64_t) : collation_(std::make_unique<Collation>()) {}

RetriveAllContactsBL::~RetriveAllContactsBL() {
    arrContactCategory.clear();
    arrListOfConatct.clear();
}

std::string RetriveAllContactsBL::sectionTitleForName(const std::string& name) const {
    const int index = collation_->sectionIndex(unicode(name));
    return index < 0 ? kOtherTitle : sectionTitles()[static_cast<size_t>(index)];
}

std::string RetriveAllContactsBL::getfirstCharacterFromName(const std::string& name) const {
    const icu::UnicodeString text = unicode(name);
    return collation_->sectionIndex(text) < 0 ? std::string(kOtherTitle) : plat::lowerCased(name);
}

std::string RetriveAllContactsBL::mobileNumberOfPhoneEntry(const std::string& entry) {
    const std::string digits = digitsOf(entry);
    if (getNorwaygianMobileNumber(digits).empty()) return {};
    return digits.substr(digits.size() - 8);
}

void RetriveAllContactsBL::appendContact(const std::shared_ptr<P2pUser>& person) {
    const std::string name = person->strUserName.value_or("");
    arrListOfConatct.push_back(person);
    keys_.push_back(SearchKey{plat::foldedForSearch(name), collation_->sectionIndex(unicode(name))});
}

void RetriveAllContactsBL::retiveAllContactFromiPhone() {
    const auto people = plat::devices::AddressBook::createWithOptions()->copyArrayOfAllPeople();
    retrivePreviousTransactionContactFromLocal();
    arrangeContactsFromPeople(people);
}

void RetriveAllContactsBL::arrangeContactsFromPeople(const std::vector<plat::devices::Person>& people) {
    struct Candidate {
        std::shared_ptr<P2pUser> person;
        SearchKey key;
        icu::UnicodeString name;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(people.size());
    for (const auto& entry : people) {
        std::string number;
        for (const auto& phone : entry.phoneNumbers) {
            number = mobileNumberOfPhoneEntry(phone.value);
            if (!number.empty()) break;
        }
        if (number.empty()) continue;
        auto contact = std::make_shared<P2pUserLocal>();
        const std::string name = nameOf(entry);
        Candidate c{contact, SearchKey{plat::foldedForSearch(name), -1}, unicode(name)};
        c.key.section = collation_->sectionIndex(c.name);
        contact->strFirstCharacter = c.key.section < 0 ? std::string(kOtherTitle) : plat::lowerCased(name);
        contact->strUserName = name;
        contact->strMobileNumber = std::move(number);
        if (entry.imageData) contact->userImage = plat::Image::imageWithData(*entry.imageData);
        candidates.push_back(std::move(c));
    }
    // Letters first in Norwegian order; names under "#" after them, in the same order. The
    // collator compares the names themselves: a sort key for every name costs more than all
    // the comparisons of the sort.
    std::vector<uint32_t> order(candidates.size());
    std::iota(order.begin(), order.end(), 0u);
    const icu::Collator* collator = collation_->order.get();
    std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
        const Candidate& a = candidates[i];
        const Candidate& b = candidates[j];
        const bool aOther = a.key.section < 0, bOther = b.key.section < 0;
        if (aOther != bOther) return bOther;
        UErrorCode status = U_ZERO_ERROR;
        return collator && collator->compare(a.name, b.name, status) == UCOL_LESS;
    });
    arrListOfConatct.clear();
    keys_.clear();
    arrListOfConatct.reserve(candidates.size());
    keys_.reserve(candidates.size());
    for (const uint32_t i : order) {
        arrListOfConatct.push_back(std::move(candidates[i].person));
        keys_.push_back(std::move(candidates[i].key));
    }
    arrContactCategory.clear();
    groupLocalContactByAlphabet();
}

void RetriveAllContactsBL::retrivePreviousTransactionContactFromLocal() {
    recentTransactionList.clear();
    const auto& cached = HXDBDataBaseCache::sharedDBCache().latestSearchedUserList;
    if (cached && !cached->empty()) {
        recentTransactionList = *cached;
        return;
    }
    P2pUser::fetchSearchUserListFromLocalDBWithCompletionHandler(
        [this](std::optional<std::vector<std::shared_ptr<P2pUser>>> people) {
            if (people) recentTransactionList = std::move(*people);
        });
}

void RetriveAllContactsBL::setPreviousTransaction() {
    if (recentTransactionList.empty()) return;
    arrContactCategory.push_back(
        ContactSection{ContactSection::Kind::Recent, L("RECENTLY_USED_TEXT"), recentTransactionList, false});
}

void RetriveAllContactsBL::groupLocalContactByAlphabet() {
    setPreviousTransaction();
    if (arrListOfConatct.empty()) {
        noRecordFound();
        return;
    }
    const auto& titles = sectionTitles();
    std::vector<ContactSection> letters(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) letters[i] = ContactSection{ContactSection::Kind::Letter, titles[i], {}, false};
    for (size_t i = 0; i < arrListOfConatct.size(); ++i) {
        const int section = keys_[i].section;
        letters[section < 0 ? titles.size() - 1 : static_cast<size_t>(section)].people.push_back(arrListOfConatct[i]);
    }
    for (auto& section : letters)
        if (!section.people.empty()) arrContactCategory.push_back(std::move(section));
    sendDataToContactList();
}

void RetriveAllContactsBL::searchUserFromLocalContacts(const std::string& text) {
    arrContactCategory.clear();
    if (text.empty()) {
        groupLocalContactByAlphabet();
        return;
    }
    const std::string folded = plat::foldedForSearch(text);
    ContactSection result{ContactSection::Kind::Result, L("RESULTANT_TEXT"), {}, false};
    for (size_t i = 0; i < arrListOfConatct.size(); ++i) {
        const auto& person = arrListOfConatct[i];
        if ((!folded.empty() && keys_[i].foldedName.find(folded) != std::string::npos) ||
            person->strMobileNumber.value_or("").find(text) != std::string::npos)
            result.people.push_back(person);
    }
    if (!result.people.empty()) {
        arrContactCategory.push_back(std::move(result));
        sendDataToContactList();
        return;
    }
    const size_t length = plat::utf16Length(text);
    if (length >= 8 && length <= 13 && !getNorwaygianMobileNumber(text).empty()) {
        validateUserMobileNumber(text);
        return;
    }
    noRecordFound();
}

void RetriveAllContactsBL::validateUserMobileNumber(const std::string& number) {
    const size_t digits = digitsOf(number).size();
    if (digits < 8 || digits > 12) return;
    auto delegate = callbackContact.get();
    if (!delegate) return;
    auto person = std::make_shared<P2pUser>();
    person->strUserName = "";
    person->strMobileNumber = number;
    delegate->callWebserviceForValidMobileNumber(person);
}

void RetriveAllContactsBL::saveSearchValidateUserToLocalList(const std::shared_ptr<P2pUser>& person) {
    if (!person) return;
    appendContact(person);
    arrContactCategory.clear();
    person->strFirstCharacter = getfirstCharacterFromName(person->strUserName.value_or(""));
    arrContactCategory.push_back(ContactSection{ContactSection::Kind::Result, L("RESULTANT_TEXT"), {person}, false});
    sendDataToContactList();
}

void RetriveAllContactsBL::sendDataToContactList() {
    if (auto delegate = callbackContact.get()) delegate->retriveAllContactFromPhone();
}

void RetriveAllContactsBL::noRecordFound() {
    arrContactCategory.push_back(ContactSection{ContactSection::Kind::Result, L("RESULTANT_TEXT"), {}, true});
    sendDataToContactList();
}

}  // namespace tovan
