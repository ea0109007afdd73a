// The game's only door to its web service: wraps one call into a SOAP 1.1
// envelope, posts it with the engine's HTTP client and hands the answer back,
// on the main thread, to a completion method of the object that asked. Also
// the small text tools every answer handler uses, and the host's loading
// dialog and toasts.
#pragma once

#include "core/Ref.h"
#include "net/HttpClient.h"

#include <json/value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HttpUtils {
public:
    // Receives the sender and the answer; runs on the main thread.
    using Completion = std::function<void(glen::HttpClient* sender, glen::HttpResponse* response)>;

    static HttpUtils* getInstance();

    // Posts `method` with `body` (inserted as it stands: the callers write each
    // value in its wire form). The target is kept alive until its answer has
    // been delivered; an empty completion drops the answer unseen.
    void sendHttpRequest(const std::string& method, const std::string& body, glen::Ref* target, Completion completion);
    template <class Target>
    void sendHttpRequest(const std::string& method, const std::string& body, Target* target,
                         void (Target::*completion)(glen::HttpClient*, glen::HttpResponse*)) {
        // Binding the raw pointer is safe: the request retains the target.
        sendHttpRequest(method, body, target,
                        completion ? Completion([target, completion](glen::HttpClient* c, glen::HttpResponse* r) {
                            (target->*completion)(c, r);
                        })
                                   : Completion());
    }

    // Answers are refused above the HTTP client's limit (1 MiB), except the
    // two that carry a whole record file, which may grow with the player's
    // pets and items.
    static constexpr size_t kRecordAnswerBytes = size_t{8} << 20;

    // The envelope text and the two extra header lines of one call.
    static std::string buildEnvelope(std::string_view method, std::string_view body);
    static std::vector<std::string> headerLines(std::string_view method);

    // The common start of every completion method: the banner, the loading
    // dialog hidden when asked, the tag and status lines, and on failure the
    // failure lines. True only for an answer that arrived and succeeded.
    static bool answerSucceeded(const char* handlerName, glen::HttpResponse* response, bool hideDialogFirst = false);
    // What a log line shows of a text from outside (an answer, a file): the
    // first kLogExcerptBytes bytes and the whole length, so that an answer of
    // any size costs the log a line of a few hundred bytes.
    static constexpr size_t kLogExcerptBytes = 300;
    static std::string excerpt(std::string_view text);
    // The answer's body bytes as one text.
    static std::string responseText(const glen::HttpResponse* response);

    // The text of the element reached from the envelope's body by stepping
    // `down` first children and then `right` next siblings; none when the
    // element is missing or empty, or the text is not XML.
    static std::optional<std::string> getNodeFromXML(const std::string& text, int down, int right);
    // The integer under `key` of the JSON object cut from the first "{" to the
    // last "}"; 0 when there is no object, it does not parse or lacks the key.
    static int getValueFromJson(const std::string& text, const char* key);
    // The same cut, parsed; none unless it is a JSON object.
    static std::optional<Json::Value> jsonObjectFromAnswer(const std::string& text);
    // A JSON number's integer part (clamped to 32 bits); 0 for anything else.
    static int integerOf(const Json::Value& value);
    // The decimal number a text starts with (after white space and an
    // optional sign), clamped to 32 bits; 0 when it starts with none.
    static int decimalText(const char* text);

    static std::string UrlEncode(std::string_view bytes);
    static std::string UrlDecode(std::string_view text);
    static char ToHex(unsigned char value);
    // 0 for a character that is not a hexadecimal digit.
    static unsigned char FromHex(char digit);
    // One code point per element; values above 0x10FFFF become "?".
    static void WStrToUTF8(std::string& out, const std::wstring& in);
    static std::string WStrToUTF8(const std::wstring& in);

    // Escapes a typed text for use as an element value.
    static std::string xmlEscape(std::string_view text);

    // The host's loading dialog and toast. The dialog is a modal wait: while it
    // shows, the Back key closes no screen (the one that asked would lose its
    // answer) and a toast says what the player is waiting for.
    static void showDialog(const std::wstring& message);
    static void hideDialog();
    static constexpr const wchar_t* kMsgWaitForAnswer = L"正在等待服务器回应，请稍候";
    static void makeTextFun(const std::wstring& message);
    // Logs the message and shows it as a toast, as most answer handlers do.
    static void logAndToast(const std::wstring& message);

private:
    HttpUtils();
};
