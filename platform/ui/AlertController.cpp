#include "platform/ui/AlertController.h"

#include "platform/base/Exception.h"
#include "platform/base/Localization.h"
#include "platform/graphics/ImageCodec.h"

namespace plat::ui {

std::shared_ptr<AlertController> AlertController::alertControllerWithTitleMessagePreferredStyle(
    std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style) {
    auto a = std::make_shared<AlertController>();
    a->alertTitleText = std::move(title);
    a->message = std::move(message);
    a->style_ = style;
    a->modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
    return a;
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action) return;
    if (action->style == AlertActionStyle::Cancel)
        for (auto& a : actions_)
            if (a->style == AlertActionStyle::Cancel)
                throw plat::Exception(kInternalInconsistencyException,
                                      "An alert controller can only have one action with a style of cancel");
    actions_.push_back(std::move(action));
}

void AlertController::addTextFieldWithConfigurationHandler(std::function<void(TextField&)> configure) {
    if (style_ != AlertControllerStyle::Alert)
        throw plat::Exception(kInternalInconsistencyException,
                              "Text fields can only be added to an alert controller of style alert");
    auto f = std::make_shared<TextField>();
    if (configure) configure(*f);
    fields_.push_back(f);
}

std::vector<size_t> AlertController::shownOrder() const {
    std::vector<size_t> order, cancel;
    for (size_t i = 0; i < actions_.size(); ++i)
        (actions_[i]->style == AlertActionStyle::Cancel ? cancel : order).push_back(i);
    if (cancel.empty()) return order;
    if (style_ == AlertControllerStyle::Alert && actions_.size() == 2) {
        cancel.insert(cancel.end(), order.begin(), order.end());
        return cancel;
    }
    order.insert(order.end(), cancel.begin(), cancel.end());
    return order;
}

std::vector<std::string> AlertController::shownButtonTitles() const {
    std::vector<std::string> titles;
    for (size_t i : shownOrder()) titles.push_back(actions_[i]->title);
    return titles;
}

bool AlertController::tapShownButton(size_t position) {
    auto order = shownOrder();
    if (position >= order.size()) return false;
    return tapActionAtIndex(order[position]);
}

bool AlertController::tapActionAtIndex(size_t index) {
    if (!shown_ || index >= actions_.size() || !actions_[index]->enabled) return false;
    auto action = actions_[index];
    auto self = std::static_pointer_cast<AlertController>(shared_from_this());
    markHidden();
    for (auto& f : fields_) f->forceResignFirstResponder();
    dismissViewControllerAnimatedCompletion(true, [self, action] {
        if (action->handler) action->handler(*action);
    });
    return true;
}

void AlertController::viewWillAppear(bool) {
    if (!markShown(std::static_pointer_cast<AlertController>(shared_from_this()))) return;
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
}

void AlertController::viewDidDisappear(bool) { markHidden(); }

void ActivityViewController::complete(const std::string& activityType, bool completed) {
    if (!shown_) return;
    auto self = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    markHidden();
    dismissViewControllerAnimatedCompletion(true, [self, activityType, completed] {
        if (self->completionWithItemsHandler) self->completionWithItemsHandler(activityType, completed);
    });
}

std::string ActivityViewController::alertMessage() const {
    std::string out;
    for (const auto& item : activityItems) {
        std::string piece = !item.text.empty() ? item.text : item.url;
        // A file is described in the phone's language, in the words of the main string table.
        if (piece.empty() && !item.data.empty())
            piece = Localization::localizedString(codec::sniff(item.data) == codec::Format::Jpeg ? "SHARED_JPEG_PICTURE_TEXT"
                                                                                                : "SHARED_FILE_TEXT") +
                    ", " + std::to_string(item.data.size()) + " " + Localization::localizedString("BYTES_TEXT");
        if (piece.empty()) continue;
        if (!out.empty()) out += " | ";
        out += piece;
    }
    return out;
}

bool ActivityViewController::tapShownButton(size_t position) {
    if (position != 0) return false;
    complete("", false);
    return true;
}

void ActivityViewController::viewWillAppear(bool) {
    markShown(std::static_pointer_cast<ActivityViewController>(shared_from_this()));
}

void ActivityViewController::viewDidDisappear(bool) { markHidden(); }

}  // namespace plat::ui
