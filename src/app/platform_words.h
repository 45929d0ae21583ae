// The words that depend on the system the program runs on: what this machine is called, where
// its settings are, what its permission prompts look like. Both tables are plain data built on
// every platform, so the tests read each; platform_words_<os>.cpp only picks the running one.
#pragma once

#include <cstdint>

namespace pelloran::app {

struct PlatformWords {
  const char* thisMachine;          // the own device's chip on My Network
  const char* startAdvice;          // the Wi-Fi meter before the first sample
  const char* notOnWifiAdvice;      // the meter when no Wi-Fi link is up
  const char* restartAdvice;        // access granted after the system cached an empty reading
  const char* bannerNotDetermined;  // the permission banner, access not yet decided
  const char* bannerDenied;         // the permission banner, access refused
  const char* promptPending;        // "Location access" row after "Not yet decided"
  const char* reEnable;             // "Location access" row after "Denied"
  // Where no permission guards the Wi-Fi details: the "Location access" row; null elsewhere.
  const char* locationNotAsked;
  // The settings page where location access is allowed, as the system opens it; null where
  // there is none.
  const char* locationSettings;
  // The name of one of the system's own refusal codes, or null for the common names.
  const char* (*rawCodeName)(std::int64_t raw);
};

extern const PlatformWords kWindowsWords;
extern const PlatformWords kLinuxWords;

// The table of the platform this build runs on.
const PlatformWords& platformWords();

}  // namespace pelloran::app
