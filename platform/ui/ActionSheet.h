#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/Object.h"
#include "platform/ui/View.h"

namespace plat::ui {

class ActionSheet;

class ActionSheetDelegate : public virtual Object {};
class ActionSheetClickedButtonAtIndex : public virtual ActionSheetDelegate {
public:
    virtual void actionSheetClickedButtonAtIndex(ActionSheet& actionSheet, int64_t buttonIndex) = 0;
};
class ActionSheetDidDismissWithButtonIndex : public virtual ActionSheetDelegate {
public:
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& actionSheet, int64_t buttonIndex) = 0;
};

// The older action sheet: the destructive button first, then the others in order, then the
// cancel button last. Taps and dismissal work as on AlertView.
class ActionSheet : public virtual Object, public Alert, public std::enable_shared_from_this<ActionSheet> {
public:
    static std::shared_ptr<ActionSheet> initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        std::string title, ActionSheetDelegate* delegate, std::optional<std::string> cancelButtonTitle,
        std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});

    std::string title;
    int64_t tag = 0;
    Weak<ActionSheetDelegate> delegate;
    int64_t cancelButtonIndex = -1;
    int64_t destructiveButtonIndex = -1;

    int64_t addButtonWithTitle(const std::string& title);
    int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
    std::string buttonTitleAtIndex(int64_t index) const;

    void showInView(View* view);
    void dismissWithClickedButtonIndexAnimated(int64_t buttonIndex, bool animated);
    bool tapButtonAtIndex(int64_t buttonIndex);

    std::string kind() const override { return "action sheet"; }
    std::string alertTitle() const override { return title; }
    std::string alertMessage() const override { return {}; }
    std::vector<std::string> shownButtonTitles() const override { return buttons_; }
    bool tapShownButton(size_t position) override { return tapButtonAtIndex(static_cast<int64_t>(position)); }

private:
    void close(int64_t buttonIndex, bool animated);
    std::vector<std::string> buttons_;
};

}  // namespace plat::ui
