#include "service/routes/PageRoutes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Files.h"
#include "platform/net/Url.h"
#include "service/routes/ForgotPinRoutes.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/SecureValidationRecords.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace {

using detail::member;

constexpr int kBankIdFailed = 1029;
constexpr int kUnknownPerson = 4002;

std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Every byte but letters, digits and "-._~" escaped, as a link's address carries JSON.
std::string percentEscapeAll(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The value of a query or form parameter; empty when absent or badly escaped.
std::string parameter(const std::string& query, const std::string& name) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (plat::net::percentDecode(piece.substr(0, eq), true).value_or("") == name)
            return eq == std::string::npos ? std::string() : plat::net::percentDecode(piece.substr(eq + 1), true).value_or("");
        start = end + 1;
    }
    return {};
}

// The pages' words in the two languages the phone may ask for.
struct PageTexts {
    const char* language;  // the page's lang and Content-Language
    const char* approve;
    const char* cancel;
    const char* bankIdConfirm;  // %s: the kind of BankID
    const char* bankIdMobile;
    const char* bankId;
    // What the person approves, by step (OperatorWorld::BankIdStep's order).
    const char* bankIdSteps[5];
    const char* bankIdGone;  // a page that can no longer be approved
    const char* identityNumber;  // the form's fields: what only the person holds
    const char* bankIdCode;
    const char* bankIdAsks;
    const char* bankIdWrong;   // a wrong identity number or code
    const char* bankIdMissing;         // an answer without one of the two
    const char* identityNumberShape;   // an identity number that is not 11 digits
    const char* bankIdCodeShape;       // a code that is not kBankIdCodeDigits digits
    const char* bankIdFrozen;  // too many wrong BankID codes for the number from this asker: it waits
    const char* cardTitle;
    const char* cardIntro;
    const char* cardNumber;
    const char* expiry;
    const char* registerCard;
    const char* cardNumberInvalid;
    const char* expiryInvalid;
    const char* secureIntro;
    const char* complete;
    const char* termsTitle;
    const char* terms1;
    const char* terms2;
    const char* accept;
    const char* proceed;
    const char* bankIdSpent;  // the day's wrong answers are used up
    // A page opened past a cap, so no code went out: which cap, then when to try again (%s: the
    // wait, in minutes or hours as below), and the link that closes the page as a refusal.
    // Past a cap, her own phones are told which: their own or the number's. A stranger is told
    // the number's whatever cap stopped him (the number's counts her own phones' pages too), or
    // that this phone was among the askers when it was sent a code for the number itself.
    const char* bankIdCappedPhone;
    const char* bankIdCappedStrangerAsked;
    const char* bankIdCappedNumber;
    const char* bankIdTryAgain;
    const char* minute;
    const char* minutes;  // %d
    const char* hour;
    const char* hours;    // %d
    const char* close;
};

constexpr PageTexts kEnglishPages{"en", "Approve", "Cancel", "Confirm who you are with %s.", "BankID on mobile",
                                  "BankID",
                                  {"You are bringing your profile back to this phone.", "You are choosing a new PIN.",
                                   "You are changing the account your money is paid to.",
                                   "You are raising your limits.",
                                   "Tovan asks you to confirm who you are before you go on."},
                                  "This BankID request is no longer valid. Cancel and try again.",
                                  "National identity number (11 digits)", "BankID code",
                                  "Enter your national identity number and the BankID code we sent to your phone.",
                                  "The identity number or the BankID code is wrong. Try again.",
                                  "Enter both your national identity number and the BankID code.",
                                  "A national identity number has 11 digits.", "The BankID code has 8 digits.",
                                  "Too many wrong BankID answers with this identity number. On a phone that has not "
                                  "proved the mobile number they count with those of every such phone, so this one "
                                  "may wait, up to 7 days, for answers it did not give. Wait, then cancel and start "
                                  "again.",
                                  "Card registration", "Enter the card you want to pay with.",
                                  "Card number", "MM/YY", "Register card", "The card number is not valid.",
                                  "The expiry date must be MM/YY.", "Your card issuer asks you to confirm this payment.",
                                  "Complete", "Terms of service",
                                  "Tovan moves money between persons and pays merchants from your card or bank account.",
                                  "You keep your PIN to yourself and tell us at once if your phone is lost.", "Accept",
                                  "Continue",
                                  "Too many wrong tries today. Cancel, and try BankID again tomorrow.",
                                  "This phone has asked for as many BankID codes as it may in an hour, so no BankID "
                                  "code was sent.",
                                  "Too many BankID requests for this number just now from phones (this one among "
                                  "them), so no BankID code was sent.",
                                  "Too many BankID requests for this number just now, so no BankID code was sent.",
                                  "Close this page, and try again in %s.", "1 minute", "%d minutes", "1 hour",
                                  "%d hours", "Close"};
