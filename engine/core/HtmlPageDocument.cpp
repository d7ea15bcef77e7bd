// The page goes to UTF-8 with a map back to the engine text's offsets, gumbo builds the tree as a
// browser would (implied tbody, unclosed p and li, misnested formatting tags, stray end tags),
// and the tree is copied into libxml2 with each node's span of the page text, so that XPath runs
// on it and every match can say where it stands.
#include "HtmlPageDocument.h"

#include "CodePage.h"
#include "HtmlSerializer.h"
#include "XPathSelector.h"

#include <gumbo.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarvik {
namespace {

// Marks a start not yet known; any real offset is smaller, so a later std::min replaces it.
constexpr std::uint32_t NoPosition = std::numeric_limits<std::uint32_t>::max();

// Installed on the XPath context in Build so that XPath errors are dropped instead of reported.
void IgnoreError(void*, xmlErrorPtr) {}

// Links the child by hand at the end of the parent's child list, setting parent, prev and last, so
// that children keep the order in which they are appended.
void AppendChild(xmlNode* parent, xmlNode* child) {
    child->parent = parent;
    if (parent->children == nullptr) {
        parent->children = child;
    } else {
        parent->last->next = child;
        child->prev = parent->last;
    }
    parent->last = child;
}

// Known tags take gumbo's lower-case name. Unknown ones take the tag as written, which
// gumbo_tag_from_original_text narrows to the bare name, lower-cased in ASCII only: "<My-Widget
// x=1>" gives "my-widget". An empty name becomes "unknown".
std::string TagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data == nullptr ? "" : piece.data, piece.length);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name.empty() ? std::string("unknown") : name;
}

// Where an element stands in the UTF-8 text while the tree is built.
struct Building {
    xmlNode* node;
    // Index into the elements vector of Build, so that a child can widen its parent's span after
    // the copy.
    int parent; // index in the list, -1 under the document
    // NoPosition until known; end starts at 0 and only grows.
    std::uint32_t start;
    std::uint32_t end;
    bool fromSource; // its start tag is in the page, at start
};

// True only when no insertion flag says the parser made the element and it has start-tag text in
// the page. An implied tbody or a cloned formatting tag gives false, and then its span comes from
// its children.
bool FromSource(const GumboNode& node) {
    constexpr unsigned made = GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_IMPLIED |
                              GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                              GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
                              GUMBO_INSERTION_CONVERTED_FROM_END_TAG;
    return (node.parse_flags & made) == 0 && node.v.element.original_tag.length > 0;
}

} // namespace

// The page is cut to MaxParsedPageBytes before parsing. Null is returned when either the libxml2
// document or its XPath context could not be made.
std::unique_ptr<HtmlPageDocument> HtmlPageDocument::Parse(std::string_view page) {
    InitXmlLibrary();
    std::unique_ptr<HtmlPageDocument> document(new HtmlPageDocument());
    document->Build(page.substr(0, std::min(page.size(), MaxParsedPageBytes)));
    if (document->m_doc == nullptr || document->m_xpath == nullptr) {
        return nullptr;
    }
    return document;
}

// The XPath context points into the document, so it is freed first.
HtmlPageDocument::~HtmlPageDocument() {
    if (m_xpath != nullptr) {
        xmlXPathFreeContext(m_xpath);
    }
    if (m_doc != nullptr) {
        xmlFreeDoc(m_doc);
    }
}

