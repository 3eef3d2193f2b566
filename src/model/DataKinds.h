// The 23 record lists (DataKinds) and the record and field access shared by
// the list, the edit dialog and the command line: where a kind's records live,
// how many there are, which are listed, their column headers and orders, and
// the get / format / set dispatch to the field tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace drennik {

class CGameDataMgr;

enum DataKind : int {
  ItemsKind = 0,
  GeneralsKind = 1,
  GeneralWeaponsKind = 2,
  BodyguardsKind = 3,
  ReservedKind = 4,
  ShuraGlobalKind = 5,
  ShuraGeneralKind = 6,
  ShuraWeaponsKind = 7,
  ShuraBodyguardsKind = 8,
  FreeModeScoresKind = 9,
  MusouModeScoresKind = 10,
  ChallengeScoresKind = 11,
  MusouSavesKind = 12,
  MotionKind = 13,
  AttackKind = 14,
  WeaponTableKind = 15,
  NpcGeneralsKind = 16,
  MoveEffectsKind = 17,
  AllyUnitsKind = 18,
  AllyUnitInfoKind = 19,
  EnemyUnitsKind = 20,
  EnemyUnitInfoKind = 21,
  BattlefieldGeneralsKind = 22,
  kDataKindCount = 23,  // also "no kind"
};

inline bool IsSaveKind(int kind) { return kind >= 0 && kind <= 12; }
inline bool IsArchiveKind(int kind) { return kind >= 13 && kind <= 21; }

// The game's change stamp as last seen by the editor; -1 forces the next
// read. Kind 22 is listed only while it is neither 0 nor -1.
std::int32_t& LastChangeStamp();

std::uint32_t GetRecordCount(int kind, const CGameDataMgr& mgr);
// Address of record n, or null. No range check on n beyond what keeps the
// address inside the loaded bytes.
std::uint8_t* GetRecord(int kind, std::uint32_t n, int battlefield);
std::uint8_t* GetRecordChecked(int kind, std::uint32_t n, const CGameDataMgr& mgr);
// Whether the list shows record n. `record` may be null; it is then located.
bool IsRecordPresent(const std::uint8_t* record, std::uint32_t n, int kind, const CGameDataMgr& mgr);

std::int32_t GetFieldValue(std::uint32_t n, CGameDataMgr& mgr, std::uint32_t f, int kind);
// Sets `out` (which the caller sets to null first) to the cell text, valid
// until the text arena is reset, and returns the value. Out-of-range records
// leave `out` alone and return 0.
std::int32_t FormatField(const char16_t*& out, CGameDataMgr& mgr, int kind, std::uint32_t n,
                         std::uint32_t f, const std::uint8_t* record = nullptr);
bool SetFieldValue(std::uint32_t f, std::uint32_t n, CGameDataMgr& mgr, int kind, std::int32_t value);
// Text fields (the bodyguard name, kind 3 FieldId 1) are written as text.
bool IsTextField(int kind, std::uint32_t f);
bool SetFieldText(std::uint32_t f, std::uint32_t n, CGameDataMgr& mgr, int kind, std::u16string_view text);

// Column data.
std::uint32_t GetFieldCount(int kind);
const char16_t* GetHeaderText(int kind, std::uint32_t f);  // empty text when out of range
// ColumnOrder: FieldCount + 1 slots, the shown FieldIds then -1. Kinds 18/20
// and 19/21 share one array. Mutable: the column layout rewrites it.
std::int32_t* GetColumnOrder(int kind);
// How many leading entries of ColumnOrder are shown. Kinds sharing an order
// keep their own counts.
std::uint32_t GetColumnCount(int kind);
void SetColumnCount(int kind, std::uint32_t count);
// Recounts the FieldIds before the -1 of every kind's ColumnOrder.
void RecountColumns();
// The built-in order of a kind (the FieldIds only, without the -1).
struct FieldIdList {
  const std::int32_t* ids;
  std::uint32_t count;
};
FieldIdList GetDefaultColumnOrder(int kind);
// Puts every kind's ColumnOrder back to its default.
void ResetColumnOrders();

}  // namespace drennik
