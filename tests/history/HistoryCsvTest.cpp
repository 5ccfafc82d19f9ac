// The CSV of a report: fields quoted where a spreadsheet would split them,
// local times with their offset in any zone, and the file as a whole (byte
// order mark, CRLF, header, every probe of the range).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "history/HistoryCsv.h"
#include "history/HistoryDatabase.h"
#include "tests/history/HistoryTestSupport.h"

namespace {

// One quoting case: name labels the test, text is the raw value, and field is the exact expected
// output.
struct FieldCase {
    const char* name;
    const char* text;
    const char* field;
};

// Japanese text alone stays bare. An ASCII comma, a quote, a line break or a leading space makes
// the field quoted, with each inner quote doubled.
const FieldCase kFieldCases[] = {
    {"Plain", "127.0.0.1", "127.0.0.1"},
    {"Comma", "web,db", "\"web,db\""},
    {"Quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"QuotesAndComma", "\"a\",b", "\"\"\"a\"\",b\""},
    {"Japanese", "本社サーバー", "本社サーバー"},
    {"JapaneseWithComma", "本社、大阪,支店", "\"本社、大阪,支店\""},
    {"LineBreak", "a\r\nb", "\"a\r\nb\""},
    {"LeadingSpace", " x", "\" x\""},
    {"Empty", "", ""},
};

class CsvFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, QuotesOnlyWhatASpreadsheetWouldSplit) {
    EXPECT_EQ(CsvField(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldTest, testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TimeCase {
    const char* name;
    const char* zone;
    std::int64_t utc;
    const char* text;
};

// Each case pairs a UTC instant with the local text expected in that zone. For example, 01:07:02
// UTC reads 10:07:02+09:00 in Tokyo, and at -03:30, 03:00 UTC falls back across midnight to 23:30
// the day before.
const TimeCase kTimeCases[] = {
    {"Tokyo", "Asia/Tokyo", UtcTime(2026, 12, 13, 1, 7, 2), "2026-12-13T10:07:02+09:00"},
    {"BerlinSummer", "Europe/Berlin", UtcTime(2026, 7, 1, 12, 0, 0), "2026-07-01T14:00:00+02:00"},
    {"BerlinWinter", "Europe/Berlin", UtcTime(2026, 12, 1, 12, 0, 0), "2026-12-01T13:00:00+01:00"},
    {"HalfHourBehind", "America/St_Johns", UtcTime(2026, 1, 5, 3, 0, 0),
     "2026-01-04T23:30:00-03:30"},
    {"Utc", "UTC", UtcTime(2027, 1, 1, 0, 0, 0), "2027-01-01T00:00:00+00:00"},
};

class CsvTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(CsvTimeTest, LocalTimeCarriesItsOffset) {
    const ScopedTimeZone zone(GetParam().zone);
    EXPECT_EQ(FormatIso8601Local(GetParam().utc), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Zones, CsvTimeTest, testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CsvExportTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.Open(kNow).status, StoreStatus::kOk);
        HistoryBatch batch;
        // The third probe is 90,000 seconds back, outside the one-day range of the first export.
        batch.probes = {Probe("本社,\"web\"", kNow - 60, 4, 12), Probe("b", kNow - 30, 0),
                        Probe("b", kNow - 90000, 4)};
        // An empty address comes out as an empty third field.
        batch.probes[1].address = "";
        ASSERT_EQ(db.Append(batch), StoreStatus::kOk);
    }

    static constexpr std::int64_t kNow = 1797126446;  // 2026-12-13T01:47:26Z
    const ScopedTimeZone tokyo{"Asia/Tokyo"};
    HistoryTempDir dir;
    CHistoryDatabase db{dir.File("history.sqlite3")};
};

TEST_F(CsvExportTest, FileHoldsEveryProbeOfTheRangeWithBomAndCrlf) {
    const std::string path = dir.File("report.csv");
    int error = -1;
    // The range kNow - 86400 to kNow + 1 takes in the probes 60 and 30 seconds back and leaves out
    // the one 90,000 seconds back.
    ASSERT_TRUE(ExportHistoryCsv(db, db.HostIds(std::nullopt), kNow - 86400, kNow + 1, false, path,
                                 &error));
    // The expected bytes are the UTF-8 byte order mark, the header, and one CRLF-ended row per
    // probe, earliest first, in Tokyo time. For example, kNow - 60 is 01:46:26 UTC, which is
    // 10:46:26+09:00.
    const std::string expected =
        "\xEF\xBB\xBF"
        "時刻,ホスト,アドレス,IP,種類,送信,受信,最小(ms),平均(ms),最大(ms),TTL,エラー\r\n"
        "2026-12-13T10:46:26+09:00,\"本社,\"\"web\"\"\",\"本社,\"\"web\"\"\",IPv4,定期,4,4,12,12,"
        "12,"
        "64,\r\n"
        "2026-12-13T10:46:56+09:00,b,,IPv4,定期,1,0,,,,,ERR TimeOut [2000]\t\r\n";
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(CsvExportTest, HourlyFileHoldsTheSumsOfEachHour) {
    const std::string path = dir.File("year.csv");
    // This export covers host b only, from time zero, so both of its probes are included.
    ASSERT_TRUE(ExportHistoryCsv(db, db.HostIds("b"), 0, kNow + 1, true, path));
    const std::string text = ReadFile(path);
    EXPECT_THAT(text, testing::StartsWith(std::string(kUtf8Bom) +
                                          "時刻,ホスト,確認,失敗,送信,受信,稼働率(%)"));
    // The hour of the probe 30 seconds back shows one check, one failure, one sent and none
    // received, so 0%.
    EXPECT_THAT(text, testing::HasSubstr("\r\n2026-12-13T10:00:00+09:00,b,1,1,1,0,0,,,\r\n"));
    // kNow - 90000 is 00:47:26 UTC on 12 December, which falls in the 09:00 hour in Tokyo: four
    // sent, four received, 100%.
    EXPECT_THAT(text, testing::HasSubstr("\r\n2026-12-12T09:00:00+09:00,b,1,0,4,4,100,1,1,1\r\n"));
}

// A failed write leaves no half file and no temporary behind: here the
// "folder" is a file, which no one (root included) can write into.
TEST_F(CsvExportTest, PathThatCannotBeWrittenLeavesNothing) {
    WriteFile(dir.File("plain"), "x");
    int error = 0;
    EXPECT_FALSE(ExportHistoryCsv(db, db.HostIds(std::nullopt), 0, kNow + 1, false,
                                  dir.File("plain/report.csv"), &error));
    EXPECT_EQ(error, ENOTDIR);
    // The plain file that stands in for the folder is left unchanged.
    EXPECT_EQ(ReadFile(dir.File("plain")), "x");
}

}  // namespace