// offsets maps a UTF-8 byte offset to a 0-based engine-text offset. After clamping, position
// indexes it with values up to utf8.size() inclusive.
void HtmlPageDocument::Build(std::string_view page) {
    std::vector<std::uint32_t> offsets;
    const std::string utf8 = Gb18030ToUtf8(page, offsets);
    GumboOptions options = kGumboDefaultOptions;
    // With max_errors at 0, gumbo keeps no parse errors; they are never read here.
    options.max_errors = 0; // the errors are not read: keeping them costs time
    GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
    if (output == nullptr) {
        return;
    }
    m_doc = htmlNewDocNoDtD(nullptr, nullptr);
    if (m_doc == nullptr) {
        gumbo_destroy_output(&options, output);
        return;
    }
    // The dictionary belongs to the document and is freed with it by xmlFreeDoc.
    m_doc->dict = xmlDictCreate();
    // Gumbo's offsets are clamped to the UTF-8 length so that no span, and no index into offsets,
    // passes the text's end.
    const auto limit = static_cast<std::uint32_t>(utf8.size());
    const auto clamp = [limit](std::uint32_t offset) { return std::min(offset, limit); };

    // Elements and the other nodes in the order they are made (each parent before its
    // children), with the UTF-8 spans that become the nodes' spans at the end.
    std::vector<Building> elements;
    // Text and comment nodes with their UTF-8 spans. They are numbered after all elements in
    // m_spans.
    std::vector<std::pair<xmlNode*, std::pair<std::uint32_t, std::uint32_t>>> leaves;
    // One gumbo node still to copy: the libxml2 node it goes under, the Building index that its
    // span widens, and its nesting depth.
    struct Pending {
        const GumboNode* node;
        xmlNode* parent;
        int parentIndex;
        int depth;
    };
    std::vector<Pending> stack;
    const GumboVector& top = output->document->v.document.children;
    // Pushed in reverse so that pops come in document order. The explicit stack replaces
    // recursion, so a deep page cannot overflow the call stack.
    for (unsigned i = top.length; i-- > 0;) {
        stack.push_back(
            {static_cast<const GumboNode*>(top.data[i]), reinterpret_cast<xmlNode*>(m_doc), -1, 0});
    }
    // A pre-order walk, so each element is in elements before any of its descendants. The backward
    // pass below depends on this.
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const GumboNode& node = *pending.node;
        switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node.v.element;
            const std::string name = TagName(element);
            xmlNode* made = xmlNewDocNode(m_doc, nullptr,
                                          reinterpret_cast<const xmlChar*>(name.c_str()), nullptr);
            if (made == nullptr) {
                // If the node cannot be made, its whole subtree is dropped with it.
                continue;
            }
            xmlAttr* lastAttr = nullptr;
            for (unsigned a = 0; a < element.attributes.length; ++a) {
                const auto* attribute =
                    static_cast<const GumboAttribute*>(element.attributes.data[a]);
                // Made bare and given its text by hand: xmlNewProp would read entities in it
                // again and file "id" values in a table that complains of duplicates.
                xmlAttr* attr = xmlNewDocProp(
                    m_doc, reinterpret_cast<const xmlChar*>(attribute->name), nullptr);
                // A failed attribute is skipped; the element keeps the others in their order.
                if (attr == nullptr) {
                    continue;
                }
                xmlNode* value =
                    xmlNewDocText(m_doc, reinterpret_cast<const xmlChar*>(attribute->value));
                // If the value node cannot be made, the attribute stays on the element with no
                // children, as an empty value.
                if (value != nullptr) {
                    attr->children = attr->last = value;
                    value->parent = reinterpret_cast<xmlNode*>(attr);
                }
                attr->parent = made;
                if (lastAttr == nullptr) {
                    made->properties = attr;
                } else {
                    lastAttr->next = attr;
                    attr->prev = lastAttr;
                }
                lastAttr = attr;
            }
            // Appended before its children are pushed, so the children land inside it in order.
            AppendChild(pending.parent, made);
            Building building{made, pending.parentIndex, NoPosition, 0, FromSource(node)};
            if (building.fromSource) {
                // The span runs from the start tag's offset over the tag as written. For example,
                // "<p class=a>" at offset 10 gives 10 to 21.
                building.start = clamp(static_cast<std::uint32_t>(element.start_pos.offset));
                building.end =
                    clamp(building.start + static_cast<std::uint32_t>(element.original_tag.length));
                // Only an end tag written in the page counts, not one gumbo implied. For example,
                // "</p>" at offset 40 stretches the end to 44.
                if (element.original_end_tag.length > 0 &&
                    (node.parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) == 0) {
                    building.end =
                        std::max(building.end,
                                 clamp(static_cast<std::uint32_t>(
                                     element.end_pos.offset + element.original_end_tag.length)));
                }
            }
            const int index = static_cast<int>(elements.size());
            elements.push_back(building);
            // Beyond the cap the children go beside the element instead of into it.
            const bool deep = pending.depth >= MaxTreeDepth;
            // Past the depth cap, the children go under this element's parent and keep its depth.
            // Everything deeper is therefore flattened at that level, and the children's spans
            // widen the parent instead of this element.
            xmlNode* childParent = deep ? pending.parent : made;
            const int childIndex = deep ? pending.parentIndex : index;
            const int childDepth = deep ? pending.depth : pending.depth + 1;
            for (unsigned i = element.children.length; i-- > 0;) {
                stack.push_back({static_cast<const GumboNode*>(element.children.data[i]),
                                 childParent, childIndex, childDepth});
            }
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_COMMENT: {
            const GumboText& text = node.v.text;
            const auto* content = reinterpret_cast<const xmlChar*>(text.text);
            // CDATA, whitespace and text all become text nodes; only comments stay comments.
            xmlNode* made = node.type == GUMBO_NODE_COMMENT ? xmlNewDocComment(m_doc, content)
                                                            : xmlNewDocText(m_doc, content);
            if (made == nullptr) {
                continue;
            }
            AppendChild(pending.parent, made);
            // The span covers the source bytes as written, with entities still encoded, not the
            // decoded text. original_text.length is therefore used, not the text's length.
            const std::uint32_t start = clamp(static_cast<std::uint32_t>(text.start_pos.offset));
            const std::uint32_t end =
                clamp(start + static_cast<std::uint32_t>(text.original_text.length));
            leaves.push_back({made, {start, end}});
            // A direct text child widens its element. It moves the start only of an element the
            // parser made, and moves the end of any element.
            if (pending.parentIndex >= 0) {
                Building& parent = elements[static_cast<std::size_t>(pending.parentIndex)];
                if (!parent.fromSource) {
                    parent.start = std::min(parent.start, start);
                }
                parent.end = std::max(parent.end, end);
            }
            break;
        }
        default:
            break;
        }
    }
    // Every name and text has already been copied into libxml2 nodes, so gumbo's tree can go.
    gumbo_destroy_output(&options, output);

    // Children widen the parents that have no end tag in the page; made ones take their
    // children's span. Children come after their parents, so one backward pass does it.
    for (std::size_t i = elements.size(); i-- > 0;) {
        Building& element = elements[i];
        if (element.start == NoPosition) {
            // Only a made element with no positioned child still has NoPosition here. Its start
            // becomes its end.
            element.start = element.end; // made by the parser and empty
        }
        if (element.parent >= 0) {
            Building& parent = elements[static_cast<std::size_t>(element.parent)];
            if (!parent.fromSource) {
                parent.start = std::min(parent.start, element.start);
            }
            parent.end = std::max(parent.end, element.end);
        }
    }
    // Turns a UTF-8 offset into the 1-based engine position that HtmlMatch uses.
    const auto position = [&offsets](std::uint32_t offset) {
        return static_cast<int>(offsets[offset]) + 1;
    };
    m_spans.reserve(elements.size() + leaves.size());
    for (const Building& element : elements) {
        // _private holds the index plus one, so 0 still means a node with no span. SpanOf checks
        // for this.
        element.node->_private = reinterpret_cast<void*>(m_spans.size() + 1);
        const int start = position(element.start);
        // The end is held at or past the start, so an element's span is never reversed.
        m_spans.push_back({start, std::max(start, position(element.end))});
    }
    for (const auto& [node, span] : leaves) {
        node->_private = reinterpret_cast<void*>(m_spans.size() + 1);
        m_spans.push_back({position(span.first), position(span.second)});
    }
    // Taken from the engine text as cut, not from the UTF-8 length.
    m_pageEnd = static_cast<int>(page.size()) + 1;
    m_xpath = xmlXPathNewContext(m_doc);
    if (m_xpath != nullptr) {
        // The error handler is set once per document; each evaluation reuses the context.
        m_xpath->error = IgnoreError; // a failing function ends its evaluation quietly
    }
}

