/*
 * Gathers trace records as JSON lines in memory and writes them to a descriptor in blocks. Open
 * comes first, then records through the sink, then Finish, which writes the remainder and reports
 * the first failure. The sink points at this object, which must outlive its use.
 */
#include "app/headless/TraceFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ledgerdash {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

TraceFile::~TraceFile() {
  // Descriptors 0 to 2 are the standard streams and stay open.
  if (fd_ > 2) ::close(fd_);
}

bool TraceFile::Open(const std::string& path, std::string& error) {
  name_ = path == "-" ? "standard output" : path;
  fd_ = path == "-" ? 1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  buffer_.reserve(kBufferBytes);
  return true;
}

engine::Trace::Sink TraceFile::Sink() {
  return [this](const engine::Json& record) { Write(record); };
}

void TraceFile::Write(const engine::Json& record) {
  buffer_ += record.dump();
  buffer_ += '\n';
  if (buffer_.size() >= kBufferBytes) Flush();
}

void TraceFile::Flush() {
  std::size_t written = 0;
  while (error_.empty() && written < buffer_.size()) {
    // A write may take only part of the buffer; the loop goes on from there.
    const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error_ = n < 0 ? std::strerror(errno) : "nothing more could be written";
    else written += static_cast<std::size_t>(n);
  }
  buffer_.clear();  // after a failure the rest is dropped; the error says so
}

bool TraceFile::Finish(std::string& error) {
  if (fd_ < 0) return true;
  Flush();
  if (fd_ > 2) {
    // EINVAL and EROFS mean the target, such as a pipe, cannot be synced, which is no lost data.
    if (error_.empty() && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) error_ = std::strerror(errno);
    if (::close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
  }
  fd_ = -1;
  if (error_.empty()) return true;
  error = "cannot write the trace to " + name_ + ": " + error_;
  return false;
}

}  // namespace ledgerdash
