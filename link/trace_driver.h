#pragma once
// A driver that wraps another and writes every call that reaches the board
// to a Value Change Dump file: each single-byte write, bit-mode setting, pin
// read and purge, time-stamped in microseconds by the clock the pin driver
// sleeps on, so sleeps show as time passing. Nothing above the binding
// knows it is there; without it nothing is traced and nothing is paid.
//
// Signals, all one bit wide:
//   chip:  supply, trig_b, reset_b, enable, sense, pacing (D7): the levels
//          on the chip's side (the board inverts Trig-B, Reset-B and enable;
//          sense is D3 of a pin read, inverted)
//   bus:   bus [0..7], the byte last written; dir [0..7], the direction mask
//          of the last bit-mode setting (1 = output)
//   calls: write, bitmode, read, purge toggle once per call, so a call that
//          changes no level still shows; fail toggles once per call that
//          returned a non-zero status. A failed call changes no level.
// Unknown levels (before the first write, read or bit-mode setting) are x.
//
// Every step reaches the operating system before the call returns, so the
// file holds every call made however the process ends; the end time stamp
// is written when the driver is destroyed (or sealed).
// Two calls in the same microsecond (or on a manual clock that only moves
// when someone sleeps) are spread 1 us apart, and the trace keeps that lead,
// so a sleep is always exactly its own length in the file.

#include <cstdint>
#include <memory>
#include <string>

#include "link/bus_lines.h"
#include "link/clock.h"
#include "link/driver.h"
#include "link/forwarding_driver.h"
#include "link/vcd_writer.h"

namespace quillon {

class TraceDriver final : public ForwardingDriver {
 public:
  // Opens the file and writes its header; touches neither the inner driver
  // nor the bus. Null and a message for the user when the file cannot be
  // written. Both references must outlive the driver.
  static std::unique_ptr<TraceDriver> Create(Driver& inner, const Clock& clock, const std::string& path,
                                             std::string& error);
  // The same, owning the inner driver (dropped with it on failure).
  static std::unique_ptr<TraceDriver> Create(std::unique_ptr<Driver> inner, const Clock& clock,
                                             const std::string& path, std::string& error);
  ~TraceDriver() override;  // stamps the end of the trace and closes the file
  TraceDriver(const TraceDriver&) = delete;
  TraceDriver& operator=(const TraceDriver&) = delete;

  // The inner driver's entry points; the four that reach the board are
  // wrapped, the rest pass through as they are (missing ones stay missing).
  LoadOutcome Load() override;

  // Why tracing stopped early (for example a full disk); empty while the
  // trace is being written. The bus goes on either way.
  const std::string& WriteError() const { return file_->Error(); }

  // Writes the end time stamp now (once: again only after new calls);
  // later calls are still recorded.
  void Seal();
  // Seals the trace, then lets the inner driver write out what it keeps.
  void Finish() override;

 private:
  TraceDriver(Driver& inner, const Clock& clock, std::unique_ptr<VcdWriter> file);
  TraceDriver(std::unique_ptr<Driver> inner, const Clock& clock, std::unique_ptr<VcdWriter> file);
  static std::unique_ptr<TraceDriver> WithHeader(std::unique_ptr<TraceDriver> trace, std::string& error);
  void DeclareSignals();

  std::int64_t Stamp();
  void Commit(std::int64_t time, FT_STATUS status);
  void Toggle(int signal);
  void SetByte(const int (&bits)[8], std::uint8_t byte);

  void OnWrite(std::int64_t time, const void* buffer, DWORD length, FT_STATUS status);
  void OnSetBitMode(std::int64_t time, UCHAR mask, FT_STATUS status);
  void OnGetBitMode(std::int64_t time, const UCHAR* value, FT_STATUS status);
  void OnPurge(std::int64_t time, FT_STATUS status);

  const Clock& clock_;
  std::unique_ptr<VcdWriter> file_;
  std::int64_t origin_ = 0;  // clock time of the trace's time 0
  std::int64_t lead_ = 0;    // how far the trace runs ahead of the clock
  bool warned_ = false;
  bool sealed_ = false;

  struct Ids {
    int chip[kBusLineCount];  // one per row of the bus line table
    int bus[8], dir[8];
    int write, bitmode, read, purge, fail;
  } id_{};
};

}  // namespace quillon
