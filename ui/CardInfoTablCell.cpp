#include "ui/CardInfoTablCell.h"

#include "onboarding/CardInfoBO.h"
#include "platform/graphics/Image.h"

namespace tovan {

namespace {

using plat::ui::Rect;

constexpr double kLeftMargin = 8;
constexpr double kLabelGap = 5;
constexpr double kLabelRightGap = 10;
// The check mark's box when its image has no size of its own.
constexpr double kCheckMarkSide = 20;

plat::ui::Size imageSize(const plat::ui::ImageView& view, double fallback) {
    if (view.image && view.image->size.width > 0) return view.image->size;
    return {fallback, fallback};
}

// The last two code points of a text (whole when shorter).
std::string lastTwo(const std::string& text) {
    size_t start = text.size();
    for (int found = 0; start > 0 && found < 2;) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++found;
    }
    return text.substr(start);
}

}  // namespace

std::shared_ptr<CardInfoTablCell> CardInfoTablCell::initWithStyleReuseIdentifierWithWidthWithHeight(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height) {
    auto cell = std::make_shared<CardInfoTablCell>(style, reuseIdentifier);
    cell->frame = Rect{0, 0, double(width), double(height)};
    cell->contentView->frame = cell->frame;
    cell->topLine = std::make_shared<plat::ui::View>(Rect{0, 0, double(width), 1});
    cell->topLine->backgroundColor = plat::ui::Color::rgb255(1, 56, 56);
    cell->contentView->addSubview(cell->topLine);
    cell->imgCard = std::make_shared<plat::ui::ImageView>(Rect{kLeftMargin, 0, 0, 0});
    cell->contentView->addSubview(cell->imgCard);
    cell->lblCardNumber = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        Rect{}, "", plat::ui::TextAlignment::Left, plat::ui::Color::rgb255(0, 114, 115),
        plat::ui::Font::fontWithNameSize("FedraSansStd-Book", 18));
    cell->lblCardNumber->adjustsFontSizeToFitWidth = true;
    cell->contentView->addSubview(cell->lblCardNumber);
    cell->imgCheckMark = std::make_shared<plat::ui::ImageView>(plat::Image::imageNamed("icn_tick"));
    cell->imgCheckMark->imageName = "icn_tick";
    cell->imgCheckMark->hidden = true;
    cell->contentView->addSubview(cell->imgCheckMark);
    return cell;
}

std::string CardInfoTablCell::cardText(const CardInfoBO& card) {
    if (card.strCardNumber.empty()) return card.strCardAliasName;
    return card.strCardAliasName + " x.xx" + lastTwo(card.strCardNumber);
}

void CardInfoTablCell::showCardOnButton(plat::ui::Button& button, const CardInfoBO* card) {
    button.setImageForState(card ? card->getCardSmallTypeImage() : nullptr, plat::ui::ControlState::Normal);
    button.setTitleForState(card ? cardText(*card) : std::string(), plat::ui::ControlState::Normal);
}

void CardInfoTablCell::updateCardInfoWithSeletedCardWithTableframeAndHeight(const CardInfoBO& card,
                                                                            const CardInfoBO* selected, float width,
                                                                            float height) {
    const double w = width, h = height;
    imgCard->image = card.getCardSmallTypeImage();
    imgCard->imageName = card.getCardSmallTypeImageName();
    lblCardNumber->setText(cardText(card));
    imgCheckMark->hidden = !(selected && selected->strCardId == card.strCardId);

    const auto logo = imageSize(*imgCard, 0);
    imgCard->frame = Rect{kLeftMargin, (h - logo.height) / 2, logo.width, logo.height};
    const auto tick = imageSize(*imgCheckMark, kCheckMarkSide);
    imgCheckMark->frame = Rect{w - tick.width, (h - tick.height) / 2, tick.width, tick.height};
    const double labelX = kLeftMargin + logo.width + kLabelGap;
    lblCardNumber->frame = Rect{labelX, 0, std::max(0.0, imgCheckMark->frame.origin.x - kLabelRightGap - labelX), h};
    topLine->frame = Rect{0, 0, w, 1};
}

}  // namespace tovan