constexpr PageTexts kNorwegianPages{"nb", "Godkjenn", "Avbryt", "Bekreft hvem du er med %s.", "BankID på mobil",
                                    "BankID",
                                    {"Du tar profilen din i bruk på denne telefonen igjen.", "Du velger en ny PIN-kode.",
                                     "Du endrer kontoen pengene dine utbetales til.", "Du øker grensene dine.",
                                     "Tovan ber deg bekrefte hvem du er før du går videre."},
                                    "Denne BankID-forespørselen gjelder ikke lenger. Avbryt og prøv igjen.",
                                    "Fødselsnummer (11 siffer)", "BankID-kode",
                                    "Skriv inn fødselsnummeret ditt og BankID-koden vi sendte til telefonen din.",
                                    "Fødselsnummeret eller BankID-koden er feil. Prøv igjen.",
                                    "Skriv inn både fødselsnummeret og BankID-koden.",
                                    "Et fødselsnummer har 11 siffer.", "BankID-koden har 8 siffer.",
                                    "For mange feil BankID-svar med dette fødselsnummeret. På en telefon som ikke har "
                                    "bekreftet mobilnummeret telles de sammen med alle slike telefoners, så denne kan "
                                    "måtte vente, opptil 7 dager, på svar den ikke ga. Vent, avbryt og start på nytt.",
                                    "Kortregistrering", "Skriv inn kortet du vil betale med.",
                                    "Kortnummer", "MM/ÅÅ", "Registrer kort", "Kortnummeret er ikke gyldig.",
                                    "Utløpsdatoen må skrives MM/ÅÅ.",
                                    "Kortutstederen din ber deg bekrefte denne betalingen.", "Fullfør",
                                    "Vilkår for bruk",
                                    "Tovan flytter penger mellom personer og betaler butikker fra kortet eller "
                                    "bankkontoen din.",
                                    "Du holder PIN-koden for deg selv og sier fra til oss med en gang hvis telefonen "
                                    "blir borte.",
                                    "Godta", "Fortsett",
                                    "For mange feil forsøk i dag. Avbryt, og prøv BankID igjen i morgen.",
                                    "Denne telefonen har bedt om så mange BankID-koder som den kan på en time, så ingen "
                                    "BankID-kode ble sendt.",
                                    "For mange BankID-forespørsler for dette nummeret akkurat nå fra telefoner (denne "
                                    "blant dem), så ingen BankID-kode ble sendt.",
                                    "For mange BankID-forespørsler for dette nummeret akkurat nå, så ingen BankID-kode "
                                    "ble sendt.",
                                    "Lukk denne siden, og prøv igjen om %s.", "1 minutt", "%d minutter", "1 time",
                                    "%d timer", "Lukk"};

// The phone's language as its request states it (Accept-Language): Norwegian for a first
// choice of nb, no or nn, English otherwise.
const PageTexts& pageTexts(const Request& request) {
    return detail::prefersNorwegian(request) ? kNorwegianPages : kEnglishPages;
}

Reply htmlPage(const PageTexts& texts, const std::string& title, const std::string& body, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Language", texts.language}};
    reply.body = "<!DOCTYPE html>\n<html lang=\"" + std::string(texts.language) +
                 "\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
                 "</title></head>\n<body>\n<h1>" + htmlEscape(title) + "</h1>\n" + body + "</body></html>\n";
    return reply;
}

