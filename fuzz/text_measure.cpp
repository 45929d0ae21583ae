// Text from the outside world (SSIDs, host names, vendor and process names) measured, split into
// runs and wrapped by the toolkit. Byte 0 picks the face and size, byte 1 the wrapping width.
#include "harness.h"
#include "toolkit/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto face = static_cast<tk::FontFace>(data[0] % 6);
  const float sizes[] = {10, 12, 13, 14, 22, 30, 7, 41};
  const float em = sizes[(data[0] / 6) % 8];
  const float width = static_cast<float>(data[1]) * 2;
  const std::string_view text = pelloran::fuzz::asText(data + 2, size - 2);
  const tk::Size m = tk::text::measure(text, em, face);
  pelloran::fuzz::require(m.width >= 0 && m.height >= 0);
  const auto [line, rest] = pelloran::fuzz::firstLine(text);
  for (const auto& r : tk::text::runs(line, em, face))
    pelloran::fuzz::require(r.text.data() >= line.data() &&
                            r.text.data() + r.text.size() <= line.data() + line.size());
  tk::text::wrap(text, em, face, width);
  return 0;
}
