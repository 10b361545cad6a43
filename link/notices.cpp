#include "link/notices.h"

namespace quillon {

void Notices::Add(const Message& message, int count) {
  for (Notice& notice : list_) {
    if (notice.message == message) {
      notice.count += count;
      return;
    }
  }
  list_.push_back(Notice{message, count});
}

void Notices::Append(const Notices& later) {
  for (const Notice& notice : later.list_) Add(notice.message, notice.count);
}

int Notices::CountOf(std::string_view text) const {
  int count = 0;
  for (const Notice& notice : list_) {
    if (notice.message.text == text) count += notice.count;
  }
  return count;
}

std::vector<std::string> Notices::Texts() const {
  std::vector<std::string> texts;
  for (const Notice& notice : list_) texts.push_back(notice.message.text);
  return texts;
}

}  // namespace quillon
