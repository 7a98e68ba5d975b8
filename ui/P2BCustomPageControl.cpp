#include "ui/P2BCustomPageControl.h"

#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Rect;
using ViewHelpers::picture;

std::shared_ptr<P2BCustomPageControl> P2BCustomPageControl::initWithFrame(Rect frame) {
    auto control = std::make_shared<P2BCustomPageControl>();
    control->frame = frame;
    return control;
}

void P2BCustomPageControl::setCurrentPage(int64_t page) {
    currentPageIndicatorImage = picture(kCurrentImageName);
    otherPageIndicatorImage = picture(kOtherImageName);
    currentPage = page;
    updateDots();
}

void P2BCustomPageControl::ensureDotViews() {
    while (int64_t(subviews().size()) < numberOfPages) {
        const double index = double(subviews().size());
        addSubview(std::make_shared<plat::ui::View>(Rect{index * 16, 0, 7, 7}));
    }
    while (int64_t(subviews().size()) > std::max<int64_t>(numberOfPages, 0)) subviews().back()->removeFromSuperview();
}

void P2BCustomPageControl::updateDots() {
    ensureDotViews();
    const auto dots = subviews();
    for (size_t i = 0; i < dots.size(); ++i) {
        auto imageView = imageViewForSubview(dots[i]);
        if (!imageView) continue;
        const bool current = int64_t(i) == currentPage;
        imageView->image = current ? currentPageIndicatorImage : otherPageIndicatorImage;
        imageView->imageName = current ? kCurrentImageName : kOtherImageName;
    }
}

std::shared_ptr<plat::ui::ImageView> P2BCustomPageControl::imageViewForSubview(
    const std::shared_ptr<plat::ui::View>& view) {
    if (!view) return nullptr;
    for (const auto& sub : view->subviews())
        if (auto imageView = std::dynamic_pointer_cast<plat::ui::ImageView>(sub)) return imageView;
    const plat::ui::Size size = otherPageIndicatorImage ? otherPageIndicatorImage->size : plat::ui::Size{};
    auto imageView = std::make_shared<plat::ui::ImageView>(Rect{view->frame.origin, size});
    view->addSubview(imageView);
    return imageView;
}

}  // namespace tovan
