#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace plat::ui {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

// --- data source: the two required operations; each optional one is a small interface of
// its own, because whether the data source answers it changes what the table does. The
// table finds them with dynamic_cast on its data source and delegate, so a screen simply
// adds them to its bases. A screen that adopts several delegate protocols that share the
// scroll view's (tables and collections) inherits ScrollViewDelegate, if it names it at all,
// as `public virtual`.
class TableViewDataSource : public virtual Object {
public:
    virtual int64_t tableViewNumberOfRowsInSection(TableView& tableView, int64_t section) = 0;
    // Must return a cell (the table raises otherwise), usually from dequeue.
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tableView,
                                                                          const IndexPath& indexPath) = 0;
};
// Not answered: one section.
class NumberOfSectionsInTableView {
public:
    virtual int64_t numberOfSectionsInTableView(TableView& tableView) = 0;
};
class TableViewTitleForHeaderInSection {
public:
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView& tableView, int64_t section) = 0;
};
class TableViewTitleForFooterInSection {
public:
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView& tableView, int64_t section) = 0;
};
// Not answered: every row may be edited (when the data source commits edits at all).
class TableViewCanEditRowAtIndexPath {
public:
    virtual bool tableViewCanEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};
// Not answered: rows cannot be swiped to delete.
class TableViewCommitEditingStyleForRowAtIndexPath {
public:
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView& tableView, TableViewCellEditingStyle style,
                                                              const IndexPath& indexPath) = 0;
};

// --- delegate: notifications are plain virtuals that do nothing; optional answers are
// small interfaces.
class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual void tableViewDidSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual void tableViewDidDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                           const IndexPath& indexPath) {}
    virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                                const IndexPath& indexPath) {}
    virtual void tableViewWillDisplayHeaderViewForSection(TableView& tableView, View& view, int64_t section) {}
    virtual void tableViewWillDisplayFooterViewForSection(TableView& tableView, View& view, int64_t section) {}
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual void tableViewWillBeginEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(TableView& tableView, const std::optional<IndexPath>& indexPath) {}
};
// Not answered: rowHeight.
class TableViewHeightForRowAtIndexPath {
public:
    virtual double tableViewHeightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};
// Not answered: sectionHeaderHeight when the section has a header title or view, else none
// in the plain style.
class TableViewHeightForHeaderInSection {
public:
    virtual double tableViewHeightForHeaderInSection(TableView& tableView, int64_t section) = 0;
};
class TableViewHeightForFooterInSection {
public:
    virtual double tableViewHeightForFooterInSection(TableView& tableView, int64_t section) = 0;
};
// Not answered (or null): a header showing the data source's title, if any.
class TableViewViewForHeaderInSection {
public:
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView& tableView, int64_t section) = 0;
};
class TableViewViewForFooterInSection {
public:
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView& tableView, int64_t section) = 0;
};
// May redirect the selection to another row, or refuse it (nullopt).
class TableViewWillSelectRowAtIndexPath {
public:
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView& tableView,
                                                                       const IndexPath& indexPath) = 0;
};
class TableViewWillDeselectRowAtIndexPath {
public:
    virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView& tableView,
                                                                         const IndexPath& indexPath) = 0;
};
// False: the touch neither highlights nor selects the row.
class TableViewShouldHighlightRowAtIndexPath {
public:
    virtual bool tableViewShouldHighlightRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};
// Not answered: delete.
class TableViewEditingStyleForRowAtIndexPath {
public:
    virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) = 0;
};
// Not answered: "Delete".
class TableViewTitleForDeleteConfirmationButtonForRowAtIndexPath {
public:
    virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) = 0;
};

