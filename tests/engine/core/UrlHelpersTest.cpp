// Making links absolute: directory and site root of an address, parent directories, links.
#include "UrlHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvik;

namespace {

struct UrlCase {
    const char* name;
    std::string (*operation)(std::string_view);
    std::string url;
    std::string expected;
};

class UrlOfOneTextTest : public ::testing::TestWithParam<UrlCase> {};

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

struct ResolveCase {
    const char* name;
    std::string link;
    std::string base;
    std::string expected;
};

class ResolveUrlTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUrlTest, Resolves) {
    EXPECT_EQ(ResolveUrl(GetParam().link, GetParam().base), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveUrlTest,
    ::testing::Values(
        ResolveCase{"absolute", "http://x/y", "http://host/d/p", "http://x/y"},
        ResolveCase{"absolute_collapsed", "http://xyz/a/../y", "http://host/", "http://xyz/y"},
        ResolveCase{"absolute_one_letter_host", "http://x/a/../y", "http://host/", "http://x/y"},
        ResolveCase{"capital_scheme_is_relative", "HTTP://x/y", "http://host/d/p",
                    "http://host/d/HTTP://x/y"},
        ResolveCase{"scheme_inside_is_absolute", "/redir?u=http://x", "http://host/d/p",
                    "/redir?u=http://x"},
        ResolveCase{"https_is_relative", "https://x/y", "http://host/d/p",
                    "http://host/d/https://x/y"},
        ResolveCase{"rooted", "/a/b.htm", "http://host/d/p.htm", "http://host/a/b.htm"},
        ResolveCase{"parent", "../img/1.gif", "http://host/d/e/p.htm", "http://host/d/img/1.gif"},
        ResolveCase{"query", "?page=2", "http://host/list.asp?page=1", "http://host/?page=2"},
        ResolveCase{"relative", "img/1.gif", "http://host/d/p.htm", "http://host/d/img/1.gif"},
        ResolveCase{"empty_link", "", "http://host/d/p.htm", "http://host/d/"},
        ResolveCase{"empty_base", "a.htm", "", "/a.htm"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
