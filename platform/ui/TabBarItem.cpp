#include "platform/ui/TabBarItem.h"

#include <algorithm>

#include "platform/ui/AttributedString.h"

namespace plat::ui {

BadgeView::BadgeView() {
    valueLabel = std::make_shared<Label>();
    valueLabel->font = Font::systemFontOfSize(13);
    valueLabel->textColor = Color::whiteColor();
    addSubview(valueLabel);
    backgroundColor = Color::redColor();
}

std::optional<VisibleElement> BadgeView::visibleElement() const { return std::nullopt; }

std::shared_ptr<View> TabBarItem::view() {
    if (!view_) view_ = std::make_shared<View>();
    return view_;
}

void TabBarItem::setBadgeValue(std::optional<std::string> value) {
    badgeValue_ = std::move(value);
    if (!badgeValue_) {
        if (badgeView_) badgeView_->removeFromSuperview();
        badgeView_.reset();
        return;
    }
    if (!badgeView_) {
        badgeView_ = std::make_shared<BadgeView>();
        view()->addSubview(badgeView_);
    }
    badgeView_->valueLabel->setText(*badgeValue_);
    if (badgeColor) badgeView_->backgroundColor = *badgeColor;
    placeBadge();
}

void TabBarItem::placeBadge() {
    if (!badgeView_ || !badgeValue_) return;
    constexpr double kHeight = 18;
    const double width = std::max(kHeight, 8 + 7 * double(utf16::length(*badgeValue_)));
    badgeView_->frame = {view()->frame.size.width / 2 + 4, 2, width, kHeight};
    badgeView_->layer.cornerRadius = kHeight / 2;
    badgeView_->valueLabel->frame = {0, 0, width, kHeight};
    badgeView_->valueLabel->textAlignment = TextAlignment::Center;
}

}  // namespace plat::ui
