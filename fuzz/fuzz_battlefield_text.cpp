// Arbitrary bytes as a battlefield entry (its message tables and strings) and
// as a game text for the control-sequence cleaner.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/ArchiveTables.h"
#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "sources/BattlefieldText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = drennik::CleanGameText(text);
  if (cleaned.size() > size) __builtin_trap();

  drennik::BattlefieldEntrySlot(0).bytes.assign(data, data + size);
  const drennik::BattlefieldTexts texts = drennik::ReadBattlefieldTexts(0);
  for (std::size_t i = 0; i < texts.size(); ++i) drennik::DecodeBattlefieldText(texts.at(i));
  // The unit tables of the same bytes, through the record access the lists use.
  drennik::CGameDataMgr mgr;
  mgr.CurrentBattlefield = 0;
  for (int kind = drennik::AllyUnitsKind; kind <= drennik::EnemyUnitInfoKind; ++kind) {
    const std::uint32_t count = drennik::GetRecordCount(kind, mgr);
    for (std::uint32_t n = 0; n < count && n < 32; ++n)
      for (std::uint32_t f = 0; f < 17; ++f) drennik::GetFieldValue(n, mgr, f, kind);
  }
  drennik::BattlefieldEntrySlot(0).bytes.clear();
  return 0;
}
