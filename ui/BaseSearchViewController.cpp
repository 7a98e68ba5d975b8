#include "ui/BaseSearchViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;

void BaseSearchViewController::loadView() {
    const Rect screen = plat::ui::Screen::mainScreen().bounds;
    auto root = std::make_shared<plat::ui::View>(screen);
    auto search = TVNSearchView::initWithFrame(Rect{0, 64, screen.size.width, 44});
    auto table = std::make_shared<plat::ui::TableView>(
        Rect{0, 108, screen.size.width, screen.size.height - 108});
    table->accessibilityIdentifier = "searchTable";
    table->delegate = this;
    root->addSubview(search);
    root->addSubview(table);
    searchView = search;
    searchTable = table;
    setView(root);
}

void BaseSearchViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    if (auto search = searchView.lock()) search->searchDelegate = this;
    auto cancel = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        plat::Localization::localizedString("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain,
        [this](plat::ui::BarButtonItem&) { cancelButtonClicked(); });
    navigationItem.setLeftBarButtonItem(cancel);
    if (auto* navigation = navigationController()) navigation->navigationBar()->exclusiveTouch = true;
    if (auto table = searchTable.lock()) {
        table->setTableFooterView(std::make_shared<plat::ui::View>());
        table->backgroundColor = Color::clearColor();
    }
    menuViewController = std::make_shared<TVNCustomCollectionViewController>();
    menuViewController->menuTitleColor = Color::blackColor();
    menuViewController->defaultmenuImageBorderColor = Color::clearColor();
}

void BaseSearchViewController::searchBarTextDidChange(plat::ui::TextField& textField) { searchList(textField.text()); }

void BaseSearchViewController::scrollViewDidScroll(plat::ui::ScrollView&) {
    hideKeyBoard();
    auto table = searchTable.lock();
    if (!table) return;
    if (table->contentOffset().y + table->frame.size.height >= table->contentSize.height + kNextPageOverscroll)
        callWebserviceNextRecord();
}

void BaseSearchViewController::cancelButtonClicked() { dismissViewControllerAnimatedCompletion(true); }

void BaseSearchViewController::hideKeyBoard() {
    if (auto search = searchView.lock()) search->hideKeyBoard();
}

}  // namespace tovan
