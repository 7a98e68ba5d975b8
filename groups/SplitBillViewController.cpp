/*
 * Creates a group or edits an existing one: its name, photo and participants, and for an existing
 * group also its deletion. Edits collect in strGroupName, dataImage, iMageChange,
 * arrListOfParticipant and arrRemoveUser; the table is drawn from them, and the right button is
 * enabled or disabled again after a change. Saving hands them to GroupBO, and the reply comes back
 * through resultBlock to webserviceResponceWithServiceTag, which chooses the next step by tag. An
 * edited group is the shared GroupBO instance, so a photo change touches it at once, before
 * saving, and cancelling has to restore its image id. removeMemory ends a visit by emptying the
 * lists and detaching the table.
 */
#include "groups/SplitBillViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "groups/SplitBillAddTitleCellTableViewCell.h"
#include "groups/SplitBillMessageViewController.h"
#include "groups/detail/GroupViews.h"
#include "people/P2pUser.h"
#include "platform/base/Device.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"
#include "platform/base/Formatters.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::IndexPath;
using plat::ui::Rect;

namespace {

constexpr const char* kTitleCell = "addTitleTableCellIndifier";
constexpr const char* kAdminCell = "administratorTableCellIndifier";
constexpr const char* kParticipantCell = "addParticipantTableCellIndifier";

// Cuts blanks from both ends and keeps those inside: in "  Rome trip " the first letter is at 2
// and the last at 10, so 9 characters from 2 give "Rome trip". Text of blanks alone returns early,
// because substr would throw on npos.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

double ratio() { return AppDelegate::sharedDelegate().ratioHeight; }

}  // namespace

SplitBillViewController::SplitBillViewController() { setTitle("SplitBillViewController"); }

SplitBillViewController::~SplitBillViewController() = default;

// The block given to GroupBO for creating, updating and deleting. It holds the screen weakly, so a
// reply that comes after the screen is gone is dropped and a pending request doesn't keep the
// screen alive.
BaseBO::WebserviceCallback SplitBillViewController::resultBlock() {
    std::weak_ptr<ViewController> weak = shared_from_this();
    return [weak](const std::any& result, int64_t code, int64_t tag) {
        if (auto self = std::dynamic_pointer_cast<SplitBillViewController>(weak.lock()))
            self->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
    };
}

// False while no administrator is known, as during creation, so callers that must allow creation
// test groupScreenStatus == 1 as well.
bool SplitBillViewController::adminIsUser() const { return objAdminUser && objAdminUser->isLoginUser; }

// Decides whether section 2 ends with the "add participant" row. The row count and the tap handler
// both ask here, so the drawn rows and the accepted taps stay in step. A group in which all
// participants are done takes no one new, not even from the administrator.
bool SplitBillViewController::hasAddRow() const {
    if (isAllParticipantmakeIAmdone) return false;
    return groupScreenStatus == 1 || adminIsUser();
}

void SplitBillViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    arrListOfParticipant.clear();
    arrRemoveUser.clear();
    iMageChange = false;
    txtTemp = nullptr;
    strGroupCreateDate = Utils::relativeDateStringForDateWithFormat(plat::Device::currentDate(), "dd.MM.yyyy");
    // Editing works on the shared group itself, not on a copy. Its image id is kept aside in
    // strGroupImageUrl because picking or removing a photo clears the id on the group, and
    // cancelling needs the old one.
    if (parentScreen == 2) {
        objGroupBO = GroupBO::groupShardInstance();
        strGroupImageUrl = objGroupBO ? objGroupBO->strGroupImageId : std::string();
    }
    // Later steps write the photo into objGroupBO and send requests through it, so creation needs
    // an object of its own here.
    if (!objGroupBO) objGroupBO = std::make_shared<GroupBO>();
    view()->backgroundColor = Color::rgb255(249, 249, 249);

    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<SplitBillViewController>(weak.lock()); };
    auto cancel = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [self](auto&) {
            if (auto s = self()) s->backButtonClickForHome();
        });
    cancel->accessibilityIdentifier = "cancelGroup";
    navigationItem.setLeftBarButtonItem(cancel);
    // Today's date, set above, stands for a new group; a group that has a creation time shows that
    // instead.
    if (!objGroupBO->strCreatedTime.empty()) strGroupCreateDate = objGroupBO->strCreatedTime;

    const double width = plat::ui::Screen::mainScreen().bounds.size.width;
    const double height = plat::ui::Screen::mainScreen().bounds.size.height;
    // The list starts below the status and navigation bars (64 points), which the view lies under.
    splitBillInfoTableView = std::make_shared<plat::ui::TableView>(Rect{0, 64, width, height - 64});
    splitBillInfoTableView->accessibilityIdentifier = "groupEditor";
    splitBillInfoTableView->backgroundColor = Color::rgb255(249, 249, 249);
    splitBillInfoTableView->dataSource = this;
    splitBillInfoTableView->delegate = this;
    view()->addSubview(splitBillInfoTableView);
    // The delete section stays hidden until loadGroup finds that the user is the administrator of
    // a group that isn't finished. A group being created never gets that far and keeps three
    // sections.
    isHideDeleteButton = true;
    // Must be set before loadGroup runs, which uses it to decide on the delete section. It can be
    // true only for an existing shared group opened for editing.
    isAllParticipantmakeIAmdone = objGroupBO->isAllParticipantmakeIAmdone() && GroupBO::groupShardInstance() != nullptr &&
                                  parentScreen == 2;

    auto next = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L(parentScreen == 2 ? "DONE_BUTTON_GROUP" : "CREATE_BTN_GROUP"), plat::ui::BarButtonItemStyle::Plain,
        [self](auto&) {
            if (auto s = self()) s->splitBillNextButtonClick();
        });
    next->accessibilityIdentifier = parentScreen == 2 ? "saveGroup" : "createGroup";
    navigationItem.setRightBarButtonItem(next);
    if (parentScreen == 2) {
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("GROUP_SETTINGS_TITLE"), true, true);
        // Comes after the table and the right button have been set up: loadGroup reloads the
        // first, and disables or removes the second.
        loadGroup();
    } else {
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("CREATE_GROUP"), true, true);
        disableNextButton();
    }
    tapGesture = std::make_shared<plat::ui::TapGestureRecognizer>();
    // Lets a tap that closes the keyboard still reach the row or button under it. The recognizer
    // is attached to the table only while the name is being edited.
    tapGesture->cancelsTouchesInView = false;
    tapGesture->addTargetAction(this, [self](plat::ui::GestureRecognizer&) {
        if (auto s = self()) s->hidekeyBoard();
    });
}

// Opens the keyboard for a new group that has no name yet. Once a name has been typed, coming back
// from another screen, such as the contact search, leaves the keyboard closed. The name cell can
// be absent, so the cast result is checked.
void SplitBillViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    if (parentScreen != 1 || !strGroupName.empty() || !splitBillInfoTableView) return;
    if (auto cell = std::dynamic_pointer_cast<SplitBillAddTitleCellTableViewCell>(
            splitBillInfoTableView->cellForRowAtIndexPath({0, 0})))
        cell->titleTxt->becomeFirstResponder();
}

// Fills the editing state from the shared group and drops pending additions and removals. The
// administrator is kept out of arrListOfParticipant, by comparing pointers, because section 1
// shows that person; the counts and the saved list therefore cover the other participants only.
void SplitBillViewController::loadGroup() {
    objGroupBO = GroupBO::groupShardInstance();
    if (!objGroupBO) return;
    arrRemoveUser.clear();
    arrListOfParticipant.clear();
    objAdminUser = objGroupBO->getAdminUser();
    if (objGroupBO->arrGroupParticipant) {
        for (const auto& p : *objGroupBO->arrGroupParticipant)
            if (p != objAdminUser) arrListOfParticipant.push_back(p);
    }
    strGroupName = objGroupBO->strGroupName;
    if (!objGroupBO->strCreatedTime.empty()) strGroupCreateDate = objGroupBO->strCreatedTime;
    isHideDeleteButton = !(!isAllParticipantmakeIAmdone && adminIsUser());
    splitBillInfoTableView->reloadData();
    // Nothing has been changed yet, so there is nothing to save. For anyone but the administrator
    // the button is then taken away altogether.
    disableNextButton();
    if (!adminIsUser()) navigationItem.setRightBarButtonItem(nullptr);
}

// --- table

int64_t SplitBillViewController::numberOfSectionsInTableView(plat::ui::TableView&) { return isHideDeleteButton ? 3 : 4; }

