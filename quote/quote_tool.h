#pragma once

// kelvora-quote: prices quotations without a window.
//
//   kelvora-quote [--new] [--prices FILE.csv [--price-date DATE]] [--set FIELD=TEXT]... [--format
//   text|csv|json] [--out DIR]
//                 [--pdf DIR [--lang zh|en|zh-en]] [--offer KEY=TEXT]... [--sender KEY=TEXT]...
//                 [FILE|-]...
//
// Each FILE is read as the window opens it (`-` is standard input; --new
// starts one sheet from the start-up texts, before the files); with
// --prices each sheet's unit prices are filled from the price list on
// --price-date (today unless given), as the window's 按价格表填单价 fills
// them (`--prices register`: the register's list); then every --set is applied in order as a user
// edit, so the whole cascade runs as in the window. Each resulting sheet is printed, and with --out
// also written to DIR under its own file name, with its offer (the file's own, then every --offer).
// With --pdf each sheet's customer document is written as NAME.pdf, from the sender of the user's
// settings and every --sender; a sheet without a right price gets none, and the run fails.

#include <iosfwd>
#include <string>

#include <QStringList>

#include "quote/register_tool.h"

namespace kelvora::quote {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2;

// Whether `arguments` (the first is the program's name) ask for customer
// documents (--pdf), which need the toolkit's fonts and so its graphical
// part; false for a command line that is no good.
bool WantsDocuments(const QStringList& arguments);

class DocumentMaker;

// What makes the customer documents of a run with --pdf (quote/document_maker.h):
// the maker, or why there is none, which the run says once and fails by,
// pricing and saving its sheets all the same.
struct Documents {
  DocumentMaker* maker = nullptr;
  std::string missing;
};

// Runs the program on `arguments` (the first is the program's name).
// Documents are made several at once, on every core; what the run says
// of each sheet comes in the order of the sheets all the same. The
// register, for a run that records or asks it, is `theRegister`'s.
int RunQuote(const QStringList& arguments, std::istream& in, std::ostream& out, std::ostream& err,
             const Documents& documents = {}, const RegisterSource& theRegister = {});

}  // namespace kelvora::quote
