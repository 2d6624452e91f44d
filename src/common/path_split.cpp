// The path split; see path_split.h.
#include "common/path_split.h"

#include "common/upcase.h"

namespace karvel {

std::size_t DIRLENGTH(std::string_view path) {
  std::size_t last = path.find_last_of("/\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view BARENAME(std::string_view path) {
  return path.substr(DIRLENGTH(path));
}

PathParts SPLITPATH(std::string_view path) {
  PathParts parts;
  std::size_t nameStart = DIRLENGTH(path);
  parts.directory.assign(path.substr(0, nameStart));
  std::string_view rest = path.substr(nameStart);
  std::size_t dot = rest.find('.');
  // Without a dot, npos as the count takes all of rest and the extension stays empty; a leading
  // dot, as in ".CPG", gives an empty name.
  parts.name.assign(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension.assign(rest.substr(dot));
  return parts;
}

ShortString<8> NAMEPART(std::string_view path) {
  ShortString<8> name = SPLITPATH(path).name;
  UPSTR(name);
  return name;
}

ShortString<4> EXTPART(std::string_view path) {
  ShortString<4> extension = SPLITPATH(path).extension;
  UPSTR(extension);
  return extension;
}

PathName SIDENAME(std::string_view path, std::string_view extension) {
  std::size_t nameStart = DIRLENGTH(path);
  // The last dot counts here, while SPLITPATH cuts at the first: "A.B.C" with ".CPG" gives
  // "A.B.CPG".
  std::size_t dot = path.find_last_of('.');
  // A dot before nameStart belongs to a directory: in "DATA.D/T" it is at 4 and nameStart is 7, so
  // the whole path is kept.
  std::size_t stem = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  return JOINSTR<PathCapacity>(path.substr(0, stem), extension);
}

}  // namespace karvel
