// Conversions of a database value to the forms callers read.
#include "DbValue.h"

#include "CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace tarvik {
namespace {

// Enough for any double printed with %.15g.
constexpr std::size_t RealTextSize = 32;

} // namespace

DbValue DbValue::FromGbk(const std::string& gbk) {
    return DbValue(Gb18030ToUtf8(gbk));
}

// Plain ASCII bytes are the same in GBK and UTF-8, so such a string is moved in without
// conversion; any byte of 0x80 or above sends it through Gb18030ToUtf8.
DbValue DbValue::FromGbk(std::string&& gbk) {
    const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? DbValue(std::move(gbk)) : DbValue(Gb18030ToUtf8(gbk));
}

DbValue::Kind DbValue::GetKind() const {
    // Kind lists its values in the order of the variant's alternatives (monostate, int64, double,
    // string), so the index maps straight onto Kind; reordering either one breaks every
    // conversion.
    return static_cast<Kind>(m_value.index());
}

std::string DbValue::AsText() const {
    switch (GetKind()) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return std::to_string(std::get<std::int64_t>(m_value));
    case Kind::Real: {
        char buffer[RealTextSize];
        // %.15g prints at most 15 significant digits and drops trailing zeros: 2.5 gives "2.5" and
        // 1e20 gives "1e+20".
        std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(m_value));
        return buffer;
    }
    case Kind::Text:
        return std::get<std::string>(m_value);
    }
    return {};
}

std::string_view DbValue::TextView() const {
    const std::string* text = std::get_if<std::string>(&m_value);
    return text != nullptr ? std::string_view(*text) : std::string_view();
}

std::string DbValue::AsGbk() const {
    return Utf8ToGb18030(AsText());
}

std::int64_t DbValue::AsInt() const {
    switch (GetKind()) {
    case Kind::Integer:
        return std::get<std::int64_t>(m_value);
    case Kind::Real:
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(std::llround(std::get<double>(m_value)));
    case Kind::Text: {
        const std::string& text = std::get<std::string>(m_value);
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must parse. "42" gives 42, while "42abc", " 42", "+5", "" and a number
        // beyond int64 all give 0.
        return error == std::errc() && end == text.data() + text.size() ? value : 0;
    }
    case Kind::Null:
        break;
    }
    return 0;
}

bool DbValue::AsBool() const {
    if (GetKind() == Kind::Text) {
        // A text is true when it is "true" in any letter case or a whole non-zero number. "1.5"
        // reads false, because it is not a whole number and so reads as 0.
        return strcasecmp(std::get<std::string>(m_value).c_str(), "true") == 0 || AsInt() != 0;
    }
    // A real is tested directly, so 0.4 reads true instead of rounding to 0 through AsInt.
    return GetKind() == Kind::Real ? std::get<double>(m_value) != 0.0 : AsInt() != 0;
}

double DbValue::AsReal() const {
    switch (GetKind()) {
    case Kind::Integer:
        return static_cast<double>(std::get<std::int64_t>(m_value));
    case Kind::Real:
        return std::get<double>(m_value);
    case Kind::Text:
        // strtod reads a leading number and ignores the rest: "3.5kg" gives 3.5 and "abc" gives 0.
        return std::strtod(std::get<std::string>(m_value).c_str(), nullptr);
    case Kind::Null:
        break;
    }
    return 0.0;
}

} // namespace tarvik
