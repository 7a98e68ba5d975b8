#include "service/ListRoutes.h"

#include <gtest/gtest.h>

#include "service/LocalService.h"
#include "tests/support/TovanTest.h"

namespace tovan::service {
namespace {

class ListRoutesTest : public test::TovanTest {
protected:
    plat::Json listed(const std::string& path, const plat::Json& body) {
        Request request;
        request.method = "POST";
        request.basePath = kP2BBasePath;
        request.path = path;
        plat::Json withSession = body;
        withSession["tokenID"] = token;
        request.body = withSession.dump();
        const Reply reply = service.answer(request);
        EXPECT_EQ(reply.status, 200);
        return plat::Json::parse(reply.body, nullptr, false)["result"]["transactionList"];
    }
    LocalService service;
    const std::string token = service.world().logInOnAnotherPhone("91234567", "1357").token;
};

// Found by fuzzing: a start index at the top of the range overflowed the window's end.
TEST_F(ListRoutesTest, WindowsClampToTheListAtAnyStartIndex) {
    const struct { plat::Json page; size_t rows; } cases[] = {
        {{{"startIndex", 0}}, 11},                                // an end of none means start + 10
        {{{"startIndex", 10}}, 6},                                // cut at the list's end
        {{{"startIndex", 5}, {"endIndex", 7}}, 3},
        {{{"startIndex", "-3"}, {"endIndex", 1}}, 2},             // a negative start counts from 0
        {{{"startIndex", "99999999999999999999"}}, 0},            // saturates: past every list
        {{{"startIndex", "9223372036854775800"}, {"endIndex", 0}}, 0},
    };
    for (const auto& c : cases) {
        // The coffee bar's 16 purchases of the demo user's history.
        EXPECT_EQ(listed("v2/merchant/transaction", {{"pageInfo", c.page}, {"merchantInfo", {{"saleUnitId", "201"}}}}).size(),
                  c.rows)
            << c.page.dump();
    }
}

}  // namespace
}  // namespace tovan::service
