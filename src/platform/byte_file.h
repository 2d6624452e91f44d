// Files read as bytes, opened read-only: the table files.
//
// Only regular files open: a directory, a FIFO or a device does not, so the program never
// blocks on a FIFO and never seeks on something that cannot seek. The name goes through the
// rules of file_lookup.h. Every failure after the open is a run-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karvel {

struct ByteFile {
  int handle = -1;
  std::int64_t size = 0;  // taken when the file was opened
};

// False when the file cannot be opened as a regular file; that is no run-time error. With
// found, it then also tells whether name is an entry all the same (NAMEFOUND).
bool BFOPEN(ByteFile& file, std::string_view name, bool* found = nullptr);
// The size of the file when it was opened.
std::int64_t BFSIZE(const ByteFile& file);
// Reads up to count bytes at the current position; fewer only at the end of the file.
std::size_t BFREAD(ByteFile& file, void* destination, std::size_t count);
void BFSEEK(ByteFile& file, std::int64_t offset);
void BFCLOSE(ByteFile& file);

}  // namespace karvel
