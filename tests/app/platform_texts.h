// What the user reads on each platform, written out in full: the tab tests run once per table.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform_words.h"

namespace pelloran::testing {

struct PlatformTexts {
  const char* platform;
  const app::PlatformWords* words;
  std::string chip;  // as shown, in capitals
  std::string startAdvice, notOnWifiAdvice, restartAdvice;
  std::string bannerNotDetermined, bannerDenied;
  std::string notDeterminedRow, deniedRow;  // "Location access" without a raw code
  std::string grantedRow;                   // "Location access" without a raw code
  std::string refusedRow;                   // "Location access" after a WLAN call was refused
  std::string locationSettings;             // the page the banner's buttons open; empty: none
};

inline void PrintTo(const PlatformTexts& t, std::ostream* os) {
  *os << t.platform;
}

inline const std::vector<PlatformTexts>& platformTexts() {
  static const std::vector<PlatformTexts> texts = {
      {"Windows", &app::kWindowsWords, "THIS PC",
       "Capturing your first Wi-Fi sample. If Windows asks whether Pelloran may use your "
       "location, allow it \u2014 Wi-Fi signal data isn't available until that's granted.",
       "This PC doesn't appear to be connected to a Wi-Fi network. If you're on Ethernet, switch "
       "to Wi-Fi to see signal data. If Wi-Fi is off, turn it on from the network icon on the "
       "taskbar.",
       "Location permission is granted (good!) but Windows cached an empty network reading from "
       "before you approved. Quit Pelloran and reopen it \u2014 your Wi-Fi details will populate "
       "on the next launch.",
       "Windows requires location access for Pelloran to read Wi-Fi signal strength and channel "
       "details. Pelloran does not collect or transmit your location \u2014 the data is shown "
       "locally on this PC only. Click Grant permission to open Location Settings and allow it.",
       "Windows withholds the Wi-Fi network's details from Pelloran while location access is off "
       "for desktop apps. Open Location Settings (Settings \u2192 Privacy & security \u2192 "
       "Location) and turn on Let desktop apps access your location. Wi-Fi readings will resume "
       "on the next sample.",
       "Not yet decided \u2014 please respond to the Windows location prompt",
       "Denied \u2014 allow it in Settings \u2192 Privacy & security \u2192 Location",
       "Granted \u2713",
       "Denied (raw=5 AccessDenied) \u2014 allow it in Settings \u2192 Privacy & security "
       "\u2192 Location",
       "ms-settings:privacy-location"},
      {"Linux", &app::kLinuxWords, "THIS COMPUTER", "Capturing your first Wi-Fi sample.",
       "This computer doesn't appear to be connected to a Wi-Fi network. If you're on Ethernet, "
       "switch to Wi-Fi to see signal data. If Wi-Fi is off, turn it on in your network "
       "settings.",
       "Location permission is granted (good!) but the system cached an empty network reading "
       "from before you approved. Quit Pelloran and reopen it \u2014 your Wi-Fi details will "
       "populate on the next launch.",
       "Your system requires location access for Pelloran to read Wi-Fi signal strength and "
       "channel details. Pelloran does not collect or transmit your location \u2014 the data is "
       "shown locally on this computer only. Click Grant permission to approve.",
       "Location access is turned off for Pelloran. Your system doesn't ask again once declined "
       "\u2014 open Location in your desktop's privacy settings, find Pelloran in the list, and "
       "turn it on. Wi-Fi readings will resume on the next sample.",
       "Not yet decided \u2014 please respond to the system's location prompt",
       "Denied \u2014 open your desktop's privacy settings \u2192 Location to re-enable",
       "Not needed on Linux",
       "Denied (raw=5 UNRECOGNISED) \u2014 open your desktop's privacy settings \u2192 Location "
       "to re-enable",
       ""},
  };
  return texts;
}

// The texts of the platform this build runs on.
inline const PlatformTexts& runningTexts() {
  for (const auto& t : platformTexts())
    if (t.words == &app::platformWords()) return t;
  throw std::logic_error("no texts for this platform");
}

}  // namespace pelloran::testing
