#pragma once
#include <memory>
#include <string>
#include <vector>

namespace plat::ui {

class TextField;

// What every kind of alert shows a person, for the application's list of visible alerts and
// for the driver.
class Alert {
public:
    virtual ~Alert() = default;
    virtual std::string kind() const = 0;  // "alert", "action sheet", "share sheet"
    virtual std::string alertTitle() const = 0;
    virtual std::string alertMessage() const = 0;
    // Button titles in the order they are shown.
    virtual std::vector<std::string> shownButtonTitles() const = 0;
    virtual std::vector<std::shared_ptr<TextField>> alertTextFields() const { return {}; }
    virtual bool isVisible() const { return shown_; }
    // A person's tap on the button shown at that position. False when out of range or disabled.
    virtual bool tapShownButton(size_t position) = 0;

protected:
    // The flag and the application's list of visible alerts change together. False (and
    // nothing done) when the alert already was shown, or hidden.
    bool markShown(std::shared_ptr<Alert> self);
    bool markHidden();
    bool shown_ = false;
};

}  // namespace plat::ui
