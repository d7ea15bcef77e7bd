// Rewrites the system's Access-dialect statements for SQLite or PostgreSQL over a small token
// list, so that nothing inside a quoted text or a quoted name is ever touched.
#include "SqlDialect.h"

#include "DbError.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace tarvik {
namespace {

// An id of more digits would not fit the engine's 64-bit integers.
constexpr std::size_t MaxIdDigits = 18;

// Every byte of the input falls into exactly one token. A Punct token is always a single byte.
enum class TokenKind { Space, Word, Quoted, Punct };

struct Token {
    TokenKind kind;
    std::string text;
};

bool IsWordByte(unsigned char c) {
    // Bytes from 0x80 upward count as word bytes, so a UTF-8 name stays one Word token instead of
    // breaking into Punct bytes.
    return std::isalnum(c) != 0 || c == '_' || c >= 0x80;
}

bool SameWord(const Token& token, std::string_view word) {
    // Only Word tokens can match, so a quoted "from" never equals the keyword. The sizes are
    // compared before the ASCII case-insensitive compare.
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
    // A bracket closes at "]". Every other quote mark closes at the same mark.
    const char close = sql[begin] == '[' ? ']' : sql[begin];
    std::size_t i = begin + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            // A doubled closing mark stands for the mark itself and does not end the quote.
            // Brackets have no such escape. For "'a''b' x" from 0, the pair at 3–4 is skipped and
            // 6 is returned.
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
        // Any byte that is neither a quote, a blank nor a word byte becomes a one-byte Punct. So
        // "<>" yields two tokens and "?2" yields a Punct followed by a Word.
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
        // The token texts are slices of the input that follow one another without gaps. Joining
        // them unchanged gives back exactly the input.
        tokens.push_back({kind, std::string(sql.substr(i, end - i))});
        i = end;
    }
    return tokens;
}

// Index of the next (or previous) token that is not a blank, or npos.
std::size_t NextSignificant(const std::vector<Token>& tokens, std::size_t from) {
    // The search starts at from itself.
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Space) {
            return i;
        }
    }
    return std::string::npos;
}

std::size_t PrevSignificant(const std::vector<Token>& tokens, std::size_t from) {
    // The `i-- > 0` form looks at from-1 down to 0 and never at from itself. This avoids an
    // unsigned wrap when from is 0.
    for (std::size_t i = from; i-- > 0;) {
        if (tokens[i].kind != TokenKind::Space) {
            return i;
        }
    }
    return std::string::npos;
}

