#include "platform/ui/Alert.h"

#include "platform/ui/Application.h"

namespace plat::ui {

bool Alert::markShown(std::shared_ptr<Alert> self) {
    if (shown_) return false;
    shown_ = true;
    Application::sharedApplication().alertDidShow(std::move(self));
    return true;
}

bool Alert::markHidden() {
    if (!shown_) return false;
    shown_ = false;
    Application::sharedApplication().alertDidHide(this);
    return true;
}

}  // namespace plat::ui
