/*
 * Builds a balance row once, in its constructor: an icon and title at the top, a progress bar on a
 * rounded track, and three amount labels. The bar's length comes from fillFor, which turns two
 * optional decimals into a fraction, while the labels print the same decimals as currency.
 * Positions are computed from the width of the given frame, so a row for another width has to be
 * built anew. No method here updates a row after construction, but its views are public and can be
 * changed from outside.
 */
#include "profile/BalanceStatusTableViewCell.h"

#include <cmath>
#include <cstdlib>

#include "core/Localized.h"
#include "ui/BaseTableViewCell.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// Converts both decimals through their text to float and divides. 250 against 1000 gives 0.25,
// while 1200 against 1000 gives 1.2 and is cut to 1.
double BalanceStatusTableViewCell::fillFor(const std::optional<plat::Decimal>& amount,
                                           const std::optional<plat::Decimal>& limit) {
    if (!amount || !limit || amount->isNaN() || limit->isNaN()) return 0;
    // Single precision is enough for a bar.
    const float a = std::strtof(amount->toString().c_str(), nullptr);
    const float l = std::strtof(limit->toString().c_str(), nullptr);
    // The amount is tested before the limit, so 0 over 0 gives an empty bar; with the two tests
    // swapped it would give a full one.
    if (a <= 0) return 0;
    if (l <= 0) return 1;
    const float fill = a / l;
    return std::isfinite(fill) ? std::min(1.0f, fill) : 0.0;
}

BalanceStatusTableViewCell::BalanceStatusTableViewCell(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, Rect frame, const std::string& image,
    const std::string&, const std::optional<plat::Decimal>& currentAmount, const plat::Decimal& initialAmount,
    const std::optional<plat::Decimal>& totalAmount, Color barColor, const std::string& title, Color unfilledColor,
    Color trackColor)
    : TableViewCell(style, reuseIdentifier) {
    const double x = frame.origin.x;
    const double width = frame.size.width;
    // Takes only x and width from the given frame. The height of 100 has to agree with what the
    // table's delegate returns for a bar row.
    this->frame = Rect{x, 0, width, 100};
    transactionTypeImage = std::make_shared<plat::ui::ImageView>(Rect{10, 20, 24, 24});
    ViewHelpers::showImageNamed(*transactionTypeImage, image);
    transactionLabel = makeClearLabel({39, 0, 110, 60}, title, plat::ui::TextAlignment::Left, Color::blackColor(),
                                      Font::fontWithNameSize("FedraSansStd-Medium", 15));
    transactionLabel->adjustsFontSizeToFitWidth = true;
    progressBarView = std::make_shared<plat::ui::View>(Rect{10, 50, width - 20, 20});
    progressBarView->backgroundColor = trackColor;
    progressBarView->layer.cornerRadius = 10;
    progressBar = std::make_shared<plat::ui::ProgressView>();
    // These coordinates are relative to progressBarView, not to the cell. At width 320 the track
    // is 300 wide and the bar 280, which leaves 10 at both rounded ends.
    progressBar->frame = Rect{10, 10, width - 40, 2};
    progressBar->progressTintColor = barColor;
    progressBar->trackTintColor = unfilledColor;
    progressBar->setProgressAnimated(fillFor(currentAmount, totalAmount), true);
    progressBarView->addSubview(progressBar);
    const auto amountText = [](const std::optional<plat::Decimal>& value, bool fraction) {
        // A missing amount is printed as a default Decimal, so its label still shows a figure with
        // its unit.
        const plat::Decimal shown = value.value_or(plat::Decimal());
        return (fraction ? Utils::convertCurrencyToLocale(shown) : Utils::convertCurrencyToLocaleWithoutFraction(shown)) +
               " kr";
    };
    // Placed from the right edge: at width 320 it runs from 250 to 310, ending at the same margin
    // as the total below.
    currentAmountLabel = makeClearLabel({width - 70, 20, 60, 30}, amountText(currentAmount, true),
                                        plat::ui::TextAlignment::Right, barColor, Font::fontWithNameSize("FedraSansStd-Medium", 14));
    currentAmountLabel->adjustsFontSizeToFitWidth = true;
    const Color grey = Color::rgb255(101, 102, 105);
    initialAmountLabel = makeClearLabel({10, 72, 100, 20}, amountText(initialAmount, false), plat::ui::TextAlignment::Left,
                                        grey, Font::fontWithNameSize("FedraSansStd-Book", 12));
    totalAmountLabel = makeClearLabel({width - 150, 72, 140, 20}, amountText(totalAmount, false),
                                      plat::ui::TextAlignment::Right, grey, Font::fontWithNameSize("FedraSansStd-Book", 12));
    totalAmountLabel->adjustsFontSizeToFitWidth = true;
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             transactionTypeImage, transactionLabel, progressBarView, currentAmountLabel, initialAmountLabel, totalAmountLabel})
        contentView->addSubview(view);
}

}  // namespace tovan
