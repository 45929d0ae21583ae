#include "ui/assets.h"

#include "embed/kestovaMarkPng.h"
#include "embed/kestovaPng.h"

namespace pelloran::ui {

// A new resource on every call, over the same read-only bytes.
tk::ResourcePtr IconResource() {
  return std::make_shared<tk::Resource>(tk::Resource{"kestova.png", embedded::kestovaPng()});
}

tk::ResourcePtr IconMarkResource() {
  return std::make_shared<tk::Resource>(
      tk::Resource{"kestova_mark_white.png", embedded::kestovaMarkPng()});
}

}  // namespace pelloran::ui
