/*
 * Lets the user add and delete short messages and passes the changes to the watch and then to the
 * phone's store. Two lists carry the state: arrMessages is what the table shows, stored records
 * and new texts mixed, and arrRemoveObject holds stored records that were deleted but not yet
 * synchronised. Adding and deleting change only these lists. rightButtonClick sends the new texts,
 * saves them once the watch has confirmed, and then lets deleteMessage do the same for the
 * removals. After a change to the lists showAndHideTableView must run, because it refreshes both
 * the table and the sync button.
 */
#include "profile/watch/AddMessageTemplateViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/store/CoredataConstant.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Types.h"
#include "platform/ui/NavigationController.h"
#include "profile/watch/WatchSync.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "ui/AlertView.h"

namespace tovan {

using plat::Json;
using plat::ui::Color;
using plat::ui::Rect;

namespace {

constexpr const char* kEntity = "MessageTemplate";
constexpr const char* kReloadNotification = "RELOAD_WATCH_DATA";
constexpr const char* kWatchLoginNotification = "RemoveAllContactAfterLoginiWatchMessage";

// The record's value is a variant, and get_if yields null when it holds something other than a
// string, so such a record reads as an empty text. The variant is kept in a local because the
// pointer looks into it.
std::string messageOf(const plat::objectstore::ManagedObject& record) {
    const auto value = record.valueForKey("message");
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

}  // namespace

AddMessageTemplateViewController::AddMessageTemplateViewController() { storyboardIdentifier = kIdentifier; }

// The notification centre knows this screen by its raw address, so the entry has to go before the
// address becomes invalid.
AddMessageTemplateViewController::~AddMessageTemplateViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void AddMessageTemplateViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("MESSAGES_TEXT"), false, false);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Turns a member function into a notification handler. The handler keeps only a weak pointer,
    // so a registration does not keep the screen alive, and a notification that comes after the
    // screen is gone does nothing.
    auto call = [weak](void (AddMessageTemplateViewController::*method)()) {
        return [weak, method](const plat::Notification&) {
            if (auto s = std::dynamic_pointer_cast<AddMessageTemplateViewController>(weak.lock())) (s.get()->*method)();
        };
    };
    auto& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, kWatchLoginNotification, call(&AddMessageTemplateViewController::removeAllContactAfterLoginIwatch));
    center.addObserver(this, kReloadNotification, call(&AddMessageTemplateViewController::reloadiWatchMessageConfigurationData));
    createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(false, "", true, "sync");
    customBackButton(L("BACK_BUTTON_TITLE"));
    CoredataConstant::sharedDBManager();
    arrMessages.clear();
    arrRemoveObject.clear();
    designUI();
    // This comes after designUI because showAndHideTableView, called at its end, returns early
    // while there is no table, and the choice between list and placeholder would not be made.
    retriveTemplateMessage();
}