int64_t SplitBillViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    // One row for each participant, then possibly the add row. With 3 participants and an add row
    // there are 4 rows: 0 to 2 are people and row 3, equal to the list size, is the add row.
    if (section == 2) return static_cast<int64_t>(arrListOfParticipant.size()) + (hasAddRow() ? 1 : 0);
    return 1;
}

// Name, administrator and participant rows grow with the ratio: at 1.5 a participant row is 75
// points high and a name row 95.94. The delete row stays at 44 to match the fixed height of its
// button.
double SplitBillViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath& indexPath) {
    if (indexPath.section <= 1) return ratio() * 63.96;
    if (indexPath.section == 2) return ratio() * 50;
    return 44;
}

double SplitBillViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t section) {
    if (section == 0) return ratio() * 15.58;
    return section == 3 ? 30 : 40;
}

std::optional<std::string> SplitBillViewController::tableViewTitleForHeaderInSection(plat::ui::TableView&, int64_t section) {
    auto upper = [](const std::string& text) { return plat::uppercasedForLanguage(text); };
    if (section == 1) return upper(L("ADMINISTRATOR_TEXT"));
    if (section == 2) return upper(L("PARTICIPANT_TEXT"));
    return std::nullopt;
}

// Builds a new cell on each call instead of reusing one, so the actions added below can't pile up
// on a recycled cell. What the user has entered must therefore live in the members, not in the
// cells, or a reload would lose it.
std::shared_ptr<plat::ui::TableViewCell> SplitBillViewController::tableViewCellForRowAtIndexPath(plat::ui::TableView& table,
                                                                                               const IndexPath& indexPath) {
    const auto width = static_cast<float>(table.frame.size.width);
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<SplitBillViewController>(weak.lock()); };
    if (indexPath.section == 0) {
        auto cell = std::make_shared<SplitBillAddTitleCellTableViewCell>(plat::ui::TableViewCellStyle::Default, kTitleCell,
                                                                         width, static_cast<float>(ratio() * 63.96));
        cell->lbldate->setText(strGroupCreateDate);
        cell->titleTxt->setText(strGroupName);
        // Order of choice for the photo: bytes picked in this visit, then the stored image id,
        // then the default picture. An id whose integer value is 0 counts as no photo.
        if (dataImage) {
            cell->imgUser->image = plat::Image::imageWithData(*dataImage);
            cell->imgUser->imageName = "picked photo";
            // More than a label: showPhotoMenu reads this identifier to learn whether there is a
            // photo. "user.png" marks the default picture, so changing these strings changes which
            // menu opens.
            cell->imgUser->accessibilityIdentifier = "user23.png";
        } else if (objGroupBO && plat::loose::integerValue(objGroupBO->strGroupImageId) != 0) {
            cell->imgUser->getImagefromCacheWithP2bUserorNot(objGroupBO->strGroupImageId, 3);
            cell->imgUser->accessibilityIdentifier = "user23.png";
        } else {
            detail::showImageNamed(*cell->imgUser, "tovan_myprofile_default_image");
            cell->imgUser->accessibilityIdentifier = "user.png";
        }
        // An administrator who is someone else makes the name and photo read-only. With no
        // administrator known, as in creation, the else branch applies and both can be edited
        // unless all participants are done.
        if (objAdminUser && !objAdminUser->isLoginUser) {
            cell->titleTxt->enabled = false;
            cell->btnUploadImage->enabled = false;
        } else {
            cell->titleTxt->delegate = this;
            if (isAllParticipantmakeIAmdone) {
                cell->btnUploadImage->enabled = false;
                cell->titleTxt->enabled = false;
            } else {
                cell->btnUploadImage->addTargetActionForControlEvents(
                    this, [self](plat::ui::Control&) {
                        if (auto s = self()) s->showPhotoMenu();
                    },
                    plat::ui::ControlEvents::TouchUpInside);
                // Copies each edit into strGroupName at once, so a reload fills the new cell with
                // the text typed so far.
                cell->titleTxt->addTargetActionForControlEvents(
                    this, [self](plat::ui::Control& control) {
                        if (auto s = self()) s->nameChanged(static_cast<plat::ui::TextField&>(control).text());
                    },
                    plat::ui::ControlEvents::EditingChanged);
            }
        }
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = std::make_shared<SplitBillAdministratorTableViewCell>(plat::ui::TableViewCellStyle::Default, kAdminCell,
                                                                          width, static_cast<float>(ratio() * 63.96));
        // Only an existing group can have another person as administrator; in creation the row
        // shows "you" with the default picture.
        if (groupScreenStatus == 2 && objAdminUser) {
            if (plat::loose::integerValue(objAdminUser->strImageId) != 0)
                cell->imgUser->getImagefromCacheWithP2bUserorNot(objAdminUser->strImageId + "/Userimage", 1);
            else
                detail::showImageNamed(*cell->imgUser, "tovan_contact");
            cell->titleLbl->setText(objAdminUser->isLoginUser ? L("YOU_TEXT") : objAdminUser->strGroupUserName);
        } else {
            detail::showImageNamed(*cell->imgUser, "tovan_contact");
            cell->titleLbl->setText(L("YOU_TEXT"));
        }
        cell->adminInfoLabel->setText(L("SPLIT_BILL_GROUP_ADMINISTRATOR_TEXT"));
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        return cell;
    }
    if (indexPath.section == 2) {
        auto cell = std::make_shared<SplitBillAddParticipantTableViewCell>(
            plat::ui::TableViewCellStyle::Default, kParticipantCell, width, static_cast<float>(ratio() * 50), "createBill");
        // Rows below the list size are people; the one after them is the add row handled in the
        // else branch.
        if (indexPath.row < static_cast<int64_t>(arrListOfParticipant.size())) {
            const auto& p = arrListOfParticipant[static_cast<size_t>(indexPath.row)];
            cell->lblTitle->setText(p->strGroupUserName);
            cell->lblTitle->textColor = Color::rgb255(71, 72, 73);
            // Picture bytes held by the participant come before the stored image id, and the
            // placeholder comes last.
            if (!p->dataImageContact.empty()) {
                cell->imgUser->image = plat::Image::imageWithData(p->dataImageContact);
                cell->imgUser->imageName = "contact photo";
            } else if (plat::loose::integerValue(p->strImageId) != 0) {
                cell->imgUser->getImagefromCacheWithP2bUserorNot(p->strImageId + "/Userimage", 1);
            } else {
                detail::showImageNamed(*cell->imgUser, "user_small");
            }
            // The action captures the row by value, so it is right only until the list changes.
            // The methods that add or delete a participant reload the table afterwards, which
            // builds new buttons with current rows.
            const int64_t row = indexPath.row;
            cell->btnCross->tag = row;
            cell->btnCross->addTargetActionForControlEvents(
                this, [self, row](plat::ui::Control&) {
                    if (auto s = self()) s->deleteParticipantClick(row);
                },
                plat::ui::ControlEvents::TouchUpInside);
            // In creation everyone can be taken out again. In an existing group the administrator
            // can remove only people who have no part in an expense, and only while the group is
            // unfinished, which is when isHideDeleteButton is false. Creation skips that flag
            // because it stays true there.
            bool showCross = false;
            if (groupScreenStatus == 1) showCross = true;
            else if (adminIsUser()) showCross = !p->hasParicipatedInExpense && !isHideDeleteButton;
            cell->btnCross->hidden = !showCross;
            cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        } else {
            detail::showImageNamed(*cell->imgUser, "tovan_send_contact");
            cell->accessibilityIdentifier = "addParticipant";
            cell->btnCross->hidden = true;
            cell->lblTitle->setText(L("ADD_PARTICIPANT_TEXT"));
            cell->lblTitle->textColor = readableGrey();
        }
        return cell;
    }
    // Section 3, reached only when isHideDeleteButton is false. The button asks for confirmation
    // first and sends nothing itself.
    auto cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default, "tableCellIndifier");
    auto button = std::make_shared<plat::ui::Button>(Rect{0, 0, table.frame.size.width, 44});
    button->accessibilityIdentifier = "deleteGroup";
    button->backgroundColor = Color::whiteColor();
    button->setTitleForState(L("DELETE_GROUP_TEXT"), plat::ui::ControlState::Normal);
    button->setTitleColorForState(Color::rgb255(210, 40, 32), plat::ui::ControlState::Normal);
    button->titleLabel->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    button->addTargetActionForControlEvents(
        this, [self](plat::ui::Control&) {
            if (auto s = self()) s->showDeleteConfirmation();
        },
        plat::ui::ControlEvents::TouchUpInside);
    cell->contentView->addSubview(button);
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    return cell;
}

void SplitBillViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    if (indexPath.section != 2) return;
    // Tested before the row is looked at, so when the list is over the limit a tap on a person's
    // row shows this alert too. The administrator isn't in the list and doesn't count.
    if (arrListOfParticipant.size() > kParticipantLimit) {
        showRegisteredAlert(L("ALERT_WORD_TEXT"), L("MAX_PARTICIPANT_LIMIT_REACHED_TEXT"), L("CLOSE_BUTTON_TEXT"), {}, this, 0);
        return;
    }
    // Taps on people do nothing; only the row just past the list opens the search, and only when
    // hasAddRow allows it.
    if (indexPath.row != static_cast<int64_t>(arrListOfParticipant.size()) || !hasAddRow()) return;
    openContactSearch();
}

// Asks for access to the contacts first. The answer arrives in a callback, which does nothing if
// the screen has gone by then. On refusal, the alert's tag 9999 leads
// alertViewClickedButtonAtIndex to open the settings.
void SplitBillViewController::openContactSearch() {
    std::weak_ptr<ViewController> weak = shared_from_this();
    checkContactListAccessPermissionWithCompletionHandler([weak](bool granted) {
        auto self = std::dynamic_pointer_cast<SplitBillViewController>(weak.lock());
        if (!self) return;
        if (!granted) {
            self->showRegisteredAlert(L("ALERT_WORD_TEXT"), L("NOT_HAVE_ACCESS_TO_CONTACTS"), L("CANCEL_BUTTON_TEXT"),
                                      {L("SETTINGS_TEXT")}, self.get(), 9999);
            return;
        }
        auto screen = instantiateShellScreen("TovanSearch", "TovanContactSearchViewController");
        if (auto* search = dynamic_cast<TovanContactSearchViewController*>(screen.get())) {
            search->setSearchType(3);
            search->setCallbackValidateuser(self.get());
        }
        if (screen)
            self->presentViewControllerAnimatedCompletion(plat::ui::NavigationController::initWithRootViewController(screen), true);
    });
}

