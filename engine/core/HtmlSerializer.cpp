// The HTML fragment serialisation of the HTML standard: void elements without end tags, the text
// of raw-text elements as it stands, "&", "<", ">" and U+00A0 escaped in text, "&", '"' and
// U+00A0 in attribute values. libxml2's own HTML writer percent-encodes the addresses in href
// and src, which no browser does, so the tree is walked here.
#include "HtmlSerializer.h"

#include <libxml/tree.h>

#include <initializer_list>
#include <string_view>

namespace tarvik {
namespace {

// The match is exact and case-sensitive, byte for byte, so a name written "BR" is not found in a
// list holding "br".
bool NameIn(const xmlChar* name, std::initializer_list<std::string_view> names) {
    const std::string_view n(reinterpret_cast<const char*>(name));
    for (const std::string_view candidate : names) {
        if (n == candidate) {
            return true;
        }
    }
    return false;
}

// A void element gets only its start tag: AppendInnerHtml neither descends into it nor writes an
// end tag, even if the tree gives it children.
bool IsVoid(const xmlNode* element) {
    return NameIn(element->name,
                  {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
                   "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// It is asked of a text node's parent. A null parent, or a parent that is not an element (the
// document itself, for one), counts as no raw-text element, so its text is escaped.
bool IsRawText(const xmlNode* element) {
    return element != nullptr && element->type == XML_ELEMENT_NODE &&
           NameIn(element->name, {"style", "script", "xmp", "iframe", "noembed", "noframes",
                                  "plaintext", "noscript"});
}

// Unchanged bytes are copied a stretch at a time. `run` marks where the pending stretch begins; it
// is flushed before each replacement and once at the end. For "a&b", at '&' it flushes "a",
// appends "&amp;" and moves run to 'b', which the final append copies.
void AppendEscaped(const xmlChar* text, bool attribute, std::string& out) {
    if (text == nullptr) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(text);
    const char* run = p;
    for (; *p != '\0'; ++p) {
        const char* replacement = nullptr;
        std::size_t skip = 1;
        switch (*p) {
        case '&':
            replacement = "&amp;";
            break;
        case '"':
            replacement = attribute ? "&quot;" : nullptr;
            break;
        case '<':
            replacement = attribute ? nullptr : "&lt;";
            break;
        case '>':
            replacement = attribute ? nullptr : "&gt;";
            break;
        // U+00A0 is the UTF-8 pair C2 A0. A C2 followed by any other byte is copied unchanged;
        // p[1] is at worst the terminating NUL.
        case '\xC2':
            if (p[1] == '\xA0') {
                replacement = "&nbsp;";
                skip = 2;
            }
            break;
        default:
            break;
        }
        if (replacement != nullptr) {
            out.append(run, static_cast<std::size_t>(p - run));
            out.append(replacement);
            // With skip 2 this puts p on the A0, so the loop's ++p lands past the pair, and the
            // next stretch starts after it.
            p += skip - 1;
            run = p + 1;
        }
    }
    out.append(run, static_cast<std::size_t>(p - run));
}

void AppendStartTag(const xmlNode* element, std::string& out) {
    out += '<';
    out += reinterpret_cast<const char*>(element->name);
    for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        out += ' ';
        out += reinterpret_cast<const char*>(attr->name);
        out += "=\"";
        // The value is read from the attribute's first child alone; an attribute with no children
        // is written as name="".
        if (attr->children != nullptr) {
            AppendEscaped(attr->children->content, true, out);
        }
        out += '"';
    }
    out += '>';
}

void AppendEndTag(const xmlNode* element, std::string& out) {
    out += "</";
    out += reinterpret_cast<const char*>(element->name);
    out += '>';
}

} // namespace

// The walk is pre-order and uses no recursion. It goes down to a first child, and after each node
// it climbs the parent links to the next sibling, writing the end tag of each element it leaves.
// The climb stops at `parent`, whose own tags are never written.
void HtmlSerializer::AppendInnerHtml(const xmlNode* parent, std::string& out) {
    const xmlNode* node = parent->children;
    while (node != nullptr) {
        bool descend = false;
        switch (node->type) {
        case XML_ELEMENT_NODE:
            AppendStartTag(node, out);
            if (!IsVoid(node)) {
                // A non-void element with no children is closed at once. One with children is
                // closed by the climb after its last child.
                descend = node->children != nullptr;
                if (!descend) {
                    AppendEndTag(node, out);
                }
            }
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            // Text directly inside style, script and the others in IsRawText is written as it
            // stands; in every other element it is escaped.
            if (IsRawText(node->parent)) {
                if (node->content != nullptr) {
                    out += reinterpret_cast<const char*>(node->content);
                }
            } else {
                AppendEscaped(node->content, false, out);
            }
            break;
        case XML_COMMENT_NODE:
            // The comment's content is written unescaped between the delimiters.
            out += "<!--";
            if (node->content != nullptr) {
                out += reinterpret_cast<const char*>(node->content);
            }
            out += "-->";
            break;
        default:
            // All other node types write nothing, and since descend stays false, their children
            // are not visited.
            break;
        }
        if (descend) {
            node = node->children;
            continue;
        }
        // On to the next sibling, closing the elements whose last child this was.
        while (node != parent && node->next == nullptr) {
            node = node->parent;
            if (node != parent) {
                AppendEndTag(node, out);
            }
        }
        // Reaching `parent` ends the walk; otherwise the walk goes on to the sibling found.
        node = node == parent ? nullptr : node->next;
    }
}

} // namespace tarvik
