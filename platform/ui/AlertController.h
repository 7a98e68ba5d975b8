#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

enum class AlertControllerStyle { ActionSheet, Alert };
enum class AlertActionStyle { Default, Cancel, Destructive };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction& action)>;
    static std::shared_ptr<AlertAction> actionWithTitleStyleHandler(std::string title, AlertActionStyle style,
                                                                    Handler handler) {
        auto a = std::make_shared<AlertAction>();
        a->title = std::move(title);
        a->style = style;
        a->handler = std::move(handler);
        return a;
    }
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    bool enabled = true;
    Handler handler;
};

// The newer alert, shown by presenting it. actions() keeps the order they were added (their
// index); on screen an action sheet shows its cancel action last, and an alert with two
// actions shows its cancel action first. A tap dismisses the alert and runs the action's
// handler when the dismissal has finished.
class AlertController : public ViewController, public Alert {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitleMessagePreferredStyle(
        std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

    std::optional<std::string> alertTitleText;
    std::optional<std::string> message;
    AlertControllerStyle preferredStyle() const { return style_; }

    // Raises NSInternalInconsistencyException for a second cancel action.
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction;
    // Text fields exist only on the alert style (NSInternalInconsistencyException otherwise).
    void addTextFieldWithConfigurationHandler(std::function<void(TextField&)> configure);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }

    // A person's tap on an action (by its index in actions()).
    bool tapActionAtIndex(size_t index);

    std::string kind() const override { return style_ == AlertControllerStyle::Alert ? "alert" : "action sheet"; }
    std::string alertTitle() const override { return alertTitleText.value_or(""); }
    std::string alertMessage() const override { return message.value_or(""); }
    std::vector<std::string> shownButtonTitles() const override;
    std::vector<std::shared_ptr<TextField>> alertTextFields() const override { return fields_; }
    bool isVisible() const override { return shown_; }
    bool tapShownButton(size_t position) override;

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::vector<size_t> shownOrder() const;
    AlertControllerStyle style_ = AlertControllerStyle::Alert;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::shared_ptr<TextField>> fields_;
};

// A share sheet: records what is shared. complete() is a person's choice (or cancel).
struct ActivityItem {
    std::string text;
    std::string url;
    std::shared_ptr<plat::Image> image;
    Bytes data;  // a file's bytes shared as they stand, such as a JPEG picture
};

class ActivityViewController : public ViewController, public Alert {
public:
    using CompletionWithItemsHandler = std::function<void(const std::string& activityType, bool completed)>;
    ActivityViewController(std::vector<ActivityItem> items) : activityItems(std::move(items)) {}

    std::vector<ActivityItem> activityItems;
    std::vector<std::string> excludedActivityTypes;
    CompletionWithItemsHandler completionWithItemsHandler;

    // Closes the sheet and reports the choice; an empty type with completed NO is a cancel.
    void complete(const std::string& activityType, bool completed);

    std::string kind() const override { return "share sheet"; }
    std::string alertTitle() const override { return {}; }
    std::string alertMessage() const override;
    std::vector<std::string> shownButtonTitles() const override { return {"Cancel"}; }
    bool isVisible() const override { return shown_; }
    bool tapShownButton(size_t position) override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
};

}  // namespace plat::ui
