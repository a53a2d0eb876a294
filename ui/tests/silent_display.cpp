// A display on TCP that never answers: it listens on 127.0.0.1 at the port
// of the first free display number from 100 on (port 6000 + N), prints N on
// a line, then takes every connection and says nothing on it, until its
// standard input ends or a minute has passed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) {
    std::perror("socket");
    return 1;
  }
  int number = 100;
  for (;; ++number) {
    if (number >= 400) {
      std::fputs("no free display number from 100 to 399\n", stderr);
      return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
  }
  if (::listen(listener, 16) != 0) {
    std::perror("listen");
    return 1;
  }
  std::printf("%d\n", number);
  std::fflush(stdout);
  ::alarm(60);  // never outlives its test
  std::vector<int> connections;
  pollfd watched[2] = {{listener, POLLIN, 0}, {0, POLLIN, 0}};
  while (::poll(watched, 2, -1) > 0) {
    if (watched[0].revents & POLLIN) {
      const int connection = ::accept(listener, nullptr, nullptr);
      if (connection >= 0) connections.push_back(connection);
    }
    if (watched[1].revents) {
      char c;
      if (::read(0, &c, 1) <= 0) return 0;
    }
  }
  return 0;
}
