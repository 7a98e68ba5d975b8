/*
 * Runs a person picker whose table mirrors the sections held by retriveAllLocalContact, with the
 * menu controller's strip embedded as the row of the Recent section. Typed text goes to that list,
 * and its callbacks reload the table, start a server look-up or report the user's own number. A
 * tap on the strip or on a row leads to perfomActionOnValidateUser once the server has confirmed
 * the person, while a confirmed typed number is first handed back to the list. searchType steers
 * the titles, the alerts and the final action, so it has to be set before the view loads.
 */
#include "people/TovanContactSearchViewController.h"

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/P2pUser.h"
#include "people/TovanSearchTableViewCell.h"
#include "platform/ui/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;

// A one-button error alert.
void showErrorAlert(const std::string& messageKey) {
    // An empty key is not looked up; the alert then has its title and button but an empty message.
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ERROR_TEXT"), messageKey.empty() ? std::string() : L(messageKey), 1, L("OK_BUTTON_TEXT"), std::nullopt);
    alert->showWithDismissHandler(nullptr);
}

// The values of searchType that the switches below know. With another value the title is not set
// here, the own-number alert has no message and a confirmed choice does nothing.
constexpr int64_t kSendMoney = 1;
constexpr int64_t kRequestMoney = 2;
constexpr int64_t kGroupParticipant = 3;
constexpr int64_t kWatchFavourite = 4;

}  // namespace

TovanContactSearchViewController::TovanContactSearchViewController() = default;

TovanContactSearchViewController::~TovanContactSearchViewController() = default;

// Wires the screen and then starts loading contacts. The table may ask for rows as soon as it has
// its data source, which works before the contact list exists because numberOfSectionsInTableView
// then answers 0.
void TovanContactSearchViewController::viewDidLoad() {
    BaseSearchViewController::viewDidLoad();
    dataReceivingInProgress = false;
    auto table = searchTable.lock();
    if (table) {
        table->exclusiveTouch = true;
        table->dataSource = this;
    }
    if (auto search = searchView.lock())
        if (auto field = search->searchTextField.lock()) field->setReadablePlaceholder(L("SEARCH_CONTACT_PLACE_HOLDER_TEXT"));
    switch (searchType) {
        case kSendMoney: showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("SEND_TO_TEXT"), true, true); break;
        case kRequestMoney:
            showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("REQUEST_FROM_TEXT"), true, true);
            break;
        case kGroupParticipant:
            showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("ADD_PARTICIPANTS_TEXT"), true, true);
            break;
        case kWatchFavourite:
            showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("ADD_CONTACTS_WATCH_APP_TITLE"), true, true);
            break;
        default: break;
    }
    menuViewController->delegate = this;
    // The list gets the search type at construction, so a later setSearchType would change this
    // screen but not the value passed here. The callback is set before the fetch starts, so that
    // an answer given during the call already finds its receiver.
    retriveAllLocalContact = std::make_unique<RetriveAllContactsBL>(searchType);
    retriveAllLocalContact->callbackContact = this;
    retriveAllLocalContact->retiveAllContactFromAddressBook();
}

// Bounds-checked access that the table methods share. With three sections, index 2 gives the last
// one, while 3, a negative index or a list not yet created gives null. The pointer refers into the
// list's own vector, so don't keep it beyond the current call: a rebuilt list would leave it
// dangling.
const ContactSection* TovanContactSearchViewController::sectionAt(int64_t section) const {
    if (!retriveAllLocalContact || section < 0) return nullptr;
    const auto& sections = retriveAllLocalContact->arrContactCategory;
    return static_cast<size_t>(section) < sections.size() ? &sections[static_cast<size_t>(section)] : nullptr;
}

// --- the contact list's answers

void TovanContactSearchViewController::retriveAllContactFromPhone() {
    const auto& sections = retriveAllLocalContact->arrContactCategory;
    if (!sections.empty() && sections.front().kind == ContactSection::Kind::Recent) {
        menuViewController->dataArray.assign(sections.front().people.begin(), sections.front().people.end());
        menuViewController->reloadData();
    }
    // True when the strip is followed, at the end, by an empty result. For the sections Recent and
    // Result with noRecord, the headers become 50 and 0 high, so the no-hits row follows the strip
    // directly. A lone empty Result keeps its 50-point header. The size test comes first, so
    // front() and back() are never called on an empty vector.
    hideDefaultHeader = sections.size() >= 2 && sections.front().kind == ContactSection::Kind::Recent &&
                        sections.back().kind == ContactSection::Kind::Result && sections.back().noRecord;
    if (auto table = searchTable.lock()) table->reloadData();
}