bool HtmlPageDocument::Selectable(const xmlNode* node) {
    // Namespace nodes are not xmlNode at all; the tree holds none, but "namespace::*" asks.
    return node != nullptr && node->type != XML_NAMESPACE_DECL;
}

// An attribute takes its element's span, and a document node covers the whole page. A node without
// a stored index gets the empty span 1 to 1.
HtmlPageDocument::Span HtmlPageDocument::SpanOf(const xmlNode* node) const {
    if (node->type == XML_ATTRIBUTE_NODE) {
        node = node->parent;
    }
    if (node == nullptr || node->type == XML_HTML_DOCUMENT_NODE ||
        node->type == XML_DOCUMENT_NODE) {
        return {1, m_pageEnd};
    }
    const auto index = reinterpret_cast<std::uintptr_t>(node->_private);
    if (index == 0 || index > m_spans.size()) {
        return {1, 1};
    }
    return m_spans[index - 1];
}

// Holds the lock only while it sets the shared context's node and position fields and evaluates.
// The caller owns and frees the result. A null scope means the document node.
xmlXPathObjectPtr HtmlPageDocument::Evaluate(const XPathSelector& selector,
                                             const xmlNode* scope) const {
    const std::lock_guard lock(m_lock);
    m_xpath->node =
        const_cast<xmlNode*>(scope != nullptr ? scope : reinterpret_cast<xmlNode*>(m_doc));
    m_xpath->contextSize = -1;
    m_xpath->proximityPosition = -1;
    return xmlXPathCompiledEval(selector.Expression(), m_xpath);
}

