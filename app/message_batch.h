#pragma once
// Messages of one user operation, shown once each. While a batch is open
// the sink collects; closing it shows every distinct message once, in the
// order they first came, with how often it came in the detail text. Outside
// a batch the sink shows at once.

#include <string>
#include <vector>

#include "link/report.h"

namespace quillon::app {

class MessageBatch {
 public:
  explicit MessageBatch(const Reporter& target);
  MessageBatch(const MessageBatch&) = delete;
  MessageBatch& operator=(const MessageBatch&) = delete;

  // The reporter to hand to the layers below and to use for the window's
  // own messages.
  const Reporter& Sink() const { return sink_; }

  void Open() { open_ = true; }
  // Shows what was collected and stops collecting.
  void Close();

 private:
  struct Entry {
    Message message;
    int count = 0;
  };
  void Take(const Message& message);

  const Reporter& target_;
  Reporter sink_;
  bool open_ = false;
  std::vector<Entry> entries_;
};

// "This happened 3 times during this operation."
std::string RepeatNote(int count);

}  // namespace quillon::app
