#include "DemoArchive.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "DemoRandom.h"
#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "model/GameDataMgr.h"
#include "sources/LinkdataArchive.h"
#include "sources/TextCodec.h"

namespace drennik::demo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One stream per part of the archive, so that changing how one part is
// filled leaves the bytes of the others alone.
constexpr std::uint64_t kSeedFiller = 0x44524E4B46494C4Cull;
constexpr std::uint64_t kSeedPackages = 0x44524E4B42504B30ull;
constexpr std::uint64_t kSeedBattlefields = 0x44524E4B42544C46ull;
constexpr std::uint64_t kSeedNpcGenerals = 0x44524E4B4E504347ull;
constexpr std::uint64_t kSeedWeapons = 0x44524E4B5750544Eull;
constexpr std::uint64_t kSeedMoveEffects = 0x44524E4B4D564546ull;

constexpr std::uint32_t kPlayable = 48;          // NPC records and packages 0..47
constexpr std::uint32_t kPersonRows = 430;       // rows of the persons table
// 7520: the end of the ATK records
constexpr std::uint32_t kAtkTableEnd = kAtkTableOffset + kAtkPerPackage * kAtkRecordSize;
constexpr std::uint32_t kPackageSizeWordA = 20;
constexpr std::uint32_t kPackageSizeWordB = 24;
constexpr std::uint32_t kPackageSizeWordC = 28;
constexpr std::uint32_t kUnitTableSlots = 328;   // in the sub-header: four table offsets
constexpr std::uint32_t kSubHeaderBytes = kUnitTableSlots + 16;
constexpr std::uint8_t kNoDroppedItem = 106;     // dropped-item row "无"
constexpr std::uint8_t kNoNpcOrb = 4;            // orb row "无" of NPC generals
constexpr std::uint32_t kWeaponKinds = 57;       // 228 weapon codes, four levels each

std::uint8_t U8(std::uint32_t v) { return static_cast<std::uint8_t>(v); }

void Put32(Bytes& b, std::uint32_t v) {
  const std::size_t at = b.size();
  b.resize(at + 4);
  WriteU32(b.data() + at, v);
}

void Align4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// A byte whose bit k is set with the chance percent[k].
std::uint8_t FlagByte(DemoRandom& rng, const std::array<std::uint8_t, 8>& percent) {
  std::uint8_t v = 0;
  for (unsigned k = 0; k < 8; ++k)
    if (rng.Chance(percent[k])) v = U8(v | (1u << k));
  return v;
}

// Mostly small values, now and then anything up to `hi`.
std::uint8_t SmallByte(DemoRandom& rng, std::uint32_t usual, std::uint32_t hi = 255) {
  return U8(rng.Chance(85) ? rng.Range(0, usual) : rng.Range(0, hi));
}

void FillRandom(DemoRandom& rng, std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = U8(rng.Next());
}

// ---- motion packages -----------------------------------------------------------

void FillMovRecord(DemoRandom& rng, std::uint8_t* r, std::uint32_t motion) {
  r[0] = FlagByte(rng, {10, 45, 35, 30, 5, 15, 3, 3});
  r[1] = FlagByte(rng, {5, 5, 5, 10, 25, 8, 6, 6});
  r[2] = FlagByte(rng, {6, 10, 12, 3, 3, 3, 15, 2});
  r[3] = FlagByte(rng, {3, 10, 3, 12, 5, 8, 2, 5});
  // Most motions play their own animation; some borrow another one.
  WriteU32(r + 4, rng.Chance(70) ? motion : rng.Range(0, 255));
  r[8] = U8(rng.Chance(55) ? 0 : rng.Range(0, 255));  // next motion
  r[9] = SmallByte(rng, 30);                           // delay
  WriteU16(r + 10, rng.Chance(55) ? 0 : rng.Range(1, 49));  // sound
  WriteU16(r + 12, rng.Chance(80) ? rng.Range(0, 60) : rng.Range(61, 255));  // start-up speed
  r[14] = SmallByte(rng, 16);
  r[15] = FlagByte(rng, {20, 25, 15, 10, 3, 2, 2, 1});
}

