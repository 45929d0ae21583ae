/*
 * Checks the text parsers behind the gateway probe: Windows route output for the default gateway,
 * Windows ping output in many display languages, Linux ping output, /proc/net/route, the median
 * helper and the connection-refused check. Each test builds strings, mostly CRLF lines from
 * crlf(), feeds them to one parser and compares the returned address or PingResult. The expected
 * ms values match the median of accepted reply times. Loss comes from a summary figure when one is
 * read; otherwise Windows counts the echo lines after the header, and Linux reports 100.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "wifi/gateway.h"

namespace pelloran::wifi {
namespace {

// Every line, the last included, gets its own CRLF, so pieces concatenate directly. An empty
// element yields a blank line, which ends the echo block in the Windows ping parser.
std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// The interface list holds numbers and dotted text that must not be taken as a route. Only rows
// under "Active Routes:" count.
const std::string kRouteHeader = crlf({
    "===========================================================================",
    "Interface List",
    " 12...a4 c3 f0 85 2e 19 ......Intel(R) Wi-Fi 6 AX201 160MHz",
    "  1...........................Software Loopback Interface 1",
    "===========================================================================",
    "",
    "IPv4 Route Table",
    "===========================================================================",
    "Active Routes:",
    "Network Destination        Netmask          Gateway       Interface  Metric",
});
const std::string kRouteFooter = crlf({
    "===========================================================================",
    "Persistent Routes:",
    "  Network Address          Netmask  Gateway Address  Metric",
    "          0.0.0.0          0.0.0.0      10.9.9.9  Default",
    "===========================================================================",
    "",
    "IPv6 Route Table",
    "===========================================================================",
    "Active Routes:",
    "  None",
});

TEST(RouteParser, FindsTheDefaultGateway) {
  struct Case {
    const char* name;
    std::string active;
    std::string want;
  };
  // On-link is not an address and is skipped. The first valid default gateway wins. Octets above
  // 255, leading zeros and a leading sign are rejected, so the parser moves on to the next row.
  const Case cases[] = {
      {"one route", crlf({"          0.0.0.0          0.0.0.0      192.168.1.1   192.168.1.23     35"}),
       "192.168.1.1"},
      {"on-link skipped, later gateway taken",
       crlf({"          0.0.0.0          0.0.0.0         On-link       10.8.0.2    281",
             "          0.0.0.0          0.0.0.0      192.168.0.1   192.168.0.14     50"}),
       "192.168.0.1"},
      {"first of two wins",
       crlf({"          0.0.0.0          0.0.0.0       172.16.0.1    172.16.0.20     25",
             "          0.0.0.0          0.0.0.0      192.168.1.1   192.168.1.23     35"}),
       "172.16.0.1"},
      {"no active default route: the four-field persistent line is skipped", "", ""},
      {"bad address", crlf({"          0.0.0.0          0.0.0.0      192.168.1.256  192.168.1.23  35"}),
       ""},
      // Never printed by route; ping would read "010" as 8, and the probe dials only plain form.
      {"leading zeros, then a sign, then a plain address",
       crlf({"          0.0.0.0          0.0.0.0      010.0.0.1   10.0.0.23     35",
             "          0.0.0.0          0.0.0.0      +10.0.0.1   10.0.0.23     35",
             "          0.0.0.0          0.0.0.0      10.0.0.1    10.0.0.23     45"}),
       "10.0.0.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseRouteOutputWindows(kRouteHeader + c.active + kRouteFooter), c.want) << c.name;
  // Empty output gives an empty address.
  EXPECT_EQ(parseRouteOutputWindows(""), "");
}

TEST(PingParser, WindowsRepliesAndSummary) {
  const std::string head = crlf({"", "Pinging 192.168.1.1 with 32 bytes of data:"});
  const std::string stats = "\r\nPing statistics for 192.168.1.1:\r\n";
  struct Case {
    const char* name;
    std::string text;
    PingResult want;
  };
  // The summary decides loss when present: 60 % and 100 %. Reply times 1..5 give 3; 2 and 4 give
  // 3; <1 counts as 1, so {1, 2} truncates to 1. With no header there is no echo block, so loss is
  // 100. Times that overflow or exceed 3000 are skipped: in the last case only 3000 is accepted.
  const Case cases[] = {
      {"five replies",
       head +
           crlf({"Reply from 192.168.1.1: bytes=32 time=1ms TTL=64",
                 "Reply from 192.168.1.1: bytes=32 time=2ms TTL=64",
                 "Reply from 192.168.1.1: bytes=32 time=3ms TTL=64",
                 "Reply from 192.168.1.1: bytes=32 time=4ms TTL=64",
                 "Reply from 192.168.1.1: bytes=32 time=5ms TTL=64"}) +
           stats +
           crlf({"    Packets: Sent = 5, Received = 5, Lost = 0 (0% loss),",
                 "Approximate round trip times in milli-seconds:",
                 "    Minimum = 1ms, Maximum = 5ms, Average = 3ms"}),
       {3, 0}},
      {"two replies, three timed out",
       head +
           crlf({"Reply from 192.168.1.1: bytes=32 time=2ms TTL=64", "Request timed out.",
                 "Reply from 192.168.1.1: bytes=32 time=4ms TTL=64", "Request timed out.",
                 "Request timed out."}) +
           stats + crlf({"    Packets: Sent = 5, Received = 2, Lost = 3 (60% loss),"}),
       {3, 60}},
      {"sub-millisecond replies count as 1 ms, even pair truncates",
       head +
           crlf({"Reply from 192.168.1.1: bytes=32 time<1ms TTL=64",
                 "Reply from 192.168.1.1: bytes=32 time=2ms TTL=64"}),
       {1, 0}},
      {"all timed out",
       head + crlf({"Request timed out.", "Request timed out.", "Request timed out.",
                    "Request timed out.", "Request timed out."}) +
           stats + crlf({"    Packets: Sent = 5, Received = 0, Lost = 5 (100% loss),"}),
       {0, 100}},
      {"an error message has neither a reply nor a loss",
       crlf({"Ping request could not find host router. Please check the name and try again."}),
       {0, 100}},
      {"unparseably large time skipped",
       head + crlf({"Reply from 192.168.1.1: bytes=32 time=99999999999999999999ms TTL=64",
                    "Reply from 192.168.1.1: bytes=32 time=7ms TTL=64"}) +
           stats + crlf({"    Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),"}),
       {7, 0}},
      {"nothing printed", "", {0, 100}},
      {"times longer than the whole probe are skipped",
       "time=4232348421919393817ms time=7442323484219393817ms time=3001ms time=3000ms",
       {3000, 100}},
  };
  for (const auto& c : cases) {
    const PingResult got = parsePingOutputWindows(c.text);
    EXPECT_EQ(got.ms, c.want.ms) << c.name;
    EXPECT_EQ(got.lossPct, c.want.lossPct) << c.name;
  }
}

// Five echoes take about four seconds, longer than the probe's budget, so ping is usually stopped
// before its summary: the loss then comes from the echo lines that did arrive.
TEST(PingParser, WindowsCutOffBeforeTheSummary) {
  // The leading empty line and the header are what start the echo block.
  const std::string head = crlf({"", "Pinging 192.168.1.1 with 32 bytes of data:"});
  const char* reply2 = "Reply from 192.168.1.1: bytes=32 time=2ms TTL=64";
  const char* reply4 = "Reply from 192.168.1.1: bytes=32 time=4ms TTL=64";
  const char* lost = "Request timed out.";
  struct Case {
    const char* name;
    std::string text;
    PingResult want;
  };
  // Loss from echo lines is lost·100/total, truncated: 2 of 3 lost → 66, 1 of 3 → 33. An
  // unreachable reply counts as lost. A blank line ends the block, so the later timeout is not
  // counted. The LF-only, tab-indented wording gives 0 % loss and times <1 → 1 and 3, whose median
  // truncates to 2.
  const Case cases[] = {
      {"two answered echoes", head + crlf({reply2, reply4}), {3, 0}},
      {"one timed out, one answered", head + crlf({lost, reply4}), {4, 50}},
      {"one answered of three, loss rounded down", head + crlf({reply2, lost, lost}), {2, 66}},
      {"two of three answered, loss rounded down", head + crlf({reply2, lost, reply4}), {3, 33}},
      {"header only", head, {0, 100}},
      {"header without its line end", "\r\nPinging 192.168.1.1 with 32 bytes of data:", {0, 100}},
      {"only timed out", head + crlf({lost, lost}), {0, 100}},
      {"an unreachable reply is not an answer",
       head + crlf({"Reply from 192.168.1.7: Destination host unreachable.", reply2}),
       {2, 50}},
      {"the echo lines end at the first empty line",
       head + crlf({reply2, "", "Request timed out.", "Ping statistics for 192.168.1.1:"}),
       {2, 0}},
      {"Wine's wording: tab-indented, the address after the name",
       "\nPinging 192.168.1.1 [192.168.1.1] with 32 bytes of data:\n"
       "\tReply from 192.168.1.1: bytes=32 time<1ms TTL=64\n"
       "\tReply from 192.168.1.1: bytes=32 time=3ms TTL=64\n",
       {2, 0}},
      {"a summary that is present still decides",
       head + crlf({reply2, reply4}) + "\r\nPing statistics for 192.168.1.1:\r\n" +
           crlf({"    Packets: Sent = 5, Received = 2, Lost = 3 (60% loss),"}),
       {3, 60}},
  };
  for (const auto& c : cases) {
    const PingResult got = parsePingOutputWindows(c.text);
    EXPECT_EQ(got.ms, c.want.ms) << c.name;
    EXPECT_EQ(got.lossPct, c.want.lossPct) << c.name;
  }
}

// One reply line after the header, as ping prints it when the budget stops it: a reply gives its
// time and 0 % loss, anything else no time and 100 %.
TEST(PingParser, WindowsReplyLineInAnyLanguage) {
  struct Case {
    const char* line;
    PingResult want;
  };
  // A reply needs a time token (=, <, or = with spaces, then digits and a unit such as ms, мс or
  // m) followed by TTL= with a value. <1 counts as 1. Replies with a time over 3000 or one that
  // overflows still count as answered, giving {0, 0}.
  const Case cases[] = {
      {"Antwort von 192.168.1.1: Bytes=32 Zeit=3ms TTL=64", {3, 0}},
      {"Antwort von 192.168.1.1: Bytes=32 Zeit<1ms TTL=64", {1, 0}},
      {"Réponse de 192.168.1.1 : octets=32 temps<1ms TTL=64", {1, 0}},
      {"Réponse de 192.168.1.1 : octets=32 temps=18 ms TTL=64", {18, 0}},
      {"Ответ от 10.0.0.1: число байт=32 время=2мс TTL=64", {2, 0}},
      {"192.168.200.1 からの応答: バイト数 =32 時間 =25ms TTL=255", {25, 0}},
      {"192.168.200.1 からの応答: バイト数 =32 時間 <1ms TTL=255", {1, 0}},
      {"Respuesta desde 192.168.1.1: bytes=32 tiempo=5ms TTL=64", {5, 0}},
      {"Respuesta desde 192.168.1.1: bytes=32 tiempo<1m TTL=64", {1, 0}},
      {"来自 192.168.1.1 的回复: 字节=32 时间=4ms TTL=64", {4, 0}},
      {"192.168.1.1의 응답: 바이트=32 시간=12ms TTL=64", {12, 0}},
      {"192.168.1.1 yanıtı: bayt=32 süre=7ms TTL=64", {7, 0}},
      {"Odpověď od 192.168.1.1: bajty=32 čas=9ms TTL=64", {9, 0}},
      {"\tAntwort von 192.168.1.1: Bytes=32 Zeit=\xc2\xa0" "6\xc2\xa0ms TTL=64", {6, 0}},
      // Replies whose time cannot be a real one: the echo was answered, its time is skipped.
      {"Antwort von 192.168.1.1: Bytes=32 Zeit=3001ms TTL=64", {0, 0}},
      {"Antwort von 192.168.1.1: Bytes=32 Zeit=99999999999999999999ms TTL=64", {0, 0}},
      // Not replies: no TTL=, no time before it, or only the byte count or address before it.
      {"Antwort von 192.168.1.5: Zielhost nicht erreichbar.", {0, 100}},
      {"Antwort von 10.0.0.1: TTL beim Transport abgelaufen.", {0, 100}},
      {"Zeitüberschreitung der Anforderung.", {0, 100}},
      {"Antwort von 192.168.1.1: Bytes=32 TTL=64", {0, 100}},
      {"Antwort von 192.168.1.1: Bytes=32 Zeit=ms TTL=64", {0, 100}},
      {"Antwort von 192.168.1.1: TTL=64", {0, 100}},
      {"Antwort von 192.168.1.1: Bytes=32 Zeit=3ms TTL=", {0, 100}},
      {"Minimum = 1ms, Maximum = 5ms, Mittelwert = 3ms", {0, 100}},
      {"Pakete: Gesendet = 5, Empfangen = 5, Verloren = 0", {0, 100}},
  };
  for (const auto& c : cases) {
    // The header here is no real wording, so the echo line after it is read without any header
    // words being matched.
    const PingResult got = parsePingOutputWindows(crlf({"", "Ping 192.168.1.1:", c.line}));
    EXPECT_EQ(got.ms, c.want.ms) << c.line;
    EXPECT_EQ(got.lossPct, c.want.lossPct) << c.line;
  }
}

// The echo lines show one of two echoes lost (50 %); a summary figure, when read, says otherwise.
TEST(PingParser, WindowsLossFigureInAnyLanguage) {
  // One answer of two echoes gives the fallback of 50 % whenever the summary line holds no loss
  // figure.
  const std::string echoes = crlf({"", "Ping wird ausgeführt für 192.168.1.1 mit 32 Bytes Daten:",
                                   "Antwort von 192.168.1.1: Bytes=32 Zeit=2ms TTL=64",
                                   "Zeitüberschreitung der Anforderung.", "",
                                   "Ping-Statistik für 192.168.1.1:"});
  struct Case {
    const char* summary;
    std::int64_t want;
  };
  // A figure counts only inside closed parentheses, with % before or after the number. A no-break
  // or narrow no-break space and leading zeros are allowed. A decimal point or comma is truncated
  // (33.3 → 33). Values are clamped to 0..100, and an overflow gives 100. Missing parentheses or a
  // missing number fall back to 50.
  const Case cases[] = {
      {"    Packets: Sent = 5, Received = 2, Lost = 3 (60% loss),", 60},
      {"    (60% Verlust),", 60},
      {"    Paquets : envoyés = 5, reçus = 2, perdus = 3 (perte 60%),", 60},
      {"    (60% потерь)", 60},
      {"    パケット数: 送信 = 5、受信 = 2、損失 = 3 (60% の損失)、", 60},
      {"    数据包: 已发送 = 5，已接收 = 2，丢失 = 3 (60% 丢失)，", 60},
      {"    (60% perdidos),", 60},
      {"    Paket: Giden = 5, Gelen = 2, Kaybolan = 3 (%60 kayıp),", 60},
      {"    Pakety: Odeslané = 5, Přijaté = 2, Ztracené = 3 (ztráta 60 %),", 60},
      {"    (60\xc2\xa0% förlust),", 60},
      {"    (perte 60\xe2\x80\xaf%),", 60},
      {"    (0000000000000000000060% Verlust),", 60},
      {"    (Verlust (60%)),", 60},
      {"    (Verlust) (60% Verlust),", 60},
      {"    (33.3% Verlust),", 33},
      {"    (ztráta 33,3 %),", 33},
      {"    (%33,3 kayıp),", 33},
      {"    (0% Verlust),", 0},
      {"    (100% Verlust),", 100},
      // Kept to a percentage.
      {"    Packets: Sent = 5, Received = 2, Lost = 3 (500% loss),", 100},
      {"    Packets: Sent = 5, Received = 2, Lost = 3 (99999999999999999999% loss),", 100},
      {"    (250% Verlust),", 100},
      {"    (99999999999999999999% Verlust),", 100},
      {"    (-5% Verlust),", 0},
      {"    (%-5 kayıp),", 0},
      // Not a loss figure: the echo lines decide.
      {"    Pakete: Gesendet = 5, Empfangen = 2, Verloren = 3, 60% Verlust", 50},
      {"    Pakete: Gesendet = 5, Empfangen = 2, Verloren = (3)", 50},
      {"    (60% Verlust", 50},
      {"    60%) Verlust", 50},
      {"    (% Verlust),", 50},
  };
  for (const auto& c : cases) {
    const PingResult got = parsePingOutputWindows(echoes + crlf({c.summary}));
    EXPECT_EQ(got.ms, 2) << c.summary;
    EXPECT_EQ(got.lossPct, c.want) << c.summary;
  }
}

// Whole outputs: a full run of five echoes, the same run stopped by the budget after three, and
// a run whose summary decides over the echo lines that arrived.
TEST(PingParser, WindowsOutputInEveryDisplayLanguage) {
  struct Language {
    const char* name;
    const char* header;
    const char* reply;  // "{}" stands for the time
    const char* fastReply;
    const char* lost;
    std::vector<const char*> summary;  // "{}" stands for the loss
  };
  const Language languages[] = {
      {"English", "Pinging 192.168.1.1 with 32 bytes of data:",
       "Reply from 192.168.1.1: bytes=32 time={}ms TTL=64",
       "Reply from 192.168.1.1: bytes=32 time<1ms TTL=64", "Request timed out.",
       {"Ping statistics for 192.168.1.1:",
        "    Packets: Sent = 5, Received = 3, Lost = 2 ({}% loss),",
        "Approximate round trip times in milli-seconds:",
        "    Minimum = 1ms, Maximum = 18ms, Average = 7ms"}},
      {"German", "Ping wird ausgeführt für 192.168.1.1 mit 32 Bytes Daten:",
       "Antwort von 192.168.1.1: Bytes=32 Zeit={}ms TTL=64",
       "Antwort von 192.168.1.1: Bytes=32 Zeit<1ms TTL=64", "Zeitüberschreitung der Anforderung.",
       {"Ping-Statistik für 192.168.1.1:", "    Pakete: Gesendet = 5, Empfangen = 3, Verloren = 2",
        "    ({}% Verlust),", "Ca. Zeitangaben in Millisek.:",
        "    Minimum = 1ms, Maximum = 18ms, Mittelwert = 7ms"}},
      {"French", "Envoi d’une requête 'Ping'  192.168.1.1 avec 32 octets de données :",
       "Réponse de 192.168.1.1 : octets=32 temps={} ms TTL=64",
       "Réponse de 192.168.1.1 : octets=32 temps<1ms TTL=64",
       "Délai d’attente de la demande dépassé.",
       {"Statistiques Ping pour 192.168.1.1:",
        "    Paquets : envoyés = 5, reçus = 3, perdus = 2 (perte {}%),",
        "Durée approximative des boucles en millisecondes :",
        "    Minimum = 1ms, Maximum = 18ms, Moyenne = 7ms"}},
      {"Russian", "Обмен пакетами с 10.0.0.1 по с 32 байтами данных:",
       "Ответ от 10.0.0.1: число байт=32 время={}мс TTL=64",
       "Ответ от 10.0.0.1: число байт=32 время<1мс TTL=64",
       "Превышен интервал ожидания для запроса.",
       {"Статистика Ping для 10.0.0.1:", "    Пакетов: отправлено = 5, получено = 3, потеряно = 2",
        "    ({}% потерь)", "Приблизительное время приема-передачи в мс:",
        "    Минимальное = 1мсек, Максимальное = 18 мсек, Среднее = 7 мсек"}},
      {"Japanese", "192.168.200.1 に ping を送信しています 32 バイトのデータ:",
       "192.168.200.1 からの応答: バイト数 =32 時間 ={}ms TTL=255",
       "192.168.200.1 からの応答: バイト数 =32 時間 <1ms TTL=255", "要求がタイムアウトしました。",
       {"192.168.200.1 の ping 統計:", "    パケット数: 送信 = 5、受信 = 3、損失 = 2 ({}% の損失)、",
        "ラウンド トリップの概算時間 (ミリ秒):", "    最小 = 1ms、最大 = 18ms、平均 = 7ms"}},
      {"Chinese", "正在 Ping 192.168.1.1 具有 32 字节的数据:",
       "来自 192.168.1.1 的回复: 字节=32 时间={}ms TTL=64",
       "来自 192.168.1.1 的回复: 字节=32 时间<1ms TTL=64", "请求超时。",
       {"192.168.1.1 的 Ping 统计信息:", "    数据包: 已发送 = 5，已接收 = 3，丢失 = 2 ({}% 丢失)，",
        "往返行程的估计时间(以毫秒为单位):", "    最短 = 1ms，最长 = 18ms，平均 = 7ms"}},
      {"Spanish", "Haciendo ping a 192.168.1.1 con 32 bytes de datos:",
       "Respuesta desde 192.168.1.1: bytes=32 tiempo={}ms TTL=64",
       "Respuesta desde 192.168.1.1: bytes=32 tiempo<1m TTL=64",
       "Tiempo de espera agotado para esta solicitud.",
       {"Estadísticas de ping para 192.168.1.1:",
        "    Paquetes: enviados = 5, recibidos = 3, perdidos = 2", "    ({}% perdidos),",
        "Tiempos aproximados de ida y vuelta en milisegundos:",
        "    Mínimo = 1ms, Máximo = 18ms, Media = 7ms"}},
      {"Turkish", "192.168.1.1 ping ediliyor 32 bayt veri ile:",
       "192.168.1.1 yanıtı: bayt=32 süre={}ms TTL=64",
       "192.168.1.1 yanıtı: bayt=32 süre<1ms TTL=64", "İstek zaman aşımına uğradı.",
       {"192.168.1.1 için Ping istatistikleri:",
        "    Paket: Giden = 5, Gelen = 3, Kaybolan = 2 (%{} kayıp),",
        "Mili saniye türünden yaklaşık tur süreleri:",
        "    En Az = 1ms, En Çok = 18ms, Ortalama = 7ms"}},
      {"Czech", "Příkaz PING na 192.168.1.1 s délkou 32 bajtů:",
       "Odpověď od 192.168.1.1: bajty=32 čas={}ms TTL=64",
       "Odpověď od 192.168.1.1: bajty=32 čas<1ms TTL=64", "Vypršel časový limit žádosti.",
       {"Statistika ping pro 192.168.1.1:",
        "    Pakety: Odeslané = 5, Přijaté = 3, Ztracené = 2 (ztráta {} %),",
        "Přibližná doba do přijetí odezvy v milisekundách:",
        "    Minimum = 1ms, Maximum = 18ms, Průměr = 7ms"}},
  };
  // Replaces only the first "{}"; every template holds at most one.
  const auto fill = [](std::string text, const char* value) {
    text.replace(text.find("{}"), 2, value);
    return text;
  };
  for (const auto& l : languages) {
    const std::string head = crlf({"", l.header});
    const std::string reply3 = fill(l.reply, "3"), reply18 = fill(l.reply, "18");
    std::string summary40 = "\r\n", summary60 = "\r\n";
    for (const char* line : l.summary) {
      const std::string s = line;
      summary40 += (s.find("{}") == std::string::npos ? s : fill(s, "40")) + "\r\n";
      summary60 += (s.find("{}") == std::string::npos ? s : fill(s, "60")) + "\r\n";
    }
    struct Case {
      const char* name;
      std::string text;
      PingResult want;
    };
    // Five echoes: times 3, <1→1 and 18 give a median of 3, and the summary says 40. Stopped after
    // three: 3 and 1 give (1+3)/2 = 2, and one lost of three gives 33. Summary decides: 3 and 18
    // give 10 (10.5 truncated), and loss is 60 although no echo was lost.
    const Case cases[] = {
        {"five echoes",
         head + crlf({reply3.c_str(), l.fastReply, l.lost, reply18.c_str(), l.lost}) + summary40,
         {3, 40}},
        {"stopped after three", head + crlf({reply3.c_str(), l.lost, l.fastReply}), {2, 33}},
        {"the summary decides", head + crlf({reply3.c_str(), reply18.c_str()}) + summary60,
         {10, 60}},
    };
    for (const auto& c : cases) {
      const PingResult got = parsePingOutputWindows(c.text);
      EXPECT_EQ(got.ms, c.want.ms) << l.name << ": " << c.name;
      EXPECT_EQ(got.lossPct, c.want.lossPct) << l.name << ": " << c.name;
    }
  }
}

TEST(PingParser, LinuxIputilsOutput) {
  const std::string head = "PING 10.77.0.1 (10.77.0.1) 56(84) bytes of data.\n";
  struct Case {
    const char* name;
    std::string text;
    PingResult want;
  };
  // Times round up to whole ms, below 1 giving 1: 0.045→1, 2.10→3, 12.9→13, so the median of
  // 1,1,3,3,13 is 3. Loss is truncated (66.6667 → 66) and clamped to 0..100. Without a summary
  // loss is 100, even when replies arrived. In the last case 3000.1 rounds to 3001 and is skipped,
  // while 2999.2 gives 3000.
  const Case cases[] = {
      {"fractions round up, sub-millisecond is 1",
       head +
           "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=0.045 ms\n"
           "64 bytes from 10.77.0.1: icmp_seq=2 ttl=64 time=2.10 ms\n"
           "64 bytes from 10.77.0.1: icmp_seq=3 ttl=64 time=3 ms\n"
           "64 bytes from 10.77.0.1: icmp_seq=4 ttl=64 time=0.050 ms\n"
           "64 bytes from 10.77.0.1: icmp_seq=5 ttl=64 time=12.9 ms\n\n"
           "--- 10.77.0.1 ping statistics ---\n"
           "5 packets transmitted, 5 received, 0% packet loss, time 812ms\n"
           "rtt min/avg/max/mdev = 0.045/3.619/12.900/4.797 ms\n",
       {3, 0}},
      {"unreachable with errors",
       head +
           "From 10.77.0.2 icmp_seq=1 Destination Host Unreachable\n\n"
           "--- 10.77.0.1 ping statistics ---\n"
           "5 packets transmitted, 0 received, +5 errors, 100% packet loss, time 830ms\n",
       {0, 100}},
      {"fractional loss truncates",
       head + "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=1.00 ms\n"
              "3 packets transmitted, 1 received, 66.6667% packet loss, time 402ms\n",
       {1, 66}},
      {"stopped before the summary", head + "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=4.2 ms\n",
       {5, 100}},
      {"a time past any integer is skipped",
       head + "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=388888888888888888800 ms\n"
              "64 bytes from 10.77.0.1: icmp_seq=2 ttl=64 time=2.5 ms\n",
       {3, 100}},
      {"loss above 100 % is kept to 100",
       head + "5 packets transmitted, 0 received, 250% packet loss\n", {0, 100}},
      {"overflowing loss is kept to 100",
       head + "5 packets transmitted, 0 received, 99999999999999999999% packet loss\n", {0, 100}},
      {"fractional loss above 100 % is kept to 100",
       head + "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=1.00 ms\n"
              "1 packets transmitted, 1 received, 100.5% packet loss\n",
       {1, 100}},
      {"negative loss is kept to 0",
       head + "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=1.00 ms\n"
              "1 packets transmitted, 1 received, -5% packet loss\n",
       {1, 0}},
      {"overflowing negative loss is kept to 0",
       head + "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=1.00 ms\n"
              "1 packets transmitted, 1 received, -99999999999999999999% packet loss\n",
       {1, 0}},
      {"times longer than the whole probe are skipped",
       "time=5000000000000000000 ms time=5000000000000000000 ms time=3000.1 ms time=2999.2 ms "
       "time=" + std::string(400, '9') + " ms",
       {3000, 100}},
  };
  for (const auto& c : cases) {
    const PingResult got = parsePingOutputLinux(c.text);
    EXPECT_EQ(got.ms, c.want.ms) << c.name;
    EXPECT_EQ(got.lossPct, c.want.lossPct) << c.name;
  }
}

TEST(ProcNetRoute, LowestMetricDefaultRouteThatIsUp) {
  const std::string header =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* name;
    std::string rows;
    const char* want;
  };
  const Case cases[] = {
      {"lowest metric wins",
       "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "enp0s31f6\t00000000\tFE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "wlp2s0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n",
       "192.168.1.254"},
      {"route that is down is ignored",
       "eth0\t00000000\t01004D0A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
       "eth1\t00000000\t0101A8C0\t0003\t0\t0\t50\t00000000\t0\t0\t0\n",
       "192.168.1.1"},
      {"no default route", "wlp2s0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n", ""},
      {"malformed rows", "eth0\tzz\t0101A8C0\t0003\t0\t0\t0\t00000000\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parseProcNetRoute(header + c.rows), c.want) << c.name;
}

TEST(Median, IntegerMedianOfACopy) {
  struct Case {
    std::vector<std::int64_t> in;
    std::int64_t want;
  };
  // Even-length inputs take the mean of the middle pair, truncated toward zero: {1, 2} → 1, {-3,
  // -2} → -2, {-3, 0} → -1. Empty input gives 0. The pair is combined without overflow, so
  // {INT64_MIN, INT64_MAX} gives 0.
  const Case cases[] = {
      {{}, 0}, {{7}, 7}, {{5, 1, 3}, 3}, {{1, 2}, 1}, {{4, 2}, 3}, {{-3, -2}, -2}, {{9, 1, 8, 2}, 5},
      {{-1, 2}, 0}, {{-3, 0}, -1},
      // The middle pair's sum would overflow.
      {{INT64_MAX, INT64_MAX - 2}, INT64_MAX - 1},
      {{4232348421919393817, 7442323484219393817}, 5837335953069393817},
      {{INT64_MIN, INT64_MIN + 1}, INT64_MIN + 1},
      {{INT64_MIN, INT64_MAX}, 0},
  };
  for (const auto& c : cases) {
    const auto copy = c.in;
    EXPECT_EQ(median(c.in), c.want);
    // The median is taken from a copy: the caller's vector keeps its order.
    EXPECT_EQ(c.in, copy);
  }
}

TEST(IsConnRefused, LooksForTheWords) {
  // No error is not refusal; otherwise the message text must contain "connection refused".
  EXPECT_FALSE(isConnRefused(std::nullopt));
  EXPECT_TRUE(isConnRefused(core::Error{"dial tcp 10.0.0.1:80: connection refused"}));
  EXPECT_FALSE(isConnRefused(core::Error{"dial tcp 10.0.0.1:80: i/o timeout"}));
}

}  // namespace
}  // namespace pelloran::wifi