// --- participants

void SplitBillViewController::addParticipant(const std::shared_ptr<P2pUser>& person) {
    if (!person) return;
    const std::string number = person->strMobileNumber.value_or("");
    // Someone removed in this visit comes back as the same participant: neither new nor removed.
    auto back = std::find_if(arrRemoveUser.begin(), arrRemoveUser.end(), [&](const auto& p) {
        return P2pUser::isSameMobileNumber(p->strMobileNumber, number);
    });
    if (back != arrRemoveUser.end()) {
        // Added before the erase, which invalidates the iterator. Reusing the same object keeps
        // isNewlyparticipant as it was, so removing someone and adding them back leaves nothing to
        // send; the person merely moves to the end of the list.
        arrListOfParticipant.push_back(*back);
        arrRemoveUser.erase(back);
    } else if (std::any_of(arrListOfParticipant.begin(), arrListOfParticipant.end(), [&](const auto& p) {
                   return P2pUser::isSameMobileNumber(p->strMobileNumber, number);
               })) {
        AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("PARTICIPANT_ALREADY_ADDED"),
                                                               L("OK_BUTTON_TEXT"));
        return;
    } else {
        auto participant = std::make_shared<GroupParticipantBO>();
        participant->addParticipantTogGroup(*person);
        arrListOfParticipant.push_back(std::move(participant));
    }
    splitBillInfoTableView->reloadData();
    updateAfterAdd();
}

void SplitBillViewController::deleteParticipantClick(int64_t row) {
    // The row was captured when the button was built, so it is checked against the present list
    // before use.
    if (row < 0 || row >= static_cast<int64_t>(arrListOfParticipant.size())) return;
    // Takes a share of the participant before the erase, so the object outlives its place in the
    // list and can still be put into arrRemoveUser.
    auto removed = arrListOfParticipant[static_cast<size_t>(row)];
    arrListOfParticipant.erase(arrListOfParticipant.begin() + row);
    // Only people already in the group are sent as removed.
    if (!removed->isNewlyparticipant) arrRemoveUser.push_back(removed);
    splitBillInfoTableView->reloadData();
    updateAfterRemoval();
}

// --- the right button

