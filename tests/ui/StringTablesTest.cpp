#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/net/BaseDataHandler.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "core/net/UtilsErrorText.h"
#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/base/Localization.h"
#include "tests/support/TovanTest.h"
#include "ui/UtilsFormatting.h"

// Every key the code hands to the string table must have a text in every table, or a person
// sees a blank button or title. The keys are found two ways: read from the sources (literal
// keys, keys passed through helpers, key arrays and tables of structs), and recorded while the
// code's own key tables run (error codes, client codes, month and weekday names).

namespace {

namespace fs = std::filesystem;
namespace Utils = tovan::Utils;

const fs::path kSourceRoot = TOVAN_SOURCE_DIR;
const fs::path kResources = kSourceRoot / "resources";
const char* const kTables[] = {"en.json", "nb.json"};

// ---- Reading C++ just well enough to follow keys to the string table.

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isIdentifier(const std::string& text) {
    return !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(), isWordChar);
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A quote that opens a character literal rather than separating digits (1'000).
bool opensCharLiteral(const std::string& s, size_t at) { return at == 0 || !isWordChar(s[at - 1]); }

// The index after the string or character literal that starts at `at`.
size_t skipLiteral(const std::string& s, size_t at) {
    const char quote = s[at];
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            return i + 1;
        }
    }
    return s.size();
}

// The source with comments blanked and raw strings emptied, so that apostrophes and brackets
// in prose do not confuse the reading below.
std::string codeOnly(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const auto end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
            out += ' ';
        } else if (s[i] == '"' && i > 0 && s[i - 1] == 'R') {
            const auto open = s.find('(', i);
            const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
            const auto end = open == std::string::npos ? std::string::npos : s.find(close, open);
            i = end == std::string::npos ? s.size() : end + close.size();
            out += "\"\"";
        } else if (s[i] == '"' || (s[i] == '\'' && opensCharLiteral(s, i))) {
            const size_t end = skipLiteral(s, i);
            out.append(s, i, end - i);
            i = end;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// The trimmed items of the bracketed list whose opening bracket is at `open`, split at its
// top-level commas, and the index after its closing bracket.
struct Items {
    std::vector<std::string> list;
    size_t end = 0;
};
std::optional<Items> readItems(const std::string& s, size_t open) {
    const char closing = s[open] == '(' ? ')' : s[open] == '{' ? '}' : ']';
    Items items;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open + 1; i < s.size();) {
        const char c = s[i];
        if (c == '"' || (c == '\'' && opensCharLiteral(s, i))) {
            i = skipLiteral(s, i);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                if (c != closing) return std::nullopt;
                const std::string last = trim(s.substr(start, i - start));
                if (!last.empty() || !items.list.empty()) items.list.push_back(last);
                items.end = i + 1;
                return items;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            items.list.push_back(trim(s.substr(start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    return std::nullopt;
}

// The text of an item that is one plain string literal.
std::optional<std::string> literal(const std::string& item) {
    if (item.size() < 3 || item.front() != '"' || skipLiteral(item, 0) != item.size()) return std::nullopt;
    std::string text = item.substr(1, item.size() - 2);
    if (text.find('\\') != std::string::npos) return std::nullopt;
    return text;
}

std::vector<std::string> literalsIn(const std::string& s, size_t from, size_t to) {
    std::vector<std::string> found;
    for (size_t i = from; i < to && i < s.size();) {
        if (s[i] == '"') {
            const size_t end = skipLiteral(s, i);
            if (auto text = literal(s.substr(i, end - i))) found.push_back(*text);
            i = end;
        } else {
            ++i;
        }
    }
    return found;
}

// The index of the '(' of every call or declaration of `name`.
std::vector<size_t> callsOf(const std::string& s, const std::string& name) {
    std::vector<size_t> found;
    for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
        if (at > 0 && isWordChar(s[at - 1])) continue;
        size_t i = at + name.size();
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size() && s[i] == '(') found.push_back(i);
    }
    return found;
}

// The name a parameter declaration gives ("key" in "const std::string& key").
std::optional<std::string> declaredName(std::string item) {
    item = trim(item.substr(0, item.find('=')));
    size_t begin = item.size();
    while (begin > 0 && isWordChar(item[begin - 1])) --begin;
    if (begin == item.size() || begin == 0) return std::nullopt;
    const std::string type = trim(item.substr(0, begin));
    const char before = item[begin - 1];
    if (type.empty() || (before != ' ' && before != '&' && before != '*')) return std::nullopt;
    const bool typeLike = std::all_of(type.begin(), type.end(), [](char c) {
        return isWordChar(c) || c == ':' || c == '<' || c == '>' || c == '&' || c == '*' || c == ' ' || c == ',';
    });
    if (!typeLike || type == "return" || type == "case") return std::nullopt;
    return item.substr(begin);
}

bool isKeyword(const std::string& word) {
    static const std::set<std::string> keywords{"if", "for", "while", "switch", "catch", "return", "sizeof"};
    return keywords.count(word) > 0;
}

// A function or lambda head: the name before the '(' at `open` ("item" for
// "auto item = [](...)"), and whether it is a member ("Class::name").
struct Head {
    std::string name;
    bool member = false;
    size_t body = 0;  // its '{'
};
std::optional<Head> headAt(const std::string& s, size_t open, size_t afterParameters) {
    size_t i = afterParameters;  // qualifiers and a trailing return type, then the body
    while (i < s.size() && (isWordChar(s[i]) || std::isspace(static_cast<unsigned char>(s[i])) ||
                            std::string_view(":<>&*-").find(s[i]) != std::string_view::npos))
        ++i;
    if (i >= s.size() || s[i] != '{') return std::nullopt;
    const size_t body = i;
    i = open;
    while (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1]))) --i;
    if (i > 0 && s[i - 1] == ']') {
        const auto capture = s.rfind('[', i - 1);
        if (capture == std::string::npos) return std::nullopt;
        i = capture;
        while (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1]))) --i;
        if (i == 0 || s[i - 1] != '=') return std::nullopt;  // a lambda handed on, not named
        --i;
        while (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1]))) --i;
    }
    const size_t end = i;
    while (i > 0 && isWordChar(s[i - 1])) --i;
    const std::string name = s.substr(i, end - i);
    if (!isIdentifier(name) || isKeyword(name)) return std::nullopt;
    return Head{name, i >= 2 && s[i - 1] == ':' && s[i - 2] == ':', body};
}