void Erase(std::vector<Token>& tokens, std::size_t index) {
    // The slot stays in place with empty text instead of being removed. Indexes found earlier
    // remain valid, and the blank is skipped by the searches and adds nothing to Join.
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
        // The depth counts from the opening bracket itself, so nested calls such as "in (f(1),
        // 2,)" find their own closing bracket.
        int depth = 0;
        for (std::size_t j = open; j < tokens.size(); ++j) {
            if (IsPunct(tokens[j], '(')) {
                ++depth;
            } else if (IsPunct(tokens[j], ')') && --depth == 0) {
                const std::size_t last = PrevSignificant(tokens, j);
                // The last != open check leaves an empty "in ()" as it stands.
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
    // The word itself is not checked here. Callers match it with SameWord, which accepts only Word
    // tokens. In "Create Table t (id counter, n memo)", counter follows "id" after "(", and memo
    // follows "n" after ",".
    const std::size_t name = PrevSignificant(tokens, index);
    if (name == std::string::npos ||
        (tokens[name].kind != TokenKind::Word && tokens[name].kind != TokenKind::Quoted)) {
        return false;
    }
    const std::size_t before = PrevSignificant(tokens, name);
    return before != std::string::npos &&
           (IsPunct(tokens[before], '(') || IsPunct(tokens[before], ','));
}

// Whether the statement is a Create Table; its first significant token index when it is.
bool IsCreateTable(const std::vector<Token>& tokens) {
    const std::size_t create = NextSignificant(tokens, 0);
    // Only a statement opening with "Create Table" counts. A "Create Index" returns false here.
    if (create == std::string::npos || !SameWord(tokens[create], "create")) {
        return false;
    }
    const std::size_t table = NextSignificant(tokens, create + 1);
    return table != std::string::npos && SameWord(tokens[table], "table");
}

// Erases the "(n)" after a type word, if any.
void EraseTypeLength(std::vector<Token>& tokens, std::size_t type) {
    const std::size_t open = NextSignificant(tokens, type + 1);
    if (open == std::string::npos || !IsPunct(tokens[open], '(')) {
        return;
    }
    // Everything from "(" through the matching ")" is blanked, so "Char(50)" ends as the type
    // alone. With no ")" the erasing runs to the end of the statement.
    for (std::size_t j = open; j < tokens.size(); ++j) {
        const bool close = IsPunct(tokens[j], ')');
        Erase(tokens, j);
        if (close) {
            return;
        }
    }
}

// Whether the words after index (blanks skipped) are the given ones; their last index in *last.
bool WordsFollow(const std::vector<Token>& tokens, std::size_t index,
                 std::initializer_list<std::string_view> words, std::size_t* last = nullptr) {
    std::size_t at = index;
    for (const std::string_view word : words) {
        // Each word must be the next significant token after the previous one, with only blanks
        // allowed between them.
        at = NextSignificant(tokens, at + 1);
        if (at == std::string::npos || !SameWord(tokens[at], word)) {
            return false;
        }
    }
    // With an empty word list the result is true, and *last is index.
    if (last != nullptr) {
        *last = at;
    }
    return true;
}

// In Create Table: counter, Memo and Char(n) become the engine's column types.
void RewriteColumnTypes(std::vector<Token>& tokens, SqlEngine engine) {
    if (!IsCreateTable(tokens)) {
        return;
    }
    const bool server = engine == SqlEngine::Postgres;
    // Access's counter and SQLite's "integer primary key autoincrement" both become this text. On
    // the server it is an identity column.
    const std::string identity = server ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                        : "INTEGER PRIMARY KEY AUTOINCREMENT";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!IsColumnType(tokens, i)) {
            continue;
        }
        std::size_t last = 0;
        if (SameWord(tokens[i], "counter")) {
            tokens[i].text = identity;
        } else if (SameWord(tokens[i], "memo")) {
            tokens[i].text = "TEXT";
        } else if (SameWord(tokens[i], "char")) {
            tokens[i].text = "TEXT";
            EraseTypeLength(tokens, i);
        } else if (!server) {
            continue;
        } else if (SameWord(tokens[i], "integer") &&
                   WordsFollow(tokens, i, {"primary", "key", "autoincrement"}, &last)) {
            // The three following words and their blanks are blanked, so the single identity text
            // takes their place.
            for (std::size_t j = i + 1; j <= last; ++j) {
                Erase(tokens, j);
            }
            tokens[i].text = identity;
        } else if (SameWord(tokens[i], "integer") || SameWord(tokens[i], "int") ||
                   SameWord(tokens[i], "long")) {
            tokens[i].text = "BIGINT";
        } else if (SameWord(tokens[i], "real") || SameWord(tokens[i], "double") ||
                   SameWord(tokens[i], "float")) {
            tokens[i].text = "DOUBLE PRECISION";
        }
    }
}

// '?' -> $1, $2, … in order; '?N' -> $N.
void RewritePlaceholders(std::vector<Token>& tokens) {
    int n = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!IsPunct(tokens[i], '?')) {
            continue;
        }
        // Only a digit word that touches the "?" directly makes a number. "? 2" with a blank gives
        // a counted placeholder.
        const bool numbered = i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Word &&
                              std::all_of(tokens[i + 1].text.begin(), tokens[i + 1].text.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
        // A numbered "?3" becomes "$" followed by the untouched "3", giving "$3", and the counter
        // is not advanced. In "a = ? and b = ?", the two marks become $1 and $2.
        tokens[i].text = numbered ? "$" : "$" + std::to_string(++n);
    }
}

