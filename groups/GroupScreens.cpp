/*
 * Binds the four group screen classes to the storyboard names and identifiers by which they are
 * later looked up.
 */
#include "groups/GroupScreens.h"

#include "groups/GroupMemberStatuslistViewController.h"
#include "groups/GroupViewController.h"
#include "groups/SplitBillMessageViewController.h"
#include "groups/SplitBillViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerGroupScreens() {
    registerScreenUnlessTaken<GroupViewController>(GroupViewController::kStoryboard, GroupViewController::kIdentifier);
    // GroupViewController::navigateGroupDetailPage fetches this screen by the literal text
    // "SplitBillMessageViewController", so the identifier has to keep that value for the chat to
    // open.
    registerScreenUnlessTaken<SplitBillMessageViewController>("MainStoryboard", SplitBillMessageViewController::kIdentifier);
    registerScreenUnlessTaken<SplitBillViewController>("MainStoryboard", "SplitBillViewController");
    registerScreenUnlessTaken<GroupMemberStatuslistViewController>("MainStoryboard",
                                                                   GroupMemberStatuslistViewController::kIdentifier);
}

}  // namespace tovan
