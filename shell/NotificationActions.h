#pragma once
#include <string_view>

namespace tovan {

// The action buttons of the app's notification categories. A response with one of these goes
// to the payment handlers as that button; any other identifier (the platform's default action)
// counts as a tap on the notification.
inline constexpr std::string_view kNotificationActionIdentifiers[] = {"REJECT_ACTION",
                                                                      "ACCEPT_ACTION",
                                                                      "PAY_ACTION_LOCK_SCREEN_BACKGROUND",
                                                                      "CANCEL_ACTION_LOCK_SCREEN_BACKGROUND",
                                                                      "PAY_ACTION_LOCK_SCREEN_FOREGROUND",
                                                                      "CANCEL_ACTION_LOCK_SCREEN_FOREGROUND",
                                                                      "VIEW_RECEIPT_TOVAN",
                                                                      "CANCEL_WAITING_AMOUNT"};

}  // namespace tovan
