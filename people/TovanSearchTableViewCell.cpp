/*
 * Fills reusable rows for the person and merchant searches and builds the header shown above a
 * section. Each fill method first drops the picture listener and row index of the previous use,
 * then sets the texts, picture and separator, so nothing from the former occupant remains. A
 * person's picture may arrive after the fill; the row index, stored both on the person and on the
 * picture view, decides whether it may still be shown.
 */
#include "people/TovanSearchTableViewCell.h"

#include "merchant/P2BMerchantInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Color.h"
#include "ui/ViewHelpers.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// Design width of the fixed frames below; these constructors don't ask for the table's real width.
constexpr double kWidth = 320;
constexpr int kMerchantLogoType = 2;

void showFile(plat::ui::ImageView& view, const std::string& path) {
    view.image = plat::Image::imageWithContentsOfFile(path);
    view.imageName = path;
}

}  // namespace

// Lays out a row 50 points high: the picture at the left, two text lines from x 50 to 250, and the
// distance right-aligned up to x 310.
TovanSearchTableViewCell::TovanSearchTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseTableViewCell(style, std::move(reuseIdentifier)) {
    frame = Rect{0, 0, kWidth, 50};
    image = std::make_shared<LazypicView>(Rect{10, 10, 30, 30});
    // Half of the 30-point side, which makes the square picture a circle. Clipping is needed for
    // the image itself to be cut to that shape.
    image->layer.cornerRadius = 15;
    image->setClipsToBounds(true);
    const Color text = Color::rgb255(88, 89, 91);
    searchName = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        Rect{50, 6, 200, 20}, "", plat::ui::TextAlignment::Left, text, Font{"FedraSansStd-Light", 16});
    searchIdentification = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        Rect{50, 27, 200, 16}, "", plat::ui::TextAlignment::Left, text, Font{"FedraSansStd-Light", 12});
    searchLocationDistance = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        Rect{250, 17, 60, 16}, "", plat::ui::TextAlignment::Right, text, Font{"FedraSansStd-Light", 12});
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::ui::View>>{image, searchName,
                                                                                  searchIdentification,
                                                                                  searchLocationDistance})
        contentView->addSubview(view);
}

// Takes the person by non-const reference because a picture still to come makes it store the row
// on the person and register a listener there.
void TovanSearchTableViewCell::updateP2pUserCellWithIndexAndLastCell(P2pUser& person,
                                                                     const plat::ui::IndexPath& indexPath,
                                                                     bool lastCell) {
    pictureListener.reset();
    searchIdentification->setText(plat::Localization::localizedString("MOBILE_TEXT") + " +47 " +
                                  person.strMobileNumber.value_or(""));
    // A missing name and an empty one are treated alike, and both show the unknown-contact text.
    const std::string name = person.strUserName.value_or("");
    searchName->setText(name.empty() ? plat::Localization::localizedString("UNKNOWN_CONTACT_TEXT") : name);
    // Without an index the picture view refuses late pictures, so the cases below that need no
    // loading stay as they are set.
    image->index = std::nullopt;
    // Address-book people carry their photo in memory, so they are handled first and never wait
    // for a server picture.
    if (auto* contact = dynamic_cast<P2pUserLocal*>(&person)) {
        if (contact->userImage) {
            image->image = contact->userImage;
            image->imageName = "contact photo";
        } else {
            ViewHelpers::showImageNamed(*image, "user_small");
        }
    } else if (person.isImageAvailable && person.isImageLoaded) {
        showFile(*image, person.profileImage.value_or(""));
    } else {
        ViewHelpers::showImageNamed(*image, "user_small");
        if (person.isImageAvailable) {
            // Both sides get the same row. If the view has since been filled for row 7 while the
            // person still carries row 3, the comparison fails and the late picture is ignored.
            person.index = indexPath;
            image->index = indexPath;
            // A weak reference, so the listener kept for the person doesn't prolong the life of
            // the picture view.
            std::weak_ptr<LazypicView> weakPicture = image;
            pictureListener = person.addImageUpdateCallback([weakPicture](P2pUser& updated) {
                auto picture = weakPicture.lock();
                // The cell may show another person by now: only its own row's picture lands.
                if (picture && updated.index && picture->index && *updated.index == *picture->index &&
                    updated.isImageAvailable)
                    showFile(*picture, updated.profileImage.value_or(""));
            });
        }
    }
    // People have no distance; clearing it removes the value left by a merchant shown earlier in
    // this cell.
    searchLocationDistance->setText("");
    startSeparetorLinefomeOirgin(lastCell);
}

void TovanSearchTableViewCell::updateP2BMerchantCellAndLastCell(const P2BMerchantInfo& merchant, bool lastCell) {
    pictureListener.reset();
    image->index = std::nullopt;
    // A logo id of 0 means that there is no logo to fetch, so the default picture is used.
    if (merchant.merchantImage.logoId != 0) {
        image->getImagefromCacheWithP2bUserorNot(merchant.merchantImage.logoUrl, kMerchantLogoType);
    } else {
        ViewHelpers::showImageNamed(*image, "defaultbusiness");
    }
    searchName->setText(merchant.saleUnitName.value_or(""));
    searchLocationDistance->setText(merchant.distance.value_or(""));
    // Serial number 1234 and company Kaffe give "#1234, Kaffe". Missing parts become empty, but
    // the "#" and the comma stay.
    searchIdentification->setText("#" + merchant.serialNumber.value_or("") + ", " + merchant.companyName.value_or(""));
    startSeparetorLinefomeOirgin(lastCell);
}

void TovanSearchTableViewCell::startSeparetorLinefomeOirgin(bool fromOrigin) {
    separatorInset = fromOrigin ? plat::ui::EdgeInsets{0, 0, 0, 0} : plat::ui::EdgeInsets{0, 10, 0, 0};
}

SearchHeaderTableCell::SearchHeaderTableCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    frame = Rect{0, 0, kWidth, 30};
    headerDataLable = makeClearLabel(Rect{10, 0, kWidth - 20, 30}, "", plat::ui::TextAlignment::Left,
                                     Color::blackColor(), Font{"FedraSansAltPro-Book", 14});
    // Starts at 29 and is 1 point high, so it ends exactly at the 30-point bottom edge.
    separatorLineImage = std::make_shared<plat::ui::ImageView>(Rect{0, 29, kWidth, 1});
    separatorLineImage->backgroundColor = Color::rgb255(200, 200, 200);
    contentView->addSubview(headerDataLable);
    contentView->addSubview(separatorLineImage);
    showSeparatorImage();
}

}  // namespace tovan
