// The selector is read compound by compound and each part becomes an XPath step or predicate,
// the way cssselect (parsel's translator) writes them; the XPath engine does all the matching.
#include "CssToXPath.h"

#include <cctype>
#include <vector>

namespace tarvik {
namespace {

constexpr std::string_view Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view Lower = "abcdefghijklmnopqrstuvwxyz";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// A string literal of XPath 1.0, which has no escapes: concat() when both quotes occur.
std::string Literal(std::string_view text) {
    if (text.find('\'') == std::string_view::npos) {
        return "'" + std::string(text) + "'";
    }
    if (text.find('"') == std::string_view::npos) {
        return "\"" + std::string(text) + "\"";
    }
    std::string out = "concat(";
    std::size_t from = 0;
    for (std::size_t quote = text.find('\''); quote != std::string_view::npos;
         from = quote + 1, quote = text.find('\'', from)) {
        out += "'" + std::string(text.substr(from, quote - from)) + "', \"'\", ";
    }
    return out + "'" + std::string(text.substr(from)) + "')";
}

// Whether a name can stand in XPath as it is (an NCName); others are compared through name().
bool IsXPathName(std::string_view name) {
    // Bytes of 0x80 and up count as name characters, so non-ASCII names pass; a '.' may appear
    // after the first character.
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (const char c : name) {
        if (!IsNameChar(static_cast<unsigned char>(c)) && c != '.') {
            return false;
        }
    }
    return true;
}

std::string ElementTest(const std::string& name) {
    // A name such as "my:tag" is not an NCName and becomes *[name() = 'my:tag'].
    return name == "*" || IsXPathName(name) ? name : "*[name() = " + Literal(name) + "]";
}

std::string AttributeRef(const std::string& name) {
    return IsXPathName(name) ? "@" + name : "@*[name() = " + Literal(name) + "]";
}

// One compound selector: an element test, "*" by default, plus predicates added in order. Step()
// writes them as element[cond1][cond2], e.g. div[@id = 'x'].
struct Compound {
    std::string element = "*";
    std::vector<std::string> conditions;
    bool Bare() const { return element == "*" && conditions.empty(); }
    std::string Step() const {
        std::string step = ElementTest(element);
        for (const std::string& condition : conditions) {
            step += "[" + condition + "]";
        }
        return step;
    }
};

enum class PseudoElement { None, Text, Attr };

// A recursive-descent reader over the selector's bytes. m_pos only moves forward, except where
// Ident and Combinator give back what they read. Each method returns false on error, and the first
// message is kept.
class Reader {
public:
    explicit Reader(std::string_view css) : m_css(css) {}

    // Leftover text after a complete list, such as a stray ")", is an error.
    bool SelectorList(std::string& xpath) {
        if (!List(xpath, 0, Kind::Top)) {
            return false;
        }
        if (m_pos < m_css.size()) {
            return Fail(Unexpected());
        }
        return true;
    }

    std::string Error() const { return m_error; }

private:
    // Top: whole selectors; Relative: the arguments of :has(); Simple: of :not() and :is().
    enum class Kind { Top, Relative, Simple };

    bool AtEnd() const { return m_pos >= m_css.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_css[m_pos]; }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(m_css[m_pos])) {
            ++m_pos;
        }
    }