void FillAtkRecord(DemoRandom& rng, std::uint8_t* r) {
  // Button sequences: one to four presses of the six buttons, rarely a
  // special code.
  const std::uint32_t presses = rng.Range(1, 4);
  for (std::uint32_t i = 0; i < 4; ++i)
    r[i] = i < presses ? U8(rng.Chance(95) ? rng.Range(1, 6) : rng.Range(7, 255)) : 0;
  r[4] = FlagByte(rng, {20, 30, 10, 4, 10, 8, 8, 2});
  r[5] = FlagByte(rng, {5, 3, 10, 6, 2, 2, 2, 5});
  r[6] = FlagByte(rng, {5, 8, 6, 3, 4, 2, 4, 6});
  r[7] = FlagByte(rng, {2, 3, 5, 6, 4, 2, 6, 1});
  r[8] = U8(rng.Range(0, 255));               // motion used
  r[9] = U8(rng.Range(4, 60));                // recovery
  r[10] = U8(rng.Range(0, 40));               // left hit position
  r[11] = U8(rng.Range(0, 40));               // right hit position
  r[12] = U8(rng.Chance(90) ? rng.Range(10, 120) : rng.Range(121, 255));  // power
  r[13] = U8(rng.Range(0, 40));               // hit window start
  r[14] = U8(r[13] + rng.Range(1, 30));       // hit window end
  r[15] = SmallByte(rng, 10);
  r[16] = U8(rng.Range(0, 100));              // push, ground
  r[17] = U8(rng.Chance(60) ? 0 : rng.Range(1, 120));  // launch, ground
  r[18] = U8(rng.Range(0, 40));               // state code, ground
  r[19] = U8(rng.Range(0, 100));
  r[20] = U8(rng.Chance(50) ? 0 : rng.Range(1, 120));
  r[21] = U8(rng.Range(0, 40));
  r[22] = U8(rng.Chance(40) ? 0 : rng.Range(1, 80));   // voice
  r[23] = U8(rng.Range(0, 60));               // voice timing
  r[24] = U8(rng.Range(0, 30));               // hit sound
  r[25] = U8(rng.Chance(50) ? 0 : rng.Range(1, 255));  // effect
  r[26] = U8(rng.Range(0, 3));                // orb
  r[27] = SmallByte(rng, 20);
  for (int i = 28; i < 32; ++i) r[i] = SmallByte(rng, 8);
}

// A motion package: the 32-byte header, 256 MOV and 106 ATK records (the
// motions and attacks a general does not use are zero), then data the
// editor carries along. The loaded size is the first non-zero size word;
// most packages give it in word A, some in B, a few only in C, and the words
// after it may hold other sizes. Some entries are longer than the package.
Bytes BuildPackage(DemoRandom& rng, int slot) {
  const std::uint32_t extra = slot == 48 ? 0 : 4 * rng.Range(0, 1120);  // 7520..12000
  const std::uint32_t loaded = kAtkTableEnd + extra;
  const std::uint32_t trailing = rng.Chance(35) ? rng.Range(1, 3000) : 0;
  Bytes p(loaded + trailing);

  WriteU32(p.data(), kPackageMagic);
  WriteU32(p.data() + 4, kPackageVersion);
  WriteU32(p.data() + 8, rng.Range(1, 0xFFFF));
  WriteU32(p.data() + 12, kPackageHeaderSize);
  WriteU32(p.data() + 16, kAtkTableOffset);
  std::uint32_t a = loaded, b = 0, c = 0;
  if (slot % 21 == 10) {  // 10, 31, 52, 73
    a = 0;
    c = loaded;
  } else if (slot % 5 == 2) {
    a = 0;
    b = loaded;
    c = rng.Chance(50) ? kAtkTableEnd : 0;
  } else {
    b = rng.Chance(50) ? extra : 0;
    c = rng.Chance(30) ? kAtkTableEnd : 0;
  }
  WriteU32(p.data() + kPackageSizeWordA, a);
  WriteU32(p.data() + kPackageSizeWordB, b);
  WriteU32(p.data() + kPackageSizeWordC, c);

  const std::uint32_t motions = rng.Range(140, kMovPerPackage);
  for (std::uint32_t i = 0; i < motions; ++i)
    FillMovRecord(rng, p.data() + kMovTableOffset + kMovRecordSize * i, i);
  const std::uint32_t attacks = rng.Range(60, kAtkPerPackage);
  for (std::uint32_t k = 0; k < attacks; ++k) FillAtkRecord(rng, p.data() + kAtkTableOffset + kAtkRecordSize * k);

  // The data after the attacks: word tables of small values with runs of
  // zeros between them.
  for (std::size_t at = kAtkTableEnd; at + 4 <= loaded; at += 4) {
    if (rng.Chance(25)) continue;
    WriteU32(p.data() + at, rng.Chance(80) ? rng.Range(0, 2000) : rng.Next());
  }
  FillRandom(rng, p.data() + loaded, trailing);
  return p;
}

