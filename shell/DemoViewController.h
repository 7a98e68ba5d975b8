/*
 * Declares a screen that acts as its own carousel data source, carousel delegate and parser
 * callback. One object thus receives the feed, counts and builds the pages and moves the dots. The
 * widgets are created in viewDidLoad, so they are null before the view loads.
 */
#pragma once
#include <memory>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/PageControl.h"
#include "shell/BaseViewViewController.h"
#include "shell/NSXmlParser.h"

namespace tovan {

// The introduction screen: a carousel of a fixed page and the news-feed pages, with the
// sign-up and existing-user buttons.
class DemoViewController : public BaseViewViewController,
                           public plat::ui::CarouselDataSource,
                           public plat::ui::CarouselDelegate,
                           public NSXmlParserParsingFinishWithDataArray,
                           public NSXmlParserParsingWithError {
public:
    // Marks the fixed page's view for reuse. It must differ from the feed pages' tags, which are
    // their carousel positions starting at 1.
    static constexpr int64_t kFixedPageTag = 1000;

    std::shared_ptr<plat::ui::Carousel> carouselView;
    // Made anew for each successful feed answer and kept here, so it lives on after the network
    // callback returns.
    std::shared_ptr<NSXmlParser> parser;
    // Holds feed items only; the fixed page is not in it. Item i is therefore shown at carousel
    // position i + 1.
    std::vector<std::shared_ptr<NSxmlParserBO>> arrListOfObject;
    std::shared_ptr<plat::ui::PageControl> pageControl;
    bool pageControlBeingUsed = false;
    std::shared_ptr<plat::ui::Button> registerButton;
    std::shared_ptr<plat::ui::Button> signUpButton;
    std::shared_ptr<plat::ui::Button> existingUserButton;

    ~DemoViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void parserXmlParser();
    void parsingFinishWithDataArray(const std::vector<std::shared_ptr<NSxmlParserBO>>& items) override;
    void parsingWithError(int64_t code, const std::string& message) override;

    int64_t numberOfItemsInCarousel(plat::ui::Carousel& carousel) override;
    // Accepts a null reusingView, in which case the page is built new.
    std::shared_ptr<plat::ui::View> carouselViewForItemAtIndexReusingView(plat::ui::Carousel& carousel, int64_t index,
                                                                          std::shared_ptr<plat::ui::View> reusingView) override;
    void carouselCurrentItemIndexDidChange(plat::ui::Carousel& carousel) override;

    void nextBtnAction();
    void existinUserActionForEvent();
    void LoginBtnAction();

private:
    std::shared_ptr<plat::ui::View> captionBand(const plat::ui::Rect& page, const std::string& title,
                                                const std::string& text) const;
    // Reads the feed pages' pictures off the main thread; made with the first feed page.
    std::unique_ptr<plat::SerialQueue> imageQueue_;
};

}  // namespace tovan
