#include "resources/page_advice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kelvora::look {
namespace {

#ifndef _WIN32
// The pages from `first` to before `end` of the mapping at `base` whose
// mapping the kernel marks as read at random ("rr" among its VmFlags).
std::string AdvisedPages(const char* base, std::size_t pages, std::size_t pageSize) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::uintptr_t from = 0;
  std::uintptr_t to = 0;
  std::string advised(pages, '-');
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    const std::size_t dash = first.find('-');
    if (dash != std::string::npos && first.find(':') == std::string::npos) {
      from = std::stoull(first.substr(0, dash), nullptr, 16);
      to = std::stoull(first.substr(dash + 1), nullptr, 16);
    } else if (first == "VmFlags:" && line.find(" rr") != std::string::npos) {
      for (std::size_t p = 0; p < pages; ++p) {
        const std::uintptr_t at = start + p * pageSize;
        if (at >= from && at < to) advised[p] = 'r';
      }
    }
  }
  return advised;
}

// Only the whole pages within the bytes are advised: around each page
// boundary, the bytes that start or end one byte either side of it.
TEST(PageAdvice, AdvisesTheWholePagesWithinTheBytesAndNoOther) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const struct {
    const char* name;
    std::size_t offset, size;
    const char* advised;  // one mark per page of five
  } cases[] = {
      {"nothing", page, 0, "-----"},
      {"one byte", page, 1, "-----"},
      {"a page but one byte", page, page - 1, "-----"},
      {"a page", page, page, "-r---"},
      {"a page and one byte", page, page + 1, "-r---"},
      {"a page from one byte in", page + 1, page, "-----"},
      {"two pages from one byte before", page - 1, 2 * page, "-r---"},
      {"three pages from one byte in", page + 1, 3 * page, "--rr-"},
      {"from a page to one byte before the last", page, 3 * page - 1, "-rr--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* mapped =
        ::mmap(nullptr, 5 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<char*>(mapped);
    for (std::size_t i = 0; i < 5 * page; ++i) bytes[i] = static_cast<char>(i % 251);
    AdviseRandomAccess(bytes + c.offset, c.size);
    EXPECT_EQ(AdvisedPages(bytes, 5, page), c.advised);
    for (std::size_t i = 0; i < 5 * page; ++i) {
      if (bytes[i] != static_cast<char>(i % 251)) {
        ADD_FAILURE() << "byte " << i << " changed";
        break;
      }
    }
    ::munmap(mapped, 5 * page);
  }
}
#endif

TEST(PageAdvice, TakesBytesItCannotAdvise) {
  AdviseRandomAccess(nullptr, 0);
  const char text[] = "AR PL SungtiL GB";
  AdviseRandomAccess(text, sizeof text);
  EXPECT_STREQ(text, "AR PL SungtiL GB");
}

}  // namespace
}  // namespace kelvora::look