// ---- battlefields ----------------------------------------------------------------

constexpr std::array<std::u16string_view, 50> kNames = {
    u"趙雲", u"關羽", u"張飛", u"諸葛亮", u"劉備", u"馬超", u"黃忠", u"姜維", u"魏延", u"龐統",
    u"關平", u"夏侯惇", u"典韋", u"許褚", u"曹操", u"夏侯淵", u"張遼", u"司馬懿", u"徐晃", u"張郃",
    u"曹仁", u"曹丕", u"龐德", u"周瑜", u"陸遜", u"太史慈", u"孫堅", u"孫權", u"呂蒙", u"甘寧",
    u"黃蓋", u"孫策", u"周泰", u"凌統", u"呂布", u"董卓", u"袁紹", u"張角", u"孟獲", u"華雄",
    u"顏良", u"文醜", u"高順", u"陳宮", u"于禁", u"樂進", u"李典", u"程普", u"韓當", u"魯肅",
};

constexpr std::array<std::u16string_view, 26> kPlaces = {
    u"虎牢關", u"汜水關", u"官渡", u"赤壁", u"長阪坡", u"合肥", u"樊城", u"夷陵", u"五丈原",
    u"定軍山", u"街亭", u"成都", u"漢中", u"濡須口", u"下邳", u"許昌", u"建業", u"長安",
    u"新野", u"宛城", u"壽春", u"潼關", u"白帝城", u"麥城", u"陳倉", u"天水",
};

// Text templates: {A} and {B} are generals, {P} a place; '^' stands for ESC.
// The game's texts carry colour changes (ESC 'C' and a colour number),
// colour resets (ESC 'R'), printf-style slots the game fills in ("%s",
// "%d") and an '@' after which the text is not scanned for them.
constexpr std::array<std::u16string_view, 18> kMessages = {
    u"我軍主將{A}出陣了！",
    u"敵軍的援軍到達了",
    u"^C3{A}^R的部隊抵達了{P}",
    u"敵將^C1{A}^R被擊退了！",
    u"我軍總大將{A}陷入危機！",
    u"敵軍的兵糧庫被燒毀了",
    u"{P}的城門打開了！",
    u"伏兵出現了！",
    u"{A}擊破了%d名敵兵！",
    u"獲得了%s！",
    u"敵軍總大將{A}開始撤退了",
    u"^C2{A}^R撤退了……@{B}率領的部隊正在殿後",
    u"敵軍的援軍到達了！@^C1{B}^R的部隊正在接近",
    u"{A}的部隊佔領了據點",
    u"剩餘時間%d分鐘",
    u"^C4{A}^R加入了戰鬥！",
    u"我軍據點被攻陷了！",
    u"{A}投降了@se012",
};

