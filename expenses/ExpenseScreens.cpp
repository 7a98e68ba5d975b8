/*
 * Registers the three expense screens under the main storyboard. Each class goes in under its own
 * kIdentifier, so changing that constant also changes the name its screen is registered by.
 */
#include "expenses/ExpenseScreens.h"

#include "expenses/ExpencesDetailViewController.h"
#include "expenses/ExpensesViewController.h"
#include "expenses/SplitAmountViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerExpenseScreens() {
    registerScreenUnlessTaken<ExpencesDetailViewController>("MainStoryboard", ExpencesDetailViewController::kIdentifier);
    registerScreenUnlessTaken<ExpensesViewController>("MainStoryboard", ExpensesViewController::kIdentifier);
    registerScreenUnlessTaken<SplitAmountViewController>("MainStoryboard", SplitAmountViewController::kIdentifier);
}

}  // namespace tovan
