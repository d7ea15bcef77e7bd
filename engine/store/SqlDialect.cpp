// Rewrites the system's Access-dialect statements for SQLite over a small token list, so that
// nothing inside a quoted text or a quoted name is ever touched.
#include "SqlDialect.h"

#include "DbError.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tarvik {
namespace {

// An id of more digits would not fit the engine's 64-bit integers.
constexpr std::size_t MaxIdDigits = 18;

enum class TokenKind { Space, Word, Quoted, Punct };

struct Token {
    TokenKind kind;
    std::string text;
};

bool IsWordByte(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c >= 0x80;
}

bool SameWord(const Token& token, std::string_view word) {
    if (token.kind != TokenKind::Word || token.text.size() != word.size()) {
        return false;
    }
    return std::equal(word.begin(), word.end(), token.text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool IsPunct(const Token& token, char c) {
    return token.kind == TokenKind::Punct && token.text.size() == 1 && token.text[0] == c;
}

// The end of a quoted part starting at begin: quotes inside are doubled; brackets end at "]".
std::size_t QuotedEnd(std::string_view sql, std::size_t begin) {
    const char close = sql[begin] == '[' ? ']' : sql[begin];
    std::size_t i = begin + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size(); // an unclosed quote runs to the end; the engine will reject it
}

std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const auto c = static_cast<unsigned char>(sql[i]);
        std::size_t end = i + 1;
        TokenKind kind = TokenKind::Punct;
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            kind = TokenKind::Quoted;
            end = QuotedEnd(sql, i);
        } else if (std::isspace(c) != 0) {
            kind = TokenKind::Space;
            while (end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end])) != 0) {
                ++end;
            }
        } else if (IsWordByte(c)) {
            kind = TokenKind::Word;
            while (end < sql.size() && IsWordByte(static_cast<unsigned char>(sql[end]))) {
                ++end;
            }
        }
        tokens.push_back({kind, std::string(sql.substr(i, end - i))});
        i = end;
    }
    return tokens;
}

// Index of the next (or previous) token that is not a blank, or npos.
std::size_t NextSignificant(const std::vector<Token>& tokens, std::size_t from) {
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Space) {
            return i;
        }
    }
    return std::string::npos;
}

std::size_t PrevSignificant(const std::vector<Token>& tokens, std::size_t from) {
    for (std::size_t i = from; i-- > 0;) {
        if (tokens[i].kind != TokenKind::Space) {
            return i;
        }
    }
    return std::string::npos;
}

void Erase(std::vector<Token>& tokens, std::size_t index) {
    tokens[index] = {TokenKind::Space, ""};
}

// "Delete * From" -> "Delete From".
void RewriteDeleteStar(std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!SameWord(tokens[i], "delete")) {
            continue;
        }
        const std::size_t star = NextSignificant(tokens, i + 1);
        if (star == std::string::npos || !IsPunct(tokens[star], '*')) {
            continue;
        }
        const std::size_t from = NextSignificant(tokens, star + 1);
        if (from != std::string::npos && SameWord(tokens[from], "from")) {
            // One blank stands where the star and its blanks stood.
            for (std::size_t j = i + 1; j < from; ++j) {
                Erase(tokens, j);
            }
            tokens[star].text = " ";
        }
    }
}

// "in (0,3,7,)" -> "in (0,3,7)".
void RewriteTrailingComma(std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!SameWord(tokens[i], "in")) {
            continue;
        }
        const std::size_t open = NextSignificant(tokens, i + 1);
        if (open == std::string::npos || !IsPunct(tokens[open], '(')) {
            continue;
        }
        int depth = 0;
        for (std::size_t j = open; j < tokens.size(); ++j) {
            if (IsPunct(tokens[j], '(')) {
                ++depth;
            } else if (IsPunct(tokens[j], ')') && --depth == 0) {
                const std::size_t last = PrevSignificant(tokens, j);
                if (last != open && IsPunct(tokens[last], ',')) {
                    Erase(tokens, last);
                }
                break;
            }
        }
    }
}

// A word in the type position of a column definition: "(" or "," then a name, then the word.
bool IsColumnType(const std::vector<Token>& tokens, std::size_t index) {
    const std::size_t name = PrevSignificant(tokens, index);
    if (name == std::string::npos ||
        (tokens[name].kind != TokenKind::Word && tokens[name].kind != TokenKind::Quoted)) {
        return false;
    }
    const std::size_t before = PrevSignificant(tokens, name);
    return before != std::string::npos &&
           (IsPunct(tokens[before], '(') || IsPunct(tokens[before], ','));
}

// In Create Table: counter, Memo and Char(n) become SQLite's column types.
void RewriteColumnTypes(std::vector<Token>& tokens) {
    const std::size_t create = NextSignificant(tokens, 0);
    if (create == std::string::npos || !SameWord(tokens[create], "create")) {
        return;
    }
    const std::size_t table = NextSignificant(tokens, create + 1);
    if (table == std::string::npos || !SameWord(tokens[table], "table")) {
        return;
    }
    for (std::size_t i = table + 1; i < tokens.size(); ++i) {
        if (!IsColumnType(tokens, i)) {
            continue;
        }
        if (SameWord(tokens[i], "counter")) {
            tokens[i].text = "INTEGER PRIMARY KEY AUTOINCREMENT";
        } else if (SameWord(tokens[i], "memo")) {
            tokens[i].text = "TEXT";
        } else if (SameWord(tokens[i], "char")) {
            tokens[i].text = "TEXT";
            std::size_t open = NextSignificant(tokens, i + 1);
            if (open != std::string::npos && IsPunct(tokens[open], '(')) {
                for (std::size_t j = open; j < tokens.size(); ++j) {
                    const bool close = IsPunct(tokens[j], ')');
                    Erase(tokens, j);
                    if (close) {
                        break;
                    }
                }
            }
        }
    }
}

// The text between two marks, each mark inside it doubled, so that nothing in it ends the quote.
std::string Enclose(std::string_view text, char mark) {
    std::string quoted(1, mark);
    for (const char c : text) {
        quoted += c;
        if (c == mark) {
            quoted += mark;
        }
    }
    return quoted + mark;
}

} // namespace

std::string SqlDialect::Rewrite(std::string_view accessSql) {
    std::vector<Token> tokens = Tokenize(accessSql);
    RewriteDeleteStar(tokens);
    RewriteTrailingComma(tokens);
    RewriteColumnTypes(tokens);
    std::string sql;
    sql.reserve(accessSql.size() + 32);
    for (const Token& token : tokens) {
        sql += token.text;
    }
    return sql;
}

std::string SqlDialect::QuoteIdentifier(std::string_view name) {
    return Enclose(name, '"');
}

std::string SqlDialect::QuoteLiteral(std::string_view text) {
    return Enclose(text, '\'');
}

std::string SqlDialect::IdText(std::string_view id) {
    std::size_t digits = !id.empty() && id[0] == '-' ? 1 : 0;
    const bool valid = id.size() > digits && id.size() - digits <= MaxIdDigits &&
                       std::all_of(id.begin() + static_cast<std::ptrdiff_t>(digits), id.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
    if (!valid) {
        throw DbError("not an id: \"" + std::string(id) + "\"");
    }
    return std::string(id);
}

} // namespace tarvik
