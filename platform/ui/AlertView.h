#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/Object.h"
#include "platform/ui/TextField.h"

namespace plat::ui {

class AlertView;

class AlertViewDelegate : public virtual Object {};
class AlertViewClickedButtonAtIndex : public virtual AlertViewDelegate {
public:
    virtual void alertViewClickedButtonAtIndex(AlertView& alertView, int64_t buttonIndex) = 0;
};
class AlertViewWillDismissWithButtonIndex : public virtual AlertViewDelegate {
public:
    virtual void alertViewWillDismissWithButtonIndex(AlertView& alertView, int64_t buttonIndex) = 0;
};
class AlertViewDidDismissWithButtonIndex : public virtual AlertViewDelegate {
public:
    virtual void alertViewDidDismissWithButtonIndex(AlertView& alertView, int64_t buttonIndex) = 0;
};
class AlertViewWillPresent : public virtual AlertViewDelegate {
public:
    virtual void willPresentAlertView(AlertView& alertView) = 0;
};
class AlertViewDidPresent : public virtual AlertViewDelegate {
public:
    virtual void didPresentAlertView(AlertView& alertView) = 0;
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

// The older alert: a cancel button at index 0 when there is one, then the other buttons in
// order. A tap calls clicked-button-at-index, then will-dismiss at once and did-dismiss when
// the alert has gone (kTransitionDuration later). Dismissing from code skips the click.
// The application keeps a shown alert alive until it is dismissed.
class AlertView : public virtual Object, public Alert, public std::enable_shared_from_this<AlertView> {
public:
    AlertView() = default;
    static std::shared_ptr<AlertView> initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        std::string title, std::string message, AlertViewDelegate* delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    std::string title;
    std::string message;
    int64_t tag = 0;
    Weak<AlertViewDelegate> delegate;
    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle style);

    int64_t addButtonWithTitle(const std::string& title);
    int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
    std::string buttonTitleAtIndex(int64_t index) const;
    int64_t cancelButtonIndex = -1;
    int64_t firstOtherButtonIndex() const;
    std::shared_ptr<TextField> textFieldAtIndex(size_t index) const;

    void show();
    void dismissWithClickedButtonIndexAnimated(int64_t buttonIndex, bool animated);
    // A person's tap on the button with that index.
    bool tapButtonAtIndex(int64_t buttonIndex);

    std::string kind() const override { return "alert"; }
    std::string alertTitle() const override { return title; }
    std::string alertMessage() const override { return message; }
    std::vector<std::string> shownButtonTitles() const override { return buttons_; }
    std::vector<std::shared_ptr<TextField>> alertTextFields() const override { return fields_; }
    bool tapShownButton(size_t position) override { return tapButtonAtIndex(static_cast<int64_t>(position)); }

private:
    void close(int64_t buttonIndex, bool animated);
    std::vector<std::string> buttons_;
    std::vector<std::shared_ptr<TextField>> fields_;
    AlertViewStyle style_ = AlertViewStyle::Default;
};

}  // namespace plat::ui
