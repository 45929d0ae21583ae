// Stands in for a Windows system command in tests: built as route.exe, ping.exe, netsh.exe and
// powershell.exe in a folder the tests start system commands from. What it prints is set by the
// test through environment variables; like the real commands it writes text in the OEM code page.
//
//   PELLORAN_STANDIN_ADAPTER       the adapter alias (powershell's route query prints it)
//   PELLORAN_STANDIN_PS_SERVERS    servers printed by powershell for that alias, comma-separated
//   PELLORAN_STANDIN_NETSH_SERVERS servers netsh reports for that alias, comma-separated
//   PELLORAN_STANDIN_PING          echo results: a reply time in ms, or x for a lost echo; after
//                                  them ping hangs, as a real one does when a budget stops it,
//                                  and only then prints its summary (the rest of five lost);
//                                  "flood": replies without end, as fast as they can be written
//   PELLORAN_STANDIN_PING_LANGUAGE fr: ping's lines as a French Windows prints them
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buf[1024];
  const DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

std::vector<std::wstring> list(const std::wstring& s) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t comma = s.find(L',', start);
    if (comma == std::wstring::npos) comma = s.size();
    out.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// Written as the real commands write to a pipe: in the OEM code page, flushed line by line.
void print(const std::wstring& text) {
  const int len = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_OEMCP, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, text.data(), len, bytes.data(), n, nullptr, nullptr);
  DWORD wrote = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
            nullptr);
}

std::wstring ownName() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring path(buf, n);
  std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.find(L'.'));
  for (auto& c : name) c = static_cast<wchar_t>(towlower(c));
  return name;
}

std::wstring quotedForPowerShell(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    out += c;
    if (c == L'\'') out += c;
  }
  return out;
}

int route() {
  print(
      L"===========================================================================\r\n"
      L"IPv4 Route Table\r\n"
      L"===========================================================================\r\n"
      L"Active Routes:\r\n"
      L"Network Destination        Netmask          Gateway       Interface  Metric\r\n"
      L"          0.0.0.0          0.0.0.0        10.44.0.1      10.44.0.23     35\r\n"
      L"===========================================================================\r\n");
  return 0;
}

// The lines ping prints, in English or, for PELLORAN_STANDIN_PING_LANGUAGE=fr, as a French
// Windows prints them ({ip}, {ms}, {sent}, {received}, {lost}, {pct} are filled in).
struct PingWording {
  const wchar_t* header;
  const wchar_t* reply;
  const wchar_t* timedOut;
  const wchar_t* summary;
};

const PingWording kEnglishPing = {
    L"\r\nPinging {ip} with 32 bytes of data:\r\n",
    L"Reply from {ip}: bytes=32 time={ms}ms TTL=64\r\n", L"Request timed out.\r\n",
    L"\r\nPing statistics for {ip}:\r\n    Packets: Sent = {sent}, Received = {received}, "
    L"Lost = {lost} ({pct}% loss),\r\n"};
const PingWording kFrenchPing = {
    L"\r\nEnvoi d'une requ\u00eate 'Ping'  {ip} avec 32 octets de donn\u00e9es :\r\n",
    L"R\u00e9ponse de {ip} : octets=32 temps={ms} ms TTL=64\r\n",
    L"D\u00e9lai d'attente de la demande d\u00e9pass\u00e9.\r\n",
    L"\r\nStatistiques Ping pour {ip}:\r\n    Paquets : envoy\u00e9s = {sent}, re\u00e7us = "
    L"{received}, perdus = {lost} (perte {pct}%),\r\n"};

std::wstring filled(std::wstring text, const std::wstring& key, const std::wstring& value) {
  for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

int ping(const std::vector<std::wstring>& args) {
  const std::wstring ip = args.empty() ? L"" : args.back();
  const bool french = env(L"PELLORAN_STANDIN_PING_LANGUAGE") == L"fr";
  const PingWording& w = french ? kFrenchPing : kEnglishPing;
  print(filled(w.header, L"{ip}", ip));
  if (env(L"PELLORAN_STANDIN_PING") == L"flood") {
    std::wstring replies;
    while (replies.size() < 32 * 1024) replies += filled(filled(w.reply, L"{ip}", ip), L"{ms}", L"1");
    for (;;) print(replies);
  }
  int received = 0;
  for (const auto& echo : list(env(L"PELLORAN_STANDIN_PING"))) {
    if (echo != L"x") ++received;
    print(echo == L"x" ? std::wstring(w.timedOut)
                       : filled(filled(w.reply, L"{ip}", ip), L"{ms}", echo));
  }
  Sleep(30000);
  // Read only by a caller that waited for ping to end on its own instead of stopping it.
  const int sent = 5, lost = sent - received;
  std::wstring summary = filled(w.summary, L"{ip}", ip);
  summary = filled(summary, L"{sent}", std::to_wstring(sent));
  summary = filled(summary, L"{received}", std::to_wstring(received));
  summary = filled(summary, L"{lost}", std::to_wstring(lost));
  print(filled(summary, L"{pct}", std::to_wstring(lost * 100 / sent)));
  return 0;
}

int powershell(const std::vector<std::wstring>& args) {
  if (args.size() != 3 || args[0] != L"-NoProfile" || args[1] != L"-Command") return 1;
  const std::wstring adapter = env(L"PELLORAN_STANDIN_ADAPTER");
  if (args[2].rfind(L"(Get-NetRoute ", 0) == 0) {
    print(adapter + L"\r\n");
    return 0;
  }
  const std::wstring query = L"Get-DnsClientServerAddress -AddressFamily IPv4 -InterfaceAlias '" +
                             quotedForPowerShell(adapter) +
                             L"' | Select-Object -ExpandProperty ServerAddresses";
  if (args[2] != query) return 1;  // no adapter of that name
  for (const auto& server : list(env(L"PELLORAN_STANDIN_PS_SERVERS"))) print(server + L"\r\n");
  return 0;
}

int netsh(const std::vector<std::wstring>& args) {
  const std::wstring adapter = env(L"PELLORAN_STANDIN_ADAPTER");
  if (args.size() != 5 || args[4] != L"name=" + adapter) {
    print(L"The filename, directory name, or volume label syntax is incorrect.\r\n\r\n");
    return 1;
  }
  print(L"\r\nConfiguration for interface \"" + adapter + L"\"\r\n");
  const auto servers = list(env(L"PELLORAN_STANDIN_NETSH_SERVERS"));
  for (size_t i = 0; i < servers.size(); ++i) {
    print((i == 0 ? L"    Statically Configured DNS Servers:    "
                  : L"                                          ") +
          servers[i] + L"\r\n");
  }
  print(L"    Register with which suffix:           Primary only\r\n\r\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const std::wstring name = ownName();
  if (name == L"route") return route();
  if (name == L"ping") return ping(args);
  if (name == L"powershell") return powershell(args);
  if (name == L"netsh") return netsh(args);
  return 2;
}
