// The merge script's template and the one-pass placeholder filling.
#include "AspMergeScript.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "FileFailure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace tarvik {
namespace {

// Save ends every line with CR LF, whatever line ending the input used.
constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view ScriptEnd = "%>";

// Compares word with the text starting at position at, byte by byte, with both sides lowered by
// std::tolower, so "{SFILE}" matches "{sFile}". It returns false when fewer bytes remain than the
// word has. at must not exceed text.size(), or the unsigned subtraction wraps; Fill only calls it
// while i < size.
bool StartsWithFolded(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    return std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// A name as it may stand between the quotes of a VBScript string constant.
std::string ScriptText(const std::string& name, bool isColumn) {
    // The name is rejected before any quoting takes place. A comma is refused only when isColumn
    // is true, because only the two field lists are split at ",". A file or table name may contain
    // one.
    if (name.find_first_of("\r\n") != std::string::npos ||
        name.find(ScriptEnd) != std::string::npos ||
        (isColumn && name.find(',') != std::string::npos)) {
        throw std::invalid_argument("名称“" + name + "”含有ASP脚本无法写入的字符");
    }
    std::string text;
    // Doubles each double quote so the name stays inside the VBScript constant: a"b becomes a""b.
    for (const char c : name) {
        text += c;
        if (c == '"') {
            text += '"';
        }
    }
    return text;
}

// Validates each column and joins them with ",": ["id","title"] gives "id,title". An empty vector
// gives an empty string.
std::string ColumnList(const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns) {
        list += (list.empty() ? "" : ",") + ScriptText(column, true);
    }
    return list;
}

} // namespace

// The vector is built once, on the first call, and every call returns the same object. The six
// placeholders appear only inside the quoted const lines.
const std::vector<std::string>& AspMergeScript::TemplateLines() {
    static const std::vector<std::string> lines = {
        "<%",
        " '合并数据库脚本",
        "const sFile = \"{sFile}\" '源数据库文件",
        "const dFile = \"{dFile}\" '目标数据库文件",
        "const sTbName = \"{sTbName}\" '源数据表名",
        "const dTbName = \"{dTbName}\" '目标数据表名",
        "const sFields = \"{sFields}\" '源字段列表",
        "const dFields = \"{dFields}\" '目标字段列表",
        "",
        "Dim sConn, sRs, dConn, dRs, sList, dList, i, CurPos",
        "  Set sConn = Server.CreateObject(\"ADODB.Connection\")",
        "  set sRs=server.CreateObject(\"ADODB.RecordSet\")",
        "  Set dConn = Server.CreateObject(\"ADODB.Connection\")",
        "  set dRs=server.CreateObject(\"ADODB.RecordSet\")",
        "  sConn.Open \"Provider = Microsoft.Jet.OLEDB.4.0;Data Source = \" & "
        "Server.Mappath(\"\"&sFile&\"\")",
        "  dConn.Open \"Provider = Microsoft.Jet.OLEDB.4.0;Data Source = \" & "
        "Server.Mappath(\"\"&dFile&\"\")",
        "  sRs.Open \"Select \" &sFields& \" From \" &sTbName& \" Where 1\", sConn, 1, 1",
        "  dRs.Open \"Select \" &dFields& \" From \" &dTbName& \" Where 0\", dConn, 1, 3",
        "",
        "  Response.Write(\"<p>正在合并数据库：第 <font color=red><span "
        "id=\"\"CurPos\"\">0</span></font> 条记录，共 <font "
        "color=red>\"&sRs.RecordCount&\"</font> 条记录 .. \")",
        "",
        "  sList = Split(sFields, \",\")",
        "  dList = Split(dFields, \",\")",
        "",
        "  CurPos = 0  ",
        "  do while not sRs.Eof",
        "    dRs.AddNew",
        "    for i=0 to UBound(sList)",
        "\tif Trim(dList(i)) <> \"\" then",
        "\t\tdRs(dList(i)) = sRs(sList(i))",
        "\tend if",
        "    Next",
        "    dRs.Update",
        "    CurPos = CurPos + 1",
        "    Response.Write(\"<script type=\"\"text/javascript\"\">document.getElementById("
        "\"\"CurPos\"\").innerHTML=\"&CurPos&\";</script>\")",
        "    Response.Flush",
        "    sRs.MoveNext",
        "  Loop",
        "",
        "  sRs.Close",
        "  dRs.Close",
        "  sConn.Close",
        "  dConn.Close",
        "  Set sRs=Nothing",
        "  Set dRs=Nothing",
        "  Set sConn=Nothing",
        "  Set dConn=Nothing",
        "",
        "  Response.Write(\"完成！</p>\")",
        "%>",
    };
    return lines;
}

std::string AspMergeScript::Fill(const std::string& templateText, const AspMergeNames& names) {
    // All six values are prepared before scanning begins. A bad name therefore throws even when
    // the template lacks that placeholder.
    const std::array<std::pair<std::string_view, std::string>, 6> values = {{
        {"{sFile}", ScriptText(names.sourceFile, false)},
        {"{dFile}", ScriptText(names.destFile, false)},
        {"{sTbName}", ScriptText(names.sourceTable, false)},
        {"{dTbName}", ScriptText(names.destTable, false)},
        {"{sFields}", ColumnList(names.sourceFields)},
        {"{dFields}", ColumnList(names.destFields)},
    }};
    std::string script;
    // The extra 256 bytes only set the starting capacity; longer values still grow the string.
    script.reserve(templateText.size() + 256);
    std::size_t i = 0;
    // At each position the six placeholders are tried in array order. On a match, its value is
    // appended and the scan jumps past the placeholder in the template. Otherwise one byte is
    // copied. A value is never rescanned. Example: "x{SFILE}y" with sourceFile "a.mdb" gives
    // "xa.mdb y" without the space, that is "xa.mdby".
    while (i < templateText.size()) {
        const auto found = std::find_if(values.begin(), values.end(), [&](const auto& value) {
            return StartsWithFolded(templateText, i, value.first);
        });
        if (found == values.end()) {
            script += templateText[i++];
            continue;
        }
        script += found->second;
        i += found->first.size();
    }
    return script;
}

// Splits the text at LF and drops one trailing CR from each piece. Each line is converted to
// GB18030 with Utf8ToGb18030 and followed by CR LF. So "a\r\nb" and "a\nb\n" both give "a" CRLF
// "b" CRLF, and an empty text gives an empty file.
void AspMergeScript::Save(const std::string& text, const std::string& fileName) {
    std::string gbk;
    std::size_t begin = 0;
    // The <= lets the loop read the last piece after the final LF. begin = end + 1 then passes
    // size and ends the loop.
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Only an empty last piece is dropped. Empty lines in the middle are kept and written as
        // CR LF.
        if (end == text.size() && line.empty()) {
            break; // a text that ends with a line break has no further line
        }
        gbk += Utf8ToGb18030(line);
        gbk += LineEnd;
        begin = end + 1;
    }
    // errno is cleared so the code reported belongs to this open and write. It can still be 0 if
    // the stream sets none.
    errno = 0;
    std::ofstream out(AppSettings::NativePath(fileName), std::ios::binary | std::ios::trunc);
    out << gbk;
    out.close();
    // Checked after close(), so a failed open, write or flush all reach the throw.
    if (!out) {
        throw FileFailure::Error("Cannot create file", errno, fileName);
    }
}

} // namespace tarvik
