#include "ui/NoRecordFoundTableViewCell.h"

#include "platform/base/Localization.h"
#include "shell/AppDelegateExtension.h"

namespace tovan {

using plat::Localization;
using plat::ui::Font;

NoRecordFoundTableViewCell::NoRecordFoundTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    noRecordFoundLable = std::make_shared<plat::ui::Label>(plat::ui::Rect{15, 5, 290, 20});
    noRecordFoundLable->numberOfLines = 0;
    loaderAcitvity = std::make_shared<plat::ui::ActivityIndicatorView>(plat::ui::ActivityIndicatorViewStyle::Gray);
    locationAcessLinkLable = std::make_shared<plat::ui::Label>(plat::ui::Rect{15, 25, 290, 20});
    heightNoRecordConstraint = std::make_shared<plat::ui::LayoutConstraint>("heightNoRecord", 20);
    contentView->addSubview(noRecordFoundLable);
    contentView->addSubview(loaderAcitvity);
    contentView->addSubview(locationAcessLinkLable);
    contentView->addConstraint(heightNoRecordConstraint);
    awakeFromNib();
}

void NoRecordFoundTableViewCell::awakeFromNib() {
    loaderAcitvity->stopAnimating();
    loaderAcitvity->hidden = true;
    noRecordFoundLable->font = Font::fontWithNameSize("FedraSansAltPro-Book", 14);
    locationAcessLinkLable->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    separatorInset = {};
    layoutMargins = {};
}

void NoRecordFoundTableViewCell::showActivityLoader() {
    userInteractionEnabled = false;
    loaderAcitvity->hidden = false;
    loaderAcitvity->startAnimating();
    noRecordFoundLable->hidden = true;
    locationAcessLinkLable->hidden = true;
}

void NoRecordFoundTableViewCell::updateNoHits() {
    loaderAcitvity->hidden = true;
    loaderAcitvity->stopAnimating();
    noRecordFoundLable->hidden = false;
    noRecordFoundLable->setText(Localization::localizedString("NO_ENTRIES_TEXT"));
    if (AppDelegateExtension::sharedManager().checkLocationPermission()) {
        heightNoRecordConstraint->constant = 40;
        locationAcessLinkLable->hidden = true;
        userInteractionEnabled = false;
    } else {
        heightNoRecordConstraint->constant = 20;
        locationAcessLinkLable->hidden = false;
        locationAcessLinkLable->setText(Localization::localizedString("SHOW_NEAR_BY_COMPANY_OPEN_LOCATION_TEXT"));
        userInteractionEnabled = true;
    }
}

void NoRecordFoundTableViewCell::searchMinimumTwoCharacter() {
    loaderAcitvity->hidden = true;
    loaderAcitvity->stopAnimating();
    locationAcessLinkLable->hidden = true;
    noRecordFoundLable->hidden = false;
    heightNoRecordConstraint->constant = 40;
    noRecordFoundLable->setText(Localization::localizedString("SEARCH_REQUIRED_MINIMUM_TWO_CHARACTER_TEXT"));
    userInteractionEnabled = true;
}

}  // namespace tovan