// match.text is true for anything but an element or document node. The value is cleared first, so
// a reused match carries no old value when withValue is false. An element gives its inner HTML, an
// attribute the joined text of its children, and other nodes their content. Each is converted back
// to the engine code page.
void HtmlPageDocument::Fill(const Located& located, bool withValue, HtmlMatch& match) const {
    const xmlNode* node = located.node;
    match.start = located.span.start;
    match.end = located.span.end;
    match.node = node;
    match.text = node->type != XML_ELEMENT_NODE && node->type != XML_HTML_DOCUMENT_NODE &&
                 node->type != XML_DOCUMENT_NODE;
    match.value.clear();
    if (!withValue) {
        return;
    }
    std::string utf8;
    if (!match.text) {
        HtmlSerializer::AppendInnerHtml(node, utf8);
    } else if (node->type == XML_ATTRIBUTE_NODE) {
        for (const xmlNode* part = node->children; part != nullptr; part = part->next) {
            if (part->content != nullptr) {
                utf8 += reinterpret_cast<const char*>(part->content);
            }
        }
    } else if (node->content != nullptr) {
        utf8 = reinterpret_cast<const char*>(node->content);
    }
    match.value = Utf8ToGb18030(utf8);
}

// Results are cached by the selector's serial. The lock is released before Evaluate, which takes
// the same non-recursive mutex. Two threads may evaluate the same selector at once; try_emplace
// keeps the first result. Returned references stay valid because unordered_map elements do not
// move on rehash.
const HtmlPageDocument::PageMatches&
HtmlPageDocument::WholePage(const HtmlSelector& selector) const {
    const auto& xpath = static_cast<const XPathSelector&>(selector);
    {
        const std::lock_guard lock(m_lock);
        if (const auto found = m_pageMatches.find(xpath.Serial()); found != m_pageMatches.end()) {
            return found->second;
        }
    }
    PageMatches matches;
    xmlXPathObjectPtr result = Evaluate(xpath, nullptr);
    if (result != nullptr && result->type == XPATH_NODESET) {
        if (const xmlNodeSet* set = result->nodesetval; set != nullptr) {
            matches.nodes.reserve(static_cast<std::size_t>(set->nodeNr));
            for (int i = 0; i < set->nodeNr; ++i) {
                if (Selectable(set->nodeTab[i])) {
                    const Span span = SpanOf(set->nodeTab[i]);
                    // sorted stays true only while starts never go down: starts 5, 5, 9 keep it,
                    // but 9 followed by 3 clears it for good.
                    matches.sorted =
                        matches.sorted &&
                        (matches.nodes.empty() || matches.nodes.back().span.start <= span.start);
                    matches.nodes.push_back({set->nodeTab[i], span});
                }
            }
        }
    } else if (result != nullptr) {
        matches.isString = true;
        xmlChar* text = xmlXPathCastToString(result);
        matches.string = Utf8ToGb18030(text != nullptr ? reinterpret_cast<char*>(text) : "");
        xmlFree(text);
    }
    xmlXPathFreeObject(result);
    const std::lock_guard lock(m_lock);
    return m_pageMatches.try_emplace(xpath.Serial(), std::move(matches)).first->second;
}

// The whole-page result comes from the cache, so the same walk repeated from each record does not
// evaluate again.
bool HtmlPageDocument::FirstFrom(const HtmlSelector& selector, int from, bool withValue,
                                 HtmlMatch& match) const {
    const PageMatches& matches = WholePage(selector);
    if (matches.isString) {
        // A string stands nowhere: it is found wherever the walk is, until the page's end; an
        // empty page has none.
        if (from >= m_pageEnd || m_pageEnd == 1) {
            return false;
        }
        match = HtmlMatch{};
        // Positions below 1 are raised to 1, the page's first character.
        match.start = match.end = std::max(from, 1);
        match.text = true;
        match.value = matches.string;
        return true;
    }
    // An empty element the parser made at `from` counts as lying just after it, so that a walk
    // that ended there does not take it again.
    const auto after = [from](const Located& l) {
        // With from at 20: a span from 20 to 20 is skipped, a span from 20 to 35 is taken, and a
        // span from 21 to 21 is taken.
        return l.span.start > from || (l.span.start == from && l.span.end > l.span.start);
    };
    auto first = matches.nodes.begin();
    // When sorted, a binary search skips to the first start at or past from, and find_if then
    // steps over empty spans at from. When unsorted, the scan starts at the beginning and returns
    // the first match in list order, not the one with the smallest start.
    if (matches.sorted) {
        first = std::lower_bound(matches.nodes.begin(), matches.nodes.end(), from,
                                 [](const Located& l, int f) { return l.span.start < f; });
    }
    first = std::find_if(first, matches.nodes.end(), after);
    if (first == matches.nodes.end()) {
        return false;
    }
    Fill(*first, withValue, match);
    return true;
}

