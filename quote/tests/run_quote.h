#pragma once

// kelvora-quote run in the test's own process, on text streams.

#include <QStringList>

#include <sstream>
#include <string>

#include "quote/quote_tool.h"

namespace kelvora::testing {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the program on `args` (without its name), `input` as standard input,
// its documents made by `documents`.
inline Outcome Quote(QStringList args, const std::string& input = {},
                     const quote::Documents& documents = {}) {
  args.prepend(QStringLiteral("kelvora-quote"));
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = quote::RunQuote(args, in, out, err, documents);
  return {status, out.str(), err.str()};
}

}  // namespace kelvora::testing