// The id names the link whatever the page's language.
std::string link(const std::string& href, const std::string& text, const std::string& id = {}) {
    const std::string named = id.empty() ? std::string() : " id=\"" + htmlEscape(id) + "\"";
    return "<p><a" + named + " href=\"" + htmlEscape(href) + "\">" + htmlEscape(text) + "</a></p>\n";
}

Reply redirectTo(const PageTexts& texts, const std::string& url) {
    Reply reply;
    reply.status = 302;
    reply.headers = {{"Location", url}, {"Content-Type", "text/html; charset=utf-8"}};
    reply.body = "<!DOCTYPE html>\n<html><body><a href=\"" + htmlEscape(url) + "\">" + htmlEscape(texts.proceed) +
                 "</a></body></html>\n";
    return reply;
}

// The configured redirect address with the outcome as the last "&" part.
std::string outcomeUrl(LocalService& service, const std::string& first, const std::string& outcome) {
    const plat::Json configuration = service.world().configuration();
    const std::string redirect = member(configuration, "redirectURL");
    return redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + first + "&responseCode=" + outcome;
}

std::string digitsOnly(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

bool passesLuhn(const std::string& digits) {
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

// The scheme of a card number the acquirer takes, by its issuer prefix and length: "VISA" (4,
// 13, 16 or 19 digits) or "MASTERCARD" (51 to 55 or 2221 to 2720, 16 digits); empty for any
// other card.
std::string cardScheme(const std::string& digits) {
    const size_t n = digits.size();
    if (digits[0] == '4') return n == 13 || n == 16 || n == 19 ? "VISA" : "";
    if (n != 16) return "";
    const int two = std::stoi(digits.substr(0, 2)), four = std::stoi(digits.substr(0, 4));
    return (two >= 51 && two <= 55) || (four >= 2221 && four <= 2720) ? "MASTERCARD" : "";
}

// Why the acquirer refuses a card; nullptr when it takes it.
const char* cardFault(const PageTexts& texts, const std::string& cardNumber, const std::string& expiry) {
    const std::string digits = digitsOnly(cardNumber);
    bool numeric = !digits.empty();
    for (char c : digits) numeric = numeric && c >= '0' && c <= '9';
    if (!numeric || digits.size() < 13 || digits.size() > 19 || !passesLuhn(digits)) return texts.cardNumberInvalid;
    // A valid number of another scheme is a card the acquirer does not take, not a mistyped one.
    if (cardScheme(digits).empty())
        return texts.language == std::string_view("nb") ? "Bare Visa- og Mastercard-kort kan registreres."
                                                        : "Only Visa and Mastercard cards can be registered.";
    const bool shaped = expiry.size() == 5 && expiry[2] == '/' && std::isdigit(static_cast<unsigned char>(expiry[0])) &&
                        std::isdigit(static_cast<unsigned char>(expiry[1])) &&
                        std::isdigit(static_cast<unsigned char>(expiry[3])) &&
                        std::isdigit(static_cast<unsigned char>(expiry[4]));
    const int month = shaped ? (expiry[0] - '0') * 10 + (expiry[1] - '0') : 0;
    if (!shaped || month < 1 || month > 12) return texts.expiryInvalid;
    return nullptr;
}

std::string cardForm(const PageTexts& texts, const std::string& transactionId, const char* fault,
                     LocalService& service) {
    std::string body;
    if (fault) body += "<p>" + htmlEscape(fault) + "</p>\n";
    body += "<p>" + htmlEscape(texts.cardIntro) + "</p>\n"
            "<form method=\"post\" action=\"/" + std::string(kP2PBasePath) + "pages/card/submit\">\n"
            "<input type=\"hidden\" name=\"pspTransactionId\" value=\"" + htmlEscape(transactionId) + "\">\n"
            "<input type=\"text\" name=\"cardNumber\" placeholder=\"" + htmlEscape(texts.cardNumber) + "\">\n"
            "<input type=\"text\" name=\"expiry\" placeholder=\"" + htmlEscape(texts.expiry) + "\">\n"
            "<button type=\"submit\" id=\"registerCard\">" + htmlEscape(texts.registerCard) + "</button>\n"
            "</form>\n";
    body += link(outcomeUrl(service, "pspTransactionId=" + percentEscapeAll(transactionId), "Cancel"), texts.cancel,
                 "cancel");
    return body;
}

// The path of an endpoint key in the shared endpoint table; the key itself when unknown.
std::string endpointPath(const std::string& key) {
    const auto table = plat::files::readJsonObject(plat::files::resourcePath("ServiceURL.json"));
    const std::string path = table ? member(*table, key.c_str()) : std::string();
    return path.empty() ? key : path;
}

using BankIdStep = OperatorWorld::BankIdStep;

// The steps as the page-address request names them.
constexpr std::pair<const char*, BankIdStep> kBankIdStepNames[] = {
    {"reactivation", BankIdStep::Reactivation},   {"forgottenPin", BankIdStep::ForgottenPin},
    {"accountChange", BankIdStep::AccountChange}, {"limitRaise", BankIdStep::LimitRaise},
    {"stepUp", BankIdStep::StepUp}};

std::optional<BankIdStep> bankIdStepNamed(const std::string& name) {
    for (const auto& [text, step] : kBankIdStepNames)
        if (name == text) return step;
    return std::nullopt;
}

constexpr size_t kIdentityNumberDigits = 11;
static_assert(OperatorWorld::kBankIdCodeDigits == 8, "the pages say the code has 8 digits");

bool allDigits(const std::string& text, size_t count) {
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why an answer cannot be the person's whatever she holds (a field left empty, a number or a
// code of another shape); nullptr when it is worth judging. Such an answer is said at once and
// is no wrong try: it could never have been right.
const char* bankIdAnswerShapeFault(const PageTexts& texts, const std::string& identityNumber,
                                   const std::string& code) {
    if (identityNumber.empty() || code.empty()) return texts.bankIdMissing;
    if (!allDigits(identityNumber, kIdentityNumberDigits)) return texts.identityNumberShape;
    if (!allDigits(code, OperatorWorld::kBankIdCodeDigits)) return texts.bankIdCodeShape;
    return nullptr;
}

// The BankID page of an open page id: what the person approves, and the approve form, which
// asks for her identity number and the BankID code sent to her and posts to the service; the
// page's Cancel link ends the step at once. A fault says why the last answer was refused; the
// identity number she typed comes back in its field (never the code), so a mistyped code is
// all she types again.
Reply bankIdPage(const PageTexts& texts, const std::string& pageId, bool mobile, std::optional<BankIdStep> step,
                 const char* fault = nullptr, const std::string& identityNumber = {}) {
    std::string body;
    if (fault) body += "<p>" + htmlEscape(fault) + "</p>\n";
    if (step) {
        std::string confirm = texts.bankIdConfirm;
        confirm.replace(confirm.find("%s"), 2, mobile ? texts.bankIdMobile : texts.bankId);
        // Only a number of the right shape comes back: nothing longer is echoed into the page.
        const std::string typed = allDigits(identityNumber, kIdentityNumberDigits) ? identityNumber : std::string();
        // The page's kind goes with the answer, so a refused answer shows the same page again.
        body += "<p>" + htmlEscape(confirm) + "</p>\n<p>" + htmlEscape(texts.bankIdSteps[static_cast<int>(*step)]) +
                "</p>\n<p>" + htmlEscape(texts.bankIdAsks) + "</p>\n<form method=\"post\" action=\"/" +
                std::string(kP2PBasePath) + "pages/bankid/approve\">\n"
                "<input type=\"hidden\" name=\"id\" value=\"" + htmlEscape(pageId) + "\">\n"
                "<input type=\"hidden\" name=\"mobile\" value=\"" + (mobile ? "true" : "false") + "\">\n"
                "<input type=\"text\" name=\"socialSecurityNumber\" value=\"" + typed + "\" placeholder=\"" +
                htmlEscape(texts.identityNumber) + "\">\n"
                "<input type=\"password\" name=\"bankIdCode\" placeholder=\"" + htmlEscape(texts.bankIdCode) +
                "\">\n"
                "<button type=\"submit\" id=\"approve\">" + htmlEscape(texts.approve) + "</button>\n</form>\n";
    } else if (!fault) {
        body += "<p>" + htmlEscape(texts.bankIdGone) + "</p>\n";
    }
    body += link(bankIdMessageUrl(0, "CANCELLED"), texts.cancel, "cancel");
    return htmlPage(texts, "BankID", body);
}

// How long until a page may get a code again, rounded up: minutes up to 90 of them, hours past.
std::string waitText(const PageTexts& texts, double seconds) {
    // Whole seconds first: a time an hour on, less now, is an hour give or take a rounding.
    const long minutes = std::max(1L, static_cast<long>(std::ceil(std::round(seconds) / 60)));
    const long hours = (minutes + 59) / 60;
    const long count = minutes <= 90 ? minutes : hours;
    if (count == 1) return minutes <= 90 ? texts.minute : texts.hour;
    std::string text = minutes <= 90 ? texts.minutes : texts.hours;
    text.replace(text.find("%d"), 2, std::to_string(count));
    return text;
}

// A page opened past a cap, so that no code went out: why (to her own phones which cap, the
// phone's own or the number's; to a stranger one text whatever the cap), when a page may get a
// code again, and Close, which ends the step as the service's refusal (not as the person's
// cancel), so the app tells her so.
Reply bankIdCappedPage(const PageTexts& texts, const OperatorWorld::BankIdCap& capped) {
    using Cap = BankIdCounts::Cap;
    const char* which = capped.stranger && capped.askedBefore ? texts.bankIdCappedStrangerAsked
                        : !capped.stranger && capped.cap == Cap::Phone ? texts.bankIdCappedPhone
                                                                       : texts.bankIdCappedNumber;
    std::string again = texts.bankIdTryAgain;
    again.replace(again.find("%s"), 2, waitText(texts, capped.secondsLeft));
    std::string body = "<p>" + htmlEscape(which) + "</p>\n<p>" + htmlEscape(again) + "</p>\n";
    body += link(bankIdMessageUrl(0, "REFUSED"), texts.close, "close");
    return htmlPage(texts, "BankID", body);
}

}  // namespace

std::optional<EnteredCard> cardEnteredOnPage(const LocalService& service, const std::string& pspTransactionId) {
    if (pspTransactionId.empty()) return std::nullopt;
    return service.world().cardFromPage(pspTransactionId);
}

std::string bankIdMessageUrl(int status, const std::string& text) {
    plat::Json message = plat::Json::object();
    message["functionname"] = "bankIdResult";
    message["args"] = plat::Json::array({status, text});
    message["success"] = "bankIdSuccess";
    message["error"] = "bankIdError";
    return "js2ios://" + percentEscapeAll(message.dump());
}

std::string secureValidationPageUrl(const LocalService& service, const std::string& transactionId,
                                    const std::string& owner, const OperatorWorld::HeldCard& card,
                                    std::string held) {
    // The page is open for this payment from now on: only its Complete, with the secret that
    // only this address carries, records the check.
    const std::string secret = SecureValidationRecords::of(service)->open(transactionId, owner, card, std::move(held));
    return service.rootUrl() + kP2PBasePath + "pages/3dsecure?transactionId=" + percentEscapeAll(transactionId) +
           "&secret=" + secret;
}

std::optional<SecureValidationRecords::Taken> takeSecureValidation(const LocalService& service,
                                                                   const std::string& transactionId,
                                                                   const std::string& owner) {
    return SecureValidationRecords::of(service)->take(transactionId, owner);
}

std::string capWaitText(double seconds, bool norwegian) {
    return waitText(norwegian ? kNorwegianPages : kEnglishPages, seconds);
}

void installPageRoutes(LocalService& service) {
    LocalService* s = &service;
    // A page that cannot be answered now says why: opened past a cap (no code went out then),
    // with when to try again and only Close; or over, with only Cancel.
    service.setRoute("pages/bankid", [s](const Request& request) {
        const PageTexts& texts = pageTexts(request);
        const std::string id = parameter(request.query, "id");
        const bool mobile = parameter(request.query, "mobile") == "true";
        if (const auto capped = s->world().bankIdPageCap(id)) return bankIdCappedPage(texts, *capped);
        if (s->world().bankIdPageRefusal(id)) return bankIdPage(texts, id, mobile, std::nullopt);
        return bankIdPage(texts, id, mobile, s->world().openBankIdPageStep(id));
    });
    // The person's approval: recorded here once her identity number and the code sent to her
    // match, then handed to the app as the page's message. A wrong answer shows the page again
    // with the reason (only Cancel once it was the page's last); an answer naming an identity
    // number whose answers are frozen or spent offers only Cancel. Each reads the same whoever's
    // identity number it names.
    service.setRoute("pages/bankid/approve", [s](const Request& request) {
        const PageTexts& texts = pageTexts(request);
        if (request.method != "POST") return bankIdPage(texts, {}, false, std::nullopt);
        const std::string& form = request.body;
        const std::string id = parameter(form, "id");
        const bool mobile = parameter(form, "mobile") == "true";
        const std::string identityNumber = parameter(form, "socialSecurityNumber");
        const std::string code = parameter(form, "bankIdCode");
        if (const char* fault = bankIdAnswerShapeFault(texts, identityNumber, code)) {
            if (const auto step = s->world().openBankIdPageStep(id))
                return bankIdPage(texts, id, mobile, step, fault, identityNumber);
        }
        using Answer = OperatorWorld::BankIdAnswer;
        switch (s->world().approveBankIdPage(id, identityNumber, code)) {
            case Answer::Approved: return redirectTo(texts, bankIdMessageUrl(1, "APPROVED"));
            case Answer::Wrong:
                return bankIdPage(texts, id, mobile, s->world().openBankIdPageStep(id), texts.bankIdWrong,
                                  identityNumber);
            case Answer::Frozen: return bankIdPage(texts, id, mobile, std::nullopt, texts.bankIdFrozen);
            case Answer::Spent: return bankIdPage(texts, id, mobile, std::nullopt, texts.bankIdSpent);
            case Answer::Capped:
                if (const auto capped = s->world().bankIdPageCap(id)) return bankIdCappedPage(texts, *capped);
                break;
            case Answer::NotOpen: break;
        }
        return bankIdPage(texts, id, mobile, std::nullopt);
    });
    service.setRoute("pages/card", [s](const Request& request) {
        const PageTexts& texts = pageTexts(request);
        return htmlPage(texts, texts.cardTitle,
                        cardForm(texts, parameter(request.query, "pspTransactionId"), nullptr, *s));
    });
    service.setRoute("pages/card/submit", [s](const Request& request) {
        const PageTexts& texts = pageTexts(request);
        const std::string form = request.method == "POST" ? request.body : request.query;
        const std::string transactionId = parameter(form, "pspTransactionId");
        if (const char* fault = cardFault(texts, parameter(form, "cardNumber"), parameter(form, "expiry")))
            return htmlPage(texts, texts.cardTitle, cardForm(texts, transactionId, fault, *s));
        // A card for a transaction the service did not open (or no longer holds) is taken
        // nowhere: the page says OK as an acquirer would, and the app's report of it is refused.
        if (!transactionId.empty()) {
            const std::string number = digitsOnly(parameter(form, "cardNumber"));
            const std::string expiry = parameter(form, "expiry");
            EnteredCard card;
            card.maskedNumber = number.substr(0, 4) + std::string(number.size() - 8, 'X') + number.substr(number.size() - 4);
            card.provenNumber = provenCardNumberOfDigits(number);
            card.type = cardScheme(number);
            card.expiryMonth = expiry.substr(0, 2);
            card.expiryYear = expiry.substr(3, 2);
            s->world().rememberCardFromPage(transactionId, card);
        }
        return redirectTo(texts, outcomeUrl(*s, "pspTransactionId=" + percentEscapeAll(transactionId), "OK"));
    });
    // The card issuer's check: the page's Complete goes through the service, which records the
    // check of a page it opened for the payment and then hands the outcome to the app at the
    // redirect address. The Complete link carries the secret the page's address came with, so
    // only the person the address was given to can complete it, once. A page that is not open
    // (never opened, taken already, past its time), a missing or wrong secret and one used
    // already record nothing: the page ends as cancelled.
    auto checks = SecureValidationRecords::of(service);
    service.setRoute("pages/3dsecure", [s](const Request& request) {
        const PageTexts& texts = pageTexts(request);
        const std::string id = percentEscapeAll(parameter(request.query, "transactionId"));
        const std::string secret = parameter(request.query, "secret");
        std::string complete = "/" + std::string(kP2PBasePath) + "pages/3dsecure/complete?transactionId=" + id;
        if (!secret.empty()) complete += "&secret=" + percentEscapeAll(secret);
        std::string body = "<p>" + htmlEscape(texts.secureIntro) + "</p>\n";
        body += link(complete, texts.complete, "complete");
        body += link(outcomeUrl(*s, "transactionId=" + id, "Cancel"), texts.cancel, "cancel");
        return htmlPage(texts, "3-D Secure", body);
    });
    service.setRoute("pages/3dsecure/complete", [s, checks](const Request& request) {
        const std::string id = parameter(request.query, "transactionId");
        const bool recorded = checks->complete(id, parameter(request.query, "secret"));
        return redirectTo(pageTexts(request),
                          outcomeUrl(*s, "transactionId=" + percentEscapeAll(id), recorded ? "OK" : "Cancel"));
    });
    service.setRoute("pages/terms", [s](const Request& request) {
        const PageTexts& texts = pageTexts(request);
        std::string body = "<p>" + htmlEscape(texts.terms1) + "</p>\n<p>" + htmlEscape(texts.terms2) + "</p>\n";
        body += link(outcomeUrl(*s, "page=terms", "OK"), texts.accept, "accept");
        body += link(outcomeUrl(*s, "page=terms", "Cancel"), texts.cancel, "cancel");
        return htmlPage(texts, texts.termsTitle, body);
    });

    // The page is opened for the step the phone names, for the person logged in on the token,
    // or before a login for the person of the number sent.
    service.setRoute("utility/getBankIdURL", [s](const Request& request) {
        const plat::Json body = detail::bodyOf(request);
        const std::string token = detail::tokenOf(request, body);
        OperatorWorld& world = s->world();
        if (!world.knowsToken(token)) return detail::envelope(detail::kSessionExpired);
        const auto step = bankIdStepNamed(member(body, "bankIdStep"));
        if (!step) return detail::envelope(detail::kRefused);
        const std::string sent = member(request.decrypted, "mobileNumber");
        std::string number = world.numberForToken(token);
        if (number.empty() && world.person(sent)) number = sent;
        if (number.empty() || number != sent) return detail::envelope(kUnknownPerson);
        const std::string id = world.openBankIdPage(token, number, *step, request.peer);
        // The page's code goes to the person's phone: "sent" by writing it to the log (masked)
        // while the world keeps it for tovan-service and the console to show. A page opened past
        // the number's pages of the hour or the day gets none: it says why.
        if (!world.bankIdPageRefusal(id)) {
            Request code;
            code.method = "BANKID";
            code.path = "bankid";
            code.decrypted = {{"mobileNumber", number}, {"bankIdCode", world.lastBankIdCode()->second}};
            s->logEntry(std::move(code));
        }
        // The page lives on the host the phone reached the service at.
        const std::string host = request.header("Host");
        const std::string mobile = member(body, "bankIdMobile") == "true" ? "true" : "false";
        return detail::envelope(detail::kSuccess, {{"bankIdURL", "https://" + host + "/" + kP2PBasePath +
                                                                  "pages/bankid?mobile=" + mobile + "&id=" + id}});
    });
    // Whether the person completed a page under this token: the app's report proves nothing.
    service.setRoute(endpointPath("VALIDATE_BANKID_URL"), [s](const Request& request) {
        const plat::Json body = detail::bodyOf(request);
        const std::string token = detail::tokenOf(request, body);
        if (!s->world().knowsToken(token)) return detail::envelope(detail::kSessionExpired);
        const bool valid = member(body, "responseStatus") == "1" &&
                           s->world().hasBankIdApproval(token, member(request.decrypted, "mobileNumber"));
        return detail::envelope(valid ? detail::kSuccess : kBankIdFailed);
    });
}

}  // namespace tovan::service
