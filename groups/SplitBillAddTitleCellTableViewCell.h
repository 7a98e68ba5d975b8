#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/BaseTableViewCell.h"
#include "ui/LazypicView.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

// The group editor's title row: the group's picture with its photo button, the name field
// (no copy or paste menu) and the creation day.
class SplitBillAddTitleCellTableViewCell : public BaseTableViewCell {
public:
    SplitBillAddTitleCellTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                       float width, float height);

    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Button> btnUploadImage;
    std::shared_ptr<UITextFieldDiabledCP> titleTxt;
    std::shared_ptr<plat::ui::Label> lbldate;
};

// The group editor's administrator row: picture, name and the info line.
class SplitBillAdministratorTableViewCell : public plat::ui::TableViewCell {
public:
    SplitBillAdministratorTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                        float width, float height);

    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Label> titleLbl;
    std::shared_ptr<plat::ui::Label> adminInfoLabel;
};

// A participant row of the group editor (also the add row): picture, name and remove button.
class SplitBillAddParticipantTableViewCell : public plat::ui::TableViewCell {
public:
    SplitBillAddParticipantTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                         float width, float height, const std::string& fromViewController);

    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Label> lblTitle;
    std::shared_ptr<plat::ui::Button> btnCross;
};

}  // namespace tovan
