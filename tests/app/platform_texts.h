// Each platform's words as the tabs show them: the words come from the program's own tables, so
// the tab tests run once per table and prove where each word lands, not how it is spelt.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/platform_words.h"

namespace pelloran::testing {

struct PlatformTexts {
  const char* platform;
  const app::PlatformWords* words;
  // The name the "Location access" row gives a refused WLAN call (raw code 5).
  const char* refusedCode;

  // The own device's chip: the machine's name in capitals.
  std::string chip() const {
    std::string s = words->thisMachine;
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }
  // "Location access" without a raw code. Where no permission guards the details, the row says
  // so instead of "Granted".
  std::string grantedRow() const {
    return words->locationNotAsked ? words->locationNotAsked : "Granted \u2713";
  }
  std::string notDeterminedRow() const {
    return std::string("Not yet decided \u2014 ") + words->promptPending;
  }
  std::string deniedRow() const { return std::string("Denied \u2014 ") + words->reEnable; }
  // "Location access" after a WLAN call was refused.
  std::string refusedRow() const {
    return std::string("Denied (raw=5 ") + refusedCode + ") \u2014 " + words->reEnable;
  }
  // The page the banner's buttons open; empty: none.
  std::string locationSettings() const {
    return words->locationSettings ? words->locationSettings : "";
  }
};

inline void PrintTo(const PlatformTexts& t, std::ostream* os) {
  *os << t.platform;
}

inline const std::vector<PlatformTexts>& platformTexts() {
  static const std::vector<PlatformTexts> texts = {
      {"Windows", &app::kWindowsWords, "AccessDenied"},
      {"Linux", &app::kLinuxWords, "UNRECOGNISED"},
  };
  return texts;
}

// The texts of the platform this build is for, chosen by the build rather than by
// app::platformWords(), so a build that shows another platform's words fails.
inline const PlatformTexts& runningTexts() {
#ifdef _WIN32
  return platformTexts()[0];
#else
  return platformTexts()[1];
#endif
}

}  // namespace pelloran::testing
