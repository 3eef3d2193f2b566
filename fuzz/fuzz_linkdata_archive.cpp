// Feeds arbitrary bytes to the archive index reader and the table loader.
// The input is split into an index file and a data file; the index gets the
// "SM4L" magic most of the time so the fuzzer spends its effort past it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "sources/Linkdata.h"
#include "sources/LinkdataArchive.h"

namespace {

std::filesystem::path Folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("drennik-fuzz-archive-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void Write(const std::filesystem::path& p, const std::uint8_t* data, std::size_t n) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // First two bytes: how much of the rest is the index.
  const std::size_t split = std::min<std::size_t>(size - 2, (data[0] | (data[1] << 8)) * 16u);
  const std::uint8_t* rest = data + 2;
  std::string index(reinterpret_cast<const char*>(rest), split);
  if ((size & 7) != 0 && index.size() >= 4) index.replace(0, 4, "SM4L");
  const auto bin = Folder() / "LINKDATA.BIN";
  Write(Folder() / "LINKDATA.idx", reinterpret_cast<const std::uint8_t*>(index.data()), index.size());
  Write(bin, rest + split, size - 2 - split);

  drennik::CKOEIFile_BIN_SM archive;
  if (archive.Open(bin, drennik::ArchiveOpenMode::ReadShared)) {
    const std::uint32_t count = archive.GetEntryCount();
    std::uint8_t buf[64];
    for (std::uint32_t i = 0; i < count && i < 64; ++i) archive.ReadEntryBytes(i, 0, buf, sizeof buf);
    archive.Close();
  }
  drennik::LoadLinkdataTables(bin);
  return 0;
}