void SplitBillViewController::updateAfterAdd() {
    // After an addition the button needs a name, at least one participant and something to send: a
    // new person or a pending removal. A restored participant alone doesn't meet the last
    // condition.
    const bool anyNew = std::any_of(arrListOfParticipant.begin(), arrListOfParticipant.end(),
                                    [](const auto& p) { return p->isNewlyparticipant; });
    if ((anyNew || !arrRemoveUser.empty()) && !arrListOfParticipant.empty() && !strGroupName.empty())
        enableNextButton();
    else
        disableNextButton();
}

void SplitBillViewController::updateAfterRemoval() {
    // Doesn't check whether anything is left to send. Adding a new person and deleting them again
    // in an existing group still enables the button, but saving then finds no change and closes
    // the screen without a request. Removing the last participant disables it.
    if (!arrListOfParticipant.empty() && !strGroupName.empty()) enableNextButton();
    else disableNextButton();
}

// Creation needs both a name and a participant. For an existing group, a name that
// checkforUpdateGroup accepts as an update needs the same two; otherwise the button depends on
// iMageChange alone, so that flag must be set before this is called.
void SplitBillViewController::updateAfterNameOrPhoto() {
    bool enabled = false;
    if (groupScreenStatus == 1) {
        enabled = !strGroupName.empty() && !arrListOfParticipant.empty();
    } else if (objGroupBO && objGroupBO->checkforUpdateGroup(strGroupName)) {
        enabled = !arrListOfParticipant.empty() && !strGroupName.empty();
    } else {
        enabled = iMageChange;
    }
    if (enabled) enableNextButton();
    else disableNextButton();
}

// --- name field

bool SplitBillViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& field,
                                                                                    plat::ui::Range range,
                                                                                    const std::string& string) {
    // Applies to pure insertions only: a field already holding kNameLimit UTF-16 units takes no
    // more, while deleting or replacing a selection gets past this test. A character outside the
    // basic plane, such as most emoji, counts as two units.
    if (range.length == 0 && plat::utf16Length(field.text()) > kNameLimit - 1) return false;
    // A name neither starts with blanks nor consists of them.
    if (trimmed(field.text() + string).empty()) return false;
    // Deleting the last letter is allowed as well, because the test joins the text before the
    // change with the replacement: "a" and an empty string give "a", which isn't blank.
    return true;
}

void SplitBillViewController::nameChanged(const std::string& text) {
    strGroupName = text;
    if (text.empty()) disableNextButton();
    else updateAfterNameOrPhoto();
}

void SplitBillViewController::textFieldDidBeginEditing(plat::ui::TextField& field) {
    // Remembered so that the photo menu, the cancel button and hidekeyBoard can end the editing
    // without looking for the cell.
    txtTemp = &field;
    if (tapGesture) splitBillInfoTableView->addGestureRecognizer(tapGesture);
}

bool SplitBillViewController::textFieldShouldReturn(plat::ui::TextField&) {
    hidekeyBoard();
    return true;
}

// Common end of editing for a tap on the table, the return key and the right button. It also runs
// when no field has been edited; then txtTemp is null and just the button state is worked out
// again. Taking the recognizer off leaves later taps to the table alone.
void SplitBillViewController::hidekeyBoard() {
    if (txtTemp) {
        txtTemp->resignFirstResponder();
        txtTemp->setText(trimmed(txtTemp->text()));
    }
    updateAfterNameOrPhoto();
    if (tapGesture && splitBillInfoTableView) splitBillInfoTableView->removeGestureRecognizer(tapGesture);
}

// --- photo

void SplitBillViewController::showPhotoMenu() {
    if (txtTemp) txtTemp->resignFirstResponder();
    auto cell = std::dynamic_pointer_cast<SplitBillAddTitleCellTableViewCell>(splitBillInfoTableView->cellForRowAtIndexPath({0, 0}));
    // The photo state is read from the name cell's identifier. A missing cell counts as no photo,
    // so the menu then offers no removal.
    const bool noPhoto = !cell || cell->imgUser->accessibilityIdentifier == "user.png";
    BaseViewViewController::showPhotoMenu(!noPhoto, kPhotoMenuTag, kPhotoChangeMenuTag, this);
}

void SplitBillViewController::actionSheetClickedButtonAtIndex(plat::ui::ActionSheet& sheet, int64_t index) {
    if (index == sheet.cancelButtonIndex) return;
    using Source = plat::ui::ImagePickerControllerSourceType;
    // The two menus number their entries differently. Without a photo, 0 is the camera and 1 the
    // library; with one, removal comes first and moves the others up, so index 1 means the library
    // in the first menu and the camera in the second.
    if (sheet.tag == kPhotoMenuTag) {
        if (index == 0) openPicker(Source::Camera);
        else if (index == 1) openPicker(Source::PhotoLibrary);
        return;
    }
    if (index == 0) removeUserPhoto();
    else if (index == 1) openPicker(Source::Camera);
    else if (index == 2) openPicker(Source::PhotoLibrary);
}

