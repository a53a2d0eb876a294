#pragma once

// What both backends must do alike, run by the SQLite suite on files of its
// own and by the PostgreSQL suite on a server of its own. Each program says
// where a fresh register is.

#include <QDate>

#include <string>

#include "quotation/quotation_model.h"
#include "register/quotation_register.h"

namespace kelvora::ledger::testing {

// A connection to a register no other test writes the numbers of: a new
// SQLite file, or the suite's PostgreSQL database.
std::string FreshConnection();
// Another user's connection to the same register, where the backend has
// users (PostgreSQL); the same connection elsewhere.
std::string OtherUsersConnection(const std::string& connection);

// A quotation number no other test uses.
std::string UniqueNumber(const char* stem);

// A priced quotation with an offer: the wire's usage decides the price.
quotation::QuotationModel& Priced(quotation::QuotationModel& model, const std::string& number,
                                  const std::string& wireUsage = "10",
                                  const std::string& customer = "Hansa Trafo GmbH",
                                  const std::string& date = "2026-12-01",
                                  const std::string& validDays = "30");
Record RecordOfModel(const quotation::QuotationModel& model);

}  // namespace kelvora::ledger::testing