// Passing true marks the number as typed, so a confirmed person goes back to the list instead of
// triggering the final action at once.
void TovanContactSearchViewController::callWebserviceForValidMobileNumber(const std::shared_ptr<P2pUser>& person) {
    validateUserWithTovanServerWithLocalSearchProgress(person, true);
}

// Words the refusal to suit the search type. It is reached from the list itself and also from a
// server answer that reports the number as the user's own.
void TovanContactSearchViewController::canNotPerformActionSameMobileNumber() {
    switch (searchType) {
        case kSendMoney: showErrorAlert("SEND_MONEY_TO_SELF_ERROR"); break;
        case kRequestMoney: showErrorAlert("CANNOT_REQUEST_FROM_OWN_ACCOUNT_TEXT"); break;
        case kGroupParticipant: showErrorAlert("YOUARE_ALREADY_PARTICIPANT_THIS_GROUP_TEXT"); break;
        case kWatchFavourite: showErrorAlert("can not perform same mobile number"); break;
        default: showErrorAlert(""); break;
    }
}

// --- the strip and the search field

void TovanContactSearchViewController::customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
    TVNCustomCollectionViewController&, const plat::ui::IndexPath&, const std::shared_ptr<TVNMenuProtocol>& item) {
    // The strip hands out its general item type, so the cast recovers the person; an item of
    // another kind is ignored.
    if (auto person = std::dynamic_pointer_cast<P2pUser>(item)) validateRecentUsedUser(person);
}

// Remembers whether a filter is active, which decides the separator under the non-letter headers,
// and passes the text on. The table is not reloaded here; that happens in
// retriveAllContactFromPhone.
void TovanContactSearchViewController::searchList(const std::string& text) {
    searchStart = !text.empty();
    if (retriveAllLocalContact) retriveAllLocalContact->searchUserFromLocalContacts(text);
}

// --- the steps of a choice

void TovanContactSearchViewController::validateUserWithTovanServerWithLocalSearchProgress(
    const std::shared_ptr<P2pUser>& person, bool typedNumber) {
    showLoader();
    dataReceivingInProgress = true;
    // The callback holds the screen weakly, so a pending request doesn't keep a closed screen
    // alive, and an answer that arrives after its destruction is dropped. The person is held
    // strongly and stays valid until then. shared_from_this needs this controller to be owned by a
    // shared_ptr.
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    person->getUserInformationFromTovan([weak, person, typedNumber](std::shared_ptr<Response> response, bool own) {
        auto self = std::static_pointer_cast<TovanContactSearchViewController>(weak.lock());
        if (!self) return;
        self->hideLoader();
        self->dataReceivingInProgress = false;
        self->processValidateUserResponseWithLocalSearchProgress(person, response, own, typedNumber);
    });
}

void TovanContactSearchViewController::processValidateUserResponseWithLocalSearchProgress(
    const std::shared_ptr<P2pUser>& person, const std::shared_ptr<Response>& response, bool isOwnNumber,
    bool typedNumber) {
    // The own-number flag is tested before the response, so this case gets its specific alert even
    // when the response is null or failed. Both refusals also tell the list that the look-up
    // brought no data.
    if (isOwnNumber) {
        canNotPerformActionSameMobileNumber();
        retriveAllLocalContact->saveNoDataIfwebserviceError();
        return;
    }
    if (!response || !response->isSuccess()) {
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(response ? response->responseInfo : nullptr,
                                                                               false, nullptr);
        retriveAllLocalContact->saveNoDataIfwebserviceError();
        return;
    }
    // Set only after success. Tapping a row that holds this person later skips the second server
    // request and goes straight to the final action.
    person->isSerchCompleted = true;
    if (typedNumber) reflectDataOnlist(person);
    else perfomActionOnValidateUser(person);
}

void TovanContactSearchViewController::reflectDataOnlist(const std::shared_ptr<P2pUser>& person) {
    retriveAllLocalContact->saveSearchValidateUserToLocalList(person);
}