// A list of sections of rows. The table asks its data source for counts and cells and its
// delegate for heights and headers when data is (re)loaded, and keeps as subviews exactly
// the cells, headers and footers that intersect its bounds; rows that scroll out hand their
// cell to the reuse queue of its identifier, where dequeue finds it again (after
// prepareForReuse). Row rectangles are in content coordinates (the table's bounds).
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    static std::shared_ptr<TableView> initWithFrameStyle(Rect frame, TableViewStyle style);
    ~TableView() override;

    const TableViewStyle style;
    Weak<TableViewDataSource> dataSource;
    // The delegate is the scroll view's `delegate`; table calls reach it when it is a
    // TableViewDelegate.
    TableViewDelegate* tableDelegate() const { return delegate.as<TableViewDelegate>(); }

    double rowHeight = 44;
    double sectionHeaderHeight = 22;
    double sectionFooterHeight = 22;
    double estimatedRowHeight = 0;
    TableViewCellSeparatorStyle separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor;
    EdgeInsets separatorInset{0, 15, 0, 0};
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    std::shared_ptr<View> backgroundView;

    // Header and footer of the whole table, laid out above the first and below the last section.
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // Cells by reuse identifier.
    void registerCellFactoryForCellReuseIdentifier(CellFactory factory, const std::string& identifier);
    // The platform's class registration: T is made with (TableViewCellStyle::Default, identifier).
    template <class T>
    void registerClassForCellReuseIdentifier(const std::string& identifier) {
        registerCellFactoryForCellReuseIdentifier(
            [](const std::string& id) { return std::make_shared<T>(TableViewCellStyle::Default, id); }, identifier);
    }
    // A layout file's cell: the factory builds it as the file would.
    void registerNibForCellReuseIdentifier(CellFactory factory, const std::string& identifier) {
        registerCellFactoryForCellReuseIdentifier(std::move(factory), identifier);
    }
    // A queued cell (after prepareForReuse), else a new one from the registration, else null.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // As above, but raises NSInternalInconsistencyException when nothing is registered.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                 const IndexPath& indexPath);

    // Data.
    void reloadData();
    void reloadRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    // The data source must already answer the new counts; a mismatch raises
    // NSInternalInconsistencyException as the platform does. Between beginUpdates and
    // endUpdates deletions use the old indexes and insertions the new ones.
    void insertRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();

    int64_t numberOfSections();
    int64_t numberOfRowsInSection(int64_t section);

    // Geometry (content coordinates).
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    Rect rectForHeaderInSection(int64_t section);
    Rect rectForFooterInSection(int64_t section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::vector<IndexPath> indexPathsForRowsInRect(Rect rect);

    // What is on screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);  // null when not visible
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();                        // in row order
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::shared_ptr<View> headerViewForSection(int64_t section);

    void scrollToRowAtIndexPathAtScrollPositionAnimated(const IndexPath& indexPath, TableViewScrollPosition position,
                                                        bool animated);

    // Selection made by code: no delegate calls, as on the platform.
    void selectRowAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                    TableViewScrollPosition position);
    void deselectRowAtIndexPathAnimated(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;

    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditingAnimated(editing, false); }
    void setEditingAnimated(bool editing, bool animated);

    // --- what a person does (the driver and tests) ---
    // A tap on the row: highlight, will-select, deselection of the previous row, select,
    // did-select, as a touch would. A tap while a row shows its delete button only hides it.
    // False when the tap selected nothing.
    bool simulateTapRowAtIndexPath(const IndexPath& indexPath);
    // A tap on the accessory button of the row.
    void simulateTapAccessoryButtonForRowAtIndexPath(const IndexPath& indexPath);
    // A horizontal swipe on the row: uncovers the delete button when the data source commits
    // edits, may edit the row and the delegate's style is delete. True when it shows.
    bool simulateSwipeToDeleteRowAtIndexPath(const IndexPath& indexPath);
    // The row whose delete button is showing, and the button's title.
    std::optional<IndexPath> indexPathForSwipedRow() const { return swipedRow_; }
    std::string deleteConfirmationTitle();
    // A tap on the uncovered delete button: commits the delete through the data source.
    bool simulateTapDeleteConfirmation();
    // Scrolls (drag without flick) so that the row is in view; the visible cells follow.
    void simulateScrollToRow(const IndexPath& indexPath);

    void layoutSubviews() override;
    std::optional<VisibleElement> visibleElement() const override { return std::nullopt; }
    // A horizontal swipe that reaches the table through the responder chain: leftwards on a
    // row uncovers its delete button, rightwards hides it.
    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override;

private:
    struct Section {
        int64_t rows = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowHeights;
        double y = 0;  // top of the header
        double height() const;
    };
    struct Update {
        std::vector<IndexPath> deleted;
        std::vector<IndexPath> inserted;
    };

    void ensureLoaded();
    void loadCounts(std::vector<int64_t>& counts);
    void computeGeometry(const std::vector<int64_t>& counts);
    // Recomputes the geometry for the current counts and tiles.
    void relayout();
    void replaceTableView(std::shared_ptr<View>& slot, std::shared_ptr<View> view);
    void tile();
    void recycle(const IndexPath& path, const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<View> makeHeaderFooter(int64_t section, bool header);
    std::optional<std::string> sectionTitle(int64_t section, bool header);
    bool hasHeaderContent(int64_t section, bool header);
    void flushPending();
    void applyUpdate(const Update& update);
    void endSwipe();
    void hideDeleteButton(const IndexPath& path);
    bool validPath(const IndexPath& path) const;

    bool loaded_ = false;
    bool tiling_ = false;
    bool editing_ = false;
    int updateDepth_ = 0;
    Update pending_;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int64_t, std::shared_ptr<View>> headers_;
    std::map<int64_t, std::shared_ptr<View>> footers_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuseQueues_;
    std::map<std::string, CellFactory> factories_;
    std::set<IndexPath> selected_;
    std::optional<IndexPath> swipedRow_;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::optional<Point> touchStart_;
};

}  // namespace plat::ui
