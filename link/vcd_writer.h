#pragma once
// A Value Change Dump file (IEEE 1364) written as it goes. Every step is
// handed to the operating system in one write before Step() returns, and a
// VCD file has no trailer, so whatever ends the process leaves a complete,
// valid file. A write that fails (a full disk) cuts the file back to the
// last whole step and ends the writing.
//
// The file is a kept file (link/kept_file.h): an earlier file at the path
// is replaced only once the new one has its header, which goes to a new
// file beside it that then takes the path's place in one rename. A path
// that is not a regular file (a device, a pipe) is written in place, as it
// holds nothing to lose.
//
// Every signal is one bit wide. A byte is declared as eight bits of one
// vector ("bus [0]" .. "bus [7]"): GTKWave joins them into bus[7:0], and
// sigrok's VCD input (PulseView), which stops reading at the first value of
// a multi-bit vector, reads them as eight channels.
//
// Names and the header comment may hold any text: bytes a reader would
// take for a separator, keyword or index are written as "\hh" escapes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/kept_file.h"

namespace quillon {

class VcdWriter {
 public:
  // Creates the file (beside the path, see above); null and a reason on failure.
  static std::unique_ptr<VcdWriter> Open(const std::string& path, std::string& error);
  ~VcdWriter();
  VcdWriter(const VcdWriter&) = delete;
  VcdWriter& operator=(const VcdWriter&) = delete;

  // Declarations, before WriteHeader. Scopes nest under one top scope and
  // appear in the order of their first signal. index >= 0 makes the signal
  // that bit of a vector called name. Returns the signal's number.
  int Declare(const std::string& scope, const std::string& name, int index, char initial);

  // Header, declarations and the initial values at time 0, on disk; then
  // the file takes the path's place.
  bool WriteHeader(const std::string& top, const std::string& comment);

  // A value ('0', '1', 'x') for the next step; unchanged values cost nothing.
  void Set(int signal, char value);
  char Value(int signal) const { return signals_[static_cast<std::size_t>(signal)].value; }

  // Writes the time stamp (later than every earlier one) and the values set
  // since the previous step, and flushes.
  bool Step(std::int64_t time);

  std::int64_t LastTime() const { return lastTime_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }  // first failure, empty if none

 private:
  VcdWriter(std::unique_ptr<KeptFile> file, std::string path);
  bool Put(const std::string& text);

  struct Signal {
    std::string scope;
    std::string name;
    int index;
    std::string code;  // the short identifier used in value changes
    char value;
  };

  std::unique_ptr<KeptFile> file_;
  std::string path_;
  bool published_ = false;  // the header is on disk, at the path
  std::vector<Signal> signals_;
  std::string pending_;  // changes since the last step
  std::string step_;     // the step being written
  long long goodSize_ = 0;  // bytes of whole steps on disk
  std::int64_t lastTime_ = 0;
  std::string error_;
};

}  // namespace quillon
