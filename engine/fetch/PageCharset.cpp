// Charset detection and conversion of pages fetched under the automatic charset. The names
// pass through iconv; uchardet guesses when the page says nothing.
#include "PageCharset.h"

#include "CodePage.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>

namespace tarvik {
namespace {

// Detect looks for these marks before any named charset. The UTF-8 mark is three bytes; each
// UTF-16 mark is two.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
constexpr char FallbackCharset[] = "GBK";
// Names whose bytes the engine reads as they are.
constexpr std::array<std::string_view, 7> GbkFamily = {"GBK",    "GB2312",   "CP936", "X-GBK",
                                                       "EUC-CN", "US-ASCII", "ASCII"};
// The size of iconv's output buffer: output longer than this is converted in several calls.
constexpr std::size_t ConversionChunk = 16384;

std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The guess is made over the whole body and given in upper case, so that ToGbk can compare it with
// the GbkFamily names. It is empty when the detector cannot handle the data.
std::string Guess(std::string_view body) {
    uchardet_t detector = uchardet_new();
    std::string name;
    if (uchardet_handle_data(detector, body.data(), body.size()) == 0) {
        uchardet_data_end(detector);
        name = uchardet_get_charset(detector);
    }
    uchardet_delete(detector);
    return Upper(name);
}

// body from charset to UTF-8 through iconv, each unreadable byte becoming "?"; nothing when
// iconv does not know the charset.
std::optional<std::string> ToUtf8(std::string_view body, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    // iconv_open returns (iconv_t)-1 when it cannot convert between the two names.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    // Room for half as many bytes again, for example 1500 for a 1000-byte page. A longer result
    // still grows the string as needed.
    out.reserve(body.size() + body.size() / 2);
    // iconv's input argument is a non-const char**; iconv only reads through it.
    char* in = const_cast<char*>(body.data());
    std::size_t inLeft = body.size();
    std::array<char, ConversionChunk> buffer{};
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        // E2BIG means only that the output buffer filled. The loop then goes round again with an
        // empty buffer, and the bytes already written have been appended above.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?'; // a malformed or truncated sequence: skip one byte
            ++in;
            --inLeft;
            // This resets iconv's shift state, so that a stateful charset starts afresh after the
            // skipped byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string PageCharset::CharsetParameter(std::string_view text) {
    // Lower-casing keeps the length, so positions found in lower also cut the original text. For
    // example, "text/html; Charset = 'utf-8'" gives "UTF-8". Only the first "charset" in the text
    // is looked at.
    const std::string lower = Lower(text);
    const std::size_t at = lower.find("charset");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t pos = at + std::string_view("charset").size();
    while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '\t')) {
        ++pos;
    }
    if (pos >= lower.size() || lower[pos] != '=') {
        return {};
    }
    ++pos;
    while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '"' || lower[pos] == '\'')) {
        ++pos;
    }
    std::size_t end = pos;
    // The name ends at the first character that is not a letter, a digit or one of "-_.:", such as
    // a closing quote or ";".
    while (end < lower.size() &&
           (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-' ||
            lower[end] == '_' || lower[end] == '.' || lower[end] == ':')) {
        ++end;
    }
    return Upper(text.substr(pos, end - pos));
}

std::string PageCharset::MetaCharset(std::string_view body) {
    // The window is lower-cased once. Each tag runs to its next ">", or to the end of the window
    // when no ">" follows.
    const std::string head = Lower(body.substr(0, std::min(body.size(), MetaWindow)));
    for (std::size_t at = head.find("<meta"); at != std::string::npos;
         at = head.find("<meta", at + 1)) {
        const std::size_t close = head.find('>', at);
        const std::string_view tag = std::string_view(head).substr(
            at, close == std::string::npos ? std::string::npos : close - at);
        const std::string charset = CharsetParameter(tag);
        if (!charset.empty()) {
            return charset;
        }
    }
    return {};
}

std::string PageCharset::Detect(std::string_view body, std::string_view contentType) {
    if (body.starts_with(Utf8Bom)) {
        return "UTF-8";
    }
    if (body.starts_with(Utf16LeBom)) {
        return "UTF-16LE";
    }
    if (body.starts_with(Utf16BeBom)) {
        return "UTF-16BE";
    }
    // Both names are worked out before the loop. The Content-Type header wins over a meta tag.
    for (std::string named : {CharsetParameter(contentType), MetaCharset(body)}) {
        if (!named.empty()) {
            return named;
        }
    }
    std::string guessed = Guess(body);
    return guessed.empty() ? std::string(FallbackCharset) : guessed;
}

std::string PageCharset::ToGbk(std::string body, std::string_view charset) {
    const std::string name = Upper(charset);
    // A GBK-family name returns the bytes untouched, with no conversion and no check.
    if (std::find(GbkFamily.begin(), GbkFamily.end(), name) != GbkFamily.end()) {
        return body;
    }
    // UTF-8 skips iconv: the mark is dropped and the text goes straight to Utf8ToGb18030.
    if (name == "UTF-8" || name == "UTF8") {
        const std::string_view text =
            std::string_view(body).substr(body.starts_with(Utf8Bom) ? Utf8Bom.size() : 0);
        return Utf8ToGb18030(text);
    }
    // Any other charset goes through UTF-8 first. For example, "BIG5" is turned into UTF-8 by
    // iconv, then into the engine's code page.
    std::optional<std::string> utf8 = ToUtf8(body, name);
    if (!utf8) {
        return body; // a name iconv does not know: read as the engine's own code page
    }
    std::string_view text = *utf8;
    // A byte-order mark that iconv passes through comes out as the UTF-8 mark, so it is dropped
    // here.
    if (text.starts_with(Utf8Bom)) {
        text.remove_prefix(Utf8Bom.size());
    }
    return Utf8ToGb18030(text);
}

} // namespace tarvik