// Opens the picker only after the checks for the chosen source. The camera must exist on the
// device, and that is tested before access; a refusal reported by photoLibraryRefused stops both
// sources, each with its own message.
void SplitBillViewController::openPicker(plat::ui::ImagePickerControllerSourceType source) {
    const bool refused = photoLibraryRefused();
    if (source == plat::ui::ImagePickerControllerSourceType::Camera) {
        if (!plat::ui::ImagePickerController::isSourceTypeAvailable(source)) {
            ShowAlertViewWithisDelegateWithTagWithtitle(L("Camera functionality is not available"), false, 0, L("SORRY_TEXT !"));
            return;
        }
        if (refused) {
            showRegisteredAlert(L("NOT_HAVE_ACCESS_TO_CAMERA"), L("ENABLE_ACCESS_PRIVATE_SETTINGS_INFO_TEXT"),
                                L("OK_BUTTON_TEXT"), {}, nullptr, 0);
            return;
        }
    } else if (refused) {
        showRegisteredAlert(L("NOT_HAVE_ACCESS_TO_PHOTOS"), L("ENABLE_ACCESS_GALLERY_SETTINGS_INFO_TEXT"),
                            L("OK_BUTTON_TEXT"), {}, nullptr, 0);
        return;
    }
    auto picker = std::make_shared<plat::ui::ImagePickerController>();
    picker->sourceType = source;
    picker->delegate = this;
    checkStatusoftheOftheImageControllerForlabum(picker);
}

void SplitBillViewController::updateUserPhoto(const plat::Bytes& jpeg) {
    // A picture that could not be read or encoded changes nothing.
    if (jpeg.empty()) return;
    // Set before updateAfterNameOrPhoto, which may enable the button on this flag alone. Clearing
    // the image id drops the old picture from the group; strGroupImageUrl still holds it for
    // cancelling.
    iMageChange = true;
    dataImage = jpeg;
    objGroupBO->strGroupImageId.clear();
    objGroupBO->imgUploadImage = jpeg;
    splitBillInfoTableView->reloadData();
    updateAfterNameOrPhoto();
}

// Removal counts as a change like a new picture does. With neither bytes nor an image id left, the
// reloaded cell falls back to the default picture, whose identifier makes the next photo menu the
// one without removal.
void SplitBillViewController::removeUserPhoto() {
    iMageChange = true;
    dataImage.reset();
    objGroupBO->imgUploadImage.clear();
    objGroupBO->strGroupImageId.clear();
    splitBillInfoTableView->reloadData();
    updateAfterNameOrPhoto();
}

// --- saving, cancelling, deleting

bool SplitBillViewController::somethingChanged() const {
    const bool anyNew = std::any_of(arrListOfParticipant.begin(), arrListOfParticipant.end(),
                                    [](const auto& p) { return p->isNewlyparticipant; });
    return (objGroupBO && strGroupName != objGroupBO->strGroupName) || !arrRemoveUser.empty() || anyNew || iMageChange;
}

void SplitBillViewController::splitBillNextButtonClick() {
    // Editing ends before anything is read or sent, so the keyboard is gone and the button state
    // is current when the loader appears.
    hidekeyBoard();
    if (groupScreenStatus == 1) {
        showLoader();
        objGroupBO->webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
            strGroupName, dataImage, arrListOfParticipant, resultBlock());
        return;
    }
    strGroupImageUrl.clear();
    // With no change or no name there is no request: the screen just closes. Creation has already
    // returned above and doesn't pass through this test.
    if (!somethingChanged() || strGroupName.empty()) {
        removeMemory();
        dismissViewControllerAnimatedCompletion(true);
        return;
    }
    showLoader();
    objGroupBO->webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
        arrListOfParticipant, arrRemoveUser, strGroupName, dataImage, resultBlock());
}