void AddMessageTemplateViewController::designUI() {
    const auto bounds = view()->bounds();
    // The list starts below the status and navigation bars (64 points), which the view lies under,
    // and ends above the line where a message is written.
    const Rect list = boundsBelowBars();
    // Despite its name this is the y position where the list ends and the message line begins.
    // With a view 667 points high and a list starting at 64, it is 559 and the list is 495 high.
    // Both values stop at zero so that a very low view gives no negative height.
    const double tableHeight = std::max(0.0, bounds.size.height - 108);
    const double listHeight = std::max(0.0, tableHeight - list.origin.y);
    tblSendMesage = plat::ui::TableView::initWithFrameStyle({0, list.origin.y, bounds.size.width, listHeight},
                                                           plat::ui::TableViewStyle::Plain);
    tblSendMesage->backgroundColor = Color::whiteColor();
    tblSendMesage->dataSource = this;
    tblSendMesage->delegate = this;
    view()->addSubview(tblSendMesage);
    // The placeholder covers the same area as the list, 20 points narrower on each side.
    // showAndHideTableView shows one of the two and hides the other.
    lblNoMessage = std::make_shared<plat::ui::Label>(Rect{20, list.origin.y, bounds.size.width - 40, listHeight});
    lblNoMessage->numberOfLines = 0;
    lblNoMessage->textAlignment = plat::ui::TextAlignment::Center;
    lblNoMessage->setText(L("Add your personal messages."));
    view()->addSubview(lblNoMessage);

    viewSendMesage = std::make_shared<plat::ui::View>(Rect{0, tableHeight, bounds.size.width, 44});
    textViwMessage = std::make_shared<plat::ui::TextView>(Rect{8, 5, bounds.size.width - 90, 34});
    textViwMessage->backgroundColor = Color::whiteColor();
    textViwMessage->layer.cornerRadius = 3;
    textViwMessage->layer.borderWidth = 1;
    textViwMessage->layer.borderColor = Color::grayColor();
    textViwMessage->accessibilityIdentifier = "messageText";
    textViwMessage->delegate = this;
    viewSendMesage->addSubview(textViwMessage);
    btnSendMessage = std::make_shared<plat::ui::Button>(Rect{bounds.size.width - 78, 5, 70, 34});
    btnSendMessage->setTitleForState(L("IWATCH_ADD_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    btnSendMessage->setTitleColorForState(Color::grayColor(), plat::ui::ControlState::Normal);
    // The button stays off until textViewShouldBeginEditing turns it on. It is not tied to the
    // text afterwards, which is why btnMessageClick checks for a blank text itself.
    btnSendMessage->enabled = false;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    btnSendMessage->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<AddMessageTemplateViewController>(weak.lock())) s->btnMessageClick();
        },
        plat::ui::ControlEvents::TouchUpInside);
    viewSendMesage->addSubview(btnSendMessage);
    view()->addSubview(viewSendMesage);
}

// A row without a stored record is a text still to be sent, so the pending additions are worked
// out from arrMessages and need no list of their own. The order of typing is kept.
std::vector<std::string> AddMessageTemplateViewController::newTexts() const {
    std::vector<std::string> texts;
    for (const auto& row : arrMessages)
        if (!row.stored) texts.push_back(row.text);
    return texts;
}

// Rebuilds the rows from the store alone, so new texts that are not saved yet disappear from the
// list. A caller that wants to keep them must take newTexts first, as showStoredAndPending does.
// arrRemoveObject is left as it is.
void AddMessageTemplateViewController::retriveTemplateMessage() {
    arrMessages.clear();
    auto& store = CoredataConstant::sharedDBManager();
    const auto records =
        CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(kEntity, store.managedObjectContext());
    // A failed fetch gives no list and is treated like an empty one. Stored rows get an empty text
    // because their message is read from the record when it is needed.
    for (const auto& record : records.value_or(CoredataConstant::ObjectList{})) arrMessages.push_back({record, ""});
    showAndHideTableView();
}

// There is something to synchronise when a new text or a removal is pending. Typing a message and
// deleting it again before the sync therefore switches the button off again.
void AddMessageTemplateViewController::enableAndDisableSyncButton() {
    if (!newTexts().empty() || !arrRemoveObject.empty())
        enableNextButton();
    else
        disableNextButton();
}

// The button is updated before the test for the table, so it is right even when the table has not
// been built. An empty list is hidden and not reloaded.
void AddMessageTemplateViewController::showAndHideTableView() {
    enableAndDisableSyncButton();
    if (!tblSendMesage) return;
    const bool rows = !arrMessages.empty();
    tblSendMesage->hidden = !rows;
    if (lblNoMessage) lblNoMessage->hidden = rows;
    if (rows) tblSendMesage->reloadData();
}

// --- typing and adding

bool AddMessageTemplateViewController::textViewShouldBeginEditing(plat::ui::TextView& textView) {
    // Takes back the mark set by hideKeyBoard, since the user is writing again.
    isKeyboardHiding = false;
    if (btnSendMessage) btnSendMessage->enabled = true;
    textView.textAlignment = plat::ui::TextAlignment::Left;
    return true;
}

