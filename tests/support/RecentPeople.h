#pragma once
#include <vector>

#include "core/store/HXDBFunctions.h"
#include "people/P2pUser.h"

// The person cache's statements, for the database tests and the database benchmark.
namespace tovan::test {

// The recent people, newest first, as the person cache reads them.
inline constexpr const char* kRecentPeople = P2pUser::kRecentPeopleQuery;

// The statements that remember a picked person, as the person cache writes them.
inline std::vector<HXSQLQuery> rememberPerson(const P2pUser& p) { return P2pUser::insertQueriesForUser(p); }

}  // namespace tovan::test
