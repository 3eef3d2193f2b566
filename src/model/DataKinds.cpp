/*
 * Sends every data kind's record and field access through one table. For each kind it holds a
 * record count, a locator that maps a record number (and, for unit kinds, the battlefield) to
 * bytes in the save image or the archive tables, a presence test, the field descriptors, and range
 * limits. The getters and setters first bound the record number by the count, then locate the
 * record, then check the FieldId against the kind's limits before ReadField, FormatFieldText or
 * WriteField does the work. The file also owns the column order storage. Kinds 20 and 21 are
 * redirected to 18 and 19; the orders are filled with the defaults at static initialisation and
 * counted by RecountColumns.
 */
#include "model/DataKinds.h"

#include <algorithm>
#include <array>
#include <span>

#include "model/ArchiveTables.h"
#include "model/FieldTables.h"
#include "model/GameDataMgr.h"
#include "model/LabelTables.h"
#include "model/SaveImage.h"

namespace drennik {
namespace {

namespace so = save_offsets;

using Locator = std::uint8_t* (*)(std::uint32_t n, int battlefield);
using Presence = bool (*)(const std::uint8_t* record, std::uint32_t n, const CGameDataMgr& mgr);
using Fields = std::span<const FieldDesc> (*)();

// Everything the dispatch needs to know about a kind. The extra range checks
// bound the FieldIds the list may read (getMax) and the dialog may write
// (setMin..setMax); -1 means no such check.
struct KindInfo {
  // Unit kinds 18..21 ignore this and take the count of the current battlefield's table.
  std::uint32_t count;  // 0 for kinds whose count is read from the data
  Locator locate;
  Presence present;
  Fields fields;         // null: kind 0 (sparse FieldIds) and kind 4 (no fields)
  std::uint32_t fieldCount;  // columns with header texts
  // A FieldId above getMax reads as -1 and formats as empty text.
  std::int32_t getMax;
  // Writes are refused for a FieldId below setMin or above setMax.
  std::int32_t setMin;
  std::int32_t setMax;
  // Writes are refused for record numbers above this.
  std::int32_t setMaxRecord;
};

// No bounds check here: each locator adds stride * n, so the caller must keep n below the kind's
// count. GetRecordChecked does this; GetRecord does not.
std::uint8_t* Save(std::size_t offset) { return SaveImage() + offset; }

// Single-block kinds ignore n and always return the start of their block.
std::uint8_t* LocItems(std::uint32_t, int) { return Save(0); }
// For example, general 3 starts at kGenerals + 264.
std::uint8_t* LocGeneral(std::uint32_t n, int) { return Save(so::kGenerals + 88ull * n); }
std::uint8_t* LocWeapon(std::uint32_t n, int) {
  // Four 16-byte weapon records sit in each 88-byte general, and 236 = 59 * 4. For example, weapon
  // 9 is general 2, slot 1: kGenerals + kGeneralWeapons + 176 + 16.
  return Save(so::kGenerals + so::kGeneralWeapons + 88ull * (n / 4) + 16ull * (n % 4));
}
std::uint8_t* LocBodyguard(std::uint32_t n, int) { return Save(so::kBodyguards + 36ull * n); }
std::uint8_t* LocReserved(std::uint32_t n, int) { return Save(so::kReserved + 112ull * n); }
std::uint8_t* LocShuraBlock(std::uint32_t, int) { return Save(so::kShuraBlock); }
std::uint8_t* LocShuraGeneral(std::uint32_t, int) { return Save(so::kShuraGeneral); }
std::uint8_t* LocShuraWeapon(std::uint32_t n, int) {
  return Save(so::kShuraGeneral + so::kGeneralWeapons + 16ull * n);
}
std::uint8_t* LocShuraBodyguard(std::uint32_t n, int) { return Save(so::kShuraBodyguards + 6ull * n); }
std::uint8_t* LocFreeScore(std::uint32_t n, int) { return Save(so::kFreeModeScores + 12ull * n); }
std::uint8_t* LocMusouScore(std::uint32_t n, int) { return Save(so::kMusouModeScores + 16ull * n); }
std::uint8_t* LocChallenge(std::uint32_t, int) { return Save(so::kChallengeScores); }
std::uint8_t* LocMusouSave(std::uint32_t n, int) { return Save(so::kMusouSaves + 112ull * n); }
std::uint8_t* LocMotion(std::uint32_t n, int) { return MotionRecord(n); }
std::uint8_t* LocAttack(std::uint32_t n, int) { return AttackRecord(n); }
std::uint8_t* LocWeaponTable(std::uint32_t n, int) { return WeaponTable() + 16ull * n; }
std::uint8_t* LocNpcGeneral(std::uint32_t n, int) { return NpcGeneralTable() + 22ull * n; }
std::uint8_t* LocMoveEffect(std::uint32_t n, int) { return MoveEffectTable() + 48ull * n; }
template <int Table>
std::uint8_t* LocUnit(std::uint32_t n, int b) {
  // Table chooses the unit table 0..3. For example, LocUnit<2>(5, b) returns the records of table
  // 2 plus 80 bytes, provided that table holds more than 5 records.
  const UnitTableView t = GetUnitTable(b, Table);
  // Records past the table's own count are outside what the entry was checked
  // to hold.
  if (!t.present() || n >= t.count) return nullptr;
  return t.records + static_cast<std::size_t>(kUnitRecordSize) * n;
}
std::uint8_t* LocBattlefieldGeneral(std::uint32_t n, int) { return BattlefieldInfoBlock() + 704ull * n; }

bool Always(const std::uint8_t*, std::uint32_t, const CGameDataMgr&) { return true; }
bool Never(const std::uint8_t*, std::uint32_t, const CGameDataMgr&) { return false; }
// Used by kinds 1 and 3: a record counts as present when its first byte is non-zero.
bool FirstByteSet(const std::uint8_t* r, std::uint32_t, const CGameDataMgr&) { return r[0] != 0; }
// Weapon n counts as present when the first byte of general n / 4 is non-zero; weapons 8..11, for
// example, follow general 2.
bool OwnerGeneralExists(const std::uint8_t*, std::uint32_t n, const CGameDataMgr&) {
  return SaveImage()[so::kGenerals + 88ull * (n / 4)] != 0;
}
bool ShuraPresent(const std::uint8_t*, std::uint32_t, const CGameDataMgr&) {
  return SaveImage()[so::kShuraPresent] != 0;
}
// 48 in a musou save slot's general byte marks an empty slot.
bool MusouSaveUsed(const std::uint8_t* r, std::uint32_t, const CGameDataMgr&) { return r[0] != 48; }
// Record n follows the flag of its package; motion record 600 follows package 600 / 256 = 2.
bool MotionShown(const std::uint8_t*, std::uint32_t n, const CGameDataMgr& mgr) {
  return mgr.PackageShown[n / kMovPerPackage] != 0;
}
// Attack record 600 follows package 600 / 106 = 5.
bool AttackShown(const std::uint8_t*, std::uint32_t n, const CGameDataMgr& mgr) {
  return mgr.PackageShown[n / kAtkPerPackage] != 0;
}
// Battlefield generals count as present only while the stamp holds a value other than 0 and its
// starting -1.
bool GameDataRead(const std::uint8_t*, std::uint32_t, const CGameDataMgr&) {
  const std::int32_t stamp = LastChangeStamp();
  return stamp != 0 && stamp != -1;
}

namespace ft = field_tables;

// clang-format off
const std::array<KindInfo, kDataKindCount> kKinds = {{
  // count  locate                  present             fields                 fc  getMax setMin setMax setMaxRecord
  {1,     LocItems,               Always,             nullptr,               1,  -1,    -1,    -1,    -1},  // 0
  {59,    LocGeneral,             FirstByteSet,       ft::General,           19, -1,    -1,    -1,    -1},  // 1
  {236,   LocWeapon,              OwnerGeneralExists, ft::Weapon,            19, -1,    -1,    -1,    -1},  // 2
  {8,     LocBodyguard,           FirstByteSet,       ft::Bodyguard,         34, -1,    -1,    -1,    -1},  // 3
  {11,    LocReserved,            Never,              nullptr,               1,  -1,    -1,    -1,    -1},  // 4
  {1,     LocShuraBlock,          ShuraPresent,       ft::ShuraGlobal,       3,  -1,    2,     2,     -1},  // 5
  {1,     LocShuraGeneral,        ShuraPresent,       ft::General,           19, -1,    -1,    -1,    -1},  // 6
  {4,     LocShuraWeapon,         ShuraPresent,       ft::Weapon,            19, -1,    -1,    -1,    -1},  // 7
  {6,     LocShuraBodyguard,      ShuraPresent,       ft::ShuraBodyguard,    6,  5,     2,     5,     -1},  // 8
  {87,   LocFreeScore,           Always,             ft::FreeModeScore,     7,  6,     2,     6,     -1},  // 9
  {48,    LocMusouScore,          Always,             ft::MusouModeScore,    6,  5,     2,     5,     -1},  // 10
  {6,     LocChallenge,           Always,             ft::ChallengeScore,    0,  -1,    2,     21,    5},   // 11
  {100,   LocMusouSave,           MusouSaveUsed,      ft::MusouSave,         7,  6,     -1,    6,     -1},  // 12
  {21760, LocMotion,              MotionShown,        ft::Motion,            55, -1,    -1,    -1,    -1},  // 13
  {9010,  LocAttack,              AttackShown,        ft::Attack,            68, -1,    -1,    -1,    -1},  // 14
  {228,   LocWeaponTable,         Always,             ft::WeaponTable,       18, -1,    3,     9,     -1},  // 15
  {895,   LocNpcGeneral,          Always,             ft::NpcGeneral,        22, 21,    3,     21,    -1},  // 16
  {256,   LocMoveEffect,          Always,             ft::MoveEffect,        82, -1,    -1,    -1,    -1},  // 17
  {0,     LocUnit<0>,             Always,             ft::UnitPlacement,     17, 16,    2,     15,    -1},  // 18
  {0,     LocUnit<1>,             Always,             ft::UnitInfo,          17, 16,    2,     14,    -1},  // 19
  {0,     LocUnit<2>,             Always,             ft::UnitPlacement,     17, 16,    2,     15,    -1},  // 20
  {0,     LocUnit<3>,             Always,             ft::UnitInfo,          17, 16,    2,     14,    -1},  // 21
  {128,   LocBattlefieldGeneral,  GameDataRead,       ft::BattlefieldGeneral, 48, 47,   2,     47,    -1},  // 22
}};

// Default column orders (display order of FieldIds).
constexpr std::int32_t kOrder1[] = {0, 1, 4, 5, 6, 7, 8, 9, 18, 10, 11, 12, 13, 14, 15, 16, 17, 3};
constexpr std::int32_t kOrder2[] = {0, 2, 3, 18, 4, 5, 16, 6, 11, 7, 12, 8, 13, 9, 14, 10, 15, 17};
constexpr std::int32_t kOrder3[] = {0, 1, 23, 24, 25, 26, 27, 32, 33, 3, 4, 5, 6, 7, 8, 9, 14, 10, 11,
                                    12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 28, 29, 30, 31};
// FieldId 2 is the only column shown by default, and it is also the only FieldId that kind 5's
// setMin/setMax allow writing.
constexpr std::int32_t kOrder5[] = {2};
constexpr std::int32_t kOrder6[] = {4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 3};
constexpr std::int32_t kOrder7[] = {0, 3, 18, 4, 5, 16, 6, 11, 7, 12, 8, 13, 9, 14, 10, 15, 17};
constexpr std::int32_t kOrder8[] = {0, 2, 4, 3, 5};
constexpr std::int32_t kOrder9[] = {0, 1, 2, 3, 4, 5, 6};
constexpr std::int32_t kOrder10[] = {0, 1, 2, 3, 4, 5};
constexpr std::int32_t kOrder12[] = {0, 1, 4};
constexpr std::int32_t kOrder13[] = {0, 54, 2, 1, 8, 7, 9, 10, 11, 3, 4, 5, 6, 12, 13};
constexpr std::int32_t kOrder14[] = {0, 67, 2, 1, 11, 12, 28, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                     24, 25, 26, 27, 29, 30, 3, 4, 5, 6, 7, 8, 9, 10, 31, 32, 33, 34};
constexpr std::int32_t kOrder15[] = {0, 1, 3, 4, 5, 6, 7, 8, 9};
constexpr std::int32_t kOrder16[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
constexpr std::int32_t kOrder17[] = {0,  1,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                     24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                     40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 2,  3,  4,  5,  6,  7, 8, 9};
constexpr std::int32_t kOrder18[] = {0, 16, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::int32_t kOrder19[] = {0, 2, 3, 15, 4, 16, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr std::int32_t kOrder22[] = {0,  1,  38, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 17,
                                     18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                     33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47};
// clang-format on

template <std::size_t N>
constexpr FieldIdList L(const std::int32_t (&ids)[N]) {
  // The length is deduced from the array, so a list's count always matches its array.
  return {ids, static_cast<std::uint32_t>(N)};
}
// Used by kinds 0, 4 and 11. InitColumnOrders gives them an order that holds only the -1
// terminator, so their count is 0.
constexpr FieldIdList kNone{nullptr, 0};

// Indexed by kind. Entries 20 and 21 repeat 18 and 19, matching the storage they share.
const std::array<FieldIdList, kDataKindCount> kDefaultOrders = {
    kNone,      L(kOrder1),  L(kOrder2),  L(kOrder3),  kNone,       L(kOrder5),  L(kOrder6),  L(kOrder7),
    L(kOrder8), L(kOrder9),  L(kOrder10), kNone,       L(kOrder12), L(kOrder13), L(kOrder14), L(kOrder15),
    L(kOrder16), L(kOrder17), L(kOrder18), L(kOrder19), L(kOrder18), L(kOrder19), L(kOrder22)};

// ColumnOrder storage: FieldCount + 1 slots per kind; 18/20 and 19/21 share
// the order, while each kind keeps its own count of shown columns.
constexpr std::uint32_t kMaxFieldCount = 82;
using OrderStore = std::array<std::int32_t, kMaxFieldCount + 1>;
// 82 is kind 17's field count, the largest in kKinds, so every order plus its -1 terminator fits.
// The stores of 20 and 21 are never used, because OrderSlot redirects them.
std::array<OrderStore, kDataKindCount> gOrderStore{};
std::array<std::uint32_t, kDataKindCount> gColumnCount{};

// Sends the enemy unit kinds to the matching ally kinds, so dragging columns in either list
// changes both.
int OrderSlot(int kind) {
  if (kind == EnemyUnitsKind) return AllyUnitsKind;
  if (kind == EnemyUnitInfoKind) return AllyUnitInfoKind;
  return kind;
}

// Each store is zero-filled, then gets its default order followed at once by -1. For example, kind
// 12 gets 0, 1, 4, -1, 0, ... and a count of 3. Slots 18 and 20 both write the same default into
// store 18, so their order does not matter.
void InitColumnOrders() {
  for (int k = 0; k < kDataKindCount; ++k) {
    OrderStore& o = gOrderStore[static_cast<std::size_t>(k)];
    o.fill(0);
    const FieldIdList d = kDefaultOrders[static_cast<std::size_t>(k)];
    std::copy(d.ids, d.ids + d.count, o.begin());
    o[d.count] = -1;
  }
  RecountColumns();
}

// The orders start as the defaults, before anything asks for them.
const struct ColumnOrderInit {
  // Runs during this file's dynamic initialisation, after kKinds and kDefaultOrders, which are
  // defined earlier in the same file.
  ColumnOrderInit() { InitColumnOrders(); }
} gColumnOrderInit;

bool ValidKind(int kind) { return kind >= 0 && kind < kDataKindCount; }
// No bounds check; every caller confirms the kind first, directly or through GetRecordCount.
const KindInfo& Info(int kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// The descriptor of FieldId f of a kind, or null when the kind has no such field.
const FieldDesc* FindField(int kind, std::uint32_t f) {
  const KindInfo& k = Info(kind);
  if (kind == ItemsKind) return field_tables::ItemField(f);
  if (!k.fields) return nullptr;
  const std::span<const FieldDesc> fields = k.fields();
  return f < fields.size() ? &fields[f] : nullptr;
}

// For example, kind 9 has getMax 6, so FieldId 7 fails.
bool GetCheckFails(const KindInfo& k, std::uint32_t f) {
  return k.getMax >= 0 && f > static_cast<std::uint32_t>(k.getMax);
}

// For example, kind 5 accepts only FieldId 2, and kind 11 accepts FieldIds 2..21 in records 0..5.
bool SetCheckFails(const KindInfo& k, std::uint32_t f, std::uint32_t n) {
  if (k.setMin >= 0 && f < static_cast<std::uint32_t>(k.setMin)) return true;
  if (k.setMax >= 0 && f > static_cast<std::uint32_t>(k.setMax)) return true;
  if (k.setMaxRecord >= 0 && n > static_cast<std::uint32_t>(k.setMaxRecord)) return true;
  return false;
}

}  // namespace

// A function-local static starting at -1, returned by reference so callers can assign it.
std::int32_t& LastChangeStamp() {
  static std::int32_t stamp = -1;
  return stamp;
}

// Unit kinds pick table kind - AllyUnitsKind of the current battlefield. An absent table has count
// 0, so every record number is out of range.
std::uint32_t GetRecordCount(int kind, const CGameDataMgr& mgr) {
  if (!ValidKind(kind)) return 0;
  if (kind >= AllyUnitsKind && kind <= EnemyUnitInfoKind)
    return GetUnitTable(mgr.CurrentBattlefield, kind - AllyUnitsKind).count;
  return Info(kind).count;
}

std::uint8_t* GetRecord(int kind, std::uint32_t n, int battlefield) {
  if (!ValidKind(kind)) return nullptr;
  return Info(kind).locate(n, battlefield);
}

// An invalid kind has count 0, so this also gives null for it.
std::uint8_t* GetRecordChecked(int kind, std::uint32_t n, const CGameDataMgr& mgr) {
  if (n >= GetRecordCount(kind, mgr)) return nullptr;
  return GetRecord(kind, n, mgr.CurrentBattlefield);
}

// A caller may pass a record it has already located, or null to have it located here.
bool IsRecordPresent(const std::uint8_t* record, std::uint32_t n, int kind, const CGameDataMgr& mgr) {
  if (!ValidKind(kind) || n >= GetRecordCount(kind, mgr)) return false;
  if (!record) record = GetRecord(kind, n, mgr.CurrentBattlefield);
  if (!record) return false;
  return Info(kind).present(record, n, mgr);
}

// Gives 0 when the record cannot be found or the kind is 4, and -1 when the FieldId is rejected or
// unknown.
std::int32_t GetFieldValue(std::uint32_t n, CGameDataMgr& mgr, std::uint32_t f, int kind) {
  const std::uint8_t* record = GetRecordChecked(kind, n, mgr);
  if (!record || kind == ReservedKind) return 0;
  const KindInfo& k = Info(kind);
  if (GetCheckFails(k, f)) return -1;
  const FieldDesc* d = FindField(kind, f);
  if (!d) return -1;
  return ReadField(*d, FieldContext{record, n, kind, mgr});
}

// `out` is set only on the -1 path and by FormatFieldText; the early 0 returns leave it as the
// caller passed it.
std::int32_t FormatField(const char16_t*& out, CGameDataMgr& mgr, int kind, std::uint32_t n, std::uint32_t f,
                         const std::uint8_t* record) {
  if (!ValidKind(kind) || n >= GetRecordCount(kind, mgr)) return 0;
  if (!record) record = GetRecord(kind, n, mgr.CurrentBattlefield);
  if (!record || kind == ReservedKind) return 0;
  const KindInfo& k = Info(kind);
  const FieldDesc* d = GetCheckFails(k, f) ? nullptr : FindField(kind, f);
  if (!d) {
    out = kEmptyText;
    return -1;
  }
  return FormatFieldText(*d, FieldContext{record, n, kind, mgr}, out);
}

// The bodyguard name field is refused here; it is written only through SetFieldText.
bool SetFieldValue(std::uint32_t f, std::uint32_t n, CGameDataMgr& mgr, int kind, std::int32_t value) {
  std::uint8_t* record = GetRecordChecked(kind, n, mgr);
  if (!record || kind == ReservedKind) return false;
  const KindInfo& k = Info(kind);
  if (SetCheckFails(k, f, n)) return false;
  const FieldDesc* d = FindField(kind, f);
  if (!d || IsTextField(kind, f)) return false;
  return WriteField(*d, record, n, value);
}

bool IsTextField(int kind, std::uint32_t f) { return kind == BodyguardsKind && f == 1; }

// Only checks that the record exists; the text is then encoded for record n in the manager's
// charset, and the result is always true.
bool SetFieldText(std::uint32_t f, std::uint32_t n, CGameDataMgr& mgr, int kind, std::u16string_view text) {
  if (!IsTextField(kind, f) || !GetRecordChecked(kind, n, mgr)) return false;
  EncodeBodyguardName(text, n, mgr.TextCharset);
  return true;
}

std::uint32_t GetFieldCount(int kind) { return ValidKind(kind) ? Info(kind).fieldCount : 0; }

// Bounded by fieldCount first, so kind 0's sparse lookup only answers for FieldIds below 1.
const char16_t* GetHeaderText(int kind, std::uint32_t f) {
  if (!ValidKind(kind) || f >= Info(kind).fieldCount) return kEmptyText;
  const FieldDesc* d = FindField(kind, f);
  return d ? d->header : kEmptyText;
}

// The pointer is to shared storage: writing through kind 20's pointer changes kind 18's order, and
// 21's changes 19's.
std::int32_t* GetColumnOrder(int kind) {
  if (!ValidKind(kind)) return nullptr;
  return gOrderStore[static_cast<std::size_t>(OrderSlot(kind))].data();
}

std::uint32_t GetColumnCount(int kind) { return ValidKind(kind) ? gColumnCount[static_cast<std::size_t>(kind)] : 0; }

// Clamps to the kind's field count; for example, 30 for kind 9 becomes 7.
void SetColumnCount(int kind, std::uint32_t count) {
  if (ValidKind(kind)) gColumnCount[static_cast<std::size_t>(kind)] = std::min(count, Info(kind).fieldCount);
}

// Each count is the number of entries before the first -1, capped at fieldCount. Kinds 18 and 20
// therefore get the same count from their shared order.
void RecountColumns() {
  for (int k = 0; k < kDataKindCount; ++k) {
    const OrderStore& o = gOrderStore[static_cast<std::size_t>(OrderSlot(k))];
    const std::uint32_t limit = Info(k).fieldCount;
    std::uint32_t c = 0;
    while (c < limit && o[c] != -1) ++c;
    gColumnCount[static_cast<std::size_t>(k)] = c;
  }
}

FieldIdList GetDefaultColumnOrder(int kind) {
  return ValidKind(kind) ? kDefaultOrders[static_cast<std::size_t>(kind)] : kNone;
}

// Drops any order loaded from a layout file, and recomputes every count from the defaults.
void ResetColumnOrders() { InitColumnOrders(); }

}  // namespace drennik
