// The parallel printer port: initialise and output one byte, each answering a 16-bit status
// word as the old printer service did, over a sink (a file or device opened for appending, a
// command that gets the bytes on its standard input, or nothing).
// Status words: initialise answers 255 when the sink opened, 0 when there is no printer or it
// cannot be opened; a byte answers 0 when taken, 510 when the write failed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace mz {

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual bool Open() = 0;               // at every initialise; may be called again
  virtual bool Write(uint8_t byte) = 0;  // false: not taken
  virtual void Flush() {}
  virtual void Close() {}

  // A sink that gathers bytes may offer the free room of its buffer here: a byte stored at
  // `put_` (then `++put_`) is the same as a Write that takes it. Empty (put_ == putEnd_) when
  // the next byte needs Write; a sink keeps the window up to date in all its members.
  uint8_t* put_ = nullptr;
  uint8_t* putEnd_ = nullptr;
};

// "--printer=" option value: "none", a file or device path, "|command". Unknown: nullptr sink.
std::unique_ptr<PrinterSink> MakePrinterSink(const std::string& setting);

class PrinterPort {
 public:
  explicit PrinterPort(std::unique_ptr<PrinterSink> sink = nullptr) : sink_(std::move(sink)) {}
  ~PrinterPort();

  void SetSink(std::unique_ptr<PrinterSink> sink);
  bool HasSink() const { return sink_ != nullptr; }

  uint16_t Initialise();
  // Status 0: taken; 510: refused. The common case (an open sink with room in its buffer, no
  // refusal asked for) stores the byte here; everything else goes through OutputByteSlow.
  uint16_t OutputByte(uint8_t byte) {
    ++offered_;
    if (open_ && refuse_ == 0 && refuseFrom_ == 0) {
      PrinterSink* sink = sink_.get();
      if (sink->put_ != sink->putEnd_) {
        *sink->put_++ = byte;
        return 0;
      }
    }
    return OutputByteSlow(byte);
  }
  // OutputByte for each of the `size` bytes in turn, up to the first one refused: the number
  // of bytes taken before it (`size` when all were taken). The refused byte counts as offered.
  size_t OutputBytes(const uint8_t* data, size_t size) {
    if (open_ && refuse_ == 0 && refuseFrom_ == 0) {
      PrinterSink* sink = sink_.get();
      if (static_cast<size_t>(sink->putEnd_ - sink->put_) >= size) {
        if (size > 0) std::memcpy(sink->put_, data, size);
        sink->put_ += size;
        offered_ += static_cast<long>(size);
        return size;
      }
    }
    for (size_t k = 0; k < size; ++k) {
      if (OutputByte(data[k]) != 0) return k;
    }
    return size;
  }
  void Flush();  // called when the program waits and at the end
  void Close();

  // Test seam: the next `count` bytes are refused (status 510) before they reach the sink.
  void RefuseNext(int count) { refuse_ = count; }
  // Test seam: refuse bytes from the n-th byte on (1-based, counting all bytes offered).
  void RefuseFrom(long n) { refuseFrom_ = n; }

 private:
  uint16_t OutputByteSlow(uint8_t byte);  // the byte already counted as offered

  std::unique_ptr<PrinterSink> sink_;
  bool open_ = false;
  int refuse_ = 0;
  long refuseFrom_ = 0;
  long offered_ = 0;
};

}  // namespace mz
