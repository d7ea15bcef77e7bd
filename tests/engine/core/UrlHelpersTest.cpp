// Making links absolute: directory and site root of an address, parent directories, links (held
// against Python's urllib.parse.urljoin, and by hand where a browser reads more than it does).
#include "UrlHelpers.h"
#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvik;

namespace {

// One case of a helper that maps one address text to another; `operation` is a plain function
// pointer, so UrlDirectory, UrlSiteRoot and CollapseParentDirs each fit as long as they take a
// string_view and return a std::string.
struct UrlCase {
    // Becomes the test's suffix through the name generator of the instantiation, so each value
    // must be unique and made only of letters, digits and underscores.
    const char* name;
    std::string (*operation)(std::string_view);
    std::string url;
    std::string expected;
};

class UrlOfOneTextTest : public ::testing::TestWithParam<UrlCase> {};

// The helper is called once on `url`, and only its returned text is compared.
TEST_P(UrlOfOneTextTest, Gives) {
    EXPECT_EQ(GetParam().operation(GetParam().url), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlOfOneTextTest,
    ::testing::Values(
        UrlCase{"directory_of_page", UrlDirectory, "http://host/dir/page.htm", "http://host/dir/"},
        UrlCase{"directory_of_host", UrlDirectory, "http://host", "http://host/"},
        UrlCase{"directory_of_short", UrlDirectory, "ab", "ab/"},
        UrlCase{"directory_slash_in_query", UrlDirectory, "http://h/a?u=b/c", "http://h/a?u=b/"},
        // The search starts at position 10: the slash at 9 does not count.
        UrlCase{"directory_slash_below_10", UrlDirectory, "http://h/x", "http://h/x/"},
        UrlCase{"root_of_page", UrlSiteRoot, "http://host/dir/page.htm", "http://host"},
        UrlCase{"root_of_host", UrlSiteRoot, "http://host", "http://host"},
        UrlCase{"root_of_empty", UrlSiteRoot, "", ""},
        UrlCase{"collapse_one", CollapseParentDirs, "http://host/x/../z", "http://host/z"},
        UrlCase{"collapse_resumes_at_n", CollapseParentDirs, "http://host/x/y/../../z",
                "http://host/x/../z"},
        UrlCase{"collapse_two_apart", CollapseParentDirs, "http://host/a/b/../c/d/../e",
                "http://host/a/c/e"},
        UrlCase{"collapse_first_below_10", CollapseParentDirs, "http://h/../x", "http://h/../x"},
        // Climbing above the site's root drops the "/.." and keeps the address fetchable.
        UrlCase{"collapse_above_root", CollapseParentDirs, "http://host/../x", "http://host/x"},
        UrlCase{"collapse_above_root_twice", CollapseParentDirs, "http://host/../../x",
                "http://host/x"},
        UrlCase{"collapse_single_letter_host", CollapseParentDirs, "http://ab/../../x",
                "http://ab/x"},
        UrlCase{"collapse_short_host", CollapseParentDirs, "http://h/a/../x", "http://h/x"},
        UrlCase{"collapse_scheme_after", CollapseParentDirs, "abcdefghij/../x://",
                "abcdefghij/x://"},
        UrlCase{"collapse_no_scheme", CollapseParentDirs, "abcdefgh/j/../x", "abcdefgh/x"},
        UrlCase{"collapse_only_parent", CollapseParentDirs, "/../", "/../"},
        UrlCase{"collapse_at_end", CollapseParentDirs, "http://host/../", "http://host/"},
        UrlCase{"collapse_nothing", CollapseParentDirs, "http://host/a/./b", "http://host/a/./b"}),
    [](const auto& info) { return std::string(info.param.name); });

// One link and the page address it is resolved against, with the expected absolute address.
struct ResolveCase {
    const char* name;
    std::string link;
    std::string base;
    std::string expected;
};

class ResolveUrlTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUrlTest, Resolves) {
    // ResolveUrl takes the link first and the page's address second.
    EXPECT_EQ(ResolveUrl(GetParam().link, GetParam().base), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveUrlTest,
    ::testing::Values(
        ResolveCase{"absolute", "http://x/y", "http://host/d/p", "http://x/y"},
        ResolveCase{"absolute_collapsed", "http://xyz/a/../y", "http://host/", "http://xyz/y"},
        ResolveCase{"absolute_one_letter_host", "http://x/a/../y", "http://host/", "http://x/y"},
        ResolveCase{"capital_scheme", "HTTP://x/y", "http://host/d/p", "http://x/y"},
        ResolveCase{"scheme_inside_query", "/redir?u=http://x", "http://host/d/p",
                    "http://host/redir?u=http://x"},
        ResolveCase{"https", "https://x/y", "http://host/d/p", "https://x/y"},
        ResolveCase{"rooted", "/a/b.htm", "http://host/d/p.htm", "http://host/a/b.htm"},
        ResolveCase{"parent", "../img/1.gif", "http://host/d/e/p.htm", "http://host/d/img/1.gif"},
        ResolveCase{"query", "?page=2", "http://host/list.asp?page=1",
                    "http://host/list.asp?page=2"},
        ResolveCase{"relative", "img/1.gif", "http://host/d/p.htm", "http://host/d/img/1.gif"},
        ResolveCase{"empty_link_is_the_page", "", "http://host/d/p.htm", "http://host/d/p.htm"},
        // What urljoin cannot tell: an empty query or fragment from none.
        ResolveCase{"lone_question_mark", "?", "http://host/d/p.htm?x=1", "http://host/d/p.htm?"},
        ResolveCase{"lone_hash", "#", "http://host/d/p.htm?x=1", "http://host/d/p.htm?x=1#"},
        // The page's own fragment never carries over.
        ResolveCase{"empty_link_drops_fragment", "", "http://host/p.htm#top", "http://host/p.htm"},
        ResolveCase{"fragment_replaced", "#end", "http://host/p.htm#top", "http://host/p.htm#end"},
        ResolveCase{"host_without_path", "a.htm", "http://host", "http://host/a.htm"},
        ResolveCase{"empty_link_host_without_path", "", "http://host", "http://host/"},
        ResolveCase{"host_and_port_kept", "HTTP://X.example:80/a", "http://host/",
                    "http://X.example:80/a"},
        // A web scheme of its own without "//": the same scheme reads as a relative link, the
        // other one as a host, as browsers read them.
        ResolveCase{"same_scheme_without_slashes", "http:rel.htm", "http://host/d/p",
                    "http://host/d/rel.htm"},
        ResolveCase{"other_scheme_without_slashes", "http:rel.htm", "https://host/d/p",
                    "http://rel.htm/"},
        ResolveCase{"one_slash", "https:/x/y", "http://host/d/p", "https://x/y"},
        // An attribute keeps a name without ";" before "=" or a letter: "&copy=2" is no "©".
        ResolveCase{"name_before_equals_stays", "a.htm?x=1&copy=2&amp=3", "http://host/",
                    "http://host/a.htm?x=1&copy=2&amp=3"},
        ResolveCase{"legacy_name_without_semicolon", "a.htm?x=1&amp y", "http://host/",
                    "http://host/a.htm?x=1& y"},
        ResolveCase{"blank_reference_trimmed", "&#32;a.htm&#x20;", "http://host/",
                    "http://host/a.htm"},
        ResolveCase{"unknown_reference_stays", "a.htm?b=&zz;", "http://host/",
                    "http://host/a.htm?b=&zz;"},
        // Not an http or https page: the text rules.
        ResolveCase{"text_rules_other_base", "../x", "ftp://host/d/e/p", "ftp://host/d/x"},
        ResolveCase{"text_rules_keep_http_inside", "a?u=http://x", "ftp://host/d/p",
                    "a?u=http://x"},
        ResolveCase{"empty_base", "a.htm", "", "/a.htm"}),
    [](const auto& info) { return std::string(info.param.name); });

// Characters outside ASCII, in the engine's code page on both sides.
TEST(ResolveUrlTest, NumericReferencesBecomeEngineCharacters) {
    // The numeric references become the two CJK characters and the emoji in the engine's code
    // page. The result is converted to UTF-8 so the expected bytes can be written portably.
    EXPECT_EQ(Gb18030ToUtf8(ResolveUrl("&#20013;&#x6587;.htm?q=&#128512;", "http://host/d/")),
              "http://host/d/\xE4\xB8\xAD\xE6\x96\x87.htm?q=\xF0\x9F\x98\x80");
    // The literal is split because a C++ hex escape runs on over every hex digit, and "\xA0b"
    // would read the "b" as part of the escape.
    EXPECT_EQ(Gb18030ToUtf8(ResolveUrl("a&nbsp;b", "http://host/")), "http://host/a\xC2\xA0"
                                                                     "b");
}

// Plain const char* fields let the table generated into UrlJoinCases.inc be a constexpr array.
struct JoinCase {
    const char* link;
    const char* base;
    const char* expected;
};

// Made by urljoin_cases.py, beside this file, from urllib.parse.urljoin; the test
// core_urljoin_cases_current makes sure the table is what the script writes.
constexpr JoinCase UrlJoinCases[] = {
#include "UrlJoinCases.inc"
};

// Each link and page address is taken from UTF-8 into the engine's code page before resolving, and
// the result back to UTF-8, since the expected text came from urljoin in UTF-8.
TEST(ResolveUrlTest, AgreesWithUrljoinOnHttpAndHttpsPages) {
    // Counts the https pages in the table, so a regenerated table that drops most of them fails
    // below instead of passing with less coverage.
    int https = 0;
    for (const JoinCase& c : UrlJoinCases) {
        const std::string resolved = ResolveUrl(Utf8ToGb18030(c.link), Utf8ToGb18030(c.base));
        EXPECT_EQ(Gb18030ToUtf8(resolved), c.expected) << "link '" << c.link << "' on " << c.base;
        https += std::string_view(c.base).starts_with("https:") ? 1 : 0;
    }
    // More than 40 https pages must be present.
    EXPECT_GT(https, 40);
}

// Links in non-web schemes, one with a leading blank, must resolve to something IsWebAddress
// rejects.
TEST(ResolveUrlTest, OtherSchemesAreNoWebAddresses) {
    for (const char* link :
         {"javascript:void(0)", " mailto:a@b.example", "data:text/plain,x", "tel:+1"}) {
        const std::string resolved = ResolveUrl(link, "http://host/d/p.htm");
        EXPECT_FALSE(IsWebAddress(resolved)) << resolved;
    }
    // IsWebAddress folds the scheme's case and accepts "http:x" without slashes. It rejects a
    // scheme-relative "//host/x" and a scheme that only starts with "http".
    EXPECT_TRUE(IsWebAddress("HTTPS://host/"));
    EXPECT_TRUE(IsWebAddress("http:x"));
    EXPECT_FALSE(IsWebAddress("//host/x"));
    EXPECT_FALSE(IsWebAddress("httpx://host/"));
}

} // namespace