// Final step for a confirmed person, shared by rows and the strip. The two money types open the
// amount screen and leave this one underneath; the other two hand the person over and close.
void TovanContactSearchViewController::perfomActionOnValidateUser(const std::shared_ptr<P2pUser>& person) {
    switch (searchType) {
        case kRequestMoney:
            // Only an explicit "N" stops a money request. A missing value becomes an empty string
            // and passes on to the same steps as sending.
            if (person->strRegisterInP2P.value_or("") == "N") {
                requestToUnregisterdUserAlert();
                return;
            }
            [[fallthrough]];
        case kSendMoney:
            navigateInitiatePaymentViewController(person);
            saveRecentUserDataBase(person);
            return;
        case kGroupParticipant:
        case kWatchFavourite: {
            saveRecentUserDataBase(person);
            // Taking the person is optional for the opener: if it doesn't implement the interface,
            // the screen still closes. The opener is called before callbackValidateuser is
            // cleared, since the pointer is read from there.
            if (auto* taker = callbackValidateuser.as<TovanContactSearchAddParticipant>()) taker->addParticipant(person);
            dismissViewControllerAnimatedCompletion(true);
            callbackValidateuser = nullptr;
            return;
        }
        default: return;
    }
}

// Builds the payment for the person and presents the amount screen in its own navigation
// controller. Only the two money types get here, so everything except sending counts as a request:
// type 1 gives transaction type 1 and type 2 gives 2. If the screen can't be created, nothing is
// presented.
void TovanContactSearchViewController::navigateInitiatePaymentViewController(const std::shared_ptr<P2pUser>& person) {
    auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(searchType == kSendMoney ? 1 : 2, person);
    payment->enumAplicationNavigation = 1;
    auto amount = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
    if (!amount) return;
    if (auto* screen = dynamic_cast<InitiatePaymentViewController*>(amount.get()))
        screen->setInitiateP2PTransaction(payment);
    auto navigation = std::make_shared<plat::ui::NavigationController>(amount);
    removeNavigationBarDefaultLine(navigation.get());
    presentViewControllerAnimatedCompletion(navigation, true);
}

// Passes no completion handler, so callers carry on without learning whether the insert succeeded.
void TovanContactSearchViewController::saveRecentUserDataBase(const std::shared_ptr<P2pUser>& person) {
    P2pUser::insertUserIntoLocalDBWithCompletionHandler(person, nullptr);
}

// Look-up for a person tapped in the strip. Unlike the row look-up it leaves
// dataReceivingInProgress alone, so Cancel keeps working, and it doesn't report failures to the
// contact list, because the strip entry is not a search result.
void TovanContactSearchViewController::validateRecentUsedUser(const std::shared_ptr<P2pUser>& person) {
    showLoader();
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    person->getUserInformationFromTovan([weak, person](std::shared_ptr<Response> response, bool own) {
        auto self = std::static_pointer_cast<TovanContactSearchViewController>(weak.lock());
        if (!self) return;
        self->hideLoader();
        if (own) return;
        if (response && response->isSuccess()) {
            self->perfomActionOnValidateUser(person);
            return;
        }
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(response ? response->responseInfo : nullptr,
                                                                               false, nullptr);
    });
}

void TovanContactSearchViewController::requestToUnregisterdUserAlert() { showErrorAlert("UNREGISTERED_USER_MONEY_REQUEST"); }

void TovanContactSearchViewController::cancelButtonClicked() {
    if (dataReceivingInProgress) return;
    dismissViewControllerAnimatedCompletion(true);
}

// --- the table

int64_t TovanContactSearchViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    return retriveAllLocalContact ? static_cast<int64_t>(retriveAllLocalContact->arrContactCategory.size()) : 0;
}

int64_t TovanContactSearchViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    const auto* s = sectionAt(section);
    return s ? s->rowCount() : 0;
}

double TovanContactSearchViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&,
                                                                          const plat::ui::IndexPath& indexPath) {
    const auto* s = sectionAt(indexPath.section);
    // 167 matches the height given to the strip in tableViewCellForRowAtIndexPath; change both
    // together.
    return s && s->kind == ContactSection::Kind::Recent ? 167 : 50;
}

// The Recent header is decided first, so hideDefaultHeader can collapse the other headers but not
// the strip's. Otherwise results get 50 points and letters 30.
double TovanContactSearchViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t section) {
    const auto* s = sectionAt(section);
    if (!s) return 0;
    if (s->kind == ContactSection::Kind::Recent) return 50;
    if (hideDefaultHeader) return 0;
    return s->kind == ContactSection::Kind::Result ? 50 : 30;
}

