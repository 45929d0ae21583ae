/*
 * Builds the window and the pieces every tab shares: the header and footer strips, the card frame,
 * and the text and label helpers. Layered pieces put a background and a foreground into one Stack,
 * and Border places fixed parts at its edges with the remaining part in the centre.
 */
#include "app/shell.h"

#include "ui/assets.h"
#include "ui/theme.h"

namespace pelloran::app {

// The icon and theme are set on the app, and the window is titled, sized, centred and given its
// minimum, all before anything is shown.
MainWindow newMainWindow() {
  auto application = tk::App::create(kAppID);
  application->setIcon(ui::IconMarkResource());
  application->settings().setTheme(std::make_shared<ui::kestovaTheme>());
  auto window = application->newWindow(kWindowTitle);
  window->resize(kWindowSize);
  window->centerOnScreen();
  window->setMinimumSize(kWindowMinSize);
  return {std::move(application), std::move(window)};
}

namespace {

constexpr const char* kTagline = "PELLORAN \xC2\xB7 NETWORK DIAGNOSTICS";

}  // namespace

tk::ObjectPtr headerBar() {
  // The background's minimum height of 64 keeps the strip at least that tall; the logo keeps its
  // proportions inside at least 120 by 28.
  auto back = tk::LinearGradient::create(ui::ColorHeader, ui::ColorBackground, 270);
  back->setMinSize({0, 64});
  auto logo = tk::Image::create(ui::IconResource());
  logo->setFillMode(tk::FillMode::Contain);
  logo->setMinSize({120, 28});
  auto tagline = textOf(kTagline, 10, {.bold = true}, ui::ColorTextMuted, tk::Alignment::Trailing);
  // The logo takes the left edge, the tagline the right, and a spacer fills the centre between
  // them.
  auto front =
      tk::Padded::create(tk::Border::create(nullptr, nullptr, logo, tagline, tk::Spacer::create()));
  return tk::Stack::create({back, front});
}

tk::ObjectPtr footerBar() {
  // The version, prefixed with v, sits in the Border's right slot with nothing else beside it.
  auto text = textOf(std::string("v") + appVersion, 11, {}, ui::ColorTextMuted, tk::Alignment::Trailing);
  return tk::Padded::create(tk::Border::create(nullptr, nullptr, nullptr, text, nullptr));
}

tk::ObjectPtr framedPanel(tk::ObjectPtr heading, tk::ObjectPtr body) {
  // Both rectangles ask for a height of 80, so every card is at least that tall; the accent is 4
  // wide and, in the Border's left slot, runs beside the whole body.
  auto back = tk::Rectangle::create(ui::ColorSurface);
  back->setMinSize({0, 80});
  auto accent = tk::Rectangle::create(ui::ColorAccent);
  accent->setMinSize({4, 80});
  auto inside = tk::Padded::create(tk::VBox::create({std::move(heading), std::move(body)}));
  auto front = tk::Border::create(nullptr, nullptr, accent, nullptr, inside);
  return tk::Padded::create(tk::Stack::create({back, front}));
}

std::shared_ptr<tk::Text> textOf(std::string s, float size, tk::TextStyle style, tk::Color c,
                                 tk::Alignment a) {
  auto t = tk::Text::create(std::move(s), c);
  t->setTextSize(size);
  t->setStyle(style);
  t->setAlignment(a);
  return t;
}

std::shared_ptr<tk::Label> wrappingLabel(std::string s) {
  auto l = tk::Label::create(std::move(s));
  l->setWrapping(tk::Wrapping::Word);
  l->setAlignment(tk::Alignment::Leading);
  return l;
}

std::shared_ptr<tk::Text> panelHeading(std::string title) {
  return textOf(std::move(title), 16, {.bold = true}, ui::ColorText, tk::Alignment::Leading);
}

tk::ObjectPtr windowContent(tk::ObjectPtr header, tk::ObjectPtr footer, tk::ObjectPtr tabs) {
  return tk::Border::create(std::move(header), std::move(footer), nullptr, nullptr,
                            tk::Padded::create(std::move(tabs)));
}

}  // namespace pelloran::app
