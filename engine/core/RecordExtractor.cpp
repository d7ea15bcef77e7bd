// One pass of a level of the rule tree over a page: each rule searches from where the previous
// rule's cut ended (a marker rule from where its end marker begins, a selector rule from its
// element's end), and a page rule runs its children on the page its link leads to. With a record
// selector each element it matches is a record, and the rules are cut inside it.
#include "RecordExtractor.h"

#include "DownloadLink.h"
#include "HtmlEntities.h"
#include "PageSelections.h"
#include "Replacements.h"
#include "TagStripper.h"
#include "TextSearch.h"
#include "UrlHelpers.h"
#include "WhitespaceTidy.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr std::string_view TopLevel = "0";

// A text or attribute value comes with its references decoded by the parser; the link
// resolution decodes them again, so its "&" goes back to "&amp;" first.
std::string AsLinkText(std::string_view found, bool plain) {
    if (!plain || found.find('&') == std::string_view::npos) {
        return std::string(found);
    }
    std::string link;
    link.reserve(found.size() + 8);
    for (const char c : found) {
        link += c;
        if (c == '&') {
            link += "amp;";
        }
    }
    return link;
}

// The value is built in the rule's own slot, whose room is kept from record to record.
void CleanValue(RlTNode& rule, std::string_view found, std::string_view url, bool plain) {
    std::string& value = rule.value;
    if (rule.bUrl) {
        if (plain) {
            ResolveUrlInto(AsLinkText(found, true), url, value);
        } else {
            ResolveUrlInto(found, url, value);
        }
    } else {
        value.assign(found);
    }
    if (rule.bThunder) {
        value = DecodeDownloadLink(value);
    }
    StripTagsIn(value, rule.dHtml, rule.kHtml);
    if (rule.bEntity) {
        DecodeHtmlEntitiesIn(value);
    }
    if (rule.bTrim) {
        TidyWhitespaceIn(value);
    }
    ApplyReplacementsIn(value, rule.repText);
    if (!rule.bExt.empty()) {
        value.insert(0, rule.bExt);
    }
    value.append(rule.eExt);
}

bool CutsBySelector(const RlTNode& rule) {
    return rule.rlSelType == SelectorType::Css || rule.rlSelType == SelectorType::XPath;
}

PageSelections& Selections(ExtractContext& context) {
    if (!context.selections) {
        context.selections = std::make_shared<PageSelections>();
    }
    return *context.selections;
}

// The parsed page of one level, parsed when its first selector rule asks: the page the worker
// passes again and again comes from the context's cache, a linked page is parsed here once.
class LevelPage {
public:
    LevelPage(ExtractContext& context, std::string_view page, bool linked)
        : m_context(context), m_page(page), m_linked(linked) {}

    const HtmlDocument* Document() {
        if (!m_asked) {
            m_asked = true;
            if (m_linked) {
                m_owned = PageHtmlEngine().Parse(m_page);
                m_document = m_owned.get();
            } else {
                m_document = Selections(m_context).Document(m_page);
            }
        }
        return m_document;
    }

private:
    ExtractContext& m_context;
    std::string_view m_page;
    bool m_linked;
    bool m_asked = false;
    const HtmlDocument* m_document = nullptr;
    std::unique_ptr<HtmlDocument> m_owned;
};

int WalkLevel(ExtractContext& context, std::string_view url, std::string_view page,
              LevelPage& parsed, std::string_view parent, int start);

// A page rule's link fetched and its children run on the linked page.
void FollowLink(ExtractContext& context, const RlTNode& rule, const std::string& id,
                std::string_view found, bool plain, std::string_view url) {
    const std::string link = rule.bExt + ResolveUrl(AsLinkText(found, plain), url) + rule.eExt;
    context.linkSource = url;
    const std::string linked = context.fetch ? context.fetch(link) : std::string();
    LevelPage linkedPage(context, linked, true);
    WalkLevel(context, link, linked, linkedPage, id, 0);
}