// The index of the ")" closing the "(" at open, or npos.
std::size_t ClosingParen(const std::vector<Token>& tokens, std::size_t open) {
    int depth = 0;
    // The depth starts at the token at open, which must be the "(" itself for the count to work.
    for (std::size_t j = open; j < tokens.size(); ++j) {
        if (IsPunct(tokens[j], '(')) {
            ++depth;
        } else if (IsPunct(tokens[j], ')') && --depth == 0) {
            return j;
        }
    }
    return std::string::npos;
}

// Single words and calls whose SQLite form PostgreSQL names otherwise.
void RewriteWords(std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& token = tokens[i];
        if (token.kind != TokenKind::Word) {
            continue;
        }
        const std::size_t next = NextSignificant(tokens, i + 1);
        const bool call = next != std::string::npos && IsPunct(tokens[next], '(');
        if (SameWord(token, "true") || SameWord(token, "false")) {
            // Both words are replaced wherever they appear outside quotes. "where 1" is handled
            // further down.
            token.text = SameWord(token, "true") ? "1" : "0";
        } else if (SameWord(token, "like")) {
            // SQLite matches numbers as their text; the server matches texts only.
            token.text = "ILIKE";
            // A preceding NOT is stepped over, so "x not like ?" casts x in the same way.
            std::size_t left = PrevSignificant(tokens, i);
            if (left != std::string::npos && SameWord(tokens[left], "not")) {
                left = PrevSignificant(tokens, left);
            }
            // The left operand is cast only when it is a word or a quoted name. A literal on the
            // left stays as it is. For example, "url like ?" becomes "CAST(url AS TEXT) ILIKE ?".
            // Using ILIKE keeps the match free of case for ASCII, as SQLite's LIKE is.
            if (left != std::string::npos &&
                (tokens[left].kind == TokenKind::Word ||
                 (tokens[left].kind == TokenKind::Quoted && tokens[left].text[0] != '\''))) {
                tokens[left] = {TokenKind::Word, "CAST(" + tokens[left].text + " AS TEXT)"};
            }
        } else if (SameWord(token, "rowid")) {
            const std::size_t before = PrevSignificant(tokens, i);
            if (before != std::string::npos && SameWord(tokens[before], "without")) {
                tokens[before].text.clear(); // a table option of SQLite's alone
                token.text.clear();
            } else {
                // Any other rowid becomes PostgreSQL's physical row address.
                token.text = "ctid";
            }
        } else if (call && SameWord(token, "last_insert_rowid")) {
            token.text = "lastval"; // the session's last identity, as SQLite's last row
        } else if (call && SameWord(token, "ifnull")) {
            token.text = "coalesce";
        } else if (call && SameWord(token, "total")) {
            // The opening bracket stays, and the word and the closing bracket are rewritten.
            // "total(vCount)" becomes "coalesce(sum(vCount), 0)", which gives 0 over no rows, as
            // total does. Without a matching ")", total is left as it is.
            const std::size_t close = ClosingParen(tokens, next);
            if (close != std::string::npos) {
                token.text = "coalesce(sum";
                tokens[close].text = "), 0)";
            }
        } else if (SameWord(token, "where") && next != std::string::npos &&
                   (tokens[next].text == "0" || tokens[next].text == "1")) {
            // The rewrite applies only when the digit stands alone as the condition: followed by a
            // word, by ")" or by the end. "where 1 and x" becomes "where true and x", while "where
            // 1 = 1" is left alone because "=" is neither.
            const std::size_t after = NextSignificant(tokens, next + 1);
            if (after == std::string::npos || tokens[after].kind == TokenKind::Word ||
                IsPunct(tokens[after], ')')) {
                tokens[next].text = tokens[next].text == "1" ? "true" : "false";
                i = next; // not read again as the word true or false
            }
        }
    }
}

