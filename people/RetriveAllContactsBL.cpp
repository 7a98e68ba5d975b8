#include "people/RetriveAllContactsBL.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "core/Localized.h"
#include "core/net/ServiceValueConverter.h"
#include "core/store/HXDBDataBaseCache.h"
#include "people/P2pUser.h"
#include "platform/base/TextFolding.h"
#include "platform/base/Types.h"
#include "platform/devices/AddressBook.h"
#include "platform/graphics/Image.h"

namespace tovan {

namespace {

constexpr const char* kOtherTitle = "#";

icu::UnicodeString unicode(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

// The name of an address-book person: first and last name, else either, else the organisation.
std::string nameOf(const plat::devices::Person& person) {
    if (!person.firstName.empty() && !person.lastName.empty()) {
        std::string name;
        name.reserve(person.firstName.size() + 1 + person.lastName.size());
        return name.append(person.firstName).append(1, ' ').append(person.lastName);
    }
    if (!person.firstName.empty()) return person.firstName;
    if (!person.lastName.empty()) return person.lastName;
    return person.organization;
}

const icu::Locale& norwegian() {
    static const icu::Locale locale("nb", "NO");
    return locale;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string digitsOf(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

// The entries in the order `before` gives (a strict total order), sorted a section at a time
// and then merged. Almost every name sorts inside the span of its own section letter, so
// most sections simply follow the one before (one comparison shows it), and the comparisons
// of names of different letters, most of all comparisons of a whole sort, are never made.
// Names that sort elsewhere are merged into the later sections they belong among, by binary
// search.
template <typename Entry, typename Before>
std::vector<Entry> sortedBySection(std::vector<Entry> entries, size_t sections, const Before& before) {
    std::vector<size_t> start(sections + 1, 0);
    for (const Entry& e : entries) ++start[e.section + 1];
    for (size_t s = 0; s < sections; ++s) start[s + 1] += start[s];
    std::vector<Entry> bySection(entries.size());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const Entry& e : entries) bySection[next[e.section]++] = e;
    }
    std::vector<Entry>& merged = entries;  // its room is reused: every entry is in bySection now
    merged.clear();
    std::vector<Entry> later;  // entries of the sections so far that sort after the next section's first
    for (size_t s = 0; s < sections; ++s) {
        const auto first = bySection.begin() + static_cast<std::ptrdiff_t>(start[s]);
        const auto last = bySection.begin() + static_cast<std::ptrdiff_t>(start[s + 1]);
        if (first == last) continue;
        std::sort(first, last, before);
        if (merged.empty() || before(merged.back(), *first)) {
            merged.insert(merged.end(), first, last);
            continue;
        }
        const auto split = std::upper_bound(merged.begin(), merged.end(), *first, before);
        later.assign(split, merged.end());
        merged.erase(split, merged.end());
        auto from = first;
        for (const Entry& e : later) {
            const auto to = std::lower_bound(from, last, e, before);
            merged.insert(merged.end(), from, to);
            merged.push_back(e);
            from = to;
        }
        merged.insert(merged.end(), from, last);
    }
    return merged;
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
        const char16_t head = name.charAt(0);
        // The collation sorts a leading "Aa" as "Å", so the name is filed under Å, among the
        // names it sorts with.
        if ((head == u'A' || head == u'a') && name.length() >= 2 && (name.charAt(1) == u'a' || name.charAt(1) == u'A') &&
            (name.length() == 2 || name.charAt(2) < 0x300)) {
            const std::u16string pair{head, name.charAt(1)};
            auto known = sectionOfCharacter.find(pair);
            if (known == sectionOfCharacter.end())
                known = sectionOfCharacter.emplace(pair, letterIndex(name.tempSubString(0, 2))).first;
            if (known->second >= 0) return known->second;
        }
        // A Latin letter with no mark after it (marks start at U+0300): the usual case.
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
    // No accepted form has more than twelve digits, so the digits are gathered on the stack and
    // an entry with more is turned down without looking further.
    constexpr size_t kMostDigits = 12;
    char digits[kMostDigits];
    size_t count = 0;
    for (const char c : entry) {
        if (c < '0' || c > '9') continue;
        if (count == kMostDigits) return {};
        digits[count++] = c;
    }
    if (count < 8 || getNorwaygianMobileNumber(std::string(digits, count)).empty()) return {};
    return std::string(digits + count - 8, 8);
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
        std::shared_ptr<P2pUserLocal> person;
        SearchKey key;
    };
    // A contact as the sort sees it: its name in `text` (every name in UTF-16 in one buffer,
    // so no name needs a text object of its own) and its place in the address book.
    struct Entry {
        uint32_t offset;
        int32_t length;
        uint32_t index;
        uint32_t section;  // index into sectionTitles(), "#" included
        bool other;        // listed under "#"
    };
    std::vector<Candidate> candidates;
    std::vector<Entry> order;
    std::vector<char16_t> text;
    candidates.reserve(people.size());
    order.reserve(people.size());
    text.reserve(people.size() * 16);
    for (const auto& entry : people) {
        std::string number;
        for (const auto& phone : entry.phoneNumbers) {
            number = mobileNumberOfPhoneEntry(phone.value);
            if (!number.empty()) break;
        }
        if (number.empty()) continue;
        std::string name = nameOf(entry);
        // UTF-16 never takes more code units than UTF-8 takes bytes.
        const size_t offset = text.size();
        text.resize(offset + std::max<size_t>(name.size(), 1));
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(text.data() + offset, static_cast<int32_t>(text.size() - offset), &length, name.data(),
                             static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status)) length = 0;
        text.resize(offset + static_cast<size_t>(length));
        SearchKey key{plat::foldedForSearch(name),
                      collation_->sectionIndex(icu::UnicodeString(false, text.data() + offset, length))};
        auto contact = std::make_shared<P2pUserLocal>();
        // Text in ASCII alone folds to its lower case, so the folded name is the sort key then.
        if (key.section < 0) contact->strFirstCharacter = kOtherTitle;
        else if (isAscii(name)) contact->strFirstCharacter = key.foldedName;
        else contact->strFirstCharacter = plat::lowerCased(name);
        contact->strUserName = std::move(name);
        contact->strMobileNumber = std::move(number);
        if (entry.imageData) contact->userImage = plat::Image::imageWithData(*entry.imageData);
        const auto section = static_cast<uint32_t>(key.section < 0 ? sectionTitles().size() - 1 : key.section);
        order.push_back(Entry{static_cast<uint32_t>(offset), length, static_cast<uint32_t>(candidates.size()), section,
                              key.section < 0});
        candidates.push_back(Candidate{std::move(contact), std::move(key)});
    }
    // Letters first in Norwegian order; names under "#" after them, in the same order; equal
    // names in the order of the address book. The collator compares the names themselves: a
    // sort key for every name costs more than all the comparisons of the sort. The same name
    // twice (a person kept twice, once per number) needs no collator to be found equal.
    const icu::Collator* collator = collation_->order.get();
    const char16_t* names = text.data();
    auto before = [collator, names](const Entry& a, const Entry& b) {
        if (a.other != b.other) return b.other;
        const char16_t* left = names + a.offset;
        const char16_t* right = names + b.offset;
        if (a.length == b.length && std::equal(left, left + a.length, right)) return a.index < b.index;
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator ? collator->compare(left, a.length, right, b.length, status) : UCOL_EQUAL;
        if (result != UCOL_EQUAL && U_SUCCESS(status)) return result == UCOL_LESS;
        return a.index < b.index;
    };
    order = sortedBySection(std::move(order), sectionTitles().size(), before);
    arrListOfConatct.clear();
    keys_.clear();
    arrListOfConatct.reserve(candidates.size());
    keys_.reserve(candidates.size());
    for (const Entry& e : order) {
        arrListOfConatct.push_back(std::move(candidates[e.index].person));
        keys_.push_back(std::move(candidates[e.index].key));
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
    auto sectionOf = [&](size_t contact) {
        const int section = keys_[contact].section;
        return section < 0 ? titles.size() - 1 : static_cast<size_t>(section);
    };
    std::vector<size_t> counts(titles.size(), 0);
    for (size_t i = 0; i < arrListOfConatct.size(); ++i) ++counts[sectionOf(i)];
    std::vector<ContactSection> letters(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        letters[i] = ContactSection{ContactSection::Kind::Letter, titles[i], {}, false};
        letters[i].people.reserve(counts[i]);
    }
    for (size_t i = 0; i < arrListOfConatct.size(); ++i) letters[sectionOf(i)].people.push_back(arrListOfConatct[i]);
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