bool AddMessageTemplateViewController::textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView,
                                                                                     plat::ui::Range,
                                                                                     const std::string& replacement) {
    isKeyboardHiding = false;
    textView.textAlignment = plat::ui::TextAlignment::Left;
    // Deleting sends an empty replacement, which must pass even when the message is at its full
    // length.
    if (replacement.empty()) return true;
    // The length before the edit decides: at 49 units another character is accepted, at 50 the
    // alert appears and the text stays as it was.
    if (plat::utf16Length(textView.text()) >= kMaximumLength) {
        AppDelegate::sharedDelegate().customAlertMessageButton(L("Alert"), L("MAX_LENGTH_OF_MESSAGE"), L("OK_BUTTON_TEXT"));
        return false;
    }
    return true;
}

// The checks run in a fixed order: blank text, full list, duplicate in the list, and then a match
// among the pending removals. Only a text that passes them all becomes a new row.
void AddMessageTemplateViewController::btnMessageClick() {
    const std::string typed = textViwMessage ? textViwMessage->text() : std::string();
    // This finds no position for an empty text as well as for one made of spaces.
    if (typed.find_first_not_of(' ') == std::string::npos) return;
    // Deleted records have already left arrMessages, so they do not count here: ten rows with one
    // deleted leave room for one more.
    if (arrMessages.size() >= kMaximumMessages) {
        ShowAlertViewWithisDelegateWithTagWithtitle(L("MAXIMUM_LIMIT_ADD_MESSAGE_ALERT_TEXT"), false, 0, L("SORRY_TEXT !"));
        return;
    }
    // One rule for duplicates on the phone, the store and the watch: equal ignoring case, with
    // no character standing for others.
    for (const auto& row : arrMessages) {
        if (WatchSync::sameText(row.stored ? messageOf(*row.stored) : row.text, typed)) {
            ShowAlertViewWithisDelegateWithTagWithtitle(L("Message already present"), false, 0, L("Alert"));
            return;
        }
    }
    // Typing a text again whose removal is pending brings the stored record back. Otherwise the
    // sync would add the text and then, since removals are sent last, ask the watch to delete the
    // same text.
    auto removed = std::find_if(arrRemoveObject.begin(), arrRemoveObject.end(),
                                [&](const auto& record) { return WatchSync::sameText(messageOf(*record), typed); });
    if (removed != arrRemoveObject.end()) {
        // The record is copied into the list before the erase, because the iterator is invalid
        // afterwards.
        arrMessages.push_back({*removed, ""});
        arrRemoveObject.erase(removed);
        showAndHideTableView();
        return;
    }
    // The missing record marks the row as new, which is what newTexts looks for.
    arrMessages.push_back({nullptr, typed});
    showAndHideTableView();
    textViwMessage->setText("");
}

void AddMessageTemplateViewController::hideKeyBoard() {
    if (!textViwMessage || !textViwMessage->isFirstResponder()) return;
    // The mark is set before the text view gives up focus, so it already holds during callbacks
    // that this causes.
    isKeyboardHiding = true;
    textViwMessage->resignFirstResponder();
}

void AddMessageTemplateViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    plat::ui::TableView&, plat::ui::TableViewCellEditingStyle style, const plat::ui::IndexPath& indexPath) {
    // A negative row turns into a very large number in the cast, so the one comparison refuses it
    // along with rows past the end.
    if (style != plat::ui::TableViewCellEditingStyle::Delete || size_t(indexPath.row) >= arrMessages.size()) return;
    const auto row = arrMessages[size_t(indexPath.row)];
    // Only a stored record needs a removal later. A new text has no record to delete, so taking
    // its row away is enough.
    if (row.stored) arrRemoveObject.push_back(row.stored);
    arrMessages.erase(arrMessages.begin() + indexPath.row);
    showAndHideTableView();
}

void AddMessageTemplateViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                        const plat::ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

// --- synchronising

void AddMessageTemplateViewController::finishWithAlert(const std::string& messageKey, const std::string& titleKey) {
    // The loader goes first, so the alert does not share the screen with it. Both arguments are
    // keys that are translated here, so callers must not pass text that is already translated.
    hideLoader();
    ShowAlertViewWithisDelegateWithTagWithtitle(L(messageKey), false, 0, L(titleKey));
}

