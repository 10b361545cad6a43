#include "link/trace_driver.h"

#include <cstdio>
#include <utility>

#include "link/bus_lines.h"
#include "link/printable_text.h"

namespace quillon {
namespace {

char Level(bool high) { return high ? '1' : '0'; }

}  // namespace

std::unique_ptr<TraceDriver> TraceDriver::Create(Driver& inner, const Clock& clock, const std::string& path,
                                                 std::string& error) {
  std::unique_ptr<VcdWriter> file = VcdWriter::Open(path, error);
  if (!file) return nullptr;
  return WithHeader(std::unique_ptr<TraceDriver>(new TraceDriver(inner, clock, std::move(file))), error);
}

std::unique_ptr<TraceDriver> TraceDriver::Create(std::unique_ptr<Driver> inner, const Clock& clock,
                                                 const std::string& path, std::string& error) {
  if (!inner) {
    error = "No driver to trace.";
    return nullptr;
  }
  std::unique_ptr<VcdWriter> file = VcdWriter::Open(path, error);
  if (!file) return nullptr;
  return WithHeader(std::unique_ptr<TraceDriver>(new TraceDriver(std::move(inner), clock, std::move(file))), error);
}

std::unique_ptr<TraceDriver> TraceDriver::WithHeader(std::unique_ptr<TraceDriver> trace, std::string& error) {
  const std::string comment = "driver " + std::string(trace->Inner().Name()) +
                              "; chip signals are the levels at the chip; write, bitmode, read and purge"
                              " toggle once per call, fail once per failed call";
  if (!trace->file_->WriteHeader("quillon", comment)) {
    error = trace->file_->Error();
    return nullptr;
  }
  return trace;
}

TraceDriver::TraceDriver(Driver& inner, const Clock& clock, std::unique_ptr<VcdWriter> file)
    : ForwardingDriver(inner), clock_(clock), file_(std::move(file)), origin_(clock.NowMicros()) {
  DeclareSignals();
}

TraceDriver::TraceDriver(std::unique_ptr<Driver> inner, const Clock& clock, std::unique_ptr<VcdWriter> file)
    : ForwardingDriver(std::move(inner)), clock_(clock), file_(std::move(file)), origin_(clock.NowMicros()) {
  DeclareSignals();
}

void TraceDriver::DeclareSignals() {
  VcdWriter& f = *file_;
  for (int i = 0; i < kBusLineCount; ++i) id_.chip[i] = f.Declare("chip", std::string(kBusLines[i].name), -1, 'x');
  for (int i = 0; i < 8; ++i) id_.bus[i] = f.Declare("bus", "bus", i, 'x');
  for (int i = 0; i < 8; ++i) id_.dir[i] = f.Declare("bus", "dir", i, 'x');
  id_.write = f.Declare("calls", "write", -1, '0');
  id_.bitmode = f.Declare("calls", "bitmode", -1, '0');
  id_.read = f.Declare("calls", "read", -1, '0');
  id_.purge = f.Declare("calls", "purge", -1, '0');
  id_.fail = f.Declare("calls", "fail", -1, '0');
}

TraceDriver::~TraceDriver() {
  Seal();
}

void TraceDriver::Finish() {
  Seal();
  ForwardingDriver::Finish();
}

void TraceDriver::Seal() {
  if (sealed_ || file_->Failed()) return;
  Commit(Stamp(), FT_OK);
  sealed_ = true;
}

std::int64_t TraceDriver::Stamp() {
  std::int64_t t = clock_.NowMicros() - origin_ + lead_;
  // Time 0 holds the initial values; every step gets a time of its own.
  const std::int64_t earliest = file_->LastTime() + 1;
  if (t < earliest) {
    lead_ += earliest - t;
    t = earliest;
  }
  return t;
}

void TraceDriver::Toggle(int signal) { file_->Set(signal, file_->Value(signal) == '1' ? '0' : '1'); }

void TraceDriver::SetByte(const int (&bits)[8], std::uint8_t byte) {
  for (int i = 0; i < 8; ++i) file_->Set(bits[i], Level((byte >> i) & 1));
}

void TraceDriver::Commit(std::int64_t time, FT_STATUS status) {
  sealed_ = false;
  if (status != FT_OK) Toggle(id_.fail);
  if (!file_->Step(time) && !warned_) {
    warned_ = true;
    std::fprintf(stderr, "Bus trace stopped. %s\n", ShownText(file_->Error()).c_str());
  }
}

void TraceDriver::OnWrite(std::int64_t time, const void* buffer, DWORD length, FT_STATUS status) {
  Toggle(id_.write);
  if (status == FT_OK && length > 0 && buffer != nullptr) {
    // A longer write plays its bytes out in turn; the lines keep the last.
    const std::uint8_t latch = static_cast<const std::uint8_t*>(buffer)[length - 1];
    SetByte(id_.bus, latch);
    for (int i = 0; i < kBusLineCount; ++i) {
      if (kBusLines[i].output) file_->Set(id_.chip[i], Level(LevelOn(kBusLines[i].line, latch)));
    }
  }
  Commit(time, status);
}

void TraceDriver::OnSetBitMode(std::int64_t time, UCHAR mask, FT_STATUS status) {
  Toggle(id_.bitmode);
  if (status == FT_OK) SetByte(id_.dir, mask);
  Commit(time, status);
}

void TraceDriver::OnGetBitMode(std::int64_t time, const UCHAR* value, FT_STATUS status) {
  Toggle(id_.read);
  if (status == FT_OK && value != nullptr) {
    for (int i = 0; i < kBusLineCount; ++i) {
      if (!kBusLines[i].output) file_->Set(id_.chip[i], Level(LevelOn(kBusLines[i].line, *value)));
    }
  }
  Commit(time, status);
}

void TraceDriver::OnPurge(std::int64_t time, FT_STATUS status) {
  Toggle(id_.purge);
  Commit(time, status);
}

LoadOutcome TraceDriver::Load() {
  LoadOutcome outcome = ForwardingDriver::Load();
  EntryPoints& e = outcome.entries;
  // The time is taken as the call is made, the step written once it returns.
  if (e.FT_Write) {
    e.FT_Write = [this, call = std::move(e.FT_Write)](FT_HANDLE h, void* buffer, DWORD length, DWORD* written) {
      const std::int64_t t = Stamp();
      const FT_STATUS s = call(h, buffer, length, written);
      OnWrite(t, buffer, length, s);
      return s;
    };
  }
  if (e.FT_SetBitMode) {
    e.FT_SetBitMode = [this, call = std::move(e.FT_SetBitMode)](FT_HANDLE h, UCHAR mask, UCHAR mode) {
      const std::int64_t t = Stamp();
      const FT_STATUS s = call(h, mask, mode);
      OnSetBitMode(t, mask, s);
      return s;
    };
  }
  if (e.FT_GetBitMode) {
    e.FT_GetBitMode = [this, call = std::move(e.FT_GetBitMode)](FT_HANDLE h, UCHAR* value) {
      const std::int64_t t = Stamp();
      const FT_STATUS s = call(h, value);
      OnGetBitMode(t, value, s);
      return s;
    };
  }
  if (e.FT_Purge) {
    e.FT_Purge = [this, call = std::move(e.FT_Purge)](FT_HANDLE h, DWORD mask) {
      const std::int64_t t = Stamp();
      const FT_STATUS s = call(h, mask);
      OnPurge(t, s);
      return s;
    };
  }
  return outcome;
}

}  // namespace quillon
