#pragma once
#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// The empty-state row of the merchant search, in one of three states: loading, no hits
// (with the link to the location settings when location is not permitted) and "type at
// least two characters".
class NoRecordFoundTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "NoRecordFoundcell";

    explicit NoRecordFoundTableViewCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                                        std::string reuseIdentifier = kReuseIdentifier);

    void awakeFromNib();
    void showActivityLoader();
    void updateNoHits();
    void searchMinimumTwoCharacter();

    std::shared_ptr<plat::ui::Label> noRecordFoundLable;
    std::shared_ptr<plat::ui::ActivityIndicatorView> loaderAcitvity;
    std::shared_ptr<plat::ui::Label> locationAcessLinkLable;
    std::shared_ptr<plat::ui::LayoutConstraint> heightNoRecordConstraint;
    plat::ui::EdgeInsets layoutMargins{8, 8, 8, 8};
};

}  // namespace tovan