// Starts the sync in two stages, additions and then removals. The loader is shown only after the
// early returns, because it is finishWithAlert that takes it away again at the end of a stage.
void AddMessageTemplateViewController::rightButtonClick() {
    hideKeyBoard();
    const auto texts = newTexts();
    if (texts.empty() && arrRemoveObject.empty()) return;
    if (!WatchSync::watchAvailableOrAlert()) return;
    showLoader();
    if (texts.empty()) {
        deleteMessage();
        return;
    }
    Json list = Json::array();
    // Each text becomes an object of its own, so "Hi" and "Ok" give
    // [{"FaveriteMessage":"Hi"},{"FaveriteMessage":"Ok"}]. The spelling of the keys is part of the
    // message and must match on both sides.
    for (const auto& text : texts) list.push_back({{"FaveriteMessage", text}});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    WatchSync::send(
        {{"dataType", "SyncFavoriteMessage"}, {"SyncFavoriteAllMessage", list}},
        [weak, texts](const std::string& status) {
            // The texts were captured by value, so what gets saved is exactly what was sent, even
            // if the rows have changed in the meantime.
            auto s = WatchSync::screenFor<AddMessageTemplateViewController>(weak);
            if (!s) return;
            // Nothing is saved after a failed answer, so the texts stay pending and the user can
            // press sync again.
            if (status != "Success") s->finishWithAlert("UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", "SORRY_TEXT !");
            // The removals wait until the phone holds what the watch holds.
            else if (s->saveMessageToDataBase(texts)) s->deleteMessage();
            else s->finishWithAlert("UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE", "SORRY_TEXT !");
        },
        [weak, texts](const std::string& status) {
            if (status != "Success") return;
            // The store write is handed over as a closure that captures the texts but not the
            // screen, so it can run without one. The empty list says that this stage carries no
            // removals.
            WatchSync::takeLateSuccess<AddMessageTemplateViewController>(
                weak, {}, [texts] { return CoredataConstant::sharedDBManager().saveMessageList(texts); });
        });
}

void AddMessageTemplateViewController::deleteMessage() {
    // With no removals the sync is complete, either because the additions were the only change or
    // because nothing is left to do, so success is reported here.
    if (arrRemoveObject.empty()) {
        finishWithAlert("SYNCH_DATA_SUCCESSFULY_TEXT", "SUCCESS_TEXT");
        return;
    }
    Json list = Json::array();
    for (const auto& record : arrRemoveObject) list.push_back({{"FaveriteMessageDelete", messageOf(*record)}});
    // The copy keeps the records alive until the answer comes and ties the deletion to the list
    // that was sent.
    const auto removals = arrRemoveObject;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    WatchSync::send(
        {{"dataType", "SyncFavoriteMessageDelete"}, {"SyncFavoriteMessageDeleteList", list}},
        [weak, removals](const std::string& status) {
            auto s = WatchSync::screenFor<AddMessageTemplateViewController>(weak);
            if (!s) return;
            if (status != "Success") s->finishWithAlert("UNABLE_TO_SYNCH_WITH_IWATCH_TEXT", "SORRY_TEXT !");
            else if (!s->deleteFavoriteMessageList(removals)) s->finishWithAlert("UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE", "SORRY_TEXT !");
        },
        [weak, removals](const std::string& status) {
            if (status != "Success") return;
            WatchSync::takeLateSuccess<AddMessageTemplateViewController>(
                weak, removals, [removals] { return CoredataConstant::sharedDBManager().deleteMessageList(removals); });
        });
}

bool AddMessageTemplateViewController::saveMessageToDataBase(const std::vector<std::string>& texts) {
    if (!CoredataConstant::sharedDBManager().saveMessageList(texts)) {
        showStoredAndPending();
        return false;
    }
    // Reading the store again turns the saved texts into stored rows. newTexts is then empty, so a
    // later sync does not send them a second time.
    retriveTemplateMessage();
    return true;
}

