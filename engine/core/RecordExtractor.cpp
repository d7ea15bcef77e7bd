// One pass of a level of the rule tree over a page: each rule searches from where the previous
// rule's end marker begins, and a page rule runs its children on the page its link leads to.
#include "RecordExtractor.h"

#include "DownloadLink.h"
#include "HtmlEntities.h"
#include "Replacements.h"
#include "TagStripper.h"
#include "TextSearch.h"
#include "UrlHelpers.h"
#include "WhitespaceTidy.h"

namespace tarvik {

namespace {

constexpr std::string_view TopLevel = "0";

// The value is built in the rule's own slot, whose room is kept from record to record.
void CleanValue(RlTNode& rule, std::string_view found, std::string_view url) {
    std::string& value = rule.value;
    if (rule.bUrl) {
        ResolveUrlInto(found, url, value);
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

} // namespace

int ExtractRecord(ExtractContext& context, std::string_view url, std::string_view page,
                  std::string_view parent, int start) {
    RuleList& rules = *context.rules;
    int end = 0;
    bool first = true;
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
        const std::string_view found =
            page.substr(static_cast<std::size_t>(b) - 1, static_cast<std::size_t>(e - b));
        end = e;
        pos = e;
        if (first && parent == TopLevel) {
            if (context.recordStart) {
                context.recordStart();
            }
            first = false;
        }
        if (rule.rType == RuleType::Page) {
            const std::string link = rule.bExt + ResolveUrl(found, url) + rule.eExt;
            context.linkSource = url;
            const std::string linked = context.fetch ? context.fetch(link) : std::string();
            ExtractRecord(context, link, linked, rules.Id(i), 0);
        } else {
            CleanValue(rule, found, url);
        }
    }
    return end;
}

} // namespace tarvik
