// Field tables of the save-file kinds. Offsets are inside the record the
// kind's locator returns (for items: inside the whole save image).
#include <array>
#include <utility>

#include "model/FieldTables.h"
#include "model/LabelTables.h"
#include "model/SaveImage.h"

namespace drennik::field_tables {
namespace {

using fd::Bit;
using fd::Flag;
using fd::Lbl;
using fd::Num;
using fd::RecLabel;
using fd::RecNo;
constexpr Store U8 = Store::U8;
constexpr Store U16 = Store::U16;
constexpr Store U32 = Store::U32;

// ---- items (kind 0) -------------------------------------------------------
// 1000..1009: counts of the ten countable items; 1010..1038: owned flags of
// items 10..38 (0xFF = not owned); 1100..1105: the six bonus stats.

// An owned-item byte counts as owned for any value but 0xFF; ticking writes
// 0x00 and unticking 0xFF, never any other byte value.
template <std::size_t Offset>
std::int32_t ItemOwned(const FieldContext& ctx) {
  return ctx.record[Offset] != 0xFF ? 1 : 0;
}
template <std::size_t Offset>
bool StoreItemOwned(std::uint8_t* image, std::int32_t value) {
  image[Offset] = value != 0 ? 0x00 : 0xFF;
  return true;
}

constexpr std::size_t kItemCountFields = 10;
constexpr std::size_t kOwnedItemFields = 29;
constexpr std::size_t kBonusFields = 6;

template <std::size_t... K>
constexpr std::array<FieldDesc, sizeof...(K)> OwnedItemFields(std::index_sequence<K...>) {
  return {fd::WithStore(fd::Computed(u"", &ItemOwned<save_offsets::kItems + 10 + K>),
                        &StoreItemOwned<save_offsets::kItems + 10 + K>)...};
}

constexpr auto kOwnedItems = OwnedItemFields(std::make_index_sequence<kOwnedItemFields>{});

template <std::size_t... K>
constexpr std::array<FieldDesc, sizeof...(K)> ByteFields(std::size_t base, std::index_sequence<K...>) {
  return {Num(u"", U8, static_cast<int>(base + K))...};
}

constexpr auto kItemCounts = ByteFields(save_offsets::kItems, std::make_index_sequence<kItemCountFields>{});
constexpr auto kBonuses = ByteFields(save_offsets::kItemStats, std::make_index_sequence<kBonusFields>{});

// ---- generals (kinds 1 and 6), 88-byte records -----------------------------
constexpr FieldDesc kGeneral[] = {
    RecNo(),                                   // 0
    RecLabel(u"姓名", kLabelGenerals),         // 1
    Flag(u"是否存在", 0),                      // 2
    Num(u"武将造型", U8, 1),                   // 3
    Num(u"体力", U16, 2),                      // 4
    Num(u"无双", U16, 4),                      // 5
    Num(u"攻击", U8, 6),                       // 6
    Num(u"防御", U8, 7),                       // 7
    Num(u"武勋", U16, 8),                      // 8
    Lbl(u"称号", U8, 10, kLabelRankTitles),    // 9
    Lbl(u"装备", U8, 11, kLabelItems),         // 10
    Lbl(u"装备", U8, 12, kLabelItems),         // 11
    Lbl(u"装备", U8, 13, kLabelItems),         // 12
    Lbl(u"装备", U8, 14, kLabelItems),         // 13
    Lbl(u"装备", U8, 15, kLabelItems),         // 14
    Lbl(u"装备", U8, 16, kLabelItems),         // 15
    Lbl(u"装备", U8, 17, kLabelItems),         // 16
    Num(u"装备武器", U8, 18),                  // 17
    Num(u"K.O. Count", U32, 84),               // 18
};

// ---- weapons (kinds 2 and 7), 16-byte records ------------------------------
// Weapon codes run in groups of four levels: code div 4 is the weapon kind,
// code mod 4 the level - 1.
std::int32_t WeaponLevel(const FieldContext& ctx) { return (ctx.record[0] | (ctx.record[1] << 8)) % 4 + 1; }
// A weapon of kind 2 belongs to general n div 4.
std::int64_t OwnerOfWeapon(const FieldContext& ctx, std::int32_t) { return ctx.n / 4; }

constexpr FieldDesc kWeapon[] = {
    RecNo(),                                                                  // 0
    Lbl(u"", U16, 0, kLabelWeapons, Write::No),                               // 1
    fd::WithLabelCode(RecLabel(u"持有武将", kLabelGenerals), &OwnerOfWeapon),  // 2
    Lbl(u"类型", U16, 0, kLabelWeapons),                                      // 3
    Lbl(u"重量", U8, 2, kLabelWeights),                                       // 4
    Flag(u"进化攻击", 3),                                                     // 5
    Lbl(u"附加效果", U8, 4, kLabelItems),                                     // 6
    Lbl(u"附加效果", U8, 6, kLabelItems),                                     // 7
    Lbl(u"附加效果", U8, 8, kLabelItems),                                     // 8
    Lbl(u"附加效果", U8, 10, kLabelItems),                                    // 9
    Lbl(u"附加效果", U8, 12, kLabelItems),                                    // 10
    Num(u"效果等级", U8, 5),                                                  // 11
    Num(u"效果等级", U8, 7),                                                  // 12
    Num(u"效果等级", U8, 9),                                                  // 13
    Num(u"效果等级", U8, 11),                                                 // 14
    Num(u"效果等级", U8, 13),                                                 // 15
    Num(u"进化攻击力", U8, 14),                                               // 16
    Lbl(u"附加玉属性", U8, 15, kLabelItems),                                  // 17
    fd::Computed(u"Lv", &WeaponLevel),                                        // 18
};

// ---- bodyguards (kind 3), 36-byte records ----------------------------------
// The name (FieldId 1) is 9 bytes at offset 1; its value is the record number
// and its text the decoded name in the bodyguard name cache. It is written as
// text, not as a number.
constexpr FieldDesc kBodyguard[] = {
    RecNo(),                                         // 0
    RecLabel(u"姓名", kLabelBodyguardNames),         // 1
    Flag(u"是否存在", 0),                            // 2
    Lbl(u"武器类型", U8, 10, kLabelBodyguardWeapons),  // 3
    Lbl(u"服装样式", U8, 11, kLabelCostumeColours),  // 4
    Num(u"头", U8, 12),                              // 5
    Num(u"胸", U8, 13),                              // 6
    Num(u"腕脚", U8, 14),                            // 7
    Num(u"腰", U8, 15),                              // 8
    Num(u"lp10", U8, 16),                            // 9
    Bit(u"体力成长", 17, 0),                         // 10
    Bit(u"无双成长", 17, 1),                         // 11
    Bit(u"攻击成长", 17, 2),                         // 12
    Bit(u"防御成长", 17, 3),                         // 13
    Lbl(u"能力类型", U8, 18, kLabelAbilityTypes),    // 14
    Bit(u"回复", 19, 0),                             // 15
    Bit(u"猛攻", 19, 1),                             // 16
    Bit(u"铁壁", 19, 2),                             // 17
    Bit(u"鼓舞", 19, 3),                             // 18
    Bit(u"心眼", 19, 4),                             // 19
    Bit(u"推举", 19, 5),                             // 20
    Bit(u"献品", 19, 6),                             // 21
    Bit(u"探武", 19, 7),                             // 22
    Num(u"武勋", U16, 20),                           // 23
    Num(u"体力", U16, 22),                           // 24
    Num(u"无双", U8, 24),                            // 25
    Num(u"攻击", U8, 25),                            // 26
    Num(u"防御", U8, 26),                            // 27
    Num(u"弓术", U8, 27),                            // 28
    Num(u"速度", U8, 28),                            // 29
    Num(u"lp1D", U8, 29),                            // 30
    Num(u"跳跃", U8, 30),                            // 31
    Lbl(u"属性", U8, 31, kLabelAttributes),          // 32
    Lbl(u"称号", U8, 32, kLabelBodyguardTitles),     // 33
};

// ---- Shura mode global data (kind 5), record at the Shura block ------------
constexpr FieldDesc kShuraGlobal[] = {
    RecNo(u""),                                  // 0
    RecNo(u""),                                  // 1
    Lbl(u"武将", U8, 105, kLabelGenerals),       // 2
};

// ---- Shura mode bodyguards (kind 8), 6-byte records -------------------------
constexpr FieldDesc kShuraBodyguard[] = {
    RecNo(),                                       // 0
    RecNo(u""),                                    // 1
    Lbl(u"武将", U8, 0, kLabelShuraGenerals),      // 2
    Num(u"lp1", U8, 1),                            // 3
    Num(u"当前体力", U16, 2),                      // 4
    Num(u"lp4", U16, 4),                           // 5
};

// ---- free and side-story mode high scores (kind 9), one per stage ----------
constexpr FieldDesc kFreeModeScore[] = {
    RecNo(),                                 // 0
    RecLabel(u"关卡名称", kLabelStages),     // 1
    Num(u"lp0", U16, 0),                     // 2
    Num(u"通关次数", U16, 2),                // 3
    Num(u"K.O. Count", U16, 4),              // 4
    Num(u"武勋", U16, 6),                    // 5
    fd::Time(u"通关时间", U32, 8),           // 6
};

// ---- musou mode high scores (kind 10), one per playable general ------------
constexpr FieldDesc kMusouModeScore[] = {
    RecNo(),                                 // 0
    RecLabel(u"列传武将", kLabelGenerals),   // 1
    Num(u"通关次数", U32, 0),                // 2
    Num(u"K.O. Count", U32, 4),              // 3
    Num(u"武勋", U32, 8),                    // 4
    fd::Time(u"通关时间", U32, 12),          // 5
};

// ---- challenge mode rankings (kind 11) --------------------------------------
// All six records address one 300-byte block; record m is mode m. Place r of
// mode m: general byte at 10m + r, record value u32 at 60 + 40m + 4r. The list
// shows the values as plain numbers in every mode (some modes store times).
constexpr FieldDesc Place(int r) { return fd::Strided(Num(u"", U8, r), 10); }
constexpr FieldDesc Record(int r) { return fd::Strided(Num(u"", U32, 60 + 4 * r), 40); }
constexpr FieldDesc kChallengeScore[] = {
    RecNo(u""),                                  // 0
    RecLabel(u"", kLabelChallengeModes),         // 1
    Place(0), Place(1), Place(2), Place(3), Place(4),        // 2..6
    Place(5), Place(6), Place(7), Place(8), Place(9),        // 7..11
    Record(0), Record(1), Record(2), Record(3), Record(4),   // 12..16
    Record(5), Record(6), Record(7), Record(8), Record(9),   // 17..21
};

// ---- musou mode save slots (kind 12), 112-byte records ----------------------
constexpr FieldDesc kMusouSave[] = {
    fd::WithWrite(RecNo(), Write::Accept),       // 0
    Lbl(u"武将", U8, 0, kLabelGenerals),         // 1
    Num(u"通关数", U8, 1),                       // 2
    Lbl(u"通关关卡", U8, 2, kLabelStages),       // 3
    Lbl(u"难度", U8, 3, kLabelDifficulties),     // 4
    Num(u"随机数种子", U32, 4),                  // 5
    Num(u"", U32, 8),                            // 6
};

}  // namespace

const FieldDesc* ItemField(std::uint32_t f) {
  if (f >= 1000 && f < 1000 + kItemCountFields) return &kItemCounts[f - 1000];
  if (f >= 1010 && f < 1010 + kOwnedItemFields) return &kOwnedItems[f - 1010];
  if (f >= 1100 && f < 1100 + kBonusFields) return &kBonuses[f - 1100];
  return nullptr;
}

std::span<const FieldDesc> General() { return kGeneral; }
std::span<const FieldDesc> Weapon() { return kWeapon; }
std::span<const FieldDesc> Bodyguard() { return kBodyguard; }
std::span<const FieldDesc> ShuraGlobal() { return kShuraGlobal; }
std::span<const FieldDesc> ShuraBodyguard() { return kShuraBodyguard; }
std::span<const FieldDesc> FreeModeScore() { return kFreeModeScore; }
std::span<const FieldDesc> MusouModeScore() { return kMusouModeScore; }
std::span<const FieldDesc> ChallengeScore() { return kChallengeScore; }
std::span<const FieldDesc> MusouSave() { return kMusouSave; }

}  // namespace drennik::field_tables
