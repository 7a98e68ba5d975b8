#include "expenses/ExpenseScreens.h"

#include "expenses/SplitAmountViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerExpenseScreens() {
    registerScreenUnlessTaken<SplitAmountViewController>("MainStoryboard", SplitAmountViewController::kIdentifier);
}

}  // namespace tovan
