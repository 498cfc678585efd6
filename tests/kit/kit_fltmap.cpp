// Kit for the flight map and the briefing: ready-made messages and the
// map block's reader.
#include "kit/kit_fltmap.h"

#include "campaign/ready_missions.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

void plant_ready_messages(const std::vector<std::string>& lines, const std::vector<int16_t>& numbers) {
  std::string texts;
  std::vector<uint16_t> offsets;
  for (const std::string& l : lines) {
    offsets.push_back(static_cast<uint16_t>(texts.size()));
    texts += l;
    texts.push_back('\0');
  }
  const far_ptr offs = xfarmalloc(static_cast<uint32_t>(2 * offsets.size() + 2));
  for (size_t i = 0; i < offsets.size(); ++i) far_wr16(far_add(offs, static_cast<uint32_t>(2 * i)), offsets[i]);
  const far_ptr txt = xfarmalloc(static_cast<uint32_t>(texts.size() + 1));
  for (size_t i = 0; i < texts.size(); ++i) far_wr8(far_add(txt, static_cast<uint32_t>(i)), static_cast<uint8_t>(texts[i]));
  ds_wr32(LM_RM_TEXT_OFFSETS, offs);
  ds_wr32(LM_RM_TEXTS, txt);
  for (int i = 0; i < RM_MESSAGES_IN_DS; ++i) {
    const int16_t n = i < static_cast<int>(numbers.size()) ? numbers[static_cast<size_t>(i)] : int16_t{-1};
    ds_wr16(static_cast<uint16_t>(LM_RM_MESSAGES + 2 * i), static_cast<uint16_t>(n));
  }
}

std::vector<FmapSymbol> fmap_symbols(uint16_t block) {
  std::vector<FmapSymbol> out;
  const uint16_t list = ds_rd16(block), n = ds_rd16(static_cast<uint16_t>(block + 2));
  for (uint16_t i = 0; i < n; ++i) {
    const auto s = static_cast<uint16_t>(list + 16 * i);
    out.push_back({ds_rd8(s), ds_rd8(static_cast<uint16_t>(s + 1)), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + 2))),
                   static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + 6))),
                   static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + 10))), ds_rd16(static_cast<uint16_t>(s + 14))});
  }
  return out;
}

std::string to_string(const FmapSymbol& s) {
  return "{kind " + std::to_string(s.kind) + " heading " + std::to_string(s.heading) + " at " + std::to_string(s.x) + "," +
         std::to_string(s.y) + "," + std::to_string(s.height) + " what " + std::to_string(s.what) + "}";
}

std::vector<std::string> fmap_texts(uint16_t block) {
  std::vector<std::string> out;
  const uint16_t list = ds_rd16(static_cast<uint16_t>(block + 4)), n = ds_rd16(static_cast<uint16_t>(block + 6));
  for (uint16_t i = 0; i < n; ++i) {
    const far_ptr t = ds_rd32(static_cast<uint16_t>(list + 16 * i + 12));
    out.push_back(t == 0 ? "<null>" : far_cstr(t));
  }
  return out;
}

}  // namespace kit