// When `name` at `at` is a parameter of the nearest function or lambda around it: that head
// and the parameter's position.
std::optional<std::pair<Head, size_t>> parameterOfEnclosingHead(const std::string& s, size_t at,
                                                                const std::string& name) {
    for (size_t open = s.rfind('(', at); open != std::string::npos && open > 0; open = s.rfind('(', open - 1)) {
        const auto parameters = readItems(s, open);
        if (!parameters || parameters->end > at) continue;
        const auto head = headAt(s, open, parameters->end);
        if (!head) continue;
        const auto body = readItems(s, head->body);
        if (body && body->end <= at) continue;  // a function or lambda that ended before
        for (size_t i = 0; i < parameters->list.size(); ++i) {
            if (declaredName(parameters->list[i]) == name) return std::make_pair(*head, i);
        }
        return std::nullopt;  // a local value, not a parameter
    }
    return std::nullopt;
}

// The literals of the initialiser of `name` ("kMonthKeys = {...}").
std::vector<std::string> arrayLiterals(const std::string& s, const std::string& name) {
    for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
        if ((at > 0 && isWordChar(s[at - 1])) || isWordChar(s[at + name.size()])) continue;
        size_t i = at + name.size();
        if (i < s.size() && s[i] == '[') i = s.find(']', i) + 1;
        const auto open = s.find_first_not_of(" \t\r\n=", i);
        if (open == std::string::npos || s[open] != '{' || s.find('=', i) > open) continue;
        if (auto items = readItems(s, open)) return literalsIn(s, open, items->end);
    }
    return {};
}

