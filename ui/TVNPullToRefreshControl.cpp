#include "ui/TVNPullToRefreshControl.h"

#include <algorithm>

#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::Localization;
using plat::ui::Color;
using plat::ui::Rect;
using ViewHelpers::applicationWindowWidth;
using ViewHelpers::picture;

std::vector<std::string> TVNPullToRefreshControl::animationImageNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 25; ++i) names.push_back("morph_shape_" + std::to_string(i));
    return names;
}

std::shared_ptr<TVNPullToRefreshControl> TVNPullToRefreshControl::initWithScrollView(
    const std::shared_ptr<plat::ui::ScrollView>& scroll) {
    auto control = std::make_shared<TVNPullToRefreshControl>();
    control->frame = Rect{0, 0, scroll ? scroll->frame.size.width : 0, 60};
    control->currentState_ = Idle;
    control->tintColor = Color::clearColor();
    control->backgroundColor = Color::clearColor();

    control->refreshLoadingView = std::make_shared<plat::ui::View>(control->bounds());
    control->refreshLoadingView->backgroundColor = Color::rgb255(236, 236, 236);
    control->refreshLoadingView->setClipsToBounds(true);

    const double windowWidth = applicationWindowWidth();
    control->lblRefreshtext = std::make_shared<plat::ui::Label>(Rect{10, 5, windowWidth - 20, 20});
    control->lblRefreshtext->setText(Localization::localizedString("PULL_TO_REFRESH_TEXT"));
    control->lblRefreshtext->textAlignment = plat::ui::TextAlignment::Center;
    control->lblRefreshtext->textColor = Color::rgb255(105, 105, 105);  // readable on the light grey strip
    control->lblRefreshtext->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 12);

    auto still = picture("morph_shape_6");
    control->imgRefesh = std::make_shared<plat::ui::ImageView>(still);
    control->imgRefesh->imageName = "morph_shape_6";
    control->imgRefesh->frame = Rect{(windowWidth - still->size.width) / 2, 30, still->size.width, still->size.height};
    for (const auto& name : animationImageNames()) control->imgRefesh->animationImages.push_back(picture(name));

    control->refreshView =
        std::make_shared<plat::ui::View>(Rect{0, 0, control->frame.size.width, still->size.height + 25 + 10});
    control->refreshView->addSubview(control->lblRefreshtext);
    control->refreshView->addSubview(control->imgRefesh);
    control->refreshLoadingView->addSubview(control->refreshView);
    control->addSubview(control->refreshLoadingView);
    if (scroll) scroll->addSubview(control);
    return control;
}

plat::ui::ScrollView* TVNPullToRefreshControl::scrollView() const {
    return dynamic_cast<plat::ui::ScrollView*>(superview());
}

void TVNPullToRefreshControl::dragging() {
    if (currentState_ >= Refreshing) return;
    auto* scroll = scrollView();
    const double width = scroll ? scroll->frame.size.width : frame.size.width;
    // The platform keeps its refresh control at the top of the visible area while the
    // list is pulled down past its resting top (past a header's inset where there is one).
    const double top = scroll ? scroll->contentInset.top : 0;
    if (scroll) frame.origin.y = std::min(-top, scroll->contentOffset().y);
    const double distance = std::max(0.0, -(frame.origin.y + top));
    refreshLoadingView->frame = Rect{0, 0, width, distance};
    const double threshold = refreshView->frame.size.height;
    if (distance <= threshold) {
        lblRefreshtext->setText(Localization::localizedString("PULL_TO_REFRESH_TEXT"));
        refreshView->frame = Rect{0, 0, width, threshold};
        currentState_ = Pulling;
    } else {
        lblRefreshtext->setText(Localization::localizedString("RELEASE_TO_UPDATE_TEXT"));
        refreshView->frame = Rect{0, distance - threshold, width, threshold};
        currentState_ = Armed;
    }
}

void TVNPullToRefreshControl::beginRefresh() {
    if (currentState_ != Armed) return;
    currentState_ = Refreshing;
    lblRefreshtext->setText(Localization::localizedString("UPDATE_TEXT"));
    imgRefesh->startAnimating();
    auto* scroll = scrollView();
    const double width = scroll ? scroll->frame.size.width : frame.size.width;
    refreshLoadingView->frame = Rect{0, 0, width, kRefreshingHeight};
    const double height = refreshView->frame.size.height;
    refreshView->frame = Rect{0, kRefreshingHeight - height, width, height};
}

void TVNPullToRefreshControl::endRefresh() {
    if (currentState_ != Refreshing) return;
    currentState_ = Idle;
    imgRefesh->stopAnimating();
    // The band goes with the refresh: left open it would still say "Refreshing..." above the
    // rows that came. The next pull opens it again from nothing.
    const double width = refreshLoadingView->frame.size.width;
    refreshLoadingView->frame = Rect{0, 0, width, 0};
    refreshView->frame = Rect{0, 0, width, refreshView->frame.size.height};
    lblRefreshtext->setText(Localization::localizedString("PULL_TO_REFRESH_TEXT"));
    endRefreshing();
}

}  // namespace tovan
