#pragma once

namespace tovan {

// The expense screens in the main storyboard.
void registerExpenseScreens();

}  // namespace tovan
