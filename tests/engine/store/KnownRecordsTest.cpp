// The update run's duplicate check over a whole batch: what is stored already, what repeats an
// earlier record of the same batch, with a key field and without one.
#include "KnownRecords.h"
#include "CodePage.h"
#include "ResultDatabase.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

using Record = std::vector<std::string>; // UTF-8 values, converted to the engine's when used

struct BatchCase {
    const char* name;
    bool keyed; // the first field is the key
    std::vector<Record> stored;
    std::vector<Record> batch;
    std::vector<bool> known;
};

class KnownAmong : public testing::TestWithParam<BatchCase> {};

std::vector<std::string> Engine(const Record& values) {
    std::vector<std::string> fields;
    for (const std::string& value : values) {
        fields.push_back(Utf8ToGb18030(value));
    }
    fields.push_back("2026/12/13 9:00:00"); // the time of collection
    return fields;
}

TEST_P(KnownAmong, FindsStoredRecordsAndRepeatsWithinTheBatch) {
    const BatchCase& c = GetParam();
    RuleList rules;
    for (const char* name : {"标题", "数值"}) {
        RlTNode node;
        node.rName = Utf8ToGb18030(name);
        node.fid = "0";
        rules.Append(std::to_string(rules.Count() + 1), std::make_unique<TRule>(std::move(node)));
    }
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "3", rules));
    ResultDatabase db(fixture.AppPath(), "3");
    for (const Record& record : c.stored) {
        db.AppendRecord(Engine(record));
    }
    KnownRecords known;
    known.Prepare(db.Connection(), c.keyed ? 0 : -1);
    std::vector<std::vector<std::string>> batch;
    for (const Record& record : c.batch) {
        batch.push_back(Engine(record));
    }
    std::vector<const std::vector<std::string>*> records;
    for (const auto& fields : batch) {
        records.push_back(&fields);
    }
    EXPECT_EQ(known.KnownAmong(db.Connection(), records), c.known);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, KnownAmong,
    testing::Values(
        BatchCase{"KeyStored", true, {{"甲", "1"}}, {{"甲", "2"}, {"乙", "1"}}, {true, false}},
        BatchCase{"KeyRepeatedInBatch",
                  true,
                  {},
                  {{"甲", "1"}, {"乙", "1"}, {"甲", "2"}},
                  {false, false, true}},
        BatchCase{"EmptyKeysRepeat", true, {{"", "1"}}, {{"", "2"}}, {true}},
        BatchCase{
            "AllValuesStored", false, {{"甲", "1"}}, {{"甲", "1"}, {"甲", "2"}}, {true, false}},
        BatchCase{"AllValuesRepeatedInBatch",
                  false,
                  {},
                  {{"甲", "1"}, {"甲", "2"}, {"甲", "1"}, {"甲1", ""}, {"甲", "1"}},
                  {false, false, true, false, true}},
        BatchCase{"NothingStored", true, {}, {}, {}}),
    [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// The linked pages of a batch go in statements of many rows: every page once, however many
// there are and however often one repeats, also one stored by an earlier batch.
TEST(KnownRecordsTest, RememberLinksKeepsEveryPageOnce) {
    test::TempInstallation fixture;
    RuleList rules;
    RlTNode node;
    node.rName = "t";
    node.fid = "0";
    rules.Append("1", std::make_unique<TRule>(std::move(node)));
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "5", rules));
    ResultDatabase db(fixture.AppPath(), "5");
    KnownRecords::EnsureTables(db.Connection());
    KnownRecords::RememberLinks(db.Connection(), {Utf8ToGb18030("http://a/早")});
    std::size_t expected = 1;
    for (const std::size_t count : {0, 1, 7, 8, 9, 64, 65, 150}) {
        std::vector<std::string> links;
        for (std::size_t i = 0; i < count; ++i) {
            links.push_back("http://a/" + std::to_string(count) + "/" + std::to_string(i % 50));
        }
        links.push_back(Utf8ToGb18030("http://a/早")); // stored before
        KnownRecords::RememberLinks(db.Connection(), links);
        expected += std::min<std::size_t>(count, 50);
        EXPECT_EQ(db.Connection().OpenQuery("select count(*) from linked")->Field(0).AsInt(),
                  static_cast<std::int64_t>(expected))
            << count;
    }
    KnownRecords known;
    known.Prepare(db.Connection(), -1);
    EXPECT_TRUE(known.LinkVisited(db.Connection(), Utf8ToGb18030("http://a/早")));
    EXPECT_TRUE(known.LinkVisited(db.Connection(), "http://a/150/49"));
    EXPECT_FALSE(known.LinkVisited(db.Connection(), "http://a/9/9x"));
}

} // namespace
} // namespace tarvik
