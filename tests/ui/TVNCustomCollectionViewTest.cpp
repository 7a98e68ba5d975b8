/*
 * Checks a horizontal strip of menu items that mixes plain actions, people and merchants. The
 * tests build a real controller over a list of items, lay it out, then call its layout, cell and
 * selection methods directly and inspect what comes back. Two of them follow the link between a
 * person and the cell showing it: the cell listens for the person's picture, and that link has to
 * end once the cell shows something else.
 */
#include <gtest/gtest.h>

#include "merchant/P2BMerchantInfo.h"
#include "people/P2pUser.h"
#include "tests/support/TovanTest.h"
#include "ui/TVNCustomCollectionViewController.h"
#include "ui/TVNCustomMenu.h"

namespace tovan {
namespace {

using plat::ui::Color;
using plat::ui::IndexPath;

class TVNCustomCollectionViewTest : public test::TovanTest {
protected:
    // Builds a strip ready for inspection. The view is loaded first because the following lines
    // dereference the view and the collection view. Colour and items are set before the reload, so
    // the cells filled by the final layout pass already use them.
    std::shared_ptr<TVNCustomCollectionViewController> strip(double width,
                                                             std::vector<std::shared_ptr<TVNMenuProtocol>> items) {
        auto controller = std::make_shared<TVNCustomCollectionViewController>();
        controller->loadViewIfNeeded();
        controller->view()->frame = {0, 0, width, 140};
        controller->collectionView->frame = {0, 0, width, 140};
        controller->defaultmenuImageBorderColor = Color::whiteColor();
        controller->dataArray = std::move(items);
        controller->reloadData();
        controller->collectionView->layoutIfNeeded();
        return controller;
    }
    // Asks the controller itself for the cell, so its filling code runs again on each call. The
    // cast gives null for a cell of another class.
    std::shared_ptr<TVNCustomMenuCollectionViewCell> cellAt(TVNCustomCollectionViewController& c, int64_t row) {
        return std::dynamic_pointer_cast<TVNCustomMenuCollectionViewCell>(
            c.collectionViewCellForItemAtIndexPath(*c.collectionView, IndexPath{0, row}));
    }
};

// Keeps only the row of each reported tap, in order, so a test can compare the whole history at
// once.
class RecordingDelegate : public TVNCumstomMenuDelegate {
public:
    std::vector<int64_t> rows;
    void customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(TVNCustomCollectionViewController&,
                                                                            const IndexPath& path,
                                                                            const std::shared_ptr<TVNMenuProtocol>&) override {
        rows.push_back(path.row);
    }
};

std::shared_ptr<TVNMenuProtocol> action(const std::string& title) {
    auto menu = std::make_shared<TVNCustomMenu>();
    menu->menuTitle = title;
    menu->imageName = "icnTovan";
    // With this flag set, the border test expects a clear border even though the strip's default
    // colour is white.
    menu->isImageBorderColorNeeded = true;
    return menu;
}

TEST_F(TVNCustomCollectionViewTest, LayoutIsAShareOfTheStripWidth) {
    auto c = strip(375, {action("A"), action("B")});
    auto& layout = *c->collectionView->collectionViewLayout;
    // At a width of 375 the item takes 16 percent, 60 points, and the side insets and line spacing
    // 5.33 percent each, 19.9875 points. The height of 100 plus the two vertical insets of 20
    // fills the 140 points of the strip.
    const auto size = c->collectionViewLayoutSizeForItemAtIndexPath(*c->collectionView, layout, {0, 0});
    const auto insets = c->collectionViewLayoutInsetForSectionAtIndex(*c->collectionView, layout, 0);
    EXPECT_DOUBLE_EQ(size.width, 60);
    EXPECT_DOUBLE_EQ(size.height, 100);
    EXPECT_DOUBLE_EQ(insets.left, 19.9875);
    EXPECT_DOUBLE_EQ(insets.right, 19.9875);
    EXPECT_DOUBLE_EQ(insets.top, 20);
    EXPECT_DOUBLE_EQ(insets.bottom, 20);
    EXPECT_DOUBLE_EQ(c->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*c->collectionView, layout, 0), 19.9875);
}

TEST_F(TVNCustomCollectionViewTest, InitialsFollowTheWordCount) {
    // Up to three words give one initial each, while four give only the first and last, so "a b c
    // d" becomes "ad" with its case kept. A double space adds no empty word, and "Ø" and "Å" count
    // as whole characters although they take two bytes in UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"Kari", "K"},          {"Kari Nordmann", "KN"},      {"Kari  Nordmann", "KN"},
        {"Ola Per Hansen", "OPH"}, {"a b c d", "ad"}, {"Øyvind Ås", "ØÅ"},        {"91234567", "9"}};
    for (const auto& [name, initials] : cases) {
        EXPECT_EQ(TVNCustomCollectionViewController::retrieveInitialsFromName(name), initials) << name;
    }
}

