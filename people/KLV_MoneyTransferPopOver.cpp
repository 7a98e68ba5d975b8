/*
 * Lays out a drop-down menu over its whole frame and serves its own table as data source and
 * delegate. The design call stores the titles, images and list height, then stacks background,
 * dismiss button, blur strip and table in that order, so taps on the list reach the table and taps
 * outside it reach the button. Both kinds of tap go out through callBackPopover, to whichever
 * optional interface the owner implements. The frame must be set before the design call, which
 * sizes the subviews from it.
 */
#include "people/KLV_MoneyTransferPopOver.h"

#include "ui/PopoverTableViewCell.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;

// The table is shared and may outlive this object, so its references back to it are cut here.
KLV_MoneyTransferPopOver::~KLV_MoneyTransferPopOver() {
    arrListOfRecordForPopover.clear();
    arrListImages.clear();
    if (tblPopOver) {
        tblPopOver->dataSource = nullptr;
        tblPopOver->delegate = nullptr;
    }
}

void KLV_MoneyTransferPopOver::designPopOverScreenWithImageDataWithHeightOfPopover(std::vector<std::string> titles,
                                                                                   std::vector<std::string> images,
                                                                                   double height) {
    const double w = frame.size.width, h = frame.size.height;
    cellHeight = height;
    arrListOfRecordForPopover = std::move(titles);
    arrListImages = std::move(images);

    imgBackground = std::make_shared<plat::ui::ImageView>(Rect{0, 0, w, h});
    addSubview(imgBackground);

    dismissButton = std::make_shared<plat::ui::Button>(Rect{0, 0, w, h});
    dismissButton->exclusiveTouch = true;
    dismissButton->accessibilityIdentifier = "dismissPopover";
    // This view holds the button, so a strong capture would form a cycle. The weak pointer is
    // empty unless a shared_ptr already owns the pop-over when it is designed; taps on the
    // backdrop would then do nothing.
    std::weak_ptr<View> weak = weak_from_this();
    dismissButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<KLV_MoneyTransferPopOver>(weak.lock())) self->btnTouchToDismissview();
        },
        plat::ui::ControlEvents::TouchUpInside);
    addSubview(dismissButton);

    // The strip blurs the person's header and the thread under it, so nothing there reads
    // through the list's rows.
    visualEffectView =
        std::make_shared<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::ExtraLight, Rect{0, 0, w, height});
    visualEffectView->backgroundColor = Color::whiteColor();
    visualEffectView->alpha = kBlurAlpha;
    addSubview(visualEffectView);

    tblPopOver = std::make_shared<plat::ui::TableView>(Rect{0, 0, w, height});
    tblPopOver->dataSource = this;
    tblPopOver->delegate = this;
    // The rows divide the table's height exactly, so there is nothing to scroll to.
    tblPopOver->scrollEnabled = false;
    tblPopOver->separatorColor = Color::rgba(0, 0, 0, 0.5);
    tblPopOver->backgroundColor.reset();
    addSubview(tblPopOver);
    // Comes after the titles and height are stored, since the row count and row height are read
    // from them.
    tblPopOver->reloadData();
}

void KLV_MoneyTransferPopOver::btnTouchToDismissview() {
    if (auto* owner = callBackPopover.as<KLV_MoneyTransferPopOverDismissPopover>()) owner->dismissPopover();
}

// Has no effect before the design call: there is no strip yet, and the value is not kept for
// later.
void KLV_MoneyTransferPopOver::sliderValueChange(double value) {
    if (visualEffectView) visualEffectView->alpha = value;
}

int64_t KLV_MoneyTransferPopOver::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return int64_t(arrListOfRecordForPopover.size());
}

double KLV_MoneyTransferPopOver::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    // A list 132 points high with three titles gives rows of 44; the empty check avoids dividing
    // by zero.
    return arrListOfRecordForPopover.empty() ? 0 : cellHeight / double(arrListOfRecordForPopover.size());
}

std::shared_ptr<plat::ui::TableViewCell> KLV_MoneyTransferPopOver::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PopoverTableViewCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = PopoverTableViewCell::initWithStyleReuseIdentifierWithWidthWithHeightFromScreen(
            plat::ui::TableViewCellStyle::Default, kCellIdentifier, float(ViewHelpers::applicationWindowWidth()),
            float(tableViewHeightForRowAtIndexPath(tableView, indexPath)), 1);
    }
    const auto row = size_t(indexPath.row);
    cell->lblPopOverList->setText(row < arrListOfRecordForPopover.size() ? arrListOfRecordForPopover[row] : "");
    // The row count follows the titles alone, so the image list is checked separately: with three
    // titles and two images, row 2 gets an empty name instead of a read past the end.
    ViewHelpers::showImageNamed(*cell->imgPopList, row < arrListImages.size() ? arrListImages[row] : "");
    cell->backgroundColor.reset();
    return cell;
}

void KLV_MoneyTransferPopOver::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                const plat::ui::IndexPath& indexPath) {
    // Clears the highlight before the owner is told, because the owner may close the pop-over from
    // within that call.
    tableView.deselectRowAtIndexPathAnimated(indexPath, false);
    if (auto* owner = callBackPopover.as<KLV_MoneyTransferPopOverTableViewDidselectIndexpath>())
        owner->tableViewDidselectIndexpath(indexPath.row);
}

}  // namespace tovan
