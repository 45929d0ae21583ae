// The theme interface: every standard widget asks it, at draw time, for colours, sizes, fonts and
// icons by name. An application installs its own theme with App::settings().setTheme(); names it
// does not answer should be passed on to tk::defaultTheme().
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/geometry.h"

namespace tk {

enum class ThemeVariant { Light, Dark };

struct TextStyle {
  bool bold = false;
  bool italic = false;
  bool monospace = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The embedded faces (regular, bold, italic, bold italic; monospace regular and bold).
enum class FontFace { Regular, Bold, Italic, BoldItalic, Mono, MonoBold };

// A theme icon: one glyph from the embedded fonts, drawn in a theme colour.
struct IconGlyph {
  std::string glyph;      // UTF-8
  std::string colorName;  // theme colour name used to draw it
};

class Theme {
 public:
  virtual ~Theme() = default;
  virtual Color color(std::string_view name, ThemeVariant variant) const = 0;
  virtual FontFace font(TextStyle style) const = 0;
  // Null for a name the theme has no icon for.
  virtual std::shared_ptr<const IconGlyph> icon(std::string_view name) const = 0;
  virtual float size(std::string_view name) const = 0;
};

// The toolkit's own dark theme; lives for the whole process.
const Theme& defaultTheme();

// The installed theme (the default one until an application installs its own).
const Theme& currentTheme();
void setCurrentTheme(std::shared_ptr<const Theme> theme);

// Shorthands for widgets: the current theme, dark variant.
Color themeColor(std::string_view name);
float themeSize(std::string_view name);

}  // namespace tk
