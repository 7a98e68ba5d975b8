/*
 * Exercises a card picker against the shared customer profile: cards are put in the profile's
 * list, a picker is opened on it, and its frames, rows and answers to taps are read back. The
 * order matters, because the picker keeps the list it was opened with, so withCards has to run
 * before open. Row lookups and row taps call the picker's table methods directly with an index
 * path instead of sending touches. Two small owner types receive the answers, one of them able to
 * take only the selection.
 */
#include <gtest/gtest.h>

#include "onboarding/CardInfoBO.h"
#include "onboarding/CustomerProfile.h"
#include "platform/ui/TableView.h"
#include "tests/support/TovanTest.h"
#include "ui/CardInfoTablCell.h"
#include "ui/PaymentSourceCardPopOver.h"

namespace {

using plat::ui::IndexPath;
using plat::ui::Point;
using plat::ui::Rect;
using tovan::CardInfoBO;
using tovan::CardInfoTablCell;
using tovan::PaymentSourceCardPopOver;

std::shared_ptr<CardInfoBO> card(const std::string& id, const std::string& alias, const std::string& number) {
    auto c = std::make_shared<CardInfoBO>();
    c->strCardId = id;
    c->strCardAliasName = alias;
    c->strCardNumber = number;
    c->strCardType = "VISA";
    return c;
}

// An owner that records what the picker tells it; either answer can be left out.
struct Owner : tovan::PaymentSourceCardPopoverSelectCardDetail, tovan::PaymentSourceCardPopoverDisMissCardInfoView {
    void selectCardDetail(const std::shared_ptr<CardInfoBO>& c) override { selected.push_back(c); }
    void disMissCardInfoView() override { ++dismissed; }
    std::vector<std::shared_ptr<CardInfoBO>> selected;
    int dismissed = 0;
};
// Implements one of the two answer interfaces, so the picker must check for each answer separately
// before it calls it.
struct SelectOnlyOwner : tovan::PaymentSourceCardPopoverSelectCardDetail {
    void selectCardDetail(const std::shared_ptr<CardInfoBO>&) override { ++selected; }
    int selected = 0;
};

class CardPicker : public tovan::test::TovanTest {
protected:
    static constexpr double kWidth = 320, kHeight = 568;

