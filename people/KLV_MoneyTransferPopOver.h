#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "people/KLV_MoneyTransferPopOver_delegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

namespace tovan {

// The money actions that drop down over a conversation: titles with icons on a blurred strip
// at the top, over a backdrop that closes the menu when tapped. It knows nothing of payments:
// it reports the chosen row, or a tap outside the list, to its owner, who closes it. Main thread.
class KLV_MoneyTransferPopOver : public plat::ui::View,
                                 public plat::ui::TableViewDataSource,
                                 public plat::ui::TableViewDelegate,
                                 public plat::ui::TableViewHeightForRowAtIndexPath {
public:
    static constexpr const char* kCellIdentifier = "tableCellIndifier";
    static constexpr double kBlurAlpha = 0.747021;

    explicit KLV_MoneyTransferPopOver(plat::ui::Rect frame) : View(frame) {}
    ~KLV_MoneyTransferPopOver() override;

    std::vector<std::string> arrListOfRecordForPopover;  // titles, localised by the caller
    std::vector<std::string> arrListImages;             // image names, one per row
    double cellHeight = 0;                               // the whole list; rows share it equally
    std::shared_ptr<plat::ui::VisualEffectView> visualEffectView;  // the blur strip behind the list
    bool lessIos8 = false;                               // the caller dims the backdrop less
    // Not owned: the owner sets it after building and clears it before removing the pop-over.
    plat::ui::Weak<KLV_MoneyTransferPopOver_delegate> callBackPopover;
    std::shared_ptr<plat::ui::TableView> tblPopOver;
    std::shared_ptr<plat::ui::ImageView> imgBackground;
    // The backdrop's button, above the backdrop and below the list.
    std::shared_ptr<plat::ui::Button> dismissButton;

    // Builds the pop-over: the titles with their images in a list `height` points high.
    void designPopOverScreenWithImageDataWithHeightOfPopover(std::vector<std::string> titles,
                                                              std::vector<std::string> images, double height);
    void btnTouchToDismissview();
    // Sets the blur strip's alpha.
    void sliderValueChange(double value);

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
        plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
};

}  // namespace tovan
