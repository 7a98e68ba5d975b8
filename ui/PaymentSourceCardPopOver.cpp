#include "ui/PaymentSourceCardPopOver.h"

#include <algorithm>

#include "onboarding/CardInfoBO.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Localization.h"
#include "ui/CardInfoTablCell.h"

namespace tovan {

namespace {

using plat::ui::Rect;

constexpr double kPanelSideMargin = 15;
constexpr double kPanelTopLimit = 30;

}  // namespace

void PaymentSourceCardPopOver::designTableView(std::shared_ptr<CardInfoBO> selectedCard) {
    selectedCard_ = std::move(selectedCard);
    cards_ = CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray;
    const double w = frame.size.width, h = frame.size.height;
    const double n = double(cards_.size());

    backgroundView = std::make_shared<plat::ui::View>(Rect{0, 0, w, h});
    backgroundView->backgroundColor = plat::ui::Color::blackColor();
    backgroundView->alpha = 0.7;
    addSubview(backgroundView);
    backgroundButton = std::make_shared<plat::ui::Button>(Rect{0, 0, w, h});
    backgroundButton->accessibilityIdentifier = "dismissButton";
    std::weak_ptr<View> weak = weak_from_this();
    backgroundButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<PaymentSourceCardPopOver>(weak.lock())) self->dismissButton();
        },
        plat::ui::ControlEvents::TouchUpInside);
    addSubview(backgroundButton);

    // The panel sits near the bottom and grows upwards until it is 30 points from the top;
    // then its list scrolls.
    double panelHeight = kRowHeight * n + kRowHeight;
    if (panelHeight >= h + 45) panelHeight = h - 30;
    const double top = std::max(h - (kRowHeight * n + 61), kPanelTopLimit);
    const bool clamped = h - (kRowHeight * n + 61) < kPanelTopLimit;
    panelView = std::make_shared<plat::ui::View>(Rect{kPanelSideMargin, top, w - 2 * kPanelSideMargin, panelHeight});
    panelView->backgroundColor = plat::ui::Color::whiteColor();
    panelView->layer.cornerRadius = 5;
    addSubview(panelView);
    const double panelWidth = panelView->frame.size.width;

    titleLabel = std::make_shared<plat::ui::Label>(Rect{10, 0, panelWidth - 20, kRowHeight});
    titleLabel->setText(plat::Localization::localizedString("SELECT_PAYMENTCARD_TEXT"));
    accessibilityLabel = titleLabel->text();
    titleLabel->textColor = plat::ui::Color::blackColor();
    titleLabel->textAlignment = plat::ui::TextAlignment::Center;
    titleLabel->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 15);
    panelView->addSubview(titleLabel);

    cardTableView = std::make_shared<plat::ui::TableView>(Rect{0, kRowHeight, panelWidth, panelHeight - 38});
    cardTableView->backgroundColor.reset();
    cardTableView->separatorColor = plat::ui::Color::clearColor();
    cardTableView->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));
    cardTableView->rowHeight = kRowHeight;
    cardTableView->scrollEnabled = clamped;
    cardTableView->dataSource = this;
    cardTableView->delegate = this;
    panelView->addSubview(cardTableView);
    cardTableView->reloadData();
}

void PaymentSourceCardPopOver::dismissButton() {
    if (auto* owner = callBackSelectCard.as<PaymentSourceCardPopoverDisMissCardInfoView>()) owner->disMissCardInfoView();
}

bool PaymentSourceCardPopOver::accessibilityPerformEscape() {
    auto* owner = callBackSelectCard.as<PaymentSourceCardPopoverDisMissCardInfoView>();
    if (!owner) return false;
    owner->disMissCardInfoView();
    return true;
}

int64_t PaymentSourceCardPopOver::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return int64_t(cards_.size());
}

std::shared_ptr<plat::ui::TableViewCell> PaymentSourceCardPopOver::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CardInfoTablCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    const float width = float(tableView.frame.size.width);
    if (!cell) {
        cell = CardInfoTablCell::initWithStyleReuseIdentifierWithWidthWithHeight(
            plat::ui::TableViewCellStyle::Default, kCellIdentifier, width, float(kRowHeight));
    }
    const auto& card = cards_.at(size_t(indexPath.row));
    if (card) cell->updateCardInfoWithSeletedCardWithTableframeAndHeight(*card, selectedCard_.get(), width, float(kRowHeight));
    cell->backgroundColor.reset();
    return cell;
}

void PaymentSourceCardPopOver::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                               const plat::ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, false);
    if (indexPath.row < 0 || size_t(indexPath.row) >= cards_.size()) return;
    if (auto* owner = callBackSelectCard.as<PaymentSourceCardPopoverSelectCardDetail>())
        owner->selectCardDetail(cards_[size_t(indexPath.row)]);
}

}  // namespace tovan
