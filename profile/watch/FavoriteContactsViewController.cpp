/*
 * Lets the user choose favourite contacts and passes the changes to the watch and then to the
 * phone's store. arrFavoriteContact is what the table shows: a row holds either a stored record or
 * a person who has just been added. arrRemoveObject keeps stored records that were deleted but not
 * yet synchronised. addParticipant and row deletion change these lists, and syncAllContacts sends
 * the additions, saves them once the watch has confirmed, and then starts the removals. Code that
 * changes the lists has to call showAndHideTableView so that the table and the sync button follow.
 */
#include "profile/watch/FavoriteContactsViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/store/CoredataConstant.h"
#include "people/P2pUser.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "profile/watch/FavoriteContactTableViewCell.h"
#include "profile/watch/WatchSync.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/LazypicView.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::Json;
using plat::ui::Rect;

namespace {

constexpr const char* kEntity = "FavoriteContact";
constexpr const char* kReloadNotification = "RELOAD_WATCH_DATA";
constexpr const char* kWatchLoginNotification = "RemoveAllContactAfterLoginiatch";
// A stored userImage equal to this single byte means that the contact has no picture, and the row
// then shows the default image.
const plat::Bytes kNoPicture = {'\n'};

// Reads a text attribute of a record and gives an empty string when the value is of another type.
// The value stays in a local because get_if returns a pointer into it.
std::string textOf(const plat::objectstore::ManagedObject& record, const char* key) {
    const auto value = record.valueForKey(key);
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// A 40-point image button for the navigation bar.
std::shared_ptr<plat::ui::BarButtonItem> imageItem(const std::string& image, std::function<void()> action,
                                                   std::shared_ptr<plat::ui::Button>* made = nullptr) {
    auto button = std::make_shared<plat::ui::Button>(Rect{0, 0, 40, 40});
    button->setImageForState(plat::Image::imageNamed(image), plat::ui::ControlState::Normal);
    button->setImageNameForState(image, plat::ui::ControlState::Normal);
    // The button is its own target, and the action is copied into the handler, so the item works
    // without a reference to the screen beyond what the action itself holds.
    button->addTargetActionForControlEvents(button.get(), [action](plat::ui::Control&) { action(); },
                                            plat::ui::ControlEvents::TouchUpInside);
    // Hands the button to a caller that needs it later: the sync button is switched on and off,
    // while the plus button is not kept.
    if (made) *made = button;
    return plat::ui::BarButtonItem::initWithCustomView(button);
}

}  // namespace

FavoriteContactsViewController::FavoriteContactsViewController() { storyboardIdentifier = kIdentifier; }

// Observers are registered under the raw address of the screen, so the registration must end with
// it.
FavoriteContactsViewController::~FavoriteContactsViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void FavoriteContactsViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Wraps a member function so that it runs only while the screen exists. The result takes no
    // argument, which suits the bar buttons directly; for the observers below a small lambda drops
    // the notification.
    auto call = [weak](void (FavoriteContactsViewController::*method)()) {
        return [weak, method] {
            if (auto s = std::dynamic_pointer_cast<FavoriteContactsViewController>(weak.lock())) (s.get()->*method)();
        };
    };
    auto& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, kWatchLoginNotification,
                       [f = call(&FavoriteContactsViewController::removeAllContactAfterLoginIwatch)](const auto&) { f(); });
    center.addObserver(this, kReloadNotification,
                       [f = call(&FavoriteContactsViewController::reloadiWatchContactConfigurationData)](const auto&) { f(); });
    CoredataConstant::sharedDBManager();
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("FAVOURITE_CONTACT_TEXT"), false, false);
    customBackButton(L("BACK_BUTTON_TITLE"));
    // btnSync is filled in here and must exist before the first reload at the end of this method,
    // which would otherwise skip setting its state.
    navigationItem.rightBarButtonItems = {
        imageItem("plussbutton", call(&FavoriteContactsViewController::rightButtonClick)),
        imageItem("sync", call(&FavoriteContactsViewController::syncAllContacts), &btnSync)};
    arrRemoveObject.clear();
    arrFavoriteContact.clear();
    const auto bounds = boundsBelowBars();
    listOfcontact = plat::ui::TableView::initWithFrameStyle(bounds, plat::ui::TableViewStyle::Plain);
    listOfcontact->backgroundColor = plat::ui::Color::clearColor();
    listOfcontact->setTableFooterView(std::make_shared<plat::ui::View>());
    listOfcontact->dataSource = this;
    listOfcontact->delegate = this;
    view()->addSubview(listOfcontact);
    lblNocontact = std::make_shared<plat::ui::Label>(Rect{20, bounds.origin.y, bounds.size.width - 40, bounds.size.height});
    lblNocontact->numberOfLines = 0;
    lblNocontact->textAlignment = plat::ui::TextAlignment::Center;
    lblNocontact->setText(L("NO_FAVOURITE_CONTACT_AVAILABLE"));
    // Hidden until the first reload has shown whether there are contacts, so the notice does not
    // appear too early.
    lblNocontact->hidden = true;
    view()->addSubview(lblNocontact);
    retriveAllFavoriteContactsContacts();
}

