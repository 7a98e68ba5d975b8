// The introduction's news feed (expat): any text gives either the list of items or the
// error, exactly once, and never both.
#include <memory>

#include "fuzz/FuzzProcess.h"
#include "shell/NSXmlParser.h"

namespace {

class Sink : public tovan::NSXmlParserParsingFinishWithDataArray, public tovan::NSXmlParserParsingWithError {
public:
    int answers = 0;
    void parsingFinishWithDataArray(const std::vector<std::shared_ptr<tovan::NSxmlParserBO>>& items) override {
        ++answers;
        for (const auto& item : items) {
            if (!item) __builtin_trap();
        }
    }
    void parsingWithError(int64_t, const std::string&) override { ++answers; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto sink = std::make_shared<Sink>();
    tovan::NSXmlParser parser;
    parser.setCallBackParsing(sink.get());
    parser.initParserWithResponseString(std::string(reinterpret_cast<const char*>(data), size));
    if (sink->answers != 1) __builtin_trap();
    return 0;
}
