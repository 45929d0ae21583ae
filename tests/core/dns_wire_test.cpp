// The DNS wire format: the query encoder, the checks on a reply, names with compression, the
// answer section's records, and the resolv.conf servers.
#include "core/dns_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dns_messages.h"

namespace pelloran::core {
namespace {

using pelloran::testing::bytes;
using pelloran::testing::pointerTo;
using pelloran::testing::responseTo;
using pelloran::testing::RR;
using pelloran::testing::wireName;
using Strings = std::vector<std::string>;

// ---- the message ----

TEST(BuildDNSQuery, FullyQualifiedNameByteForByte) {
  // ID 0xbeef, flags 0x0100 (only RD set), one question and no other records, then the name in
  // labels and type A, class IN.
  const std::string want =
      bytes({0xbe, 0xef, 0x01, 0x00, 0, 1,   0,   0,   0,   0,   0,   0,                    //
             3,    'w',  'w',  'w',  6, 'g', 'o', 'o', 'g', 'l', 'e', 3, 'c', 'o', 'm', 0,  //
             0,    1,    0,    1});
  EXPECT_EQ(buildDNSQuery(0xbeef, "www.google.com."), want);
  // A trailing dot makes no difference to the bytes.
  EXPECT_EQ(buildDNSQuery(0xbeef, "www.google.com"), want);
}

TEST(BuildDNSQuery, EmptyPiecesAddNoLabel) {
  const std::string tail = bytes({1, 'a', 2, 'b', 'c', 0, 0, 1, 0, 1});
  // substr(12) skips the header, and every empty piece between dots is dropped.
  for (const char* name : {".a.bc", "a..bc", "a.bc..", "..a...bc."})
    EXPECT_EQ(buildDNSQuery(0, name).substr(12), tail) << name;
  EXPECT_EQ(buildDNSQuery(0, ".").substr(12), bytes({0, 0, 1, 0, 1}));
  // An empty name encodes as the root: 12 header + 1 zero byte + 4 type and class = 17.
  EXPECT_EQ(buildDNSQuery(0, "").size(), 17u);
}

TEST(BuildDNSQuery, RefusesLabelsAndNamesTooLongForTheWire) {
  const std::string label63(63, 'a'), label64(64, 'a');
  // Four labels of 62 and one of 1 take 4 * 63 + 2 + 1 = 255 bytes on the wire.
  const std::string label62(62, 'b');
  const std::string name255 = label62 + "." + label62 + "." + label62 + "." + label62 + ".c.";
  const struct {
    const char* what;
    std::string name;
    bool asked;
  } cases[] = {
      {"a 63-byte label", label63 + ".lan.", true},
      {"a 64-byte label", label64 + ".lan.", false},
      {"a 256-byte label", std::string(256, 'a'), false},
      {"255 bytes on the wire", name255, true},
      {"256 bytes on the wire", "d" + name255, false},
  };
  // An empty string from buildDNSQuery means the name was refused: a label over 63 bytes, or a
  // wire name over 255.
  for (const auto& c : cases) {
    const std::string q = buildDNSQuery(1, c.name);
    EXPECT_EQ(!q.empty(), c.asked) << c.what;
    if (c.asked) {
      // For "a 63-byte label": the wire name is 1+63 + 1+3 + 1 = 69 bytes, so the query is 12 + 69
      // + 4 = 85.
      EXPECT_EQ(q.size(), kDNSHeaderSize + wireName(c.name).size() + 4) << c.what;
    }
  }
}

TEST(BuildDNSQuery, KeepsCaseAndLength) {
  const std::string q = buildDNSQuery(0x0102, "WwW.Example.ORG.");
  EXPECT_EQ(q.substr(0, 2), bytes({1, 2}));
  // 3 length bytes, 3+7+3 letters and the root zero make 17 name bytes, for a total of 33.
  EXPECT_EQ(q.size(), 12u + (3 + 7 + 3 + 3 + 1) + 4u);
  EXPECT_EQ(q.substr(12, 4), bytes({3, 'W', 'w', 'W'}));
}

TEST(DNSReply, ResponseToOurQuestion) {
  const std::string q = buildDNSQuery(0xbeef, "www.apple.com.");
  const auto answer = [&](auto&& edit) {
    std::string r = q;
    // 0x81 sets QR and RD, and 0x80 sets RA with rcode 0.
    r[2] = static_cast<char>(0x81);
    r[3] = static_cast<char>(0x80);
    // The owner is a pointer to offset 12, the question's name, followed by type A, class IN, TTL
    // 60, RDLENGTH 4 and 10.0.0.1.
    r += bytes({0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 0, 0, 1});  // one A record
    r[7] = 1;                                                            // ANCOUNT
    edit(r);
    return r;
  };
  // The first flags byte of a response (QR, RD) with this opcode and other flags.
  const auto opcode = [](int code, int flags = 0) {
    // The opcode sits in bits 3 to 6 of the third byte, so IQUERY gives 0x89; flags 0x02 is the TC
    // bit.
    return [=](std::string& r) { r[2] = static_cast<char>(0x81 | code << 3 | flags); };
  };
  const struct {
    const char* what;
    std::string reply;
    bool ours;
  } cases[] = {
      {"answer", answer([](std::string&) {}), true},
      {"question only", q.substr(0, 2) + bytes({0x81, 0x83}) + q.substr(4), true},
      {"name in upper case", answer([](std::string& r) { r[13] = 'W'; }), true},
      {"our own query", q, false},
      {"another ID", answer([](std::string& r) { r[1] = 0x00; }), false},
      {"no question", answer([](std::string& r) { r[5] = 0; }), false},
      {"another name", answer([](std::string& r) { r[14] = 'x'; }), false},
      {"another type", answer([&](std::string& r) { r[q.size() - 3] = 28; }), false},
      {"another class", answer([&](std::string& r) { r[q.size() - 1] = 3; }), false},
      {"cut inside the question", answer([](std::string&) {}).substr(0, q.size() - 1), false},
      {"header only", q.substr(0, 2) + bytes({0x81, 0x80, 0, 1, 0, 0, 0, 0, 0, 0}), false},
      {"two bytes", q.substr(0, 2), false},
      {"nothing", "", false},
      {"opcode IQUERY", answer(opcode(1)), false},
      {"opcode STATUS", answer(opcode(2)), false},
      {"opcode NOTIFY", answer(opcode(4)), false},
      {"opcode UPDATE", answer(opcode(5)), false},
      {"truncated", answer(opcode(0, 0x02)), true},
  };
  // The name is compared regardless of case (r[13] is the first letter). An NXDOMAIN reply
  // carrying only the question still counts as ours, and so does a truncated one. A reply without
  // QR, or with a different ID, name, type or class, a missing or cut question, or an opcode other
  // than 0 does not.
  for (const auto& c : cases) EXPECT_EQ(isDNSResponseTo(q, c.reply), c.ours) << c.what;
  EXPECT_TRUE(dnsTruncated(answer(opcode(0, 0x02))));
  EXPECT_FALSE(dnsTruncated(answer([](std::string&) {})));
  // The third byte has TC set, but a three-byte message still reads as not truncated.
  EXPECT_FALSE(dnsTruncated(bytes({0, 1, 0x83})));
}

TEST(DNSReply, OnlyNoErrorAndNameErrorAnswer) {
  const std::string q = buildDNSQuery(1, "a.");
  const struct {
    int rcode;
    const char* error;
  } cases[] = {{0, nullptr},
               {3, nullptr},
               {1, "DNS server answered FORMERR"},
               {2, "DNS server answered SERVFAIL"},
               {4, "DNS server answered NOTIMP"},
               {5, "DNS server answered REFUSED"},
               {9, "DNS server answered code 9"}};
  for (const auto& c : cases) {
    std::string r = q;
    r[2] = static_cast<char>(0x81);
    // The rcode is the low four bits of the fourth byte. NOERROR (0) and NXDOMAIN (3) give no
    // error, and an unknown code is named by its number.
    r[3] = static_cast<char>(0x80 | c.rcode);
    const auto err = checkDNSRcode(r);
    if (!c.error) {
      EXPECT_FALSE(err) << c.rcode;
    } else {
      ASSERT_TRUE(err) << c.rcode;
      EXPECT_EQ(err->message, c.error);
    }
  }
}

TEST(BuildDNSQuery, AsksForTheGivenType) {
  const std::string q = buildDNSQuery(7, "4.3.2.1.in-addr.arpa.", kDNSTypePTR);
  // The last four bytes are type PTR (12) and class IN.
  EXPECT_EQ(q.substr(12), bytes({1, '4', 1, '3', 1, '2', 1, '1', 7, 'i', 'n', '-', 'a', 'd', 'd',
                                 'r', 4, 'a', 'r', 'p', 'a', 0, 0, 12, 0, 1}));
}

// ---- names and answers ----

TEST(ReadDNSName, CompressionAndItsFaults) {
  // A header's worth of filler, so offsets look like a message's.
  const std::string pad(12, '\0');
  // The name ends with the zero at 20, so it reads back with next = 21.
  const std::string base = pad + wireName("nas.lan.");  // "nas" at 12, "lan" at 16
  const struct {
    const char* what;
    std::string msg;
    size_t pos;
    const char* want;  // empty: refused
    size_t next;
  } cases[] = {
      {"plain", base, 12, "nas.lan.", 21},
      {"root", pad + bytes({0}), 12, ".", 13},
      {"pointer to the whole name", base + pointerTo(12), 21, "nas.lan.", 23},
      {"label then a pointer", base + bytes({2, 't', 'v'}) + pointerTo(16), 21, "tv.lan.", 26},
      {"upper case kept", pad + wireName("NAS."), 12, "NAS.", 17},
      {"pointer onto itself", base + pointerTo(21), 21, "", 0},
      {"pointer forwards", base + pointerTo(23) + bytes({0}), 21, "", 0},
      // Backwards, into a label that leads to the same pointer again.
      {"loop through a label", pad + bytes({1, 'a'}) + pointerTo(12), 12, "", 0},
      {"pointer past the end", base + pointerTo(0x3fff), 21, "", 0},
      {"pointer cut in half", base + bytes({0xc0}), 21, "", 0},
      {"label past the end", pad + bytes({5, 'a', 'b'}), 12, "", 0},
      {"no terminating zero", pad + bytes({1, 'a'}), 12, "", 0},
      {"start past the end", base, 40, "", 0},
      {"reserved label type", pad + bytes({0x40, 0}), 12, "", 0},
      {"dot inside a label", pad + bytes({3, 'a', '.', 'b', 0}), 12, "", 0},
  };
  // next is the offset just past the name where it starts, not past a pointer's target. A name
  // that ends in a pointer at 21 gives 23, and "tv" then a pointer gives 26. Pointers must point
  // backwards and inside the message, and each visit must lead somewhere new. A cut, missing-zero,
  // reserved-type (0x40) or dot-bearing label is refused.
  for (const auto& c : cases) {
    size_t next = 0;
    EXPECT_EQ(readDNSName(c.msg, c.pos, next), c.want) << c.what;
    // An empty want marks a refusal, and next is checked only for accepted names.
    if (*c.want) {
      EXPECT_EQ(next, c.next) << c.what;
    }
  }
}

TEST(ReadDNSName, LengthLimit) {
  // Four labels of 63 bytes are 257 bytes on the wire with the zero, too many; three and one of
  // 61 make exactly 255.
  const std::string l63(63, 'a');
  const std::string tooLong = bytes({63}) + l63 + bytes({63}) + l63 + bytes({63}) + l63 +
                              bytes({63}) + l63 + bytes({0});
  const std::string fits = bytes({63}) + l63 + bytes({63}) + l63 + bytes({63}) + l63 +
                           bytes({61}) + std::string(61, 'b') + bytes({0});
  size_t next = 0;
  // tooLong is 4 × (1+63) + 1 = 257 wire bytes, while fits is 3 × 64 + 62 + 1 = 255.
  EXPECT_EQ(readDNSName(tooLong, 0, next), "");
  // 3 × 63 + 61 letters and 3 dots make 253 characters.
  EXPECT_EQ(readDNSName(fits, 0, next).size(), 254u);  // 253 and the trailing dot
  EXPECT_EQ(next, fits.size());
  // The same length reached through pointers is refused as well.
  const std::string half = bytes({63}) + l63 + bytes({63}) + l63 + bytes({0});  // at 0
  const std::string joined =
      half + bytes({63}) + l63 + bytes({63}) + l63 + pointerTo(0);  // 4 × 63 in all
  // Starting at half.size(), two labels of 64 bytes and then the pointer to half's 129 bytes total
  // 257 on the wire, so the read is refused.
  EXPECT_EQ(readDNSName(joined, half.size(), next), "");
}

TEST(DNSAnswerNames, RecordsOfTheQuestionsName) {
  const std::string qname = "9.1.168.192.in-addr.arpa.";
  const std::string q = buildDNSQuery(0x1234, qname, kDNSTypePTR);
  const auto ptr = [](std::string owner, std::string data) {
    return RR{std::move(owner), kDNSTypePTR, std::move(data)};
  };
  const auto cname = [](std::string owner, std::string data) {
    return RR{std::move(owner), kDNSTypeCNAME, std::move(data)};
  };
  // The owner "@" stands for the question's name, as the case titles show. Only records of the
  // asked type and class IN whose owner matches the question's name regardless of case are kept. A
  // CNAME is followed to its target's records. An alias chain that loops or leads nowhere yields
  // nothing, unless some name on it also holds the record.
  const struct {
    const char* what;
    std::vector<RR> answers;
    Strings want;
  } cases[] = {
      {"one, compressed", {ptr("@", "nas.lan.")}, {"nas.lan."}},
      {"one, owner spelled out in another case", {ptr("9.1.168.192.IN-ADDR.arpa.", "nas.")},
       {"nas."}},
      {"two", {ptr("@", "a.lan."), ptr("@", "b.lan.")}, {"a.lan.", "b.lan."}},
      {"none", {}, {}},
      {"another owner", {ptr("8.1.168.192.in-addr.arpa.", "evil.")}, {}},
      {"another class", {{"@", kDNSTypePTR, "nas.", 3}}, {}},
      {"another type", {{"@", kDNSTypeA, bytes({10, 0, 0, 1})}}, {}},
      {"through an alias",
       {cname("@", "9.0/25.1.168.192.in-addr.arpa."),
        ptr("9.0/25.1.168.192.in-addr.arpa.", "printer.")},
       {"printer."}},
      {"an alias to nowhere", {cname("@", "x.example.")}, {}},
      {"aliases in a loop", {cname("@", "a."), cname("a.", "@")}, {}},
      {"an alias for itself", {cname("@", "a."), cname("a.", "a.")}, {}},
      {"an alias for itself that also has the record",
       {cname("@", "a."), cname("A.", "a."), ptr("a.", "nas.")},
       {"nas."}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dnsAnswerNames(responseTo(q, c.answers), kDNSTypePTR), c.want) << c.what;
}

TEST(DNSAnswerNames, AliasChainIsBounded) {
  const std::string q = buildDNSQuery(1, "a0.", kDNSTypePTR);
  const auto chain = [&](int links) {
    std::vector<RR> rrs;
    for (int i = 0; i < links; ++i)
      rrs.push_back({"a" + std::to_string(i) + ".", kDNSTypeCNAME, "a" + std::to_string(i + 1) + "."});
    // For chain(2): a0 → a1, a1 → a2, and a2 holds the PTR record, so two alias steps reach
    // "end.".
    rrs.push_back({"a" + std::to_string(links) + ".", kDNSTypePTR, "end."});
    return responseTo(q, rrs);
  };
  EXPECT_EQ(dnsAnswerNames(chain(kDNSMaxAliasSteps), kDNSTypePTR), Strings{"end."});
  // One alias step more than kDNSMaxAliasSteps and nothing is returned, even though the chain does
  // end in a record.
  EXPECT_EQ(dnsAnswerNames(chain(kDNSMaxAliasSteps + 1), kDNSTypePTR), Strings{});
}

TEST(DNSAnswerNames, HostileAliasesNameNothing) {
  // Hundreds of records owned by one long name that is an alias for itself; and the same reply
  // grown to the largest a datagram holds.
  const std::string q = buildDNSQuery(1, "1.0.0.10.in-addr.arpa.", kDNSTypePTR);
  for (size_t size : {512u, 4096u, 65000u}) {
    const std::string r = pelloran::testing::selfAliasReply(q, size);
    // The check confirms that the built reply really reaches close to each target size.
    EXPECT_GT(r.size(), size - 14);
    EXPECT_EQ(dnsAnswerNames(r, kDNSTypePTR), Strings{}) << size;
  }
}

TEST(DNSAnswerNames, CutAndMalformedRecords) {
  const std::string q = buildDNSQuery(1, "1.0.0.10.in-addr.arpa.", kDNSTypePTR);
  const std::string one = responseTo(q, {{"@", kDNSTypePTR, "a."}});
  const std::string two = responseTo(q, {{"@", kDNSTypePTR, "a."}, {"@", kDNSTypePTR, "b."}});
  // The data length says more than the name in it: the record's name does not count.
  std::string longer = one;
  longer[longer.size() - 4] = 4;  // RDLENGTH 3 → 4
  longer += '\0';
  const struct {
    const char* what;
    std::string reply;
    Strings want;
  } cases[] = {
      {"whole", two, {"a.", "b."}},
      {"second record cut", two.substr(0, two.size() - 1), {"a."}},
      {"cut in the first record's fixed part", one.substr(0, q.size() + 6), {}},
      {"more records counted than sent", [&] {
         std::string r = one;
         // ANCOUNT says 5 but only one record follows; the record read before the message ran out
         // is still returned.
         r[7] = 5;
         return r;
       }(),
       {"a."}},
      {"data longer than its name", longer, {}},
      {"question only", q, {}},
      {"header only", q.substr(0, 12), {}},
  };
  // A cut second record keeps the first. A record whose RDLENGTH exceeds the name inside it is
  // dropped, and a reply cut in the first record or without answers returns nothing.
  for (const auto& c : cases) EXPECT_EQ(dnsAnswerNames(c.reply, kDNSTypePTR), c.want) << c.what;
}

// ---- resolv.conf ----

TEST(ParseResolvConf, ReadAsGlibcReadsIt) {
  // Each form checked against glibc 2.36's res_init with the file bind-mounted over
  // /etc/resolv.conf: what it then lists (127.0.0.1, its default, when none).
  const struct {
    const char* what;
    std::string text;
    Strings want;
  } cases[] = {
      {"plain", "nameserver 10.0.0.1\n", {"10.0.0.1"}},
      {"tab after the keyword", "nameserver\t10.0.0.1\n", {"10.0.0.1"}},
      {"blanks and tabs", "nameserver  \t 10.0.0.1\n", {"10.0.0.1"}},
      {"no line end", "nameserver 10.0.0.1", {"10.0.0.1"}},
      {"a comment after a blank", "nameserver 10.0.0.1 # backup\n", {"10.0.0.1"}},
      {"indented with blanks", "  nameserver 10.0.0.1\n", {}},
      {"indented with a tab", "\tnameserver 10.0.0.1\n", {}},
      {"CRLF line end", "nameserver 10.0.0.1\r\n", {}},
      {"a comment without a blank", "nameserver 10.0.0.1#backup\n", {}},
      {"a semicolon without a blank", "nameserver 10.0.0.1;x\n", {}},
      {"commented out", "#nameserver 10.0.0.2\n;nameserver 10.0.0.3\n", {}},
      {"upper case", "NAMESERVER 10.0.0.1\n", {}},
      {"keyword run into the address", "nameserver10.0.0.1\n", {}},
      {"no address", "nameserver \n", {}},
      {"octet over 255", "nameserver 10.0.0.256\n", {}},
      {"octal part", "nameserver 010.0.0.1\n", {"8.0.0.1"}},
      {"two parts", "nameserver 10.1\n", {"10.0.0.1"}},
      {"hexadecimal part", "nameserver 0x0a.0.0.1\n", {"10.0.0.1"}},
      {"three at most, repeats counted",
       "nameserver 10.0.0.1\nnameserver 10.0.0.1\nnameserver 10.0.0.2\nnameserver 10.0.0.3\n",
       {"10.0.0.1", "10.0.0.1", "10.0.0.2"}},
      {"an unreadable one takes no place",
       "nameserver bogus\nnameserver 10.0.0.1\nnameserver 10.0.0.2\nnameserver 10.0.0.3\n",
       {"10.0.0.1", "10.0.0.2", "10.0.0.3"}},
      {"IPv6 servers take their places",
       "nameserver ::1\nnameserver ::2\nnameserver fe80::1%lo\nnameserver 10.0.0.4\n", {}},
      {"among other lines",
       "# generated\nsearch lan\nnameserver 192.168.1.1\nnameserver ::1\noptions edns0\n",
       {"192.168.1.1"}},
      {"what only looks like IPv6 takes no place",
       "nameserver 1:2\nnameserver 1:2:3\nnameserver ab:cd\nnameserver 10.0.0.4\n", {"10.0.0.4"}},
  };
  // The keyword must start the line in lower case and be followed by a blank or tab. The address
  // ends at a blank, so "#" or ";" attached to it, or a CR, spoils it. IPv4 parts read as
  // inet_aton does: 010 is octal 8, 0x0a is hex 10, and "10.1" is 10.0.0.1. Only the first three
  // readable lines count, and IPv6 lines use up those places without being listed, so three IPv6
  // lines leave none for 10.0.0.4.
  for (const auto& c : cases) EXPECT_EQ(parseResolvConf(c.text), c.want) << c.what;
}

TEST(ResolvConfServers, IPv6ServersWithTheirZones) {
  // Checked the same way; glibc keeps a zone that names no interface, with no scope.
  const struct {
    const char* what;
    std::string text;
    Strings want;
  } cases[] = {
      {"only IPv6", "nameserver fd82::1\n", {"fd82::1"}},
      {"link-local with an interface", "nameserver fe80::1%eth0\n", {"fe80::1%eth0"}},
      {"link-local with an index", "nameserver fe80::1%2 # router\n", {"fe80::1%2"}},
      {"a zone naming nothing", "nameserver fe80::1%\n", {"fe80::1%"}},
      {"in order with IPv4, three at most",
       "nameserver ::1\nnameserver 10.0.0.2\nnameserver fe80::1%lo\nnameserver 10.0.0.4\n",
       {"::1", "10.0.0.2", "fe80::1%lo"}},
      {"malformed ones take no place",
       "nameserver 1:2\nnameserver 1:2:3\nnameserver ab:cd\nnameserver fe80::1::2%lo\n"
       "nameserver :::1\nnameserver fd82::1\n",
       {"fd82::1"}},
      {"an IPv6 literal in brackets", "nameserver [::1]\n", {}},
      {"a CR after it", "nameserver ::1\r\n", {}},
  };
  // Unlike parseResolvConf, IPv6 servers are listed with their zone text as written. A bracketed
  // literal, a trailing CR or a malformed address is dropped without taking a place.
  for (const auto& c : cases) EXPECT_EQ(resolvConfServers(c.text), c.want) << c.what;
}

TEST(DnsRecursedOrAuthoritative, ReadsRAAndAA) {
  std::string reply = buildDNSQuery(7, "1.0.0.10.in-addr.arpa.", kDNSTypePTR);
  reply[2] = static_cast<char>(0x80);  // QR only
  reply[3] = 0;
  EXPECT_FALSE(dnsRecursedOrAuthoritative(reply));
  reply[3] = static_cast<char>(0x80);  // RA
  EXPECT_TRUE(dnsRecursedOrAuthoritative(reply));
  reply[3] = 0;
  // 0x84 is QR with AA, the authoritative bit in the third byte, while RA is the top bit of the
  // fourth byte; either one suffices.
  reply[2] = static_cast<char>(0x84);  // AA
  EXPECT_TRUE(dnsRecursedOrAuthoritative(reply));
  // Three bytes lack the fourth byte that holds RA, so the reply reads as false.
  EXPECT_FALSE(dnsRecursedOrAuthoritative(reply.substr(0, 3)));
}

}  // namespace
}  // namespace pelloran::core
