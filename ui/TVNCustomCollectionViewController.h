#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/LazypicView.h"
#include "ui/TVNMenuProtocol.h"

namespace tovan {

class P2BMerchantInfo;
class P2pUser;
class TVNCustomCollectionViewController;

inline constexpr const char* kTVNCustomMenuCellIdentifier = "TVNCustomMenuCellIdentifier";

class TVNCumstomMenuDelegate : public virtual plat::ui::Object {
public:
    virtual void customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
        TVNCustomCollectionViewController& controller, const plat::ui::IndexPath& indexPath,
        const std::shared_ptr<TVNMenuProtocol>& item) = 0;
};

// One item of the strip: a round picture, initials over it and a title under it.
class TVNCustomMenuCollectionViewCell : public plat::ui::CollectionViewCell, public LazypicView_delegateImage {
public:
    TVNCustomMenuCollectionViewCell();
    void awakeFromNib();

    std::shared_ptr<LazypicView> menuImageView;
    std::shared_ptr<plat::ui::Label> customTitleLabel;
    std::shared_ptr<plat::ui::Label> customFirstCharacterLable;
    // The picture listener this cell added to the person it shows; dropped when the cell is
    // filled again, so listeners do not pile up on people the cell no longer shows.
    std::shared_ptr<void> pictureListener;

    // A failed picture fetch shows the merchant placeholder.
    void imageNotFound(const void* object) override;
    std::optional<plat::ui::VisibleElement> visibleElement() const override;
};

// The strip's collection view: horizontal, with the menu cell registered.
class TVNCustomCollectionView : public plat::ui::CollectionView {
public:
    explicit TVNCustomCollectionView(plat::ui::Rect frame);
};

// The quick-action menu strip of the tab and search screens. Items are laid out as a fixed
// share of the strip's width; a tap goes to the delegate. Main thread only.
class TVNCustomCollectionViewController : public plat::ui::ViewController,
                                          public plat::ui::CollectionViewDataSource,
                                          public plat::ui::CollectionViewDelegate,
                                          public plat::ui::CollectionViewLayoutSizeForItemAtIndexPath,
                                          public plat::ui::CollectionViewLayoutInsetForSectionAtIndex,
                                          public plat::ui::CollectionViewLayoutMinimumLineSpacingForSectionAtIndex,
                                          public plat::ui::CollectionViewLayoutMinimumInteritemSpacingForSectionAtIndex {
public:
    std::vector<std::shared_ptr<TVNMenuProtocol>> dataArray;
    plat::ui::Weak<TVNCumstomMenuDelegate> delegate;
    std::optional<plat::ui::Color> menuTitleColor;               // black when not set
    std::optional<plat::ui::Color> defaultmenuImageBorderColor;  // border of the pictures that have one
    double cellWidth = 0;  // written by the item-size callback, read for the pictures' rounding

    std::shared_ptr<TVNCustomCollectionView> collectionView;

    void loadView() override;
    void reloadData();

    void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                                const plat::ui::IndexPath& indexPath) override;
    int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& collectionView, int64_t section) override;
    std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
        plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
    plat::ui::Size collectionViewLayoutSizeForItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                                              plat::ui::CollectionViewLayout& layout,
                                                              const plat::ui::IndexPath& indexPath) override;
    plat::ui::EdgeInsets collectionViewLayoutInsetForSectionAtIndex(plat::ui::CollectionView& collectionView,
                                                                    plat::ui::CollectionViewLayout& layout,
                                                                    int64_t section) override;
    double collectionViewLayoutMinimumLineSpacingForSectionAtIndex(plat::ui::CollectionView& collectionView,
                                                                   plat::ui::CollectionViewLayout& layout,
                                                                   int64_t section) override;
    double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(plat::ui::CollectionView& collectionView,
                                                                        plat::ui::CollectionViewLayout& layout,
                                                                        int64_t section) override;

    // Initials: the first character of each word for fewer than four words, else of the first
    // and the last word. Words are split at every single blank.
    static std::string retrieveInitialsFromName(const std::string& name);
    void updateCellWithMerchantIfo(TVNCustomMenuCollectionViewCell& cell, const P2BMerchantInfo& merchant);
    void updateCellWithUserIfoForIndexPath(TVNCustomMenuCollectionViewCell& cell, P2pUser& person,
                                           const plat::ui::IndexPath& indexPath);
};

}  // namespace tovan
