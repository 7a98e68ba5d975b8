/*
 * Builds a plain list screen with a centred note below its rows. viewDidLoad fills
 * loginListOfSetting and then creates the table, with the screen as its data source and delegate.
 * The row count and the cell texts both come from that vector, so adding an entry there is enough
 * to add a row.
 */
#include "profile/settings/SettingLoginViewController.h"

#include "core/Localized.h"
#include "ui/BaseTableViewCell.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;

SettingLoginViewController::SettingLoginViewController() { storyboardIdentifier = "SettingLoginViewController"; }

void SettingLoginViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(L("LOGIN_SETTINGS_TITLE"));
    view()->backgroundColor = Color::rgb255(244, 247, 251);
    // Filled before the table is created and reloaded, because the data source methods read it as
    // soon as the table asks for rows.
    loginListOfSetting = {L("CHANGE_PIN_CODE_TEXT"), L("LOG_ON_USING_TOUCH_ID_TEXT")};
    const auto bounds = view()->bounds();
    loginOfSettingTVC = plat::ui::TableView::initWithFrameStyle(bounds, plat::ui::TableViewStyle::Plain);
    loginOfSettingTVC->backgroundColor = Color::clearColor();
    loginOfSettingTVC->dataSource = this;
    loginOfSettingTVC->delegate = this;
    const double width = bounds.size.width;
    auto footer = std::make_shared<plat::ui::View>(plat::ui::Rect{0, 0, width, 30});
    footer->addSubview(makeClearLabel({10, 0, width - 20, 30}, L("Lorum Ipsum Text"), plat::ui::TextAlignment::Center,
                                      Color::rgb255(178, 175, 172), Font::fontWithNameSize("FedraSansStd-Light", 12)));
    // As the table's own footer, and not a section's, the note follows the last row and scrolls
    // with the list. At a width of 320 its label is 300 wide, with 10 points free on either side.
    loginOfSettingTVC->setTableFooterView(footer);
    view()->addSubview(loginOfSettingTVC);
    loginOfSettingTVC->reloadData();
}

int64_t SettingLoginViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(loginListOfSetting.size());
}

std::shared_ptr<plat::ui::TableViewCell> SettingLoginViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    constexpr const char* kIdentifier = "tableCellIndifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    // One identifier serves all rows because they differ only in their text, which is set again
    // below on each call.
    if (!cell) cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, kIdentifier);
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::Gray;
    cell->accessoryType = plat::ui::TableViewCellAccessoryType::DisclosureIndicator;
    // at() throws for a row outside the vector, so the row count must keep coming from the same
    // vector's size.
    cell->textLabel()->setText(loginListOfSetting.at(size_t(indexPath.row)));
    return cell;
}

void SettingLoginViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                   const plat::ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

}  // namespace tovan
