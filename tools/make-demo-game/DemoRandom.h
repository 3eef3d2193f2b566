// The demo game's only source of variety: a small xorshift generator with a
// fixed seed per part of the game folder, so every run writes the same bytes
// and adding one part never reshuffles another.
#pragma once

#include <cstdint>

namespace drennik::demo {

class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

  // xorshift64* (Vigna): fast, well mixed, and identical on every platform.
  std::uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }

  // A value in lo..hi, both included (lo <= hi).
  std::uint32_t Range(std::uint32_t lo, std::uint32_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - lo + 1;
    return lo + static_cast<std::uint32_t>(Next() % span);
  }

  // True with the given chance in percent.
  bool Chance(std::uint32_t percent) { return Next() % 100 < percent; }

 private:
  std::uint64_t state_;
};

}  // namespace drennik::demo