    // Refills the list of the shared profile, clearing it first so that the count is exact. Ids
    // run from 5001 and the last two digits from 10: the second card is 5002 and its number ends
    // in 11.
    void withCards(size_t count) {
        auto& cards = tovan::CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray;
        cards.clear();
        for (size_t i = 0; i < count; ++i) cards.push_back(card(std::to_string(5001 + i), "Kort", "4571XXXXXXXX12" + std::to_string(10 + i)));
    }
    std::shared_ptr<PaymentSourceCardPopOver> open(std::shared_ptr<CardInfoBO> selected) {
        auto picker = std::make_shared<PaymentSourceCardPopOver>(Rect{0, 0, kWidth, kHeight});
        picker->designTableView(std::move(selected));
        // Frames are read straight after this, so the layout is forced here instead of being left
        // for a later pass.
        picker->layoutIfNeeded();
        return picker;
    }
    static std::shared_ptr<CardInfoTablCell> row(PaymentSourceCardPopOver& picker, int64_t index) {
        return std::dynamic_pointer_cast<CardInfoTablCell>(
            picker.tableViewCellForRowAtIndexPath(*picker.cardTableView, IndexPath::indexPathForRowInSection(index, 0)));
    }
    static void tapRow(PaymentSourceCardPopOver& picker, int64_t index) {
        picker.tableViewDidSelectRowAtIndexPath(*picker.cardTableView, IndexPath::indexPathForRowInSection(index, 0));
    }
};

TEST_F(CardPicker, PanelSitsAtTheBottomAndGrowsUpToThirtyPointsFromTheTopThenScrolls) {
    struct Case {
        size_t cards;
        Rect panel;
        bool scrolls;
    };
    // The panel is 46 points per card plus 46, and it ends 15 above the bottom edge. One card
    // gives 46 + 46 = 92 with its top at 568 - 92 - 15 = 461, which is kHeight - 107; three cards
    // give 184 and kHeight - 199.
    const std::vector<Case> cases = {
        {1, {15, kHeight - 107, kWidth - 30, 92}, false},
        {3, {15, kHeight - 199, kWidth - 30, 184}, false},
        // 46 * 11 + 61 = 567: the top would be 1 point from the top edge; it stops at 30.
        {11, {15, 30, kWidth - 30, 552}, true},
        // 46 * 13 + 46 = 644 reaches the height plus 45: the panel shrinks to the height minus 30.
        {13, {15, 30, kWidth - 30, kHeight - 30}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        withCards(c.cards);
        auto picker = open(nullptr);
        EXPECT_EQ(picker->panelView->frame, c.panel);
        EXPECT_EQ(picker->cardTableView->frame, (Rect{0, 46, c.panel.size.width, c.panel.size.height - 38}));
        EXPECT_EQ(picker->cardTableView->scrollEnabled, c.scrolls);
        EXPECT_EQ(picker->cardTableView->numberOfRowsInSection(0), int64_t(c.cards));
        EXPECT_EQ(picker->backgroundView->alpha, 0.7);
        EXPECT_EQ(picker->backgroundButton->frame, (Rect{0, 0, kWidth, kHeight}));
    }
}

TEST_F(CardPicker, RowsShowAliasWithLastTwoDigitsAndTickTheSelectedCardOnly) {
    withCards(2);
    auto& cards = tovan::CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray;
    cards.push_back(card("6001", "Reise", ""));
    // Only the id ties this object to the card in row 1, so a comparison of pointers or aliases
    // would tick nothing.
    auto selectedCopy = card("5002", "other object, same id", "");
    auto picker = open(selectedCopy);
    EXPECT_EQ(row(*picker, 0)->lblCardNumber->text(), "Kort x.xx10");
    EXPECT_TRUE(row(*picker, 0)->imgCheckMark->hidden);
    EXPECT_FALSE(row(*picker, 1)->imgCheckMark->hidden) << "ticked by id";
    EXPECT_EQ(row(*picker, 2)->lblCardNumber->text(), "Reise") << "no number: the alias alone";
    EXPECT_EQ(row(*picker, 0)->imgCard->imageName, "logo_visa_small");

    auto none = open(nullptr);
    for (int64_t i = 0; i < 3; ++i) EXPECT_TRUE(row(*none, i)->imgCheckMark->hidden);
}

TEST_F(CardPicker, ListIsACopyTakenWhenBuilt) {
    withCards(2);
    auto picker = open(nullptr);
    // The profile now holds five cards, but the open picker must go on showing the two it started
    // with, or its rows and its taps could disagree.
    withCards(5);
    EXPECT_EQ(picker->cards().size(), 2u);
    EXPECT_EQ(picker->tableViewNumberOfRowsInSection(*picker->cardTableView, 0), 2);
}

TEST_F(CardPicker, ReportsTapsToAnOwnerThatAnswersAndNeverClosesItself) {
    withCards(2);
    auto picker = open(nullptr);
    auto parent = std::make_shared<plat::ui::View>(Rect{0, 0, kWidth, kHeight});
    parent->addSubview(picker);
    Owner owner;
    picker->callBackSelectCard = &owner;

    tapRow(*picker, 1);
    ASSERT_EQ(owner.selected.size(), 1u);
    EXPECT_EQ(owner.selected[0]->strCardId, "5002");
    // The row does not stay highlighted after its tap has been reported.
    EXPECT_FALSE(picker->cardTableView->indexPathForSelectedRow());

    // The title is inside the panel: a tap there reaches neither the rows nor the backdrop.
    const Point onTitle = picker->panelView->convertPointToView({40, 20}, picker.get());
    // The backdrop button covers the whole picker, so this holds only while the panel lies above
    // it. Point {40, 20} is in the panel's first 46 points, above the table.
    EXPECT_NE(picker->hitTest(onTitle), picker->backgroundButton);
    // With two cards the panel is 138 high and starts at x 15, y 415, so this point is on the
    // backdrop.
    const Point outside{5, 5};
    EXPECT_EQ(picker->hitTest(outside), picker->backgroundButton);
    picker->backgroundButton->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    EXPECT_EQ(owner.dismissed, 1);
    EXPECT_EQ(picker->superview(), parent.get()) << "only the owner removes the picker";

    // An owner without the dismiss answer, and no owner at all, are left alone.
    SelectOnlyOwner selectOnly;
    picker->callBackSelectCard = &selectOnly;
    picker->dismissButton();
    tapRow(*picker, 0);
    EXPECT_EQ(selectOnly.selected, 1);
    {
        // This owner is destroyed while the picker is still set to it. The tap and the dismissal
        // that follow must find no owner instead of calling a dead object.
        Owner gone;
        picker->callBackSelectCard = &gone;
    }
    tapRow(*picker, 0);
    picker->dismissButton();
    // The first owner was replaced, so the later taps did not reach it and its count is still that
    // of the first tap.
    EXPECT_EQ(owner.selected.size(), 1u);
}

}  // namespace
