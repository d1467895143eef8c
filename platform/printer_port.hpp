// The parallel printer port: initialise and output one byte, each answering a 16-bit status
// word as the old printer service did, over a sink (a file or device opened for appending, a
// command that gets the bytes on its standard input, or nothing).
// Status words: initialise answers 255 when the sink opened, 0 when there is no printer or it
// cannot be opened; a byte answers 0 when taken, 510 when it was not taken.
// The port never blocks: a byte that the sink's file, device or command cannot take within
// kByteWaitMs is not taken, and while a sink waits the port runs the machine's wait service
// (the front end keeps showing the screen and reading the user's keys). What went wrong is kept
// as notes, one line each naming the sink, for standard error at the end of the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mz {

inline constexpr int kByteWaitMs = 1000;   // longest wait for a sink to take one byte
inline constexpr int kCloseWaitMs = 3000;  // longest wait at the end for bytes and commands

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  PrinterSink(const PrinterSink&) = delete;
  PrinterSink& operator=(const PrinterSink&) = delete;

  virtual bool Open() = 0;               // at every initialise; may be called again
  virtual bool Write(uint8_t byte) = 0;  // a byte the window has no room for; false: not taken
  virtual void Flush() {}                // hands on what was gathered, without waiting for room
  virtual void Close() {}                // at the end: every wait bounded
  // The host file the bytes are appended to; empty for a sink that writes no file.
  virtual std::string FilePath() const { return {}; }

  // What went wrong so far, one line each (each text once).
  const std::vector<std::string>& notes() const { return notes_; }

 protected:
  PrinterSink() = default;

  // The window of a sink that gathers bytes: the room [begin, end) of its buffer, which the
  // port fills from begin without a call (a byte stored there is taken). Empty by default, and
  // whenever every byte should come through Write.
  void SetWindow(uint8_t* begin, uint8_t* end) {
    put_ = begin;
    putEnd_ = end;
  }
  uint8_t* WindowFill() const { return put_; }  // where the port's next byte goes
  bool WindowFull() const { return put_ == putEnd_; }
  void PutInWindow(uint8_t byte) { *put_++ = byte; }  // only when !WindowFull()

  // For a sink that waits for its device: lets the machine keep its front end going. May
  // throw ProgramEnd (the user closed the window); the sink must be consistent when it calls.
  void Service() const {
    if (service_) service_();
  }
  void Note(std::string line);

 private:
  friend class PrinterPort;
  uint8_t* put_ = nullptr;
  uint8_t* putEnd_ = nullptr;
  std::function<void()> service_;
  std::vector<std::string> notes_;
};

// A file or device, opened for appending; bytes are gathered in a buffer whose free room is the
// sink's window while the file is open, and written 64 KiB at a time. A byte that finds the
// buffer full and the file taking nothing within kByteWaitMs is refused; what is in the buffer
// stays there for the next attempt, so nothing that was taken is lost while the disk is full.
// Derived sinks see every piece that reached the file, in order, through Wrote.
class FileSink : public PrinterSink {
 public:
  // `setting`: the option value that names the sink in notes (the path when empty).
  explicit FileSink(std::string path, std::string setting = "");
  ~FileSink() override;

  bool Open() override;
  bool Write(uint8_t byte) override;
  void Flush() override;
  void Close() override;
  std::string FilePath() const override { return path_; }

 protected:
  const std::string& path() const { return path_; }
  // "printer 'SETTING': " (with the path when the setting is another text): how notes begin.
  const std::string& name() const { return name_; }
  // After the file was opened (not at a later initialise): its length then.
  virtual void Opened(uint64_t size) { (void)size; }
  // Bytes that have just reached the file.
  virtual void Wrote(const uint8_t* data, size_t size) {
    (void)data;
    (void)size;
  }

 private:
  enum class Wait { kNone, kForRoom, kAtClose };
  // Writes the gathered bytes (those not written move to the front and stay gathered). With a
  // wait, a device that takes nothing for a while is waited for: kByteWaitMs until it takes a
  // part, kCloseWaitMs until it takes everything. False when bytes stay gathered.
  bool FlushBuffer(Wait wait);
  size_t Gathered() const { return static_cast<size_t>(WindowFill() - buffer_.get()); }

  std::string path_;
  std::string name_;
  int fd_ = -1;
  std::unique_ptr<uint8_t[]> buffer_;
};

// "--printer=" option value: "none", a file or device path, "|command". Unknown: nullptr sink.
std::unique_ptr<PrinterSink> MakePrinterSink(const std::string& setting);

class PrinterPort {
 public:
  explicit PrinterPort(std::unique_ptr<PrinterSink> sink = nullptr) { SetSink(std::move(sink)); }
  ~PrinterPort();

  void SetSink(std::unique_ptr<PrinterSink> sink);
  bool HasSink() const { return sink_ != nullptr; }
  // True when the sink appends to the same host file as hostPath (both existing).
  bool WritesTo(const std::string& hostPath) const;
  // Run while a sink waits for its device (the machine's front end keeps going).
  void SetWaitService(std::function<void()> service);

  uint16_t Initialise();
  // Status 0: taken; 510: refused. The common case (an open sink with room in its window, no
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

  // Whether a job ever initialised the port, and whether an initialise ever opened the sink.
  bool EverInitialised() const { return everInitialised_; }
  bool EverOpened() const { return everOpened_; }
  // The sink's notes (what went wrong), for standard error at the end.
  std::vector<std::string> Notes() const;

  // Test seam: the next `count` bytes are refused (status 510) before they reach the sink.
  void RefuseNext(int count) { refuse_ = count; }
  // Test seam: refuse bytes from the n-th byte on (1-based, counting all bytes offered).
  void RefuseFrom(long n) { refuseFrom_ = n; }

 private:
  uint16_t OutputByteSlow(uint8_t byte);  // the byte already counted as offered

  std::unique_ptr<PrinterSink> sink_;
  std::function<void()> service_;
  bool open_ = false;
  bool everInitialised_ = false;
  bool everOpened_ = false;
  int refuse_ = 0;
  long refuseFrom_ = 0;
  long offered_ = 0;
};

}  // namespace mz
