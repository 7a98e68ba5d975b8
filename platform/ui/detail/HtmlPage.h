#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ui::detail {

// What the web view shows of a page: its title, its texts, its links and its forms. No
// script runs: script elements are skipped, links to "javascript:" are dropped, and a form
// that needs script (an "onsubmit" handler, or a "javascript:" action) is not listed.
struct HtmlPage {
    struct Link {
        std::string text;  // the link's text, blanks collapsed; its "title" when it has none
        std::string href;  // as written (entities decoded), not yet resolved
        std::string id;    // its id, which holds in every language
    };
    struct Field {
        std::string name;
        std::string type;   // lower case: "text", "hidden", "password", "number", ...
        std::string value;  // the initial value
        std::string label;  // the "placeholder" or the label's text; the name when neither
    };
    struct Form {
        std::string action;  // as written; empty: the page's own address
        std::string method;  // "get" or "post"
        std::vector<Field> fields;
        std::string submitTitle;  // the first submit button's text ("Submit" when it has none)
        std::string submitId;     // the first submit button's id, which holds in every language
    };
    std::string title;
    std::vector<std::string> texts;  // headings and paragraphs, in order, blanks collapsed
    std::vector<Link> links;
    std::vector<Form> forms;

    // Pages are bounded: longer input is refused, and at most this many texts, links,
    // forms and fields per form are kept.
    static constexpr size_t kMaxBytes = size_t{1} << 20;
    static constexpr size_t kMaxItems = 200;

    // Reads tolerant HTML the way a browser would for these parts; any input yields a page
    // (possibly empty). Input above kMaxBytes yields an empty page.
    static HtmlPage read(std::string_view html);
};

}  // namespace plat::ui::detail
