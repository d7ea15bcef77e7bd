// The merge script without the wizard: the template, the one-pass filling of its placeholders,
// the names it refuses, and the file written in GBK with CR LF.
#include "AspMergeScript.h"
#include "CodePage.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvik {
namespace {

constexpr std::size_t TemplateLineCount = 50;

std::string TemplateText() {
    std::string text;
    for (const std::string& line : AspMergeScript::TemplateLines()) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

AspMergeNames Names(const std::string& sourceFile, const std::string& sourceTable,
                    const std::string& sourceColumn) {
    return {sourceFile, "d.mdb", sourceTable, "dt", {sourceColumn, "b"}, {"c", "d"}};
}

TEST(AspMergeScriptTest, TemplateHasItsFiftyLines) {
    const auto& lines = AspMergeScript::TemplateLines();
    ASSERT_EQ(lines.size(), TemplateLineCount);
    EXPECT_EQ(lines.front(), "<%");
    EXPECT_EQ(lines[1], " '合并数据库脚本");
    EXPECT_EQ(lines.back(), "%>");
}

TEST(AspMergeScriptTest, FilledTemplateNamesBothSides) {
    const AspMergeNames names{"源.mdb", "目标.mdb",         "data",
                              "news",   {"标题1", "内容2"}, {"title", "body"}};
    const std::string script = AspMergeScript::Fill(TemplateText(), names);
    EXPECT_EQ(script.find('{'), std::string::npos);
    const std::string expected = "<%\n '合并数据库脚本\n"
                                 "const sFile = \"源.mdb\" '源数据库文件\n"
                                 "const dFile = \"目标.mdb\" '目标数据库文件\n"
                                 "const sTbName = \"data\" '源数据表名\n"
                                 "const dTbName = \"news\" '目标数据表名\n"
                                 "const sFields = \"标题1,内容2\" '源字段列表\n"
                                 "const dFields = \"title,body\" '目标字段列表\n";
    EXPECT_EQ(script.substr(0, expected.size()), expected);
    EXPECT_EQ(script.substr(expected.size()), TemplateText().substr(TemplateText().find("\nDim")));
}

TEST(AspMergeScriptTest, PlaceholdersAreFilledOnce) {
    struct Case {
        const char* templateText;
        const char* sourceFile;
        const char* filled;
    };
    const Case cases[] = {
        {"{SFILE}|{sfile}|{sFile}", "a.mdb", "a.mdb|a.mdb|a.mdb"},
        {"{sFile}/{dFile}", "{dFile}.mdb", "{dFile}.mdb/d.mdb"},
        {"x = \"{sFile}\"", "a\"b.mdb", "x = \"a\"\"b.mdb\""},
        {"{sFile}{dFile}{sTbName}{dTbName}{sFields}{dFields}", "s.mdb", "s.mdbd.mdbstdta,bc,d"},
        {"{sFile", "s.mdb", "{sFile"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AspMergeScript::Fill(c.templateText, Names(c.sourceFile, "st", "a")), c.filled)
            << c.templateText;
    }
}

TEST(AspMergeScriptTest, NamesTheScriptCannotCarryAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb", "c"}, {"t", "c\r"}, {"t%>x", "c"}, {"t", "a,b"}};
    for (const auto& [table, column] : cases) {
        EXPECT_THROW(AspMergeScript::Fill("{sTbName}{sFields}", Names("s.mdb", table, column)),
                     std::invalid_argument)
            << table << " / " << column;
    }
    // A comma is only a separator inside column lists: a table may hold one.
    EXPECT_EQ(AspMergeScript::Fill("{sTbName}", Names("s.mdb", "a,b", "c")), "a,b");
}

TEST(AspMergeScriptTest, SavedFileIsGbkWithCrLfAfterEveryLine) {
    test::TempInstallation fixture;
    const std::string file = fixture.AppPath() + "merge.asp";
    const std::pair<const char*, std::string> cases[] = {
        {"甲\n乙", Utf8ToGb18030("甲") + "\r\n" + Utf8ToGb18030("乙") + "\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"", ""},
    };
    for (const auto& [text, bytes] : cases) {
        AspMergeScript::Save(text, file);
        EXPECT_EQ(test::ReadFile(file), bytes) << text;
    }
    EXPECT_THROW(AspMergeScript::Save("x", fixture.AppPath() + "no/such/dir/merge.asp"),
                 std::runtime_error);
}

} // namespace
} // namespace tarvik
