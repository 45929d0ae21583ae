// The window's frame (header, footer) and the panel builders every tab uses.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace pelloran::app {

inline constexpr const char* appVersion = "3.4.97";
inline constexpr const char* kAppID = "io.kestova.pelloran";
inline constexpr const char* kWindowTitle = "Pelloran by Kestova";
inline constexpr tk::Size kWindowSize{780, 660};
// The smallest window: tall enough that every tab shows its first card's heading and main figure
// (a tab area of about 240), whatever the content itself could shrink to.
inline constexpr tk::Size kWindowMinSize{0, 420};

// The program's window, not yet shown: the app with its icon and theme, and the window titled,
// sized, centred and bounded below. The app must outlive the window's run.
struct MainWindow {
  std::shared_ptr<tk::App> application;
  std::shared_ptr<tk::Window> window;
};
MainWindow newMainWindow();

// A gradient strip with the wordmark at the left and the tagline at the right.
tk::ObjectPtr headerBar();
// The version at the right.
tk::ObjectPtr footerBar();
// A card: surface background, a full-height accent bar at the left, heading above body.
tk::ObjectPtr framedPanel(tk::ObjectPtr heading, tk::ObjectPtr body);
// The bold title of a panel.
std::shared_ptr<tk::Text> panelHeading(std::string title);

// A text primitive in the given size, style and colour.
std::shared_ptr<tk::Text> textOf(std::string s, float size, tk::TextStyle style, tk::Color c,
                                 tk::Alignment a = tk::Alignment::Leading);
// A label that wraps at word boundaries, aligned to the leading edge.
std::shared_ptr<tk::Label> wrappingLabel(std::string s);

// The window's content: the header above, the footer below, the padded tabs between.
tk::ObjectPtr windowContent(tk::ObjectPtr header, tk::ObjectPtr footer, tk::ObjectPtr tabs);

}  // namespace pelloran::app
