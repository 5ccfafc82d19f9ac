// The webhook targets' message forms, each body parsed back as JSON: one
// message per event or one for a grouped batch, the words of the desktop
// notices, hostile host names, Discord's cut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "hook/HookMessage.h"
#include "tests/alert/AlertTestSupport.h"

namespace {

using ::testing::HasSubstr;

AlertTime At(const char* utc) {
    const std::time_t wall = Utc(utc);
    std::tm local{};
    gmtime_r(&wall, &local);
    return {wall, local};
}

AlertEvent Event(AlertEventKind kind, const std::string& host) {
    AlertEvent e;
    e.kind = kind;
    e.host = host;
    e.address = "192.0.2.7";
    e.since = At("2001-03-05 09:07");
    e.at = At("2001-03-05 09:22");
    if (kind != AlertEventKind::kUp) e.failureLine = "ERR TimeOut [10060]\t";
    if (kind != AlertEventKind::kDown) e.downSeconds = 3900;
    return e;
}

AlertBatch Batch(std::vector<AlertEvent> events, bool summary = false) {
    AlertBatch batch;
    batch.quietSummary = summary;
    batch.at = At("2001-03-05 09:22");
    batch.events = std::move(events);
    return batch;
}

QJsonObject Parsed(const HookMessage& message) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.body), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << message.body;
    EXPECT_TRUE(document.isObject()) << message.body;
    return document.object();
}

std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

HookForm Form(HookKind kind) {
    return {kind, "kelmar-alerts", "1.2.0"};
}

// The text a chat kind's message shows, wherever its form keeps it.
std::string ShownText(HookKind kind, const QJsonObject& body) {
    switch (kind) {
        case HookKind::kNtfy:
            return Text(body["title"]) + "\n" + Text(body["message"]);
        case HookKind::kSlack:
            return Text(body["text"]);
        case HookKind::kDiscord:
            return Text(body["content"]);
        case HookKind::kTeams: {
            std::string text;
            const QJsonArray blocks =
                body["attachments"][0]["content"].toObject()["body"].toArray();
            for (const QJsonValue block : blocks) text += Text(block["text"]) + "\n";
            return text;
        }
        case HookKind::kJson:
            return Text(body["host"]);
    }
    return "";
}

constexpr HookKind kAllKinds[] = {HookKind::kNtfy, HookKind::kSlack, HookKind::kDiscord,
                                  HookKind::kTeams, HookKind::kJson};

TEST(HookMessageTest, KindNamesReadBack) {
    for (HookKind kind : kAllKinds) EXPECT_EQ(ParseHookKind(HookKindName(kind)), kind);
    for (const char* bad : {"", "Slack", "teams ", "line"}) EXPECT_FALSE(ParseHookKind(bad)) << bad;
}

TEST(HookMessageTest, NtfyPublishesToTheTopicWithThePriorityOfTheState) {
    const auto messages =
        HookMessages(Form(HookKind::kNtfy),
                     Batch({Event(AlertEventKind::kDown, "web"), Event(AlertEventKind::kUp, "db"),
                            Event(AlertEventKind::kReminder, "mail")}));
    ASSERT_EQ(messages.size(), 3u);
    const QJsonObject down = Parsed(messages[0]);
    EXPECT_EQ(Text(down["topic"]), "kelmar-alerts");
    EXPECT_EQ(Text(down["title"]), "ホスト停止: web");
    EXPECT_THAT(Text(down["message"]), HasSubstr("ERR TimeOut [10060]"));
    EXPECT_EQ(down["priority"].toInt(), 5);
    EXPECT_EQ(down["tags"].toArray().size(), 1);
    EXPECT_EQ(Parsed(messages[1])["priority"].toInt(), 3);
    EXPECT_EQ(Text(Parsed(messages[1])["title"]), "ホスト復旧: db");
    EXPECT_EQ(Parsed(messages[2])["priority"].toInt(), 5);
    EXPECT_FALSE(messages[0].reminder);
    EXPECT_TRUE(messages[2].reminder);
    for (const HookMessage& m : messages)
        EXPECT_THAT(m.headers, ::testing::Contains("Content-Type: application/json"));
}

