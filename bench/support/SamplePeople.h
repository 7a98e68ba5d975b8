#pragma once
#include <string>
#include <vector>

#include "core/store/HXSQLQuery.h"
#include "people/P2pUser.h"
#include "tests/support/RecentPeople.h"

namespace tovan::bench {

// The i-th of a set of picked people, half of them (even i) with a picture.
inline P2pUser samplePerson(int i) {
    P2pUser p;
    p.strProfileId = std::to_string(1000 + i);
    p.profileStatus = "100";
    p.strUserName = "Person " + std::to_string(i);
    p.strMobileNumber = std::to_string(40000000 + i);
    p.strRegisterInP2P = "Y";
    if (i % 2 == 0) {
        p.profilePhotoId = std::to_string(500 + i);
        p.ProfilePhotoUpdatedTime = "2017-03-01T10:00:00";
    }
    return p;
}

// The statements that remember the first `count` of them, one transaction each.
inline std::vector<std::vector<HXSQLQuery>> samplePeopleBatches(int count) {
    std::vector<std::vector<HXSQLQuery>> batches;
    for (int i = 1; i <= count; ++i) batches.push_back(test::rememberPerson(samplePerson(i)));
    return batches;
}

}  // namespace tovan::bench
