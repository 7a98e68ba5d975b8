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

namespace plat::ui {

class CollectionView;
class CollectionViewLayout;

inline constexpr const char* CollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* CollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// A view a collection hands out again after it scrolled away (cells, headers, footers).
class CollectionReusableView : public View {
public:
    using View::View;
    std::string reuseIdentifier;
    virtual void prepareForReuse() {}
};

class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(Rect frame);

    std::shared_ptr<View> contentView;
    std::shared_ptr<View> backgroundView;
    std::shared_ptr<View> selectedBackgroundView;

    bool isSelected() const { return selected_; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // The base clears selection and highlight.
    void prepareForReuse() override;

    void layoutSubviews() override;
    std::optional<VisibleElement> visibleElement() const override;
    // A tap selects the item through the collection's delegate.
    bool driverTap() override;
    CollectionView* collectionView() const;

private:
    bool selected_ = false;
    bool highlighted_ = false;
};

enum class CollectionViewScrollDirection { Vertical, Horizontal };
enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom, Left, CenteredHorizontally, Right };

class CollectionViewLayout : public virtual Object {
public:
    virtual ~CollectionViewLayout() = default;
};

// Lines of items: each item gets its size, items of a line are separated by the interitem
// spacing and lines by the line spacing, inside the section's insets, with an optional
// header and footer per section. Items are packed from the leading edge.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    Size itemSize{50, 50};
    Size estimatedItemSize;
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    Size headerReferenceSize;
    Size footerReferenceSize;
    EdgeInsets sectionInset;
    CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;
};

class CollectionViewDataSource : public virtual Object {
public:
    virtual int64_t collectionViewNumberOfItemsInSection(CollectionView& collectionView, int64_t section) = 0;
    // Must return a cell from dequeueReusableCellWithReuseIdentifierForIndexPath.
    virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& collectionView,
                                                                                     const IndexPath& indexPath) = 0;
};
class NumberOfSectionsInCollectionView {
public:
    virtual int64_t numberOfSectionsInCollectionView(CollectionView& collectionView) = 0;
};
class CollectionViewViewForSupplementaryElementOfKindAtIndexPath {
public:
    virtual std::shared_ptr<CollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        CollectionView& collectionView, const std::string& kind, const IndexPath& indexPath) = 0;
};

class CollectionViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
    virtual void collectionViewDidHighlightItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
    virtual void collectionViewDidUnhighlightItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(CollectionView& collectionView, CollectionViewCell& cell,
                                                                 const IndexPath& indexPath) {}
    virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(CollectionView& collectionView,
                                                                      CollectionViewCell& cell,
                                                                      const IndexPath& indexPath) {}
};
class CollectionViewShouldSelectItemAtIndexPath {
public:
    virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) = 0;
};
class CollectionViewShouldDeselectItemAtIndexPath {
public:
    virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView& collectionView,
                                                             const IndexPath& indexPath) = 0;
};
class CollectionViewShouldHighlightItemAtIndexPath {
public:
    virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView& collectionView,
                                                              const IndexPath& indexPath) = 0;
};

// The flow layout's questions (the platform's flow-layout delegate); each one not answered
// takes the layout's own value.
class CollectionViewLayoutSizeForItemAtIndexPath {
public:
    virtual Size collectionViewLayoutSizeForItemAtIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                                            const IndexPath& indexPath) = 0;
};
class CollectionViewLayoutInsetForSectionAtIndex {
public:
    virtual EdgeInsets collectionViewLayoutInsetForSectionAtIndex(CollectionView& collectionView,
                                                                  CollectionViewLayout& layout, int64_t section) = 0;
};
class CollectionViewLayoutMinimumLineSpacingForSectionAtIndex {
public:
    virtual double collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                           CollectionViewLayout& layout,
                                                                           int64_t section) = 0;
};
class CollectionViewLayoutMinimumInteritemSpacingForSectionAtIndex {
public:
    virtual double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                                CollectionViewLayout& layout,
                                                                                int64_t section) = 0;
};
class CollectionViewLayoutReferenceSizeForHeaderInSection {
public:
    virtual Size collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView& collectionView,
                                                                     CollectionViewLayout& layout, int64_t section) = 0;
};
class CollectionViewLayoutReferenceSizeForFooterInSection {
public:
    virtual Size collectionViewLayoutReferenceSizeForFooterInSection(CollectionView& collectionView,
                                                                     CollectionViewLayout& layout, int64_t section) = 0;
};