// A row with a person is one the store does not hold yet, so the pending additions come from the
// visible list and need no list of their own.
std::vector<std::shared_ptr<P2pUser>> FavoriteContactsViewController::pendingAdditions() const {
    std::vector<std::shared_ptr<P2pUser>> people;
    for (const auto& row : arrFavoriteContact)
        if (row.person) people.push_back(row.person);
    return people;
}

// Rebuilds the rows from the store alone. Added people who are not saved yet are dropped from the
// list, so showStoredAndPending collects them before it calls this. The pending removals are not
// touched.
void FavoriteContactsViewController::retriveAllFavoriteContactsContacts() {
    arrFavoriteContact.clear();
    auto& store = CoredataConstant::sharedDBManager();
    const auto records =
        CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(kEntity, store.managedObjectContext());
    // A failed fetch counts as an empty list, which shows the notice instead of the table.
    for (const auto& record : records.value_or(CoredataConstant::ObjectList{})) arrFavoriteContact.push_back({record, nullptr});
    showAndHideTableView();
}

void FavoriteContactsViewController::enableAndDisableSyncButton() {
    const bool pending = !pendingAdditions().empty() || !arrRemoveObject.empty();
    // The button is on while an addition or a removal is waiting. Adding a person and deleting the
    // row again before the sync turns it off.
    if (btnSync) btnSync->enabled = pending;
}

// Shows either the table or the notice, never both. The table may be absent, since
// removeAllContactAfterLoginIwatch takes it away; only the sync button is updated then.
void FavoriteContactsViewController::showAndHideTableView() {
    enableAndDisableSyncButton();
    if (!listOfcontact) return;
    const bool rows = !arrFavoriteContact.empty();
    listOfcontact->hidden = !rows;
    if (lblNocontact) lblNocontact->hidden = rows;
    if (rows) listOfcontact->reloadData();
}

// --- adding and removing

