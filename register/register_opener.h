#pragma once

#include <QtPlugin>
#include <memory>
#include <string>
#include <string_view>

#include "register/quotation_register.h"

namespace kelvora::ledger {

// The register's opening as a plugin of the window's (kelvora-register):
// the one part that needs the toolkit's SQL part, loaded when the window's
// register first starts, after the window shows.
class RegisterOpener {
 public:
  virtual ~RegisterOpener() = default;

  // Register::Open.
  virtual std::unique_ptr<Register> Open(std::string_view connection, std::string& error,
                                         std::string* notice, const Waits& waits) = 0;
};

}  // namespace kelvora::ledger

#define KELVORA_REGISTER_OPENER_IID "example.kelvora.RegisterOpener/1"
Q_DECLARE_INTERFACE(kelvora::ledger::RegisterOpener, KELVORA_REGISTER_OPENER_IID)
