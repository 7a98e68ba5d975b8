#include "ui/LazypicView.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/graphics/Image.h"
#include "ui/LazypicCacheIndex.h"
#include "ui/LazypicLoader.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using ViewHelpers::showImageNamed;

namespace {

// The platform's autoresizing bits: flexible left, right, top and bottom margins.
constexpr unsigned kFlexibleMargins = 1u | 4u | 8u | 32u;

std::string withoutCharacters(std::string text, const std::string& characters) {
    for (char c : characters) text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

// What a downloaded picture shows, by picture type, as the screen names it: the file it came
// from is a cache entry, which tells a person nothing.
std::string downloadedPictureName(int type) {
    switch (type) {
    case 1: return "contact photo";
    case 2: return "merchant logo";
    case 3: return "group photo";
    case 4:
    case 5: return "profile photo";
    default: return "downloaded picture";
    }
}

}  // namespace

LazypicView::LazypicView() { setUp(); }

LazypicView::LazypicView(plat::ui::Rect frame) : plat::ui::ImageView(frame) { setUp(); }

void LazypicView::setUp() {
    stopAnimatingLoader();
    if (!image) showActivityIndicator = true;
    activityIndicatorStyle = 2;
}

void LazypicView::getImagefromCacheWithP2bUserorNotWithLoaded(const std::optional<std::string>& url, int type,
                                                              Completion completion) {
    completion_ = std::move(completion);
    const std::optional<std::string> cached = url ? imageCachePath(*url) : std::nullopt;
    imageTypeDownload = type;
    if (cached) {
        setImageName(*cached);
        return;
    }
    auto self = std::dynamic_pointer_cast<LazypicView>(shared_from_this());
    LazypicLoader::sharedLoader().loadImageWithURLWithP2bUserTargetSuccessFailure(url, type, self, &setImageNameAction,
                                                                               &showDefaultImageAction);
    if (showActivityIndicator && !image && url) {
        if (!activityView) {
            activityView = std::make_shared<plat::ui::ActivityIndicatorView>(
                static_cast<plat::ui::ActivityIndicatorViewStyle>(activityIndicatorStyle));
            activityView->hidesWhenStopped = true;
            const plat::ui::Rect b = bounds();
            activityView->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
            activityView->autoresizingMask = kFlexibleMargins;
            addSubview(activityView);
        }
        activityView->startAnimating();
    }
}

void LazypicView::getImagefromCacheWithP2bUserorNot(const std::optional<std::string>& url, int type) {
    getImagefromCacheWithP2bUserorNotWithLoaded(url, type, nullptr);
}

void LazypicView::getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(const std::string& imageId, int type,
                                                                               const std::string& timeStamp,
                                                                               Completion completion) {
    const std::string cleaned = withoutCharacters(timeStamp, " :.");
    getImagefromCacheWithP2bUserorNotWithLoaded(imageId + "/" + cleaned + "/Userimage", type, std::move(completion));
}

std::optional<std::string> LazypicView::imageCachePath(const std::string& url) {
    const auto file = LazypicCacheIndex::cacheFileForURL(url);
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
    return file->string();
}

void LazypicView::setImageName(const std::optional<std::string>& path) {
    if (imageTypeDownload == 6) return;
    strImageString = path.value_or("");
    image = strImageString.empty() ? nullptr : plat::Image::imageWithContentsOfFile(strImageString);
    imageName = image ? downloadedPictureName(imageTypeDownload) : std::string();
    if (activityView) {
        activityView->stopAnimating();
        activityView->removeFromSuperview();
        activityView.reset();
    }
    raiseImageloadedCallback(path);
}

void LazypicView::raiseImageloadedCallback(const std::optional<std::string>& path) {
    if (completion_) {
        auto completion = completion_;  // the block may start another request of this view
        completion(*this, path);
    }
}

void LazypicView::stopAnimatingLoader() {
    if (activityView) activityView->stopAnimating();
}

std::optional<std::string> LazypicView::imageURL() const {
    return LazypicLoader::sharedLoader().URLForTargetAction(this, &setImageNameAction);
}

void LazypicView::setImageNameAction(plat::ui::Object& target, const std::optional<std::string>& path,
                                     const std::string&) {
    if (auto* view = dynamic_cast<LazypicView*>(&target)) view->setImageName(path);
}

void LazypicView::showDefaultImageAction(plat::ui::Object& target, const std::optional<std::string>&,
                                         const std::string&) {
    auto* view = dynamic_cast<LazypicView*>(&target);
    if (!view) return;
    view->stopAnimatingLoader();
    switch (view->imageTypeDownload) {
        case 1:
        case 2:
            try {
                if (auto* delegate = view->imageDownLoadDelegate.get()) {
                    delegate->imageNotFound(nullptr);
                } else {
                    showImageNamed(*view, view->imageTypeDownload == 1 ? "tovan_contact" : "icnbusinessmain");
                }
            } catch (const std::exception&) {
            }
            break;
        case 3: showImageNamed(*view, "icngroupdefault"); break;
        case 4: showImageNamed(*view, "home_default_image"); break;
        case 5: showImageNamed(*view, "tovan_myprofile_default_image"); break;
        default: break;
    }
}

}  // namespace tovan