// A grid of items laid out by a flow layout. Like the table, it keeps exactly the cells
// (and section headers and footers) that intersect its bounds as subviews and recycles the
// rest by reuse identifier. Cells must be registered before they are dequeued.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

    CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout);
    static std::shared_ptr<CollectionView> initWithFrameCollectionViewLayout(
        Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout);

    std::shared_ptr<CollectionViewFlowLayout> collectionViewLayout;
    Weak<CollectionViewDataSource> dataSource;
    CollectionViewDelegate* collectionDelegate() const { return delegate.as<CollectionViewDelegate>(); }
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    std::shared_ptr<View> backgroundView;

    void registerCellFactoryForCellWithReuseIdentifier(CellFactory factory, const std::string& identifier);
    template <class T>
    void registerClassForCellWithReuseIdentifier(const std::string& identifier) {
        registerCellFactoryForCellWithReuseIdentifier([] { return std::make_shared<T>(); }, identifier);
    }
    void registerNibForCellWithReuseIdentifier(CellFactory factory, const std::string& identifier) {
        registerCellFactoryForCellWithReuseIdentifier(std::move(factory), identifier);
    }
    void registerFactoryForSupplementaryViewOfKindWithReuseIdentifier(SupplementaryFactory factory,
                                                                      const std::string& kind,
                                                                      const std::string& identifier);
    // Raises NSInternalInconsistencyException when nothing is registered under the identifier.
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(const std::string& identifier,
                                                                                           const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
        const std::string& kind, const std::string& identifier, const IndexPath& indexPath);

    void reloadData();
    // The data source must already answer the new counts (else NSInternalInconsistencyException).
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    // Runs updates (inserts and deletes inside are applied together) and completion(true) at
    // the next turn of the main loop.
    void performBatchUpdatesCompletion(const std::function<void()>& updates, std::function<void(bool)> completion);

    int64_t numberOfSections();
    int64_t numberOfItemsInSection(int64_t section);
    Rect frameForItemAtIndexPath(const IndexPath& indexPath);  // the layout attributes' frame
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    void scrollToItemAtIndexPathAtScrollPositionAnimated(const IndexPath& indexPath,
                                                         CollectionViewScrollPosition position, bool animated);

    void deselectItemAtIndexPathAnimated(const IndexPath& indexPath, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const;

    // A person's tap on the item: highlight, should-select, deselection of the previous item,
    // select, did-select. A tap on a selected item of a multiple-selection collection deselects
    // it. False when nothing was selected.
    bool simulateTapItemAtIndexPath(const IndexPath& indexPath);

    void layoutSubviews() override;
    // A touch that ends where it began taps the item under it.
    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override;

private:
    struct Supplementary {
        std::string kind;
        int64_t section;
        auto operator<=>(const Supplementary&) const = default;
    };
    void ensureLoaded();
    void loadCounts(std::vector<int64_t>& counts);
    void computeLayout(const std::vector<int64_t>& counts);
    void tile();
    void recycle(const IndexPath& path, const std::shared_ptr<CollectionViewCell>& cell);
    bool validPath(const IndexPath& path) const;
    void flushPending();
    void applyUpdate(const std::vector<IndexPath>& deleted, const std::vector<IndexPath>& inserted);

    std::optional<Point> touchStart_;
    bool loaded_ = false;
    bool tiling_ = false;
    int batchDepth_ = 0;
    std::vector<IndexPath> pendingDeleted_, pendingInserted_;
    std::vector<int64_t> counts_;
    std::vector<std::vector<Rect>> itemFrames_;
    std::map<Supplementary, Rect> supplementaryFrames_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<Supplementary, std::shared_ptr<CollectionReusableView>> visibleSupplementary_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> reuseQueues_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, SupplementaryFactory> supplementaryFactories_;  // key: kind + "/" + identifier
    std::set<IndexPath> selected_;
};

}  // namespace plat::ui