bool AddMessageTemplateViewController::deleteFavoriteMessageList(
    const std::vector<std::shared_ptr<plat::objectstore::ManagedObject>>& records) {
    if (!CoredataConstant::sharedDBManager().deleteMessageList(records)) {
        showStoredAndPending();
        return false;
    }
    // The removals are cleared before the reload, because the reload sets the sync button from
    // this list and would otherwise leave it on.
    arrRemoveObject.clear();
    retriveTemplateMessage();
    finishWithAlert("SYNCH_DATA_SUCCESSFULY_TEXT", "SUCCESS_TEXT");
    return true;
}

void AddMessageTemplateViewController::showStoredAndPending() {
    // The new texts are taken before the reload, which clears them. Suppose the store holds A, B
    // and C, B awaits removal, and the new texts were C and D: the result is A and C as stored
    // rows and D as a new one.
    const auto texts = newTexts();
    retriveTemplateMessage();
    std::erase_if(arrMessages, [&](const MessageTemplateRow& row) {
        // Records are compared by pointer, so this relies on the store returning the same object
        // for a record it handed out before.
        return std::find(arrRemoveObject.begin(), arrRemoveObject.end(), row.stored) != arrRemoveObject.end();
    });
    for (const auto& text : texts) {
        const bool stored = std::any_of(arrMessages.begin(), arrMessages.end(), [&](const MessageTemplateRow& row) {
            return row.stored && WatchSync::sameText(messageOf(*row.stored), text);
        });
        if (!stored) arrMessages.push_back({nullptr, text});
    }
    // The reload above refreshed the table before the rows were changed, so it has to be refreshed
    // once more.
    showAndHideTableView();
}

// --- leaving and notifications

void AddMessageTemplateViewController::leave() {
    // Clears the lists and ends the notifications before the screen is popped, so a reload message
    // arriving during the animation cannot fill the list again.
    removeAllContactAfterLoginIwatch();
    hideKeyBoard();
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void AddMessageTemplateViewController::backButtonClickForHome() {
    const bool pending = !newTexts().empty() || !arrRemoveObject.empty();
    if (arrMessages.empty() || !pending) {
        leave();
        return;
    }
    hideKeyBoard();
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ALERT_TITLE_TEXT"), L("MESSAGE_DISCARD_ALERT_TEXT"), 1, L("CANCEL_BUTTON_TEXT"), std::nullopt, {L("OK_BUTTON_TEXT")});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    alert->showWithDismissHandler([weak](int64_t index, const std::string&) {
        // Only index 1 gives up the edits and leaves. With another answer the screen stays open
        // and the edits remain pending.
        if (index != 1) return;
        if (auto s = std::dynamic_pointer_cast<AddMessageTemplateViewController>(weak.lock())) s->leave();
    });
}

void AddMessageTemplateViewController::reloadiWatchMessageConfigurationData() {
    // The contacts screen listens to the same notification name, so only the screen on top
    // reloads.
    if (AppDelegateExtension::sharedManager().topViewController().get() == this) retriveTemplateMessage();
}

// Serves both the login notification and leave. Afterwards the screen receives no more
// notifications, since viewDidLoad is the only place that registers it.
void AddMessageTemplateViewController::removeAllContactAfterLoginIwatch() {
    arrMessages.clear();
    arrRemoveObject.clear();
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- rows

int64_t AddMessageTemplateViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(arrMessages.size());
}

std::shared_ptr<plat::ui::TableViewCell> AddMessageTemplateViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    constexpr const char* kCellIdentifier = "tableCellIndifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->separatorInset = {0, 0, 0, 0};
    // at throws when the row is outside the list, so the table must be reloaded after rows change.
    const auto& row = arrMessages.at(size_t(indexPath.row));
    cell->textLabel()->numberOfLines = 0;
    // A reused cell still carries the text of its former row, so the text is set every time.
    cell->textLabel()->setText(row.stored ? messageOf(*row.stored) : row.text);
    return cell;
}

}  // namespace tovan