// The literals in field `field` of every row of a table of structs declared in `s`
// ("struct Tab { const char* id; const char* title; }; constexpr Tab kTabs[] = {{...}}").
std::vector<std::string> structFieldLiterals(const std::string& s, const std::string& field) {
    std::vector<std::string> found;
    for (size_t at = s.find("struct "); at != std::string::npos; at = s.find("struct ", at + 1)) {
        const size_t nameBegin = at + 7;
        size_t nameEnd = nameBegin;
        while (nameEnd < s.size() && isWordChar(s[nameEnd])) ++nameEnd;
        const auto open = s.find_first_not_of(" \t\r\n", nameEnd);
        if (nameEnd == nameBegin || open == std::string::npos || s[open] != '{') continue;
        const auto close = s.find('}', open);
        std::optional<size_t> index;
        size_t member = 0;
        for (size_t start = open + 1, semi; (semi = s.find(';', start)) < close; start = semi + 1, ++member) {
            if (declaredName(s.substr(start, semi - start)) == field) index = member;
        }
        if (!index) continue;
        // Rows: "Type name[] = {{...}, ...}".
        const std::string type = s.substr(nameBegin, nameEnd - nameBegin);
        for (size_t use = s.find(type, close); use != std::string::npos; use = s.find(type, use + 1)) {
            size_t i = use + type.size();
            if (isWordChar(s[use - 1]) || isWordChar(s[i])) continue;
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            const size_t variable = i;
            while (i < s.size() && isWordChar(s[i])) ++i;
            if (i == variable) continue;
            if (s[i] == '[') i = s.find(']', i) + 1;
            i = s.find_first_not_of(" \t\r\n", i);
            if (i == std::string::npos || s[i] != '=') continue;
            const auto brace = s.find_first_not_of(" \t\r\n", i + 1);
            if (brace == std::string::npos || s[brace] != '{') continue;
            const auto rows = readItems(s, brace);
            if (!rows) continue;
            for (const auto& row : rows->list) {
                if (row.empty() || row.front() != '{') continue;
                const auto cells = readItems(row, 0);
                if (cells && *index < cells->list.size()) {
                    if (auto text = literal(cells->list[*index])) found.push_back(*text);
                }
            }
        }
    }
    return found;
}

using Sinks = std::set<std::pair<std::string, size_t>>;  // a function and the position of its key

// Calls visit(call's '(', key argument) for every call in `code` of one of the sinks.
void forEachKeyArgument(const std::string& code, const Sinks& sinks,
                        const std::function<void(size_t, const std::string&)>& visit) {
    for (const auto& [function, position] : sinks) {
        for (size_t open : callsOf(code, function)) {
            const auto arguments = readItems(code, open);
            if (arguments && arguments->list.size() > position) visit(open, arguments->list[position]);
        }
    }
}

// The keys an argument of a sink names: a literal, the entries of an array it indexes, or the
// field of a struct table's rows it reads.
std::vector<std::string> keysOfArgument(const std::string& code, const std::string& argument) {
    if (auto text = literal(argument)) return {*text};
    if (const auto bracket = argument.find('[');
        bracket != std::string::npos && isIdentifier(argument.substr(0, bracket)))
        return arrayLiterals(code, argument.substr(0, bracket));
    if (const auto dot = argument.rfind('.'); dot != std::string::npos && isIdentifier(argument.substr(0, dot)) &&
                                              isIdentifier(argument.substr(dot + 1)))
        return structFieldLiterals(code, argument.substr(dot + 1));
    return {};
}

// Every key the sources hand to the string table: literal arguments of localizedString and
// of the functions that pass one of their parameters on to it (in the same file, or, for a
// member function, anywhere), and the literals of the arrays and struct tables whose entries
// are handed to it. Key to the first file that names it.
std::map<std::string, std::string> keysInSources(const std::map<std::string, std::string>& files) {
    // A problem's key is worded through the table when it is told.
    Sinks global{{"localizedString", 0}, {"Problem", 0}};
    std::map<std::string, Sinks> local;
    auto sinksOf = [&](const std::string& file) {
        Sinks sinks = global;
        sinks.insert(local[file].begin(), local[file].end());
        return sinks;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& entry : files) {
            // Named references rather than a structured binding, which clang 14's lambdas cannot capture.
            const auto& file = entry.first;
            const auto& code = entry.second;
            forEachKeyArgument(code, sinksOf(file), [&](size_t open, const std::string& argument) {
                if (!isIdentifier(argument)) return;
                const auto head = parameterOfEnclosingHead(code, open, argument);
                if (!head) return;
                auto& into = head->first.member ? global : local[file];
                grew |= into.insert({head->first.name, head->second}).second;
            });
        }
    }
    std::map<std::string, std::string> keys;
    for (const auto& entry : files) {
        const auto& file = entry.first;
        const auto& code = entry.second;
        forEachKeyArgument(code, sinksOf(file), [&](size_t, const std::string& argument) {
            for (const auto& key : keysOfArgument(code, argument)) keys.emplace(key, file);
        });
    }
    return keys;
}