bool HtmlPageDocument::SelectFirstFrom(const HtmlSelector& selector, int from,
                                       HtmlMatch& match) const {
    return FirstFrom(selector, from, true, match);
}

bool HtmlPageDocument::LocateFirstFrom(const HtmlSelector& selector, int from,
                                       HtmlMatch& match) const {
    return FirstFrom(selector, from, false, match);
}

// A null scope uses the cached whole-page walk from 0. A scope is evaluated afresh each time and
// is never cached.
bool HtmlPageDocument::SelectFirstIn(const HtmlSelector& selector, const void* scope,
                                     HtmlMatch& match) const {
    if (scope == nullptr) {
        return FirstFrom(selector, 0, true, match);
    }
    const auto* node = static_cast<const xmlNode*>(scope);
    xmlXPathObjectPtr result = Evaluate(static_cast<const XPathSelector&>(selector), node);
    bool found = false;
    if (result != nullptr && result->type == XPATH_NODESET) {
        if (const xmlNodeSet* set = result->nodesetval; set != nullptr) {
            for (int i = 0; i < set->nodeNr && !found; ++i) {
                if (Selectable(set->nodeTab[i])) {
                    Fill({set->nodeTab[i], SpanOf(set->nodeTab[i])}, true, match);
                    found = true;
                }
            }
        }
    } else if (result != nullptr) {
        // A string result has no place of its own, so it takes the span of the scope node.
        xmlChar* text = xmlXPathCastToString(result);
        match = HtmlMatch{};
        const Span span = SpanOf(node);
        match.start = span.start;
        match.end = span.end;
        match.text = true;
        match.value = Utf8ToGb18030(text != nullptr ? reinterpret_cast<char*>(text) : "");
        xmlFree(text);
        found = true;
    }
    xmlXPathFreeObject(result);
    return found;
}

// With no scope, the cached whole-page result is reused, and a string result gives one match
// covering the whole page. With a scope, the selector is evaluated afresh and nodes that cannot be
// selected are skipped.
std::vector<HtmlMatch> HtmlPageDocument::SelectAll(const HtmlSelector& selector,
                                                   const void* scope) const {
    std::vector<HtmlMatch> all;
    if (scope == nullptr) {
        const PageMatches& matches = WholePage(selector);
        if (matches.isString) {
            HtmlMatch& match = all.emplace_back();
            match.start = 1;
            match.end = m_pageEnd;
            match.text = true;
            match.value = matches.string;
            return all;
        }
        all.resize(matches.nodes.size());
        for (std::size_t i = 0; i < matches.nodes.size(); ++i) {
            Fill(matches.nodes[i], true, all[i]);
        }
        return all;
    }
    const auto* node = static_cast<const xmlNode*>(scope);
    xmlXPathObjectPtr result = Evaluate(static_cast<const XPathSelector&>(selector), node);
    if (result != nullptr && result->type == XPATH_NODESET) {
        if (const xmlNodeSet* set = result->nodesetval; set != nullptr) {
            for (int i = 0; i < set->nodeNr; ++i) {
                if (Selectable(set->nodeTab[i])) {
                    Fill({set->nodeTab[i], SpanOf(set->nodeTab[i])}, true, all.emplace_back());
                }
            }
        }
    } else if (result != nullptr) {
        HtmlMatch& match = all.emplace_back();
        const Span span = SpanOf(node);
        match.start = span.start;
        match.end = span.end;
        match.text = true;
        xmlChar* text = xmlXPathCastToString(result);
        match.value = Utf8ToGb18030(text != nullptr ? reinterpret_cast<char*>(text) : "");
        xmlFree(text);
    }
    xmlXPathFreeObject(result);
    return all;
}

} // namespace tarvik
