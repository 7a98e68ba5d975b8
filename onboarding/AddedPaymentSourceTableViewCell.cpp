/*
 * Builds a finished table cell for one card in a single factory call and keeps no state between
 * calls. The factory lays out the tile, picks its outline, then fills in logo, number and expiry;
 * the number first passes through maskedCardNumber, which works on whole characters rather than
 * bytes. The parts are stored in the cell's fields and also hung in the view tree, so a later
 * change through a field shows on the tile.
 */
#include "onboarding/AddedPaymentSourceTableViewCell.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "onboarding/CardInfoBO.h"
#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

// The height is fixed: with its top at 10 the tile ends at 180, whatever height the cell's frame
// has.
constexpr double kTileHeight = 170;
const Color kExpiredPink = Color::rgb255(231, 67, 141);

// The text split into characters (code points), so that masking never splits one.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        // In UTF-8 every byte after the first of a character has the top bits 10, so next moves on
        // past those. It starts at i + 1, so even malformed text advances and the loop ends.
        size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        out.push_back(text.substr(i, next - i));
        i = next;
    }
    return out;
}

std::shared_ptr<plat::ui::Label> tileLabel(Rect frame) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->textColor = Color::rgb255(101, 102, 105);
    label->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    label->backgroundColor = Color::clearColor();
    return label;
}

}  // namespace

AddedPaymentSourceTableViewCell::AddedPaymentSourceTableViewCell(plat::ui::TableViewCellStyle style,
                                                                 std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

std::string AddedPaymentSourceTableViewCell::maskedCardNumber(const std::string& number) {
    if (number.empty()) return {};
    std::vector<std::string> chars = characters(number);
    // 16 characters give 14 and 5 give 3. With two or fewer the result is 0, which also keeps the
    // unsigned subtraction from wrapping round.
    const size_t masked = chars.size() >= 14 ? 14 : (chars.size() > 2 ? chars.size() - 2 : 0);
    for (size_t i = 0; i < masked; ++i) {
        // Non-digits stay as they are but still use up one of the masked places. The cast matters
        // because isdigit is undefined for negative char values.
        if (chars[i].size() == 1 && std::isdigit(static_cast<unsigned char>(chars[i][0]))) chars[i] = "X";
    }
    // Each place counts the blanks already inserted, so 4, 9 and 14 yield groups of four. The
    // strict comparison avoids a trailing blank: "12345" becomes "XXX4 5", while four characters
    // get none.
    for (size_t at : {4u, 9u, 14u}) {
        if (at < chars.size()) chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(at), " ");
    }
    std::string out;
    for (const auto& c : chars) out += c;
    return out;
}

std::shared_ptr<AddedPaymentSourceTableViewCell> AddedPaymentSourceTableViewCell::
    initWithStyleReuseIdentifierWithFrameWithExpiryMonthWithExpiryYearWithCardTypeWithCardNumberWithEditingModeIsCardExpiredIsCardDeletedIsDefaultCard(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, Rect frame, const Card& card) {
    auto cell = std::make_shared<AddedPaymentSourceTableViewCell>(style, reuseIdentifier);
    cell->frame = frame;
    const double x = frame.origin.x, w = frame.size.width, h = frame.size.height;

    auto tile = std::make_shared<plat::ui::ImageView>(Rect{x + 20, 10, w - 40, kTileHeight});
    tile->backgroundColor = Color::rgb255(236, 236, 241);
    tile->layer.cornerRadius = 10;
    tile->setClipsToBounds(true);
    // Expiry is tested first, so a default card that has expired gets the dashed outline and not
    // the teal border.
    if (card.isCardExpired) {
        // No solid border: a dashed outline (2 on, 1 off, width 4, round joins) on the tile.
        tile->layer.borderWidth = 0;
        plat::DrawCommand outline;
        outline.kind = plat::DrawCommand::Kind::Mark;
        outline.text = "dashed-rounded-rect radius 10 line 4 dash 2 1 round-join";
        outline.rect = tile->bounds();
        outline.color = kExpiredPink;
        cell->cardOutline.commands.push_back(std::move(outline));
    } else if (card.isDefaultCard) {
        tile->layer.borderWidth = 2;
        tile->layer.borderColor = Color::rgb255(47, 137, 145);
    } else {
        tile->layer.borderWidth = 2;
        tile->layer.borderColor = Color::rgb255(210, 210, 211);
    }
    if (card.editingMode) {
        // Only the origin moves, by 20, to make room on the left; the width stays w - 40. With x 0
        // and w 320 the tile then spans 40 to 320 instead of 20 to 300.
        tile->frame.origin.x = x + 40;
        auto check = plat::ui::Button::buttonWithType(plat::ui::ButtonType::Custom);
        check->setImageNameForState("unchecked.png", plat::ui::ControlState::Normal);
        check->exclusiveTouch = true;
        cell->btnCheckCard = check;
        cell->addSubview(check);
    }

    std::string type = card.cardType;
    // Upper case lets "Visa" match too. Any other type leaves the name empty, so no image is
    // looked up and the logo view gets zero size.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string logoName = type == "VISA" || type == "MASTERCARD" ? CardInfoBO::smallTypeImageNameForType(type) : "";
    auto logo = std::make_shared<plat::ui::ImageView>();
    if (!logoName.empty()) {
        logo->image = plat::Image::imageNamed(logoName);
        logo->imageName = logoName;
    }
    const plat::ui::Size natural = logo->image ? logo->image->size : plat::ui::Size{0, 0};
    logo->frame = Rect{15, (h - natural.width) / 2, natural.width, natural.height};
    logo->backgroundColor = Color::clearColor();
    cell->cardImage = logo;

    const double tileWidth = tile->frame.size.width;
    // Label positions are relative to the tile. For w 320 the tile is 280 wide, so both labels run
    // from 100 to 260.
    auto number = tileLabel(Rect{100, h / 2 - 30, tileWidth - 120, 30});
    number->setText(maskedCardNumber(card.cardNumber));
    cell->accountNumberLabel = number;

    auto expiry = tileLabel(Rect{100, (kTileHeight - 30) / 2 + 40, tileWidth - 120, 20});
    if (!card.expiryMonth.empty() && !card.expiryYear.empty()) expiry->setText(card.expiryMonth + "/" + card.expiryYear);
    // This comes after the date is set, so the expired text replaces it, and it appears even when
    // month or year is empty.
    if (card.isCardExpired) {
        expiry->setText(plat::Localization::localizedString("CARD_EXPIRED_DISPLAY_TEXT"));
        expiry->textColor = kExpiredPink;
        expiry->font = Font::fontWithNameSize("FedraSansAltPro-Medium", 15);
    }
    cell->cardExpiryLabel = expiry;

    tile->addSubview(logo);
    tile->addSubview(number);
    tile->addSubview(expiry);
    cell->cardView = tile;
    cell->addSubview(tile);
    return cell;
}

}  // namespace tovan
