#pragma once
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "ui/BaseTableViewCell.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

// A field row of the add and edit expense screen: the amount (with "Kr" on its left and the
// split-type button on its right) or the description (with a clear button and a hairline).
class TableCellAddExpences : public BaseTableViewCell {
public:
    TableCellAddExpences(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width,
                         float height, const std::string& leftView, const std::string& rightView);

    std::shared_ptr<UITextFieldDiabledCP> txtFiledPrice;
    std::shared_ptr<plat::ui::Button> btnSpiltEqually;
};

}  // namespace tovan