// Acts on the reply by its tag. After creation the group's screen is pushed on top, after an edit
// this screen closes, and after a deletion the whole navigation stack is dismissed. The loader
// shown before the request is hidden in all three cases.
void SplitBillViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    if (tag == GroupBO::kCreateTag) {
        auto screen = Utils::getViewControllerObjectFromStoryBoard(SplitBillMessageViewController::kIdentifier);
        if (auto* chat = dynamic_cast<SplitBillMessageViewController*>(screen.get())) chat->setGroupDetailScreenNavigation(2);
        if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
        // The editor stays in the navigation stack under the group's screen, so its lists are
        // emptied and its table detached here instead of on closing.
        removeMemory();
        hideLoader();
    } else if (tag == GroupBO::kEditTag) {
        // The shared group gets the new name and photo before "updateGroup" is posted, so
        // observers that read it find the saved values. With no photo picked in this visit the
        // upload bytes become empty.
        if (auto group = GroupBO::groupShardInstance()) {
            group->imgUploadImage = dataImage.value_or(plat::Bytes{});
            group->strGroupName = strGroupName;
        }
        plat::NotificationCenter::defaultCenter().post("updateGroup");
        std::weak_ptr<ViewController> weak = shared_from_this();
        // Clean-up waits for the end of the dismissal, so the table keeps its data source and rows
        // while the screen slides away.
        dismissViewControllerAnimatedCompletion(true, [weak] {
            if (auto s = std::dynamic_pointer_cast<SplitBillViewController>(weak.lock())) s->removeMemory();
        });
        hideLoader();
    } else if (tag == GroupBO::kDeleteTag) {
        plat::NotificationCenter::defaultCenter().post("deleteGroup");
        std::weak_ptr<ViewController> weak = shared_from_this();
        // Runs once on either path below, after the dismissal or immediately. The shared group is
        // released last, and even if this screen no longer exists by then.
        auto done = [weak] {
            if (auto s = std::dynamic_pointer_cast<SplitBillViewController>(weak.lock())) s->removeMemory();
            if (auto group = GroupBO::groupShardInstance()) group->removeShareInstanceBO();
        };
        // A group screen opened right after creating the group closes the whole stack itself.
        auto* navigation = navigationController();
        bool closing = false;
        // Looks through the whole chain of presenting controllers, since the dismissal under way
        // may have begun several levels down. If one is found, no second dismissal is started and
        // only the clean-up runs.
        for (auto* vc = navigation ? navigation->presentingViewController() : nullptr; vc; vc = vc->presentingViewController())
            closing = closing || vc->isBeingDismissed();
        if (navigation && !closing) navigation->dismissViewControllerAnimatedCompletion(true, done);
        else done();
        hideLoader();
    }
}

void SplitBillViewController::backButtonClickForHome() {
    if (txtTemp) txtTemp->resignFirstResponder();
    // A photo picked or removed in this visit gives the group its picture back.
    if (iMageChange && objGroupBO) objGroupBO->strGroupImageId = strGroupImageUrl;
    removeMemory();
    dismissViewControllerAnimatedCompletion(true);
}

void SplitBillViewController::showDeleteConfirmation() {
    showRegisteredAlert(L("DELETE_GROUP_TEXT"), L("GROUP_DELETE_CONFIRMATION_MESSAGE"), L("CANCEL_BUTTON_TEXT"),
                        {L("DELETE_GROUP_ALERT_OK_TEXT")}, this, kDeleteAlertTag);
}

void SplitBillViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // Index 1 is the confirming button; cancel falls through and does nothing. The id comes from
    // the shared group, so without one no request is sent and no loader appears.
    if (alertView.tag == kDeleteAlertTag && buttonIndex == 1) {
        auto group = GroupBO::groupShardInstance();
        if (!group) return;
        showLoader();
        objGroupBO->deleteGroupWithBlock(group->strGroupId, resultBlock());
    } else if (alertView.tag == 9999 && buttonIndex == 1) {
        openApplicationSettings();
    }
}

// Called when the screen is left or covered after creation. The table holds this screen as its
// data source and delegate, so both are cleared to keep it from asking for rows of the emptied
// lists. Code that uses tapGesture checks it for null because of the reset here.
void SplitBillViewController::removeMemory() {
    arrListOfParticipant.clear();
    arrRemoveUser.clear();
    if (splitBillInfoTableView) {
        splitBillInfoTableView->dataSource = nullptr;
        splitBillInfoTableView->delegate = nullptr;
    }
    tapGesture.reset();
}

}  // namespace tovan
