#include "shell/NSXmlParser.h"

#include <expat.h>

namespace tovan {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void NSXmlParser::initParserWithResponseString(const std::string& text) {
    parserElement.clear();
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        parseErrorOccurred(XML_ERROR_NO_MEMORY, "out of memory");
        return;
    }
    XML_SetUserData(parser, this);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) { static_cast<NSXmlParser*>(data)->didStartElement(name); },
        [](void* data, const XML_Char* name) { static_cast<NSXmlParser*>(data)->didEndElement(name); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        static_cast<NSXmlParser*>(data)->foundCharacters(std::string(s, static_cast<size_t>(length)));
    });
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    const XML_Error error = XML_GetErrorCode(parser);
    XML_ParserFree(parser);
    if (ok) {
        parserDidEndDocument();
    } else {
        parseErrorOccurred(error, XML_ErrorString(error));
    }
}

void NSXmlParser::didStartElement(const std::string& name) {
    if (name == "feed") {
        arrValues.emplace();
    } else if (name == "entry") {
        objNsxml = std::make_shared<NSxmlParserBO>();
    }
}

void NSXmlParser::foundCharacters(const std::string& piece) {
    parserElement += trimmed(piece);
}

void NSXmlParser::didEndElement(const std::string& name) {
    const std::string text = std::move(parserElement);
    if (name == "entry") {
        if (arrValues && objNsxml) arrValues->push_back(objNsxml);
    } else if (objNsxml) {
        if (name == "titleEN") objNsxml->strTitleEN = text;
        else if (name == "titleNO") objNsxml->strTitleNO = text;
        else if (name == "content:encodedEN") objNsxml->strEncodedEN = text;
        else if (name == "content:encodedNO") objNsxml->strEncodedNO = text;
        else if (name == "image") objNsxml->strImage = text;
        else if (name == "link") objNsxml->strLink = text;
    }
    parserElement.clear();
}

void NSXmlParser::parserDidEndDocument() {
    if (auto* target = callBackParsing.as<NSXmlParserParsingFinishWithDataArray>()) {
        target->parsingFinishWithDataArray(arrValues.value_or(std::vector<std::shared_ptr<NSxmlParserBO>>{}));
    }
}

void NSXmlParser::parseErrorOccurred(int64_t code, const std::string& message) {
    if (auto* target = callBackParsing.as<NSXmlParserParsingWithError>()) target->parsingWithError(code, message);
}

}  // namespace tovan
