// XPath compiled once with libxml2; the compiler's complaint is kept for the user's sentence.
#include "XPathSelector.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <atomic>
#include <iterator>
#include <mutex>

namespace tarvik {
namespace {

// Serials start at 1 and are handed out atomically. Selectors compiled on different threads never
// share one, and a selector allocated where a freed one stood still gets a new number.
std::atomic<std::uint64_t> NextSerial{1};

// libxml2's texts for its XPath error codes (xmlXPathError), which its structured errors carry
// without the text.
constexpr const char* XPathMessages[] = {
    "Ok",
    "Number encoding",
    "Unfinished literal",
    "Start of literal",
    "Expected $ for variable reference",
    "Undefined variable",
    "Invalid predicate",
    "Invalid expression",
    "Missing closing curly brace",
    "Unregistered function",
    "Invalid operand",
    "Invalid type",
    "Invalid number of arguments",
    "Invalid context size",
    "Invalid context position",
    "Memory allocation error",
    "Syntax error",
    "Resource error",
    "Sub resource error",
    "Undefined namespace prefix",
    "Encoding error",
    "Char out of XML range",
    "Invalid or incomplete context",
    "Stack usage error",
    "Forbidden variable",
};

// Filled by KeepFirstError during one compile: the first error's text and the byte offset libxml2
// reports into the expression, or -1 when none came.
struct CompileErrors {
    std::string message;
    int offset = -1;
};

// Later errors are ignored once a message is stored. The error code is counted from
// XML_XPATH_EXPRESSION_OK to index XPathMessages, but only when libxml2 gave no text of its own.
void KeepFirstError(void* data, xmlErrorPtr error) {
    auto* errors = static_cast<CompileErrors*>(data);
    if (error == nullptr || !errors->message.empty()) {
        return;
    }
    const int code = error->code - XML_XPATH_EXPRESSION_OK;
    if (error->message != nullptr) {
        errors->message = error->message;
    } else if (code >= 0 && code < static_cast<int>(std::size(XPathMessages))) {
        errors->message = XPathMessages[code];
    }
    {
        // Trailing newlines and spaces are trimmed so the text fits inside the parentheses of the
        // user's message.
        while (!errors->message.empty() &&
               (errors->message.back() == '\n' || errors->message.back() == ' ')) {
            errors->message.pop_back();
        }
        // The offset is recorded even when no text was found, so the column can still be reported.
        errors->offset = error->int1;
    }
}

// Characters before a byte offset of a UTF-8 text, plus one.
int ColumnOf(const std::string& text, int offset) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
    // once. In "é/a" (C3 A9 2F 61), offset 4 gives 1+3 = 4. An offset past the end is clamped to
    // the text's size.
    int column = 1;
    for (int i = 0; i < offset && i < static_cast<int>(text.size()); ++i) {
        column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    }
    return column;
}

} // namespace

void InitXmlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

XPathSelector::XPathSelector(xmlXPathCompExprPtr expression)
    : m_expression(expression), m_serial(NextSerial.fetch_add(1)) {}

XPathSelector::~XPathSelector() {
    xmlXPathFreeCompExpr(m_expression);
}

std::unique_ptr<XPathSelector> XPathSelector::Compile(const std::string& xpath, bool fromCss,
                                                      std::string& error) {
    InitXmlLibrary();
    error.clear();
    // A context without a document is enough for compiling. It only carries the error handler and
    // is freed before the result is looked at.
    xmlXPathContextPtr context = xmlXPathNewContext(nullptr);
    if (context == nullptr) {
        error = "内存不足，无法编译选择器";
        return nullptr;
    }
    CompileErrors errors;
    context->error = KeepFirstError;
    context->userData = &errors;
    xmlXPathCompExprPtr expression =
        xmlXPathCtxtCompile(context, reinterpret_cast<const xmlChar*>(xpath.c_str()));
    xmlXPathFreeContext(context);
    if (expression == nullptr) {
        const std::string detail = errors.message.empty() ? "" : "（" + errors.message + "）";
        // A selector translated from CSS gets no column, since the offset points into the
        // translated XPath and not into what the user wrote.
        if (fromCss) {
            error = "CSS 选择器无法使用" + detail;
        } else if (errors.offset >= 0) {
            error = "XPath 选择器第 " + std::to_string(ColumnOf(xpath, errors.offset)) +
                    " 个字符处有误" + detail;
        } else {
            error = "XPath 选择器有误" + detail;
        }
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<XPathSelector>(new XPathSelector(expression));
}

} // namespace tarvik
