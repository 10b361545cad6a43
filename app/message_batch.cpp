#include "app/message_batch.h"

#include <utility>

namespace quillon::app {

std::string RepeatNote(int count) {
  return "This happened " + std::to_string(count) + " times during this operation.";
}

MessageBatch::MessageBatch(const Reporter& target)
    : target_(target), sink_([this](const Message& message) { Take(message); }) {}

void MessageBatch::Take(const Message& message) {
  if (!open_) {
    target_.Show(message);
    return;
  }
  for (Entry& entry : entries_) {
    if (entry.message.text == message.text && entry.message.detail == message.detail) {
      ++entry.count;
      return;
    }
  }
  entries_.push_back(Entry{message, 1});
}

void MessageBatch::Close() {
  open_ = false;
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  for (Entry& entry : entries) {
    if (entry.count > 1) {
      std::string& detail = entry.message.detail;
      detail += (detail.empty() ? "" : "\n\n") + RepeatNote(entry.count);
    }
    target_.Show(entry.message);
  }
}

}  // namespace quillon::app
