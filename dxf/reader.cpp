#include "dxf/reader.hpp"

#include <cstring>

#include "dxf/text.hpp"

namespace mz {

DrawingInput::DrawingInput(Dos& dos, std::string_view path)
    : dos_(dos), handle_(dos.Open(path, OpenMode::kInput)) {}

DrawingInput::~DrawingInput() {
  try {
    Close();
  } catch (...) {
    // A failing close while unwinding must not end the program; the handle is gone anyway.
  }
}

void DrawingInput::Close() {
  if (handle_ == 0) return;
  const int handle = handle_;
  handle_ = 0;
  dos_.Close(handle);
}

namespace {

void NormaliseTrimmed(std::string& code) {
  const std::string_view trimmed = TrimmedView(code);
  const size_t n = trimmed.size();
  const size_t begin = static_cast<size_t>(trimmed.data() - code.data());
  if (n < 3) {
    // Right-align in three places; the storage is reused.
    char field[3] = {' ', ' ', ' '};
    std::memcpy(field + (3 - n), trimmed.data(), n);
    code.assign(field, 3);
  } else if (n > 4) {
    std::memmove(code.data(), code.data() + begin + n - 3, 3);
    code.resize(3);
  } else if (begin > 0 || n != code.size()) {
    std::memmove(code.data(), code.data() + begin, n);
    code.resize(n);
  }
}

}  // namespace

void NormaliseCode(std::string& code) {
  if (!CodeInForm(code)) NormaliseTrimmed(code);
}

void ReadGroupPair(DrawingInput& input, GroupPair& group) {
  std::string_view code, value;
  if (ViewGroupInBuffer(input, code, value)) {
    group.code.assign(code);
    group.value.assign(value);
    return;
  }
  input.ReadLine(group.code);
  if (input.AtEnd()) {
    group.value.clear();
    return;
  }
  if (!CodeInForm(group.code)) NormaliseTrimmed(group.code);
  input.ReadLine(group.value);
  if (MayHaveBlankEnds(group.value)) TrimBlanks(group.value);
}

void ReadGroupViewHeld(DrawingInput& input, GroupView& group) {
  ReadGroupPair(input, group.held);
  group.code = group.held.code;
  group.value = group.held.value;
}

void SkipToValue(DrawingInput& input, GroupPair& group, std::string_view keyword) {
  do {
    ReadGroupPair(input, group);
  } while (group.value != keyword && !input.AtEnd());
}

std::string DrawingPath(std::string_view directory, std::string_view name,
                        std::string_view extension) {
  std::string path;
  path.reserve(directory.size() + name.size() + 1 + extension.size());
  path.append(directory).append(name).append(1, '.').append(extension);
  return path;
}

}  // namespace mz
