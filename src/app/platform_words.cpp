/*
 * Fills the two word tables the program chooses between, one for Windows and one for Linux, as
 * constant data that every build compiles. Designated initialisers match each field by name; they
 * must follow the struct's declaration order, and a field left out starts null. The Wi-Fi tab puts
 * a table's texts into its meter, detail rows and banner, opens its locationSettings from the
 * banner buttons, and asks its rawCodeName before falling back to the common status names.
 */
#include "app/platform_words.h"

namespace pelloran::app {

// locationNotAsked is null here, so the Location access row always shows the status itself;
// locationSettings is the page both banner buttons open.
const PlatformWords kWindowsWords = {
    .thisMachine = "this PC",
    .startAdvice =
        "Capturing your first Wi-Fi sample. If Windows asks whether Pelloran may use your "
        "location, allow it \u2014 Wi-Fi signal data isn't available until that's granted.",
    .notOnWifiAdvice =
        "This PC doesn't appear to be connected to a Wi-Fi network. If you're on Ethernet, switch "
        "to Wi-Fi to see signal data. If Wi-Fi is off, turn it on from the network icon on the "
        "taskbar.",
    .restartAdvice =
        "Location permission is granted (good!) but Windows cached an empty network reading from "
        "before you approved. Quit Pelloran and reopen it \u2014 your Wi-Fi details will populate "
        "on the next launch.",
    // A desktop program cannot ask Windows for location access: Grant permission opens the
    // page where the user allows it.
    .bannerNotDetermined =
        "Windows requires location access for Pelloran to read Wi-Fi signal strength and channel "
        "details. Pelloran does not collect or transmit your location \u2014 the data is shown "
        "locally on this PC only. Click Grant permission to open Location Settings and allow it.",
    .bannerDenied =
        "Windows withholds the Wi-Fi network's details from Pelloran while location access is "
        "off for desktop apps. Open Location Settings (Settings \u2192 Privacy & security "
        "\u2192 Location) and turn on Let desktop apps access your location. Wi-Fi readings will "
        "resume on the next sample.",
    .promptPending = "please respond to the Windows location prompt",
    .reEnable = "allow it in Settings \u2192 Privacy & security \u2192 Location",
    .locationNotAsked = nullptr,
    .locationSettings = "ms-settings:privacy-location",
    .rawCodeName = [](std::int64_t raw) -> const char* {
      // A lambda with no capture converts to the plain function pointer the field holds. Only 5
      // gets a name of its own; any other code falls back to the common names, so 5 reads raw=5
      // AccessDenied and 2 reads raw=2 Denied.
      return raw == 5 ? "AccessDenied" : nullptr;  // a WLAN call refused
    },
};

// With locationNotAsked set, a granted status that came with no raw code shows that text in place
// of Granted; with locationSettings null the banner buttons do nothing; rawCodeName never names a
// code, so only the common names apply.
const PlatformWords kLinuxWords = {
    .thisMachine = "this computer",
    .startAdvice = "Capturing your first Wi-Fi sample.",
    .notOnWifiAdvice =
        "This computer doesn't appear to be connected to a Wi-Fi network. If you're on Ethernet, "
        "switch to Wi-Fi to see signal data. If Wi-Fi is off, turn it on in your network "
        "settings.",
    .restartAdvice =
        "Location permission is granted (good!) but the system cached an empty network reading "
        "from before you approved. Quit Pelloran and reopen it \u2014 your Wi-Fi details will "
        "populate on the next launch.",
    .bannerNotDetermined =
        "Your system requires location access for Pelloran to read Wi-Fi signal strength and "
        "channel details. Pelloran does not collect or transmit your location \u2014 the data is "
        "shown locally on this computer only. Click Grant permission to approve.",
    .bannerDenied =
        "Location access is turned off for Pelloran. Your system doesn't ask again once declined "
        "\u2014 open Location in your desktop's privacy settings, find Pelloran in the list, and "
        "turn it on. Wi-Fi readings will resume on the next sample.",
    .promptPending = "please respond to the system's location prompt",
    .reEnable = "open your desktop's privacy settings \u2192 Location to re-enable",
    // nl80211 hands the link's details to any program.
    .locationNotAsked = "Not needed on Linux",
    .locationSettings = nullptr,
    .rawCodeName = [](std::int64_t) -> const char* { return nullptr; },
};

}  // namespace pelloran::app