// A bare integer column as a condition ("where not bDeleted", "and t.bFull)") -> "(x <> 0)", as
// PostgreSQL takes only booleans there. Not in a statement with BETWEEN, whose AND is no
// condition's.
void RewriteBareConditions(std::vector<Token>& tokens) {
    const auto isAny = [](const Token& token, std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(),
                           [&token](std::string_view word) { return SameWord(token, word); });
    };
    // A single BETWEEN anywhere skips the whole statement.
    if (std::any_of(tokens.begin(), tokens.end(),
                    [](const Token& token) { return SameWord(token, "between"); })) {
        return;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!isAny(tokens[i], {"where", "and", "or", "not"})) {
            continue;
        }
        const std::size_t name = NextSignificant(tokens, i + 1);
        // Literals, digits and words that begin another condition are not columns. NOT is skipped
        // here because the NOT itself is checked as the introducing word on its own turn.
        if (name == std::string::npos || tokens[name].kind != TokenKind::Word ||
            std::isdigit(static_cast<unsigned char>(tokens[name].text[0])) != 0 ||
            isAny(tokens[name], {"not", "exists", "null", "true", "false"})) {
            continue;
        }
        std::size_t last = name; // the column itself, after its table's name when qualified
        std::size_t after = NextSignificant(tokens, name + 1);
        if (after != std::string::npos && IsPunct(tokens[after], '.')) {
            last = NextSignificant(tokens, after + 1);
            if (last == std::string::npos || tokens[last].kind != TokenKind::Word) {
                continue;
            }
            after = NextSignificant(tokens, last + 1);
        }
        // The name is wrapped only when the condition ends right after it. "where not bDeleted"
        // becomes "where not (bDeleted <> 0)", and "and t.bFull)" becomes "and (t.bFull <> 0))".
        // "where x = 1" is left alone because "=" follows the name.
        if (after == std::string::npos || IsPunct(tokens[after], ')') ||
            isAny(tokens[after], {"and", "or", "order", "group", "limit"})) {
            tokens[name].text = "(" + tokens[name].text;
            tokens[last].text += " <> 0)";
        }
    }
}

// "Insert Or Ignore Into t …" -> "Insert Into t … ON CONFLICT DO NOTHING".
void RewriteInsertOrIgnore(std::vector<Token>& tokens) {
    const std::size_t insert = NextSignificant(tokens, 0);
    std::size_t ignore = 0;
    // Only a statement that begins with "Insert Or Ignore" is rewritten.
    if (insert == std::string::npos || !SameWord(tokens[insert], "insert") ||
        !WordsFollow(tokens, insert, {"or", "ignore"}, &ignore)) {
        return;
    }
    // "or", "ignore" and the blanks before them are blanked, and the ignore slot then receives one
    // blank. The conflict clause goes last, after the whole statement.
    for (std::size_t j = insert + 1; j <= ignore; ++j) {
        Erase(tokens, j);
    }
    tokens[ignore] = {TokenKind::Space, " "};
    tokens.push_back({TokenKind::Word, " ON CONFLICT DO NOTHING"});
}

// A quoted name in lower case (ASCII), as PostgreSQL stores the unquoted ones.
void RewriteQuotedNames(std::vector<Token>& tokens) {
    for (Token& token : tokens) {
        // Single-quoted texts are values, not names, and are left as they are.
        if (token.kind != TokenKind::Quoted || token.text[0] == '\'') {
            continue;
        }
        // The opening mark and the closing mark are taken off. A token of a single byte (an
        // unclosed mark at the end) has only its opening mark dropped.
        std::string name =
            token.text.substr(1, token.text.size() - (token.text.size() > 1 ? 2 : 1));
        // Brackets have no doubled escape, so only the other marks are undoubled. '""' inside
        // "A""B" becomes one '"'.
        if (token.text[0] != '[') {
            const std::string twice(2, token.text[0]);
            for (std::size_t at = name.find(twice); at != std::string::npos;
                 at = name.find(twice, at + 1)) {
                name.erase(at, 1);
            }
        }
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        // The name is quoted again in double quotes, doubling any inner '"'. "[Task Name]" becomes
        // "task name" in double quotes.
        token.text = SqlDialect::QuoteIdentifier(name);
    }
}

// Whether a word introduces a table or index name.
bool IntroducesTable(const Token& token) {
    // "index" is among the words, so a Create Index statement has its index name prefixed as well
    // as its table.
    for (const std::string_view word : {"from", "into", "update", "join", "table", "index"}) {
        if (SameWord(token, word)) {
            return true;
        }
    }
    return false;
}

