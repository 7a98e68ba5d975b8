#pragma once
#include <memory>

#include "platform/ui/TableView.h"
#include "shell/BaseViewViewController.h"
#include "ui/TVNCustomCollectionViewController.h"
#include "ui/TVNSearchView.h"

namespace tovan {

// Skeleton of the contact and merchant searches: the search field, a results table, the
// menu strip, Cancel, and a request for more results when the list is pulled 30 points past
// its end. Subclasses fill in searchList (what to do with the text) and
// callWebserviceNextRecord (fetch the next page); they guard against repeated fetches.
class BaseSearchViewController : public BaseViewViewController,
                                 public TVNSearchView_delegate,
                                 public plat::ui::TableViewDelegate,
                                 public plat::ui::TableViewHeightForRowAtIndexPath,
                                 public plat::ui::TableViewHeightForHeaderInSection {
public:
    static constexpr double kNextPageOverscroll = 30;

    // The storyboard scene: the search view on top, the results table below it.
    void loadView() override;
    void viewDidLoad() override;
    virtual void searchBarTextDidChange(plat::ui::TextField& textField);
    void searchList(const std::string& text) override {}
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 50; }
    double tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override { return 33; }
    void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
    virtual void callWebserviceNextRecord() {}
    virtual void cancelButtonClicked();
    void hideKeyBoard() override;
    void didReceiveMemoryWarning() override { BaseViewViewController::didReceiveMemoryWarning(); }

    std::weak_ptr<plat::ui::TableView> searchTable;
    std::weak_ptr<TVNSearchView> searchView;
    std::shared_ptr<TVNCustomCollectionViewController> menuViewController;
};

}  // namespace tovan
