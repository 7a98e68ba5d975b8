#include "platform/ui/detail/HtmlPage.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/base/Types.h"

namespace plat::ui::detail {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes the named entities a simple page uses and numeric ones; anything else stays.
std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const size_t semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        std::optional<uint32_t> cp;
        if (name == "amp") cp = '&';
        else if (name == "lt") cp = '<';
        else if (name == "gt") cp = '>';
        else if (name == "quot") cp = '"';
        else if (name == "apos") cp = '\'';
        else if (name == "nbsp") cp = 0xA0;
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t value = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + uint32_t(d);
                if (value > 0x10FFFF) value = 0x110000;
            }
            if (ok) cp = value;
        }
        if (!cp) {
            out.push_back('&');
            continue;
        }
        appendUtf8(out, *cp);
        i = semi;
    }
    return out;
}

std::string collapsed(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, values decoded

    std::optional<std::string> attribute(const std::string& wanted) const {
        for (const auto& [name, value] : attributes)
            if (name == wanted) return value;
        return std::nullopt;
    }
    bool has(const std::string& wanted) const { return attribute(wanted).has_value(); }
};

// Reads the tag that starts at html[pos] == '<'; nullopt when it is no tag (then '<' is text).
// pos moves past the tag.
std::optional<Tag> readTag(std::string_view html, size_t& pos) {
    size_t i = pos + 1;
    Tag tag;
    if (i < html.size() && html[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const size_t nameStart = i;
    while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-')) ++i;
    if (i == nameStart || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) return std::nullopt;
    tag.name = lowered(html.substr(nameStart, i - nameStart));
    while (i < html.size()) {
        while (i < html.size() && (isBlank(html[i]) || html[i] == '/')) ++i;
        if (i >= html.size()) break;
        if (html[i] == '>') {
            pos = i + 1;
            return tag;
        }
        const size_t attrStart = i;
        while (i < html.size() && !isBlank(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
        std::string name = lowered(html.substr(attrStart, i - attrStart));
        if (name.empty()) {
            ++i;  // a stray '=': skip it
            continue;
        }
        while (i < html.size() && isBlank(html[i])) ++i;
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && isBlank(html[i])) ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                const size_t end = html.find(quote, i);
                const size_t stop = end == std::string_view::npos ? html.size() : end;
                value = decodeEntities(html.substr(i, stop - i));
                i = end == std::string_view::npos ? html.size() : end + 1;
            } else {
                const size_t valueStart = i;
                while (i < html.size() && !isBlank(html[i]) && html[i] != '>') ++i;
                value = decodeEntities(html.substr(valueStart, i - valueStart));
            }
        }
        if (tag.attributes.size() < 64) tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    pos = html.size();  // an unclosed tag swallows the rest, as a browser does
    return tag;
}

bool isBlockTag(const std::string& name) {
    static const char* kBlocks[] = {"p",  "div", "h1", "h2", "h3",  "h4",    "h5",     "h6",     "br",      "li",
                                    "ul", "ol",  "tr", "td", "table", "body", "section", "header", "footer", "form",
                                    "label", "main", "article", "hr", "title"};
    for (const char* block : kBlocks)
        if (name == block) return true;
    return false;
}

bool isScriptUrl(const std::string& url) {
    std::string trimmed;
    for (char c : url)
        if (!isBlank(c)) trimmed.push_back(c);
    return lowered(trimmed).rfind("javascript:", 0) == 0;
}

bool hasEventHandler(const Tag& tag) {
    for (const auto& [name, value] : tag.attributes)
        if (name.size() > 2 && name.rfind("on", 0) == 0) return true;
    return false;
}

class Reader {
public:
    explicit Reader(std::string_view html) : html_(html) {}

    HtmlPage run() {
        size_t pos = 0;
        while (pos < html_.size()) {
            const size_t lt = html_.find('<', pos);
            const size_t stop = lt == std::string_view::npos ? html_.size() : lt;
            if (stop > pos) text(html_.substr(pos, stop - pos));
            if (lt == std::string_view::npos) break;
            pos = lt;
            if (html_.substr(pos, 4) == "<!--") {
                const size_t end = html_.find("-->", pos + 4);
                pos = end == std::string_view::npos ? html_.size() : end + 3;
                continue;
            }
            if (html_.substr(pos, 2) == "<!" || html_.substr(pos, 2) == "<?") {
                const size_t end = html_.find('>', pos);
                pos = end == std::string_view::npos ? html_.size() : end + 1;
                continue;
            }
            auto tag = readTag(html_, pos);
            if (!tag) {
                text("<");
                ++pos;
                continue;
            }
            if (!tag->closing && (tag->name == "script" || tag->name == "style" || tag->name == "title" ||
                                  tag->name == "textarea")) {
                const std::string raw = rawText(tag->name, pos);
                if (tag->name == "title" && page_.title.empty()) page_.title = collapsed(decodeEntities(raw));
                continue;
            }
            handle(*tag);
        }
        endLink();
        endBlock();
        endForm();
        return std::move(page_);
    }

private:
    // The text of a raw-text element up to its end tag; pos moves past that tag.
    std::string rawText(const std::string& name, size_t& pos) {
        const std::string closing = "</" + name;
        size_t end = std::string::npos;
        for (size_t at = html_.find("</", pos); at != std::string_view::npos; at = html_.find("</", at + 2)) {
            if (lowered(html_.substr(at, closing.size())) == closing) {
                end = at - pos;
                break;
            }
        }
        const std::string raw(html_.substr(pos, end));
        if (end == std::string::npos) {
            pos = html_.size();
        } else {
            const size_t close = html_.find('>', pos + end);
            pos = close == std::string_view::npos ? html_.size() : close + 1;
        }
        return raw;
    }

    void text(std::string_view raw) {
        const std::string decoded = decodeEntities(raw);
        if (inLink_) linkText_ += decoded;
        else if (inButton_) buttonText_ += decoded;
        else block_ += decoded;
    }

    void handle(const Tag& tag) {
        if (tag.name == "a") {
            endLink();
            if (!tag.closing) {
                if (auto href = tag.attribute("href"); href && !isScriptUrl(*href)) {
                    endBlock();
                    inLink_ = true;
                    link_ = HtmlPage::Link{{}, *href, tag.attribute("id").value_or("")};
                    linkTitle_ = tag.attribute("title").value_or("");
                }
            }
            return;
        }
        if (tag.name == "form") {
            endBlock();
            endForm();
            if (!tag.closing) {
                form_ = HtmlPage::Form{};
                form_->action = tag.attribute("action").value_or("");
                form_->method = lowered(tag.attribute("method").value_or("get")) == "post" ? "post" : "get";
                formScripted_ = tag.has("onsubmit") || isScriptUrl(form_->action);
            }
            return;
        }
        if (tag.name == "input" && !tag.closing && form_) {
            input(tag);
            return;
        }
        if (tag.name == "button" && form_) {
            if (!tag.closing) {
                const std::string type = lowered(tag.attribute("type").value_or("submit"));
                if (type == "submit" && !hasEventHandler(tag)) {
                    inButton_ = true;
                    buttonText_.clear();
                    if (form_->submitTitle.empty()) form_->submitId = tag.attribute("id").value_or("");
                }
            } else if (inButton_) {
                inButton_ = false;
                if (form_->submitTitle.empty()) form_->submitTitle = collapsed(buttonText_);
                if (form_->submitTitle.empty()) form_->submitTitle = "Submit";
            }
            return;
        }
        if (isBlockTag(tag.name)) endBlock();
    }

    void input(const Tag& tag) {
        const std::string type = lowered(tag.attribute("type").value_or("text"));
        if (type == "submit") {
            if (form_->submitTitle.empty()) {
                form_->submitTitle = collapsed(tag.attribute("value").value_or("Submit"));
                form_->submitId = tag.attribute("id").value_or("");
            }
            return;
        }
        if (type == "button" || type == "reset" || type == "image" || type == "file") return;
        const std::string name = tag.attribute("name").value_or("");
        if (name.empty() || form_->fields.size() >= HtmlPage::kMaxItems) return;
        HtmlPage::Field field{name, type, tag.attribute("value").value_or(""), tag.attribute("placeholder").value_or("")};
        if (field.label.empty()) field.label = name;
        form_->fields.push_back(std::move(field));
    }

    void endLink() {
        if (!inLink_) return;
        inLink_ = false;
        link_.text = collapsed(linkText_);
        if (link_.text.empty()) link_.text = collapsed(linkTitle_);
        linkText_.clear();
        if (!link_.text.empty() && page_.links.size() < HtmlPage::kMaxItems) page_.links.push_back(std::move(link_));
    }

    void endBlock() {
        std::string t = collapsed(block_);
        block_.clear();
        if (!t.empty() && page_.texts.size() < HtmlPage::kMaxItems) page_.texts.push_back(std::move(t));
    }

    void endForm() {
        if (!form_) return;
        if (inButton_) {
            inButton_ = false;
            if (form_->submitTitle.empty()) form_->submitTitle = collapsed(buttonText_);
        }
        if (form_->submitTitle.empty()) form_->submitTitle = "Submit";
        if (!formScripted_ && page_.forms.size() < HtmlPage::kMaxItems) page_.forms.push_back(std::move(*form_));
        form_.reset();
    }

    std::string_view html_;
    HtmlPage page_;
    std::string block_;
    bool inLink_ = false;
    HtmlPage::Link link_;
    std::string linkText_, linkTitle_;
    std::optional<HtmlPage::Form> form_;
    bool formScripted_ = false;
    bool inButton_ = false;
    std::string buttonText_;
};

}  // namespace

HtmlPage HtmlPage::read(std::string_view html) {
    if (html.size() > kMaxBytes) return {};
    // Every text taken from the page is UTF-8, as everything after the web view expects.
    if (!isValidUtf8(html)) {
        const std::string repaired = withValidUtf8(html);
        return Reader(repaired).run();
    }
    return Reader(html).run();
}

}  // namespace plat::ui::detail
