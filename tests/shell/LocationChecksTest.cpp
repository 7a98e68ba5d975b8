/*
 * Runs the location checks of the shared application extension against six combinations of the
 * location services switch and the authorisation status. Both inputs are static settings on
 * LocationManager, so each case sets the two of them before asking anything. The same extension
 * instance then answers through two methods that return a boolean and two that call a block.
 */
#include <gtest/gtest.h>

#include "platform/devices/LocationManager.h"
#include "shell/AppDelegateExtension.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using LocationChecksTest = test::TovanTest;
using plat::devices::AuthorizationStatus;
using plat::devices::LocationManager;

// The four answers by location services and authorisation; with services off the in-store
// block answers (NO, NO) even when authorised at all times.
TEST_F(LocationChecksTest, AnswersByServicesAndAuthorisation) {
    struct Case {
        bool services;
        AuthorizationStatus status;
        bool permission, instore;
        // Each pair holds the two block arguments in order: services enabled, then authorised.
        std::pair<bool, bool> block, instoreBlock;
    };
    const Case cases[] = {
        {true, AuthorizationStatus::AuthorizedAlways, true, true, {true, true}, {true, true}},
        {true, AuthorizationStatus::AuthorizedWhenInUse, true, false, {true, true}, {true, false}},
        {true, AuthorizationStatus::Denied, false, false, {true, false}, {true, false}},
        {true, AuthorizationStatus::NotDetermined, false, false, {true, false}, {true, false}},
        {false, AuthorizationStatus::AuthorizedAlways, false, false, {false, false}, {false, false}},
        {false, AuthorizationStatus::AuthorizedWhenInUse, false, false, {false, false}, {false, false}},
    };
    auto& extension = AppDelegateExtension::sharedManager();
    for (const Case& c : cases) {
        // Adds 100 to the status when services are off, so a failure trace tells the two halves of
        // the table apart.
        SCOPED_TRACE(static_cast<int>(c.status) + (c.services ? 0 : 100));
        LocationManager::setLocationServicesEnabled(c.services);
        LocationManager::setAuthorizationStatus(c.status);
        EXPECT_EQ(extension.checkLocationPermission(), c.permission);
        EXPECT_EQ(extension.checkLocationPermissionInstore(), c.instore);
        // Shared by both blocks and read straight after the second call, so a block that runs
        // late, twice or not at all breaks the count.
        int calls = 0;
        extension.checkLocationServiceAuthorizationStaus([&](bool enabled, bool authorised) {
            ++calls;
            EXPECT_EQ(std::make_pair(enabled, authorised), c.block);
        });
        extension.checkLocationServiceStausforInstore([&](bool enabled, bool authorised) {
            ++calls;
            EXPECT_EQ(std::make_pair(enabled, authorised), c.instoreBlock);
        });
        EXPECT_EQ(calls, 2) << "each block once, at once";
    }
}

}  // namespace
}  // namespace tovan
