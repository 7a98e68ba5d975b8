#include "ui/TVNCustomCollectionViewController.h"

#include "merchant/P2BMerchantInfo.h"
#include "people/P2pUser.h"
#include "platform/graphics/Image.h"
#include "ui/TVNCustomMenu.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using ViewHelpers::showImageNamed;

namespace {

constexpr int kActionItemPictureType = 6;
constexpr int kMerchantLogoPictureType = 2;

// The first character (code point) of a UTF-8 text.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    return text.substr(0, std::min(length, text.size()));
}

// The margin and the spacing around the strip's items: a share of the strip's width.
double interCellSpace(const plat::ui::CollectionView& view) { return 0.0533 * view.frame.size.width; }

}  // namespace

// --- the cell

TVNCustomMenuCollectionViewCell::TVNCustomMenuCollectionViewCell() : CollectionViewCell(plat::ui::Rect{0, 0, 60, 100}) {
    menuImageView = std::make_shared<LazypicView>(plat::ui::Rect{0, 0, 60, 60});
    customFirstCharacterLable = std::make_shared<plat::ui::Label>(plat::ui::Rect{0, 0, 60, 60});
    customFirstCharacterLable->textAlignment = plat::ui::TextAlignment::Center;
    customFirstCharacterLable->hidden = true;
    // Titles such as "Request money" take two short lines under the picture, shrunk a little
    // where a word is still too wide, rather than being cut off.
    customTitleLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{-4, 62, 68, 34});
    customTitleLabel->textAlignment = plat::ui::TextAlignment::Center;
    customTitleLabel->font = plat::ui::Font::systemFontOfSize(12);
    customTitleLabel->numberOfLines = 2;
    customTitleLabel->adjustsFontSizeToFitWidth = true;
    customTitleLabel->minimumScaleFactor = 0.75;
    contentView->addSubview(menuImageView);
    contentView->addSubview(customFirstCharacterLable);
    contentView->addSubview(customTitleLabel);
    awakeFromNib();
}

void TVNCustomMenuCollectionViewCell::awakeFromNib() {
    menuImageView->layer.cornerRadius = frame.size.width / 2;
    menuImageView->setClipsToBounds(true);
    menuImageView->layer.borderWidth = 1;
}

void TVNCustomMenuCollectionViewCell::imageNotFound(const void*) { showImageNamed(*menuImageView, "icnbusinessmain"); }

std::optional<plat::ui::VisibleElement> TVNCustomMenuCollectionViewCell::visibleElement() const {
    std::string detail = menuImageView->imageName;
    if (!customFirstCharacterLable->hidden) detail = customFirstCharacterLable->text();
    return plat::ui::VisibleElement{"menu", customTitleLabel->text(), detail, true};
}

// --- the collection view

TVNCustomCollectionView::TVNCustomCollectionView(plat::ui::Rect frame)
    : CollectionView(frame, std::make_shared<plat::ui::CollectionViewFlowLayout>()) {
    collectionViewLayout->scrollDirection = plat::ui::CollectionViewScrollDirection::Horizontal;
    registerClassForCellWithReuseIdentifier<TVNCustomMenuCollectionViewCell>(kTVNCustomMenuCellIdentifier);
}

// --- the strip

void TVNCustomCollectionViewController::loadView() {
    auto root = std::make_shared<plat::ui::View>(plat::ui::Rect{0, 0, 375, 140});
    collectionView = std::make_shared<TVNCustomCollectionView>(root->bounds());
    collectionView->dataSource = this;
    collectionView->delegate = this;
    root->addSubview(collectionView);
    setView(root);
}

void TVNCustomCollectionViewController::reloadData() {
    if (collectionView) collectionView->reloadData();
}

void TVNCustomCollectionViewController::collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                                                               const plat::ui::IndexPath& indexPath) {
    auto* target = delegate.get();
    if (!target || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataArray.size()) return;
    target->customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(*this, indexPath,
                                                                              dataArray[indexPath.row]);
}

int64_t TVNCustomCollectionViewController::collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) {
    return static_cast<int64_t>(dataArray.size());
}