std::shared_ptr<plat::ui::View> TovanContactSearchViewController::tableViewViewForHeaderInSection(plat::ui::TableView&,
                                                                                                  int64_t section) {
    const auto* s = sectionAt(section);
    if (!s) return nullptr;
    auto header = std::make_shared<SearchHeaderTableCell>();
    header->headerDataLable->setText(s->title);
    // Letter headings get a darker band and no line. Recent and Result headings share the lighter
    // style and show their line only while search text is present.
    if (s->kind == ContactSection::Kind::Letter) {
        header->headerDataLable->font = Font{"FedraSansStd-Medium", 16};
        header->headerDataLable->textColor = Color::rgb255(88, 89, 91);
        header->contentView->backgroundColor = Color::rgb255(231, 231, 231);
        header->hideSeparatorImage();
    } else {
        header->headerDataLable->font = Font{"FedraSansAltPro-Book", 14};
        header->headerDataLable->textColor = Color::blackColor();
        header->contentView->backgroundColor = Color::rgb255(248, 248, 248);
        if (searchStart) header->showSeparatorImage();
        else header->hideSeparatorImage();
    }
    return header;
}

// Chooses between three kinds of row: the strip, a person and the no-hits text. The last is also
// the fallback for an unknown section or a row out of range, so the table gets a cell in those
// cases too.
std::shared_ptr<plat::ui::TableViewCell> TovanContactSearchViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    const auto* s = sectionAt(indexPath.section);
    if (s && s->kind == ContactSection::Kind::Recent) {
        auto cell = tableView.dequeueReusableCellWithIdentifier(kRecentP2PTransactionCellIdentifier);
        if (!cell) cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default,
                                                                    kRecentP2PTransactionCellIdentifier);
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        cell->separatorInset = {0, 0, 0, 0};
        auto strip = menuViewController->view();
        // The strip is sized before its collection view, which takes its frame from the strip's
        // new bounds.
        strip->frame = plat::ui::Rect{0, 0, tableView.frame.size.width, 167};
        menuViewController->collectionView->frame = strip->bounds();
        // There is a single strip view, and the table may supply a different cell at each reload.
        // Adding it moves it out of its former cell; the test skips this when it is already in
        // place.
        if (strip->superview() != cell->contentView.get()) cell->contentView->addSubview(strip);
        return cell;
    }
    const size_t row = static_cast<size_t>(indexPath.row);
    // A negative row turns into a huge size_t in the cast and fails the range test like any row
    // past the end.
    if (s && !s->noRecord && row < s->people.size()) {
        auto cell = std::dynamic_pointer_cast<TovanSearchTableViewCell>(
            tableView.dequeueReusableCellWithIdentifier(kSearchListCellIdentifier));
        if (!cell) cell = std::make_shared<TovanSearchTableViewCell>();
        // In a section of five people, row 4 gives 4 + 1 == 5 and is drawn as the last cell.
        cell->updateP2pUserCellWithIndexAndLastCell(*s->people[row], indexPath, row + 1 == s->people.size());
        return cell;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier(kNoHitsCellIdentifier);
    if (!cell) cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default, kNoHitsCellIdentifier);
    cell->separatorInset = {0, 0, 0, 0};
    auto label = cell->textLabel();
    label->setText(L("NO_RECORD_FOUND_TEXT"));
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->font = Font{"FedraSansAltPro-Book", 14};
    return cell;
}

void TovanContactSearchViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                       const plat::ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    hideKeyBoard();
    const auto* s = sectionAt(indexPath.section);
    // The strip handles its own taps, and the no-hits row stands for nobody, so neither starts a
    // choice.
    if (!s || s->kind == ContactSection::Kind::Recent || s->noRecord) return;
    const size_t row = static_cast<size_t>(indexPath.row);
    if (row >= s->people.size()) return;
    // Copies the shared pointer out of the section, so the person stays alive even if the list is
    // rebuilt during the calls below.
    const auto person = s->people[row];
    if (person->isSerchCompleted) perfomActionOnValidateUser(person);
    else validateUserWithTovanServerWithLocalSearchProgress(person, false);
}

}  // namespace tovan
