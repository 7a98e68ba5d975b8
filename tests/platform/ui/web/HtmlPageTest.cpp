// What the web view takes from a page: texts, links and forms, never script.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/detail/HtmlPage.h"

namespace {

using plat::ui::detail::HtmlPage;

TEST(HtmlPageTest, TitleTextsLinksAndFormsComeOutInPageOrder) {
    const HtmlPage page = HtmlPage::read(R"html(<!DOCTYPE html><html><head><TITLE>Bank &amp; ID</TITLE>
        <style>p { color: red }</style></head><body>
        <h1>BankID</h1><p>Confirm   who
        you are &#229;&#x2F;</p>
        <!-- <a href="hidden">Hidden</a> -->
        <p><a href="js2ios://%7B%22a%22%7D">Approve</a> <A HREF='/cancel' title="Leave" id=leave><img></A></p>
        <form method=POST action="card/submit">
          <input type="hidden" name="t" value="T&amp;1">
          <input name="cardNumber" placeholder="Card number">
          <input type=password name=pin>
          <input type="submit" value="Register" id="register">
          <button type="submit" id="second">Ignored second title</button>
        </form></body></html>)html");
    EXPECT_EQ(page.title, "Bank & ID");
    EXPECT_EQ(page.texts, (std::vector<std::string>{"BankID", "Confirm who you are å/"}));
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].text, "Approve");
    EXPECT_EQ(page.links[0].href, "js2ios://%7B%22a%22%7D");
    EXPECT_EQ(page.links[1].text, "Leave") << "a link without text shows its title";
    EXPECT_EQ(page.links[1].id, "leave");
    ASSERT_EQ(page.forms.size(), 1u);
    const auto& form = page.forms[0];
    EXPECT_EQ(form.method, "post");
    EXPECT_EQ(form.action, "card/submit");
    EXPECT_EQ(form.submitTitle, "Register");
    EXPECT_EQ(form.submitId, "register");
    ASSERT_EQ(form.fields.size(), 3u);
    EXPECT_EQ(form.fields[0].value, "T&1");
    EXPECT_EQ(form.fields[1].label, "Card number");
    EXPECT_EQ(form.fields[2].type, "password");
    EXPECT_EQ(form.fields[2].label, "pin");
}

TEST(HtmlPageTest, ScriptNeverBecomesALinkOrAForm) {
    const HtmlPage page = HtmlPage::read(R"html(<p>Before</p>
        <script>document.write('<a href="x">Injected</a>')</SCRIPT >
        <a href=" JavaScript:go()">Run</a>
        <a href="/ok" onclick="go()">Plain</a>
        <form onsubmit="return go()"><input name="a"></form>
        <form action="javascript:go()"><input name="b"></form>
        <form><input name="c"><button type="button" onclick="go()">Do</button></form>)html");
    ASSERT_EQ(page.links.size(), 1u) << "the link stays, its handler never runs";
    EXPECT_EQ(page.links[0].text, "Plain");
    ASSERT_EQ(page.forms.size(), 1u);
    EXPECT_EQ(page.forms[0].fields.at(0).name, "c");
    EXPECT_EQ(page.forms[0].submitTitle, "Submit");
}

TEST(HtmlPageTest, BrokenAndOversizedPagesGiveWhatCanBeRead) {
    for (const char* text : {"", "<", "<a href=", "<a href='x'>open", "<script>never ends", "<<p>>&#;&bogus;&#x110000;",
                             "<!--", "<form><input name=a"}) {
        const HtmlPage page = HtmlPage::read(text);
        EXPECT_LE(page.links.size(), 1u) << text;
    }
    EXPECT_EQ(HtmlPage::read("<a href='x'>open").links.at(0).text, "open");
    std::string many;
    for (int i = 0; i < 300; ++i) many += "<a href=x>L</a>";
    EXPECT_EQ(HtmlPage::read(many).links.size(), HtmlPage::kMaxItems);
    EXPECT_TRUE(HtmlPage::read(std::string(HtmlPage::kMaxBytes + 1, 'a')).texts.empty());
}

TEST(HtmlPageTest, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    struct Case {
        std::string html, text;
    };
    const Case cases[] = {
        {"<p>bl\xE5" "b\xE6" "r</p>", "bl\uFFFDb\uFFFDr"},           // Latin-1 letters
        {"<p>\xC3\xA6\xC3</p>", "\u00E6\uFFFD"},                        // a cut sequence
        {"<p>\xC0\xAF</p>", "\uFFFD\uFFFD"},                            // an overlong "/"
        {"<p>\xED\xA0\x80x</p>", "\uFFFD\uFFFD\uFFFDx"},                 // a surrogate
        {"<p>bl\u00E5b\u00E6r</p>", "bl\u00E5b\u00E6r"},
    };
    for (const auto& c : cases) {
        const HtmlPage page = HtmlPage::read("<title>\xFF</title>" + c.html + "<a href='/\xFE'>\xFD</a>");
        ASSERT_EQ(page.texts.size(), 1u) << c.html;
        EXPECT_EQ(page.texts[0], c.text);
        EXPECT_EQ(page.title, "\uFFFD");
        ASSERT_EQ(page.links.size(), 1u);
        EXPECT_EQ(page.links[0].text, "\uFFFD");
        EXPECT_EQ(page.links[0].href, "/\uFFFD");
    }
}

}  // namespace