std::shared_ptr<plat::ui::CollectionViewCell> TVNCustomCollectionViewController::collectionViewCellForItemAtIndexPath(
    plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<TVNCustomMenuCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(kTVNCustomMenuCellIdentifier, indexPath));
    if (!cell) return nullptr;
    cell->menuImageView->layer.cornerRadius = 0.5 * cellWidth;
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataArray.size()) return cell;
    const auto& item = dataArray[indexPath.row];

    cell->customFirstCharacterLable->hidden = true;
    cell->customTitleLabel->setText(item ? item->getMenuTitle() : "");
    cell->menuImageView->image.reset();
    cell->menuImageView->imageName.clear();
    cell->menuImageView->imageDownLoadDelegate = nullptr;
    cell->menuImageView->index.reset();
    cell->pictureListener.reset();
    cell->customTitleLabel->textColor = menuTitleColor.value_or(Color::blackColor());

    const Color border = defaultmenuImageBorderColor.value_or(Color::clearColor());
    if (auto* answers = dynamic_cast<TVNMenuImageBorderColorRequired*>(item.get())) {
        cell->menuImageView->layer.borderColor = answers->imageBorderColorRequired() ? border : Color::clearColor();
    } else {
        cell->menuImageView->layer.borderColor = border;
    }

    if (auto action = std::dynamic_pointer_cast<TVNCustomMenu>(item)) {
        showImageNamed(*cell->menuImageView, action->getMenuImageName());
        cell->menuImageView->imageTypeDownload = kActionItemPictureType;
    } else if (auto person = std::dynamic_pointer_cast<P2pUser>(item)) {
        updateCellWithUserIfoForIndexPath(*cell, *person, indexPath);
    } else if (auto merchant = std::dynamic_pointer_cast<P2BMerchantInfo>(item)) {
        updateCellWithMerchantIfo(*cell, *merchant);
    }
    return cell;
}

plat::ui::Size TVNCustomCollectionViewController::collectionViewLayoutSizeForItemAtIndexPath(
    plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, const plat::ui::IndexPath&) {
    cellWidth = 0.16 * view.frame.size.width;
    return {cellWidth, 100};
}

plat::ui::EdgeInsets TVNCustomCollectionViewController::collectionViewLayoutInsetForSectionAtIndex(
    plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) {
    const double space = interCellSpace(view);
    return {20, space, 20, space};
}

double TVNCustomCollectionViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) {
    return interCellSpace(view);
}

double TVNCustomCollectionViewController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) {
    return interCellSpace(view);
}

std::string TVNCustomCollectionViewController::retrieveInitialsFromName(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t blank = name.find(' ', start);
        parts.push_back(name.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    std::string initials;
    if (parts.size() < 4) {
        for (const auto& part : parts) initials += firstCharacter(part);
    } else {
        initials = firstCharacter(parts.front()) + firstCharacter(parts.back());
    }
    return initials;
}

void TVNCustomCollectionViewController::updateCellWithMerchantIfo(TVNCustomMenuCollectionViewCell& cell,
                                                                 const P2BMerchantInfo& merchant) {
    cell.menuImageView->imageDownLoadDelegate = &cell;
    if (merchant.merchantImage.logoId != 0) {
        cell.menuImageView->getImagefromCacheWithP2bUserorNot(merchant.merchantImage.logoUrl, kMerchantLogoPictureType);
    } else {
        showImageNamed(*cell.menuImageView, "icnbusinessmain");
    }
}

void TVNCustomCollectionViewController::updateCellWithUserIfoForIndexPath(TVNCustomMenuCollectionViewCell& cell,
                                                                         P2pUser& person,
                                                                         const plat::ui::IndexPath& indexPath) {
    if (person.strRegisterInP2P.value_or("") == "N") {
        showImageNamed(*cell.menuImageView, "tovan_contact");
        cell.customFirstCharacterLable->hidden = true;
        return;
    }
    const std::string name = person.strUserName.value_or("");
    cell.customFirstCharacterLable->setText(
        retrieveInitialsFromName(name.empty() ? person.strMobileNumber.value_or("") : name));
    if (!(person.isImageSentFromServer() && person.isImageAvailable)) {
        cell.customFirstCharacterLable->hidden = false;
        return;
    }
    auto showFile = [](plat::ui::ImageView& view, const std::string& path) {
        view.image = plat::Image::imageWithContentsOfFile(path);
        view.imageName = path;
    };
    if (person.isImageLoaded) {
        showFile(*cell.menuImageView, person.profileImage.value_or(""));
        cell.customFirstCharacterLable->hidden = true;
        return;
    }
    cell.customFirstCharacterLable->hidden = false;
    person.index = indexPath;
    cell.menuImageView->index = indexPath;
    std::weak_ptr<LazypicView> weakPicture = cell.menuImageView;
    std::weak_ptr<plat::ui::Label> weakInitials = cell.customFirstCharacterLable;
    cell.pictureListener = person.addImageUpdateCallback([weakPicture, weakInitials, showFile](P2pUser& updated) {
        auto picture = weakPicture.lock();
        auto initials = weakInitials.lock();
        if (!picture || !initials) return;
        // The cell may show another person by now: only its own row's picture lands.
        if (updated.isImageAvailable && updated.index && picture->index && *updated.index == *picture->index) {
            showFile(*picture, updated.profileImage.value_or(""));
            initials->hidden = true;
        } else {
            initials->hidden = false;
        }
    });
}

}  // namespace tovan
