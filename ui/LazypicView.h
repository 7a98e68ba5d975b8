#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Object.h"

namespace tovan {

// Told when a picture of a person or a merchant cannot be had. The loader passes nothing.
class LazypicView_delegateImage : public virtual plat::ui::Object {
public:
    virtual void imageNotFound(const void* object) = 0;
};

// An image view that shows a server picture, named by a pseudo-URL and a picture type: from
// the disk cache at once when the file is there, otherwise through the shared picture
// loader with an activity indicator in the meantime. Type 6 marks a view that now shows a
// fixed local icon and ignores pictures still delivered for it. Made with make_shared;
// main thread only.
class LazypicView : public plat::ui::ImageView {
public:
    // (the view, the path of the cached file, or nothing for a picture too large to cache)
    using Completion = std::function<void(LazypicView& view, const std::optional<std::string>& path)>;

    LazypicView();
    explicit LazypicView(plat::ui::Rect frame);

    int imageTypeDownload = 0;
    std::string strImageString;
    plat::ui::Weak<LazypicView_delegateImage> imageDownLoadDelegate;
    bool showActivityIndicator = false;
    int64_t activityIndicatorStyle = 2;
    std::shared_ptr<plat::ui::ActivityIndicatorView> activityView;
    std::optional<plat::ui::IndexPath> index;

    void setUp();
    void getImagefromCacheWithP2bUserorNotWithLoaded(const std::optional<std::string>& url, int type,
                                                     Completion completion);
    void getImagefromCacheWithP2bUserorNot(const std::optional<std::string>& url, int type);
    // The pseudo-URL "<id>/<time stamp without blanks, ':' and '.'>/Userimage".
    void getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(const std::string& imageId, int type,
                                                                      const std::string& timeStamp,
                                                                      Completion completion);
    // The path of the pseudo-URL's cached file when that file exists.
    static std::optional<std::string> imageCachePath(const std::string& url);
    // The loader's success action: shows the file (unless the view is of type 6).
    void setImageName(const std::optional<std::string>& path);
    void raiseImageloadedCallback(const std::optional<std::string>& path);
    void stopAnimatingLoader();
    // The pseudo-URL that the loader has queued for this view, or nothing.
    std::optional<std::string> imageURL() const;

    // setImageName as a loader action.
    static void setImageNameAction(plat::ui::Object& target, const std::optional<std::string>& path,
                                   const std::string& url);
    // The loader's failure action: stops the indicator and shows the default picture of the
    // view's type (types 1 and 2 ask the delegate instead, when there is one).
    static void showDefaultImageAction(plat::ui::Object& target, const std::optional<std::string>& path,
                                       const std::string& url);

private:
    Completion completion_;
};

}  // namespace tovan
