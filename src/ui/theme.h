// The palette and the application's dark theme.
#pragma once

#include <memory>
#include <string_view>

#include "toolkit/theme.h"

namespace pelloran::ui {

// The palette: opaque colours shared by the theme and by every tab that draws its own shapes.
inline constexpr tk::Color ColorBackground{0x0B, 0x13, 0x20, 255};
inline constexpr tk::Color ColorHeader{0x17, 0x20, 0x33, 255};
inline constexpr tk::Color ColorSurface{0x1F, 0x2A, 0x40, 255};
inline constexpr tk::Color ColorInput{0x12, 0x1A, 0x2A, 255};
inline constexpr tk::Color ColorText{0xE2, 0xE8, 0xF2, 255};
inline constexpr tk::Color ColorTextMuted{0x8A, 0x9A, 0xB8, 255};
inline constexpr tk::Color ColorBorder{0x32, 0x3E, 0x58, 255};
inline constexpr tk::Color ColorHover{0x29, 0x36, 0x50, 255};
inline constexpr tk::Color ColorPrimary{0xE5, 0xA2, 0x3A, 255};
inline constexpr tk::Color ColorAccent{0x3F, 0xB6, 0xA8, 255};
inline constexpr tk::Color ColorError{0xDC, 0x26, 0x26, 255};
inline constexpr tk::Color ColorPoor{0xEA, 0x58, 0x0C, 255};
inline constexpr tk::Color ColorWarning{0xD9, 0xAF, 0x32, 255};
inline constexpr tk::Color ColorSuccess{0x46, 0xC3, 0x91, 255};

// Dark only: the variant is ignored. Names it does not list go to the toolkit's default theme,
// asked at the time of each call.
class kestovaTheme final : public tk::Theme {
 public:
  tk::Color color(std::string_view name, tk::ThemeVariant variant) const override;
  tk::FontFace font(tk::TextStyle style) const override;
  std::shared_ptr<const tk::IconGlyph> icon(std::string_view name) const override;
  float size(std::string_view name) const override;
};

}  // namespace pelloran::ui