// The names a WITH clause gives its parts ("WITH name AS (", ", name AS ("): they name no table.
std::vector<std::string> PartNames(const std::vector<Token>& tokens) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t before = PrevSignificant(tokens, i);
        const std::size_t as = NextSignificant(tokens, i + 1);
        const std::size_t open = as == std::string::npos ? as : NextSignificant(tokens, as + 1);
        // A word counts as a part name when it comes after WITH or a comma and is followed by AS
        // and "(". For "WITH recent AS (…) … from recent", recent is not prefixed.
        if (tokens[i].kind == TokenKind::Word && before != std::string::npos &&
            (SameWord(tokens[before], "with") || IsPunct(tokens[before], ',')) &&
            open != std::string::npos && SameWord(tokens[as], "as") && IsPunct(tokens[open], '(')) {
            names.push_back(tokens[i].text);
        }
    }
    return names;
}

// The name after a table word, past "IF [NOT] EXISTS", as a quoted name with the prefix.
void PrefixTables(std::vector<Token>& tokens, std::string_view prefix) {
    const std::vector<std::string> parts = PartNames(tokens);
    // This is true for any statement that opens with Create. Its ON counts as a table word only
    // after the word INDEX has been seen.
    const bool createIndex = [&] {
        const std::size_t first = NextSignificant(tokens, 0);
        return first != std::string::npos && SameWord(tokens[first], "create");
    }();
    bool afterIndex = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool onOfIndex = createIndex && afterIndex && SameWord(tokens[i], "on");
        if (!IntroducesTable(tokens[i]) && !onOfIndex) {
            continue;
        }
        // PrevSignificant is called twice on the same index. The first call only makes sure a
        // token exists before UPDATE.
        if (SameWord(tokens[i], "update") && PrevSignificant(tokens, i) != std::string::npos &&
            SameWord(tokens[PrevSignificant(tokens, i)], "for")) {
            continue; // a row lock ("FOR UPDATE [SKIP LOCKED]"), not a table
        }
        afterIndex = afterIndex || SameWord(tokens[i], "index");
        std::size_t name = NextSignificant(tokens, i + 1);
        std::size_t skipped = 0;
        // The longer form is tried first. With the prefix "task_7_", "Create Index If Not Exists
        // ix On urls (aCount)" becomes "task_7_ix" on "task_7_urls", both quoted.
        if (WordsFollow(tokens, i, {"if", "not", "exists"}, &skipped) ||
            WordsFollow(tokens, i, {"if", "exists"}, &skipped)) {
            name = NextSignificant(tokens, skipped + 1);
        }
        // Literals, punctuation and names given to a WITH part are left as they are.
        if (name == std::string::npos ||
            (tokens[name].kind != TokenKind::Word && tokens[name].kind != TokenKind::Quoted) ||
            tokens[name].text[0] == '\'' ||
            std::ranges::any_of(
                parts, [&](const std::string& part) { return SameWord(tokens[name], part); })) {
            continue;
        }
        const std::size_t after = NextSignificant(tokens, name + 1);
        if (after != std::string::npos && IsPunct(tokens[after], '.')) {
            continue; // a name in another schema
        }
        std::string bare = tokens[name].text;
        if (tokens[name].kind == TokenKind::Quoted) {
            bare = bare.substr(1, bare.size() - 2); // already lower case and undoubled twice over
        } else {
            // Unquoted names are lowered in ASCII, as PostgreSQL folds them, so the quoted
            // prefixed name matches the same table.
            std::transform(bare.begin(), bare.end(), bare.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
        }
        tokens[name] = {TokenKind::Quoted, SqlDialect::QuoteIdentifier(std::string(prefix) + bare)};
    }
}

std::string Join(const std::vector<Token>& tokens, std::size_t sizeHint) {
    std::string sql;
    // This only reserves memory. The 32 bytes allow for text that the rewrites added.
    sql.reserve(sizeHint + 32);
    for (const Token& token : tokens) {
        sql += token.text;
    }
    return sql;
}