int WalkLevel(ExtractContext& context, std::string_view url, std::string_view page,
              LevelPage& parsed, std::string_view parent, int start) {
    RuleList& rules = *context.rules;
    int end = 0;
    bool first = true;
    bool stringOnly = false; // cut only XPath strings so far, which stand nowhere
    int pos = start;
    const int count = rules.Count();
    for (int i = 0; i < count; ++i) {
        RlTNode& rule = rules.Rule(i).Node();
        if (rule.fid != parent) {
            continue;
        }
        if (rule.rType == RuleType::Fixed) {
            rule.value = rule.rlBegin;
            continue;
        }
        std::string_view found;
        bool plain = false;
        HtmlMatch match;
        if (CutsBySelector(rule)) {
            const HtmlSelector* selector =
                Selections(context).Selector(rule.rlSelType, rule.rlSelector);
            const HtmlDocument* document = selector != nullptr ? parsed.Document() : nullptr;
            if (document == nullptr || !document->SelectFirstFrom(*selector, pos, match)) {
                rule.value.clear();
                return 0;
            }
            found = match.value;
            plain = match.text;
            if (match.node != nullptr) {
                end = match.end;
                pos = std::max(pos, match.end);
                stringOnly = false;
            } else if (end == 0) {
                stringOnly = true;
            }
        } else {
            int b = FindTextFrom(rule.rlBegin, page, pos);
            if (b == 0) {
                rule.value.clear();
                return 0;
            }
            b += static_cast<int>(rule.rlBegin.size());
            const int e = FindTextFrom(rule.rlEnd, page, b);
            if (e == 0) {
                rule.value.clear();
                return 0;
            }
            found = page.substr(static_cast<std::size_t>(b) - 1, static_cast<std::size_t>(e - b));
            end = e;
            pos = e;
            stringOnly = false;
        }
        if (first && parent == TopLevel) {
            if (context.recordStart) {
                context.recordStart();
            }
            first = false;
        }
        if (rule.rType == RuleType::Page) {
            FollowLink(context, rule, rules.Id(i), found, plain, url);
        } else {
            CleanValue(rule, found, url, plain);
        }
    }
    if (stringOnly) {
        end = static_cast<int>(page.size()) + 1; // a record of strings alone takes the page
    }
    if (end != 0 && end <= start) {
        end = start + 1; // an element the parser made empty: the next record starts after it
    }
    return end;
}

// One record per element the record selector matches: every top-level rule is cut inside it, and
// a rule that finds nothing there leaves its value empty without ending the record.
int ExtractByRecordSelector(ExtractContext& context, std::string_view url, std::string_view page,
                            int start) {
    PageSelections& selections = Selections(context);
    const HtmlSelector* recordSelector =
        selections.Selector(context.recordSelType, context.recordSelector);
    const HtmlDocument* document = recordSelector != nullptr ? selections.Document(page) : nullptr;
    HtmlMatch record;
    if (document == nullptr || !document->LocateFirstFrom(*recordSelector, start, record)) {
        return 0;
    }
    while (record.end <= start) {
        if (record.node == nullptr ||
            !document->LocateFirstFrom(*recordSelector, record.start + 1, record)) {
            return 0; // a string is no record; an empty element is passed over
        }
    }
    if (context.recordStart) {
        context.recordStart();
    }
    const std::size_t from = std::min(page.size(), static_cast<std::size_t>(record.start - 1));
    const std::string_view element =
        page.substr(from, std::min(page.size(), static_cast<std::size_t>(record.end - 1)) - from);
    RuleList& rules = *context.rules;
    int markerPos = 0;
    const int count = rules.Count();
    for (int i = 0; i < count; ++i) {
        RlTNode& rule = rules.Rule(i).Node();
        if (rule.fid != TopLevel) {
            continue;
        }
        if (rule.rType == RuleType::Fixed) {
            rule.value = rule.rlBegin;
            continue;
        }
        std::string_view found;
        bool plain = false;
        HtmlMatch match;
        if (CutsBySelector(rule)) {
            const HtmlSelector* selector = selections.Selector(rule.rlSelType, rule.rlSelector);
            if (selector == nullptr || !document->SelectFirstIn(*selector, record.node, match)) {
                rule.value.clear();
                continue;
            }
            found = match.value;
            plain = match.text;
        } else {
            int b = FindTextFrom(rule.rlBegin, element, markerPos);
            const int e = b == 0 ? 0
                                 : FindTextFrom(rule.rlEnd, element,
                                                b + static_cast<int>(rule.rlBegin.size()));
            if (e == 0) {
                rule.value.clear();
                continue;
            }
            b += static_cast<int>(rule.rlBegin.size());
            found =
                element.substr(static_cast<std::size_t>(b) - 1, static_cast<std::size_t>(e - b));
            markerPos = e;
        }
        if (rule.rType == RuleType::Page) {
            FollowLink(context, rule, rules.Id(i), found, plain, url);
        } else {
            CleanValue(rule, found, url, plain);
        }
    }
    return record.end;
}

} // namespace

int ExtractRecord(ExtractContext& context, std::string_view url, std::string_view page,
                  std::string_view parent, int start) {
    if (parent == TopLevel && (context.recordSelType == SelectorType::Css ||
                               context.recordSelType == SelectorType::XPath)) {
        return ExtractByRecordSelector(context, url, page, start);
    }
    LevelPage parsed(context, page, parent != TopLevel);
    return WalkLevel(context, url, page, parsed, parent, start);
}

} // namespace tarvik