// The app's own code: every C++ file outside the tests, benchmarks, the local service and build folders.
std::map<std::string, std::string> appSources() {
    static const std::set<std::string> skipped{"tests", "bench", "service", "resources", "scripts"};
    std::map<std::string, std::string> files;
    for (const auto& top : fs::directory_iterator(kSourceRoot)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || skipped.count(name) || name.rfind("build", 0) == 0 || name.front() == '.') continue;
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            if (auto text = plat::files::readText(entry.path())) {
                files[fs::relative(entry.path(), kSourceRoot).string()] = codeOnly(*text);
            }
        }
    }
    return files;
}

// The placeholders of a format text, in order ("%@", "%ld", "%1$@"); "%%" is none.
std::vector<std::string> placeholders(const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
        size_t end = i + 1;
        while (end < text.size() && std::string_view("0123456789$-+ #.lhqzjt").find(text[end]) != std::string_view::npos)
            ++end;
        if (end < text.size() && text[end] != '%') found.push_back(text.substr(i, end - i + 1));
        i = end + 1;
    }
    return found;
}

std::map<std::string, plat::Json> loadTables() {
    std::map<std::string, plat::Json> tables;
    for (const char* name : kTables) {
        auto table = plat::files::readJsonObject(kResources / "strings" / name);
        tables[name] = table ? *table : plat::Json();
    }
    return tables;
}

// Keys without a text in some table, one line each.
std::string missingTexts(const std::map<std::string, std::string>& keys) {
    std::string report;
    for (const auto& [table, texts] : loadTables()) {
        for (const auto& [key, where] : keys) {
            if (!texts.is_object() || !texts.contains(key)) report += table + " lacks \"" + key + "\" (" + where + ")\n";
        }
    }
    return report;
}

class StringTables : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::Localization::setLookupObserver([this](const std::string& key) { lookedUp.emplace(key, where); });
    }

    std::map<std::string, std::string> lookedUp;  // key to what looked it up
    std::string where;
};

TEST(StringTableFiles, EveryTableHasTheSameKeysEachWithATextAndTheSamePlaceholders) {
    const auto tables = loadTables();
    const plat::Json& english = tables.at("en.json");
    ASSERT_TRUE(english.is_object() && !english.empty());
    for (const auto& [name, table] : tables) {
        ASSERT_TRUE(table.is_object()) << name << " is not a JSON object";
        for (const auto& [key, text] : table.items()) {
            EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty()) << name << ": \"" << key << "\"";
            EXPECT_TRUE(english.contains(key)) << name << " has \"" << key << "\", en.json has not";
        }
        for (const auto& [key, text] : english.items()) {
            ASSERT_TRUE(table.contains(key)) << name << " lacks \"" << key << "\"";
            if (!table[key].is_string() || !text.is_string()) continue;
            EXPECT_EQ(placeholders(table[key].get<std::string>()), placeholders(text.get<std::string>()))
                << name << ": \"" << key << "\"";
        }
    }
}

// A refusal a person can act on says what was wrong, in both languages, rather than asking
// them to try again later.
TEST(StringTableFiles, AWrongPinAWrongSmsCodeAndAGoneCardPageSayWhatWasWrong) {
    const auto tables = loadTables();
    const struct {
        const char* table;
        const char* key;
        const char* says;
        const char* never;
    } cases[] = {
        {"en.json", "ERROR_CODE_4041", "Wrong PIN", "try again later"},
        {"nb.json", "ERROR_CODE_4041", "Feil PIN", "Prøv igjen senere"},
        {"en.json", "ERROR_CODE_2005", "SMS code is wrong", "try again later"},
        {"nb.json", "ERROR_CODE_2005", "SMS-koden er feil", "Prøv igjen senere"},
        {"en.json", "ERROR_CODE_4053", "Enter your card again", "try again later"},
        {"nb.json", "ERROR_CODE_4053", "Legg inn kortet på nytt", "Prøv igjen senere"},
    };
    for (const auto& c : cases) {
        const auto& table = tables.at(c.table);
        ASSERT_TRUE(table.contains(c.key)) << c.table << " " << c.key;
        const std::string text = table[c.key].get<std::string>();
        EXPECT_NE(text.find(c.says), std::string::npos) << c.table << " " << c.key << ": " << text;
        EXPECT_EQ(text.find(c.never), std::string::npos) << c.table << " " << c.key << ": " << text;
    }
}

TEST(StringTableFiles, PlaceholdersAreReadInOrder) {
    EXPECT_EQ(placeholders("%@ paid %ld kr, 100%% of %1$@"), (std::vector<std::string>{"%@", "%ld", "%1$@"}));
    EXPECT_TRUE(placeholders("no places").empty());
}

