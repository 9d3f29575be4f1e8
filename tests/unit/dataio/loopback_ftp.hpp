// A small ftp server on 127.0.0.1 for the tests of remote files: one
// session at a time, extended passive mode only, files from a map of
// "folder/name" paths. It keeps the commands it was sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk_test {

class loopback_ftp {
 public:
  explicit loopback_ftp(std::map<std::string, std::string> files) : files_(std::move(files)) {
    fd_ = listener(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~loopback_ftp() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  // host:port, as a remote name begins.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.clear();
  }

 private:
  static int listener(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::listen(fd, 4);
    return fd;
  }
  static void say(int c, const std::string& line) {
    std::string s = line + "\r\n";
    ::send(c, s.data(), s.size(), MSG_NOSIGNAL);
  }
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      session(c);
      ::close(c);
    }
  }
  void session(int c) {
    say(c, "220 ready");
    std::string buf, cwd;
    int data = -1, data_port = 0;
    char chunk[512];
    for (;;) {
      std::size_t eol;
      while ((eol = buf.find("\r\n")) == std::string::npos) {
        ssize_t n = ::read(c, chunk, sizeof chunk);
        if (n <= 0) return;
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      std::string line = buf.substr(0, eol);
      buf.erase(0, eol + 2);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(line);
      }
      std::string verb = line.substr(0, line.find(' '));
      std::string arg = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
      std::string path = cwd.empty() ? arg : cwd + "/" + arg;
      if (verb == "USER") {
        say(c, "331 password please");
      } else if (verb == "PASS") {
        say(c, "230 logged in");
      } else if (verb == "PWD") {
        say(c, "257 \"/\"");
      } else if (verb == "CWD") {
        cwd = path;
        say(c, "250 ok");
      } else if (verb == "TYPE") {
        say(c, "200 ok");
      } else if (verb == "EPSV") {
        if (data >= 0) ::close(data);
        data = listener(data_port);
        say(c, "229 Entering Extended Passive Mode (|||" + std::to_string(data_port) + "|)");
      } else if (verb == "SIZE") {
        auto f = files_.find(path);
        say(c, f == files_.end() ? "550 no such file" : "213 " + std::to_string(f->second.size()));
      } else if (verb == "RETR") {
        auto f = files_.find(path);
        if (f == files_.end() || data < 0) {
          say(c, "550 no such file");
          continue;
        }
        say(c, "150 sending");
        int d = ::accept(data, nullptr, nullptr);
        if (d >= 0) {
          ::send(d, f->second.data(), f->second.size(), MSG_NOSIGNAL);
          ::close(d);
        }
        ::close(data);
        data = -1;
        say(c, "226 done");
      } else if (verb == "QUIT") {
        say(c, "221 bye");
        break;
      } else {
        say(c, "502 not here");
      }
    }
    if (data >= 0) ::close(data);
  }

  std::map<std::string, std::string> files_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace vk_test
