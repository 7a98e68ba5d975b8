#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Object.h"
#include "shell/NSxmlParserBO.h"

namespace tovan {

class NSXmlParser_delegate : public virtual plat::ui::Object {};
// Optional: the items of a feed read to its end.
class NSXmlParserParsingFinishWithDataArray : public virtual NSXmlParser_delegate {
public:
    virtual void parsingFinishWithDataArray(const std::vector<std::shared_ptr<NSxmlParserBO>>& items) = 0;
};
// Optional: the feed is not well-formed XML; no list is delivered.
class NSXmlParserParsingWithError : public virtual NSXmlParser_delegate {
public:
    virtual void parsingWithError(int64_t code, const std::string& message) = 0;
};

// Reads the news feed: "feed" holds "entry" items whose field elements are matched by name
// as written (prefix included, no namespace processing). An element's text is every piece
// of character data since the previous element's end, each piece trimmed of white space at
// both ends, joined with nothing between. Parsing is synchronous (expat).
class NSXmlParser {
public:
    plat::ui::Weak<NSXmlParser_delegate> callBackParsing;
    void setCallBackParsing(NSXmlParser_delegate* delegate) { callBackParsing = delegate; }

    // Parses the whole text at once, then reports to the delegate.
    void initParserWithResponseString(const std::string& text);

    // --- the reader's callbacks
    void didStartElement(const std::string& name);
    void foundCharacters(const std::string& piece);
    void didEndElement(const std::string& name);
    void parserDidEndDocument();
    void parseErrorOccurred(int64_t code, const std::string& message);

    // The text gathered since the previous element's end.
    std::string parserElement;
    std::optional<std::vector<std::shared_ptr<NSxmlParserBO>>> arrValues;
    std::shared_ptr<NSxmlParserBO> objNsxml;
};

}  // namespace tovan