TEST_F(TVNCustomCollectionViewTest, BordersPicturesAndTitlesByKind) {
    auto person = std::make_shared<P2pUser>();
    // No name is set, so both the title and the initial must come from the number. The title gains
    // the "+47 " prefix, but the initial is the "9" of the bare number, not the plus sign.
    person->strMobileNumber = "91234567";
    auto stranger = std::make_shared<P2pUser>();
    // The "N" outweighs the photo set below: this person gets the contact icon and no initials,
    // although a photo id is present and marked available.
    stranger->strRegisterInP2P = "N";
    stranger->strUserName = "Ola";
    stranger->profilePhotoId = "7";
    stranger->isImageAvailable = true;
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->saleUnitName = "Butikk";
    auto c = strip(375, {action("A"), person, stranger, merchant});

    auto actionCell = cellAt(*c, 0);
    EXPECT_EQ(actionCell->menuImageView->layer.borderColor, Color::clearColor());
    EXPECT_EQ(actionCell->menuImageView->imageTypeDownload, 6);

    auto personCell = cellAt(*c, 1);
    EXPECT_EQ(personCell->menuImageView->layer.borderColor, Color::whiteColor());
    EXPECT_EQ(personCell->customTitleLabel->text(), "+47 91234567");
    EXPECT_FALSE(personCell->customFirstCharacterLable->hidden);
    EXPECT_EQ(personCell->customFirstCharacterLable->text(), "9");

    auto strangerCell = cellAt(*c, 2);
    EXPECT_EQ(strangerCell->menuImageView->imageName, "tovan_contact");
    EXPECT_TRUE(strangerCell->customFirstCharacterLable->hidden);

    auto merchantCell = cellAt(*c, 3);
    EXPECT_EQ(merchantCell->menuImageView->imageName, "icnbusinessmain");
    EXPECT_EQ(merchantCell->customTitleLabel->text(), "Butikk");
    EXPECT_EQ(merchantCell->menuImageView->layer.borderColor, Color::whiteColor());
}

TEST_F(TVNCustomCollectionViewTest, LatePhotoDoesNotLandInAReusedCell) {
    auto first = std::make_shared<P2pUser>();
    first->strUserName = "Kari Nordmann";
    first->profilePhotoId = "5";
    first->isImageAvailable = true;
    auto second = std::make_shared<P2BMerchantInfo>();
    auto c = strip(375, {first, second});
    auto cell = cellAt(*c, 0);
    // The initials stand in while the picture has not arrived.
    EXPECT_EQ(cell->customFirstCharacterLable->text(), "KN");
    // The cell now shows row 1; the first person's picture arrives afterwards.
    c->updateCellWithMerchantIfo(*cell, *second);
    // Filling the cell by a direct call bypasses the index path lookup, so the row it now shows is
    // recorded by hand.
    cell->menuImageView->index = IndexPath{0, 1};
    // Delivers the first person's picture after the cell has moved on; the merchant icon must
    // survive it.
    first->imageDidUpdate("/nowhere/5.jpg");
    EXPECT_EQ(cell->menuImageView->imageName, "icnbusinessmain");
}

// A cell filled again (a reload, or reuse for another item) drops the listener it added, so
// listeners do not pile up on a person while the strip is reloaded.
TEST_F(TVNCustomCollectionViewTest, RefilledCellsDropTheirPictureListeners) {
    auto person = std::make_shared<P2pUser>();
    person->strUserName = "Kari Nordmann";
    person->profilePhotoId = "5";
    person->isImageAvailable = true;
    auto c = strip(375, {person, action("A")});
    // The layout pass inside the helper has already filled the cell, which accounts for the single
    // listener.
    const size_t shown = person->imageListenerCount();
    EXPECT_EQ(shown, 1u);
    for (int i = 0; i < 5; ++i) {
        c->reloadData();
        c->collectionView->layoutIfNeeded();
    }
    // Five more fills leave the count at 1; if each fill added a listener without dropping the old
    // one, it would reach 6.
    EXPECT_EQ(person->imageListenerCount(), shown);
    // The strip now shows other items in the same cells: nobody listens for the person.
    c->dataArray = {action("B"), action("C")};
    c->reloadData();
    c->collectionView->layoutIfNeeded();
    EXPECT_EQ(person->imageListenerCount(), 0u);
}

TEST_F(TVNCustomCollectionViewTest, TapsGoToTheDelegateOnlyWhenOneIsSet) {
    auto c = strip(375, {action("A"), action("B")});
    EXPECT_NO_THROW(c->collectionViewDidSelectItemAtIndexPath(*c->collectionView, {0, 1}));
    auto delegate = std::make_shared<RecordingDelegate>();
    // The controller is given a plain pointer, so the test keeps the delegate alive through its
    // own shared pointer while taps are sent.
    c->delegate = delegate.get();
    c->collectionViewDidSelectItemAtIndexPath(*c->collectionView, {0, 1});
    // Row 7 lies beyond the two items, so the tap is dropped and the history holds just the 1 from
    // the tap before.
    c->collectionViewDidSelectItemAtIndexPath(*c->collectionView, {0, 7});
    EXPECT_EQ(delegate->rows, std::vector<int64_t>{1});
}

}  // namespace
}  // namespace tovan
