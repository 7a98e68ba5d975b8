#pragma once
#include <memory>

#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "ui/BaseTableViewCell.h"
#include "ui/LazypicView.h"

namespace tovan {

class P2BMerchantInfo;
class P2pUser;

inline constexpr const char* kSearchListCellIdentifier = "searchList";

// A row of the contact and merchant searches: a round picture, the name, a line that
// identifies the person or merchant, and the merchant's distance.
class TovanSearchTableViewCell : public BaseTableViewCell {
public:
    explicit TovanSearchTableViewCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                                      std::string reuseIdentifier = kSearchListCellIdentifier);

    std::shared_ptr<LazypicView> image;
    std::shared_ptr<plat::ui::Label> searchName;
    std::shared_ptr<plat::ui::Label> searchIdentification;
    std::shared_ptr<plat::ui::Label> searchLocationDistance;
    // The picture listener this cell added to the person it shows; released when the cell
    // is filled again.
    std::shared_ptr<void> pictureListener;

    // A contact shows its address-book photo; another person its server picture once it has
    // arrived, only while the cell still shows that person's row.
    void updateP2pUserCellWithIndexAndLastCell(P2pUser& person, const plat::ui::IndexPath& indexPath, bool lastCell);
    void updateP2BMerchantCellAndLastCell(const P2BMerchantInfo& merchant, bool lastCell);
    // Full-width separator for the last row of a section, else inset by 10 points.
    void startSeparetorLinefomeOirgin(bool fromOrigin);
};

inline constexpr const char* kSearchHeaderCellIdentifier = "HeaderCell";

// The title of a section of the searches, with a separator line along its bottom edge.
class SearchHeaderTableCell : public plat::ui::TableViewCell {
public:
    explicit SearchHeaderTableCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                                   std::string reuseIdentifier = kSearchHeaderCellIdentifier);

    std::shared_ptr<plat::ui::Label> headerDataLable;
    std::shared_ptr<plat::ui::ImageView> separatorLineImage;

    void showSeparatorImage() { separatorLineImage->hidden = false; }
    void hideSeparatorImage() { separatorLineImage->hidden = true; }
};

}  // namespace tovan