// The shapes in which the app's code hands keys to the string table.
TEST(StringTableFiles, TheSourceReaderFollowsKeysThroughEveryShape) {
    const std::string code = codeOnly(R"cpp(
        std::string L(const std::string& key) { return plat::Localization::localizedString(key); }
        // L("IN_A_COMMENT") isn't a key; neither is 'this'
        struct Tab { const char* identifier; const char* title; };
        constexpr Tab kTabs[] = {{"FirstScreen", "FIRST_TAB"}, {"SecondScreen", "SECOND_TAB"}};
        void Screen::show() {
            title = Localization::localizedString("DIRECT");
            button(L("WRAPPED"), 1'000);
            auto item = [](const char* title, const char* image) { return Menu(L(title), image); };
            item("MENU_ITEM", "icon");
            for (const auto& tab : kTabs) setTitle(L(tab.title));
            static constexpr std::array<const char*, 2> kNames = {"FIRST_NAME", "SECOND_NAME"};
            L(kNames[index]);
            const std::string key = pick();
            L(key);
            L("PREFIX_" + code);
        }
        void Screen::errorLine(View& field, const std::string& key, int size) { label(L(key)); }
        plat::Problem refusal() { return plat::Problem("A_PROBLEM", {plat::Problem::verbatim("NOT_A_KEY")}); }
        std::string unrelated(const std::string& text) { return text; }
    )cpp");
    const std::string other = R"cpp(
        void Elsewhere::go() { screen.errorLine(field, "ERROR_LINE", 12); unrelated("NOT_A_KEY"); item("NOR_THIS"); }
    )cpp";
    std::set<std::string> found;
    for (const auto& [key, file] : keysInSources({{"screen.cpp", code}, {"other.cpp", other}})) found.insert(key);
    EXPECT_EQ(found, (std::set<std::string>{"DIRECT", "WRAPPED", "MENU_ITEM", "FIRST_TAB", "SECOND_TAB", "FIRST_NAME",
                                            "SECOND_NAME", "ERROR_LINE", "A_PROBLEM"}));
}

TEST(StringTableFiles, HoldATextForEveryKeyTheSourcesName) {
    const auto keys = keysInSources(appSources());
    ASSERT_GT(keys.size(), 50u) << "the sources were not found under " << kSourceRoot;
    EXPECT_EQ(missingTexts(keys), "");
}

TEST_F(StringTables, HoldATextForEveryKeyTheCodesTablesLookUp) {
    // Error codes of every length the services use, and the application's own codes. The
    // codes that end the session or ask for BankID act instead of giving a text.
    where = "Utils::getErrorMessage";
    const std::set<int64_t> acting{1003, 1026, 1031, 4060};
    for (int64_t code = -1100; code <= 99999; ++code) {
        if (!acting.count(code)) Utils::getErrorMessage(code);
    }
    Utils::getErrorMessage(123456789);
    Utils::getErrorMessage(12345678);

    // Client error codes: every transport failure and an answer that cannot be read.
    where = "ErrorHandler::getErrorMessage";
    auto& handler = tovan::ErrorHandler::instance();
    std::set<std::string> clientCodes;
    for (int64_t status = -1100; status <= 2000; ++status)
        clientCodes.insert(tovan::BaseDataHandler::getClientErrorCodeForHTTPStatusCode(status));
    for (const auto& clientCode : clientCodes) {
        auto info = std::make_shared<tovan::ResponseInfo>();
        info->setClientErrorCode(clientCode);
        handler.getErrorMessage(info);
    }
    auto unreadable = tovan::BaseDataHandler::responseForReply(200, std::string("not json"),
                                                               std::make_shared<tovan::ResponseInfo>(), nullptr, nullptr);
    ASSERT_TRUE(unreadable);
    handler.getErrorMessage(unreadable->responseInfo);

    // Month and weekday names through a whole year, in both device locales the app formats for.
    where = "Utils date texts";
    for (const char* locale : {"en_US", "nb_NO"}) {
        plat::Device::setCurrentLocale(locale);
        const plat::Date newYear{std::chrono::seconds(1767268800)};  // 2026-01-01 12:00 UTC
        for (int day = 0; day < 366; ++day) Utils::getDateFromString(newYear + std::chrono::hours(24 * day));
    }
    for (int month = 1; month <= 12; ++month) Utils::getLocalisedMonthNameForMonthNumber(month);

    ASSERT_GT(lookedUp.size(), 100u);
    EXPECT_EQ(missingTexts(lookedUp), "");
}

}  // namespace
