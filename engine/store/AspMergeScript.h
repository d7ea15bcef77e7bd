// The ASP script that merges one table into another on a web server: the fixed template, its six
// placeholders filled with names made safe for the script's string constants, and the file
// written in GBK with CR LF. No widgets here.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

// The six values of a script, as UTF-8 texts.
struct AspMergeNames {
    std::string sourceFile; // file names without their directories
    std::string destFile;
    std::string sourceTable;
    std::string destTable;
    std::vector<std::string> sourceFields;
    std::vector<std::string> destFields;
};

class AspMergeScript final {
public:
    // The template's 50 lines.
    static const std::vector<std::string>& TemplateLines();
    // Each placeholder ("{sFile}", "{dFile}", "{sTbName}", "{dTbName}", "{sFields}", "{dFields}",
    // in any letter case) replaced everywhere by its value inside a VBScript string constant
    // (quotes doubled; column lists joined by ","). The template is scanned once, so a value is
    // never searched for placeholders itself. A name the script cannot carry (a line break, "%>",
    // which ends the script block even inside a string, or a "," inside a column name, which the
    // script splits its lists at) throws std::invalid_argument.
    static std::string Fill(const std::string& templateText, const AspMergeNames& names);
    // The text's lines, each followed by CR LF, in GBK, replacing fileName. Throws
    // std::runtime_error when the file cannot be written.
    static void Save(const std::string& text, const std::string& fileName);
};

} // namespace tarvik
