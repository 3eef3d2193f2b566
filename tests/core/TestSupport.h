// Shared helpers for the core tests: a clean process-wide state per test and
// temporary folders that remove themselves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "model/SaveImage.h"
#include "sources/CodePageConverter.h"

namespace drennik::test {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("drennik-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
             "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every test starts from zeroed save data, default column orders and the
// generated code-page tables beside the executables.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill_n(SaveImage(), kSaveImageSize, std::uint8_t{0});
    std::fill_n(BattlefieldInfoBlock(), kBattlefieldInfoSize, std::uint8_t{0});
    for (auto& entry : BodyguardNameCache()) std::fill(std::begin(entry), std::end(entry), u'\0');
    LastChangeStamp() = -1;
    ResetColumnOrders();
    CodePageConverter::Instance().ResetForTesting();
    CodePageConverter::Instance().SetTableDirectory(DRENNIK_BIN_DIR);
    SetBackupDirectory({});
    ResetBackupHistory();
  }

  std::uint8_t* Save(std::size_t offset) { return SaveImage() + offset; }

  // The cell text of a field as the list shows it.
  std::u16string Text(int kind, std::uint32_t n, std::uint32_t f) {
    const char16_t* out = nullptr;
    FormatField(out, mgr, kind, n, f);
    return out ? std::u16string(out) : std::u16string();
  }

  CGameDataMgr mgr;
};

}  // namespace drennik::test
