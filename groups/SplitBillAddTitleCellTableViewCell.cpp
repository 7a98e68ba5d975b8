/*
 * Builds three kinds of table row for editing a group, each laid out once in its constructor.
 * Pictures and most fonts scale with the app delegate's height ratio, while margins and some label
 * heights are fixed points. The constructors attach no button actions and, apart from the name
 * field's placeholder, set no texts; the public members are there for that.
 */
#include "groups/SplitBillAddTitleCellTableViewCell.h"

#include "core/Localized.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Font.h"
#include "shell/AppDelegate.h"
#include "core/net/UtilsErrorText.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

double ratio() { return AppDelegate::sharedDelegate().ratioHeight; }

// Half the width as corner radius makes a circle only when the frame is square, as it is for the
// callers here. masksToBounds is needed to clip the picture itself to that circle.
std::shared_ptr<LazypicView> roundPicture(Rect frame, Color background) {
    auto picture = std::make_shared<LazypicView>(frame);
    picture->layer.cornerRadius = frame.size.width / 2;
    picture->layer.masksToBounds = true;
    picture->backgroundColor = background;
    return picture;
}

}  // namespace

SplitBillAddTitleCellTableViewCell::SplitBillAddTitleCellTableViewCell(plat::ui::TableViewCellStyle style,
                                                                       const std::string& reuseIdentifier, float width,
                                                                       float height)
    : BaseTableViewCell(style, reuseIdentifier) {
    // The picture is centred in the given height: with a ratio of 1 and a height of 80 it is 50
    // points wide and starts at 15.
    const double r = ratio(), w = width, h = height, side = 50 * r;
    imgUser = roundPicture({15, (h - side) / 2, side, side}, Color::rgb255(219, 219, 219));
    // The photo button is a child of the picture, so the picture has to accept touches for taps to
    // reach it.
    imgUser->userInteractionEnabled = true;
    addSubview(imgUser);
    btnUploadImage = std::make_shared<plat::ui::Button>(imgUser->bounds());
    btnUploadImage->accessibilityIdentifier = "groupPhoto";
    btnUploadImage->exclusiveTouch = true;
    imgUser->addSubview(btnUploadImage);
    const double right = imgUser->frame.origin.x + side;
    // With a ratio of 1 and a width of 320 the picture ends at 65, so the field runs from 85 to
    // 310, 10 points short of the edge.
    titleTxt = std::make_shared<UITextFieldDiabledCP>(Rect{right + 20, imgUser->frame.origin.y, w - right - 30, 31 * r});
    titleTxt->accessibilityIdentifier = "groupName";
    titleTxt->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    titleTxt->backgroundColor = Color::clearColor();
    titleTxt->setReadablePlaceholder(L("ENTER_TITLE_TEXT"));
    titleTxt->font = Font::fontWithNameSize("FedraSansStd-Light", 18 * r);
    // A long name shrinks from 18 to at most 14 points, both times the ratio, before it no longer
    // fits.
    titleTxt->adjustsFontSizeToFitWidth = true;
    titleTxt->minimumFontSize = 14 * r;
    addSubview(titleTxt);
    // The day line sits directly under the field. At a ratio of 1 the two take 31 + 20 = 51
    // points, about the picture's height of 50.
    lbldate = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        {titleTxt->frame.origin.x, titleTxt->frame.origin.y + titleTxt->frame.size.height, titleTxt->frame.size.width, 20},
        "", plat::ui::TextAlignment::Left, Color::rgb255(71, 72, 73), Font::fontWithNameSize("FedraSansAltPro-Book", 15));
    addSubview(lbldate);
}

// The width and height arguments are ignored here; the labels take their width from the cell's own
// frame at construction.
SplitBillAdministratorTableViewCell::SplitBillAdministratorTableViewCell(plat::ui::TableViewCellStyle style,
                                                                         const std::string& reuseIdentifier, float,
                                                                         float)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    const double r = ratio(), side = 50 * r;
    imgUser = roundPicture({15, 5.39 * r, side, side}, Color::rgb255(219, 219, 219));
    addSubview(imgUser);
    const double right = 15 + side;
    titleLbl = std::make_shared<plat::ui::Label>(Rect{right + 20, imgUser->frame.origin.y, frame.size.width - right, 25});
    titleLbl->font = Font::fontWithNameSize("FedraSansStd-Medium", 14 * r);
    titleLbl->textColor = Color::rgb255(88, 89, 91);
    titleLbl->backgroundColor = Color::clearColor();
    addSubview(titleLbl);
    // The smallest phones start the info line 5 points higher.
    const double y = titleLbl->frame.origin.y + 25 - (Utils::isIphone4or4s() ? 5 : 0);
    // At a ratio of 1 the info line starts at 5.39 + 25 = 30.39, or at 25.39 on the smallest
    // phones. Its 40 points leave room for wrapped text.
    adminInfoLabel = std::make_shared<plat::ui::Label>(Rect{titleLbl->frame.origin.x, y, titleLbl->frame.size.width, 40});
    adminInfoLabel->textColor = readableGrey();
    adminInfoLabel->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    adminInfoLabel->numberOfLines = 0;
    adminInfoLabel->adjustsFontSizeToFitWidth = true;
    adminInfoLabel->backgroundColor = Color::clearColor();
    addSubview(adminInfoLabel);
}

// The last argument is not used. The picture has a clear ground, unlike the grey one of the other
// two rows, so nothing shows in its place until a picture is set.
SplitBillAddParticipantTableViewCell::SplitBillAddParticipantTableViewCell(plat::ui::TableViewCellStyle style,
                                                                           const std::string& reuseIdentifier,
                                                                           float width, float height, const std::string&)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    const double r = ratio(), w = width, h = height, side = 30 * r;
    imgUser = roundPicture({15, (h - side) / 2, side, side}, Color::clearColor());
    addSubview(imgUser);
    const double right = 15 + side;
    // The name ends 40 points before the right edge, which keeps it clear of the remove button for
    // rows up to 76 points high.
    lblTitle = std::make_shared<plat::ui::Label>(Rect{right + 20, 0, w - right - 60, h});
    lblTitle->font = Font::fontWithNameSize("FedraSansStd-Medium", 11 * r);
    lblTitle->adjustsFontSizeToFitWidth = true;
    addSubview(lblTitle);
    // The button's size follows the row: a height of 44 gives 19 points, placed 12.5 from the top
    // and 5 from the right edge.
    const double cross = (h - 6) / 2;
    btnCross = std::make_shared<plat::ui::Button>(Rect{w - cross - 5, (h - cross) / 2, cross, cross});
    btnCross->accessibilityIdentifier = "removeParticipant";
    btnCross->exclusiveTouch = true;
    btnCross->setImageForState(plat::Image::imageNamed("Clear"), plat::ui::ControlState::Normal);
    addSubview(btnCross);
}

}  // namespace tovan
