// Field tables of the archive kinds (motion and attack records of the motion
// packages, the weapon, NPC general and move-effect tables, the battlefield
// unit tables) and of the battlefield generals read from the running game.
// Offsets are inside the record the kind's locator returns.
#include <iterator>

#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "model/FieldTables.h"
#include "model/GameDataMgr.h"
#include "model/LabelTables.h"

namespace drennik::field_tables {
namespace {

using fd::Bit;
using fd::Flag;
using fd::Lbl;
using fd::Num;
using fd::RecLabel;
using fd::RecNo;
// Short names for the stored widths keep each table row on one line. U8, U16 and U32 set how many
// bytes at a field's offset belong to it; a U16 at offset 2 spans bytes 2 and 3, so no separate
// field exists for byte 3.
constexpr Store U8 = Store::U8;
constexpr Store U16 = Store::U16;
constexpr Store U32 = Store::U32;
// No is given to the bit-set bytes of the motion and attack tables, whose bits carry their own
// fields. It is also given to the weapon bytes that are shown only and to the NPC person code.
constexpr Write No = Write::No;

// Highest valid NPC general code (kind 16 has 895 records).
constexpr std::int64_t kLastNpcCode = kNpcGeneralRecords - 1;

// ---- computed fields ---------------------------------------------------------

// Motion record n is MOV record n mod 256 of package n div 256; attack
// record n is ATK record n mod 106 of package n div 106.
std::int32_t MotionNumber(const FieldContext& ctx) {
  // n counts records across all packages in one run. With 256 MOV records per package, n = 600
  // gives 600 mod 256 = 88, and the number restarts at 0 every 256 records.
  return static_cast<std::int32_t>(ctx.n % kMovPerPackage);
}
std::int32_t MotionPackageOf(const FieldContext& ctx) {
  // The same n = 600 lies in package 600 / 256 = 2 (integer division). The column shows it through
  // the motion-package labels.
  return static_cast<std::int32_t>(ctx.n / kMovPerPackage);
}
std::int32_t AttackNumber(const FieldContext& ctx) {
  // With 106 ATK records per package, n = 300 gives 300 mod 106 = 88. This column uses the
  // hex-byte labels, where the motion column above uses the motion labels.
  return static_cast<std::int32_t>(ctx.n % kAtkPerPackage);
}
std::int32_t AttackPackageOf(const FieldContext& ctx) {
  // n = 300 lies in package 300 / 106 = 2, rounded down.
  return static_cast<std::int32_t>(ctx.n / kAtkPerPackage);
}

// Where the record lies in LINKDATA.BIN, from the entry offset noted when
// its package was loaded.
std::int32_t PackageFileOffset(std::uint32_t package, std::uint32_t tableOffset, std::uint32_t recordOffset) {
  // A package number at or beyond the package count has no slot, so the column shows -1. This is
  // the case when n runs past the records of the last package.
  if (package >= static_cast<std::uint32_t>(kMotionPackageCount)) return -1;
  // Three offsets are added in 64 bits: the slot's entry offset, the kind's table offset inside
  // the package, and the record's offset inside that table. The sum is then narrowed to the signed
  // 32-bit value every computed field here returns.
  const std::uint64_t at = MotionPackageSlot(static_cast<int>(package)).entryOffset + tableOffset + recordOffset;
  return static_cast<std::int32_t>(at);
}
std::int32_t MotionFileOffset(const FieldContext& ctx) {
  // Motion record 600 is package 2 at 16 * 88 = 1408 bytes into the MOV table, given the 16-byte
  // records of this kind. Its file offset is therefore package 2's entry offset plus the MOV table
  // offset plus 1408.
  return PackageFileOffset(ctx.n / kMovPerPackage, kMovTableOffset, kMovRecordSize * (ctx.n % kMovPerPackage));
}
std::int32_t AttackFileOffset(const FieldContext& ctx) {
  // Attack record 300 is package 2 at 32 * 88 = 2816 bytes into the ATK table, using the 32-byte
  // attack records of this kind.
  return PackageFileOffset(ctx.n / kAtkPerPackage, kAtkTableOffset, kAtkRecordSize * (ctx.n % kAtkPerPackage));
}

// An NPC general's weapon is kept as weapon kind (byte 19) and level 0..3
// (byte 20); together they are the weapon code of label table 2.
constexpr std::size_t kNpcWeaponKind = 19;
constexpr std::size_t kNpcWeaponLevel = 20;
// The code is read from the two bytes as they stand. Kind 5 at level 2 reads as 4 * 5 + 2 = 22,
// and each kind keeps its own four codes only while the level byte stays in 0..3.
std::int32_t NpcWeapon(const FieldContext& ctx) {
  return 4 * ctx.record[kNpcWeaponKind] + ctx.record[kNpcWeaponLevel];
}
bool StoreNpcWeapon(std::uint8_t* record, std::int32_t value) {
  // Only the low 8 bits of the chosen value are used. Code 22 splits back into kind 22 / 4 = 5 and
  // level 22 % 4 = 2, while a value of 300 is stored as code 44, that is kind 11 and level 0.
  const std::uint32_t code = static_cast<std::uint32_t>(value) & 0xFFu;
  record[kNpcWeaponKind] = static_cast<std::uint8_t>(code / 4);
  record[kNpcWeaponLevel] = static_cast<std::uint8_t>(code % 4);
  // Every value is accepted; after the mask and the split the kind byte is at most 63 and the
  // level byte at most 3, so a value of -1 becomes kind 63, level 3.
  return true;
}

// A unit placement's byte 0 is the number of the unit info record (same
// side, same battlefield) that describes the unit; the leader's NPC general
// code is at offset 2 of that record.
std::int32_t UnitLeader(const FieldContext& ctx) {
  // Kind 18 looks its units up in unit table 1, and the only other kind using this table, kind 20,
  // in table 3. Both use the battlefield the manager currently holds, so the column changes when
  // that battlefield does.
  const int infoTable = ctx.kind == 18 ? 1 : 3;
  const UnitTableView info = GetUnitTable(ctx.mgr.CurrentBattlefield, infoTable);
  // Byte 0 of the placement is the unit number, the same byte field 2 of the placement table shows
  // as a plain number.
  const std::uint32_t u = ctx.record[0];
  // A missing table, or a unit number at or past the table's record count, gives -1 rather than a
  // read outside the table.
  if (!info.present() || u >= info.count) return -1;
  // The leader code is the 16-bit value two bytes into unit record u, which starts u *
  // kUnitRecordSize bytes into the table. For u = 3 and 16-byte unit records that is byte 50. The
  // code goes through NpcNameNumber before the person labels are looked up.
  return NpcNameNumber(ReadU16(info.records + static_cast<std::size_t>(u) * kUnitRecordSize + 2));
}

// Unit info: NPC general codes of the leader (offset 2) and the bodyguards
// (offset 4).
std::int32_t UnitInfoLeaderName(const FieldContext& ctx) { return NpcNameNumber(ReadU16(ctx.record + 2)); }
// Both name columns read the 16-bit codes at offsets 2 and 4 straight from the current record.
// These are the same bytes that fields 3 and 4 of the unit info table show as numbers, so editing
// those numbers changes these names.
std::int32_t UnitInfoGuardName(const FieldContext& ctx) { return NpcNameNumber(ReadU16(ctx.record + 4)); }

// A battlefield general's name: its NPC general code sits at offset 496.
std::int64_t BattlefieldGeneralName(const FieldContext& ctx, std::int32_t) {
  // Offset 496 is also field 38 of this table, read at the same 32-bit width, so the name column
  // and the number column always show the same code.
  const std::uint32_t code = ReadU32(ctx.record + 496);
  // Codes past the last NPC general record give -1 instead of a label number: with 895 records,
  // 894 is the highest code accepted and 895 is turned away. The second parameter is not used.
  if (code > kLastNpcCode) return -1;
  return NpcNameNumber(code);
}

// ---- motion records (kind 13), 16 bytes --------------------------------------
// Bytes 0..3 and 15 are bit sets; as whole bytes they are shown in hex and
// change only through their bits.
constexpr FieldDesc kMotion[] = {
    RecNo(),                                                        // 0
    fd::Computed(u"动作", &MotionNumber, Shown::Label, kLabelMotions),        // 1
    fd::Computed(u"对应武将", &MotionPackageOf, Shown::Label, kLabelMotionPackages),  // 2
    Lbl(u"lp0", U8, 0, kLabelHexByte2, No),                         // 3
    Lbl(u"lp1", U8, 1, kLabelHexByte2, No),                         // 4
    Lbl(u"lp2", U8, 2, kLabelHexByte2, No),                         // 5
    Lbl(u"lp3", U8, 3, kLabelHexByte2, No),                         // 6
    Num(u"动作代码", U32, 4),                                       // 7
    Lbl(u"下一动作", U8, 8, kLabelMotions),                         // 8
    Num(u"延迟性", U8, 9),                                          // 9
    Lbl(u"音效种类", U16, 10, kLabelSounds),                        // 10
    Num(u"发动速度", U16, 12),                                      // 11
    Num(u"lpE", U8, 14),                                            // 12
    Lbl(u"lpF", U8, 15, kLabelHexByte2, No),                        // 13
    Bit(u"视角不跟随", 0, 0),                                       // 14
    Bit(u"防御可", 0, 1),                                           // 15
    Bit(u"出招可", 0, 2),                                           // 16
    Bit(u"起跳可", 0, 3),                                           // 17
    Bit(u"自动格档", 0, 4),                                         // 18
    Bit(u"空中动作", 0, 5),                                         // 19
    Bit(u"Flag0_6", 0, 6),                                          // 20
    Bit(u"Flag0_7", 0, 7),                                          // 21
    Bit(u"Flag1_0", 1, 0),                                          // 22
    Bit(u"Flag1_1", 1, 1),                                          // 23
    Bit(u"Flag1_2", 1, 2),                                          // 24
    Bit(u"炎烧可", 1, 3),                                           // 25
    Bit(u"受身可", 1, 4),                                           // 26
    Bit(u"无敌", 1, 5),                                             // 27
    Bit(u"后转", 1, 6),                                             // 28
    Bit(u"左转", 1, 7),                                             // 29
    Bit(u"右转", 2, 0),                                             // 30
    Bit(u"防御视角", 2, 1),                                         // 31
    Bit(u"软招", 2, 2),                                             // 32
    Bit(u"Flag2_3", 2, 3),                                          // 33
    Bit(u"Flag2_4", 2, 4),                                          // 34
    Bit(u"Flag2_5", 2, 5),                                          // 35
    Bit(u"无双可", 2, 6),                                           // 36
    Bit(u"Flag2_7", 2, 7),                                          // 37
    Bit(u"Flag3_0", 3, 0),                                          // 38
    Bit(u"弓箭可", 3, 1),                                           // 39
    Bit(u"Flag3_2", 3, 2),                                          // 40
    Bit(u"马上招式", 3, 3),                                         // 41
    Bit(u"手持弓箭", 3, 4),                                         // 42
    Bit(u"马移动可", 3, 5),                                         // 43
    Bit(u"Flag3_6", 3, 6),                                          // 44
    Bit(u"弓箭视角", 3, 7),                                         // 45
    Bit(u"atk2mot", 15, 0),                                         // 46
    Bit(u"cmnmot", 15, 1),                                          // 47
    Bit(u"playmot", 15, 2),                                         // 48
    Bit(u"悬空可", 15, 3),                                          // 49
    Bit(u"Flag", 15, 4),                                            // 50
    Bit(u"Flag", 15, 5),                                            // 51
    Bit(u"Flag", 15, 6),                                            // 52
    Bit(u"Flag", 15, 7),                                            // 53
    fd::Computed(u"文件偏移", &MotionFileOffset),                   // 54
};
// Fixes the motion table at 55 fields: the record number, two computed columns, eleven byte and
// number fields, 40 bit fields on bytes 0..3 and 15, and the file offset. Adding or removing an
// entry must change this count and the index comments on the rows.
static_assert(std::size(kMotion) == 55);

// ---- attack records (kind 14), 32 bytes --------------------------------------
// Bytes 4..7 are bit sets, shown in hex and changed through their bits.
constexpr FieldDesc kAttack[] = {
    RecNo(),                                                        // 0
    fd::Computed(u"动作", &AttackNumber, Shown::Label, kLabelHexByte),        // 1
    fd::Computed(u"对应武将", &AttackPackageOf, Shown::Label, kLabelMotionPackages),  // 2
    Num(u"按键1", U8, 0),                                           // 3
    Num(u"按键2", U8, 1),                                           // 4
    Num(u"按键3", U8, 2),                                           // 5
    Num(u"按键4", U8, 3),                                           // 6
    Lbl(u"招式性质", U8, 4, kLabelHexByte2, No),                    // 7
    Lbl(u"兵器所需", U8, 5, kLabelHexByte2, No),                    // 8
    Lbl(u"招式类别", U8, 6, kLabelHexByte2, No),                    // 9
    Lbl(u"破防性", U8, 7, kLabelHexByte2, No),                      // 10
    Lbl(u"出招时机", U8, 8, kLabelMotions),                         // 11
    Num(u"收招长短", U8, 9),                                        // 12
    Num(u"左判定位", U8, 10),                                       // 13
    Num(u"右判定位", U8, 11),                                       // 14
    Num(u"威力系数", U8, 12),                                       // 15
    Num(u"判定始值", U8, 13),                                       // 16
    Num(u"判定终值", U8, 14),                                       // 17
    Num(u"lpF", U8, 15),                                            // 18
    Num(u"平移-地", U8, 16),                                        // 19
    Num(u"飞空-地", U8, 17),                                        // 20
    Num(u"状态代码-地", U8, 18),                                    // 21
    Num(u"平移-空", U8, 19),                                        // 22
    Num(u"飞空-空", U8, 20),                                        // 23
    Num(u"状态代码-空", U8, 21),                                    // 24
    Num(u"配音", U8, 22),                                           // 25
    Num(u"配音时间", U8, 23),                                       // 26
    Num(u"打击声", U8, 24),                                         // 27
    Lbl(u"效果代码", U8, 25, kLabelEffects),                        // 28
    Lbl(u"附加玉属性", U8, 26, kLabelOrbs),                         // 29
    Num(u"获得效果", U8, 27),                                       // 30
    Num(u"lp1C", U8, 28),                                           // 31
    Num(u"lp1D", U8, 29),                                           // 32
    Num(u"lp1E", U8, 30),                                           // 33
    Num(u"lp1F", U8, 31),                                           // 34
    Bit(u"C招", 4, 0),                                              // 35
    Bit(u"可拼刀", 4, 1),                                           // 36
    Bit(u"无双", 4, 2),                                             // 37
    Bit(u"真无双", 4, 3),                                           // 38
    Bit(u"S抗", 4, 4),                                              // 39
    Bit(u"冲刺", 4, 5),                                             // 40
    Bit(u"跳斩", 4, 6),                                             // 41
    Bit(u"Flag4_7", 4, 7),                                          // 42
    Bit(u"无双消耗减少", 5, 0),                                     // 43
    Bit(u"Flag5_1", 5, 1),                                          // 44
    Bit(u"马上攻击", 5, 2),                                         // 45
    Bit(u"自带真空", 5, 3),                                         // 46
    Bit(u"Flag5_4", 5, 4),                                          // 47
    Bit(u"Flag5_5", 5, 5),                                          // 48
    Bit(u"Flag5_6", 5, 6),                                          // 49
    Bit(u"隐藏判定线", 5, 7),                                       // 50
    Bit(u"飞龙可", 6, 0),                                           // 51
    Bit(u"附带玉属性", 6, 1),                                       // 52
    Bit(u"效果类招式", 6, 2),                                       // 53
    Bit(u"固定伤害", 6, 3),                                         // 54
    Bit(u"不能致命", 6, 4),                                         // 55
    Bit(u"Flag6_5", 6, 5),                                          // 56
    Bit(u"进化攻击", 6, 6),                                         // 57
    Bit(u"震屏", 6, 7),                                             // 58
    Bit(u"Flag7_0", 7, 0),                                          // 59
    Bit(u"按比例扣血", 7, 1),                                       // 60
    Bit(u"NPC专用", 7, 2),                                          // 61
    Bit(u"防御不能", 7, 3),                                         // 62
    Bit(u"不蓄无双", 7, 4),                                         // 63
    Bit(u"Flag7_5", 7, 5),                                          // 64
    Bit(u"弓箭攻击", 7, 6),                                         // 65
    Bit(u"Flag7_7", 7, 7),                                          // 66
    fd::Computed(u"文件偏移", &AttackFileOffset),                   // 67
};
// Fixes the attack table at 68 fields: the record number, two computed columns, one field for each
// of the 32 bytes, 32 bit fields on bytes 4..7, and the file offset. The index comments on the
// rows depend on this count.
static_assert(std::size(kAttack) == 68);

// ---- weapon table (kind 15), 16 bytes; record n is weapon code n -------------
// Only bytes 1..7 are editable; the others are shown as they are.
constexpr FieldDesc kWeaponTable[] = {
    RecNo(),                                      // 0
    RecLabel(u"名称", kLabelWeapons),             // 1
    Num(u"lp0", U8, 0, No),                       // 2
    Num(u"左手武器", U8, 1),                      // 3
    Num(u"右手武器", U8, 2),                      // 4
    Num(u"连击数", U8, 3),                        // 5
    Num(u"攻击力", U8, 4),                        // 6
    Lbl(u"类型", U8, 5, kLabelGripTypes),         // 7
    Num(u"lp6", U8, 6),                           // 8
    Num(u"lp7", U8, 7),                           // 9
    Num(u"lp8", U8, 8, No),                       // 10
    Num(u"lp9", U8, 9, No),                       // 11
    Num(u"lpA", U8, 10, No),                      // 12
    Num(u"lpB", U8, 11, No),                      // 13
    Num(u"lpC", U8, 12, No),                      // 14
    Num(u"lpD", U8, 13, No),                      // 15
    Num(u"lpE", U8, 14, No),                      // 16
    Num(u"lpF", U8, 15, No),                      // 17
};
// Fixes the weapon table at 18 fields: the record number, the name label, and one field per byte.
// Only the fields for bytes 1..7 lack No, so those are the only ones written back.
static_assert(std::size(kWeaponTable) == 18);

// ---- NPC generals (kind 16), 22 bytes; record n is NPC general code n --------
constexpr FieldDesc kNpcGeneral[] = {
    RecNo(),                                                          // 0
    RecNo(u"名称"),                                                   // 1
    Lbl(u"武将", U16, 0, kLabelPersons, No),                          // 2
    Num(u"lp2", U8, 2),                                               // 3
    Num(u"声音", U8, 3),                                              // 4
    Num(u"3D模型", U8, 4),                                            // 5
    Lbl(u"服装", U8, 5, kLabelCostumeColours),                        // 6
    Lbl(u"MOV序号", U8, 6, kLabelMotionPackages),                     // 7
    Lbl(u"马匹", U8, 7, kLabelHorses),                                // 8
    Num(u"无双", U8, 8),                                              // 9
    Num(u"攻击", U8, 9),                                              // 10
    Num(u"防御", U8, 10),                                             // 11
    Num(u"弓术", U8, 11),                                             // 12
    Num(u"骑术", U8, 12),                                             // 13
    Num(u"速度", U8, 13),                                             // 14
    Num(u"lpE", U8, 14),                                              // 15
    Num(u"跳跃", U8, 15),                                             // 16
    Num(u"出招意识", U8, 16),                                         // 17
    Num(u"lp11", U8, 17),                                             // 18
    Num(u"lp12", U8, 18),                                             // 19
    fd::WithStore(fd::Computed(u"武器", &NpcWeapon, Shown::Label, kLabelWeapons), &StoreNpcWeapon),  // 20
    Lbl(u"附加玉属性", U8, 21, kLabelOrbsWithNone),                   // 21
};
// Fixes the NPC table at 22 fields: two record-number columns, a 16-bit person code over bytes 0
// and 1, seventeen byte fields for bytes 2..18, the weapon built from bytes 19 and 20, and byte
// 21. The weapon field has both a reader and a store, so editing it rewrites both bytes through
// StoreNpcWeapon.
static_assert(std::size(kNpcGeneral) == 22);

// ---- move effects (kind 17), 48 bytes; record n is effect n ------------------
// Every byte is a field of its own; bytes 4..7 are bit sets and also have
// one field per bit.
constexpr FieldDesc kMoveEffect[] = {
    RecNo(),                                          // 0
    RecLabel(u"名称", kLabelEffects),                 // 1
    Num(u"lp0", U8, 0),                               // 2
    Num(u"lp1", U8, 1),                               // 3
    Num(u"lp2", U8, 2),                               // 4
    Num(u"lp3", U8, 3),                               // 5
    Lbl(u"招式性质", U8, 4, kLabelHexByte2),          // 6
    Lbl(u"兵器所需", U8, 5, kLabelHexByte2),          // 7
    Lbl(u"招式类别", U8, 6, kLabelHexByte2),          // 8
    Lbl(u"破防性", U8, 7, kLabelHexByte2),            // 9
    Num(u"lp8", U8, 8),                               // 10
    Num(u"lp9", U8, 9),                               // 11
    Num(u"lpA", U8, 10),                              // 12
    Num(u"lpB", U8, 11),                              // 13
    Num(u"威力系数", U8, 12),                         // 14
    Num(u"判定始值", U8, 13),                         // 15
    Num(u"判定终值", U8, 14),                         // 16
    Num(u"lpF", U8, 15),                              // 17
    Num(u"平移-地", U8, 16),                          // 18
    Num(u"飞空-地", U8, 17),                          // 19
    Num(u"状态代码-地", U8, 18),                      // 20
    Num(u"平移-空", U8, 19),                          // 21
    Num(u"飞空-空", U8, 20),                          // 22
    Num(u"状态代码-空", U8, 21),                      // 23
    Num(u"配音", U8, 22),                             // 24
    Num(u"配音时间", U8, 23),                         // 25
    Num(u"lp18", U8, 24),                             // 26
    Num(u"lp19", U8, 25),                             // 27
    Lbl(u"附加玉属性", U8, 26, kLabelOrbs),           // 28
    Num(u"lp1B", U8, 27),                             // 29
    Num(u"lp1C", U8, 28),                             // 30
    Num(u"lp1D", U8, 29),                             // 31
    Num(u"lp1E", U8, 30),                             // 32
    Num(u"lp1F", U8, 31),                             // 33
    Lbl(u"lp20", U8, 32, kLabelHexByte2),             // 34
    Lbl(u"lp21", U8, 33, kLabelHexByte2),             // 35
    Num(u"lp22", U8, 34),                             // 36
    Num(u"lp23", U8, 35),                             // 37
    Num(u"lp24", U8, 36),                             // 38
    Num(u"lp25", U8, 37),                             // 39
    Num(u"lp26", U8, 38),                             // 40
    Num(u"lp27", U8, 39),                             // 41
    Num(u"lp28", U8, 40),                             // 42
    Num(u"lp29", U8, 41),                             // 43
    Num(u"lp2A", U8, 42),                             // 44
    Lbl(u"下一特效", U8, 43, kLabelEffects),          // 45
    Num(u"lp2C", U8, 44),                             // 46
    Num(u"lp2D", U8, 45),                             // 47
    Num(u"lp2E", U8, 46),                             // 48
    Num(u"lp2F", U8, 47),                             // 49
    Bit(u"C招", 4, 0),                                // 50
    Bit(u"可拼刀", 4, 1),                             // 51
    Bit(u"无双", 4, 2),                               // 52
    Bit(u"真无双", 4, 3),                             // 53
    Bit(u"S抗", 4, 4),                                // 54
    Bit(u"冲刺", 4, 5),                               // 55
    Bit(u"跳斩", 4, 6),                               // 56
    Bit(u"Flag4_7", 4, 7),                            // 57
    Bit(u"Flag5_0", 5, 0),                            // 58
    Bit(u"Flag5_1", 5, 1),                            // 59
    Bit(u"马上攻击", 5, 2),                           // 60
    Bit(u"Flag5_3", 5, 3),                            // 61
    Bit(u"Flag5_4", 5, 4),                            // 62
    Bit(u"Flag5_5", 5, 5),                            // 63
    Bit(u"Flag5_6", 5, 6),                            // 64
    Bit(u"Flag5_7", 5, 7),                            // 65
    Bit(u"Flag6_0", 6, 0),                            // 66
    Bit(u"附带玉属性", 6, 1),                         // 67
    Bit(u"效果类招式", 6, 2),                         // 68
    Bit(u"固定伤害", 6, 3),                           // 69
    Bit(u"不能致命", 6, 4),                           // 70
    Bit(u"Flag6_5", 6, 5),                            // 71
    Bit(u"Flag6_6", 6, 6),                            // 72
    Bit(u"Flag6_7", 6, 7),                            // 73
    Bit(u"Flag7_0", 7, 0),                            // 74
    Bit(u"按比例扣血", 7, 1),                         // 75
    Bit(u"Flag7_2", 7, 2),                            // 76
    Bit(u"防御不能", 7, 3),                           // 77
    Bit(u"Flag7_4", 7, 4),                            // 78
    Bit(u"Flag7_5", 7, 5),                            // 79
    Bit(u"弓箭攻击", 7, 6),                           // 80
    Bit(u"Flag7_7", 7, 7),                            // 81
};
// Fixes the move-effect table at 82 fields: the record number, the name label, 48 byte fields and
// 32 bit fields on bytes 4..7. Here the bit-set bytes have no No mark, so they can be edited both
// as whole bytes and bit by bit.
static_assert(std::size(kMoveEffect) == 82);

// ---- unit placements (kinds 18 and 20), 16 bytes ------------------------------
constexpr FieldDesc kUnitPlacement[] = {
    RecNo(),                                                              // 0
    RecNo(u""),                                                           // 1
    Num(u"部队序号", U8, 0),                                              // 2
    Num(u"lp1", U8, 1),                                                   // 3
    Num(u"X坐标", U16, 2),                                                // 4
    Num(u"Y坐标", U16, 4),                                                // 5
    Num(u"lp6", U8, 6),                                                   // 6
    Num(u"lp7", U8, 7),                                                   // 7
    Num(u"lp8", U8, 8),                                                   // 8
    Num(u"lp9", U8, 9),                                                   // 9
    Num(u"lpA", U8, 10),                                                  // 10
    Num(u"所属部队", U8, 11),                                             // 11
    Num(u"lpC", U8, 12),                                                  // 12
    Flag(u"隐藏", 13),                                                    // 13
    Num(u"lpE", U8, 14),                                                  // 14
    Lbl(u"掉落物品", U8, 15, kLabelDroppedItems),                         // 15
    fd::Computed(u"部队主将", &UnitLeader, Shown::Label, kLabelPersons),  // 16
};
// Fixes the placement table at 17 fields: two record-number columns, fourteen fields covering
// bytes 0..15 with X and Y as 16-bit values at offsets 2 and 4, and the computed leader. Kinds 18
// and 20 both use this one table.
static_assert(std::size(kUnitPlacement) == 17);

// ---- unit info (kinds 19 and 21), 16 bytes ------------------------------------
constexpr FieldDesc kUnitInfo[] = {
    RecNo(),                                                                      // 0
    RecNo(u""),                                                                   // 1
    Num(u"HP", U16, 0),                                                           // 2
    Num(u"主将代码", U16, 2),                                                     // 3
    Num(u"护卫代码", U16, 4),                                                     // 4
    Num(u"护卫数量", U8, 6),                                                      // 5
    Num(u"身份", U8, 7),                                                          // 6
    Num(u"lp8", U8, 8),                                                           // 7
    Num(u"lp9", U8, 9),                                                           // 8
    Num(u"攻防附加值", U8, 10),                                                   // 9
    Num(u"士气", U8, 11),                                                         // 10
    Num(u"lpC", U8, 12),                                                          // 11
    Num(u"lpD", U8, 13),                                                          // 12
    Num(u"lpE", U8, 14),                                                          // 13
    Num(u"lpF", U8, 15),                                                          // 14
    fd::Computed(u"主将姓名", &UnitInfoLeaderName, Shown::Label, kLabelPersons),  // 15
    fd::Computed(u"护卫姓名", &UnitInfoGuardName, Shown::Label, kLabelPersons),   // 16
};
// Fixes the unit info table at 17 fields: two record-number columns, three 16-bit values at
// offsets 0, 2 and 4, ten byte fields for bytes 6..15, and the two computed name columns. Kinds 19
// and 21 share it.
static_assert(std::size(kUnitInfo) == 17);

// ---- battlefield generals (kind 22), 704 bytes of the game's memory -----------
// Speed, 0x28C and jump have columns but no storage the editor touches.
constexpr FieldDesc kBattlefieldGeneral[] = {
    RecNo(),                                                                        // 0
    fd::WithLabelCode(RecLabel(u"姓名", kLabelPersons), &BattlefieldGeneralName),   // 1
    Num(u"体力", U16, 624),                                                         // 2
    Num(u"当前体力", U16, 626),                                                     // 3
    Num(u"上次体力", U16, 628),                                                     // 4
    Num(u"无双", U16, 630),                                                         // 5
    Num(u"当前无双", U16, 632),                                                     // 6
    Num(u"攻击", U16, 634),                                                         // 7
    Num(u"防御", U16, 636),                                                         // 8
    Num(u"弓攻", U16, 638),                                                         // 9
    Num(u"弓防", U16, 640),                                                         // 10
    Num(u"骑攻", U16, 642),                                                         // 11
    Num(u"骑防", U16, 644),                                                         // 12
    fd::Zero(u"速度"),                                                              // 13
    fd::Zero(u"lp28C"),                                                             // 14
    fd::Zero(u"跳跃"),                                                              // 15
    Num(u"蓄力", U32, 672),                                                         // 16
    Num(u"运气", U16, 676),                                                         // 17
    Num(u"无增", U16, 678),                                                         // 18
    Num(u"玉", U8, 680),                                                            // 19
    Num(u"弓术", U8, 681),                                                          // 20
    Num(u"骑术", U8, 682),                                                          // 21
    Num(u"lp1E0", U8, 480),                                                         // 22
    Num(u"lp1E1", U8, 481),                                                         // 23
    Num(u"lp1E2", U8, 482),                                                         // 24
    Num(u"模型", U8, 483),                                                          // 25
    Num(u"模型序号", U8, 484),                                                      // 26
    Num(u"lp1E5", U8, 485),                                                         // 27
    Num(u"lp1E6", U8, 486),                                                         // 28
    Num(u"服装", U8, 487),                                                          // 29
    Num(u"lp1E8", U8, 488),                                                         // 30
    Num(u"lp1E9", U8, 489),                                                         // 31
    Num(u"lp1EA", U8, 490),                                                         // 32
    Num(u"lp1EB", U8, 491),                                                         // 33
    Num(u"lp1EC", U8, 492),                                                         // 34
    Num(u"lp1ED", U8, 493),                                                         // 35
    Num(u"lp1EE", U8, 494),                                                         // 36
    Num(u"lp1EF", U8, 495),                                                         // 37
    Num(u"NPC武将序号", U32, 496),                                                  // 38
    Num(u"lp1F4", U16, 500),                                                        // 39
    Num(u"马匹", U16, 502),                                                         // 40
    Lbl(u"武器", U16, 504, kLabelWeapons),                                          // 41
    Lbl(u"武器重量", U8, 506, kLabelWeights),                                       // 42
    Num(u"lp1FB", U8, 507),                                                         // 43
    Num(u"lp1FC", U8, 508),                                                         // 44
    Num(u"lp1FD", U8, 509),                                                         // 45
    Num(u"lp1FE", U16, 510),                                                        // 46
    Num(u"lp200", U32, 512),                                                        // 47
};
// Fixes the battlefield general table at 48 fields. The columns are in display order, not offset
// order: the values at 624..682 come first, and then the bytes and values at 480..515. Every
// offset ends below 704, the record size of this kind.
static_assert(std::size(kBattlefieldGeneral) == 48);

}  // namespace

// Each accessor returns a span over a table with static storage, so the span stays valid for the
// whole run. Callers see the fields in the order and at the indices given in the row comments
// above.
std::span<const FieldDesc> Motion() { return kMotion; }
std::span<const FieldDesc> Attack() { return kAttack; }
std::span<const FieldDesc> WeaponTable() { return kWeaponTable; }
std::span<const FieldDesc> NpcGeneral() { return kNpcGeneral; }
std::span<const FieldDesc> MoveEffect() { return kMoveEffect; }
// The placement kinds 18 and 20 get the same span here. Only UnitLeader tells them apart, through
// ctx.kind, when it picks the unit table to read.
std::span<const FieldDesc> UnitPlacement() { return kUnitPlacement; }
std::span<const FieldDesc> UnitInfo() { return kUnitInfo; }
// The offsets of this table point into the 704-byte record of a battlefield general rather than
// into an archive record, so every offset added to it must stay inside those 704 bytes.
std::span<const FieldDesc> BattlefieldGeneral() { return kBattlefieldGeneral; }

}  // namespace drennik::field_tables
