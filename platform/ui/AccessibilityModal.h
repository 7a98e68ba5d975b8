#pragma once

namespace plat::ui {

// A view that is modal for assistive access, as the platform's accessibilityViewIsModal makes
// it: what lies beneath it among its siblings is out of reach while it shows, and the escape
// gesture asks it to go. A view class adopts it beside View; the driver reaches the screen as
// assistive access does, so a tap on what the view covers is refused and back escapes it.
class AccessibilityModal {
public:
    virtual ~AccessibilityModal() = default;
    // The escape gesture: asks whoever shows the view to take it away. False when nobody
    // answered and the view stays.
    virtual bool accessibilityPerformEscape() = 0;
};

}  // namespace plat::ui
