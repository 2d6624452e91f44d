// Fuzz target: arbitrary bytes as an index file, every tag walked to its end and looked up
// at a key, so that no header, node or pointer of any format makes the reader crash, read
// outside its buffers or loop. The input's first byte chooses the format (its low three
// bits, taken modulo 5: NDX, NTX, CDX, IDX, MDX), the next byte the length of the key
// looked up, which follows; the index file is the rest. The seeds are the index files of
// tests/data/index (whose README gives their source and license) and the non-compact IDX
// and MDX files that the index tests lay out (people_*), each behind the byte of its format
// and a key "B".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "table/index_file.h"
#include "table/index_key.h"

using namespace karvel;

namespace {

IndexFile Index;

// The scratch file of each format, so that each has its extension; removed at exit.
const std::string& FormatPath(std::size_t format) {
  static const char* const Extensions[] = {".NDX", ".NTX", ".CDX", ".IDX", ".MDX"};
  static std::string paths[5];
  static const bool removed = [] {
    return std::atexit([] {
             for (const std::string& path : paths)
               if (!path.empty()) ::unlink(path.c_str());
           }) == 0;
  }();
  (void)removed;
  if (paths[format].empty()) paths[format] = fuzz::ScratchPath(".IX") + Extensions[format];
  return paths[format];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartProgram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& path = FormatPath((data[0] & 7) % 5);
  std::size_t probeLength = data[1];
  data += 2;
  size -= 2;
  if (probeLength > size) probeLength = size;
  const std::uint8_t* probe = data;
  data += probeLength;
  size -= probeLength;

  fuzz::WriteScratch(path, data, size);
  bool ok = false;
  INDOPEN(path, path, INDKIND(path), Index, ok);
  if (!ok) return 0;
  for (std::uint32_t t = 0; t < Index.TagCount; ++t) {
    const IndexTag& tag = Index.Tags[t];
    IndexWalk walk;
    WALKOPEN(Index, tag, walk);
    IndexKey key;
    while (WALKNEXT(walk, key)) (void)KEYTEXT(tag, key.Bytes);
    WALKDONE(walk);
    std::uint8_t wanted[MaxKeyLength] = {};
    const std::size_t length = probeLength < tag.KeyLength ? probeLength : tag.KeyLength;
    for (std::size_t i = 0; i < length; ++i) wanted[i] = probe[i];
    WALKSEEK(Index, tag, wanted, static_cast<std::uint16_t>(length > 0 ? length : 1), walk);
    while (WALKNEXT(walk, key) && KEYCMP(tag, key.Bytes, wanted, 1) == 0) {
    }
    WALKDONE(walk);
  }
  INDCLOSE(Index);
  return 0;
}
