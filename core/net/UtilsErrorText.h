#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/ViewController.h"

// Error texts, the blocking loader and three small screen functions of the shared function
// class. Main thread only: they touch the window and show alerts.
namespace tovan::Utils {

// The codes that end a session whatever the screen: 1003 (session expired) and 1031 (logged on
// another device) log out, 4060 opens the service-down path. Both forms compare the code as text,
// so "01003" is not 1003. True when the code was one of them and its ending has begun.
bool performMandatoryAction(const std::string& code);
bool performMandatoryAction(int64_t code);

// The localisation key of a code's own text: "ERROR_CODE_" followed by the code.
std::string errorCodeKey(const std::string& code);

// The localised text for an error code of the connection-based transport (a reply's
// errorCode, an HTTP status, a transport error or one of the application's own codes).
// An unlisted code gives the text of "ERROR_CODE_1024". The codes that end a session or ask
// for BankID act every time they are looked up and give no text: 1003 and 1031 log out,
// 4060 opens the service-down path, 1026 starts the BankID step-up.
std::string getErrorMessage(int64_t code);
// Shows the code's text in the application-wide one-button alert; nothing for 8787 (an
// unreadable answer) or a code without text.
void showErrorMessage(int64_t code);
// The text a person reads for a request (named by `request` in the log) that got no answer:
// why the transport failed (no network, the service cannot be reached, the connection broke,
// no answer in time, no secure connection), else the text of "ERROR_CODE_1024". The
// transport's own wording never reaches the screen: it goes to the log on stderr.
std::string transportErrorMessage(const std::string& request, const plat::net::HttpError& error);
// Always the text of "SERVER_PROCESSING_ERROR".
std::string getHTTPErrorCodeString(int64_t code);
// Covers the delegate's window with a dimming overlay, a "Loading..." label and a spinner and
// blocks touches (true), or removes them (false). The message is not shown.
void showActivityIndicatorMessage(bool show, const std::string& message);
// A 320 by 480 point screen.
bool isIphone4or4s();
// The screen with that identifier from the storyboard "MainStoryboard".
std::shared_ptr<plat::ui::ViewController> getViewControllerObjectFromStoryBoard(const std::string& identifier);
// Every character is a decimal digit (the empty text too).
bool checkOnlyNumbers(const std::string& text);

}  // namespace tovan::Utils
