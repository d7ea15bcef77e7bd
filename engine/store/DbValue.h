// One value crossing the database layer: null, an integer, a real or a UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tarvik {

class DbValue final {
public:
    enum class Kind { Null, Integer, Real, Text };

    DbValue() = default;
    DbValue(std::int64_t value) : m_value(value) {}
    DbValue(int value) : m_value(static_cast<std::int64_t>(value)) {}
    DbValue(bool value) : m_value(static_cast<std::int64_t>(value ? 1 : 0)) {}
    DbValue(double value) : m_value(value) {}
    DbValue(std::string value) : m_value(std::move(value)) {}
    DbValue(const char* value) : m_value(std::string(value)) {}

    // Engine texts (GBK bytes) become UTF-8 on their way into a database.
    static DbValue FromGbk(const std::string& gbk);
    // The same, taking the text over as it is when it is plain ASCII (the same in both).
    static DbValue FromGbk(std::string&& gbk);

    Kind GetKind() const;
    bool IsNull() const { return GetKind() == Kind::Null; }

    // Null reads as "" / 0 / false, the way the system reads an empty column.
    std::string AsText() const; // UTF-8; integers in decimal
    // The text of a Text value without a copy, valid while the value lives; "" for other kinds.
    std::string_view TextView() const;
    std::string AsGbk() const;  // AsText converted to the engine's code page
    std::int64_t AsInt() const; // texts that are no whole number read as 0
    bool AsBool() const;        // any non-zero number, or the text "True"
    double AsReal() const;

    bool operator==(const DbValue&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> m_value;
};

} // namespace tarvik
