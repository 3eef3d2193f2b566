// Label tables: numbered lists of display texts that turn a game code (a
// general, a weapon, an effect, a yes/no flag) into the text the list and the
// edit dialog's drop-down lists show.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drennik {

class CGameDataMgr;

inline constexpr int kLabelTableSlots = 30;  // slots 0..28 used, 29 stays empty
inline constexpr int kLabelTableCount = 29;

// Well-known table numbers.
enum LabelTable : int {
  kLabelPersons = 0,
  kLabelGenerals = 1,
  kLabelWeapons = 2,
  kLabelRankTitles = 3,
  kLabelBodyguardNames = 4,
  kLabelBodyguardWeapons = 5,
  kLabelCostumeColours = 6,
  kLabelAbilityTypes = 7,
  kLabelAttributes = 8,
  kLabelBodyguardTitles = 9,
  kLabelWeights = 10,
  kLabelGripTypes = 11,
  kLabelItems = 12,
  kLabelBonusStats = 13,
  kLabelOrbsWithNone = 14,
  kLabelOrbs = 15,
  kLabelShuraGenerals = 16,
  kLabelStages = 17,
  kLabelChallengeModes = 18,
  kLabelMotionPackages = 19,
  kLabelMotions = 20,
  kLabelHexByte = 21,
  kLabelSounds = 22,
  kLabelEffects = 23,
  kLabelHorses = 24,
  kLabelDroppedItems = 25,
  kLabelFlag = 26,
  kLabelHexByte2 = 27,
  kLabelDifficulties = 28,
};

// The one constant empty text used wherever a field shows nothing.
extern const char16_t kEmptyText[1];

// Width of a text in half-width columns: characters below 0x80 count 1, all
// others 2 (the byte length of the text in a double-byte code page).
std::uint32_t DisplayLength(const char16_t* text);

class StrArrayInfoBase {
 public:
  StrArrayInfoBase(std::uint32_t count, std::int32_t textWidth) : count(count), TextWidth(textWidth) {}
  virtual ~StrArrayInfoBase() = default;
  StrArrayInfoBase(const StrArrayInfoBase&) = delete;
  StrArrayInfoBase& operator=(const StrArrayInfoBase&) = delete;

  // Null when index >= count; otherwise the entry's text, and *outIndex = index.
  virtual const char16_t* GetLabelText(std::uint32_t index, std::uint32_t* outIndex = nullptr) const = 0;

  std::uint32_t count;
  std::int32_t TextWidth;  // widest entry in half-width columns
};

// Over a constant array of text pointers.
class StrArrayInfo_Ptr final : public StrArrayInfoBase {
 public:
  StrArrayInfo_Ptr(const char16_t* const* texts, std::uint32_t count);
  const char16_t* GetLabelText(std::uint32_t index, std::uint32_t* outIndex = nullptr) const override;

 private:
  const char16_t* const* texts_;
};

// Over an array of fixed-size text buffers (the bodyguard name cache); the
// texts change under it without the table being rebuilt.
template <std::size_t N>
class StrArrayInfo_Array final : public StrArrayInfoBase {
 public:
  StrArrayInfo_Array(const char16_t (*buffers)[N], std::uint32_t count, std::int32_t textWidth)
      : StrArrayInfoBase(count, textWidth), buffers_(buffers) {}
  const char16_t* GetLabelText(std::uint32_t index, std::uint32_t* outIndex = nullptr) const override {
    if (index >= count) return nullptr;
    if (outIndex) *outIndex = index;
    return buffers_[index];
  }

 private:
  const char16_t (*buffers_)[N];
};

// Builds the 29 tables on first call; later calls do nothing.
void EnsureLabelTables(CGameDataMgr& mgr);
// The table object after EnsureLabelTables, or null for an unused slot.
const StrArrayInfoBase* GetLabelTable(CGameDataMgr& mgr, int table);
// The text of code in the table, or the empty text when the slot is empty or
// the code is out of range. Never null.
const char16_t* LookupLabel(CGameDataMgr& mgr, std::int64_t code, int table);

}  // namespace drennik
