// One page parsed by gumbo (the HTML5 tree-building rules browsers follow) into a libxml2 tree
// that XPath runs on, each node knowing where it stands in the engine's page text.
#pragma once

#include "HtmlSelection.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

typedef struct _xmlDoc* xmlDocPtr;
typedef struct _xmlNode xmlNode;
typedef struct _xmlXPathContext* xmlXPathContextPtr;
typedef struct _xmlXPathObject* xmlXPathObjectPtr;

namespace tarvik {

class XPathSelector;

// Elements nested deeper than this are put beside their parent, as Blink's parser does, so that
// no walk of the tree recurses without bound.
constexpr int MaxTreeDepth = 512;

class HtmlPageDocument final : public HtmlDocument {
public:
    // `page` in the engine's code page; null only when memory runs out.
    static std::unique_ptr<HtmlPageDocument> Parse(std::string_view page);
    ~HtmlPageDocument() override;
    HtmlPageDocument(const HtmlPageDocument&) = delete;
    HtmlPageDocument& operator=(const HtmlPageDocument&) = delete;

    std::vector<HtmlMatch> SelectAll(const HtmlSelector& selector,
                                     const void* scope) const override;
    bool SelectFirstFrom(const HtmlSelector& selector, int from, HtmlMatch& match) const override;
    bool SelectFirstIn(const HtmlSelector& selector, const void* scope,
                       HtmlMatch& match) const override;
    bool LocateFirstFrom(const HtmlSelector& selector, int from, HtmlMatch& match) const override;

private:
    struct Span {
        int start = 0; // 1-based in the engine text
        int end = 0;
    };
    struct Located {
        const xmlNode* node;
        Span span;
    };
    // A selector's matches on the whole page, kept for the walk that asks again from each record.
    struct PageMatches {
        std::vector<Located> nodes;
        bool sorted = true; // by start, so the walk can search by position
        bool isString = false;
        std::string string; // an XPath string, number or boolean, in the engine text
    };

    HtmlPageDocument() = default;
    void Build(std::string_view page);
    Span SpanOf(const xmlNode* node) const;
    xmlXPathObjectPtr Evaluate(const XPathSelector& selector, const xmlNode* scope) const;
    const PageMatches& WholePage(const HtmlSelector& selector) const;
    bool FirstFrom(const HtmlSelector& selector, int from, bool withValue, HtmlMatch& match) const;
    void Fill(const Located& located, bool withValue, HtmlMatch& match) const;
    static bool Selectable(const xmlNode* node);

    xmlDocPtr m_doc = nullptr;
    std::vector<Span> m_spans; // by node->_private - 1
    int m_pageEnd = 1;         // just past the page's last character
    mutable std::mutex m_lock; // the XPath context and the cache below
    mutable xmlXPathContextPtr m_xpath = nullptr;
    mutable std::unordered_map<std::uint64_t, PageMatches> m_pageMatches;
};

} // namespace tarvik
