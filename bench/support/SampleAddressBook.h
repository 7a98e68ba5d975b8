#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/devices/AddressBook.h"

namespace tovan::bench {

// The eight-digit mobile number of the i-th sample person.
inline std::string mobileNumberOf(int i) {
    char number[16];
    std::snprintf(number, sizeof number, "%c%d", i % 2 ? '4' : '9', 1000000 + i * 17);
    return number;
}

// Deterministic address-book people: Norwegian and foreign names, some with Æ, Ø, Å or
// accents, some organisations, Norwegian mobile numbers written in every accepted form.
inline std::vector<plat::devices::Person> sampleAddressBook(int count) {
    const char* first[] = {"Ola", "Kari", "Åse", "Øystein", "Ærling", "Élise", "Per", "Ingrid", "bjørn", "Lars",
                           "Sofie", "Märta", "Zainab", "Ümit", "Nora", "Emil", "Jonas", "Maja", "Aksel", "Ida"};
    const char* last[] = {"Nordmann", "Hansen", "Olsen", "Johansen", "Berg", "Østby", "Ås", "Dæhli", "Larsen",
                          "Lie", "Moe", "Strand", "Bakke", "Haugen", "Solberg", "Ødegård", "Aase", "Zahl", "", "Li"};
    const char* forms[] = {"%s", "+47 %s", "0047%s", "47 %s"};
    std::vector<plat::devices::Person> people;
    people.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        plat::devices::Person p;
        if (i % 25 == 0) {
            p.organization = std::to_string(i) + " Service AS";
        } else {
            p.firstName = first[(i * 7) % 20];
            p.lastName = last[(i * 13) % 20];
            if (i % 3 == 0) p.lastName.append(" ").append(std::to_string(i));
        }
        const std::string local = mobileNumberOf(i);
        char phone[40];
        std::snprintf(phone, sizeof phone, forms[i % 4], local.c_str());
        p.phoneNumbers = {{"mobile", phone}};
        people.push_back(std::move(p));
    }
    return people;
}

// The name each person is listed under: first and last name, else either, else the organisation.
inline std::vector<std::string> displayNamesOf(const std::vector<plat::devices::Person>& people) {
    std::vector<std::string> names;
    names.reserve(people.size());
    for (const auto& p : people) {
        if (!p.firstName.empty() && !p.lastName.empty()) names.push_back(p.firstName + " " + p.lastName);
        else if (!p.firstName.empty()) names.push_back(p.firstName);
        else if (!p.lastName.empty()) names.push_back(p.lastName);
        else names.push_back(p.organization);
    }
    return names;
}

}  // namespace tovan::bench