TEST(HookMessageTest, ChatKindsCarryTheNoticesWords) {
    const AlertBatch batch = Batch({Event(AlertEventKind::kUp, "db")});
    for (HookKind kind : {HookKind::kSlack, HookKind::kDiscord, HookKind::kTeams}) {
        const auto messages = HookMessages(Form(kind), batch);
        ASSERT_EQ(messages.size(), 1u);
        const std::string shown = ShownText(kind, Parsed(messages[0]));
        EXPECT_THAT(shown, HasSubstr("ホスト復旧: db")) << HookKindName(kind);
        EXPECT_THAT(shown, HasSubstr("停止していた時間: 1 時間 5 分")) << HookKindName(kind);
    }
}

TEST(HookMessageTest, TeamsSendsOneAdaptiveCard) {
    const auto messages =
        HookMessages(Form(HookKind::kTeams), Batch({Event(AlertEventKind::kDown, "web")}));
    ASSERT_EQ(messages.size(), 1u);
    const QJsonObject body = Parsed(messages[0]);
    EXPECT_EQ(Text(body["type"]), "message");
    const QJsonArray attachments = body["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(Text(attachments[0]["contentType"]), "application/vnd.microsoft.card.adaptive");
    const QJsonObject card = attachments[0]["content"].toObject();
    EXPECT_EQ(Text(card["type"]), "AdaptiveCard");
    EXPECT_EQ(Text(card["version"]), "1.4");
    const QJsonArray blocks = card["body"].toArray();
    ASSERT_GE(blocks.size(), 2);
    EXPECT_EQ(Text(blocks[0]["text"]), "ホスト停止: web");
    for (const QJsonValue block : blocks) {
        EXPECT_EQ(Text(block["type"]), "TextBlock");
        EXPECT_THAT(Text(block["text"]), ::testing::Not(HasSubstr("\n")));
    }
}

TEST(HookMessageTest, GenericJsonDescribesEachEvent) {
    ScopedTimeZone zone("JST-9");
    AlertEvent down = Event(AlertEventKind::kDown, "web");
    const std::time_t since = Utc("2001-03-05 09:07");
    localtime_r(&since, &down.since.local);
    const auto messages =
        HookMessages(Form(HookKind::kJson), Batch({down, Event(AlertEventKind::kReminder, "db")}));
    ASSERT_EQ(messages.size(), 2u);
    const QJsonObject body = Parsed(messages[0]);
    EXPECT_EQ(Text(body["event"]), "down");
    EXPECT_EQ(Text(body["host"]), "web");
    EXPECT_EQ(Text(body["address"]), "192.0.2.7");
    EXPECT_EQ(body["family"].toInt(), 4);
    EXPECT_EQ(Text(body["failure"]), "ERR TimeOut [10060]");
    EXPECT_EQ(Text(body["since"]), "2001-03-05T18:07:00+09:00");
    EXPECT_EQ(Text(body["time"]), "2001-03-05T09:22:00+00:00");
    EXPECT_EQ(Text(body["version"]), "1.2.0");
    EXPECT_EQ(Text(Parsed(messages[1])["event"]), "reminder");
    EXPECT_EQ(Parsed(messages[1])["downSeconds"].toInt(), 3900);
}

TEST(HookMessageTest, AGroupedBatchIsOneMessageOnEveryKind) {
    std::vector<AlertEvent> events;
    events.reserve(31);
    for (int i = 0; i < 30; ++i)
        events.push_back(Event(AlertEventKind::kDown, "h" + std::to_string(i)));
    events.push_back(Event(AlertEventKind::kUp, "back"));
    for (HookKind kind : kAllKinds) {
        const auto messages = HookMessages(Form(kind), Batch(events));
        ASSERT_EQ(messages.size(), 1u) << HookKindName(kind);
        const QJsonObject body = Parsed(messages[0]);
        if (kind == HookKind::kJson) {
            EXPECT_EQ(Text(body["event"]), "summary");
            EXPECT_EQ(body["events"].toArray().size(), 31);
            EXPECT_EQ(Text(body["events"][30]["event"]), "up");
        } else {
            EXPECT_THAT(ShownText(kind, body), HasSubstr("30 台停止、1 台復旧"))
                << HookKindName(kind);
        }
        EXPECT_FALSE(messages[0].reminder);
    }
}

TEST(HookMessageTest, AQuietHoursSummaryIsMarkedAsOne) {
    const AlertBatch batch = Batch({Event(AlertEventKind::kReminder, "web")}, true);
    const auto json = HookMessages(Form(HookKind::kJson), batch);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(Text(Parsed(json[0])["event"]), "summary");
    EXPECT_TRUE(Parsed(json[0])["quietHours"].toBool());
    EXPECT_TRUE(json[0].reminder);
    const auto slack = HookMessages(Form(HookKind::kSlack), batch);
    ASSERT_EQ(slack.size(), 1u);
    EXPECT_THAT(ShownText(HookKind::kSlack, Parsed(slack[0])), HasSubstr("通知しない時間帯の変化"));
}

// Quotes, backslashes, control characters and Japanese in a host name come
// back exactly as they went in, from every kind.
TEST(HookMessageTest, HostileHostNamesSurviveEveryForm) {
    const std::string hosts[] = {
        "サーバー\"室\"\\1",
        std::string("a\x01\x1f\tb\x7f", 6),
        "</script>{\"text\":\"x\"}",
        "\xe2\x80\xa8line\xe2\x80\xa9sep",
    };
    for (const std::string& host : hosts) {
        for (HookKind kind : kAllKinds) {
            const auto messages =
                HookMessages(Form(kind), Batch({Event(AlertEventKind::kUp, host)}));
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_THAT(ShownText(kind, Parsed(messages[0])), HasSubstr(host))
                << HookKindName(kind) << " " << messages[0].body;
        }
    }
}

TEST(HookMessageTest, BytesThatAreNotUtf8StillGiveValidJson) {
    const auto messages = HookMessages(Form(HookKind::kSlack), Batch({Event(AlertEventKind::kUp,
                                                                            "bad\xff\xfe"
                                                                            "host")}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(ShownText(HookKind::kSlack, Parsed(messages[0])), HasSubstr("host"));
}

TEST(HookMessageTest, DiscordsContentIsCutToTwoThousandCharacters) {
    // Three-byte characters: a cut by bytes would split one.
    std::string name;
    for (int i = 0; i < 3000; ++i) name += "あ";
    for (const std::string& host : {name, std::string(3000, 'a')}) {
        const auto messages =
            HookMessages(Form(HookKind::kDiscord), Batch({Event(AlertEventKind::kDown, host)}));
        ASSERT_EQ(messages.size(), 1u);
        const QString content = Parsed(messages[0])["content"].toString();
        EXPECT_EQ(content.toUcs4().size(), 2000);
        EXPECT_TRUE(content.endsWith(QString::fromUtf8("…")));
        EXPECT_FALSE(content.contains(QChar::ReplacementCharacter));
    }
    const auto shortOne =
        HookMessages(Form(HookKind::kDiscord), Batch({Event(AlertEventKind::kDown, "web")}));
    EXPECT_FALSE(Parsed(shortOne[0])["content"].toString().endsWith(QString::fromUtf8("…")));
}

TEST(HookMessageTest, CutsFallOnCharacterBoundaries) {
    const struct {
        std::string text;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "ab…"},
        {"あいう", 3, "あいう"},
        {"あいうえ", 3, "あい…"},
        {"😀😀😀😀", 2, "😀…"},
        {"a\xff\xfe"
         "bc",
         3, "a\xff…"},             // a stray byte counts one
        {"ab\xe3\x81", 3, "ab…"},  // a cut-off sequence: two characters of one byte
        {"", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutToCharacters(c.text, c.limit), c.expected) << c.text;
}

TEST(HookMessageTest, TheTestSendSaysWhatItIs) {
    for (HookKind kind : kAllKinds) {
        const HookMessage message = HookTestMessage(Form(kind), At("2001-03-05 09:22"));
        const QJsonObject body = Parsed(message);
        if (kind == HookKind::kJson) {
            EXPECT_EQ(Text(body["event"]), "test");
            EXPECT_EQ(Text(body["version"]), "1.2.0");
        } else {
            EXPECT_THAT(ShownText(kind, body), HasSubstr("テスト")) << HookKindName(kind);
        }
    }
}

}  // namespace