void FavoriteContactsViewController::rightButtonClick() {
    // The limit is tested before the search opens, so the user does not pick a person in vain.
    // addParticipant does not test it again.
    if (arrFavoriteContact.size() >= kMaximumContacts) {
        ShowAlertViewWithisDelegateWithTagWithtitle(L("MAXIMUM_LIMIT_CONTACTS_ALERT_TEXT"), false, 0, L("SORRY_TEXT !"));
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The answer comes through a handler, and the screen may be gone by then, so it is held
    // weakly. Without permission the search is not opened.
    checkContactListAccessPermissionWithCompletionHandler([weak](bool granted) {
        auto s = std::dynamic_pointer_cast<FavoriteContactsViewController>(weak.lock());
        if (!s || !granted) return;
        auto search = std::dynamic_pointer_cast<TovanContactSearchViewController>(
            instantiateShellScreen("TovanSearch", "TovanContactSearchViewController"));
        // The cast gives null when the storyboard scene is not of the expected class, and nothing
        // is presented then.
        if (!search) return;
        search->setSearchType(4);
        search->setCallbackValidateuser(s.get());
        // The search is presented and not pushed, so it gets a navigation controller of its own to
        // have a bar.
        auto navigation = plat::ui::NavigationController::initWithRootViewController(search);
        removeNavigationBarDefaultLine(navigation.get());
        s->presentViewControllerAnimatedCompletion(navigation, true);
    });
}

// Adds a chosen person unless the number is already in the list. Only the number identifies a
// contact; the name is not compared, and a missing number is treated as an empty text.
void FavoriteContactsViewController::addParticipant(const std::shared_ptr<P2pUser>& person) {
    if (!person) return;
    const std::string number = person->strMobileNumber.value_or("");
    // One rule for duplicates on the phone, the store and the watch: equal ignoring case.
    for (const auto& row : arrFavoriteContact) {
        // The number comes from the person in a new row and from the record in a stored one, so
        // both kinds take part in the comparison.
        const std::string known = row.person ? row.person->strMobileNumber.value_or("") : textOf(*row.stored, "phoneNumber");
        if (WatchSync::sameText(known, number)) {
            ShowAlertViewWithisDelegateWithTagWithtitle(L("Contact is already present"), false, 0, L("Alert"));
            return;
        }
    }
    // If the number belongs to a record awaiting removal, that record returns to the list with its
    // stored name and picture. Adding the person as new would send the number as an addition and
    // then again as a removal.
    auto removed = std::find_if(arrRemoveObject.begin(), arrRemoveObject.end(), [&](const auto& record) {
        return WatchSync::sameText(textOf(*record, "phoneNumber"), number);
    });
    if (removed != arrRemoveObject.end()) {
        arrFavoriteContact.push_back({*removed, nullptr});
        // The erase must come after the copy above, because it invalidates the iterator.
        arrRemoveObject.erase(removed);
    } else {
        arrFavoriteContact.push_back({nullptr, person});
    }
    showAndHideTableView();
}

void FavoriteContactsViewController::tableViewCommitEditingStyleForRowAtIndexPath(plat::ui::TableView&,
                                                                                  plat::ui::TableViewCellEditingStyle style,
                                                                                  const plat::ui::IndexPath& indexPath) {
    // The cast turns a negative row into a huge value, so this comparison also catches it.
    if (style != plat::ui::TableViewCellEditingStyle::Delete || size_t(indexPath.row) >= arrFavoriteContact.size()) return;
    const auto row = arrFavoriteContact[size_t(indexPath.row)];
    // A stored contact must be removed from the watch and the store at the next sync, whereas a
    // newly added person has no record and simply leaves the list.
    if (row.stored) arrRemoveObject.push_back(row.stored);
    arrFavoriteContact.erase(arrFavoriteContact.begin() + indexPath.row);
    showAndHideTableView();
}

void FavoriteContactsViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                      const plat::ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

// --- synchronising

std::shared_ptr<plat::Image> FavoriteContactsViewController::imageByScalingAndCroppingForSizeForImage(plat::ui::Size size,
                                                                                                   const plat::Image& image) {
    // An image without width or height cannot be scaled, and this keeps the divisions below away
    // from zero.
    if (image.size.width <= 0 || image.size.height <= 0) return nullptr;
    plat::ImageContext context(size, false, 1);
    if (image.size.width == size.width && image.size.height == size.height) {
        context.drawImage(image, {0, 0, size.width, size.height});
    } else {
        // The larger factor fills the target in both directions. For a 120 by 240 image and a 60
        // by 60 target the factors are 0.5 and 0.25; with 0.5 the image is drawn 60 by 120 from
        // the top left corner, and its lower half falls outside the canvas.
        const double factor = std::max(size.width / image.size.width, size.height / image.size.height);
        context.drawImage(image, {0, 0, image.size.width * factor, image.size.height * factor});
    }
    return context.image();
}

// Lowers the JPEG quality in steps of 0.1 from 0.9 until the data has at most 1000 bytes. After
// nine attempts the last result is returned even if it is larger. A failed encoding gives empty
// data, which ends the loop.
plat::Bytes FavoriteContactsViewController::getImageFile(const plat::Image& image) {
    double quality = 0.9;
    auto data = plat::imageJPEGRepresentation(image, quality).value_or(plat::Bytes{});
    // Repeated subtraction leaves the quality a tiny bit above 0.1. The small tolerance stops the
    // loop there; without it one more round would run at a quality near zero.
    while (data.size() > 1000 && quality > 0.1 + 1e-9) {
        quality -= 0.1;
        data = plat::imageJPEGRepresentation(image, quality).value_or(plat::Bytes{});
    }
    return data;
}

Json FavoriteContactsViewController::syncMessageForPeople(const std::vector<std::shared_ptr<P2pUser>>& people) {
    Json list = Json::array();
    for (const auto& person : people) {
        // This word stays in place when the person has no loaded picture or when reading, scaling
        // or encoding it fails, so a bad picture does not hold up the contact.
        std::string picture = "NOIMAGE";
        if (person->isImageAvailable && person->isImageLoaded && !person->profileImage.value_or("").empty()) {
            auto image = plat::Image::imageWithContentsOfFile(*person->profileImage);
            // Pictures are reduced to 60 by 60 because all contacts travel in one message, and
            // syncAllContacts has to deal with a message that is too large.
            auto small = image ? imageByScalingAndCroppingForSizeForImage({60, 60}, *image) : nullptr;
            auto png = small ? plat::imagePNGRepresentation(*small) : std::nullopt;
            if (png) picture = GZOEncodeDecode::encodeByBase64(*png);
        }
        // Missing values get a default, so each entry has the same four keys: an unknown name or
        // number is empty and an unknown registration is "N".
        list.push_back({{"firstName", person->strUserName.value_or("")},
                        {"phoneNumber", person->strMobileNumber.value_or("")},
                        {"contactImage", picture},
                        {"isP2PRegistered", person->strRegisterInP2P.value_or("N")}});
    }
    return {{"dataType", "SyncFavoriteContacts"}, {"AllContactList", list}};
}

void FavoriteContactsViewController::finishWithAlert(const std::string& messageKey, const std::string& titleKey) {
    // Takes the loader away before the alert appears. The arguments are translation keys, not
    // finished texts.
    hideLoader();
    ShowAlertViewWithisDelegateWithTagWithtitle(L(messageKey), false, 0, L(titleKey));
}

// Sends the additions first and the removals second. The loader appears only after the early
// returns, since nothing would hide it if the method stopped there.
void FavoriteContactsViewController::syncAllContacts() {
    const auto additions = pendingAdditions();
    if (additions.empty() && arrRemoveObject.empty()) return;
    if (!WatchSync::watchAvailableOrAlert()) return;
    showLoader();
    // With no additions the first message is skipped and the removals go out at once.
    if (additions.empty()) {
        removeContactFromDatabase();
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    WatchSync::send(
        syncMessageForPeople(additions),
        [weak, additions](const std::string& status) {
            // No screen means nothing to update here. The additions were captured by value, so the
            // people saved are those who were sent.
            auto s = WatchSync::screenFor<FavoriteContactsViewController>(weak);
            if (!s) return;
            if (status == "Success") {
                // The removals wait until the phone holds what the watch holds.
                if (s->saveContactDataBase(additions)) s->removeContactFromDatabase();
                else s->finishWithAlert("UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE", "SORRY_TEXT !");
            } else if (status == "7009") {
                // This status has an alert of its own. As with other failures, nothing is saved
                // and the additions stay pending, so the user can shorten the list and try again.
                s->finishWithAlert("PAYLOAD_IS_TOO_LARGE", "SORRY_TEXT !");
            } else {
                s->finishWithAlert("UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", "SORRY_TEXT !");
            }
        },
        [weak, additions](const std::string& status) {
            if (status != "Success") return;
            // The store write travels as a closure that holds the people but not the screen. The
            // empty list says that no removals belong to this stage.
            WatchSync::takeLateSuccess<FavoriteContactsViewController>(
                weak, {}, [additions] { return CoredataConstant::sharedDBManager().saveContactList(additions); });
        });
}

void FavoriteContactsViewController::removeContactFromDatabase() {
    // Reached directly or after the additions were saved. With nothing to remove, the whole sync
    // has succeeded and is reported here.
    if (arrRemoveObject.empty()) {
        finishWithAlert("SYNCH_DATA_SUCCESSFULY_TEXT", "SUCCESS_TEXT");
        return;
    }
    Json list = Json::array();
    // The number alone tells the watch which contact to delete, just as it alone decides
    // duplicates in addParticipant.
    for (const auto& record : arrRemoveObject) list.push_back({{"phoneNumber", textOf(*record, "phoneNumber")}});
    // Keeps the records alive while the answer is awaited and makes the deletion use the same list
    // as the message.
    const auto removals = arrRemoveObject;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    WatchSync::send(
        {{"dataType", "SyncFavoriteContactsDelete"}, {"SyncFavoriteAllContactDelete", list}},
        [weak, removals](const std::string& status) {
            auto s = WatchSync::screenFor<FavoriteContactsViewController>(weak);
            if (!s) return;
            if (status != "Success") s->finishWithAlert("UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", "SORRY_TEXT !");
            else if (!s->deleteContactList(removals)) s->finishWithAlert("UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE", "SORRY_TEXT !");
        },
        [weak, removals](const std::string& status) {
            if (status != "Success") return;
            WatchSync::takeLateSuccess<FavoriteContactsViewController>(
                weak, removals, [removals] { return CoredataConstant::sharedDBManager().deleteContactList(removals); });
        });
}

bool FavoriteContactsViewController::saveContactDataBase(const std::vector<std::shared_ptr<P2pUser>>& people) {
    if (!CoredataConstant::sharedDBManager().saveContactList(people)) {
        // The watch has the contacts but the phone does not, so the people stay in the list as
        // additions and can be sent again.
        showStoredAndPending();
        return false;
    }
    // The list shows what the store holds, records still marked for removal included.
    retriveAllFavoriteContactsContacts();
    return true;
}

bool FavoriteContactsViewController::deleteContactList(
    const std::vector<std::shared_ptr<plat::objectstore::ManagedObject>>& records) {
    if (!CoredataConstant::sharedDBManager().deleteContactList(records)) {
        showStoredAndPending();
        return false;
    }
    // Must come before the reload, which sets the sync button by looking at this list.
    arrRemoveObject.clear();
    retriveAllFavoriteContactsContacts();
    finishWithAlert("SYNCH_DATA_SUCCESSFULY_TEXT", "SUCCESS_TEXT");
    return true;
}

void FavoriteContactsViewController::showStoredAndPending() {
    // Taken first, because the reload empties the list. If the store holds A and B, B awaits
    // removal and C was added, the outcome is A as a stored row and C as an addition.
    const auto additions = pendingAdditions();
    retriveAllFavoriteContactsContacts();
    std::erase_if(arrFavoriteContact, [&](const FavoriteContactRow& row) {
        // The comparison is by pointer, so it depends on the store giving back the same object for
        // the same record.
        return std::find(arrRemoveObject.begin(), arrRemoveObject.end(), row.stored) != arrRemoveObject.end();
    });
    for (const auto& person : additions) {
        const std::string number = person->strMobileNumber.value_or("");
        // A person whose number is now in the store is left out, so a contact does not appear
        // twice, once as stored and once as new.
        const bool stored = std::any_of(arrFavoriteContact.begin(), arrFavoriteContact.end(), [&](const FavoriteContactRow& row) {
            return row.stored && WatchSync::sameText(textOf(*row.stored, "phoneNumber"), number);
        });
        if (!stored) arrFavoriteContact.push_back({nullptr, person});
    }
    // Needed again because the reload above refreshed the table before rows were taken out and
    // added.
    showAndHideTableView();
}

// --- leaving and notifications

void FavoriteContactsViewController::backButtonClickForHome() {
    const bool pending = !pendingAdditions().empty() || !arrRemoveObject.empty();
    if (!arrFavoriteContact.empty() && pending) {
        // The method ends without leaving; the answer arrives in alertViewClickedButtonAtIndex,
        // which knows this alert by its tag.
        showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(L("Alert"), L("MODIFIED_CONTACTS_EXIT_ALERT_TEXT"),
                                                                     L("CANCEL_BUTTON_TEXT"), L("OK_BUTTON_TEXT"), kLeaveAlertTag);
        return;
    }
    viewRemoveobserver();
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void FavoriteContactsViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // Button 0 keeps the screen and its edits. Alerts with another tag are ignored, so they cannot
    // close the screen.
    if (alertView.tag != kLeaveAlertTag || buttonIndex == 0) return;
    // Ends the notifications before the pop, so a reload cannot refill the lists while the screen
    // is going away.
    viewRemoveobserver();
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void FavoriteContactsViewController::reloadiWatchContactConfigurationData() {
    auto top = AppDelegateExtension::sharedManager().topViewController();
    // The messages screen uses the same notification name, so a reload is done only by the screen
    // on top.
    if (top.get() == this) retriveAllFavoriteContactsContacts();
}

void FavoriteContactsViewController::removeAllContactAfterLoginIwatch() {
    arrFavoriteContact.clear();
    arrRemoveObject.clear();
    if (listOfcontact) {
        // The table lets go of this screen before it is removed, so it does not ask for rows from
        // the emptied list. Once the pointer is reset, showAndHideTableView leaves the views
        // alone.
        listOfcontact->dataSource = nullptr;
        listOfcontact->delegate = nullptr;
        listOfcontact->removeFromSuperview();
        listOfcontact.reset();
    }
    viewRemoveobserver();
}

// Ends the notifications and drops unsynchronised edits, so it may be called only when the screen
// is being left or emptied.
void FavoriteContactsViewController::viewRemoveobserver() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    arrFavoriteContact.clear();
    arrRemoveObject.clear();
}

// --- rows

int64_t FavoriteContactsViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(arrFavoriteContact.size());
}

std::shared_ptr<plat::ui::TableViewCell> FavoriteContactsViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<FavoriteContactTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(FavoriteContactTableViewCell::kIdentifier));
    // The cast is null both when there is no cell to reuse and when the cell is of another class;
    // a new one is made in either case.
    if (!cell) {
        cell = FavoriteContactTableViewCell::initWithStyleReuseIdentifierWithWidthWithHeight(
            plat::ui::TableViewCellStyle::Default, FavoriteContactTableViewCell::kIdentifier, tableView.frame.size.width,
            50);
    }
    cell->separatorInset = {0, 0, 0, 0};
    const auto& row = arrFavoriteContact.at(size_t(indexPath.row));
    std::string name, number;
    std::shared_ptr<plat::Image> picture;
    if (row.stored) {
        name = textOf(*row.stored, "userName");
        number = textOf(*row.stored, "phoneNumber");
        const auto value = row.stored->valueForKey("userImage");
        // The bytes belong to the local value, so the picture is made from them while it is in
        // scope.
        if (const auto* bytes = std::get_if<plat::Bytes>(&value); bytes && *bytes != kNoPicture)
            picture = plat::Image::imageWithData(*bytes);
    } else {
        name = row.person->strUserName.value_or("");
        number = row.person->strMobileNumber.value_or("");
        if (row.person->isImageAvailable && row.person->isImageLoaded && row.person->profileImage)
            picture = plat::Image::imageWithContentsOfFile(*row.person->profileImage);
    }
    cell->lblName->setText(name.empty() ? L("NO_NAME_TEXT") : name);
    cell->lblContactNumber->setText(number);
    // A reused cell may still wait for the picture of its former row. Dropping the listener and
    // the index first keeps that picture from landing in this row.
    cell->pictureListener.reset();
    cell->imgUser->index.reset();
    if (picture) {
        cell->imgUser->image = picture;
        cell->imgUser->imageName = "contactPicture";
    } else {
        ViewHelpers::showImageNamed(*cell->imgUser, "tovan_contact");
        if (row.person && row.person->isImageAvailable && !row.person->isImageLoaded) {
            // The picture lands when it comes, unless the cell shows another row by then.
            row.person->index = indexPath;
            cell->imgUser->index = indexPath;
            // The callback holds the view weakly, so a person whose picture is still loading does
            // not keep a discarded view alive.
            std::weak_ptr<LazypicView> weakPicture = cell->imgUser;
            cell->pictureListener = row.person->addImageUpdateCallback([weakPicture](P2pUser& updated) {
                auto view = weakPicture.lock();
                // Both indexes must still agree. If the person was shown in row 2 and the cell now
                // serves row 5, or has no index, the picture is ignored.
                if (!view || !updated.index || !view->index || *updated.index != *view->index) return;
                auto image = updated.profileImage ? plat::Image::imageWithContentsOfFile(*updated.profileImage) : nullptr;
                // If the file cannot be read, the default picture set above stays.
                if (!image) return;
                view->image = image;
                view->imageName = "contactPicture";
            });
        }
    }
    return cell;
}

}  // namespace tovan