constexpr std::array<std::u16string_view, 16> kDialogues = {
    u"^C2{A}^R：「{B}，你的首級我要定了！」",
    u"{A}：「哼，區區{B}，何足掛齒！」",
    u"{A}：「全軍聽令，隨我殺入敵陣！」",
    u"{A}：「援軍還沒到嗎？」",
    u"{A}：「可惡……全軍撤退！」",
    u"^C3{A}^R：「主公，請速速撤退！」",
    u"{A}：「此戰若勝，天下可定。」",
    u"{A}：「{P}絕不讓給你們！」",
    u"{A}：「{B}大人，末將前來助陣！」",
    u"{A}：「%s，拿命來！」",
    u"{A}：「已經擊破%d人了嗎……不愧是{B}。」",
    u"{A}：「點火！燒毀敵軍的兵糧！」",
    u"{A}：「我乃{A}，誰敢與我一戰！」",
    u"{A}：「中計了！有伏兵！」@{B}：「哈哈哈，{A}，你已無路可逃！」",
    u"{A}：「{P}的城門已經打開了，全軍進攻！」",
    u"^C5{A}^R：「天命在我！」@vo_023",
};

std::uint32_t Count(std::size_t n) { return static_cast<std::uint32_t>(n); }
// A random index below n (n > 0).
std::uint32_t Index(DemoRandom& rng, std::size_t n) { return rng.Range(0, Count(n) - 1); }

std::u16string Fill(std::u16string_view pattern, std::u16string_view a, std::u16string_view b,
                    std::u16string_view place) {
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}') {
      const char16_t key = pattern[i + 1];
      out += key == u'A' ? a : key == u'B' ? b : place;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Appends the NUL-terminated game text of a filled template: '^' becomes
// ESC, other ASCII characters are copied as they are, and runs of Chinese
// text are encoded as Big5. A run that does not come back unchanged from
// Big5 has a character the code page lacks: that is an error, never a '?'.
bool AppendGameText(Bytes& out, std::u16string_view text, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] < 0x80) {
      out.push_back(text[i] == u'^' ? std::uint8_t{0x1B} : U8(text[i]));
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] >= 0x80) ++end;
    const std::u16string_view run = text.substr(i, end - i);
    std::string big5(run.size() * 2 + 4, '\0');
    big5.resize(EncodeCodePage(kCodePageBig5, run, big5.data(), big5.size()));
    if (big5.empty() || DecodeCodePage(kCodePageBig5, big5.data(), big5.size()) != run) {
      error = "battlefield text \"" + Utf16ToUtf8(run) + "\" does not convert to Big5";
      return false;
    }
    out.insert(out.end(), big5.begin(), big5.end());
    i = end;
  }
  out.push_back(0);
  return true;
}

