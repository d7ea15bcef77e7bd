// Addresses as a browser sends them: UTF-8 in the path, the page's encoding in the query.
#include "RequestUrl.h"
#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvik;

namespace {

// One parameter set per case. The name becomes the test's suffix through the lambda at the end of
// the suite, so it must be unique and may hold only letters, digits and underscores.
struct RequestCase {
    const char* name;
    std::string url; // UTF-8 here; the engine's code page when requested
    // The name of the page's charset, which decides only how the query is encoded. The cases show
    // that an empty name and UTF-16LE send UTF-8, and that US-ASCII reads as windows-1252.
    std::string queryCharset;
    std::string expected;
};

class RequestUrlTest : public ::testing::TestWithParam<RequestCase> {};

// The address is turned from UTF-8 into the engine's code page first, so RequestUrl gets the bytes
// the engine holds. The expected value is the ASCII address a browser would send.
TEST_P(RequestUrlTest, Encodes) {
    EXPECT_EQ(RequestUrl(Utf8ToGb18030(GetParam().url), GetParam().queryCharset),
              GetParam().expected);
}

// A page address with non-ASCII bytes in both the path and the query. The path is always sent as
// UTF-8 escapes (ChinesePath), so the cases differ only in what follows "?".
const std::string ChinesePage = "http://h/\xE6\x96\xB0\xE9\x97\xBB/\xE5\x88\x97\xE8\xA1\xA8.htm"
                                "?q=\xE4\xB8\xAD\xE6\x96\x87";
const std::string ChinesePath = "http://h/%E6%96%B0%E9%97%BB/%E5%88%97%E8%A1%A8.htm";

// The cases show which bytes get escaped. A blank becomes %20 in both parts. Existing escapes
// stay, and so does a lone "%". The fragment is cut off, blanks in it included. The host is left
// raw. The path escapes " < > ` { } but keeps the single quote, while the query escapes " < ' >
// and keeps ` { }. A character windows-1252 lacks is sent as the escaped "&#20013;", and in the
// emoji case the digits 9 and 6 of the four-byte code stay bare between %94 and %FC.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestUrlTest,
    ::testing::Values(
        RequestCase{"ascii_unchanged", "http://h/a/b.htm?x=1&y=2", "UTF-8",
                    "http://h/a/b.htm?x=1&y=2"},
        RequestCase{"utf8_task", ChinesePage, "UTF-8", ChinesePath + "?q=%E4%B8%AD%E6%96%87"},
        RequestCase{"ansi_task_query_in_gbk", ChinesePage, "GB18030",
                    ChinesePath + "?q=%D6%D0%CE%C4"},
        RequestCase{"gbk_page", ChinesePage, "gb2312", ChinesePath + "?q=%D6%D0%CE%C4"},
        RequestCase{"empty_name_is_utf8", ChinesePage, "", ChinesePath + "?q=%E4%B8%AD%E6%96%87"},
        RequestCase{"utf16_page_sends_utf8", ChinesePage, "UTF-16LE",
                    ChinesePath + "?q=%E4%B8%AD%E6%96%87"},
        RequestCase{"big5_page", "http://h/?q=\xE4\xB8\xAD", "BIG5", "http://h/?q=%A4%A4"},
        // A character the page's charset lacks goes as its numeric reference.
        RequestCase{"lacking_character", "http://h/?q=\xE4\xB8\xAD", "windows-1252",
                    "http://h/?q=%26%2320013%3B"},
        RequestCase{"ascii_label_reads_as_1252", "http://h/?q=\xC3\xA9", "US-ASCII",
                    "http://h/?q=%E9"},
        // The digits of a four-byte code stay as they are, as a browser leaves them.
        RequestCase{"emoji_in_path_and_query", "http://h/\xF0\x9F\x98\x80?\xF0\x9F\x98\x80",
                    "GB18030", "http://h/%F0%9F%98%80?%949%FC6"},
        RequestCase{"blanks", "http://h/a b.htm?q=c d", "UTF-8", "http://h/a%20b.htm?q=c%20d"},
        RequestCase{"escapes_kept", "http://h/%E4%B8%AD.htm?q=%D6%D0&r=100%", "UTF-8",
                    "http://h/%E4%B8%AD.htm?q=%D6%D0&r=100%"},
        RequestCase{"fragment_dropped", "http://h/p.htm?x=1#part", "UTF-8", "http://h/p.htm?x=1"},
        RequestCase{"fragment_with_blank_dropped", "http://h/p.htm#a b", "UTF-8", "http://h/p.htm"},
        RequestCase{"quotes_and_brackets", "http://h/a\"<'>`{}.htm?b=\"<'>`{}", "UTF-8",
                    "http://h/a%22%3C'%3E%60%7B%7D.htm?b=%22%3C%27%3E`{}"},
        RequestCase{"question_mark_only_query", "http://h/a b", "GB18030", "http://h/a%20b"},
        RequestCase{"no_path", "http://h?q=\xE4\xB8\xAD", "UTF-8", "http://h?q=%E4%B8%AD"},
        RequestCase{"host_as_utf8", "http://\xE4\xB8\xAD.example/a b", "UTF-8",
                    "http://\xE4\xB8\xAD.example/a%20b"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