// The text between two marks, each mark inside it doubled, so that nothing in it ends the quote.
std::string Enclose(std::string_view text, char mark) {
    std::string quoted(1, mark);
    // Each mark inside is doubled. QuoteLiteral of "it's" gives 'it''s', and QuoteIdentifier of
    // a"b gives "a""b".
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
    // SQLite takes placeholders, quoted names, booleans and table names as written. Only the three
    // Access forms change.
    std::vector<Token> tokens = Tokenize(accessSql);
    RewriteDeleteStar(tokens);
    RewriteTrailingComma(tokens);
    RewriteColumnTypes(tokens, SqlEngine::Sqlite);
    return Join(tokens, accessSql.size());
}

std::string SqlDialect::RewriteForPostgres(std::string_view accessSql,
                                           std::string_view tablePrefix) {
    std::vector<Token> tokens = Tokenize(accessSql);
    const std::size_t first = NextSignificant(tokens, 0);
    if (first != std::string::npos && SameWord(tokens[first], "pragma")) {
        return {};
    }
    RewriteDeleteStar(tokens);
    RewriteTrailingComma(tokens);
    RewriteColumnTypes(tokens, SqlEngine::Postgres);
    // The rewrites run in this order for a reason. RewriteQuotedNames must come before
    // PrefixTables, whose quoted branch only takes off the quote marks and relies on the name
    // already being lower case and undoubled.
    RewritePlaceholders(tokens);
    RewriteQuotedNames(tokens);
    RewriteWords(tokens);
    RewriteBareConditions(tokens);
    RewriteInsertOrIgnore(tokens);
    // With an empty prefix, table names keep their written form apart from the quoted-name
    // rewriting.
    if (!tablePrefix.empty()) {
        PrefixTables(tokens, tablePrefix);
    }
    return Join(tokens, accessSql.size());
}

std::string SqlDialect::ExplicitIdTable(std::string_view accessSql, std::string_view tablePrefix) {
    std::vector<Token> tokens = Tokenize(accessSql);
    // The Or Ignore form is rewritten first, so "Insert Or Ignore Into" reaches the INTO test.
    // Quoted names are lowered first, so "[ID]" arrives as "id" in double quotes and matches
    // below.
    RewriteInsertOrIgnore(tokens);
    RewriteQuotedNames(tokens);
    const std::size_t insert = NextSignificant(tokens, 0);
    std::size_t into = 0;
    if (insert == std::string::npos || !SameWord(tokens[insert], "insert") ||
        !WordsFollow(tokens, insert, {"into"}, &into)) {
        return {};
    }
    const std::size_t name = NextSignificant(tokens, into + 1);
    const std::size_t open = name == std::string::npos ? name : NextSignificant(tokens, name + 1);
    if (open == std::string::npos || !IsPunct(tokens[open], '(')) {
        return {};
    }
    const std::size_t close = ClosingParen(tokens, open);
    // Only the tokens between the column list's brackets are searched, for a bare id in any case
    // or the double-quoted lower-case form. For example, "Insert Into Rules (ID, name) Values (?,
    // ?)" with prefix "p_" returns "p_rules".
    const bool givesId =
        close != std::string::npos &&
        std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(open),
                    tokens.begin() + static_cast<std::ptrdiff_t>(close), [](const Token& token) {
                        return SameWord(token, "id") || token.text == "\"id\"";
                    });
    if (!givesId) {
        return {};
    }
    std::string table = tokens[name].text;
    if (tokens[name].kind == TokenKind::Quoted) {
        // Quoted names arrive here already lower case, so taking off the marks is enough.
        table = table.substr(1, table.size() - 2);
    }
    std::transform(table.begin(), table.end(), table.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::string(tablePrefix) + table;
}

std::string SqlDialect::QuoteIdentifier(std::string_view name) {
    return Enclose(name, '"');
}

std::string SqlDialect::QuoteLiteral(std::string_view text) {
    return Enclose(text, '\'');
}

std::string SqlDialect::IdText(std::string_view id) {
    // An optional leading minus is allowed, followed by 1 to MaxIdDigits decimal digits. "-42"
    // passes. "", "-", "4a" and a 19-digit id throw.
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