// A MessageTable at the end of `e`: a count, the offsets of the strings
// (from the table's start), then the strings.
bool AppendMessageTable(DemoRandom& rng, Bytes& e, std::uint32_t count, bool dialogue, std::string& error) {
  Align4(e);
  const std::size_t table = e.size();
  Put32(e, count);
  e.resize(e.size() + 4 * static_cast<std::size_t>(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    WriteU32(e.data() + table + 4 + 4 * i, static_cast<std::uint32_t>(e.size() - table));
    // Two different generals: the second is a step of 1..49 names further on.
    const std::uint32_t first = Index(rng, kNames.size());
    const std::uint32_t second = (first + rng.Range(1, Count(kNames.size()) - 1)) % Count(kNames.size());
    const std::u16string_view place = kPlaces[Index(rng, kPlaces.size())];
    // Every battle opens with its commander's entrance.
    const std::u16string_view pattern =
        dialogue ? kDialogues[Index(rng, kDialogues.size())]
                 : (i == 0 ? kMessages[0] : kMessages[1 + Index(rng, kMessages.size() - 1)]);
    if (!AppendGameText(e, Fill(pattern, kNames[first], kNames[second], place), error)) return false;
  }
  return true;
}

// Unit info: life, leader and bodyguards (NPC general codes), then the
// unit's strength. The first unit of a side is led by one of the generals.
void FillUnitInfo(DemoRandom& rng, std::uint8_t* r, std::uint32_t unit) {
  WriteU16(r, rng.Range(100, 800));
  const std::uint32_t leader =
      unit == 0 && rng.Chance(70) ? rng.Range(0, kPlayable - 1) : rng.Range(kPlayable, kNpcGeneralRecords - 1);
  WriteU16(r + 2, leader);
  WriteU16(r + 4, rng.Range(kPersonRows, kNpcGeneralRecords - 1));  // the generic soldiers' records
  r[6] = U8(rng.Range(0, 8));    // bodyguards
  r[7] = U8(unit == 0 ? 0 : rng.Range(1, 10));  // rank
  r[8] = SmallByte(rng, 3);
  r[9] = SmallByte(rng, 3);
  r[10] = U8(rng.Range(0, 30));  // attack and defence bonus
  r[11] = U8(rng.Range(30, 100));  // morale
  for (int i = 12; i < 16; ++i) r[i] = SmallByte(rng, 5);
}

// Unit placement: which unit (a record of the same side's info table), where
// it stands, whether it starts hidden and what it drops.
void FillUnitPlacement(DemoRandom& rng, std::uint8_t* r, std::uint32_t infoCount, std::uint32_t count) {
  r[0] = U8(rng.Range(0, infoCount - 1));
  r[1] = U8(rng.Range(0, 3));
  WriteU16(r + 2, rng.Range(0, 2000));
  WriteU16(r + 4, rng.Range(0, 2000));
  r[6] = U8(rng.Range(0, 7));    // facing
  r[7] = SmallByte(rng, 20);
  r[8] = SmallByte(rng, 4);
  r[9] = SmallByte(rng, 4);
  r[10] = SmallByte(rng, 10);
  r[11] = U8(rng.Chance(40) ? 0xFF : rng.Range(0, count - 1));  // unit it belongs to
  r[12] = SmallByte(rng, 4);
  r[13] = rng.Chance(15) ? 1 : 0;  // hidden until an event
  r[14] = SmallByte(rng, 10);
  r[15] = rng.Chance(70) ? kNoDroppedItem : U8(rng.Range(0, kNoDroppedItem - 1));
}

// A battlefield entry: a header whose words 1, 3 and 4 point at the
// sub-header and the two MessageTables, the sub-header with the offsets of
// the four unit tables at +328, the unit tables and the texts. The order of
// tables and texts varies between battlefields, as it does in the game.
bool BuildBattlefield(DemoRandom& rng, std::uint32_t b, Bytes& e, std::string& error) {
  const std::uint32_t h = rng.Chance(50) ? 64 : 128;
  e.assign(h, 0);
  WriteU32(e.data(), 5);
  WriteU32(e.data() + 4, h);
  WriteU32(e.data() + 8, b);
  WriteU32(e.data() + 20, rng.Range(30, 90) * 60);  // time limit in seconds
  for (std::uint32_t at = 24; at < h; at += 4)
    if (rng.Chance(50)) WriteU32(e.data() + at, rng.Range(0, 100));

  // Sub-header: map settings (pairs of positions and small values), then
  // the unit table offsets and a few more words.
  e.resize(h + kSubHeaderBytes, 0);
  for (std::uint32_t at = h; at < h + kUnitTableSlots; at += 4) {
    WriteU16(e.data() + at, rng.Chance(60) ? rng.Range(0, 2000) : 0);
    WriteU16(e.data() + at + 2, rng.Chance(50) ? rng.Range(0, 16) : 0);
  }
  for (std::uint32_t i = rng.Range(0, 6); i > 0; --i) Put32(e, rng.Range(0, 255));

  std::array<std::uint32_t, 4> counts{};
  counts[1] = rng.Range(5, 40);  // ally unit info
  counts[3] = rng.Range(5, 40);  // enemy unit info
  counts[0] = rng.Range(5, 40);  // ally placements
  counts[2] = rng.Range(5, 40);  // enemy placements

  auto units = [&]() {
    static constexpr std::array<std::array<int, 4>, 3> kOrders = {{{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}}};
    for (int t : kOrders[rng.Range(0, 2)]) {
      for (std::uint32_t gap = rng.Range(0, 2); gap > 0; --gap) Put32(e, rng.Range(0, 0xFFFF));
      WriteU32(e.data() + h + kUnitTableSlots + 4 * t, static_cast<std::uint32_t>(e.size() - h));
      const auto u = static_cast<std::size_t>(t);
      Put32(e, counts[u]);
      const std::size_t records = e.size();
      e.resize(records + kUnitRecordSize * counts[u], 0);
      for (std::uint32_t n = 0; n < counts[u]; ++n) {
        std::uint8_t* r = e.data() + records + kUnitRecordSize * n;
        if (t % 2)
          FillUnitInfo(rng, r, n);
        else
          FillUnitPlacement(rng, r, counts[u + 1], counts[u]);
      }
    }
  };
  auto texts = [&]() {
    Align4(e);
    WriteU32(e.data() + 12, static_cast<std::uint32_t>(e.size()));
    if (!AppendMessageTable(rng, e, rng.Range(5, 15), false, error)) return false;
    Align4(e);
    WriteU32(e.data() + 16, static_cast<std::uint32_t>(e.size()));
    return AppendMessageTable(rng, e, rng.Range(5, 25), true, error);
  };
  if (rng.Chance(40)) {
    if (!texts()) return false;
    units();
  } else {
    units();
    if (!texts()) return false;
  }
  Align4(e);
  for (std::uint32_t i = rng.Range(0, 12); i > 0; --i) Put32(e, rng.Chance(50) ? 0 : rng.Range(0, 0xFFFF));
  return true;
}

// ---- the fixed tables --------------------------------------------------------------

// NPC generals: records 0..47 are the playable generals with their own
// person, voice, model, package and weapon; then every officer once; the
// rest are the officers' further appearances and the generic soldiers.
Bytes BuildNpcGenerals(DemoRandom& rng) {
  Bytes t(kNpcGeneralTableBytes);
  for (std::uint32_t n = 0; n < kNpcGeneralRecords; ++n) {
    std::uint8_t* r = t.data() + kNpcGeneralRecordSize * n;
    const bool playable = n < kPlayable;
    const std::uint32_t person = n < kPersonRows ? n : rng.Range(kPlayable, kPersonRows - 1);
    WriteU16(r, person);
    r[2] = SmallByte(rng, 3);
    r[3] = U8(playable ? n : rng.Range(kPlayable, 69));        // voice
    r[4] = U8(playable ? n : rng.Range(kPlayable, 90));        // 3D model
    r[5] = U8(rng.Range(0, 5));                                // costume
    r[6] = U8(playable ? n : rng.Chance(80) ? rng.Range(kPlayable, 84) : rng.Range(0, kPlayable - 1));
    r[7] = U8(rng.Chance(60) ? 0 : rng.Range(1, 15));           // horse
    const std::uint32_t lo = playable ? 120 : 30;
    const std::uint32_t hi = playable ? 230 : 170;
    for (int i = 8; i < 11; ++i) r[i] = U8(rng.Range(lo, hi));  // musou, attack, defence
    r[11] = U8(rng.Range(10, 160));                             // archery
    r[12] = U8(rng.Range(10, 160));                             // riding
    r[13] = U8(rng.Range(80, 240));                             // speed
    r[14] = U8(rng.Range(0, 128));
    r[15] = U8(rng.Range(60, 160));                             // jump
    r[16] = U8(rng.Range(10, 200));                             // attack tendency
    r[17] = SmallByte(rng, 10);
    r[18] = SmallByte(rng, 10);
    r[19] = U8(playable ? n : rng.Range(kPlayable, kWeaponKinds - 1));  // weapon kind
    r[20] = U8(rng.Range(0, 3));                                         // weapon level
    r[21] = rng.Chance(80) ? kNoNpcOrb : U8(rng.Range(0, 3));
  }
  return t;
}

// Weapons: record n is weapon code n, four levels per weapon kind; better
// levels hit harder and combo longer. The entry carries 64 bytes more than
// the 228 records.
Bytes BuildWeapons(DemoRandom& rng) {
  Bytes t(kWeaponTableEntrySize);
  for (std::uint32_t n = 0; n < kWeaponTableRecords; ++n) {
    std::uint8_t* r = t.data() + 16 * n;
    const std::uint32_t kind = n / 4;
    const std::uint32_t level = n % 4;
    r[0] = U8(kind);
    const std::uint32_t model = std::min<std::uint32_t>(2 * kind + (level == 3 ? 1 : 0), 253);
    const bool twoHanded = kind % 5 == 1;
    r[1] = U8(twoHanded ? model : 254);  // 254: nothing in the left hand
    r[2] = U8(model);
    r[3] = U8(4 + std::min<std::uint32_t>(level, 2) + (rng.Chance(20) ? 1 : 0));
    r[4] = U8(std::min<std::uint32_t>(40, 8 + 8 * level + rng.Range(0, 6)));
    r[5] = U8(kind % 6);  // grip type
    r[6] = SmallByte(rng, 4);
    r[7] = SmallByte(rng, 4);
    for (int i = 8; i < 16; ++i) r[i] = rng.Chance(60) ? 0 : U8(rng.Range(0, 255));
  }
  FillRandom(rng, t.data() + kWeaponTableBytes, kWeaponTableEntrySize - kWeaponTableBytes);
  return t;
}

// Move effects: 256 records of 48 bytes, the last few unused (zero).
Bytes BuildMoveEffects(DemoRandom& rng) {
  Bytes t(kMoveEffectTableBytes);
  const std::uint32_t used = 232;
  for (std::uint32_t n = 0; n < used; ++n) {
    std::uint8_t* r = t.data() + 48 * n;
    for (int i = 0; i < 4; ++i) r[i] = SmallByte(rng, 16);
    r[4] = FlagByte(rng, {20, 30, 10, 4, 10, 8, 8, 2});
    r[5] = FlagByte(rng, {5, 3, 10, 6, 2, 2, 2, 5});
    r[6] = FlagByte(rng, {5, 8, 6, 3, 4, 2, 4, 6});
    r[7] = FlagByte(rng, {2, 3, 5, 6, 4, 2, 6, 1});
    for (int i = 8; i < 48; ++i) r[i] = SmallByte(rng, 60);
    r[12] = U8(rng.Range(10, 150));  // power
    r[13] = U8(rng.Range(0, 40));
    r[14] = U8(r[13] + rng.Range(1, 30));
    r[26] = U8(rng.Range(0, 3));    // orb
    r[43] = U8(rng.Chance(70) ? 0 : rng.Range(1, 255));  // next effect
  }
  return t;
}

// ---- filler ----------------------------------------------------------------------

// The entries the editor does not read: mostly small, now and then empty or
// a few kilobytes long, so that the archive stays small.
Bytes BuildFiller(DemoRandom& rng, std::uint32_t entry) {
  const std::uint32_t roll = rng.Range(0, 99);
  std::uint32_t size = 0;
  if (roll < 3 && entry + 1 != kLinkdataEntryCount)
    size = 0;
  else if (roll < 5)
    size = rng.Range(4096, 24576);
  else
    size = rng.Range(16, 2048);
  Bytes e(size);
  switch (rng.Range(0, 2)) {
    case 0:
      FillRandom(rng, e.data(), size);
      break;
    case 1:  // a table of small words
      for (std::size_t at = 0; at + 4 <= size; at += 4) WriteU32(e.data() + at, rng.Range(0, 4096));
      break;
    default:  // runs of data and of zeros
      for (std::size_t at = 0; at < size;) {
        const std::size_t run = std::min<std::size_t>(size - at, rng.Range(1, 64));
        if (rng.Chance(50)) FillRandom(rng, e.data() + at, run);
        at += run;
      }
      break;
  }
  return e;
}

// ---- writing -----------------------------------------------------------------------

std::uint32_t UnitsOf(std::size_t size) {
  return static_cast<std::uint32_t>((size + kArchiveUnit - 1) / kArchiveUnit);
}

// Writes `bytes` to a temporary file beside `target`, then renames it over
// the target, so that a failed run leaves no half-written file.
bool WriteWhole(const fs::path& target, const Bytes& bytes, std::string& error) {
  fs::path temp = target;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      error = "cannot write " + target.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    error = "cannot write " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::vector<fs::path> DemoArchiveFiles(const fs::path& dir) {
  const fs::path folder = dir / kDemoLinkdataFolder;
  return {folder / kDemoArchiveDataName, folder / kDemoArchiveIndexName};
}

bool BuildDemoArchive(DemoArchive& archive, std::string& error) {
  archive.entries.assign(kLinkdataEntryCount, Bytes{});
  std::vector<bool> readByEditor(kLinkdataEntryCount, false);

  DemoRandom packageRng(kSeedPackages);
  for (int j = 0; j < kMotionPackageCount; ++j) {
    const std::uint32_t e = MotionPackageEntry(j);
    archive.entries[e] = BuildPackage(packageRng, j);
    readByEditor[e] = true;
  }

  DemoRandom battlefieldRng(kSeedBattlefields);
  for (std::uint32_t b = 0; b < static_cast<std::uint32_t>(kBattlefieldCount); ++b) {
    const std::uint32_t e = kBattlefieldFirstEntry + b;
    if (!BuildBattlefield(battlefieldRng, b, archive.entries[e], error)) return false;
    readByEditor[e] = true;
  }

  DemoRandom npcRng(kSeedNpcGenerals);
  archive.entries[kNpcGeneralEntry] = BuildNpcGenerals(npcRng);
  DemoRandom weaponRng(kSeedWeapons);
  archive.entries[kWeaponTableEntry] = BuildWeapons(weaponRng);
  DemoRandom effectRng(kSeedMoveEffects);
  archive.entries[kMoveEffectEntry] = BuildMoveEffects(effectRng);
  readByEditor[kNpcGeneralEntry] = readByEditor[kWeaponTableEntry] = readByEditor[kMoveEffectEntry] = true;

  DemoRandom fillerRng(kSeedFiller);
  for (std::uint32_t e = 0; e < kLinkdataEntryCount; ++e)
    if (!readByEditor[e]) archive.entries[e] = BuildFiller(fillerRng, e);
  return true;
}

bool WriteDemoArchive(const fs::path& dir, const DemoArchive& archive, std::string& error) {
  if (archive.entries.size() != kLinkdataEntryCount) {
    error = "the demo archive has " + std::to_string(archive.entries.size()) + " entries";
    return false;
  }
  // The index: "SM4L", the count, 8 bytes the game leaves zero, then per
  // entry its offset in 2048-byte units, the units it occupies, its size in
  // bytes and a zero word.
  Bytes index(16 + 16 * static_cast<std::size_t>(kLinkdataEntryCount), 0);
  std::copy_n("SM4L", 4, index.begin());
  WriteU32(index.data() + 4, kLinkdataEntryCount);
  std::uint64_t units = 0;
  for (std::uint32_t e = 0; e < kLinkdataEntryCount; ++e) {
    const std::size_t size = archive.entries[e].size();
    std::uint8_t* row = index.data() + 16 + 16 * static_cast<std::size_t>(e);
    WriteU32(row, static_cast<std::uint32_t>(units));
    WriteU32(row + 4, UnitsOf(size));
    WriteU32(row + 8, static_cast<std::uint32_t>(size));
    units += UnitsOf(size);
  }
  Bytes data(units * kArchiveUnit, 0);
  for (std::uint32_t e = 0; e < kLinkdataEntryCount; ++e) {
    const Bytes& entry = archive.entries[e];
    const std::uint64_t at = static_cast<std::uint64_t>(ReadU32(index.data() + 16 + 16 * e)) * kArchiveUnit;
    std::copy(entry.begin(), entry.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
  }

  const fs::path folder = dir / kDemoLinkdataFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  const std::vector<fs::path> files = DemoArchiveFiles(dir);
  return WriteWhole(files[0], data, error) && WriteWhole(files[1], index, error);
}

}  // namespace drennik::demo