    // The position in characters, counted from 1, for the message.
    int Column() const {
        // Counts the bytes before m_pos that do not continue a UTF-8 sequence, so a CJK character
        // counts once.
        int column = 1;
        for (std::size_t i = 0; i < m_pos && i < m_css.size(); ++i) {
            if ((static_cast<unsigned char>(m_css[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return column;
    }

    bool Fail(const std::string& why) {
        // Only the first failure is recorded, so callers unwinding after an inner error cannot
        // overwrite it.
        if (m_error.empty()) {
            m_error = "CSS 选择器第 " + std::to_string(Column()) + " 个字符处" + why;
        }
        return false;
    }

    std::string Unexpected() const {
        if (AtEnd()) {
            return "意外结束";
        }
        const unsigned char c = static_cast<unsigned char>(m_css[m_pos]);
        // The length is taken from the UTF-8 lead byte so the message quotes a whole character;
        // substr stops at the end of the text.
        std::size_t length = 1;
        if (c >= 0xF0) {
            length = 4;
        } else if (c >= 0xE0) {
            length = 3;
        } else if (c >= 0xC0) {
            length = 2;
        }
        return "有不认识的“" + std::string(m_css.substr(m_pos, length)) + "”";
    }

    // Returns false with no error when no identifier starts here, giving back a lone '-'. Returns
    // false with an error when an escape inside it fails. Callers tell the two apart by m_error.
    // "--x" is accepted.
    bool Ident(std::string& out) {
        out.clear();
        if (Peek() == '-') {
            out += '-';
            ++m_pos;
        }
        if (AtEnd() || (!IsNameStart(static_cast<unsigned char>(Peek())) && Peek() != '\\' &&
                        !(out == "-" && Peek() == '-'))) {
            // out holds at most the "-" read above, so this restores m_pos.
            m_pos -= out.size();
            return false;
        }
        while (!AtEnd()) {
            const char c = m_css[m_pos];
            if (c == '\\') {
                if (!Escape(out)) {
                    return false;
                }
            } else if (IsNameChar(static_cast<unsigned char>(c))) {
                out += c;
                ++m_pos;
            } else {
                break;
            }
        }
        return true;
    }

    // "\" with up to six hex digits (and one blank after them), or with any other character.
    bool Escape(std::string& out) {
        ++m_pos;
        if (AtEnd()) {
            return Fail("的“\\”后缺少字符");
        }
        auto hex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        // A non-hex character such as "." is taken literally, so "\." adds a dot.
        if (!hex(m_css[m_pos])) {
            out += m_css[m_pos++];
            return true;
        }
        char32_t cp = 0;
        // Example: "\31 " reads 0x31, drops the blank, and adds "1".
        for (int n = 0; n < 6 && !AtEnd() && hex(m_css[m_pos]); ++n, ++m_pos) {
            const char c = m_css[m_pos];
            cp = cp * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        if (!AtEnd() && IsSpace(m_css[m_pos])) {
            ++m_pos;
        }
        // Zero, values past U+10FFFF and surrogates become U+FFFD before being written as UTF-8.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return true;
    }

    bool QuotedString(std::string& out) {
        // Called with m_pos on the opening quote; the same character closes the string.
        const char quote = m_css[m_pos++];
        out.clear();
        while (!AtEnd() && m_css[m_pos] != quote) {
            if (m_css[m_pos] == '\\') {
                if (m_pos + 1 < m_css.size() && m_css[m_pos + 1] == '\n') {
                    m_pos += 2; // a line continued
                    continue;
                }
                if (!Escape(out)) {
                    return false;
                }
            } else if (m_css[m_pos] == '\n') {
                // A raw newline ends the string too early; only a backslash-newline continues it.
                return Fail("的字符串没有结束");
            } else {
                out += m_css[m_pos++];
            }
        }
        if (AtEnd()) {
            return Fail("的字符串没有结束");
        }
        ++m_pos;
        return true;
    }

    // A comma-separated list, translated and joined by " | " (Top) or " or " (the others).
    bool List(std::string& xpath, int depth, Kind kind) {
        // Nesting grows by one for each :not()/:is()/:has() argument list, which bounds the
        // recursion.
        if (depth > MaxSelectorNesting) {
            return Fail("嵌套太深");
        }
        xpath.clear();
        for (;;) {
            SkipSpace();
            std::string one;
            if (!Complex(one, depth, kind)) {
                return false;
            }
            // Top-level selectors become a node-set union. Inside a pseudo-class they are
            // conditions, so they are joined by "or".
            xpath += xpath.empty() ? one : (kind == Kind::Top ? " | " : " or ") + one;
            SkipSpace();
            if (Peek() != ',') {
                return true;
            }
            ++m_pos;
        }
    }

    // Consumes a combinator and the blanks around it. Blanks alone count as the descendant
    // combinator only when a selector follows; before ",", ")" or the end they are given back for
    // List to skip.
    bool Combinator(char& combinator) {
        const std::size_t before = m_pos;
        SkipSpace();
        const char c = Peek();
        if (c == '>' || c == '+' || c == '~') {
            combinator = c;
            ++m_pos;
            SkipSpace();
            return true;
        }
        if (m_pos > before && !AtEnd() && c != ',' && c != ')') {
            combinator = ' ';
            return true;
        }
        m_pos = before;
        return false;
    }

    bool Complex(std::string& xpath, int depth, Kind kind) {
        char combinator = ' ';
        std::string path;
        bool leading = false;
        // Only :has() arguments may begin with a combinator, as in :has(> p).
        if (kind == Kind::Relative && (Peek() == '>' || Peek() == '+' || Peek() == '~')) {
            combinator = Peek();
            ++m_pos;
            SkipSpace();
            leading = true;
        }
        for (bool first = true;; first = false) {
            Compound compound;
            PseudoElement pseudo = PseudoElement::None;
            std::string attribute;
            if (!ReadCompound(compound, pseudo, attribute, depth, kind == Kind::Top)) {
                return false;
            }
            // Only one compound is read here. For ":not(a b)" this returns after "a", and the " b"
            // left over makes PseudoClass fail on the missing ")".
            if (kind == Kind::Simple) {
                xpath = "self::" + compound.Step();
                return true;
            }
            // A bare ::text selects text nodes directly instead of going through an element step.
            const bool textOnly = pseudo == PseudoElement::Text && compound.Bare();
            if (first && kind == Kind::Top) {
                // Example: "div > p" becomes descendant-or-self::div/p, and "div + p" becomes
                // descendant-or-self::div/following-sibling::*[1]/self::p.
                path = textOnly ? "descendant-or-self::text()"
                                : "descendant-or-self::" + compound.Step();
            } else if (first && !leading) {
                // Inside :has() the path is relative to the tested element, so a plain first
                // compound searches its descendants.
                path = "descendant::" + compound.Step();
            } else if (textOnly && combinator == ' ') {
                path += (first ? "descendant::text()" : "/descendant-or-self::text()");
            } else if (textOnly && combinator == '>') {
                path += first ? "text()" : "/text()";
            } else {
                const std::string step = compound.Step();
                const std::string slash = first ? "" : "/";
                switch (combinator) {
                case '>':
                    path += slash + step;
                    break;
                case '+':
                    path += slash + "following-sibling::*[1]/self::" + step;
                    break;
                case '~':
                    path += slash + "following-sibling::" + step;
                    break;
                default:
                    // A first compound reaches this only after a leading combinator, so it is
                    // relative to the element :has() tests, as in :has(> p), which yields (p).
                    path += first ? "descendant::" + step : "//" + step;
                    break;
                }
            }
            // A pseudo-element ends the selector. Its step goes on the path, and anything other
            // than "," after it is an error.
            if (pseudo != PseudoElement::None) {
                if (pseudo == PseudoElement::Attr) {
                    path += "/" + AttributeRef(attribute);
                } else if (!textOnly) {
                    path += "/text()";
                }
                SkipSpace();
                if (!AtEnd() && Peek() != ',') {
                    return Fail("：伪元素只能写在选择器的末尾");
                }
                break;
            }
            if (!Combinator(combinator)) {
                break;
            }
        }
        xpath = path;
        return true;
    }

    bool ReadCompound(Compound& compound, PseudoElement& pseudo, std::string& attribute, int depth,
                      bool pseudoElementAllowed) {
        const std::size_t start = m_pos;
        std::string name;
        // Element names are lowered to match HTML parsing; ids, classes and attribute values keep
        // their case.
        if (Peek() == '*') {
            ++m_pos;
        } else if (Ident(name)) {
            compound.element = AsciiLower(name);
        } else if (!m_error.empty()) {
            return false;
        }
        if (Peek() == '|') {
            return Fail("：不支持命名空间");
        }
        for (;;) {
            const char c = Peek();
            if (c == '#' || c == '.') {
                ++m_pos;
                if (!Ident(name)) {
                    return m_error.empty() ? Fail(c == '#' ? "的“#”后缺少 id" : "的“.”后缺少类名")
                                           : false;
                }
                // Class matching pads the normalised class list with blanks and looks for " name
                // ", so "a" matches class="a b" but not class="ab".
                compound.conditions.push_back(
                    c == '#' ? "@id = " + Literal(name)
                             : "@class and contains(concat(' ', normalize-space(@class), ' '), " +
                                   Literal(" " + name + " ") + ")");
            } else if (c == '[') {
                if (!Attribute(compound)) {
                    return false;
                }
            } else if (c == ':' && m_pos + 1 < m_css.size() && m_css[m_pos + 1] == ':') {
                m_pos += 2;
                if (!pseudoElementAllowed) {
                    return Fail("：这里不能写伪元素");
                }
                if (!ReadPseudoElement(pseudo, attribute)) {
                    return false;
                }
                break;
            } else if (c == ':') {
                ++m_pos;
                if (!PseudoClass(compound, depth)) {
                    return false;
                }
            } else {
                break;
            }
        }
        // Nothing was consumed, so there was no selector here, e.g. after a trailing combinator.
        if (m_pos == start) {
            return Fail(AtEnd() ? "缺少选择器" : Unexpected());
        }
        return true;
    }

    bool Attribute(Compound& compound) {
        ++m_pos;
        SkipSpace();
        std::string name;
        if (!Ident(name)) {
            return m_error.empty() ? Fail("：“[”后缺少属性名") : false;
        }
        // "|" followed by "=" is the |= operator; any other "|" would introduce a namespace.
        if (Peek() == '|' && m_pos + 1 < m_css.size() && m_css[m_pos + 1] != '=') {
            return Fail("：不支持命名空间");
        }
        const std::string attr = AttributeRef(AsciiLower(name));
        SkipSpace();
        if (Peek() == ']') {
            ++m_pos;
            compound.conditions.push_back(attr);
            return true;
        }
        std::string op;
        if (Peek() == '=') {
            op = "=";
            ++m_pos;
        } else if (std::string_view("~|^$*").find(Peek()) != std::string_view::npos && !AtEnd() &&
                   m_pos + 1 < m_css.size() && m_css[m_pos + 1] == '=') {
            op = m_css.substr(m_pos, 2);
            m_pos += 2;
        } else {
            return Fail(AtEnd() ? "缺少“]”" : Unexpected());
        }
        SkipSpace();
        std::string value;
        if (Peek() == '"' || Peek() == '\'') {
            if (!QuotedString(value)) {
                return false;
            }
        } else if (!Ident(value)) {
            return m_error.empty() ? Fail("：属性值要写成名称或带引号的字符串") : false;
        }
        SkipSpace();
        bool foldCase = false;
        // A flag letter after the value: "i" compares ASCII letters case-insensitively; "s" keeps
        // the default case-sensitive match.
        if (Peek() == 'i' || Peek() == 'I' || Peek() == 's' || Peek() == 'S') {
            foldCase = Peek() == 'i' || Peek() == 'I';
            ++m_pos;
            SkipSpace();
        }
        if (Peek() != ']') {
            return Fail(AtEnd() ? "缺少“]”" : Unexpected());
        }
        ++m_pos;
        std::string subject = attr;
        if (foldCase) {
            // translate() lowers only ASCII letters, so the value is lowered the same way and
            // other characters compare exactly.
            subject = "translate(" + attr + ", '" + std::string(Upper) + "', '" +
                      std::string(Lower) + "')";
            value = AsciiLower(value);
        }
        const std::string v = Literal(value);
        std::string condition;
        if (op == "=") {
            condition = subject + " = " + v;
        } else if (op == "~=") {
            // A space-separated list never holds an empty word or one containing blanks, so such a
            // value matches nothing.
            const bool never =
                value.empty() || value.find_first_of(" \t\n\r\f") != std::string::npos;
            condition = never ? "false()"
                              : attr + " and contains(concat(' ', normalize-space(" + subject +
                                    "), ' '), " + Literal(" " + value + " ") + ")";
        } else if (op == "|=") {
            // Example: [lang|=en] matches "en" and "en-US" but not "english".
            condition = attr + " and (" + subject + " = " + v + " or starts-with(" + subject +
                        ", " + Literal(value + "-") + "))";
        } else if (value.empty()) {
            condition = "false()"; // ^=, $= and *= match nothing with an empty value
        } else if (op == "^=") {
            condition = attr + " and starts-with(" + subject + ", " + v + ")";
        } else if (op == "$=") {
            // string-length counts characters, so the value's characters are counted too
            std::size_t characters = 0;
            for (const char c : value) {
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }
            // substring() counts characters from 1. Starting at length - (characters - 1) yields
            // the last `characters` of them; "ab" checks substring(s, string-length(s)-1).
            condition = attr + " and substring(" + subject + ", string-length(" + subject + ")-" +
                        std::to_string(characters - 1) + ") = " + v;
        } else {
            condition = attr + " and contains(" + subject + ", " + v + ")";
        }
        compound.conditions.push_back(condition);
        return true;
    }

    bool ReadPseudoElement(PseudoElement& pseudo, std::string& attribute) {
        std::string name;
        if (!Ident(name)) {
            return m_error.empty() ? Fail("：“::”后缺少伪元素名") : false;
        }
        name = AsciiLower(name);
        if (name == "text") {
            pseudo = PseudoElement::Text;
            return true;
        }
        if (name == "attr" && Peek() == '(') {
            ++m_pos;
            SkipSpace();
            if (!Ident(attribute)) {
                return m_error.empty() ? Fail("：::attr() 里缺少属性名") : false;
            }
            attribute = AsciiLower(attribute);
            SkipSpace();
            if (Peek() != ')') {
                return Fail("缺少“)”");
            }
            ++m_pos;
            pseudo = PseudoElement::Attr;
            return true;
        }
        return Fail("：不支持伪元素“::" + name + "”（只支持 ::text 和 ::attr(属性名)）");
    }

    // an+b of :nth-child() and its kin: "odd", "even", "3", "-n+3", "2n + 1".
    bool NthArguments(int& a, int& b) {
        SkipSpace();
        std::string text;
        // Blanks are dropped and letters lowered, so "2N + 1" is parsed as "2n+1". Everything up
        // to the first ")" is taken as the argument.
        while (!AtEnd() && m_css[m_pos] != ')') {
            if (!IsSpace(m_css[m_pos])) {
                text += static_cast<char>(std::tolower(static_cast<unsigned char>(m_css[m_pos])));
            }
            ++m_pos;
        }
        if (AtEnd()) {
            return Fail("缺少“)”");
        }
        ++m_pos;
        const std::string bad = "：参数“" + text + "”不是 an+b 的形式";
        if (text == "odd") {
            a = 2, b = 1;
            return true;
        }
        if (text == "even") {
            a = 2, b = 0;
            return true;
        }
        const auto number = [](std::string_view digits, int& value) {
            // Up to six digits keeps the value far inside int.
            if (digits.empty() || digits.size() > 6) {
                return false;
            }
            value = 0;
            for (const char c : digits) {
                if (c < '0' || c > '9') {
                    return false;
                }
                value = value * 10 + (c - '0');
            }
            return true;
        };
        // With no "n" only a signed number is allowed, e.g. "-3" gives a = 0, b = -3.
        const std::size_t n = text.find('n');
        if (n == std::string::npos) {
            a = 0;
            const bool negative = !text.empty() && text[0] == '-';
            const std::size_t skip = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
            if (!number(std::string_view(text).substr(skip), b)) {
                return Fail(bad);
            }
            b = negative ? -b : b;
            return true;
        }
        const std::string coefficient = text.substr(0, n);
        // A bare "n" or "+n" means a = 1, and "-n" means a = -1.
        if (coefficient.empty() || coefficient == "+") {
            a = 1;
        } else if (coefficient == "-") {
            a = -1;
        } else {
            const bool negative = coefficient[0] == '-';
            const std::size_t skip = coefficient[0] == '-' || coefficient[0] == '+' ? 1 : 0;
            if (!number(std::string_view(coefficient).substr(skip), a)) {
                return Fail(bad);
            }
            a = negative ? -a : a;
        }
        const std::string rest = text.substr(n + 1);
        b = 0;
        if (!rest.empty()) {
            // After "n" only an explicitly signed number may follow, as in "2n+1" or "-n-2".
            if ((rest[0] != '+' && rest[0] != '-') ||
                !number(std::string_view(rest).substr(1), b)) {
                return Fail(bad);
            }
            b = rest[0] == '-' ? -b : b;
        }
        return true;
    }

    // The condition that an element's position p (count + 1) is a·n + b for some n >= 0.
    static std::string Nth(const std::string& count, int a, int b) {
        // count is the number of siblings before the element, so position p = count + 1, and p =
        // a·n + b becomes count = a·n + (b - 1).
        const int offset = b - 1; // count = a·n + offset
        if (a == 0) {
            // Example: nth-child(3) gives "count(preceding-sibling::*) = 2".
            return offset < 0 ? "false()" : count + " = " + std::to_string(offset);
        }
        if (a > 0) {
            // Example: 2n+1 has offset 0 and becomes "count mod 2 = 0". 3n+5 has offset 4 and
            // becomes "count >= 4 and (count - 4) mod 3 = 0".
            std::string difference = offset == 0 ? count
                                     : offset > 0
                                         ? "(" + count + " - " + std::to_string(offset) + ")"
                                         : "(" + count + " + " + std::to_string(-offset) + ")";
            std::string condition = difference + " mod " + std::to_string(a) + " = 0";
            if (a == 1) {
                condition = "true()";
            }
            return offset > 0 ? count + " >= " + std::to_string(offset) + " and " + condition
                              : condition;
        }
        // For negative a, count = offset - |a|·n can only fall from offset, so a negative offset
        // matches nothing. Example: -n+3 gives "count <= 2".
        if (offset < 0) {
            return "false()";
        }
        std::string condition = count + " <= " + std::to_string(offset);
        if (a != -1) {
            condition += " and (" + std::to_string(offset) + " - " + count + ") mod " +
                         std::to_string(-a) + " = 0";
        }
        return condition;
    }

    bool PseudoClass(Compound& compound, int depth) {
        std::string name;
        if (!Ident(name)) {
            return m_error.empty() ? Fail("：“:”后缺少伪类名") : false;
        }
        name = AsciiLower(name);
        const std::string& element = compound.element;
        // The count covers siblings with the same element test as this compound, which is why the
        // of-type classes need an element name.
        const auto ofType = [&](const char* axis) {
            return std::string("count(") + axis + "::" + ElementTest(element) + ")";
        };
        const bool typed = name.find("of-type") != std::string::npos;
        if (typed && element == "*") {
            return Fail("：“:" + name + "”前要写元素名");
        }
        if (Peek() == '(') {
            ++m_pos;
            if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
                name == "nth-last-of-type") {
                int a = 0;
                int b = 0;
                if (!NthArguments(a, b)) {
                    return false;
                }
                const bool last = name.find("last") != std::string::npos;
                // The nth-last forms count the siblings after the element instead of before it.
                const char* axis = last ? "following-sibling" : "preceding-sibling";
                compound.conditions.push_back(
                    Nth(typed ? ofType(axis) : std::string("count(") + axis + "::*)", a, b));
                return true;
            }
            if (name == "not" || name == "is" || name == "where" || name == "matches" ||
                name == "any" || name == "has") {
                std::string inner;
                if (!List(inner, depth + 1, name == "has" ? Kind::Relative : Kind::Simple)) {
                    return false;
                }
                SkipSpace();
                if (Peek() != ')') {
                    return Fail(AtEnd() ? "缺少“)”"
                                        : Unexpected() + "（:" + name + "() 里只能写简单选择器）");
                }
                ++m_pos;
                // :is(), :where(), :matches() and :any() just wrap the alternatives; :has() makes
                // each relative path a condition that holds when it finds a node.
                compound.conditions.push_back(name == "not" ? "not(" + inner + ")"
                                                            : "(" + inner + ")");
                return true;
            }
            if (name == "contains") {
                SkipSpace();
                std::string text;
                if (Peek() == '"' || Peek() == '\'') {
                    if (!QuotedString(text)) {
                        return false;
                    }
                } else if (!Ident(text)) {
                    return m_error.empty() ? Fail("：:contains() 里缺少文字") : false;
                }
                SkipSpace();
                if (Peek() != ')') {
                    return Fail("缺少“)”");
                }
                ++m_pos;
                // string(.) is the whole text of the element and its descendants.
                compound.conditions.push_back("contains(string(.), " + Literal(text) + ")");
                return true;
            }
            return Fail("：不支持伪类“:" + name + "()”");
        }
        std::string condition;
        if (name == "first-child") {
            condition = "count(preceding-sibling::*) = 0";
        } else if (name == "last-child") {
            condition = "count(following-sibling::*) = 0";
        } else if (name == "only-child") {
            condition = "count(preceding-sibling::*) = 0 and count(following-sibling::*) = 0";
        } else if (name == "first-of-type") {
            condition = ofType("preceding-sibling") + " = 0";
        } else if (name == "last-of-type") {
            condition = ofType("following-sibling") + " = 0";
        } else if (name == "only-of-type") {
            condition =
                ofType("preceding-sibling") + " = 0 and " + ofType("following-sibling") + " = 0";
        } else if (name == "empty") {
            // An element with no child elements whose string value is empty.
            condition = "not(*) and not(string-length())";
        } else if (name == "root") {
            condition = "not(parent::*)";
        } else if (name == "link" || name == "any-link") {
            condition = "@href and (self::a or self::area or self::link)";
        } else if (name == "checked") {
            condition = "(@selected and self::option) or (@checked and (self::input or "
                        "self::command) and (@type = 'checkbox' or @type = 'radio'))";
        } else if (name == "disabled") {
            condition = "@disabled and (self::button or self::input or self::select or "
                        "self::textarea or self::option or self::optgroup or self::fieldset)";
        } else if (name == "enabled") {
            condition = "not(@disabled) and (self::button or self::input or self::select or "
                        "self::textarea or self::option or self::optgroup or self::fieldset)";
        } else if (name == "before" || name == "after" || name == "first-line" ||
                   name == "first-letter") {
            return Fail("：不支持伪元素“:" + name + "”（只支持 ::text 和 ::attr(属性名)）");
        } else {
            return Fail("：不支持伪类“:" + name + "”");
        }
        compound.conditions.push_back(condition);
        return true;
    }

    // A view of the caller's text, which must outlive the Reader; Translate's argument does.
    std::string_view m_css;
    // Byte offset of the next unread character.
    std::size_t m_pos = 0;
    std::string m_error;
};

} // namespace

bool CssToXPath::Translate(std::string_view css, std::string& xpath, std::string& error) {
    error.clear();
    std::size_t first = 0;
    while (first < css.size() && IsSpace(css[first])) {
        ++first;
    }
    // A selector of blanks only is reported as empty before the length check.
    if (first == css.size()) {
        error = "CSS 选择器是空的";
        return false;
    }
    if (css.size() > MaxSelectorBytes) {
        error = "CSS 选择器太长（最多 " + std::to_string(MaxSelectorBytes) + " 字节）";
        return false;
    }
    // The Reader starts at byte 0 and skips the leading blanks itself.
    Reader reader(css);
    if (!reader.SelectorList(xpath)) {
        error = reader.Error();
        return false;
    }
    return true;
}

} // namespace tarvik
